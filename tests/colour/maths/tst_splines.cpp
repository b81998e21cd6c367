/*
 * Checks the cubic-spline toolkit, where spl1init turns abscissae and ordinates into second
 * derivatives y2 under a natural or zero-slope end condition, and spl1inter evaluates from x, y
 * and those y2. spl2init to spl4init and spl2inter to spl4inter do the same over grids. A grid is
 * passed either as one flat row-major array or as nested pointer tables, and both layouts must
 * give identical y2 and values. Unusable input must return kStatusUnusableData with the outputs
 * left as they were, and spline1 must return NaN.
 */
#include "colour/maths/records/MeasurementStatus.h"
#include "colour/maths/toolkit/CubicSplines.h"

#include <QtTest>

#include <cmath>
#include <vector>

namespace {

// Absolute difference, inclusive at the tolerance.
bool near(double a, double b, double tolerance)
{
    return std::fabs(a - b) <= tolerance;
}

// A function that a tensor-product spline of natural lines reproduces exactly: linear in each
// axis.
float plane(float a, float b, float c = 0, float d = 0)
{
    // Each argument has its own coefficient, so an error along any axis shows up, and the
    // defaulted trailing arguments let one function fill the 2-D, 3-D and 4-D grids.
    return 3 * a - 2 * b + 0.5f * c + 7 * d + 1;
}

} // namespace

class TestSplines : public QObject
{
    Q_OBJECT
private slots:
    // With two points the natural spline is the straight line through them: slope (6 - 2) / (3 -
    // 1) = 2, so 2.5 gives 5 and 5 gives 10.
    void twoPoints()
    {
        const float x[2] = {1, 3}, y[2] = {2, 6};
        // Filled with -9 so the check below sees that spl1init wrote both entries.
        float y2[2] = {-9, -9};
        QCOMPARE(spl1init(x, y, 2, true, y2), kStatusOk);
        QVERIFY(y2[0] == 0 && y2[1] == 0);
        float v = 0;
        QCOMPARE(spl1inter(x, y, y2, 2, 2.5f, &v), kStatusOk);
        QCOMPARE(v, 5.0f);
        QCOMPARE(spl1inter(x, y, y2, 2, 5.0f, &v), kStatusOk); // beyond the points: the same line
        QCOMPARE(v, 10.0f);

        // Zero slope at both ends: y2 = 6s, -6s with s = dy / dx².
        QCOMPARE(spl1init(x, y, 2, false, y2), kStatusOk);
        // Here dy = 4 and dx = 2, so s = 4 / 4 = 1 and y2 is 6 and -6.
        QVERIFY(near(y2[0], 6.0, 1e-5) && near(y2[1], -6.0, 1e-5));
        float left, right;
        spl1inter(x, y, y2, 2, 1.001f, &left);
        spl1inter(x, y, y2, 2, 2.999f, &right);
        // Just inside each end the curve is close to the end ordinates, and at the midpoint it is
        // 4 by symmetry.
        QVERIFY(near(left, 2, 1e-4) && near(right, 6, 1e-4));
        QVERIFY(spl1inter(x, y, y2, 2, 2.0f, &v) == kStatusOk && near(v, 4, 1e-6));
    }

    // Runs the test once per end condition.
    void throughItsPoints_data()
    {
        QTest::addColumn<bool>("natural");
        QTest::newRow("natural") << true;
        QTest::newRow("zero slope") << false;
    }
    void throughItsPoints()
    {
        QFETCH(bool, natural);
        std::vector<float> x, y;
        for (int i = 0; i < 12; ++i) {
            // The abscissae run 0, 3.5, 7, 9, 12.5, 14, and so on: offsets of 0, 0.5 and 1 repeat
            // every three points, up to 34 at i = 11.
            x.push_back(i * 3.0f + (i % 3) * 0.5f); // uneven steps
            y.push_back(std::sin(x.back() / 10));
        }
        std::vector<float> y2(x.size());
        QCOMPARE(spl1init(x.data(), y.data(), int(x.size()), natural, y2.data()), kStatusOk);
        for (size_t i = 0; i < x.size(); ++i) {
            float v;
            spl1inter(x.data(), y.data(), y2.data(), int(x.size()), x[i], &v);
            // At each knot the spline must return that knot's ordinate.
            QVERIFY(near(v, y[i], 1e-6));
        }
        // Between the points (away from the ends, where the end condition bends it) the spline
        // follows the smooth curve closely.
        for (float xv = 9; xv < 25; xv += 1.3f) {
            float v;
            spl1inter(x.data(), y.data(), y2.data(), int(x.size()), xv, &v);
            QVERIFY2(near(v, std::sin(xv / 10), 2e-3), qPrintable(QString::number(xv)));
        }
    }

    void unusableInputIsAnErrorNotAnExit()
    {
        // The repeated abscissa 5 makes these points unusable, and y2 is filled with 7 to detect
        // any write.
        const float same[3] = {0, 5, 5}, y[3] = {1, 2, 3};
        float y2[3] = {7, 7, 7};
        QCOMPARE(spl1init(same, y, 3, true, y2), kStatusUnusableData);
        // A failed spl1init leaves y2 unchanged.
        QCOMPARE(y2[0], 7.0f);
        const float falling[3] = {3, 2, 1};
        // Falling abscissae are rejected, and so is a single point.
        QCOMPARE(spl1init(falling, y, 3, true, y2), kStatusUnusableData);
        const float one[1] = {1};
        QCOMPARE(spl1init(one, y, 1, true, y2), kStatusUnusableData);

        // Equal abscissae around the position: an error, the output untouched.
        const float zeros[3] = {0, 0, 0};
        float v = 42;
        QCOMPARE(spl1inter(same, y, zeros, 3, 6.0f, &v), kStatusUnusableData);
        QCOMPARE(v, 42.0f);
        // A count of one is rejected by spl1inter as well.
        QCOMPARE(spl1inter(same, y, zeros, 1, 6.0f, &v), kStatusUnusableData);
        // spline1 gives NaN for equal abscissae and for an empty set.
        QVERIFY(std::isnan(spline1({{0, 0}, {0, 1}}, 1, 0.5f)));
        QVERIFY(std::isnan(spline1({}, 1, 0.5f)));

        // Grids with a short axis or equal outer abscissae.
        const float g[4] = {1, 2, 3, 4};
        float g2[4];
        // A first axis of one abscissa is rejected.
        QCOMPARE(spl2init(same, same, g, 1, 4, true, g2), kStatusUnusableData);
        const float ax[2] = {0, 1}, flat[2] = {4, 4};
        // The 2 x 2 grid is usable, but evaluating it over a first axis of equal abscissae fails
        // and leaves v at 42.
        QCOMPARE(spl2init(ax, ax, g, 2, 2, true, g2), kStatusOk);
        QCOMPARE(spl2inter(flat, ax, g, g2, 2, 2, true, 0.5f, 0.5f, &v), kStatusUnusableData);
        QCOMPARE(v, 42.0f);
    }

    void spline1Scales()
    {
        // The points lie on y = x, and with 2 as the second argument the expected value is 2 x
        // everywhere, including -20 and 140 outside the points.
        const std::vector<xyPair> pts{{0, 0}, {50, 50}, {100, 100}};
        for (float xv : {-20.0f, 0.0f, 33.3f, 75.0f, 100.0f, 140.0f})
            QVERIFY(near(spline1(pts, 2, xv), 2 * xv, 1e-3));
    }

    void gridsReproducePlanes()
    {
        // Axes of 3, 4, 3 and 2 unevenly spaced abscissae. The last position lies outside every
        // axis, so extrapolation is covered, and {1, 2, 20, 0} sits on grid nodes.
        const float x1[3] = {0, 1, 3}, x2[4] = {-1, 0, 2, 5}, x3[3] = {10, 20, 25}, x4[2] = {0, 1};
        const float pos[][4] = {{0.5f, 1.0f, 12.0f, 0.25f}, {2.5f, -0.5f, 24.0f, 0.9f}, {1, 2, 20, 0}, {-1, 6, 30, 1.5f}};

        // 2-D, flat and nested.
        std::vector<float> flat2(12), flat2y2(12);
        std::vector<const float*> rows2(3);
        std::vector<float*> rows2y2(3);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 4; ++j)
                flat2[i * 4 + j] = plane(x1[i], x2[j]);
        for (int i = 0; i < 3; ++i) {
            // Each row pointer points into the flat storage, and the y2 rows point into flat2y2,
            // so the nested result can be compared directly with sep2y2.
            rows2[i] = &flat2[i * 4];
            rows2y2[i] = &flat2y2[i * 4];
        }
        std::vector<float> sep2y2(12);
        QCOMPARE(spl2init(x1, x2, flat2.data(), 3, 4, true, sep2y2.data()), kStatusOk);
        QCOMPARE(spl2init(x1, x2, rows2.data(), 3, 4, true, rows2y2.data()), kStatusOk);
        QCOMPARE(sep2y2, flat2y2);
        for (const auto& p : pos) {
            float a = 0, b = 0;
            QCOMPARE(spl2inter(x1, x2, flat2.data(), sep2y2.data(), 3, 4, true, p[0], p[1], &a), kStatusOk);
            QCOMPARE(spl2inter(x1, x2, rows2.data(), rows2y2.data(), 3, 4, true, p[0], p[1], &b), kStatusOk);
            QVERIFY2(near(a, plane(p[0], p[1]), 1e-4), qPrintable(QString::number(a)));
            // Both layouts must give exactly the same value, not just a close one.
            QCOMPARE(a, b);
        }

        // 3-D.
        std::vector<float> flat3(36), flat3y2(36), nested3y2(36);
        std::vector<const float*> lines3(12);
        std::vector<float*> lines3y2(12);
        std::vector<const float* const*> planes3(3);
        std::vector<float**> planes3y2(3);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 4; ++j)
                for (int k = 0; k < 3; ++k)
                    flat3[(i * 4 + j) * 3 + k] = plane(x1[i], x2[j], x3[k]);
        // Twelve lines of three values, grouped below into three planes of four lines.
        for (int l = 0; l < 12; ++l) {
            lines3[l] = &flat3[l * 3];
            lines3y2[l] = &nested3y2[l * 3];
        }
        for (int i = 0; i < 3; ++i) {
            planes3[i] = &lines3[i * 4];
            planes3y2[i] = &lines3y2[i * 4];
        }
        // nested3y2 receives the nested result through lines3y2 and must equal the flat y2.
        QCOMPARE(spl3init(x1, x2, x3, flat3.data(), 3, 4, 3, true, flat3y2.data()), kStatusOk);
        QCOMPARE(spl3init(x1, x2, x3, planes3.data(), 3, 4, 3, true, planes3y2.data()), kStatusOk);
        QCOMPARE(flat3y2, nested3y2);
        for (const auto& p : pos) {
            float a = 0, b = 0;
            QCOMPARE(spl3inter(x1, x2, x3, flat3.data(), flat3y2.data(), 3, 4, 3, true, p[0], p[1], p[2], &a), kStatusOk);
            QCOMPARE(spl3inter(x1, x2, x3, planes3.data(), planes3y2.data(), 3, 4, 3, true, p[0], p[1], p[2], &b),
                     kStatusOk);
            QVERIFY2(near(a, plane(p[0], p[1], p[2]), 1e-3), qPrintable(QString::number(a)));
            QCOMPARE(a, b);
        }

        // 4-D.
        std::vector<float> flat4(72), flat4y2(72), nested4y2(72);
        std::vector<const float*> lines4(36);
        std::vector<float*> lines4y2(36);
        std::vector<const float* const*> planes4(12);
        std::vector<float**> planes4y2(12);
        std::vector<const float* const* const*> cubes4(3);
        std::vector<float***> cubes4y2(3);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 4; ++j)
                for (int k = 0; k < 3; ++k)
                    for (int m = 0; m < 2; ++m)
                        flat4[((i * 4 + j) * 3 + k) * 2 + m] = plane(x1[i], x2[j], x3[k], x4[m]);
        // Thirty-six lines of two values, then twelve planes of three lines, then three cubes of
        // four planes.
        for (int l = 0; l < 36; ++l) {
            lines4[l] = &flat4[l * 2];
            lines4y2[l] = &nested4y2[l * 2];
        }
        for (int l = 0; l < 12; ++l) {
            planes4[l] = &lines4[l * 3];
            planes4y2[l] = &lines4y2[l * 3];
        }
        for (int i = 0; i < 3; ++i) {
            cubes4[i] = &planes4[i * 4];
            cubes4y2[i] = &planes4y2[i * 4];
        }
        QCOMPARE(spl4init(x1, x2, x3, x4, flat4.data(), 3, 4, 3, 2, true, flat4y2.data()), kStatusOk);
        QCOMPARE(spl4init(x1, x2, x3, x4, cubes4.data(), 3, 4, 3, 2, true, cubes4y2.data()), kStatusOk);
        QCOMPARE(flat4y2, nested4y2);
        for (const auto& p : pos) {
            float a = 0, b = 0;
            QCOMPARE(spl4inter(x1, x2, x3, x4, flat4.data(), flat4y2.data(), 3, 4, 3, 2, true, p[0], p[1], p[2], p[3], &a),
                     kStatusOk);
            QCOMPARE(spl4inter(x1, x2, x3, x4, cubes4.data(), cubes4y2.data(), 3, 4, 3, 2, true, p[0], p[1], p[2], p[3], &b),
                     kStatusOk);
            QVERIFY2(near(a, plane(p[0], p[1], p[2], p[3]), 1e-3), qPrintable(QString::number(a)));
            QCOMPARE(a, b);
        }
    }

    void gridsFollowTheLineSplines()
    {
        // A separable grid f(a) g(b): at a grid abscissa of the first axis the 2-D spline is the
        // 1-D spline of that row, with either end condition.
        const float x1[4] = {0, 1, 2, 4}, x2[5] = {0, 1, 3, 4, 6};
        std::vector<float> grid(20), y2(20);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 5; ++j)
                grid[i * 5 + j] = (1 + x1[i] * x1[i]) * std::cos(x2[j]);
        for (bool natural : {true, false}) {
            QCOMPARE(spl2init(x1, x2, grid.data(), 4, 5, natural, y2.data()), kStatusOk);
            float rowY2[5];
            // Row 2 is the row at x1 = 2, the first coordinate used in spl2inter below.
            QCOMPARE(spl1init(x2, &grid[2 * 5], 5, natural, rowY2), kStatusOk);
            // Positions between knots, with 5.5 lying between the last two.
            for (float b : {0.5f, 2.0f, 5.5f}) {
                float fromGrid, fromRow;
                spl2inter(x1, x2, grid.data(), y2.data(), 4, 5, natural, 2.0f, b, &fromGrid);
                spl1inter(x2, &grid[2 * 5], rowY2, 5, b, &fromRow);
                QVERIFY2(near(fromGrid, fromRow, 1e-5), qPrintable(QString::number(fromGrid - fromRow)));
            }
        }
    }
};

// Builds main without creating an application object.
QTEST_APPLESS_MAIN(TestSplines)
#include "tst_splines.moc"
