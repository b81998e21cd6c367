#pragma once

// Lets a test hold one file's modification and change times still, as a file system whose times
// tick coarsely does for every change within one tick: once held, every stat of the file (by
// descriptor, by name, through statx; their 64-bit names too) answers the times it had when it was
// held, whatever was written to it, renamed or linked since. Its size, its count of names and
// everything else stay as they are. Include this in one source file of a test program: it
// replaces those calls for the whole program and hands each on to the one it replaces.

#include <QFile>
#include <QString>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>

#include <atomic>

namespace HeldFileTimes {
inline std::atomic<bool> held{false};
inline dev_t device = 0;
inline ino_t inode = 0;
inline timespec modified{}, changed{};

// From now on, the file at `path` keeps the times it has now. False when it cannot be found.
inline bool hold(const QString& path)
{
    held = false;
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    device = st.st_dev;
    inode = st.st_ino;
    modified = st.st_mtim;
    changed = st.st_ctim;
    held = true;
    return true;
}

inline void release()
{
    held = false;
}

inline int heldIn(int result, struct stat* st)
{
    if (result == 0 && st && held.load() && st->st_dev == device && st->st_ino == inode) {
        st->st_mtim = modified;
        st->st_ctim = changed;
    }
    return result;
}

inline int heldIn(int result, struct statx* st)
{
    if (result == 0 && st && held.load() && ::makedev(st->stx_dev_major, st->stx_dev_minor) == device &&
        st->stx_ino == inode) {
        st->stx_mtime = {modified.tv_sec, quint32(modified.tv_nsec), 0};
        st->stx_ctime = {changed.tv_sec, quint32(changed.tv_nsec), 0};
    }
    return result;
}

template <class Function> inline Function next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}
} // namespace HeldFileTimes

extern "C" {
int fstat(int fd, struct stat* st) noexcept
{
    using Stat = int (*)(int, struct stat*);
    static const Stat real = HeldFileTimes::next<Stat>("fstat");
    return HeldFileTimes::heldIn(real(fd, st), st);
}

int fstat64(int fd, struct stat64* st) noexcept
{
    return fstat(fd, reinterpret_cast<struct stat*>(st));
}

int fstatat(int folder, const char* name, struct stat* st, int flags) noexcept
{
    using Stat = int (*)(int, const char*, struct stat*, int);
    static const Stat real = HeldFileTimes::next<Stat>("fstatat");
    return HeldFileTimes::heldIn(real(folder, name, st, flags), st);
}

int fstatat64(int folder, const char* name, struct stat64* st, int flags) noexcept
{
    return fstatat(folder, name, reinterpret_cast<struct stat*>(st), flags);
}

int stat(const char* name, struct stat* st) noexcept
{
    return fstatat(AT_FDCWD, name, st, 0);
}

int stat64(const char* name, struct stat64* st) noexcept
{
    return fstatat(AT_FDCWD, name, reinterpret_cast<struct stat*>(st), 0);
}

int lstat(const char* name, struct stat* st) noexcept
{
    return fstatat(AT_FDCWD, name, st, AT_SYMLINK_NOFOLLOW);
}

int lstat64(const char* name, struct stat64* st) noexcept
{
    return fstatat(AT_FDCWD, name, reinterpret_cast<struct stat*>(st), AT_SYMLINK_NOFOLLOW);
}

int statx(int folder, const char* name, int flags, unsigned int mask, struct statx* st) noexcept
{
    using Stat = int (*)(int, const char*, int, unsigned int, struct statx*);
    static const Stat real = HeldFileTimes::next<Stat>("statx");
    return HeldFileTimes::heldIn(real(folder, name, flags, mask, st), st);
}
}
