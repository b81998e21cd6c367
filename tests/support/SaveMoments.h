#pragma once

// Lets a test act at two moments of a save that no outside observer can catch reliably: right
// after a file is created (openat with O_CREAT), before the creator does anything more with it,
// and while a file is being synced (fsync), after a save's checks and before its rename. Include
// this in one source file of a test program: it replaces openat and fsync for the whole program
// and passes every call on to the kernel.

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdarg>
#include <functional>

namespace SaveMoments {
// Called with the new file's descriptor and name, in the creator's thread.
inline std::function<void(int fd, const char* name)> created;
// Called once, at the next fsync, with its descriptor, before the data are synced; empty again
// after.
inline std::function<void(int fd)> syncing;
} // namespace SaveMoments

extern "C" int openat(int folder, const char* name, int flags, ...)
{
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list rest;
        va_start(rest, flags);
        mode = mode_t(va_arg(rest, int));
        va_end(rest);
    }
    const int fd = int(::syscall(SYS_openat, folder, name, flags, mode));
    if (fd >= 0 && (flags & O_CREAT) != 0 && SaveMoments::created)
        SaveMoments::created(fd, name);
    return fd;
}

extern "C" int fsync(int fd)
{
    if (SaveMoments::syncing) {
        const std::function<void(int)> now = std::move(SaveMoments::syncing);
        SaveMoments::syncing = nullptr;
        now(fd);
    }
    return int(::syscall(SYS_fsync, fd));
}
