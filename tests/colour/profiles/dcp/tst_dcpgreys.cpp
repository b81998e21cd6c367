/*
 * Checks that neutral camera colours, scaled down by a white balance, pass through installed
 * camera profiles that carry tone curves and come out neutral. Each data row pairs one of four
 * profiles with a daylight or a tungsten set of red and blue factors. The test builds exact camera
 * greys and converts them twice: as doubles with matchColors and as a 16-bit image with
 * matchImage. It then measures both results in CIELAB. The image check widens its bounds by what
 * the XYZ rounding of the image can move a* and b*.
 */
#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "colour/profiles/dcp/Qv_ColorProfileDCP.h"
#include "colour/profiles/image/Qv_ColorImageIF.h"

#include <QtTest>
#include <lcms2.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

using C = Qv_ColorimetryIF;
using CS = Qv_ColorProfileIF;
using Dcp = std::unique_ptr<Qv_ColorProfileDCP>;
using Image = std::unique_ptr<Qv_ColorImageIF>;

// Greys as 16-bit green samples: multiples of 40, so that red and blue of both white balances
// below are whole samples too and the camera values are exactly a grey.
const int greenSamples[] = {2000, 6560, 11800, 32760, 58960};

// Measures against the D50 white that lcms provides, so any multiple of D50 gives a* = b* = 0 and
// a grey is judged by its distance from zero.
cmsCIELab labOf(double x, double y, double z)
{
    const cmsCIEXYZ xyz{x, y, z};
    cmsCIELab lab;
    cmsXYZ2Lab(cmsD50_XYZ(), &lab, &xyz);
    return lab;
}

// How far one CIELAB function value moves for a change of d in t.
double labSlope(double t)
{
    const double delta = 6.0 / 29.0;
    // This is the derivative of the CIELAB function f. Above (6/29)^3 ≈ 0.008856 it is the
    // cube-root slope 1 / (3 t^(2/3)), for example 1/3 at t = 1. Below that it is the constant
    // slope of the linear part.
    return t > delta * delta * delta ? 1.0 / (3.0 * std::cbrt(t * t)) : 1.0 / (3.0 * delta * delta);
}

} // namespace

// Camera greys through real camera profiles with tone curves come out grey.
class TestDcpGreys : public QObject
{
    Q_OBJECT
private slots:
    void greysStayGrey_data()
    {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<double>("redFactor");
        QTest::addColumn<double>("blueFactor");
        // Curves of 8192, 1025 and 96 points; two calibrations and one.
        for (const char* name : {"Canon EOS 20D", "Canon EOS 100D", "Fujifilm X-E1", "NIKON D750"}) {
            // Daylight: green 2000 gives red 2000 / 2.0 = 1000 and blue 2000 / 1.6 = 1250, both
            // whole, because 40 / 1.6 = 25.
            QTest::addRow("%s, daylight", name) << QString::fromLatin1(name) << 2.0 << 1.6;
            // Tungsten: green 2000 gives red 1600 and blue 800. Since 40 / 1.25 = 32 and 40 / 2.5
            // = 16, every listed green divides exactly.
            QTest::addRow("%s, tungsten", name) << QString::fromLatin1(name) << 1.25 << 2.5;
        }
    }
    void greysStayGrey()
    {
        QFETCH(QString, profile);
        QFETCH(double, redFactor);
        QFETCH(double, blueFactor);
        // The profile is opened from the system folder by camera name. A missing file skips the
        // row rather than failing it.
        const QString path = QStringLiteral("/usr/share/rawtherapee/dcpprofiles/%1.dcp").arg(profile);
        if (!QFile::exists(path))
            QSKIP("camera profiles of rawtherapee-data not installed");
        const Dcp p(dynamic_cast<Qv_ColorProfileDCP*>(CS::createProfile(path)));
        QVERIFY(p);
        QVERIFY2(p->toneCurve().size() > 2, "the profile has no tone curve to test");
        p->setTemperature(5000);
        // The same per-channel multipliers go to both matching calls. Green's factor of 1 leaves
        // it as the reference channel.
        const double factors[3] = {redFactor, 1.0, blueFactor};

        const int n = int(std::size(greenSamples));
        QVector<C::rgbColor> greys;
        const Image src(Qv_ColorImageIF::createColorImage(n, 1, CS::csRGB, 16, 3, 0, false));
        const Image dst(Qv_ColorImageIF::createColorImage(n, 1, CS::csXYZ, 16, 3, 0, false));
        for (int i = 0; i < n; ++i) {
            // Each channel is the green sample divided by its factor and rounded. The two
            // QCOMPAREs that follow prove that the rounding lost nothing, so the scaled camera
            // triple is exactly (g, g, g).
            const std::uint16_t samples[3] = {std::uint16_t(std::lround(greenSamples[i] / redFactor)),
                                              std::uint16_t(greenSamples[i]),
                                              std::uint16_t(std::lround(greenSamples[i] / blueFactor))};
            QCOMPARE(samples[0] * redFactor, double(greenSamples[i]));
            QCOMPARE(samples[2] * blueFactor, double(greenSamples[i]));
            for (int k = 0; k < 3; ++k)
                std::memcpy(src->data(0, i, k), &samples[k], 2);
            // The double path gets the same samples scaled to 0..1 by 65535, so both paths convert
            // identical camera values.
            greys.append({samples[0] / 65535.0, samples[1] / 65535.0, samples[2] / 65535.0});
        }
        QVector<C::xyzColor> xyz(n);
        QVERIFY(p->matchColors(greys.constData(), xyz.data(), n, factors));
        QVERIFY(p->matchImage(*src, *dst, factors));

        double lastL = 0.0;
        for (int i = 0; i < n; ++i) {
            const cmsCIELab lab = labOf(xyz[i].x, xyz[i].y, xyz[i].z);
            const QString what = QStringLiteral("green %1: L* %2 a* %3 b* %4")
                                     .arg(greenSamples[i]).arg(lab.L).arg(lab.a).arg(lab.b);
            QVERIFY2(std::abs(lab.a) <= 0.05 && std::abs(lab.b) <= 0.05, qPrintable(what));
            // The greens ascend, so the strictly rising L* shows that the tone curve keeps the
            // greys in order.
            QVERIFY2(lab.L > lastL, qPrintable(what));
            lastL = lab.L;

            // The image's XYZ are rounded to steps of 1 / 32768: a* and b* may move by what
            // half a step in each of X, Y and Z moves them.
            std::uint16_t w[3];
            for (int k = 0; k < 3; ++k)
                std::memcpy(&w[k], dst->data(0, i, k), 2);
            // Reads back the image's X, Y and Z as fractions of 32768.
            const double x = w[0] / 32768.0, y = w[1] / 32768.0, z = w[2] / 32768.0;
            const cmsCIELab got = labOf(x, y, z);
            const double half = 0.5 / 32768.0;
            const double slopeY = labSlope(y);
            // a* = 500 (f(X / 0.9642) − f(Y)), with 0.9642 and 0.8249 being the D50 X and Z
            // whites. A half step in X moves it by about 500 · half · f′(X / 0.9642) / 0.9642, and
            // a half step in Y by 500 · half · f′(Y). Both are added as a worst case.
            const double aStep = 500.0 * half * (labSlope(x / 0.9642) / 0.9642 + slopeY);
            // b* = 200 (f(Y) − f(Z / 0.8249)), so its bound is built the same way from the Y and Z
            // slopes.
            const double bStep = 200.0 * half * (slopeY + labSlope(z / 0.8249) / 0.8249);
            const QString image = QStringLiteral("image, green %1: L* %2 a* %3 (within %4) b* %5 (within %6)")
                                      .arg(greenSamples[i]).arg(got.L).arg(got.a).arg(0.05 + aStep)
                                      .arg(got.b).arg(0.05 + bStep);
            QVERIFY2(std::abs(got.a) <= 0.05 + aStep && std::abs(got.b) <= 0.05 + bStep, qPrintable(image));
            // The image path must agree in lightness with the double path to within 0.05 L*.
            QVERIFY2(std::abs(got.L - lab.L) <= 0.05, qPrintable(image));
        }
    }
};

// Runs every slot of the grey test and returns QTest's result, which is zero when all pass.
int runDcpGreyTests(int argc, char** argv)
{
    TestDcpGreys t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_dcpgreys.moc"
