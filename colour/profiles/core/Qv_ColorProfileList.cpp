#include "colour/profiles/core/Qv_ColorProfile.h"

#include "colour/profiles/lcms/Qv_ColorProfile_LCMS.h"
#include "colour/profiles/platform/Qv_ColorProfile_Linux.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QScopeGuard>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

namespace {
// A listing walks folders that anyone may have filled (or linked elsewhere): it looks at no
// more than this many directory entries in all, goes no deeper than this below a folder, reads
// no profile file larger than any real profile, and reads no more bytes and takes no longer in
// all than this. A listing runs on the window thread.
constexpr int kMaxEntries = 20000;
constexpr int kMaxDepth = 8;
constexpr qint64 kMaxProfileBytes = 64 * 1024 * 1024;
constexpr qint64 kMaxWalkBytes = 256 * 1024 * 1024;
constexpr qint64 kMaxWalkMs = 5000;
constexpr int kHeaderBytes = 128;

// One file, whatever the names it is reached by.
using FileKey = QPair<quint64, quint64>; // device, inode

struct Budget
{
    QElapsedTimer clock;
    qint64 bytesLeft = kMaxWalkBytes;
    bool cut = false;

    Budget() { clock.start(); }
    // False once the walk has taken its time; says so once.
    bool timeLeft(const QString& where)
    {
        if (!cut && clock.elapsed() > kMaxWalkMs) {
            qWarning().noquote() << "Profile list: stopped after" << kMaxWalkMs << "ms, in" << where;
            cut = true;
        }
        return !cut;
    }
    // Takes `bytes` of reading; false (and the walk stops) when they are not left.
    bool take(qint64 bytes, const QString& path)
    {
        if (cut)
            return false;
        if (bytes > bytesLeft) {
            qWarning().noquote() << "Profile list: stopped after reading" << (kMaxWalkBytes >> 20) << "MB, at" << path;
            cut = true;
            return false;
        }
        bytesLeft -= bytes;
        return true;
    }
};

struct Walk
{
    QSet<QString> roots;   // canonical search folders: each is walked as itself, not through a link
    QSet<QString> visited; // canonical folders, so that a link loop or a repeated folder ends
    int entriesLeft = kMaxEntries;
    bool cut = false;
    Budget budget;
    QSet<FileKey> seen;    // files already looked at: a further link to one is not read again
};

// Sub-folders (links to folders included, each folder once) are walked depth first, hidden
// entries and anything but plain files and folders left out.
void collectCandidates(const QString& folder, int depth, bool subFolders, Walk& walk, QStringList& out)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (walk.cut || walk.budget.cut || canonical.isEmpty() || walk.visited.contains(canonical) ||
        (depth > 0 && walk.roots.contains(canonical)))
        return;
    walk.visited.insert(canonical);
    QStringList folders;
    QDirIterator it(folder, QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        if (--walk.entriesLeft < 0) {
            qWarning().noquote() << "Profile list: stopped after" << kMaxEntries << "entries, in" << folder;
            walk.cut = true;
            return;
        }
        if (!walk.budget.timeLeft(folder))
            return;
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isDir()) {
            if (subFolders && depth < kMaxDepth)
                folders << info.absoluteFilePath();
        } else if (info.isFile() && (info.fileName().endsWith(QLatin1String(".icc"), Qt::CaseInsensitive) ||
                                     info.fileName().endsWith(QLatin1String(".icm"), Qt::CaseInsensitive))) {
            out << info.absoluteFilePath();
        }
    }
    for (const QString& sub : qAsConst(folders))
        collectCandidates(sub, depth + 1, subFolders, walk, out);
}

std::uint32_t be32(const char* p)
{
    return std::uint32_t(std::uint8_t(p[0])) << 24 | std::uint32_t(std::uint8_t(p[1])) << 16 |
           std::uint32_t(std::uint8_t(p[2])) << 8 | std::uint32_t(std::uint8_t(p[3]));
}

bool admits(const std::set<std::uint32_t>& wanted, std::uint32_t value)
{
    return wanted.empty() || wanted.count(value) > 0;
}

// What the listings learnt of one file, kept while the file stays as it was (its size and its
// modification and change times), so that a later listing reads only new or changed files.
struct Known
{
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    std::uint32_t headerClass = 0;
    std::uint32_t headerSpace = 0;
    bool parsed = false; // read whole; the fields below are known
    bool valid = false;
    std::uint32_t profileClass = 0;
    std::uint32_t profileSpace = 0;
    QString description;
    QByteArray digest;

    bool sameFile(const struct stat& info) const
    {
        return size == qint64(info.st_size) && modifiedNs == nanoseconds(info.st_mtim) &&
               changedNs == nanoseconds(info.st_ctim);
    }
    static qint64 nanoseconds(const struct timespec& t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; }
};

// Files of several listings' walks; far more than a walk looks at, then started anew.
constexpr int kMaxKnownFiles = 4 * kMaxEntries;

struct ListCache
{
    QMutex mutex; // held for a whole listing
    QHash<FileKey, Known> files;
    std::atomic<int> wholeReads{0};
};

ListCache& listCache()
{
    static ListCache cache;
    return cache;
}

// The first bytes of an open candidate; empty when it has fewer.
QByteArray readHeader(int fd)
{
    char header[kHeaderBytes];
    if (::pread(fd, header, sizeof header, 0) != ssize_t(sizeof header))
        return {};
    return QByteArray(header, int(sizeof header));
}

// Reads the rest of an open candidate after its header; empty when it cannot be read whole.
QByteArray readWhole(int fd, const QByteArray& header, qint64 size)
{
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return {};
    QByteArray bytes = header;
    bytes += file.read(size - kHeaderBytes);
    if (file.error() != QFileDevice::NoError || bytes.size() != size)
        return {};
    return bytes;
}

// What is known of a candidate, from the cache or by reading it; null for anything that is no
// profile of the request. Only a plain file is read (opened without waiting, so that a pipe or
// device put in its place cannot stall the listing), only when its size is that of a profile,
// and only as far as its header when that names no wanted class and colour space. A file the
// walk has already looked at (by another name) gives null before anything is read. Call with
// the cache's mutex held.
const Known* lookAt(const QString& path, const std::set<std::uint32_t>& classes,
                    const std::set<std::uint32_t>& spaces, Budget& budget, QSet<FileKey>* seen)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < kHeaderBytes ||
        info.st_size > kMaxProfileBytes)
        return nullptr;
    const FileKey key(quint64(info.st_dev), quint64(info.st_ino));
    if (seen) {
        if (seen->contains(key))
            return nullptr;
        seen->insert(key);
    }

    ListCache& cache = listCache();
    auto known = cache.files.find(key);
    QByteArray header;
    if (known == cache.files.end() || !known->sameFile(info)) {
        header = readHeader(fd);
        if (header.isEmpty())
            return nullptr;
        if (cache.files.size() >= kMaxKnownFiles)
            cache.files.clear();
        Known fresh;
        fresh.size = qint64(info.st_size);
        fresh.modifiedNs = Known::nanoseconds(info.st_mtim);
        fresh.changedNs = Known::nanoseconds(info.st_ctim);
        fresh.headerClass = be32(header.constData() + 12);
        fresh.headerSpace = be32(header.constData() + 16);
        known = cache.files.insert(key, fresh);
    }
    if (!admits(classes, known->headerClass) || !admits(spaces, known->headerSpace))
        return nullptr;

    if (!known->parsed) {
        if (!budget.take(known->size, path))
            return nullptr;
        if (header.isEmpty())
            header = readHeader(fd);
        if (header.isEmpty())
            return nullptr;
        if (::lseek(fd, kHeaderBytes, SEEK_SET) != kHeaderBytes)
            return nullptr;
        const QByteArray bytes = readWhole(fd, header, known->size);
        if (bytes.isEmpty())
            return nullptr; // not kept: a file being written may be whole next time
        ++cache.wholeReads;
        const Qv_ColorProfile_LCMS profile(bytes);
        known->parsed = true;
        known->valid = profile.isValid();
        if (known->valid) {
            known->profileClass = std::uint32_t(profile.profileClass());
            known->profileSpace = std::uint32_t(profile.dataColorSpace());
            known->description = profile.description();
            known->digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
        }
    }
    if (!known->valid || !admits(classes, known->profileClass) || !admits(spaces, known->profileSpace))
        return nullptr;
    return &*known;
}

struct Found
{
    QString path;
    QString name;
};

Found foundAt(const QString& path, const Known& known)
{
    return {path, known.description.isEmpty() ? QFileInfo(path).baseName() : known.description};
}
} // namespace

int Qv_ColorProfile::profileListReads()
{
    return listCache().wholeReads;
}

Qv_ColorProfileIF::ProfileList Qv_ColorProfile::getProfileList(const ProfileClassSet& classes,
                                                               const ColorSpaceSet& spaces,
                                                               const QStringList& extraFolders)
{
    const std::set<std::uint32_t> wantedClasses = iccProfileClasses(classes);
    const std::set<std::uint32_t> wantedSpaces = iccColorSpaces(spaces);

    // Folders in order of precedence; a profile already found (the same bytes, a link to the
    // same file or a copy) is not listed again from a later folder.
    QList<QPair<QString, bool>> folders; // (folder, with sub-folders)
    for (const QString& folder : Qv_ColorProfile_Linux::profileSearchFolders())
        folders.append({folder, true});
    for (const QString& folder : extraFolders) {
        if (!folder.isEmpty())
            folders.append({folder, false});
    }

    ListCache& cache = listCache();
    QMutexLocker lock(&cache.mutex);
    Walk walk;
    for (const auto& folder : qAsConst(folders))
        walk.roots.insert(QFileInfo(folder.first).canonicalFilePath());
    QSet<QByteArray> seen;
    QList<Found> accepted;
    for (const auto& folder : qAsConst(folders)) {
        QStringList candidates;
        collectCandidates(folder.first, 0, folder.second, walk, candidates);
        // Within a folder the first path in string order wins, so the choice does not depend on
        // the order the file system gives.
        std::sort(candidates.begin(), candidates.end());
        for (const QString& path : qAsConst(candidates)) {
            if (!walk.budget.timeLeft(path))
                break;
            const Known* known = lookAt(path, wantedClasses, wantedSpaces, walk.budget, &walk.seen);
            if (!known || seen.contains(known->digest))
                continue;
            seen.insert(known->digest);
            accepted.append(foundAt(path, *known));
        }
    }
    std::sort(accepted.begin(), accepted.end(), [](const Found& a, const Found& b) { return a.path < b.path; });

    // Ascending by name; among equal names the later (greater) path comes first.
    ProfileList result;
    for (const Found& entry : qAsConst(accepted)) {
        const auto at = std::find_if(result.begin(), result.end(),
                                     [&](const QPair<QString, QString>& r) { return !(r.first < entry.name); });
        result.insert(at, {entry.name, entry.path});
    }
    return result;
}

bool Qv_ColorProfile::getProfileListEntry(const QString& path, const ProfileClassSet& classes,
                                          const ColorSpaceSet& spaces, QPair<QString, QString>* entry)
{
    if (path.isEmpty())
        return false;
    ListCache& cache = listCache();
    QMutexLocker lock(&cache.mutex);
    Budget budget;
    const Known* known = lookAt(path, iccProfileClasses(classes), iccColorSpaces(spaces), budget, nullptr);
    if (!known)
        return false;
    if (entry) {
        const Found found = foundAt(path, *known);
        *entry = {found.name, found.path};
    }
    return true;
}
