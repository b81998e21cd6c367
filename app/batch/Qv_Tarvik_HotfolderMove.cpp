#include "app/batch/Qv_Tarvik_HotfolderFolder.h"
#include "app/batch/Qv_Tarvik_HotfolderSource.h"

#include "colour/maths/files/FileReplacement.h"
#include "colour/maths/files/HeldReplacement.h"
#include "image/writing/FileSyncer.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Whoever may drop files into the input folder may also rename another file over a source's name
// at any moment. A name is therefore trusted only as long as it was checked: the source is first
// renamed to a private name of its folder and checked there, then moved or removed under that
// name, where nobody else puts anything by chance; a file found there instead is given its name
// back, untouched otherwise.

namespace {

using Qv_Tarvik_HotfolderSource::Descriptor;

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

std::string encoded(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// Ends the private name of a source being taken out of its folder.
constexpr char cTakenMark[] = ".tarvik-take";

// A private name for `name` in its folder: ".name.XXXXXX.tarvik-take", hidden from the listing
// of the folder; "name" cut short, at a character's start, where the whole would pass the
// longest name a folder takes.
std::string takenName(const std::string& name)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string tail = ".";
    for (int i = 0; i < 6; ++i)
        tail += letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
    tail += cTakenMark;
    std::size_t keep = std::min(name.size(), std::size_t(NAME_MAX) - 1 - tail.size());
    while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
        --keep;
    return '.' + name.substr(0, keep) + tail;
}

// Gives the file under the private name `taken` of the folder open as `folder` the name `name`
// again, or the first free name of the form candidate() gives where `name` was taken meanwhile:
// nothing is replaced, and the file does not stay hidden. False when it could not be renamed.
bool putBack(int folder, const std::string& taken, const std::string& name)
{
    const QString shown = QFile::decodeName(QByteArray::fromStdString(name));
    for (int i = 0; i < Qv_Tarvik_HotfolderFiles::cNameCandidates; ++i) {
        const int error = FileReplacement::renameNew(folder, taken, folder, encoded(Qv_Tarvik_HotfolderFiles::candidate(shown, i)));
        if (error != EEXIST)
            return error == 0;
    }
    return false;
}

// Takes `name` of the folder open as `folder` away under a private name (*taken), while it leads
// to the file open as fd: 0, ESTALE when it led to another file (which keeps its name), or the
// errno of the failure (ENOENT when the name is gone).
int takeName(int folder, const std::string& name, int fd, std::string* taken)
{
    for (int i = 0; i < 100; ++i) {
        const std::string own = takenName(name);
        const int error = FileReplacement::renameNew(folder, name, folder, own);
        if (error == EEXIST)
            continue;
        if (error != 0)
            return error;
        if (FileReplacement::namesDescriptor(folder, own, fd)) {
            *taken = own;
            return 0;
        }
        // Another file took the name before the rename: it goes back to it.
        putBack(folder, own, name);
        return ESTALE;
    }
    return EEXIST;
}

// Copies the file behind fd into the file open as out, sending it on to the disk while the rest
// is read; 0, or the errno of the failure. The last part is the caller's to sync.
int copyInto(int fd, int out)
{
    std::vector<char> buffer(1 << 20);
    std::unique_ptr<FileSyncer> syncer;
    std::uint64_t unsent = 0;
    int error = 0;
    for (off_t at = 0; !error;) {
        const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : 0;
            break;
        }
        for (ssize_t done = 0; done < n && !error;) {
            const ssize_t w = ::write(out, buffer.data() + done, std::size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                error = w < 0 ? errno : ENOSPC;
            else
                done += w;
        }
        at += n;
        if (!error)
            FileSyncer::wrote(syncer, out, unsent, std::uint64_t(n));
    }
    if (syncer && !syncer->stop() && !error)
        error = syncer->error() ? syncer->error() : EIO;
    return error;
}

// The caller's word that the source is still as it was converted; yes when it gives none, and
// when `name` no longer holds it (the move then finds another file there, and says so).
bool isUnchanged(const std::function<bool()>& unchanged, int folder, const std::string& name, int fd)
{
    return !unchanged || unchanged() || !FileReplacement::namesDescriptor(folder, name, fd);
}

// Moves the file `name` of the folder open as `folder` (open as fd) to `to`, or the first free
// name of the form candidate() gives, on the same file system: under its private name, which
// then goes by a rename. A file found under the target's name after the rename that is not the
// one taken goes back to the input folder. 0, or the errno of the failure (EXDEV across file
// systems), after which the file keeps its name.
int renameWithin(int folder, const std::string& name, int fd, const QString& to,
                 const std::function<void()>& beforeTaking, const std::function<bool()>& unchanged)
{
    if (beforeTaking)
        beforeTaking();
    if (!isUnchanged(unchanged, folder, name, fd))
        return EAGAIN;
    std::string taken;
    int error = takeName(folder, name, fd, &taken);
    if (error != 0)
        return error;
    error = EEXIST;
    for (int i = 0; i < Qv_Tarvik_HotfolderFiles::cNameCandidates && error == EEXIST; ++i) {
        const std::string target = encoded(Qv_Tarvik_HotfolderFiles::candidate(to, i));
        error = FileReplacement::renameNew(folder, taken, AT_FDCWD, target);
        if (error == 0 && !FileReplacement::namesDescriptor(target, fd))
            error = FileReplacement::renameNew(AT_FDCWD, target, folder, taken) == 0 ? ESTALE : EIO;
    }
    if (error != 0)
        putBack(folder, taken, name);
    return error;
}

// Moves the file `name` of the folder open as `folder` (open as fd) onto another file system, to
// `target` unless that name is taken (EEXIST): copied under a temporary name of the target's
// folder, synced and renamed, as every result is put in place; only then is the source's name
// taken and removed. Killed at any moment, it leaves the source where it was (or under its
// private name, which the next start gives back) and at most that temporary file, hidden from
// every listing of the folder, which the next start of a hot folder there removes. 0, or the
// errno of the failure, after which nothing is left at the target.
int copyAcross(int folder, const std::string& name, int fd, const struct stat& source, const QString& target,
               const std::function<void()>& beforeTaking, const std::function<bool()>& unchanged)
{
    if (Qv_Tarvik_HotfolderFiles::isTaken(target))
        return EEXIST;
    // The copy keeps the source's permission bits as far as the creation mask lets it, as the
    // copy of a move does; the user may always read and write it, and so remove a left-over.
    HeldReplacement copy(encoded(target), HeldReplacement::Place::NewOnly, FileReplacement::TempName::Hidden,
                         (source.st_mode & 0777) | S_IRUSR | S_IWUSR);
    if (!copy.isOpen())
        return copy.error() ? copy.error() : EIO;
    int error = copyInto(fd, copy.descriptor());
    if (error != 0)
        return error;
    if (beforeTaking)
        beforeTaking();
    // Written to while it was copied, the copy may hold parts of two versions: it goes.
    if (!isUnchanged(unchanged, folder, name, fd))
        return EAGAIN;
    // The source goes only while its name still holds it: else not even the copy is put in place.
    std::string taken;
    error = takeName(folder, name, fd, &taken);
    if (error != 0)
        return error;
    // What the target's name will hold, to take the copy away again should the source stay.
    Descriptor written{::fcntl(copy.descriptor(), F_DUPFD_CLOEXEC, 0)};
    if (written.fd < 0 || !copy.commit()) {
        error = written.fd < 0 ? errno
                // A name taken meanwhile is tried anew under the next one.
                : copy.failure() == HeldReplacement::Failure::System ? copy.error() : ESTALE;
        putBack(folder, taken, name);
        return error;
    }
    // Removed only while the private name holds the file copied; a file put there meanwhile
    // goes back to the source's name, and the copy is the file converted.
    if (!FileReplacement::namesDescriptor(folder, taken, fd)) {
        putBack(folder, taken, name);
        return 0;
    }
    if (::unlinkat(folder, taken.c_str(), 0) != 0) {
        error = errno;
        if (FileReplacement::namesDescriptor(encoded(target), written.fd))
            ::unlink(encoded(target).c_str());
        putBack(folder, taken, name);
    }
    return error;
}

} // namespace

namespace Qv_Tarvik_HotfolderFiles {

QString replacedReason()
{
    return QCoreApplication::translate("Qv_Tarvik_HotfolderWorker",
                                       "another file took its name in the input folder; that file stays there, "
                                       "to be taken on its own");
}

bool moveFile(const QString& from, int fd, const QString& to, QString* why,
              const std::function<void()>& beforeTaking, const std::function<bool()>& unchanged)
{
    struct stat source, there;
    const int slash = from.lastIndexOf(QLatin1Char('/'));
    const std::string name = encoded(from.mid(slash + 1));
    // The source's folder, held for every step: its name is taken and given back there.
    Descriptor folder{::open(slash < 0 ? "." : encoded(from.left(slash)).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)};
    if (folder.fd < 0 || ::fstat(fd, &source) != 0) {
        *why = systemReason(errno);
        return false;
    }
    // Onto another file system it is copied: the name goes only once the copy is in place.
    const int toSlash = to.lastIndexOf(QLatin1Char('/'));
    const bool across = toSlash > 0 && ::stat(encoded(to.left(toSlash)).c_str(), &there) == 0 &&
                        there.st_dev != source.st_dev;
    int error = across ? EXDEV : renameWithin(folder.fd, name, fd, to, beforeTaking, unchanged);
    if (error == EXDEV) {
        error = EEXIST;
        for (int i = 0; i < cNameCandidates && error == EEXIST; ++i)
            error = copyAcross(folder.fd, name, fd, source, candidate(to, i), beforeTaking, unchanged);
    }
    if (error == ESTALE)
        *why = replacedReason();
    else if (error != 0)
        *why = systemReason(error);
    return error == 0;
}

} // namespace Qv_Tarvik_HotfolderFiles

int Qv_Tarvik_HotfolderFolder::putBackTaken() const
{
    // A run killed while it moved a source out left it under its private name: it gets its own
    // name back and is taken again, rather than lie hidden in the input folder.
    const int fd = m_fd < 0 ? -1 : ::openat(m_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!dir) {
        if (fd >= 0)
            ::close(fd);
        return 0;
    }
    static const QRegularExpression pattern(QStringLiteral("^\\.(.+)\\.[A-Za-z0-9]{6}\\.tarvik-take$"),
                                            QRegularExpression::DotMatchesEverythingOption);
    std::vector<std::pair<std::string, std::string>> found;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray raw(entry->d_name);
        struct stat st;
        const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(raw));
        if (match.hasMatch() && ::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISREG(st.st_mode))
            found.emplace_back(raw.toStdString(), match.captured(1).toLatin1().toStdString());
    }
    ::closedir(dir);
    int given = 0;
    for (const auto& [taken, name] : found)
        given += putBack(m_fd, taken, name) ? 1 : 0;
    return given;
}
