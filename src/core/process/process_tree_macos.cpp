/*
 * Reads process relations and states through libproc. The tree is built by asking for direct
 * children one process at a time, with walk_descendants doing the traversal.
 */
#include "core/process/process_tree.h"

#include <libproc.h>
#include <signal.h>
#include <sys/proc.h>
#include <sys/proc_info.h>

#include <cerrno>

namespace quillane {

namespace {
std::vector<qint64> child_pids(qint64 pid) {
    std::vector<pid_t> buffer(256);
    while (true) {
        // The size goes in as bytes, but the result is a count of pids (libproc divides).
        const int count_or_error =
            proc_listchildpids(static_cast<pid_t>(pid), buffer.data(),
                               static_cast<int>(buffer.size() * sizeof(pid_t)));
        // An error and a process without children look the same to the caller: an empty list.
        if (count_or_error <= 0)
            return {};
        const auto count = static_cast<size_t>(count_or_error);
        // A completely full buffer may have cut the list short, so 256 pids in 256 places means
        // asking again with 512.
        if (count < buffer.size())
            return std::vector<qint64>(buffer.begin(), buffer.begin() + count);
        buffer.resize(buffer.size() * 2);
    }
}
} // namespace

std::vector<qint64> descendant_pids(qint64 pid) {
    return walk_descendants(pid, child_pids);
}

bool process_is_stopped(qint64 pid) {
    proc_bsdinfo info{};
    const int size = proc_pidinfo(static_cast<pid_t>(pid), PROC_PIDTBSDINFO, 0, &info, sizeof info);
    // A short result means the process could not be read, which counts as halted.
    return size != static_cast<int>(sizeof info) || info.pbi_status == SSTOP ||
           info.pbi_status == SZOMB;
}

bool process_is_running(qint64 pid) {
    proc_bsdinfo info{};
    const int size = proc_pidinfo(static_cast<pid_t>(pid), PROC_PIDTBSDINFO, 0, &info, sizeof info);
    // Without process info, signal 0 tests for existence and sends nothing; EPERM still proves
    // that the process exists.
    if (size != static_cast<int>(sizeof info))
        return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
    return info.pbi_status != SZOMB;
}

} // namespace quillane
