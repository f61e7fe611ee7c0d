/*
 * Lists, ends and checks processes through the Win32 API. descendant_pids takes one snapshot of
 * the system, adds each process's creation time and leaves the tree walk to descendants_in_table.
 * Ending and killing are the same hard stop here, while stopping and process groups have no
 * effect.
 */
#include "core/process/process_tree.h"

#include <QString>

#include <tlhelp32.h>
#include <windows.h>

namespace quillane {

namespace {
QString last_error_text() {
    return QStringLiteral("Windows error %1").arg(GetLastError());
}

// Returns false when no such process exists and true when it was ended or is already ending; other
// failures throw ProcessError.
bool end_process(qint64 pid) {
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid));
    if (!process) {
        if (GetLastError() == ERROR_INVALID_PARAMETER)
            return false; // no such process
        throw ProcessError(
            QStringLiteral("Cannot open process %1: %2").arg(pid).arg(last_error_text()));
    }
    const BOOL ok = TerminateProcess(process, 1);
    // Read before CloseHandle, which could overwrite the thread's last error.
    const DWORD error = GetLastError();
    CloseHandle(process);
    if (!ok && error != ERROR_ACCESS_DENIED) // access denied here means it is already ending
        throw ProcessError(
            QStringLiteral("Cannot end process %1: Windows error %2").arg(pid).arg(error));
    return true;
}

// The creation time in 100 ns units since 1601; 0 when the process cannot be asked.
quint64 creation_time(DWORD pid) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
        return 0;
    FILETIME created{}, exited{}, kernel{}, user{};
    const BOOL ok = GetProcessTimes(process, &created, &exited, &kernel, &user);
    CloseHandle(process);
    if (!ok)
        return 0;
    // The two 32-bit halves form one number that can be compared: high 1 and low 5 give
    // 4294967301.
    return (quint64(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}
} // namespace

std::vector<qint64> descendant_pids(qint64 pid) {
    std::vector<ProcessRow> rows;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        throw ProcessError(QStringLiteral("Cannot list processes: %1").arg(last_error_text()));
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the structure's size is filled in first.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry))
        rows.push_back({qint64(entry.th32ProcessID), qint64(entry.th32ParentProcessID),
                        creation_time(entry.th32ProcessID)});
    CloseHandle(snapshot);
    // A parent id outlives its process, and the id may now name MP4Box: the start times tell.
    return descendants_in_table(pid, rows);
}

bool kill_pid(qint64 pid) {
    return end_process(pid);
}

// False tells the caller that nothing was paused, so there is nothing to resume either.
bool stop_pid(qint64 /*pid*/) {
    return false;
}

bool process_is_stopped(qint64 /*pid*/) {
    return false;
}

bool terminate_pid(qint64 pid) {
    return end_process(pid);
}

void kill_process_group(qint64 /*leader_pid*/) {}

bool process_is_running(qint64 pid) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    // Being refused access still proves that the process exists; other errors count as not
    // running.
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const BOOL ok = GetExitCodeProcess(process, &code);
    CloseHandle(process);
    return ok && code == STILL_ACTIVE;
}

} // namespace quillane
