/*
 * Checks the colour conversions against Little CMS and against double-precision forms of the
 * formulas, for Lab, xyY, LCh, CIELUV, Hunter Lab and cone responses. The code under test works
 * with Y from 0 to 100, while Little CMS puts white at Y = 1, so every comparison divides or
 * multiplies by 100. addColourRows gives one set of XYZ rows to each slot that takes colours:
 * black, white, colours beyond white, the knee of the linear segment, negatives and tiny values.
 * Tolerances scale with the size of the reference value, and the limited forms are checked against
 * the reference clamped to their ranges.
 */
#include "colour/maths/conversions/ChromaHue.h"
#include "colour/maths/conversions/Chromaticity.h"
#include "colour/maths/conversions/ConeResponse.h"
#include "colour/maths/conversions/HunterLab.h"
#include "colour/maths/conversions/LabConversions.h"
#include "colour/maths/conversions/LuvConversions.h"

#include <QtTest>

#include <lcms2.h>

#include <cmath>
#include <limits>

namespace {

// The D50 white on Little CMS's scale, where white has Y = 1.
const cmsCIEXYZ kD50Lcms{0.96422, 1.0, 0.82521};

// Little CMS's linear segment has the exact slope 841/108; ours uses 7.787. The difference
// is bounded by the ratios that fall on the segment.
double linearSegmentTolerance(double X, double Y, double Z)
{
    // 841/108 is 7.787037..., so the gap is about 3.7e-5.
    const double slopeGap = 841.0 / 108.0 - 7.787;
    double worst = 0;
    // The ratio of each component to the D50 white. Only ratios at or below the knee, 0.008856,
    // fall on the linear segment.
    for (double t : {X / 96.422, Y / 100.0, Z / 82.521})
        if (t <= 0.008856)
            worst = std::max(worst, std::fabs(t));
    // a* is 500 times a difference of two segment terms, hence 500 times twice the worst gap. For
    // "near black", X gives 0.5/96.422 ≈ 0.0052, which is larger than the Y and Z ratios, so the
    // allowance is about 1000 × 3.7e-5 × 0.0052 ≈ 1.9e-4.
    return 500.0 * 2.0 * slopeGap * worst;
}

void addColourRows()
{
    QTest::addColumn<float>("X");
    QTest::addColumn<float>("Y");
    QTest::addColumn<float>("Z");
    QTest::newRow("black") << 0.0f << 0.0f << 0.0f;
    QTest::newRow("D50 white") << 96.422f << 100.0f << 82.521f;
    QTest::newRow("mid grey") << 17.83f << 18.49f << 15.26f;
    QTest::newRow("saturated red") << 41.24f << 21.26f << 1.93f;
    QTest::newRow("saturated blue") << 14.31f << 6.06f << 71.39f;
    QTest::newRow("beyond white") << 150.0f << 160.0f << 140.0f;
    // 2.5 times the D50 white, above L* 100, where the limited and unlimited forms part.
    QTest::newRow("D50 at 250") << 241.055f << 250.0f << 206.3025f;
    QTest::newRow("near black") << 0.5f << 0.4f << 0.3f;
    QTest::newRow("very small") << 1e-6f << 2e-6f << 3e-7f;
    // Each component is 0.008856 of the white, right at the knee.
    QTest::newRow("at the knee") << 0.8539f << 0.8856f << 0.7308f;
    QTest::newRow("negative") << -1.0f << -0.5f << -2.0f;
    QTest::newRow("mixed sign") << 20.0f << 10.0f << -3.0f;
    QTest::newRow("dark and saturated") << 0.2f << 1.5f << 4.0f;
}

} // namespace

class TestConversions : public QObject
{
    Q_OBJECT
private slots:
    void labAgreesWithLittleCms_data() { addColourRows(); }
    void labAgreesWithLittleCms()
    {
        QFETCH(float, X);
        QFETCH(float, Y);
        QFETCH(float, Z);
        // Little CMS takes XYZ with white Y at 1, so the 0..100 inputs are scaled down.
        const cmsCIEXYZ in{X / 100.0, Y / 100.0, Z / 100.0};
        cmsCIELab ref;
        cmsXYZ2Lab(&kD50Lcms, &ref, &in);
        // The tolerance is 1e-4 up to L* 100 and grows with L* above it, plus the slope allowance
        // for components on the linear segment.
        const double tol = 1e-4 * std::max(1.0, std::fabs(ref.L) / 100.0) + linearSegmentTolerance(X, Y, Z);

        // Unlimited D50 forms: the plain formula.
        const XYZCol xyz{X, Y, Z};
        LABCol lab{};
        XYZ2LabNoLimit(&xyz, &lab);
        QVERIFY2(std::fabs(lab.L - ref.L) <= tol, qPrintable(QString::number(lab.L - ref.L)));
        QVERIFY2(std::fabs(lab.a - ref.a) <= tol, qPrintable(QString::number(lab.a - ref.a)));
        QVERIFY2(std::fabs(lab.b - ref.b) <= tol, qPrintable(QString::number(lab.b - ref.b)));
        float L, a, b;
        // The float-argument form is expected to match the unlimited form exactly, so it applies
        // no limits.
        XYZ2Lab(X, Y, Z, &L, &a, &b);
        QCOMPARE(L, lab.L);
        QCOMPARE(a, lab.a);
        QCOMPARE(b, lab.b);

        // Limited forms: the same values, held to L* 0..100 and a*, b* -128..127.996.
        auto clampL = [](double v) { return std::min(100.0, std::max(0.0, v)); };
        auto clampAB = [](double v) { return std::min(127.996, std::max(-128.0, v)); };
        LABCol limited{}, limitedWhite{};
        const XYZCol white{kD50X, kD50Y, kD50Z};
        XYZ2Lab(&xyz, &limited);
        // Passing D50 as the white explicitly must give the same limited result as the default
        // white.
        XYZ2Lab(&xyz, &limitedWhite, &white);
        for (const LABCol& r : {limited, limitedWhite}) {
            QVERIFY(std::fabs(r.L - clampL(ref.L)) <= tol);
            QVERIFY(std::fabs(r.a - clampAB(ref.a)) <= tol);
            QVERIFY(std::fabs(r.b - clampAB(ref.b)) <= tol);
        }
        LABCol noLimitWhite{};
        // With an explicit white, the unlimited form is still expected to hold L* to 0..100, while
        // a* and b* stay unclamped.
        XYZ2LabNoLimit(&xyz, &noLimitWhite, &white);
        QVERIFY(std::fabs(noLimitWhite.L - clampL(ref.L)) <= tol);
        QVERIFY(std::fabs(noLimitWhite.a - ref.a) <= tol);
        QVERIFY(std::fabs(noLimitWhite.b - ref.b) <= tol);
    }

    void labInverseAgreesWithLittleCms_data() { addColourRows(); }
    void labInverseAgreesWithLittleCms()
    {
        QFETCH(float, X);
        QFETCH(float, Y);
        QFETCH(float, Z);
        // Go through Lab first so that the inverse sees the full range of L*, a*, b*.
        const cmsCIEXYZ in{X / 100.0, Y / 100.0, Z / 100.0};
        cmsCIELab lab;
        // Taking the Lab from Little CMS and inverting it gives a reference that both sides reach
        // from the same L*, a* and b*.
        cmsXYZ2Lab(&kD50Lcms, &lab, &in);
        cmsCIEXYZ ref;
        cmsLab2XYZ(&kD50Lcms, &ref, &lab);

        float x, y, z;
        Lab2XYZ(float(lab.L), float(lab.a), float(lab.b), &x, &y, &z);
        // ref.Y is on the 0..1 scale, so the tolerance stays 1e-4 except above white: 2.5e-4 for
        // the "D50 at 250" row.
        const double tol = 1e-4 * std::max(1.0, std::fabs(ref.Y));
        QVERIFY2(std::fabs(x - ref.X * 100) <= tol, qPrintable(QString::number(x - ref.X * 100)));
        QVERIFY2(std::fabs(y - ref.Y * 100) <= tol, qPrintable(QString::number(y - ref.Y * 100)));
        QVERIFY2(std::fabs(z - ref.Z * 100) <= tol, qPrintable(QString::number(z - ref.Z * 100)));

        // The limited inverse holds each component to 0..200 on the 0..100 scale.
        auto clamp = [](double v) { return std::min(200.0, std::max(0.0, v * 100)); };
        const LABCol labIn{float(lab.L), float(lab.a), float(lab.b)};
        const XYZCol white{kD50X, kD50Y, kD50Z};
        XYZCol limited{}, limitedWhite{};
        Lab2XYZ(&labIn, &limited);
        Lab2XYZ(&labIn, &limitedWhite, &white);
        for (const XYZCol& r : {limited, limitedWhite}) {
            QVERIFY(std::fabs(r.X - clamp(ref.X)) <= tol);
            QVERIFY(std::fabs(r.Y - clamp(ref.Y)) <= tol);
            QVERIFY(std::fabs(r.Z - clamp(ref.Z)) <= tol);
        }
    }

    // The limits, the exact values at black and the white, and a white of the caller's.
    void labLimits()
    {
        LABCol lab{};
        const XYZCol black{0, 0, 0};
        XYZ2Lab(&black, &lab);
        QCOMPARE(lab.L, 0.0f);
        QCOMPARE(lab.a, 0.0f);
        QCOMPARE(lab.b, 0.0f);
        XYZ2LabNoLimit(&black, &lab);
        // The unlimited form leaves the small negative rounding residue, while the limited form
        // above gives exactly 0.
        QVERIFY(lab.L < 0 && lab.L > -1e-7f); // 16/116 in float, times 116, minus 16

        const XYZCol bright{241.055f, 250.0f, 206.3025f};
        XYZ2Lab(&bright, &lab);
        QCOMPARE(lab.L, 100.0f);
        XYZ2LabNoLimit(&bright, &lab);
        // 116 × cbrt(2.5) − 16 = 141.436 for Y = 250, which the limited form held at 100.
        QVERIFY(std::fabs(lab.L - 141.436f) < 1e-3f);
        const XYZCol d50{kD50X, kD50Y, kD50Z};
        // Passing the white clamps L* to 100, although the same unlimited call with the default
        // white gave 141.436.
        XYZ2LabNoLimit(&bright, &lab, &d50);
        QCOMPARE(lab.L, 100.0f);

        // a* of about 145 and b* of about -156.
        const XYZCol red{60.0f, 18.0f, 200.0f};
        LABCol unlimited{}, unlimitedWhite{};
        XYZ2Lab(&red, &lab);
        XYZ2LabNoLimit(&red, &unlimited);
        XYZ2LabNoLimit(&red, &unlimitedWhite, &d50);
        QVERIFY(unlimited.a > 128.0f);
        QVERIFY(unlimited.b < -128.0f);
        // The limited form holds a* at 127.996 and b* at -128, while both unlimited calls keep the
        // same values beyond those limits.
        QCOMPARE(lab.a, 127.996f);
        QCOMPARE(lab.b, -128.0f);
        QCOMPARE(unlimitedWhite.a, unlimited.a);
        QCOMPARE(unlimitedWhite.b, unlimited.b);

        const float nan = std::numeric_limits<float>::quiet_NaN();
        const XYZCol broken{nan, nan, nan};
        // A NaN input is expected to come out of the limited form with L* at 100.
        XYZ2Lab(&broken, &lab);
        QCOMPARE(lab.L, 100.0f);

        // Lab of the white of the caller's is 100, 0, 0 and back.
        const XYZCol d65{95.047f, 100.0f, 108.883f};
        // The XYZ of a given white must map to 100, 0, 0 against that same white.
        XYZ2Lab(&d65, &lab, &d65);
        QCOMPARE(lab.L, 100.0f);
        QVERIFY(std::fabs(lab.a) < 1e-5f && std::fabs(lab.b) < 1e-5f);
        XYZCol back{};
        Lab2XYZ(&lab, &back, &d65);
        QVERIFY(std::fabs(back.X - d65.X) < 1e-3f && std::fabs(back.Z - d65.Z) < 1e-3f);
        const LABCol l100{100, 0, 0};
        Lab2XYZ(&l100, &back);
        QVERIFY(std::fabs(back.X - kD50X) < 1e-4f && std::fabs(back.Y - 100.0f) < 1e-4f &&
                std::fabs(back.Z - kD50Z) < 1e-4f);

        const LABCol l300{300, 0, 0};
        // L* 300 would give Y far above 200, so the limited inverse holds each component at 200.
        Lab2XYZ(&l300, &back);
        QCOMPARE(back.X, 200.0f);
        QCOMPARE(back.Y, 200.0f);
        QCOMPARE(back.Z, 200.0f);
        const LABCol deep{0, -100, 100};
        // With L* 0, a* -100 puts fx, and b* 100 puts fz, below the knee, so X and Z would come
        // out negative and are held at 0.
        Lab2XYZ(&deep, &back);
        QCOMPARE(back.X, 0.0f);
        QCOMPARE(back.Z, 0.0f);
        float X, Y, Z;
        Lab2XYZ(300.0f, 0.0f, 0.0f, &X, &Y, &Z);
        QVERIFY(Y > 200.0f); // the float form is unlimited
    }
    void xyYAgreesWithLittleCms_data() { addColourRows(); }
    void xyYAgreesWithLittleCms()
    {
        QFETCH(float, X);
        QFETCH(float, Y);
        QFETCH(float, Z);
        float x, y, Yout;
        // xyY passes Y through unchanged, so it is compared exactly.
        XYZ2xyY(X, Y, Z, &x, &y, &Yout);
        QCOMPARE(Yout, Y);
        const cmsCIEXYZ in{X / 100.0, Y / 100.0, Z / 100.0};
        cmsCIExyY ref;
        cmsXYZ2xyY(&ref, &in);
        // x = X/(X+Y+Z) divides by zero for black, so neither side gives a finite chromaticity.
        if (X + Y + Z == 0.0f) {
            // Black has no chromaticity, here as there.
            QVERIFY(!std::isfinite(x) && !std::isfinite(y));
            QVERIFY(!std::isfinite(ref.x));
            return;
        }
        QVERIFY2(std::fabs(x - ref.x) <= 1e-4 * std::max(1.0, std::fabs(ref.x)),
                 qPrintable(QString::number(x - ref.x)));
        QVERIFY2(std::fabs(y - ref.y) <= 1e-4 * std::max(1.0, std::fabs(ref.y)),
                 qPrintable(QString::number(y - ref.y)));

        // The inverse divides by y, so rows with Y or y at 0 stop after the forward check.
        if (Y == 0.0f || y == 0.0f)
            return;
        float X2, Y2, Z2;
        xyY2XYZ(x, y, Yout, &X2, &Y2, &Z2);
        cmsCIEXYZ back;
        cmsxyY2XYZ(&back, &ref);
        const double tol = 1e-4 * std::max(1.0, double(std::fabs(Y)) + std::fabs(X) + std::fabs(Z));
        QVERIFY(std::fabs(X2 - back.X * 100) <= tol);
        QCOMPARE(Y2, Y);
        QVERIFY(std::fabs(Z2 - back.Z * 100) <= tol);
        QVERIFY(std::fabs(X2 - X) <= tol && std::fabs(Z2 - Z) <= tol);
    }

    void xyYWithoutLuminance()
    {
        // Y = 0 with X > 0: a colour on the alychne still has its x.
        float x, y, Y;
        // x = 10/(10+0+30) = 0.25 and y = 0/40 = 0, so x survives even though Y is zero.
        XYZ2xyY(10.0f, 0.0f, 30.0f, &x, &y, &Y);
        QCOMPARE(x, 0.25f);
        QCOMPARE(y, 0.0f);
        QCOMPARE(Y, 0.0f);
    }

    void chromaHueAgreesWithLittleCms_data()
    {
        QTest::addColumn<float>("a");
        QTest::addColumn<float>("b");
        QTest::newRow("first quadrant") << 20.0f << 35.0f;
        QTest::newRow("second quadrant") << -40.0f << 10.0f;
        QTest::newRow("third quadrant") << -5.0f << -60.0f;
        QTest::newRow("fourth quadrant") << 70.0f << -0.25f;
        QTest::newRow("positive a axis") << 12.0f << 0.0f;
        QTest::newRow("negative a axis") << -1.0f << 0.0f;
        QTest::newRow("positive b axis") << 0.0f << 5.0f;
        QTest::newRow("negative b axis") << 0.0f << -5.0f;
        QTest::newRow("very small") << 1e-6f << -2e-6f;
        QTest::newRow("beyond the limits") << -180.0f << 150.0f;
    }
    void chromaHueAgreesWithLittleCms()
    {
        QFETCH(float, a);
        QFETCH(float, b);
        const cmsCIELab lab{50.0, a, b};
        cmsCIELCh ref;
        cmsLab2LCh(&ref, &lab);
        float C, h;
        ab2ch_360(a, b, &C, &h);
        // The degree factors carry pi to six digits: a relative error below 1e-6.
        const double hueTol = 1e-4 + 1e-6 * ref.h;
        QVERIFY(std::fabs(C - ref.C) <= 1e-4 * std::max(1.0, ref.C));
        QVERIFY2(std::fabs(h - ref.h) <= hueTol, qPrintable(QString::number(h - ref.h)));
        QVERIFY(h >= 0.0f && h < 360.0f);

        float C100, h100;
        // ab2ch gives the same chroma but puts the hue on a 0..100 scale, which is the degree
        // value divided by 3.6.
        ab2ch(a, b, &C100, &h100);
        QCOMPARE(C100, C);
        QVERIFY(std::fabs(h100 - ref.h / 3.6) <= hueTol);

        float a2, b2;
        ch2ab(C, h, &a2, &b2);
        cmsCIELab back;
        cmsLCh2Lab(&back, &ref);
        // The error in a and b grows with chroma and with the hue in radians, at 57.3 degrees per
        // radian.
        const double abTol = 1e-4 + 2e-6 * ref.C * std::max(1.0, ref.h / 57.3);
        QVERIFY2(std::fabs(a2 - back.a) <= abTol, qPrintable(QString::number(a2 - back.a)));
        QVERIFY2(std::fabs(b2 - back.b) <= abTol, qPrintable(QString::number(b2 - back.b)));
    }

    void chromaHueOnTheAxes()
    {
        float C, h;
        // A hue of 90 degrees on the b axis is 25 on ab2ch's scale, and 180 degrees on the
        // negative a axis is 50.
        ab2ch(0, 5, &C, &h);
        QVERIFY(std::fabs(h - 25.0f) < 1e-5f);
        ab2ch_360(0, 5, &C, &h);
        QCOMPARE(h, 90.0f);
        ab2ch(-1, 0, &C, &h);
        QVERIFY(std::fabs(h - 50.0f) < 1e-4f);
        // Zero a and b are expected to give zero chroma and a hue of exactly 0.
        ab2ch_360(0, 0, &C, &h);
        QCOMPARE(C, 0.0f);
        QCOMPARE(h, 0.0f);
    }

    // CIELUV against a plain double-precision reading of the CIE 15 formulas.
    void luvAgreesWithTheFormulas_data() { addColourRows(); }
    void luvAgreesWithTheFormulas()
    {
        QFETCH(float, X);
        QFETCH(float, Y);
        QFETCH(float, Z);
        float L, u, v, C, h;
        XYZ2LuvCh(X, Y, Z, &L, &u, &v, &C, &h);

        // Negative components are taken as 0 in the reference, which matches luvEdges, where
        // negative input reads as black.
        const double x = std::max(0.0f, X), y = std::max(0.0f, Y), z = std::max(0.0f, Z);
        const double t = y / 100.0;
        // The knee 216/24389 and slope 24389/27 are the exact forms of the L* formula.
        const double refL = t > 216.0 / 24389.0 ? 116.0 * std::cbrt(t) - 16.0 : 24389.0 / 27.0 * t;
        const double d = x + 15 * y + 3 * z;
        const double up = d > 0 ? 4 * x / d : 0, vp = d > 0 ? 9 * y / d : 0;
        // X + 15Y + 3Z of the D50 white is 96.422 + 1500 + 247.563 = 1843.985, the denominator of
        // the white's u' and v'.
        const double wd = 96.422 + 1500.0 + 3 * 82.521;
        const double refU = 13 * refL * (up - 4 * 96.422 / wd), refV = 13 * refL * (vp - 900.0 / wd);
        const double tol = 2e-4 * std::max(1.0, std::max(std::fabs(refU), std::fabs(refV)));
        QVERIFY2(std::fabs(L - refL) <= 1e-3, qPrintable(QString::number(L - refL)));
        QVERIFY2(std::fabs(u - refU) <= tol, qPrintable(QString::number(u - refU)));
        QVERIFY2(std::fabs(v - refV) <= tol, qPrintable(QString::number(v - refV)));
        QVERIFY(std::fabs(C - std::hypot(refU, refV)) <= tol);
        QVERIFY(h >= 0.0f && h < 360.0f);
        if (std::hypot(refU, refV) > 1.0) { // the hue of a near-neutral is ill-conditioned
            double refH = std::atan2(refV, refU) * 180.0 / M_PI;
            refH += refH < 0 ? 360.0 : 0.0;
            const double dh = std::fabs(h - refH);
            QVERIFY2(std::min(dh, 360.0 - dh) <= 1e-3, qPrintable(QString::number(h - refH)));
        }

        // Luv2XYZ has no linear segment, so it inverts colours above it only.
        if (Y > 1.0f && X > 0.0f && Z > 0.0f) {
            float X2, Y2, Z2;
            Luv2XYZ(L, u, v, &X2, &Y2, &Z2);
            const float back = 2e-4f * std::max(1.0f, Y);
            QVERIFY2(std::fabs(X2 - X) <= back, qPrintable(QString::number(X2 - X)));
            QVERIFY(std::fabs(Y2 - Y) <= back);
            QVERIFY(std::fabs(Z2 - Z) <= back);
        }
    }

    void luvEdges()
    {
        float X, Y, Z;
        // L* 0 gives Y = 100 × (16/116)³ ≈ 0.2624 rather than 0, because there is no linear
        // segment. X and Z are expected at 0.
        Luv2XYZ(0, 10, 10, &X, &Y, &Z);
        QCOMPARE(X, 0.0f);
        QCOMPARE(Z, 0.0f);
        QVERIFY(std::fabs(Y - 0.2624f) < 1e-4f);

        // u' = 0 (no X) still gives a finite Z.
        Luv2XYZ(50.0f, 13.0f * 50.0f * -0.20916004f, 0.0f, &X, &Y, &Z);
        QVERIFY(std::fabs(X) < 1e-4f);
        QVERIFY(std::isfinite(Z) && Z > 0.0f);

        float L, u, v, C, h;
        // A red whose v* lies a hair below 0 (-2e-5 against u* 298): its hue, a hair below 0,
        // came to 360 once the turn was added; it is 0 now, below a turn.
        XYZ2LuvCh(60.0f, 20.0f, 2.932338f, &L, &u, &v, &C, &h);
        QVERIFY(v < 0.0f && u > 0.0f);
        QVERIFY2(h >= 0.0f && h < 360.0f, qPrintable(QString::number(h, 'f', 6)));
        XYZ2LuvCh(-5.0f, -1.0f, -3.0f, &L, &u, &v, &C, &h); // negatives count as black
        float L0, u0, v0, C0, h0;
        XYZ2LuvCh(0, 0, 0, &L0, &u0, &v0, &C0, &h0);
        QCOMPARE(L, L0);
        QCOMPARE(u, u0);
        QCOMPARE(h, h0);

        float up, vp;
        // Black is expected to give u' and v' of 0 instead of a division by zero.
        XYZ2u1v1(0, 0, 0, &up, &vp);
        QCOMPARE(up, 0.0f);
        QCOMPARE(vp, 0.0f);
        // For the D50 white, u' = 385.688/1843.985 ≈ 0.20916 and v' = 900/1843.985 ≈ 0.48807.
        XYZ2u1v1(kD50X, kD50Y, kD50Z, &up, &vp);
        QVERIFY(std::fabs(up - 0.20916f) < 1e-5f && std::fabs(vp - 0.48807f) < 1e-5f);
        XYZ2u1v1(kD50X, kD50Y, kD50Z, &up, &vp);
        u1v12XYZ(up, vp, &X, &Y, &Z);
        // u1v12XYZ is expected to return Y at 100, the white's luminance, and X and Z near the D50
        // white.
        QCOMPARE(Y, 100.0f);
        QVERIFY(std::fabs(X - kD50X) < 1e-3f && std::fabs(Z - kD50Z) < 1e-3f);
        // A u' of 0 gives an X of 0 and a finite Z.
        u1v12XYZ(0.0f, 0.5f, &X, &Y, &Z);
        QCOMPARE(X, 0.0f);
        QVERIFY(std::isfinite(Z));
    }

    void hunterLab_data()
    {
        QTest::addColumn<float>("X");
        QTest::addColumn<float>("Y");
        QTest::addColumn<float>("Z");
        QTest::newRow("white") << kD50X << kD50Y << kD50Z;
        QTest::newRow("grey") << 19.28f << 20.0f << 16.5f;
        QTest::newRow("red") << 41.24f << 21.26f << 1.93f;
        QTest::newRow("blue") << 14.31f << 6.06f << 71.39f;
        QTest::newRow("very dark") << 0.01f << 0.02f << 0.005f;
        QTest::newRow("black") << 0.0f << 0.0f << 0.0f;
    }
    void hunterLab()
    {
        QFETCH(float, X);
        QFETCH(float, Y);
        QFETCH(float, Z);
        const XYZCol white{kD50X, kD50Y, kD50Z};
        const XYZCol xyz{X, Y, Z};
        LABCol lab{};
        XYZ2HunterLab(&xyz, &lab, &white);
        // The classic form with Ka = 175 (Xn + Yn) / 198.04 and Kb = 70 (Yn + Zn) / 218.11.
        if (Y > 0) {
            // q is the luminance relative to white. Ka and Kb depend on the D50 white, and a* and
            // b* divide by sqrt(q).
            const double q = Y / 100.0;
            const double ka = 175.0 * (kD50X + 100.0) / 198.04, kb = 70.0 * (100.0 + kD50Z) / 218.11;
            QVERIFY(std::fabs(lab.L - 100.0 * std::sqrt(q)) < 1e-4);
            QVERIFY(std::fabs(lab.a - ka * (X / kD50X - q) / std::sqrt(q)) <
                    2e-3 * std::max(1.0f, std::fabs(lab.a)));
            QVERIFY(std::fabs(lab.b - kb * (q - Z / kD50Z) / std::sqrt(q)) <
                    2e-3 * std::max(1.0f, std::fabs(lab.b)));
        } else {
            // With Y at 0 the formula would divide by sqrt(0), so all three values are expected to
            // be exactly zero.
            QCOMPARE(lab.L, 0.0f);
            QCOMPARE(lab.a, 0.0f);
            QCOMPARE(lab.b, 0.0f);
        }
        XYZCol back{};
        HunterLab2XYZ(&lab, &back, &white);
        // The inverse must return the input within 1e-4, scaled by Y for bright rows, including
        // black.
        const float tol = 1e-4f * std::max(1.0f, Y);
        QVERIFY2(std::fabs(back.X - X) <= tol, qPrintable(QString::number(back.X - X)));
        QVERIFY(std::fabs(back.Y - Y) <= tol);
        QVERIFY(std::fabs(back.Z - Z) <= tol);
    }

    void coneResponse_data()
    {
        QTest::addColumn<bool>("normalize");
        QTest::newRow("plain") << false;
        QTest::newRow("normalised") << true;
    }
    void coneResponse()
    {
        QFETCH(bool, normalize);
        float L, M, S;
        XYZ2LMS(100, 100, 100, &L, &M, &S, normalize);
        if (normalize) {
            // The equal-energy stimulus gives equal responses.
            QVERIFY(std::fabs(L - 100) < 1e-3f && std::fabs(M - 100) < 1e-3f && std::fabs(S - 100) < 1e-3f);
        } else {
            // Pins the plain, unnormalised responses to the equal-energy input.
            QVERIFY(std::fabs(L - 102.7f) < 1e-3f && std::fabs(M - 98.5f) < 1e-3f &&
                    std::fabs(S - 91.8f) < 1e-3f);
        }
        float X, Y, Z;
        LMS2XYZ(100, 100, 100, &X, &Y, &Z, normalize);
        if (normalize)
            QVERIFY(std::fabs(X - 100) < 1e-3f && std::fabs(Y - 100) < 1e-3f && std::fabs(Z - 100) < 1e-3f);
        else
            QVERIFY(std::fabs(X - 95.1f) < 1e-3f && std::fabs(Y - 99.984f) < 1e-3f &&
                    std::fabs(Z - 108.9f) < 1e-3f);
    }

    void coneResponseRoundTrip()
    {
        // The round trip covers white, a saturated red, black, and a colour with negative X and Z
        // above white.
        for (const XYZCol& c : {XYZCol{kD50X, kD50Y, kD50Z}, XYZCol{41.24f, 21.26f, 1.93f}, XYZCol{0, 0, 0},
                                XYZCol{-2.0f, 5.0f, 150.0f}}) {
            float L, M, S, X, Y, Z;
            XYZ2LMS(c.X, c.Y, c.Z, &L, &M, &S, false);
            LMS2XYZ(L, M, S, &X, &Y, &Z, false);
            const float tol = 2e-3f * std::max({1.0f, std::fabs(c.X), std::fabs(c.Y), std::fabs(c.Z)});
            QVERIFY2(std::fabs(X - c.X) <= tol, qPrintable(QString::number(X - c.X)));
            QVERIFY(std::fabs(Y - c.Y) <= tol);
            QVERIFY(std::fabs(Z - c.Z) <= tol);
        }
    }
};

// No Qt application object is created, since the conversions need none.
QTEST_APPLESS_MAIN(TestConversions)
#include "tst_conversions.moc"
