/*
 * Shares the end of a child process between threads through one flag guarded by a mutex. The
 * owner's wait reaps the child and then sets the flag; other threads sleep on the condition
 * variable until that happens.
 */
#include "core/process/process_handle.h"

#include <chrono>

namespace quillane {

ProcessHandle::ProcessHandle(qint64 pid, std::function<bool(int)> owner_wait)
    : _pid(pid), _owner_wait(std::move(owner_wait)), _owner(std::this_thread::get_id()) {}

bool ProcessHandle::has_exited() const {
    std::lock_guard lock(_mutex);
    return _exited;
}

void ProcessHandle::mark_exited() {
    {
        std::lock_guard lock(_mutex);
        _exited = true;
    }
    _exited_changed.notify_all();
}

bool ProcessHandle::wait_for_exit(int timeout_ms) {
    if (has_exited())
        return true;
    // The owner waits without holding the mutex, so other threads can still call has_exited
    // meanwhile.
    if (std::this_thread::get_id() == _owner) {
        // Nobody else reaps this child: waiting on the flag here would only time out.
        if (!_owner_wait(timeout_ms))
            return false;
        mark_exited();
        return true;
    }
    std::unique_lock lock(_mutex);
    // The predicate covers spurious wakeups and an exit marked just before the lock was taken.
    return _exited_changed.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                                    [this] { return _exited; });
}

} // namespace quillane
