// Camera profiles of real cameras (Debian's rawtherapee-data) white-balance camera colours into
// XYZ relative to D50: the neutral of the light maps to D50 and a ColorChecker agrees with a
// model of the DNG standard's mapping of camera colour to XYZ written here from its text.

#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "colour/profiles/dcp/DcpWriter.h"
#include "colour/profiles/dcp/Qv_ColorProfileDCP.h"
#include "colour/profiles/image/Qv_ColorImageIF.h"

#include <QtTest>
#include <lcms2.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

using CS = Qv_ColorProfileIF;
using Dcp = std::unique_ptr<Qv_ColorProfileDCP>;
using Image = std::unique_ptr<Qv_ColorImageIF>;

struct Vec
{
    double v[3];
    double operator[](int i) const { return v[i]; }
};

struct Mat
{
    double m[3][3];
};

Vec mul(const Mat& a, const Vec& x)
{
    Vec r{};
    for (int i = 0; i < 3; ++i)
        r.v[i] = a.m[i][0] * x[0] + a.m[i][1] * x[1] + a.m[i][2] * x[2];
    return r;
}

Mat mul(const Mat& a, const Mat& b)
{
    Mat r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
    return r;
}

Mat inverse(const Mat& a)
{
    const auto& m = a.m;
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    Mat r{};
    r.m[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
    r.m[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    r.m[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    r.m[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
    r.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    r.m[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    r.m[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
    r.m[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    r.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
    return r;
}

Mat blend(double w, const Mat& a, const Mat& b)
{
    Mat r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = w * a.m[i][j] + (1 - w) * b.m[i][j];
    return r;
}

Mat diagonal(const Vec& d)
{
    return Mat{{{d[0], 0, 0}, {0, d[1], 0}, {0, 0, d[2]}}};
}

Vec xyToXYZ(double x, double y)
{
    return Vec{{x / y, 1.0, (1 - x - y) / y}};
}

const Vec kD50 = xyToXYZ(0.34567, 0.35850); // CIE 15, D50, 2°
const Vec kA = xyToXYZ(0.44757, 0.40745);   // CIE 15, illuminant A
const Vec kD65 = xyToXYZ(0.31271, 0.32902); // CIE 15, D65

// The linear Bradford adaptation between two whites.
Mat bradford(const Vec& from, const Vec& to)
{
    const Mat b{{{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}}};
    const Vec s = mul(b, from), d = mul(b, to);
    return mul(inverse(b), mul(diagonal(Vec{{d[0] / s[0], d[1] / s[1], d[2] / s[2]}}), b));
}

// McCamy's correlated colour temperature of a chromaticity.
double cct(double x, double y)
{
    const double n = (x - 0.3320) / (0.1858 - y);
    return ((449.0 * n + 3525.0) * n + 6823.3) * n + 5520.33;
}

// The ColorChecker's 24 patches, CIELAB D50/2°, as GretagMacbeth published them.
const double kColorChecker[24][3] = {
    {37.99, 13.56, 14.06},  {65.71, 18.13, 17.81},  {49.93, -4.88, -21.93}, {43.14, -13.10, 21.91},
    {55.11, 8.84, -25.40},  {70.72, -33.40, -0.20}, {62.66, 36.07, 57.10},  {40.02, 10.41, -45.96},
    {51.12, 48.24, 16.25},  {30.33, 22.98, -21.59}, {72.53, -23.71, 57.26}, {71.94, 19.36, 67.86},
    {28.78, 14.18, -50.30}, {55.26, -38.34, 31.37}, {42.10, 53.38, 28.19},  {81.73, 4.04, 79.82},
    {51.94, 49.99, -14.57}, {51.04, -28.63, -28.64}, {96.54, -0.43, 1.19},   {81.26, -0.64, -0.34},
    {66.77, -0.73, -0.50},  {50.87, -0.15, -0.27},  {35.66, -0.42, -1.23},  {20.46, -0.08, -0.97}};

Vec labToXYZ(const double lab[3])
{
    const cmsCIELab in{lab[0], lab[1], lab[2]};
    cmsCIEXYZ out;
    const cmsCIEXYZ white{kD50[0], kD50[1], kD50[2]};
    cmsLab2XYZ(&white, &out, &in);
    return Vec{{out.X, out.Y, out.Z}};
}

cmsCIELab labOf(const Vec& xyz)
{
    const cmsCIEXYZ in{xyz[0], xyz[1], xyz[2]};
    const cmsCIEXYZ white{kD50[0], kD50[1], kD50[2]};
    cmsCIELab out;
    cmsXYZ2Lab(&white, &out, &in);
    return out;
}

const QString kFolder = QStringLiteral("/usr/share/rawtherapee/dcpprofiles/");

// A real camera profile with its tone curve, hue/sat maps and look table taken out (and its
// forward matrices, unless forward), at a temperature.
Dcp realProfile(const QString& camera, bool forward, double kelvin, DcpContent* content = nullptr)
{
    const Dcp original(Qv_ColorProfileDCP::createProfile(kFolder + camera + QStringLiteral(".dcp")));
    if (!original || !original->isValid())
        return nullptr;
    DcpContent c = original->content();
    c.toneCurve.clear();
    c.hueSatDims.clear();
    c.hueSatTable1.clear();
    c.hueSatTable2.clear();
    c.lookDims.clear();
    c.lookTable.clear();
    if (!forward) {
        std::memset(c.forwardMatrix1, 0, sizeof c.forwardMatrix1);
        std::memset(c.forwardMatrix2, 0, sizeof c.forwardMatrix2);
    }
    if (content)
        *content = c;
    Dcp p(Qv_ColorProfileDCP::createProfile(DcpWriter::write(c)));
    if (p)
        p->setTemperature(kelvin);
    return p;
}

Mat matrixOf(const double (*m)[3])
{
    Mat r{};
    std::memcpy(r.m, m, sizeof r.m);
    return r;
}

bool isNull(const Mat& m)
{
    for (const auto& row : m.m)
        for (double v : row)
            if (v != 0.0)
                return false;
    return true;
}

// The DNG standard's mapping of camera colour to XYZ (D50) for a camera neutral, written
// from its text: the white's chromaticity found from the neutral by iteration, the matrices
// interpolated linearly in inverse correlated colour temperature between the calibration
// illuminants (standard light A 2850 K, D65 6500 K), then either forward matrix x inverse of
// the diagonal neutral, or the chromatic adaptation (linear Bradford) of the white to D50 x the
// inverted colour matrix, scaled so that the neutral maps to Y = 1.
Mat dngCameraToD50(const DcpContent& c, const Vec& neutral)
{
    const Mat cm1 = matrixOf(c.colorMatrix1), cm2 = matrixOf(c.colorMatrix2);
    const Mat fm1 = matrixOf(c.forwardMatrix1), fm2 = matrixOf(c.forwardMatrix2);
    const double t1 = 2850.0, t2 = 6500.0;
    const auto weight = [&](double t) {
        const double w = (1 / t - 1 / t2) / (1 / t1 - 1 / t2);
        return std::min(1.0, std::max(0.0, w));
    };
    double x = 0.34567, y = 0.35850, w = 0.5;
    for (int i = 0; i < 50; ++i) {
        w = weight(cct(x, y));
        const Vec xyz = mul(inverse(blend(w, cm1, cm2)), neutral);
        x = xyz[0] / (xyz[0] + xyz[1] + xyz[2]);
        y = xyz[1] / (xyz[0] + xyz[1] + xyz[2]);
    }
    const double largest = std::max(neutral[0], std::max(neutral[1], neutral[2]));
    const Vec n{{neutral[0] / largest, neutral[1] / largest, neutral[2] / largest}};
    if (!isNull(fm1))
        return mul(blend(w, fm1, fm2), inverse(diagonal(n)));
    Mat toXYZ = inverse(blend(w, cm1, cm2));
    const double y1 = mul(toXYZ, n)[1];
    for (auto& row : toXYZ.m)
        for (double& v : row)
            v /= y1;
    return mul(bradford(xyToXYZ(x, y), kD50), toXYZ);
}

// White-balance factors as the image tab hands them on: the reciprocal of the neutral, green 1.
std::vector<double> factorsOf(const Vec& neutral)
{
    return {neutral[1] / neutral[0], 1.0, neutral[1] / neutral[2]};
}

// Converts colours through matchImage, as 16-bit camera samples into 16-bit XYZ.
std::vector<Vec> throughImage(const Qv_ColorProfileDCP& p, const std::vector<Vec>& camera, const double* factors,
                              bool* ok)
{
    const int n = int(camera.size());
    const Image src(Qv_ColorImageIF::createColorImage(n, 1, CS::csRGB, 16, 3, 0, false));
    const Image dst(Qv_ColorImageIF::createColorImage(n, 1, CS::csXYZ, 16, 3, 0, false));
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k) {
            const auto s = std::uint16_t(std::lround(std::min(1.0, std::max(0.0, camera[size_t(i)][k])) * 65535.0));
            std::memcpy(src->data(0, i, k), &s, 2);
        }
    *ok = p.matchImage(*src, *dst, factors);
    std::vector<Vec> out(size_t(n), Vec{});
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k) {
            std::uint16_t s;
            std::memcpy(&s, dst->data(0, i, k), 2);
            out[size_t(i)].v[k] = s / 32768.0;
        }
    return out;
}

std::vector<Vec> throughColours(const Qv_ColorProfileDCP& p, const std::vector<Vec>& camera, const double* factors,
                                bool* ok)
{
    std::vector<Qv_ColorimetryIF::rgbColor> in;
    for (const Vec& c : camera)
        in.push_back({c[0], c[1], c[2]});
    std::vector<Qv_ColorimetryIF::xyzColor> xyz(in.size());
    *ok = p.matchColors(in.data(), xyz.data(), int(in.size()), factors);
    std::vector<Vec> out;
    for (const auto& c : xyz)
        out.push_back(Vec{{c.x, c.y, c.z}});
    return out;
}

QString xyText(const Vec& v)
{
    const double s = v[0] + v[1] + v[2];
    return QStringLiteral("xy (%1, %2) Y %3").arg(v[0] / s, 0, 'f', 4).arg(v[1] / s, 0, 'f', 4).arg(v[1], 0, 'f', 4);
}

} // namespace

class TestDcpWhiteBalance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo::exists(kFolder + QStringLiteral("Canon EOS 20D.dcp")),
                 "the camera profiles of Debian's rawtherapee-data are needed (scripts/setup.sh installs them)");
    }

    // The camera value of a white under the light, white-balanced by the factors the image tab
    // hands on, comes out at D50's chromaticity with Y as the neutral's largest component, through
    // colours and images alike; at a calibration illuminant the profile's temperature alone (no
    // usable factors) balances it the same way.
    void neutralMapsToD50_data()
    {
        QTest::addColumn<QString>("camera");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<QString>("light");
        for (const char* camera : {"Canon EOS 20D", "NIKON D850"})
            for (bool forward : {true, false})
                for (const char* light : {"A", "D50", "D65"})
                    QTest::addRow("%s, %s, %s", camera, forward ? "forward matrices" : "colour matrices only", light)
                        << QString::fromLatin1(camera) << forward << QString::fromLatin1(light);
    }
    void neutralMapsToD50()
    {
        QFETCH(QString, camera);
        QFETCH(bool, forward);
        QFETCH(QString, light);
        const double kelvin = light == "A" ? 2856 : light == "D50" ? 5003 : 6504;
        DcpContent c;
        const Dcp p = realProfile(camera, forward, kelvin, &c);
        QVERIFY(p);
        QCOMPARE(c.lightSource1, 17);
        QCOMPARE(c.lightSource2, 21);
        QCOMPARE(Qv_ColorimetryIF::isNull(c.forwardMatrix1), !forward);
        // The camera's neutral: at a calibration illuminant its colour matrix applied to the
        // light's white; between them a mixture of both (any neutral must map to D50).
        const Mat cm1 = matrixOf(c.colorMatrix1), cm2 = matrixOf(c.colorMatrix2);
        const Vec neutral = light == "A" ? mul(cm1, kA) : light == "D65" ? mul(cm2, kD65) : mul(blend(0.4, cm1, cm2), kD50);
        const double largest = std::max(neutral[0], std::max(neutral[1], neutral[2]));
        const Vec camWhite{{0.8 * neutral[0] / largest, 0.8 * neutral[1] / largest, 0.8 * neutral[2] / largest}};
        const std::vector<double> factors = factorsOf(neutral);
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double zero[3] = {factors[0], 0.0, factors[2]}, negative[3] = {-1.0, 1.0, 1.0}, notANumber[3] = {1, nan, 1};

        std::vector<std::pair<QString, const double*>> cases{{"factors", factors.data()}};
        if (light != "D50") {
            for (const auto& unusable : {std::make_pair(QStringLiteral("no factors"), static_cast<const double*>(nullptr)),
                                         std::make_pair(QStringLiteral("a factor 0"), static_cast<const double*>(zero)),
                                         std::make_pair(QStringLiteral("a negative factor"), static_cast<const double*>(negative)),
                                         std::make_pair(QStringLiteral("a factor NaN"), static_cast<const double*>(notANumber))})
                cases.push_back(unusable);
        }
        for (const auto& [what, f] : cases) {
            for (bool image : {false, true}) {
                bool ok = false;
                const std::vector<Vec> camera{camWhite};
                const Vec got = (image ? throughImage(*p, camera, f, &ok) : throughColours(*p, camera, f, &ok))[0];
                QVERIFY(ok);
                const double s = got[0] + got[1] + got[2];
                const QString where = QStringLiteral("%1 through %2: %3").arg(what, image ? "matchImage" : "matchColors", xyText(got));
                if (what == "factors" || what == "no factors")
                    qInfo("%s", qPrintable(where));
                QVERIFY2(std::abs(got[0] / s - 0.3457) < 0.002 && std::abs(got[1] / s - 0.3585) < 0.002, qPrintable(where));
                QVERIFY2(std::abs(got[1] - 0.8) < 0.002, qPrintable(where));
            }
        }
    }

    // The 24 patches of a ColorChecker lit by A and by D65, as the camera's colour matrix for
    // that light sees them, agree through the profile with the DNG model (mean CIEDE2000 at
    // most 0.5), through colours and images alike.
    void colorCheckerAgreesWithTheDngModel_data()
    {
        QTest::addColumn<QString>("camera");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<QString>("light");
        for (const char* camera : {"Canon EOS 20D", "NIKON D850", "Canon EOS 1300D"})
            for (bool forward : {true, false})
                for (const char* light : {"A", "D65"})
                    QTest::addRow("%s, %s, %s", camera, forward ? "forward matrices" : "colour matrices only", light)
                        << QString::fromLatin1(camera) << forward << QString::fromLatin1(light);
    }
    void colorCheckerAgreesWithTheDngModel()
    {
        QFETCH(QString, camera);
        QFETCH(bool, forward);
        QFETCH(QString, light);
        const bool a = light == "A";
        DcpContent c;
        const Dcp p = realProfile(camera, forward, a ? 2856 : 6504, &c);
        QVERIFY(p);
        const Mat cm = matrixOf(a ? c.colorMatrix1 : c.colorMatrix2);
        const Vec white = a ? kA : kD65;
        // The chart under the light (its D50 colours adapted to the light), as camera values
        // exposed so that a perfect white just reaches 1 in its largest channel.
        const Vec neutral = mul(cm, white);
        const double exposure = 1.0 / std::max(neutral[0], std::max(neutral[1], neutral[2]));
        const Mat toLight = bradford(kD50, white);
        std::vector<Vec> cameraValues;
        for (const auto& lab : kColorChecker) {
            const Vec v = mul(cm, mul(toLight, labToXYZ(lab)));
            cameraValues.push_back(Vec{{v[0] * exposure, v[1] * exposure, v[2] * exposure}});
        }
        const Mat model = dngCameraToD50(c, neutral);
        const std::vector<double> factors = factorsOf(neutral);
        for (bool image : {false, true}) {
            bool ok = false;
            const std::vector<Vec> got = image ? throughImage(*p, cameraValues, factors.data(), &ok)
                                               : throughColours(*p, cameraValues, factors.data(), &ok);
            QVERIFY(ok);
            double sum = 0.0, worst = 0.0;
            for (size_t i = 0; i < got.size(); ++i) {
                // An image holds camera values of 0..1 only.
                Vec in = cameraValues[i];
                if (image)
                    for (double& v : in.v)
                        v = std::min(1.0, std::max(0.0, v));
                cmsCIELab want = labOf(mul(model, in));
                cmsCIELab have = labOf(got[i]);
                const double dE = cmsCIE2000DeltaE(&want, &have, 1.0, 1.0, 1.0);
                sum += dE;
                worst = std::max(worst, dE);
            }
            const double mean = sum / double(got.size());
            const QString figures = QStringLiteral("%1: mean CIEDE2000 %2, largest %3")
                                        .arg(image ? "matchImage" : "matchColors")
                                        .arg(mean, 0, 'f', 3)
                                        .arg(worst, 0, 'f', 3);
            qInfo("%s", qPrintable(figures));
            QVERIFY2(mean <= 0.5, qPrintable(figures));
        }
    }
};

int runDcpWhiteBalanceTests(int argc, char** argv)
{
    TestDcpWhiteBalance t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_dcpwhitebalance.moc"
