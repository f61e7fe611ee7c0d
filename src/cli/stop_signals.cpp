/*
 * Turns stop signals into bytes on a pipe, so a waiting loop can treat them as ordinary input. The
 * constructor opens the pipe and then installs the handler, the handler writes one byte, and
 * take_wake() reads it back. Pipe and flag are shared by the whole process, so only one
 * StopSignals may live at a time.
 */
#include "cli/stop_signals.h"

#include "core/commands/command_error.h"

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace quillane::cli {

namespace {
// The handler may only use what is async-signal-safe: a flag, write() and _exit().
int wake_pipe[2] = {-1, -1};
volatile sig_atomic_t signalled = 0;

constexpr char SIGNALLED = 's';

void on_stop_signal(int) {
    if (signalled)
        ::_exit(EXIT_INTERRUPTED);
    // Set before the write, so a signal that arrives during it already counts as the second.
    signalled = 1;
    const int saved_errno = errno;
    [[maybe_unused]] const ssize_t written = ::write(wake_pipe[1], &SIGNALLED, 1);
    // The interrupted code may be about to read errno, which write() can change.
    errno = saved_errno;
}

void set_handler(int signal, void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}
} // namespace

StopSignals::StopSignals() {
    if (::pipe(wake_pipe) != 0)
        throw CommandError(QStringLiteral("cannot set up the signal handling"));
    signalled = 0;
    set_handler(SIGINT, on_stop_signal);
    set_handler(SIGTERM, on_stop_signal);
    set_handler(SIGHUP, on_stop_signal);
}

StopSignals::~StopSignals() {
    // Default actions return before the pipe closes, so the handler cannot write to a closed
    // descriptor.
    set_handler(SIGINT, SIG_DFL);
    set_handler(SIGTERM, SIG_DFL);
    set_handler(SIGHUP, SIG_DFL);
    ::close(wake_pipe[0]);
    ::close(wake_pipe[1]);
}

int StopSignals::wake_fd() const {
    return wake_pipe[0];
}

bool StopSignals::take_wake() {
    char byte = 0;
    ssize_t read = 0;
    do {
        // Blocks while the pipe is empty; at end of file or on an error byte stays 0 and the
        // result is false.
        read = ::read(wake_pipe[0], &byte, 1);
    } while (read < 0 && errno == EINTR);
    return byte == SIGNALLED;
}


} // namespace quillane::cli
