#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

#include <sys/types.h>

struct statvfs;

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
// whichever it is, keeps that name. Renamed on one file system, a file whose target another
// process replaced or removed right after the rename is written beside that process's file under
// a free name (that file stays as it is); one moved on from there is left where it went
// (MoveHooks::overrun). beforeTaking, when set, is called just before the name is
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
// What another process did at the target's name right after the file's rename there (on one file
// system), before the move looked: it moved the file on from there (the file still has a name), or
// it put a file of its own under that name or removed it (the file has no name left).
enum class Overrun
{
    MovedOn,
    Replaced,
    Removed
};
// What the caller of moveFile() hears of and is asked as the file is moved.
struct MoveHooks
{
    // As beforeTaking and unchanged above.
    std::function<void()> beforeTaking;
    std::function<bool()> unchanged;
    // When set, asked in place of unchanged at the steps where a comparison follows or was made
    // (before the name is taken, just after the last rename; across file systems, whose copy's
    // own bytes were compared, before the copy takes its name and after the source's removal): a
    // look that need not read the file where unchanged would.
    std::function<bool()> showsNoChange;
    // Called at each step of each change of the file itself by the move (its renames into its
    // private folder, back and on, and its removal after its copy onto another file system): each
    // changes the file's change time, and a caller that compares that time tells the move's own
    // changes apart from a writer's by it.
    std::function<void(OwnStep)> ownChange;
    // Called, across file systems, once the copy is written and before the file's name is taken,
    // with a descriptor of the copy (for the call alone; dup it to keep it) and the digest of its
    // parts (FileDigest::Parts) taken of the very bytes written to it: what the file held as it
    // was copied, to compare the file with.
    std::function<void(int copy, const QByteArray& written)> copied;
    // Across file systems, when set, what the copy is made of in place of the file itself: a
    // private snapshot of what the file held as it was converted, read from local storage, so
    // that the copy holds that version whatever is written to the file meanwhile.
    int copyOf = -1;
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
    // Called where another process acted at the target's name right after the file's rename to
    // `at` (Overrun); the move stands. A file moved on is left where it went, nothing written.
    // One with no name left is written there again, under a free name (writtenAs); where that
    // failed (error, the errno; writtenAs empty), only fd, the file's descriptor, holds its bytes
    // (for the call alone: dup it to keep it). Without this hook, that failure fails the move.
    std::function<void(Overrun how, const QString& at, const QString& writtenAs, int error, int fd)> overrun;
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
// beside it, synced, renamed without replacing anything); *placedFile, when given, a descriptor of
// what was written (the caller's to close). False, with the system's reason, where it could not;
// then nothing is left there.
bool writeVersion(int fd, const QString& to, QString* why, QString* placed, int* placedFile = nullptr);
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
