/*
 * Checks Qv_GradationCurve, a piecewise-linear curve built from (x, y) points. Points are kept in
 * ascending x, with one point per x. Evaluation interpolates between neighbouring points and holds
 * the end values outside them. The 8-bit and 16-bit apply overloads must agree with the double
 * one. Each case builds a curve through curveOf, then checks the points held, apply, fillLut or
 * copies. Edge cases are fixed as well: an empty curve is the identity, a single point gives a
 * constant, NaN x values are dropped, and a change to the points must reach the table-based
 * overloads.
 */
#include "colour/profiles/dcp/Qv_GradationCurve.h"

#include <QtTest>

#include <cmath>
#include <limits>

namespace {

// Calls addPoint once per point, so unsorted input and repeated x values go through the same
// sorting and replacing that addPoint does.
Qv_GradationCurve curveOf(const QVector<QPointF>& points)
{
    Qv_GradationCurve c;
    for (const QPointF& p : points)
        c.addPoint(p.x(), p.y());
    return c;
}

} // namespace

class TestGradationCurve : public QObject
{
    Q_OBJECT
private slots:
    // With the points (0.25, 0.5) and (0.75, 1.0), x = 0.5 lies halfway and gives 0.5 + 0.5 * (1.0
    // - 0.5) = 0.75. Any x below 0.25 or above 0.75 gives the nearest end value.
    void applyDouble_data()
    {
        QTest::addColumn<QVector<QPointF>>("points");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("expected");
        const QVector<QPointF> two{{0.25, 0.5}, {0.75, 1.0}};
        QTest::newRow("no points: identity") << QVector<QPointF>{} << 0.37 << 0.37;
        QTest::newRow("no points: beyond 1 unchanged") << QVector<QPointF>{} << 1.5 << 1.5;
        QTest::newRow("between two points") << two << 0.5 << 0.75;
        QTest::newRow("below the first point") << two << 0.1 << 0.5;
        QTest::newRow("beyond the last point") << two << 0.9 << 1.0;
        QTest::newRow("on a point") << two << 0.25 << 0.5;
        QTest::newRow("one point is constant") << QVector<QPointF>{{0.5, 0.2}} << 0.9 << 0.2;
        const QVector<QPointF> many{{0, 0}, {0.1, 0.3}, {0.2, 0.35}, {0.5, 0.6}, {0.6, 0.9}, {1, 1}};
        // 0.55 falls between (0.5, 0.6) and (0.6, 0.9), giving 0.6 + 0.05 * 3 = 0.75.
        QTest::newRow("bisection over many points") << many << 0.55 << 0.75;
        QTest::newRow("on an inner point") << many << 0.2 << 0.35;
        // Even a curve from (0, 0) to (1, 1) clamps, unlike the empty curve, which passes 1.5
        // through.
        QTest::newRow("unit curve clamps above") << QVector<QPointF>{{0, 0}, {1, 1}} << 1.2 << 1.0;
        QTest::newRow("unit curve clamps below") << QVector<QPointF>{{0, 0}, {1, 1}} << -0.3 << 0.0;
    }
    void applyDouble()
    {
        QFETCH(QVector<QPointF>, points);
        QFETCH(double, x);
        QFETCH(double, expected);
        QCOMPARE(curveOf(points).apply(x), expected);
    }

    void samePointReplaced()
    {
        Qv_GradationCurve c;
        c.addPoint(0.5, 0.2);
        c.addPoint(0.5, 0.4);
        // A second point at the same x replaces the first rather than adding a point.
        QCOMPARE(c.size(), 1);
        QCOMPARE(c.y(0), 0.4);
        // Points arrive in any order and are kept ascending.
        c.addPoint(0.1, 0.9);
        QCOMPARE(c.x(0), 0.1);
        QCOMPARE(c.x(1), 0.5);
        QCOMPARE(c.points().size(), 2);
    }

    void addPointsKeepsEachXOnceInOrder_data()
    {
        QTest::addColumn<QVector<QPointF>>("before");
        QTest::addColumn<QVector<QPointF>>("added");
        QTest::addColumn<QVector<QPointF>>("expected");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("ascending, as files hold them")
            << QVector<QPointF>{} << QVector<QPointF>{{0, 0}, {0.25, 0.4}, {1, 1}}
            << QVector<QPointF>{{0, 0}, {0.25, 0.4}, {1, 1}};
        QTest::newRow("ascending after the points there")
            << QVector<QPointF>{{0, 0}} << QVector<QPointF>{{0.5, 0.6}, {1, 1}}
            << QVector<QPointF>{{0, 0}, {0.5, 0.6}, {1, 1}};
        QTest::newRow("any order, an x twice: the last y")
            << QVector<QPointF>{} << QVector<QPointF>{{1, 1}, {0.5, 0.2}, {0, 0}, {0.5, 0.7}}
            << QVector<QPointF>{{0, 0}, {0.5, 0.7}, {1, 1}};
        QTest::newRow("among the points there, one replaced")
            << QVector<QPointF>{{0, 0}, {1, 1}} << QVector<QPointF>{{0.5, 0.5}, {1, 0.9}}
            << QVector<QPointF>{{0, 0}, {0.5, 0.5}, {1, 0.9}};
        // A point whose x is NaN is dropped, so the result holds one point fewer than was given.
        QTest::newRow("not a number left out")
            << QVector<QPointF>{} << QVector<QPointF>{{0, 0}, {nan, 0.3}, {1, 1}}
            << QVector<QPointF>{{0, 0}, {1, 1}};
        // -0.0 compares equal to 0, so it replaces the y of the point at 0 instead of adding a
        // second point there.
        QTest::newRow("minus zero is zero") << QVector<QPointF>{{0, 0.1}} << QVector<QPointF>{{-0.0, 0.2}}
                                            << QVector<QPointF>{{0, 0.2}};
    }

    void addPointsKeepsEachXOnceInOrder()
    {
        QFETCH(QVector<QPointF>, before);
        QFETCH(QVector<QPointF>, added);
        QFETCH(QVector<QPointF>, expected);
        Qv_GradationCurve c = curveOf(before);
        // addPoints takes the curve's own Point type, so the QPointF rows are converted first.
        QVector<Qv_GradationCurve::Point> points;
        for (const QPointF& p : added)
            points.append({p.x(), p.y()});
        c.addPoints(points);
        QCOMPARE(c.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(c.x(i), expected[i].x());
            QCOMPARE(c.y(i), expected[i].y());
        }
        // The curve follows the points it holds.
        if (expected.size() >= 2)
            QCOMPARE(c.apply(expected[1].x()), expected[1].y());
    }

    // x(i) and y(i) return 0 for any index outside 0 .. size() - 1, negative ones included.
    void indexOutsideGivesZero()
    {
        const Qv_GradationCurve c = curveOf({{0.1, 0.2}, {0.3, 0.4}, {0.5, 0.6}});
        QCOMPARE(c.x(5), 0.0);
        QCOMPARE(c.y(5), 0.0);
        QCOMPARE(c.x(-1), 0.0);
        QCOMPARE(c.y(3), 0.0);
        QCOMPARE(c.y(2), 0.6);
        QVERIFY(!c.isEmpty());
        QVERIFY(Qv_GradationCurve().isEmpty());
    }

    void lookupTables()
    {
        const Qv_GradationCurve none;
        // With no points, the table overloads return the input scaled to 0..1, as 51 / 255 = 0.2.
        QCOMPARE(none.apply((unsigned char)51), 51 / 255.0);
        QCOMPARE(none.apply((unsigned short)1000), 1000 / 65535.0);

        const Qv_GradationCurve unit = curveOf({{0, 0}, {1, 1}});
        QCOMPARE(unit.apply((unsigned char)128), 128 / 255.0);

        // Every table entry agrees with the double evaluation of the same curve.
        const Qv_GradationCurve c = curveOf({{0.05, 0.1}, {0.2, 0.15}, {0.21, 0.5}, {0.7, 0.8}, {0.95, 0.9}});
        // The 16-bit inputs map to v / 65535 and the 8-bit ones to v / 255. The close points at
        // 0.2 and 0.21 make a steep interval that the tables must follow as well.
        for (int v = 0; v < 65536; ++v)
            QVERIFY(std::abs(c.apply((unsigned short)v) - c.apply(v / 65535.0)) < 1e-12);
        for (int v = 0; v < 256; ++v)
            QVERIFY(std::abs(c.apply((unsigned char)v) - c.apply(v / 255.0)) < 1e-12);
    }

    // Long curves find their interval from a coarse index before the bisection; uneven point
    // spacing, exact hits and values outside the curve must give what a plain search gives.
    void longCurvesAgreeWithPlainSearch()
    {
        Qv_GradationCurve c;
        QVector<QPointF> points;
        double x = -0.05;
        // The step varies among 0.0001, 0.004 and 0.0013, so the spacing is uneven. The 700 points
        // run from about -0.05 to about 1.28, and the sweep below, from -0.11 to 1.44, passes both
        // ends.
        for (int i = 0; i < 700; ++i) {
            x += (i % 7 == 0) ? 0.0001 : (i % 3 == 0 ? 0.004 : 0.0013);
            points.append({x, std::sin(7 * x) + x});
            c.addPoint(x, std::sin(7 * x) + x);
        }
        // Linear scan used as reference: end values outside the points, otherwise interpolation in
        // the first interval whose right end is not below v, so an exact hit yields that point's
        // y.
        const auto plain = [&](double v) {
            if (v <= points.first().x())
                return points.first().y();
            if (v >= points.last().x())
                return points.last().y();
            int k = 0;
            while (points[k + 1].x() < v)
                ++k;
            const QPointF a = points[k], b = points[k + 1];
            return a.y() + (v - a.x()) * (b.y() - a.y()) / (b.x() - a.x());
        };
        for (int i = -100; i <= 3000; ++i) {
            const double v = i / 2000.0 - 0.06;
            QVERIFY2(std::abs(c.apply(v) - plain(v)) < 1e-12, qPrintable(QString::number(v, 'g', 17)));
        }
        for (const QPointF& p : points)
            QVERIFY(std::abs(c.apply(p.x()) - p.y()) < 1e-12);
        QCOMPARE(c.apply(-1.0), points.first().y());
        QCOMPARE(c.apply(5.0), points.last().y());
        // Infinity must also give the last value rather than break the search.
        QCOMPARE(c.apply(std::numeric_limits<double>::infinity()), points.last().y());
    }

    void pointsChangedAfterTableUse()
    {
        Qv_GradationCurve c = curveOf({{0, 0}, {1, 1}});
        // The tables are read before the points change, so the later checks show that they follow
        // the new points. After clear() the curve is the identity again, so 255 gives 1.0.
        QCOMPARE(c.apply((unsigned char)255), 1.0);
        QCOMPARE(c.apply((unsigned short)0), 0.0);
        c.addPoint(1.0, 0.5);
        QCOMPARE(c.apply((unsigned char)255), 0.5);
        QCOMPARE(c.apply((unsigned short)65535), 0.5);
        c.clear();
        QCOMPARE(c.apply((unsigned char)255), 1.0);
        QVERIFY(c.isEmpty());
    }

    void fillLutSizes()
    {
        QVector<double> table{1, 2, 3};
        // An empty curve leaves the table empty whatever size is asked, and so does size 0. The
        // expected values for size 5 match inputs i / (size - 1): 0, 0.25, 0.5, 0.75 and 1 give
        // 0.5, 0.5, 0.75, 1.0, 1.0. Size 1 gives the value at 0.
        Qv_GradationCurve().fillLut(table, 10);
        QVERIFY(table.isEmpty());
        const Qv_GradationCurve c = curveOf({{0.25, 0.5}, {0.75, 1.0}});
        c.fillLut(table, 0);
        QVERIFY(table.isEmpty());
        c.fillLut(table, 5);
        QCOMPARE(table, (QVector<double>{0.5, 0.5, 0.75, 1.0, 1.0}));
        c.fillLut(table, 1);
        QCOMPARE(table, QVector<double>{0.5});
    }

    // A curve read from a lying file may carry values that are not numbers: they must neither
    // break the point order nor hang the evaluation.
    void notANumber()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        Qv_GradationCurve c = curveOf({{0, 0}, {0.5, 0.7}, {1, 1}});
        // The NaN point is refused, leaving three points. Evaluating at NaN returns NaN, and 0.25
        // still interpolates to 0.25 * 0.7 / 0.5 = 0.35.
        c.addPoint(nan, 0.3);
        QCOMPARE(c.size(), 3);
        QVERIFY(std::isnan(c.apply(nan)));
        QCOMPARE(c.apply(0.25), 0.35);
    }

    void copiesAreIndependent()
    {
        Qv_GradationCurve a = curveOf({{0, 0}, {1, 1}});
        // Using a's table before the copy checks that b's later change does not reach a through
        // shared state.
        QCOMPARE(a.apply((unsigned short)65535), 1.0);
        Qv_GradationCurve b = a;
        b.addPoint(1.0, 0.25);
        QCOMPARE(a.apply((unsigned short)65535), 1.0);
        QCOMPARE(b.apply((unsigned short)65535), 0.25);
        QVERIFY(a != b);
    }
};

// Returns QTest::qExec's result, the number of failed tests, so the shared main can add the counts
// up.
int runGradationCurveTests(int argc, char** argv)
{
    TestGradationCurve t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_gradationcurve.moc"
