/*
 * Checks colour-temperature conversions. These are the K2xy table and its inverse xy2K, the
 * daylight locus DK2xy, Robertson's method with its inverse, the xy2KD and xy2Kbb estimates, and
 * the combined converters. Little CMS's cmsWhitePointFromTemp and cmsTempFromWhitePoint serve as
 * references. Robertson's method is also checked against the isotemperature lines read from a CSV.
 */
#include "colour/maths/conversions/Chromaticity.h"
#include "colour/maths/conversions/ColourTemperature.h"

#include <QtTest>

#include <lcms2.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Line
{
    // One CSV row: the mired value, u and v on the locus, and t, the slope of the isotemperature
    // line in u, v.
    double mired, u, v, t;
};

std::vector<Line> robertsonLines()
{
    // TARVIK_TEST_DATA is a path prefix. If the file cannot be opened the result is empty, and the
    // row count check fails.
    std::ifstream f(TARVIK_TEST_DATA "/maths/robertson-1968-isotemperature.csv");
    std::vector<Line> out;
    std::string text;
    while (std::getline(f, text)) {
        // Blank lines and lines starting with # are skipped.
        if (text.empty() || text[0] == '#')
            continue;
        std::istringstream row(text);
        // The classic locale makes the decimal point parse the same whatever the global locale is.
        row.imbue(std::locale::classic());
        Line l{};
        char comma;
        // comma soaks up each separator, and no parse error is checked.
        row >> l.mired >> comma >> l.u >> comma >> l.v >> comma >> l.t;
        out.push_back(l);
    }
    return out;
}

// XYZ (Y = 100) of a CIE 1960 u, v.
XYZCol fromUv1960(double u, double v)
{
    // x = 3u / d and y = 2v / d, then X = 100 x / y and Z = 100 (1 - x - y) / y.
    const double d = 2 * u - 8 * v + 4;
    const double x = 3 * u / d, y = 2 * v / d;
    return XYZCol{float(100 * x / y), 100.0f, float(100 * (1 - x - y) / y)};
}

} // namespace

class TestTemperature : public QObject
{
    Q_OBJECT
private slots:
    void temperatureTable_data()
    {
        QTest::addColumn<float>("K");
        QTest::addColumn<float>("x");
        QTest::addColumn<float>("y");
        // Below and above the table the values of 2000 K and 12000 K are returned.
        QTest::newRow("below the table") << 1500.0f << 0.5267f << 0.4133f;
        QTest::newRow("2000 K") << 2000.0f << 0.5267f << 0.4133f;
        QTest::newRow("6500 K") << 6500.0f << 0.3128f << 0.3292f;
        QTest::newRow("9400 K, between 9300 and 9500") << 9400.0f << 0.2833f << 0.2944f;
        QTest::newRow("12000 K") << 12000.0f << 0.2697f << 0.2808f;
        QTest::newRow("above the table") << 15000.0f << 0.2697f << 0.2808f;
    }
    void temperatureTable()
    {
        QFETCH(float, K);
        QFETCH(float, x);
        QFETCH(float, y);
        float gx = 0, gy = 0;
        K2xy(K, &gx, &gy);
        QVERIFY(std::fabs(gx - x) < 1e-6f && std::fabs(gy - y) < 1e-6f);
    }

    void temperatureOfChromaticity_data()
    {
        QTest::addColumn<float>("x");
        QTest::addColumn<float>("K");
        QTest::newRow("6500 K row") << 0.3128f << 6500.0f;
        // y is 0.3 in every row while each expected temperature follows that row's x.
        QTest::newRow("between 7000 and 7500") << 0.3000f << 7428.57f;
        QTest::newRow("beyond 12000 K") << 0.2657f << 13000.0f;
        QTest::newRow("2000 K row") << 0.5267f << 2000.0f;
        QTest::newRow("9300 K row") << 0.2848f << 9300.0f;
    }
    void temperatureOfChromaticity()
    {
        QFETCH(float, x);
        QFETCH(float, K);
        float got = 0;
        xy2K(x, 0.3f, &got);
        QVERIFY2(std::fabs(got - K) < 0.1f, qPrintable(QString::number(got)));
        // And back through the table.
        for (float k = 2000; k <= 12000; k += 250) {
            float tx, ty, back;
            K2xy(k, &tx, &ty);
            xy2K(tx, ty, &back);
            QVERIFY2(std::fabs(back - k) < 0.5f, qPrintable(QString::number(k)));
        }
    }

    void daylightLocusAgreesWithLittleCms()
    {
        double x = -1, y = -1;
        // Outside 3000 to 25000 K, DK2xy returns false and leaves x as it was.
        QVERIFY(!DK2xy(2999, &x, &y));
        QVERIFY(!DK2xy(25001, &x, &y));
        QCOMPARE(x, -1.0);
        QVERIFY(DK2xy(3000, &x, &y));
        // Matches Little CMS to 1e-9 from 4000 K up.
        for (double K = 4000; K <= 25000; K += 250) {
            cmsCIExyY ref;
            QVERIFY(cmsWhitePointFromTemp(&ref, K));
            QVERIFY(DK2xy(K, &x, &y));
            QVERIFY2(std::fabs(x - ref.x) < 1e-9 && std::fabs(y - ref.y) < 1e-9, qPrintable(QString::number(K)));
        }
        QVERIFY(DK2xy(5000, &x, &y));
        QVERIFY(std::fabs(x - 0.34574) < 5e-6 && std::fabs(y - 0.35867) < 5e-6);
        QVERIFY(DK2xy(25000, &x, &y));
        QVERIFY(std::fabs(x - 0.24985) < 5e-6 && std::fabs(y - 0.25480) < 5e-6);
    }

    void robertsonAgreesWithLittleCms()
    {
        // Daylight and off-locus chromaticities; Little CMS uses Robertson's lines too.
        for (double K = 4000; K <= 25000; K += 500) {
            double tints[3];
            int n = 0;
            // The tints are for y shifted up, unchanged and down by 0.004.
            for (double dy : {0.004, 0.0, -0.004}) {
                cmsCIExyY wp;
                cmsWhitePointFromTemp(&wp, K);
                wp.y += dy;
                double ref = 0;
                QVERIFY(cmsTempFromWhitePoint(&ref, &wp));
                XYZCol c{float(100 * wp.x / wp.y), 100, float(100 * (1 - wp.x - wp.y) / wp.y)};
                double got = 0, tint = 0;
                // A return of 0 is success.
                QCOMPARE(PlanckStrahlungsTemperaturRobertson(got, tint, &c), short(0));
                QVERIFY2(std::fabs(got - ref) < 1e-4 * ref, qPrintable(QStringLiteral("%1: %2 %3").arg(K).arg(got).arg(ref)));
                tints[n++] = tint;
            }
            // Up in the diagram is towards green: a larger tint. Daylight itself lies above the
            // Planckian locus.
            QVERIFY(tints[0] > tints[1] && tints[1] > tints[2] && tints[1] > 0);
        }
    }

    void robertsonLinesOfThePublishedTable()
    {
        const std::vector<Line> lines = robertsonLines();
        // Thirty-one rows, and the loop starts at the second.
        QCOMPARE(int(lines.size()), 31);
        for (size_t k = 1; k < lines.size(); ++k) {
            const Line& l = lines[k];
            const QByteArray row = QByteArray::number(l.mired);
            XYZCol onLocus = fromUv1960(l.u, l.v);
            double K = 0, tint = 1;
            PlanckStrahlungsTemperaturRobertson(K, tint, &onLocus);
            // On the locus the temperature is 1e6 / mired within 0.2 %, and the tint is near zero.
            QVERIFY2(std::fabs(K - 1e6 / l.mired) < 2e-3 * (1e6 / l.mired), row.constData());
            QVERIFY2(std::fabs(tint) < 0.05, row.constData());
            // Along the isotemperature line the temperature stays and the tint is the distance.
            const double n = std::sqrt(1 + l.t * l.t);
            for (double delta : {0.002, -0.002}) {
                XYZCol off = fromUv1960(l.u + delta / n, l.v + delta * l.t / n);
                PlanckStrahlungsTemperaturRobertson(K, tint, &off);
                QVERIFY2(std::fabs(K - 1e6 / l.mired) < 5e-3 * (1e6 / l.mired), row.constData());
                // The expected tint is -3000 delta: 0.002 gives -6 and -0.002 gives 6.
                QVERIFY2(std::fabs(tint - -3000 * delta) < 0.1, qPrintable(QString::number(tint)));
            }
        }
        // Below the 600 mired line the temperature stays at 1666.7 K.
        XYZCol red = fromUv1960(0.36, 0.36);
        double K = 0, tint = 0;
        PlanckStrahlungsTemperaturRobertson(K, tint, &red);
        // 1e6 / 600 is 1666.67 K.
        QVERIFY(std::fabs(K - 1e6 / 600) < 1e-6);
        // All-zero XYZ must still give finite results.
        XYZCol black{0, 0, 0};
        PlanckStrahlungsTemperaturRobertson(K, tint, &black);
        QVERIFY(std::isfinite(K) && std::isfinite(tint));
    }

    void robertsonInverse_data()
    {
        QTest::addColumn<double>("K");
        QTest::addColumn<double>("tint");
        // Six temperatures times three tints give eighteen rows.
        for (double K : {2000.0, 2856.0, 5003.0, 6504.0, 9300.0, 20000.0})
            for (double tint : {0.0, 15.0, -25.0})
                QTest::addRow("%.0f K, tint %.0f", K, tint) << K << tint;
    }
    void robertsonInverse()
    {
        QFETCH(double, K);
        QFETCH(double, tint);
        xyYCol c{};
        QCOMPARE(PlanckStrahlungsXYZTripelRobertson(K, tint, &c), short(0));
        QCOMPARE(c.Y, 100.0f);
        // From xyY back to XYZ with Y = 100.
        XYZCol xyz{100 * c.x / c.y, 100, 100 * (1 - c.x - c.y) / c.y};
        double backK = 0, backTint = 0;
        PlanckStrahlungsTemperaturRobertson(backK, backTint, &xyz);
        QVERIFY2(std::fabs(backK - K) < 2e-4 * K, qPrintable(QString::number(backK)));
        QVERIFY2(std::fabs(backTint - tint) < 0.05, qPrintable(QString::number(backTint)));
    }

    void mcCamy()
    {
        // McCamy's cubic is close to Robertson's method from about 3000 to 8000 K.
        for (double K = 4000; K <= 8000; K += 500) {
            cmsCIExyY wp;
            cmsWhitePointFromTemp(&wp, K);
            double ref = 0, d = 0;
            cmsTempFromWhitePoint(&ref, &wp);
            float f = 0;
            // xy2Kbb is the float form and must agree with xy2KD within 0.1 %.
            xy2Kbb(float(wp.x), float(wp.y), &f);
            xy2KD(wp.x, wp.y, &d);
            QVERIFY2(std::fabs(d - ref) < 0.003 * ref, qPrintable(QString::number(d - ref)));
            QVERIFY(std::fabs(f - d) < 1e-3 * d);
        }
    }

    void converters()
    {
        float K = 6500, x, y, u, v, X, Y, Z, t;
        // Fills x, y, u, v, X, Y, Z and tint from K through its reference arguments.
        K2xyuvXYZt(K, x, y, u, v, X, Y, Z, t);
        QVERIFY(std::fabs(x - 0.3128f) < 1e-6f && std::fabs(y - 0.3292f) < 1e-6f);
        QCOMPARE(Y, 100.0f);
        // Z = 100 (1 - x - y) / y works out to 100 / y - X - 100.
        QVERIFY(std::fabs(X - 100 * x / y) < 1e-3f && std::fabs(Z - (100 / y - X - 100)) < 1e-3f);
        float ru, rv;
        XYZ2u1v1(X, Y, Z, &ru, &rv);
        QVERIFY(std::fabs(u - ru) < 1e-6f && std::fabs(v - rv) < 1e-6f);
        XYZCol c{X, Y, Z};
        double rK, rt;
        PlanckStrahlungsTemperaturRobertson(rK, rt, &c);
        QVERIFY(std::fabs(t - rt) < 1e-4);
        // The temperature passed in is not changed.
        QCOMPARE(K, 6500.0f);

        float K2 = 5000, t2 = 8;
        Kt2xyuvXYZ(K2, t2, x, y, u, v, X, Y, Z);
        c = XYZCol{X, Y, Z};
        PlanckStrahlungsTemperaturRobertson(rK, rt, &c);
        // From a temperature and a tint, the XYZ must return both within 2 K and 0.05.
        QVERIFY(std::fabs(rK - 5000) < 2 && std::fabs(rt - 8) < 0.05);

        float x3 = 0.3, y3 = 0.31, K3;
        xy2KuvXYZt(x3, y3, K3, u, v, X, Y, Z, t);
        // This is the same temperature as the x = 0.3 row above, even though y here is 0.31.
        QVERIFY(std::fabs(K3 - 7428.57f) < 0.1f);
        QVERIFY(std::fabs(X - 100 * 0.3f / 0.31f) < 1e-3f);

        // u', v' of the 6500 K row: back to its x, y and temperature; u', v' stay.
        float u4 = 0.19783f, v4 = 0.46839f, K4, x4, y4;
        uv2KxyXYZt(u4, v4, K4, x4, y4, X, Y, Z, t);
        float ex, ey, eY;
        float X4, Y4, Z4;
        // The expected x and y come through u1v12XYZ and XYZ2xyY, and the temperature through xy2K
        // of the x, y that uv2KxyXYZt gives.
        u1v12XYZ(0.19783f, 0.46839f, &X4, &Y4, &Z4);
        XYZ2xyY(X4, Y4, Z4, &ex, &ey, &eY);
        QVERIFY(std::fabs(x4 - ex) < 1e-5f && std::fabs(y4 - ey) < 1e-5f);
        float expectedK;
        xy2K(x4, y4, &expectedK);
        QCOMPARE(K4, expectedK);
        QCOMPARE(u4, 0.19783f);
        QCOMPARE(v4, 0.46839f);
    }
};

QTEST_APPLESS_MAIN(TestTemperature)
#include "tst_temperature.moc"
