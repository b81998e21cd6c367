#include "colour/maths/conversions/LabConversions.h"

#include <QtTest>

#include <lcms2.h>

#include <cmath>
#include <limits>

namespace {

const cmsCIEXYZ kD50Lcms{0.96422, 1.0, 0.82521};

// Little CMS's linear segment has the exact slope 841/108; ours uses 7.787. The difference
// is bounded by the ratios that fall on the segment.
double linearSegmentTolerance(double X, double Y, double Z)
{
    const double slopeGap = 841.0 / 108.0 - 7.787;
    double worst = 0;
    for (double t : {X / 96.422, Y / 100.0, Z / 82.521})
        if (t <= 0.008856)
            worst = std::max(worst, std::fabs(t));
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
    QTest::newRow("D50 at 250") << 241.055f << 250.0f << 206.3025f;
    QTest::newRow("near black") << 0.5f << 0.4f << 0.3f;
    QTest::newRow("very small") << 1e-6f << 2e-6f << 3e-7f;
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
        const cmsCIEXYZ in{X / 100.0, Y / 100.0, Z / 100.0};
        cmsCIELab ref;
        cmsXYZ2Lab(&kD50Lcms, &ref, &in);
        const double tol = 1e-4 * std::max(1.0, std::fabs(ref.L) / 100.0) + linearSegmentTolerance(X, Y, Z);

        // Unlimited D50 forms: the plain formula.
        const XYZCol xyz{X, Y, Z};
        LABCol lab{};
        XYZ2LabNoLimit(&xyz, &lab);
        QVERIFY2(std::fabs(lab.L - ref.L) <= tol, qPrintable(QString::number(lab.L - ref.L)));
        QVERIFY2(std::fabs(lab.a - ref.a) <= tol, qPrintable(QString::number(lab.a - ref.a)));
        QVERIFY2(std::fabs(lab.b - ref.b) <= tol, qPrintable(QString::number(lab.b - ref.b)));
        float L, a, b;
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
        XYZ2Lab(&xyz, &limitedWhite, &white);
        for (const LABCol& r : {limited, limitedWhite}) {
            QVERIFY(std::fabs(r.L - clampL(ref.L)) <= tol);
            QVERIFY(std::fabs(r.a - clampAB(ref.a)) <= tol);
            QVERIFY(std::fabs(r.b - clampAB(ref.b)) <= tol);
        }
        LABCol noLimitWhite{};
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
        cmsXYZ2Lab(&kD50Lcms, &lab, &in);
        cmsCIEXYZ ref;
        cmsLab2XYZ(&kD50Lcms, &ref, &lab);

        float x, y, z;
        Lab2XYZ(float(lab.L), float(lab.a), float(lab.b), &x, &y, &z);
        const double tol = 1e-4 * std::max(1.0, std::fabs(ref.Y));
        QVERIFY2(std::fabs(x - ref.X * 100) <= tol, qPrintable(QString::number(x - ref.X * 100)));
        QVERIFY2(std::fabs(y - ref.Y * 100) <= tol, qPrintable(QString::number(y - ref.Y * 100)));
        QVERIFY2(std::fabs(z - ref.Z * 100) <= tol, qPrintable(QString::number(z - ref.Z * 100)));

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
        QVERIFY(lab.L < 0 && lab.L > -1e-7f); // 16/116 in float, times 116, minus 16

        const XYZCol bright{241.055f, 250.0f, 206.3025f};
        XYZ2Lab(&bright, &lab);
        QCOMPARE(lab.L, 100.0f);
        XYZ2LabNoLimit(&bright, &lab);
        QVERIFY(std::fabs(lab.L - 141.436f) < 1e-3f);
        const XYZCol d50{kD50X, kD50Y, kD50Z};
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
        QCOMPARE(lab.a, 127.996f);
        QCOMPARE(lab.b, -128.0f);
        QCOMPARE(unlimitedWhite.a, unlimited.a);
        QCOMPARE(unlimitedWhite.b, unlimited.b);

        const float nan = std::numeric_limits<float>::quiet_NaN();
        const XYZCol broken{nan, nan, nan};
        XYZ2Lab(&broken, &lab);
        QCOMPARE(lab.L, 100.0f);

        // Lab of the white of the caller's is 100, 0, 0 and back.
        const XYZCol d65{95.047f, 100.0f, 108.883f};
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
        Lab2XYZ(&l300, &back);
        QCOMPARE(back.X, 200.0f);
        QCOMPARE(back.Y, 200.0f);
        QCOMPARE(back.Z, 200.0f);
        const LABCol deep{0, -100, 100};
        Lab2XYZ(&deep, &back);
        QCOMPARE(back.X, 0.0f);
        QCOMPARE(back.Z, 0.0f);
        float X, Y, Z;
        Lab2XYZ(300.0f, 0.0f, 0.0f, &X, &Y, &Z);
        QVERIFY(Y > 200.0f); // the float form is unlimited
    }
};

QTEST_APPLESS_MAIN(TestConversions)
#include "tst_conversions.moc"
