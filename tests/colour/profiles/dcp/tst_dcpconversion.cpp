/*
 * Tests how the DCP colour profile turns camera RGB into XYZ. The cases cover how the two
 * calibration illuminants are weighted by colour temperature, how colour matrices, forward
 * matrices, the hue/sat map and the tone curve combine in matchColors, and whether matchImage
 * agrees with matchColors over whole images. Profiles are built in memory, either from DcpFixture
 * or from DcpTestFile with hand-set tags. The helpers in the anonymous namespace recompute the
 * expected results on their own, using Qv_ColorimetryIF arithmetic, the ProPhoto matrix and a
 * piecewise-linear curve. Further cases cover refused images, NaN and infinite values read from a
 * file, changes between conversions, conversion from several threads, and the text printed by the
 * dump functions.
 */
#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "colour/profiles/dcp/Qv_ColorProfileDCP.h"
#include "colour/profiles/image/Qv_ColorImageIF.h"
#include "tests/colour/profiles/dcp/DcpFixtures.h"

#include <QtTest>
#include <lcms2.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

using C = Qv_ColorimetryIF;
using CS = Qv_ColorProfileIF;
using Dcp = std::unique_ptr<Qv_ColorProfileDCP>;
using Image = std::unique_ptr<Qv_ColorImageIF>;

// identity and halfScale are diagonal, so every blend has a diagonal that is easy to predict.
// halfScale has diagonal 2, so its inverse has diagonal 0.5.
const double identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
const double halfScale[3][3] = {{2, 0, 0}, {0, 2, 0}, {0, 0, 2}};
// The second row is twice the first, so this matrix has no inverse.
const double singular[3][3] = {{1, 2, 3}, {2, 4, 6}, {0, 0, 1}};

// Maps XYZ to linear ProPhoto RGB, used as C::mult(proPhoto, xyz, rgb). Its inverse maps back. The
// last row is (0, 0, 1.21...) and the upper 2 x 2 block has a nonzero determinant, so the inverse
// exists.
const double proPhoto[3][3] = {{1.3457530096, -0.25560312, -0.0510246682},
                               {-0.5444259963, 1.5080962194, 0.0204718467},
                               {0.0, 0.0, 1.2119675456}};

Dcp profileOf(const DcpTestFile& f)
{
    // The unique_ptr takes ownership of the parsed profile. The tests verify the pointer before
    // they rely on it.
    return Dcp(Qv_ColorProfileDCP::createProfile(f.bytes()));
}

// A profile with the given colour matrices (null: absent) and calibration illuminants.
Dcp matrixProfile(const double (*m1)[3], int ls1, const double (*m2)[3], int ls2, bool unitCurve = false)
{
    DcpTestFile f;
    // Each matrix tag is written only when a matrix is given. Passing null for both gives a
    // profile with no colour matrix, which greyImages and matchImageRefusals use as the grey
    // profile.
    if (m1)
        f.matrix(50721, m1);
    if (m2)
        f.matrix(50722, m2);
    // Both illuminant tags are written even when their matrix is absent.
    f.shortValue(50778, std::uint16_t(ls1));
    f.shortValue(50779, std::uint16_t(ls2));
    // The four floats form two points, (0, 0) and (1, 1). matchColorsEdges shows that this curve
    // changes no value inside 0..1 but limits colours to ProPhoto RGB 0..1.
    if (unitCurve)
        f.floats(50940, {0, 0, 1, 1});
    return profileOf(f);
}

C::xyzColor fromProPhoto(double r, double g, double b)
{
    // The inverse is recomputed on every call. Its success flag is not needed because proPhoto has
    // an inverse.
    double inv[3][3];
    C::invert(proPhoto, inv);
    const double rgb[3] = {r, g, b};
    double xyz[3];
    C::mult(inv, rgb, xyz);
    return {xyz[0], xyz[1], xyz[2]};
}

void toProPhoto(const C::xyzColor& c, double rgb[3])
{
    const double xyz[3] = {c.x, c.y, c.z};
    C::mult(proPhoto, xyz, rgb);
}

// A profile whose conversion is the identity apart from the hue/sat map under test.
Dcp mapProfile(const QVector<std::uint32_t>& dims, const QVector<float>& table, bool srgb)
{
    // Only colour matrix 1 and the map tags are written. dims lists the hue, saturation and value
    // divisions, and the table holds three floats per entry. The last tag is written only when
    // srgb is set, and the tests use it to switch the value axis to sRGB encoding.
    DcpTestFile f;
    f.matrix(50721, identity);
    f.longs(50937, dims);
    f.floats(50938, table);
    if (srgb)
        f.longValue(51107, 1);
    return profileOf(f);
}

// Builds n entries of three floats each, in the order hue shift in degrees, saturation scale,
// value scale. For example, constantTable(12, 90, 1, 1) is 36 floats that shift every hue by 90
// degrees.
QVector<float> constantTable(int n, float shift, float satScale, float valScale)
{
    QVector<float> t;
    for (int i = 0; i < n; ++i)
        t << shift << satScale << valScale;
    return t;
}

// xy holds interleaved x, y points sorted by x. An x outside the first and last point takes the
// end y; an x between two points is interpolated linearly. With xy = {0, 0, 0.5, 0.8, 1, 1}, x =
// 0.25 gives 0.4 and x = 0.75 gives 0.9.
double piecewise(const QVector<float>& xy, double x)
{
    const int n = xy.size() / 2;
    if (x <= xy[0])
        return xy[1];
    if (x >= xy[2 * n - 2])
        return xy[2 * n - 1];
    for (int i = 0; i + 1 < n; ++i) {
        const double x0 = xy[2 * i], x1 = xy[2 * i + 2];
        if (x >= x0 && x <= x1)
            return xy[2 * i + 1] + (x - x0) * (xy[2 * i + 3] - xy[2 * i + 1]) / (x1 - x0);
    }
    // Reached only when x fits no segment, for instance NaN, for which every comparison above is
    // false. x is then returned as it is.
    return x;
}

double limited(double v)
{
    // Clamps to 0..1. The tone model applies this to ProPhoto RGB before the curve and to the XYZ
    // that comes out.
    return v < 0 ? 0 : v > 1 ? 1 : v;
}

// The tone curve xy on camera XYZ as the DNG model applies it: in linear ProPhoto RGB limited to
// 0..1, the largest and the smallest channel through the curve, the middle one at the same
// fraction of the way between them; XYZ limited to 0..1.
C::xyzColor toneInProPhoto(const QVector<float>& xy, const double xyz[3])
{
    double rgb[3];
    C::mult(proPhoto, xyz, rgb);
    // The limiting happens before the channels are ranked, so any out-of-range value ranks as 0 or
    // 1.
    for (double& v : rgb)
        v = limited(v);
    const int hi = int(std::max_element(rgb, rgb + 3) - rgb);
    const int lo = int(std::min_element(rgb, rgb + 3) - rgb);
    double toned[3];
    // Equal largest and smallest values mean a grey, so the curve is applied once and all three
    // channels stay equal. max_element and min_element both return the first of equal values, so
    // without this branch hi could equal lo and mid = 3 - hi - lo would fall outside the array.
    if (rgb[hi] == rgb[lo]) {
        toned[0] = toned[1] = toned[2] = piecewise(xy, rgb[0]);
    } else {
        const int mid = 3 - hi - lo;
        toned[hi] = piecewise(xy, rgb[hi]);
        toned[lo] = piecewise(xy, rgb[lo]);
        // The middle channel keeps its fraction of the way between the other two, which holds the
        // hue. For rgb (0.8, 0.5, 0.2) the fraction is 0.3 / 0.6 = 0.5, so toned[mid] lies halfway
        // between the toned largest and smallest channels.
        toned[mid] = toned[lo] + (toned[hi] - toned[lo]) * (rgb[mid] - rgb[lo]) / (rgb[hi] - rgb[lo]);
    }
    const C::xyzColor back = fromProPhoto(toned[0], toned[1], toned[2]);
    return {limited(back.x), limited(back.y), limited(back.z)};
}

quint16 encoded(double v)
{
    // XYZ is stored in 16 bits with 1.0 as 32768. So 0.5 encodes as 16384, 2.5 (81920) clamps to
    // 65535, and negative values clamp to 0. The exact rows of matchImageAgreesWithColours require
    // the image samples to equal this rounding.
    const double n = std::round(v * 32768.0);
    return quint16(n < 0 ? 0 : n > 65535 ? 65535 : n);
}

// Fills a camera image with a spread of colours, greys and the extremes.
void fillCamera(Qv_ColorImageIF& image)
{
    // Handles both 8-bit and 16-bit entries. A 16-bit sample is copied with memcpy because data()
    // returns a byte pointer.
    const bool bytes = image.isByteEntry();
    const int max = bytes ? 255 : 65535;
    for (int r = 0; r < image.height(); ++r)
        for (int c = 0; c < image.width(); ++c)
            for (int k = 0; k < image.channels(); ++k) {
                // A fixed arithmetic pattern over row, column and channel, reduced modulo 256 or
                // 65536. The image, and so every comparison made from it, is the same on each run.
                const int v = ((r * 37 + c * 101 + k * 53) * 977) % (max + 1);
                unsigned char* p = image.data(r, c, k);
                if (bytes) {
                    *p = std::uint8_t(v);
                } else {
                    const std::uint16_t w = std::uint16_t(v);
                    std::memcpy(p, &w, 2);
                }
            }
}

double cameraSample(const Qv_ColorImageIF& image, int r, int c, int k)
{
    // Normalises a sample to 0..1 by the image's own depth, so 8-bit 255 and 16-bit 65535 both
    // read as 1.0. These values are what matchColors receives for comparison with the image path.
    const unsigned char* p = image.data(r, c, k);
    if (image.isByteEntry())
        return *p / 255.0;
    std::uint16_t w;
    std::memcpy(&w, p, 2);
    return w / 65535.0;
}

quint16 xyzSample(const Qv_ColorImageIF& image, int r, int c, int k)
{
    // Returns the raw 16-bit XYZ sample, still encoded with 1.0 as 32768.
    std::uint16_t w;
    std::memcpy(&w, image.data(r, c, k), 2);
    return w;
}

// The XYZ bytes of a fixed 32 x 16 camera image converted through p.
QByteArray converted(const Qv_ColorProfileDCP& p)
{
    // The camera image is 3 channels at 16 bits, so the copied result is 32 x 16 x 6 = 3072 bytes
    // read from data(0). An empty array marks a refused conversion, and callers check for it
    // before they compare.
    const Image src(Qv_ColorImageIF::createColorImage(32, 16, CS::csRGB, 16, 3, 0, false));
    const Image dst(Qv_ColorImageIF::createColorImage(32, 16, CS::csXYZ, 16, 3, 0, false));
    fillCamera(*src);
    if (!p.matchImage(*src, *dst, nullptr))
        return QByteArray();
    return QByteArray(reinterpret_cast<const char*>(dst->data(0)), 32 * 16 * 6);
}

// Everything written to the standard error stream while f runs.
template <typename F>
QString capturedStderr(F f)
{
    // Flushes pending C stdio output first, so text written before f does not end up in the file.
    std::fflush(stderr);
    char name[] = "/tmp/tarvik-stderr-XXXXXX";
    const int fd = mkstemp(name);
    // Descriptor 2 is saved, pointed at the temporary file while f runs, and restored afterwards.
    // This captures both stdio output and direct writes to the descriptor.
    const int saved = dup(2);
    dup2(fd, 2);
    f();
    // A second flush is needed before restoring; without it, output that f left buffered would
    // reach the real stderr after the switch back.
    std::fflush(stderr);
    dup2(saved, 2);
    ::close(saved);
    // The file is read by name after stderr is restored. Then its descriptor is closed and the
    // file removed.
    QFile file(QString::fromLatin1(name));
    file.open(QIODevice::ReadOnly);
    const QString text = QString::fromLocal8Bit(file.readAll());
    ::close(fd);
    std::remove(name);
    return text;
}

} // namespace

// Each private slot is a test. A slot whose name ends in _data supplies the rows for the slot of
// the same name without that suffix.
class TestDcpConversion : public QObject
{
    Q_OBJECT
private slots:
    void blendWeight_data()
    {
        QTest::addColumn<int>("ls1");
        QTest::addColumn<int>("ls2");
        QTest::addColumn<double>("kelvin");
        QTest::addColumn<double>("weight");
        // The expected weights interpolate in reciprocal temperature, with light source 17 at 3000
        // K and 21 at 6500 K. For 5000 K this gives (1/5000 - 1/6500) / (1/3000 - 1/6500) =
        // 0.2571. Outside that range the weight is held at 1 or 0, and swapping the two light
        // sources turns w into 1 - w.
        const double between = (1 / 5000.0 - 1 / 6500.0) / (1 / 3000.0 - 1 / 6500.0);
        QTest::newRow("A/D65 at 5000 K") << 17 << 21 << 5000.0 << between;
        QTest::newRow("A/D65 at 3000 K") << 17 << 21 << 3000.0 << 1.0;
        QTest::newRow("A/D65 below 3000 K") << 17 << 21 << 2000.0 << 1.0;
        QTest::newRow("A/D65 at 6500 K") << 17 << 21 << 6500.0 << 0.0;
        QTest::newRow("A/D65 above 6500 K") << 17 << 21 << 10000.0 << 0.0;
        QTest::newRow("D65/A at 5000 K") << 21 << 17 << 5000.0 << 1.0 - between;
        QTest::newRow("D65/A at 2000 K") << 21 << 17 << 2000.0 << 0.0;
        // Light sources 20 and 22 sit at 5500 K and 7500 K, so 6500 K gives (1/6500 - 1/7500) /
        // (1/5500 - 1/7500) = 0.4231.
        QTest::newRow("D55/D75 at 6500 K") << 20 << 22 << 6500.0
                                            << (1 / 6500.0 - 1 / 7500.0) / (1 / 5500.0 - 1 / 7500.0);
        // No temperature, a light source the profile does not place, and two equal light sources
        // all expect weight 0. Only the second matrix then counts.
        QTest::newRow("no temperature") << 17 << 21 << 0.0 << 0.0;
        QTest::newRow("unknown light source") << 17 << 1 << 5000.0 << 0.0;
        QTest::newRow("equal temperatures") << 23 << 23 << 5000.0 << 0.0;
    }
    void blendWeight()
    {
        QFETCH(int, ls1);
        QFETCH(int, ls2);
        QFETCH(double, kelvin);
        QFETCH(double, weight);
        // Matrix 1 is identity and matrix 2 is halfScale. At w = 0.2571 the diagonal of the
        // blended inverses is 0.2571 + 0.7429 x 0.5 = 0.6286, and the diagonal of the blended
        // colour matrices is 0.2571 + 0.7429 x 2 = 1.7429.
        Dcp p = matrixProfile(identity, ls1, halfScale, ls2);
        QVERIFY(p);
        p->setTemperature(kelvin);
        QVERIFY(std::abs(p->getWeightFromTemperature() - weight) < 1e-12);
        // Only the A/D65 row at 5000 K has a weight near 0.2571. For that row the formula is also
        // checked against the worked figure, to 1e-4.
        if (std::abs(weight - 0.2571) < 1e-3)
            QVERIFY(std::abs(weight - 0.2571) < 1e-4);
        // The camera matrix is the blend of the two inverses: w x 1 + (1 - w) x 0.5 on the diagonal.
        double m[3][3];
        QVERIFY(p->getCam2xyzOLD(m));
        QVERIFY(std::abs(m[1][1] - (weight + (1 - weight) * 0.5)) < 1e-12);
        // Both inputs are diagonal, so every blend keeps zeros off the diagonal.
        QCOMPARE(m[0][1], 0.0);
        // The colour matrices blend the other way round: not inverted.
        QVERIFY(p->getColorMatrix(m));
        QVERIFY(std::abs(m[2][2] - (weight + (1 - weight) * 2)) < 1e-12);
    }

    void whichMatrixInverts_data()
    {
        QTest::addColumn<int>("which"); // 1: only matrix 1, 2: only 2, 3: singular 1 and 2, 0: none
        QTest::addColumn<double>("diagonal");
        QTest::newRow("only colour matrix 1") << 1 << 1.0;
        QTest::newRow("only colour matrix 2") << 2 << 0.5;
        QTest::newRow("matrix 1 singular") << 3 << 0.5;
        QTest::newRow("none") << 0 << 0.0;
    }
    void whichMatrixInverts()
    {
        QFETCH(int, which);
        QFETCH(double, diagonal);
        // which = 3 pairs the singular matrix 1 with halfScale as matrix 2. The expected diagonal
        // 0.5 is halfScale's inverse, so a matrix that cannot be inverted is passed over instead
        // of failing the camera matrix.
        const double (*m1)[3] = which == 1 ? identity : which == 3 ? singular : nullptr;
        const double (*m2)[3] = which >= 2 ? halfScale : nullptr;
        // The expected result is the same at every temperature, including 0 and values beyond both
        // illuminants, because a single usable matrix leaves nothing to blend.
        for (double kelvin : {0.0, 2000.0, 5000.0, 9000.0}) {
            Dcp p = matrixProfile(m1, 17, m2, 21);
            p->setTemperature(kelvin);
            double m[3][3];
            QCOMPARE(p->getCam2xyzOLD(m), which != 0);
            if (which != 0)
                QCOMPARE(m[0][0], diagonal);
        }
    }

    // The blended colour matrix inverted, scaled so that the neutral (the reciprocal of the
    // white-balance factors) has Y = 1 and adapted from its white to D50, then the tone curve in
    // linear ProPhoto RGB, keeping the hue.
    void matchColorsWithoutMap()
    {
        const Dcp p(Qv_ColorProfileDCP::createProfile(DcpFixture().bytes()));
        QVERIFY(p);
        // 4500 K must give a weight strictly between the ends, so the expected matrix really
        // blends both fixture matrices.
        p->setTemperature(4500);
        const double w = p->getWeightFromTemperature();
        QVERIFY(w > 0.2 && w < 0.8);
        // The neutral holds the reciprocals of the factors: 1/2 = 0.5, 1/1 = 1, 1/1.6 = 0.625.
        const double factors[3] = {2.0, 1.0, 1.6};
        const double neutral[3] = {0.5, 1.0, 0.625};
        double blended[3][3], k[3][3], m[3][3], white[3], bradford[3][3];
        C::addWeighted(w, DcpFixture::colorMatrix1, 1 - w, DcpFixture::colorMatrix2, blended);
        QVERIFY(C::invert(blended, k));
        // The camera white is k times the neutral. k and white are both divided by the same
        // white[1], so the Bradford map below takes a white with Y = 1 to D50.
        C::mult(k, neutral, white);
        C::mult(1.0 / white[1], k, k);
        C::mult(1.0 / white[1], white, white);
        const double d50[3] = {0.96422, 1.0, 0.82521};
        C::getBradfordMapWhite(white, d50, bradford);
        C::mult(bradford, k, m);
        const QVector<float> curve = DcpFixture::curvePoints();
        // The 125 inputs form a 5 x 5 x 5 grid, with each channel at 0, 0.25, 0.5, 0.75 or 1.
        QVector<C::rgbColor> in;
        for (int i = 0; i < 125; ++i)
            in.append({(i % 5) / 4.0, ((i / 5) % 5) / 4.0, (i / 25) / 4.0});
        QVector<C::xyzColor> out(in.size());
        QVERIFY(p->matchColors(in.constData(), out.data(), in.size(), factors));
        for (int i = 0; i < in.size(); ++i) {
            const double rgb[3] = {in[i].r, in[i].g, in[i].b};
            double xyz[3];
            C::mult(m, rgb, xyz);
            const C::xyzColor want = toneInProPhoto(curve, xyz);
            // Each XYZ component is compared separately against the helper's reconstruction of
            // matrix, adaptation and tone curve.
            QVERIFY(std::abs(out[i].x - want.x) < 1e-7);
            QVERIFY(std::abs(out[i].y - want.y) < 1e-7);
            QVERIFY(std::abs(out[i].z - want.z) < 1e-7);
        }
    }

    // Covers out-of-range input, an empty call, a profile without a curve, a profile without
    // matrices and a singular matrix.
    void matchColorsEdges()
    {
        // The unit curve limits the colour to linear ProPhoto RGB of 0..1.
        const Dcp unit = matrixProfile(identity, 21, nullptr, 0, true);
        // With the identity matrix and no factors, the input comes out as XYZ unchanged, as the
        // plain case below shows. Its values 1.2 and -0.2 lie outside 0..1 after conversion to
        // ProPhoto RGB.
        const C::rgbColor in{1.2, 0.5, -0.2};
        C::xyzColor out{9, 9, 9};
        QVERIFY(unit->matchColors(&in, &out, 1, nullptr));
        double rgb[3];
        toProPhoto(out, rgb);
        const double xyzIn[3] = {in.r, in.g, in.b};
        double rgbIn[3];
        C::mult(proPhoto, xyzIn, rgbIn);
        for (int k = 0; k < 3; ++k)
            QVERIFY2(std::abs(rgb[k] - limited(rgbIn[k])) < 1e-9,
                     qPrintable(QStringLiteral("ProPhoto %1: %2 for %3").arg(k).arg(rgb[k]).arg(rgbIn[k])));
        // A count of 0 converts nothing and still reports success.
        QVERIFY(unit->matchColors(&in, &out, 0, nullptr));

        // Without a curve the matrix result stands as it is.
        const Dcp plain = matrixProfile(identity, 21, nullptr, 0);
        QVERIFY(plain->matchColors(&in, &out, 1, nullptr));
        // x and z come back exactly as given, outside 0..1, because without a curve nothing is
        // limited.
        QCOMPARE(out.x, 1.2);
        QCOMPARE(out.z, -0.2);

        // A grey profile converts no colours; a singular matrix converts none and writes none.
        const Dcp grey = matrixProfile(nullptr, 21, nullptr, 0, true);
        // The grey profile has no colour matrix, so matchColors refuses it even though it has a
        // curve. greyImages converts such a profile through matchImage instead.
        QVERIFY(!grey->matchColors(&in, &out, 1, nullptr));
        const Dcp broken = matrixProfile(singular, 21, nullptr, 0, true);
        // out is preset to 7 so that the comparison below shows the refusal wrote nothing.
        out = {7, 7, 7};
        QVERIFY(!broken->matchColors(&in, &out, 1, nullptr));
        QCOMPARE(out.x, 7.0);
    }

    // The tone curve comes after the hue/sat map and moves neither a hue nor a grey: the same
    // profile with and without its curve gives the same ProPhoto hue, and greys stay grey.
    void toneCurveKeepsHue_data()
    {
        QTest::addColumn<QVector<int>>("map"); // hue, saturation, value divisions; empty: no map
        QTest::addColumn<bool>("forward");
        QTest::newRow("colour matrices, no map") << QVector<int>{} << false;
        QTest::newRow("forward matrices, 2-D map") << QVector<int>{18, 6, 1} << true;
        QTest::newRow("colour matrices, 3-D map") << QVector<int>{18, 6, 8} << false;
    }
    void toneCurveKeepsHue()
    {
        QFETCH(QVector<int>, map);
        // forward selects the fixture's forward matrices. map sets the fixture's hue, saturation
        // and value divisions.
        QFETCH(bool, forward);
        DcpFixture fx;
        fx.forward = forward;
        if (!map.isEmpty())
            fx.hue = map[0], fx.saturation = map[1], fx.value = map[2];
        // toned and flat come from the same fixture bytes except for the tone curve, so any
        // difference in hue comes from the curve alone.
        const Dcp toned(Qv_ColorProfileDCP::createProfile(fx.bytes()));
        fx.toneCurve = false;
        const Dcp flat(Qv_ColorProfileDCP::createProfile(fx.bytes()));
        QVERIFY(toned && flat);
        const double factors[3] = {2.0, 1.0, 1.6};
        // Red and blue are scaled by 0.5 and 0.625, the neutral of the factors {2, 1, 1.6}. The
        // five inputs whose grid indices are equal are therefore multiples of that neutral.
        QVector<C::rgbColor> in;
        for (int i = 0; i < 125; ++i)
            in.append({(i % 5) / 4.0 * 0.5, ((i / 5) % 5) / 4.0, (i / 25) / 4.0 * 0.625});
        QVector<C::xyzColor> a(in.size()), b(in.size());
        for (const Dcp* p : {&toned, &flat}) {
            (*p)->setTemperature(4500);
            QVERIFY((*p)->matchColors(in.constData(), (p == &toned ? a : b).data(), in.size(), factors));
        }
        int coloured = 0;
        for (int i = 0; i < in.size(); ++i) {
            double rgbA[3], rgbB[3];
            toProPhoto(a[i], rgbA);
            toProPhoto(b[i], rgbB);
            for (double& v : rgbB)
                v = limited(v); // the curve takes colours limited to ProPhoto RGB
            double hA, sA, vA, hB, sB, vB;
            // setToHsv gives hue in sextants, from 0 to 6, so the difference is wrapped with 6 -
            // dh. Hues 5.9 and 0.1 thus differ by 0.2.
            C::rgbColor{rgbA[0], rgbA[1], rgbA[2]}.setToHsv(&hA, &sA, &vA);
            C::rgbColor{rgbB[0], rgbB[1], rgbB[2]}.setToHsv(&hB, &sB, &vB);
            const QString what = QStringLiteral("colour %1: hue %2 / %3, saturation %4 / %5")
                                     .arg(i).arg(hA).arg(hB).arg(sA).arg(sB);
            // Wherever the flat result is grey, the toned result must be grey too.
            if (sB < 1e-6) {
                QVERIFY2(sA < 1e-6, qPrintable(what));
                continue;
            }
            if (vA < 1e-3 || sA < 1e-3)
                continue; // the hue of a near-black or near-grey result is not defined to 1e-6
            const double dh = std::abs(hA - hB);
            QVERIFY2(std::min(dh, 6.0 - dh) < 1e-6, qPrintable(what));
            ++coloured;
        }
        // At least 61 of the 125 colours must reach the hue comparison, so the skips cannot leave
        // the test with nothing to check.
        QVERIFY2(coloured > 60, qPrintable(QString::number(coloured)));
    }

    // An identity map leaves every colour inside ProPhoto RGB as it is, for both kinds of table
    // and both value encodings (a 2-D table has no encoded axis).
    void neutralMapChangesNothing_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("srgb");
        QTest::newRow("2-D") << 1 << false;
        QTest::newRow("2-D, sRGB encoding") << 1 << true;
        QTest::newRow("3-D") << 4 << false;
        QTest::newRow("3-D, sRGB encoding") << 4 << true;
    }
    void neutralMapChangesNothing()
    {
        QFETCH(int, value);
        QFETCH(bool, srgb);
        // 6 hue x 3 saturation divisions make 18 entries per value plane. Each entry is (0, 1, 1):
        // no shift and unit scales.
        const Dcp p = mapProfile({6, 3, std::uint32_t(value)}, constantTable(18 * value, 0, 1, 1), srgb);
        QVERIFY(p);
        // createHueSatMap returns the table for the profile's current state. applyHueSatMap takes
        // the dimensions again and edits c in place.
        const auto table = p->createHueSatMap();
        QVERIFY(table);
        // Every channel of these colours stays within 0..1, so nothing is limited. The 1e-9
        // tolerance covers only the XYZ round trip.
        for (double r : {0.0, 0.3, 0.9})
            for (double g : {0.1, 0.5})
                for (double b : {0.0, 0.7, 1.0}) {
                    C::xyzColor c = fromProPhoto(r, g, b);
                    p->applyHueSatMap(6, 3, unsigned(value), table.get(), c);
                    double rgb[3];
                    toProPhoto(c, rgb);
                    QVERIFY2(std::abs(rgb[0] - r) < 1e-9 && std::abs(rgb[1] - g) < 1e-9 &&
                                 std::abs(rgb[2] - b) < 1e-9,
                             qPrintable(QString("%1 %2 %3 -> %4 %5 %6").arg(r).arg(g).arg(b).arg(rgb[0]).arg(rgb[1]).arg(rgb[2])));
                }
    }

    void hueShiftWraps()
    {
        // Magenta has hue 5 sextants; +90 degrees brings it to 0.5: orange (1, 0.5, 0).
        const Dcp p = mapProfile({6, 2, 1}, constantTable(12, 90, 1, 1), false);
        // Dims {6, 2, 1} need 6 x 2 x 1 = 12 entries. Every entry shifts by the same 90 degrees,
        // so the result does not depend on where the colour falls in the table.
        const auto table = p->createHueSatMap();
        C::xyzColor c = fromProPhoto(1, 0, 1);
        p->applyHueSatMap(6, 2, 1, table.get(), c);
        double rgb[3];
        toProPhoto(c, rgb);
        QVERIFY(std::abs(rgb[0] - 1) < 1e-9 && std::abs(rgb[1] - 0.5) < 1e-9 && std::abs(rgb[2]) < 1e-9);
        // -90 degrees from red (hue 0) goes below 0 and wraps to 4.5: (0.5, 0, 1).
        const Dcp back = mapProfile({6, 2, 1}, constantTable(12, -90, 1, 1), false);
        C::xyzColor red = fromProPhoto(1, 0, 0);
        // The table is created and used in the same statement. Its temporary owner lives until the
        // end of that full expression.
        back->applyHueSatMap(6, 2, 1, back->createHueSatMap().get(), red);
        toProPhoto(red, rgb);
        QVERIFY(std::abs(rgb[0] - 0.5) < 1e-9 && std::abs(rgb[1]) < 1e-9 && std::abs(rgb[2] - 1) < 1e-9);
    }

    void interpolationAlongTheAxes()
    {
        // One hue division: both hue neighbours are index 0. Saturation 0 keeps, 1 halves.
        QVector<float> sat{0, 1, 1, 0, 0.5f, 1};
        // With dims {1, 2, 1}, entry 0 is at saturation 0 and scales by 1, and entry 1 is at
        // saturation 1 and scales by 0.5. The saturation index is s x (2 - 1).
        const Dcp p = mapProfile({1, 2, 1}, sat, false);
        C::xyzColor c = fromProPhoto(0.8, 0.2, 0.2); // s = 0.75: scale 1 - 0.75 x 0.5 = 0.625
        p->applyHueSatMap(1, 2, 1, p->createHueSatMap().get(), c);
        double rgb[3];
        toProPhoto(c, rgb);
        C::rgbColor out{rgb[0], rgb[1], rgb[2]};
        double h, s, v;
        out.setToHsv(&h, &s, &v);
        QVERIFY(std::abs(s - 0.75 * 0.625) < 1e-9);
        // Only saturation changes: the value stays 0.8 and the hue stays red.
        QVERIFY(std::abs(v - 0.8) < 1e-9);
        QVERIFY(std::abs(h) < 1e-9);

        // Hue between two divisions: shifts 0 at hue index 0 and 60 at index 1 of 6 divisions;
        // hue 0.5 sextant (index 0.5) gets 30 degrees, to 1.0 sextant.
        QVector<float> hue = constantTable(12, 0, 1, 1);
        // Saturation runs inside hue, so entry (h, s) starts at float 3 x (h x 2 + s). Floats 6
        // and 9 are therefore the shifts of hue index 1 at saturations 0 and 1.
        hue[6] = 60, hue[9] = 60; // hue index 1, both saturations
        const Dcp ph = mapProfile({6, 2, 1}, hue, false);
        C::xyzColor orange = fromProPhoto(1, 0.5, 0);
        ph->applyHueSatMap(6, 2, 1, ph->createHueSatMap().get(), orange);
        toProPhoto(orange, rgb);
        // A shift of 30 degrees is half a sextant, which takes orange at 0.5 to yellow (1, 1, 0).
        QVERIFY(std::abs(rgb[0] - 1) < 1e-9 && std::abs(rgb[1] - 1) < 1e-9 && std::abs(rgb[2]) < 1e-9);

        // Value planes: scale 1 at plane 0, 0.5 at plane 1; linear value 0.5 gets 0.75.
        QVector<float> planes{0, 1, 1, 0, 1, 1, 0, 1, 0.5f, 0, 1, 0.5f};
        // Two value planes of two entries each: the first plane scales value by 1 and the second
        // by 0.5, so value is the outermost axis. Grey 0.5 sits at index 0.5, which gives scale
        // 0.75 and a result of 0.5 x 0.75 = 0.375.
        const Dcp pv = mapProfile({1, 2, 2}, planes, false);
        C::xyzColor grey = fromProPhoto(0.5, 0.5, 0.5);
        pv->applyHueSatMap(1, 2, 2, pv->createHueSatMap().get(), grey);
        toProPhoto(grey, rgb);
        QVERIFY(std::abs(rgb[1] - 0.375) < 1e-9);
        // With an sRGB-encoded value axis the lookup and the scaling happen on encoded values.
        const Dcp ps = mapProfile({1, 2, 2}, planes, true);
        // This is the same table as above, with the sRGB-encoded value axis selected.
        C::xyzColor grey2 = fromProPhoto(0.5, 0.5, 0.5);
        ps->applyHueSatMap(1, 2, 2, ps->createHueSatMap().get(), grey2);
        toProPhoto(grey2, rgb);
        // e is 0.5 sRGB-encoded, about 0.735. It is looked up on the value axis and scaled to e x
        // (1 - 0.5 e), then decoded back to linear for the comparison.
        const double e = C::sRGB_Gamma_forward(0.5);
        QVERIFY(std::abs(rgb[1] - C::sRGB_Gamma_inverse(e * (1 - 0.5 * e))) < 1e-9);
    }

    void tablesBlendByTemperature()
    {
        DcpFixture fx;
        // 3 x 2 x 2 divisions keep the blended table short enough to compare element by element.
        fx.hue = 3, fx.saturation = 2, fx.value = 2;
        const Dcp p(Qv_ColorProfileDCP::createProfile(fx.bytes()));
        // The last argument of DcpFixture::table picks the contents. The test requires the blend
        // to equal w x t1 + (1 - w) x t2 at every temperature, using the weight the profile
        // reports.
        const QVector<float> t1 = DcpFixture::table(3, 2, 2, 0);
        const QVector<float> t2 = DcpFixture::table(3, 2, 2, 2);
        for (double kelvin : {2500.0, 4000.0, 5000.0, 7000.0}) {
            p->setTemperature(kelvin);
            const double w = p->getWeightFromTemperature();
            const auto blended = p->createHueSatMap();
            for (int i = 0; i < t1.size(); ++i)
                QVERIFY(std::abs(blended[i] - (w * t1[i] + (1 - w) * t2[i])) < 1e-12);
        }
        // With one table, the map is that table at any temperature, even 9000 K.
        fx.twoTables = false;
        const Dcp one(Qv_ColorProfileDCP::createProfile(fx.bytes()));
        one->setTemperature(9000);
        QCOMPARE(one->createHueSatMap()[5], double(t1[5]));
        // Zero hue divisions means no map, and createHueSatMap then returns null.
        fx.hue = 0;
        QVERIFY(!Dcp(Qv_ColorProfileDCP::createProfile(fx.bytes()))->createHueSatMap());
    }

    // Camera images of every kind convert pixel by pixel as matchColors converts the same values:
    // within 0.02 CIEDE2000 (Little CMS's formula) where the image conversion reads the tone
    // curve and the map's value axis from tables, and to the last bit where it has none.
    void matchImageAgreesWithColours_data()
    {
        // bits is the camera image depth. big selects the MM byte order named in the rows, and two
        // selects two illuminants. curve and srgb switch the tone curve and the encoded value
        // axis.
        QTest::addColumn<int>("bits");
        QTest::addColumn<bool>("big");
        QTest::addColumn<bool>("two");
        QTest::addColumn<QVector<int>>("map"); // hue, saturation, value divisions; empty: no map
        QTest::addColumn<bool>("curve");
        QTest::addColumn<bool>("srgb");
        QTest::newRow("16-bit, II, two illuminants, 3-D map, curve")
            << 16 << false << true << QVector<int>{18, 6, 8} << true << false;
        QTest::newRow("16-bit, MM, 3-D map, sRGB axis") << 16 << true << true << QVector<int>{18, 6, 8} << true << true;
        QTest::newRow("16-bit, camera-sized 3-D map, sRGB axis")
            << 16 << false << true << QVector<int>{90, 30, 25} << true << true;
        QTest::newRow("8-bit, MM, one illuminant, 2-D map") << 8 << true << false << QVector<int>{18, 6, 1} << true
                                                            << false;
        // Only rows without a map and without a curve are compared exactly, sample by sample.
        QTest::newRow("16-bit, no map, no curve") << 16 << false << true << QVector<int>{} << false << false;
        QTest::newRow("8-bit, 2-D map, no curve") << 8 << false << true << QVector<int>{18, 6, 1} << false << false;
    }
    void matchImageAgreesWithColours()
    {
        QFETCH(int, bits);
        QFETCH(bool, big);
        QFETCH(bool, two);
        QFETCH(QVector<int>, map);
        QFETCH(bool, curve);
        QFETCH(bool, srgb);
        DcpFixture fx;
        fx.big = big, fx.twoIlluminants = two, fx.toneCurve = curve, fx.srgbEncoding = srgb;
        if (!map.isEmpty())
            fx.hue = map[0], fx.saturation = map[1], fx.value = map[2];
        const Dcp p(Qv_ColorProfileDCP::createProfile(fx.bytes()));
        QVERIFY(p);
        p->setTemperature(4800);
        // The image is 64 x 48 = 3072 pixels of fillCamera's pattern.
        const int w = 64, h = 48;
        const Image src(Qv_ColorImageIF::createColorImage(w, h, CS::csRGB, bits, 3, 0, false));
        const Image dst(Qv_ColorImageIF::createColorImage(w, h, CS::csXYZ, 16, 3, 0, false));
        fillCamera(*src);
        QVERIFY(p->matchImage(*src, *dst, nullptr));
        QVector<C::rgbColor> in;
        // The very samples of the image, normalised to 0..1, go to matchColors with no factors,
        // just as matchImage receives none.
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                in.append({cameraSample(*src, r, c, 0), cameraSample(*src, r, c, 1), cameraSample(*src, r, c, 2)});
        QVector<C::xyzColor> colours(in.size());
        QVERIFY(p->matchColors(in.constData(), colours.data(), in.size(), nullptr));
        // Without a map and curve the image must match to the last bit. Otherwise agreement is
        // measured as a colour difference.
        const bool exact = map.isEmpty() && !curve;
        double worst = 0.0;
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) {
                const C::xyzColor& out = colours[r * w + c];
                if (exact) {
                    QCOMPARE(xyzSample(*dst, r, c, 0), encoded(out.x));
                    QCOMPARE(xyzSample(*dst, r, c, 1), encoded(out.y));
                    QCOMPARE(xyzSample(*dst, r, c, 2), encoded(out.z));
                    continue;
                }
                const cmsCIEXYZ want{out.x, out.y, out.z};
                // The samples are decoded with 1.0 = 32768 before both colours go to Lab relative
                // to Little CMS's D50 white.
                const cmsCIEXYZ got{xyzSample(*dst, r, c, 0) / 32768.0, xyzSample(*dst, r, c, 1) / 32768.0,
                                    xyzSample(*dst, r, c, 2) / 32768.0};
                cmsCIELab wantLab, gotLab;
                cmsXYZ2Lab(cmsD50_XYZ(), &wantLab, &want);
                cmsXYZ2Lab(cmsD50_XYZ(), &gotLab, &got);
                // cmsCIE2000DeltaE with the weights 1, 1, 1 is plain CIEDE2000. Only the worst
                // pixel is kept for the check.
                worst = std::max(worst, cmsCIE2000DeltaE(&wantLab, &gotLab, 1.0, 1.0, 1.0));
            }
        QVERIFY2(worst <= 0.02, qPrintable(QStringLiteral("largest CIEDE2000 %1").arg(worst)));
    }

    void greyImages_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("sample");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("z");
        // White converts to the D50 white with Y = 1: 0.96422 x 32768 rounds to 31596 and 0.82521
        // x 32768 rounds to 27040. An 8-bit 255 must give the same result.
        QTest::newRow("16-bit white") << 16 << 65535 << 31596 << 32768 << 27040;
        QTest::newRow("8-bit white") << 8 << 255 << 31596 << 32768 << 27040;
        QTest::newRow("black") << 16 << 0 << 0 << 0 << 0;
        // 32768 / 65535 is L* 50.0008; Y = ((L* + 16) / 116)^3 of the D50 white.
        const double y = std::pow((100.0 * 32768 / 65535 + 16) / 116, 3);
        // y comes to about 0.1842, so Y encodes as about 6036, and X and Z follow from the D50
        // white.
        QTest::newRow("L* 50") << 16 << 32768 << int(std::lround(0.96422 * y * 32768)) << int(std::lround(y * 32768))
                               << int(std::lround(0.82521 * y * 32768));
    }
    void greyImages()
    {
        QFETCH(int, bits);
        QFETCH(int, sample);
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, z);
        // No matrices plus the unit curve gives a profile that reports csGRAY. Its one-channel
        // samples are converted as the L* described above.
        const Dcp grey = matrixProfile(nullptr, 0, nullptr, 0, true);
        QCOMPARE(grey->dataColorSpace(), CS::csGRAY);
        const Image src(Qv_ColorImageIF::createColorImage(1, 1, CS::csGRAY, bits, 1, 0, false));
        const Image dst(Qv_ColorImageIF::createColorImage(1, 1, CS::csXYZ, 16, 3, 0, false));
        if (bits == 8) {
            *src->data(0, 0, 0) = std::uint8_t(sample);
        } else {
            const std::uint16_t w = std::uint16_t(sample);
            std::memcpy(src->data(0, 0, 0), &w, 2);
        }
        QVERIFY(grey->matchImage(*src, *dst, nullptr));
        // A difference of 1 is allowed for rounding in the 16-bit path.
        QVERIFY(std::abs(int(xyzSample(*dst, 0, 0, 0)) - x) <= 1);
        QVERIFY(std::abs(int(xyzSample(*dst, 0, 0, 1)) - y) <= 1);
        QVERIFY(std::abs(int(xyzSample(*dst, 0, 0, 2)) - z) <= 1);
    }

    // Each refusal comes before anything is written.
    void matchImageRefusals_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("8-bit destination") << "dst8";
        QTest::newRow("four-channel source") << "src4";
        QTest::newRow("sizes differ") << "size";
        QTest::newRow("grey source for an RGB profile") << "greySrc";
        QTest::newRow("RGB destination") << "dstRGB";
        QTest::newRow("grey profile without curve") << "greyNoCurve";
        QTest::newRow("one-channel XYZ destination") << "dst1";
        QTest::newRow("32-bit source") << "src32";
    }
    void matchImageRefusals()
    {
        QFETCH(QString, what);
        Dcp p(Qv_ColorProfileDCP::createProfile(DcpFixture().bytes()));
        // Every case starts from a valid 4 x 2 pair of 3-channel 16-bit RGB and 3-channel XYZ,
        // then changes one thing, so each refusal comes from that change. In the greyNoCurve case,
        // a profile without matrices or curve goes with a grey source; greyImages shows that the
        // same profile with a curve succeeds.
        int srcBits = 16, srcChannels = 3, dstBits = 16, dstChannels = 3, w = 4;
        CS::eColorSpace srcSpace = CS::csRGB, dstSpace = CS::csXYZ;
        if (what == "dst8")
            dstBits = 8;
        else if (what == "src4")
            srcChannels = 4, srcSpace = CS::csRGB;
        else if (what == "size")
            w = 5;
        else if (what == "greySrc")
            srcChannels = 1, srcSpace = CS::csGRAY;
        else if (what == "dstRGB")
            dstSpace = CS::csRGB;
        else if (what == "greyNoCurve")
            p = matrixProfile(nullptr, 0, nullptr, 0, false), srcChannels = 1, srcSpace = CS::csGRAY;
        else if (what == "dst1")
            dstChannels = 1;
        else if (what == "src32")
            srcBits = 32;
        // Only the size case makes the source wider (5) than the destination (4).
        const Image src(Qv_ColorImageIF::createColorImage(w, 2, srcSpace, srcBits, srcChannels, 0, false));
        const Image dst(Qv_ColorImageIF::createColorImage(4, 2, dstSpace, dstBits, dstChannels, 0, false));
        QVERIFY(src && dst);
        fillCamera(*src);
        // The snapshot covers the 2 x 4 destination pixels at the destination's own pixel size, so
        // one-channel and 8-bit destinations are measured correctly.
        const QByteArray before(reinterpret_cast<const char*>(dst->data(0)), 2 * 4 * dst->bytesPerPixel());
        QVERIFY(!p->matchImage(*src, *dst, nullptr));
        // Unchanged bytes show that the refusal happened before any write.
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(dst->data(0)), before.size()), before);
    }

    // A destination whose channels run backwards in memory is written through its own channel
    // offset, inside each pixel.
    void reversedDestination()
    {
        const Dcp p(Qv_ColorProfileDCP::createProfile(DcpFixture().bytes()));
        p->setTemperature(5000);
        const Image src(Qv_ColorImageIF::createColorImage(5, 3, CS::csRGB, 16, 3, 0, false));
        const Image packed(Qv_ColorImageIF::createColorImage(5, 3, CS::csXYZ, 16, 3, 0, false));
        // reversed is made with the last argument true, and padded with 1 where the others pass 0.
        const Image reversed(Qv_ColorImageIF::createColorImage(5, 3, CS::csXYZ, 16, 3, 0, true));
        const Image padded(Qv_ColorImageIF::createColorImage(5, 3, CS::csXYZ, 16, 3, 1, false));
        fillCamera(*src);
        QVERIFY(p->matchImage(*src, *packed, nullptr));
        QVERIFY(p->matchImage(*src, *reversed, nullptr));
        QVERIFY(p->matchImage(*src, *padded, nullptr));
        // data(r, c, k) follows each layout. Equal samples in every channel therefore show that
        // each destination was written through its own offsets rather than as the packed one.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 5; ++c)
                for (int k = 0; k < 3; ++k) {
                    QCOMPARE(xyzSample(*reversed, r, c, k), xyzSample(*packed, r, c, k));
                    QCOMPARE(xyzSample(*padded, r, c, k), xyzSample(*packed, r, c, k));
                }
    }

    // Numbers that are not numbers, from a lying file, give defined results rather than
    // undefined conversions or runaway lookups.
    void notANumberFromTheFile()
    {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        for (bool withMap : {false, true}) {
            DcpTestFile f;
            f.matrix(50721, identity);
            // Only colour matrix 1 and illuminant 21 are written. The curve and, in the second
            // pass, the map carry the bad values.
            f.shortValue(50778, 21);
            if (withMap) {
                // Dims {2, 2, 3} hold 12 entries. Every hue shift is NaN, and entry 1 also has an
                // infinite saturation scale and a NaN value scale.
                QVector<float> table = constantTable(12, nan, 1, 1);
                table[4] = inf, table[5] = nan;
                f.longs(50937, {2, 2, 3});
                f.floats(50938, table);
            }
            // The four curve points are (0, 0), (0.5, NaN), (NaN, 0.3) and (1, inf).
            f.floats(50940, {0, 0, 0.5f, nan, nan, 0.3f, 1, inf});
            const Dcp p = profileOf(f);
            QVERIFY(p);
            // The profile must keep three of those four points.
            QCOMPARE(p->toneCurve().size(), 3);
            const Image src(Qv_ColorImageIF::createColorImage(8, 8, CS::csRGB, 16, 3, 0, false));
            const Image dst(Qv_ColorImageIF::createColorImage(8, 8, CS::csXYZ, 16, 3, 0, false));
            fillCamera(*src);
            // The image path must still succeed whatever it makes of the bad entries.
            QVERIFY(p->matchImage(*src, *dst, nullptr));
            const C::rgbColor in[2] = {{0.7, 0.6, 0.2}, {1, 1, 1}};
            C::xyzColor out[2];
            QVERIFY(p->matchColors(in, out, 2, nullptr));
            // With the map, results must stay within 0..1; without it, only success is required.
            if (withMap) {
                for (const C::xyzColor& c : out)
                    QVERIFY(c.x >= 0 && c.x <= 1 && c.y >= 0 && c.y <= 1 && c.z >= 0 && c.z <= 1);
            }
        }
    }

    // A conversion after a change gives what a new profile made in the changed state gives, not
    // what the tables of the first conversion give; both sides of a swap change.
    void conversionFollowsChanges_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("temperature") << "temperature";
        QTest::newRow("hue/sat tables replaced") << "tables";
        QTest::newRow("swapped with another profile") << "swap";
    }
    void conversionFollowsChanges()
    {
        QFETCH(QString, change);
        DcpFixture fx;
        fx.hue = 18, fx.saturation = 6, fx.value = 8;
        const QVector<int> dims{18, 6, 8};
        // The tables made from 5 and 7 replace the fixture's own tables in the tables case, and
        // the test requires the output to change.
        const QVector<float> t1 = DcpFixture::table(18, 6, 8, 5), t2 = DcpFixture::table(18, 6, 8, 7);
        DcpFixture other = fx;
        // other differs in value encoding and uses forward matrices. The swap case checks that it
        // converts differently from fx.
        other.srgbEncoding = true, other.forward = true;
        // Makes a profile and sets its temperature, so that expected results come from profiles
        // that were never converted before.
        const auto made = [](const DcpFixture& f, double kelvin) {
            Dcp p(Qv_ColorProfileDCP::createProfile(f.bytes()));
            p->setTemperature(kelvin);
            return p;
        };

        const Dcp p = made(fx, 2850);
        // The first conversion creates whatever state p keeps for converting. The checks below
        // show that a later change is not answered from that state.
        const QByteArray first = converted(*p);
        QVERIFY(!first.isEmpty());
        Dcp expected;
        if (change == "temperature") {
            // A temperature change after a conversion must give the same bytes as a profile made
            // at 6500 K from the start.
            p->setTemperature(6500);
            expected = made(fx, 6500);
        } else if (change == "tables") {
            // setHueSatMaps takes the dimensions and both tables. expected gets the same
            // replacement, so the two must agree byte for byte.
            QVERIFY(p->setHueSatMaps(dims, t1, t2));
            expected = made(fx, 2850);
            QVERIFY(expected->setHueSatMaps(dims, t1, t2));
        } else {
            const Dcp q = made(other, 6500);
            const QByteArray otherFirst = converted(*q);
            // After the swap, q must convert exactly as p did before, and p as a fresh other at
            // 6500 K. otherFirst != first ensures the two states can be told apart.
            p->swap(*q);
            QCOMPARE(converted(*q), first);
            QVERIFY(otherFirst != first);
            expected = made(other, 6500);
        }
        const QByteArray after = converted(*p);
        QVERIFY(after != first);
        QCOMPARE(after, converted(*expected));
    }

    // Workers convert at once, each through its own copy; the shared inverse matrix is made by
    // whichever comes first.
    void workersWithTheirOwnCopies()
    {
        DcpFixture fx;
        fx.hue = 18, fx.saturation = 6, fx.value = 8;
        // The profile is made through the Qv_ColorProfileIF factory, so the DCP interface is
        // reached by dynamic_cast below.
        const std::unique_ptr<Qv_ColorProfileIF> original(Qv_ColorProfileIF::createProfile(fx.bytes()));
        original->setTemperature(5600);
        const Image src(Qv_ColorImageIF::createColorImage(64, 32, CS::csRGB, 16, 3, 0, false));
        fillCamera(*src);
        const Image reference(Qv_ColorImageIF::createColorImage(64, 32, CS::csXYZ, 16, 3, 0, false));
        const int workers = 8;
        std::vector<Image> results;
        std::vector<std::unique_ptr<Qv_ColorProfileIF>> copies;
        for (int i = 0; i < workers; ++i) {
            results.emplace_back(Qv_ColorImageIF::createColorImage(64, 32, CS::csXYZ, 16, 3, 0, false));
            // Each copy is made from original after its temperature is set and before any thread
            // starts.
            copies.emplace_back(Qv_ColorProfileIF::createProfile(*original));
        }
        // ok is atomic because every thread may increment it.
        std::atomic<int> ok{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < workers; ++i)
            threads.emplace_back([&, i] {
                // A failed cast or conversion just leaves ok short, which the count check after
                // join reports. The test macros' early return would only leave the lambda.
                const auto* dcp = dynamic_cast<const Qv_ColorProfileDCPIF*>(copies[i].get());
                if (dcp && dcp->matchImage(*src, *results[i], nullptr))
                    ++ok;
            });
        for (auto& t : threads)
            t.join();
        QCOMPARE(ok.load(), workers);
        // original converts only after every worker has finished. Each worker's 12288 bytes (64 x
        // 32 x 6) must equal that reference.
        QVERIFY(dynamic_cast<const Qv_ColorProfileDCPIF*>(original.get())->matchImage(*src, *reference, nullptr));
        const int bytes = 64 * 32 * 6;
        for (const Image& r : results)
            QCOMPARE(std::memcmp(r->data(0), reference->data(0), bytes), 0);
    }

    // Workers convert at once through one profile: the tables are made once, by whichever comes
    // first, and every worker reads them whole.
    void workersSharingOneProfile()
    {
        DcpFixture fx;
        // The camera-sized 90 x 30 x 25 map gives every thread a large table to read.
        fx.hue = 90, fx.saturation = 30, fx.value = 25;
        const Dcp shared(Qv_ColorProfileDCP::createProfile(fx.bytes()));
        shared->setTemperature(5600);
        // alone comes from the same bytes and temperature and converts only in this thread, so its
        // bytes are the expected result.
        const Dcp alone(Qv_ColorProfileDCP::createProfile(fx.bytes()));
        alone->setTemperature(5600);
        const QByteArray reference = converted(*alone);
        QVERIFY(!reference.isEmpty());
        const int workers = 8;
        std::vector<QByteArray> results(workers);
        std::vector<std::thread> threads;
        for (int i = 0; i < workers; ++i)
            threads.emplace_back([&, i] { results[std::size_t(i)] = converted(*shared); });
        for (auto& t : threads)
            t.join();
        for (const QByteArray& r : results)
            QCOMPARE(r, reference);
    }

    void cameraMatrixForANeutral()
    {
        DcpFixture fx;
        fx.forward = true;
        const Dcp p(Qv_ColorProfileDCP::createProfile(fx.bytes()));
        p->setTemperature(5000);
        const double neutral[3] = {0.5, 1.0, 0.8};
        double m[3][3];
        // With forward matrices, m times the neutral must equal the forward matrix times (1, 1,
        // 1).
        QVERIFY(p->getCam2xyz(neutral, m));
        // Forward matrix x inverse of the normalised neutral: the neutral maps to the forward
        // matrix's white.
        double forward[3][3];
        QVERIFY(p->getForwardMatrix(forward));
        double out[3], fwdWhite[3];
        const double ones[3] = {1, 1, 1};
        C::mult(m, neutral, out);
        // The forward matrix's white is its row sums, the product with (1, 1, 1).
        C::mult(forward, ones, fwdWhite);
        for (int k = 0; k < 3; ++k)
            QVERIFY(std::abs(out[k] - fwdWhite[k]) < 1e-12);

        // Without forward matrices the neutral maps to the chromaticity of D50.
        fx.forward = false;
        const Dcp q(Qv_ColorProfileDCP::createProfile(fx.bytes()));
        q->setTemperature(5000);
        QVERIFY(!q->getForwardMatrix(forward));
        QVERIFY(q->getCam2xyz(neutral, m));
        C::mult(m, neutral, out);
        // The ratios X/Y and Z/Y must be those of D50: 0.96422 and 0.82521.
        QVERIFY(std::abs(out[0] / out[1] - 0.96422) < 1e-9);
        QVERIFY(std::abs(out[2] / out[1] - 0.82521) < 1e-9);
        // ... with Y = 1 as through forward matrices, whichever component of its white is largest.
        QVERIFY(std::abs(out[1] - 1.0) < 1e-9);

        // A missing neutral, an all-zero neutral and a profile with no matrices all make
        // getCam2xyz fail.
        QVERIFY(!q->getCam2xyz(nullptr, m));
        const double zero[3] = {0, 0, 0};
        QVERIFY(!q->getCam2xyz(zero, m));
        QVERIFY(!matrixProfile(nullptr, 0, nullptr, 0)->getCam2xyz(neutral, m));
    }

    // The dumps print numbers in the C locale whatever the user's locale.
    void dumps()
    {
        // The values are chosen so that each prints exactly with six decimals.
        const double m[3][3] = {{1.5, 0, 0}, {0, 1, 0}, {0, 0, 0.25}};
        const double v[3] = {0.5, 1, 2};
        Qv_GradationCurve curve;
        // The curve has 41 points of y = sqrt(x), at steps of 0.025.
        for (int i = 0; i <= 40; ++i)
            curve.addPoint(i / 40.0, std::sqrt(i / 40.0));
        QVector<double> table(3 * 4 * 3 * 2, 1.0);
        // fillHueSatMap overwrites the table of 1.0 with neutral entries for 4 x 3 x 2 divisions;
        // a hue shift of 0 in table[0] shows that it wrote.
        Qv_ColorProfileDCP::fillHueSatMap(table, {4, 3, 2});
        QCOMPARE(table[0], 0.0);
        const QString text = capturedStderr([&] {
            Qv_ColorProfileDCP::dumpMatrix(m, nullptr);
            Qv_ColorProfileDCP::dumpVector(v, "wb");
            Qv_ColorProfileDCP::dumpCurve(curve, nullptr);
            Qv_ColorProfileDCP::dumpHueSatMap(table, {4, 3, 2}, nullptr);
            Qv_ColorProfileDCP::dumpMatrix(nullptr, "none");
        });
        // The matrix and the vector take three lines each and the curve four, so the map header is
        // the eleventh line, followed by one line per entry. The count check also shows that
        // dumping a null matrix adds no non-empty line.
        const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
        // A null name prints as "matrix". Only the first row carries the label, and the later rows
        // are indented to line up.
        QCOMPARE(lines.value(0), QStringLiteral("matrix =   1.500000   0.000000   0.000000"));
        QCOMPARE(lines.value(2), QStringLiteral("           0.000000   0.000000   0.250000"));
        QCOMPARE(lines.value(3), QStringLiteral("wb =   0.500000"));
        QCOMPARE(lines.value(4), QStringLiteral("       1.000000"));
        // 41 points: every 16th and the last one.
        QCOMPARE(lines.value(6), QStringLiteral("toneCurve[  0.000000] =   0.000000"));
        // Point 16 is x = 0.4 with y = sqrt(0.4) = 0.632456. The printed slope 1.581139 equals
        // 0.632456 / 0.4.
        QCOMPARE(lines.value(7), QStringLiteral("         [  0.400000] =   0.632456 - approx.slope =   1.581139"));
        QCOMPARE(lines.value(9), QStringLiteral("         [  1.000000] =   1.000000"));
        QCOMPARE(lines.value(10), QStringLiteral("hueSatMap           :   hueDim = 4   satDim = 3   valDim = 2"));
        QCOMPARE(lines.value(11),
                 QStringLiteral("         [ 0, 0, 0] :   hDelta =   0.000000   sScale =   1.000000   vScale =   1.000000"));
        // Value indices {0, 1} x hue indices {0, 1, 2, 3} x saturation indices {0, 1, 2}.
        QCOMPARE(lines.size(), 11 + 2 * 4 * 3);
    }
};

int runDcpConversionTests(int argc, char** argv)
{
    // qExec runs the private slots in declaration order, feeding each test from its _data slot. It
    // returns nonzero if any test failed.
    TestDcpConversion t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_dcpconversion.moc"
