#pragma once

#include "app/batch/Qv_Tarvik_HotfolderFolder.h"

#include <QByteArray>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// The versions of the files a hot folder took to convert (a file, or a header and its data file),
// and the one judgement of whether a file still holds the version taken or another: the same on
// every file system (local with or without rename flags, NFS and SMB, a second disk, a bind
// mount) and with or without an inotify watch.
//
// A file's size, modification time and change time are compared as it was taken; the change
// time, which no writer can set back, is what tells a rewrite that keeps the times. Those times
// tick coarsely (every few milliseconds): a write in the tick of the file's take, or of the move's
// own last change of it, leaves them all as recorded. So a watch that hears every writer is asked
// before the clock: where it heard a write, equal times prove nothing. The move's
// own changes of the file (its renames, its removal after its copy) change that time too; it
// counts as the file's own only where a watch on the file heard no write while they ran (a change
// of attributes alone, as the link and removal of a rename without flags raise, leaves what the
// file holds), and the watch is trusted only on a local file system whose every writer it hears.
// So does any other change of attributes alone (a name given or taken, times set) where a watch
// set as the file was taken heard no write since.
// Wherever it cannot answer (none could be set, or the file system is a network one) or heard a
// write, what the file holds is compared with what was taken: across file systems its copy, byte
// for byte, else a digest of its bytes, read once while it is still as taken and only where
// needed. Where no watch answers, equal times tell nothing at all, and comparing the file before
// and after cannot see a change undone in between: as the file is taken, it is copied in the same
// one read that gives its digest into a private snapshot (in memory where it is small enough,
// else on local storage), which is what gets converted (toRead()); the file is compared with that
// snapshot, byte for byte, right before its result takes its name (unchanged()) and once before
// it is filed (unchangedToFile()); a copy across file systems
// stands for the version only where its own bytes, hashed as they were written, hold that digest.
// A file that cannot be shown to hold the version taken counts as another: it is
// converted again, which at worst converts one version twice, and never files one unconverted,
// loses one, or converts one without end. So does one whose read was given up for a stop
// (setCancelled()): the next start takes it again.
class Qv_Tarvik_HotfolderVersions
{
    // What a watch on a file heard of it (its writes, its attributes), where it hears every writer.
    class Watch;

public:
    // A file as it was taken, read from its descriptor.
    struct Version
    {
        int fd = -1;
        qint64 size = -1;
        qint64 modified = 0;
        qint64 changed = 0;
        quint64 links = 0;
        // What it held, where that had to be read (empty until then): the digests of its parts
        // (FileDigest::parts()), so that a comparison ends at the first part that differs.
        QByteArray digest;
        // Across file systems, its copy, made while it was as taken: what it held, to compare
        // byte for byte rather than through a digest.
        std::shared_ptr<const int> copy;
        // Where no watch answers: the private snapshot of what it held as it was taken, whose
        // digest is `digest`, unnamed in memory or on local storage; or why none could be made
        // (an errno; 0 where it changed while it was read).
        std::shared_ptr<const int> snapshot;
        int snapshotError = 0;
        // Where no watch answers: shown to hold the version taken by the first question of its
        // move out (unchangedToFile()).
        bool shownToFile = false;
        // Found to hold another version: it stays another.
        bool other = false;
        // Set as it was taken: whether it was written to since.
        std::shared_ptr<Watch> watch;
        // How many of the writes the watch heard were judged already: what the file held after
        // them was found to be the version taken.
        quint64 writesJudged = 0;
    };

    // Asked before each part of a read of a whole file: true gives the read up (the worker's
    // stop, and the program's).
    void setCancelled(std::function<bool()> cancelled) { m_cancelled = std::move(cancelled); }
    // Forgets every file taken.
    void clear() { m_versions.clear(); }
    // Takes the file open as fd as it is now: where no watch answers, read once, into its
    // snapshot, for its digest.
    void take(int fd);
    // What the conversion of the file open as fd reads: where no watch answers, its snapshot
    // (whose digest is known); else fd. -1 where the snapshot could not be made, *error (when
    // given) then the errno of why (0 where the file changed while it was read).
    int toRead(int fd, int* error = nullptr) const;
    bool isEmpty() const { return m_versions.empty(); }
    // The file open as fd as it was taken (its change time the last one that counts as its own);
    // null where it was not taken.
    const Version* find(int fd) const;
    // Whether the watch set as the file open as fd was taken answers (it hears every writer);
    // false where it was not taken, or where none answers and what the file holds decides.
    bool isWatched(int fd) const;
    // Whether a watch set now on the file or folder open as fd would answer for it: not on a file
    // system whose writers no local watch hears, nor where the user's watches are used up.
    static bool watchAnswersFor(int fd);

    // Every file taken (or the one open as fd) still holds the version taken: asked right before
    // each step that makes something final (a result put in place, the file filed). A file whose
    // change time moved is judged by what it holds, whatever its count of names: a name given to
    // it or taken from it changes that count and not what it holds, but a writer may add or take
    // one as it rewrites the file with its times set back. A watch set as it was taken that hears
    // every writer and heard no write answers that; else what it held, where that was read; else
    // it counts as another version. Where that watch heard a write, or where no watch answers at
    // all, the file is judged by what it holds even where no time moved.
    bool unchanged(int fd = -1);
    // The same, asked by each step of the move out of the file open as fd that makes it final:
    // where no watch answers, what it holds is read for the first of them alone, and the later
    // ones (the next free name tried, the next try of a pair) look at its size and times, as the
    // instants between them are those of a write during the rename that follows.
    bool unchangedToFile(int fd);
    // The file open as fd holds what `digest` (a digest of its parts, as its Version holds it) was
    // taken of: read where no digest was taken of it yet, while it is as taken. False where it
    // cannot be shown.
    bool holds(int fd, const QByteArray& digest);
    // The digest of what the file open as fd holds, read where none was taken yet, while it is
    // as taken; empty where that cannot be shown.
    QByteArray digestOf(int fd);
    // No change shows without a read of the file where no watch answers: its size and times are
    // as taken (or what it holds is, where only its change time moved), and no write was heard.
    // Where no watch answers that proves nothing; it serves the checks that spare a step its
    // work (a file changed while it was converted is not placed) where unchanged() is asked
    // again before anything is made final.
    bool showsNoChange(int fd = -1);
    // The first file taken (0: the file, 1: its data file) that became shorter; -1 where none did.
    int shrunk() const;
    // What the move tells of each step of its own changes of the file open as fd
    // (Qv_Tarvik_HotfolderFiles::MoveHooks::ownChange).
    std::function<void(Qv_Tarvik_HotfolderFiles::OwnStep)> ownChangeOf(int fd);
    // What the move tells of the copy it made of the file open as fd and of the digest of the
    // bytes written to it (Qv_Tarvik_HotfolderFiles::MoveHooks::copied).
    std::function<void(int copy, const QByteArray& written)> copiedOf(int fd);

private:
    Version* versionOf(int fd);
    // The watch set as the file was taken can answer: it hears every writer.
    static bool watchAnswers(const Version& v);
    bool showsNoChange(Version& v) const;
    // A watch that hears every writer heard a write to the file that was not judged yet.
    static bool heardWrite(const Version& v);
    // The file is exactly as taken: its change time and its count of names too, and no write
    // heard since.
    static bool isIntact(const Version& v);
    // Reads what the file holds while it is exactly as taken; false where it no longer is, or the
    // read was given up.
    bool noteDigest(Version& v) const;
    // The same where a copy across file systems was taken instead: a digest is read all the same.
    bool noteOwnDigest(Version& v) const;
    // Copies the file into its snapshot in the read that gives its digest, while it is exactly
    // as taken.
    void noteSnapshot(Version& v) const;
    // What the file holds now is what it held when taken: then its change time and count of names
    // now count as its own. False where neither a digest nor a copy was taken, or the read was
    // given up (which proves nothing of the file).
    bool holdsTheSame(Version& v) const;

    std::vector<Version> m_versions;
    std::function<bool()> m_cancelled;
};
