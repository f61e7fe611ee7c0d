#pragma once

namespace quillane::cli {

// SIGINT and SIGTERM for a run: the first is handed to whoever waits in wait(), a second one
// ends the program at once with status 130. Handlers, not a blocked mask: MP4Box inherits the
// mask, and must stay killable by the usual signals.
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
};

} // namespace quillane::cli
