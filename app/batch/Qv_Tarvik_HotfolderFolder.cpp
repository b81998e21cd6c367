/*
 * Opens a hot folder and keeps it open as a descriptor, then reads from it: the regular files it
 * lists with their state, one file's state, whether a file has holes, its leftovers, and its free
 * room. open() resolves the path with FileReplacement::finalTarget and then opens each name on the
 * way without following links. It records the folder's device and inode so that isInPlace() can
 * tell whether the path still leads to the same folder. Every other method works through m_fd, so
 * open() must succeed first; otherwise they return false, zero or an empty Room.
 */
#include "app/batch/Qv_Tarvik_HotfolderFolder.h"

#include "colour/maths/files/DescriptorPaths.h"
#include "colour/maths/files/FileReplacement.h"
#include "colour/maths/files/FolderEntries.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

std::string encoded(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// The folder `path` names, without a link on the way: every link is followed as the saves follow
// one where others write (FileReplacement::finalTarget), the last name only with followLink.
// Empty, with the link not followed in *refused where that was the reason, when it cannot be.
std::string wayThere(const std::string& path, bool followLink, std::string* refused)
{
    if (followLink)
        return FileReplacement::finalTarget(path, refused);
    // Splits off the last name so only the folders above it are resolved: "/a/b/" loses its
    // trailing slash and gives name "b" under "/a", "b" gives "." and "/b" gives "/".
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const std::size_t slash = folder.rfind('/');
    const std::string name = slash == std::string::npos ? folder : folder.substr(slash + 1);
    folder = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : folder.substr(0, slash);
    const std::string there = FileReplacement::finalTarget(folder, refused);
    if (there.empty())
        return there;
    // A resolved folder of "/" already ends in a slash, so "/" plus "b" gives "/b" rather than
    // "//b".
    return there.back() == '/' ? there + name : there + '/' + name;
}

// Opens the folder at an absolute path name by name, following no link at all: a name that
// became a link since the way was checked makes it fail rather than lead elsewhere.
int openWithoutLinks(const std::string& path)
{
    // Only an absolute path can be walked from "/" name by name.
    if (path.empty() || path[0] != '/')
        return -1;
    std::vector<std::string> names;
    // Empty pieces are dropped, so "/a//b/" gives the names "a" and "b".
    for (std::size_t at = 0; at < path.size();) {
        std::size_t end = path.find('/', at);
        if (end == std::string::npos)
            end = path.size();
        if (end > at)
            names.push_back(path.substr(at, end - at));
        at = end + 1;
    }
    // Folders on the way are opened with O_PATH, which is enough to pass to openat. Only the last
    // one is opened for reading, so it can be listed; for "/" alone, that is the root itself.
    int fd = ::open("/", (names.empty() ? O_RDONLY : O_PATH) | O_DIRECTORY | O_CLOEXEC);
    for (std::size_t i = 0; fd >= 0 && i < names.size(); ++i) {
        const int how = i + 1 == names.size() ? O_RDONLY : O_PATH;
        const int next = ::openat(fd, names[i].c_str(), how | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    return fd;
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
    std::string refused;
    // An empty path is never resolved and fails with the "missing" reason.
    const std::string there = path.isEmpty() ? std::string() : wayThere(encoded(path), followLink, &refused);
    m_fd = there.empty() ? -1 : openWithoutLinks(there);
    struct stat st;
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0) {
        *why = !refused.empty()
                   ? QCoreApplication::translate("Qv_Tarvik_HotfolderWorker",
                                                 "The folder '%1' is reached through '%2', a link that another "
                                                 "user put in a folder that everyone may write to; it is not "
                                                 "followed.")
                         .arg(path, QFile::decodeName(QByteArray::fromStdString(refused)))
                   : QCoreApplication::translate("Qv_Tarvik_HotfolderWorker",
                                                 "The folder '%1' is missing, is no folder or is a link.")
                         .arg(path);
        return false;
    }
    m_device = st.st_dev;
    m_inode = st.st_ino;
    struct stat own;
    // This is true only when the user's path itself is a link and was followed. It makes
    // isInPlace() accept the link as long as it leads to the folder opened.
    m_viaLink = followLink && ::lstat(encoded(path).c_str(), &own) == 0 && S_ISLNK(own.st_mode);
    // Through the process id rather than "self", so that exiftool finds the same folder.
    m_handle = QString::fromStdString(processDescriptorPath(m_fd));
    return true;
}

bool Qv_Tarvik_HotfolderFolder::isInPlace() const
{
    // A link put in the place of a folder is a replacement; a link the user chose as the folder
    // stays in place as long as it leads to the folder opened.
    struct stat st;
    const QByteArray path = QFile::encodeName(m_path);
    const int found = m_viaLink ? ::stat(path.constData(), &st) : ::lstat(path.constData(), &st);
    return m_fd >= 0 && found == 0 && S_ISDIR(st.st_mode) && st.st_dev == m_device && st.st_ino == m_inode;
}

namespace {

Qv_Tarvik_HotfolderFolder::FileState stateFrom(const struct stat& st)
{
    // Times are counted in nanoseconds, so 2 s plus 5 ns gives 2000000005. The fields are size,
    // modification time, inode and change time.
    return {qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, quint64(st.st_ino),
            qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

} // namespace

QString Qv_Tarvik_HotfolderFolder::unreadReason(const QString& path, int error)
{
    return QCoreApplication::translate("Qv_Tarvik_HotfolderWorker", "The folder '%1' could not be read whole: %2.")
        .arg(path, QString::fromLocal8Bit(std::strerror(error)));
}

bool Qv_Tarvik_HotfolderFolder::list(QVector<Entry>* files, QList<QByteArray>* undecodable, QString* why) const
{
    int error = 0;
    const bool whole = FolderEntries::forEach(m_fd, [&](int listed, const dirent& entry) {
        // Skips ".", ".." and hidden names, the hidden temporary files of moves included.
        if (entry.d_name[0] == '.')
            return true;
        // DT_UNKNOWN is not trusted as a file type; fstatat below decides for it.
        if (entry.d_type != DT_REG && entry.d_type != DT_UNKNOWN)
            return true;
        struct stat st;
        if (::fstatat(listed, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            return true;
        const QByteArray raw(entry.d_name);
        const QString name = QFile::decodeName(raw);
        // A name that does not survive decoding and encoding would open another name when used
        // again. It is reported raw instead of being listed.
        if (QFile::encodeName(name) != raw) {
            if (undecodable)
                *undecodable << raw;
            return true;
        }
        // Files this process cannot read are left out silently.
        if (::faccessat(listed, entry.d_name, R_OK, 0) == 0)
            *files << Entry{name, stateFrom(st)};
        return true;
    }, &error);
    // A listing cut short is discarded whole, so callers never act on part of a folder.
    if (!whole) {
        files->clear();
        if (undecodable)
            undecodable->clear();
        if (why)
            *why = unreadReason(m_path, error);
    }
    return whole;
}

bool Qv_Tarvik_HotfolderFolder::stateOf(const QString& name, FileState* state) const
{
    struct stat st;
    if (m_fd < 0 || ::fstatat(m_fd, QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0
        || !S_ISREG(st.st_mode))
        return false;
    *state = stateFrom(st);
    return true;
}

bool Qv_Tarvik_HotfolderFolder::hasHole(const QString& name, const FileState& state) const
{
    if (m_fd < 0)
        return false;
    const int fd = ::openat(m_fd, QFile::encodeName(name).constData(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool hole = false;
    // The check holds only while the file is still the one described, with the same inode and
    // size. A changed file reports no hole.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && quint64(st.st_ino) == state.inode &&
        qint64(st.st_size) == state.size) {
        // SEEK_HOLE treats the end of the file as a hole, so a 100-byte file without holes gives
        // 100 and false. A failing lseek also gives false.
        const off_t at = ::lseek(fd, 0, SEEK_HOLE);
        hole = at >= 0 && at < st.st_size;
    }
    ::close(fd);
    return hole;
}

int Qv_Tarvik_HotfolderFolder::removeLeftOvers() const
{
    if (m_fd < 0)
        return 0;
    FileReplacement::unmarkPlaced(m_fd);
    // Returns the count removeStale reports.
    return FileReplacement::removeStale(m_fd);
}

Qv_Tarvik_HotfolderFolder::Room Qv_Tarvik_HotfolderFolder::room() const
{
    Room room;
    struct stat st;
    if (m_fd >= 0)
        room.freeBytes = Qv_Tarvik_HotfolderFiles::writableBytes(m_fd);
    // The folder's modification time changes when entries are added or removed. It is given in
    // nanoseconds and stays at Room's default where fstat fails.
    if (m_fd >= 0 && ::fstat(m_fd, &st) == 0)
        room.changed = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return room;
}
