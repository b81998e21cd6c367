#include "../FreshHome.h"
#include "app/Qv_Tarvik_ImageParameter.h"
#include "app/Qv_Tarvik_Settings.h"
#include "app/collection/Qv_Tarvik_ResultWorker.h"
#include "app/densitometer/Qv_Tarvik_Densitometer.h"
#include "app/densitometer/Qv_Tarvik_ExportWorker.h"
#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "image/core/RawImage.h"
#include "tests/support/TiffLabPixel.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <lcms2.h>

#include <cmath>
#include <memory>

static FreshHome freshHome;

using C = Qv_ColorimetryIF;
using P = Qv_Tarvik_ImageParameter;
using Profile = std::unique_ptr<Qv_ColorProfileIF>;

namespace {

// The spectral image of the tests: every channel of every pixel the same 16-bit word, a flat
// reflector of word / 65535.
constexpr int kWord = 32768;
constexpr double kReflectance = kWord / 65535.0;

RawImage flatSpectralImage(int channels)
{
    RawImage image;
    image.allocate(2, 2, ushort(channels), 16, nullptr, nullptr, 0.0f, 0.0f);
    for (unsigned y = 0; y < 2; ++y)
        for (int i = 0; i < 2 * channels; ++i)
            image.getRow16(y)[i] = kWord;
    return image;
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
// the densitometer and in an exported file. Each reading goes its own way from that colour
// (the screen through the monitor profile, the densitometer and the file as CIELab), so each
// is held to the XYZ of the flat reflector under the light and observer: the reflectance
// times the white of CIE 15's tables.
class TestSpectralPixel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void screenDensitometerAndExportAgree_data();
    void screenDensitometerAndExportAgree();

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
}

void TestSpectralPixel::screenDensitometerAndExportAgree_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("illuminant");
    QTest::addColumn<int>("observer"); // the observer setting
    QTest::addColumn<bool>("weighable");
    QTest::addColumn<double>("whiteX"); // the white of the light and observer, Y = 100
    QTest::addColumn<double>("whiteZ");
    QTest::newRow("D65, 10 degrees, 10 nm") << 31 << int(C::illuminantD65) << 1 << true << 94.811 << 107.304;
    QTest::newRow("D50, 2 degrees, 20 nm") << 16 << int(C::illuminantD50) << 0 << true << 96.422 << 82.521;
    QTest::newRow("A, 2 degrees, 5 nm") << 61 << int(C::illuminantA) << 0 << true << 109.850 << 35.585;
    // An observer the tables do not hold: D50 and 2 degrees, as for a light without a table.
    QTest::newRow("observer setting out of the tables") << 31 << int(C::illuminantD65) << 2 << true << 96.422
                                                        << 82.521;
    QTest::newRow("light without a table") << 31 << int(C::illuminantF2) << 0 << true << 96.422 << 82.521;
    // No colour at all: one band is no spectrum, and 100 nm bands do not pair with the tables.
    QTest::newRow("one band") << 1 << int(C::illuminantD65) << 0 << false << 0.0 << 0.0;
    QTest::newRow("100 nm bands") << 4 << int(C::illuminantD65) << 0 << false << 0.0 << 0.0;
}

void TestSpectralPixel::screenDensitometerAndExportAgree()
{
    QFETCH(int, channels);
    QFETCH(int, illuminant);
    QFETCH(int, observer);
    QFETCH(bool, weighable);
    QFETCH(double, whiteX);
    QFETCH(double, whiteZ);
    Qv_Tarvik_Settings::instance()->setDefaultObserver(observer);
    const auto resetObserver = qScopeGuard([] { Qv_Tarvik_Settings::instance()->setDefaultObserver(0); });
    P p;
    p.setImageType(P::imageTypeSpectral);
    p.setImageIlluminant(illuminant);
    const RawImage image = flatSpectralImage(channels);
    const cmsCIEXYZ expected{whiteX * kReflectance, 100.0 * kReflectance, whiteZ * kReflectance};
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
    densitometer.setImagePixel(QPoint(0, 0), int(Qv_ColorProfileIF::csNAME), QVector<double>(channels, kReflectance),
                               QVector<double>{1.0, 1.0, 1.0});
    if (weighable) {
        QVERIFY2(std::abs(read.L - expectedLab.L) < 0.05 && std::abs(read.a - expectedLab.a) < 0.05 &&
                     std::abs(read.b - expectedLab.b) < 0.05,
                 (text(read.L, read.a, read.b) + " / " + text(expectedLab.L, expectedLab.a, expectedLab.b)).constData());
    } else {
        QVERIFY2(!(read.L >= 0.0), text(read.L, read.a, read.b).constData());
    }

    // The export: a CIELab file of the pixel's colour, or no file and a reason.
    const QString path = dir.filePath(QStringLiteral("%1.tif").arg(QTest::currentDataTag()));
    Qv_Tarvik_ExportWorker exporter(path, image, Qv_ColorProfileIF::csNAME, p, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, QString());
    exporter.process();
    QCOMPARE(exporter.succeeded(), weighable);
    if (!weighable) {
        QVERIFY(!QFile::exists(path));
        QVERIFY(!exporter.failure().isEmpty());
        return;
    }
    const C::LabColor file = tifflab::pixel(path);
    QVERIFY(file.L >= 0.0);
    const double written[3] = {file.L, file.a, file.b};
    // The XYZ on the way is in 16-bit words (1/32768), the file in 1/655.35 of L* and 1/256 of
    // a* and b*.
    QVERIFY2(std::abs(written[0] - expectedLab.L) < 0.03 && std::abs(written[1] - expectedLab.a) < 0.03 &&
                 std::abs(written[2] - expectedLab.b) < 0.03,
             (text(written[0], written[1], written[2]) + " / " + text(expectedLab.L, expectedLab.a, expectedLab.b))
                 .constData());
}

QTEST_MAIN(TestSpectralPixel)
#include "tst_spectralpixel.moc"
