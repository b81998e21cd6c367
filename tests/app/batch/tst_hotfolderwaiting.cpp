// A source waiting for its move is left untouched while its folder cannot take it, and tries that
// fail all the same come ever less often; a hyperspectral header and its data file leave together
// or not at all; a source that cannot be given back is given back as soon as the folder lets it.
#include "HotfolderRefusals.h"
#include "tests/support/HeldFileTimes.h"

#include <dirent.h>

// A listing of one folder that ends with an error, as a failing disk (EIO) or a share whose
// handle went stale (ESTALE) ends it: readdir() answers null with errno set once `files` regular
// files of that folder were handed out. Every listing of it ends so while armed.
namespace ListingCut {
std::mutex mutex;
std::string folder;
int files = 0;
int error = 0;
// The regular files handed out so far by each listing of that folder, by its stream.
std::vector<std::pair<DIR*, int>> handedOut;

void arm(const QString& path, int afterFiles, int with)
{
    std::lock_guard<std::mutex> lock(mutex);
    folder = QFileInfo(path).canonicalFilePath().toStdString();
    files = afterFiles;
    error = with;
    handedOut.clear();
}

void disarm()
{
    std::lock_guard<std::mutex> lock(mutex);
    error = 0;
    handedOut.clear();
}
} // namespace ListingCut

extern "C" struct dirent* readdir(DIR* dir)
{
    using Read = struct dirent* (*)(DIR*);
    static const Read real = reinterpret_cast<Read>(::dlsym(RTLD_NEXT, "readdir"));
    {
        using namespace ListingCut;
        std::lock_guard<std::mutex> lock(mutex);
        if (error != 0 && realPath("/proc/self/fd/" + std::to_string(::dirfd(dir))) == folder) {
            auto it = std::find_if(handedOut.begin(), handedOut.end(), [dir](const auto& d) { return d.first == dir; });
            if (it == handedOut.end())
                it = handedOut.insert(handedOut.end(), {dir, 0});
            if (it->second >= files) {
                handedOut.erase(it);
                errno = error;
                return nullptr;
            }
            struct dirent* entry = real(dir);
            if (entry && entry->d_type == DT_REG)
                ++it->second;
            return entry;
        }
    }
    return real(dir);
}

// Leaves the program without inotify while set, as where the user's watches are used up.
namespace NoWatches {
std::atomic<bool> now{false};
}

extern "C" int inotify_init1(int flags) noexcept
{
    using Init = int (*)(int);
    static const Init real = reinterpret_cast<Init>(::dlsym(RTLD_NEXT, "inotify_init1"));
    if (NoWatches::now.load()) {
        errno = EMFILE;
        return -1;
    }
    return real(flags);
}

namespace {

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

} // namespace

class TestHotfolderWaiting : public HotfolderRefusalTest
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpFixtures(); }
    void pairLeavesTogether_data();
    void pairLeavesTogether();
    void notGivenBack();
    void waitingLeftAlone_data();
    void waitingLeftAlone();
    void listingCut_data();
    void listingCut();
    void rewrittenWhileWaiting_data();
    void rewrittenWhileWaiting();
};

void TestHotfolderWaiting::pairLeavesTogether_data()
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
void TestHotfolderWaiting::pairLeavesTogether()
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
                              readFile(f.input + "/x.raw").size() == m_envi.data().size(),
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
    QCOMPARE(readFile(f.done + "/x.raw").size(), m_envi.data().size());
    QCOMPARE(f.files(f.error), QStringList());
}

// The move fails, and so does the rename that gives the source its name back (EIO twice): the
// report says where the source lies; it is given back once the input folder takes it, and moved,
// with the one result it has, once the done folder does.
void TestHotfolderWaiting::notGivenBack()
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
    QCOMPARE(readFile(f.input + "/" + hidden.first() + "/x.tif"), m_small);
    // Tried again, in vain while the renames fail, and said once.
    waitForRounds(run, 4);
    QVERIFY2(run.failed->size() == 1, qPrintable(reports(run)));
    refused.reset();
    TARVIK_TRY_VERIFY(f.files(f.done) == QStringList{"x.tif"} && f.files(f.input).isEmpty() &&
                          QDir(f.input).entryList({"*.tarvik-take"}, QDir::Dirs | QDir::Hidden).isEmpty(),
                      f.seen() + "; " + reports(run));
    QCOMPARE(readFile(f.done + "/x.tif"), m_small);
    TARVIK_TRY_COMPARE(run.moved->size(), 1);
    QCOMPARE(f.files(f.processed).size(), 1);
    QCOMPARE(run.succeeded->size(), 1);
    QVERIFY2(run.failed->size() == 1 && run.held->isEmpty(), qPrintable(reports(run)));
}

void TestHotfolderWaiting::waitingLeftAlone_data()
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
void TestHotfolderWaiting::waitingLeftAlone()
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
        contents << readFile(f.dir.filePath(name));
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
        QCOMPARE(readFile(target + "/" + names.at(i)), contents.at(i));
    TARVIK_TRY_COMPARE(run.moved->size(), 1);
    QCOMPARE(run.succeeded->size(), refusedFile ? 0 : 1);
    QCOMPARE(f.files(f.processed).size(), refusedFile ? 0 : 1);
    QVERIFY2(run.failed->size() == refusals + 1 && run.held->isEmpty(), qPrintable(reports(run)));
}

void TestHotfolderWaiting::listingCut_data()
{
    // How many of the input folder's files a listing hands out before it ends with the error.
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("error");
    QTest::newRow("an I/O error before its first entry") << 0 << EIO;
    QTest::newRow("a share's handle gone stale after its first file") << 1 << ESTALE;
}

// Two converted files wait in the input folder for their done folder, and the listings of the
// input folder end with an error: what they lack is not gone. Every waiting file keeps its wait,
// none is said to have left or is converted again, the panel is told once, and both are moved,
// with the one result each has, once the folder can be read and the done folder takes them.
void TestHotfolderWaiting::listingCut()
{
    QFETCH(int, files);
    QFETCH(int, error);
    Folders f;
    const QStringList names{"a.tif", "b.tif"};
    for (const QString& name : names)
        QVERIFY(writeFile(f.dir.filePath(name), m_small));
    std::unique_ptr<RefusedRenames> refused(new RefusedRenames(f.done, EACCES, QString(), true));
    const auto disarmed = qScopeGuard([] { ListingCut::disarm(); });
    auto now = std::make_shared<std::atomic<qint64>>(1000);
    HotfolderRun run(m_parameter, f.input, f.processed, f.done, f.error,
                     [now](Qv_Tarvik_HotfolderWorker& worker) { worker.setClock([now] { return now->load(); }); });
    SignalRelay gone(run.worker.get(), &Qv_Tarvik_HotfolderWorker::gone);
    SignalRelay unread(run.worker.get(), &Qv_Tarvik_HotfolderWorker::inputUnread);
    SignalRelay readAgain(run.worker.get(), &Qv_Tarvik_HotfolderWorker::inputReadAgain);
    for (const QString& name : names)
        QVERIFY(QFile::rename(f.dir.filePath(name), f.input + "/" + name));
    TARVIK_TRY_VERIFY(run.failed->size() == 2 && f.files(f.processed).size() == 2, f.seen() + "; " + reports(run));
    ListingCut::arm(f.input, files, error);
    // Looked at while its listings fail, long past the first pace of the tries.
    for (int i = 0; i < 4; ++i) {
        *now += Qv_Tarvik_HotfolderWorker::cStuckRetryMs;
        waitForRounds(run, 1);
    }
    const auto saidGone = [&gone] {
        QStringList names;
        for (const auto& e : gone)
            names << e.at(0).toString();
        return "said to have left: " + names.join(", ") + "; ";
    };
    QVERIFY2(gone.isEmpty(), qPrintable(saidGone() + reports(run)));
    QCOMPARE(f.files(f.processed).size(), 2);
    QCOMPARE(run.succeeded->size(), 2);
    QCOMPARE(unread.size(), 1);
    const QString said = unread.first().at(0).toString();
    QVERIFY2(said.contains(f.input) && said.contains(QString::fromLocal8Bit(strerror(error))), qPrintable(said));
    // Readable again, the files are still the ones converted: they wait until done takes them.
    ListingCut::disarm();
    waitForRounds(run, 2);
    TARVIK_TRY_COMPARE(readAgain.size(), 1);
    QVERIFY2(gone.isEmpty() && run.failed->size() == 2 && run.moved->isEmpty(), qPrintable(saidGone() + reports(run)));
    refused.reset();
    *now += Qv_Tarvik_HotfolderWorker::cStuckRetryMs;
    TARVIK_TRY_VERIFY(f.files(f.done) == names && f.files(f.input).isEmpty(), f.seen() + "; " + reports(run));
    TARVIK_TRY_COMPARE(run.moved->size(), 2);
    QCOMPARE(f.files(f.processed).size(), 2);
    QCOMPARE(run.succeeded->size(), 2);
    QVERIFY2(gone.isEmpty() && run.failed->size() == 2 && run.held->isEmpty(), qPrintable(saidGone() + reports(run)));
    QCOMPARE(unread.size(), 1);
}

void TestHotfolderWaiting::rewrittenWhileWaiting_data()
{
    QTest::addColumn<bool>("watch");
    QTest::newRow("with a watch") << true;
    QTest::newRow("without a watch") << false;
}

// A file waits for its move (the done folder refuses it); its client writes another version into
// it meanwhile, of the same size, its times put back (held still here, as a coarse clock leaves
// them). Once done takes files again, that version is converted, never filed beside the first
// one's result.
void TestHotfolderWaiting::rewrittenWhileWaiting()
{
    QFETCH(bool, watch);
    NoWatches::now = !watch;
    const auto watched = qScopeGuard([] { NoWatches::now = false; });
    Folders f;
    QVERIFY(writeFile(f.dir.filePath("x.tif"), m_small));
    const auto released = qScopeGuard([] { HeldFileTimes::release(); });
    QVERIFY(HeldFileTimes::hold(f.dir.filePath("x.tif")));
    auto now = std::make_shared<std::atomic<qint64>>(1000);
    std::unique_ptr<RefusedRenames> refused(new RefusedRenames(f.done, EACCES, QString(), true));
    HotfolderRun run(m_parameter, f.input, f.processed, f.done, f.error,
                     [now](Qv_Tarvik_HotfolderWorker& worker) { worker.setClock([now] { return now->load(); }); });
    QVERIFY(QFile::rename(f.dir.filePath("x.tif"), f.input + "/x.tif"));
    TARVIK_TRY_VERIFY(run.failed->size() == 1, f.seen() + "; " + reports(run));
    TARVIK_TRY_COMPARE(f.files(f.input), QStringList{"x.tif"});
    QCOMPARE(f.files(f.processed).size(), 1);
    QVERIFY(rewriteInPlace(f.input + "/x.tif", true));
    const QByteArray second = readFile(f.input + "/x.tif");
    QVERIFY(second != m_small);
    waitForRounds(run, 1);
    refused.reset();
    *now += Qv_Tarvik_HotfolderWorker::cStuckRetryMs;
    TARVIK_TRY_VERIFY(f.files(f.input).isEmpty() && f.files(f.done) == QStringList{"x.tif"} &&
                          f.files(f.processed).size() == 2,
                      f.seen() + "; " + reports(run));
    QCOMPARE(readFile(f.done + "/x.tif"), second);
    QCOMPARE(run.succeeded->size(), 2);
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestHotfolderWaiting test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hotfolderwaiting.moc"
