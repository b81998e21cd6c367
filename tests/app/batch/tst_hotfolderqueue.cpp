// How a running hot folder works through its input folder: a backlog taken from one look at the
// folder, oldest first, and an input folder that is no longer the one opened.
#include "../../image/TestTiff.h"
#include "../FreshHome.h"
#include "HotfolderFolders.h"
#include "HotfolderRun.h"
#include "../densitometer/DensiFixtures.h"
#include "app/batch/Qv_Tarvik_HotfolderWorker.h"
#include "app/core/Qv_Tarvik_ImageParameter.h"
#include "tests/support/WorkDeadline.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

static FreshHome freshHome;

namespace {

// What a worker takes, noted in the worker's thread with how often it had read its input folder
// by then.
struct Taken
{
    QMutex mutex;
    std::vector<std::pair<QString, int>> taken; // guarded by mutex

    std::vector<std::pair<QString, int>> takenSoFar()
    {
        const QMutexLocker lock(&mutex);
        return taken;
    }
};

// A worker running in a thread of its own for the length of a test, noting what it takes: the
// notes are there before it starts and stay until its thread has ended.
struct Running : Taken, HotfolderRun
{
    Running(const Qv_Tarvik_ImageParameter& p, const QString& input, const Folders& f)
        : HotfolderRun(p, input, f.processed, f.done, f.error, [this](Qv_Tarvik_HotfolderWorker& hotfolder) {
            Qv_Tarvik_HotfolderWorker* w = &hotfolder;
            QObject::connect(
                w, &Qv_Tarvik_HotfolderWorker::processing, w,
                [this, w](const QString& name) {
                    const QMutexLocker lock(&mutex);
                    taken.emplace_back(name, w->folderListings());
                },
                Qt::DirectConnection);
        })
    {
    }
};

} // namespace

class TestHotfolderQueue : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void backlogFromOneListing();
    void replacedInputStops_data();
    void replacedInputStops();

private:
    QTemporaryDir m_dir;
    QByteArray m_tiff;
    Qv_Tarvik_ImageParameter m_parameter;

    bool drop(const QString& folder, const QString& name) const;
};

void TestHotfolderQueue::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString srgb = densifixture::srgb(m_dir.path());
    QVERIFY(!srgb.isEmpty());
    QVERIFY(withoutOutsidePrograms(m_dir));
    TestTiff t;
    t.width = 4;
    t.height = 2;
    t.pixels = QByteArray(4 * 2 * 3, 'x');
    QFile profile(srgb);
    QVERIFY(profile.open(QIODevice::ReadOnly));
    t.icc = profile.readAll();
    QVERIFY(t.write(m_dir.filePath("small.tif")));
    QFile small(m_dir.filePath("small.tif"));
    QVERIFY(small.open(QIODevice::ReadOnly));
    m_tiff = small.readAll();
    m_parameter.setUseWorkProfile(true);
    m_parameter.setWorkProfilePath(srgb);
}

// Written beside the folder and renamed into it, as a copy that is complete when it appears.
bool TestHotfolderQueue::drop(const QString& folder, const QString& name) const
{
    const QString staged = m_dir.filePath("staged-" + name);
    QFile out(staged);
    if (!out.open(QIODevice::WriteOnly) || out.write(m_tiff) != m_tiff.size())
        return false;
    out.close();
    return QFile::rename(staged, folder + "/" + name);
}

// 2,000 files wait when the hot folder starts, as after a network copy. They are taken from
// one look at the folder, each checked again as it is taken, rather than from two looks per
// file (which cost seconds per file in a folder this full); oldest first, by the modification
// times as the file system keeps them, down to the nanosecond, whatever their names.
void TestHotfolderQueue::backlogFromOneListing()
{
    constexpr int count = 2000;
    Folders f(Folders::Beside);
    // Time order is not name order: file i is a multiple of 7 µs apart from the others.
    std::vector<std::pair<qint64, QString>> byTime;
    const timespec base{1700000000, 0};
    for (int i = 0; i < count; ++i) {
        const QString name = QString::asprintf("f%04d.tif", i);
        QVERIFY(drop(f.input, name));
        const qint64 offset = qint64((i * 7919) % count) * 7000;
        const timespec times[2] = {{base.tv_sec, UTIME_OMIT}, {base.tv_sec + offset / 1000000000, offset % 1000000000}};
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(f.input + "/" + name).constData(), times, 0) == 0);
        byTime.emplace_back(offset, name);
    }
    std::sort(byTime.begin(), byTime.end());
    Running run(m_parameter, f.input, f);
    // Ends early when the folder is read far more often than once for the lot.
    // 2,000 small files are a few pieces of work.
    TARVIK_TRY_VERIFY_WITHIN(
        f.files(f.done).size() == count || run.worker->folderListings() > 40 || !run.finished->isEmpty(),
        QStringLiteral("%1 of %2 files done after %3 listings")
            .arg(f.files(f.done).size())
            .arg(count)
            .arg(run.worker->folderListings()),
        5 * workdeadline::cBaseMs);
    const auto taken = run.takenSoFar();
    QVERIFY2(!taken.empty(), "no file was taken");
    // Two looks, the settling time apart, for the whole backlog; a second pair at most.
    QVERIFY2(taken.back().second <= 4, qPrintable(QStringLiteral("the folder was listed %1 times for %2 files taken")
                                                      .arg(taken.back().second)
                                                      .arg(taken.size())));
    QCOMPARE(int(taken.size()), count);
    QStringList order, expected;
    for (const auto& t : taken)
        order << t.first;
    for (const auto& t : byTime)
        expected << t.second;
    QCOMPARE(order, expected);
    QCOMPARE(f.files(f.processed).size(), count);
    QVERIFY(f.files(f.input).isEmpty());
    QVERIFY(run.failed->isEmpty());
    QVERIFY(run.halted->isEmpty());
}

void TestHotfolderQueue::replacedInputStops_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("halts");
    QTest::newRow("replaced by a link to another folder") << "link" << true;
    QTest::newRow("replaced by another folder") << "folder" << true;
    QTest::newRow("removed") << "removed" << true;
    // A link the user chose as the input folder is the folder as long as it leads to it.
    QTest::newRow("chosen as a link, left alone") << "chosen link" << false;
}

// The input folder is checked as the other three are: one that is no longer the folder opened
// stops the hot folder with its reason, rather than leaving it running with nothing to take (the
// files are read through the folder opened, and another one is not it). Nothing put under the
// new path is taken.
void TestHotfolderQueue::replacedInputStops()
{
    QFETCH(QString, how);
    QFETCH(bool, halts);
    Folders f(Folders::Beside);
    const QString other = f.dir.filePath("other");
    QVERIFY(QDir().mkpath(other));
    QString input = f.input;
    if (how == "chosen link") {
        input = f.dir.filePath("chosen");
        QVERIFY(QFile::link(f.input, input));
    }
    Running run(m_parameter, input, f);
    // A first file shows the hot folder running, its folders opened.
    QVERIFY(drop(f.input, "first.tif"));
    TARVIK_TRY_COMPARE(f.files(f.done), QStringList{"first.tif"});
    QString droppedInto = input;
    if (how == "link") {
        QVERIFY(QFile::rename(f.input, f.dir.filePath("moved")));
        QVERIFY(QFile::link(other, f.input));
        droppedInto = other;
    } else if (how == "folder") {
        QVERIFY(QFile::rename(f.input, f.dir.filePath("moved")));
        QVERIFY(QDir().mkpath(f.input));
    } else if (how == "removed") {
        // The private folder the first file left through goes a moment after that file shows in done.
        TARVIK_TRY_COMPARE(QDir(f.input).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                           QStringList());
        QVERIFY(QDir().rmdir(f.input));
        droppedInto.clear();
    }
    if (!droppedInto.isEmpty())
        QVERIFY(drop(droppedInto, "second.tif"));
    if (!halts) {
        TARVIK_TRY_COMPARE(f.files(f.done), QStringList({"first.tif", "second.tif"}));
        QVERIFY(run.halted->isEmpty());
        return;
    }
    TARVIK_TRY_VERIFY(!run.finished->isEmpty(), QStringLiteral("the hot folder still running after its input folder "
                                                               "was %1; %2 files reported")
                                                    .arg(how)
                                                    .arg(run.failed->size()));
    QCOMPARE(run.halted->size(), 1);
    const QString reason = run.halted->first().at(0).toString();
    QVERIFY2(reason.contains(f.input) && reason.contains("replaced"), qPrintable(reason));
    // Nothing under the new path was taken, nothing reported.
    if (!droppedInto.isEmpty())
        QCOMPARE(f.files(droppedInto), QStringList{"second.tif"});
    QCOMPARE(f.files(f.processed), QStringList{"first.tif"});
    QCOMPARE(f.files(f.done), QStringList{"first.tif"});
    QVERIFY(run.failed->isEmpty());
}

QTEST_MAIN(TestHotfolderQueue)
#include "tst_hotfolderqueue.moc"
