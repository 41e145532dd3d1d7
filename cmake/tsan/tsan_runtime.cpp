// Linked into every program of the ThreadSanitizer build (cmake/Sanitizers.cmake), never into the
// station as it ships.
//
// Qt 6.4 starts every child process (QProcess) with glibc's clone(CLONE_VM | CLONE_VFORK): the
// child runs on the parent's memory, with the calling thread's thread-local storage, until it
// executes the program. Qt is not built with ThreadSanitizer, so the sanitizer does not see that
// clone; the functions the child calls before exec (close, dup2, sigprocmask, ...) go through the
// sanitizer's interceptors on the parent thread's own state and leave it broken: after the first
// child the parent's locks are no longer seen, and every later access under a mutex is reported
// as a race. (Later Qt versions start children with fork() under the sanitizers for the same
// reason.) Here that clone is a fork(), which the sanitizer intercepts and prepares for; Qt's
// child only reports a failed start through a pipe, which works across a fork as well.
//
// The sanitizer's options are built in, so that the programs of the build report the same
// wherever they are started from. Qt and the system's libraries are not instrumented: what they
// do inside themselves, on memory of their own (a picture converted on Qt's thread pool, a
// condition variable of QThread), is not ours to judge, and the sanitizer cannot see the locks
// that order it (Qt's mutexes are futexes of its own). ignore_noninstrumented_modules leaves out
// the accesses of those libraries' own code, and only those; every access of this project's code
// is still checked, and their locking calls are still seen. What remains to be silenced inside
// those libraries is in tests/tsan.supp, each with its reason.

#include <dlfcn.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>

extern "C" {

int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...) {
    va_list rest;
    va_start(rest, arg);
    void* parentTid = va_arg(rest, void*);
    void* tls = va_arg(rest, void*);
    void* childTid = va_arg(rest, void*);
    va_end(rest);
    constexpr int vforkLike = CLONE_VM | CLONE_VFORK;
    if ((flags & vforkLike) == vforkLike && !(flags & CLONE_THREAD)) {
        const pid_t pid = fork();
        if (pid == 0) _exit(fn(arg));
        if (pid < 0) return -1;
        if (flags & CLONE_PIDFD) {
            // The child is not reaped before its caller waits for it: the pid is still its own.
            const long pidfd = syscall(SYS_pidfd_open, pid, 0);
            if (pidfd < 0) std::abort();
            *static_cast<int*>(parentTid) = static_cast<int>(pidfd);
        }
        return pid;
    }
    using Clone = int (*)(int (*)(void*), void*, int, void*, ...);
    static const auto real = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
    return real(fn, stack, flags, arg, parentTid, tls, childTid);
}

const char* __tsan_default_options() {
    return "halt_on_error=1 second_deadlock_stack=1 ignore_noninstrumented_modules=1 "
           "suppressions=" ORVID_TSAN_SUPPRESSIONS;
}

}  // extern "C"
