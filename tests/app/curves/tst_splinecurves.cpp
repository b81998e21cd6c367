/*
 * Checks a cubic spline evaluator against known values. A straight reset curve must map each x to
 * itself. Curves of four and six knots must match an independent natural-spline solver, both
 * between and beyond the knots. Box clamping must follow both the record's flag and the call's
 * argument, and malformed knot lists must be refused without output. Evaluation must also ignore
 * later edits to the record it was built from. Each case builds a record with record(), constructs
 * aaCubicSpline from it, and calls getValue, which writes both x and y back and returns whether it
 * produced a value.
 */
#include "app/curves/aaCubicSpline.h"

#include <QtTest>

#include <cmath>
#include <iostream>
#include <sstream>

using aaAaa::aaCubicSpline;
using aaAaa::aaPoint;
using aaAaa::aaSpline;

// Lets QTest data columns and QFETCH carry knot lists as values.
Q_DECLARE_METATYPE(std::vector<aaPoint>)

namespace {

// Every case shares one box, 0 to 255 on both axes; only the knots and the record's clamp flag
// vary.
aaSpline record(const std::vector<aaPoint>& points, bool clamp = true)
{
    aaSpline s;
    s.name = "RGB";
    s.points = points;
    s.clamp = clamp;
    s.minX = 0.0f;
    s.maxX = 255.0f;
    s.minY = 0.0f;
    s.maxY = 255.0f;
    return s;
}

// Captures what the spline writes to standard output while it lives.
class CoutCapture
{
public:
    // m_buffer is declared before m_old, so it already exists when this initializer swaps it into
    // std::cout and keeps the previous buffer; the destructor body puts that buffer back before
    // m_buffer is destroyed, so std::cout never points at a dead buffer.
    CoutCapture() : m_old(std::cout.rdbuf(m_buffer.rdbuf())) {}
    ~CoutCapture() { std::cout.rdbuf(m_old); }
    std::string text() const { return m_buffer.str(); }

private:
    std::ostringstream m_buffer;
    std::streambuf* m_old;
};

// Natural cubic spline through the knots, solved independently as a dense system.
double referenceSpline(const std::vector<double>& xs, const std::vector<double>& ys, double x)
{
    // Solves for the second derivative m at each knot. Rows 0 and n-1 pin it to zero, the natural
    // end condition; each inner row makes the first derivative continuous, with column n as the
    // right-hand side. xs must strictly increase and hold at least two knots.
    const int n = int(xs.size());
    std::vector<std::vector<double>> a(std::size_t(n), std::vector<double>(std::size_t(n + 1), 0.0));
    a[0][0] = 1.0;
    a[std::size_t(n - 1)][std::size_t(n - 1)] = 1.0;
    for (int i = 1; i < n - 1; ++i) {
        a[std::size_t(i)][std::size_t(i - 1)] = (xs[i] - xs[i - 1]) / 6.0;
        a[std::size_t(i)][std::size_t(i)] = (xs[i + 1] - xs[i - 1]) / 3.0;
        a[std::size_t(i)][std::size_t(i + 1)] = (xs[i + 1] - xs[i]) / 6.0;
        a[std::size_t(i)][std::size_t(n)] =
            (ys[i + 1] - ys[i]) / (xs[i + 1] - xs[i]) - (ys[i] - ys[i - 1]) / (xs[i] - xs[i - 1]);
    }
    // Gauss-Jordan elimination without pivoting clears column c from every other row using row c;
    // the pivots stay nonzero because each inner diagonal, (h_left + h_right) / 3, exceeds its
    // off-diagonals' sum, (h_left + h_right) / 6.
    for (int c = 0; c < n; ++c) {
        for (int r = 0; r < n; ++r) {
            if (r == c || a[std::size_t(r)][std::size_t(c)] == 0.0)
                continue;
            const double f = a[std::size_t(r)][std::size_t(c)] / a[std::size_t(c)][std::size_t(c)];
            for (int k = c; k <= n; ++k)
                a[std::size_t(r)][std::size_t(k)] -= f * a[std::size_t(c)][std::size_t(k)];
        }
    }
    // The matrix is now diagonal, so each m is its right-hand side over its diagonal.
    std::vector<double> m(static_cast<std::size_t>(n), 0.0);
    for (int i = 0; i < n; ++i)
        m[std::size_t(i)] = a[std::size_t(i)][std::size_t(n)] / a[std::size_t(i)][std::size_t(i)];
    // The search stops at n-2, so an x right of the last knot uses the last interval's cubic and
    // an x left of the first uses the first's; with two knots both m are zero and the result is
    // the straight line.
    int i = 0;
    while (i < n - 2 && !(x < xs[i + 1]))
        ++i;
    const double h = xs[i + 1] - xs[i];
    const double a0 = (xs[i + 1] - x) / h;
    const double b0 = (x - xs[i]) / h;
    // At x = xs[i], a0 = 1 and b0 = 0, so both cubic terms vanish and the value is ys[i]; likewise
    // ys[i+1] at the right knot.
    return a0 * ys[i] + b0 * ys[i + 1] +
           ((a0 * a0 * a0 - a0) * m[std::size_t(i)] + (b0 * b0 * b0 - b0) * m[std::size_t(i + 1)]) * h * h / 6.0;
}

} // namespace

class TestSplineCurves : public QObject
{
    Q_OBJECT

private slots:
    void resetCurveIsIdentity();
    void cubicMatchesReference_data();
    void cubicMatchesReference();
    void clamping_data();
    void clamping();
    void noValue_data();
    void noValue();
    void evaluationKeepsItsOwnCopy();
};

void TestSplineCurves::resetCurveIsIdentity()
{
    // Three knots on y = x make every slope difference zero, so the expected curve is that line;
    // all the x values lie in the box, both edges included, so x must come back unchanged.
    aaCubicSpline s(record({{0, 0}, {128, 128}, {255, 255}}));
    QVERIFY(s.isUsable());
    for (double x0 : {0.0, 1.0, 64.5, 128.0, 200.25, 255.0}) {
        double x = x0;
        double y = -1.0;
        QVERIFY(s.getValue(x, y, true));
        QCOMPARE(x, x0);
        QVERIFY(std::fabs(y - x0) < 1e-9);
    }
}

void TestSplineCurves::cubicMatchesReference_data()
{
    QTest::addColumn<std::vector<aaPoint>>("points");
    QTest::newRow("four points") << std::vector<aaPoint>{{0, 0}, {60, 90}, {180, 170}, {255, 255}};
    // Knots at x 20 and 21 jump from y 5 to 40 over an interval far shorter than its neighbours.
    QTest::newRow("six uneven") << std::vector<aaPoint>{{0, 10}, {20, 5}, {21, 40}, {100, 120}, {200, 250}, {255, 200}};
}

void TestSplineCurves::cubicMatchesReference()
{
    QFETCH(std::vector<aaPoint>, points);
    std::vector<double> xs;
    std::vector<double> ys;
    for (const aaPoint& p : points) {
        xs.push_back(p.x);
        ys.push_back(p.y);
    }
    // Clamping is off, so x left of 0 and right of 255 extrapolate the end intervals, as
    // referenceSpline does, instead of being limited to the box.
    aaCubicSpline s(record(points, false));
    // Through every knot, and between them the natural spline (also left of the first knot,
    // where the first interval's cubic goes on).
    for (double x0 = -20.0; x0 <= 280.0; x0 += 3.7) {
        double x = x0;
        double y = 0.0;
        QVERIFY(s.getValue(x, y, true));
        QVERIFY2(std::fabs(y - referenceSpline(xs, ys, x0)) < 1e-6, qPrintable(QString::number(x0)));
    }
    for (const aaPoint& p : points) {
        double x = p.x;
        double y = 0.0;
        // Each knot's own y must come back, with the argument's clamping off as well.
        QVERIFY(s.getValue(x, y, false));
        QVERIFY(std::fabs(y - p.y) < 1e-9);
    }
}

void TestSplineCurves::clamping_data()
{
    QTest::addColumn<bool>("recordClamp");
    QTest::addColumn<bool>("argumentClamp");
    QTest::addColumn<double>("xIn");
    QTest::addColumn<double>("xOut");
    QTest::addColumn<double>("yOut");
    // The line through (0, -40) and (255, 300) leaves the box on both sides.
    QTest::newRow("right of box") << true << true << 300.0 << 255.0 << 255.0;
    // With both flags on, x is pulled to the box edge and y limited to the box: x 300 goes to 255,
    // where the line gives 300, limited to 255; x -7 goes to 0, where the line's -40 is limited to
    // 0.
    QTest::newRow("left of box") << true << true << -7.0 << 0.0 << 0.0;
    // With the argument off, x 300 stays and y = -40 + 300 * 340 / 255 = 360, above the box.
    QTest::newRow("argument off") << true << false << 300.0 << 300.0 << -40.0 + 300.0 * 340.0 / 255.0;
    // With the record's flag off, x -7 stays and y = -40 - 7 * 340 / 255, about -49.33.
    QTest::newRow("record off") << false << true << -7.0 << -7.0 << -40.0 - 7.0 * 340.0 / 255.0;
    QTest::newRow("inside") << true << true << 100.0 << 100.0 << -40.0 + 100.0 * 340.0 / 255.0;
}

void TestSplineCurves::clamping()
{
    QFETCH(bool, recordClamp);
    QFETCH(bool, argumentClamp);
    QFETCH(double, xIn);
    QFETCH(double, xOut);
    QFETCH(double, yOut);
    aaCubicSpline s(record({{0, -40}, {255, 300}}, recordClamp));
    double x = xIn;
    double y = 0.0;
    QVERIFY(s.getValue(x, y, argumentClamp));
    QCOMPARE(x, xOut);
    QVERIFY(std::fabs(y - yOut) < 1e-9);
}

void TestSplineCurves::noValue_data()
{
    QTest::addColumn<std::vector<aaPoint>>("points");
    // Each row breaks a rule the knots must keep: at least two of them, x strictly increasing, and
    // finite values.
    QTest::newRow("no points") << std::vector<aaPoint>{};
    QTest::newRow("one point") << std::vector<aaPoint>{{10, 10}};
    QTest::newRow("two on one x") << std::vector<aaPoint>{{10, 10}, {10, 50}};
    QTest::newRow("three, equal x") << std::vector<aaPoint>{{0, 0}, {100, 10}, {100, 200}};
    QTest::newRow("three, falling x") << std::vector<aaPoint>{{0, 0}, {200, 10}, {100, 200}};
    QTest::newRow("four, equal x") << std::vector<aaPoint>{{0, 0}, {100, 10}, {100, 200}, {255, 255}};
    QTest::newRow("four, falling x") << std::vector<aaPoint>{{0, 0}, {200, 10}, {60, 200}, {255, 255}};
    QTest::newRow("four, NaN knot") << std::vector<aaPoint>{{0, 0}, {100, 10}, {std::nanf(""), 200}, {255, 255}};
    QTest::newRow("two, infinite value") << std::vector<aaPoint>{{0, 0}, {255, HUGE_VALF}};
}

void TestSplineCurves::noValue()
{
    QFETCH(std::vector<aaPoint>, points);
    // Installed before the spline is built, so output from construction is caught as well as
    // output from evaluation.
    CoutCapture capture;
    aaCubicSpline s(record(points));
    // The caller learns it before evaluating; nothing goes to standard output.
    QVERIFY(!s.isUsable());
    for (double x0 : {-5.0, 0.0, 100.0, 255.0}) {
        double x = x0;
        double y = 42.0;
        // A refusal returns false and leaves y at its sentinel 42, for x inside and outside the
        // box alike.
        QVERIFY(!s.getValue(x, y, true));
        QCOMPARE(y, 42.0);
    }
    QCOMPARE(capture.text(), std::string());
}

void TestSplineCurves::evaluationKeepsItsOwnCopy()
{
    aaSpline r = record({{0, 0}, {128, 128}, {255, 255}});
    aaCubicSpline s(r);
    // Changing and then emptying the record after construction must not change the result, which
    // stays 128 at x 128.
    r.points[1].y = 10.0f;
    r.points.clear();
    double x = 128.0;
    double y = 0.0;
    QVERIFY(s.getValue(x, y, true));
    QVERIFY(std::fabs(y - 128.0) < 1e-9);
}

QTEST_GUILESS_MAIN(TestSplineCurves)
#include "tst_splinecurves.moc"
