#include "app/batch/Qv_Tarvik_HotfolderFiles.h"

#include "colour/maths/files/FileReplacement.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace Qv_Tarvik_HotfolderFiles {

QString candidate(const QString& path, int i)
{
    if (i <= 0)
        return path;
    // The number goes before the last suffix; a name without one (a dot at the very start
    // opens a hidden name, not a suffix) keeps its whole name and gains no dot.
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    const int at = dot > slash + 1 ? dot : path.size();
    return path.left(at) + QStringLiteral("_%1").arg(i) + path.mid(at);
}

bool isTaken(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 || errno != ENOENT;
}

int openRegular(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

bool isSameFile(const QString& path, int fd)
{
    return FileReplacement::namesDescriptor(QFile::encodeName(path).toStdString(), fd);
}

qint64 writableBytes(const struct statvfs& disk, uid_t user)
{
    if (disk.f_frsize == 0)
        return -1;
    // Root may also fill the blocks kept back for it: a hot folder run as root finds room where a
    // user finds none, and sees room made as soon as any block is freed.
    const fsblkcnt_t blocks = user == 0 ? disk.f_bfree : disk.f_bavail;
    return qint64(blocks) * qint64(disk.f_frsize);
}

qint64 writableBytes(int fd)
{
    struct statvfs disk;
    return fd >= 0 && ::fstatvfs(fd, &disk) == 0 ? writableBytes(disk, ::geteuid()) : -1;
}

} // namespace Qv_Tarvik_HotfolderFiles
