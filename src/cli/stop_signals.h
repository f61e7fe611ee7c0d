#pragma once

namespace quillane::cli {

// SIGINT, SIGTERM and SIGHUP (a terminal or ssh session that goes) for a run: the first is handed
// to whoever waits, a second one ends the program at once with status 130. Handlers, not a
// blocked mask: MP4Box inherits the mask, and must stay killable by the usual signals.
class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Blocks until a signal came (true) or release() was called (false).
    bool wait();
    // Ends a wait() without a signal.
    void release();
    // Readable once a signal came (or release() was called): for a loop that waits on more.
    int wake_fd() const;
    // After wake_fd() was readable: true for a signal, false for a release.
    bool take_wake();
};

} // namespace quillane::cli
