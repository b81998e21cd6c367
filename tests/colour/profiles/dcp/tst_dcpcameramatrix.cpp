#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "colour/profiles/dcp/DcpCameraMatrix.h"
#include "colour/profiles/dcp/Qv_ColorProfileDCP.h"

#include <QtTest>
#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>

namespace {

using C = Qv_ColorimetryIF;
using Matrix = std::array<double, 9>;

// The Canon EOS 30D's colour matrix as Adobe published it (XYZ at D65 to camera).
// The D50 white camera profiles convert to (CIE's, not the ICC's rounded PCS white).
const cmsCIEXYZ d50{0.96422, 1.0, 0.82521};

const Matrix canon30d{0.6257, -0.0303, -0.1, -0.788, 1.5621, 0.2396, -0.1714, 0.1904, 0.7046};

void toRows(const Matrix& m, double out[3][3])
{
    for (int i = 0; i < 9; ++i)
        out[i / 3][i % 3] = m[size_t(i)];
}

std::unique_ptr<Qv_ColorProfileDCP> profileOf(const Matrix& m)
{
    double rows[3][3];
    toRows(m, rows);
    const QByteArray bytes = DcpCameraMatrix::profileBytes(QStringLiteral("Canon EOS 30D"), rows);
    return std::unique_ptr<Qv_ColorProfileDCP>(bytes.isEmpty() ? nullptr
                                                               : Qv_ColorProfileDCP::createProfile(bytes));
}

// The camera's values of an XYZ colour (D65 relative).
void cameraOf(const Matrix& m, const double xyz[3], double out[3])
{
    for (int i = 0; i < 3; ++i)
        out[i] = m[size_t(3 * i)] * xyz[0] + m[size_t(3 * i + 1)] * xyz[1] + m[size_t(3 * i + 2)] * xyz[2];
}

} // namespace

Q_DECLARE_METATYPE(Matrix)

// The camera profile made from a camera's standard colour matrix, for a raw no profile matches.
class TestDcpCameraMatrix : public QObject
{
    Q_OBJECT
private slots:
    void refusesWhatIsNoCameraMatrix_data()
    {
        QTest::addColumn<Matrix>("matrix");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("none known: all zero") << Matrix{};
        QTest::newRow("singular: two rows alike")
            << Matrix{0.6257, -0.0303, -0.1, 0.6257, -0.0303, -0.1, -0.1714, 0.1904, 0.7046};
        QTest::newRow("singular once rounded to ten-thousandths")
            << Matrix{0.6257, -0.0303, -0.1, 0.62571, -0.03031, -0.10001, -0.1714, 0.1904, 0.7046};
        QTest::newRow("not a number")
            << Matrix{0.6257, nan, -0.1, -0.788, 1.5621, 0.2396, -0.1714, 0.1904, 0.7046};
        QTest::newRow("infinite") << Matrix{0.6257, -0.0303, -0.1,   -0.788, inf,
                                            0.2396, -0.1714, 0.1904, 0.7046};
        QTest::newRow("beyond any camera")
            << Matrix{6257, -303, -1000, -7880, 15621, 2396, -1714, 1904, 7046};
        QTest::newRow("daylight dark in a channel")
            << Matrix{-0.6257, 0.0303, 0.1, -0.788, 1.5621, 0.2396, -0.1714, 0.1904, 0.7046};
    }
    void refusesWhatIsNoCameraMatrix()
    {
        QFETCH(Matrix, matrix);
        double rows[3][3];
        toRows(matrix, rows);
        QVERIFY(!DcpCameraMatrix::isUsable(rows));
        QVERIFY(DcpCameraMatrix::profileBytes(QStringLiteral("Canon EOS 30D"), rows).isEmpty());
        double camera[3][3];
        toRows(canon30d, camera);
        QVERIFY(DcpCameraMatrix::isUsable(camera));
    }

    // The bytes read back through the file reader as a camera profile of one calibration at
    // D65, named for the camera, without tables or a tone curve.
    void readsBackAsTheCamerasProfile()
    {
        const auto p = profileOf(canon30d);
        QVERIFY(p);
        QVERIFY(p->isDCP());
        QCOMPARE(p->dataColorSpace(), Qv_ColorProfileIF::csRGB);
        QVERIFY(!p->isTwoIlluminant());
        QCOMPARE(p->lightSource1(), int(C::lightSourceD65));
        QCOMPARE(p->uniqueCameraModel(), QStringLiteral("Canon EOS 30D"));
        QCOMPARE(p->description(), QStringLiteral("Canon EOS 30D standard matrix"));
        QVERIFY(!p->hasColourSteps());
        QVERIFY(C::isNull(p->content().forwardMatrix1) && C::isNull(p->content().colorMatrix2));
        for (int i = 0; i < 9; ++i)
            QCOMPARE(p->content().colorMatrix1[i / 3][i % 3], canon30d[size_t(i)]);
        // A copy, as each worker takes, is the same profile.
        const std::unique_ptr<Qv_ColorProfileIF> copy(Qv_ColorProfileIF::createProfile(*p));
        QVERIFY(copy && copy->isDCP());
        QCOMPARE(copy->uniqueCameraModel(), p->uniqueCameraModel());
    }

    void convertsAsLittleCmsAdapts_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<double>("z");
        QTest::newRow("daylight white") << 0.95047 << 1.0 << 1.08883;
        QTest::newRow("mid grey") << 0.95047 * 0.18 << 0.18 << 1.08883 * 0.18;
        QTest::newRow("red") << 0.41 << 0.21 << 0.02;
        QTest::newRow("sky blue") << 0.18 << 0.2 << 0.36;
        QTest::newRow("foliage") << 0.09 << 0.13 << 0.05;
    }
    // Balanced for daylight, a colour the camera saw in daylight comes out as that colour
    // adapted to D50 by Bradford's transform, as Little CMS adapts it.
    void convertsAsLittleCmsAdapts()
    {
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(double, z);
        const auto p = profileOf(canon30d);
        QVERIFY(p);
        const double d65[3] = {0.95047, 1.0, 1.08883};
        double neutral[3];
        cameraOf(canon30d, d65, neutral);
        const double largest = std::max({neutral[0], neutral[1], neutral[2]});
        const double factors[3] = {largest / neutral[0], largest / neutral[1], largest / neutral[2]};
        const double xyz[3] = {x, y, z};
        double camera[3];
        cameraOf(canon30d, xyz, camera);
        // The camera's value of the white, scaled to a largest channel of 1, is Y = 1.
        const C::rgbColor in{camera[0] / largest, camera[1] / largest, camera[2] / largest};
        C::xyzColor out{};
        QVERIFY(p->matchColors(&in, &out, 1, factors));
        const cmsCIEXYZ white{d65[0], d65[1], d65[2]}, value{x, y, z};
        cmsCIEXYZ expected;
        QVERIFY(cmsAdaptToIlluminant(&expected, &white, &d50, &value));
        const QString what = QStringLiteral("%1 %2 %3, expected %4 %5 %6")
                                 .arg(out.x)
                                 .arg(out.y)
                                 .arg(out.z)
                                 .arg(expected.X)
                                 .arg(expected.Y)
                                 .arg(expected.Z);
        QVERIFY2(std::fabs(out.x - expected.X) < 2e-4 && std::fabs(out.y - expected.Y) < 2e-4 &&
                     std::fabs(out.z - expected.Z) < 2e-4,
                 qPrintable(what));
    }

    void greysStayGrey_data()
    {
        QTest::addColumn<double>("redFactor");
        QTest::addColumn<double>("blueFactor");
        // The raw's own as-shot balance, and tungsten's.
        QTest::newRow("as shot") << 2226.0 / 1024.0 << 1485.0 / 1024.0;
        QTest::newRow("tungsten") << 1.25 << 2.5;
    }
    // Camera greys of a balance come out grey, lighter as they are lighter.
    void greysStayGrey()
    {
        QFETCH(double, redFactor);
        QFETCH(double, blueFactor);
        const auto p = profileOf(canon30d);
        QVERIFY(p);
        const double factors[3] = {redFactor, 1.0, blueFactor};
        double lastL = 0.0;
        for (double green : {0.02, 0.1, 0.3, 0.6, 0.9}) {
            const C::rgbColor grey{green / redFactor, green, green / blueFactor};
            C::xyzColor out{};
            QVERIFY(p->matchColors(&grey, &out, 1, factors));
            const cmsCIEXYZ xyz{out.x, out.y, out.z};
            cmsCIELab lab;
            cmsXYZ2Lab(&d50, &lab, &xyz);
            const QString what =
                QStringLiteral("green %1: L* %2 a* %3 b* %4").arg(green).arg(lab.L).arg(lab.a).arg(lab.b);
            QVERIFY2(std::fabs(lab.a) < 0.01 && std::fabs(lab.b) < 0.01, qPrintable(what));
            QVERIFY2(lab.L > lastL, qPrintable(what));
            lastL = lab.L;
        }
    }
};

int runDcpCameraMatrixTests(int argc, char** argv)
{
    TestDcpCameraMatrix t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_dcpcameramatrix.moc"
