#include "app/batch/Qv_Tarvik_HotfolderTake.h"

#include "app/batch/FileDigest.h"
#include "app/batch/Qv_Tarvik_HotfolderSource.h"

#include "colour/maths/files/FileReplacement.h"
#include "colour/maths/files/HeldReplacement.h"
#include "image/writing/FileSyncer.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The move of one file out of a hot folder's folder: taken into its private folder, then renamed
// on, or copied across file systems; a version written to it meanwhile written back or kept.

namespace {

using namespace Qv_Tarvik_HotfolderTake;
using Qv_Tarvik_HotfolderSource::Descriptor;
using Qv_Tarvik_HotfolderFiles::MoveHooks;
using Qv_Tarvik_HotfolderFiles::OwnStep;
using Qv_Tarvik_HotfolderFiles::Overrun;

// Copies the file behind fd into the file open as out, sending it on to the disk while the rest
// is read; 0, or the errno of the failure (ECANCELED where `cancelled`, asked before each part,
// gave the copy up). The last part is the caller's to sync. `written`, when given, takes the
// digests of the bytes written, as they are written.
int copyInto(int fd, int out, const std::function<bool()>& cancelled = {}, FileDigest::Parts* written = nullptr)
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
        if (!error && written)
            written->add(buffer.data(), std::size_t(n));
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

// The caller's look where the move compared the file already: its cheaper one, where it gives one.
const std::function<bool()>& lookAgain(const MoveHooks& hooks)
{
    return hooks.showsNoChange ? hooks.showsNoChange : hooks.unchanged;
}

bool showsNoChange(const MoveHooks& hooks)
{
    const std::function<bool()>& look = lookAgain(hooks);
    return !look || look();
}

// Gives a source the move could not finish its name back; where that fails too, *lies (when
// given) says where it stays, in its private folder. Where the private folder holds nothing under
// its name, nothing lies hidden there, and nothing is said to.
void giveBack(Taken& taken, std::string* lies)
{
    const std::string at = taken.lies();
    struct stat st;
    const bool there = ::fstatat(taken.folder(), taken.name().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (!taken.putBack() && there && lies)
        *lies = at;
}

// The file open as fd was renamed to `target` (on one file system), and another process acted at
// that name before the program looked. Where the file still has as many names as it had when it
// was taken (`links`; the rename only moved one of them), that process moved it on (a workflow
// that takes the done folder as its input, an archiver): it went where it should, and nothing is
// written. Where it has fewer, that process put a file of its own there (a replacing rename) or
// removed it: a name it had before (a backup's hard-link snapshot) is no sign of where it went,
// and the file, as the hot folder filed it, lives on in fd alone. That process's file stays as it
// is, and the file's bytes are written beside it under a free name, as a kept version is; where
// even that fails, the caller is told (MoveHooks::overrun) and holds them. 0, the move standing,
// with *placed and *placedFile naming what was written; or, without a caller to hold bytes that
// could not be written, the errno of that failure.
int writeOverrun(int fd, QString target, std::uint64_t links, const MoveHooks& hooks, QString* placed,
                 int* placedFile)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return errno;
    // Not counted at the take: it is written again rather than taken for moved on.
    if (links > 0 && std::uint64_t(st.st_nlink) >= links) {
        if (hooks.overrun)
            hooks.overrun(Overrun::MovedOn, target, QString(), 0, fd);
        return 0;
    }
    const bool replaced = Qv_Tarvik_HotfolderFiles::isTaken(target);
    QString written;
    int writtenFile = -1;
    const int error = writeWhole(fd, target, &written, &writtenFile);
    Descriptor keeping{writtenFile};
    if (hooks.overrun)
        hooks.overrun(replaced ? Overrun::Replaced : Overrun::Removed, target, written, error, fd);
    else if (error != 0)
        return error;
    if (error == 0) {
        *placed = written;
        if (placedFile) {
            *placedFile = keeping.fd;
            keeping.fd = -1;
        }
    }
    return 0;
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
// rename. Where the target's name no longer holds the file right after the rename, another process
// acted there (writeOverrun()). 0, with the name it got in *placed, or the errno of the
// failure (EXDEV across file systems, and between two mounts of one; EAGAIN where the file
// changed), after which the file keeps its name (or, where even that failed, lies at *lies).
int renameWithin(int folder, const std::string& name, int fd, const QString& to, const MoveHooks& hooks,
                 QString* placed, std::string* lies, int* placedFile)
{
    if (hooks.beforeTaking)
        hooks.beforeTaking();
    // The file is compared right before its last rename: here a look serves.
    if (!isUnchanged(lookAgain(hooks), folder, name, fd))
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
        if (error == 0 && !FileReplacement::namesDescriptor(target, fd))
            return writeOverrun(fd, *placed, taken.links(), hooks, placed, placedFile);
        // A write that landed while the rename ran (a slow or loaded disk) still shows, where a
        // watch heard it or the times show it: the file comes back. One that lands later cannot be
        // told from the done folder's own.
        else if (error == 0 && !showsNoChange(hooks)) {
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
    FileDigest::Parts copied;
    int error = copyInto(hooks.copyOf >= 0 ? hooks.copyOf : fd, copy.descriptor(), hooks.cancelled, &copied);
    if (error != 0)
        return error;
    if (hooks.copied)
        hooks.copied(copy.descriptor(), copied.digest());
    // And its times, as a move on one file system keeps them.
    const struct timespec times[2] = {source.st_atim, source.st_mtim};
    if (::futimens(copy.descriptor(), times) != 0)
        return errno;
    if (hooks.beforeTaking)
        hooks.beforeTaking();
    // Written to while it was copied, the copy may hold parts of two versions: it goes. Where the
    // copy's own bytes were compared, a look serves here and at every step after.
    if (!isUnchanged(lookAgain(hooks), folder, name, fd))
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
    if (!copy.commit([&hooks] { return showsNoChange(hooks); })) {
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
    // the removed file, where a watch heard it or its times show it: that version is written back
    // under the source's name, to be converted, and the copy, of the version before, goes.
    if (error == 0 && !showsNoChange(hooks)) {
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

} // namespace

namespace Qv_Tarvik_HotfolderFiles {

QString replacedReason()
{
    return QCoreApplication::translate("Qv_Tarvik_HotfolderWorker",
                                       "another file took its name in the input folder; that file stays there, "
                                       "to be taken on its own");
}

bool writeVersion(int fd, const QString& to, QString* why, QString* placed, int* placedFile)
{
    int written = -1;
    const int error = writeWhole(fd, to, placed, &written);
    if (placedFile)
        *placedFile = written;
    else if (written >= 0)
        ::close(written);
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
    QString atTarget;
    int error = across ? EXDEV : renameWithin(folder.fd, name, fd, to, hooks, &target, &lies, placedFile);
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
