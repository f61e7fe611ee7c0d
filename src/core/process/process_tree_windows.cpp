#include "core/process/process_tree.h"

#include <QHash>
#include <QString>

#include <tlhelp32.h>
#include <windows.h>

namespace quillane {

namespace {
QString last_error_text() {
    return QStringLiteral("Windows error %1").arg(GetLastError());
}

bool end_process(qint64 pid) {
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid));
    if (!process) {
        if (GetLastError() == ERROR_INVALID_PARAMETER)
            return false; // no such process
        throw ProcessError(
            QStringLiteral("Cannot open process %1: %2").arg(pid).arg(last_error_text()));
    }
    const BOOL ok = TerminateProcess(process, 1);
    const DWORD error = GetLastError();
    CloseHandle(process);
    if (!ok && error != ERROR_ACCESS_DENIED) // access denied here means it is already ending
        throw ProcessError(
            QStringLiteral("Cannot end process %1: Windows error %2").arg(pid).arg(error));
    return true;
}
} // namespace

std::vector<qint64> descendant_pids(qint64 pid) {
    QHash<qint64, std::vector<qint64>> children;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        throw ProcessError(QStringLiteral("Cannot list processes: %1").arg(last_error_text()));
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry))
        children[entry.th32ParentProcessID].push_back(entry.th32ProcessID);
    CloseHandle(snapshot);

    return walk_descendants(pid, [&children](qint64 parent) { return children.value(parent); });
}

bool kill_pid(qint64 pid) {
    return end_process(pid);
}

bool terminate_pid(qint64 pid) {
    return end_process(pid);
}

void kill_process_group(qint64 /*leader_pid*/) {}

bool process_is_running(qint64 pid) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const BOOL ok = GetExitCodeProcess(process, &code);
    CloseHandle(process);
    return ok && code == STILL_ACTIVE;
}

} // namespace quillane
