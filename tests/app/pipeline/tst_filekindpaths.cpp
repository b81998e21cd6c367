#include "app/batch/Qv_Tarvik_HotfolderItem.h"
#include "app/batch/Qv_Tarvik_HotfolderWorker.h"
#include "app/collection/Qv_Tarvik_CollectionWindow.h"
#include "app/collection/Qv_Tarvik_ElidedLabel.h"
#include "app/collection/Qv_Tarvik_ImageMatcher.h"
#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "app/core/Qv_Tarvik_ImageParameter.h"
#include "app/densitometer/Qv_Tarvik_Densitometer.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"

#include "../../image/TestTiff.h"
#include "../FreshHome.h"
#include "../batch/HotfolderFolders.h"
#include "tests/support/LcmsProfiles.h"
#include "tests/support/TificcReference.h"
#include "tests/support/WorkDeadline.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <lcms2.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <memory>

static FreshHome freshHome;

using P = Qv_Tarvik_ImageParameter;

namespace {

constexpr int cSide = 8;

// A red patch, as the Lab of a print.
const double cRed[3] = {43.0, 62.0, 44.0};

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Grey of gamma 2.2 at D50.
QByteArray greyProfile()
{
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
    const QByteArray bytes = lcmsprofiles::toBytes(cmsCreateGrayProfile(cmsD50_xyY(), curve));
    cmsFreeToneCurve(curve);
    return bytes;
}

// A cSide × cSide TIFF whose every pixel holds the same samples.
bool writeTiff(const QString& path, quint16 photometric, quint16 bits, const QVector<double>& samples,
               const QByteArray& icc, const QVector<quint16>& extra = {})
{
    TestTiff t;
    t.width = t.height = t.rowsPerStrip = cSide;
    t.spp = quint16(samples.size());
    t.bps = bits;
    t.photometric = photometric;
    t.icc = icc;
    t.extraSamples = extra;
    const int count = cSide * cSide * samples.size();
    t.pixels.resize(count * bits / 8);
    for (int i = 0; i < count; ++i) {
        const double v = samples[i % samples.size()];
        if (bits == 8)
            t.pixels[i] = char(qRound(v) & 0xFF);
        else
            reinterpret_cast<quint16*>(t.pixels.data())[i] = quint16(qRound(v) & 0xFFFF);
    }
    return t.write(path);
}

// Little CMS alone: the first pixel's values, read as `format` through `from` (Lab D50 where
// empty), into the CMYK profile at relative colorimetric intent, on the 8-bit scale.
QVector<double> lcmsCmyk(const QByteArray& from, cmsUInt32Number format, const QVector<double>& in,
                         const QString& cmykPath)
{
    cmsHPROFILE source = from.isEmpty() ? cmsCreateLab4Profile(nullptr)
                                        : cmsOpenProfileFromMem(from.constData(), cmsUInt32Number(from.size()));
    cmsHPROFILE cmyk = cmsOpenProfileFromFile(QFile::encodeName(cmykPath).constData(), "r");
    cmsHTRANSFORM t = source && cmyk ? cmsCreateTransform(source, format, cmyk, TYPE_CMYK_DBL,
                                                          INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE)
                                     : nullptr;
    double out[4] = {-1, -1, -1, -1};
    if (t)
        cmsDoTransform(t, in.constData(), out, 1);
    cmsDeleteTransform(t);
    cmsCloseProfile(cmyk);
    cmsCloseProfile(source);
    // Little CMS's ink is 0..100.
    return {out[0] * 2.55, out[1] * 2.55, out[2] * 2.55, out[3] * 2.55};
}

// The first pixel of an 8-bit CMYK TIFF.
QVector<double> firstCmyk(const QString& path)
{
    const QByteArray samples = tificcreference::samples(path);
    if (samples.size() < 4)
        return {};
    return {double(uchar(samples[0])), double(uchar(samples[1])), double(uchar(samples[2])),
            double(uchar(samples[3]))};
}

// Empty when each value lies within tolerance of its expected one; else both, for the message.
QString outside(const QVector<double>& got, const QVector<double>& expected, double tolerance)
{
    bool off = got.size() != expected.size();
    for (int i = 0; !off && i < got.size(); ++i)
        off = !(std::abs(got[i] - expected[i]) <= tolerance);
    if (!off)
        return QString();
    auto text = [](const QVector<double>& v) {
        QStringList parts;
        for (double x : v)
            parts << QString::number(x, 'f', 1);
        return parts.join(' ');
    };
    return QStringLiteral("got %1, expected %2").arg(text(got), text(expected));
}

// Opens path in the window's first tab; true once the tab shows it.
bool shownInTab(Qv_Tarvik_CollectionWindow& window, const QString& path, int timeoutMs = 30000)
{
    window.catchAddTab(path, true);
    // A refused tab closes.
    QPointer<Qv_Tarvik_ImageMatcher> tab = window.imageTab(0);
    (void)QTest::qWaitFor([tab] { return !tab || !tab->shownImagePath().isEmpty() || tab->isRefused(); },
                          workdeadline::ms(timeoutMs));
    return tab && !tab->shownImagePath().isEmpty();
}

} // namespace

class TestFileKindPaths : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void eachKindReadAlikeOnEveryPath_data();
    void eachKindReadAlikeOnEveryPath();
    void rawWithoutCameraProfileThroughHotFolder();

private:
    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }
};

void TestFileKindPaths::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(QFile::exists(lcmsprofiles::ghostscriptCmykPath()), "the CMYK profile of libgs-common is missing");
}

void TestFileKindPaths::eachKindReadAlikeOnEveryPath_data()
{
    QTest::addColumn<int>("photometric");
    QTest::addColumn<int>("bits");
    QTest::addColumn<QVector<double>>("stored");  // the samples as the file stores them
    QTest::addColumn<QByteArray>("icc");           // embedded
    QTest::addColumn<QVector<quint16>>("extra");   // extra samples
    QTest::addColumn<int>("space");                // what the tab takes the pixels for
    QTest::addColumn<QVector<double>>("read");     // the first pixel as Little CMS is handed it
    QTest::addColumn<QByteArray>("through");       // the profile Little CMS reads it through; empty: Lab
    QTest::addColumn<QString>("refused");          // what the hot folder says of it; empty: converted

    const QVector<double> red(cRed, cRed + 3);
    const int lab = int(Qv_ColorProfileIF::csLab);
    // CIELab stores L* on 0..255 (0..65535) and a*, b* as signed numbers; ICCLab offsets them.
    QTest::newRow("CIELab, 8-bit") << int(PHOTOMETRIC_CIELAB) << 8
                                   << QVector<double>{43 * 2.55, 62, 44} << QByteArray() << QVector<quint16>()
                                   << lab << QVector<double>{110 / 2.55, 62, 44} << QByteArray() << QString();
    QTest::newRow("CIELab, 16-bit") << int(PHOTOMETRIC_CIELAB) << 16
                                    << QVector<double>{43 * 655.35, 62 * 256, 44 * 256} << QByteArray()
                                    << QVector<quint16>() << lab << red << QByteArray() << QString();
    QTest::newRow("ICCLab, 8-bit") << int(PHOTOMETRIC_ICCLAB) << 8 << QVector<double>{43 * 2.55, 62 + 128, 44 + 128}
                                   << QByteArray() << QVector<quint16>() << lab
                                   << QVector<double>{110 / 2.55, 62, 44} << QByteArray() << QString();
    // Alpha is no colour: the grey channel alone, through the file's grey profile.
    const QByteArray grey = greyProfile();
    QTest::newRow("grey and alpha, grey profile")
        << int(PHOTOMETRIC_MINISBLACK) << 8 << QVector<double>{150, 255} << grey
        << QVector<quint16>{EXTRASAMPLE_UNASSALPHA} << int(Qv_ColorProfileIF::csGRAY) << QVector<double>{150 / 255.0}
        << grey << QString();
    // A profile for four inks says nothing of three channels: the tab draws them through the
    // default it assumes and says why; the hot folder gives the same reason.
    const QByteArray assumed = fileBytes(Qv_Tarvik_ApplicationPaths::assumedProfilePath(Qv_ColorProfileIF::csRGB));
    QTest::newRow("RGB with a CMYK profile")
        << int(PHOTOMETRIC_RGB) << 8 << QVector<double>{200, 40, 40}
        << fileBytes(lcmsprofiles::ghostscriptCmykPath()) << QVector<quint16>() << int(Qv_ColorProfileIF::csRGB)
        << QVector<double>{200 / 255.0, 40 / 255.0, 40 / 255.0} << assumed
        << "the embedded profile is for another number of colour channels than the image has";
}

// One file, four paths: the image tab takes its pixels as what they are, and its export, the
// densitometer and a hot folder (made from the collection, and one for pictures that takes
// every file's own) convert them into CMYK as Little CMS does; a file the hot folder cannot
// read fails with the reason the tab shows.
void TestFileKindPaths::eachKindReadAlikeOnEveryPath()
{
    QFETCH(int, photometric);
    QFETCH(int, bits);
    QFETCH(QVector<double>, stored);
    QFETCH(QByteArray, icc);
    QFETCH(QVector<quint16>, extra);
    QFETCH(int, space);
    QFETCH(QVector<double>, read);
    QFETCH(QByteArray, through);
    QFETCH(QString, refused);
    const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression("[^A-Za-z0-9]"), "_");
    const QString file = path(name + ".tif");
    QVERIFY(writeTiff(file, quint16(photometric), quint16(bits), stored, icc, extra));
    const QString cmykPath = lcmsprofiles::ghostscriptCmykPath();
    const cmsUInt32Number format = through.isEmpty() ? TYPE_Lab_DBL
                                   : space == int(Qv_ColorProfileIF::csGRAY) ? TYPE_GRAY_DBL
                                                                             : TYPE_RGB_DBL;
    // Little CMS's float formats take device values on 0..1.
    const QVector<double> expected = lcmsCmyk(through, format, read, cmykPath);
    QVERIFY2(expected[0] >= 0, "Little CMS made no transform for the reference");

    // The tab.
    Qv_Tarvik_CollectionWindow window;
    window.resize(1000, 700);
    window.show();
    QVERIFY2(shownInTab(window, file), qPrintable("the tab did not show " + file));
    Qv_Tarvik_ImageMatcher* tab = window.imageTab(0);
    QCOMPARE(int(tab->imageColorSpace()), space);
    if (!refused.isEmpty()) {
        const QString shown = tab->findChild<Qv_Tarvik_ElidedLabel*>("stxEmbeddedProfile")->fullText();
        QVERIFY2(shown.contains(refused), qPrintable(shown));
    }
    P p = window.imageParameter();
    p.setUseWorkProfile(false);
    p.setUseOutputProfile(true);
    p.setOutputType(P::outputTypeCMYKPrinter);
    p.setOutputProfilePath(cmykPath);
    p.setOutputRenderIntent(1);
    p.setWantBitDepth(8);
    window.setImageParameter(p);
    TARVIK_TRY_COMPARE_WITHIN(tab->imageParameter().outputProfilePath(), cmykPath, 10000);

    // The densitometer, handed the pixel as the tab hands it on.
    QVector<double> readout;
    connect(&window.densitometer(), &Qv_Tarvik_Densitometer::imagePixel, this,
            [&readout](QPoint, int, QVector<double>, Qv_ColorimetryIF::LabColor, int, Qv_ColorimetryIF::rgbColor,
                       Qv_ColorimetryIF::LabColor, int, QVector<double> out, Qv_ColorimetryIF::LabColor) {
                readout = out;
            });
    const QPoint at(1, 1);
    window.densitometer().setImagePixel(at, int(tab->imageColorSpace()), tab->rawPixelAtImagePos(at),
                                        tab->whiteBalance());
    for (double& v : readout)
        v *= 255.0;
    QString off = outside(readout, expected, 1.0);
    QVERIFY2(off.isEmpty(), qPrintable("densitometer: " + off));

    // The tab's export.
    const QString exported = path(name + " exported.tif");
    tab->startExportWorker(exported);
    TARVIK_TRY_VERIFY(!tab->isExporting(), "the export of " + name + " is still running");
    off = outside(firstCmyk(exported), expected, 1.0);
    QVERIFY2(off.isEmpty(), qPrintable("export: " + off));

    // Hot folders: one made from the collection, one for pictures with every file's own profile.
    P pictures;
    pictures.setUseWorkProfile(false);
    pictures.setUseOutputProfile(true);
    pictures.setOutputType(P::outputTypeCMYKPrinter);
    pictures.setOutputProfilePath(cmykPath);
    pictures.setOutputRenderIntent(1);
    pictures.setWantBitDepth(8);
    const std::pair<const char*, P> folders[] = {{"made from the collection", window.imageParameter()},
                                                 {"for pictures", pictures}};
    for (const auto& [which, setUp] : folders) {
        // A set-up that puts its own profile in place of the file's has no reason to refuse it.
        const bool refuses = !refused.isEmpty() && setUp.imageType() == P::imageTypeDefault;
        Folders f;
        Qv_Tarvik_HotfolderWorker worker(setUp, f.input, f.processed, f.done, f.error);
        const QString result = f.processed + "/" + name + ".tif";
        const bool converted = worker.processImage(file, result);
        if (refuses) {
            QVERIFY2(!converted, which);
            QVERIFY2(worker.lastReason().contains(refused), qPrintable(QString(which) + ": " + worker.lastReason()));
            continue;
        }
        QVERIFY2(converted, qPrintable(QString(which) + ": " + worker.lastReason()));
        off = outside(firstCmyk(result), expected, 1.0);
        QVERIFY2(off.isEmpty(), qPrintable(QString("hot folder %1: %2").arg(which, off)));
    }
}

// A collection of raws that no camera profile matches draws them through the camera's standard
// matrix; a hot folder made from it converts them through the same matrix, names it on its
// panel, and gives the bytes the tab's export gives.
void TestFileKindPaths::rawWithoutCameraProfileThroughHotFolder()
{
    const QString raw = QStringLiteral("/usr/share/doc/rawtran/IMG_5952.CR2");
    if (!QFile::exists(raw))
        QSKIP("the Canon EOS 30D raw of rawtran-doc is not installed");
    Qv_Tarvik_CollectionWindow window;
    window.resize(1000, 700);
    window.show();
    QVERIFY2(shownInTab(window, raw, 240000), "the raw was not shown");
    Qv_Tarvik_ImageMatcher* tab = window.imageTab(0);
    QCOMPARE(window.imageParameter().imageType(), int(P::imageTypeDCP));
    QVERIFY(window.imageParameter().imageProfilePath().isEmpty());
    QVERIFY(tab->cameraMatrixProfile());
    TARVIK_TRY_COMPARE_WITHIN(window.findChild<Qv_Tarvik_ElidedLabel*>("lblImageProfile")->fullText(),
                              QStringLiteral("Canon EOS 30D: no camera profile found; drawn through the camera's "
                                             "standard matrix"),
                              10000);
    TARVIK_TRY_VERIFY_WITHIN(!tab->isLoading(), "the raw's load is still running", 60000);

    const QString exported = path("raw exported.tif");
    tab->startExportWorker(exported);
    TARVIK_TRY_VERIFY_WITHIN(!tab->isExporting(), "the export of the raw is still running", 240000);
    const QByteArray fromTab = tificcreference::samples(exported);
    QVERIFY2(!fromTab.isEmpty(), "the export wrote no image");

    Folders f;
    Qv_Tarvik_HotfolderItem item(window.imageParameter(), f.input, f.processed, f.done, f.error, "raws");
    QVERIFY2(item.kindText().contains(QStringLiteral("standard matrix")), qPrintable(item.kindText()));
    Qv_Tarvik_HotfolderWorker worker(window.imageParameter(), f.input, f.processed, f.done, f.error);
    const QString result = f.processed + "/IMG_5952.tif";
    QVERIFY2(worker.processImage(raw, result), qPrintable(worker.lastReason()));
    const QByteArray fromHotFolder = tificcreference::samples(result);
    QCOMPARE(fromHotFolder.size(), fromTab.size());
    int differing = 0;
    for (int i = 0; i < fromTab.size(); ++i)
        differing += fromTab[i] != fromHotFolder[i];
    QVERIFY2(differing == 0, qPrintable(QStringLiteral("%1 bytes of %2 differ").arg(differing).arg(fromTab.size())));
}

QTEST_MAIN(TestFileKindPaths)
#include "tst_filekindpaths.moc"
