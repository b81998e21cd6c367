#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVector>

#include <functional>

#include <sys/types.h>

struct statvfs;

// One folder of a running hot folder, held open. Whoever may drop files into a hot folder may also
// rename its sub-folders or put links in their place; names are therefore resolved through the
// folder that was opened (handlePath()), never again through its path, and isInPlace() tells
// whether the path still leads to it.
class Qv_Tarvik_HotfolderFolder
{
public:
    Qv_Tarvik_HotfolderFolder() = default;
    ~Qv_Tarvik_HotfolderFolder();
    Qv_Tarvik_HotfolderFolder(const Qv_Tarvik_HotfolderFolder&) = delete;
    Qv_Tarvik_HotfolderFolder& operator=(const Qv_Tarvik_HotfolderFolder&) = delete;

    // Opens the folder at path; a link there is followed only with followLink (the input folder,
    // which the user chose). A link on the way is followed as the saves follow one: in a sticky
    // folder that everyone may write to, only the user's own or the folder owner's where that is
    // the user or root. False, with the reason in words for the user, when it is no folder or
    // is reached only through a link not followed.
    bool open(const QString& path, bool followLink, QString* why);
    bool isOpen() const { return m_fd >= 0; }
    const QString& path() const { return m_path; }
    // A path under which the names of the opened folder are found, whatever has been put under
    // path() since; also for programs the worker starts.
    const QString& handlePath() const { return m_handle; }
    // The path still names this very folder, and not through a link (unless the folder was
    // opened through a link at its very name, which then still leads to it).
    bool isInPlace() const;

    // A file's size and modification time as the file system gives them, compared as they are:
    // turning a time into a date of the local time zone costs a look at the zone's rules each
    // time, which a folder of thousands of files cannot afford.
    struct FileState
    {
        qint64 size = -1;
        // Nanoseconds since the epoch.
        qint64 modified = 0;
        // Which file it is: its inode, and the time that inode last changed (nanoseconds), which
        // nobody can set back. Not compared by ==: a file settles by its size and time alone.
        quint64 inode = 0;
        qint64 changed = 0;
        bool operator==(const FileState& o) const { return size == o.size && modified == o.modified; }
        // The very file it was, untouched since: a file removed and another put under its name
        // with the same size and time is another.
        bool isSameAs(const FileState& o) const { return *this == o && inode == o.inode && changed == o.changed; }
    };
    struct Entry
    {
        QString name;
        FileState state;
    };
    // The regular files of the folder itself that the user may read, read through the folder
    // opened, whatever has been put under its path since; hidden names are passed over. Names
    // that are not text in the file-name encoding (not valid UTF-8) go to *undecodable when
    // given, not to *files: Qt hands such a name on changed, and nothing can be opened under it.
    // False when the folder cannot be read.
    bool list(QVector<Entry>* files, QList<QByteArray>* undecodable) const;
    // The state of the regular file of the folder itself with that name; false for anything
    // else (a link, a folder, nothing).
    bool stateOf(const QString& name, FileState* state) const;

    // Removes the temporary files that a save or a move into the folder left behind when the
    // program was killed (FileReplacement::removeStale: only the user's own, marked as made by
    // the program, that no running writer holds), and takes the mark off a result that one
    // killed just after the rename left on it, and a temporary name that still holds such a
    // result beside its final name (FileReplacement::unmarkPlaced); answers how many temporary
    // files went.
    int removeLeftOvers() const;
    // Gives the files that a move out of the folder left in a private folder when the program
    // was killed (Qv_Tarvik_HotfolderFiles::moveFile) their own names back, or a free name like
    // it, and removes such private folders: only the user's own, marked as the program's, that
    // no running hot folder holds. A file whose copy was put in place on another file system
    // before the kill (its private folder names the copy) is removed instead, where the target
    // still holds that very copy (the device and inode noted, the user's own) byte for byte; a
    // file of the same bytes put there by another proves nothing, and the source is given back.
    // Where a rename was a link and an unlink (a mount that refuses rename flags), a kill between
    // the two left the file under two names: a file whose very inode (the user's own) the folder
    // already holds under its name or a free one like it, or the target its private folder names
    // (on one file system too), is removed there instead of given back; one that was coming back
    // from the target its private folder names is given back, and the target's second name goes.
    // Answers how many files were renamed. Called at the start for the input folder and for the
    // done and error folders (a data file given back from there, beside its header); also while
    // a hot folder runs, for files whose give-back failed. cancelled, when given, is asked as the
    // files are compared with their copies: a comparison it gives up leaves the file where it is
    // for the next start.
    int putBackTaken(const std::function<bool()>& cancelled = {}) const;

    // What making room in the folder changes: the bytes this process may write on its disk
    // (Qv_Tarvik_HotfolderFiles::writableBytes()), and the time its entries last changed.
    struct Room
    {
        qint64 freeBytes = -1;
        qint64 changed = 0;
        // Space was freed on the disk, or an entry of the folder removed or added.
        bool isMoreThan(const Room& before) const
        {
            return freeBytes > before.freeBytes || changed != before.changed;
        }
    };
    Room room() const;

private:
    QString m_path;
    QString m_handle;
    int m_fd = -1;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    // The folder's own name was a link when it was opened (an input folder the user chose so).
    bool m_viaLink = false;
};

// File operations of the hot folder where others write: nothing is followed, replaced or
// truncated.
namespace Qv_Tarvik_HotfolderFiles {

// How many names uniqueFilePath tries.
constexpr int cNameCandidates = 10000;
// Candidate i of the free names for path: path itself, then folder/base_i.suffix, or
// folder/name_i for a name without a suffix.
QString candidate(const QString& path, int i);
// An entry of any kind (a link that points nowhere included) has this name.
bool isTaken(const QString& path);
// Opens the regular file at path for reading without following a link or waiting on a pipe;
// -1 for anything else.
int openRegular(const QString& path);
// The path still names the file open as fd.
bool isSameFile(const QString& path, int fd);
// Moves the file at `from` (open as fd) to a free name of the form uniqueFilePath gives for
// `to`, without replacing or following anything, and only while `from` still leads to that very
// file: it is first moved into a private folder beside it and checked there; a file that took the
// name meanwhile keeps it, untouched. Then renamed, or across file systems copied with its
// times under a hidden temporary name beside the target, synced and renamed, and the source
// removed only then; a kill meanwhile leaves the source (under its name, or whole in its private
// folder, which putBackTaken() gives back, or removes where the copy already stands whole at the
// target) and at most that temporary (removeLeftOvers()). unchanged is asked again right before
// each step that makes the move final (the last rename; across, after the copy's sync and before
// its rename, and before the source's removal): a file changed by then is given back, and the
// copy taken away (EAGAIN, "changed"). False, with the
// reason, when it cannot be moved; then nothing is left at the target, and the file at `from`,
// whichever it is, keeps that name. beforeTaking, when set, is called just before the name is
// taken (a test puts another file under it there). unchanged, when set, is asked then too (across
// file systems, once the copy is made): false means the file changed since the caller read it,
// and it is not moved (nothing is left at the target). Asked before the name is taken, as taking
// it changes the file's change time.
bool moveFile(const QString& from, int fd, const QString& to, QString* why,
              const std::function<void()>& beforeTaking = {}, const std::function<bool()>& unchanged = {});
// The steps of a change the move makes to the file itself (a rename, or the source's removal once
// its copy stands on another file system): just before it and just after it.
enum class OwnStep
{
    Before,
    After
};
// What the caller of moveFile() hears of and is asked as the file is moved.
struct MoveHooks
{
    // As beforeTaking and unchanged above.
    std::function<void()> beforeTaking;
    std::function<bool()> unchanged;
    // Called at each step of each change of the file itself by the move (its renames into its
    // private folder, back and on, and its removal after its copy onto another file system): each
    // changes the file's change time, and a caller that compares that time tells the move's own
    // changes apart from a writer's by it.
    std::function<void(OwnStep)> ownChange;
    // Called, across file systems, once the copy is written and before the file's name is taken,
    // with a descriptor of the copy (for the call alone; dup it to keep it): what the file held as
    // it was copied, to compare the file with.
    std::function<void(int copy)> copied;
    // When set, the file goes under `to` itself or nowhere: where that name is taken, this is
    // called and the move fails, the file left where it was (two files that keep one name).
    std::function<void()> nameTaken;
    // Called just after the name was taken into the private folder (a test changes the file
    // there, as a client who sends it again does).
    std::function<void()> afterTaking;
    // Called where the file could not be given its name back after a move that failed: it lies
    // hidden at that path under its folder, in its private folder, which putBackTaken() gives
    // back.
    std::function<void(const QString& lies)> notGivenBack;
    // Asked before each part of the copy onto another file system: true gives the move up
    // (ECANCELED), the source left where it was and nothing at the target.
    std::function<bool()> cancelled;
    // Called where a version a writer put into the file as it was moved could not be put back in
    // its folder (error: the errno): across file systems, one written just before the source's
    // removal, whose write-back failed; on one file system, one that came while the file was
    // renamed into the target's folder and could not be renamed back out. The move stands, and
    // that version is kept: at keptAt, open as keptFd (the first case: beside the copy, under a
    // free name; the second: where the file was renamed), or, where it could not be written
    // beside the copy either (keptError, keptAt empty), only in keptFd, the removed file's
    // descriptor. keptFd is for the call alone: dup it to keep it.
    std::function<void(int error, int keptError, const QString& keptAt, int keptFd)> notWrittenBack;
};
// The same, with *placed, when given, set to the path the file got, and *placedFile, when given, to
// a descriptor of the file that stands there (the caller's to close): the file itself, or, across
// file systems, its copy. Across file systems, a source written to just before its removal is
// written back under its name (or a free one like it) with what it then held, and its copy taken
// away (EAGAIN, "changed"): that version is converted, not lost. Where the input folder cannot
// take it back, the move stands and the version is kept (MoveHooks::notWrittenBack).
bool moveFile(const QString& from, int fd, const QString& to, QString* why, const MoveHooks& hooks,
              QString* placed = nullptr, int* placedFile = nullptr);
// Writes what the file open as fd holds, with its times, to a free name of the form
// uniqueFilePath gives for `to`, as a copy of a move is put in place (a hidden temporary file
// beside it, synced, renamed without replacing anything). False, with the system's reason, where
// it could not; then nothing is left there.
bool writeVersion(int fd, const QString& to, QString* why, QString* placed);
// Why a file was not moved out: another took its name meanwhile.
QString replacedReason();
// The bytes a process of the effective user `user` may write on the disk `disk` describes: the
// blocks free to every user, and for root also those the file system keeps back for it (the
// reserved blocks of ext2/3/4). -1 where the disk names no block size.
qint64 writableBytes(const struct statvfs& disk, uid_t user);
// The same for the disk of the file or folder open as fd, for this process; -1 where it cannot
// be read.
qint64 writableBytes(int fd);

} // namespace Qv_Tarvik_HotfolderFiles
