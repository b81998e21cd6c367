#pragma once

// Lets a test cut a file short while the program reads it, as its owner would who truncates it
// in the middle of a load: once armed, the first read of the watched file (through any of its
// descriptors: read, pread, fread and their fortified and 64-bit names) that reaches past `from`
// bytes into it is followed at once by the file's truncation to `keep` bytes. armRewrite() has
// the file written over in place instead, as a client that sends it again under its name does.
// Include this in one source file of a test program: it replaces those calls for the whole
// program and hands each on to the one it replaces.

#include <QFile>
#include <QString>

#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <limits>

namespace CutWhileRead {
inline char watched[4096];
inline dev_t device = 0;
inline ino_t inode = 0;
inline off_t from = 0;
inline off_t keep = 0;
inline std::atomic<bool> armed{false};
// A read that ends past this many bytes (the file's own trailer, say) passes unseen.
inline off_t until = std::numeric_limits<off_t>::max();
// What armRewrite() writes over the file, and how.
inline QByteArray replacement;
inline bool rewriting = false;
inline bool truncating = false;
inline bool keepingTimes = false;
// Whether the armed cut came.
inline std::atomic<bool> cut{false};
// Run right after an armed rewrite, in the reader's thread, when set: what the writer does with
// the file besides (a backup that adds a name to it, say).
inline std::function<void()> afterRewrite;
// With this, a read of any regular file of the watched file's size counts as a read of it: a
// private copy the program reads in its place.
inline std::atomic<bool> orSameSize{false};
inline off_t size = 0;
// The bytes read through any descriptor of the file given to count(), since.
inline std::atomic<long long> counted{0};
inline std::atomic<bool> counting{false};
inline dev_t countedDevice = 0;
inline ino_t countedInode = 0;

// From now on, counts the bytes read from the file at `path` (counted). False when it cannot be
// found.
inline bool count(const QString& path)
{
    counting = false;
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    countedDevice = st.st_dev;
    countedInode = st.st_ino;
    counted = 0;
    counting = true;
    return true;
}

// From now on, the first read of the file at `path` that reaches past `reachPast` bytes cuts it
// to `keepBytes`. False when the file cannot be found.
inline bool arm(const QString& path, qint64 reachPast, qint64 keepBytes)
{
    std::snprintf(watched, sizeof watched, "%s", QFile::encodeName(path).constData());
    struct stat st;
    if (::stat(watched, &st) != 0)
        return false;
    device = st.st_dev;
    inode = st.st_ino;
    size = st.st_size;
    from = off_t(reachPast);
    keep = off_t(keepBytes);
    until = std::numeric_limits<off_t>::max();
    rewriting = false;
    cut = false;
    armed = true;
    return true;
}

// From now on, the first read of the file at `path` that ends past `reachPast` bytes and not past
// `upTo` has `bytes` written over the file in place, the same file under the same name: truncated
// first (as cp over it does) or not, its modification time set back or not.
inline bool armRewrite(const QString& path, qint64 reachPast, qint64 upTo, const QByteArray& bytes,
                       bool truncateFirst, bool keepTimes)
{
    if (!arm(path, reachPast, 0))
        return false;
    until = off_t(upTo);
    replacement = bytes;
    truncating = truncateFirst;
    keepingTimes = keepTimes;
    rewriting = true;
    return true;
}

inline bool rewrite()
{
    struct stat before;
    const int fd = ::open(watched, O_WRONLY | O_CLOEXEC | (truncating ? O_TRUNC : 0));
    if (fd < 0 || ::fstat(fd, &before) != 0) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    bool written = ::pwrite(fd, replacement.constData(), size_t(replacement.size()), 0) == replacement.size();
    if (written && keepingTimes) {
        const timespec times[2] = {before.st_atim, before.st_mtim};
        written = ::futimens(fd, times) == 0;
    }
    return ::close(fd) == 0 && written;
}

inline void disarm()
{
    armed = false;
}

// After a read of `bytes` through fd that ended `end` bytes into its file.
inline void afterRead(int fd, off_t end, ssize_t bytes = 0)
{
    struct stat st;
    if (counting.load() && fd >= 0 && ::fstat(fd, &st) == 0 && st.st_dev == countedDevice && st.st_ino == countedInode)
        counted += bytes;
    if (!armed.load() || end <= from || end > until)
        return;
    if (fd < 0 || ::fstat(fd, &st) != 0 ||
        !((st.st_dev == device && st.st_ino == inode) || (orSameSize.load() && S_ISREG(st.st_mode) && st.st_size == size)))
        return;
    if (armed.exchange(false) && (rewriting ? rewrite() : ::truncate(watched, keep) == 0)) {
        if (rewriting && afterRewrite)
            afterRewrite();
        cut = true;
    }
}

inline off_t positionOf(int fd)
{
    return armed.load() || counting.load() ? ::lseek(fd, 0, SEEK_CUR) : 0;
}

template <class Function> inline Function next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}
} // namespace CutWhileRead

extern "C" {
ssize_t read(int fd, void* buffer, size_t count)
{
    using Read = ssize_t (*)(int, void*, size_t);
    static const Read real = CutWhileRead::next<Read>("read");
    const ssize_t n = real(fd, buffer, count);
    if (n > 0)
        CutWhileRead::afterRead(fd, CutWhileRead::positionOf(fd), n);
    return n;
}

ssize_t __read_chk(int fd, void* buffer, size_t count, size_t)
{
    return read(fd, buffer, count);
}

ssize_t pread(int fd, void* buffer, size_t count, off_t at)
{
    using PRead = ssize_t (*)(int, void*, size_t, off_t);
    static const PRead real = CutWhileRead::next<PRead>("pread");
    const ssize_t n = real(fd, buffer, count, at);
    if (n > 0)
        CutWhileRead::afterRead(fd, at + off_t(n), n);
    return n;
}

ssize_t pread64(int fd, void* buffer, size_t count, off_t at)
{
    return pread(fd, buffer, count, at);
}

size_t fread(void* buffer, size_t size, size_t count, FILE* stream)
{
    using FRead = size_t (*)(void*, size_t, size_t, FILE*);
    static const FRead real = CutWhileRead::next<FRead>("fread");
    const size_t n = real(buffer, size, count, stream);
    if (n > 0 && (CutWhileRead::armed.load() || CutWhileRead::counting.load()))
        CutWhileRead::afterRead(fileno(stream), ::ftello(stream), ssize_t(n * size));
    return n;
}

size_t __fread_chk(void* buffer, size_t, size_t size, size_t count, FILE* stream)
{
    return fread(buffer, size, count, stream);
}
}
