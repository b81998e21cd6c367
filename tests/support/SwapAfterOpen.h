#pragma once

// Lets a test rename something over a file's name right after the program opened it, as a
// stranger's best timing would have it: once armed, the first open of the watched name that
// succeeds (open, openat, fopen and their 64-bit names) is followed at once by the rename of the
// replacement over it. Include this in one source file of a test program: it replaces those calls
// for the whole program and hands each on to the one it replaces.

#include <QFile>
#include <QString>

#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/types.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace SwapAfterOpen {
inline char watched[4096];
inline char replacement[4096];
inline std::atomic<bool> armed{false};

// From now on, the first open of `name` that succeeds is followed by the rename of `with` over it.
inline void arm(const QString& name, const QString& with)
{
    std::snprintf(watched, sizeof watched, "%s", QFile::encodeName(name).constData());
    std::snprintf(replacement, sizeof replacement, "%s", QFile::encodeName(with).constData());
    armed = true;
}

inline void afterOpen(const char* path, bool opened)
{
    if (opened && path && armed.load() && std::strcmp(path, watched) == 0 && armed.exchange(false))
        ::rename(replacement, watched);
}

template <class Function> inline Function next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

inline mode_t modeOf(int flags, va_list& rest)
{
    return (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(rest, int)) : 0;
}
} // namespace SwapAfterOpen

extern "C" {
int open(const char* path, int flags, ...)
{
    using Open = int (*)(const char*, int, ...);
    static const Open real = SwapAfterOpen::next<Open>("open");
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = SwapAfterOpen::modeOf(flags, rest);
    va_end(rest);
    const int fd = real(path, flags, mode);
    SwapAfterOpen::afterOpen(path, fd >= 0);
    return fd;
}

int open64(const char* path, int flags, ...)
{
    using Open = int (*)(const char*, int, ...);
    static const Open real = SwapAfterOpen::next<Open>("open64");
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = SwapAfterOpen::modeOf(flags, rest);
    va_end(rest);
    const int fd = real(path, flags, mode);
    SwapAfterOpen::afterOpen(path, fd >= 0);
    return fd;
}

int openat(int dir, const char* path, int flags, ...)
{
    using OpenAt = int (*)(int, const char*, int, ...);
    static const OpenAt real = SwapAfterOpen::next<OpenAt>("openat");
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = SwapAfterOpen::modeOf(flags, rest);
    va_end(rest);
    const int fd = real(dir, path, flags, mode);
    SwapAfterOpen::afterOpen(path, fd >= 0);
    return fd;
}

int openat64(int dir, const char* path, int flags, ...)
{
    using OpenAt = int (*)(int, const char*, int, ...);
    static const OpenAt real = SwapAfterOpen::next<OpenAt>("openat64");
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = SwapAfterOpen::modeOf(flags, rest);
    va_end(rest);
    const int fd = real(dir, path, flags, mode);
    SwapAfterOpen::afterOpen(path, fd >= 0);
    return fd;
}

FILE* fopen(const char* path, const char* mode)
{
    using FOpen = FILE* (*)(const char*, const char*);
    static const FOpen real = SwapAfterOpen::next<FOpen>("fopen");
    FILE* const file = real(path, mode);
    SwapAfterOpen::afterOpen(path, file != nullptr);
    return file;
}

FILE* fopen64(const char* path, const char* mode)
{
    using FOpen = FILE* (*)(const char*, const char*);
    static const FOpen real = SwapAfterOpen::next<FOpen>("fopen64");
    FILE* const file = real(path, mode);
    SwapAfterOpen::afterOpen(path, file != nullptr);
    return file;
}
}
