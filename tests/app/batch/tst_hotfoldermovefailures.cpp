// A source that cannot leave the input folder after it was converted (its done folder not
// writable, a second mount of the disk, a full disk, a copy that cannot take its name): the move
// is reported once, with the system's reason, the folder's name, where the source and its result
// lie and what happens next; the source stays in the input folder, is not converted again, is left
// untouched while the folder cannot take it, and is moved once the folder takes it. A hyperspectral
// header and its data file leave together or not at all.
#include "../../image/BinaryFixtures.h"
#include "../../image/TestTiff.h"
#include "../FreshHome.h"
#include "HotfolderFolders.h"
#include "HotfolderRun.h"
#include "app/batch/Qv_Tarvik_HotfolderWorker.h"
#include "app/core/Qv_Tarvik_ImageParameter.h"
#include "tests/support/WorkDeadline.h"

#include <QApplication>
#include <QDir>
#include <QScopeGuard>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

static FreshHome freshHome;

namespace {

// Renames into one folder fail with one error, as a folder the user may not write to (EACCES)
// or a second mount of the disk (EXDEV, from elsewhere only) makes them fail; only names that end
// as `ending` says where it is set. The renames into the program's private folders go through.
// Where the refusal is seen, asking whether the user may write to the folder says no as well, as
// it does for a folder without write permission to anyone but root; else only the rename fails
// (a name refused, a security module, a quota).
std::mutex refusalMutex;
std::vector<std::string> refusedFolders;
std::string refusedEnding;
int refusedWith = 0;
bool refusalSeen = false;

// path as seen from the folder open as at, made absolute.
std::string absolute(int at, const char* path)
{
    std::string whole(path);
    if (whole.empty() || whole[0] != '/') {
        char base[PATH_MAX];
        const std::string link =
            at == AT_FDCWD ? std::string("/proc/self/cwd") : "/proc/self/fd/" + std::to_string(at);
        const ssize_t n = ::readlink(link.c_str(), base, sizeof base - 1);
        whole = (n > 0 ? std::string(base, std::size_t(n)) : std::string()) + '/' + whole;
    }
    return whole;
}

std::string realPath(const std::string& path)
{
    char real[PATH_MAX];
    return ::realpath(path.c_str(), real) ? std::string(real) : std::string();
}

std::string folderOf(int at, const char* path)
{
    const std::string whole = absolute(at, path);
    return realPath(whole.substr(0, whole.rfind('/')));
}

// Whether asking for write access to the folder `path` is to be refused.
bool writingRefused(int at, const char* path)
{
    std::lock_guard<std::mutex> lock(refusalMutex);
    return refusedWith != 0 && refusalSeen &&
           std::find(refusedFolders.begin(), refusedFolders.end(), realPath(absolute(at, path))) !=
               refusedFolders.end();
}

int refusal(int fromFolder, const char* from, int toFolder, const char* to)
{
    std::lock_guard<std::mutex> lock(refusalMutex);
    if (refusedWith == 0)
        return 0;
    const std::string into = folderOf(toFolder, to);
    if (std::find(refusedFolders.begin(), refusedFolders.end(), into) == refusedFolders.end())
        return 0;
    // Two mounts of one disk refuse only a rename from one to the other.
    if (refusedWith == EXDEV && folderOf(fromFolder, from) == into)
        return 0;
    const std::string name(to);
    const bool ends = name.size() >= refusedEnding.size() &&
                      name.compare(name.size() - refusedEnding.size(), refusedEnding.size(), refusedEnding) == 0;
    return ends ? refusedWith : 0;
}

// Sets the renames to refuse for the length of a test.
struct RefusedRenames
{
    RefusedRenames(const QString& folder, int error, const QString& ending = QString(), bool seen = false)
        : RefusedRenames(QStringList{folder}, error, ending, seen)
    {
    }
    RefusedRenames(const QStringList& folders, int error, const QString& ending = QString(), bool seen = false)
    {
        std::lock_guard<std::mutex> lock(refusalMutex);
        refusedFolders.clear();
        for (const QString& folder : folders)
            refusedFolders.push_back(QFileInfo(folder).canonicalFilePath().toStdString());
        refusedEnding = ending.toStdString();
        refusedWith = error;
        refusalSeen = seen;
    }
    ~RefusedRenames()
    {
        std::lock_guard<std::mutex> lock(refusalMutex);
        refusedWith = 0;
    }
};

// Run once, just before a source taken into its private folder is renamed back to the folder
// named by givenBackTo: as a client's write lands in the instant of that rename.
std::function<void()> atGiveBack;
std::string givenBackTo;

void beforeRename(int fromFolder, const char* from, int toFolder, const char* to)
{
    std::function<void()> now;
    {
        std::lock_guard<std::mutex> lock(refusalMutex);
        if (!atGiveBack || folderOf(toFolder, to) != givenBackTo ||
            folderOf(fromFolder, from).find(".tarvik-take") == std::string::npos)
            return;
        now = std::move(atGiveBack);
        atGiveBack = nullptr;
    }
    now();
}

} // namespace

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to) noexcept
{
    using Rename = int (*)(int, const char*, int, const char*);
    static const Rename real = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "renameat"));
    if (const int error = refusal(fromFolder, from, toFolder, to)) {
        errno = error;
        return -1;
    }
    return real(fromFolder, from, toFolder, to);
}

extern "C" int faccessat(int folder, const char* path, int mode, int flags) noexcept
{
    using Access = int (*)(int, const char*, int, int);
    static const Access real = reinterpret_cast<Access>(::dlsym(RTLD_NEXT, "faccessat"));
    if ((mode & W_OK) && writingRefused(folder, path)) {
        errno = EACCES;
        return -1;
    }
    return real(folder, path, mode, flags);
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) noexcept
{
    using Rename = int (*)(int, const char*, int, const char*, unsigned int);
    static const Rename real = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "renameat2"));
    beforeRename(fromFolder, from, toFolder, to);
    if (const int error = refusal(fromFolder, from, toFolder, to)) {
        errno = error;
        return -1;
    }
    return real(fromFolder, from, toFolder, to, flags);
}

namespace {

dev_t deviceOf(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_dev : dev_t(0);
}

// The bytes this process has handed to write() and its kin so far.
qint64 bytesWritten()
{
    QFile io("/proc/self/io");
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes bytes over the start of a file, in place, and moves its modification time on (or sets
// it back to what it was): the same file, of the same size, holding a new version.
bool rewriteInPlace(const QString& path, bool timesKept = false)
{
    struct stat before;
    if (::stat(QFile::encodeName(path).constData(), &before) != 0)
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    QByteArray start = f.read(16);
    start[15] = char(start.at(15) ^ 1);
    if (!f.seek(0) || f.write(start) != start.size())
        return false;
    f.close();
    const struct timespec later[2] = {{0, UTIME_NOW}, {::time(nullptr) + 60, 0}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), timesKept ? &before.st_atim : later, 0) == 0;
}

// A file system mounted on a folder for the length of a test (root only): another folder bound
// to it (a second mount of the same disk), or a small tmpfs filled to its last block, or to all
// but `room` bytes.
struct Mount
{
    QString path;
    bool mounted = false;
    bool roomLeft = false;
    Mount(const QString& folder, const QString& boundTo, qint64 room = 0)
        : path(folder)
    {
        if (::geteuid() != 0)
            return;
        if (!boundTo.isEmpty()) {
            mounted = ::mount(QFile::encodeName(boundTo).constData(), QFile::encodeName(folder).constData(), nullptr,
                              MS_BIND, nullptr) == 0;
            return;
        }
        mounted = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=64k,mode=0755") == 0;
        QFile filler(folder + QStringLiteral("/.filler"));
        if (mounted && filler.open(QIODevice::WriteOnly))
            while (filler.write(QByteArray(4096, 'f')) == 4096 && filler.flush()) {
            }
        filler.close();
        // A room of its own: the filler is cut short by that much.
        if (mounted && room > 0)
            roomLeft = ::truncate(QFile::encodeName(filler.fileName()).constData(), filler.size() - room) == 0;
    }
    ~Mount()
    {
        if (mounted)
            ::umount2(QFile::encodeName(path).constData(), MNT_DETACH);
    }
};

// Every report of a run, for a failure's message.
QString reports(const HotfolderRun& run)
{
    QStringList said;
    for (const QSignalSpy* spy : {run.failed.get(), run.held.get()})
        for (const QList<QVariant>& e : *spy)
            said << (spy == run.failed.get() ? "error " : "held ") + e.at(0).toString() + ": " + e.at(1).toString();
    return QString::number(run.succeeded->size()) + " converted; " + said.join("; ");
}

} // namespace

class TestHotfolderMoveFailures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void moveThatFails_data();
    void moveThatFails();
    void pairLeavesTogether_data();
    void pairLeavesTogether();
    void notGivenBack();
    void waitingLeftAlone_data();
    void waitingLeftAlone();

private:
    // Waits until the worker has looked at its input folder through `rounds` whole rounds.
    void waitForRounds(const HotfolderRun& run, int rounds);

    QTemporaryDir m_dir;
    // A folder on another file system than m_dir; empty when none could be had.
    QString m_elsewhere;
    std::unique_ptr<QTemporaryDir> m_shm;
    Qv_Tarvik_ImageParameter m_parameter, m_spectral;
    QByteArray m_small;
    // A picture larger than the room left on a small disk.
    QByteArray m_large;
    Envi m_envi;
};

void TestHotfolderMoveFailures::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString srgb = srgbWorkWithoutPrograms(m_dir, m_parameter);
    QVERIFY(!srgb.isEmpty());
    m_spectral = m_parameter;
    m_spectral.setImageType(Qv_Tarvik_ImageParameter::imageTypeSpectral);
    m_envi.sample = [](int, int, int) { return 32768.0; };
    TestTiff t;
    t.width = 4;
    t.height = 3;
    t.rowsPerStrip = 2;
    t.icc = bytesOf(srgb);
    QVERIFY(t.write(m_dir.filePath("small.tif")));
    m_small = bytesOf(m_dir.filePath("small.tif"));
    QVERIFY(!m_small.isEmpty());
    TestTiff large;
    large.width = 100;
    large.height = 80;
    large.bps = 16;
    large.icc = t.icc;
    QVERIFY(large.write(m_dir.filePath("large.tif")));
    m_large = bytesOf(m_dir.filePath("large.tif"));
    QVERIFY(m_large.size() > 48000);
    m_shm.reset(new QTemporaryDir(QStringLiteral("/dev/shm/tarvik-movefailures-XXXXXX")));
    if (m_shm->isValid() && deviceOf(m_shm->path()) != deviceOf(m_dir.path()))
        m_elsewhere = m_shm->path();
}

void TestHotfolderMoveFailures::waitForRounds(const HotfolderRun& run, int rounds)
{
    // A round reads the folder twice; four reads from now hold one whole round.
    const int from = run.worker->folderListings();
    TARVIK_TRY_VERIFY(run.worker->folderListings() >= from + 2 * rounds + 2, run.worker->folderListings());
}

void TestHotfolderMoveFailures::moveThatFails_data()
{
    // Where the done (or error) folder is, and how a move there fails; what is said, and where
    // the source ends.
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("picture"); // else a file that is refused, for the error folder
    QTest::addColumn<QString>("reason"); // what the one report of the move says; empty: none
    QTest::addColumn<bool>("moved");
    // When the source is rewritten: "waiting", while it waits for its move; "given back", with its
    // times set back, as it is given back after a failed move; else never. "deleted" or "replaced"
    // (another file put under its name): it leaves the input folder while it waits.
    QTest::addColumn<QString>("changes");
    const QString denied = QString::fromLocal8Bit(strerror(EACCES)), full = QString::fromLocal8Bit(strerror(ENOSPC));
    QTest::newRow("done folder the user may not write to") << "not writable" << true << denied << false << QString();
    QTest::newRow("error folder the user may not write to") << "not writable" << false << denied << false << QString();
    // A bind mount of a folder of the same disk, as containers and shares make them.
    QTest::newRow("done folder a second mount of the disk") << "second mount" << true << QString() << true << QString();
    QTest::newRow("done folder said to be a second mount")
        << "said second mount" << true << QString() << true << QString();
    QTest::newRow("done folder on another disk, full") << "full" << true << full << false << QString();
    QTest::newRow("done folder on another disk, the copy refused its name")
        << "copy refused" << true << denied << false << QString();
    // A new version sent meanwhile is converted as a file of its own, and moved once.
    QTest::newRow("done folder the user may not write to, rewritten while it waits")
        << "not writable" << true << denied << false << "waiting";
    QTest::newRow("done folder on another disk, the copy refused its name, rewritten while it waits")
        << "copy refused" << true << denied << false << "waiting";
    // A write in the instant of the program's own rename is no part of that rename: the version
    // it made is converted, not swallowed and moved as the one converted.
    QTest::newRow("done folder the user may not write to, rewritten as it is given back, times set back")
        << "not writable" << true << denied << false << "given back";
    QTest::newRow("done folder on another disk, the copy refused its name, rewritten as it is given back, times set back")
        << "copy refused" << true << denied << false << "given back";
    // Its move is no longer promised; another file under its name is converted as a file of its own.
    QTest::newRow("done folder the user may not write to, deleted while it waits")
        << "not writable" << true << denied << false << "deleted";
    QTest::newRow("error folder the user may not write to, deleted while it waits")
        << "not writable" << false << denied << false << "deleted";
    QTest::newRow("done folder the user may not write to, replaced while it waits")
        << "not writable" << true << denied << false << "replaced";
}

// The move out fails after the source was taken into its private folder and given back: the
// program's own renames are no change of the file. It is reported once, with the reason, the
// folder and what comes next; it is converted once and stays in the input folder, and is moved,
// with the result it has, once the folder takes it. Changed meanwhile, it is converted again.
void TestHotfolderMoveFailures::moveThatFails()
{
    QFETCH(QString, how);
    QFETCH(bool, picture);
    QFETCH(QString, reason);
    QFETCH(bool, moved);
    QFETCH(QString, changes);
    const bool across = how == "full" || how == "copy refused";
    if (across && m_elsewhere.isEmpty() && how != "full")
        QSKIP("no second file system: /dev/shm is on the one of the temporary folder");
    Folders f;
    // Away from the input folder where the disk is another: a tmpfs of its own, or /dev/shm.
    QString target = picture ? f.done : f.error;
    std::unique_ptr<Mount> mount;
    if (how == "second mount" || how == "full") {
        const QString bound = f.dir.filePath("bound");
        QVERIFY(QDir().mkpath(bound));
        mount.reset(new Mount(target, how == "full" ? QString() : bound));
        if (!mount->mounted)
            QSKIP("only root may mount a file system");
    } else if (how == "copy refused") {
        target = m_elsewhere + "/" + QString(QTest::currentDataTag()).replace(' ', '-').remove(',');
        QVERIFY(QDir().mkpath(target));
    }
    QCOMPARE(deviceOf(target) != deviceOf(f.input), across);
    std::unique_ptr<RefusedRenames> refused;
    if (how == "not writable" || how == "copy refused")
        refused.reset(new RefusedRenames(target, EACCES, QString(), how == "not writable"));
    else if (how == "said second mount")
        refused.reset(new RefusedRenames(target, EXDEV));
    const QByteArray content = picture ? m_small : QByteArray("no picture at all");
    QVERIFY(writeFile(f.dir.filePath("x.tif"), content));
    const QString input = f.input;
    const auto quiet = qScopeGuard([] {
        std::lock_guard<std::mutex> lock(refusalMutex);
        atGiveBack = nullptr;
    });
    if (changes == "given back") {
        std::lock_guard<std::mutex> lock(refusalMutex);
        givenBackTo = QFileInfo(f.input).canonicalFilePath().toStdString();
        atGiveBack = [input] {
            for (const QString& own : QDir(input).entryList({"*.tarvik-take"}, QDir::Dirs | QDir::Hidden))
                rewriteInPlace(input + "/" + own + "/x.tif", true);
        };
    }
    HotfolderRun run(m_parameter, f.input, f.processed, picture ? target : f.done, picture ? f.error : target);
    QVERIFY(QFile::rename(f.dir.filePath("x.tif"), f.input + "/x.tif"));
    const int refusals = picture ? 0 : 1;
    if (moved) {
        TARVIK_TRY_VERIFY(f.files(target) == QStringList{"x.tif"}, f.seen() + "; " + reports(run));
    } else {
        TARVIK_TRY_VERIFY(run.failed->size() > refusals, f.seen() + "; " + reports(run));
        // Several settling intervals on, it is still where it was, converted once.
        waitForRounds(run, 4);
    }
    // Rewritten as it was given back, it was held as changed and converted again.
    const int conversions = changes == "given back" ? 2 : 1;
    QVERIFY2(run.held->size() == conversions - 1, qPrintable(reports(run)));
    QCOMPARE(f.files(f.processed).size(), picture ? conversions : 0);
    QCOMPARE(run.succeeded->size(), picture ? conversions : 0);
    QVERIFY2(run.failed->size() == refusals + (moved ? 0 : 1), qPrintable(reports(run)));
    QVERIFY2(run.moved->isEmpty(), qPrintable(reports(run)));
    if (!moved) {
        const QString said = run.failed->last().at(1).toString();
        QVERIFY2(said.contains(reason) && said.contains(target), qPrintable(said));
        // Where it lies, what comes next, and where its result is.
        QVERIFY2(said.contains("it stays in the input folder and is moved once"), qPrintable(said));
        const QStringList results = f.files(f.processed);
        if (picture)
            QVERIFY2(said.contains(f.processed + "/" + results.value(results.size() - 1)), qPrintable(said));
        // Between the tries of its move it lies in the input folder, as it was; read where it is
        // seen there, as a try takes it out of its name for a moment.
        const auto wholeInInput = [&f](QByteArray* bytes) {
            if (f.files(f.input) != QStringList{"x.tif"})
                return false;
            *bytes = bytesOf(f.input + "/x.tif");
            return !bytes->isEmpty();
        };
        QByteArray last;
        TARVIK_TRY_VERIFY(wholeInInput(&last), f.seen());
        QCOMPARE(last == content, changes != "given back");
        QCOMPARE(QDir(target).entryList(QDir::Files | QDir::Hidden).filter(".tarvik-"), QStringList());
        QVERIFY(!QFile::exists(target + "/x.tif"));
        if (changes == "waiting") {
            // A new version: converted again, and stuck again.
            QVERIFY(rewriteInPlace(f.input + "/x.tif"));
            TARVIK_TRY_VERIFY(wholeInInput(&last), f.seen());
            TARVIK_TRY_VERIFY(run.failed->size() == refusals + 2, f.seen() + "; " + reports(run));
        }
        if (changes == "deleted" || changes == "replaced") {
            // Said once to be gone, and nothing more is moved or converted in its name; a file put
            // under its name is converted as one of its own, and waits in turn.
            QSignalSpy gone(run.worker.get(), &Qv_Tarvik_HotfolderWorker::gone);
            const QString other = f.dir.filePath("other.tif");
            QVERIFY(writeFile(other, content));
            TARVIK_TRY_VERIFY(changes == "deleted" ? QFile::remove(f.input + "/x.tif")
                                                   : wholeInInput(&last) && std::rename(qPrintable(other), qPrintable(f.input + "/x.tif")) == 0,
                              f.seen());
            TARVIK_TRY_COMPARE(gone.size(), 1);
            QCOMPARE(gone.first().first().toString(), QStringLiteral("x.tif"));
            const int failures = refusals + (changes == "deleted" ? 1 : 2);
            if (changes == "replaced")
                TARVIK_TRY_VERIFY(run.failed->size() == failures, f.seen() + "; " + reports(run));
            refused.reset();
            if (changes == "replaced")
                TARVIK_TRY_VERIFY(f.files(target) == QStringList{"x.tif"} && run.moved->size() == 1,
                                  f.seen() + "; " + reports(run));
            waitForRounds(run, 3);
            QCOMPARE(gone.size(), 1);
            QVERIFY2(run.failed->size() == failures, qPrintable(reports(run)));
            QCOMPARE(run.succeeded->size(), picture ? (changes == "deleted" ? 1 : 2) : 0);
            QCOMPARE(f.files(target), changes == "deleted" ? QStringList() : QStringList{"x.tif"});
            QVERIFY2(run.moved->size() == (changes == "deleted" ? 0 : 1), qPrintable(reports(run)));
            return;
        }
        QVERIFY2(run.moved->isEmpty(), qPrintable(reports(run)));
        // Once the folder takes it, it is moved, once, with the result it has: not converted again.
        if (how == "full")
            QVERIFY(QFile::remove(target + "/.filler"));
        refused.reset();
        TARVIK_TRY_VERIFY(f.files(target) == QStringList{"x.tif"} && f.files(f.input).isEmpty(),
                          f.seen() + "; " + reports(run));
        QCOMPARE(bytesOf(target + "/x.tif"), last);
        TARVIK_TRY_COMPARE(run.moved->size(), 1);
        waitForRounds(run, 2);
        QCOMPARE(f.files(f.processed).size(), picture ? (changes.isEmpty() ? 1 : 2) : 0);
        QCOMPARE(run.succeeded->size(), picture ? (changes.isEmpty() ? 1 : 2) : 0);
        QVERIFY2(run.failed->size() == refusals + (changes == "waiting" ? 2 : 1), qPrintable(reports(run)));
        QCOMPARE(f.files(target), QStringList{"x.tif"});
    } else {
        QCOMPARE(bytesOf(target + "/x.tif"), content);
        QCOMPARE(f.files(f.input), QStringList());
    }
}

void TestHotfolderMoveFailures::pairLeavesTogether_data()
{
    // What befalls the pair as it leaves: the file touched as it is to be taken ("x.hdr" or
    // "x.raw"), or the one whose move into the done folder is refused; what the done and input
    // folders hold then, how many results were made and how many failures reported.
    QTest::addColumn<QString>("changes");
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QStringList>("done");
    QTest::addColumn<int>("results");
    QTest::addColumn<int>("failures");
    const QStringList both{"x.hdr", "x.raw"}, none;
    // Changed, it is taken again with its header, once it has settled, and both leave.
    QTest::newRow("data file changed as it is to leave") << "x.raw" << "" << both << 2 << 0;
    // Its data file has left: it comes back beside the header.
    QTest::newRow("header changed as it is to leave") << "x.hdr" << "" << both << 2 << 0;
    // Refused, both stay, and leave together once the folder takes them.
    QTest::newRow("data file refused by the done folder") << "" << "x.raw" << none << 1 << 1;
    QTest::newRow("header refused by the done folder") << "" << "x.hdr" << none << 1 << 1;
}

// A header never leaves the input folder without its data file: what stops either on its way
// out keeps both in the input folder, and a failure is reported once.
void TestHotfolderMoveFailures::pairLeavesTogether()
{
    QFETCH(QString, changes);
    QFETCH(QString, refused);
    QFETCH(QStringList, done);
    QFETCH(int, results);
    QFETCH(int, failures);
    Folders f;
    m_envi.write(f.dir.filePath("x"));
    const QString input = f.input;
    auto touched = std::make_shared<std::atomic<int>>(0);
    std::unique_ptr<RefusedRenames> refusing;
    if (!refused.isEmpty())
        refusing.reset(new RefusedRenames(f.done, EACCES, refused));
    HotfolderRun run(m_spectral, f.input, f.processed, f.done, f.error, [&](Qv_Tarvik_HotfolderWorker& worker) {
        worker.setBeforeMove([changes, input, touched](const QString& name) {
            if (name == changes && touched->fetch_add(1) == 0)
                rewriteInPlace(input + "/" + name);
        });
    });
    QVERIFY(QFile::rename(f.dir.filePath("x.hdr"), f.input + "/x.hdr"));
    QVERIFY(QFile::rename(f.dir.filePath("x.raw"), f.input + "/x.raw"));
    if (!done.isEmpty()) {
        TARVIK_TRY_VERIFY(f.files(f.done) == done && f.files(f.input).isEmpty(), f.seen() + "; " + reports(run));
    } else {
        TARVIK_TRY_VERIFY(run.failed->size() >= failures, f.seen() + "; " + reports(run));
        waitForRounds(run, 3);
        // Between the tries of their move both lie in the input folder, whole. Seen in one look:
        // a try takes the data file out of its name for a moment.
        TARVIK_TRY_VERIFY(f.files(f.input) == (QStringList{"x.hdr", "x.raw"}) && f.files(f.done).isEmpty() &&
                              bytesOf(f.input + "/x.raw").size() == m_envi.data().size(),
                          f.seen() + "; " + reports(run));
        const QString said = run.failed->first().at(1).toString();
        QVERIFY2(said.contains(QString::fromLocal8Bit(strerror(EACCES))) && said.contains(f.done), qPrintable(said));
        QCOMPARE(run.failed->first().at(0).toString(), QStringLiteral("x.hdr"));
        QVERIFY2(run.failed->size() == failures, qPrintable(reports(run)));
        // Taken by the folder, both leave together, with the result they have.
        refusing.reset();
        TARVIK_TRY_VERIFY(f.files(f.done) == (QStringList{"x.hdr", "x.raw"}) && f.files(f.input).isEmpty(),
                          f.seen() + "; " + reports(run));
        TARVIK_TRY_COMPARE(run.moved->size(), 1);
    }
    QVERIFY2(run.failed->size() == failures, qPrintable(reports(run)));
    QCOMPARE(f.files(f.processed).size(), results);
    QCOMPARE(bytesOf(f.done + "/x.raw").size(), m_envi.data().size());
    QCOMPARE(f.files(f.error), QStringList());
}

// The move fails, and so does the rename that gives the source its name back (EIO twice): the
// report says where the source lies; it is given back once the input folder takes it, and moved,
// with the one result it has, once the done folder does.
void TestHotfolderMoveFailures::notGivenBack()
{
    Folders f;
    QVERIFY(writeFile(f.input + "/x.tif", m_small));
    std::unique_ptr<RefusedRenames> refused(new RefusedRenames(QStringList{f.done, f.input}, EIO));
    HotfolderRun run(m_parameter, f.input, f.processed, f.done, f.error);
    TARVIK_TRY_VERIFY(!run.failed->isEmpty(), f.seen() + "; " + reports(run));
    const QString said = run.failed->first().at(1).toString();
    const QStringList hidden = QDir(f.input).entryList({"*.tarvik-take"}, QDir::Dirs | QDir::Hidden);
    QCOMPARE(hidden.size(), 1);
    QVERIFY2(said.contains(QString::fromLocal8Bit(strerror(EIO))) && said.contains(f.done) &&
                 said.contains(f.input + "/" + hidden.first() + "/x.tif"),
             qPrintable(said));
    QCOMPARE(bytesOf(f.input + "/" + hidden.first() + "/x.tif"), m_small);
    // Tried again, in vain while the renames fail, and said once.
    waitForRounds(run, 4);
    QVERIFY2(run.failed->size() == 1, qPrintable(reports(run)));
    refused.reset();
    TARVIK_TRY_VERIFY(f.files(f.done) == QStringList{"x.tif"} && f.files(f.input).isEmpty() &&
                          QDir(f.input).entryList({"*.tarvik-take"}, QDir::Dirs | QDir::Hidden).isEmpty(),
                      f.seen() + "; " + reports(run));
    QCOMPARE(bytesOf(f.done + "/x.tif"), m_small);
    TARVIK_TRY_COMPARE(run.moved->size(), 1);
    QCOMPARE(f.files(f.processed).size(), 1);
    QCOMPARE(run.succeeded->size(), 1);
    QVERIFY2(run.failed->size() == 1 && run.held->isEmpty(), qPrintable(reports(run)));
}

void TestHotfolderMoveFailures::waitingLeftAlone_data()
{
    // Where the file goes and why it cannot; whether a look at the folder sees that (else only a
    // try finds out).
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("file"); // "picture", "refused" (for the error folder), or "pair"
    QTest::addColumn<bool>("seen");
    QTest::newRow("done folder the user may not write to") << "not writable" << "picture" << true;
    QTest::newRow("error folder the user may not write to") << "not writable" << "refused" << true;
    // A copy would fill the disk for every other writer there before it fails.
    QTest::newRow("done folder on another disk, too small for the file") << "too small" << "picture" << true;
    // The data file goes first: room for it alone is a whole copy made for nothing.
    QTest::newRow("done folder on another disk, room for the data file but not its header")
        << "too small" << "pair" << true;
    QTest::newRow("done folder on another disk, the copy refused its name") << "copy refused" << "picture" << false;
}

// A file whose move was refused waits in the input folder. While a look at its folder shows that
// the folder cannot take it, nothing takes it out of its name or copies a byte of it; where only
// a try can tell, the tries come ever less often. Once the folder takes it, it is moved at the
// next look, with the one result it has.
void TestHotfolderMoveFailures::waitingLeftAlone()
{
    QFETCH(QString, how);
    QFETCH(QString, file);
    QFETCH(bool, seen);
    const bool refusedFile = file == "refused", pair = file == "pair";
    if (how == "copy refused" && m_elsewhere.isEmpty())
        QSKIP("no second file system: /dev/shm is on the one of the temporary folder");
    Folders f;
    // The file (or the pair) sent, and what it holds.
    QStringList names{"x.tif"};
    QList<QByteArray> contents;
    if (pair) {
        Envi wide = m_envi;
        wide.width = 20;
        wide.height = 20;
        wide.write(f.dir.filePath("x"));
        names = QStringList{"x.hdr", "x.raw"};
    } else {
        QVERIFY(writeFile(f.dir.filePath("x.tif"), how == "too small" ? m_large
                                                   : refusedFile      ? QByteArray("no picture at all")
                                                                      : m_small));
    }
    for (const QString& name : names)
        contents << bytesOf(f.dir.filePath(name));
    // Too small: room for the picture's first part, or for the data file in whole blocks, not its
    // header.
    const qint64 block = 4096;
    const qint64 room = pair ? (contents.last().size() + block - 1) / block * block : 32 * 1024;
    QVERIFY(how != "too small" || contents.first().size() > room || pair);
    QString target = refusedFile ? f.error : f.done;
    std::unique_ptr<Mount> mount;
    if (how == "too small") {
        mount.reset(new Mount(target, QString(), room));
        if (!mount->mounted)
            QSKIP("only root may mount a file system");
        QVERIFY(mount->roomLeft);
    }
    // A folder of its own on the other file system, which no other test has filled.
    std::unique_ptr<QTemporaryDir> elsewhere;
    if (how == "copy refused") {
        elsewhere.reset(new QTemporaryDir(m_elsewhere + "/waiting-XXXXXX"));
        QVERIFY(elsewhere->isValid());
        target = elsewhere->path();
    }
    // The pair's first move is refused by a folder it may not write to, so that it waits with its
    // data file in the input folder (never placed and given back across); then it is the room alone.
    std::unique_ptr<RefusedRenames> refused;
    if (how != "too small" || pair)
        refused.reset(new RefusedRenames(target, EACCES, QString(), seen));
    // The worker's clock, moved on by the test; and every time a file is taken out of its name.
    auto now = std::make_shared<std::atomic<qint64>>(1000);
    auto takes = std::make_shared<std::atomic<int>>(0);
    HotfolderRun run(pair ? m_spectral : m_parameter, f.input, f.processed, refusedFile ? f.done : target,
                     refusedFile ? target : f.error, [now, takes](Qv_Tarvik_HotfolderWorker& worker) {
                         worker.setClock([now] { return now->load(); });
                         worker.setAfterTaking([takes](const QString&) { ++*takes; });
                     });
    for (const QString& name : names)
        QVERIFY(QFile::rename(f.dir.filePath(name), f.input + "/" + name));
    const int refusals = refusedFile ? 1 : 0;
    TARVIK_TRY_VERIFY(run.failed->size() == refusals + 1, f.seen() + "; " + reports(run));
    TARVIK_TRY_COMPARE(f.files(f.input), names);
    if (how == "too small")
        refused.reset();
    const auto changeTimes = [&f, &names] {
        QList<qint64> times;
        for (const QString& name : names) {
            struct stat st;
            times << (::stat(QFile::encodeName(f.input + "/" + name).constData(), &st) == 0
                          ? qint64(st.st_ino) ^ (qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec)
                          : -1);
        }
        return times;
    };
    const QList<qint64> changedBefore = changeTimes();
    const int takenBefore = takes->load();
    const qint64 writtenBefore = bytesWritten();
    QVERIFY(writtenBefore >= 0);
    // Eight times the first pace of the tries, each seen by the worker in a whole round.
    const int chances = 8;
    for (int i = 0; i < chances; ++i) {
        *now += Qv_Tarvik_HotfolderWorker::cStuckRetryMs;
        waitForRounds(run, 1);
    }
    const int tries = takes->load() - takenBefore;
    const qint64 written = bytesWritten() - writtenBefore;
    const QString seenThen = QStringLiteral("%1 tries, %2 bytes written; ").arg(tries).arg(written) + reports(run);
    if (seen) {
        // Not taken, not copied: the very files, untouched (a rename changes a file's change time).
        QVERIFY2(tries == 0 && written < block, qPrintable(seenThen));
        QCOMPARE(changeTimes(), changedBefore);
    } else {
        // Tried, each try a whole copy, but ever less often: 2, 4 and 8 s apart, not each time.
        QVERIFY2(tries >= 2 && tries <= chances / 2, qPrintable(seenThen));
        QVERIFY2(written <= tries * (contents.first().size() + block), qPrintable(seenThen));
    }
    QCOMPARE(f.files(f.input), names);
    QCOMPARE(QDir(target).entryList(QDir::Files | QDir::Hidden).filter(".tarvik-"), QStringList());
    QVERIFY2(run.failed->size() == refusals + 1 && run.moved->isEmpty(), qPrintable(reports(run)));
    // The folder takes it: moved at the next look (where a try is what finds out, at the next
    // try), with the one result it has.
    if (how == "too small")
        QVERIFY(QFile::remove(target + "/.filler"));
    refused.reset();
    *now += seen ? Qv_Tarvik_HotfolderWorker::cStuckRetryMs : Qv_Tarvik_HotfolderRetry::cLongestMs;
    TARVIK_TRY_VERIFY(f.files(target) == names && f.files(f.input).isEmpty(), f.seen() + "; " + reports(run));
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(bytesOf(target + "/" + names.at(i)), contents.at(i));
    TARVIK_TRY_COMPARE(run.moved->size(), 1);
    QCOMPARE(run.succeeded->size(), refusedFile ? 0 : 1);
    QCOMPARE(f.files(f.processed).size(), refusedFile ? 0 : 1);
    QVERIFY2(run.failed->size() == refusals + 1 && run.held->isEmpty(), qPrintable(reports(run)));
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestHotfolderMoveFailures test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hotfoldermovefailures.moc"
