// Linked into every executable of the thread-sanitizer build (QND_TSAN) only.
//
// Qt starts a child program (QProcess) with clone(CLONE_VM | CLONE_VFORK): the
// child runs in the parent's memory until it executes the program. The thread
// sanitizer of this compiler treats every clone as a fork and runs its after-fork
// bookkeeping in the child, which, sharing the parent's memory, changes the
// parent's own records: from then on the thread that started the program has its
// locks and atomics ignored, and the sanitizer reports races that the program's
// locks in fact prevent (and misses real ones). This clone, found before the
// sanitizer's, starts such a child as a copy instead, which the sanitizer models
// correctly. The child behaves the same; it merely does not borrow the parent's
// memory on its way to the new program.

#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

#include <cstdarg>

extern "C" int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...) noexcept {
    va_list rest;
    va_start(rest, arg);
    auto* parentTid = va_arg(rest, pid_t*);
    void* tls = va_arg(rest, void*);
    auto* childTid = va_arg(rest, pid_t*);
    va_end(rest);
    using Clone = int (*)(int (*)(void*), void*, int, void*, ...);
    // The next clone is the sanitizer's, which goes on to the C library's.
    static const auto next = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
    if ((flags & CLONE_VM) && (flags & CLONE_VFORK)) flags &= ~(CLONE_VM | CLONE_VFORK);
    return next(fn, stack, flags, arg, parentTid, tls, childTid);
}
