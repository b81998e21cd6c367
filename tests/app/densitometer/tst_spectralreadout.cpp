#include "../FreshHome.h"
#include "app/collection/Qv_Tarvik_ResultWorker.h"
#include "app/core/Qv_Tarvik_ImageParameter.h"
#include "app/core/Qv_Tarvik_Settings.h"
#include "app/densitometer/Qv_Tarvik_Densitometer.h"
#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "image/core/RawImage.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <memory>

static FreshHome freshHome;

using C = Qv_ColorimetryIF;
using P = Qv_Tarvik_ImageParameter;

namespace {

// The reflectances of the tests, in percent at 400, 410, .. 700 nm: a grey, a muted blue and a
// ramp rising to the red, chosen to lie inside sRGB under each light below so that the picture
// shows their colour unclipped.
const QVector<double> cGrey(31, 50.0);
const QVector<double> cBlue{22.11, 26.04, 30.82, 35.93, 40.56, 43.82, 45.0,  43.82, 40.56, 35.93, 30.82,
                            26.04, 22.11, 19.23, 17.32, 16.17, 15.55, 15.24, 15.09, 15.03, 15.01, 15.0,
                            15.0,  15.0,  15.0,  15.0,  15.0,  15.0,  15.0,  15.0,  15.0};
QVector<double> ramp()
{
    QVector<double> r;
    for (int k = 0; k < 31; ++k)
        r << 15.0 + k;
    return r;
}

quint16 wordOf(double percent)
{
    return quint16(std::lround(percent / 100.0 * 65535.0));
}

// A 2 x 2 spectral image, every pixel the reflectance, in 16-bit words.
RawImage spectralImage(const QVector<double>& reflectance)
{
    RawImage image;
    image.allocate(2, 2, ushort(reflectance.size()), 16);
    for (unsigned y = 0; y < 2; ++y)
        for (int i = 0; i < 2 * reflectance.size(); ++i)
            image.getRow16(y)[i] = wordOf(reflectance[i % reflectance.size()]);
    return image;
}

// Lab (D50) on an sRGB monitor, by Little CMS's float transform, in 8-bit steps.
QRgb onSRGB(const C::LabColor& lab, int intent)
{
    cmsHPROFILE labProfile = cmsCreateLab4Profile(nullptr);
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM t =
        cmsCreateTransform(labProfile, TYPE_Lab_DBL, srgb, TYPE_RGB_DBL, cmsUInt32Number(intent), 0);
    const cmsCIELab in{lab.L, lab.a, lab.b};
    double rgb[3] = {0, 0, 0};
    if (t) {
        cmsDoTransform(t, &in, rgb, 1);
        cmsDeleteTransform(t);
    }
    cmsCloseProfile(srgb);
    cmsCloseProfile(labProfile);
    auto byte = [](double v) { return int(std::lround(std::min(1.0, std::max(0.0, v)) * 255.0)); };
    return qRgb(byte(rgb[0]), byte(rgb[1]), byte(rgb[2]));
}

// The Lab (D50) of an sRGB pixel, by Little CMS, for the messages.
C::LabColor labOfSRGB(QRgb pixel, int intent)
{
    cmsHPROFILE labProfile = cmsCreateLab4Profile(nullptr);
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM t =
        cmsCreateTransform(srgb, TYPE_RGB_DBL, labProfile, TYPE_Lab_DBL, cmsUInt32Number(intent), 0);
    const double rgb[3] = {qRed(pixel) / 255.0, qGreen(pixel) / 255.0, qBlue(pixel) / 255.0};
    cmsCIELab lab{-1, 0, 0};
    if (t) {
        cmsDoTransform(t, rgb, &lab, 1);
        cmsDeleteTransform(t);
    }
    cmsCloseProfile(srgb);
    cmsCloseProfile(labProfile);
    return C::LabColor{lab.L, lab.a, lab.b};
}

QString text(const C::LabColor& lab)
{
    return QStringLiteral("%1 %2 %3").arg(lab.L, 0, 'f', 2).arg(lab.a, 0, 'f', 2).arg(lab.b, 0, 'f', 2);
}

QString hex(QRgb rgb)
{
    return QStringLiteral("%1,%2,%3").arg(qRed(rgb)).arg(qGreen(rgb)).arg(qBlue(rgb));
}

} // namespace

// The densitometer reads a spectral pixel as the colour the picture draws of it: under a light
// of the illuminant table the light's own colour, against D50. Its Lab is held to Argyll's
// spec2cie (2.3.1) for the same 400..700 nm reflectance, light and observer, taken against D50
// as that program writes it, and to the picture's pixel on an sRGB monitor.
class TestSpectralReadout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readoutIsThePicturesColour_data();
    void readoutIsThePicturesColour();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Qv_ColorProfileIF> m_srgb;
};

void TestSpectralReadout::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_srgb.reset(Qv_ColorProfileIF::createSRGBProfile());
    std::unique_ptr<Qv_ColorProfileIF> lab(Qv_ColorProfileIF::createLabProfile());
    QVERIFY(m_srgb && lab && lab->save(m_dir.filePath("lab.icc")));
    Qv_Tarvik_Settings::instance()->setDefaultLabProfilePath(m_dir.filePath("lab.icc"));
}

void TestSpectralReadout::readoutIsThePicturesColour_data()
{
    QTest::addColumn<QVector<double>>("reflectance");
    QTest::addColumn<int>("illuminant");
    QTest::addColumn<int>("observer");
    QTest::addColumn<double>("L"); // spec2cie -i <light> -o <observer>: LAB_L, LAB_A, LAB_B
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    const int d65 = C::illuminantD65, a = C::illuminantA, d50 = C::illuminantD50;
    // A grey under D65 is bluish against D50, under A yellow; under D50 and 2° it is grey.
    QTest::newRow("grey, D65, 10 degrees") << cGrey << d65 << 1 << 76.0693 << -2.22015 << -14.5438;
    QTest::newRow("grey, A, 2 degrees") << cGrey << a << 0 << 76.0693 << 17.6293 << 38.7908;
    QTest::newRow("grey, D50, 2 degrees") << cGrey << d50 << 0 << 76.0693 << 0.00543 << -0.01402;
    QTest::newRow("blue, D65, 10 degrees") << cBlue << d65 << 1 << 52.1167 << -1.95678 << -43.2416;
    QTest::newRow("blue, A, 2 degrees") << cBlue << a << 0 << 48.5013 << 8.39031 << 0.326466;
    QTest::newRow("blue, D50, 10 degrees") << cBlue << d50 << 1 << 51.3418 << -2.96593 << -30.644;
    QTest::newRow("ramp, D65, 10 degrees") << ramp() << d65 << 1 << 61.7495 << 2.58952 << 5.8539;
    QTest::newRow("ramp, A, 2 degrees") << ramp() << a << 0 << 63.5254 << 23.6441 << 47.0019;
}

void TestSpectralReadout::readoutIsThePicturesColour()
{
    QFETCH(QVector<double>, reflectance);
    QFETCH(int, illuminant);
    QFETCH(int, observer);
    QFETCH(double, L);
    QFETCH(double, a);
    QFETCH(double, b);
    P p;
    p.setImageType(P::imageTypeSpectral);
    p.setImageIlluminant(illuminant);
    p.setImageObserver(observer);
    // The observer last chosen in any set-up dialog is the same: only the light is in question.
    Qv_Tarvik_Settings::instance()->setDefaultObserver(observer);

    // The readout: the densitometer as the collection window and every fixed point hold it,
    // without a working space or an output condition.
    QVector<double> pixel;
    for (double percent : reflectance)
        pixel << wordOf(percent) / 65535.0;
    Qv_Tarvik_Densitometer densitometer;
    C::LabColor read{-1.0, 0.0, 0.0};
    connect(&densitometer, &Qv_Tarvik_Densitometer::imagePixel,
            [&read](QPoint, int, QVector<double>, C::LabColor orgLab) { read = orgLab; });
    densitometer.setImageParameter(p);
    densitometer.setImagePixel(QPoint(0, 0), int(Qv_ColorProfileIF::csNAME), pixel,
                               QVector<double>{1.0, 1.0, 1.0});
    const C::LabColor reference{L, a, b};
    // The weighting here runs over the bands alone, 400..700 nm, where spec2cie holds the end
    // values out to 360 and 780 nm: a few hundredths apart.
    const bool near =
        std::abs(read.L - L) < 0.15 && std::abs(read.a - a) < 0.15 && std::abs(read.b - b) < 0.15;
    QVERIFY2(near,
             qPrintable(
                 QStringLiteral("the densitometer reads %1, spec2cie %2").arg(text(read), text(reference))));

    // The picture: the same colour on the monitor.
    const RawImage image = spectralImage(reflectance);
    Qv_Tarvik_ResultWorker screen(image, Qv_ColorProfileIF::csNAME, p, nullptr, m_srgb.get(), nullptr,
                                  nullptr, QVector<double>{1.0, 1.0, 1.0}, nullptr, nullptr, QString(),
                                  false);
    QSignalSpy results(&screen, &Qv_Tarvik_ResultWorker::result);
    screen.makeResult();
    QCOMPARE(results.count(), 1);
    const QImage shown = results.at(0).at(0).value<QImage>();
    QCOMPARE(shown.size(), QSize(2, 2));
    const QRgb got = shown.pixel(1, 1);
    const QRgb readShown = onSRGB(read, p.monitorRenderIntent());
    const int worst =
        std::max({std::abs(qRed(got) - qRed(readShown)), std::abs(qGreen(got) - qGreen(readShown)),
                  std::abs(qBlue(got) - qBlue(readShown))});
    QVERIFY2(worst <= 1,
             qPrintable(QStringLiteral("the picture shows %1 (Lab %2), the readout %3 would be %4")
                            .arg(hex(got), text(labOfSRGB(got, p.monitorRenderIntent())), text(read),
                                 hex(readShown))));
}

QTEST_MAIN(TestSpectralReadout)
#include "tst_spectralreadout.moc"
