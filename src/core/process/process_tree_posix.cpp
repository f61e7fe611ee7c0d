// Signals shared by Linux and macOS; how the tree is read differs (see process_tree_linux.cpp and
// process_tree_macos.cpp).
#include "core/process/process_tree.h"

#include <QString>

#include <cerrno>
#include <cstring>
#include <signal.h>

namespace quillane {

namespace {
bool send_signal(qint64 pid, int signal) {
    if (pid <= 0)
        return false;
    if (::kill(static_cast<pid_t>(pid), signal) == 0)
        return true;
    if (errno == ESRCH)
        return false;
    throw ProcessError(QStringLiteral("Cannot signal process %1: %2")
                           .arg(pid)
                           .arg(QString::fromLocal8Bit(std::strerror(errno))));
}
} // namespace

bool kill_pid(qint64 pid) {
    return send_signal(pid, SIGKILL);
}

bool stop_pid(qint64 pid) {
    return send_signal(pid, SIGSTOP);
}

bool terminate_pid(qint64 pid) {
    return send_signal(pid, SIGTERM);
}

void kill_process_group(qint64 leader_pid) {
    if (leader_pid > 1)
        (void)::killpg(static_cast<pid_t>(leader_pid), SIGKILL);
}

} // namespace quillane
