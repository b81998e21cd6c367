#pragma once

#include "colour/maths/files/ProfileLimit.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QPair>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

// One walk over profile folders that anyone may have filled (or linked elsewhere), for every
// kind of profile the program lists. It looks at no more than a fixed number of directory
// entries, goes no deeper than a fixed depth below a folder, reads only plain files (opened
// without waiting, so that a pipe or device in a profile's place cannot stall it) no larger
// than any real profile, reads no more bytes and takes no longer in all than fixed limits, and
// reads a file reached again through another name not again. What it learnt of a file is
// kept in the kind's cache while the file stays as it was, so a later walk reads only new or
// changed files. A walk that stops early keeps what it has and says so in the log.
class ProfileFolderWalk
{
public:
    static constexpr int kMaxEntries = 20000;
    static constexpr int kMaxDepth = 8;
    static constexpr qint64 kMaxFileBytes = qint64(cMaxProfileBytes);
    static constexpr qint64 kMaxWalkBytes = 256 * 1024 * 1024;
    static constexpr qint64 kMaxWalkMs = 5000;

    using FileKey = QPair<quint64, quint64>; // device, inode: one file, whatever its names

    // What one kind of profile keeps of a file; each kind derives its own.
    struct Facts
    {
        virtual ~Facts() = default;
    };

    // How one kind of profile is found and read.
    struct Kind
    {
        const char* listName; // names the listing in the log
        // Whether a file of this name is one the kind lists.
        bool (*isCandidate)(const QString& fileName);
        // A file's first bytes, read (and kept) before the whole, so that a file can be passed
        // over before it is read whole; smaller files are no profiles. 0: no such test.
        int headerBytes;
        // What is kept of a file's whole bytes; null when it is nothing to list.
        std::shared_ptr<const Facts> (*read)(const QByteArray& bytes);
    };

    // A file as the walk knows it.
    struct File
    {
        qint64 size = 0;
        qint64 modifiedNs = 0;
        qint64 changedNs = 0;
        QByteArray header;                  // the kind's first bytes
        bool parsed = false;                // read whole: `facts` is known
        std::shared_ptr<const Facts> facts; // null when parsed and nothing to list
        QByteArray digest;                  // SHA-256 of the whole bytes; empty until asked for
    };

    // The files one kind's walks have looked at, by (device, inode); shared by its walks,
    // which run one at a time.
    class Cache
    {
    public:
        // How many files the walks have read whole since the program started.
        int wholeReads() const { return m_wholeReads; }

    private:
        friend class ProfileFolderWalk;
        QMutex m_mutex; // held for a whole walk
        QHash<FileKey, File> m_files;
        std::atomic<int> m_wholeReads{0};
    };

    struct Candidate
    {
        QString path; // absolute
        qint64 size = 0;
        FileKey file;
    };

    // How long the walk has taken, in ms; tests give their own.
    using Clock = std::function<qint64()>;

    ProfileFolderWalk(const Kind& kind, Cache& cache, Clock elapsedMs = Clock());
    ProfileFolderWalk(const ProfileFolderWalk&) = delete;
    ProfileFolderWalk& operator=(const ProfileFolderWalk&) = delete;

    // Folders walked as themselves: none is walked again as a sub-folder of another.
    void addRoot(const QString& folder);

    // The candidate files of `folder` (and, with `subFolders`, of its sub-folders, links to
    // folders included, each folder once), sorted by path, so that the choice among copies
    // does not depend on the order the file system gives. Hidden entries and anything but
    // plain files and folders are left out; an empty path is no folder. A folder already
    // walked gives nothing.
    QList<Candidate> candidates(const QString& folder, bool subFolders);

    // Looks at one candidate: false when it is no plain file of a profile's size, was looked at
    // before in this walk (by any name), fails `admitsHeader` (given its first bytes), holds
    // nothing to list, cannot be read, or the walk has stopped. `wantsDigest` (given the file's
    // size; null: never) asks for the digest of its bytes. A file is read whole only when the
    // cache does not know it as it is now, or a digest is asked for that is not known yet.
    bool look(const QString& path, const std::function<bool(const QByteArray& header)>& admitsHeader,
              const std::function<bool(qint64 size)>& wantsDigest, File* file);

    // False once the walk has stopped, out of time or of bytes to read; says so once. A walk
    // out of directory entries collects no more candidates but looks at those it has.
    bool goesOn(const QString& where);

private:
    bool takeBytes(qint64 bytes, const QString& path);
    void collect(const QString& folder, int depth, bool subFolders, QList<Candidate>& out);

    const Kind& m_kind;
    Cache& m_cache;
    QMutexLocker m_lock;
    Clock m_elapsedMs;
    QElapsedTimer m_clock;
    QSet<QString> m_roots;   // canonical
    QSet<QString> m_visited; // canonical folders, so that a link loop or a repeated folder ends
    QSet<FileKey> m_seen;    // files already looked at
    int m_entriesLeft = kMaxEntries;
    qint64 m_bytesLeft = kMaxWalkBytes;
    bool m_entriesOut = false;
    bool m_stopped = false;
};
