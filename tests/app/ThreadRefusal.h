#pragma once

// Lets a test run code in a process that is out of threads: while a ThreadRefusal lives, only
// its allowance of new threads starts, and every further pthread_create fails with EAGAIN, as
// it does when a process reaches its thread limit (a limit root is not held to, so a test
// cannot set one). Include this in one source file of a test program: it replaces
// pthread_create for the whole program and hands the call on to the one it replaces.

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>

namespace ThreadRefusalState {
// Threads still allowed to start; negative: no limit.
inline std::atomic<int> allowed{-1};
} // namespace ThreadRefusalState

class ThreadRefusal
{
public:
    explicit ThreadRefusal(int allowed) { ThreadRefusalState::allowed = allowed; }
    ~ThreadRefusal() { ThreadRefusalState::allowed = -1; }
    ThreadRefusal(const ThreadRefusal&) = delete;
    ThreadRefusal& operator=(const ThreadRefusal&) = delete;
};

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*),
                              void* arg) noexcept
{
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const Create next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    int left = ThreadRefusalState::allowed.load();
    while (left >= 0) {
        if (left == 0)
            return EAGAIN;
        if (ThreadRefusalState::allowed.compare_exchange_weak(left, left - 1))
            break;
    }
    return next(thread, attr, start, arg);
}
