// Linked into the test programs of the thread-sanitizer build only.
//
// QProcess starts its children with clone(CLONE_VM | CLONE_VFORK). The clone interceptor of
// clang 14's ThreadSanitizer runtime treats every clone as a fork: the child, sharing the parent's
// memory, re-attaches the runtime's thread state before the parent does, and the parent then aborts
// with "CHECK failed: tsan_rtl.cpp:234". The interceptor's `clone` is a weak symbol, so this
// definition takes its place and hands it a real fork-like clone: the child gets its own copy of
// memory, which QProcess's child code works with as well (it reports back through a pipe).
#include <cstdarg>
#include <sched.h>
#include <sys/types.h>

extern "C" int __interceptor_clone(int (*fn)(void*), void* stack, int flags, void* arg, ...);

extern "C" int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...) {
    va_list rest;
    va_start(rest, arg);
    pid_t* parent_tid = va_arg(rest, pid_t*);
    void* tls = va_arg(rest, void*);
    pid_t* child_tid = va_arg(rest, pid_t*);
    va_end(rest);
    if ((flags & CLONE_VM) && (flags & CLONE_VFORK))
        flags &= ~(CLONE_VM | CLONE_VFORK);
    return __interceptor_clone(fn, stack, flags, arg, parent_tid, tls, child_tid);
}
