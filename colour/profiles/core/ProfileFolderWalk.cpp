/*
 * Finds and reads profile files in folders under fixed limits on entries, depth, bytes and time.
 * What the walk learns of each file is kept in a cache shared by the walks of one kind, and a walk
 * holds the cache's mutex for its whole life. Callers add roots and get a sorted file list from
 * candidates(), which collect() gathers recursively, then call look() on each file. look() keys a
 * file by device and inode, reads its header and reads the whole file only when needed. goesOn()
 * and takeBytes() share m_stopped, so once time or the byte budget runs out, later calls refuse.
 */
#include "colour/profiles/core/ProfileFolderWalk.h"
#include "colour/framework/io/OpenedFileNames.h"

#include "colour/maths/files/OpenedFile.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>

namespace {
// Files of several walks; far more than a walk looks at, then started anew.
constexpr int kMaxKnownFiles = 4 * ProfileFolderWalk::kMaxEntries;

// "Profile list:", as the log names a kind's walk.
QString logPrefix(const ProfileFolderWalk::Kind& kind)
{
    // For example, listName "Profile list" gives "Profile list:".
    return QString::fromLatin1(kind.listName) + QLatin1Char(':');
}

qint64 nanoseconds(const struct timespec& t)
{
    // Seconds and nanoseconds combined into one count.
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The file as it is now: its size and its modification and change times.
bool sameFile(const ProfileFolderWalk::File& known, const struct stat& info)
{
    // A change in size, modification time or status-change time makes the cached entry stale.
    return known.size == qint64(info.st_size) && known.modifiedNs == nanoseconds(info.st_mtim) &&
           known.changedNs == nanoseconds(info.st_ctim);
}

// The first `count` bytes of an opened file; empty when it has fewer.
QByteArray readHeader(OpenedFile& file, int count)
{
    QByteArray header(count, '\0');
    // Reads through the descriptor already opened, so the header comes from the file that was
    // checked.
    if (!file.readAt(0, header.data(), size_t(count)))
        return {};
    return header;
}

// The whole of an opened file of `size` bytes; empty when it cannot be read whole.
QByteArray readWhole(OpenedFile& file, qint64 size)
{
    // look has already held size to kMaxFileBytes, so the cast is in range.
    QByteArray bytes(int(size), '\0');
    if (size > 0 && !file.readAt(0, bytes.data(), size_t(size)))
        return {};
    return bytes;
}
} // namespace

// m_lock locks the cache mutex until the walk is destroyed, so walks that share a cache run one
// after another.
ProfileFolderWalk::ProfileFolderWalk(const Kind& kind, Cache& cache, Clock elapsedMs)
    : m_kind(kind), m_cache(cache), m_lock(&cache.m_mutex), m_elapsedMs(std::move(elapsedMs))
{
    m_clock.start();
}

void ProfileFolderWalk::addRoot(const QString& folder)
{
    // canonicalFilePath is empty for a folder that does not exist, so such a folder is not added.
    const QString canonical = folder.isEmpty() ? QString() : QFileInfo(folder).canonicalFilePath();
    if (!canonical.isEmpty())
        m_roots.insert(canonical);
}

bool ProfileFolderWalk::goesOn(const QString& where)
{
    if (m_stopped)
        return false;
    // A supplied clock replaces the internal timer.
    const qint64 elapsed = m_elapsedMs ? m_elapsedMs() : m_clock.elapsed();
    if (elapsed > kMaxWalkMs) {
        qWarning().noquote() << logPrefix(m_kind) << "stopped after" << kMaxWalkMs << "ms, in" << where;
        m_stopped = true;
    }
    return !m_stopped;
}

bool ProfileFolderWalk::takeBytes(qint64 bytes, const QString& path)
{
    if (m_stopped)
        return false;
    // A file larger than the bytes left stops the walk rather than being read in part.
    if (bytes > m_bytesLeft) {
        qWarning().noquote() << logPrefix(m_kind) << "stopped after reading" << (kMaxWalkBytes >> 20)
                             << "MB, at" << path;
        m_stopped = true;
        return false;
    }
    m_bytesLeft -= bytes;
    return true;
}

QList<ProfileFolderWalk::Candidate> ProfileFolderWalk::candidates(const QString& folder, bool subFolders)
{
    QList<Candidate> out;
    if (!folder.isEmpty())
        collect(folder, 0, subFolders, out);
    std::sort(out.begin(), out.end(), [](const Candidate& a, const Candidate& b) { return a.path < b.path; });
    return out;
}

void ProfileFolderWalk::collect(const QString& folder, int depth, bool subFolders, QList<Candidate>& out)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    // Also returns when a root turns up below another folder, so a root is walked only as itself.
    if (m_entriesOut || m_stopped || canonical.isEmpty() || !QFileInfo(canonical).isDir() ||
        m_visited.contains(canonical) || (depth > 0 && m_roots.contains(canonical)))
        return;
    m_visited.insert(canonical);
    QStringList folders;
    // Every entry counts against the bound, whatever it is, so that a folder of pipes or
    // sockets cannot keep the walk going either.
    QDirIterator it(folder, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        // Counted across the whole walk and before next(), so the walk stops at the entry after
        // the 20000th, whatever kind of entry it is.
        if (--m_entriesLeft < 0) {
            qWarning().noquote() << logPrefix(m_kind) << "stopped after" << kMaxEntries << "entries, in"
                                 << folder;
            m_entriesOut = true;
            break;
        }
        // Returns rather than breaks, so the sub-folders gathered so far are not entered.
        if (!goesOn(folder))
            return;
        it.next();
        const QFileInfo info = it.fileInfo();
        // isDir follows links, so a link to a folder is walked. m_visited holds canonical paths,
        // so a loop through links ends.
        if (info.isDir()) {
            if (subFolders && depth < kMaxDepth)
                folders << info.absoluteFilePath();
        } else if (info.isFile() && m_kind.isCandidate(info.fileName())) {
            const QString path = info.absoluteFilePath();
            struct stat status;
            // stat follows a link to the file it names; a file that vanished since the listing is
            // left out.
            if (::stat(QFile::encodeName(path).constData(), &status) == 0)
                out.append({path, qint64(status.st_size), {quint64(status.st_dev), quint64(status.st_ino)}});
        }
    }
    // Sub-folders come after the folder's own entries, each one level deeper.
    for (const QString& sub : qAsConst(folders))
        collect(sub, depth + 1, subFolders, out);
}

bool ProfileFolderWalk::look(const QString& path, const std::function<bool(const QByteArray&)>& admitsHeader,
                             const std::function<bool(qint64)>& wantsDigest, File* file)
{
    if (path.isEmpty() || !goesOn(path))
        return false;
    OpenedFile opened = openForReading(path);
    struct stat info;
    // fstat runs on the opened descriptor, so the size checked is that of the file that will be
    // read, even if the path changes meanwhile.
    if (!opened.isOpen() || ::fstat(opened.fd(), &info) != 0 || info.st_size < m_kind.headerBytes ||
        info.st_size > kMaxFileBytes)
        return false;
    const FileKey key(quint64(info.st_dev), quint64(info.st_ino));
    // A file reached again under another name in this walk is refused.
    if (m_seen.contains(key))
        return false;
    m_seen.insert(key);

    auto known = m_cache.m_files.find(key);
    // A new or changed file gets a fresh entry with parsed false, replacing any stale one. Only
    // its header is read at this point.
    if (known == m_cache.m_files.end() || !sameFile(*known, info)) {
        File fresh;
        fresh.size = qint64(info.st_size);
        fresh.modifiedNs = nanoseconds(info.st_mtim);
        fresh.changedNs = nanoseconds(info.st_ctim);
        if (m_kind.headerBytes > 0) {
            fresh.header = readHeader(opened, m_kind.headerBytes);
            if (fresh.header.isEmpty())
                return false;
        }
        // A full cache is emptied completely, which also drops the entries of earlier walks.
        if (m_cache.m_files.size() >= kMaxKnownFiles)
            m_cache.m_files.clear();
        known = m_cache.m_files.insert(key, fresh);
    }
    // The test uses the cached header, so an unchanged file can be passed over without reading its
    // bytes.
    if (m_kind.headerBytes > 0 && admitsHeader && !admitsHeader(known->header))
        return false;

    // Due only while the cached entry has no digest yet.
    const bool digestDue = wantsDigest && wantsDigest(known->size) && known->digest.isEmpty();
    // A whole read happens only for an unparsed file, or when a digest is due for a file that has
    // facts.
    if (!known->parsed || (digestDue && known->facts)) {
        if (!takeBytes(known->size, path))
            return false;
        const QByteArray bytes = readWhole(opened, known->size);
        if (bytes.isEmpty() && known->size > 0)
            return false; // not kept: a file being written may be whole next time
        ++m_cache.m_wholeReads;
        if (!known->parsed) {
            // Parsed once per cache entry. A null result is kept too, so an unchanged file with
            // nothing to list is not read again.
            known->facts = m_kind.read(bytes);
            known->parsed = true;
        }
        if (digestDue && known->facts)
            known->digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    }
    if (!known->facts)
        return false;
    // The caller gets a copy of the cached entry.
    if (file)
        *file = *known;
    return true;
}
