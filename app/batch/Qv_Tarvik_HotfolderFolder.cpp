#include "app/batch/Qv_Tarvik_HotfolderFolder.h"

#include "colour/maths/files/FileReplacement.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

std::string encoded(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

} // namespace

Qv_Tarvik_HotfolderFolder::~Qv_Tarvik_HotfolderFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool Qv_Tarvik_HotfolderFolder::open(const QString& path, bool followLink, QString* why)
{
    m_path = path;
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW);
    m_fd = path.isEmpty() ? -1 : ::open(QFile::encodeName(path).constData(), flags);
    struct stat st;
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0) {
        *why = QCoreApplication::translate("Qv_Tarvik_HotfolderWorker",
                                           "The folder '%1' is missing, is no folder or is a link.")
                   .arg(path);
        return false;
    }
    m_device = st.st_dev;
    m_inode = st.st_ino;
    // Through the process id rather than "self", so that exiftool finds the same folder.
    m_handle = QStringLiteral("/proc/%1/fd/%2").arg(::getpid()).arg(m_fd);
    return true;
}

bool Qv_Tarvik_HotfolderFolder::isInPlace() const
{
    struct stat st;
    return m_fd >= 0 && ::lstat(QFile::encodeName(m_path).constData(), &st) == 0 && S_ISDIR(st.st_mode)
           && st.st_dev == m_device && st.st_ino == m_inode;
}

QList<QByteArray> Qv_Tarvik_HotfolderFolder::undecodableNames() const
{
    QList<QByteArray> names;
    // Read through a descriptor of its own, from the folder opened.
    const int fd = m_fd < 0 ? -1 : ::openat(m_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!dir) {
        if (fd >= 0)
            ::close(fd);
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name.startsWith('.') || QFile::encodeName(QFile::decodeName(name)) == name)
            continue;
        struct stat st;
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            names << name;
    }
    ::closedir(dir);
    return names;
}

Qv_Tarvik_HotfolderFolder::Room Qv_Tarvik_HotfolderFolder::room() const
{
    Room room;
    struct statvfs disk;
    struct stat st;
    if (m_fd >= 0 && ::fstatvfs(m_fd, &disk) == 0)
        room.freeBytes = qint64(disk.f_bavail) * qint64(disk.f_frsize);
    if (m_fd >= 0 && ::fstat(m_fd, &st) == 0)
        room.changed = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return room;
}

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
    return FileReplacement::namesDescriptor(encoded(path), fd);
}

namespace {

// Copies the file behind fd into a new file at `to`; 0, or the errno of the failure, after
// which nothing is left at `to`.
int copyInto(int fd, const std::string& to, mode_t mode)
{
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (out < 0)
        return errno;
    std::vector<char> buffer(1 << 20);
    int error = 0;
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = errno;
            break;
        }
        if (n == 0)
            break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer.data() + done, std::size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                error = w < 0 ? errno : ENOSPC;
                break;
            }
            done += w;
        }
        if (error)
            break;
        at += n;
    }
    if (!error && !FileReplacement::syncFile(out))
        error = errno ? errno : EIO;
    if (::close(out) != 0 && !error)
        error = errno;
    if (error)
        ::unlink(to.c_str());
    return error;
}

} // namespace

bool moveFile(const QString& from, int fd, const QString& to, QString* why)
{
    struct stat source;
    if (::fstat(fd, &source) != 0) {
        *why = systemReason(errno);
        return false;
    }
    int error = EEXIST;
    for (int i = 0; i < cNameCandidates && error == EEXIST; ++i) {
        const QString target = candidate(to, i);
        error = FileReplacement::renameNew(encoded(from), encoded(target));
        if (error == EXDEV) {
            // Across file systems: the copy is complete on the disk before the source goes.
            error = copyInto(fd, encoded(target), source.st_mode & 0777);
            // The source goes only while its name still holds it.
            if (error == 0 && !isSameFile(from, fd))
                error = ESTALE;
            else if (error == 0 && ::unlink(QFile::encodeName(from).constData()) != 0)
                error = errno;
            if (error != 0 && error != EEXIST)
                ::unlink(encoded(target).c_str());
        }
    }
    if (error != 0)
        *why = systemReason(error);
    return error == 0;
}

} // namespace Qv_Tarvik_HotfolderFiles
