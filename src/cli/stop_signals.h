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

    // Readable once a signal came: for a loop that waits on more than signals.
    int wake_fd() const;
    // After wake_fd() was readable: whether it was a signal (and takes it).
    bool take_wake();
};

} // namespace quillane::cli
