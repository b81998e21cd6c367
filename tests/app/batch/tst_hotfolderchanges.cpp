// A source written to while a hot folder converts it (a client sends a picture again under the
// same name, and its copy rewrites the same file): nothing of the mix is put in place or
// reported as converted, and the file stays to be converted again once it has settled, so that
// what lies in the done folder is always a version that was converted.
#include "../../image/BinaryFixtures.h"
#include "../../image/TestTiff.h"
#include "../FreshHome.h"
#include "DirectoryFirstTiff.h"
#include "FilesOnDisk.h"
#include "HotfolderFolders.h"
#include "HotfolderRun.h"
#include "ShadeVersions.h"
#include "app/batch/Qv_Tarvik_HotfolderWorker.h"
#include "app/core/Qv_Tarvik_ImageParameter.h"
#include "tests/support/CutWhileRead.h"
#include "tests/support/HeldFileTimes.h"
#include "tests/support/WorkDeadline.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <cerrno>
#include <cstdint>

#include <dlfcn.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/vfs.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

static FreshHome freshHome;

// The moments of a move out that no hook of the worker's reaches: the rename that takes the
// source's name into its private folder, the rename from there into the done folder (a slow disk
// leaves the client time there), the sync of its copy on another file system before that copy's
// rename, the moment that copy has its name, and the source's removal from its private folder
// (across file systems, or where a rename is made of a link and a removal). A test sets `act` to
// run once, in the mover's thread, there (just before the call), where the call concerns the
// folder `moveTo` names (the private folder, for the take and the removal).
//
// A file's take looks at its file system (fstatfs) just before its first read: FirstLook acts
// there, once, where the file lies in the folder `moveTo` names.
//
// A test may also make the mount refuse rename flags (renameat2 answers EINVAL for any flag, as
// NFS, 9p and FUSE mounts without them do), leave the program without inotify (the user's
// watches or instances used up), or have every file system say it is NFS (a share whose other
// machines no local watch hears, and whose files show no holes).
namespace LastMoments {
enum class At { Nowhere, Take, Rename, Sync, Placed, Removal, FirstLook };
inline std::atomic<At> at{At::Nowhere};
inline std::string moveTo;
inline std::function<void()> act;
inline std::atomic<bool> refuseRenameFlags{false};
inline std::atomic<bool> noWatches{false};
inline std::atomic<bool> network{false};
// No file in memory can be made (memory short), and how many were.
inline std::atomic<bool> noMemoryFiles{false};
inline std::atomic<int> memoryFiles{0};

// The path, its folder resolved (the worker names files under /proc/self/fd/N/).
inline std::string pathOf(int folder, const char* name)
{
    char link[PATH_MAX];
    const std::string from = folder == AT_FDCWD ? "/proc/self/cwd" : "/proc/self/fd/" + std::to_string(folder);
    const ssize_t n = ::readlink(from.c_str(), link, sizeof link - 1);
    const std::string base = n > 0 ? std::string(link, std::size_t(n)) : std::string();
    std::string whole = !name ? base : name[0] == '/' ? std::string(name) : base + '/' + name;
    const std::size_t slash = whole.rfind('/');
    char real[PATH_MAX];
    if (name && slash != std::string::npos && ::realpath(whole.substr(0, slash).c_str(), real))
        whole = std::string(real) + whole.substr(slash);
    return whole;
}

inline bool inMoveTo(const std::string& path)
{
    return path.compare(0, moveTo.size() + 1, moveTo + '/') == 0;
}

inline bool isTemporary(const std::string& path)
{
    return path.size() > 11 && path.compare(path.size() - 11, 11, ".tarvik-tmp") == 0;
}

inline bool inTaken(const std::string& path)
{
    return path.find(".tarvik-take/") != std::string::npos;
}

// A file the program hides (its notes, its temporary files) rather than a source.
inline bool isHidden(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash != std::string::npos && slash + 1 < path.size() && path[slash + 1] == '.';
}

inline void actOnce(At now, bool concerned)
{
    if (concerned && at.load() == now && at.exchange(At::Nowhere) == now && act)
        act();
}
} // namespace LastMoments

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) noexcept
{
    using Rename = int (*)(int, const char*, int, const char*, unsigned int);
    static const Rename real = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "renameat2"));
    using namespace LastMoments;
    const LastMoments::At now = at.load();
    const bool concerned = now != At::Nowhere && inMoveTo(pathOf(toFolder, to));
    if (now == At::Rename)
        actOnce(At::Rename, concerned && inTaken(pathOf(fromFolder, from)));
    if (now == At::Take)
        actOnce(At::Take, inTaken(pathOf(toFolder, to)) && !inTaken(pathOf(fromFolder, from)));
    const bool placing = now == At::Placed && concerned && isTemporary(pathOf(fromFolder, from));
    if (flags != 0 && refuseRenameFlags.load()) {
        errno = EINVAL;
        return -1;
    }
    const int result = real(fromFolder, from, toFolder, to, flags);
    if (result == 0)
        actOnce(At::Placed, placing);
    return result;
}

extern "C" int fsync(int fd)
{
    using Sync = int (*)(int);
    static const Sync real = reinterpret_cast<Sync>(::dlsym(RTLD_NEXT, "fsync"));
    using namespace LastMoments;
    if (at.load() == At::Sync) {
        const std::string path = pathOf(fd, nullptr);
        actOnce(At::Sync, inMoveTo(path) && isTemporary(path));
    }
    return real(fd);
}

extern "C" int unlinkat(int folder, const char* name, int flags) noexcept
{
    using Unlink = int (*)(int, const char*, int);
    static const Unlink real = reinterpret_cast<Unlink>(::dlsym(RTLD_NEXT, "unlinkat"));
    using namespace LastMoments;
    if (at.load() == At::Removal && flags == 0) {
        const std::string path = pathOf(folder, name);
        actOnce(At::Removal, inTaken(path) && !isHidden(path));
    }
    return real(folder, name, flags);
}

extern "C" int fstatfs(int fd, struct statfs* fs) noexcept
{
    using Stat = int (*)(int, struct statfs*);
    static const Stat real = reinterpret_cast<Stat>(::dlsym(RTLD_NEXT, "fstatfs"));
    using namespace LastMoments;
    if (at.load() == At::FirstLook)
        actOnce(At::FirstLook, inMoveTo(pathOf(fd, nullptr)));
    const int result = real(fd, fs);
    if (result == 0 && LastMoments::network.load())
        fs->f_type = NFS_SUPER_MAGIC;
    return result;
}

extern "C" off_t lseek(int fd, off_t offset, int whence) noexcept
{
    using Seek = off_t (*)(int, off_t, int);
    static const Seek real = reinterpret_cast<Seek>(::dlsym(RTLD_NEXT, "lseek"));
    if (whence != SEEK_HOLE || !LastMoments::network.load())
        return real(fd, offset, whence);
    // A share answers its file's end, whatever was written of it.
    const off_t end = real(fd, 0, SEEK_END);
    if (end >= 0 && offset >= end) {
        errno = ENXIO;
        return -1;
    }
    return end;
}

extern "C" int memfd_create(const char* name, unsigned int flags) noexcept
{
    using Create = int (*)(const char*, unsigned int);
    static const Create real = reinterpret_cast<Create>(::dlsym(RTLD_NEXT, "memfd_create"));
    if (LastMoments::noMemoryFiles.load()) {
        errno = ENOMEM;
        return -1;
    }
    const int fd = real(name, flags);
    if (fd >= 0)
        ++LastMoments::memoryFiles;
    return fd;
}

extern "C" int inotify_init1(int flags) noexcept
{
    using Init = int (*)(int);
    static const Init real = reinterpret_cast<Init>(::dlsym(RTLD_NEXT, "inotify_init1"));
    if (LastMoments::noWatches.load()) {
        errno = EMFILE;
        return -1;
    }
    return real(flags);
}

extern "C" int inotify_add_watch(int watch, const char* path, uint32_t mask) noexcept
{
    using Add = int (*)(int, const char*, uint32_t);
    static const Add real = reinterpret_cast<Add>(::dlsym(RTLD_NEXT, "inotify_add_watch"));
    if (LastMoments::noWatches.load()) {
        errno = ENOSPC;
        return -1;
    }
    return real(watch, path, mask);
}

using P = Qv_Tarvik_ImageParameter;

namespace {

// What the input folder's file system lacks for the length of a test: "" nothing, "watch" an
// inotify watch (the user's are used up), "network" a watch that hears every writer (an NFS
// share).
struct Lacking
{
    explicit Lacking(const QString& lacks)
    {
        LastMoments::noWatches = lacks == "watch";
        LastMoments::network = lacks == "network";
    }
    ~Lacking()
    {
        LastMoments::noWatches = false;
        LastMoments::network = false;
    }
    Lacking(const Lacking&) = delete;
    Lacking& operator=(const Lacking&) = delete;
};

// Appends a byte to the file at path (cut: cuts it to `size` bytes instead) and sets its
// modification time back, as a client that changes a file and keeps its times does.
bool changeKeepingTimes(const QString& path, bool cut = false, qint64 size = 0)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat before;
    if (::stat(name.constData(), &before) != 0)
        return false;
    bool changed = false;
    if (cut) {
        changed = ::truncate(name.constData(), off_t(size)) == 0;
    } else {
        const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        changed = fd >= 0 && ::write(fd, "x", 1) == 1;
        if (fd >= 0)
            ::close(fd);
    }
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    return changed && ::utimensat(AT_FDCWD, name.constData(), times, 0) == 0;
}

// What a result holds: "dark" or "bright" where every sample of it is that of its first pixel,
// "mixed" where they differ, "unreadable" where it is no TIFF.
QString resultShade(const QString& path)
{
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif)
        return QStringLiteral("unreadable");
    const auto closed = qScopeGuard([tif] { TIFFClose(tif); });
    quint32 height = 0;
    quint16 bits = 0;
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    std::vector<unsigned char> row(size_t(TIFFScanlineSize(tif)));
    std::vector<unsigned char> first;
    for (quint32 y = 0; y < height; ++y) {
        if (TIFFReadScanline(tif, row.data(), y) < 0)
            return QStringLiteral("unreadable");
        if (y == 0)
            first.assign(row.begin(), row.begin() + (bits / 8) * 3);
        for (size_t at = 0; at < row.size(); at += first.size())
            if (!std::equal(first.begin(), first.end(), row.begin() + long(at)))
                return QStringLiteral("mixed");
    }
    // The top byte of the first sample: the pictures are near black and near white.
    const unsigned char top = bits == 16 ? first.at(1) : first.at(0);
    return top >= 0x80 ? QStringLiteral("bright") : QStringLiteral("dark");
}

// Where the file `name` of the input folder lies now: under its name, or, while a move has taken
// it, in its private folder.
QString whereNow(const QString& input, const QString& name)
{
    for (const QString& own : QDir(input).entryList({"*.tarvik-take"}, QDir::Dirs | QDir::Hidden))
        if (QFileInfo::exists(input + "/" + own + "/" + name))
            return input + "/" + own + "/" + name;
    return input + "/" + name;
}

// The shades of every result in the processed folder, by name.
QStringList resultShades(const Folders& f)
{
    QStringList shades;
    for (const QString& name : f.files(f.processed))
        shades << name + ": " + resultShade(f.processed + "/" + name);
    return shades;
}

} // namespace

class TestHotfolderChanges : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void rewrittenWhileConverted_data();
    void rewrittenWhileConverted();
    void rewrittenInOneTick_data();
    void rewrittenInOneTick();
    void pairCutWhileRead_data();
    void pairCutWhileRead();
    void heldFileReplaced_data();
    void heldFileReplaced();
    void filledInPlace_data();
    void filledInPlace();
    void resentAsMovedCountsOnce_data();
    void resentAsMovedCountsOnce();
    void shareSaysHowFilesAreJudged_data();
    void shareSaysHowFilesAreJudged();
    void changedAndBack_data();
    void changedAndBack();
    void bytesReadFromSource_data();
    void bytesReadFromSource();
    void nameTakenAgain();
    void noSnapshot_data();
    void noSnapshot();

private:
    // The rows of rewrittenWhileConverted() and rewrittenInOneTick(): with oneTick, the source's
    // times are held still from before it comes, as a file system whose times tick coarsely
    // leaves them through changes within one tick.
    void rewriteWhileConverted(bool oneTick);

    // Sets what the input folder lacks for a test ("watch", "network" or nothing), as
    // rewriteWhileConverted's rows do, until the guard it gives goes.
    static auto lacking(const QString& lacks)
    {
        LastMoments::noWatches = lacks == "watch";
        LastMoments::network = lacks == "network";
        return qScopeGuard([] {
            LastMoments::noWatches = false;
            LastMoments::network = false;
        });
    }

    QTemporaryDir m_dir;
    // A folder on another file system than m_dir; empty when none could be had.
    QString m_elsewhere;
    std::unique_ptr<QTemporaryDir> m_shm;
    P m_parameter;
    // The picture first sent, and the one sent again under its name: of one size, one near black
    // and one near white, each of many strips.
    QByteArray m_dark, m_bright;
    // The bright picture as a TIFF of 8 bits a sample whose directory comes before its rows.
    QByteArray m_brightFirst;
    // Where the strips of both end: the directory after them is read before any of them.
    qint64 m_pixelsEnd = 0;
    std::atomic<qint64> m_now{1000};
};

void TestHotfolderChanges::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString srgb = srgbWorkWithoutPrograms(m_dir, m_parameter);
    QVERIFY(!srgb.isEmpty());
    TestTiff t;
    t.width = 64;
    t.height = 200;
    t.bps = 16;
    t.rowsPerStrip = 4;
    t.icc = readFile(srgb);
    QVERIFY(!t.icc.isEmpty());
    QVERIFY(writeShades(t, m_dir.filePath("shade.tif"), m_dark, m_bright));
    QCOMPARE(m_dark.size(), m_bright.size());
    m_pixelsEnd = 8 + qint64(t.rowBytes() * t.height);
    QVERIFY(m_pixelsEnd < m_dark.size());
    m_brightFirst = directoryFirstTiff(int(t.width), int(t.height), QByteArray(int(t.width * t.height * 3), '\xF0'), t.icc);
    m_shm.reset(new QTemporaryDir(QStringLiteral("/dev/shm/tarvik-changes-XXXXXX")));
    if (m_shm->isValid() && deviceOf(m_shm->path()) != deviceOf(m_dir.path()))
        m_elsewhere = m_shm->path();
}

void TestHotfolderChanges::cleanupTestCase()
{
    CutWhileRead::disarm();
}

void TestHotfolderChanges::rewrittenWhileConverted_data()
{
    // When it is written over: "read", once the read passed the middle of its rows; "placing",
    // once its result is synced, right before the result takes its name; "move", as it is moved
    // out; "taken", once its name was taken into its private folder; "rename", as it is renamed
    // into the done folder; "sync", as its copy onto another file system is synced; "placed", once
    // that copy has its name, before the source is removed.
    QTest::addColumn<QString>("when");
    QTest::addColumn<bool>("truncated");     // the rewrite cuts the file first, as cp over it does
    QTest::addColumn<bool>("timesKept");     // the writer sets the modification time back
    QTest::addColumn<bool>("doneElsewhere"); // the done folder lies on another file system
    QTest::addColumn<bool>("exiftool");      // exiftool's metadata go into the result (spliced)
    QTest::addColumn<QStringList>("results");
    // What the input folder's file system lacks: "" nothing, "flags" rename flags (a rename is a
    // link and a removal there), "watch" an inotify watch (the user's are used up), "network" a
    // watch that hears every writer (an NFS share).
    QTest::addColumn<QString>("lacks");
    // A name the writer gives the file, or takes from it, as it writes it over (a backup's
    // hard-link snapshot): "added", "removed", or nothing.
    QTest::addColumn<QString>("names");
    const QStringList bright{"shade.tif: bright"};
    // A result put in place before the source changed is of the whole of the version taken.
    const QStringList both{"shade.tif: dark", "shade_1.tif: bright"};
    QTest::newRow("cp over it while read") << "read" << true << false << false << false << bright << QString() << QString();
    QTest::newRow("written over in place while read, times set back")
        << "read" << false << true << false << false << bright << QString() << QString();
    QTest::newRow("cp over it while read, done elsewhere") << "read" << true << false << true << false << bright << QString() << QString();
    // The sync of a large result on a slow disk leaves the client time to send it again.
    QTest::newRow("cp over it as its result takes its name") << "placing" << true << false << false << false << bright << QString() << QString();
    QTest::newRow("written over in place as its result takes its name, times set back")
        << "placing" << false << true << false << false << bright << QString() << QString();
    QTest::newRow("cp over it as its result with metadata takes its name")
        << "placing" << true << false << false << true << bright << QString() << QString();
    QTest::newRow("written over as it is moved out") << "move" << false << true << false << false << both << QString() << QString();
    QTest::newRow("written over as it is moved out, done elsewhere")
        << "move" << false << true << true << false << both << QString() << QString();
    // Written over after it was taken, up to the last step of its move: it comes back and is
    // converted again, and only the new version goes to the done folder.
    QTest::newRow("written over after it was taken, times set back")
        << "taken" << false << true << false << false << both << QString() << QString();
    QTest::newRow("cp over it after it was taken, done elsewhere") << "taken" << true << false << true << false << both << QString() << QString();
    QTest::newRow("written over after it was taken, times set back, done elsewhere")
        << "taken" << false << true << true << false << both << QString() << QString();
    QTest::newRow("written over as it is renamed into done") << "rename" << false << false << false << false << both << QString() << QString();
    QTest::newRow("written over as it is renamed into done, times set back")
        << "rename" << false << true << false << false << both << QString() << QString();
    QTest::newRow("cp over it as its copy is synced, done elsewhere") << "sync" << true << false << true << false << both << QString() << QString();
    QTest::newRow("written over as its copy is synced, times set back, done elsewhere")
        << "sync" << false << true << true << false << both << QString() << QString();
    QTest::newRow("written over once its copy stands, times set back, done elsewhere")
        << "placed" << false << true << true << false << both << QString() << QString();
    // Written over in the instant of the move's own renames or removal, wherever no watch can
    // tell that from the move's own change: the new version is converted, and done never holds
    // the old one or one unconverted; no version goes round without end.
    QTest::newRow("written over just before its removal, done elsewhere")
        << "removal" << false << false << true << false << both << QString() << QString();
    QTest::newRow("written over just before its removal, times set back, done elsewhere")
        << "removal" << false << true << true << false << both << QString() << QString();
    QTest::newRow("written over as its name is taken, times set back")
        << "take" << false << true << false << false << both << QString() << QString();
    for (const QString& lacks : {QStringLiteral("flags"), QStringLiteral("watch"), QStringLiteral("network")}) {
        const QString without = lacks == "flags"   ? QStringLiteral(", without rename flags")
                                : lacks == "watch" ? QStringLiteral(", without a watch")
                                                   : QStringLiteral(", on a network share");
        const auto row = [&](const char* name) -> QTestData& {
            return QTest::newRow(qPrintable(QString::fromLatin1(name) + without));
        };
        row("converted once, not again and again") << "none" << false << false << false << false
                                                   << QStringList{"shade.tif: dark"} << lacks << QString();
        row("converted once, not again and again, done elsewhere")
            << "none" << false << false << true << false << QStringList{"shade.tif: dark"} << lacks << QString();
        for (const bool kept : {false, true}) {
            const char* times = kept ? ", times set back" : "";
            row(qPrintable(QStringLiteral("written over as its name is taken%1").arg(times)))
                << "take" << false << kept << false << false << both << lacks << QString();
            // Its times set back in the instant of its last rename, where no watch answers: the
            // window left (nothing reads it after that rename).
            row(qPrintable(QStringLiteral("written over as it is renamed into done%1").arg(times)))
                << "rename" << false << kept << false << false
                << (kept && lacks != "flags" ? QStringList{"shade.tif: dark"} : both) << lacks << QString();
            row(qPrintable(QStringLiteral("written over as its name is taken%1, done elsewhere").arg(times)))
                << "take" << false << kept << true << false << both << lacks << QString();
            row(qPrintable(QStringLiteral("written over as its copy is synced%1, done elsewhere").arg(times)))
                << "sync" << false << kept << true << false << both << lacks << QString();
            // The same in the instant of its removal from its private folder, across file systems.
            row(qPrintable(QStringLiteral("written over just before its removal%1, done elsewhere").arg(times)))
                << "removal" << false << kept << true << false
                << (kept && lacks != "flags" ? QStringList{"shade.tif: dark"} : both) << lacks << QString();
        }
    }
    // Its count of names changed with the rewrite proves nothing of what it holds: no result of the
    // version taken, nor of neither, is placed.
    for (const QString& names : {QStringLiteral("added"), QStringLiteral("removed")}) {
        QTest::newRow(qPrintable("written over in place while read, times set back, a name " + names))
            << "read" << false << true << false << false << bright << QString() << names;
        QTest::newRow(qPrintable("written over in place as its result takes its name, times set back, a name " + names))
            << "placing" << false << true << false << false << bright << QString() << names;
        QTest::newRow(qPrintable("written over in place while read, times set back, a name " + names + ", on a network share"))
            << "read" << false << true << false << false << bright << QStringLiteral("network") << names;
    }
    // A rename made of a link and a removal removes the file's name in its private folder once it
    // stands in done.
    QTest::newRow("written over just before its private name's removal, times set back, without rename flags")
        << "removal" << false << true << false << false << both << QStringLiteral("flags") << QString();
}

void TestHotfolderChanges::rewrittenWhileConverted()
{
    rewriteWhileConverted(false);
}

void TestHotfolderChanges::rewrittenInOneTick_data()
{
    // As rewrittenWhileConverted_data(); the source's size, modification and change times stay as
    // they were when it came, whatever is done to it: every write falls in the tick of its take
    // or of the move's last own change of it, which only a watch hears. Where no watch answers
    // (the user's are used up, or a share whose other writers no local watch hears), only what
    // the file holds tells.
    QTest::addColumn<QString>("when");
    QTest::addColumn<bool>("truncated");
    QTest::addColumn<bool>("timesKept");
    QTest::addColumn<bool>("doneElsewhere");
    QTest::addColumn<bool>("exiftool");
    QTest::addColumn<QStringList>("results");
    QTest::addColumn<QString>("lacks");
    QTest::addColumn<QString>("names");
    const QStringList bright{"shade.tif: bright"};
    const QStringList both{"shade.tif: dark", "shade_1.tif: bright"};
    for (const QString& lacks : {QString(), QStringLiteral("watch"), QStringLiteral("network")}) {
        const QString without = lacks == "watch"     ? QStringLiteral(", without a watch")
                                : lacks == "network" ? QStringLiteral(", on a network share")
                                                     : QString();
        for (const bool elsewhere : {false, true}) {
            const QString where = (elsewhere ? QStringLiteral(", done elsewhere") : QString()) + without;
            const auto row = [&where](const char* name) -> QTestData& {
                return QTest::newRow(qPrintable(QString::fromLatin1(name) + where));
            };
            row("converted once, not again and again")
                << "none" << false << false << elsewhere << false << QStringList{"shade.tif: dark"} << lacks << QString();
            row("cp over it while read") << "read" << true << false << elsewhere << false << bright << lacks << QString();
            row("written over in place while read")
                << "read" << false << false << elsewhere << false << bright << lacks << QString();
            row("written over as its result takes its name")
                << "placing" << false << false << elsewhere << false << bright << lacks << QString();
            row("written over as it is moved out") << "move" << false << false << elsewhere << false << both << lacks
                                                   << QString();
            row("written over as its name is taken")
                << "take" << false << false << elsewhere << false << both << lacks << QString();
            row("written over after it was taken")
                << "taken" << false << false << elsewhere << false << both << lacks << QString();
        }
        const auto row = [&without](const char* name) -> QTestData& {
            return QTest::newRow(qPrintable(QString::fromLatin1(name) + without));
        };
        // Where no watch answers, the window left (nothing reads it after that rename).
        row("written over as it is renamed into done")
            << "rename" << false << false << false << false
            << (lacks.isEmpty() ? both : QStringList{"shade.tif: dark"}) << lacks << QString();
        row("written over as its copy is synced, done elsewhere")
            << "sync" << false << false << true << false << both << lacks << QString();
        row("written over once its copy has its name, done elsewhere")
            << "placed" << false << false << true << false << both << lacks << QString();
        row("written over just before its removal, done elsewhere")
            << "removal" << false << false << true << false
            << (lacks.isEmpty() ? both : QStringList{"shade.tif: dark"}) << lacks << QString();
    }
    // A rename made of a link and a removal changes only the file's count of names.
    for (const char* when : {"none", "take", "rename", "removal"})
        QTest::newRow(qPrintable(QStringLiteral("%1, without rename flags").arg(QLatin1String(when))))
            << QString::fromLatin1(when) << false << false << false << false
            << (qstrcmp(when, "none") == 0 ? QStringList{"shade.tif: dark"} : both) << QStringLiteral("flags")
            << QString();
}

// A write counts, whatever the times say: heard by the watch, or, where none answers, found in what
// the file holds. No result of the version taken, nor of neither, is put in place or reported once
// the file was written to, and done never holds the new version unconverted.
void TestHotfolderChanges::rewrittenInOneTick()
{
    rewriteWhileConverted(true);
}

void TestHotfolderChanges::rewriteWhileConverted(bool oneTick)
{
    QFETCH(QString, when);
    QFETCH(bool, truncated);
    QFETCH(bool, timesKept);
    QFETCH(bool, doneElsewhere);
    QFETCH(bool, exiftool);
    QFETCH(QStringList, results);
    QFETCH(QString, lacks);
    QFETCH(QString, names);
    if (doneElsewhere && m_elsewhere.isEmpty())
        QSKIP("no folder on another file system");
    LastMoments::refuseRenameFlags = lacks == "flags";
    LastMoments::noWatches = lacks == "watch";
    LastMoments::network = lacks == "network";
    const auto lacking = qScopeGuard([] {
        LastMoments::refuseRenameFlags = false;
        LastMoments::noWatches = false;
        LastMoments::network = false;
    });
    Folders f;
    // exiftool alone on PATH for this row.
    const QByteArray path = qgetenv("PATH");
    const auto pathBack = qScopeGuard([path] { qputenv("PATH", path); });
    if (exiftool) {
        const QString found = QStandardPaths::findExecutable("exiftool", {"/usr/local/bin", "/usr/bin"});
        if (found.isEmpty())
            QSKIP("exiftool is not installed");
        QVERIFY(QDir().mkpath(f.dir.filePath("bin")));
        QVERIFY(QFile::link(found, f.dir.filePath("bin/exiftool")));
        qputenv("PATH", QFile::encodeName(f.dir.filePath("bin")));
    }
    QString done = f.done;
    std::unique_ptr<QTemporaryDir> other;
    if (doneElsewhere) {
        other.reset(new QTemporaryDir(m_elsewhere + "/done-XXXXXX"));
        QVERIFY(other->isValid());
        done = other->path();
    }
    const QString source = f.input + "/shade.tif";
    const auto disarmed = qScopeGuard([] { CutWhileRead::disarm(); });
    CutWhileRead::cut = false;
    QVERIFY(writeFile(f.dir.filePath("shade.tif"), m_dark));
    const auto released = qScopeGuard([] { HeldFileTimes::release(); });
    if (oneTick)
        QVERIFY(HeldFileTimes::hold(f.dir.filePath("shade.tif")));
    // The snapshot's name, outside the input folder.
    const QString snapshot = f.dir.filePath("snapshot.tif");
    if (names == "removed")
        QCOMPARE(::link(QFile::encodeName(f.dir.filePath("shade.tif")).constData(), QFile::encodeName(snapshot).constData()), 0);
    const auto renamed = [&f, names, snapshot] {
        if (names == "added")
            ::link(QFile::encodeName(whereNow(f.input, "shade.tif")).constData(), QFile::encodeName(snapshot).constData());
        else if (names == "removed")
            ::unlink(QFile::encodeName(snapshot).constData());
    };
    CutWhileRead::afterRewrite = renamed;
    const auto unhooked = qScopeGuard([] { CutWhileRead::afterRewrite = nullptr; });
    std::atomic<bool> rewritten{false};
    const QByteArray bright = m_bright;
    m_now = 1000;
    HotfolderRun run(m_parameter, f.input, f.processed, done, f.error,
                     [&](Qv_Tarvik_HotfolderWorker& worker) {
                         worker.setClock([this] { return m_now.load(); });
                         // Set up as a seam would be, and done at once, once.
                         const auto rewriteNow = [&, source, bright] {
                             if (!rewritten.exchange(true) &&
                                 CutWhileRead::armRewrite(whereNow(f.input, "shade.tif"), 0,
                                                          std::numeric_limits<qint64>::max(), bright, truncated,
                                                          timesKept)) {
                                 CutWhileRead::disarm();
                                 CutWhileRead::cut = CutWhileRead::rewrite();
                                 renamed();
                             }
                         };
                         if (when == "move")
                             worker.setBeforeMove([rewriteNow](const QString&) { rewriteNow(); });
                         if (when == "placing")
                             worker.setBeforePlacing(rewriteNow);
                         if (when == "taken")
                             worker.setAfterTaking([rewriteNow](const QString&) { rewriteNow(); });
                         const QHash<QString, LastMoments::At> moments{{"take", LastMoments::At::Take},
                                                                        {"rename", LastMoments::At::Rename},
                                                                        {"sync", LastMoments::At::Sync},
                                                                        {"placed", LastMoments::At::Placed},
                                                                        {"removal", LastMoments::At::Removal}};
                         if (moments.contains(when)) {
                             LastMoments::moveTo = QFileInfo(done).canonicalFilePath().toStdString();
                             LastMoments::act = rewriteNow;
                             LastMoments::at = moments.value(when);
                         }
                     });
    const auto quiet = qScopeGuard([] { LastMoments::at = LastMoments::At::Nowhere; });
    QVERIFY(QFile::rename(f.dir.filePath("shade.tif"), source));
    // Where no watch answers, the conversion reads a private snapshot of the file: its reads are
    // the conversion's.
    CutWhileRead::orSameSize = true;
    const auto bySize = qScopeGuard([] { CutWhileRead::orSameSize = false; });
    if (when == "read")
        QVERIFY(
            CutWhileRead::armRewrite(source, m_pixelsEnd / 2, m_pixelsEnd, m_bright, truncated, timesKept));
    // The version that was sent last is converted, and only it goes to the done folder.
    TARVIK_TRY_VERIFY(f.files(f.input).isEmpty() &&
                          QDir(done).entryList(QDir::Files) == QStringList{"shade.tif"} &&
                          f.files(f.processed).size() == results.size() && run.succeeded->size() == results.size(),
                      f.seen() + "; " + firstReason(*run.failed));
    QCOMPARE(resultShades(f), results);
    QCOMPARE(run.succeeded->size(), results.size());
    QVERIFY2(run.failed->isEmpty(), qPrintable(firstReason(*run.failed)));
    // Where no watch answers, a write in the instant of the last rename into done (across file
    // systems, of the source's removal) that keeps the file's size and times is the one left
    // unseen, as the README says: that version stands in done (goes with the removed file), and
    // nothing came back.
    const bool unseen = (when == "rename" || when == "removal") && !lacks.isEmpty() && lacks != "flags" &&
                        results.size() == 1;
    if (unseen) {
        QCOMPARE(readFile(done + "/shade.tif"), when == "rename" ? m_bright : m_dark);
    } else if (when == "none") {
        // Its own renames were not taken for a client's change.
        QCOMPARE(readFile(done + "/shade.tif"), m_dark);
        QVERIFY2(run.held->isEmpty(), qPrintable(firstReason(*run.held)));
    } else {
        QVERIFY2(CutWhileRead::cut,
                 "the source was not rewritten (when read: no read reached the middle of its rows)");
        QCOMPARE(readFile(done + "/shade.tif"), m_bright);
        // It said why it did not go.
        QVERIFY(!run.held->isEmpty());
        QCOMPARE(run.held->first().at(1).toString(), QStringLiteral("it changed while it was converted"));
    }
    // Nothing hidden was left behind.
    QCOMPARE(QDir(done).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"shade.tif"});
    QCOMPARE(QDir(f.input).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestHotfolderChanges::pairCutWhileRead_data()
{
    QTest::addColumn<QString>("cut"); // the file of the pair cut to half once a read passed its middle
    QTest::addColumn<QString>("reason");
    QTest::newRow("header") << "x.hdr"
                            << "the file became shorter while it was read";
    QTest::newRow("data file") << "x.raw"
                               << "its data file 'x.raw' became shorter while it was read";
}

// A header or data file cut while it is read says so, and waits as any file cut does.
void TestHotfolderChanges::pairCutWhileRead()
{
    QFETCH(QString, cut);
    QFETCH(QString, reason);
    P spectral = m_parameter;
    spectral.setImageType(P::imageTypeSpectral);
    Envi envi;
    envi.sample = [](int, int, int) { return 32768.0; };
    Folders f;
    envi.write(f.dir.filePath("x"));
    const qint64 size = QFileInfo(f.dir.filePath(cut)).size();
    const auto disarmed = qScopeGuard([] { CutWhileRead::disarm(); });
    m_now = 1000;
    HotfolderRun run(
        spectral, f.input, f.processed, f.done, f.error,
        [this](Qv_Tarvik_HotfolderWorker& worker) { worker.setClock([this] { return m_now.load(); }); });
    QVERIFY(QFile::rename(f.dir.filePath("x.hdr"), f.input + "/x.hdr"));
    QVERIFY(QFile::rename(f.dir.filePath("x.raw"), f.input + "/x.raw"));
    QVERIFY(CutWhileRead::arm(f.input + "/" + cut, size / 2, size / 2));
    TARVIK_TRY_VERIFY(!run.held->isEmpty(), f.seen());
    QVERIFY(CutWhileRead::cut);
    QCOMPARE(run.held->first().at(0).toString(), QStringLiteral("x.hdr"));
    QCOMPARE(run.held->first().at(1).toString(), reason);
    QCOMPARE(f.files(f.input), QStringList({"x.hdr", "x.raw"}));
    QCOMPARE(f.files(f.processed), QStringList());
    QVERIFY(run.succeeded->isEmpty());
    QVERIFY2(run.failed->isEmpty(), qPrintable(firstReason(*run.failed)));
}

void TestHotfolderChanges::heldFileReplaced_data()
{
    QTest::addColumn<bool>("gap"); // the name stays empty for a round, else another file is renamed over it
    QTest::newRow("removed, and another sent later") << true;
    QTest::newRow("another renamed over it") << false;
}

// A file held for the rest of its data is removed, and another of the same name, size and time
// comes: that is another copy, which gets a whole hold of its own, not what was left of the
// first one's.
void TestHotfolderChanges::heldFileReplaced()
{
    QFETCH(bool, gap);
    Folders f;
    m_now = 1000;
    HotfolderRun run(
        m_parameter, f.input, f.processed, f.done, f.error,
        [this](Qv_Tarvik_HotfolderWorker& worker) { worker.setClock([this] { return m_now.load(); }); });
    const QString path = f.input + "/x.tif";
    // A copy whose data have not begun to arrive: no bytes, and the time its source had.
    const auto arrive = [&] {
        const QString staged = f.dir.filePath("x.tif");
        const struct timespec times[2] = {{981173106, 0}, {981173106, 0}};
        return writeFile(staged, QByteArray()) &&
               ::utimensat(AT_FDCWD, QFile::encodeName(staged).constData(), times, 0) == 0 &&
               ::rename(QFile::encodeName(staged).constData(), QFile::encodeName(path).constData()) == 0;
    };
    const auto aRound = [&run] {
        const int from = run.worker->folderListings();
        TARVIK_TRY_VERIFY(run.worker->folderListings() >= from + 4, run.worker->folderListings());
    };
    QVERIFY(arrive());
    TARVIK_TRY_VERIFY(run.held->size() == 1, f.seen());
    // Most of its hold gone.
    m_now += Qv_Tarvik_HotfolderWorker::cIncompleteHoldMs - 1000;
    if (gap) {
        QVERIFY(QFile::remove(path));
        aRound();
    }
    QVERIFY(arrive());
    TARVIK_TRY_VERIFY(run.held->size() == 2, f.seen() + "; " + firstReason(*run.failed));
    // Past the first one's hold, within its own.
    m_now += 2000;
    aRound();
    QCOMPARE(f.files(f.input), QStringList{"x.tif"});
    QVERIFY2(run.failed->isEmpty(), qPrintable(firstReason(*run.failed)));
    m_now += Qv_Tarvik_HotfolderWorker::cIncompleteHoldMs;
    TARVIK_TRY_COMPARE(f.files(f.error), QStringList{"x.tif"});
    QCOMPARE(run.failed->size(), 1);
}

void TestHotfolderChanges::filledInPlace_data()
{
    QTest::addColumn<bool>("directoryFirst"); // the TIFF's directory before its rows, else after them
    QTest::addColumn<bool>("presized");       // the copy sets the file's full size first, else it appends
    QTest::addColumn<bool>("seen");           // written while the hot folder looks, else all before it
    QTest::addColumn<bool>("timesHeld");      // its times stay as they were, as a coarse clock leaves them
    QTest::addColumn<QString>("lacks");       // as in rewrittenWhileConverted_data()
    QTest::addColumn<int>("stallMs");         // how long the copy stalls half-way
    for (const bool first : {true, false}) {
        const QString layout = first ? QStringLiteral("directory before its rows") : QStringLiteral("directory after them");
        for (const QString& lacks : {QString(), QStringLiteral("watch"), QStringLiteral("network")}) {
            const QString where = lacks == "watch"     ? QStringLiteral("without a watch")
                                  : lacks == "network" ? QStringLiteral("on a network share")
                                                       : QStringLiteral("with a watch");
            const auto row = [&](const char* name) -> QTestData& {
                return QTest::newRow(qPrintable(QString::fromLatin1(name) + ", " + layout + ", " + where));
            };
            row("pre-sized, half written while looked at, stalled 1 s") << first << true << true << false << lacks << 1000;
            // A share shows no holes: there a copy that stalled before the first look shows nothing.
            if (lacks == "network")
                continue;
            row("pre-sized, half written, stalled 3 s") << first << true << false << false << lacks << 3000;
            row("pre-sized, half written, stalled 2 s, times held") << first << true << false << true << lacks << 2000;
        }
    }
    for (const QString& lacks : {QString(), QStringLiteral("watch"), QStringLiteral("network")})
        QTest::newRow(qPrintable("plain copy, appended while looked at" + (lacks.isEmpty() ? QString() : ", lacking " + lacks)))
            << false << false << true << false << lacks << 0;
}

// A copy that sets the file's full size first and then fills it in (as SMB clients copy), stalling
// half-way, is not taken during its stall, which leaves neither its size nor its times moving: it
// waits until it has stayed unchanged for as long as a paused copy is given, and only the whole
// file is converted, once, and filed. A plain copy that appends is taken as soon as it settled.
void TestHotfolderChanges::filledInPlace()
{
    QFETCH(bool, directoryFirst);
    QFETCH(bool, presized);
    QFETCH(bool, seen);
    QFETCH(bool, timesHeld);
    QFETCH(QString, lacks);
    QFETCH(int, stallMs);
    LastMoments::noWatches = lacks == "watch";
    LastMoments::network = lacks == "network";
    const auto lacking = qScopeGuard([] {
        LastMoments::noWatches = false;
        LastMoments::network = false;
    });
    const QByteArray whole = directoryFirst ? m_brightFirst : m_bright;
    const qint64 half = whole.size() / 2;
    Folders f;
    const QString path = f.input + "/x.tif";
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    QVERIFY(fd >= 0);
    const auto closed = qScopeGuard([fd] { ::close(fd); });
    if (presized)
        QCOMPARE(::ftruncate(fd, whole.size()), 0);
    const auto released = qScopeGuard([] { HeldFileTimes::release(); });
    if (timesHeld)
        QVERIFY(HeldFileTimes::hold(path));
    const auto write = [fd, &whole](qint64 from, qint64 to) {
        return ::pwrite(fd, whole.constData() + from, size_t(to - from), from) == to - from;
    };
    if (!seen)
        QVERIFY(write(0, half));
    m_now = 1000;
    HotfolderRun run(m_parameter, f.input, f.processed, f.done, f.error,
                     [this](Qv_Tarvik_HotfolderWorker& worker) { worker.setClock([this] { return m_now.load(); }); });
    // The hot folder has looked at its folder `looks` times more.
    const auto looked = [&run](int looks) {
        const int from = run.worker->folderListings();
        return QTest::qWaitFor([&] { return run.worker->folderListings() >= from + looks; }, workdeadline::ms());
    };
    const QString filling =
        QStringLiteral("it is being filled in at its full size: it is taken once it has stayed unchanged for 5 s");
    if (seen) {
        // Written a bit at a time, each bit once the hot folder has looked at its folder again, so
        // that every pair of its looks, the settling time apart, has a write between them.
        const qint64 until = presized ? half : whole.size();
        const int bits = 4;
        const qint64 step = std::max<qint64>(1, until / bits);
        for (int k = 0; k < bits; ++k) {
            const qint64 at = std::min(until, k * step);
            QVERIFY(write(at, k == bits - 1 ? until : std::min(until, at + step)));
            QVERIFY2(looked(1), "the hot folder did not look at its folder while the file was written");
        }
    }
    if (!presized) {
        // Taken as soon as it settled: the worker's clock never moved.
        TARVIK_TRY_VERIFY(f.files(f.done) == QStringList{"x.tif"} && run.succeeded->size() == 1,
                          f.seen() + "; " + reports(run));
    } else {
        // It stalls: held, not taken.
        TARVIK_TRY_VERIFY(!run.held->isEmpty() || !f.files(f.done).isEmpty() || !f.files(f.error).isEmpty(),
                          f.seen() + "; " + reports(run));
        QVERIFY2(run.held->size() == 1 && run.held->first().at(1).toString() == filling, qPrintable(reports(run)));
        QCOMPARE(run.held->first().at(0).toString(), QStringLiteral("x.tif"));
        QCOMPARE(run.held->first().at(2).toBool(), false);
        m_now += stallMs;
        QVERIFY(looked(4));
        QVERIFY2(f.files(f.input) == QStringList{"x.tif"} && f.files(f.processed).isEmpty() &&
                     f.files(f.done).isEmpty() && f.files(f.error).isEmpty(),
                 qPrintable(f.seen() + "; " + reports(run)));
        // The rest comes; once the hot folder has seen that, it stays unchanged as long as a
        // paused copy is given, and the whole file is taken.
        QVERIFY(write(half, whole.size()));
        QVERIFY(looked(4));
        QVERIFY2(f.files(f.processed).isEmpty(), qPrintable(f.seen() + "; " + reports(run)));
        m_now += Qv_Tarvik_HotfolderWorker::cIncompleteHoldMs;
        TARVIK_TRY_VERIFY(f.files(f.done) == QStringList{"x.tif"} && run.succeeded->size() == 1,
                          f.seen() + "; " + reports(run));
    }
    QCOMPARE(resultShades(f), QStringList{"x.tif: bright"});
    QCOMPARE(readFile(f.done + "/x.tif"), whole);
    QVERIFY2(run.failed->isEmpty() && f.files(f.error).isEmpty(), qPrintable(reports(run)));
    QCOMPARE(run.succeeded->size(), 1);
    // Said once while it waited, not at every look; a plain copy not at all.
    if (presized)
        QCOMPARE(run.held->size(), 1);
    for (const QList<QVariant>& held : *run.held)
        QVERIFY2(held.at(1).toString() != filling || presized, qPrintable(reports(run)));
}

void TestHotfolderChanges::resentAsMovedCountsOnce_data()
{
    // What a client does as the source "x.tif" is moved out: "renamed over" sends a new version
    // under its name just before the move takes that name (written beside it, then renamed over
    // it); "undone" changes it just before the move takes its name and puts it back as it was
    // before the move looks at it again; "renamed over later" sends the new version once the move
    // took the name, as the source is renamed into done.
    QTest::addColumn<QString>("act");
    QTest::addColumn<QString>("lacks"); // as Lacking takes it
    QTest::addColumn<QStringList>("done"); // what the done folder holds at the end, and its shade
    QTest::addColumn<QString>("said"); // the status that tells of it
    const QString again = "'x.tif' is converted again once it has settled (%1).";
    for (const QString& lacks : {QString(), QStringLiteral("watch"), QStringLiteral("network")}) {
        const QString without = lacks.isEmpty()       ? QString()
                                : lacks == "watch" ? QStringLiteral(", no watch")
                                                   : QStringLiteral(", on a network share");
        QTest::newRow(qPrintable("renamed over as it is moved" + without))
            << "renamed over" << lacks << QStringList{"x.tif: bright"}
            << again.arg("a new version took its name in the input folder as it was moved");
        QTest::newRow(qPrintable("changed and put back as it is moved" + without))
            << "undone" << lacks << QStringList{"x.tif: dark"} << again.arg("it changed while it was converted");
    }
    QTest::newRow("renamed over once its move took its name")
        << "renamed over later" << QString() << QStringList{"x.tif: dark", "x_1.tif: bright"}
        << "Processing 'x.tif' ... done as 'x_1.tif'";
}

// A client that sends a file again as it is moved out (a new version renamed over its name), or
// changes it and puts it back meanwhile: the panel of the running hot folder says so as what it
// is, a new version converted on its own, never as an error, and counts each file once: what it
// counts done and failed is what the done and error folders received.
void TestHotfolderChanges::resentAsMovedCountsOnce()
{
    QFETCH(QString, act);
    QFETCH(QString, lacks);
    QFETCH(QStringList, done);
    QFETCH(QString, said);
    const Lacking lacking(lacks);
    Folders f;
    const QString resent = f.dir.filePath("resent.tif");
    QVERIFY(writeFile(f.dir.filePath("x.tif"), m_dark));
    QVERIFY(writeFile(resent, m_bright));
    const QString input = f.input;
    const qint64 size = m_dark.size();
    std::atomic<int> acts{0};
    LastMoments::act = [&acts, act, input, resent, size] {
        ++acts;
        if (act != "undone") {
            ::rename(QFile::encodeName(resent).constData(), QFile::encodeName(input + "/x.tif").constData());
        } else if (acts == 1) {
            changeKeepingTimes(whereNow(input, "x.tif"));
            // Put back just before the move gives it its name back in the input folder.
            LastMoments::moveTo = QFileInfo(input).canonicalFilePath().toStdString();
            LastMoments::at = LastMoments::At::Rename;
        } else {
            changeKeepingTimes(whereNow(input, "x.tif"), true, size);
        }
    };
    LastMoments::moveTo = QFileInfo(f.done).canonicalFilePath().toStdString();
    LastMoments::at = act == "renamed over later" ? LastMoments::At::Rename : LastMoments::At::Take;
    const auto quiet = qScopeGuard([] {
        LastMoments::at = LastMoments::At::Nowhere;
        LastMoments::act = nullptr;
    });
    int mostFailed = 0;
    HotfolderItemRun run(m_parameter, f.input, f.processed, f.done, f.error);
    const Qv_Tarvik_HotfolderItem& item = run.item;
    QSignalSpy statuses(&item, &Qv_Tarvik_HotfolderItem::statusChanged);
    QObject::connect(&item, &Qv_Tarvik_HotfolderItem::errorsChanged, &item,
                     [&mostFailed, &item] { mostFailed = std::max(mostFailed, item.failedFileCount()); });
    const auto saidTimes = [&statuses](const QString& status) {
        int n = 0;
        for (const QList<QVariant>& s : qAsConst(statuses))
            n += s.first().toString() == status ? 1 : 0;
        return n;
    };
    // Each conversion, said once as done (and once more with what its metadata lack).
    const auto converted = [&statuses] {
        int n = 0;
        for (const QList<QVariant>& s : qAsConst(statuses)) {
            const QString said = s.first().toString();
            n += said.startsWith("Processing 'x.tif' ... done") && !said.contains(';') ? 1 : 0;
        }
        return n;
    };
    QVERIFY(QFile::rename(f.dir.filePath("x.tif"), f.input + "/x.tif"));
    // Both versions converted, and every file out of the input folder.
    TARVIK_TRY_VERIFY(f.files(f.input).isEmpty() && f.files(f.done).size() == done.size() && converted() == 2,
                      f.seen() + "; " + run.shown());
    QCOMPARE(acts.load(), act == "undone" ? 2 : 1);
    QStringList shades;
    for (const QString& name : f.files(f.done))
        shades << name + ": " + resultShade(f.done + "/" + name);
    QCOMPARE(shades, done);
    QCOMPARE(f.files(f.error), QStringList());
    QVERIFY2(saidTimes(said) == 1, qPrintable(run.shown()));
    // Counted once each, never as failed, nothing said as an error.
    QVERIFY2(item.doneCount() == done.size() && item.failedFileCount() == 0 && item.errorCount() == 0 &&
                 mostFailed == 0 && item.lastError().isEmpty(),
             qPrintable(QStringLiteral("%1 (at most %2 failed)").arg(run.shown()).arg(mostFailed)));
    QCOMPARE(saidTimes("Processing 'x.tif' ... error"), 0);
}

void TestHotfolderChanges::shareSaysHowFilesAreJudged_data()
{
    QTest::addColumn<QString>("lacks"); // as Lacking takes it
    QTest::addColumn<QString>("idle");  // what the status says while no file is taken
    const QString judged = "Active: looking in its folder for files; no watch answers there, so each file is judged "
                           "by what it holds.";
    QTest::newRow("a watch answers") << QString() << "Active: watching its folder for files.";
    QTest::newRow("no watch left to the user") << "watch" << judged;
    QTest::newRow("a network share") << "network" << judged;
}

// The panel says where no watch answers and files are judged by what they hold, and names a file
// from its take on (where it is read whole first, which on a share may take seconds), not only
// once it is converted; a file found changed as it is taken, and so not taken, is named no
// longer: the status says again what it said before, until the file is taken once it settled.
void TestHotfolderChanges::shareSaysHowFilesAreJudged()
{
    QFETCH(QString, lacks);
    QFETCH(QString, idle);
    const Lacking lacking(lacks);
    Folders f;
    QVERIFY(writeFile(f.dir.filePath("a.tif"), m_dark));
    QVERIFY(writeFile(f.dir.filePath("b.tif"), m_bright));
    // The take of b.tif is held at its start until the test has read the panel; a client still
    // writes to the file meanwhile.
    std::mutex holding;
    std::condition_variable released;
    bool go = false;
    std::atomic<bool> held{false};
    const QString b = f.input + "/b.tif";
    LastMoments::act = [&, b] {
        changeKeepingTimes(b);
        held = true;
        std::unique_lock<std::mutex> lock(holding);
        released.wait_for(lock, std::chrono::milliseconds(workdeadline::ms(60000)), [&go] { return go; });
    };
    LastMoments::moveTo = QFileInfo(f.input).canonicalFilePath().toStdString();
    const auto quiet = qScopeGuard([] {
        LastMoments::at = LastMoments::At::Nowhere;
        LastMoments::act = nullptr;
    });
    HotfolderItemRun run(m_parameter, f.input, f.processed, f.done, f.error);
    const auto release = qScopeGuard([&] {
        {
            std::lock_guard<std::mutex> lock(holding);
            go = true;
        }
        released.notify_all();
    });
    const Qv_Tarvik_HotfolderItem& item = run.item;
    TARVIK_TRY_COMPARE(item.status(), idle);
    QVERIFY(QFile::rename(f.dir.filePath("a.tif"), f.input + "/a.tif"));
    TARVIK_TRY_VERIFY(f.files(f.done) == QStringList{"a.tif"} &&
                          item.status().startsWith("Processing 'a.tif' ... done"),
                      f.seen() + "; " + run.shown());
    const QString before = item.status();
    QSignalSpy statuses(&item, &Qv_Tarvik_HotfolderItem::statusChanged);
    LastMoments::at = LastMoments::At::FirstLook;
    QVERIFY(QFile::rename(f.dir.filePath("b.tif"), b));
    TARVIK_TRY_VERIFY(held && item.status() == "Processing 'b.tif' ...", run.shown());
    {
        std::lock_guard<std::mutex> lock(holding);
        go = true;
    }
    released.notify_all();
    TARVIK_TRY_VERIFY(f.files(f.done) == QStringList({"a.tif", "b.tif"}) &&
                          item.status().startsWith("Processing 'b.tif' ... done"),
                      f.seen() + "; " + run.shown());
    QStringList said;
    for (const QList<QVariant>& s : qAsConst(statuses))
        said << s.first().toString();
    QCOMPARE(said.mid(0, 4),
             QStringList({"Processing 'b.tif' ...", before, "Processing 'b.tif' ...", "Processing 'b.tif' ... done"}));
    QCOMPARE(item.doneCount(), 2);
    QCOMPARE(item.failedFileCount(), 0);
}

void TestHotfolderChanges::changedAndBack_data()
{
    // Where the client writes the other version, and writes the first one back: "conversion", at
    // the conversion's first read that ends past `from` and not past `upTo`, written back right
    // before the result takes its name; "copy", right after the check before the result takes its
    // name, written back as the copy onto another file system is synced.
    QTest::addColumn<QString>("at");
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("upTo");
    QTest::addColumn<QString>("lacks");
    QTest::addColumn<QStringList>("results");
    const qint64 end = m_pixelsEnd, most = std::numeric_limits<qint64>::max();
    const QStringList once{"shade.tif: dark"};
    for (const QString& lacks : {QStringLiteral("watch"), QStringLiteral("network")}) {
        const QString without = lacks == "watch" ? QStringLiteral(", without a watch") : QStringLiteral(", on a network share");
        const auto row = [&without](const char* name) -> QTestData& {
            return QTest::newRow(qPrintable(QString::fromLatin1(name) + without));
        };
        row("at the read of its directory") << "conversion" << end << most << lacks << once;
        row("at the read of its first strip") << "conversion" << qint64(8) << end / 4 << lacks << once;
        row("at the read of its middle strips") << "conversion" << end / 2 << end << lacks << once;
        // 50 strips of 4 rows after the file's 8 first bytes: written before its last is read.
        const qint64 strip = (end - 8) / 50;
        row("at the read of the strip before its last") << "conversion" << end - 2 * strip << end - strip << lacks << once;
        row("as it is copied onto another file system") << "copy" << qint64(0) << most << lacks << once;
    }
}

// Where no watch answers and the file's times stay still, a client changes the file while it is
// read and changes it back before the check that follows: comparing before and after sees the
// same bytes. What is converted is what was judged all the same: the result placed is of the
// version filed, and done never holds a version that was not converted.
void TestHotfolderChanges::changedAndBack()
{
    QFETCH(QString, at);
    QFETCH(qint64, from);
    QFETCH(qint64, upTo);
    QFETCH(QString, lacks);
    QFETCH(QStringList, results);
    const bool across = at == "copy";
    if (across && m_elsewhere.isEmpty())
        QSKIP("no folder on another file system");
    const auto lacked = lacking(lacks);
    Folders f;
    QString done = f.done;
    std::unique_ptr<QTemporaryDir> other;
    if (across) {
        other.reset(new QTemporaryDir(m_elsewhere + "/done-XXXXXX"));
        QVERIFY(other->isValid());
        done = other->path();
    }
    const QString source = f.input + "/shade.tif";
    QVERIFY(writeFile(f.dir.filePath("shade.tif"), m_dark));
    const auto released = qScopeGuard([] { HeldFileTimes::release(); });
    QVERIFY(HeldFileTimes::hold(f.dir.filePath("shade.tif")));
    const auto disarmed = qScopeGuard([] {
        CutWhileRead::disarm();
        CutWhileRead::afterRewrite = nullptr;
        CutWhileRead::orSameSize = false;
    });
    CutWhileRead::cut = false;
    CutWhileRead::orSameSize = !across;
    // Arms the change once; the change came; the first version came back.
    std::atomic<int> changes{0};
    std::atomic<bool> changed{false}, back{false};
    const QByteArray dark = m_dark, bright = m_bright;
    m_now = 1000;
    HotfolderRun run(m_parameter, f.input, f.processed, done, f.error, [&](Qv_Tarvik_HotfolderWorker& worker) {
        worker.setClock([this] { return m_now.load(); });
        if (across) {
            // The other version comes at the next read (the check before the result takes its
            // name), and the first comes back as the copy is synced.
            worker.setBeforePlacing([&, source, bright] {
                if (changes.fetch_add(1) == 0)
                    CutWhileRead::armRewrite(source, 0, std::numeric_limits<qint64>::max(), bright, false, true);
            });
            LastMoments::moveTo = QFileInfo(done).canonicalFilePath().toStdString();
            LastMoments::act = [&, dark] {
                QFile file(whereNow(f.input, "shade.tif"));
                changed = CutWhileRead::cut.load();
                if (changed && file.open(QIODevice::ReadWrite) && file.write(dark) == dark.size())
                    back = true;
            };
            LastMoments::at = LastMoments::At::Sync;
            return;
        }
        QObject::connect(
            &worker, &Qv_Tarvik_HotfolderWorker::processing, &worker,
            [&, source, bright, from, upTo](const QString&) {
                if (changes.fetch_add(1) == 0)
                    CutWhileRead::armRewrite(source, from, upTo, bright, false, true);
            },
            Qt::DirectConnection);
        worker.setBeforePlacing([&, source, dark] {
            if (CutWhileRead::cut.exchange(false)) {
                changed = true;
                QFile file(source);
                if (file.open(QIODevice::ReadWrite) && file.write(dark) == dark.size())
                    back = true;
            }
        });
    });
    const auto quiet = qScopeGuard([] { LastMoments::at = LastMoments::At::Nowhere; });
    QVERIFY(QFile::rename(f.dir.filePath("shade.tif"), source));
    TARVIK_TRY_VERIFY(f.files(f.input).isEmpty() && QDir(done).entryList(QDir::Files) == QStringList{"shade.tif"} &&
                          f.files(f.processed).size() == results.size() && run.succeeded->size() == results.size(),
                      f.seen() + "; " + firstReason(*run.failed));
    // Both the change and the change back came.
    QVERIFY(changed && back);
    QCOMPARE(resultShades(f), results);
    QCOMPARE(readFile(done + "/shade.tif"), m_dark);
    QVERIFY2(run.failed->isEmpty(), qPrintable(firstReason(*run.failed)));
    QCOMPARE(QDir(done).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"shade.tif"});
}

void TestHotfolderChanges::bytesReadFromSource_data()
{
    QTest::addColumn<QString>("lacks");
    QTest::addColumn<bool>("changed"); // written over once, while it is converted
    // At most, in whole reads of the file: where no watch answers, its take (its snapshot and
    // digest), the check before its result takes its name and the one before it is filed; with a
    // watch, its conversion alone. Changed, the first version is read at its take and its check.
    QTest::addColumn<int>("reads");
    QTest::newRow("unchanged, with a watch") << QString() << false << 1;
    QTest::newRow("unchanged, without a watch") << "watch" << false << 3;
    QTest::newRow("unchanged, on a network share") << "network" << false << 3;
    QTest::newRow("changed while converted, without a watch") << "watch" << true << 5;
    QTest::newRow("changed while converted, on a network share") << "network" << true << 5;
}

// What a file costs on a share is the bytes read from it: counted on every descriptor of the file.
void TestHotfolderChanges::bytesReadFromSource()
{
    QFETCH(QString, lacks);
    QFETCH(bool, changed);
    QFETCH(int, reads);
    const auto lacked = lacking(lacks);
    Folders f;
    const QString source = f.input + "/shade.tif";
    QVERIFY(writeFile(f.dir.filePath("shade.tif"), m_dark));
    const auto uncounted = qScopeGuard([] {
        CutWhileRead::counting = false;
        CutWhileRead::disarm();
        CutWhileRead::orSameSize = false;
    });
    QVERIFY(CutWhileRead::count(f.dir.filePath("shade.tif")));
    CutWhileRead::orSameSize = true;
    m_now = 1000;
    HotfolderRun run(m_parameter, f.input, f.processed, f.done, f.error,
                     [this](Qv_Tarvik_HotfolderWorker& worker) { worker.setClock([this] { return m_now.load(); }); });
    QVERIFY(QFile::rename(f.dir.filePath("shade.tif"), source));
    if (changed)
        QVERIFY(CutWhileRead::armRewrite(source, m_pixelsEnd / 2, m_pixelsEnd, m_bright, false, false));
    TARVIK_TRY_VERIFY(f.files(f.input).isEmpty() && f.files(f.done) == QStringList{"shade.tif"},
                      f.seen() + "; " + firstReason(*run.failed));
    QCOMPARE(resultShades(f), QStringList{changed ? "shade.tif: bright" : "shade.tif: dark"});
    const qint64 read = CutWhileRead::counted.load(), size = m_dark.size();
    // A watch that answers: its conversion reads it whole (and, besides, the 64 KB that tell its
    // kind and its directory again), and nothing else does; without one the conversion reads its
    // snapshot.
    const qint64 head = lacks.isEmpty() ? 68 * 1024 : 0;
    QVERIFY2(read <= reads * size + head && read >= (lacks.isEmpty() ? size : 0),
             qPrintable(QStringLiteral("%1 bytes read of a file of %2 (%3 reads)").arg(read).arg(size).arg(double(read) / size)));
}

// A scanner that always writes scan.tif: each file takes a free name in done, and costs no more
// reads of it than the first, where no watch answers.
void TestHotfolderChanges::nameTakenAgain()
{
    const auto lacked = lacking(QStringLiteral("watch"));
    Folders f;
    const auto uncounted = qScopeGuard([] { CutWhileRead::counting = false; });
    m_now = 1000;
    HotfolderRun run(m_parameter, f.input, f.processed, f.done, f.error,
                     [this](Qv_Tarvik_HotfolderWorker& worker) { worker.setClock([this] { return m_now.load(); }); });
    const qint64 size = m_dark.size();
    QList<qint64> reads;
    for (int k = 0; k < 4; ++k) {
        QVERIFY(writeFile(f.dir.filePath("scan.tif"), k % 2 ? m_bright : m_dark));
        QVERIFY(CutWhileRead::count(f.dir.filePath("scan.tif")));
        QVERIFY(QFile::rename(f.dir.filePath("scan.tif"), f.input + "/scan.tif"));
        TARVIK_TRY_VERIFY(f.files(f.input).isEmpty() && f.files(f.done).size() == k + 1,
                          f.seen() + "; " + firstReason(*run.failed));
        reads << CutWhileRead::counted.load();
    }
    QCOMPARE(f.files(f.done), QStringList({"scan.tif", "scan_1.tif", "scan_2.tif", "scan_3.tif"}));
    QString said;
    for (qint64 r : reads)
        said += QString::number(double(r) / size) + QLatin1Char(' ');
    for (qint64 r : reads)
        QVERIFY2(r <= 3 * size && r <= reads.first(), qPrintable("reads of each file: " + said));
}

void TestHotfolderChanges::noSnapshot_data()
{
    QTest::addColumn<bool>("inMemory"); // a file in memory can be made
    QTest::newRow("in memory") << true;
    QTest::newRow("no memory to spare: in the temporary folder") << false;
}

// Where no watch answers, a file is converted only from its private snapshot: in memory where
// there is room to spare, else in the temporary folder. Where none can be made (no memory, and the
// temporary folder's disk full, or gone), it is not read from its folder instead. It stays there,
// said, and is converted once a snapshot can be made.
void TestHotfolderChanges::noSnapshot()
{
    QFETCH(bool, inMemory);
    const auto lacked = lacking(QStringLiteral("watch"));
    Folders f;
    const QByteArray temporary = qgetenv("TMPDIR");
    const auto restored = qScopeGuard([temporary] {
        if (temporary.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", temporary);
        LastMoments::noMemoryFiles = false;
    });
    qputenv("TMPDIR", QFile::encodeName(f.dir.filePath("gone")));
    LastMoments::noMemoryFiles = !inMemory;
    LastMoments::memoryFiles = 0;
    m_now = 1000;
    HotfolderRun run(m_parameter, f.input, f.processed, f.done, f.error,
                     [this](Qv_Tarvik_HotfolderWorker& worker) { worker.setClock([this] { return m_now.load(); }); });
    QVERIFY(writeFile(f.dir.filePath("shade.tif"), m_dark));
    QVERIFY(QFile::rename(f.dir.filePath("shade.tif"), f.input + "/shade.tif"));
    if (!inMemory) {
        TARVIK_TRY_VERIFY(!run.held->isEmpty(), f.seen() + "; " + firstReason(*run.failed));
        const QString said = run.held->first().at(1).toString();
        QVERIFY2(said.startsWith("no private copy of it could be made in the temporary folder"), qPrintable(said));
        QCOMPARE(f.files(f.input), QStringList{"shade.tif"});
        QCOMPARE(f.files(f.processed), QStringList());
        QVERIFY2(run.failed->isEmpty() && run.succeeded->isEmpty(), qPrintable(firstReason(*run.failed)));
        qputenv("TMPDIR", QFile::encodeName(f.dir.path()));
    }
    TARVIK_TRY_VERIFY(f.files(f.input).isEmpty() && f.files(f.done) == QStringList{"shade.tif"},
                      f.seen() + "; " + firstReason(*run.failed));
    QCOMPARE(resultShades(f), QStringList{"shade.tif: dark"});
    QCOMPARE(run.held->isEmpty(), inMemory);
    QCOMPARE(LastMoments::memoryFiles.load() > 0, inMemory);
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestHotfolderChanges test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hotfolderchanges.moc"
