#pragma once

// Qt hands queued signals from one thread to another under its own futex-based locks, which
// ThreadSanitizer cannot see in a Qt that was not built with it. Marking both ends of such a
// hand-over lets it see that what the sending thread wrote before is visible to the receiver.
// Without ThreadSanitizer these are empty.

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUILLANE_THREAD_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define QUILLANE_THREAD_SANITIZER 1
#endif

#ifdef QUILLANE_THREAD_SANITIZER
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace quillane {

// Call on the sending thread just before the hand-over (the emit).
inline void handoff_sent([[maybe_unused]] const void* key) {
#ifdef QUILLANE_THREAD_SANITIZER
    __tsan_release(const_cast<void*>(key));
#endif
}

// Call on the receiving thread when the hand-over arrives.
inline void handoff_received([[maybe_unused]] const void* key) {
#ifdef QUILLANE_THREAD_SANITIZER
    __tsan_acquire(const_cast<void*>(key));
#endif
}

} // namespace quillane
