// A hot folder stopped (its panel's checkbox) or the program quit (Quit, SIGTERM) while it reads a
// source whole (its digest, its comparison with its copy, its copy onto another disk), on a share
// where each read costs the file's size over the network: the read gives up at once, and the
// source, not shown to be the version converted, stays where it was, to be taken at the next start.
#include "../FreshHome.h"
#include "FilesOnDisk.h"
#include "HotfolderFolders.h"
#include "HotfolderRun.h"
#include "app/batch/FileDigest.h"
#include "app/batch/Qv_Tarvik_HotfolderWorker.h"
#include "app/core/Qv_Tarvik_ImageParameter.h"
#include "app/core/Qv_Tarvik_WorkerThreads.h"
#include "tests/support/WorkDeadline.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <thread>

#include <dlfcn.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

static FreshHome freshHome;

// A share on which one file is read slowly: every read of at least cLeastBytes of that file (as
// the whole-file reads make them; a sniff reads a few bytes) takes up to a second, until the test
// releases it. And every file system may say it is NFS, whose other machines no local watch hears.
namespace SlowShare {
constexpr std::size_t cLeastBytes = 256 * 1024;
inline std::atomic<bool> on{false};
inline std::atomic<bool> released{false};
inline std::atomic<bool> network{false};
inline std::atomic<dev_t> device{0};
inline std::atomic<ino_t> inode{0};
// The slow reads begun.
inline std::atomic<int> slowed{0};

inline void waitIfSlow(int fd, std::size_t count)
{
    struct stat st;
    if (!on.load() || released.load() || count < cLeastBytes || ::fstat(fd, &st) != 0 ||
        st.st_dev != device.load() || st.st_ino != inode.load())
        return;
    ++slowed;
    for (int i = 0; i < 100 && !released.load(); ++i)
        ::usleep(10000);
}
} // namespace SlowShare

extern "C" ssize_t pread(int fd, void* to, size_t count, off_t at)
{
    using Read = ssize_t (*)(int, void*, size_t, off_t);
    static const Read real = reinterpret_cast<Read>(::dlsym(RTLD_NEXT, "pread"));
    SlowShare::waitIfSlow(fd, count);
    return real(fd, to, count, at);
}

extern "C" int fstatfs(int fd, struct statfs* fs) noexcept
{
    using Stat = int (*)(int, struct statfs*);
    static const Stat real = reinterpret_cast<Stat>(::dlsym(RTLD_NEXT, "fstatfs"));
    const int result = real(fd, fs);
    if (result == 0 && SlowShare::network.load())
        fs->f_type = NFS_SUPER_MAGIC;
    return result;
}

namespace {

// Two files written whole and open for reading, closed when it goes; a and b are -1 where a file
// could not be opened.
struct OpenPair
{
    bool written = false;
    int a = -1, b = -1;

    OpenPair(const QString& pathA, const QByteArray& bytesA, const QString& pathB, const QByteArray& bytesB)
    {
        written = writeFile(pathA, bytesA) && writeFile(pathB, bytesB);
        if (!written)
            return;
        a = ::open(QFile::encodeName(pathA).constData(), O_RDONLY | O_CLOEXEC);
        b = ::open(QFile::encodeName(pathB).constData(), O_RDONLY | O_CLOEXEC);
    }
    ~OpenPair()
    {
        if (a >= 0)
            ::close(a);
        if (b >= 0)
            ::close(b);
    }
    OpenPair(const OpenPair&) = delete;
    OpenPair& operator=(const OpenPair&) = delete;
};

// A hot folder's worker in a thread of its own, tracked as the program tracks its workers.
struct Run
{
    std::unique_ptr<Qv_Tarvik_HotfolderWorker> worker;
    QThread thread;

    Run(const Qv_Tarvik_ImageParameter& p, const QString& input, const QString& processed, const QString& done,
        const QString& error)
        : worker(new Qv_Tarvik_HotfolderWorker(p, input, processed, done, error))
    {
        Qv_Tarvik_HotfolderWorker* w = worker.get();
        worker->moveToThread(&thread);
        QObject::connect(&thread, &QThread::started, w, &Qv_Tarvik_HotfolderWorker::process);
        QObject::connect(w, &Qv_Tarvik_HotfolderWorker::finished, &thread, &QThread::quit, Qt::DirectConnection);
        Qv_Tarvik_WorkerThreads::track(&thread);
        thread.start();
    }
    ~Run()
    {
        // Whatever a test left slow ends, so that the worker can end before its folders go.
        SlowShare::released = true;
        worker->requestCancel();
        workdeadline::joinOrEndRun(thread, "The hot-folder worker");
    }
};

} // namespace

class TestHotfolderStop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readsGiveUp_data();
    void readsGiveUp();
    void comparisonEndsAtTheFirstDifference_data();
    void comparisonEndsAtTheFirstDifference();
    void partsHashedTogetherAsOneByOne_data();
    void partsHashedTogetherAsOneByOne();
    void stopDuringAWholeRead_data();
    void stopDuringAWholeRead();

private:
    QTemporaryDir m_dir;
    Qv_Tarvik_ImageParameter m_parameter;
};

void TestHotfolderStop::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(!srgbWorkWithoutPrograms(m_dir, m_parameter).isEmpty());
}

void TestHotfolderStop::readsGiveUp_data()
{
    QTest::addColumn<QString>("read");
    QTest::addColumn<int>("askedBeforeStop"); // how often the stop test answers no first; -1: never yes
    for (const char* read : {"digest", "digest of parts", "same bytes"}) {
        QTest::addRow("%s, never stopped", read) << read << -1;
        QTest::addRow("%s, stopped before the first read", read) << read << 0;
        QTest::addRow("%s, stopped part-way", read) << read << 3;
    }
}

// The reads by which a version is told ask the stop before each part, give up at once, and a read
// given up never shows two files alike, nor makes a digest.
void TestHotfolderStop::readsGiveUp()
{
    QFETCH(QString, read);
    QFETCH(int, askedBeforeStop);
    // 8 MB: eight parts of a comparison, 32 of a digest.
    QByteArray bytes(8 << 20, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 131) >> 7);
    const OpenPair files(m_dir.filePath("a.bin"), bytes, m_dir.filePath("b.bin"), bytes);
    QVERIFY(files.written);
    const int fa = files.a, fb = files.b;
    QVERIFY(fa >= 0 && fb >= 0);
    int asked = 0;
    const auto cancelled = [&] { return askedBeforeStop >= 0 && asked++ >= askedBeforeStop; };
    const bool whole = askedBeforeStop < 0;
    if (read == "digest") {
        const QByteArray digest = FileDigest::of(fa, UINT64_MAX, cancelled);
        QCOMPARE(digest.isEmpty(), !whole);
        if (whole)
            QCOMPARE(digest, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
    } else if (read == "digest of parts") {
        const QByteArray parts = FileDigest::parts(fa, cancelled);
        QCOMPARE(parts.isEmpty(), !whole);
        if (whole)
            QVERIFY(FileDigest::holdsParts(fb, parts));
        // Compared with parts taken whole, a comparison given up shows nothing alike.
        if (!whole) {
            const int before = asked;
            QVERIFY(!FileDigest::holdsParts(fb, FileDigest::parts(fa), cancelled));
            asked = before;
        }
    } else {
        QCOMPARE(FileDigest::sameBytes(fa, fb, cancelled), whole);
    }
    // Given up at the first question answered yes: nothing read after it.
    if (!whole)
        QCOMPARE(asked, askedBeforeStop + 1);
}

void TestHotfolderStop::comparisonEndsAtTheFirstDifference_data()
{
    QTest::addColumn<QString>("read");
    QTest::addColumn<int>("part"); // of 1 MB of three blocks, where the second file differs; -1: in its size
    QTest::addColumn<int>("partsRead");
    // A digest of parts reads a block of them before it hashes them: as far as the end of the
    // block that differs; byte for byte, as far as the part that differs.
    const int block = int(FileDigest::cBlockParts), parts = 3 * block;
    const auto digestRead = [block, parts](int part) { return std::min(parts, (part / block + 1) * block); };
    for (const bool digest : {true, false}) {
        const char* read = digest ? "digest of parts" : "same bytes";
        QTest::addRow("%s, alike", read) << read << parts << parts;
        QTest::addRow("%s, first part differs", read) << read << 0 << (digest ? digestRead(0) : 1);
        QTest::addRow("%s, third part differs", read) << read << 2 << (digest ? digestRead(2) : 3);
        QTest::addRow("%s, a part of the second block differs", read)
            << read << block + 2 << (digest ? digestRead(block + 2) : block + 3);
        QTest::addRow("%s, last byte differs", read) << read << parts - 1 << parts;
        QTest::addRow("%s, one byte longer", read) << read << -1 << 0;
    }
}

// On a share a comparison costs what it reads: it reads the file only as far as the first part
// (or block of parts) that differs, and not at all where the sizes differ. The stop test, asked
// before each part, counts the parts read.
void TestHotfolderStop::comparisonEndsAtTheFirstDifference()
{
    QFETCH(QString, read);
    QFETCH(int, part);
    QFETCH(int, partsRead);
    const int partBytes = int(FileDigest::cPartBytes), parts = 3 * int(FileDigest::cBlockParts);
    QByteArray bytes(parts * partBytes, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((quint32(i) * 131u) >> 7);
    QByteArray other = bytes;
    if (part < 0)
        other += 'x';
    else if (part < parts)
        other[(part + 1) * partBytes - 1] = char(other.at((part + 1) * partBytes - 1) ^ 1);
    const OpenPair files(m_dir.filePath("a.bin"), bytes, m_dir.filePath("b.bin"), other);
    QVERIFY(files.written);
    const int fa = files.a, fb = files.b;
    QVERIFY(fa >= 0 && fb >= 0);
    int asked = 0;
    const auto counted = [&asked] {
        ++asked;
        return false;
    };
    const bool alike = part >= parts;
    if (read == "digest of parts") {
        const QByteArray digest = FileDigest::parts(fa);
        QVERIFY(!digest.isEmpty());
        QCOMPARE(FileDigest::holdsParts(fb, digest, counted), alike);
    } else {
        QCOMPARE(FileDigest::sameBytes(fa, fb, counted), alike);
    }
    // A comparison that runs to the end asks once more before it finds the end.
    QCOMPARE(asked, alike && read == "digest of parts" ? partsRead + 1 : partsRead);
}

void TestHotfolderStop::partsHashedTogetherAsOneByOne_data()
{
    QTest::addColumn<qint64>("size");
    const qint64 part = qint64(FileDigest::cPartBytes), block = qint64(FileDigest::cBlockParts) * part;
    QTest::newRow("empty") << qint64(0);
    QTest::newRow("one byte") << qint64(1);
    QTest::newRow("a part less a byte") << part - 1;
    QTest::newRow("a part") << part;
    QTest::newRow("a part and a byte") << part + 1;
    QTest::newRow("a block less a byte") << block - 1;
    QTest::newRow("a block") << block;
    QTest::newRow("a block and a byte") << block + 1;
    QTest::newRow("two blocks, a part and a byte") << 2 * block + part + 1;
}

// The parts of a block are hashed together on several threads: their digests are those of the
// parts hashed one by one as the bytes pass (as a copy across disks is hashed), its copy holds the
// very bytes, and a byte changed in any part, the last one short, shows.
void TestHotfolderStop::partsHashedTogetherAsOneByOne()
{
    QFETCH(qint64, size);
    QByteArray bytes(int(size), '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((quint32(i) * 2654435761u) >> 13);
    QByteArray other = bytes;
    if (size > 0)
        other[int(size) - 1] = char(other.at(int(size) - 1) ^ 1);
    const OpenPair files(m_dir.filePath("a.bin"), bytes, m_dir.filePath("b.bin"), other);
    QVERIFY(files.written && files.a >= 0 && files.b >= 0);
    FileDigest::Parts streamed;
    for (int at = 0; at < bytes.size(); at += 100003)
        streamed.add(bytes.constData() + at, std::size_t(std::min(100003, bytes.size() - at)));
    const QByteArray oneByOne = streamed.digest();
    QVERIFY(!oneByOne.isEmpty());
    QCOMPARE(FileDigest::parts(files.a), oneByOne);
    QTemporaryFile copy(m_dir.filePath("copy.XXXXXX"));
    QVERIFY(copy.open());
    int error = -1;
    QCOMPARE(FileDigest::partsCopied(files.a, int(copy.handle()), {}, &error), oneByOne);
    QCOMPARE(error, 0);
    QVERIFY(copy.seek(0));
    QVERIFY(copy.readAll() == bytes);
    QVERIFY(FileDigest::holdsParts(files.a, oneByOne));
    QCOMPARE(FileDigest::holdsParts(files.b, oneByOne), size == 0);
}

void TestHotfolderStop::stopDuringAWholeRead_data()
{
    QTest::addColumn<QString>("read");
    QTest::addColumn<bool>("quit"); // the program quits (Quit, SIGTERM), else the hot folder is stopped
    for (const bool quit : {false, true}) {
        const char* how = quit ? "program quit" : "hot folder stopped";
        // On one disk of a share: what it holds is read into a digest before its name is taken.
        QTest::addRow("digest on a share, %s", how) << "digest" << quit;
        // Onto another disk: the copy, then, on a share, the comparison with it after each rename.
        QTest::addRow("copy onto another disk, %s", how) << "copy" << quit;
        QTest::addRow("comparison with its copy on a share, %s", how) << "comparison" << quit;
    }
}

// A stop while a source is read whole ends the worker within a moment rather than after reads of
// the whole file over the network, and the read given up is no proof of the version: the source
// stays in the input folder as it was, nothing is left at the target, and the next start moves it.
void TestHotfolderStop::stopDuringAWholeRead()
{
    QFETCH(QString, read);
    QFETCH(bool, quit);
    Folders f(Folders::Beside);
    QString target = f.error;
    std::unique_ptr<QTemporaryDir> elsewhere;
    if (read != "digest") {
        elsewhere.reset(new QTemporaryDir(QStringLiteral("/dev/shm/tarvik-stop-XXXXXX")));
        if (!elsewhere->isValid() || deviceOf(elsewhere->path()) == deviceOf(f.input))
            QSKIP("no second file system: /dev/shm is on the one of the temporary folder");
        target = elsewhere->path();
    }
    // No picture: it is refused, and goes to the error folder. 32 MB, each slow part a second.
    const QByteArray content(32 << 20, 'j');
    const QString staged = f.dir.filePath("x.tif");
    QVERIFY(writeFile(staged, content));
    struct stat st;
    QVERIFY(::stat(QFile::encodeName(staged).constData(), &st) == 0);
    SlowShare::device = st.st_dev;
    SlowShare::inode = st.st_ino;
    SlowShare::slowed = 0;
    SlowShare::released = false;
    SlowShare::network = read != "copy";
    // The copy is slow from the first read; the comparison only once the copy is made, as the
    // source's name is taken.
    SlowShare::on = read == "copy";
    const auto ordinary = qScopeGuard([] {
        SlowShare::on = false;
        SlowShare::network = false;
        SlowShare::released = true;
    });
    {
        Run run(m_parameter, f.input, f.processed, f.done, target);
        run.worker->setBeforeMove([](const QString&) { SlowShare::on = true; });
        QVERIFY(QFile::rename(staged, f.input + "/x.tif"));
        TARVIK_TRY_VERIFY(SlowShare::slowed.load() > 0, f.seen());
        // Stopped now; each slow part takes a second, the whole read half a minute and more.
        const int slowBefore = SlowShare::slowed.load();
        std::atomic<bool> stopped{false};
        std::thread stopper;
        if (quit) {
            stopper = std::thread([&stopped] {
                Qv_Tarvik_WorkerThreads::stopAll();
                stopped = true;
            });
        } else {
            run.worker->requestCancel();
        }
        const int deadline = workdeadline::ms(5000);
        const bool ended = quit ? QTest::qWaitFor([&stopped] { return stopped.load(); }, deadline)
                                : run.thread.wait(deadline);
        const int slowReads = SlowShare::slowed.load();
        SlowShare::released = true;
        if (stopper.joinable())
            stopper.join();
        QVERIFY2(ended, qPrintable(QStringLiteral("the worker still read %1 s after it was stopped (%2 slow "
                                                  "parts read)")
                                       .arg(deadline / 1000.0)
                                       .arg(slowReads)));
        // No part read after the one under way (or one begun as the stop was asked).
        const QString counted = QStringLiteral("%1 slow parts read before the stop, %2 in all");
        QVERIFY2(slowReads <= slowBefore + 1, qPrintable(counted.arg(slowBefore).arg(slowReads)));
    }
    // Not shown to be the version: not moved, nothing of it at the target.
    QCOMPARE(f.files(f.input), QStringList{"x.tif"});
    QCOMPARE(entries(f.input), QStringList{"x.tif"});
    QVERIFY(readFile(f.input + "/x.tif") == content);
    QCOMPARE(entries(target), QStringList());
    // The next start moves it, once.
    SlowShare::on = false;
    SlowShare::network = false;
    Run again(m_parameter, f.input, f.processed, f.done, target);
    TARVIK_TRY_VERIFY(entries(target) == QStringList{"x.tif"} && f.files(f.input).isEmpty(),
                      f.seen() + "; target: " + entries(target).join(", "));
    QVERIFY(readFile(target + "/x.tif") == content);
}

QTEST_MAIN(TestHotfolderStop)
#include "tst_hotfolderstop.moc"
