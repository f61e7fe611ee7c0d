#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace quillane {

// A running child process as other threads see it: its pid and whether it has ended. The
// thread that started the process owns the real process object and reaps the child; any other
// thread can kill by pid and wait here until the owner reports the end. Whichever wait sees the
// end first, the others return too.
class ProcessHandle {
public:
    // `owner_wait` waits up to the given milliseconds for the child to end and reaps it
    // (returns whether it has ended); it is called only on the constructing thread.
    ProcessHandle(qint64 pid, std::function<bool(int)> owner_wait);

    qint64 pid() const { return _pid; }
    bool has_exited() const;
    // Called by the owner once the child has been reaped; wakes every waiter.
    void mark_exited();
    // True once the process has ended, false when the time ran out.
    bool wait_for_exit(int timeout_ms);

private:
    const qint64 _pid;
    const std::function<bool(int)> _owner_wait;
    const std::thread::id _owner;
    mutable std::mutex _mutex;
    std::condition_variable _exited_changed;
    bool _exited = false;
};

} // namespace quillane
