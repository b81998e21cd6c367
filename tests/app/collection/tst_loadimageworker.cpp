#include "app/collection/Qv_Tarvik_LoadImageWorker.h"

#include "../../image/TestDng.h"
#include "../FreshHome.h"
#include "app/core/Qv_Tarvik_AccessLimiter.h"
#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "app/core/Qv_Tarvik_Settings.h"
#include "app/core/Qv_Tarvik_WorkerThreads.h"
#include "colour/maths/files/OpenedFile.h"
#include "image/chart/QTX2Target.h"
#include "tests/support/CutWhileRead.h"
#include "tests/support/SignalRelay.h"
#include "tests/support/StandInProgram.h"
#include "tests/support/SwapAfterOpen.h"
#include "tests/support/WorkDeadline.h"

#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static FreshHome freshHome;

Q_DECLARE_METATYPE(FileReader)

namespace {

// The worker in a thread of its own, connected as an image tab connects it.
struct RunningLoad
{
    // The reader the worker hands over with a loaded image; ChartDescription until it does.
    FileReader reader = FileReader::ChartDescription;
    // The note handed over with it; "unset" until it is.
    QString note = QStringLiteral("unset");
    Qv_Tarvik_LoadImageWorker* worker;
    QThread* thread;
    std::unique_ptr<SignalRelay> progress, success, failed, finished;

    RunningLoad(Image& target, const QString& path, bool start = true)
        : worker(new Qv_Tarvik_LoadImageWorker(target, reader, note, path)), thread(new QThread)
    {
        worker->moveToThread(thread);
        QObject::connect(thread, &QThread::started, worker, &Qv_Tarvik_LoadImageWorker::loadImage);
        QObject::connect(worker, &Qv_Tarvik_LoadImageWorker::finished, thread, &QThread::quit,
                         Qt::DirectConnection);
        progress.reset(new SignalRelay(worker, &Qv_Tarvik_LoadImageWorker::progress));
        success.reset(new SignalRelay(worker, &Qv_Tarvik_LoadImageWorker::success));
        failed.reset(new SignalRelay(worker, &Qv_Tarvik_LoadImageWorker::failed));
        finished.reset(new SignalRelay(worker, &Qv_Tarvik_LoadImageWorker::finished));
        if (start)
            thread->start(QThread::LowPriority);
    }
    ~RunningLoad()
    {
        thread->quit();
        // The thread works on this object's members: it must end before they go.
        workdeadline::joinOrEndRun(*thread, "The image-loading thread");
        delete worker;
        delete thread;
    }
    bool done() const { return !finished->isEmpty(); }
    double lastProgress() const { return progress->isEmpty() ? -1.0 : progress->last().at(0).toDouble(); }
};

bool writePng(const QString& path, int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(colour);
    return image.save(path, "PNG");
}

QByteArray rgbChart()
{
    return "CGATS.17\nORIGINATOR \"tests\"\nBEGIN_DATA_FORMAT\nSAMPLE_LOC RGB_R RGB_G RGB_B\nEND_DATA_FORMAT\n"
           "NUMBER_OF_SETS 4\nBEGIN_DATA\nA1 0 0 0\nA2 255 0 0\nA3 0 255 0\nA4 0 0 255\nEND_DATA\n";
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A chart description of `patches` spectra of 36 points from 380 nm.
QByteArray chartDescription(int patches)
{
    QByteArray text = "[Header]\r\nSTD_REFLPOINTS=36\r\nSTD_REFLINTERVAL=10\r\nSTD_REFLLOW=380\r\n";
    for (int p = 0; p < patches; ++p) {
        text += "STD_NAME=P" + QByteArray::number(p) + "\r\nSTD_R=";
        for (int i = 0; i < 36; ++i)
            text += QByteArray::number(20 + p * 5 + i * 0.5) + (i + 1 < 36 ? "," : "\r\n");
    }
    return text;
}

} // namespace

class TestLoadImageWorker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void rawGate_data();
    void rawGate();
    void loadsIntoTarget();
    void pictureRenamedOverTheNameIsNotLoaded();
    void failedLoadLeavesTarget_data();
    void failedLoadLeavesTarget();
    void chartBeyondTheByteBound();
    void cancelDuringLoadHandsNothingOver();
    void cancelBeforeStartIsForgotten();
    void chartFileBecomesChartImage();
    void measurementFilesAreKnownByContent_data();
    void measurementFilesAreKnownByContent();
    void rawLoadWaitsForTheGate();
    void gateAndReaderAreThoseOfTheFileRead_data();
    void gateAndReaderAreThoseOfTheFileRead();
    void programStopEndsALongLoad_data();
    void programStopEndsALongLoad();
    void noRegularFileIsRefusedAtOnce_data();
    void noRegularFileIsRefusedAtOnce();
    void chartDescriptionRenamedOverIsNotRead();
    void chartDescriptionSaysWhy_data();
    void chartDescriptionSaysWhy();
    void chartNoteIsHandedOver_data();
    void chartNoteIsHandedOver();

private:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
};

void TestLoadImageWorker::initTestCase()
{
    QVERIFY(dir.isValid());
    QVERIFY(writePng(path("red.png"), 6, 4, qRgb(255, 0, 0)));
    QVERIFY(writePng(path("blue.png"), 3, 2, qRgb(0, 0, 255)));
}

void TestLoadImageWorker::rawGate_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("gated");
    QTest::newRow("raw upper case") << "/p/photo.NEF" << true;
    QTest::newRow("jpeg upper case") << "/p/photo.JPG" << false;
    QTest::newRow("tiff upper case") << "/p/scan.TIFF" << false;
    QTest::newRow("png") << "/p/a.png" << false;
    QTest::newRow("swatch") << "/p/a.ase" << false;
    QTest::newRow("chart text") << "/p/chart.txt" << true;
    QTest::newRow("qtx") << "/p/chart.qtx" << true;
    QTest::newRow("no dot at all") << "/p/picture" << true;
    QTest::newRow("dot only in folder") << "/p.png/picture" << true;
}

void TestLoadImageWorker::rawGate()
{
    QFETCH(QString, file);
    QFETCH(bool, gated);
    OpenedFile opened(QFile::encodeName(file).constData());
    QCOMPARE(Qv_Tarvik_LoadImageWorker::needsRawGate(opened, file), gated);
}

void TestLoadImageWorker::loadsIntoTarget()
{
    Image target;
    RunningLoad load(target, path("red.png"));
    TARVIK_TRY_VERIFY(
        load.done(),
        QStringLiteral("%1 done, %2 failed").arg(load.success->count()).arg(load.failed->count()));
    QCOMPARE(load.success->count(), 1);
    QCOMPARE(load.success->first().at(0).toBool(), true);
    QCOMPARE(load.progress->first().at(0).toDouble(), 0.0);
    QCOMPARE(load.lastProgress(), 1.0);
    QCOMPARE(target.pixels().getWidth(), 6u);
    QCOMPARE(target.pixels().getHeight(), 4u);
    QCOMPARE(target.pixels().getValue8(0, 0, 0), uchar(255));
    // The callbacks stay with the worker's own image, never with the target.
    QVERIFY(target.loadHooks().cancel == nullptr);
    QVERIFY(target.loadHooks().progress == nullptr);
    QVERIFY(target.loadHooks().user == nullptr);
}

// A stranger renames another picture over the name right after the worker first opened it: the
// picture loaded is the one whose first bytes chose how to load it.
void TestLoadImageWorker::pictureRenamedOverTheNameIsNotLoaded()
{
    const QString checked = path(QStringLiteral("checked.png")), other = path(QStringLiteral("intruder.png"));
    QVERIFY(writePng(checked, 6, 4, qRgb(0, 255, 0)));
    QVERIFY(writePng(other, 10, 8, qRgb(0, 0, 255)));
    SwapAfterOpen::arm(checked, other);
    Image target;
    RunningLoad load(target, checked);
    TARVIK_TRY_VERIFY(
        load.done(),
        QStringLiteral("%1 done, %2 failed").arg(load.success->count()).arg(load.failed->count()));
    QVERIFY2(!QFile::exists(other), "the name was not renamed over: the worker never opened it");
    QCOMPARE(load.success->count(), 1);
    QCOMPARE(load.success->first().at(0).toBool(), true);
    QCOMPARE(target.pixels().getWidth(), 6u);
    QCOMPARE(target.pixels().getHeight(), 4u);
    QCOMPARE(target.pixels().getValue8(0, 0, 1), uchar(255));
}

void TestLoadImageWorker::failedLoadLeavesTarget_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    // A chart picture of the file's name left from an earlier load: never shown for a chart
    // that cannot be converted.
    QTest::addColumn<bool>("olderPicture");
    QTest::addColumn<QString>("reason");
    const QString noChart = QStringLiteral("no chart picture could be made of the measurement file");
    QTest::newRow("missing file") << "missing.png" << QByteArray() << false
                                  << "the file cannot be opened for reading";
    QTest::newRow("not a picture") << "garbage.png" << QByteArray("this is not a picture at all") << false
                                   << "not a PNG file";
    QTest::newRow("rejected qtx") << "broken.qtx" << QByteArray("xx") << false
                                  << "the chart description cannot be read: it holds no spectrum with its "
                                     "wavelengths: it is no chart description";
    QTest::newRow("chart without patches, older picture there")
        << "empty-chart.txt" << QByteArray("CGATS.17\nBEGIN_DATA_FORMAT\nEND_DATA_FORMAT\n") << true
        << noChart;
    QTest::newRow("chart that is not one, older picture there")
        << "text-chart.cie" << QByteArray("nothing measured here\n") << true << noChart;
    // A chart the reader refuses says what refused it.
    const QByteArray lab = "CGATS.17\nBEGIN_DATA_FORMAT\nSAMPLE_ID LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\nBEGIN_DATA\n";
    QTest::newRow("chart with decimal commas")
        << "comma-chart.txt" << lab + "1 50,5 -2,25 3,5\n2 60,0 1,0 0,5\nEND_DATA\n" << true
        << "the measurement file cannot be read: its numbers are written with a decimal comma; measurement "
           "files take a decimal point";
    QTest::newRow("chart cut short in a line")
        << "short-chart.txt" << lab + "1 50.5 -2.25 3.5\n2 60.0" << false
        << "the measurement file cannot be read: the file is cut short: its data breaks off after set 1, "
           "without END_DATA";
    QTest::newRow("chart with a short line")
        << "short-line-chart.txt" << lab + "1 50.5 -2.25 3.5\n2 60.0\nEND_DATA\n" << false
        << "the measurement file cannot be read: set 2 (2) holds 2 values where the data format names 4 "
           "(the file may be cut short)";
    QTest::newRow("chart with a word for a number")
        << "word-chart.txt" << lab + "A01 50.5 -2.25 3.5\nA02 sixty 1.0 0.5\nEND_DATA\n" << false
        << "the measurement file cannot be read: set 2 (A02) holds \"sixty\" in its column LAB_L, which is no number";
    // Spectra the reader cannot hold are refused with the cause: Argyll's high-resolution
    // spectra (3.33 nm, named to the whole nanometre) and a light at 1 nm steps.
    QByteArray fine = "CGATS.17\nBEGIN_DATA_FORMAT\nSAMPLE_ID";
    for (int k = 0; k <= 105; ++k)
        fine += " SPEC_" + QByteArray::number(qRound(380 + k * 10.0 / 3.0));
    fine += "\nEND_DATA_FORMAT\nBEGIN_DATA\nEND_DATA\n";
    QTest::newRow("chart of 3.33 nm spectra")
        << "fine-chart.txt" << fine << false
        << "the measurement file cannot be read: its 106 wavelengths from 380 to 730 nm do not lie at equal steps "
           "of whole nanometres, the only steps a spectrum can hold";
    QByteArray light = "CGATS.17\nBEGIN_DATA_FORMAT\n";
    for (int wl = 380; wl <= 780; ++wl)
        light += " SPEC_" + QByteArray::number(wl);
    light += "\nEND_DATA_FORMAT\nBEGIN_DATA\nEND_DATA\n";
    QTest::newRow("light at 1 nm")
        << "light-chart.txt" << light << false
        << "the measurement file cannot be read: its data format names 401 wavelengths, more than the 120 a "
           "spectrum can hold";
    // Columns named in picometres, as colord names its lights' (SPEC_380000 at 10 nm steps):
    // their steps are equal, their unit is not nanometres.
    QByteArray picometres = "CGATS.17\nBEGIN_DATA_FORMAT\nSAMPLE_ID";
    for (int wl = 380; wl <= 730; wl += 10)
        picometres += " SPEC_" + QByteArray::number(wl * 1000);
    picometres += "\nEND_DATA_FORMAT\nBEGIN_DATA\nEND_DATA\n";
    QTest::newRow("chart of 10 nm spectra named in picometres")
        << "picometre-chart.txt" << picometres << false
        << "the measurement file cannot be read: its 36 wavelengths from 380000 to 730000 lie beyond the 10000 nm "
           "a spectrum can reach (wavelengths are named in nanometres)";
    // A row of one value more: the stray value is no patch's, and the row is named.
    QTest::newRow("chart with a row of one value more")
        << "long-line-chart.txt" << lab + "A01 50.5 -2.25 3.5\nA02 60.0 1.0 0.5 7.5\nEND_DATA\n" << true
        << "the measurement file cannot be read: set 2 (A02) holds 5 values where the data format names 4";
    // A 24-set chart cut where every line it still holds is whole: read as success before.
    QByteArray counted = "CGATS.17\nBEGIN_DATA_FORMAT\nSAMPLE_ID LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\n"
                         "NUMBER_OF_SETS 24\nBEGIN_DATA\n";
    for (int i = 1; i <= 12; ++i)
        counted += QByteArray::number(i) + " 65.7 18.1 17.81\n";
    QTest::newRow("chart cut inside a value of its second row")
        << "cut-value-chart.txt" << counted.left(counted.indexOf("17.81", counted.indexOf("\n2 ")) + 1) << true
        << "the measurement file cannot be read: the file is cut short: its data breaks off after set 1 of 24, "
           "without END_DATA";
    QTest::newRow("chart cut at a line end")
        << "cut-line-chart.txt" << counted << true
        << "the measurement file cannot be read: the file is cut short: its data breaks off after set 12 of 24, "
           "without END_DATA";
    QTest::newRow("chart with END_DATA after 12 of 24 sets")
        << "twelve-chart.txt" << counted + "END_DATA\n" << true
        << "the measurement file cannot be read: the file is cut short: 12 of 24 sets";
    // A display's chart in absolute units whose brightest patch cannot be its white.
    QTest::newRow("absolute XYZ chart whose brightest patch has X 0")
        << "white-chart.txt"
        << QByteArray("CGATS.17\nNORMALIZED_TO_Y_100 \"NO\"\nBEGIN_DATA_FORMAT\nSAMPLE_ID XYZ_X XYZ_Y XYZ_Z\n"
                      "END_DATA_FORMAT\nBEGIN_DATA\nK 0.5 0.5 0.6\nW 0 160 170\nR 40 20 2\nEND_DATA\n")
        << true
        << "the measurement file cannot be read: its XYZ are absolute and read against their brightest patch, "
           "but that patch, set 2 (W), has an X, Y or Z of 0 or less: it is no white";
}

void TestLoadImageWorker::failedLoadLeavesTarget()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(bool, olderPicture);
    QFETCH(QString, reason);
    if (!content.isEmpty())
        QVERIFY(writeFile(path(file), content));
    const QString picture =
        Qv_Tarvik_ApplicationPaths::imagesDirPath() + '/' + QFileInfo(file).completeBaseName() + ".tif";
    if (olderPicture) {
        QVERIFY(QDir().mkpath(Qv_Tarvik_ApplicationPaths::imagesDirPath()));
        QVERIFY(writePng(picture, 5, 5, qRgb(0, 255, 0)));
    }
    Image target;
    QCOMPARE(target.loadImage(path("blue.png")), int(Image::cLoadOk));

    RunningLoad load(target, path(file));
    TARVIK_TRY_VERIFY(
        load.done(),
        QStringLiteral("%1 done, %2 failed").arg(load.success->count()).arg(load.failed->count()));
    QCOMPARE(load.success->count(), 0);
    QCOMPARE(load.failed->count(), 1);
    QCOMPARE(load.failed->first().at(0).toString(), reason);
    QCOMPARE(load.lastProgress(), 0.0);
    QCOMPARE(target.pixels().getWidth(), 3u);
    QCOMPARE(target.pixels().getValue8(0, 0, 2), uchar(255));
    if (olderPicture) {
        // The older picture stays as it was, and the failed conversion left nothing behind.
        QCOMPARE(QImage(picture).size(), QSize(5, 5));
        QCOMPARE(QDir(Qv_Tarvik_ApplicationPaths::imagesDirPath())
                     .entryList({"." + QFileInfo(picture).fileName() + "*"}, QDir::AllEntries | QDir::Hidden),
                 QStringList());
    }
}

// A chart that claims gigabytes is refused by its size before it is read, saying so (the file
// is sparse: it takes no disk).
void TestLoadImageWorker::chartBeyondTheByteBound()
{
    const QString huge = path(QStringLiteral("huge-chart.txt"));
    QVERIFY(writeFile(huge, rgbChart()));
    const auto remove = qScopeGuard([huge] { QFile::remove(huge); });
    QCOMPARE(::truncate(QFile::encodeName(huge).constData(), off_t(3) << 30), 0);
    Image target;
    QCOMPARE(target.loadImage(path("blue.png")), int(Image::cLoadOk));
    RunningLoad load(target, huge);
    TARVIK_TRY_VERIFY(
        load.done(),
        QStringLiteral("%1 done, %2 failed").arg(load.success->count()).arg(load.failed->count()));
    QCOMPARE(load.failed->count(), 1);
    QCOMPARE(load.failed->first().at(0).toString(),
             QStringLiteral("the measurement file cannot be read: the file is larger than any measurement file "
                            "(more than 512 MB)"));
    QCOMPARE(target.pixels().getWidth(), 3u);
}

void TestLoadImageWorker::cancelDuringLoadHandsNothingOver()
{
    Image target;
    QCOMPARE(target.loadImage(path("blue.png")), int(Image::cLoadOk));
    RunningLoad load(target, path("red.png"), false);
    // The first progress report comes from the running job: a cancel from then on counts.
    QObject::connect(load.worker, &Qv_Tarvik_LoadImageWorker::progress, load.worker,
                     [&load](double) { load.worker->requestCancel(); }, Qt::DirectConnection);
    load.thread->start();
    TARVIK_TRY_VERIFY(
        load.done(),
        QStringLiteral("%1 done, %2 failed").arg(load.success->count()).arg(load.failed->count()));
    QCOMPARE(load.success->count(), 0);
    // A cancelled load is no failure: nothing to tell the user.
    QCOMPARE(load.failed->count(), 0);
    QCOMPARE(load.lastProgress(), 0.0);
    QCOMPARE(target.pixels().getWidth(), 3u);
}

void TestLoadImageWorker::cancelBeforeStartIsForgotten()
{
    Image target;
    RunningLoad load(target, path("red.png"), false);
    load.worker->requestCancel();
    load.thread->start();
    TARVIK_TRY_VERIFY(
        load.done(),
        QStringLiteral("%1 done, %2 failed").arg(load.success->count()).arg(load.failed->count()));
    QCOMPARE(load.success->count(), 1);
    QCOMPARE(target.pixels().getWidth(), 6u);
}

void TestLoadImageWorker::chartFileBecomesChartImage()
{
    QVERIFY(writeFile(path("target.cie"), rgbChart()));
    const QString chartImage = Qv_Tarvik_ApplicationPaths::imagesDirPath() + "/target.tif";
    QFile::remove(chartImage);
    Image target;
    RunningLoad load(target, path("target.cie"));
    TARVIK_TRY_VERIFY(
        load.done(),
        QStringLiteral("%1 done, %2 failed").arg(load.success->count()).arg(load.failed->count()));
    QCOMPARE(load.success->count(), 1);
    // The folders are made on first use, with their missing parents.
    QVERIFY(QFile::exists(chartImage));
    // Four 25-pixel patches with their border: a picture, not the text file.
    QCOMPARE(target.pixels().getChannels(), quint16(3));
    QVERIFY(target.pixels().getWidth() >= 25u * 2);

    // Made again over a picture of its name, reached through a link: the link stays and the
    // picture keeps its permission bits.
    const QString real = path("real-target.tif");
    QVERIFY(QFile::rename(chartImage, real));
    QVERIFY(QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    QVERIFY(QFile::link(real, chartImage));
    Image again;
    RunningLoad reload(again, path("target.cie"));
    TARVIK_TRY_VERIFY(
        reload.done(),
        QStringLiteral("%1 done, %2 failed").arg(reload.success->count()).arg(reload.failed->count()));
    QCOMPARE(reload.success->count(), 1);
    QVERIFY(QFileInfo(chartImage).isSymLink());
    // Owner, group and others (the "user" flags repeat the owner's for the running user).
    QCOMPARE(QFile::permissions(real) & QFile::Permissions(0x7077), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    QCOMPARE(again.pixels().getWidth(), target.pixels().getWidth());
    QFile::remove(chartImage);
}

void TestLoadImageWorker::measurementFilesAreKnownByContent_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    // A measurement file as another profiling tool writes it: its own identifier, then keywords.
    const QByteArray ti3 = "CTI3\n\nORIGINATOR \"tests\"\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\n"
                           "SAMPLE_ID RGB_R RGB_G RGB_B\nEND_DATA_FORMAT\nNUMBER_OF_SETS 3\nBEGIN_DATA\n"
                           "1 100 0 0\n2 0 100 0\n3 0 0 100\nEND_DATA\n";
    QTest::newRow("ti3") << "measured.ti3" << ti3;
    QTest::newRow("ti1") << "measured.ti1" << ti3;
    QTest::newRow("it8") << "measured.it8" << rgbChart();
    QTest::newRow("cgats") << "measured.cgats" << rgbChart();
    QTest::newRow("no suffix") << "measured" << rgbChart();
}

void TestLoadImageWorker::measurementFilesAreKnownByContent()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QVERIFY(writeFile(path(file), content));
    const QString chartImage = Qv_Tarvik_ApplicationPaths::imagesDirPath() + "/measured.tif";
    QFile::remove(chartImage);
    Image target;
    RunningLoad load(target, path(file));
    TARVIK_TRY_VERIFY(
        load.done(),
        QStringLiteral("%1 done, %2 failed").arg(load.success->count()).arg(load.failed->count()));
    QCOMPARE(load.failed->count(), 0);
    QCOMPARE(load.success->count(), 1);
    QVERIFY(QFile::exists(chartImage));
    // Patches of 25 pixels with their border: a chart picture, not the text.
    QCOMPARE(target.pixels().getChannels(), quint16(3));
    QVERIFY(target.pixels().getWidth() >= 25u * 2);
    QFile::remove(chartImage);
    QFile::remove(path(file));
}

void TestLoadImageWorker::rawLoadWaitsForTheGate()
{
    // A file of an uncommon suffix (here a chart) waits while another decoder holds the gate, and goes on
    // once it is released, whoever released it.
    QVERIFY(writeFile(path("gate.txt"), rgbChart()));
    Qv_Tarvik_AccessLimiter* gate = Qv_Tarvik_Settings::instance()->dcrawAccessLimiter();
    QVERIFY(gate->requestAccess());
    Image target;
    RunningLoad load(target, path("gate.txt"));
    TARVIK_TRY_VERIFY(gate->waiting() == 1, "the load did not wait for the gate");
    QVERIFY(!load.done());
    gate->releaseAccess();
    TARVIK_TRY_VERIFY(
        load.done(),
        QStringLiteral("%1 done, %2 failed").arg(load.success->count()).arg(load.failed->count()));
    QCOMPARE(load.success->count(), 1);
    // The worker gave its place back.
    QVERIFY(gate->requestAccess());
    gate->releaseAccess();
}

void TestLoadImageWorker::gateAndReaderAreThoseOfTheFileRead_data()
{
    QTest::addColumn<QString>("kind");        // of the file loaded: "picture", "raw" or "chart"
    QTest::addColumn<QString>("renamedOver"); // the kind renamed over its name right after the first open
    QTest::addColumn<bool>("gated");          // the load waits for the raw gate
    QTest::addColumn<FileReader>("reader");
    QTest::addColumn<uint>("width");          // of the image loaded; 0: a chart picture, at least two patches wide
    QTest::newRow("picture, a raw renamed over it") << "picture" << "raw" << false << FileReader::ByFirstBytes << 6u;
    QTest::newRow("raw, a picture renamed over it") << "raw" << "picture" << true << FileReader::CameraRaw << 64u;
    QTest::newRow("chart, a picture renamed over it")
        << "chart" << "picture" << true << FileReader::MeasurementChart << 0u;
    QTest::newRow("picture, a chart renamed over it")
        << "picture" << "chart" << false << FileReader::ByFirstBytes << 6u;
}

// A stranger renames a file of another kind over the name right after the worker first opened
// it (a name without a suffix, so that only the first bytes say what the file is): the gate the
// load waits for, the image loaded and the reader handed over with it are all those of the file
// that was opened.
void TestLoadImageWorker::gateAndReaderAreThoseOfTheFileRead()
{
    QFETCH(QString, kind);
    QFETCH(QString, renamedOver);
    QFETCH(bool, gated);
    QFETCH(FileReader, reader);
    QFETCH(uint, width);
    auto write = [this](const QString& what, const QString& file) {
        if (what == QLatin1String("picture"))
            return writePng(file, 6, 4, qRgb(255, 0, 0));
        if (what == QLatin1String("raw"))
            return writeTestDng(file, 64, 48, false, 16, knownDngCamera());
        return writeFile(file, rgbChart());
    };
    const QString loaded = path(QStringLiteral("swapped")), stranger = path(QStringLiteral("stranger"));
    QVERIFY(write(kind, loaded));
    QVERIFY(write(renamedOver, stranger));
    const auto removed = qScopeGuard([&] {
        SwapAfterOpen::armed = false;
        QFile::remove(loaded);
        QFile::remove(stranger);
        QFile::remove(Qv_Tarvik_ApplicationPaths::imagesDirPath() + QStringLiteral("/swapped.tif"));
    });
    Qv_Tarvik_AccessLimiter* gate = Qv_Tarvik_Settings::instance()->dcrawAccessLimiter();
    QVERIFY(gate->requestAccess());
    auto released = qScopeGuard([gate] { gate->releaseAccess(); });
    SwapAfterOpen::arm(loaded, stranger);
    Image target;
    RunningLoad load(target, loaded);
    auto state = [&load] {
        return QStringLiteral("%1 done, %2 failed").arg(load.success->count()).arg(load.failed->count());
    };
    if (gated) {
        TARVIK_TRY_VERIFY(gate->waiting() == 1, "the load did not wait for the gate");
        QVERIFY(!load.done());
    } else {
        TARVIK_TRY_VERIFY(load.done(), "the load waited for the gate: " + state());
    }
    released.dismiss();
    gate->releaseAccess();
    TARVIK_TRY_VERIFY(load.done(), state());
    QVERIFY2(!QFile::exists(stranger), "the name was not renamed over: the worker never opened it");
    QVERIFY2(load.failed->isEmpty(),
             qPrintable(load.failed->isEmpty() ? QString() : load.failed->first().at(0).toString()));
    QCOMPARE(load.success->count(), 1);
    QCOMPARE(load.reader, reader);
    if (width)
        QCOMPARE(target.pixels().getWidth(), width);
    else
        QVERIFY2(target.pixels().getWidth() >= 25u * 2, qPrintable(QString::number(target.pixels().getWidth())));
}

void TestLoadImageWorker::programStopEndsALongLoad_data()
{
    QTest::addColumn<QString>("file");
    // Each load is caught in its middle: the raw decoder once it reports progress, the PDF
    // conversion once the stand-in Ghostscript (a minute long) has started.
    QTest::newRow("raw decode") << "long.dng";
    QTest::newRow("Ghostscript conversion") << "long.pdf";
}

void TestLoadImageWorker::programStopEndsALongLoad()
{
    QFETCH(QString, file);
    const bool pdf = file.endsWith(QLatin1String(".pdf"));
    const QString started = path("gs-started");
    const QString ended = path("gs-ended");
    QFile::remove(started);
    QFile::remove(ended);
    std::unique_ptr<StandInProgram> ghostscript;
    if (pdf) {
        // It leaves a mark when it ends by itself: a stop that waited for it would find the mark.
        ghostscript.reset(new StandInProgram(path("slowbin"), "gs",
                                             "touch '" + started.toUtf8() + "'\nsleep 60\ntouch '" + ended.toUtf8() + "'\n"));
        QVERIFY(ghostscript->ok());
        QVERIFY(writeFile(path(file), "%PDF-1.4\n"));
    } else {
        QVERIFY(writeTestDng(path(file), 600, 400));
    }

    Image target;
    QCOMPARE(target.loadImage(path("blue.png")), int(Image::cLoadOk));
    RunningLoad load(target, path(file), false);
    // The decoder is held at its first progress report until the stop is under way, so that
    // the load is surely still running when the program stops.
    std::atomic<bool> decoding{false};
    QObject::connect(
        load.worker, &Qv_Tarvik_LoadImageWorker::progress, load.worker,
        [&decoding](double fraction) {
            if (fraction <= 0.0 || decoding.exchange(true))
                return;
            QElapsedTimer held;
            held.start();
            while (!Qv_Tarvik_WorkerThreads::stopRequested() && held.elapsed() < workdeadline::ms(10000))
                QThread::msleep(5);
        },
        Qt::DirectConnection);
    Qv_Tarvik_WorkerThreads::track(load.thread);
    // A failed check below must not leave the load (and the minute-long stand-in) running.
    const auto stopAll = qScopeGuard([] { Qv_Tarvik_WorkerThreads::stopAll(); });
    load.thread->start();
    if (pdf)
        TARVIK_TRY_VERIFY(QFile::exists(started), "the stand-in Ghostscript did not start");
    else
        TARVIK_TRY_VERIFY(decoding.load(), "the raw decoder reported no progress");

    Qv_Tarvik_WorkerThreads::stopAll();
    ghostscript.reset();
    QVERIFY(load.thread->isFinished());
    // The stop ended the load, not its end: nothing was handed over, and the minute-long
    // Ghostscript was not waited for.
    QVERIFY2(!QFile::exists(ended), "the stop waited for the outside program");
    QCOMPARE(load.success->count(), 0);
    QCOMPARE(target.pixels().getWidth(), 3u);
    QCOMPARE(load.finished->count(), 1);
}

void TestLoadImageWorker::noRegularFileIsRefusedAtOnce_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("kind"); // "fifo", or "device" (a link to /dev/zero)
    QTest::newRow("FIFO named as a chart description") << "fifo.qtx" << "fifo";
    QTest::newRow("FIFO named as a measurement chart") << "fifo.txt" << "fifo";
    QTest::newRow("FIFO named as a picture") << "fifo.png" << "fifo";
    QTest::newRow("FIFO named as a camera raw") << "fifo.nef" << "fifo";
    QTest::newRow("device named as a chart description") << "zero.qtx" << "device";
}

// A FIFO or a device given as the image, whatever its name says it is, is refused at once with
// the reason, while another decoder holds the raw gate: it neither waits for a writer nor
// queues at the gate for a file that cannot be read.
void TestLoadImageWorker::noRegularFileIsRefusedAtOnce()
{
    QFETCH(QString, file);
    QFETCH(QString, kind);
    const QByteArray name = QFile::encodeName(path(file));
    QFile::remove(path(file));
    if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(name.constData(), 0600), 0);
    else
        QCOMPARE(::symlink("/dev/zero", name.constData()), 0);
    const auto removed = qScopeGuard([&] { QFile::remove(path(file)); });
    Qv_Tarvik_AccessLimiter* gate = Qv_Tarvik_Settings::instance()->dcrawAccessLimiter();
    QVERIFY(gate->requestAccess());
    auto released = qScopeGuard([gate] { gate->releaseAccess(); });
    Image target;
    RunningLoad load(target, path(file));
    const bool done = QTest::qWaitFor([&load] { return load.done(); }, workdeadline::ms(5000));
    if (!done) {
        // A load that went on to wait: the gate, then a writer that comes and goes, end it.
        released.dismiss();
        gate->releaseAccess();
        const int writer = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0)
            ::close(writer);
    }
    QVERIFY2(done, gate->waiting() ? "the load waited for the raw gate" : "the load waited for the file");
    QCOMPARE(load.success->count(), 0);
    QCOMPARE(load.failed->count(), 1);
    QCOMPARE(load.failed->first().at(0).toString(),
             QCoreApplication::translate("Image", "the file is not a regular file (a pipe, a device or a folder)"));
}

// A stranger renames another chart description over the name right after the worker opened it:
// the chart drawn is the one that was opened.
void TestLoadImageWorker::chartDescriptionRenamedOverIsNotRead()
{
    const QString checked = path(QStringLiteral("checked-chart.qtx")), other = path(QStringLiteral("other.qtx"));
    const QString picture = Qv_Tarvik_ApplicationPaths::imagesDirPath() + QStringLiteral("/checked-chart.tif");
    const auto removed = qScopeGuard([&] {
        SwapAfterOpen::armed = false;
        QFile::remove(checked);
        QFile::remove(other);
        QFile::remove(picture);
    });
    // The size of the chart picture drawn of a chart description; empty where none was drawn.
    auto drawn = [](const QString& chart) {
        Image target;
        RunningLoad load(target, chart);
        if (!QTest::qWaitFor([&load] { return load.done(); }, workdeadline::ms()) || load.success->count() != 1)
            return QSize();
        return QSize(int(target.pixels().getWidth()), int(target.pixels().getHeight()));
    };
    QVERIFY(writeFile(checked, chartDescription(2)));
    const QSize checkedSize = drawn(checked);
    QVERIFY(writeFile(checked, chartDescription(12)));
    const QSize otherSize = drawn(checked);
    QVERIFY2(!checkedSize.isEmpty() && !otherSize.isEmpty() && otherSize != checkedSize,
             qPrintable(QStringLiteral("%1 × %2 and %3 × %4 pixels")
                            .arg(checkedSize.width())
                            .arg(checkedSize.height())
                            .arg(otherSize.width())
                            .arg(otherSize.height())));

    QVERIFY(writeFile(checked, chartDescription(2)));
    QVERIFY(writeFile(other, chartDescription(12)));
    SwapAfterOpen::arm(checked, other);
    Image target;
    RunningLoad load(target, checked);
    TARVIK_TRY_VERIFY(load.done(), "the load did not end");
    QVERIFY2(!QFile::exists(other), "the name was not renamed over: the worker never opened it");
    QVERIFY2(load.failed->isEmpty(),
             qPrintable(load.failed->isEmpty() ? QString() : load.failed->first().at(0).toString()));
    QCOMPARE(load.success->count(), 1);
    QCOMPARE(QSize(int(target.pixels().getWidth()), int(target.pixels().getHeight())), checkedSize);
}

void TestLoadImageWorker::chartDescriptionSaysWhy_data()
{
    // Whatever stops a chart description, the load says it cannot be read, and why.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<qint64>("size"); // the file's size, beyond its content as a hole; 0 for the content's
    QTest::addColumn<qint64>("cutTo"); // bytes the file is cut to once its first bytes are read; -1 for none
    QTest::addColumn<QString>("why");
    QTest::newRow("too large") << chartDescription(1) << qint64(cMaxChartDescriptionBytes + 1) << qint64(-1)
                               << "the file is larger than a chart description can be (64 MB)";
    QTest::newRow("cut while it is read") << chartDescription(12) << qint64(0) << qint64(300)
                                          << "the file became shorter while it was read";
    QTest::newRow("text of another kind")
        << QByteArray("Dear reader,\nthis is a letter, not a chart.\n") << qint64(0) << qint64(-1)
        << "it holds no spectrum with its wavelengths: it is no chart description";
    QTest::newRow("records without wavelengths") << QByteArray("STD_NAME=X\r\nSTD_R=1 2 3\r\n") << qint64(0)
                                                 << qint64(-1)
                                                 << "it holds no spectrum with its wavelengths: it is no chart description";
    QTest::newRow("wavelengths beyond a spectrum")
        << QByteArray("STD_NAME=X\nSTD_REFLPOINTS=3\nSTD_REFLINTERVAL=2000000000\nSTD_REFLLOW=380\nSTD_R=1 2 3\n")
        << qint64(0) << qint64(-1) << "record 1 (X): its wavelengths run beyond what a spectrum can hold";
    // A record cut short, or holding a value that is no number, is named with the reason.
    QByteArray shortGrey = chartDescription(2) + "STD_NAME=grey\r\nSTD_R=";
    for (int i = 0; i < 20; ++i)
        shortGrey += "80,";
    QTest::newRow("a record cut short") << shortGrey + "\r\n" << qint64(0) << qint64(-1)
                                        << "record 3 (grey) holds 20 values where its REFLPOINTS gives 36";
    QByteArray wordGrey = chartDescription(1) + "STD_R=x80";
    for (int i = 1; i < 36; ++i)
        wordGrey += ",80";
    QTest::newRow("a record holding a word") << wordGrey + "\r\n" << qint64(0) << qint64(-1)
                                             << "record 2 (P0) holds \"x80\" as its value 1, which is no number";
    QTest::newRow("a record without a name") << QByteArray("STD_REFLPOINTS=3\nSTD_REFLINTERVAL=10\nSTD_REFLLOW=400\nSTD_R=1,2\n")
                                             << qint64(0) << qint64(-1)
                                             << "record 1 holds 2 values where its REFLPOINTS gives 3";
    // A record before the keys of its wavelengths, and a key that is no whole number, are named.
    QTest::newRow("a record before its keys")
        << "STD_NAME=early\r\nSTD_R=1,2,3\r\n" + chartDescription(2) << qint64(0) << qint64(-1)
        << "record 1 (early) comes before its REFLPOINTS, REFLLOW, REFLINTERVAL, so its wavelengths are unknown";
    QTest::newRow("a fractional interval")
        << QByteArray("[Header]\nSTD_REFLPOINTS=3\nSTD_REFLINTERVAL=10.5\nSTD_REFLLOW=400\nSTD_NAME=X\nSTD_R=1,2,3\n")
        << qint64(0) << qint64(-1) << "its STD_REFLINTERVAL on line 3 is \"10.5\", which is no whole number from 1 up";
    QTest::newRow("an interval of 0")
        << QByteArray("[Header]\nSTD_REFLPOINTS=3\nSTD_REFLINTERVAL=0.0\nSTD_REFLLOW=400\nSTD_NAME=X\nSTD_R=1,2,3\n")
        << qint64(0) << qint64(-1) << "its STD_REFLINTERVAL on line 3 is \"0.0\", a whole number outside 1 to 2147483647";
    // A record on wavelengths the measurement reader would refuse says why, as the reader would.
    QTest::newRow("a record of infrared alone")
        << QByteArray("STD_REFLPOINTS=3\nSTD_REFLINTERVAL=100\nSTD_REFLLOW=800\nSTD_NAME=X\nSTD_R=1,2,3\n") << qint64(0)
        << qint64(-1)
        << "record 1 (X): its 3 wavelengths from 800 to 1000 nm lie outside 360 to 780 nm, the wavelengths colour is "
           "weighed over";
    QTest::newRow("a record of a single point")
        << QByteArray("STD_REFLPOINTS=1\nSTD_REFLINTERVAL=10\nSTD_REFLLOW=500\nSTD_NAME=X\nSTD_R=1\n") << qint64(0)
        << qint64(-1) << "record 1 (X) has a single point (its REFLPOINTS), which is no spectrum";
    // The converted file holds a name column beside one per point, within the reader's 119.
    QByteArray wide = "STD_REFLPOINTS=119\nSTD_REFLINTERVAL=1\nSTD_REFLLOW=380\nSTD_NAME=white\nSTD_R=";
    for (int i = 0; i < 119; ++i)
        wide += "90 ";
    QTest::newRow("a record of 119 points") << wide + "\n" << qint64(0) << qint64(-1)
                                            << "record 1 (white) has 119 points (its REFLPOINTS), more than the 118 a "
                                               "record can have";
}

void TestLoadImageWorker::chartDescriptionSaysWhy()
{
    QFETCH(QByteArray, content);
    QFETCH(qint64, size);
    QFETCH(qint64, cutTo);
    QFETCH(QString, why);
    const QString file = path(QStringLiteral("refused-description.qtx"));
    const auto removed = qScopeGuard([&] {
        CutWhileRead::disarm();
        QFile::remove(file);
    });
    QVERIFY(writeFile(file, content));
    if (size > 0)
        QVERIFY(QFile::resize(file, size));
    if (cutTo >= 0)
        QVERIFY(CutWhileRead::arm(file, 16, cutTo));
    Image target;
    RunningLoad load(target, file);
    TARVIK_TRY_VERIFY(load.done(), "the load did not end");
    if (cutTo >= 0)
        QVERIFY2(CutWhileRead::cut, "the file was not cut: no read reached past its first bytes");
    QCOMPARE(load.success->count(), 0);
    QCOMPARE(load.failed->count(), 1);
    QCOMPARE(load.failed->first().at(0).toString(), QStringLiteral("the chart description cannot be read: ") + why);
    QCOMPARE(load.note, QStringLiteral("unset"));
}

void TestLoadImageWorker::chartNoteIsHandedOver_data()
{
    // A chart whose Lab its picture cannot hold is drawn at the picture's edge: the load says
    // which patches, with the furthest.
    QTest::addColumn<QByteArray>("chart");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("name"); // of the file loaded
    const QString measured = QStringLiteral("noted-chart.txt");
    const QByteArray head = "CGATS.17\nBEGIN_DATA_FORMAT\nSAMPLE_ID LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\nBEGIN_DATA\n";
    QTest::newRow("a red of a* 208.9") << head + "white 95.1 -0.5 2.1\nred 54.3 208.9 102.4\nEND_DATA\n"
                                       << "Picture clips Lab in 1 of 2 patches: red; furthest red, a* 208.9" << measured;
    QByteArray many = head + "white 95.1 -0.5 2.1\n";
    for (int i = 1; i <= 7; ++i)
        many += "P" + QByteArray::number(i) + " 50 0 " + QByteArray::number(-128 - i) + "\n";
    QTest::newRow("seven beyond: three named")
        << many + "END_DATA\n" << "Picture clips Lab in 7 of 8 patches: P1, P2, P3, …; furthest P7, b* -135.0" << measured;
    QTest::newRow("L* above 100") << head + "paper 100.4 0.1 -3\nEND_DATA\n"
                                  << "Picture clips Lab in 1 of 1 patches: paper; furthest paper, L* 100.4" << measured;
    QTest::newRow("every patch within") << head + "1 100 127.99 -128\n2 0 -128 127.99\nEND_DATA\n" << QString() << measured;
    QTest::newRow("RGB chart") << rgbChart() << QString() << measured;
    // A spectral chart's picture holds reflectance to 100 %; where the file's type does not say
    // the scale of its spectra, the note says how they were read.
    QByteArray spectral = "SAMPLE_ID";
    for (int wl = 400; wl <= 700; wl += 10)
        spectral += " SPEC_" + QByteArray::number(wl);
    auto chartOf = [&spectral](const QByteArray& sheet, const QVector<QByteArray>& lines) {
        QByteArray text = sheet + "\nBEGIN_DATA_FORMAT\n" + spectral + "\nEND_DATA_FORMAT\nBEGIN_DATA\n";
        for (const QByteArray& line : lines)
            text += line + "\n";
        return text + "END_DATA\n";
    };
    auto patch = [](const char* name, double value, double brightened) {
        QByteArray line = name;
        for (int wl = 400; wl <= 700; wl += 10)
            line += " " + QByteArray::number(wl >= 440 && wl <= 500 ? brightened : value, 'f', 3);
        return line;
    };
    QTest::newRow("a brightened paper")
        << chartOf("CGATS.17", {patch("ink", 20, 20), patch("paper", 92, 105)})
        << "Spectral values read as percent (some lie above 2); Picture clips reflectance in 1 of 2 patches: paper; "
           "furthest paper, 105.0 % at 440 nm"
        << measured;
    // Judged and named by one rule, the value as the tab shows it: read as 100.05, a reflectance
    // is held a hair below and shows as 100.0 %, within the picture; 100.06 shows as 100.1 %.
    QTest::newRow("a paper at 100.05 %")
        << chartOf("CGATS.17", {patch("ink", 20, 20), patch("paper", 92, 100.05)})
        << "Spectral values read as percent (some lie above 2)" << measured;
    QTest::newRow("a paper at 100.06 %")
        << chartOf("CGATS.17", {patch("ink", 20, 20), patch("paper", 92, 100.06)})
        << "Spectral values read as percent (some lie above 2); Picture clips reflectance in 1 of 2 patches: paper; "
           "furthest paper, 100.1 % at 440 nm"
        << measured;
    QTest::newRow("spectra in fractions")
        << chartOf("CGATS.17", {patch("ink", 0.2, 0.2), patch("paper", 0.92, 0.92)})
        << "Spectral values read as fractions of 1 (none lies above 2)" << measured;
    QTest::newRow("Argyll's target, a brightened paper")
        << chartOf("CTI3", {patch("black", 1.5, 1.5), patch("paper", 92, 105)})
        << "Picture clips reflectance in 1 of 2 patches: paper; furthest paper, 105.0 % at 440 nm" << measured;
    QTest::newRow("Argyll's target of blacks") << chartOf("CTI3", {patch("1", 1.5, 1.5), patch("2", 0.8, 0.8)})
                                               << QString() << measured;
    // Its spectra are in percent whatever its SPECTRAL_NORM says: no black read 100 times as bright.
    QTest::newRow("Argyll's target of blacks saying 1.0")
        << chartOf("CTI3\nKEYWORD \"SPECTRAL_NORM\"\nSPECTRAL_NORM \"1.0\"", {patch("1", 1.5, 1.5), patch("2", 0.8, 0.8)})
        << QString() << measured;
    // The program's own files read as they were written: a chart description of dark patches
    // (reflectance 0.6 to 2 %) is no guess and clips nothing; nor does a black at XYZ 0.
    QByteArray dark = "STD_REFLPOINTS=31\r\nSTD_REFLINTERVAL=10\r\nSTD_REFLLOW=400\r\n";
    for (const double value : {0.6, 1.0, 2.0}) {
        dark += "BAT_NAME=dark" + QByteArray::number(value) + "\r\nBAT_R=";
        for (int wl = 400; wl <= 700; wl += 10)
            dark += QByteArray::number(value) + " ";
        dark += "\r\n";
    }
    QTest::newRow("a chart description of dark patches") << dark << QString() << QStringLiteral("dark-chart.qtx");
    // Spectra that reach into the infrared, as instruments report them, are converted and read
    // back: what lies beyond the weighed range carries no weight, and no grid of them is refused.
    auto farRed = [](int points, int interval) {
        QByteArray text = "STD_REFLPOINTS=" + QByteArray::number(points) + "\r\nSTD_REFLINTERVAL="
                          + QByteArray::number(interval) + ".0\r\nSTD_REFLLOW=380\r\n";
        for (const char* name : {"paper", "ink"}) {
            text += QByteArray("BAT_NAME=") + name + "\r\nBAT_R=";
            for (int i = 0; i < points; ++i)
                text += QByteArray::number(name[0] == 'p' ? 88 + i % 5 : 12 + i % 7) + " ";
            text += "\r\n";
        }
        return text;
    };
    QTest::newRow("a chart description to 1000 nm at 10 nm") << farRed(63, 10) << QString()
                                                              << QStringLiteral("far-red-10.qtx");
    QTest::newRow("a chart description to 1580 nm at 20 nm") << farRed(61, 20) << QString()
                                                              << QStringLiteral("far-red-20.qtx");
    QTest::newRow("a black at XYZ 0")
        << QByteArray("CTI3\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\nSAMPLE_ID XYZ_X XYZ_Y XYZ_Z\nEND_DATA_FORMAT\n"
                      "NUMBER_OF_SETS 2\nBEGIN_DATA\n1 0 0 0\n2 96.42 100 82.49\nEND_DATA\n")
        << QString() << measured;
}

void TestLoadImageWorker::chartNoteIsHandedOver()
{
    QFETCH(QByteArray, chart);
    QFETCH(QString, note);
    QFETCH(QString, name);
    const QString file = path(name);
    QVERIFY(writeFile(file, chart));
    Image target;
    RunningLoad load(target, file);
    TARVIK_TRY_VERIFY(load.done(), "the load did not end");
    QVERIFY2(load.failed->isEmpty(), qPrintable(load.failed->isEmpty() ? QString() : load.failed->first().at(0).toString()));
    QCOMPARE(load.success->count(), 1);
    QCOMPARE(load.note, note);
}

QTEST_MAIN(TestLoadImageWorker)
#include "tst_loadimageworker.moc"
