/*
 * Tests the colorimetry interface C against hand evaluations, published values, Little CMS, and
 * the functions from ColourDifferences.h and HsvHls.h. It covers observer, illuminant and
 * light-source names and temperatures; Lab, XYZ (Y = 100), xyz (Y = 1) and xyY conversions; HSV
 * with the hue in sextants; the sRGB and Rec. 709 curves; metatypes; 3x3 matrix helpers; Bradford
 * white adaptation; and the CIE76, CIE94 and CIEDE2000 differences. Where QCOMPARE is used on
 * those library results, the framework must match them bit for bit. QtTest runs slots in
 * declaration order, and concurrentFirstLookup depends on that to be first to touch the name
 * tables. Random cases come from fixed-seed linear congruential steps, so every run sees the same
 * colours.
 */
#include "colour/framework/colorimetry/Qv_Colorimetry.h"
#include "colour/maths/conversions/ColourDifferences.h"
#include "colour/maths/conversions/HsvHls.h"

#include <QFile>
#include <QtTest>

#include <lcms2.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

using C = Qv_ColorimetryIF;

class TestColorimetry : public QObject
{
    Q_OBJECT
private slots:
    // Must stay first: the tables are still unbuilt only at the start of the process.
    void concurrentFirstLookup();
    void names_data();
    void names();
    void tableIndices_data();
    void tableIndices();

    void labRoundTrip_data();
    void labRoundTrip();
    void labWhiteAndBlack();
    void scalesAndChromaticity();
    void mcCamy_data();
    void mcCamy();
    void hsv_data();
    void hsv();
    void hsvToHsv_data();
    void hsvToHsv();
    void hsvAsTheMeasurementLibrary_data();
    void hsvAsTheMeasurementLibrary();
    void transferFunctions();
    void metaTypes();

    void matrixInvert();
    void matrixProductsMayAlias();
    void matrixHelpers();
    void bradfordAgainstPublished();
    void bradfordAgainstLittleCms();
    void bradfordClamps();

    void ab2ch_data();
    void ab2ch();
    void ciede2000Sharma_data();
    void ciede2000Sharma();
    void ciede2000Particulars();
    void ciede2000IsTheMeasurementLibrarys();
    void deltaEByType_data();
    void deltaEByType();
    void deltaETerms();
    void cie94OfClosePairs_data();
    void cie94OfClosePairs();
    void cie94IsTheMeasurementLibrarys();
};

void TestColorimetry::concurrentFirstLookup()
{
    // All 24 threads wait on go and then start their lookups together, so a lazily built table is
    // raced on first use. wrong counts every mismatch without a lock.
    constexpr int kThreads = 24;
    std::atomic<bool> go{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Spinning with yield keeps each thread from looking anything up until all have been
            // created.
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < 200; ++i) {
                // n cycles through 1 to 12, so eIlluminant(3 + n) covers ids 4 to 15, the F1 to
                // F12 entries.
                const int n = 1 + (t + i) % 12;
                if (C::illuminantName(C::eIlluminant(3 + n)) != QStringLiteral("CIE F%1").arg(n))
                    ++wrong;
                if (C::observerName(C::CIE_1964_10deg) != QString::fromUtf8("CIE 10\xC2\xB0 (1964)"))
                    ++wrong;
                if (C::illuminantTemperature(C::illuminantD65) != 6500.0)
                    ++wrong;
                if (C::lightSourceTemperature(C::lightSourceD50) != 5000.0)
                    ++wrong;
            }
        });
    }
    // go is set only after every thread exists, and the join makes all increments visible before
    // the count is read.
    go = true;
    for (auto& th : threads)
        th.join();
    QCOMPARE(wrong.load(), 0);
}

void TestColorimetry::names_data()
{
    QTest::addColumn<int>("kind"); // 0 observer, 1 illuminant
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("temperature"); // illuminant kelvin, -1: not asked

    // Names are built from UTF-8, and rows with an invalid value expect a null QString.
    QTest::newRow("2deg") << 0 << 0 << QString::fromUtf8("CIE 2\xC2\xB0 (1931)") << -1.0;
    QTest::newRow("10deg") << 0 << 1 << QString::fromUtf8("CIE 10\xC2\xB0 (1964)") << -1.0;
    QTest::newRow("observer 2") << 0 << 2 << QString() << -1.0;
    QTest::newRow("observer -1") << 0 << -1 << QString() << -1.0;
    // temperature is the expected illuminantTemperature: 0 where the table has none. Note that the
    // A row expects 3000 K.
    QTest::newRow("illum 0") << 1 << 0 << QString() << 0.0;
    QTest::newRow("D50") << 1 << 1 << "CIE D50" << 5000.0;
    QTest::newRow("A at 3000") << 1 << 2 << "CIE A" << 3000.0;
    QTest::newRow("D65") << 1 << 3 << "CIE D65" << 6500.0;
    QTest::newRow("F1") << 1 << 4 << "CIE F1" << 0.0;
    QTest::newRow("F12") << 1 << 15 << "CIE F12" << 0.0;
    QTest::newRow("E") << 1 << 16 << "CIE E" << 0.0;
    QTest::newRow("D55") << 1 << 17 << "CIE D55" << 5500.0;
    QTest::newRow("D75") << 1 << 18 << "CIE D75" << 7500.0;
    QTest::newRow("B") << 1 << 19 << "CIE B" << 0.0;
    QTest::newRow("C") << 1 << 20 << "CIE C" << 0.0;
    QTest::newRow("illum 21") << 1 << 21 << QString() << 0.0;
}

void TestColorimetry::names()
{
    QFETCH(int, kind);
    QFETCH(int, value);
    QFETCH(QString, name);
    QFETCH(double, temperature);
    if (kind == 0) {
        QCOMPARE(C::observerName(C::eObserver(value)), name);
    } else {
        QCOMPARE(C::illuminantName(C::eIlluminant(value)), name);
        QCOMPARE(C::illuminantTemperature(C::eIlluminant(value)), temperature);
    }
    // An empty name must also be null, so invalid values give QString() rather than an empty
    // literal.
    if (name.isEmpty())
        QVERIFY(name.isNull());
    // The degree sign is one character.
    if (kind == 0 && value == 1)
        QCOMPARE(name.length(), 14);
}

void TestColorimetry::tableIndices_data()
{
    QTest::addColumn<int>("illuminant");
    QTest::addColumn<int>("weightId");
    // spectralWeightID orders the ids E 0, A 1, B 2, C 3, D50 4, D55 5, D65 6, D75 7. Fluorescent
    // and unknown ids give -1.
    QTest::newRow("D50") << 1 << 4;
    QTest::newRow("A") << 2 << 1;
    QTest::newRow("D65") << 3 << 6;
    QTest::newRow("F2 has none") << 5 << -1;
    QTest::newRow("E") << 16 << 0;
    QTest::newRow("D55") << 17 << 5;
    QTest::newRow("D75") << 18 << 7;
    QTest::newRow("B") << 19 << 2;
    QTest::newRow("C") << 20 << 3;
    QTest::newRow("0") << 0 << -1;
    QTest::newRow("99") << 99 << -1;
}

void TestColorimetry::tableIndices()
{
    QFETCH(int, illuminant);
    QFETCH(int, weightId);
    QCOMPARE(C::spectralWeightID(C::eIlluminant(illuminant)), weightId);
    // Observer ids follow the enum, and any other value gives -1. lightSourceDaylight has no fixed
    // temperature and gives 0.
    QCOMPARE(C::observerID(C::CIE_1931_2deg), 0);
    QCOMPARE(C::observerID(C::CIE_1964_10deg), 1);
    QCOMPARE(C::observerID(C::eObserver(2)), -1);
    QCOMPARE(C::lightSourceTemperature(C::lightSourceStandardA), 3000.0);
    QCOMPARE(C::lightSourceTemperature(C::lightSourceD55), 5500.0);
    QCOMPARE(C::lightSourceTemperature(C::lightSourceD65), 6500.0);
    QCOMPARE(C::lightSourceTemperature(C::lightSourceD75), 7500.0);
    QCOMPARE(C::lightSourceTemperature(C::lightSourceDaylight), 0.0);
}

void TestColorimetry::labRoundTrip_data()
{
    QTest::addColumn<double>("L");
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    // At L 5 and 7.9 the lightness is below 8, where the inverse of CIE Lab switches to its linear
    // part. At L 20, a = -60 drives x into that part as well.
    QTest::newRow("mid") << 50.0 << 20.0 << -30.0;
    QTest::newRow("saturated") << 60.0 << 90.0 << 80.0;
    QTest::newRow("dark, linear branches") << 5.0 << 3.0 << -2.0;
    QTest::newRow("L 7.9") << 7.9 << 0.0 << 0.0;
    QTest::newRow("negative a to linear x") << 20.0 << -60.0 << 10.0;
    QTest::newRow("bright") << 98.0 << -1.0 << 2.0;
}

void TestColorimetry::labRoundTrip()
{
    QFETCH(double, L);
    QFETCH(double, a);
    QFETCH(double, b);
    // D50 white on the Y = 1 scale, used by the lowercase xyz forms.
    const C::xyzColor d50{0.96422, 1.0, 0.82521};
    const C::LabColor lab{L, a, b};
    const C::xyzColor xyz = lab.toxyz(d50);
    const C::LabColor back = xyz.toLab(d50);
    // Lab to xyz and back must return L, a and b within 1e-9.
    QVERIFY(std::fabs(back.L - L) < 1e-9);
    QVERIFY(std::fabs(back.a - a) < 1e-9);
    QVERIFY(std::fabs(back.b - b) < 1e-9);

    // The Y = 100 forms give the same colour.
    const C::XYZColor D50{96.422, 100.0, 82.521};
    // The uppercase types use the Y = 100 scale, so each component must be 100 times its xyz
    // counterpart.
    const C::XYZColor XYZ = lab.toXYZ(D50);
    QVERIFY(std::fabs(XYZ.X - 100.0 * xyz.x) < 1e-9);
    QVERIFY(std::fabs(XYZ.Z - 100.0 * xyz.z) < 1e-9);
    const C::LabColor back2 = XYZ.toLab(D50);
    QVERIFY(std::fabs(back2.a - a) < 1e-9);

    // Array forms match the single ones; n < 1 touches nothing.
    C::LabColor in[2] = {lab, lab};
    C::xyzColor out[2] = {{-1, -1, -1}, {-1, -1, -1}};
    // With n = 0 the output keeps its -1 seeds; n = 2 converts both entries.
    C::lab2xyz(in, out, 0, d50);
    QCOMPARE(out[0].x, -1.0);
    C::lab2xyz(in, out, 2, d50);
    QCOMPARE(out[1].y, xyz.y);
    C::LabColor labs[2];
    C::xyz2lab(out, labs, 2, d50);
    QVERIFY(std::fabs(labs[1].b - b) < 1e-9);

    // Against Little CMS's own conversion.
    cmsCIEXYZ wp{d50.x, d50.y, d50.z};
    // cmsLab2XYZ takes the same unit-Y white, so the results agree within 1e-7.
    cmsCIELab l{L, a, b};
    cmsCIEXYZ x;
    cmsLab2XYZ(&wp, &x, &l);
    QVERIFY(std::fabs(x.X - xyz.x) < 1e-7);
    QVERIFY(std::fabs(x.Y - xyz.y) < 1e-7);
    QVERIFY(std::fabs(x.Z - xyz.z) < 1e-7);
}

void TestColorimetry::labWhiteAndBlack()
{
    const C::xyzColor d50{0.96422, 1.0, 0.82521};
    C::LabColor w;
    // The white maps to exactly L 100 and a = b = 0, compared exactly, not within a tolerance.
    C::xyz2lab(d50, w, d50);
    QCOMPARE(w.L, 100.0);
    QCOMPARE(w.a, 0.0);
    QCOMPARE(w.b, 0.0);
    // Black maps to zero in all three components within 1e-12.
    const C::LabColor k = C::xyzColor{0, 0, 0}.toLab(d50);
    QVERIFY(std::fabs(k.L) < 1e-12 && std::fabs(k.a) < 1e-12 && std::fabs(k.b) < 1e-12);
    C::xyzColor back;
    C::lab2xyz(C::LabColor{100, 0, 0}, back, d50);
    QCOMPARE(back.x, d50.x);
    QCOMPARE(back.z, d50.z);

    const C::xyYColor wxy{0.3457, 0.3585, 100.0};
    // An xyY colour used as its own white must give L 100 and a 0.
    const C::LabColor wl = wxy.toLab(wxy);
    QVERIFY(std::fabs(wl.L - 100.0) < 1e-12);
    QVERIFY(std::fabs(wl.a) < 1e-12);
}

void TestColorimetry::scalesAndChromaticity()
{
    const C::xyYColor fallback{0.3457, 0.3585, 50.0};
    // Black has no chromaticity, so toxyY returns the fallback's x and y with Y 0 instead of
    // dividing by zero.
    const C::xyYColor k = C::XYZColor{0, 0, 0}.toxyY(fallback);
    QCOMPARE(k.x, 0.3457);
    QCOMPARE(k.y, 0.3585);
    QCOMPARE(k.Y, 0.0);
    const C::xyYColor k1 = C::xyzColor{0, 0, 0}.toxyY(fallback);
    QCOMPARE(k1.Y, 0.0);
    QCOMPARE(k1.x, 0.3457);

    // These xyz values sum to 1, so x and y come out as given, and Y is reported on the 100 scale:
    // 0.5 becomes 50.
    const C::xyYColor c = C::xyzColor{0.2, 0.5, 0.3}.toxyY(fallback);
    QCOMPARE(c.x, 0.2);
    QCOMPARE(c.y, 0.5);
    QCOMPARE(c.Y, 50.0); // on the Y = 100 scale
    const C::xyYColor d = C::XYZColor{20, 50, 30}.toxyY(fallback);
    QCOMPARE(d.Y, 50.0);

    // x 0.2, y 0.5, Y 50 gives X = x Y / y = 20 and Z = (1 - x - y) Y / y = 30.
    const C::XYZColor X = C::xyYColor{0.2, 0.5, 50.0}.toXYZ();
    QVERIFY(std::fabs(X.X - 20.0) < 1e-12);
    QCOMPARE(X.Y, 50.0);
    QVERIFY(std::fabs(X.Z - 30.0) < 1e-12);
    const C::xyzColor x = C::xyYColor{0.2, 0.5, 50.0}.toxyz();
    QVERIFY(std::fabs(x.x - 0.2) < 1e-12);
    // y = 0 cannot be divided by, so the conversion returns black.
    const C::XYZColor zero = C::xyYColor{0.3, 0.0, 50.0}.toXYZ();
    QCOMPARE(zero.X, 0.0);
    QCOMPARE(zero.Y, 0.0);
    QCOMPARE(zero.Z, 0.0);

    // xyz to XYZ multiplies by 100, and the reverse divides by 100.
    QCOMPARE((C::xyzColor{0.5, 1, 0.25}.toXYZ().X), 50.0);
    QCOMPARE((C::XYZColor{50, 100, 25}.toxyz().z), 0.25);
}

void TestColorimetry::mcCamy_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("kelvin");
    QTest::addColumn<double>("tolerance");
    // McCamy's cubic, computed by hand, and the known CCTs of the CIE illuminants.
    QTest::newRow("A") << 0.44757 << 0.40745 << 2856.0 << 3.0;
    // The illuminant rows allow 3 K because the cubic only approximates the correlated
    // temperature.
    QTest::newRow("D65") << 0.31271 << 0.32902 << 6504.0 << 3.0;
    QTest::newRow("D50") << 0.34567 << 0.35850 << 5003.0 << 3.0;
    // With x = 0.332 the cubic's variable is 0, so only the constant 5520.33 remains, and the 1e-9
    // tolerance pins it.
    QTest::newRow("on the epicentre") << 0.332 << 0.3 << 5520.33 << 1e-9;
}

void TestColorimetry::mcCamy()
{
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, kelvin);
    QFETCH(double, tolerance);
    const double t = C::xyYColor{x, y, 100}.toK();
    QVERIFY2(std::fabs(t - kelvin) <= tolerance, qPrintable(QString::number(t)));
}

void TestColorimetry::hsv_data()
{
    QTest::addColumn<double>("h");
    QTest::addColumn<double>("s");
    QTest::addColumn<double>("v");
    QTest::addColumn<double>("r");
    QTest::addColumn<double>("g");
    QTest::addColumn<double>("b");
    // Hue is in sextants, 60 degrees each. The 7.5 and -4.5 rows differ from 1.5 by plus or minus
    // 6 and must wrap onto it.
    QTest::newRow("red") << 0.0 << 1.0 << 1.0 << 1.0 << 0.0 << 0.0;
    QTest::newRow("1.5") << 1.5 << 1.0 << 1.0 << 0.5 << 1.0 << 0.0;
    QTest::newRow("7.5 wraps to 1.5") << 7.5 << 1.0 << 1.0 << 0.5 << 1.0 << 0.0;
    QTest::newRow("-4.5 wraps to 1.5") << -4.5 << 1.0 << 1.0 << 0.5 << 1.0 << 0.0;
    QTest::newRow("blue") << 4.0 << 1.0 << 1.0 << 0.0 << 0.0 << 1.0;
    QTest::newRow("sextant 5") << 5.5 << 1.0 << 0.8 << 0.8 << 0.0 << 0.4;
    // Every sextant at half saturation, where value, p, q and t all differ.
    QTest::newRow("sextant 0, half saturation") << 0.25 << 0.5 << 0.8 << 0.8 << 0.5 << 0.4;
    // Worked case: h 1.25, s 0.5, v 0.8 gives f 0.25, p = v(1 - s) = 0.4 and q = v(1 - s f) = 0.7.
    // Sextant 1 takes (q, v, p) = (0.7, 0.8, 0.4).
    QTest::newRow("sextant 1, half saturation") << 1.25 << 0.5 << 0.8 << 0.7 << 0.8 << 0.4;
    QTest::newRow("sextant 2, half saturation") << 2.25 << 0.5 << 0.8 << 0.4 << 0.8 << 0.5;
    QTest::newRow("sextant 3, half saturation") << 3.25 << 0.5 << 0.8 << 0.4 << 0.7 << 0.8;
    QTest::newRow("sextant 4, half saturation") << 4.25 << 0.5 << 0.8 << 0.5 << 0.4 << 0.8;
    QTest::newRow("sextant 5, half saturation") << 5.25 << 0.5 << 0.8 << 0.8 << 0.4 << 0.7;
    // A saturation of 0 or below gives grey at value v, whatever the hue.
    QTest::newRow("grey") << 3.0 << 0.0 << 0.4 << 0.4 << 0.4 << 0.4;
    QTest::newRow("negative saturation is grey") << 3.0 << -1.0 << 0.4 << 0.4 << 0.4 << 0.4;
    // A hue that is not a finite number gives black, and does not hang.
    QTest::newRow("NaN hue") << std::nan("") << 1.0 << 1.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("infinite hue") << std::numeric_limits<double>::infinity() << 1.0 << 1.0 << 0.0 << 0.0 << 0.0;
    // A hue of 6e300 is finite, and the expected pure red checks that it is reduced to a sextant.
    QTest::newRow("huge hue") << 6e300 << 1.0 << 1.0 << 1.0 << 0.0 << 0.0;
}

void TestColorimetry::hsv()
{
    QFETCH(double, h);
    QFETCH(double, s);
    QFETCH(double, v);
    QFETCH(double, r);
    QFETCH(double, g);
    QFETCH(double, b);
    // The -1 seeds expose any channel the conversion leaves unwritten.
    C::rgbColor c{-1, -1, -1};
    c.setFromHsv(h, s, v);
    QVERIFY(std::fabs(c.r - r) < 1e-12);
    QVERIFY(std::fabs(c.g - g) < 1e-12);
    QVERIFY(std::fabs(c.b - b) < 1e-12);
}

// The framework's HSV (hue in sextants, double) and the measurement library's (degrees, float)
// give one colour for one hue, a hue that is no finite number included.
void TestColorimetry::hsvAsTheMeasurementLibrary_data()
{
    // Hues are given in degrees; the framework receives them divided by 60 and the library as
    // floats.
    QTest::addColumn<double>("degrees");
    QTest::addColumn<double>("s");
    QTest::addColumn<double>("v");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("orange") << 30.0 << 0.8 << 0.9;
    QTest::newRow("a full turn") << 360.0 << 1.0 << 1.0;
    QTest::newRow("below 0") << -100.0 << 0.5 << 0.7;
    QTest::newRow("NaN hue") << nan << 1.0 << 1.0;
    QTest::newRow("NaN hue, half saturation") << nan << 0.5 << 0.6;
    QTest::newRow("infinite hue") << inf << 1.0 << 1.0;
    QTest::newRow("minus infinite hue") << -inf << 0.5 << 0.6;
    QTest::newRow("NaN hue of a grey") << nan << 0.0 << 0.4;
}

void TestColorimetry::hsvAsTheMeasurementLibrary()
{
    QFETCH(double, degrees);
    QFETCH(double, s);
    QFETCH(double, v);
    C::rgbColor framework{-1, -1, -1};
    // degrees / 60 turns the hue into sextants, so 360 degrees is one full turn of 6.
    framework.setFromHsv(degrees / 60.0, s, v);
    HSVCol hsv{float(degrees), float(s), float(v)};
    RGBCol maths{-1, -1, -1};
    HSVtoRGB(&hsv, &maths);
    // The message prints both triples, so a failing row shows which channel differs.
    const QByteArray seen = QByteArray::number(framework.r) + ", " + QByteArray::number(framework.g) + ", " +
                            QByteArray::number(framework.b) + " against " + QByteArray::number(maths.R) +
                            ", " + QByteArray::number(maths.G) + ", " + QByteArray::number(maths.B);
    // Every channel a number, and the same one within single precision.
    for (const auto& pair : {std::make_pair(framework.r, maths.R), std::make_pair(framework.g, maths.G),
                             std::make_pair(framework.b, maths.B)})
        QVERIFY2(std::isfinite(pair.first) && std::isfinite(pair.second) &&
                     std::fabs(pair.first - pair.second) < 1e-6,
                 seen.constData());
}

void TestColorimetry::hsvToHsv_data()
{
    QTest::addColumn<double>("r");
    QTest::addColumn<double>("g");
    QTest::addColumn<double>("b");
    QTest::addColumn<double>("h");
    QTest::addColumn<double>("s");
    QTest::addColumn<double>("v");
    // Pure blue has hue 4 sextants.
    QTest::newRow("blue") << 0.0 << 0.0 << 1.0 << 4.0 << 1.0 << 1.0;
    QTest::newRow("grey") << 0.3 << 0.3 << 0.3 << 0.0 << 0.0 << 0.3;
    // With red at the maximum, the hue is (g - b) / (max - min) = -0.5, raised by 6 to 5.5.
    QTest::newRow("magenta-red, negative raised") << 1.0 << 0.0 << 0.5 << 5.5 << 1.0 << 1.0;
    // Saturation (max - min) / max = (0.8 - 0.2) / 0.8 = 0.75, and the hue is the green sextant
    // start, 2.
    QTest::newRow("green") << 0.2 << 0.8 << 0.2 << 2.0 << 0.75 << 0.8;
    // When r and g share the maximum, the red branch is taken: (g - b) / delta = 1.
    QTest::newRow("r and g tie, r wins") << 1.0 << 1.0 << 0.0 << 1.0 << 1.0 << 1.0;
    // Reds a hair either side of their green: the hue stays below one turn (6), 6 - 1e-17 being 6.
    QTest::newRow("red, blue a hair above green") << 1.0 << 0.0 << 1e-17 << 0.0 << 1.0 << 1.0;
    // A green a hair above blue leaves a positive hue of 1e-17, which is kept as it is.
    QTest::newRow("red, green a hair above blue") << 1.0 << 1e-17 << 0.0 << 1e-17 << 1.0 << 1.0;
    // 1e-9 is large enough that 6 - 1e-9 is representable below 6, so no rounding to 0 happens.
    QTest::newRow("red, blue a little above green") << 1.0 << 0.0 << 1e-9 << 6.0 - 1e-9 << 1.0 << 1.0;
}

void TestColorimetry::hsvToHsv()
{
    QFETCH(double, r);
    QFETCH(double, g);
    QFETCH(double, b);
    QFETCH(double, h);
    QFETCH(double, s);
    QFETCH(double, v);
    const C::rgbColor c{r, g, b};
    double hh = -1, ss = -1, vv = -1;
    c.setToHsv(&hh, &ss, &vv);
    QVERIFY2(std::fabs(hh - h) < 1e-12, qPrintable(QString::number(hh, 'g', 17)));
    // Every hue must lie in [0, 6), never at 6 itself.
    QVERIFY(hh >= 0.0 && hh < 6.0);
    QVERIFY(std::fabs(ss - s) < 1e-12);
    QVERIFY(std::fabs(vv - v) < 1e-12);
    // Null output pointers must not be written through.
    c.setToHsv(nullptr, nullptr, nullptr); // null outputs are skipped
    C::rgbColor back{};
    // Converting back must reproduce the RGB within 1e-12.
    back.setFromHsv(hh, ss, vv);
    QVERIFY(std::fabs(back.r - r) < 1e-12 && std::fabs(back.g - g) < 1e-12 && std::fabs(back.b - b) < 1e-12);
}

void TestColorimetry::transferFunctions()
{
    // At 0.0031308 the linear part gives 12.92 x 0.0031308 = 0.040449936, so forward goes from
    // linear to encoded.
    QVERIFY(std::fabs(C::sRGB_Gamma_forward(0.0031308) - 0.040449936) < 1e-12);
    QCOMPARE(C::sRGB_Gamma_forward(0.0), 0.0);
    QVERIFY(std::fabs(C::sRGB_Gamma_forward(1.0) - 1.0) < 1e-12);
    // The Rec. 709 linear part gives 4.5 x 0.018 = 0.081, compared exactly in both directions.
    QCOMPARE(C::Rec709_Gamma_forward(0.018), 0.081);
    QCOMPARE(C::Rec709_Gamma_inverse(0.081), 0.018);
    // Round trips run at 65 points in steps of 1/64, with a looser 1e-6 for Rec. 709.
    for (double x = 0.0; x <= 1.0; x += 1.0 / 64) {
        QVERIFY(std::fabs(C::sRGB_Gamma_inverse(C::sRGB_Gamma_forward(x)) - x) < 1e-9);
        QVERIFY(std::fabs(C::Rec709_Gamma_inverse(C::Rec709_Gamma_forward(x)) - x) < 1e-6);
    }
    // Not clamped.
    QVERIFY(C::sRGB_Gamma_forward(2.0) > 1.0);
    // -1 follows the linear part: 12.92 x -1.
    QCOMPARE(C::sRGB_Gamma_forward(-1.0), -12.92);
}

void TestColorimetry::metaTypes()
{
    // LabColor and QList<LabColor> must both travel through QVariant.
    const QVariant v = QVariant::fromValue(C::LabColor{50, 1, 2});
    QCOMPARE(v.value<C::LabColor>().b, 2.0);
    const QVariant w = QVariant::fromValue(QList<C::LabColor>{{1, 2, 3}});
    QCOMPARE(w.value<QList<C::LabColor>>().size(), 1);
    // rgbColor travels in queued signals, whose receivers find its type by the name the signal
    // gives it and copy it through that type.
    const int id = qRegisterMetaType<C::rgbColor>();
    QCOMPARE(QMetaType::type("Qv_ColorimetryIF::rgbColor"), id);
    const C::rgbColor colour{0.25, 0.5, 0.75};
    // QMetaType::create copies the colour into a new instance, and destroy frees it with the same
    // id.
    void* copy = QMetaType::create(QMetaType::type("Qv_ColorimetryIF::rgbColor"), &colour);
    QVERIFY(copy);
    const C::rgbColor got = *static_cast<const C::rgbColor*>(copy);
    QMetaType::destroy(id, copy);
    QCOMPARE(got.r, 0.25);
    QCOMPARE(got.g, 0.5);
    QCOMPARE(got.b, 0.75);
}

// Compares two 3x3 matrices entry by entry. The test is written as !(<=) so that a NaN entry
// fails.
static bool near(const double (*a)[3], const double (*b)[3], double tol)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (!(std::fabs(a[i][j] - b[i][j]) <= tol))
                return false;
    return true;
}

void TestColorimetry::matrixInvert()
{
    double zero[3][3];
    C::setNull(zero);
    double out[3][3] = {{7, 7, 7}, {7, 7, 7}, {7, 7, 7}};
    // A failed inversion leaves out unchanged, which the surviving 7s show.
    QVERIFY(!C::invert(zero, out));
    QCOMPARE(out[1][2], 7.0);
    // The second row is twice the first, so the determinant is exactly 0.
    double singular[3][3] = {{1, 2, 3}, {2, 4, 6}, {0, 1, 1}};
    QCOMPARE(C::det(singular), 0.0);
    QVERIFY(!C::invert(singular, out));
    QCOMPARE(out[0][0], 7.0);

    double unity[3][3];
    C::setUnity(unity);
    QVERIFY(C::invert(unity, out));
    QVERIFY(near(out, unity, 0.0));

    // det = 2(3 x 4 - 1 x 1) - 1(1 x 4 - 0) = 22 - 4 = 18.
    double m[3][3] = {{2, 1, 0}, {1, 3, 1}, {0, 1, 4}};
    QCOMPARE(C::det(m), 18.0);
    double inv[3][3];
    QVERIFY(C::invert(m, inv));
    double p[3][3];
    C::mult(m, inv, p);
    QVERIFY(near(p, unity, 1e-15));
    // In place.
    QVERIFY(C::invert(m, m));
    QVERIFY(near(m, inv, 0.0));
}

void TestColorimetry::matrixProductsMayAlias()
{
    double m[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 10}};
    double v[3] = {1, 1, 2};
    // Output aliases input: 1 + 2 + 6 = 9, 4 + 5 + 12 = 21, 7 + 8 + 20 = 35. These hold only if
    // all of v is read before any of it is written.
    C::mult(m, v, v);
    QCOMPARE(v[0], 9.0);
    QCOMPARE(v[1], 21.0);
    QCOMPARE(v[2], 35.0);

    double a[3][3] = {{1, 2, 0}, {0, 1, 0}, {0, 0, 2}};
    double b[3][3] = {{1, 0, 0}, {3, 1, 0}, {0, 0, 1}};
    double expected[3][3] = {{7, 2, 0}, {3, 1, 0}, {0, 0, 2}};
    // With a also the output, its first row (1, 2, 0) times b must give (7, 2, 0).
    C::mult(a, b, a);
    QVERIFY(near(a, expected, 0.0));

    // Scalar products with aliased output, for a matrix and for a vector.
    C::mult(2.0, b, b);
    QCOMPARE(b[1][0], 6.0);
    double w[3] = {1, 2, 3};
    C::mult(-1.0, w, w);
    QCOMPARE(w[2], -3.0);
}

void TestColorimetry::matrixHelpers()
{
    double m[3][3];
    // The scalar form fills the diagonal and zeroes the rest. The array form gives diagonal 1, 2,
    // 3 and determinant 6.
    C::setDiag(2.5, m);
    QCOMPARE(m[1][1], 2.5);
    QCOMPARE(m[0][1], 0.0);
    const double d[3] = {1, 2, 3};
    C::setDiag(d, m);
    QCOMPARE(m[2][2], 3.0);
    QCOMPARE(C::det(m), 6.0);
    QVERIFY(!C::isNull(m));
    double n[3][3];
    C::setNull(n);
    QVERIFY(C::isNull(n));
    // A NaN entry makes isNull false.
    n[2][1] = std::nan("");
    QVERIFY(!C::isNull(n));

    double c[3][3];
    C::copy(m, c);
    QVERIFY(near(c, m, 0.0));
    double s[3][3];
    // 2m - c with c a copy of m returns m exactly.
    C::addWeighted(2.0, m, -1.0, c, s);
    QVERIFY(near(s, m, 0.0));

    const double v[3] = {3, -4, 0};
    // On (3, -4, 0), maxV is 3, minV is -4 and normV is sqrt(9 + 16) = 5.
    QCOMPARE(C::maxV(v), 3.0);
    QCOMPARE(C::minV(v), -4.0);
    QCOMPARE(C::normV(v), 5.0);
    const double u[3] = {1, 2, 3};
    // The dot product of u and v is 3 - 8 + 0 = -5. With a count, only the first n components are
    // used, so 1 gives 3 and 0 or a negative count gives 0.
    QCOMPARE(C::smult(u, v), -5.0);
    QCOMPARE(C::smult(u, v, 2), -5.0);
    QCOMPARE(C::smult(u, v, 1), 3.0);
    QCOMPARE(C::smult(u, v, 0), 0.0);
    QCOMPARE(C::smult(u, v, -2), 0.0);
}

void TestColorimetry::bradfordAgainstPublished()
{
    // D65 -> D50 Bradford matrix as published (Lindbloom), whites on the Y = 1 scale.
    const double d65[3] = {0.95047, 1.0, 1.08883};
    const double d50[3] = {0.96422, 1.0, 0.82521};
    const double published[3][3] = {
        {1.0478112, 0.0228866, -0.0501270},
        {0.0295424, 0.9904844, -0.0170491},
        {-0.0092345, 0.0150436, 0.7521316},
    };
    double m[3][3];
    // The D65 to D50 matrix must match the published one within 5e-7.
    C::getBradfordMapWhite(d65, d50, m);
    QVERIFY(near(m, published, 5e-7));

    // It maps the source white onto the destination white, on any common scale.
    double w[3];
    // m times the D65 white must land on D50 within 1e-12.
    C::mult(m, d65, w);
    for (int i = 0; i < 3; ++i)
        QVERIFY(std::fabs(w[i] - d50[i]) < 1e-12);
    const double d65b[3] = {95.047, 100.0, 108.883};
    const double d50b[3] = {96.422, 100.0, 82.521};
    double m2[3][3];
    // Scaling both whites by 100 gives the same matrix, since only their ratio matters.
    C::getBradfordMapWhite(d65b, d50b, m2);
    QVERIFY(near(m, m2, 1e-12));

    double unity[3][3];
    C::setUnity(unity);
    // The same white on both sides gives the identity.
    C::getBradfordMapWhite(d50, d50, m);
    QVERIFY(near(m, unity, 1e-12));
}

void TestColorimetry::bradfordAgainstLittleCms()
{
    // Illuminant A white on the unit-Y scale.
    const double a[3] = {1.09850, 1.0, 0.35585};
    const double d50[3] = {0.96422, 1.0, 0.82521};
    double m[3][3];
    C::getBradfordMapWhite(a, d50, m);
    cmsCIEXYZ src{a[0], a[1], a[2]};
    cmsCIEXYZ dst{d50[0], d50[1], d50[2]};
    // A colour adapted by Little CMS from illuminant A to D50 (Bradford, its default).
    cmsCIEXYZ colour{0.5, 0.4, 0.2};
    cmsCIEXYZ adapted;
    // cmsAdaptToIlluminant returns false on failure, so the call itself is verified.
    QVERIFY(cmsAdaptToIlluminant(&adapted, &src, &dst, &colour));
    const double v[3] = {colour.X, colour.Y, colour.Z};
    double out[3];
    // The framework's matrix applied to the colour must agree with Little CMS within 1e-6.
    C::mult(m, v, out);
    QVERIFY(std::fabs(out[0] - adapted.X) < 1e-6);
    QVERIFY(std::fabs(out[1] - adapted.Y) < 1e-6);
    QVERIFY(std::fabs(out[2] - adapted.Z) < 1e-6);
}

void TestColorimetry::bradfordClamps()
{
    double unity[3][3];
    C::setUnity(unity);
    // A black source white: every cone ratio is 10.
    const double black[3] = {0, 0, 0};
    const double d50[3] = {0.96422, 1.0, 0.82521};
    double m[3][3];
    // With a zero source every cone ratio is clamped at 10. Equal ratios make the matrix 10 times
    // the identity, whatever the cone matrix.
    C::getBradfordMapWhite(black, d50, m);
    double ten[3][3];
    C::mult(10.0, unity, ten);
    QVERIFY(near(m, ten, 1e-12));

    // Twenty times brighter is limited to ten.
    const double bright[3] = {20 * d50[0], 20 * d50[1], 20 * d50[2]};
    // A destination 20 times brighter is clamped at a ratio of 10.
    C::getBradfordMapWhite(d50, bright, m);
    QVERIFY(near(m, ten, 1e-12));
    // And twenty times darker to a tenth.
    const double dark[3] = {d50[0] / 20, d50[1] / 20, d50[2] / 20};
    // A destination 20 times darker is clamped at a ratio of 0.1.
    C::getBradfordMapWhite(d50, dark, m);
    double tenth[3][3];
    C::mult(0.1, unity, tenth);
    QVERIFY(near(m, tenth, 1e-12));
}

void TestColorimetry::ab2ch_data()
{
    // a, b and the chroma are floats; the expected hue is in degrees and scaled in the test.
    QTest::addColumn<float>("a");
    QTest::addColumn<float>("b");
    QTest::addColumn<float>("C");
    QTest::addColumn<double>("degrees");
    QTest::newRow("(0,5)") << 0.0f << 5.0f << 5.0f << 90.0;
    QTest::newRow("(0,0)") << 0.0f << 0.0f << 0.0f << 0.0;
    QTest::newRow("(0,-3)") << 0.0f << -3.0f << 3.0f << 270.0;
    QTest::newRow("(-1,-1)") << -1.0f << -1.0f << float(std::sqrt(2.0)) << 225.0;
    // For (3, 4), C = 5 and atan2(4, 3) is about 53.13 degrees.
    QTest::newRow("(3,4)") << 3.0f << 4.0f << 5.0f << 53.130102;
    QTest::newRow("(3,-4)") << 3.0f << -4.0f << 5.0f << 306.869898;
    QTest::newRow("(-3,4)") << -3.0f << 4.0f << 5.0f << 126.869898;
}

void TestColorimetry::ab2ch()
{
    QFETCH(float, a);
    QFETCH(float, b);
    QFETCH(float, C);
    QFETCH(double, degrees);
    float c = -1, h = -1;
    Qv_ColorimetryIF::ab2ch(a, b, &c, &h);
    QVERIFY(std::fabs(c - C) < 1e-6f);
    // h is the angle in degrees times 0.27777777, so 90 degrees gives about 25 and a full turn
    // about 100.
    QVERIFY2(std::fabs(h - degrees * 0.27777777) < 2e-5, qPrintable(QString::number(h)));
    // The (0, 5) row must match the scaled value exactly in float.
    if (a == 0.0f && b == 5.0f)
        QCOMPARE(h, float(90.0f * 0.27777777));
}

void TestColorimetry::ciede2000Sharma_data()
{
    QTest::addColumn<float>("L1");
    QTest::addColumn<float>("a1");
    QTest::addColumn<float>("b1");
    QTest::addColumn<float>("L2");
    QTest::addColumn<float>("a2");
    QTest::addColumn<float>("b2");
    QTest::addColumn<double>("dE");

    // Each data line has 23 whitespace-separated fields. Field 0 is the pair number, fields 2 to 4
    // the first Lab, 17 to 19 the second, and 15 the expected difference. Blank lines and lines
    // starting with # are skipped.
    QFile f(QStringLiteral(TARVIK_TEST_DATA "/framework/ciede2000-sharma-2005.txt"));
    QVERIFY(f.open(QIODevice::ReadOnly | QIODevice::Text));
    int rows = 0;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList t = line.split(QRegularExpression(QStringLiteral("\\s+")));
        QCOMPARE(t.size(), 23);
        // QLocale::c() parses a dot decimal whatever the system locale is.
        auto n = [&](int i) { return QLocale::c().toDouble(t.at(i)); };
        QTest::newRow(qPrintable(QStringLiteral("pair %1").arg(t.at(0))))
            << float(n(2)) << float(n(3)) << float(n(4)) << float(n(17)) << float(n(18))
            << float(n(19)) << n(15);
        ++rows;
    }
    // The file must hold 34 pairs, so a truncated file fails the data function.
    QCOMPARE(rows, 34);
}

void TestColorimetry::ciede2000Sharma()
{
    QFETCH(float, L1);
    QFETCH(float, a1);
    QFETCH(float, b1);
    QFETCH(float, L2);
    QFETCH(float, a2);
    QFETCH(float, b2);
    QFETCH(double, dE);
    const C::LABCol c1{L1, a1, b1};
    const C::LABCol c2{L2, a2, b2};
    // false derives SL from the mean lightness. The tolerance is 1e-4.
    const double e = C::DeltaE2000(c1, c2, nullptr, false);
    QVERIFY2(std::fabs(e - dE) <= 1e-4, qPrintable(QString::number(e, 'f', 6)));
    // Symmetric.
    QVERIFY(std::fabs(C::DeltaE2000(c2, c1, nullptr, false) - dE) <= 1e-4);
    // And the same through deltaE of type 2.
    const double d = C::deltaE({L1, a1, b1}, {L2, a2, b2}, C::dE_CIEDE2000, nullptr, nullptr, nullptr);
    // deltaE of type 2 on the same values must be bit-equal to the direct call.
    QCOMPARE(d, e);
}

void TestColorimetry::ciede2000Particulars()
{
    // Mean lightness 50: SL is 1 either way.
    const C::LABCol p{40, 10, -5};
    const C::LABCol q{60, 12, -3};
    // The mean lightness is 50, so (L - 50)^2 is 0 and SL is 1 whether or not the unit form is
    // asked for.
    QCOMPARE(C::DeltaE2000(p, q, nullptr, true), C::DeltaE2000(p, q, nullptr, false));
    // DeltaE2000L is the unit-SL form.
    QCOMPARE(C::DeltaE2000L(p, q, nullptr), C::DeltaE2000(p, q, nullptr, true));
    // Elsewhere the unit weight gives a larger lightness term.
    const C::LABCol r{80, 10, -5};
    const C::LABCol s{90, 10, -5};
    C::LCHCol tu, tw;
    // r and s share a and b, so the whole difference is lightness. With SL 1, the result is |80 -
    // 90| = 10.
    const double eu = C::DeltaE2000(r, s, &tu, true);
    const double ew = C::DeltaE2000(r, s, &tw, false);
    QVERIFY(eu > ew);
    QCOMPARE(tu.L, -10.0f); // first colour relative to the second
    QVERIFY(std::fabs(eu - 10.0) < 1e-6);

    // Two achromatic colours: no division by zero.
    const double e0 = C::DeltaE2000({50, 0, 0}, {60, 0, 0}, &tu, true);
    // Both chromas are zero, so the difference is pure lightness, 10.
    QVERIFY(std::fabs(e0 - 10.0) < 1e-9);
    // The chroma term is exactly 0.
    QCOMPARE(tu.C, 0.0f);

    // Hue angles 350 and 100 (a' large enough that g does not matter much): the mean hue
    // is taken past 360, which changes neither T nor the difference noticeably.
    const double h1 = 350.0 * 0.017453292519943295, h2 = 100.0 * 0.017453292519943295;
    // Both colours have chroma 30 at hue angles 350 and 100 degrees, converted to radians above.
    const C::LABCol u{50, float(30 * std::cos(h1)), float(30 * std::sin(h1))};
    const C::LABCol w{50, float(30 * std::cos(h2)), float(30 * std::sin(h2))};
    // Only finiteness and a positive value are required.
    const double e = C::DeltaE2000(u, w, nullptr, false);
    QVERIFY(std::isfinite(e) && e > 0);

    // A NaN input propagates.
    QVERIFY(std::isnan(C::DeltaE2000({std::nanf(""), 0, 0}, {50, 0, 0}, nullptr, false)));
}

// The framework's CIEDE2000 is the measurement library's, so that the two cannot drift apart:
// the same value and terms for every pair, opposite hues included.
void TestColorimetry::ciede2000IsTheMeasurementLibrarys()
{
    std::vector<C::LABCol> colours;
    unsigned seed = 12345;
    auto next = [&](float lo, float hi) {
        seed = seed * 1103515245u + 12345u;
        return lo + (hi - lo) * float((seed >> 8) & 0xffff) / 65535.0f;
    };
    for (int i = 0; i < 200; ++i)
        colours.push_back({next(0, 100), next(-120, 120), next(-120, 120)});
    // A grey and two near-grey colours mirrored through the axis are added to the 200 random ones.
    colours.push_back({50, 0, 0});
    colours.push_back({50, 2.49f, -0.001f});
    colours.push_back({50, -2.49f, 0.001f});
    for (size_t i = 0; i < colours.size(); ++i) {
        const C::LABCol c1 = colours[i];
        // Each colour is paired with another from the list, with its opposite 5 lighter, and with
        // its opposite at double chroma.
        for (const C::LABCol c2 : {colours[(i * 7 + 3) % colours.size()], C::LABCol{c1.L + 5, -c1.a, -c1.b},
                                   C::LABCol{c1.L, -2 * c1.a, -2 * c1.b}}) {
            for (bool unitSL : {false, true}) {
                C::LCHCol ours{};
                LCHCol theirs{};
                const double e = C::DeltaE2000(c1, c2, &ours, unitSL);
                // The values are compared with QCOMPARE on doubles, so both paths must produce the
                // same bits.
                QCOMPARE(e, DeltaE2000Double({c1.L, c1.a, c1.b}, {c2.L, c2.a, c2.b}, &theirs, unitSL));
                // The library's LCHCol names its hue h; every term must be equal too.
                QVERIFY(ours.L == theirs.L && ours.C == theirs.C && ours.H == theirs.h);
            }
        }
    }
}

void TestColorimetry::deltaEByType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("expected");
    const C::LABCol c1{50, 20, -10};
    const C::LABCol c2{55, 18, -14};
    // CIE76 is Euclidean: differences 5, 2 and 4 give sqrt(45).
    QTest::newRow("CIE76") << 0 << double(std::sqrt(25.0f + 4.0f + 16.0f));
    QTest::newRow("CIE94") << 1 << C::DeltaE96(c1, c2, nullptr);
    QTest::newRow("CIEDE2000") << 2 << C::DeltaE2000(c1, c2, nullptr, false);
    QTest::newRow("CIEDE2000 unit SL") << 3 << C::DeltaE2000(c1, c2, nullptr, true);
    // Types 7 and -1 lie outside the enum and fall back to CIEDE2000.
    QTest::newRow("7 as 2") << 7 << C::DeltaE2000(c1, c2, nullptr, false);
    QTest::newRow("-1 as 2") << -1 << C::DeltaE2000(c1, c2, nullptr, false);
}

void TestColorimetry::deltaEByType()
{
    QFETCH(int, type);
    QFETCH(double, expected);
    const double e = C::deltaE({50, 20, -10}, {55, 18, -14}, C::dE_type(type), nullptr, nullptr, nullptr);
    QCOMPARE(e, expected);
    // Identical colours give 0 under every type.
    QCOMPARE((C::deltaE({50, 20, -10}, {50, 20, -10}, C::dE_type(type), nullptr, nullptr, nullptr)), 0.0);
}

void TestColorimetry::deltaETerms()
{
    // CIE94 against a hand evaluation: chroma 5 and 10 at hue 0 and 90 degrees.
    const C::LABCol c1{60, 5, 0};
    const C::LABCol c2{50, 0, 10};
    C::LCHCol t;
    const double e = C::DeltaE96(c1, c2, &t);
    // The weights use the geometric mean of the chromas, sqrt(5 x 10).
    const double Cg = std::sqrt(50.0);
    const double SC = 1 + 0.045 * Cg, SH = 1 + 0.015 * Cg;
    // The chromas 5 and 10 are 90 degrees apart, so 2(50 - 0 - 0) = 100 and the hue difference is
    // 10.
    const double dH = std::sqrt(2.0 * 50.0); // 2 (C1 C2 - a1 a2 - b1 b2)
    QVERIFY(std::fabs(t.L - 10.0f) < 1e-6f);
    // The chroma difference 5 - 10 = -5 is divided by SC.
    QVERIFY(std::fabs(t.C - (-5.0 / SC)) < 1e-5);
    QVERIFY(std::fabs(t.H - dH / SH) < 1e-5);
    QVERIFY(std::fabs(e - std::sqrt(100 + 25 / (SC * SC) + dH * dH / (SH * SH))) < 1e-4);

    // Equal chroma: a chroma term of +0.
    C::DeltaE96({50, 3, 4}, {50, 4, 3}, &t);
    // (3, 4) and (4, 3) both have chroma 5.
    QCOMPARE(t.C, 0.0f);
    // The sign bit is checked: the chroma term must be +0, not -0.
    QVERIFY(!std::signbit(t.C));

    // CIE76 terms are those of DeltaLCH: hue angles in degrees, first minus second, no wrap.
    const C::LCHCol l = C::DeltaLCH({50, 1, -0.0001f}, {50, 1, 0.0001f});
    // The hue angles are about 359.994 and 0.006 degrees, so without a wrap H is about 359.99.
    QVERIFY(l.H > 359.0f);
    double dL = 0, dC = 0, dH2 = 0;
    // (0, 5) lies at 90 degrees and (0, -5) at 270. That gives dL 10, dC 0 and dH = 90 - 270 =
    // -180.
    C::deltaE({50, 0, 5}, {40, 0, -5}, C::dE_CIE76, &dL, &dC, &dH2);
    QCOMPARE(dL, 10.0);
    QCOMPARE(dC, 0.0);
    QCOMPARE(dH2, -180.0);

    // CIEDE2000 terms widened back to double; untouched outputs when not asked.
    double a = 7, b = 7, c = 7;
    // Only the non-null output is written; b and c keep their 7.
    C::deltaE({50, 0, 5}, {40, 0, -5}, C::dE_CIEDE2000, &a, nullptr, nullptr);
    QVERIFY(a != 7);
    QCOMPARE(b, 7.0);
    QCOMPARE(c, 7.0);
    // All outputs null must be accepted.
    C::deltaE({50, 0, 5}, {40, 0, -5}, C::dE_CIEDE2000, nullptr, nullptr, nullptr);
}

namespace {

// CIE94 (the geometric mean of the chromas in the weights) in long double from the operands
// as given, with the hue difference from the hue angles, 2 sqrt(C1 C2) sin(dh / 2), rather than
// from the chromas and the a, b differences the code under test takes it from.
long double cie94Reference(C::LABCol c1, C::LABCol c2)
{
    // The work is done in long double, so the reference suffers none of the single-precision
    // cancellation.
    const long double a1 = c1.a, b1 = c1.b, a2 = c2.a, b2 = c2.b;
    const long double C1 = std::hypot(a1, b1), C2 = std::hypot(a2, b2);
    const long double Cg = std::sqrt(C1 * C2);
    const long double SC = 1.0L + 0.045L * Cg, SH = 1.0L + 0.015L * Cg;
    const long double dh = std::atan2(b1, a1) - std::atan2(b2, a2);
    // The hue difference comes from the angle, so nearly equal products are never subtracted.
    const long double dH = 2.0L * Cg * std::fabs(std::sin(dh / 2.0L));
    const long double dL = static_cast<long double>(c1.L) - c2.L;
    const long double dC = C1 - C2;
    return std::sqrt(dL * dL + (dC / SC) * (dC / SC) + (dH / SH) * (dH / SH));
}

// Within the rounding of a single-precision result.
bool withinFloatRounding(double value, long double reference)
{
    // The allowed error is four float epsilons of the reference, plus 1e-12 absolute for
    // references near zero.
    return std::fabs(static_cast<long double>(value) - reference) <=
           4.0L * std::numeric_limits<float>::epsilon() * reference + 1e-12L;
}

} // namespace

// Colours a hair apart, where 2 (C1 C2 - a1 a2 - b1 b2) in single precision cancels to noise
// (0.026 off, 174 % of the difference, for the first pair).
void TestColorimetry::cie94OfClosePairs_data()
{
    QTest::addColumn<C::LabColor>("first");
    QTest::addColumn<C::LabColor>("second");
    // step is the smallest float above 100, so the last pair differs by one float step in a.
    const float step = std::nextafter(100.0f, 200.0f);
    QTest::newRow("saturated blue") << C::LabColor{38.0057, 86.8964, -110.867}
                                    << C::LabColor{38.0066, 86.9052, -110.878};
    QTest::newRow("saturated blue, other order")
        << C::LabColor{38.0066, 86.9052, -110.878} << C::LabColor{38.0057, 86.8964, -110.867};
    QTest::newRow("yellow, hue alone") << C::LabColor{90, -5, 95} << C::LabColor{90, -4.99, 95};
    QTest::newRow("red, chroma alone") << C::LabColor{50, 60, 45} << C::LabColor{50, 60.004, 45.003};
    QTest::newRow("near grey") << C::LabColor{50, 0.01, -0.02} << C::LabColor{50, 0.011, -0.019};
    QTest::newRow("one float step in a*") << C::LabColor{60, 100, 50} << C::LabColor{60, double(step), 50};
}

void TestColorimetry::cie94OfClosePairs()
{
    QFETCH(C::LabColor, first);
    QFETCH(C::LabColor, second);
    // Operands are narrowed to float first, so the reference and the code under test see the same
    // values.
    const C::LABCol c1{float(first.L), float(first.a), float(first.b)};
    const C::LABCol c2{float(second.L), float(second.a), float(second.b)};
    const long double reference = cie94Reference(c1, c2);
    // deltaE takes the double LabColor forms directly.
    const double e = C::deltaE(first, second, C::dE_CIE94, nullptr, nullptr, nullptr);
    QVERIFY2(
        withinFloatRounding(e, reference),
        qPrintable(QStringLiteral("%1 against %2").arg(e, 0, 'g', 10).arg(double(reference), 0, 'g', 10)));
    QVERIFY(withinFloatRounding(C::DeltaE96(c1, c2, nullptr), reference));

    // Pairs drawn round this one, a hundredth of a unit apart and less.
    unsigned seed = 2024;
    // Each call draws uniformly from [-range, range] using 16 bits of the seed.
    auto next = [&seed](float range) {
        seed = seed * 1103515245u + 12345u;
        return range * (float((seed >> 8) & 0xffff) / 32767.5f - 1.0f);
    };
    double worst = 0;
    for (int i = 0; i < 20000; ++i) {
        // a lies within 5 of the row's lightness and within 20 of its a and b, and b lies within
        // 0.01 of a.
        const C::LABCol a{c1.L + next(5.0f), c1.a + next(20.0f), c1.b + next(20.0f)};
        const C::LABCol b{a.L + next(0.01f), a.a + next(0.01f), a.b + next(0.01f)};
        const long double r = cie94Reference(a, b);
        const double d = C::DeltaE96(a, b, nullptr);
        // The relative error has a floor of 1e-12 so that a zero reference is never divided by.
        worst = std::max(worst, double(std::fabs(static_cast<long double>(d) - r) / std::max(r, 1e-12L)));
        QVERIFY2(withinFloatRounding(d, r),
                 qPrintable(QStringLiteral("(%1, %2, %3) against (%4, %5, %6): %7, reference %8")
                                .arg(double(a.L), 0, 'g', 9)
                                .arg(double(a.a), 0, 'g', 9)
                                .arg(double(a.b), 0, 'g', 9)
                                .arg(double(b.L), 0, 'g', 9)
                                .arg(double(b.a), 0, 'g', 9)
                                .arg(double(b.b), 0, 'g', 9)
                                .arg(d, 0, 'g', 10)
                                .arg(double(r), 0, 'g', 10)));
    }
    // The worst relative error is printed for information; the pass or fail decision comes from
    // the checks above.
    qInfo("largest relative error of 20000 close pairs: %g", worst);
}

// The framework's CIE94 is the measurement library's, in value and terms.
void TestColorimetry::cie94IsTheMeasurementLibrarys()
{
    unsigned seed = 777;
    auto next = [&](float lo, float hi) {
        seed = seed * 1103515245u + 12345u;
        return lo + (hi - lo) * float((seed >> 8) & 0xffff) / 65535.0f;
    };
    for (int i = 0; i < 500; ++i) {
        const C::LABCol c1{next(0, 100), next(-120, 120), next(-120, 120)};
        // Odd i gives an unrelated pair. Even i gives a close pair: L and a differ by at most 0.1
        // and b is equal.
        const C::LABCol c2 = i % 2 ? C::LABCol{next(0, 100), next(-120, 120), next(-120, 120)}
                                   : C::LABCol{c1.L + next(-0.1f, 0.1f), c1.a + next(-0.1f, 0.1f), c1.b};
        C::LCHCol ours{};
        LCHCol theirs{};
        const double e = C::DeltaE96(c1, c2, &ours);
        // Value and terms must be bit-equal to the library's.
        QCOMPARE(e, DeltaE96Double({c1.L, c1.a, c1.b}, {c2.L, c2.a, c2.b}, &theirs));
        QVERIFY(ours.L == theirs.L && ours.C == theirs.C && ours.H == theirs.h);
    }
}

// Runs the slots under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestColorimetry)
#include "tst_colorimetry.moc"
