#include "app/batch/Qv_Tarvik_HotfolderFolder.h"

#include "app/batch/FileDigest.h"
#include "app/batch/Qv_Tarvik_HotfolderSource.h"
#include "app/batch/Qv_Tarvik_HotfolderTake.h"

#include "colour/maths/files/FileReplacement.h"
#include "colour/maths/files/FolderEntries.h"

#include <QCoreApplication>
#include <QFile>
#include <QScopeGuard>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

// The start's give-back: what a run killed in the middle of a move left in a private folder.

namespace {

using namespace Qv_Tarvik_HotfolderTake;
using Qv_Tarvik_HotfolderSource::Descriptor;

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
// *error is the system's error where the folder could not be read whole before that name was
// found (then nothing tells), else 0.
bool heldUnderItsName(int folder, const std::string& name, const struct stat& file, uid_t user, int* error)
{
    bool held = false;
    FolderEntries::forEach(folder, [&](int listed, const dirent& entry) {
        struct stat st;
        held = isNameLike(entry.d_name, name) &&
               ::fstatat(listed, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
               st.st_uid == user && st.st_dev == file.st_dev && st.st_ino == file.st_ino;
        return !held;
    }, error);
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

// What a start says of a file it found at the target a returning note (placing) names and leaves
// there: a version written as it was moved there, never converted, or another file since.
QString notTakenBack(const Placing& placing, bool earlier)
{
    const QString at = QFile::decodeName(QByteArray::fromStdString(placing.target));
    return earlier ? QCoreApplication::translate(
                         "Qv_Tarvik_HotfolderWorker",
                         "A version of it written as it was moved to '%1' before the program ended is not taken back "
                         "from there to be converted: the note of an earlier version of the program names that file "
                         "by its device and inode alone, which a new file may have been given since. The file there "
                         "stays there as it is.")
                         .arg(at)
                   : QCoreApplication::translate(
                         "Qv_Tarvik_HotfolderWorker",
                         "A version of it written as it was moved to '%1' before the program ended is not taken back "
                         "from there to be converted: the file there is no longer the one noted (another file, or "
                         "one changed since). It stays there as it is.")
                         .arg(at);
}

// The file a returning note (placing) names still stands at its target, the very file: the user's
// own regular file of the device, inode, size and modification time noted, checked through a
// descriptor of what the target's name holds, not followed through a link. It is given the name
// `name` (where empty, its name there) or a free one like it in the folder open as `to`, and that
// name is then checked to hold the file checked: a rename that took another file, put at the
// target in between, is undone. 1 where it came back, 0 where nothing of it stands there, -1 where
// it stays there, its move refused. Its device and inode alone (a note of an earlier build, or a
// file no longer as noted) take nothing out of the target's folder: the file stays, *left says so.
int takeBackReturning(const Placing& placing, const std::string& name, int to, uid_t user, QString* left)
{
    const std::size_t slash = placing.target.rfind('/');
    Descriptor folder{FileReplacement::openFolder(slash == 0 ? std::string("/") : placing.target.substr(0, slash))};
    const std::string there = placing.target.substr(slash + 1);
    Descriptor file{folder.fd < 0 ? -1 : ::openat(folder.fd, there.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC)};
    struct stat st;
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != user ||
        std::uint64_t(st.st_dev) != placing.device || std::uint64_t(st.st_ino) != placing.inode)
        return 0;
    if (!placing.timed || std::uint64_t(st.st_size) != placing.size || modifiedOf(st) != placing.modified) {
        *left = notTakenBack(placing, !placing.timed);
        return 0;
    }
    std::string placed;
    if (!putBack(folder.fd, there, to, name.empty() ? there : name, &placed))
        return -1;
    struct stat now;
    if (::fstatat(to, placed.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == st.st_dev &&
        now.st_ino == st.st_ino)
        return 1;
    // Another file took the target's name between the check and the rename: it goes back there,
    // and the file noted is looked for again at the next start.
    putBack(to, placed, folder.fd, there);
    return -1;
}

} // namespace

int Qv_Tarvik_HotfolderFolder::putBackTaken(const std::function<bool()>& cancelled, QString* why,
                                            const std::function<void(const QString&, const QString&)>& notTaken) const
{
    // A run killed while it moved a source out left it in a private folder: it gets its own name
    // back and is taken again, rather than lie hidden in the input folder. Only the user's own
    // folders of that name that carry the program's mark and that no running hot folder holds
    // are such left-overs, as with the temporary files the saves leave. Each is judged by what it
    // holds alone: those of a listing cut short are given back all the same.
    int unread = 0;
    const auto said = qScopeGuard([&] {
        if (why)
            *why = unread != 0 ? unreadReason(m_path, unread) : QString();
    });
    std::vector<std::string> found;
    FolderEntries::forEach(m_fd, [&found](int, const dirent& entry) {
        if (isTakenFolderName(entry.d_name) && (entry.d_type == DT_DIR || entry.d_type == DT_UNKNOWN))
            found.emplace_back(entry.d_name);
        return true;
    }, &unread);
    const uid_t user = static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1)));
    int given = 0;
    for (const std::string& name : found) {
        Descriptor own{::openat(m_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
        struct stat st;
        if (own.fd < 0 || ::fstat(own.fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != user
            || (st.st_mode & cOwnMark) == 0 || ::flock(own.fd, LOCK_EX | LOCK_NB) != 0
            || !FileReplacement::namesDescriptor(m_fd, name, own.fd))
            continue;
        // A private folder read only in part is left as it is: what it holds decides together.
        std::vector<std::string> files;
        int error = 0;
        if (!FolderEntries::forEach(own.fd, [&](int, const dirent& entry) {
                struct stat file;
                if (std::strcmp(entry.d_name, cPlacingNote) != 0 && std::strcmp(entry.d_name, cTakingNote) != 0 &&
                    std::strcmp(entry.d_name, cReturningNote) != 0 &&
                    std::strcmp(entry.d_name, cWritingBack) != 0 &&
                    ::fstatat(own.fd, entry.d_name, &file, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(file.st_mode))
                    files.emplace_back(entry.d_name);
                return true;
            }, &error)) {
            unread = unread != 0 ? unread : error;
            continue;
        }
        // A version written back but not yet whole: never a source.
        ::unlinkat(own.fd, cWritingBack, 0);
        // A file whose copy stands whole where the note says was moved but for its removal:
        // given back, it would be converted and filed a second time. Where the note cannot be
        // read, or the target holds anything but that copy, it is given back all the same: a
        // file converted twice costs less than one lost.
        Placing placing;
        const bool noted = placingNoted(own.fd, user, &placing);
        Taking taking;
        const bool takeNoted = takingNoted(own.fd, user, &taking);
        bool left = false;
        for (const std::string& file : files) {
            // Where a rename is a link and an unlink (rename flags refused), a kill between the two
            // left the file under one name more than it had when it was taken: its name here is the
            // program's own second one where the folder's name for it (or a free one like it, that
            // of a give-back) already holds the very file. Only the note of the take tells such a
            // name from one the file already had (a de-duplicating copy tool makes them), which
            // stays: without the note, or with no more names than it had then, the file is given
            // back; coming back from the target, the target's name is the one that goes.
            struct stat taken;
            const bool linked = ::fstatat(own.fd, file.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0 &&
                                S_ISREG(taken.st_mode) && taken.st_uid == user && taken.st_nlink > 1;
            const bool gained = linked && takeNoted && taking.name == file &&
                                taking.device == std::uint64_t(taken.st_dev) &&
                                taking.inode == std::uint64_t(taken.st_ino) &&
                                std::uint64_t(taken.st_nlink) > taking.links && !(noted && placing.returning);
            // Where the folder cannot be read whole, its other name is not known to be missing:
            // given back, the file would be taken twice; it waits for a later call.
            int unlisted = 0;
            const bool held = gained && heldUnderItsName(m_fd, file, taken, user, &unlisted);
            if (!held && unlisted != 0) {
                unread = unread != 0 ? unread : unlisted;
                left = true;
                continue;
            }
            if (held && removeSecondName(own.fd, file, taken))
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
        // Killed after a version written as it was renamed to its target sent it back, before it
        // came back: the note is all that knows that what stands there was never converted. It
        // comes back, to be converted, as the move meant.
        if (files.empty() && noted && placing.returning) {
            QString stays;
            const int back = takeBackReturning(placing, takeNoted ? taking.name : std::string(), m_fd, user, &stays);
            given += back > 0 ? 1 : 0;
            left = back < 0;
            if (!stays.isEmpty() && notTaken) {
                const std::string named = takeNoted ? taking.name : placing.target.substr(placing.target.rfind('/') + 1);
                notTaken(QFile::decodeName(QByteArray::fromStdString(named)), stays);
            }
        }
        if (!left) {
            ::unlinkat(own.fd, cReturningNote, 0);
            ::unlinkat(own.fd, cPlacingNote, 0);
            ::unlinkat(own.fd, cTakingNote, 0);
        }
        // Gone once empty; one whose file could not be given back waits for the next start.
        ::unlinkat(m_fd, name.c_str(), AT_REMOVEDIR);
    }
    return given;
}
