// A client writes a source just before its removal from the input folder, once its copy stands
// in a done folder on another disk, and the input folder cannot take that version back (no room,
// a quota, a failing disk): the version is kept where the error says, beside the copy (or, where
// that disk refuses it too, held by the program), and goes back to the input folder to be
// converted once that folder takes it; it is never dropped, nor said to be a file that waits. So
// is a version written as the source is renamed into a done folder on its own disk that cannot be
// renamed back. A hot folder killed while it writes such a version back leaves nothing cut short
// under the source's name for its next start to take.
#include "FilesOnDisk.h"
#include "HotfolderFolders.h"
#include "HotfolderRun.h"
#include "KilledChild.h"
#include "ShadeVersions.h"
#include "../../image/TestTiff.h"
#include "../FreshHome.h"
#include "app/batch/Qv_Tarvik_HotfolderKeptNote.h"
#include "app/batch/Qv_Tarvik_HotfolderWorker.h"
#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "app/core/Qv_Tarvik_ImageParameter.h"
#include "tests/support/WorkDeadline.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

static FreshHome freshHome;

namespace {

// The moment and the refusals the tests set, in the mover's thread: the source, taken into its
// private folder of the input folder, is written over (in place, as a client's copy rewrites it)
// just before its removal from there. While refusedWith is set, writes into the input folder
// itself and its private folders (not its sub-folders, nor the notes of a move) fail with it, as a
// full disk, a quota or a failing disk make them fail; with refuseDone, from that moment on, so
// do writes into the done folder. In the child killed part-way, the first write into such a
// file of a private folder of the input folder writes half and stops there.
std::mutex mutex;
std::string input, done;
QByteArray rewriteWith;
std::atomic<int> refusedWith{0};
std::atomic<bool> rewriteArmed{false}, rewritten{false}, refuseDone{false}, stopWritingBack{false};
// On one disk: the source is written over as it is renamed from its private folder into the done
// folder, and its rename back from there fails with refusedBack.
std::atomic<bool> rewriteAtRename{false};
std::atomic<int> refusedBack{0};
// Writes of the hot folders' notes in the user's data folder fail with ENOSPC.
std::atomic<bool> refuseNotes{false};
// Every write under the input or the done folder (its sub-folders too) fails with refusedWith.
std::atomic<bool> refuseEverywhere{false};
// Every write directly in errorFolder fails with refusedWith.
std::string errorFolder;
std::atomic<bool> refuseError{false};
// In the child killed in the keep path of a version written as the source is renamed into done
// (one disk): where it stops, once that version was written: at the rename back out of done, at
// the sync of the note of the version kept, at the removal of the note of the source's placing,
// or at that of the note of its coming back.
enum class KeepStop
{
    Nowhere,
    RenameBack,
    KeptNoteSync,
    PlacingNote,
    ReturningNote
};
std::atomic<KeepStop> keepStop{KeepStop::Nowhere};

std::string pathOfFd(int fd)
{
    char link[PATH_MAX];
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link - 1);
    return n > 0 ? std::string(link, std::size_t(n)) : std::string();
}

// The path, its folder resolved (the worker names files under /proc/self/fd/N/).
std::string pathAt(int folder, const char* name)
{
    char here[PATH_MAX];
    const std::string base =
        folder == AT_FDCWD ? std::string(::getcwd(here, sizeof here) ? here : "") : pathOfFd(folder);
    std::string whole = name[0] == '/' ? std::string(name) : base + '/' + name;
    const std::size_t slash = whole.rfind('/');
    char real[PATH_MAX];
    if (slash != std::string::npos && slash > 0 && ::realpath(whole.substr(0, slash).c_str(), real))
        whole = std::string(real) + whole.substr(slash);
    return whole;
}

bool under(const std::string& path, const std::string& folder)
{
    return !folder.empty() && path.compare(0, folder.size() + 1, folder + '/') == 0;
}

// A file of one of the program's private folders of the input folder, not hidden.
bool inTaken(const std::string& path)
{
    std::lock_guard<std::mutex> lock(mutex);
    const std::size_t slash = path.rfind('/');
    return under(path, input) && path.find(".tarvik-take/") != std::string::npos && slash != std::string::npos &&
           path[slash + 1] != '.';
}

// A file the program writes into the input folder itself or one of its private folders there,
// other than the notes of a move and of a take.
bool inInput(const std::string& path)
{
    const auto endsWith = [&path](const std::string& note) {
        return path.size() > note.size() && path.compare(path.size() - note.size(), note.size(), note) == 0;
    };
    std::lock_guard<std::mutex> lock(mutex);
    if (!under(path, input) || endsWith("/.tarvik-placing") || endsWith("/.tarvik-taken") ||
        endsWith("/.tarvik-returning"))
        return false;
    const std::string rest = path.substr(input.size() + 1);
    const std::size_t slash = rest.find('/');
    return slash == std::string::npos || (slash >= 12 && rest.compare(slash - 12, 12, ".tarvik-take") == 0);
}

bool underInput(const std::string& path)
{
    std::lock_guard<std::mutex> lock(mutex);
    return under(path, input);
}

bool inDone(const std::string& path)
{
    std::lock_guard<std::mutex> lock(mutex);
    return under(path, done);
}

bool inError(const std::string& path)
{
    std::lock_guard<std::mutex> lock(mutex);
    const std::size_t slash = path.rfind('/');
    return slash != std::string::npos && path.compare(0, slash, errorFolder) == 0 && slash == errorFolder.size();
}

} // namespace

namespace {

// Writes the source at path over, in place, as a client's copy does.
void writeOver(const std::string& path)
{
    QByteArray bytes;
    {
        std::lock_guard<std::mutex> lock(mutex);
        bytes = rewriteWith;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0 || ::pwrite(fd, bytes.constData(), std::size_t(bytes.size()), 0) != bytes.size())
        qWarning("the source could not be written over");
    if (fd >= 0)
        ::close(fd);
    rewritten = true;
}

} // namespace

extern "C" int unlinkat(int folder, const char* name, int flags) noexcept
{
    using Unlink = int (*)(int, const char*, int);
    static const Unlink real = reinterpret_cast<Unlink>(::dlsym(RTLD_NEXT, "unlinkat"));
    if (flags == 0 && rewriteArmed.load()) {
        const std::string path = pathAt(folder, name);
        if (inTaken(path) && rewriteArmed.exchange(false))
            writeOver(path);
    }
    if (flags == 0 && rewritten.load()) {
        const std::string note(name);
        if ((keepStop == KeepStop::PlacingNote && note == ".tarvik-placing") ||
            (keepStop == KeepStop::ReturningNote && note == ".tarvik-returning"))
            stopHere();
    }
    return real(folder, name, flags);
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) noexcept
{
    using Rename = int (*)(int, const char*, int, const char*, unsigned int);
    static const Rename real = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "renameat2"));
    if (rewriteAtRename.load() || refusedBack.load()) {
        const std::string source = pathAt(fromFolder, from), target = pathAt(toFolder, to);
        if (inTaken(source) && inDone(target) && rewriteAtRename.exchange(false))
            writeOver(source);
        else if (const int error = refusedBack.load(); error != 0 && rewritten && inDone(source) && inTaken(target)) {
            if (keepStop == KeepStop::RenameBack)
                stopHere();
            errno = error;
            return -1;
        }
    }
    return real(fromFolder, from, toFolder, to, flags);
}

extern "C" ssize_t write(int fd, const void* data, size_t size)
{
    using Write = ssize_t (*)(int, const void*, size_t);
    static const Write real = reinterpret_cast<Write>(::dlsym(RTLD_NEXT, "write"));
    if (stopWritingBack.load() && size > 1) {
        const std::string path = pathOfFd(fd);
        if (inInput(path) && path.find(".tarvik-take/") != std::string::npos) {
            if (real(fd, data, size / 2) < 0) {
                // Stopped all the same: the kill comes.
            }
            stopHere();
        }
    }
    if (refuseNotes.load() && pathOfFd(fd).find("/hotfolders/") != std::string::npos) {
        errno = ENOSPC;
        return -1;
    }
    if (const int error = refusedWith.load()) {
        const std::string path = pathOfFd(fd);
        if (inInput(path) || (refuseDone.load() && rewritten.load() && inDone(path)) ||
            (refuseEverywhere.load() && (inDone(path) || underInput(path))) || (refuseError.load() && inError(path))) {
            errno = error;
            return -1;
        }
    }
    return real(fd, data, size);
}

extern "C" int fsync(int fd)
{
    using Sync = int (*)(int);
    static const Sync real = reinterpret_cast<Sync>(::dlsym(RTLD_NEXT, "fsync"));
    if (keepStop == KeepStop::KeptNoteSync && rewritten.load() && pathOfFd(fd).find("/hotfolders/") != std::string::npos)
        stopHere();
    return real(fd);
}

namespace {

constexpr char cChildArgument[] = "--write-back-until-killed";
constexpr char cKeepChildArgument[] = "--keep-until-killed";

QString canonical(const QString& path)
{
    return QFileInfo(path).canonicalFilePath();
}

void setFolders(const QString& inputFolder, const QString& doneFolder, const QByteArray& bytes)
{
    std::lock_guard<std::mutex> lock(mutex);
    input = canonical(inputFolder).toStdString();
    done = canonical(doneFolder).toStdString();
    rewriteWith = bytes;
}

// For the length of a test: the source, moved from input to done, is written over with version
// as it leaves, and that version's write-back fails with error (into the input folder, and with
// nowhere into the done folder too; with oneDisk, its rename back out of done).
struct RefusedWriteBack
{
    RefusedWriteBack(const QString& inputFolder, const QString& doneFolder, const QByteArray& version, int error,
                     bool nowhere, bool oneDisk, bool noteRefused = false)
    {
        setFolders(inputFolder, doneFolder, version);
        refuseDone = nowhere;
        refuseNotes = noteRefused;
        rewritten = false;
        (oneDisk ? refusedBack : refusedWith) = error;
        (oneDisk ? rewriteAtRename : rewriteArmed) = true;
    }
    ~RefusedWriteBack()
    {
        refusedWith = 0;
        refusedBack = 0;
        rewriteArmed = false;
        rewriteAtRename = false;
        refuseNotes = false;
        refuseEverywhere = false;
        refuseError = false;
    }
};

// What the input folder holds beside its sub-folders, hidden entries too.
QStringList left(const Folders& f)
{
    QStringList all = entries(f.input);
    for (const QString& sub : {f.processed, f.done, f.error})
        all.removeAll(QFileInfo(sub).fileName());
    return all;
}

} // namespace

class TestHotfolderWriteBack : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void versionNotWrittenBack_data();
    void versionNotWrittenBack();
    void panelCountsTheKeptVersionOnce_data();
    void panelCountsTheKeptVersionOnce();
    void killedWritingBack();
    void stopWhileHeld_data();
    void stopWhileHeld();
    void restartAfterItsFolderChanged();
    void killedKeeping_data();
    void killedKeeping();

private:
    // The rest of versionNotWrittenBack() where the hot folder is restarted before the input
    // folder has room (running: the run, started() a new one): a version kept goes back and is
    // converted once, but not where its name in done was replaced by another file (replaced),
    // nor where its note could not be written (unnoted).
    void restartWithRoom(const Folders& f, const QString& done, const QString& replaced, bool unnoted,
                         std::unique_ptr<HotfolderRun>& running, const std::function<HotfolderRun*()>& started);
    // The rest of killedKeeping() where the file in done is not the version noted as coming back
    // (meanwhile: how; version: the bytes of the version the child wrote there), or its note is of
    // an earlier build: it stays in done, untouched, said; nothing is converted.
    void leftKeeping(const Folders& f, const QString& meanwhile, const QByteArray& version);

    QTemporaryDir m_dir;
    std::unique_ptr<QTemporaryDir> m_shm;
    // A folder on another file system than m_dir; empty when none could be had.
    QString m_elsewhere;
    QString m_profile;
    Qv_Tarvik_ImageParameter m_parameter;
    // The version converted and the one written over it, of one size.
    QByteArray m_dark, m_bright;
    std::atomic<qint64> m_now{1000};
};

void TestHotfolderWriteBack::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_profile = srgbWorkWithoutPrograms(m_dir, m_parameter);
    QVERIFY(!m_profile.isEmpty());
    TestTiff t;
    t.width = 16;
    t.height = 12;
    t.bps = 16;
    t.rowsPerStrip = 4;
    t.icc = readFile(m_profile);
    QVERIFY(writeShades(t, m_dir.filePath("shade.tif"), m_dark, m_bright));
    QVERIFY(!m_dark.isEmpty() && m_dark.size() == m_bright.size() && m_dark != m_bright);
    m_shm.reset(new QTemporaryDir(QStringLiteral("/dev/shm/tarvik-writeback-XXXXXX")));
    if (m_shm->isValid() && deviceOf(m_shm->path()) != deviceOf(m_dir.path()))
        m_elsewhere = m_shm->path();
}

void TestHotfolderWriteBack::versionNotWrittenBack_data()
{
    // How the input folder's disk refuses the version, and whether the done folder's refuses it
    // as well; or, with the done folder on the input folder's disk, how the rename of the version
    // back out of the done folder fails.
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("nowhere");
    QTest::addColumn<bool>("oneDisk");
    // What comes before the room: nothing; a restart of the hot folder; a restart, the kept
    // version's name taken meanwhile by another file; a restart, the note of the version kept
    // refused as it was kept.
    QTest::addColumn<QString>("between");
    QTest::newRow("input disk full") << int(ENOSPC) << false << false << QString();
    QTest::newRow("input quota used up") << int(EDQUOT) << false << false << QString();
    QTest::newRow("input disk failing") << int(EIO) << false << false << QString();
    QTest::newRow("input disk full, and the done folder's") << int(ENOSPC) << true << false << QString();
    QTest::newRow("input quota used up, and the done folder's") << int(EDQUOT) << true << false << QString();
    QTest::newRow("one disk, the rename back out of done failing") << int(EIO) << false << true << QString();
    QTest::newRow("one disk, the rename back out of done refused") << int(EACCES) << false << true << QString();
    for (const bool oneDisk : {false, true}) {
        const int error = oneDisk ? int(EIO) : int(ENOSPC);
        const QString disks = oneDisk ? QStringLiteral("one disk, the rename back out of done failing")
                                      : QStringLiteral("input disk full");
        QTest::newRow(qPrintable(disks + ", restarted")) << error << false << oneDisk << QStringLiteral("restart");
        QTest::newRow(qPrintable(disks + ", restarted, another file put at its name"))
            << error << false << oneDisk << QStringLiteral("replaced");
        QTest::newRow(qPrintable(disks + ", its note refused, restarted"))
            << error << false << oneDisk << QStringLiteral("unnoted");
    }
}

// The version written just before the source's removal cannot be written back: the copy of the
// version converted stays in done, the new version is kept where the error says (beside the copy,
// or held by the program), said as an error with the system's words, never as a file that waits;
// once the input folder takes it again, it goes back there and is converted, once.
void TestHotfolderWriteBack::versionNotWrittenBack()
{
    QFETCH(int, error);
    QFETCH(bool, nowhere);
    QFETCH(bool, oneDisk);
    QFETCH(QString, between);
    if (m_elsewhere.isEmpty() && !oneDisk)
        QSKIP("no second file system: /dev/shm is on the one of the temporary folder");
    Folders f;
    QTemporaryDir doneDir((oneDisk ? f.dir.path() : m_elsewhere) + "/done-XXXXXX");
    QVERIFY(doneDir.isValid());
    const QString done = doneDir.path();
    const RefusedWriteBack refusal(f.input, done, m_bright, error, nowhere, oneDisk, between == "unnoted");
    QVERIFY(writeFile(f.dir.filePath("shade.tif"), m_dark));
    m_now = 1000;
    const auto started = [&] {
        return new HotfolderRun(m_parameter, f.input, f.processed, done, f.error, [this](Qv_Tarvik_HotfolderWorker& worker) {
            worker.setClock([this] { return m_now.load(); });
        });
    };
    std::unique_ptr<HotfolderRun> running(started());
    const HotfolderRun& run = *running;
    QVERIFY(QFile::rename(f.dir.filePath("shade.tif"), f.input + "/shade.tif"));
    TARVIK_TRY_VERIFY(!run.failed->isEmpty(), f.seen() + "; done: " + entries(done).join(", ") + "; " + reports(run));
    QVERIFY2(rewritten, "the source was not written over as it was moved");
    // Said once, with the system's words and where the version is; not as a file that waits.
    const QString said = run.failed->first().at(1).toString();
    QCOMPARE(run.failed->size(), 1);
    QCOMPARE(run.failed->first().at(0).toString(), QStringLiteral("shade.tif"));
    QVERIFY2(said.contains(QString::fromLocal8Bit(std::strerror(error))), qPrintable(said));
    QVERIFY2(run.held->isEmpty(), qPrintable(reports(run)));
    // The copy of the version converted stands in done; the new version is beside it, whole. On
    // one disk, the version stands where the rename put it.
    QCOMPARE(readFile(done + "/shade.tif"), oneDisk ? m_bright : m_dark);
    if (oneDisk) {
        QVERIFY2(said.contains(done + "/shade.tif"), qPrintable(said));
        QCOMPARE(entries(done), QStringList{"shade.tif"});
    } else if (nowhere) {
        QVERIFY2(said.contains(done) && said.contains("holds it"), qPrintable(said));
        QCOMPARE(entries(done), QStringList{"shade.tif"});
    } else {
        QVERIFY2(said.contains(done + "/shade_1.tif"), qPrintable(said));
        QCOMPARE(entries(done), QStringList({"shade.tif", "shade_1.tif"}));
        QCOMPARE(readFile(done + "/shade_1.tif"), m_bright);
    }
    // A note that cannot be written is said, beside the version's place.
    QCOMPARE(said.contains("next start"), between == "unnoted");
    // The private folder the source left through goes a moment after the error is said.
    TARVIK_TRY_VERIFY(left(f).isEmpty(), "input: " + left(f).join(", ") + "; " + reports(run));
    QCOMPARE(run.succeeded->size(), 1);
    if (!between.isEmpty()) {
        restartWithRoom(f, done, between == "replaced" ? (oneDisk ? "shade.tif" : "shade_1.tif") : QString(),
                        between == "unnoted", running, started);
        return;
    }

    // Room again: it goes back to the input folder, is converted, and goes to done beside the
    // version before (on one disk, where it stood).
    refusedWith = 0;
    refusedBack = 0;
    m_now = 1000 + 3600 * 1000;
    const QStringList after = oneDisk ? QStringList{"shade.tif"} : QStringList({"shade.tif", "shade_1.tif"});
    // (The private folder the source left through goes a moment after the source shows in done.)
    TARVIK_TRY_VERIFY(run.succeeded->size() == 2 && left(f).isEmpty() && entries(done) == after,
                      "input: " + left(f).join(", ") + "; " + f.seen() + "; done: " + entries(done).join(", ") +
                          "; " + reports(run));
    QCOMPARE(readFile(done + "/shade.tif"), oneDisk ? m_bright : m_dark);
    if (!oneDisk)
        QCOMPARE(readFile(done + "/shade_1.tif"), m_bright);
    QCOMPARE(f.files(f.processed).size(), 2);
    QVERIFY2(run.failed->size() == 1 && run.held->isEmpty(), qPrintable(reports(run)));
}

void TestHotfolderWriteBack::restartWithRoom(const Folders& f, const QString& done, const QString& replaced,
                                             bool unnoted, std::unique_ptr<HotfolderRun>& running,
                                             const std::function<HotfolderRun*()>& started)
{
    running.reset();
    // The note of this hot folder's kept versions, in the user's data folder.
    const QString note = Qv_Tarvik_HotfolderKeptNote::pathFor(f.input);
    QVERIFY(note.startsWith(Qv_Tarvik_ApplicationPaths::dataDirPath() + "/"));
    const auto noted = [&note] { return QFileInfo::exists(note); };
    QCOMPARE(noted(), !unnoted);
    // Another file under the kept version's name: of another inode, and its bytes another's.
    const QByteArray stranger = "a file of someone else's";
    if (!replaced.isEmpty()) {
        QVERIFY(writeFile(f.dir.filePath("stranger"), stranger));
        QVERIFY(QFile::remove(done + "/" + replaced));
        QVERIFY(QFile::rename(f.dir.filePath("stranger"), done + "/" + replaced));
    }
    const QStringList before = entries(done);
    refusedWith = 0;
    refusedBack = 0;
    m_now = 1000 + 3600 * 1000;
    running.reset(started());
    const HotfolderRun& run = *running;
    if (replaced.isEmpty() && !unnoted) {
        // The version kept goes back and is converted, once, as it would have without the restart.
        TARVIK_TRY_VERIFY(run.succeeded->size() == 1 && left(f).isEmpty() && entries(done) == before,
                          "input: " + left(f).join(", ") + "; " + f.seen() + "; done: " + entries(done).join(", ") +
                              "; " + reports(run));
        QCOMPARE(readFile(done + "/" + before.last()), m_bright);
        QCOMPARE(f.files(f.processed).size(), 2);
    }
    // Several rounds on, nothing more went back or was converted.
    const int from = run.worker->folderListings();
    TARVIK_TRY_VERIFY(run.worker->folderListings() >= from + 8 && !noted(),
                      QString::number(run.worker->folderListings()) + (noted() ? "; still noted" : ""));
    QCOMPARE(entries(done), before);
    QCOMPARE(left(f), QStringList());
    QVERIFY2(run.failed->isEmpty() && run.held->isEmpty(), qPrintable(reports(run)));
    if (!replaced.isEmpty() || unnoted) {
        QVERIFY2(run.succeeded->isEmpty(), qPrintable(reports(run)));
        QCOMPARE(f.files(f.processed).size(), 1);
    } else {
        QCOMPARE(run.succeeded->size(), 1);
    }
    if (!replaced.isEmpty())
        QCOMPARE(readFile(done + "/" + replaced), stranger);
}

void TestHotfolderWriteBack::panelCountsTheKeptVersionOnce_data()
{
    QTest::addColumn<bool>("oneDisk");
    QTest::newRow("input disk full") << false;
    QTest::newRow("one disk, the rename back out of done refused") << true;
}

// Seen in the panel, with the worker the panel starts: the version kept because the input folder
// could not take it back counts once, as failed, while it is kept, the status saying that it waits
// for the input folder; once it went back and was converted, it counts as done, and its keeping is
// no longer the last error.
void TestHotfolderWriteBack::panelCountsTheKeptVersionOnce()
{
    QFETCH(bool, oneDisk);
    if (m_elsewhere.isEmpty() && !oneDisk)
        QSKIP("no second file system: /dev/shm is on the one of the temporary folder");
    Folders f;
    QTemporaryDir doneDir((oneDisk ? f.dir.path() : m_elsewhere) + "/done-XXXXXX");
    QVERIFY(doneDir.isValid());
    const QString done = doneDir.path();
    const RefusedWriteBack refusal(f.input, done, m_bright, oneDisk ? EACCES : ENOSPC, false, oneDisk);
    QVERIFY(writeFile(f.dir.filePath("shade.tif"), m_dark));
    HotfolderItemRun run(m_parameter, f.input, f.processed, done, f.error);
    const Qv_Tarvik_HotfolderItem& item = run.item;
    QVERIFY(QFile::rename(f.dir.filePath("shade.tif"), f.input + "/shade.tif"));
    const QString kept =
        QStringLiteral("A version of 'shade.tif' written as it left is kept until '%1' takes it back.").arg(f.input);
    TARVIK_TRY_VERIFY(item.status() == kept, f.seen() + "; done: " + entries(done).join(", ") + "; " + run.shown());
    QVERIFY2(rewritten, "the source was not written over as it was moved");
    // The version converted is done; the one kept has failed, once, until it is converted.
    QCOMPARE(item.doneCount(), 1);
    QCOMPARE(item.failedFileCount(), 1);
    QCOMPARE(item.errorCount(), 1);
    QVERIFY2(item.lastError().startsWith("'shade.tif': It was written to as it left"), qPrintable(run.shown()));

    // The input folder takes it again: it goes back, is converted, and both versions are done.
    refusedWith = 0;
    refusedBack = 0;
    TARVIK_TRY_VERIFY(item.doneCount() == 2 && left(f).isEmpty() && f.files(f.processed).size() == 2,
                      "input: " + left(f).join(", ") + "; " + f.seen() + "; done: " + entries(done).join(", ") +
                          "; " + run.shown());
    QCOMPARE(item.failedFileCount(), 0);
    QCOMPARE(item.errorCount(), 0);
    QCOMPARE(item.lastError(), QString());
}

// A hot folder killed while it writes back a version written just before the source's removal:
// its next start leaves nothing cut short under the source's name (nor anything of the program's
// own) in the input folder; done holds the version converted, whole.
void TestHotfolderWriteBack::killedWritingBack()
{
    if (m_elsewhere.isEmpty())
        QSKIP("no second file system: /dev/shm is on the one of the temporary folder");
    Folders f;
    QTemporaryDir doneDir(m_elsewhere + "/killed-XXXXXX");
    QVERIFY(doneDir.isValid());
    const QString done = doneDir.path();
    QVERIFY(writeFile(f.input + "/shade.tif", m_dark));
    QProcess child;
    QByteArray line;
    const QString failed = killAtFirstLine(
        child, {QString::fromLatin1(cChildArgument), f.input, f.processed, done, f.error, m_profile}, &line);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    QVERIFY2(line == "stopped", qPrintable("the hot folder said '" + line + "' " + child.readAllStandardError()));
    // The kill left the version half written in the source's private folder.
    QStringList taken = QDir(f.input).entryList({"*.tarvik-take"}, QDir::Dirs | QDir::Hidden);
    QCOMPARE(taken.size(), 1);
    QCOMPARE(readFile(done + "/shade.tif"), m_dark);

    HotfolderRun run(m_parameter, f.input, f.processed, done, f.error);
    TARVIK_TRY_VERIFY(left(f).isEmpty(),
                      "input: " + left(f).join(", ") + "; " + reports(run));
    // Several rounds on, nothing came back to be taken.
    const int from = run.worker->folderListings();
    TARVIK_TRY_VERIFY(run.worker->folderListings() >= from + 8, run.worker->folderListings());
    QCOMPARE(left(f), QStringList());
    QCOMPARE(entries(done), QStringList{"shade.tif"});
    QCOMPARE(readFile(done + "/shade.tif"), m_dark);
    QCOMPARE(f.files(f.processed).size(), 1);
    QCOMPARE(f.files(f.error), QStringList());
    QVERIFY2(run.failed->isEmpty() && run.held->isEmpty() && run.succeeded->isEmpty(), qPrintable(reports(run)));
}

void TestHotfolderWriteBack::stopWhileHeld_data()
{
    // Which of its folders takes the version it holds as the hot folder stops, the input and done
    // folders still refusing it: its error folder; its processed folder alone (the error folder
    // refusing too), under a hidden name, never under one beside the results; or none.
    QTest::addColumn<QString>("takes");
    QTest::newRow("its error folder takes it") << "error";
    QTest::newRow("only its processed folder takes it") << "processed";
    QTest::newRow("no folder takes it") << QString();
}

// Deactivated in the panel (to change a setting) while it holds a version that neither the input
// nor the done folder took, only through the descriptor of the removed file: the version is
// written where one of its folders takes it and noted, and goes back and is converted at the next
// start, counted once; or the panel says that it is lost. Either way the panel's wait ends with
// the stop, said as what became of the version.
void TestHotfolderWriteBack::stopWhileHeld()
{
    QFETCH(QString, takes);
    const bool taken = !takes.isEmpty();
    if (m_elsewhere.isEmpty())
        QSKIP("no second file system: /dev/shm is on the one of the temporary folder");
    Folders f;
    {
        std::lock_guard<std::mutex> lock(mutex);
        errorFolder = canonical(f.error).toStdString();
    }
    QTemporaryDir doneDir(m_elsewhere + "/held-XXXXXX");
    QVERIFY(doneDir.isValid());
    const QString done = doneDir.path();
    std::unique_ptr<RefusedWriteBack> refusal(new RefusedWriteBack(f.input, done, m_bright, ENOSPC, true, false));
    QVERIFY(writeFile(f.dir.filePath("shade.tif"), m_dark));
    HotfolderItemRun run(m_parameter, f.input, f.processed, done, f.error);
    Qv_Tarvik_HotfolderItem& item = run.item;
    QVERIFY(QFile::rename(f.dir.filePath("shade.tif"), f.input + "/shade.tif"));
    TARVIK_TRY_VERIFY(item.lastError().contains("holds it"), f.seen() + "; " + run.shown());
    refuseEverywhere = !taken;
    refuseError = takes == "processed";

    item.setIsActive(false);
    TARVIK_TRY_VERIFY(!item.isActive(), run.shown());
    const QString keptAt = takes == "processed" ? f.processed + "/.shade.tif.tarvik-held" : f.error + "/shade.tif";
    const QString said =
        taken ? QStringLiteral("The hot folder stopped while it held a version of 'shade.tif' written as it left: that "
                               "version was written to '%1' and goes back to the input folder, to be "
                               "converted, at its next start.")
                    .arg(keptAt)
              : QStringLiteral("The hot folder stopped while it held a version of 'shade.tif' written as it left, "
                               "which none of its folders took (%1): that version is lost.")
                    .arg(QString::fromLocal8Bit(std::strerror(ENOSPC)));
    QCOMPARE(item.lastError(), said);
    QVERIFY2(item.status().startsWith("Not active"), qPrintable(item.status()));
    // The version converted is done; the one held has failed, once.
    QCOMPARE(item.doneCount(), 1);
    QCOMPARE(item.failedFileCount(), 1);
    QCOMPARE(f.files(f.error), takes == "error" ? QStringList{"shade.tif"} : QStringList());
    // Never beside the result as though it were one.
    QCOMPARE(f.files(f.processed), QStringList{"shade.tif"});
    if (!taken)
        return;
    QCOMPARE(readFile(keptAt), m_bright);

    // Started again, the folders taking it: it goes back and is converted, and counts once, done.
    refusal.reset();
    item.setIsActive(true);
    TARVIK_TRY_VERIFY(item.doneCount() == 2 && left(f).isEmpty() && f.files(f.processed).size() == 2,
                      "input: " + left(f).join(", ") + "; " + f.seen() + "; " + run.shown());
    QCOMPARE(item.failedFileCount(), 0);
    QCOMPARE(f.files(f.error), QStringList());
    QCOMPARE(entries(f.processed).size(), 2);
    QCOMPARE(entries(done), QStringList({"shade.tif", "shade_1.tif"}));
    QCOMPARE(readFile(done + "/shade.tif"), m_dark);
    QCOMPARE(readFile(done + "/shade_1.tif"), m_bright);
}

// A version kept in the done folder and noted, and the hot folder started again with another done
// folder: the version is not taken back from a folder no longer the hot folder's, and the start
// says where it lies; it stays there, untouched.
void TestHotfolderWriteBack::restartAfterItsFolderChanged()
{
    if (m_elsewhere.isEmpty())
        QSKIP("no second file system: /dev/shm is on the one of the temporary folder");
    Folders f;
    QTemporaryDir doneDir(m_elsewhere + "/changed-XXXXXX");
    QVERIFY(doneDir.isValid());
    const QString done = doneDir.path();
    {
        const RefusedWriteBack refusal(f.input, done, m_bright, ENOSPC, false, false);
        QVERIFY(writeFile(f.dir.filePath("shade.tif"), m_dark));
        HotfolderRun run(m_parameter, f.input, f.processed, done, f.error);
        QVERIFY(QFile::rename(f.dir.filePath("shade.tif"), f.input + "/shade.tif"));
        TARVIK_TRY_VERIFY(!run.failed->isEmpty(), f.seen() + "; " + reports(run));
    }
    QCOMPARE(readFile(done + "/shade_1.tif"), m_bright);
    const QString otherDone = f.dir.filePath("other-done");
    QVERIFY(QDir().mkpath(otherDone));

    HotfolderRun run(m_parameter, f.input, f.processed, otherDone, f.error);
    TARVIK_TRY_VERIFY(!run.failed->isEmpty(), reports(run));
    QCOMPARE(run.failed->size(), 1);
    QCOMPARE(run.failed->first().at(0).toString(), QStringLiteral("shade.tif"));
    const QString said = run.failed->first().at(1).toString();
    QVERIFY2(said.contains("'" + done + "/shade_1.tif'") && said.contains("no longer"), qPrintable(said));
    // Several rounds on, it was neither taken back nor converted.
    const int from = run.worker->folderListings();
    TARVIK_TRY_VERIFY(run.worker->folderListings() >= from + 8, run.worker->folderListings());
    QCOMPARE(entries(done), QStringList({"shade.tif", "shade_1.tif"}));
    QCOMPARE(readFile(done + "/shade_1.tif"), m_bright);
    QCOMPARE(left(f), QStringList());
    QVERIFY2(run.succeeded->isEmpty(), qPrintable(reports(run)));
}

void TestHotfolderWriteBack::killedKeeping_data()
{
    // Where the hot folder is killed as it keeps a version written as the source was renamed into
    // the done folder on its own disk, whose rename back out of done is refused.
    QTest::addColumn<QString>("point");
    // What became of the version in done before the next start: nothing; it was removed and a
    // new file of another's got its inode (ext4 hands a freed inode out again within a few
    // files); it was replaced by another's file, the note naming that file's device and inode (as
    // a reused inode would) beside the version's size and time; or the note is of the form an
    // earlier build wrote, the device and inode alone.
    QTest::addColumn<QString>("meanwhile");
    QTest::newRow("at the rename back out of done") << "rename back" << QString();
    QTest::newRow("at the sync of the kept version's note") << "kept note" << QString();
    QTest::newRow("at the removal of the note of its placing") << "placing note" << QString();
    QTest::newRow("at the removal of the note of its coming back") << "returning note" << QString();
    QTest::newRow("at the rename back, its inode a new file's since") << "rename back" << "inode reused";
    QTest::newRow("at the rename back, the note naming another's file") << "rename back" << "note forged";
    QTest::newRow("at the rename back, the note of an earlier build") << "rename back" << "earlier note";
}

namespace {

// The private folder of the input folder that a killed move left, its path; empty where there is
// not exactly one.
QString takenFolder(const QString& input)
{
    const QStringList taken = QDir(input).entryList({"*.tarvik-take"}, QDir::Dirs | QDir::Hidden);
    return taken.size() == 1 ? input + "/" + taken.first() : QString();
}

// Removes `path` and gives its inode to a new file of `bytes` under that name, made among others
// until one gets it; false where none did.
bool reuseInode(const QString& path, const QByteArray& bytes)
{
    struct stat was;
    if (::stat(QFile::encodeName(path).constData(), &was) != 0 || !QFile::remove(path))
        return false;
    QStringList made;
    bool reused = false;
    for (int i = 0; i < 2000 && !reused; ++i) {
        const QString probe = path + QStringLiteral(".probe-%1").arg(i);
        struct stat st;
        if (!writeFile(probe, bytes) || ::stat(QFile::encodeName(probe).constData(), &st) != 0)
            break;
        reused = st.st_ino == was.st_ino && st.st_dev == was.st_dev;
        if (reused)
            reused = QFile::rename(probe, path);
        else
            made << probe;
    }
    for (const QString& probe : made)
        QFile::remove(probe);
    return reused;
}

} // namespace

// A hot folder killed at a step of keeping a version that came as the source was renamed into the
// done folder: its next start finds that version, nothing else knowing that it was never
// converted, brings it back and converts it, once; nothing of the program's own is left.
void TestHotfolderWriteBack::killedKeeping()
{
    QFETCH(QString, point);
    QFETCH(QString, meanwhile);
    Folders f;
    QVERIFY(writeFile(f.input + "/shade.tif", m_dark));
    QProcess child;
    QByteArray line;
    const QString failed = killAtFirstLine(
        child, {QString::fromLatin1(cKeepChildArgument), point, f.input, f.processed, f.done, f.error, m_profile},
        &line);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    QVERIFY2(line == "stopped", qPrintable("the hot folder said '" + line + "' " + child.readAllStandardError()));
    // The version the child wrote at the rename stands in done.
    QByteArray other = m_dark;
    other[other.size() - 1] = char(other.at(other.size() - 1) ^ 1);
    QCOMPARE(readFile(f.done + "/shade.tif"), other);
    QCOMPARE(f.files(f.processed).size(), 1);
    if (!meanwhile.isEmpty()) {
        leftKeeping(f, meanwhile, other);
        return;
    }

    HotfolderRun run(m_parameter, f.input, f.processed, f.done, f.error);
    TARVIK_TRY_VERIFY(f.files(f.processed).size() == 2 && left(f).isEmpty() && entries(f.done) == QStringList{"shade.tif"},
                      "input: " + left(f).join(", ") + "; " + f.seen() + "; " + reports(run));
    QCOMPARE(readFile(f.done + "/shade.tif"), other);
    // Several rounds on, nothing more was converted, and nothing waits to go back.
    const int from = run.worker->folderListings();
    TARVIK_TRY_VERIFY(run.worker->folderListings() >= from + 8, run.worker->folderListings());
    QCOMPARE(f.files(f.processed).size(), 2);
    QCOMPARE(entries(f.done), QStringList{"shade.tif"});
    QVERIFY(!QFileInfo::exists(Qv_Tarvik_HotfolderKeptNote::pathFor(f.input)));
    QVERIFY2(run.failed->isEmpty() && run.held->isEmpty() && run.succeeded->size() == 1, qPrintable(reports(run)));
}

void TestHotfolderWriteBack::leftKeeping(const Folders& f, const QString& meanwhile, const QByteArray& version)
{
    const QString own = takenFolder(f.input);
    QVERIFY2(!own.isEmpty(), qPrintable(entries(f.input).join(", ")));
    const QString at = QFileInfo(f.done).canonicalFilePath() + "/shade.tif";
    const QByteArray stranger = "a file of someone else's, made since";
    const auto identity = [](const QString& path) {
        struct stat st {};
        ::stat(QFile::encodeName(path).constData(), &st);
        return st;
    };
    const struct stat noted = identity(at);
    if (meanwhile == "inode reused" && !reuseInode(at, stranger))
        QSKIP("no new file got the inode of the one removed");
    if (meanwhile == "note forged") {
        QVERIFY(QFile::remove(at) && writeFile(at, stranger));
        const struct stat other = identity(at);
        const qint64 modified = qint64(noted.st_mtim.tv_sec) * 1000000000 + noted.st_mtim.tv_nsec;
        QVERIFY(writeFile(own + "/.tarvik-returning",
                          "tarvik-returning 2\n" + QByteArray::number(quint64(other.st_dev)) + ' ' +
                              QByteArray::number(quint64(other.st_ino)) + ' ' + QByteArray::number(qint64(noted.st_size)) +
                              ' ' + QByteArray::number(modified) + '\n' + QFile::encodeName(at) + QByteArray(1, '\0')));
    }
    if (meanwhile == "earlier note")
        QVERIFY(writeFile(own + "/.tarvik-returning",
                          "tarvik-returning 1\n" + QByteArray::number(quint64(noted.st_dev)) + ' ' +
                              QByteArray::number(quint64(noted.st_ino)) + '\n' + QFile::encodeName(at) +
                              QByteArray(1, '\0')));
    const QByteArray stays = meanwhile == "earlier note" ? version : stranger;

    // The file in done stays as it is, said once; nothing is taken out of done or converted.
    HotfolderRun run(m_parameter, f.input, f.processed, f.done, f.error);
    TARVIK_TRY_VERIFY(!run.failed->isEmpty() && left(f).isEmpty(), "input: " + left(f).join(", ") + "; " + reports(run));
    const int from = run.worker->folderListings();
    TARVIK_TRY_VERIFY(run.worker->folderListings() >= from + 8, run.worker->folderListings());
    QCOMPARE(run.failed->size(), 1);
    const QString said = run.failed->first().at(1).toString();
    QVERIFY2(said.contains("'" + f.done + "/shade.tif'") && said.contains("stays there"), qPrintable(said));
    QCOMPARE(entries(f.done), QStringList{"shade.tif"});
    QCOMPARE(readFile(f.done + "/shade.tif"), stays);
    QCOMPARE(f.files(f.processed).size(), 1);
    QCOMPARE(left(f), QStringList());
    QVERIFY2(run.succeeded->isEmpty() && run.held->isEmpty(), qPrintable(reports(run)));
}

// The child: a hot folder over the folders given (one disk), the source written over as it is
// renamed into done and its rename back refused, stopped at the point given as it keeps that
// version.
int keepUntilKilled(int argc, char** argv)
{
    QApplication app(argc, argv);
    Qv_Tarvik_ImageParameter parameter;
    parameter.setUseWorkProfile(true);
    parameter.setWorkProfilePath(QFile::decodeName(argv[7]));
    const QByteArray point(argv[2]);
    const QString source = QFile::decodeName(argv[3]) + "/shade.tif";
    QByteArray other = readFile(source);
    if (other.isEmpty())
        return 2;
    other[other.size() - 1] = char(other.at(other.size() - 1) ^ 1);
    setFolders(QFile::decodeName(argv[3]), QFile::decodeName(argv[5]), other);
    keepStop = point == "rename back"    ? KeepStop::RenameBack
               : point == "kept note"    ? KeepStop::KeptNoteSync
               : point == "placing note" ? KeepStop::PlacingNote
                                         : KeepStop::ReturningNote;
    refusedBack = EACCES;
    rewriteAtRename = true;
    HotfolderRun run(parameter, QFile::decodeName(argv[3]), QFile::decodeName(argv[4]), QFile::decodeName(argv[5]),
                     QFile::decodeName(argv[6]));
    return app.exec();
}

// The child: a hot folder over the folders given, the source written over before its removal, and
// stopped half-way through writing that version back.
int writeBackUntilKilled(int argc, char** argv)
{
    QApplication app(argc, argv);
    Qv_Tarvik_ImageParameter parameter;
    parameter.setUseWorkProfile(true);
    parameter.setWorkProfilePath(QFile::decodeName(argv[6]));
    const QString source = QFile::decodeName(argv[2]) + "/shade.tif";
    QByteArray other = readFile(source);
    if (other.isEmpty())
        return 2;
    // The last byte differs: the same size, another version.
    other[other.size() - 1] = char(other.at(other.size() - 1) ^ 1);
    setFolders(QFile::decodeName(argv[2]), QFile::decodeName(argv[4]), other);
    rewriteArmed = true;
    stopWritingBack = true;
    HotfolderRun run(parameter, QFile::decodeName(argv[2]), QFile::decodeName(argv[3]), QFile::decodeName(argv[4]),
                     QFile::decodeName(argv[5]));
    return app.exec();
}

int main(int argc, char** argv)
{
    if (argc == 7 && qstrcmp(argv[1], cChildArgument) == 0)
        return writeBackUntilKilled(argc, argv);
    if (argc == 8 && qstrcmp(argv[1], cKeepChildArgument) == 0)
        return keepUntilKilled(argc, argv);
    QApplication app(argc, argv);
    TestHotfolderWriteBack test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hotfolderwriteback.moc"
