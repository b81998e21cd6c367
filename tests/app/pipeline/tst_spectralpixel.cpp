#include "../FreshHome.h"
#include "app/batch/Qv_Tarvik_HotfolderWorker.h"
#include "app/collection/Qv_Tarvik_ResultWorker.h"
#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "app/core/Qv_Tarvik_ImageParameter.h"
#include "app/core/Qv_Tarvik_Settings.h"
#include "app/densitometer/Qv_Tarvik_Densitometer.h"
#include "app/densitometer/Qv_Tarvik_ExportWorker.h"
#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "image/core/RawImage.h"
#include "tests/support/ColordSpectra.h"
#include "tests/support/TiffLabPixel.h"
#include "tests/support/WithdrawnRights.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <lcms2.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

static FreshHome freshHome;

using C = Qv_ColorimetryIF;
using P = Qv_Tarvik_ImageParameter;
using Profile = std::unique_ptr<Qv_ColorProfileIF>;

namespace {

// The spectral images of the tests: every pixel the same reflectance spectrum of 16-bit words,
// flat (half or all of full reflectance) or rising from 20 % at 400 nm to 80 % at 700 nm.
enum class Reflector { Half, White, Ramp };

quint16 wordOf(Reflector r, int channel, int channels)
{
    switch (r) {
    case Reflector::Half: return 32768;
    case Reflector::White: return 65535;
    case Reflector::Ramp: break;
    }
    const double fraction = channels > 1 ? double(channel) / (channels - 1) : 0.0;
    return quint16(std::lround((0.2 + 0.6 * fraction) * 65535.0));
}

RawImage spectralImage(Reflector r, int channels)
{
    RawImage image;
    image.allocate(2, 2, ushort(channels), 16);
    for (unsigned y = 0; y < 2; ++y)
        for (int i = 0; i < 2 * channels; ++i)
            image.getRow16(y)[i] = wordOf(r, i % channels, channels);
    return image;
}

// XYZ (Y = 100) of the reflector of n channels, straight from colord-data's CIE tables at 5 nm
// over 360..780 nm: the reflectance linear between its bands and held at its end values beyond
// them, k = 100 / Σ S ȳ. Relative: taken to the D50 white as its own light's white goes there.
cmsCIEXYZ reflectorXYZ(Reflector reflector, int channels, const std::vector<double>& light, int observer, bool relative)
{
    int cmfStart = 0;
    const auto cmf = colordRows(observer == 1 ? "/usr/share/colord/cmf/CIE1964-10deg-XYZ.cmf"
                                              : "/usr/share/colord/cmf/CIE1931-2deg-XYZ.cmf",
                                &cmfStart);
    if (cmf.size() != 3 || cmfStart != 360 || light.size() != 85)
        return {0, 0, 0};
    const double step = 300.0 / (channels - 1);
    double sum[3] = {0, 0, 0}, white[3] = {0, 0, 0}, norm = 0.0;
    for (int i = 0; i < 85; ++i) {
        const int nm = 360 + 5 * i;
        const double at = std::min(std::max((nm - 400) / step, 0.0), double(channels - 1));
        const int k = std::min(int(at), channels - 2);
        const double r = (wordOf(reflector, k, channels) * (k + 1 - at) +
                          wordOf(reflector, k + 1, channels) * (at - k)) / 65535.0;
        for (int c = 0; c < 3; ++c) {
            sum[c] += r * light[size_t(i)] * cmf[size_t(c)][size_t(i)];
            white[c] += light[size_t(i)] * cmf[size_t(c)][size_t(i)];
        }
        norm += light[size_t(i)] * cmf[1][size_t(i)];
    }
    cmsCIEXYZ xyz{sum[0] * 100.0 / norm, sum[1] * 100.0 / norm, sum[2] * 100.0 / norm};
    if (relative) {
        xyz.X *= 96.42 / (white[0] * 100.0 / norm);
        xyz.Z *= 82.49 / (white[2] * 100.0 / norm);
    }
    return xyz;
}

// A table light at 5 nm over 360..780 nm: E is flat by its definition, the others are
// colord-data's.
std::vector<double> tableLight(int illuminant)
{
    return illuminant == int(Qv_ColorimetryIF::illuminantE) ? std::vector<double>(85, 1.0) : colordLight("D65");
}

// Lab (D50) of XYZ on the Y = 100 scale, by Little CMS.
cmsCIELab labOf(const cmsCIEXYZ& xyz100)
{
    const cmsCIEXYZ xyz{xyz100.X / 100.0, xyz100.Y / 100.0, xyz100.Z / 100.0};
    cmsCIELab lab;
    cmsXYZ2Lab(cmsD50_XYZ(), &lab, &xyz);
    return lab;
}

// XYZ (Y = 100) on an sRGB monitor, by Little CMS's float transform, in 8-bit steps.
QRgb onSRGB(const cmsCIEXYZ& xyz100, int intent)
{
    cmsHPROFILE xyzProfile = cmsCreateXYZProfile();
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM t = cmsCreateTransform(xyzProfile, TYPE_XYZ_DBL, srgb, TYPE_RGB_DBL, cmsUInt32Number(intent), 0);
    const cmsCIEXYZ xyz{xyz100.X / 100.0, xyz100.Y / 100.0, xyz100.Z / 100.0};
    double rgb[3] = {0, 0, 0};
    if (t) {
        cmsDoTransform(t, &xyz, rgb, 1);
        cmsDeleteTransform(t);
    }
    cmsCloseProfile(srgb);
    cmsCloseProfile(xyzProfile);
    auto byte = [](double v) { return int(std::lround(std::min(1.0, std::max(0.0, v)) * 255.0)); };
    return qRgb(byte(rgb[0]), byte(rgb[1]), byte(rgb[2]));
}

QByteArray text(double L, double a, double b)
{
    return QByteArray::number(L, 'f', 3) + ", " + QByteArray::number(a, 'f', 3) + ", " + QByteArray::number(b, 'f', 3);
}

} // namespace

// A spectral pixel has one colour wherever it is read: on the screen (the result worker), in
// the densitometer, in an exported file and in a hot folder's result, under the image's light,
// a table entry or a light file, and the observer of the image's set-up. Each reading goes its
// own way from that colour (the screen through the monitor profile, the densitometer and the
// files as CIELab), so each is held to the XYZ of the reflector: a flat one times the white of
// CIE 15's tables, a ramp weighted here from colord-data's CIE tables. Under a light file the
// colour is seen relative to the light's own white, so a perfect white reads Lab (100, 0, 0).
class TestSpectralPixel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void screenDensitometerExportAndHotFolderAgree_data();
    void screenDensitometerExportAndHotFolderAgree();
    void lightFileThatCannotServe_data();
    void lightFileThatCannotServe();

private:
    QTemporaryDir dir;
    Profile srgb;
};

void TestSpectralPixel::initTestCase()
{
    QVERIFY(dir.isValid());
    srgb.reset(Qv_ColorProfileIF::createSRGBProfile());
    Profile lab(Qv_ColorProfileIF::createLabProfile());
    QVERIFY(srgb && lab && lab->save(dir.filePath("lab.icc")));
    Qv_Tarvik_Settings::instance()->setDefaultLabProfilePath(dir.filePath("lab.icc"));
    // The light files: CIE A at 5 nm, in the illuminant folder.
    const std::vector<double> a = colordLight("A"), d65 = colordLight("D65");
    QCOMPARE(a.size(), size_t(85));
    QCOMPARE(d65.size(), size_t(85));
    QByteArray names;
    for (size_t i = 0; i < a.size(); ++i)
        names += " nm" + QByteArray::number(360 + 5 * int(i));
    auto lightText = [&names](const std::vector<double>& light) {
        QByteArray values;
        for (const double v : light)
            values += ' ' + QByteArray::number(v * 100.0, 'f', 4);
        return "BEGIN_DATA_FORMAT\n" + names + "\nEND_DATA_FORMAT\nBEGIN_DATA\n" + values + "\nEND_DATA\n";
    };
    const QString folder = Qv_Tarvik_ApplicationPaths::illuminantsDirPath();
    QVERIFY(QDir().mkpath(folder));
    auto put = [&folder](const char* name, const QByteArray& text) {
        QFile file(folder + QLatin1String(name));
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    };
    QVERIFY(put("/Lamp A.txt", lightText(a)));
    QVERIFY(put("/Lamp locked.txt", lightText(a)));
    // The same light beside an older copy of another light (D65), whose name comes first; and
    // a light there only as an editor's backup.
    QVERIFY(put("/Lamp B.txt", lightText(a)));
    QVERIFY(put("/Lamp B.bak", lightText(d65)));
    QVERIFY(put("/Lamp C.txt~", lightText(a)));
    // Two files of one light's name, their suffixes differing in case: neither is the light.
    QVERIFY(put("/Lamp twin.txt", lightText(a)));
    QVERIFY(put("/Lamp twin.TXT", lightText(d65)));
    // A light file that claims three gigabytes (sparse: it takes no disk).
    QVERIFY(put("/Lamp huge.txt", lightText(a)));
    QCOMPARE(::truncate(QFile::encodeName(folder + QStringLiteral("/Lamp huge.txt")).constData(), off_t(3) << 30), 0);
    // The same light, its file cut short before its data block ends.
    const QByteArray whole = lightText(a);
    QVERIFY(put("/Lamp cut.txt", whole.left(whole.indexOf("END_DATA\n", whole.indexOf("BEGIN_DATA\n")))));
}

void TestSpectralPixel::screenDensitometerExportAndHotFolderAgree_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("illuminant");
    QTest::addColumn<QString>("lightFile"); // the image's light named by its file, or empty
    QTest::addColumn<int>("observer");      // the set-up's observer
    QTest::addColumn<int>("reflector");
    QTest::addColumn<bool>("weighable");
    // A flat reflector's: the white of the light and observer, Y = 100; 0 where the reflector is
    // weighed here.
    QTest::addColumn<double>("whiteX");
    QTest::addColumn<double>("whiteZ");
    const int half = int(Reflector::Half), white = int(Reflector::White), ramp = int(Reflector::Ramp);
    const QString none, lamp = QStringLiteral("Lamp A");
    QTest::newRow("D65, 10 degrees, 10 nm") << 31 << int(C::illuminantD65) << none << 1 << half << true << 94.811
                                            << 107.304;
    QTest::newRow("D50, 2 degrees, 20 nm") << 16 << int(C::illuminantD50) << none << 0 << half << true << 96.422
                                           << 82.521;
    QTest::newRow("A, 2 degrees, 5 nm") << 61 << int(C::illuminantA) << none << 0 << half << true << 109.850 << 35.585;
    QTest::newRow("A, 10 degrees, perfect white") << 31 << int(C::illuminantA) << none << 1 << white << true
                                                  << 111.144 << 35.200;
    // A ramp, weighted here: the set-up's observer reaches every path.
    QTest::newRow("D65, 2 degrees, ramp") << 31 << int(C::illuminantD65) << none << 0 << ramp << true << 0.0 << 0.0;
    QTest::newRow("D65, 10 degrees, ramp") << 31 << int(C::illuminantD65) << none << 1 << ramp << true << 0.0 << 0.0;
    // The equal-energy light, offered beside the others, weighed as itself: a flat reflector takes
    // its colour (not D50's grey), under each observer.
    QTest::newRow("E, 2 degrees, ramp") << 31 << int(C::illuminantE) << none << 0 << ramp << true << 0.0 << 0.0;
    QTest::newRow("E, 10 degrees, ramp") << 31 << int(C::illuminantE) << none << 1 << ramp << true << 0.0 << 0.0;
    QTest::newRow("E, 2 degrees, half") << 31 << int(C::illuminantE) << none << 0 << half << true << 0.0 << 0.0;
    QTest::newRow("E, 10 degrees, 20 nm, perfect white") << 16 << int(C::illuminantE) << none << 1 << white << true
                                                         << 0.0 << 0.0;
    // An observer the tables do not hold: D50 and 2 degrees, as for a light without a table.
    QTest::newRow("observer out of the tables") << 31 << int(C::illuminantD65) << none << 2 << half << true
                                                        << 96.422 << 82.521;
    QTest::newRow("light without a table") << 31 << int(C::illuminantF2) << none << 0 << half << true << 96.422
                                           << 82.521;
    // A light file: the ramp under its spectrum, and whites that read as D50.
    QTest::newRow("light file, 2 degrees, ramp") << 31 << 0 << lamp << 0 << ramp << true << 0.0 << 0.0;
    QTest::newRow("light file, 10 degrees, ramp") << 31 << 0 << lamp << 1 << ramp << true << 0.0 << 0.0;
    QTest::newRow("light file, perfect white") << 31 << 0 << lamp << 0 << white << true << 96.42 << 82.49;
    QTest::newRow("light file, 10 degrees, 20 nm, perfect white") << 16 << 0 << lamp << 1 << white << true << 96.42
                                                                  << 82.49;
    // A backup of another light beside the light file, its name first: the light file is read.
    QTest::newRow("light file beside a backup, ramp") << 31 << 0 << QStringLiteral("Lamp B") << 0 << ramp << true
                                                      << 0.0 << 0.0;
    // No colour at all: one band is no spectrum, and 100 nm bands do not pair with the tables
    // or a light file.
    QTest::newRow("one band") << 1 << int(C::illuminantD65) << none << 0 << half << false << 0.0 << 0.0;
    QTest::newRow("100 nm bands") << 4 << int(C::illuminantD65) << none << 0 << half << false << 0.0 << 0.0;
    QTest::newRow("100 nm bands, light file") << 4 << 0 << lamp << 0 << half << false << 0.0 << 0.0;
}

void TestSpectralPixel::screenDensitometerExportAndHotFolderAgree()
{
    QFETCH(int, channels);
    QFETCH(int, illuminant);
    QFETCH(QString, lightFile);
    QFETCH(int, observer);
    QFETCH(int, reflector);
    QFETCH(bool, weighable);
    QFETCH(double, whiteX);
    QFETCH(double, whiteZ);
    // The observer last chosen in a set-up dialog is another: the image's own set-up decides.
    Qv_Tarvik_Settings::instance()->setDefaultObserver(observer == 1 ? 0 : 1);
    const auto resetObserver = qScopeGuard([] { Qv_Tarvik_Settings::instance()->setDefaultObserver(0); });
    P p;
    p.setImageType(P::imageTypeSpectral);
    p.setImageObserver(observer);
    p.setImageIlluminant(illuminant);
    p.setImageIlluminantName(lightFile);
    const Reflector r = Reflector(reflector);
    const RawImage image = spectralImage(r, channels);
    QVector<double> pixel;
    for (int k = 0; k < channels; ++k)
        pixel << wordOf(r, k, channels) / 65535.0;
    cmsCIEXYZ expected{0, 0, 0};
    if (weighable && whiteX == 0.0) {
        const bool table = lightFile.isEmpty();
        expected = reflectorXYZ(r, channels, table ? tableLight(illuminant) : colordLight("A"), observer, !table);
        QVERIFY(expected.Y > 0.0);
    } else {
        const double reflectance = wordOf(r, 0, channels) / 65535.0;
        expected = {whiteX * reflectance, 100.0 * reflectance, whiteZ * reflectance};
    }
    const cmsCIELab expectedLab = labOf(expected);

    // The screen: the colour on the monitor, or the result's fallback (white) for a spectral
    // image without colour.
    Qv_Tarvik_ResultWorker screen(image, Qv_ColorProfileIF::csNAME, p, nullptr, srgb.get(), nullptr, nullptr,
                                  QVector<double>{1.0, 1.0, 1.0}, nullptr, nullptr, QString(), false);
    QSignalSpy results(&screen, &Qv_Tarvik_ResultWorker::result);
    screen.makeResult();
    QCOMPARE(results.count(), 1);
    const QImage shown = results.at(0).at(0).value<QImage>();
    QCOMPARE(shown.size(), QSize(2, 2));
    const QRgb expectedShown = weighable ? onSRGB(expected, p.monitorRenderIntent()) : qRgb(255, 255, 255);
    for (const QPoint& at : {QPoint(0, 0), QPoint(1, 1)}) {
        const QRgb got = shown.pixel(at);
        const int worst = std::max({std::abs(qRed(got) - qRed(expectedShown)), std::abs(qGreen(got) - qGreen(expectedShown)),
                                    std::abs(qBlue(got) - qBlue(expectedShown))});
        QVERIFY2(worst <= 1, qPrintable(QStringLiteral("shown %1, expected %2")
                                            .arg(got & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                                            .arg(expectedShown & 0xFFFFFF, 6, 16, QLatin1Char('0'))));
    }

    // The densitometer: with an output condition it reads the pixel's XYZ as CIELab against D50;
    // without colour it has no reading.
    P measured = p;
    measured.setUseOutputProfile(true);
    measured.setOutputType(P::outputTypeRGBPrinter);
    QVERIFY(srgb->save(dir.filePath("output.icc")));
    measured.setOutputProfilePath(dir.filePath("output.icc"));
    Qv_Tarvik_Densitometer densitometer;
    C::LabColor read{-1.0, 0.0, 0.0};
    connect(&densitometer, &Qv_Tarvik_Densitometer::imagePixel,
            [&read](QPoint, int, QVector<double>, C::LabColor orgLab) { read = orgLab; });
    densitometer.setImageParameter(measured);
    densitometer.setImagePixel(QPoint(0, 0), int(Qv_ColorProfileIF::csNAME), pixel, QVector<double>{1.0, 1.0, 1.0});
    // Without an output condition it reads the same: the colour drawn, against D50, under a
    // table light as under a light file.
    {
        Qv_Tarvik_Densitometer plain;
        C::LabColor plainRead{-1.0, 0.0, 0.0};
        connect(&plain, &Qv_Tarvik_Densitometer::imagePixel,
                [&plainRead](QPoint, int, QVector<double>, C::LabColor orgLab) { plainRead = orgLab; });
        plain.setImageParameter(p);
        plain.setImagePixel(QPoint(0, 0), int(Qv_ColorProfileIF::csNAME), pixel, QVector<double>{1.0, 1.0, 1.0});
        if (weighable)
            QVERIFY2(std::abs(plainRead.L - expectedLab.L) < 0.05 && std::abs(plainRead.a - expectedLab.a) < 0.05 &&
                         std::abs(plainRead.b - expectedLab.b) < 0.05,
                     (text(plainRead.L, plainRead.a, plainRead.b) + " / " +
                      text(expectedLab.L, expectedLab.a, expectedLab.b))
                         .constData());
        else
            QVERIFY2(!(plainRead.L >= 0.0), text(plainRead.L, plainRead.a, plainRead.b).constData());
    }
    if (weighable) {
        QVERIFY2(std::abs(read.L - expectedLab.L) < 0.05 && std::abs(read.a - expectedLab.a) < 0.05 &&
                     std::abs(read.b - expectedLab.b) < 0.05,
                 (text(read.L, read.a, read.b) + " / " + text(expectedLab.L, expectedLab.a, expectedLab.b)).constData());
    } else {
        QVERIFY2(!(read.L >= 0.0), text(read.L, read.a, read.b).constData());
    }

    // The export and the hot folder: a CIELab file of the pixel's colour, or no file (and, from
    // the export, a reason).
    auto checkFile = [&expectedLab](const QString& path) {
        const C::LabColor file = tifflab::pixel(path);
        QVERIFY2(file.L >= 0.0, qPrintable(path));
        // The XYZ on the way is in 16-bit words (1/32768), the file in 1/655.35 of L* and 1/256
        // of a* and b*.
        QVERIFY2(std::abs(file.L - expectedLab.L) < 0.03 && std::abs(file.a - expectedLab.a) < 0.03 &&
                     std::abs(file.b - expectedLab.b) < 0.03,
                 (text(file.L, file.a, file.b) + " / " + text(expectedLab.L, expectedLab.a, expectedLab.b) + " in " +
                  path.toUtf8())
                     .constData());
    };
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    const QString exported = dir.filePath(tag + QStringLiteral(".tif"));
    Qv_Tarvik_ExportWorker exporter(exported, image, Qv_ColorProfileIF::csNAME, p, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, QString());
    exporter.process();
    QCOMPARE(exporter.succeeded(), weighable);
    QCOMPARE(QFile::exists(exported), weighable);
    QCOMPARE(exporter.failure().isEmpty(), weighable);
    if (weighable)
        checkFile(exported);

    const QString hot = dir.filePath(tag + QStringLiteral(" hot"));
    for (const char* folder : {"in", "processed", "done", "error"})
        QVERIFY(QDir().mkpath(hot + '/' + folder));
    Qv_Tarvik_HotfolderWorker hotFolder(p, hot + "/in", hot + "/processed", hot + "/done", hot + "/error");
    const QString result = hot + QStringLiteral("/processed/result.tif");
    QCOMPARE(hotFolder.saveImage(&image, Placement(), nullptr, nullptr, 0, result), weighable);
    QCOMPARE(QFile::exists(result), weighable);
    if (weighable)
        checkFile(result);
}

void TestSpectralPixel::lightFileThatCannotServe_data()
{
    QTest::addColumn<int>("imageType");
    QTest::addColumn<int>("illuminant");
    QTest::addColumn<QString>("lightFile");
    QTest::addColumn<QString>("reason"); // what each path says, or empty where each gives its colour
    const int spectral = P::imageTypeSpectral;
    QTest::newRow("cut short") << spectral << 0 << QStringLiteral("Lamp cut")
                               << QStringLiteral("Lamp cut.txt cannot be read: the file is cut short");
    QTest::newRow("not in the folder") << spectral << 0 << QStringLiteral("Lamp gone")
                                       << QStringLiteral("There is no light file \"Lamp gone\"");
    // An editor's backup is no light file, though its name without the last suffix is the light's.
    QTest::newRow("only an editor's backup") << spectral << 0 << QStringLiteral("Lamp C")
                                             << QStringLiteral("There is no light file \"Lamp C\"");
    QTest::newRow("claimed by two files")
        << spectral << 0 << QStringLiteral("Lamp twin")
        << QStringLiteral("The light \"Lamp twin\" is claimed by more than one file in the illuminants folder %1: "
                          "Lamp twin.TXT, Lamp twin.txt. None of them is read")
               .arg(QDir::toNativeSeparators(Qv_Tarvik_ApplicationPaths::illuminantsDirPath()));
    // A file the user may not read is there: it is said to be unreadable, not missing.
    QTest::newRow("unreadable") << spectral << 0 << QStringLiteral("Lamp locked")
                                << QStringLiteral("Lamp locked.txt cannot be read: the file cannot be read");
    QTest::newRow("three gigabytes") << spectral << 0 << QStringLiteral("Lamp huge")
                                     << QStringLiteral("Lamp huge.txt cannot be read: the file is larger than any "
                                                       "measurement file (more than 512 MB)");
    QTest::newRow("a good light file") << spectral << 0 << QStringLiteral("Lamp A") << QString();
    // Where the light file is not weighed under, it is not read: a table light with a known
    // observer comes first, and only spectra are weighed at all.
    QTest::newRow("table light first") << spectral << int(C::illuminantD65) << QStringLiteral("Lamp cut") << QString();
    QTest::newRow("not a spectral set-up") << int(P::imageTypeDefault) << 0 << QStringLiteral("Lamp cut") << QString();
}

// A light file the set-up names but that cannot be weighed under (cut short, or not there) never
// gives way to another light: the screen shows no picture, the densitometer no reading, and the
// export and the hot folder write no file, each saying why.
void TestSpectralPixel::lightFileThatCannotServe()
{
    QFETCH(int, imageType);
    QFETCH(int, illuminant);
    QFETCH(QString, lightFile);
    QFETCH(QString, reason);
    std::unique_ptr<WithdrawnRights> unreadable;
    if (lightFile == QLatin1String("Lamp locked")) {
        unreadable = std::make_unique<WithdrawnRights>(
            Qv_Tarvik_ApplicationPaths::illuminantsDirPath() + QStringLiteral("/Lamp locked.txt"), 0);
        QVERIFY(unreadable->unreadable());
    }
    P p;
    p.setImageType(imageType);
    p.setImageObserver(0);
    p.setImageIlluminant(illuminant);
    p.setImageIlluminantName(lightFile);
    const bool spectral = imageType == P::imageTypeSpectral;
    // A ramp of 31 bands, or an RGB picture of the same words read through sRGB.
    const int channels = spectral ? 31 : 3;
    const RawImage image = spectralImage(Reflector::Ramp, channels);
    const Qv_ColorProfileIF* source = spectral ? nullptr : srgb.get();
    const Qv_ColorProfileIF::eColorSpace space = spectral ? Qv_ColorProfileIF::csNAME : Qv_ColorProfileIF::csRGB;
    QVector<double> pixel;
    for (int k = 0; k < channels; ++k)
        pixel << wordOf(Reflector::Ramp, k, channels) / 65535.0;
    // What each path got wrong: all are tried, so that the message names every one.
    QStringList faults;
    auto check = [&faults, &reason](const char* path, bool made, const QString& said) {
        const bool rightSaid = reason.isEmpty() ? said.isEmpty() : said.contains(reason);
        if (made == !reason.isEmpty() || !rightSaid)
            faults << QStringLiteral("%1 %2, saying \"%3\"")
                          .arg(QLatin1String(path), made ? QStringLiteral("gave a colour") : QStringLiteral("gave none"),
                               said);
    };

    Qv_Tarvik_ResultWorker screen(image, space, p, source, srgb.get(), nullptr, nullptr, QVector<double>{1.0, 1.0, 1.0},
                                  nullptr, nullptr, QString(), false);
    QSignalSpy results(&screen, &Qv_Tarvik_ResultWorker::result);
    QSignalSpy lightChecked(&screen, &Qv_Tarvik_ResultWorker::lightChecked);
    screen.makeResult();
    QCOMPARE(results.count(), 1);
    // Only spectral set-ups say anything of their light.
    QCOMPARE(lightChecked.count(), spectral ? 1 : 0);
    check("the screen", !results.at(0).at(0).value<QImage>().isNull(),
          spectral ? lightChecked.at(0).at(0).toString() : QString());

    Qv_Tarvik_Densitometer densitometer;
    QSignalSpy densitometerChecked(&densitometer, &Qv_Tarvik_Densitometer::refusalChecked);
    C::LabColor read{-1.0, 0.0, 0.0};
    connect(&densitometer, &Qv_Tarvik_Densitometer::imagePixel,
            [&read](QPoint, int, QVector<double>, C::LabColor orgLab) { read = orgLab; });
    densitometer.setImageParameter(p);
    densitometer.setEmbeddedProfile(source);
    densitometer.setImagePixel(QPoint(0, 0), int(space), pixel, QVector<double>{1.0, 1.0, 1.0});
    QVERIFY(!densitometerChecked.isEmpty());
    QCOMPARE(densitometerChecked.last().at(0).toString(), densitometer.lightRefusal());
    check("the densitometer", read.L >= 0.0, densitometer.lightRefusal());

    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    const QString exported = dir.filePath(tag + QStringLiteral(" light.tif"));
    Qv_Tarvik_ExportWorker exporter(exported, image, space, p, source, nullptr, nullptr, nullptr, nullptr, QString());
    exporter.process();
    QCOMPARE(QFile::exists(exported), exporter.succeeded());
    check("the export", exporter.succeeded(), exporter.failure());

    const QString hot = dir.filePath(tag + QStringLiteral(" light hot"));
    for (const char* folder : {"in", "processed", "done", "error"})
        QVERIFY(QDir().mkpath(hot + '/' + folder));
    Qv_Tarvik_HotfolderWorker hotFolder(p, hot + "/in", hot + "/processed", hot + "/done", hot + "/error");
    const QString result = hot + QStringLiteral("/processed/result.tif");
    const bool converted = hotFolder.saveImage(&image, Placement(), source, nullptr, 0, result);
    QCOMPARE(QFile::exists(result), converted);
    check("the hot folder", converted, hotFolder.lastReason());

    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
}

QTEST_MAIN(TestSpectralPixel)
#include "tst_spectralpixel.moc"
