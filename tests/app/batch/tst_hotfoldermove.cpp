// A source moved onto another file system, its mover killed part-way: no part of it stands under
// its name, only a hidden temporary file that the hot folder's next start removes before it
// converts the source again and moves it whole. A hot folder killed at the last step of putting a
// file in place, or between taking a source's name and moving it, likewise leaves nothing that
// its next start does not clear up; what is not the program's own stays.
#include "FilesOnDisk.h"
#include "HotfolderFolders.h"
#include "HotfolderRun.h"
#include "DiskMount.h"
#include "KilledChild.h"
#include "../../image/TestTiff.h"
#include "../FreshHome.h"
#include "../densitometer/DensiFixtures.h"
#include "app/batch/Qv_Tarvik_HotfolderFolder.h"
#include "app/batch/Qv_Tarvik_HotfolderSource.h"
#include "app/batch/Qv_Tarvik_HotfolderWorker.h"
#include "app/core/Qv_Tarvik_ImageParameter.h"
#include "tests/support/WorkDeadline.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

static FreshHome freshHome;

// A descriptor closed by its holder's end is held by one holder alone.
static_assert(!std::is_copy_constructible<Qv_Tarvik_HotfolderSource::Descriptor>::value
                  && !std::is_copy_assignable<Qv_Tarvik_HotfolderSource::Descriptor>::value,
              "a copy of a Descriptor would close its descriptor a second time");

namespace {

// Where a hot folder run by this program as a child of the test stops, to be killed there: just
// after a temporary file was made in the watched folder (before it is locked), at its sync or its
// rename, just after that rename, or as a source leaves the private folder it was taken into;
// or, on a mount that refuses rename flags (a rename is a link and an unlink there), just after
// the first link into the watched folder or into a private folder in it, before its unlink, or
// just after the unlink that follows it. Nowhere in the test itself.
enum class StopAt
{
    Nowhere,
    Created,
    Sync,
    Rename,
    AfterRename,
    MoveOut,
    Linked,
    Unlinked
};
StopAt stopAt = StopAt::Nowhere;
// Unlinked: the link it waits for was made, and the next unlink stops the child.
std::atomic<bool> linkedIntoWatched{false};
// renameat2 answers EINVAL to any flag, as NFS, SMB, 9p and FUSE mounts without them do.
std::atomic<bool> refuseRenameFlags{false};
std::string watched;
constexpr char cRunArgument[] = "--run-until-stopped";
// Another process at the done folder's name of a source, right after the source's rename there
// out of its private folder: while armed, it renames overrunWith (its own file, written as
// ".other.tif" there unless that stands already) over that name in overrunFolder, or moves the
// file on to overrunOnward, or removes the name where neither is set. Once.
std::mutex overrunMutex;
std::string overrunFolder, overrunOnward;
QByteArray overrunWith;
std::atomic<bool> overrunArmed{false};
// From the moment that other process acted, writes into files directly in refusedFolders fail
// with EROFS, as read-only folders make them fail (root may write into any folder).
std::vector<std::string> refusedFolders;
std::atomic<bool> refusing{false};

std::string pathOf(int fd)
{
    char link[PATH_MAX];
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link - 1);
    return n > 0 ? std::string(link, std::size_t(n)) : std::string();
}

std::string pathAt(int folder, const char* name)
{
    if (name[0] == '/')
        return name;
    char here[PATH_MAX];
    const std::string base = folder == AT_FDCWD ? std::string(::getcwd(here, sizeof here) ? here : "") : pathOf(folder);
    return base + '/' + name;
}

// A temporary file directly in the watched folder.
bool isWatchedTemporary(const std::string& path)
{
    static const std::string end = ".tarvik-tmp";
    const std::string folder = watched + '/';
    return path.size() > folder.size() + end.size() && path.compare(0, folder.size(), folder) == 0
           && path.find('/', folder.size()) == std::string::npos
           && path.compare(path.size() - end.size(), end.size(), end) == 0;
}

// A name directly in the watched folder, or in a private folder directly in it.
bool isInWatched(const std::string& path)
{
    static const std::string take = ".tarvik-take";
    const std::string folder = watched + '/';
    if (path.compare(0, folder.size(), folder) != 0)
        return false;
    const std::size_t slash = path.find('/', folder.size());
    return slash == std::string::npos ||
           (path.compare(slash - take.size(), take.size(), take) == 0 && path.find('/', slash + 1) == std::string::npos);
}

bool stopsBeforeRename(int fromFolder, const char* from)
{
    if (stopAt == StopAt::Rename)
        return isWatchedTemporary(pathAt(fromFolder, from));
    return stopAt == StopAt::MoveOut && pathAt(fromFolder, from).find(".tarvik-take") != std::string::npos;
}

} // namespace

// The program's own calls of these reach the versions here, which stop the child where it was
// told to and otherwise do what the C library does.
extern "C" int fsync(int fd)
{
    using Sync = int (*)(int);
    static const Sync real = reinterpret_cast<Sync>(::dlsym(RTLD_NEXT, "fsync"));
    if (stopAt == StopAt::Sync && isWatchedTemporary(pathOf(fd)))
        stopHere();
    return real(fd);
}

extern "C" int flock(int fd, int operation) noexcept
{
    using Lock = int (*)(int, int);
    static const Lock real = reinterpret_cast<Lock>(::dlsym(RTLD_NEXT, "flock"));
    if (stopAt == StopAt::Created && operation == LOCK_EX && isWatchedTemporary(pathOf(fd)))
        stopHere();
    return real(fd, operation);
}

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to) noexcept
{
    using Rename = int (*)(int, const char*, int, const char*);
    static const Rename real = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "renameat"));
    if (stopsBeforeRename(fromFolder, from))
        stopHere();
    const bool after = stopAt == StopAt::AfterRename && isWatchedTemporary(pathAt(fromFolder, from));
    const int result = real(fromFolder, from, toFolder, to);
    if (after && result == 0)
        stopHere();
    return result;
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) noexcept
{
    using Rename = int (*)(int, const char*, int, const char*, unsigned int);
    static const Rename real = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "renameat2"));
    if (stopsBeforeRename(fromFolder, from))
        stopHere();
    if (flags != 0 && refuseRenameFlags.load()) {
        errno = EINVAL;
        return -1;
    }
    const bool after = stopAt == StopAt::AfterRename && isWatchedTemporary(pathAt(fromFolder, from));
    const int result = real(fromFolder, from, toFolder, to, flags);
    if (after && result == 0)
        stopHere();
    if (result == 0 && overrunArmed.load() && pathAt(fromFolder, from).find(".tarvik-take/") != std::string::npos) {
        const std::string target = pathAt(toFolder, to);
        const std::size_t slash = target.rfind('/');
        char folder[PATH_MAX];
        std::lock_guard<std::mutex> lock(overrunMutex);
        if (slash != std::string::npos && ::realpath(target.substr(0, slash).c_str(), folder) &&
            folder == overrunFolder && overrunArmed.exchange(false)) {
            const std::string other = overrunFolder + "/.other.tif";
            struct stat st;
            if (!overrunOnward.empty()) {
                if (real(AT_FDCWD, target.c_str(), AT_FDCWD, (overrunOnward + target.substr(slash)).c_str(), 0) != 0)
                    qWarning("the file could not be moved on");
            } else if (overrunWith.isEmpty()) {
                ::unlink(target.c_str());
            } else if ((::stat(other.c_str(), &st) != 0 && !writeFile(QFile::decodeName(other.c_str()), overrunWith)) ||
                       real(AT_FDCWD, other.c_str(), AT_FDCWD, target.c_str(), 0) != 0) {
                qWarning("the other process's file could not be put in place");
            }
            refusing = !refusedFolders.empty();
        }
    }
    return result;
}

extern "C" ssize_t write(int fd, const void* data, size_t size)
{
    using Write = ssize_t (*)(int, const void*, size_t);
    static const Write real = reinterpret_cast<Write>(::dlsym(RTLD_NEXT, "write"));
    if (refusing.load()) {
        const std::string path = pathOf(fd);
        const std::size_t slash = path.rfind('/');
        std::lock_guard<std::mutex> lock(overrunMutex);
        if (slash != std::string::npos &&
            std::find(refusedFolders.begin(), refusedFolders.end(), path.substr(0, slash)) != refusedFolders.end()) {
            errno = EROFS;
            return -1;
        }
    }
    return real(fd, data, size);
}

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) noexcept
{
    using Link = int (*)(int, const char*, int, const char*, int);
    static const Link real = reinterpret_cast<Link>(::dlsym(RTLD_NEXT, "linkat"));
    const int result = real(fromFolder, from, toFolder, to, flags);
    if (result == 0 && (stopAt == StopAt::Linked || stopAt == StopAt::Unlinked)) {
        // Its folder as it lies: the hot folder names its folders through their descriptors.
        const std::string path = pathAt(toFolder, to);
        const std::size_t slash = path.rfind('/');
        char folder[PATH_MAX];
        if (slash != std::string::npos && ::realpath(path.substr(0, slash).c_str(), folder) &&
            isInWatched(folder + path.substr(slash))) {
            if (stopAt == StopAt::Linked)
                stopHere();
            linkedIntoWatched = true;
        }
    }
    return result;
}

extern "C" int unlinkat(int folder, const char* name, int flags) noexcept
{
    using Unlink = int (*)(int, const char*, int);
    static const Unlink real = reinterpret_cast<Unlink>(::dlsym(RTLD_NEXT, "unlinkat"));
    const int result = real(folder, name, flags);
    if (result == 0 && flags == 0 && stopAt == StopAt::Unlinked && linkedIntoWatched.load())
        stopHere();
    return result;
}

namespace {

constexpr char cMoverArgument[] = "--move-until-killed";
constexpr char cMidCopy[] = "mid-copy";

extern "C" void waitToBeKilled(int)
{
    static const char said[] = "mid-copy\n";
    if (::write(STDOUT_FILENO, said, sizeof said - 1) < 0) {
        // Nobody to tell: the parent's deadline ends the wait.
    }
    for (;;)
        ::pause();
}

// The child: moves `from` to `to` as the hot folder does. The only file it writes is the copy,
// which the kernel stops at 1 MiB (RLIMIT_FSIZE); the signal of that moment (SIGXFSZ) makes it say
// so and wait, part-way through the copy, for the SIGKILL the parent sends.
int moveUntilKilled(const char* from, const char* to)
{
    struct sigaction stop {};
    stop.sa_handler = waitToBeKilled;
    ::sigaction(SIGXFSZ, &stop, nullptr);
    const rlimit limit{rlim_t(1) << 20, rlim_t(1) << 20};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        return 2;
    const QString source = QFile::decodeName(from);
    const int fd = Qv_Tarvik_HotfolderFiles::openRegular(source);
    QString why;
    const bool moved = fd >= 0 && Qv_Tarvik_HotfolderFiles::moveFile(source, fd, QFile::decodeName(to), &why);
    std::printf("%s\n", moved ? "moved whole" : qPrintable("not moved: " + why));
    return 0;
}

struct stat statOf(const QString& path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

// What the program leaves of its own in a folder: temporary files, private folders and files
// that carry its mark.
QStringList programsOwn(const QString& folder)
{
    QStringList own;
    for (const QString& name : entries(folder)) {
        const struct stat st = statOf(folder + '/' + name);
        if (name.endsWith(".tarvik-tmp") || name.endsWith(".tarvik-take") || (S_ISREG(st.st_mode) && (st.st_mode & S_ISVTX)))
            own << name;
    }
    return own;
}

// The folders of a kill test, named by the row under `base` after `prefix`: an input folder with
// its processed and error folders inside, and its done folder inside too, or on the file system of
// `elsewhere` (across). Empty names where they could not be made.
struct KillFolders
{
    QString input, processed, error, done;
};

KillFolders killFolders(const QTemporaryDir& base, const QString& elsewhere, const QString& prefix, bool across)
{
    const QString tag = QString(QTest::currentDataTag()).replace(' ', '-').remove(',');
    KillFolders k;
    k.input = base.filePath(prefix + tag + "/in");
    k.processed = k.input + "/processed";
    k.error = k.input + "/error";
    k.done = across ? elsewhere + "/" + prefix + tag : k.input + "/done";
    for (const QString& made : {k.input, k.processed, k.error, k.done})
        if (!QDir().mkpath(made))
            return KillFolders();
    return k;
}

// The hidden entries of the folders given, with their folder.
QStringList hiddenIn(const QStringList& folders)
{
    QStringList found;
    for (const QString& looked : folders)
        for (const QString& name : entries(looked))
            if (name.startsWith('.'))
                found << looked + "/" + name;
    return found;
}

} // namespace

class TestHotfolderMove : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void killedWhileMovingAcross_data();
    void killedWhileMovingAcross();
    void nameTakenBeforeTheMove_data();
    void nameTakenBeforeTheMove();
    void killedWhileTakingTheName_data();
    void killedWhileTakingTheName();
    void killedAtTheLastStep_data();
    void killedAtTheLastStep();
    void killedBetweenLinkAndUnlink_data();
    void killedBetweenLinkAndUnlink();
    void usersOwnSecondName_data();
    void usersOwnSecondName();
    void anotherWriterAtTheDoneName_data();
    void anotherWriterAtTheDoneName();
    void heldWhenStopped_data();
    void heldWhenStopped();
    void secondNameOfAResult_data();
    void secondNameOfAResult();
    void placingNoteTrustsOnlyTheCopy_data();
    void placingNoteTrustsOnlyTheCopy();
    void failedCopySaysWhereAndWhy_data();
    void failedCopySaysWhereAndWhy();
    void keepsItsTimes_data();
    void keepsItsTimes();

private:
    // Runs a hot folder in a child process until it stops at `point` of a move into
    // `watchedFolder`, and kills it there, as a power cut or the operator would.
    void killChildAt(const QString& point, const QString& watchedFolder, const QString& input,
                     const QString& processed, const QString& done, const QString& error);

    QTemporaryDir m_dir;
    // A folder on another file system than m_dir; empty when none could be had.
    QString m_elsewhere;
    QString m_mounted;
    std::unique_ptr<QTemporaryDir> m_shm;
    QByteArray m_tiff;
    // Two small pictures: a source, and another user's file that takes its name.
    QByteArray m_small, m_stranger;
    QString m_profile;
    Qv_Tarvik_ImageParameter m_parameter;
};

void TestHotfolderMove::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString srgb = densifixture::srgb(m_dir.path());
    QVERIFY(!srgb.isEmpty());
    QVERIFY(withoutOutsidePrograms(m_dir));
    // A few MB, so that the copy is well under way at the 1 MiB where the mover is stopped.
    TestTiff t;
    t.width = 1400;
    t.height = 1000;
    t.rowsPerStrip = 16;
    t.icc = readFile(srgb);
    QVERIFY(!t.icc.isEmpty());
    QVERIFY(t.write(m_dir.filePath("big.tif")));
    m_tiff = readFile(m_dir.filePath("big.tif"));
    t.width = 4;
    t.height = 3;
    t.rowsPerStrip = 2;
    QVERIFY(t.write(m_dir.filePath("small.tif")));
    m_small = readFile(m_dir.filePath("small.tif"));
    t.width = 5;
    QVERIFY(t.write(m_dir.filePath("stranger.tif")));
    m_stranger = readFile(m_dir.filePath("stranger.tif"));
    QVERIFY(!m_small.isEmpty() && !m_stranger.isEmpty() && m_small != m_stranger);
    QVERIFY(m_tiff.size() > (4 << 20));
    m_parameter.setUseWorkProfile(true);
    m_parameter.setWorkProfilePath(srgb);
    m_profile = srgb;
    // Shared memory is a file system of its own on Linux; where it is not, root mounts one.
    m_shm.reset(new QTemporaryDir(QStringLiteral("/dev/shm/tarvik-move-XXXXXX")));
    if (m_shm->isValid() && deviceOf(m_shm->path()) != deviceOf(m_dir.path())) {
        m_elsewhere = m_shm->path();
    } else if (::geteuid() == 0) {
        const QString folder = m_dir.filePath("elsewhere");
        QVERIFY(QDir().mkpath(folder));
        if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=64m,mode=0700") == 0) {
            m_mounted = m_elsewhere = folder;
        }
    }
}

void TestHotfolderMove::killChildAt(const QString& point, const QString& watchedFolder, const QString& input,
                                    const QString& processed, const QString& done, const QString& error)
{
    QProcess child;
    QByteArray line;
    const QString failed = killAtFirstLine(child,
                                           {QString::fromLatin1(cRunArgument), point,
                                            QFileInfo(watchedFolder).canonicalFilePath(), input, processed, done,
                                            error, m_profile},
                                           &line);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    QVERIFY2(line == "stopped", qPrintable("the hot folder said '" + line + "' " + child.readAllStandardError()));
}

void TestHotfolderMove::cleanupTestCase()
{
    if (!m_mounted.isEmpty())
        ::umount2(QFile::encodeName(m_mounted).constData(), MNT_DETACH);
}

void TestHotfolderMove::killedWhileMovingAcross_data()
{
    QTest::addColumn<bool>("sourceStays");
    QTest::newRow("source still in the input folder") << true;
    // The user took it away: the left-over goes at the start all the same.
    QTest::newRow("source taken away before the next start") << false;
}

void TestHotfolderMove::killedWhileMovingAcross()
{
    QFETCH(bool, sourceStays);
    if (m_elsewhere.isEmpty())
        QSKIP("no second file system: /dev/shm is on the one of the temporary folder, and only root may mount one");
    // The input folder with its processed and error folders on the one file system, the done
    // folder on the other.
    const QString base = m_dir.filePath(QString(QTest::currentDataTag()).replace(' ', '-'));
    const QString input = base + "/in", processed = input + "/processed", error = input + "/error";
    const QString done = m_elsewhere + "/" + QString(QTest::currentDataTag()).replace(' ', '-');
    for (const QString& folder : {input, processed, error, done})
        QVERIFY(QDir().mkpath(folder));
    QVERIFY(deviceOf(done) != deviceOf(input));
    QVERIFY(writeFile(input + "/big.tif", m_tiff));
    // What the killed run had made of it.
    QVERIFY(writeFile(processed + "/big.tif", "a result"));

    QProcess mover;
    QByteArray line;
    const QString failed = killAtFirstLine(
        mover, {QString::fromLatin1(cMoverArgument), input + "/big.tif", done + "/big.tif"}, &line);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    QVERIFY2(line == cMidCopy, qPrintable("the mover said '" + line + "' " + mover.readAllStandardError()));
    QCOMPARE(mover.exitStatus(), QProcess::CrashExit);

    // Nothing under the file's name; a hidden temporary file beside it, and the source whole.
    const QStringList left = entries(done);
    const QRegularExpression temporary(QStringLiteral("^\\.big\\.tif\\.[A-Za-z0-9]{6}\\.tarvik-tmp$"));
    QVERIFY2(left.size() == 1 && temporary.match(left.first()).hasMatch(),
             qPrintable("the done folder holds: " + left.join(", ")));
    QCOMPARE(readFile(input + "/big.tif"), m_tiff);
    if (!sourceStays)
        QVERIFY(QFile::remove(input + "/big.tif"));

    HotfolderRun run(m_parameter, input, processed, done, error);
    if (sourceStays) {
        // Converted again and moved whole under its own name: no "big_1.tif" in the done
        // folder. Its result takes a free name beside the one the killed run made.
        TARVIK_TRY_VERIFY(entries(done) == QStringList{"big.tif"} && !QFile::exists(input + "/big.tif"),
                          "done: " + entries(done).join(", ") + "; input: " + entries(input).join(", ") +
                              "; processed: " + entries(processed).join(", ") + "; error: " +
                              entries(error).join(", ") +
                              (run.failed->isEmpty() ? QString() : "; " + run.failed->first().at(1).toString()));
        QCOMPARE(readFile(done + "/big.tif"), m_tiff);
        QCOMPARE(entries(processed), QStringList({"big.tif", "big_1.tif"}));
    } else {
        TARVIK_TRY_VERIFY(entries(done).isEmpty(), "done: " + entries(done).join(", "));
        QCOMPARE(entries(processed), QStringList{"big.tif"});
    }
    QCOMPARE(entries(error), QStringList());
    QVERIFY2(run.failed->isEmpty(), run.failed->isEmpty() ? "" : qPrintable(run.failed->first().at(1).toString()));
}

void TestHotfolderMove::nameTakenBeforeTheMove_data()
{
    QTest::addColumn<bool>("across");
    QTest::addColumn<bool>("converts");
    // The other file comes as the source is taken to be converted, rather than as it is moved.
    QTest::addColumn<bool>("early");
    for (const bool early : {false, true}) {
        const QString when = early ? " as it is taken" : " as it is moved";
        QTest::newRow(qPrintable("to done on the same file system" + when)) << false << true << early;
        QTest::newRow(qPrintable("to done on another file system" + when)) << true << true << early;
        QTest::newRow(qPrintable("to error on the same file system" + when)) << false << false << early;
        QTest::newRow(qPrintable("to error on another file system" + when)) << true << false << early;
    }
}

// Another user renames a file of theirs over the source's name just as the source is to leave
// the input folder: it is neither moved out unconverted nor removed; it stays where it was put
// and is converted on its own, and done holds only what was converted. A new version is no
// failure: it is said as one.
void TestHotfolderMove::nameTakenBeforeTheMove()
{
    QFETCH(bool, across);
    QFETCH(bool, converts);
    QFETCH(bool, early);
    if (across && m_elsewhere.isEmpty())
        QSKIP("no second file system: /dev/shm is on the one of the temporary folder, and only root may mount one");
    const QString tag = QString(QTest::currentDataTag()).replace(' ', '-');
    const QString base = m_dir.filePath("taken-" + tag);
    const QString input = base + "/in", processed = input + "/processed";
    // The folder the source is to go to lies on the other file system in the rows across.
    const QString away = across ? m_elsewhere + "/taken-" + tag : input;
    const QString done = (converts ? away : input) + "/done", error = (converts ? input : away) + "/error";
    for (const QString& folder : {input, processed, error, done})
        QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeFile(input + "/x.tif", converts ? m_small : QByteArray("no picture at all")));
    const QString stranger = base + "/stranger.tif";
    QVERIFY(writeFile(stranger, m_stranger));

    // Once, as the source's name is about to be taken from the input folder, or as the source is
    // taken to be converted.
    auto renamed = std::make_shared<std::atomic<int>>(0);
    const auto renameOver = [renamed, stranger, input](const QString& name) {
        if (name == "x.tif" && renamed->fetch_add(1) == 0)
            ::rename(QFile::encodeName(stranger).constData(), QFile::encodeName(input + "/x.tif").constData());
    };
    HotfolderRun run(m_parameter, input, processed, done, error, [&](Qv_Tarvik_HotfolderWorker& worker) {
        if (early)
            QObject::connect(&worker, &Qv_Tarvik_HotfolderWorker::processing, &worker, renameOver,
                             Qt::DirectConnection);
        else
            worker.setBeforeMove(renameOver);
    });
    // A source whose name the other file took as it was taken is not taken at all.
    const int results = converts && !early ? 2 : 1;
    // The input folder holds only the folders inside it once the private folder the last file left
    // through is gone, a moment after that file shows where it went.
    QStringList inside;
    for (const QString& folder : {done, error, processed})
        if (folder.startsWith(input + "/"))
            inside << QFileInfo(folder).fileName();
    inside.sort();
    TARVIK_TRY_VERIFY(run.succeeded->size() == results && entries(done) == QStringList{"x.tif"} &&
                          entries(input) == inside && entries(processed).size() == results,
                      "done: " + entries(done).join(", ") + "; input: " + entries(input).join(", ") +
                          "; processed: " + entries(processed).join(", ") + "; error: " +
                          entries(error).join(", ") + "; converted " + QString::number(run.succeeded->size()) +
                          " times");
    // Asked once for the source, once for the stranger.
    QCOMPARE(renamed->load(), 2);
    // The stranger went to done only once it was converted itself.
    QCOMPARE(readFile(done + "/x.tif"), m_stranger);
    // Nothing else went anywhere: no copy or private name is left behind.
    QCOMPARE(entries(error), QStringList());
    QCOMPARE(entries(done), QStringList{"x.tif"});
    // The source converted, or refused (said as failed first), is said to have a new version in
    // its place, converted again; a failure only where it failed itself.
    QCOMPARE(run.failed->size(), converts || early ? 0 : 1);
    QCOMPARE(run.held->size(), early ? 0 : 1);
    if (!early)
        QCOMPARE(run.held->first().at(1).toString(),
                 QStringLiteral("a new version took its name in the input folder as it was moved"));
}

void TestHotfolderMove::killedWhileTakingTheName_data()
{
    // What a killed run is found to have left in the input folder, beside a file "z.tif" and a
    // hidden file of the user's; what the done folder holds after the start, and what of it stays
    // in the input folder.
    QTest::addColumn<QString>("left");
    QTest::addColumn<QStringList>("done");
    QTest::addColumn<QStringList>("stays");
    const QStringList folders{"done", "error", "processed"};
    QTest::newRow("the program's private folder") << "own" << QStringList{"x.tif", "z.tif"} << folders;
    // Given a free name like its own.
    QTest::newRow("the private folder, its name taken since")
        << "own taken" << QStringList{"x.tif", "x_1.tif", "z.tif"} << folders;
    QTest::newRow("a private folder killed before it held the file") << "own empty" << QStringList{"z.tif"} << folders;
    // Where a rename is a link and an unlink, a kill between the two leaves the file under two
    // names: the one in the private folder goes where the very file stands under its own name (or
    // a free one like it, where a give-back was cut) or where its note says it was renamed to;
    // where it was coming back from there, the name there goes. A name of the user's that is not
    // its own keeps the file, and it is given back.
    QTest::newRow("linked, its name holding it") << "own linked" << QStringList{"x.tif", "z.tif"} << folders;
    QTest::newRow("linked, a free name like its own holding it")
        << "own linked free" << QStringList{"x.tif", "x_1.tif", "z.tif"} << folders;
    QTest::newRow("linked, another name of the user's holding it")
        << "own linked other" << QStringList{"x.tif", "y.tif", "z.tif"} << folders;
    // A name like its own that the file already had when it was taken (the note of the take
    // counts it) is the user's, not the program's: both names stay. So does the name in the
    // private folder where no note of the take says which names the program made.
    QTest::newRow("linked, the user's own second name holding it")
        << "own users" << QStringList{"x.tif", "x_1.tif", "z.tif"} << folders;
    QTest::newRow("linked, its name and the user's own second name holding it")
        << "own linked users" << QStringList{"x.tif", "x_1.tif", "z.tif"} << folders;
    QTest::newRow("linked, its name holding it, no note of its take")
        << "own linked unnoted" << QStringList{"x.tif", "x_1.tif", "z.tif"} << folders;
    QTest::newRow("linked, renamed into done") << "own placed" << QStringList{"x.tif", "z.tif"} << folders;
    QTest::newRow("linked, coming back from done") << "own returning" << QStringList{"x.tif", "z.tif"} << folders;
    QTest::newRow("a name longer than the private names of files had room for")
        << "own long" << QStringList{QString(246, 'n') + ".tif", "z.tif"} << folders;
    QTest::newRow("a folder of that name without the program's mark")
        << "unmarked" << QStringList{"z.tif"} << QStringList{".AbC123.tarvik-take", "done", "error", "processed"};
    QTest::newRow("another user's private folder")
        << "stranger's folder" << QStringList{"z.tif"}
        << QStringList{".AbC123.tarvik-take", "done", "error", "processed"};
    QTest::newRow("another user's file named like a taken source")
        << "stranger's file" << QStringList{"z.tif"}
        << QStringList{".x.tif.AbC123.tarvik-take", "done", "error", "processed"};
    QTest::newRow("the user's own file named like a taken source")
        << "unmarked file" << QStringList{"z.tif"}
        << QStringList{".x.tif.AbC123.tarvik-take", "done", "error", "processed"};
}

// A run killed between taking a source's name and moving it out left the source in its private
// folder: the next start gives it its whole name back (or a free one like it, where its own was
// taken since), and it is converted and moved as any other. Only the user's own folders that
// carry the program's mark are such left-overs: other hidden files and folders stay.
void TestHotfolderMove::killedWhileTakingTheName()
{
    QFETCH(QString, left);
    QFETCH(QStringList, done);
    QFETCH(QStringList, stays);
    const bool stranger = left.startsWith("stranger");
    if (stranger && ::geteuid() != 0)
        QSKIP("only root may give a file to another user");
    Folders f;
    const QString own = f.input + "/.AbC123.tarvik-take";
    if (left.startsWith("own") || left == "unmarked" || left == "stranger's folder") {
        QVERIFY(QDir().mkdir(own));
        const bool marked = left != "unmarked";
        QCOMPARE(::chmod(QFile::encodeName(own).constData(), marked ? 01700 : 0700), 0);
        const QString name = left == "own long" ? QString(246, 'n') + ".tif" : "x.tif";
        if (left != "own empty")
            QVERIFY(writeFile(own + "/" + name, m_small));
        if (stranger)
            QCOMPARE(::chown(QFile::encodeName(own).constData(), 4242, 4242), 0);
        const QByteArray taken = QFile::encodeName(own + "/x.tif");
        const QString linked = left == "own linked" || left == "own linked users" || left == "own linked unnoted"
                                   ? f.input + "/x.tif"
                               : left == "own linked free"  ? f.input + "/x_1.tif"
                               : left == "own linked other" ? f.input + "/y.tif"
                               : left == "own placed" || left == "own returning" ? f.done + "/x.tif"
                                                                                 : QString();
        // The user's own second name, made before the take.
        const bool users = left.endsWith("users");
        if (users)
            QCOMPARE(::link(taken.constData(), QFile::encodeName(f.input + "/x_1.tif").constData()), 0);
        // The note the take leaves: the file, and how many names it had then.
        if (left.startsWith("own linked") || left == "own users" || left == "own placed" || left == "own returning") {
            const struct stat st = statOf(own + "/x.tif");
            if (left != "own linked unnoted")
                QVERIFY(writeFile(own + "/.tarvik-taken",
                                  "tarvik-taken 1\n" + QByteArray::number(quint64(st.st_dev)) + ' ' +
                                      QByteArray::number(quint64(st.st_ino)) + ' ' + (users ? "2" : "1") +
                                      "\nx.tif" + QByteArray(1, '\0')));
        }
        if (!linked.isEmpty())
            QCOMPARE(::link(taken.constData(), QFile::encodeName(linked).constData()), 0);
        if (left == "own linked free")
            QVERIFY(writeFile(f.input + "/x.tif", m_stranger));
        if (left == "own placed" || left == "own returning") {
            // The note a move on one file system leaves: the file itself and where it goes.
            const struct stat st = statOf(own + "/x.tif");
            const QByteArray note = QByteArray(left == "own placed" ? "tarvik-placing 2\n" : "tarvik-returning 1\n") +
                                    QByteArray::number(quint64(st.st_dev)) + ' ' + QByteArray::number(quint64(st.st_ino)) +
                                    '\n' + QFile::encodeName(QFileInfo(f.done).canonicalFilePath() + "/x.tif") +
                                    QByteArray(1, '\0');
            QVERIFY(writeFile(own + "/.tarvik-placing", note));
        }
    } else {
        const QString file = f.input + "/.x.tif.AbC123.tarvik-take";
        QVERIFY(writeFile(file, m_small));
        if (stranger)
            QCOMPARE(::chown(QFile::encodeName(file).constData(), 4242, 4242), 0);
    }
    if (left == "own taken")
        QVERIFY(writeFile(f.input + "/x.tif", m_stranger));
    QVERIFY(writeFile(f.input + "/z.tif", m_small));
    QVERIFY(writeFile(f.input + "/.notes", "kept"));
    HotfolderRun run(m_parameter, f.input, f.processed, f.done, f.error);
    // What stays in the input folder: the private folder the last file left through goes a moment
    // after that file shows in done.
    QStringList expected = QStringList{".notes"} + stays;
    std::sort(expected.begin(), expected.end());
    const auto inputNow = [&] {
        QStringList found = entries(f.input);
        std::sort(found.begin(), found.end());
        return found;
    };
    TARVIK_TRY_VERIFY(entries(f.done) == done && inputNow() == expected,
                      "done: " + entries(f.done).join(", ") + "; input: " + entries(f.input).join(", "));
    QCOMPARE(readFile(f.input + "/.notes"), QByteArray("kept"));
    for (const QString& name : done)
        QCOMPARE(readFile(f.done + "/" + name),
                 name == "x.tif" && (left == "own taken" || left == "own linked free") ? m_stranger : m_small);
    // One file, one name: the program left no second one (the user's own stay).
    if (left != "own linked other" && !left.endsWith("users") && left != "own linked unnoted")
        for (const QString& name : done)
            QCOMPARE(quint64(statOf(f.done + "/" + name).st_nlink), quint64(1));
    if (stays.first().endsWith(".tarvik-take") && !stays.first().startsWith(".x.tif"))
        QCOMPARE(entries(own), QStringList{"x.tif"});
    QVERIFY(run.failed->isEmpty());
}

void TestHotfolderMove::killedAtTheLastStep_data()
{
    // Where the hot folder is killed, in which folder, whether its done folder lies on another
    // file system, and the source's name.
    QTest::addColumn<QString>("point");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("across");
    QTest::addColumn<QString>("name");
    // What the done folder holds after the next start: a copy put in place before the kill
    // stays, and the source, still there, goes again.
    QTest::addColumn<QStringList>("done");
    const QString x = "x.tif", longName = QString(246, 'n') + ".tif";
    const QStringList once{x};
    QTest::newRow("result, just after its temporary file was made") << "create" << "processed" << true << x << once;
    QTest::newRow("result, at its sync") << "sync" << "processed" << true << x << once;
    QTest::newRow("result, at its rename") << "rename" << "processed" << true << x << once;
    QTest::newRow("result, just after its rename") << "after" << "processed" << true << x << once;
    QTest::newRow("copy onto another file system, just after its temporary file was made")
        << "create" << "done" << true << x << once;
    QTest::newRow("copy onto another file system, at its sync") << "sync" << "done" << true << x << once;
    QTest::newRow("copy onto another file system, at its rename") << "rename" << "done" << true << x << once;
    // The copy stands whole in the done folder: the source left in its private folder is removed,
    // not given back to be converted and filed a second time.
    QTest::newRow("copy onto another file system, just after its rename") << "after" << "done" << true << x << once;
    QTest::newRow("copy of a long name, at its rename") << "rename" << "done" << true << longName << QStringList{longName};
    QTest::newRow("between taking the name and the move") << "take" << "in" << false << x << once;
    QTest::newRow("between taking a long name and the move")
        << "take" << "in" << false << longName << QStringList{longName};
}

// The hot folder, run by a child, is killed at the last step of putting a result or a copy in
// place (or at its first, just after its temporary file was made), or between taking a source's
// name and moving it: its next start leaves nothing of the program's own behind (no temporary
// file, no private folder, no mark), and the source reaches the done folder whole, under its
// whole name.
void TestHotfolderMove::killedAtTheLastStep()
{
    QFETCH(QString, point);
    QFETCH(QString, folder);
    QFETCH(bool, across);
    QFETCH(QString, name);
    QFETCH(QStringList, done);
    if (across && m_elsewhere.isEmpty())
        QSKIP("no second file system: /dev/shm is on the one of the temporary folder, and only root may mount one");
    const KillFolders k = killFolders(m_dir, m_elsewhere, "last-", across);
    QVERIFY(!k.input.isEmpty());
    const QString &input = k.input, &processed = k.processed, &error = k.error, &doneFolder = k.done;
    QVERIFY(writeFile(input + "/" + name, m_small));
    const QString watchedFolder = folder == "processed" ? processed : folder == "done" ? doneFolder : input;

    killChildAt(point, watchedFolder, input, processed, doneFolder, error);
    if (QTest::currentTestFailed())
        return;
    if (point == "create" || point == "sync" || point == "rename")
        QVERIFY2(programsOwn(watchedFolder).size() == 1,
                 qPrintable("the killed run left: " + entries(watchedFolder).join(", ")));

    HotfolderRun run(m_parameter, input, processed, doneFolder, error);
    // The private folder the source left input through goes a moment after the source shows in
    // done: the worker's last step.
    const QStringList inputAfter =
        across ? QStringList({"error", "processed"}) : QStringList({"done", "error", "processed"});
    const auto ownLeft = [&] {
        QStringList left;
        for (const QString& looked : {input, processed, doneFolder, error})
            for (const QString& own : programsOwn(looked))
                left << looked + "/" + own;
        return left;
    };
    TARVIK_TRY_VERIFY(entries(doneFolder) == done && entries(input) == inputAfter && ownLeft().isEmpty(),
                      "done: " + entries(doneFolder).join(", ") + "; input: " + entries(input).join(", ") +
                          "; processed: " + entries(processed).join(", ") + "; the program's own: " +
                          ownLeft().join(", ") +
                          (run.failed->isEmpty() ? QString() : "; " + run.failed->first().at(1).toString()));
    for (const QString& moved : done)
        QCOMPARE(readFile(doneFolder + "/" + moved), m_small);
    QCOMPARE(entries(error), QStringList());
    // One result or two: that of the killed run where it was in place, and that of the start; one
    // where the killed run had put its copy in place.
    const QStringList results = entries(processed);
    QVERIFY2(!results.isEmpty() && results.size() <= (point == "after" && folder == "done" ? 1 : 2),
             qPrintable(results.join(", ")));
    QVERIFY2(run.failed->isEmpty(), run.failed->isEmpty() ? "" : qPrintable(run.failed->first().at(1).toString()));
}

void TestHotfolderMove::killedBetweenLinkAndUnlink_data()
{
    // In which folder the link is made: the result's, into the processed folder; the source's name
    // taken into its private folder in the input folder; the source (or, across, its copy) into
    // the done folder. And whether the done folder lies on another file system.
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("across");
    for (const bool across : {false, true}) {
        const QString where = across ? ", done elsewhere" : "";
        QTest::newRow(qPrintable("result" + where)) << "processed" << across;
        QTest::newRow(qPrintable("take" + where)) << "in" << across;
        QTest::newRow(qPrintable("copy" + where)) << "done" << across;
    }
}

// On a mount that refuses rename flags a rename is a link and an unlink: the hot folder, run by a
// child, is killed between the two, the file under both names. The next start (on such a mount
// too) leaves the file under one name, not a second one given back or hidden: one file in done,
// of one name, no hidden name anywhere, at most two results.
void TestHotfolderMove::killedBetweenLinkAndUnlink()
{
    QFETCH(QString, folder);
    QFETCH(bool, across);
    if (across && m_elsewhere.isEmpty())
        QSKIP("no second file system: /dev/shm is on the one of the temporary folder, and only root may mount one");
    const KillFolders k = killFolders(m_dir, m_elsewhere, "linked-", across);
    QVERIFY(!k.input.isEmpty());
    const QString &input = k.input, &processed = k.processed, &error = k.error, &doneFolder = k.done;
    QVERIFY(writeFile(input + "/x.tif", m_small));
    const QString watchedFolder = folder == "processed" ? processed : folder == "done" ? doneFolder : input;

    killChildAt("link", watchedFolder, input, processed, doneFolder, error);
    if (QTest::currentTestFailed())
        return;
    // The kill left one file under two names.
    QStringList twice;
    for (const QString& looked : {input, processed, doneFolder})
        for (const QString& name : entries(looked))
            if (S_ISREG(statOf(looked + "/" + name).st_mode) && statOf(looked + "/" + name).st_nlink == 2)
                twice << name;
    QVERIFY2(!twice.isEmpty(), qPrintable("the killed run left: " + entries(watchedFolder).join(", ")));

    refuseRenameFlags = true;
    const auto flagsBack = qScopeGuard([] { refuseRenameFlags = false; });
    HotfolderRun run(m_parameter, input, processed, doneFolder, error);
    const QStringList inputAfter =
        across ? QStringList({"error", "processed"}) : QStringList({"done", "error", "processed"});
    const auto hidden = [&] { return hiddenIn({input, processed, doneFolder, error}); };
    TARVIK_TRY_VERIFY(entries(doneFolder) == QStringList{"x.tif"} && entries(input) == inputAfter &&
                          hidden().isEmpty() && !entries(processed).isEmpty(),
                      "done: " + entries(doneFolder).join(", ") + "; input: " + entries(input).join(", ") +
                          "; processed: " + entries(processed).join(", ") + "; hidden: " + hidden().join(", ") +
                          (run.failed->isEmpty() ? QString() : "; " + run.failed->first().at(1).toString()));
    QCOMPARE(readFile(doneFolder + "/x.tif"), m_small);
    QCOMPARE(quint64(statOf(doneFolder + "/x.tif").st_nlink), quint64(1));
    QCOMPARE(entries(error), QStringList());
    const QStringList results = entries(processed);
    QVERIFY2(!results.isEmpty() && results.size() <= 2, qPrintable(results.join(", ")));
    for (const QString& result : results)
        QCOMPARE(quint64(statOf(processed + "/" + result).st_nlink), quint64(1));
    QVERIFY2(run.failed->isEmpty(), run.failed->isEmpty() ? "" : qPrintable(run.failed->first().at(1).toString()));
}

void TestHotfolderMove::usersOwnSecondName_data()
{
    // Where the hot folder is killed, on a mount that refuses rename flags (a rename is a link and
    // an unlink there): at the link or just after the unlink of the source's take into its private
    // folder, or of its move (or, across, its copy's) into the done folder. And whether the done
    // folder lies on another file system.
    QTest::addColumn<QString>("point");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("across");
    for (const bool across : {false, true}) {
        const QString where = across ? ", done elsewhere" : "";
        for (const QString& point : {QStringLiteral("link"), QStringLiteral("unlink")}) {
            QTest::newRow(qPrintable("take, at its " + point + where)) << point << "in" << across;
            QTest::newRow(qPrintable("into done, at its " + point + where)) << point << "done" << across;
        }
    }
}

// A de-duplicating copy tool gave the source "x.tif" a second name "x_1.tif" of the user's own:
// the file had two names before the program took it, and a kill in the middle of its move leaves
// a name in a private folder that is not the program's second one. The next start keeps both of
// the user's names: both reach done, once each, and nothing stays hidden.
void TestHotfolderMove::usersOwnSecondName()
{
    QFETCH(QString, point);
    QFETCH(QString, folder);
    QFETCH(bool, across);
    if (across && m_elsewhere.isEmpty())
        QSKIP("no second file system: /dev/shm is on the one of the temporary folder, and only root may mount one");
    const KillFolders k = killFolders(m_dir, m_elsewhere, "users-", across);
    QVERIFY(!k.input.isEmpty());
    const QString &input = k.input, &processed = k.processed, &error = k.error, &doneFolder = k.done;
    QVERIFY(writeFile(input + "/x.tif", m_small));
    QCOMPARE(::link(QFile::encodeName(input + "/x.tif").constData(), QFile::encodeName(input + "/x_1.tif").constData()),
             0);
    killChildAt(point, folder == "done" ? doneFolder : input, input, processed, doneFolder, error);
    if (QTest::currentTestFailed())
        return;

    refuseRenameFlags = true;
    const auto flagsBack = qScopeGuard([] { refuseRenameFlags = false; });
    HotfolderRun run(m_parameter, input, processed, doneFolder, error);
    const QStringList inputAfter =
        across ? QStringList({"error", "processed"}) : QStringList({"done", "error", "processed"});
    const QStringList both{"x.tif", "x_1.tif"};
    const auto hidden = [&] { return hiddenIn({input, processed, doneFolder, error}); };
    TARVIK_TRY_VERIFY(entries(doneFolder) == both && entries(input) == inputAfter && hidden().isEmpty(),
                      "done: " + entries(doneFolder).join(", ") + "; input: " + entries(input).join(", ") +
                          "; hidden: " + hidden().join(", ") + "; " + reports(run));
    for (const QString& name : both)
        QCOMPARE(readFile(doneFolder + "/" + name), m_small);
    QCOMPARE(entries(error), QStringList());
    QVERIFY2(run.failed->isEmpty(), qPrintable(reports(run)));
}

void TestHotfolderMove::anotherWriterAtTheDoneName_data()
{
    // What another process does to "done/x.tif" right after the source was renamed there, before
    // the program looks: puts a file of its own there by a replacing rename, removes it, or moves
    // it on to a folder of its own. What keeps the source's bytes from being written there again
    // at first: nothing, the done folder's disk full (the input folder's too: one disk), or every
    // free name like its own taken. What the done folder then holds, under which name the
    // source's bytes are found there (none: they went on), and what the panel says of it.
    QTest::addColumn<QString>("act");
    QTest::addColumn<QString>("hinder");
    QTest::addColumn<QStringList>("done");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("said");
    const QString beside = "that file is left as it is, and this file, which had no name left, was written beside "
                           "it as 'x_1.tif'";
    QTest::newRow("another file renamed over it")
        << "replaced" << QString() << QStringList{"x.tif", "x_1.tif"} << "x_1.tif" << beside;
    QTest::newRow("removed") << "removed" << QString() << QStringList{"x.tif"} << "x.tif"
                             << "another process removed it; having no name left, it was written there again as "
                                "'x.tif'";
    QTest::newRow("moved on") << "moved on" << QString() << QStringList() << QString()
                              << "another process moved it on from there; nothing was written there again";
    QTest::newRow("another file renamed over it, the disk full")
        << "replaced" << "full" << QStringList{"x.tif", "x_1.tif"} << "x_1.tif"
        << QString::fromLocal8Bit(std::strerror(ENOSPC));
    QTest::newRow("removed, the disk full")
        << "removed" << "full" << QStringList{"x.tif"} << "x.tif" << QString::fromLocal8Bit(std::strerror(ENOSPC));
    // Deactivated while it holds them: they are written into its error folder, on another disk,
    // and go into done at the next start.
    QTest::newRow("removed, the disk full, stopped")
        << "removed" << "full, stopped" << QStringList{"x.tif"} << "x.tif"
        << QString::fromLocal8Bit(std::strerror(ENOSPC));
    // A name the file had before it was taken (a backup's hard-link snapshot) is no sign that it
    // was moved on: the name in done removed, it is written there again, or held.
    QTest::newRow("removed, a second name of its own from before its take")
        << "removed, second name" << QString() << QStringList{"x.tif"} << "x.tif"
        << "another process removed it; having no name left, it was written there again as 'x.tif'";
    QTest::newRow("removed, a second name of its own from before its take, the disk full")
        << "removed, second name" << "full" << QStringList{"x.tif"} << "x.tif"
        << QString::fromLocal8Bit(std::strerror(ENOSPC));
    QStringList all{"x.tif"};
    for (int i = 1; i < 10000; ++i)
        all << QStringLiteral("x_%1.tif").arg(i);
    all.sort();
    QTest::newRow("another file renamed over it, every free name taken")
        << "replaced" << "names" << all << "x_77.tif" << QString::fromLocal8Bit(std::strerror(EEXIST));
}

// Another process acts on a source's name in the done folder right after the source's rename
// there: a file moved on went where it should, and is said, nothing written again; one that has
// no name left has its bytes written there under a free name, that process's file untouched. Where
// that write fails, the bytes are held until room or a name comes, said with the system's words,
// and written there then, never converted again. The panel counts the one file once: done, the
// act said beside it; or failed while its bytes are held, then done.
void TestHotfolderMove::anotherWriterAtTheDoneName()
{
    QFETCH(QString, act);
    QFETCH(QString, hinder);
    QFETCH(QStringList, done);
    QFETCH(QString, source);
    QFETCH(QString, said);
    Folders f(Folders::Beside);
    // One small disk for the input and done folders, filled once the source is there.
    std::unique_ptr<Mount> disk;
    QString input = f.input, doneFolder = f.done;
    const bool full = hinder.startsWith("full");
    if (full) {
        if (::geteuid() != 0)
            QSKIP("only root may mount a small disk");
        const QString small = f.dir.filePath("small");
        QVERIFY(QDir().mkpath(small));
        disk.reset(new Mount(small, QString(), 32768));
        QVERIFY(disk->mounted && disk->roomLeft);
        input = small + "/in";
        doneFolder = small + "/done";
        QVERIFY(QDir().mkpath(input) && QDir().mkpath(doneFolder));
    }
    const QString onward = f.dir.filePath("onward");
    QVERIFY(QDir().mkpath(onward));
    QVERIFY(writeFile(input + "/x.tif", m_small));
    const QString snapshot = QFileInfo(input).path() + "/x-snapshot.tif";
    if (act.endsWith("second name"))
        QCOMPARE(::link(QFile::encodeName(input + "/x.tif").constData(), QFile::encodeName(snapshot).constData()), 0);
    if (hinder == "names")
        for (int i = 1; i < 10000; ++i)
            QVERIFY(writeFile(doneFolder + QStringLiteral("/x_%1.tif").arg(i), "taken"));
    {
        std::lock_guard<std::mutex> lock(overrunMutex);
        overrunFolder = QFileInfo(doneFolder).canonicalFilePath().toStdString();
        overrunWith = act == "replaced" ? m_stranger : QByteArray();
        overrunOnward = act == "moved on" ? QFileInfo(onward).canonicalFilePath().toStdString() : std::string();
    }
    if (act == "replaced" && full)
        QVERIFY(writeFile(doneFolder + "/.other.tif", m_stranger));
    if (full)
        QVERIFY(fillUp(disk->path));
    overrunArmed = true;
    const auto disarmed = qScopeGuard([] { overrunArmed = false; });
    HotfolderItemRun run(m_parameter, input, f.processed, doneFolder, f.error);
    const Qv_Tarvik_HotfolderItem& item = run.item;
    const auto seen = [&] {
        return "done: " + entries(doneFolder).mid(0, 5).join(", ") + "; input: " + entries(input).join(", ") + "; " +
               run.shown();
    };
    if (!hinder.isEmpty()) {
        // Held, said with the system's words; counted once, as failed.
        TARVIK_TRY_VERIFY(!overrunArmed && item.status().startsWith("'x.tif' is held by the hot folder until"),
                          seen());
        QCOMPARE(item.doneCount(), 0);
        QCOMPARE(item.failedFileCount(), 1);
        QVERIFY2(item.lastError().contains(said) && item.lastError().contains(doneFolder + "/x.tif"),
                 qPrintable(item.lastError()));
        QCOMPARE(readFile(doneFolder + "/x.tif"), act == "replaced" ? m_stranger : QByteArray());
        if (hinder == "full, stopped") {
            run.item.setIsActive(false);
            TARVIK_TRY_VERIFY(!item.isActive(), seen());
            QCOMPARE(item.lastError(), QStringLiteral("The hot folder stopped while it held 'x.tif', which '%1' did not "
                                                      "take: it was written to '%2/x.tif' and goes into '%1' at its "
                                                      "next start.")
                                           .arg(doneFolder, f.error));
            QCOMPARE(readFile(f.error + "/x.tif"), m_small);
            QCOMPARE(item.doneCount() + item.failedFileCount(), 1);
        }
        // Room, or a name, comes.
        if (full)
            QVERIFY(QFile::remove(disk->path + "/.topped") && QFile::remove(disk->path + "/.filler"));
        else
            QVERIFY(QFile::remove(doneFolder + "/x_77.tif"));
        if (hinder == "full, stopped")
            run.item.setIsActive(true);
        TARVIK_TRY_VERIFY(item.doneCount() == 1 && entries(doneFolder) == done, seen());
        QCOMPARE(item.status(), QStringLiteral("'x.tif' was written to '%1' as '%2' now that it takes it.")
                                    .arg(doneFolder, source));
        QCOMPARE(item.lastError(), QString());
    } else {
        TARVIK_TRY_VERIFY(!overrunArmed && item.doneCount() == 1 && entries(doneFolder) == done &&
                              item.status().contains(said),
                          seen());
        QVERIFY2(item.status().contains("'" + doneFolder + "/x.tif'"), qPrintable(item.status()));
    }
    QCOMPARE(item.doneCount() + item.failedFileCount(), 1);
    QCOMPARE(item.errorCount(), 0);
    if (source.isEmpty())
        QCOMPARE(readFile(onward + "/x.tif"), m_small);
    else
        QCOMPARE(readFile(doneFolder + "/" + source), m_small);
    if (act == "replaced")
        QCOMPARE(readFile(doneFolder + "/x.tif"), m_stranger);
    if (act.endsWith("second name"))
        QCOMPARE(readFile(snapshot), m_small);
    QCOMPARE(entries(input), QStringList());
    QCOMPARE(entries(f.error), QStringList());
    // The one source was converted once; nothing of the other process's was taken for another.
    QCOMPARE(entries(f.processed).size(), 1);
}

void TestHotfolderMove::heldWhenStopped_data()
{
    // Which of the hot folder's folders refuse every write once another process removed the
    // source's name in done right after its rename there (done, error and processed; or done,
    // error and input), and where the source's bytes, held meanwhile, are then written as it
    // stops: into the input folder, or under a hidden name in the processed folder.
    QTest::addColumn<QStringList>("refused");
    QTest::addColumn<QString>("writtenTo");
    QTest::newRow("every folder but the input folder refusing")
        << QStringList{"done", "error", "processed"} << "input";
    QTest::newRow("the input folder refusing too") << QStringList{"done", "error", "input"} << "processed";
}

// Stopped in the panel while it holds the bytes of a converted file whose name in done another
// process removed, which done could not take again: they are written into a folder that takes
// them, never lost while one does, and never where they look like a result of their own. In the
// input folder, they are converted again at the next start; hidden in the processed folder, they
// go into done at the next start. Said as the hot folder stops; counted once.
void TestHotfolderMove::heldWhenStopped()
{
    QFETCH(QStringList, refused);
    QFETCH(QString, writtenTo);
    Folders f(Folders::Beside);
    QVERIFY(writeFile(f.input + "/x.tif", m_small));
    const QHash<QString, QString> folders{
        {"input", f.input}, {"done", f.done}, {"error", f.error}, {"processed", f.processed}};
    {
        std::lock_guard<std::mutex> lock(overrunMutex);
        overrunFolder = QFileInfo(f.done).canonicalFilePath().toStdString();
        overrunWith.clear();
        overrunOnward.clear();
        refusedFolders.clear();
        for (const QString& folder : refused)
            refusedFolders.push_back(QFileInfo(folders.value(folder)).canonicalFilePath().toStdString());
    }
    const auto lifted = qScopeGuard([] {
        overrunArmed = false;
        refusing = false;
        std::lock_guard<std::mutex> lock(overrunMutex);
        refusedFolders.clear();
    });
    overrunArmed = true;
    HotfolderItemRun run(m_parameter, f.input, f.processed, f.done, f.error);
    Qv_Tarvik_HotfolderItem& item = run.item;
    const auto seen = [&] { return f.seen() + "; hidden: " + hiddenIn({f.input, f.processed}).join(", ") + "; " + run.shown(); };
    TARVIK_TRY_VERIFY(!overrunArmed && item.status().startsWith("'x.tif' is held by the hot folder until"), seen());

    item.setIsActive(false);
    TARVIK_TRY_VERIFY(!item.isActive(), seen());
    const QString hidden = f.processed + "/.x.tif.tarvik-held";
    QCOMPARE(item.lastError(),
             writtenTo == "input"
                 ? QStringLiteral("The hot folder stopped while it held 'x.tif', which '%1' did not take: it was "
                                  "written into the input folder as '%2/x.tif' and is converted again there at its "
                                  "next start, rather than lost.")
                       .arg(f.done, f.input)
                 : QStringLiteral("The hot folder stopped while it held 'x.tif', which '%1' did not take: it was "
                                  "written to '%2' and goes into '%1' at its next start.")
                       .arg(f.done, hidden));
    QCOMPARE(item.doneCount() + item.failedFileCount(), 1);
    // Never beside the result as though it were one.
    QCOMPARE(f.files(f.processed), QStringList{"x.tif"});
    QCOMPARE(readFile(writtenTo == "input" ? f.input + "/x.tif" : hidden), m_small);
    QCOMPARE(f.files(f.done), QStringList());
    QCOMPARE(f.files(f.error), QStringList());

    // Started again, every folder taking it: into done, once, counted once, done.
    refusing = false;
    item.setIsActive(true);
    TARVIK_TRY_VERIFY(item.doneCount() == 1 && f.files(f.done) == QStringList{"x.tif"} && entries(f.input).isEmpty(),
                      seen());
    QCOMPARE(readFile(f.done + "/x.tif"), m_small);
    QCOMPARE(item.failedFileCount(), 0);
    QCOMPARE(item.lastError(), QString());
    // Converted again where it went back into the input folder; else only moved on.
    QCOMPARE(entries(f.processed).size(), writtenTo == "input" ? 2 : 1);
    QCOMPARE(f.files(f.error), QStringList());
}

void TestHotfolderMove::secondNameOfAResult_data()
{
    // What a temporary name in the processed folder holds: the result "x.tif" itself, marked as a
    // killed writer leaves it or with its mark taken off by an earlier start; the result while a
    // running writer still holds it; another file; the result, being another user's.
    QTest::addColumn<QString>("left");
    QTest::addColumn<bool>("removed");
    QTest::newRow("the result, marked") << "marked" << true;
    QTest::newRow("the result, its mark taken off") << "unmarked" << true;
    QTest::newRow("the result, held by a running writer") << "held" << false;
    QTest::newRow("another file, its mark taken off") << "other" << false;
    QTest::newRow("the result, another user's") << "stranger's" << false;
}

// A writer killed between the link and the unlink of a rename without flags left its result under
// its temporary name too: the start removes that name, and only where it is provably the program's
// second name of a result of the user's own (the same device and inode) that nobody writes.
void TestHotfolderMove::secondNameOfAResult()
{
    QFETCH(QString, left);
    QFETCH(bool, removed);
    if (left == "stranger's" && ::geteuid() != 0)
        QSKIP("only root may give a file to another user");
    Folders f;
    const QString result = f.processed + "/x.tif", temporary = f.processed + "/.x.tif.AbC123.tarvik-tmp";
    QVERIFY(writeFile(result, m_small));
    QCOMPARE(::chmod(QFile::encodeName(result).constData(), left == "unmarked" ? 0644 : 01644), 0);
    if (left == "other")
        QVERIFY(writeFile(temporary, m_stranger));
    else
        QCOMPARE(::link(QFile::encodeName(result).constData(), QFile::encodeName(temporary).constData()), 0);
    if (left == "stranger's")
        QCOMPARE(::chown(QFile::encodeName(result).constData(), 4242, 4242), 0);
    const Qv_Tarvik_HotfolderSource::Descriptor writer{
        ::open(QFile::encodeName(temporary).constData(), O_RDONLY | O_CLOEXEC)};
    QVERIFY(writer.fd >= 0);
    if (left == "held")
        QCOMPARE(::flock(writer.fd, LOCK_EX), 0);
    Qv_Tarvik_HotfolderFolder processed;
    QString why;
    QVERIFY2(processed.open(f.processed, false, &why), qPrintable(why));
    processed.removeLeftOvers();
    QCOMPARE(entries(f.processed), removed ? QStringList{"x.tif"} : QStringList({".x.tif.AbC123.tarvik-tmp", "x.tif"}));
    QCOMPARE(readFile(result), m_small);
    if (removed)
        QCOMPARE(int(statOf(result).st_mode & 07777), 0644);
}

void TestHotfolderMove::placingNoteTrustsOnlyTheCopy_data()
{
    // Where the hot folder moving a source onto another file system is killed: just before its
    // copy's rename ("rename") or just after it ("after"), the source left in its private folder
    // beside a note of where the copy goes.
    QTest::addColumn<QString>("point");
    // What holds the target's name at the next start: what the kill left there, the program's
    // copy made another user's, or a file of the same bytes that another put there (the user's
    // own, or another user's).
    QTest::addColumn<QString>("target");
    // The source is removed at the start, its move taken for finished; else it is given back,
    // converted again and filed beside whatever holds the name.
    QTest::addColumn<bool>("removed");
    // The note as the kill left it, cut short by a byte, or in the earlier form that named the
    // target by its path alone: only a whole note of this form is believed.
    QTest::addColumn<QString>("note");
    QTest::newRow("the program's copy") << "after" << "as left" << true << "whole";
    QTest::newRow("the copy, made another user's") << "after" << "copy chowned" << false << "whole";
    QTest::newRow("the copy replaced by one of the same bytes") << "after" << "same bytes" << false << "whole";
    QTest::newRow("the same bytes, put there before the copy") << "rename" << "same bytes" << false << "whole";
    QTest::newRow("another user's file of the same bytes") << "rename" << "stranger's" << false << "whole";
    QTest::newRow("nothing") << "rename" << "as left" << false << "whole";
    QTest::newRow("the program's copy, its note cut short") << "after" << "as left" << false << "cut";
    QTest::newRow("the program's copy, a note of the earlier form") << "after" << "as left" << false << "path";
}

// A source whose copy onto another file system was being put in place when the hot folder was
// killed is removed at the next start only where the target's name still holds the program's own
// copy; a file of the same bytes put there by another (its sender, in a shared done folder) proves
// nothing, and the source is given back and converted again rather than lost.
void TestHotfolderMove::placingNoteTrustsOnlyTheCopy()
{
    QFETCH(QString, point);
    QFETCH(QString, target);
    QFETCH(bool, removed);
    QFETCH(QString, note);
    if (m_elsewhere.isEmpty())
        QSKIP("no second file system: /dev/shm is on the one of the temporary folder, and only root may mount one");
    if ((target == "copy chowned" || target == "stranger's") && ::geteuid() != 0)
        QSKIP("only root may give a file to another user");
    const QString tag = QString(QTest::currentDataTag()).replace(' ', '-').remove(',').remove('\'');
    const QString input = m_dir.filePath("placing-" + tag + "/in"), processed = input + "/processed",
                  error = input + "/error", done = m_elsewhere + "/placing-" + tag;
    for (const QString& made : {input, processed, error, done})
        QVERIFY(QDir().mkpath(made));
    QVERIFY(writeFile(input + "/x.tif", m_small));

    killChildAt(point, done, input, processed, done, error);
    if (QTest::currentTestFailed())
        return;
    // The source waits in its private folder, beside the notes of its copy and of its take.
    const QStringList taken = programsOwn(input);
    QVERIFY2(taken.size() == 1 && taken.first().endsWith(".tarvik-take") && entries(input).size() == 3,
             qPrintable("the killed run left: " + entries(input).join(", ")));
    QCOMPARE(entries(input + "/" + taken.first()), QStringList({".tarvik-placing", ".tarvik-taken", "x.tif"}));
    const QString notePath = input + "/" + taken.first() + "/.tarvik-placing";
    if (note == "cut")
        QCOMPARE(::truncate(QFile::encodeName(notePath).constData(), statOf(notePath).st_size - 1), 0);
    else if (note == "path")
        QVERIFY(QFile::remove(notePath) &&
                writeFile(notePath, QFile::encodeName(QFileInfo(done).canonicalFilePath() + "/x.tif")));
    QCOMPARE(QFile::exists(done + "/x.tif"), point == "after");

    const QString other = done + "/.other";
    if (target == "same bytes" || target == "stranger's") {
        // Put in place in one step, as a finished copy arrives; the program's copy, where it
        // stood, goes.
        QVERIFY(writeFile(other, m_small));
        if (target == "stranger's")
            QCOMPARE(::chown(QFile::encodeName(other).constData(), 4242, 4242), 0);
        QCOMPARE(::rename(QFile::encodeName(other).constData(), QFile::encodeName(done + "/x.tif").constData()), 0);
    } else if (target == "copy chowned") {
        QCOMPARE(::chown(QFile::encodeName(done + "/x.tif").constData(), 4242, 4242), 0);
    }
    const struct stat there = statOf(done + "/x.tif");

    HotfolderRun run(m_parameter, input, processed, done, error);
    const bool something = target != "as left" || point == "after";
    const QStringList expected = removed || !something ? QStringList{"x.tif"} : QStringList({"x.tif", "x_1.tif"});
    // (The copy made another user's keeps the mark a copy bears until it is in place: what is
    // another user's is not touched.)
    const auto ownLeft = [&] {
        QStringList left;
        for (const QString& looked : {input, processed, done, error})
            for (const QString& own : programsOwn(looked))
                if (!(target == "copy chowned" && looked == done && own == "x.tif"))
                    left << looked + "/" + own;
        return left;
    };
    TARVIK_TRY_VERIFY(entries(done) == expected && entries(input) == QStringList({"error", "processed"}) &&
                          ownLeft().isEmpty(),
                      "done: " + entries(done).join(", ") + "; input: " + entries(input).join(", ") +
                          "; processed: " + entries(processed).join(", ") + "; the program's own: " +
                          ownLeft().join(", ") +
                          (run.failed->isEmpty() ? QString() : "; " + run.failed->first().at(1).toString()));
    for (const QString& name : expected)
        QCOMPARE(readFile(done + "/" + name), m_small);
    // Whatever held the name is left as it was.
    if (something) {
        const struct stat now = statOf(done + "/x.tif");
        QCOMPARE(quint64(now.st_ino), quint64(there.st_ino));
        QCOMPARE(now.st_uid, there.st_uid);
    }
    // Converted again wherever the source was given back.
    QCOMPARE(entries(processed).size(), removed ? 1 : 2);
    QCOMPARE(entries(error), QStringList());
    QVERIFY2(run.failed->isEmpty(), run.failed->isEmpty() ? "" : qPrintable(run.failed->first().at(1).toString()));
}

void TestHotfolderMove::failedCopySaysWhereAndWhy_data()
{
    // What happens to the done folder on the other file system as the copy is made.
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QString>("reason");
    QTest::newRow("the done folder moved away") << "moved" << "was moved or replaced meanwhile";
    QTest::newRow("the done folder replaced by another") << "replaced" << "was moved or replaced meanwhile";
    QTest::newRow("another file under the copy's temporary name")
        << "stranger" << "another file took the name of the copy's temporary file";
}

// A copy onto another file system that cannot be put in place says what happened in its folder;
// the source stays whole under its name, and nothing is left at the target.
void TestHotfolderMove::failedCopySaysWhereAndWhy()
{
    QFETCH(QString, meanwhile);
    QFETCH(QString, reason);
    if (m_elsewhere.isEmpty())
        QSKIP("no second file system: /dev/shm is on the one of the temporary folder, and only root may mount one");
    const QString tag = QString(QTest::currentDataTag()).replace(' ', '-').remove('\'');
    const QString input = m_dir.filePath("failed-" + tag), done = m_elsewhere + "/failed-" + tag;
    const QString gone = done + "-gone", strangerFile = m_elsewhere + "/stranger-" + tag;
    for (const QString& made : {input, done})
        QVERIFY(QDir().mkpath(made));
    QVERIFY(writeFile(input + "/x.tif", m_small));
    QVERIFY(writeFile(strangerFile, m_stranger));
    QString temporary;
    const auto meddle = [&] {
        if (meanwhile == "stranger") {
            temporary = entries(done).value(0);
            ::rename(QFile::encodeName(strangerFile).constData(), QFile::encodeName(done + "/" + temporary).constData());
            return;
        }
        ::rename(QFile::encodeName(done).constData(), QFile::encodeName(gone).constData());
        if (meanwhile == "replaced")
            QDir().mkdir(done);
    };
    const int fd = Qv_Tarvik_HotfolderFiles::openRegular(input + "/x.tif");
    QVERIFY(fd >= 0);
    const Qv_Tarvik_HotfolderSource::Descriptor source{fd};
    QString why;
    QVERIFY(!Qv_Tarvik_HotfolderFiles::moveFile(input + "/x.tif", fd, done + "/x.tif", &why, meddle));
    // Names the folder and what became of it, not the input folder.
    QVERIFY2(why.contains(reason) && why.contains(done) && !why.contains("input folder"), qPrintable(why));
    QCOMPARE(entries(input), QStringList{"x.tif"});
    QCOMPARE(readFile(input + "/x.tif"), m_small);
    if (meanwhile == "stranger") {
        QVERIFY(temporary.endsWith(".tarvik-tmp"));
        QCOMPARE(entries(done), QStringList{temporary});
        QCOMPARE(readFile(done + "/" + temporary), m_stranger);
    } else {
        QCOMPARE(entries(gone), QStringList());
        QCOMPARE(entries(done), QStringList());
    }
}

void TestHotfolderMove::keepsItsTimes_data()
{
    QTest::addColumn<bool>("across");
    QTest::newRow("on the same file system") << false;
    QTest::newRow("onto another file system") << true;
}

// A moved file keeps its modification time, copied onto another file system too.
void TestHotfolderMove::keepsItsTimes()
{
    QFETCH(bool, across);
    if (across && m_elsewhere.isEmpty())
        QSKIP("no second file system: /dev/shm is on the one of the temporary folder, and only root may mount one");
    const QString tag = across ? "times-across" : "times-within";
    const QString input = m_dir.filePath(tag), done = (across ? m_elsewhere : m_dir.path()) + "/" + tag + "-done";
    for (const QString& made : {input, done})
        QVERIFY(QDir().mkpath(made));
    QVERIFY(writeFile(input + "/x.tif", m_small));
    // 3 February 2001, 04:05:06.789 UTC.
    const struct timespec times[2] = {{981173106, 123000000}, {981173106, 789000000}};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(input + "/x.tif").constData(), times, 0), 0);
    const int fd = Qv_Tarvik_HotfolderFiles::openRegular(input + "/x.tif");
    QVERIFY(fd >= 0);
    const Qv_Tarvik_HotfolderSource::Descriptor source{fd};
    QString why;
    QVERIFY2(Qv_Tarvik_HotfolderFiles::moveFile(input + "/x.tif", fd, done + "/x.tif", &why), qPrintable(why));
    const struct stat moved = statOf(done + "/x.tif");
    QCOMPARE(qint64(moved.st_mtim.tv_sec), qint64(981173106));
    QCOMPARE(qint64(moved.st_mtim.tv_nsec), qint64(789000000));
    QCOMPARE(entries(input), QStringList());
}

// The child: a hot folder over the folders given, stopped where the test says.
int runUntilStopped(int argc, char** argv)
{
    const QByteArray point(argv[2]);
    stopAt = point == "create"   ? StopAt::Created
             : point == "sync"   ? StopAt::Sync
             : point == "rename" ? StopAt::Rename
             : point == "after"  ? StopAt::AfterRename
             : point == "link"   ? StopAt::Linked
             : point == "unlink" ? StopAt::Unlinked
                                 : StopAt::MoveOut;
    refuseRenameFlags = stopAt == StopAt::Linked || stopAt == StopAt::Unlinked;
    watched = argv[3];
    QApplication app(argc, argv);
    Qv_Tarvik_ImageParameter parameter;
    parameter.setUseWorkProfile(true);
    parameter.setWorkProfilePath(QFile::decodeName(argv[8]));
    HotfolderRun run(parameter, QFile::decodeName(argv[4]), QFile::decodeName(argv[5]), QFile::decodeName(argv[6]),
                     QFile::decodeName(argv[7]));
    return app.exec();
}

int main(int argc, char** argv)
{
    if (argc == 4 && qstrcmp(argv[1], cMoverArgument) == 0)
        return moveUntilKilled(argv[2], argv[3]);
    if (argc == 9 && qstrcmp(argv[1], cRunArgument) == 0)
        return runUntilStopped(argc, argv);
    QApplication app(argc, argv);
    TestHotfolderMove test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hotfoldermove.moc"
