#include "app/batch/Qv_Tarvik_HotfolderFolder.h"

#include "app/batch/FileDigest.h"
#include "app/batch/Qv_Tarvik_HotfolderSource.h"

#include "colour/maths/files/FileReplacement.h"
#include "colour/maths/files/HeldReplacement.h"
#include "image/writing/FileSyncer.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

// Whoever may drop files into the input folder may also rename another file over a source's name
// at any moment. A name is therefore trusted only as long as it was checked: the source is first
// moved into a private folder beside it and checked there, then moved or removed from there,
// where nobody else puts anything; a file found there instead is given its name back, untouched
// otherwise.

namespace {

using Qv_Tarvik_HotfolderSource::Descriptor;
using Qv_Tarvik_HotfolderFiles::MoveHooks;
using Qv_Tarvik_HotfolderFiles::OwnStep;

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

std::string encoded(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// Ends the name of the private folder a source is taken into.
constexpr char cTakenMark[] = ".tarvik-take";
constexpr std::size_t cRandomChars = 6;
// Marks such a folder as the program's own, as its temporary files are marked: the sticky bit,
// which changes nothing in a folder that only its owner may enter.
constexpr mode_t cOwnMark = S_ISVTX;
// In a private folder beside the file taken: where its copy onto another file system is put in
// place, for a start after a kill between that copy's rename and the file's removal. Hidden, so
// never the name of a file taken (hidden files are not taken). It names the copy by its device
// and inode as well as by its path: where others write, anybody may put a file of the same bytes
// under that path, and only the program's own copy may cost the source.
constexpr char cPlacingNote[] = ".tarvik-placing";
// How such a note begins; a note without it (or of an earlier form, the path alone) proves
// nothing, and its source is given back. On one file system the note names the target the file
// itself is renamed to: where rename flags are refused (NFS, SMB, FUSE, 9p), that rename is a link
// and an unlink, and a kill between the two leaves the file under both names.
constexpr char cPlacingMark[] = "tarvik-placing 2\n";
// The same note, begun so, where a file renamed into the target goes back into its private folder
// (it changed, or another took its name): a kill between that link and its unlink leaves it under
// both names too, and then the target's name is the one that goes.
constexpr char cReturningMark[] = "tarvik-returning 1\n";
// A note holds its mark, two numbers and a path: anything longer is none of the program's.
constexpr std::size_t cPlacingNoteBytes = sizeof cReturningMark + 64 + PATH_MAX;
// In a private folder: the name a version written to the source just before its removal is
// written back under until it is whole and synced, and only then given the source's name. Hidden,
// so never the name of a file taken; what a kill leaves under it is removed by the next start,
// never given back as a source cut short.
constexpr char cWritingBack[] = ".tarvik-writing";

bool isAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// ".XXXXXX.tarvik-take": the names a private folder is given.
bool isTakenFolderName(const std::string& name)
{
    const std::size_t end = sizeof cTakenMark - 1;
    if (name.size() != 1 + cRandomChars + end || name[0] != '.' || name.compare(1 + cRandomChars, end, cTakenMark) != 0)
        return false;
    return std::all_of(name.begin() + 1, name.begin() + 1 + cRandomChars, isAlnum);
}

// Gives the entry `taken` of the folder open as `from` the name `name` in the folder open as `to`,
// or the first free name of the form candidate() gives where `name` was taken meanwhile: nothing
// is replaced, and the file does not stay hidden. False when it could not be renamed.
bool putBack(int from, const std::string& taken, int to, const std::string& name)
{
    const QString shown = QFile::decodeName(QByteArray::fromStdString(name));
    for (int i = 0; i < Qv_Tarvik_HotfolderFiles::cNameCandidates; ++i) {
        const int error = FileReplacement::renameNew(from, taken, to, encoded(Qv_Tarvik_HotfolderFiles::candidate(shown, i)));
        if (error != EEXIST)
            return error == 0;
    }
    return false;
}

// A source's name taken away from its folder: the source is moved, under its own whole name,
// into a private folder made beside it (".XXXXXX.tarvik-take", hidden from the listing), the
// user's own, which nobody else may enter, marked as the program's own and locked while in use.
// Nothing is put there by chance, and a run killed meanwhile leaves the source whole there, with
// its name, for the next start to give back (putBackTaken()); another user's folder or file, or
// one without the mark, is never taken for such a left-over.
class Taken
{
public:
    // ownChange, when set, hears of every change of the file itself (MoveHooks::ownChange).
    Taken(int folder, const std::function<void(OwnStep)>& ownChange)
        : m_folder(folder),
          m_ownChange(ownChange)
    {
    }
    Taken(const Taken&) = delete;
    Taken& operator=(const Taken&) = delete;
    ~Taken() { remove(); }

    // Takes `name` away while it leads to the file open as fd: 0, ESTALE when it led to another
    // file (which keeps its name), or the errno of the failure (ENOENT when the name is gone).
    int take(const std::string& name, int fd)
    {
        const int error = makeFolder();
        if (error != 0)
            return error;
        const int moved = renamed([&] { return FileReplacement::renameNew(m_folder, name, m_own, name); });
        if (moved != 0) {
            remove();
            return moved;
        }
        m_name = name;
        if (FileReplacement::namesDescriptor(m_own, name, fd))
            return 0;
        // Another file took the name before the rename: it goes back to it.
        putBack();
        return ESTALE;
    }
    // The private folder, open; its one entry is name().
    int folder() const { return m_own; }
    const std::string& name() const { return m_name; }
    // Where the file lies while it is taken: the private folder's name and its own.
    std::string lies() const { return m_ownName + '/' + m_name; }
    // Gives the file its name back, or a free one like it, and removes the private folder.
    bool putBack()
    {
        forgetPlacing();
        const bool given = renamed([&] { return ::putBack(m_own, m_name, m_folder, m_name) ? 0 : EIO; }) == 0;
        remove();
        return given;
    }
    // Notes beside the file where its copy `made` is put in place (cPlacingNote): its mark, the
    // copy's device and inode, and the target's path, ended by a null character, which no path
    // holds, so that a note cut short by a kill is told apart. With `returning`, the note says
    // that the file `made` at the target comes back. 0, or the errno.
    int notePlacing(const std::string& target, const struct stat& made, bool returning = false)
    {
        if (m_noted)
            forgetPlacing();
        const std::string text = (returning ? cReturningMark : cPlacingMark) +
                                 std::to_string(std::uint64_t(made.st_dev)) + ' ' +
                                 std::to_string(std::uint64_t(made.st_ino)) + '\n' + target + '\0';
        const int fd = ::openat(m_own, cPlacingNote, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                S_IRUSR | S_IWUSR);
        if (fd < 0)
            return errno;
        int error = 0;
        for (std::size_t done = 0; done < text.size() && error == 0;) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n > 0)
                done += std::size_t(n);
            else if (n < 0 && errno != EINTR)
                error = errno;
            else if (n == 0)
                error = EIO;
        }
        ::close(fd);
        if (error == 0)
            m_noted = true;
        else
            forgetPlacing();
        return error;
    }
    void forgetPlacing()
    {
        if (m_own >= 0)
            ::unlinkat(m_own, cPlacingNote, 0);
        m_noted = false;
    }
    // Runs a change of the file itself (a rename, or its removal), told to ownChange before and
    // after.
    template <typename Rename>
    int renamed(const Rename& rename) const
    {
        if (m_ownChange)
            m_ownChange(OwnStep::Before);
        const int error = rename();
        if (m_ownChange)
            m_ownChange(OwnStep::After);
        return error;
    }
    // Removes the file from its private folder, as a change of the file itself; 0, or the errno.
    int removeFile()
    {
        return renamed([this] { return ::unlinkat(m_own, m_name.c_str(), 0) == 0 ? 0 : errno; });
    }
    // Removes the private folder once it is empty, only while its name still names it.
    void remove()
    {
        if (m_own < 0)
            return;
        if (m_noted)
            forgetPlacing();
        if (FileReplacement::namesDescriptor(m_folder, m_ownName, m_own))
            ::unlinkat(m_folder, m_ownName.c_str(), AT_REMOVEDIR);
        ::close(m_own);
        m_own = -1;
    }

private:
    int makeFolder()
    {
        static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = ".";
            for (std::size_t i = 0; i < cRandomChars; ++i)
                name += letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
            name += cTakenMark;
            // Made with its mark, so that no moment leaves it without.
            if (::mkdirat(m_folder, name.c_str(), S_IRWXU | cOwnMark) != 0) {
                if (errno == EEXIST)
                    continue;
                return errno;
            }
            const int fd = ::openat(m_folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0 && errno != ENOENT)
                return errno;
            // Locked before anything is put in it: a start that took it for a left-over
            // meanwhile has removed it, and another is made.
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || !FileReplacement::namesDescriptor(m_folder, name, fd)) {
                if (fd >= 0)
                    ::close(fd);
                continue;
            }
            struct stat made;
            if (::fstat(fd, &made) == 0 && (made.st_mode & cOwnMark) == 0)
                ::fchmod(fd, S_IRWXU | cOwnMark); // where the file system keeps it
            m_own = fd;
            m_ownName = std::move(name);
            return 0;
        }
        return EEXIST;
    }

    int m_folder;
    const std::function<void(OwnStep)>& m_ownChange;
    int m_own = -1;
    std::string m_ownName;
    std::string m_name;
    bool m_noted = false;
};

// Copies the file behind fd into the file open as out, sending it on to the disk while the rest
// is read; 0, or the errno of the failure (ECANCELED where `cancelled`, asked before each part,
// gave the copy up). The last part is the caller's to sync.
int copyInto(int fd, int out, const std::function<bool()>& cancelled = {})
{
    std::vector<char> buffer(1 << 20);
    std::unique_ptr<FileSyncer> syncer;
    std::uint64_t unsent = 0;
    int error = 0;
    for (off_t at = 0; !error;) {
        if (cancelled && cancelled()) {
            error = ECANCELED;
            break;
        }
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

// Writes what the file open as fd holds, with its times, under the name the file had in its
// private folder, once it was removed from there: the version a writer put into it just before
// its removal. Written under cWritingBack and given that name only once it is whole and synced.
// 0, or the errno of the failure, after which nothing is left there.
int writeBack(const Taken& taken, int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return errno;
    Descriptor out{::openat(taken.folder(), cWritingBack, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            (st.st_mode & 0777) | S_IRUSR | S_IWUSR)};
    if (out.fd < 0)
        return errno;
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    int error = copyInto(fd, out.fd);
    if (error == 0 && ::futimens(out.fd, times) != 0)
        error = errno;
    if (error == 0 && !FileReplacement::syncFile(out.fd))
        error = errno ? errno : EIO;
    if (error == 0)
        error = FileReplacement::renameNew(taken.folder(), cWritingBack, taken.folder(), taken.name());
    if (error != 0)
        ::unlinkat(taken.folder(), cWritingBack, 0);
    return error;
}

// Writes what the file open as fd holds, with its times, to `to`, or the first free name of the
// form candidate() gives, as every copy is put in place: under a hidden temporary name beside it,
// synced, and renamed without replacing anything. 0, with the path under the target folder's
// shown path in *placed and a descriptor of the file there in *placedFile (the caller's to
// close), or the errno of the failure, after which nothing is left there.
int writeWhole(int fd, const QString& to, QString* placed, int* placedFile)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return errno;
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    int error = EEXIST;
    for (int i = 0; i < Qv_Tarvik_HotfolderFiles::cNameCandidates && error == EEXIST; ++i) {
        const QString path = Qv_Tarvik_HotfolderFiles::candidate(to, i);
        if (Qv_Tarvik_HotfolderFiles::isTaken(path))
            continue;
        HeldReplacement copy(encoded(path), HeldReplacement::Place::NewOnly, FileReplacement::TempName::Hidden,
                             (st.st_mode & 0777) | S_IRUSR | S_IWUSR);
        if (!copy.isOpen())
            return copy.error() ? copy.error() : EIO;
        error = copyInto(fd, copy.descriptor());
        if (error == 0 && ::futimens(copy.descriptor(), times) != 0)
            error = errno;
        Descriptor written{error == 0 ? ::fcntl(copy.descriptor(), F_DUPFD_CLOEXEC, 0) : -1};
        if (error == 0 && written.fd < 0)
            error = errno;
        if (error != 0) {
            copy.discard();
            return error;
        }
        // A name taken meanwhile: the next one.
        if (!copy.commit()) {
            error = copy.failure() == HeldReplacement::Failure::System && copy.error() ? copy.error() : EIO;
            continue;
        }
        *placed = QFile::decodeName(QByteArray::fromStdString(copy.shownTarget()));
        *placedFile = written.fd;
        written.fd = -1;
        return 0;
    }
    return error;
}

// A version the input folder could not take back (error: why) is kept: beside the copy at
// `target` on the target's file system, which just took a file of its size, under a free name;
// where even that fails, only the descriptor fd still reads it. Told to the caller, who keeps
// it until the input folder takes it.
void keepVersion(const MoveHooks& hooks, int error, int fd, const QString& target)
{
    QString kept;
    int keptFile = -1;
    const int keptError = writeWhole(fd, target, &kept, &keptFile);
    const Descriptor keeping{keptFile};
    if (hooks.notWrittenBack)
        hooks.notWrittenBack(error, keptError, kept, keptError == 0 ? keeping.fd : fd);
}

// The caller's word that the source is still as it was converted; yes when it gives none, and
// when `name` no longer holds it (the move then finds another file there, and says so).
bool isUnchanged(const std::function<bool()>& unchanged, int folder, const std::string& name, int fd)
{
    return !unchanged || unchanged() || !FileReplacement::namesDescriptor(folder, name, fd);
}

// The same once the source is taken, where only the move itself renames it.
bool stillAsConverted(const MoveHooks& hooks)
{
    return !hooks.unchanged || hooks.unchanged();
}

// Gives a source the move could not finish its name back; where that fails too, *lies (when
// given) says where it stays, in its private folder.
void giveBack(Taken& taken, std::string* lies)
{
    const std::string at = taken.lies();
    if (!taken.putBack() && lies)
        *lies = at;
}

// The path a start finds `path` under: its folder without links (a folder the worker names
// through its descriptor, /proc/.../fd/N, as it lies), and its name. Empty where it cannot be had.
std::string lastingPath(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    const std::string folder = FileReplacement::finalTarget(slash == 0 ? std::string("/") : path.substr(0, slash));
    if (folder.empty() || folder.front() != '/')
        return std::string();
    return (folder == "/" ? folder : folder + '/') + path.substr(slash + 1);
}

// Notes in the private folder where the file is renamed to (or, returning, where it comes back
// from): where the rename is a link and an unlink, a kill between the two leaves the file under
// both names, and the note tells the next start which of them stays. A note that cannot be
// written stops nothing: the file is then given back at the start and converted once more.
void noteRename(Taken& taken, const std::string& target, int file, bool returning)
{
    struct stat st {};
    const std::string lasting = lastingPath(target);
    const bool known = returning ? ::fstatat(AT_FDCWD, target.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0
                                 : ::fstat(file, &st) == 0;
    if (lasting.empty() || !known || taken.notePlacing(lasting, st, returning) != 0)
        taken.forgetPlacing();
}

// Moves the file `name` of the folder open as `folder` (open as fd) to `to`, or the first free
// name of the form candidate() gives, on the same file system: from its private folder, by a
// rename. A file found under the target's name after the rename that is not the one taken goes
// back to the input folder. 0, with the name it got in *placed, or the errno of the failure
// (EXDEV across file systems, and between two mounts of one; EAGAIN where the file changed),
// after which the file keeps its name (or, where even that failed, lies at *lies).
int renameWithin(int folder, const std::string& name, int fd, const QString& to, const MoveHooks& hooks,
                 QString* placed, std::string* lies, int* placedFile)
{
    if (hooks.beforeTaking)
        hooks.beforeTaking();
    if (!isUnchanged(hooks.unchanged, folder, name, fd))
        return EAGAIN;
    Taken taken(folder, hooks.ownChange);
    int error = taken.take(name, fd);
    if (error != 0)
        return error;
    if (hooks.afterTaking)
        hooks.afterTaking();
    error = EEXIST;
    const int names = hooks.nameTaken ? 1 : Qv_Tarvik_HotfolderFiles::cNameCandidates;
    for (int i = 0; i < names && error == EEXIST; ++i) {
        // Written to since it was taken, it goes nowhere as it now is.
        if (!stillAsConverted(hooks)) {
            error = EAGAIN;
            break;
        }
        *placed = Qv_Tarvik_HotfolderFiles::candidate(to, i);
        const std::string target = encoded(*placed);
        noteRename(taken, target, fd, false);
        error = taken.renamed([&] { return FileReplacement::renameNew(taken.folder(), name, AT_FDCWD, target); });
        if (error == 0 && !FileReplacement::namesDescriptor(target, fd)) {
            noteRename(taken, target, fd, true);
            error = FileReplacement::renameNew(AT_FDCWD, target, taken.folder(), name) == 0 ? ESTALE : EIO;
        }
        // A write that landed while the rename ran (a slow or loaded disk) still shows: the file
        // comes back. One that lands later cannot be told from the done folder's own.
        else if (error == 0 && !stillAsConverted(hooks)) {
            noteRename(taken, target, fd, true);
            const auto back = [&] { return FileReplacement::renameNew(AT_FDCWD, target, taken.folder(), name); };
            const int backError = taken.renamed(back);
            if (backError == 0) {
                error = EAGAIN;
            } else if (hooks.notWrittenBack) {
                // That version stands in the target's folder, never converted: it is kept there,
                // told with the system's words, until the input folder takes it back.
                hooks.notWrittenBack(backError, 0, *placed, fd);
                if (placedFile)
                    *placedFile = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
                return 0;
            } else {
                // Never a success: the system's error, the file where the rename put it.
                return backError;
            }
        }
    }
    if (error != 0)
        giveBack(taken, lies);
    else if (placedFile)
        *placedFile = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    return error;
}

// Why the copy could not be put in place in its folder, for a failure other than the system's.
QString copyFailure(const HeldReplacement& copy)
{
    const QString folder = QFile::decodeName(QByteArray::fromStdString(copy.folder()));
    if (copy.failure() == HeldReplacement::Failure::FolderMoved)
        return QCoreApplication::translate("Qv_Tarvik_HotfolderWorker",
                                           "the folder '%1' was moved or replaced meanwhile; nothing was put there")
            .arg(folder);
    if (copy.otherFilePlaced())
        return QCoreApplication::translate("Qv_Tarvik_HotfolderWorker",
                                           "another file took the name of the copy's temporary file in '%1' and now "
                                           "stands at '%2'; it is left as it is")
            .arg(folder, QFile::decodeName(QByteArray::fromStdString(copy.shownTarget())));
    return QCoreApplication::translate("Qv_Tarvik_HotfolderWorker",
                                       "another file took the name of the copy's temporary file in '%1'; nothing was "
                                       "put there")
        .arg(folder);
}

// Moves the file `name` of the folder open as `folder` (open as fd) onto another file system, to
// `target` unless that name is taken (EEXIST): copied under a temporary name of the target's
// folder with the source's times, synced and renamed, as every result is put in place; only then
// is the source's name taken and removed. Killed at any moment, it leaves the source where it
// was (or in its private folder, which the next start gives back) and at most that temporary
// file, hidden from every listing of the folder, which the next start of a hot folder there
// removes; killed after the copy's rename, it leaves the source in its private folder beside a
// note of where the copy went, and the next start removes the source where that copy is whole. 0,
// or the errno of the failure (EAGAIN where the source changed), after which nothing is left at
// the target and the source keeps its name (or, where even that failed, lies at *lies); where the
// target's folder is what failed, *why says how.
int copyAcross(int folder, const std::string& name, int fd, const struct stat& source, const QString& target,
               const MoveHooks& hooks, QString* why, std::string* lies, int* placedFile)
{
    if (Qv_Tarvik_HotfolderFiles::isTaken(target))
        return EEXIST;
    // The copy keeps the source's permission bits as far as the creation mask lets it, as the
    // copy of a move does; the user may always read and write it, and so remove a left-over.
    HeldReplacement copy(encoded(target), HeldReplacement::Place::NewOnly, FileReplacement::TempName::Hidden,
                         (source.st_mode & 0777) | S_IRUSR | S_IWUSR);
    if (!copy.isOpen())
        return copy.error() ? copy.error() : EIO;
    int error = copyInto(fd, copy.descriptor(), hooks.cancelled);
    if (error != 0)
        return error;
    if (hooks.copied)
        hooks.copied(copy.descriptor());
    // And its times, as a move on one file system keeps them.
    const struct timespec times[2] = {source.st_atim, source.st_mtim};
    if (::futimens(copy.descriptor(), times) != 0)
        return errno;
    if (hooks.beforeTaking)
        hooks.beforeTaking();
    // Written to while it was copied, the copy may hold parts of two versions: it goes.
    if (!isUnchanged(hooks.unchanged, folder, name, fd))
        return EAGAIN;
    // The source goes only while its name still holds it: else not even the copy is put in place.
    Taken taken(folder, hooks.ownChange);
    error = taken.take(name, fd);
    if (error != 0)
        return error;
    if (hooks.afterTaking)
        hooks.afterTaking();
    // What the target's name will hold, to take the copy away again should the source stay.
    Descriptor written{::fcntl(copy.descriptor(), F_DUPFD_CLOEXEC, 0)};
    struct stat made;
    error = written.fd < 0 || ::fstat(written.fd, &made) != 0 ? errno : taken.notePlacing(copy.shownTarget(), made);
    if (error != 0) {
        giveBack(taken, lies);
        return error;
    }
    // Compared once more after the copy's sync, right before its rename: a source written to
    // since it was copied keeps its name, and nothing is put in place.
    if (!copy.commit([&hooks] { return stillAsConverted(hooks); })) {
        const bool changed = copy.failure() == HeldReplacement::Failure::System && copy.error() == ECANCELED;
        error = changed ? EAGAIN : copy.failure() == HeldReplacement::Failure::System ? copy.error() : EIO;
        // A name taken meanwhile is tried anew under the next one (EEXIST).
        if (copy.failure() != HeldReplacement::Failure::System)
            *why = copyFailure(copy);
        giveBack(taken, lies);
        return error;
    }
    // Removed only while the private folder holds the file copied; a file put there meanwhile
    // goes back to the source's name, and the copy is the file converted.
    if (!FileReplacement::namesDescriptor(taken.folder(), name, fd)) {
        giveBack(taken, lies);
        if (placedFile)
            *placedFile = ::fcntl(written.fd, F_DUPFD_CLOEXEC, 0);
        return 0;
    }
    // And only as it was converted: written to since, it keeps its name and the copy goes.
    if (!stillAsConverted(hooks))
        error = EAGAIN;
    else
        error = taken.removeFile();
    // A write that landed just before the removal still shows through the descriptor, which reads
    // the removed file: that version is written back under the source's name, to be converted,
    // and the copy, of the version before, goes.
    if (error == 0 && !stillAsConverted(hooks)) {
        // The note of the copy goes first: a start after a kill gives the version written back
        // its name, rather than take it for the file whose copy stands whole.
        taken.forgetPlacing();
        error = writeBack(taken, fd);
        if (error != 0) {
            // The input folder cannot take it (no room, a quota, a failing disk): the copy, of
            // the version converted, stays, and the new version is kept.
            keepVersion(hooks, error, fd, target);
            if (placedFile)
                *placedFile = ::fcntl(written.fd, F_DUPFD_CLOEXEC, 0);
            return 0;
        }
        error = EAGAIN;
    }
    if (error == 0 && placedFile)
        *placedFile = ::fcntl(written.fd, F_DUPFD_CLOEXEC, 0);
    if (error != 0) {
        if (FileReplacement::namesDescriptor(encoded(target), written.fd))
            ::unlink(encoded(target).c_str());
        giveBack(taken, lies);
    }
    return error;
}

// What a private folder's note (cPlacingNote) says of the copy put in place.
struct Placing
{
    std::string target;
    std::uint64_t device = 0, inode = 0;
    // The file at the target was coming back into the private folder (cReturningMark).
    bool returning = false;
};

// The decimal number text[*at...] begins with, up to `end`; false for anything else.
bool numberAt(const std::string& text, std::size_t* at, char end, std::uint64_t* value)
{
    const std::size_t from = *at;
    *value = 0;
    for (; *at < text.size() && text[*at] >= '0' && text[*at] <= '9'; ++*at) {
        const std::uint64_t digit = std::uint64_t(text[*at] - '0');
        if (*value > (UINT64_MAX - digit) / 10)
            return false;
        *value = *value * 10 + digit;
    }
    if (*at == from || *at >= text.size() || text[*at] != end)
        return false;
    ++*at;
    return true;
}

// The note of the private folder open as own, read through the descriptor it was checked by:
// the user's own regular file, of a size a note can have, written whole in its one form. False
// where there is none, or anything else lies there.
bool placingNoted(int own, uid_t user, Placing* placing)
{
    Descriptor note{::openat(own, cPlacingNote, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    struct stat st;
    if (note.fd < 0 || ::fstat(note.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != user ||
        st.st_size <= 0 || std::uint64_t(st.st_size) > cPlacingNoteBytes)
        return false;
    std::string text(std::size_t(st.st_size), '\0');
    for (std::size_t got = 0; got < text.size();) {
        const ssize_t n = ::pread(note.fd, &text[got], text.size() - got, off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += std::size_t(n);
    }
    placing->returning = text.compare(0, sizeof cReturningMark - 1, cReturningMark) == 0;
    const std::size_t mark = placing->returning ? sizeof cReturningMark - 1 : sizeof cPlacingMark - 1;
    std::size_t at = mark;
    if (text.compare(0, mark, placing->returning ? cReturningMark : cPlacingMark) != 0 ||
        !numberAt(text, &at, ' ', &placing->device) ||
        !numberAt(text, &at, '\n', &placing->inode) || text.back() != '\0')
        return false;
    placing->target = text.substr(at, text.size() - 1 - at);
    return !placing->target.empty() && placing->target.front() == '/' &&
           placing->target.find('\0') == std::string::npos && placing->target.size() < PATH_MAX;
}

// The file `name` of the private folder open as own already stands at the target its note names,
// as the program's own copy: the very file the note names there (its device and inode), the
// user's, holding the same bytes. Its move was finished but for its removal. Anything else under
// that name (a file of the same bytes that another put there, the copy replaced) is not, nor is
// the file whose comparison `cancelled` gave up.
bool placedWhole(int own, const std::string& name, const Placing& placing, uid_t user,
                 const std::function<bool()>& cancelled)
{
    Descriptor file{::openat(own, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    Descriptor copy{::open(placing.target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    struct stat st, taken;
    if (placing.returning || file.fd < 0 || copy.fd < 0 || ::fstat(copy.fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        std::uint64_t(st.st_dev) != placing.device || std::uint64_t(st.st_ino) != placing.inode || st.st_uid != user ||
        ::fstat(file.fd, &taken) != 0)
        return false;
    // Renamed there on one file system, where the rename was a link and an unlink: the very file
    // stands at the target, and only its name here is left to go.
    return (taken.st_dev == st.st_dev && taken.st_ino == st.st_ino) ||
           FileDigest::sameBytes(file.fd, copy.fd, cancelled);
}

// `entry` is `name` or a free name like it, as candidate() gives them ("x_12.tif" for "x.tif").
bool isNameLike(const std::string& entry, const std::string& name)
{
    if (entry == name)
        return true;
    const std::size_t dot = name.rfind('.');
    const std::size_t at = dot != std::string::npos && dot > 0 ? dot : name.size();
    const std::string suffix = name.substr(at);
    if (entry.size() < at + 2 + suffix.size() || entry.compare(0, at, name, 0, at) != 0 || entry[at] != '_' ||
        entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const std::string digits = entry.substr(at + 1, entry.size() - suffix.size() - at - 1);
    return digits.size() <= 5 && digits[0] != '0' && std::all_of(digits.begin(), digits.end(), [](char c) {
               return c >= '0' && c <= '9';
           }) && std::stoi(digits) < Qv_Tarvik_HotfolderFiles::cNameCandidates;
}

// The folder open as `folder` holds the file `file` (by its device and inode, the user's own
// regular file, not followed through a link) under `name` or a free name like it: the name it was
// taken from, or given back under, where that rename was a link and an unlink that a kill cut.
bool heldUnderItsName(int folder, const std::string& name, const struct stat& file, uid_t user)
{
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!dir) {
        if (listed >= 0)
            ::close(listed);
        return false;
    }
    bool held = false;
    while (const dirent* entry = held ? nullptr : ::readdir(dir)) {
        struct stat st;
        held = isNameLike(entry->d_name, name) &&
               ::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
               st.st_uid == user && st.st_dev == file.st_dev && st.st_ino == file.st_ino;
    }
    ::closedir(dir);
    return held;
}

// Removes `name` of the folder open as `folder` where it still names the file `file`: another name
// holds that file.
bool removeSecondName(int folder, const std::string& name, const struct stat& file)
{
    struct stat st;
    return ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
           st.st_dev == file.st_dev && st.st_ino == file.st_ino && ::unlinkat(folder, name.c_str(), 0) == 0;
}

// A file coming back from the target the note names was cut between the link that gives it back
// and the unlink of the target's name: where that name still holds the very file (`file`, the
// user's own, not followed through a link), it goes, and the file is given back as the move
// meant.
void removeReturned(const Placing& placing, const struct stat& file, uid_t user)
{
    const std::size_t slash = placing.target.rfind('/');
    Descriptor folder{FileReplacement::openFolder(slash == 0 ? std::string("/") : placing.target.substr(0, slash))};
    const std::string name = placing.target.substr(slash + 1);
    struct stat st;
    if (folder.fd >= 0 && std::uint64_t(file.st_dev) == placing.device && std::uint64_t(file.st_ino) == placing.inode &&
        ::fstatat(folder.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_uid == user)
        removeSecondName(folder.fd, name, file);
}

} // namespace

namespace Qv_Tarvik_HotfolderFiles {

QString replacedReason()
{
    return QCoreApplication::translate("Qv_Tarvik_HotfolderWorker",
                                       "another file took its name in the input folder; that file stays there, "
                                       "to be taken on its own");
}

bool writeVersion(int fd, const QString& to, QString* why, QString* placed)
{
    int placedFile = -1;
    const int error = writeWhole(fd, to, placed, &placedFile);
    if (placedFile >= 0)
        ::close(placedFile);
    if (error != 0)
        *why = systemReason(error);
    return error == 0;
}

bool moveFile(const QString& from, int fd, const QString& to, QString* why,
              const std::function<void()>& beforeTaking, const std::function<bool()>& unchanged)
{
    MoveHooks hooks;
    hooks.beforeTaking = beforeTaking;
    hooks.unchanged = unchanged;
    return moveFile(from, fd, to, why, hooks);
}

bool moveFile(const QString& from, int fd, const QString& to, QString* why, const MoveHooks& hooks, QString* placed,
              int* placedFile)
{
    if (placedFile)
        *placedFile = -1;
    struct stat source, there;
    const int slash = from.lastIndexOf(QLatin1Char('/'));
    const std::string name = encoded(from.mid(slash + 1));
    // The source's folder, held for every step: its name is taken and given back there.
    Descriptor folder{::open(slash < 0 ? "." : encoded(from.left(slash)).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)};
    if (folder.fd < 0 || ::fstat(fd, &source) != 0) {
        *why = systemReason(errno);
        return false;
    }
    // Onto another file system it is copied: the name goes only once the copy is in place. So it
    // is where the rename finds the two folders on two mounts of one file system (a bind mount, as
    // containers and shares make them), whose device numbers are alike.
    const int toSlash = to.lastIndexOf(QLatin1Char('/'));
    const bool across = toSlash > 0 && ::stat(encoded(to.left(toSlash)).c_str(), &there) == 0 &&
                        there.st_dev != source.st_dev;
    QString target;
    std::string lies;
    int error = across ? EXDEV : renameWithin(folder.fd, name, fd, to, hooks, &target, &lies, placedFile);
    QString atTarget;
    if (error == EXDEV) {
        error = EEXIST;
        for (int i = 0; i < (hooks.nameTaken ? 1 : cNameCandidates) && error == EEXIST; ++i) {
            target = candidate(to, i);
            error = copyAcross(folder.fd, name, fd, source, target, hooks, &atTarget, &lies, placedFile);
        }
    }
    if (error == EEXIST && hooks.nameTaken)
        hooks.nameTaken();
    if (!atTarget.isEmpty())
        *why = atTarget;
    else if (error == ESTALE)
        *why = replacedReason();
    else if (error != 0)
        *why = systemReason(error);
    if (!lies.empty() && hooks.notGivenBack)
        hooks.notGivenBack(QFile::decodeName(QByteArray::fromStdString(lies)));
    if (error == 0 && placed)
        *placed = target;
    return error == 0;
}

} // namespace Qv_Tarvik_HotfolderFiles

int Qv_Tarvik_HotfolderFolder::putBackTaken(const std::function<bool()>& cancelled) const
{
    // A run killed while it moved a source out left it in a private folder: it gets its own name
    // back and is taken again, rather than lie hidden in the input folder. Only the user's own
    // folders of that name that carry the program's mark and that no running hot folder holds
    // are such left-overs, as with the temporary files the saves leave.
    const int fd = m_fd < 0 ? -1 : ::openat(m_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!dir) {
        if (fd >= 0)
            ::close(fd);
        return 0;
    }
    std::vector<std::string> found;
    while (const dirent* entry = ::readdir(dir)) {
        if (isTakenFolderName(entry->d_name) && (entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN))
            found.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    const uid_t user = static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1)));
    int given = 0;
    for (const std::string& name : found) {
        Descriptor own{::openat(m_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
        struct stat st;
        if (own.fd < 0 || ::fstat(own.fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != user
            || (st.st_mode & cOwnMark) == 0 || ::flock(own.fd, LOCK_EX | LOCK_NB) != 0
            || !FileReplacement::namesDescriptor(m_fd, name, own.fd))
            continue;
        const int listed = ::openat(own.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR* inside = listed < 0 ? nullptr : ::fdopendir(listed);
        if (!inside) {
            if (listed >= 0)
                ::close(listed);
            continue;
        }
        std::vector<std::string> files;
        while (const dirent* entry = ::readdir(inside)) {
            struct stat file;
            if (std::strcmp(entry->d_name, cPlacingNote) != 0 && std::strcmp(entry->d_name, cWritingBack) != 0 &&
                ::fstatat(own.fd, entry->d_name, &file, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(file.st_mode))
                files.emplace_back(entry->d_name);
        }
        ::closedir(inside);
        // A version written back but not yet whole: never a source.
        ::unlinkat(own.fd, cWritingBack, 0);
        // A file whose copy stands whole where the note says was moved but for its removal:
        // given back, it would be converted and filed a second time. Where the note cannot be
        // read, or the target holds anything but that copy, it is given back all the same: a
        // file converted twice costs less than one lost.
        Placing placing;
        const bool noted = placingNoted(own.fd, user, &placing);
        bool left = false;
        for (const std::string& file : files) {
            // Where a rename is a link and an unlink (rename flags refused), a kill between the two
            // left the file under two names: its name here is the program's own second one where
            // the folder's name for it (or a free one like it) already holds the very file.
            struct stat taken;
            const bool linked = ::fstatat(own.fd, file.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0 &&
                                S_ISREG(taken.st_mode) && taken.st_uid == user && taken.st_nlink > 1;
            if (linked && heldUnderItsName(m_fd, file, taken, user) && removeSecondName(own.fd, file, taken))
                continue;
            if (linked && noted && placing.returning)
                removeReturned(placing, taken, user);
            if (noted && placedWhole(own.fd, file, placing, user, cancelled) &&
                ::unlinkat(own.fd, file.c_str(), 0) == 0)
                continue;
            // A comparison given up for a stop proves nothing either way: the file waits where it
            // is for the next start.
            if (noted && cancelled && cancelled()) {
                left = true;
                continue;
            }
            const bool back = putBack(own.fd, file, m_fd, file);
            given += back ? 1 : 0;
            left = left || !back;
        }
        if (!left)
            ::unlinkat(own.fd, cPlacingNote, 0);
        // Gone once empty; one whose file could not be given back waits for the next start.
        ::unlinkat(m_fd, name.c_str(), AT_REMOVEDIR);
    }
    return given;
}
