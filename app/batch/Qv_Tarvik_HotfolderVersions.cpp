#include "app/batch/Qv_Tarvik_HotfolderVersions.h"

#include "app/batch/FileDigest.h"

#include "app/batch/Qv_Tarvik_HotfolderSource.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <linux/magic.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace Files = Qv_Tarvik_HotfolderFiles;
using Files::OwnStep;

namespace {

// The file systems on which a watch set here hears every writer of a file: local ones, written
// through this kernel alone. Writers on other machines (NFS, SMB, a cluster's), behind a FUSE
// daemon or beneath an overlay are heard by no local watch; there what the file holds decides.
constexpr unsigned long cHeardFileSystems[] = {
    EXT4_SUPER_MAGIC,     // ext2, ext3, ext4
    XFS_SUPER_MAGIC,      //
    BTRFS_SUPER_MAGIC,    //
    TMPFS_MAGIC,          //
    RAMFS_MAGIC,          //
    F2FS_SUPER_MAGIC,     //
    0x2FC12FC1,           // ZFS
    0xCA451A4E,           // bcachefs
    0x3153464A,           // JFS
    REISERFS_SUPER_MAGIC, //
    MSDOS_SUPER_MAGIC,    // FAT
    0x2011BAB0,           // exFAT
    0x7366746E,           // NTFS (ntfs3)
    0x482B,               // HFS+
};

bool isHeard(int fd)
{
    struct statfs fs;
    if (::fstatfs(fd, &fs) != 0)
        return false;
    const unsigned long type = static_cast<unsigned long>(fs.f_type);
    return std::find(std::begin(cHeardFileSystems), std::end(cHeardFileSystems), type) != std::end(cHeardFileSystems);
}

} // namespace

// What touched the file open as fd while it was watched: a rename gives the watch no event, a
// write (IN_MODIFY) or a change of the file's attributes (IN_ATTRIB: its times, its mode, its
// count of names, which a link and a removal change) does.
class Qv_Tarvik_HotfolderVersions::Watch
{
public:
    explicit Watch(int fd)
    {
        if (!isHeard(fd))
            return;
        m_watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        const QByteArray path = QFile::encodeName(Qv_Tarvik_HotfolderSource::descriptorPath(fd));
        if (m_watch >= 0 && ::inotify_add_watch(m_watch, path.constData(), IN_MODIFY | IN_ATTRIB) < 0) {
            ::close(m_watch);
            m_watch = -1;
        }
    }
    ~Watch()
    {
        if (m_watch >= 0)
            ::close(m_watch);
    }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
    // It can answer at all: it was set, on a file system whose every writer it hears (the user's
    // watches or instances may be used up).
    bool answers() const { return m_watch >= 0; }
    // It was set and heard nothing at all (read once: what it heard is kept).
    bool quiet()
    {
        hear();
        return m_watch >= 0 && !m_heard;
    }
    // It was set and heard no write: whatever it heard changed the file's attributes alone.
    bool heardNoWrite() { return m_watch >= 0 && writes() == 0; }
    // How many writes it heard since it was set. The kernel queues a write's event before the
    // write returns: a write that ended before this was asked is counted.
    quint64 writes()
    {
        hear();
        return m_writes;
    }

private:
    void hear()
    {
        alignas(inotify_event) char events[4096];
        for (ssize_t n; m_watch >= 0 && (n = ::read(m_watch, events, sizeof events)) > 0;)
            for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                m_heard |= event->mask;
                // Events dropped for a full queue may have been writes.
                if (event->mask & (IN_MODIFY | IN_Q_OVERFLOW))
                    ++m_writes;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
    }

    int m_watch = -1;
    quint32 m_heard = 0;
    quint64 m_writes = 0;
};

namespace {

struct FileNow
{
    bool read = false;
    qint64 size = -1, modified = 0, changed = 0;
    quint64 links = 0;
};

FileNow fileNow(int fd)
{
    FileNow now;
    struct stat st;
    if (fd >= 0 && ::fstat(fd, &st) == 0) {
        now.read = true;
        now.size = qint64(st.st_size);
        now.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        now.changed = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
        now.links = quint64(st.st_nlink);
    }
    return now;
}

bool sameContent(const Qv_Tarvik_HotfolderVersions::Version& v, const FileNow& now)
{
    return now.read && now.size == v.size && now.modified == v.modified;
}

std::shared_ptr<const int> heldDescriptor(int fd)
{
    return std::shared_ptr<const int>(new int(fd), [](const int* held) {
        ::close(*held);
        delete held;
    });
}

// A new file without a name in the run's own temporary folder (local storage, never the share the
// file came from), open for reading and writing; -1 with errno where none can be made.
int unnamedFile()
{
    const QByteArray folder = QFile::encodeName(QDir::tempPath());
    int fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return fd;
    // A file system without unnamed files: a private name, gone at once.
    QByteArray name = folder + "/.tarvik-snapshot-XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0 && ::unlink(name.constData()) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// What the machine holds in memory, and has at hand now (MemAvailable); 0 where it cannot tell.
quint64 memoryBytes(bool available)
{
    if (!available) {
        const long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGESIZE);
        return pages > 0 && page > 0 ? quint64(pages) * quint64(page) : 0;
    }
    FILE* info = std::fopen("/proc/meminfo", "re");
    if (!info)
        return 0;
    char line[256];
    unsigned long long kib = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, info))
        found = std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1;
    std::fclose(info);
    return found ? quint64(kib) * 1024 : 0;
}

// A new file in memory of `size` bytes, its room taken at once, where it is a small share of the
// machine's memory and of what is at hand: no disk writes its bytes back while the result is
// synced. -1 where it is larger or none can be made.
int inMemoryFile(qint64 size)
{
    const quint64 most = std::min({quint64(1) << 30, memoryBytes(false) / 8, memoryBytes(true) / 4});
    if (size < 0 || quint64(size) > most)
        return -1;
    const int fd = ::memfd_create("tarvik-snapshot", MFD_CLOEXEC);
    if (fd >= 0 && size > 0 && ::fallocate(fd, 0, 0, off_t(size)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

void Qv_Tarvik_HotfolderVersions::take(int fd)
{
    // Set before the file is looked at: every write after that look is heard.
    Version v;
    v.watch = std::make_shared<Watch>(fd);
    const FileNow now = fileNow(fd);
    v.fd = fd;
    v.size = now.size;
    v.modified = now.modified;
    v.changed = now.changed;
    v.links = now.links;
    // Where no watch answers, what it holds is all that tells a later version from it, and a
    // change undone while it was converted would leave no trace: it is read once, into a snapshot
    // that is what gets converted, and its digest taken of the same bytes.
    if (!watchAnswers(v))
        noteSnapshot(v);
    m_versions.push_back(v);
}

void Qv_Tarvik_HotfolderVersions::noteSnapshot(Version& v) const
{
    if (!isIntact(v))
        return;
    int made = inMemoryFile(v.size);
    if (made < 0)
        made = unnamedFile();
    if (made < 0) {
        v.snapshotError = errno ? errno : EIO;
        return;
    }
    const std::shared_ptr<const int> snapshot = heldDescriptor(made);
    // Its room first: a local disk too full for it says so before the file is read at all.
    if (v.size > 0 && ::fallocate(made, 0, 0, off_t(v.size)) != 0 && errno != EOPNOTSUPP) {
        v.snapshotError = errno;
        return;
    }
    int error = 0;
    const QByteArray digest = FileDigest::partsCopied(v.fd, made, m_cancelled, &error);
    v.snapshotError = digest.isEmpty() ? error : 0;
    // Written to while it was read, what was read is of no one version.
    if (digest.isEmpty() || !isIntact(v))
        return;
    v.digest = digest;
    v.snapshot = snapshot;
}

int Qv_Tarvik_HotfolderVersions::toRead(int fd, int* error) const
{
    const Version* v = find(fd);
    if (!v || watchAnswers(*v))
        return fd;
    if (error)
        *error = v->snapshotError;
    return v->snapshot ? *v->snapshot : -1;
}

const Qv_Tarvik_HotfolderVersions::Version* Qv_Tarvik_HotfolderVersions::find(int fd) const
{
    for (const Version& v : m_versions)
        if (v.fd == fd)
            return &v;
    return nullptr;
}

Qv_Tarvik_HotfolderVersions::Version* Qv_Tarvik_HotfolderVersions::versionOf(int fd)
{
    for (Version& v : m_versions)
        if (v.fd == fd)
            return &v;
    return nullptr;
}

bool Qv_Tarvik_HotfolderVersions::watchAnswers(const Version& v)
{
    return v.watch && v.watch->answers();
}

bool Qv_Tarvik_HotfolderVersions::isWatched(int fd) const
{
    const Version* v = find(fd);
    return v && watchAnswers(*v);
}

bool Qv_Tarvik_HotfolderVersions::watchAnswersFor(int fd)
{
    return Watch(fd).answers();
}

bool Qv_Tarvik_HotfolderVersions::heardWrite(const Version& v)
{
    return watchAnswers(v) && v.watch->writes() != v.writesJudged;
}

bool Qv_Tarvik_HotfolderVersions::isIntact(const Version& v)
{
    // Where times tick coarsely, a write in the tick of the last change that counts leaves every
    // time as it was: a write heard outweighs them.
    const FileNow now = fileNow(v.fd);
    return !v.other && sameContent(v, now) && now.changed == v.changed && now.links == v.links && !heardWrite(v);
}

bool Qv_Tarvik_HotfolderVersions::noteDigest(Version& v) const
{
    if (!v.digest.isEmpty() || v.copy)
        return true;
    return noteOwnDigest(v);
}

bool Qv_Tarvik_HotfolderVersions::noteOwnDigest(Version& v) const
{
    if (!v.digest.isEmpty())
        return true;
    if (!isIntact(v))
        return false;
    const QByteArray digest = FileDigest::parts(v.fd, m_cancelled);
    // Written to while it was read, what was read is of no one version.
    if (digest.isEmpty() || !isIntact(v))
        return false;
    v.digest = digest;
    return true;
}

bool Qv_Tarvik_HotfolderVersions::holdsTheSame(Version& v) const
{
    const FileNow before = fileNow(v.fd);
    if (v.other || (v.digest.isEmpty() && !v.copy) || !sameContent(v, before))
        return false;
    // A write while it is compared may fall behind the comparison's reach yet leave the times as
    // they were: only a comparison the watch heard no write during proves anything.
    const bool watched = watchAnswers(v);
    const quint64 writesBefore = watched ? v.watch->writes() : 0;
    // Across file systems its copy holds the version taken, where no watch answers its snapshot
    // does: compared byte for byte, which costs less than a digest of either. Either comparison
    // reads only as far as the first difference.
    const std::shared_ptr<const int>& held = v.copy ? v.copy : v.snapshot;
    const bool same = held ? FileDigest::sameBytes(v.fd, *held, m_cancelled)
                           : FileDigest::holdsParts(v.fd, v.digest, m_cancelled);
    // A read given up says nothing of what the file holds: it is not shown to be the version.
    if (!same && m_cancelled && m_cancelled())
        return false;
    const FileNow after = fileNow(v.fd);
    // Another version stays another: it is not read again at each question.
    if (!same && after.changed == before.changed)
        v.other = true;
    if (!same || !sameContent(v, after) || after.changed != before.changed ||
        (watched && v.watch->writes() != writesBefore))
        return false;
    v.changed = after.changed;
    v.links = after.links;
    // The writes heard before it are judged: the file holds the version taken all the same.
    v.writesJudged = writesBefore;
    return true;
}

bool Qv_Tarvik_HotfolderVersions::unchanged(int fd)
{
    return std::all_of(m_versions.begin(), m_versions.end(), [this, fd](Version& v) {
        if (fd >= 0 && v.fd != fd)
            return true;
        // Where no watch answers, equal times tell nothing: a write within their tick, or one
        // that set them back, leaves them as they were.
        return watchAnswers(v) ? showsNoChange(v) : !v.other && sameContent(v, fileNow(v.fd)) && holdsTheSame(v);
    });
}

bool Qv_Tarvik_HotfolderVersions::unchangedToFile(int fd)
{
    Version* v = versionOf(fd);
    if (!v || watchAnswers(*v))
        return unchanged(fd);
    if (v->shownToFile)
        return showsNoChange(*v);
    v->shownToFile = unchanged(fd);
    return v->shownToFile;
}

bool Qv_Tarvik_HotfolderVersions::holds(int fd, const QByteArray& digest)
{
    return !digest.isEmpty() && digestOf(fd) == digest;
}

QByteArray Qv_Tarvik_HotfolderVersions::digestOf(int fd)
{
    Version* v = versionOf(fd);
    return v && noteOwnDigest(*v) ? v->digest : QByteArray();
}

bool Qv_Tarvik_HotfolderVersions::showsNoChange(int fd)
{
    return std::all_of(m_versions.begin(), m_versions.end(), [this, fd](Version& v) {
        return (fd >= 0 && v.fd != fd) || showsNoChange(v);
    });
}

bool Qv_Tarvik_HotfolderVersions::showsNoChange(Version& v) const
{
    const FileNow now = fileNow(v.fd);
    if (v.other || !sameContent(v, now))
        return false;
    // Equal times prove nothing where a watch heard a write: times tick coarsely (every few
    // milliseconds), and a write in the tick of the file's take or of the move's last rename
    // leaves size and times as they were recorded. The watch is asked before the clock.
    const bool heard = heardWrite(v);
    if (now.changed == v.changed && !heard)
        return true;
    // Only its change time moved (its attributes or its count of names changed, or a writer
    // kept its times): what it holds decides, whatever its count of names, which proves nothing
    // of that (a backup's hard-link snapshot adds a name to a file its client rewrites in place).
    // A watch that hears every writer and heard no write since the file was taken tells it
    // unchanged; else what it held, where that was taken.
    if (!heard && watchAnswers(v)) {
        v.changed = now.changed;
        v.links = now.links;
        return true;
    }
    return holdsTheSame(v);
}

int Qv_Tarvik_HotfolderVersions::shrunk() const
{
    for (std::size_t i = 0; i < m_versions.size(); ++i)
        if (fileNow(m_versions[i].fd).size < m_versions[i].size)
            return int(i);
    return -1;
}

std::function<void(OwnStep)> Qv_Tarvik_HotfolderVersions::ownChangeOf(int fd)
{
    // A change of the move's own counts for the file's change time only where nothing else
    // changed the file before it, nor while it ran: a second conversion is better than a version
    // lost.
    struct Watched
    {
        bool intact = false;
        FileNow before;
        std::unique_ptr<Watch> watch;
    };
    const auto watched = std::make_shared<Watched>();
    return [this, fd, watched](OwnStep step) {
        Version* v = versionOf(fd);
        if (!v)
            return;
        switch (step) {
        case OwnStep::Before:
            watched->watch.reset(new Watch(fd));
            watched->before = fileNow(fd);
            watched->intact = isIntact(*v);
            // Where this watch cannot answer, what the file holds is read while the watch set as
            // it was taken shows it still as taken. Where that one cannot answer either, it was
            // read as it was taken, and nothing read later could be shown to be that version.
            if (watched->intact && !watched->watch->answers() && watchAnswers(*v))
                watched->intact = noteDigest(*v);
            break;
        case OwnStep::After: {
            // A change that did not reach the file (the name it took led to another file, which
            // the move gave back) leaves it as it was.
            const FileNow now = fileNow(fd);
            const FileNow& before = watched->before;
            const bool answers = watched->watch && watched->watch->answers();
            const bool quiet = answers && watched->watch->quiet();
            const bool untouched = now.read && now.size == before.size && now.modified == before.modified &&
                                   now.changed == before.changed && now.links == before.links;
            if (!watchAnswers(*v)) {
                // Its change time and count of names decide nothing where no watch answers: every
                // later question reads what it holds.
                v->changed = now.changed;
                v->links = now.links;
            } else if (untouched && (!answers || quiet)) {
                // As it was.
            } else if (!watched->intact) {
                v->other = true;
            } else if (answers && watched->watch->heardNoWrite()) {
                // Only attributes changed: the count of names the move's own link and removal
                // change (a mount without rename flags, the removal after a copy), or a writer's
                // times or mode, which the comparison of sizes and times answers. What the file
                // holds changes by a write alone (a shared mapping aside, which nothing sees).
                v->changed = now.changed;
                v->links = now.links;
            } else if (!holdsTheSame(*v)) {
                v->other = true;
            }
            watched->watch.reset();
            break;
        }
        }
    };
}

std::function<void(int copy, const QByteArray& written)> Qv_Tarvik_HotfolderVersions::copiedOf(int fd)
{
    return [this, fd](int copy, const QByteArray& written) {
        Version* v = versionOf(fd);
        if (!v)
            return;
        // Where no watch answers, the copy is of the version converted only where the bytes
        // written to it hold that version's digest, whatever the file holds now (a change undone
        // while it was copied leaves the file as taken, and the copy of neither): else it goes,
        // and the file counts as another version, to be converted again.
        if (!watchAnswers(*v)) {
            if (written.isEmpty() || written != v->digest) {
                v->other = true;
                return;
            }
        } else if (!isIntact(*v)) {
            // With a watch, what was copied is the version taken where the file stayed as taken
            // meanwhile.
            return;
        }
        const int kept = ::fcntl(copy, F_DUPFD_CLOEXEC, 0);
        if (kept >= 0)
            v->copy = heldDescriptor(kept);
    };
}
