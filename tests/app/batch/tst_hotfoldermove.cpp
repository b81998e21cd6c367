// A source moved onto another file system, its mover killed part-way: no part of it stands under
// its name, only a hidden temporary file that the hot folder's next start removes before it
// converts the source again and moves it whole.
#include "HotfolderFolders.h"
#include "HotfolderRun.h"
#include "../../image/TestTiff.h"
#include "../FreshHome.h"
#include "../densitometer/DensiFixtures.h"
#include "app/batch/Qv_Tarvik_HotfolderFolder.h"
#include "app/batch/Qv_Tarvik_HotfolderWorker.h"
#include "app/core/Qv_Tarvik_ImageParameter.h"
#include "tests/support/WorkDeadline.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>

#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

static FreshHome freshHome;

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

dev_t deviceOf(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_dev : dev_t(0);
}

// Every entry of a folder, hidden ones too.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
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
    void killedWhileTakingTheName();

private:
    QTemporaryDir m_dir;
    // A folder on another file system than m_dir; empty when none could be had.
    QString m_elsewhere;
    QString m_mounted;
    std::unique_ptr<QTemporaryDir> m_shm;
    QByteArray m_tiff;
    // Two small pictures: a source, and another user's file that takes its name.
    QByteArray m_small, m_stranger;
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
    t.icc = bytesOf(srgb);
    QVERIFY(!t.icc.isEmpty());
    QVERIFY(t.write(m_dir.filePath("big.tif")));
    m_tiff = bytesOf(m_dir.filePath("big.tif"));
    t.width = 4;
    t.height = 3;
    t.rowsPerStrip = 2;
    QVERIFY(t.write(m_dir.filePath("small.tif")));
    m_small = bytesOf(m_dir.filePath("small.tif"));
    t.width = 5;
    QVERIFY(t.write(m_dir.filePath("stranger.tif")));
    m_stranger = bytesOf(m_dir.filePath("stranger.tif"));
    QVERIFY(!m_small.isEmpty() && !m_stranger.isEmpty() && m_small != m_stranger);
    QVERIFY(m_tiff.size() > (4 << 20));
    m_parameter.setUseWorkProfile(true);
    m_parameter.setWorkProfilePath(srgb);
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
    mover.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(cMoverArgument), input + "/big.tif", done + "/big.tif"});
    QVERIFY2(mover.waitForStarted(workdeadline::ms()), qPrintable(mover.errorString()));
    QDeadlineTimer said(workdeadline::ms());
    while (!mover.canReadLine() && !said.hasExpired() && mover.state() == QProcess::Running)
        mover.waitForReadyRead(int(std::max<qint64>(1, said.remainingTime())));
    const QByteArray line = mover.readLine().trimmed();
    if (mover.state() == QProcess::Running)
        QVERIFY(::kill(pid_t(mover.processId()), SIGKILL) == 0);
    QVERIFY(mover.waitForFinished(workdeadline::ms()));
    QVERIFY2(line == cMidCopy, qPrintable("the mover said '" + line + "' " + mover.readAllStandardError()));
    QCOMPARE(mover.exitStatus(), QProcess::CrashExit);

    // Nothing under the file's name; a hidden temporary file beside it, and the source whole.
    const QStringList left = entries(done);
    const QRegularExpression temporary(QStringLiteral("^\\.big\\.tif\\.[A-Za-z0-9]{6}\\.tarvik-tmp$"));
    QVERIFY2(left.size() == 1 && temporary.match(left.first()).hasMatch(),
             qPrintable("the done folder holds: " + left.join(", ")));
    QCOMPARE(bytesOf(input + "/big.tif"), m_tiff);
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
        QCOMPARE(bytesOf(done + "/big.tif"), m_tiff);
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
    // The other file comes as the source is being converted, rather than as it is moved.
    QTest::addColumn<bool>("early");
    for (const bool early : {false, true}) {
        const QString when = early ? " while converted" : " as it is moved";
        QTest::newRow(qPrintable("to done on the same file system" + when)) << false << true << early;
        QTest::newRow(qPrintable("to done on another file system" + when)) << true << true << early;
        QTest::newRow(qPrintable("to error on the same file system" + when)) << false << false << early;
        QTest::newRow(qPrintable("to error on another file system" + when)) << true << false << early;
    }
}

// Another user renames a file of theirs over the source's name just as the source is to leave
// the input folder: it is neither moved out unconverted nor removed; it stays where it was put
// and is converted on its own, and done holds only what was converted.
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
    const int results = converts ? 2 : 1;
    TARVIK_TRY_VERIFY(run.succeeded->size() == results && entries(done) == QStringList{"x.tif"} &&
                          !QFile::exists(input + "/x.tif") && entries(processed).size() == results,
                      "done: " + entries(done).join(", ") + "; input: " + entries(input).join(", ") +
                          "; processed: " + entries(processed).join(", ") + "; error: " +
                          entries(error).join(", ") + "; converted " + QString::number(run.succeeded->size()) +
                          " times");
    // Asked once for the source, once for the stranger.
    QCOMPARE(renamed->load(), 2);
    // The stranger went to done only once it was converted itself.
    QCOMPARE(bytesOf(done + "/x.tif"), m_stranger);
    // Nothing else went anywhere: no copy or private name is left behind.
    QCOMPARE(entries(error), QStringList());
    QCOMPARE(entries(done), QStringList{"x.tif"});
    QStringList inside;
    for (const QString& folder : {done, error, processed})
        if (folder.startsWith(input + "/"))
            inside << QFileInfo(folder).fileName();
    inside.sort();
    QCOMPARE(entries(input), inside);
    // The source converted is reported as not moved, with the stranger in its place; a source that
    // failed, as failed first. (One that failed while the stranger came is taken for a file still
    // being written, and the stranger in its place is what is taken next.)
    QCOMPARE(run.failed->size(), converts ? 1 : early ? 0 : 2);
    if (!run.failed->isEmpty())
        QVERIFY(run.failed->last().at(1).toString().contains("another file took its name"));
}

// A run killed between taking a source's name and moving it out left the source under its
// private, hidden name: the next start gives it its name back (or a free one like it, where its
// own was taken since), and it is converted and moved as any other. Other hidden files stay.
void TestHotfolderMove::killedWhileTakingTheName()
{
    Folders f;
    QVERIFY(writeFile(f.input + "/.x.tif.AbC123.tarvik-take", m_small));
    QVERIFY(writeFile(f.input + "/.y.tif.QwErTy.tarvik-take", m_small));
    QVERIFY(writeFile(f.input + "/y.tif", m_stranger));
    QVERIFY(writeFile(f.input + "/.notes", "kept"));
    HotfolderRun run(m_parameter, f.input, f.processed, f.done, f.error);
    TARVIK_TRY_VERIFY(entries(f.done) == QStringList({"x.tif", "y.tif", "y_1.tif"}),
                      "done: " + entries(f.done).join(", ") + "; input: " + entries(f.input).join(", "));
    QCOMPARE(entries(f.input), QStringList({".notes", "done", "error", "processed"}));
    QCOMPARE(bytesOf(f.done + "/x.tif"), m_small);
    QVERIFY(run.failed->isEmpty());
}

int main(int argc, char** argv)
{
    if (argc == 4 && qstrcmp(argv[1], cMoverArgument) == 0)
        return moveUntilKilled(argv[2], argv[3]);
    QApplication app(argc, argv);
    TestHotfolderMove test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hotfoldermove.moc"
