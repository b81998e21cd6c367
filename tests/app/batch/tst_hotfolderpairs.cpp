// A hyperspectral image is a header and its data file: a hot folder takes the two as one picture,
// whichever comes first, and moves them out together.
#include "HotfolderFolders.h"
#include "HotfolderRun.h"
#include "../../image/BinaryFixtures.h"
#include "../FreshHome.h"
#include "../densitometer/DensiFixtures.h"
#include "app/batch/Qv_Tarvik_HotfolderWorker.h"
#include "app/core/Qv_Tarvik_ImageParameter.h"
#include "tests/support/WorkDeadline.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cstdio>
#include <memory>

static FreshHome freshHome;

using P = Qv_Tarvik_ImageParameter;

namespace {

QString seen(const Folders& f)
{
    return "input: " + f.files(f.input).join(", ") + "; done: " + f.files(f.done).join(", ") +
           "; error: " + f.files(f.error).join(", ") + "; processed: " + f.files(f.processed).join(", ");
}

// What the first report of spy said, or nothing.
QString firstReason(const QSignalSpy& spy)
{
    return spy.isEmpty() ? QString() : spy.first().at(0).toString() + ": " + spy.first().at(1).toString();
}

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
    void fileWithoutItsPartner_data();
    void fileWithoutItsPartner();
    void strangerTakesTheDataName();

private:
    // A worker whose clock stands still at `now` until the test moves it.
    std::unique_ptr<HotfolderRun> start(const Folders& f,
                                        const std::function<void(Qv_Tarvik_HotfolderWorker&)>& more = {});
    // Waits until the worker has looked at its input folder through at least one whole round.
    void waitForARound(const HotfolderRun& run);

    QTemporaryDir m_dir;
    P m_parameter;
    Envi m_envi;
    std::atomic<qint64> m_now{1000};
};

void TestHotfolderPairs::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString srgb = densifixture::srgb(m_dir.path());
    QVERIFY(!srgb.isEmpty());
    QVERIFY(withoutOutsidePrograms(m_dir));
    m_parameter.setImageType(P::imageTypeSpectral);
    m_parameter.setUseWorkProfile(true);
    m_parameter.setWorkProfilePath(srgb);
    // A flat 50 % reflector, three by two pixels of 31 bands.
    m_envi.sample = [](int, int, int) { return 32768.0; };
}

std::unique_ptr<HotfolderRun> TestHotfolderPairs::start(const Folders& f,
                                                        const std::function<void(Qv_Tarvik_HotfolderWorker&)>& more)
{
    m_now = 1000;
    return std::make_unique<HotfolderRun>(m_parameter, f.input, f.processed, f.done, f.error,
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
            TARVIK_TRY_VERIFY(!run->held->isEmpty(), seen(f));
            QCOMPARE(run->held->first().at(1).toString(), QStringLiteral("its data file 'x.raw' has not come"));
        }
        QCOMPARE(f.files(f.input), QStringList{order.first()});
        QVERIFY2(run->failed->isEmpty(), qPrintable(firstReason(*run->failed)));
        QVERIFY(arrive(f, order.last()));
    }
    TARVIK_TRY_VERIFY(f.files(f.done) == QStringList({"x.hdr", "x.raw"}), seen(f));
    QCOMPARE(f.files(f.input), QStringList());
    QCOMPARE(f.files(f.processed), QStringList{"x.tif"});
    QCOMPARE(f.files(f.error), QStringList());
    QCOMPARE(run->succeeded->size(), 1);
    QCOMPARE(run->succeeded->first().at(0).toString(), QStringLiteral("x.hdr"));
    QVERIFY2(run->failed->isEmpty(), qPrintable(firstReason(*run->failed)));
}

// Both go to the error folder, with one reason: the header's.
void TestHotfolderPairs::dataThatDoesNotMatchItsHeader()
{
    Folders f;
    QVERIFY(writeFile(f.dir.filePath("x.hdr"), m_envi.header()));
    QVERIFY(writeFile(f.dir.filePath("x.raw"), m_envi.data().left(100)));
    auto run = start(f);
    QVERIFY(arrive(f, "x.hdr") && arrive(f, "x.raw"));
    TARVIK_TRY_VERIFY(f.files(f.error) == QStringList({"x.hdr", "x.raw"}), seen(f));
    QCOMPARE(f.files(f.input), QStringList());
    QCOMPARE(f.files(f.done), QStringList());
    QCOMPARE(f.files(f.processed), QStringList());
    QCOMPARE(run->failed->size(), 1);
    QCOMPARE(run->failed->first().at(0).toString(), QStringLiteral("x.hdr"));
    const QString reason = run->failed->first().at(1).toString();
    QVERIFY2(reason.contains("does not match"), qPrintable(reason));
    QVERIFY(run->succeeded->isEmpty());
}

void TestHotfolderPairs::fileWithoutItsPartner_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("waitMs");    // how long it waits for its partner
    QTest::addColumn<QString>("reason"); // how the error begins once it has waited
    // Without a header, a ".raw" is a camera's raw file, and this one is none.
    QTest::newRow("data file alone") << "x.raw" << int(Qv_Tarvik_HotfolderWorker::cSettleMs)
                                     << "not an image file this program can read";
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
    TARVIK_TRY_VERIFY(f.files(f.error) == QStringList{name}, seen(f));
    QCOMPARE(run->failed->size(), 1);
    const QString said = run->failed->first().at(1).toString();
    QVERIFY2(said.startsWith(reason), qPrintable(said));
    QCOMPARE(f.files(f.done), QStringList());
}

// Another user renames a file over the data file's name just as it is to follow its header out:
// the header goes, the stranger stays where it was put.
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
    TARVIK_TRY_VERIFY(f.files(f.done) == QStringList{"x.hdr"} && run->failed->size() == 1, seen(f));
    QCOMPARE(readFile(dataName), QByteArray("another user's file"));
    QCOMPARE(f.files(f.input), QStringList{"x.raw"});
    QCOMPARE(f.files(f.processed), QStringList{"x.tif"});
    QCOMPARE(f.files(f.error), QStringList());
    QCOMPARE(run->failed->first().at(0).toString(), QStringLiteral("x.raw"));
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestHotfolderPairs test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hotfolderpairs.moc"
