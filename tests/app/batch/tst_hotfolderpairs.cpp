// A hyperspectral image is a header and its data file: a hot folder takes the two as one picture,
// whichever comes first, and moves them out together.
#include "HotfolderFolders.h"
#include "HotfolderRun.h"
#include "../../image/BinaryFixtures.h"
#include "../FreshHome.h"
#include "app/batch/Qv_Tarvik_HotfolderPairNote.h"
#include "app/batch/Qv_Tarvik_HotfolderWorker.h"
#include "app/core/Qv_Tarvik_ImageParameter.h"
#include "tests/support/LaterChangeTime.h"
#include "tests/support/SpoiltFile.h"
#include "tests/support/WorkDeadline.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static FreshHome freshHome;

using P = Qv_Tarvik_ImageParameter;

namespace {

// While set, every rename of a file into one of the program's private folders (the first step of
// each of its moves) is counted, and whether the pair's note stood at that moment: a kill there
// leaves whatever note stands for the next start.
std::atomic<bool> watchingTakes{false};
std::string watchedNote;
std::atomic<int> takes{0}, takesWithoutNote{0};

bool isPrivateFolder(int folder)
{
    static const std::string end = ".tarvik-take";
    char link[PATH_MAX];
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(folder)).c_str(), link, sizeof link - 1);
    return n > ssize_t(end.size()) && std::string(link, std::size_t(n)).compare(std::size_t(n) - end.size(),
                                                                                end.size(), end) == 0;
}

} // namespace

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) noexcept
{
    using Rename = int (*)(int, const char*, int, const char*, unsigned int);
    static const Rename real = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "renameat2"));
    if (watchingTakes && toFolder != AT_FDCWD && isPrivateFolder(toFolder)) {
        ++takes;
        if (::access(watchedNote.c_str(), F_OK) != 0)
            ++takesWithoutNote;
    }
    return real(fromFolder, from, toFolder, to, flags);
}

namespace {

// While set, every rename that puts a pair's note in place under the name noteName is counted:
// each is one whole write of the note.
std::atomic<bool> countingNotes{false};
std::atomic<int> noteWrites{0};
std::string noteName;

std::string pathAt(int folder, const char* name)
{
    if (name[0] == '/' || folder == AT_FDCWD)
        return name;
    char link[PATH_MAX];
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(folder)).c_str(), link, sizeof link - 1);
    return (n > 0 ? std::string(link, std::size_t(n)) : std::string()) + '/' + name;
}

} // namespace

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to) noexcept
{
    using Rename = int (*)(int, const char*, int, const char*);
    static const Rename real = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "renameat"));
    const int result = real(fromFolder, from, toFolder, to);
    if (result == 0 && countingNotes) {
        const std::string path = pathAt(toFolder, to);
        if (path.size() > noteName.size() && path.compare(path.size() - noteName.size(), noteName.size(), noteName) == 0)
            ++noteWrites;
    }
    return result;
}

namespace {

// Moves a staged file into the input folder in one step, as a finished copy arrives.
bool arrive(const Folders& f, const QString& name)
{
    return QFile::rename(f.dir.filePath(name), f.input + "/" + name);
}

} // namespace

class TestHotfolderPairs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pairTakenInEitherOrder_data();
    void pairTakenInEitherOrder();
    void dataThatDoesNotMatchItsHeader();
    void dataFileShortOfItsHeader_data();
    void dataFileShortOfItsHeader();
    void dataFileThatIsNoRegularFile_data();
    void dataFileThatIsNoRegularFile();
    void pairTakesOneFreeName_data();
    void pairTakesOneFreeName();
    void namesTakenAsThePairLeaves_data();
    void namesTakenAsThePairLeaves();
    void dataFileLeavesBeforeTheMove_data();
    void dataFileLeavesBeforeTheMove();
    void pairNoteCannotBeWritten();
    void headerRewrittenAsTheDataFileLeaves_data();
    void headerRewrittenAsTheDataFileLeaves();
    void pairSplitByAKill_data();
    void pairSplitByAKill();
    void pairKilledAtEachStep_data();
    void pairKilledAtEachStep();
    void fileWithoutItsPartner_data();
    void fileWithoutItsPartner();
    void strangerTakesTheDataName();

private:
    // A worker whose clock stands still at `now` until the test moves it; done: its done folder
    // where not the one of f.
    std::unique_ptr<HotfolderRun> start(const Folders& f,
                                        const std::function<void(Qv_Tarvik_HotfolderWorker&)>& more = {},
                                        const QString& done = QString());
    // A folder on another file system than the test's folders (a tmpfs), or null where none can
    // be had.
    std::unique_ptr<QTemporaryDir> elsewhereDir() const;
    // Waits until the worker has looked at its input folder through at least one whole round.
    void waitForARound(const HotfolderRun& run);
    // A first run that moves the pair x into done, its pair note copied to `kept` as it stood
    // when the header was about to follow the data file: what a kill at that instant leaves.
    void moveKeepingTheNoteAtTheHeader(const Folders& f, const QString& note, const QString& kept);

    QTemporaryDir m_dir;
    P m_parameter;
    Envi m_envi;
    std::atomic<qint64> m_now{1000};
};

void TestHotfolderPairs::moveKeepingTheNoteAtTheHeader(const Folders& f, const QString& note,
                                                       const QString& kept)
{
    auto first = start(f, [note, kept](Qv_Tarvik_HotfolderWorker& worker) {
        worker.setBeforeMove([note, kept](const QString& name) {
            if (name == "x.hdr")
                QFile::copy(note, kept);
        });
    });
    QVERIFY(arrive(f, "x.hdr") && arrive(f, "x.raw"));
    TARVIK_TRY_VERIFY(f.files(f.done) == QStringList({"x.hdr", "x.raw"}), f.seen());
}

void TestHotfolderPairs::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(!srgbWorkWithoutPrograms(m_dir, m_parameter).isEmpty());
    m_parameter.setImageType(P::imageTypeSpectral);
    // A flat 50 % reflector, three by two pixels of 31 bands.
    m_envi.sample = [](int, int, int) { return 32768.0; };
}

std::unique_ptr<QTemporaryDir> TestHotfolderPairs::elsewhereDir() const
{
    const auto deviceOf = [](const QString& path) {
        struct stat st;
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_dev : dev_t(0);
    };
    std::unique_ptr<QTemporaryDir> other(new QTemporaryDir(QStringLiteral("/dev/shm/tarvik-pairs-XXXXXX")));
    if (!other->isValid() || deviceOf(other->path()) == deviceOf(m_dir.path()))
        return nullptr;
    return other;
}

std::unique_ptr<HotfolderRun> TestHotfolderPairs::start(const Folders& f,
                                                        const std::function<void(Qv_Tarvik_HotfolderWorker&)>& more,
                                                        const QString& done)
{
    m_now = 1000;
    return std::make_unique<HotfolderRun>(m_parameter, f.input, f.processed, done.isEmpty() ? f.done : done, f.error,
                                          [this, more](Qv_Tarvik_HotfolderWorker& worker) {
                                              worker.setClock([this] { return m_now.load(); });
                                              if (more)
                                                  more(worker);
                                          });
}

void TestHotfolderPairs::waitForARound(const HotfolderRun& run)
{
    // A round reads the folder twice; four reads from now hold one whole round.
    const int from = run.worker->folderListings();
    TARVIK_TRY_VERIFY(run.worker->folderListings() >= from + 4, run.worker->folderListings());
}

void TestHotfolderPairs::pairTakenInEitherOrder_data()
{
    QTest::addColumn<QStringList>("order");
    QTest::newRow("header, then its data") << QStringList{"x.hdr", "x.raw"};
    QTest::newRow("data, then its header") << QStringList{"x.raw", "x.hdr"};
    QTest::newRow("both at once") << QStringList{};
}

void TestHotfolderPairs::pairTakenInEitherOrder()
{
    QFETCH(QStringList, order);
    Folders f;
    m_envi.write(f.dir.filePath("x"));
    auto run = start(f);
    if (order.isEmpty()) {
        QVERIFY(arrive(f, "x.hdr") && arrive(f, "x.raw"));
    } else {
        QVERIFY(arrive(f, order.first()));
        // The first waits for the other, however long (the worker's clock stands still): a
        // header says for what.
        waitForARound(*run);
        if (order.first() == "x.hdr") {
            TARVIK_TRY_VERIFY(!run->held->isEmpty(), f.seen());
            QCOMPARE(run->held->first().at(1).toString(), QStringLiteral("its data file 'x.raw' has not come"));
        }
        QCOMPARE(f.files(f.input), QStringList{order.first()});
        QVERIFY2(run->failed->isEmpty(), qPrintable(firstReason(*run->failed)));
        QVERIFY(arrive(f, order.last()));
    }
    TARVIK_TRY_VERIFY(f.files(f.done) == QStringList({"x.hdr", "x.raw"}), f.seen());
    QCOMPARE(f.files(f.input), QStringList());
    QCOMPARE(f.files(f.processed), QStringList{"x.tif"});
    QCOMPARE(f.files(f.error), QStringList());
    QCOMPARE(run->succeeded->size(), 1);
    QCOMPARE(run->succeeded->first().at(0).toString(), QStringLiteral("x.hdr"));
    QVERIFY2(run->failed->isEmpty(), qPrintable(firstReason(*run->failed)));
}

// Both go to the error folder, with one reason: the header's. (A data file shorter than its
// header needs may be a copy still under way: it goes once it has stayed so for long enough.)
void TestHotfolderPairs::dataThatDoesNotMatchItsHeader()
{
    Folders f;
    QVERIFY(writeFile(f.dir.filePath("x.hdr"), m_envi.header()));
    QVERIFY(writeFile(f.dir.filePath("x.raw"), m_envi.data().left(100)));
    auto run = start(f);
    QVERIFY(arrive(f, "x.hdr") && arrive(f, "x.raw"));
    TARVIK_TRY_VERIFY(!run->held->isEmpty(), f.seen());
    m_now += Qv_Tarvik_HotfolderWorker::cIncompleteHoldMs;
    TARVIK_TRY_VERIFY(f.files(f.error) == QStringList({"x.hdr", "x.raw"}), f.seen());
    QCOMPARE(f.files(f.input), QStringList());
    QCOMPARE(f.files(f.done), QStringList());
    QCOMPARE(f.files(f.processed), QStringList());
    QCOMPARE(run->failed->size(), 1);
    QCOMPARE(run->failed->first().at(0).toString(), QStringLiteral("x.hdr"));
    const QString reason = run->failed->first().at(1).toString();
    QVERIFY2(reason.contains("short of the 372 bytes its header needs"), qPrintable(reason));
    QVERIFY(run->succeeded->isEmpty());
}

void TestHotfolderPairs::dataFileShortOfItsHeader_data()
{
    QTest::addColumn<int>("later"); // the bytes the data file has once its copy went on; 0: it does not
    // 372 bytes are whole: three by two pixels of 31 bands of two bytes.
    QTest::newRow("copy goes on to the end") << 372;
    QTest::newRow("copy stops short") << 0;
    QTest::newRow("copy goes on, then stops short") << 200;
}

// A data file copied after its header, the copy pausing for seconds as a network copy does: it
// waits as a paused copy of any picture waits, is converted once whole, and goes to the error
// folder only once it stayed short of what its header needs for cIncompleteHoldMs.
void TestHotfolderPairs::dataFileShortOfItsHeader()
{
    QFETCH(int, later);
    Folders f;
    const QByteArray data = m_envi.data();
    QCOMPARE(data.size(), 372);
    QVERIFY(writeFile(f.dir.filePath("x.hdr"), m_envi.header()));
    QVERIFY(writeFile(f.dir.filePath("x.raw"), data.left(100)));
    auto run = start(f);
    QVERIFY(arrive(f, "x.hdr") && arrive(f, "x.raw"));
    TARVIK_TRY_VERIFY(!run->held->isEmpty(), f.seen());
    QCOMPARE(run->held->last().at(0).toString(), QStringLiteral("x.hdr"));
    QCOMPARE(run->held->last().at(1).toString(),
             QStringLiteral("its data file 'x.raw' holds 100 of the 372 bytes its header needs"));
    qint64 heldSince = m_now;
    int size = 100;
    if (later > 0) {
        // The copy goes on, into the same file, most of a hold later.
        m_now += Qv_Tarvik_HotfolderWorker::cIncompleteHoldMs - 1000;
        waitForARound(*run);
        QFile rest(f.input + "/x.raw");
        QVERIFY(rest.open(QIODevice::Append));
        QCOMPARE(rest.write(data.mid(100, later - 100)), qint64(later - 100));
        rest.close();
        size = later;
        if (later == data.size()) {
            TARVIK_TRY_VERIFY(f.files(f.done) == QStringList({"x.hdr", "x.raw"}), f.seen());
            QCOMPARE(f.files(f.processed), QStringList{"x.tif"});
            QCOMPARE(run->succeeded->size(), 1);
            QVERIFY2(run->failed->isEmpty(), qPrintable(firstReason(*run->failed)));
            return;
        }
        const QString says =
            QStringLiteral("its data file 'x.raw' holds %1 of the 372 bytes its header needs").arg(later);
        TARVIK_TRY_VERIFY(run->held->last().at(1).toString() == says, run->held->last().at(1).toString());
        heldSince = m_now;
    }
    // The hold counts from the last time the data file grew.
    m_now = heldSince + Qv_Tarvik_HotfolderWorker::cIncompleteHoldMs - 1;
    waitForARound(*run);
    QCOMPARE(f.files(f.input), QStringList({"x.hdr", "x.raw"}));
    QVERIFY2(run->failed->isEmpty(), qPrintable(firstReason(*run->failed)));
    m_now += 1;
    TARVIK_TRY_VERIFY(f.files(f.error) == QStringList({"x.hdr", "x.raw"}), f.seen());
    QCOMPARE(run->failed->size(), 1);
    QCOMPARE(run->failed->first().at(1).toString(),
             QStringLiteral(
                 "Its data file 'x.raw' stopped growing for 5 s at %1 bytes, short of the 372 bytes its "
                 "header needs: if it was still being copied, put the header and its data file into the "
                 "folder again once it is whole.")
                 .arg(size));
    QVERIFY(run->succeeded->isEmpty());
    QCOMPARE(f.files(f.processed), QStringList());
}

void TestHotfolderPairs::dataFileThatIsNoRegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("pipe") << "fifo";
    QTest::newRow("link to a device") << "device";
    QTest::newRow("folder") << "folder";
}

// A data file that is no regular file is never read: its header says so at once, as the image
// tab does, rather than wait for one to come; the entry itself is left where it is.
void TestHotfolderPairs::dataFileThatIsNoRegularFile()
{
    QFETCH(QString, kind);
    Folders f;
    QVERIFY(writeFile(f.dir.filePath("x.hdr"), m_envi.header()));
    QVERIFY(putNoRegularFile(f.input + "/x.raw", kind));
    auto run = start(f);
    QVERIFY(arrive(f, "x.hdr"));
    // The worker's clock stands still: no wait runs out.
    TARVIK_TRY_VERIFY(f.files(f.error) == QStringList{"x.hdr"}, f.seen());
    QCOMPARE(run->failed->size(), 1);
    QCOMPARE(
        firstReason(*run->failed),
        QStringLiteral("x.hdr: Its data file 'x.raw' is not a regular file (a link, a pipe, a device or a "
                       "folder): a hot folder takes only regular files."));
    QVERIFY(QFileInfo::exists(f.input + "/x.raw") || QFileInfo(f.input + "/x.raw").isSymLink());
    QVERIFY(run->succeeded->isEmpty());
}

void TestHotfolderPairs::pairTakesOneFreeName_data()
{
    QTest::addColumn<QStringList>("there"); // what the done or error folder holds before
    QTest::addColumn<bool>("fails");        // the pair goes to the error folder
    QTest::addColumn<QStringList>("after"); // what it holds after
    QTest::newRow("a header alone in done")
        << QStringList{"x.hdr"} << false << QStringList{"x.hdr", "x_1.hdr", "x_1.raw"};
    QTest::newRow("a data file alone in done")
        << QStringList{"x.raw"} << false << QStringList{"x.raw", "x_1.hdr", "x_1.raw"};
    QTest::newRow("a header and another's data in done")
        << QStringList{"x.hdr", "x_1.raw"} << false << QStringList{"x.hdr", "x_1.raw", "x_2.hdr", "x_2.raw"};
    QTest::newRow("a header alone in error")
        << QStringList{"x.hdr"} << true << QStringList{"x.hdr", "x_1.hdr", "x_1.raw"};
}

// A header and its data file keep one name wherever they go: the first free one for both.
void TestHotfolderPairs::pairTakesOneFreeName()
{
    QFETCH(QStringList, there);
    QFETCH(bool, fails);
    QFETCH(QStringList, after);
    Folders f;
    Envi envi = m_envi;
    // A sample type the reader does not read fails at once.
    if (fails)
        envi.dataType = 9;
    envi.write(f.dir.filePath("x"));
    const QString target = fails ? f.error : f.done;
    for (const QString& name : there)
        QVERIFY(writeFile(target + "/" + name, "an earlier " + name.toUtf8()));
    auto run = start(f);
    QVERIFY(arrive(f, "x.hdr") && arrive(f, "x.raw"));
    // The input folder is empty of files as soon as the data file went into the private folder it
    // leaves through, a moment before it shows in the target.
    TARVIK_TRY_VERIFY(f.files(f.input).isEmpty() && f.files(target) == after, f.seen());
    for (const QString& name : there)
        QCOMPARE(readFile(target + "/" + name), "an earlier " + name.toUtf8());
    QCOMPARE(readFile(target + "/" + after.at(after.size() - 2)), envi.header());
    QCOMPARE(readFile(target + "/" + after.last()), envi.data());
    QCOMPARE(run->failed->size(), fails ? 1 : 0);
}

void TestHotfolderPairs::namesTakenAsThePairLeaves_data()
{
    QTest::addColumn<QString>("as");         // the file about to leave when another writer strikes
    QTest::addColumn<QStringList>("taken");  // the names of the done folder that writer takes then
    QTest::addColumn<QStringList>("after");  // what the done folder holds in the end
    QTest::addColumn<bool>("elsewhere");     // the done folder lies on another file system
    QTest::addColumn<QStringList>("results"); // what the processed folder holds in the end
    const QStringList once{"x.tif"};
    for (const bool elsewhere : {false, true}) {
        const QString across = elsewhere ? QStringLiteral(", done elsewhere") : QString();
        QTest::newRow(qPrintable("the data file's name" + across))
            << "x.raw" << QStringList{"x.raw"} << QStringList{"x.raw", "x_1.hdr", "x_1.raw"} << elsewhere << once;
        // The data file has left: it comes back, and both go under the next free name; where it
        // went onto another file system, what comes back is its copy, and both are converted again.
        QTest::newRow(qPrintable("the header's name" + across))
            << "x.hdr" << QStringList{"x.hdr"} << QStringList{"x.hdr", "x_1.hdr", "x_1.raw"} << elsewhere
            << (elsewhere ? QStringList{"x.tif", "x_1.tif"} : once);
        QTest::newRow(qPrintable("the data file's name and the header's next" + across))
            << "x.raw" << QStringList{"x.raw", "x_1.hdr"} << QStringList{"x.raw", "x_1.hdr", "x_2.hdr", "x_2.raw"}
            << elsewhere << once;
    }
}

// Another writer takes names in the done folder after the pair found them free and before it
// went there: the pair still shares one name, and the writer's files stay as they are.
void TestHotfolderPairs::namesTakenAsThePairLeaves()
{
    QFETCH(QString, as);
    QFETCH(QStringList, taken);
    QFETCH(QStringList, after);
    QFETCH(bool, elsewhere);
    QFETCH(QStringList, results);
    Folders f;
    m_envi.write(f.dir.filePath("x"));
    std::unique_ptr<QTemporaryDir> other;
    if (elsewhere) {
        other = elsewhereDir();
        if (!other)
            QSKIP("no folder on another file system");
    }
    const QString done = other ? other->path() : f.done;
    auto struck = std::make_shared<std::atomic<bool>>(false);
    auto run = start(f, [=](Qv_Tarvik_HotfolderWorker& worker) {
        worker.setBeforeMove([=](const QString& name) {
            if (name == as && !struck->exchange(true))
                for (const QString& t : taken)
                    writeFile(done + "/" + t, "another writer's " + t.toUtf8());
        });
    }, done);
    QVERIFY(arrive(f, "x.hdr") && arrive(f, "x.raw"));
    TARVIK_TRY_VERIFY(f.files(f.input).isEmpty() && f.files(done) == after && f.files(f.processed) == results,
                      f.seen() + "; " + f.files(done).join(", ") + "; " + firstReason(*run->failed));
    for (const QString& t : taken)
        QCOMPARE(readFile(done + "/" + t), "another writer's " + t.toUtf8());
    QCOMPARE(readFile(done + "/" + after.at(after.size() - 2)), m_envi.header());
    QCOMPARE(readFile(done + "/" + after.last()), m_envi.data());
    // Converted once, or, where the pair came back, once more.
    QCOMPARE(run->succeeded->size(), results.size());
    QVERIFY2(run->failed->isEmpty(), qPrintable(firstReason(*run->failed)));
    QCOMPARE(run->held->isEmpty(), results.size() == 1);
    // Said of the folder the user set up, not of the program's way to it.
    if (!run->held->isEmpty())
        QCOMPARE(run->held->first().at(1).toString(),
                 QStringLiteral("another file took its name in '%1' as it was moved there: it is converted again "
                                "with its data file")
                     .arg(done));
    QCOMPARE(QDir(done).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), after);
}

void TestHotfolderPairs::dataFileLeavesBeforeTheMove_data()
{
    QTest::addColumn<bool>("replaced");  // another data file put under its name, else it is removed
    QTest::addColumn<bool>("elsewhere"); // the done folder lies on another file system
    for (const bool elsewhere : {false, true}) {
        const QString across = elsewhere ? QStringLiteral(", done elsewhere") : QString();
        QTest::newRow(qPrintable("removed" + across)) << false << elsewhere;
        QTest::newRow(qPrintable("replaced" + across)) << true << elsewhere;
    }
}

// The data file of a converted pair leaves its name after the conversion and before the move:
// removed, the header goes to done with the one message that says so; replaced by another, the
// two are converted again and go together. Each move writes the pair's note once.
void TestHotfolderPairs::dataFileLeavesBeforeTheMove()
{
    QFETCH(bool, replaced);
    QFETCH(bool, elsewhere);
    Folders f;
    m_envi.write(f.dir.filePath("x"));
    Envi other = m_envi;
    other.sample = [](int, int, int) { return 16384.0; };
    other.write(f.dir.filePath("other"));
    QVERIFY(readFile(f.dir.filePath("other.raw")) != m_envi.data());
    std::unique_ptr<QTemporaryDir> away;
    if (elsewhere) {
        away = elsewhereDir();
        if (!away)
            QSKIP("no folder on another file system");
    }
    const QString done = away ? away->path() : f.done;
    noteName = "/" + QFile::encodeName(QFileInfo(Qv_Tarvik_HotfolderPairNote::pathFor(f.input)).fileName()).toStdString();
    noteWrites = 0;
    countingNotes = true;
    const auto counted = qScopeGuard([] { countingNotes = false; });
    const QString data = f.input + "/x.raw", otherData = f.dir.filePath("other.raw");
    auto struck = std::make_shared<std::atomic<bool>>(false);
    auto run = start(f, [=](Qv_Tarvik_HotfolderWorker& worker) {
        worker.setBeforePlacing([=] {
            if (struck->exchange(true))
                return;
            if (!(replaced ? std::rename(qPrintable(otherData), qPrintable(data)) == 0 : QFile::remove(data)))
                qWarning("the data file did not leave its name");
        });
    }, done);
    QVERIFY(arrive(f, "x.hdr") && arrive(f, "x.raw"));
    const QStringList after = replaced ? QStringList({"x.hdr", "x.raw"}) : QStringList{"x.hdr"};
    const int results = replaced ? 2 : 1;
    TARVIK_TRY_VERIFY(f.files(f.input).isEmpty() && f.files(done) == after && f.files(f.processed).size() == results,
                      f.seen() + "; " + f.files(done).join(", ") + "; " + firstReason(*run->failed));
    QVERIFY(struck->load());
    waitForARound(*run);
    QCOMPARE(f.files(done), after);
    QCOMPARE(readFile(done + "/x.hdr"), m_envi.header());
    if (replaced)
        QCOMPARE(readFile(done + "/x.raw"), other.data());
    QCOMPARE(f.files(f.error), QStringList());
    QCOMPARE(run->succeeded->size(), results);
    if (replaced) {
        QVERIFY2(run->failed->isEmpty(), qPrintable(firstReason(*run->failed)));
        QCOMPARE(run->held->size(), 1);
        QCOMPARE(run->held->first().at(1).toString(),
                 QStringLiteral("its data file 'x.raw' was replaced after it was converted: the two are converted "
                                "again"));
    } else {
        // Said once, as what it is.
        QVERIFY2(run->failed->size() == 1, qPrintable(firstReason(*run->failed)));
        QCOMPARE(run->failed->first().at(1).toString(),
                 QStringLiteral("Its data file 'x.raw' left the input folder before it was moved; the file goes to "
                                "'%1' without it.")
                     .arg(done));
        QVERIFY(run->held->isEmpty());
    }
    QCOMPARE(noteWrites.load(), results);
}

// The note of a pair's move cannot be written (its place in the data folder is taken by a
// folder): the pair is not split, and says so once; it is moved together once the note can be
// written.
void TestHotfolderPairs::pairNoteCannotBeWritten()
{
    Folders f;
    m_envi.write(f.dir.filePath("x"));
    const QString note = Qv_Tarvik_HotfolderPairNote::pathFor(f.input);
    QVERIFY(!note.isEmpty());
    QVERIFY(QDir().mkpath(note));
    const auto cleared = qScopeGuard([note] { QDir(note).removeRecursively(); });
    auto run = start(f);
    QVERIFY(arrive(f, "x.hdr") && arrive(f, "x.raw"));
    TARVIK_TRY_VERIFY(!run->failed->isEmpty(), f.seen());
    const QString said = run->failed->first().at(1).toString();
    // With the system's words: a folder stands where the note goes.
    QVERIFY2(said.contains(QStringLiteral("the note of their move could not be written to '%1': %2")
                                   .arg(note, QString::fromLocal8Bit(std::strerror(EISDIR)))),
             qPrintable(said));
    // Its move is tried again, and fails again without a word.
    waitForARound(*run);
    m_now += 60000;
    waitForARound(*run);
    QCOMPARE(f.files(f.input), QStringList({"x.hdr", "x.raw"}));
    QCOMPARE(f.files(f.done), QStringList());
    QCOMPARE(run->failed->size(), 1);
    QVERIFY(QDir(note).removeRecursively());
    m_now += 60000;
    TARVIK_TRY_VERIFY(f.files(f.done) == QStringList({"x.hdr", "x.raw"}) && f.files(f.input).isEmpty(), f.seen());
    QCOMPARE(f.files(f.processed), QStringList{"x.tif"});
    QCOMPARE(run->succeeded->size(), 1);
    QCOMPARE(run->failed->size(), 1);
}

void TestHotfolderPairs::headerRewrittenAsTheDataFileLeaves_data()
{
    QTest::addColumn<bool>("elsewhere"); // the done folder lies on another file system
    QTest::addColumn<bool>("timesKept"); // the writer sets the header's modification time back
    QTest::newRow("on one disk") << false << false;
    QTest::newRow("on one disk, times set back") << false << true;
    QTest::newRow("done elsewhere") << true << false;
    QTest::newRow("done elsewhere, times set back") << true << true;
}

// A client sends the header again, rewriting it in place, once its data file has left for the
// done folder: the data file comes back beside it (across file systems, its copy), and the two
// are converted again and go together; done never holds the old header or a data file alone.
void TestHotfolderPairs::headerRewrittenAsTheDataFileLeaves()
{
    QFETCH(bool, elsewhere);
    QFETCH(bool, timesKept);
    Folders f;
    // The header sent again is as long as the first: with its times set back, only its change
    // time and its bytes tell it from the first.
    Envi first = m_envi;
    first.extraHeader = "description = {sent first}\n";
    first.write(f.dir.filePath("x"));
    std::unique_ptr<QTemporaryDir> other;
    if (elsewhere) {
        other = elsewhereDir();
        if (!other)
            QSKIP("no folder on another file system");
    }
    const QString done = other ? other->path() : f.done;
    Envi again = m_envi;
    again.extraHeader = "description = {sent again}\n";
    const QByteArray header = again.header();
    QCOMPARE(header.size(), first.header().size());
    QVERIFY(header != first.header());
    const QString headerPath = f.input + "/x.hdr";
    const QString beside = f.dir.path();
    auto struck = std::make_shared<std::atomic<bool>>(false);
    auto run = start(f, [=](Qv_Tarvik_HotfolderWorker& worker) {
        worker.setAfterTaking([=](const QString& name) {
            if (name != "x.raw" || struck->exchange(true))
                return;
            struct stat before;
            const QByteArray path = QFile::encodeName(headerPath);
            // Its times as they stood before the rewrite (the truncation moves them too). A client
            // sends it again well after the first came, so its change time is a later one; within
            // the tick the first came in, nothing could tell the two apart.
            if (::stat(path.constData(), &before) != 0 || !waitForLaterChangeTime(beside, before.st_ctim, workdeadline::ms(2000)))
                qWarning("the clock showed no later change time than the header's");
            const int fd = ::open(path.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            if (fd < 0 || ::write(fd, header.constData(), size_t(header.size())) != header.size())
                qWarning("the header could not be rewritten");
            if (timesKept) {
                const timespec times[2] = {before.st_atim, before.st_mtim};
                ::futimens(fd, times);
            }
            if (fd >= 0)
                ::close(fd);
        });
    }, done);
    QVERIFY(arrive(f, "x.hdr") && arrive(f, "x.raw"));
    TARVIK_TRY_VERIFY(f.files(f.input).isEmpty() && f.files(done) == QStringList({"x.hdr", "x.raw"}) &&
                          f.files(f.processed).size() == 2,
                      f.seen() + "; " + f.files(done).join(", ") + "; " + firstReason(*run->failed));
    QVERIFY(struck->load());
    QCOMPARE(readFile(done + "/x.hdr"), header);
    QCOMPARE(readFile(done + "/x.raw"), m_envi.data());
    QCOMPARE(f.files(f.processed), QStringList({"x.tif", "x_1.tif"}));
    QCOMPARE(run->succeeded->size(), 2);
    QVERIFY2(run->failed->isEmpty(), qPrintable(firstReason(*run->failed)));
    QCOMPARE(f.files(f.error), QStringList());
    QCOMPARE(QDir(done).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({"x.hdr", "x.raw"}));
}

void TestHotfolderPairs::pairSplitByAKill_data()
{
    QTest::addColumn<bool>("headerNameTaken"); // another file took the header's name in done meanwhile
    QTest::addColumn<QStringList>("done");
    QTest::addColumn<QStringList>("processed");
    // The header follows its data file.
    QTest::newRow("header's name free") << false << QStringList{"x.hdr", "x.raw"} << QStringList{"x.tif"};
    // The data file comes back beside the header, and the two are converted again.
    QTest::newRow("header's name taken") << true << QStringList{"x.hdr", "x_1.hdr", "x_1.raw"}
                                         << QStringList{"x.tif", "x_1.tif"};
}

// The program is killed after the data file went to the done folder and before its header
// followed: at the next start the pair is joined again before anything is converted, rather than
// the header waiting for a data file that lies in done and going to the error folder.
void TestHotfolderPairs::pairSplitByAKill()
{
    QFETCH(bool, headerNameTaken);
    QFETCH(QStringList, done);
    QFETCH(QStringList, processed);
    Folders f;
    m_envi.write(f.dir.filePath("x"));
    const QString note = Qv_Tarvik_HotfolderPairNote::pathFor(f.input);
    QVERIFY(!note.isEmpty());
    const QString kept = f.dir.filePath("note at the kill");
    moveKeepingTheNoteAtTheHeader(f, note, kept);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!QFile::exists(note));
    QVERIFY(QFile::exists(kept));
    // What the kill would have left: the header in the input folder as it was, its data file in
    // done, the result in processed and the note.
    QVERIFY(QFile::rename(f.done + "/x.hdr", f.input + "/x.hdr"));
    QVERIFY(QFile::copy(kept, note));
    if (headerNameTaken)
        QVERIFY(writeFile(f.done + "/x.hdr", "another writer's x.hdr"));

    auto next = start(f);
    // However long the header would wait for its data file.
    waitForARound(*next);
    m_now += Qv_Tarvik_HotfolderWorker::cIncompleteHoldMs;
    TARVIK_TRY_VERIFY(f.files(f.done) == done && f.files(f.processed) == processed, f.seen());
    waitForARound(*next);
    QCOMPARE(f.files(f.input), QStringList());
    QCOMPARE(f.files(f.error), QStringList());
    QCOMPARE(f.files(f.processed), processed);
    QCOMPARE(readFile(f.done + "/" + done.at(done.size() - 2)), m_envi.header());
    QCOMPARE(readFile(f.done + "/" + done.last()), m_envi.data());
    QVERIFY2(next->failed->isEmpty(), qPrintable(firstReason(*next->failed)));
    QCOMPARE(next->succeeded->size(), processed.size() - 1);
    QVERIFY(!QFile::exists(note));
}

void TestHotfolderPairs::pairKilledAtEachStep_data()
{
    // Where the kill left the header and its data file: in the input folder ("in"), in a private
    // folder there ("in, taken"), in the done folder, or in a private folder there ("done,
    // taken": on its way back beside the header).
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("data");
    // Another writer's file took the header's name in done (the data file was being given back).
    QTest::addColumn<bool>("nameTaken");
    // Between the kill and the start, the header is rewritten in place, its size and times kept.
    QTest::addColumn<bool>("rewritten");
    // The note is one of an earlier version, which held neither change time nor digest.
    QTest::addColumn<bool>("earlierNote");
    // What the start moves before converting anything, each step with the note still standing.
    QTest::addColumn<bool>("startMoves");
    QTest::addColumn<QStringList>("done");
    QTest::addColumn<QStringList>("processed");
    const QStringList pair{"x.hdr", "x.raw"}, once{"x.tif"}, twice{"x.tif", "x_1.tif"};
    const QStringList nextName{"x.hdr", "x_1.hdr", "x_1.raw"};
    // Nothing had left: both are converted again and go.
    QTest::newRow("move, before the data file was taken") << "in" << "in" << false << false << false << false
                                                          << pair << twice;
    QTest::newRow("move, the data file taken") << "in" << "in, taken" << false << false << false << false << pair
                                               << twice;
    // The header follows its data file, given its name back first.
    QTest::newRow("move, the header taken") << "in, taken" << "done" << false << false << false << true << pair
                                            << once;
    QTest::newRow("move, both in done") << "done" << "done" << false << false << false << false << pair << once;
    // The header's name was taken: the data file, on its way back, comes back and both go under
    // the next free name.
    QTest::newRow("give-back, the data file taken in done") << "in" << "done, taken" << true << false << false
                                                             << true << nextName << twice;
    QTest::newRow("give-back, the data file back") << "in" << "in" << true << false << false << false << nextName
                                                    << twice;
    // A header rewritten is converted again with its data file, never filed unconverted.
    QTest::newRow("header rewritten, times set back") << "in" << "done" << false << true << false << true << pair
                                                      << twice;
    QTest::newRow("header taken, then rewritten, times set back") << "in, taken" << "done" << false << true
                                                                   << false << true << pair << twice;
    // An earlier note cannot tell a rewrite: the two are converted again rather than risk it.
    QTest::newRow("note of an earlier version") << "in" << "done" << false << false << true << true << pair
                                                << twice;
}

// A run killed at any step of a pair's move out, or of its data file's way back beside its
// header, leaves the note of the move and each file where it was: the next start gives every
// file in a private folder (in the input, done or error folder) its name back and finishes the
// pair, the note standing until it is finished, so that a second kill then loses nothing either.
// A header rewritten since comes back with its data file and both are converted again.
void TestHotfolderPairs::pairKilledAtEachStep()
{
    QFETCH(QString, header);
    QFETCH(QString, data);
    QFETCH(bool, nameTaken);
    QFETCH(bool, rewritten);
    QFETCH(bool, earlierNote);
    QFETCH(bool, startMoves);
    QFETCH(QStringList, done);
    QFETCH(QStringList, processed);
    Folders f;
    m_envi.write(f.dir.filePath("x"));
    const QString note = Qv_Tarvik_HotfolderPairNote::pathFor(f.input);
    QVERIFY(!note.isEmpty());
    const QString kept = f.dir.filePath("note at the kill");
    moveKeepingTheNoteAtTheHeader(f, note, kept);
    if (QTest::currentTestFailed())
        return;

    // What the kill left: each file where it was then (a rename keeps its inode and times, as the
    // moves do), a private folder made as the program makes one, and the note.
    const auto place = [&](const QString& name, const QString& where, const QString& privateName) {
        QString folder = where.startsWith("in") ? f.input : f.done;
        if (where.endsWith("taken")) {
            folder += "/" + privateName;
            if (!QDir().mkdir(folder) || ::chmod(QFile::encodeName(folder).constData(), 01700) != 0)
                return QString();
        }
        const QString to = folder + "/" + name;
        return to == f.done + "/" + name || QFile::rename(f.done + "/" + name, to) ? to : QString();
    };
    const QString headerAt = place("x.hdr", header, ".Hdr123.tarvik-take");
    QVERIFY(!headerAt.isEmpty() && !place("x.raw", data, ".Dat123.tarvik-take").isEmpty());
    QByteArray noted = readFile(kept);
    QVERIFY(!noted.isEmpty());
    if (earlierNote) {
        QJsonObject o = QJsonDocument::fromJson(noted).object();
        QVERIFY(o.contains("headerDigest") && o.contains("headerChanged"));
        o.remove("headerDigest");
        o.remove("headerChanged");
        noted = QJsonDocument(o).toJson(QJsonDocument::Compact);
    }
    QVERIFY(writeFile(note, noted));
    if (nameTaken)
        QVERIFY(writeFile(f.done + "/x.hdr", "another writer's x.hdr"));
    QByteArray headerBytes = m_envi.header();
    if (rewritten) {
        // Rewritten where it lies, its size kept and its times set back as they were.
        struct stat before;
        QCOMPARE(::stat(QFile::encodeName(headerAt).constData(), &before), 0);
        headerBytes.replace("{test}", "{TEST}");
        QCOMPARE(headerBytes.size(), m_envi.header().size());
        QFile file(headerAt);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QCOMPARE(file.write(headerBytes), qint64(headerBytes.size()));
        file.close();
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(headerAt).constData(), times, 0), 0);
    }

    takes = 0;
    takesWithoutNote = 0;
    watchedNote = QFile::encodeName(note).toStdString();
    watchingTakes = true;
    auto next = start(f, [](Qv_Tarvik_HotfolderWorker& worker) {
        // From the first conversion on, notes are the moves' own.
        QObject::connect(&worker, &Qv_Tarvik_HotfolderWorker::processing, &worker,
                         [] { watchingTakes = false; }, Qt::DirectConnection);
    });
    waitForARound(*next);
    watchingTakes = false;
    // However long a header would wait for its data file.
    m_now += Qv_Tarvik_HotfolderWorker::cIncompleteHoldMs;
    TARVIK_TRY_VERIFY(f.files(f.done) == done && f.files(f.processed) == processed, f.seen());
    waitForARound(*next);
    QCOMPARE(f.files(f.input), QStringList());
    QCOMPARE(f.files(f.error), QStringList());
    QCOMPARE(f.files(f.processed), processed);
    // Nothing stays hidden in a private folder.
    for (const QString& folder : {f.input, f.done})
        QCOMPARE(QDir(folder).entryList({"*.tarvik-take"}, QDir::AllEntries | QDir::Hidden), QStringList());
    QCOMPARE(readFile(f.done + "/" + done.at(done.size() - 2)), headerBytes);
    QCOMPARE(readFile(f.done + "/" + done.last()), m_envi.data());
    if (nameTaken)
        QCOMPARE(readFile(f.done + "/x.hdr"), QByteArray("another writer's x.hdr"));
    QVERIFY2(next->failed->isEmpty(), qPrintable(firstReason(*next->failed)));
    QCOMPARE(next->succeeded->size(), processed.size() - 1);
    QVERIFY(!QFile::exists(note));
    if (startMoves)
        QVERIFY(takes > 0);
    QCOMPARE(takesWithoutNote.load(), 0);
}

void TestHotfolderPairs::fileWithoutItsPartner_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("waitMs");    // how long it waits for its partner
    QTest::addColumn<QString>("reason"); // how the error begins once it has waited
    // Without a header, a ".raw" could be a camera's raw file; this one is none, and says what it is.
    QTest::newRow("data file alone") << "x.raw" << int(Qv_Tarvik_HotfolderWorker::cSettleMs)
                                     << "A hyperspectral data file without its header: 'x.hdr' is not in the folder";
    QTest::newRow("header alone") << "x.hdr" << int(Qv_Tarvik_HotfolderWorker::cIncompleteHoldMs)
                                  << "Its data file 'x.raw' did not come within 5 s";
}

void TestHotfolderPairs::fileWithoutItsPartner()
{
    QFETCH(QString, name);
    QFETCH(int, waitMs);
    QFETCH(QString, reason);
    Folders f;
    m_envi.write(f.dir.filePath("x"));
    auto run = start(f);
    QVERIFY(arrive(f, name));
    waitForARound(*run);
    m_now += waitMs - 1;
    waitForARound(*run);
    QCOMPARE(f.files(f.input), QStringList{name});
    QVERIFY2(run->failed->isEmpty(), qPrintable(firstReason(*run->failed)));
    m_now += 1;
    TARVIK_TRY_VERIFY(f.files(f.error) == QStringList{name}, f.seen());
    QCOMPARE(run->failed->size(), 1);
    const QString said = run->failed->first().at(1).toString();
    QVERIFY2(said.startsWith(reason), qPrintable(said));
    QCOMPARE(f.files(f.done), QStringList());
}

// Another user renames a file over the data file's name just as it is to follow its header out:
// the header was converted with a data file that is no more there, and stays to be converted again
// with the file now under that name; the stranger stays where it was put, untouched.
void TestHotfolderPairs::strangerTakesTheDataName()
{
    Folders f;
    m_envi.write(f.dir.filePath("x"));
    QVERIFY(writeFile(f.dir.filePath("stranger"), "another user's file"));
    const QString stranger = f.dir.filePath("stranger"), dataName = f.input + "/x.raw";
    auto run = start(f, [stranger, dataName](Qv_Tarvik_HotfolderWorker& worker) {
        worker.setBeforeMove([stranger, dataName](const QString& name) {
            if (name == "x.raw")
                std::rename(QFile::encodeName(stranger).constData(), QFile::encodeName(dataName).constData());
        });
    });
    QVERIFY(arrive(f, "x.hdr") && arrive(f, "x.raw"));
    TARVIK_TRY_VERIFY(!run->held->isEmpty(), f.seen());
    QCOMPARE(run->held->first().at(0).toString(), QStringLiteral("x.hdr"));
    QCOMPARE(run->held->first().at(1).toString(),
             QStringLiteral("its data file 'x.raw' was replaced after it was converted: the two are converted again"));
    waitForARound(*run);
    QCOMPARE(readFile(dataName), QByteArray("another user's file"));
    QCOMPARE(f.files(f.input), QStringList({"x.hdr", "x.raw"}));
    QCOMPARE(f.files(f.done), QStringList());
    QCOMPARE(f.files(f.processed), QStringList{"x.tif"});
    QCOMPARE(f.files(f.error), QStringList());
    QVERIFY2(run->failed->isEmpty(), qPrintable(firstReason(*run->failed)));
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestHotfolderPairs test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hotfolderpairs.moc"
