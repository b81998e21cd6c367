#include "colour/framework/curves/Qv_BezierLut.h"
#include "colour/framework/curves/Qv_Spline1.h"

#include <QtTest>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using Points = QMap<double, double>;

class TestCurves : public QObject
{
    Q_OBJECT
private slots:
    void bezierStraightLine();
    void bezierMiddlePoint();
    void bezierLeadingPart();
    void bezierRampWithGamma();
    void bezierMaxTableValue();
    void bezierWithoutTable();
    void bezierPointEditing();
    void bezierPointsOutsideTheRange();
    void bezierCopies();
    void factorial_data();
    void factorial();
    void bezierFunctions();
    void bezierConcurrentApply();

    void splineStraightLine();
    void splineNaturalAndClamped();
    void splineSaturatedInterval();
    void splineFewPoints();
    void splineInverted();
    void splineConcurrentApply();
};

void TestCurves::bezierStraightLine()
{
    Qv_BezierLut lut(Points{{0, 0}, {100, 100}});
    const QVector<int> t = lut.table();
    QCOMPARE(t.size(), 256);
    for (int i = 0; i < 256; ++i)
        QCOMPARE(t.at(i), i);
    QVERIFY(std::fabs(lut.apply(0.5) - 0.499) < 0.002);
    // Clamped to 0..1.
    QCOMPARE(lut.apply(-1.0), lut.apply(0.0));
    QCOMPARE(lut.apply(2.0), lut.apply(1.0));
    QVERIFY(std::isnan(lut.apply(std::nan(""))));
}

void TestCurves::bezierMiddlePoint()
{
    Qv_BezierLut lut(Points{{0, 0}, {50, 80}, {100, 100}});
    // The middle point's value 204 sits at position 127.5.
    QVERIFY2(std::fabs(lut.apply(127.0 / 255) * 255 - 203.4) < 0.15, qPrintable(QString::number(lut.apply(127.0 / 255) * 255)));
    QVERIFY(std::fabs(lut.apply(128.0 / 255) * 255 - 204.5) < 0.15);
    const QVector<int> t = lut.table();
    for (int i = 1; i < t.size(); ++i)
        QVERIFY(t.at(i) >= t.at(i - 1));
    QCOMPARE(t.first(), 0);
    QCOMPARE(t.last(), 255);
}

void TestCurves::bezierLeadingPart()
{
    Qv_BezierLut lut(Points{{10.7, 20.9}, {100, 100}});
    const QVector<int> t = lut.table();
    for (int i = 0; i <= 26; ++i) {
        QCOMPARE(lut.apply(i / 255.0) * 255, 51.0); // the whole percentage 20 times 2.55
        QCOMPARE(t.at(i), 51);
    }
    QVERIFY(std::fabs(lut.apply(27.0 / 255) * 255 - 53.4) < 0.2);
}

void TestCurves::bezierRampWithGamma()
{
    Qv_BezierLut lut(1, 2.2, 256);
    lut.addPoint(0, 0);
    lut.addPoint(100, 100);
    const QVector<int> t = lut.table();
    QCOMPARE(t.size(), 256);
    for (int i = 0; i < 256; ++i)
        QCOMPARE(t.at(i), int(std::floor(255 * std::pow(i / 255.0, 2.2) + 0.5)));
    QCOMPARE(t.at(128), 56);
    for (double x : {0.0, 0.1, 0.37, 0.5, 1.0})
        QVERIFY(std::fabs(lut.apply(x) - x) < 1e-12); // the gamma is not applied to apply()

    // A Bezier curve with gamma (mode 2).
    Qv_BezierLut g(2, 2.0, 256);
    g.fill(Points{{0, 0}, {100, 100}});
    QVERIFY(std::abs(g.table().at(128) - 64) <= 1);
    QVERIFY(std::fabs(g.apply(0.5) - 0.499) < 0.002);
}

void TestCurves::bezierMaxTableValue()
{
    Qv_BezierLut lut(Points{{0, 0}, {100, 100}});
    lut.setMaxTableValue(1023);
    const QVector<int> t = lut.table();
    QCOMPARE(t.size(), 256);
    QCOMPARE(t.last(), 1023);
    QVERIFY(std::fabs(lut.apply(1.0) - 1.0) < 1e-12);
    lut.setTableLength(4096);
    QCOMPARE(lut.tableLength(), 4096);
    QCOMPARE(lut.table().size(), 4096);
    QCOMPARE(lut.table().last(), 1023);
    QVERIFY(std::fabs(lut.apply(0.25) - 0.25) < 0.002);

    Qv_BezierLut ten(1024);
    ten.fill(Points{{0, 0}, {100, 100}});
    QCOMPARE(ten.table().last(), 1023);
}

void TestCurves::bezierWithoutTable()
{
    Qv_BezierLut none;
    QVERIFY(none.table().isEmpty());
    QCOMPARE(none.apply(0.5), 0.0);
    Qv_BezierLut one;
    one.addPoint(50, 50);
    QVERIFY(one.table().isEmpty());
    QCOMPARE(one.apply(0.5), 0.0);
    QCOMPARE(one.x(0), 0.0); // not initialised with one point
    // Degenerate lengths build nothing harmful.
    Qv_BezierLut zero(0);
    zero.fill(Points{{0, 0}, {100, 100}});
    QVERIFY(zero.table().isEmpty());
    QCOMPARE(zero.apply(0.5), 0.0);
    Qv_BezierLut single(1, 1.0, 1);
    single.fill(Points{{0, 0}, {100, 100}});
    QCOMPARE(single.table().size(), 1);
    QCOMPARE(single.apply(0.5), 0.0);
    Qv_BezierLut negative(-5);
    negative.fill(Points{{0, 0}, {100, 100}});
    QVERIFY(negative.table().isEmpty());
}

void TestCurves::bezierPointEditing()
{
    Qv_BezierLut lut;
    lut.add(Points{{0, 0}, {50, 40}, {100, 100}});
    QCOMPARE(lut.size(), 3);
    QCOMPARE(lut.y(1), 40.0);
    const QVector<int> before = lut.table();
    lut.addPoint(50, 60); // replaces
    QCOMPARE(lut.size(), 3);
    QCOMPARE(lut.y(1), 60.0);
    QVERIFY(lut.table().at(128) > before.at(128)); // recomputed after the change
    lut.removePoint(42);
    QCOMPARE(lut.size(), 3);
    lut.removePoint(50);
    QCOMPARE(lut.size(), 2);
    QCOMPARE(lut.x(1), 100.0);
    QCOMPARE(lut.x(2), 0.0);
    QCOMPARE(lut.y(-1), 0.0);
    lut.clear();
    QVERIFY(lut.isEmpty());
    QVERIFY(lut.table().isEmpty());
}

void TestCurves::bezierPointsOutsideTheRange()
{
    // Points below 0 or far beyond 100 percent, even one that no int can index, fill the
    // table without writing outside it.
    for (const Points& p : {Points{{-50, 10}, {150, 90}}, Points{{-1e300, 0}, {1e300, 100}},
                            Points{{-20, 0}, {-10, 50}}, Points{{0, -1e9}, {100, 1e9}}}) {
        Qv_BezierLut lut(p);
        const QVector<int> t = lut.table();
        QCOMPARE(t.size(), 256);
        for (int v : t)
            QVERIFY(v >= 0 && v <= 255);
        QVERIFY(std::isfinite(lut.apply(0.5)));
    }
}

void TestCurves::bezierCopies()
{
    Qv_BezierLut a(Points{{0, 0}, {50, 80}, {100, 100}});
    const QVector<int> t = a.table();
    Qv_BezierLut b = a;
    QCOMPARE(b.table(), t);
    a.addPoint(50, 20);
    QCOMPARE(b.table(), t);
    QVERIFY(a.table() != t);
    b = a;
    QCOMPARE(b.table(), a.table());
}

void TestCurves::factorial_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("f");
    QTest::newRow("0") << 0 << 1;
    QTest::newRow("-3") << -3 << 1;
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("5") << 5 << 120;
    QTest::newRow("12") << 12 << 479001600;
    QTest::newRow("13 does not fit") << 13 << 0;
    QTest::newRow("100 does not fit") << 100 << 0;
}

void TestCurves::factorial()
{
    QFETCH(int, n);
    QFETCH(int, f);
    QCOMPARE(Qv_BezierLut::Factorial(n), f);
}

void TestCurves::bezierFunctions()
{
    double x4[4] = {0, 1, 3, 4};
    double y4[4] = {0, 2, 2, 0};
    for (double t : {0.0, 0.25, 0.5, 0.9, 1.0}) {
        double ax, ay, bx, by;
        Qv_BezierLut::BezFunc4(t, x4, y4, &ax, &ay);
        Qv_BezierLut::BezFunc(4, t, x4, y4, &bx, &by);
        QVERIFY(std::fabs(ax - bx) < 1e-12 && std::fabs(ay - by) < 1e-12);
    }
    double mx, my;
    Qv_BezierLut::BezFunc4(0.5, x4, y4, &mx, &my);
    QCOMPARE(mx, 2.0);
    QCOMPARE(my, 1.5);

    // Many control points (far more than 13): evenly spaced x along a line gives x(t) = (n-1) t,
    // and nothing overflows.
    for (int n : {13, 14, 30, 200, 2000}) {
        std::vector<double> xs(n), ys(n, 7.0);
        for (int i = 0; i < n; ++i)
            xs[i] = i;
        for (double t : {0.0, 0.3, 0.5, 1.0}) {
            double ox, oy;
            Qv_BezierLut::BezFunc(n, t, xs.data(), ys.data(), &ox, &oy);
            QVERIFY2(std::fabs(ox - (n - 1) * t) < 1e-9 * n, qPrintable(QStringLiteral("n %1 t %2: %3").arg(n).arg(t).arg(ox)));
            QVERIFY(std::fabs(oy - 7.0) < 1e-9);
        }
    }
    double ox = 5, oy = 5;
    Qv_BezierLut::BezFunc(0, 0.5, nullptr, nullptr, &ox, &oy);
    QCOMPARE(ox, 0.0);
    QCOMPARE(oy, 0.0);
}

void TestCurves::bezierConcurrentApply()
{
    const Points p{{0, 0}, {30, 45}, {70, 60}, {100, 100}};
    Qv_BezierLut reference(p);
    reference.setTableLength(4096);
    std::vector<double> expected(1001);
    for (int i = 0; i <= 1000; ++i)
        expected[i] = reference.apply(i / 1000.0);

    for (int round = 0; round < 3; ++round) {
        Qv_BezierLut lut(p); // tables not built yet
        lut.setTableLength(4096);
        std::atomic<bool> go{false};
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 24; ++t) {
            threads.emplace_back([&, t] {
                while (!go.load())
                    std::this_thread::yield();
                for (int i = 0; i <= 1000; ++i) {
                    const int k = (i + 41 * t) % 1001;
                    if (lut.apply(k / 1000.0) != expected[k])
                        ++wrong;
                }
                if (lut.table().size() != 4096 || lut.x(3) != 100.0)
                    ++wrong;
            });
        }
        go = true;
        for (auto& th : threads)
            th.join();
        QCOMPARE(wrong.load(), 0);
    }
}

void TestCurves::splineStraightLine()
{
    Qv_Spline1 s(Points{{0, 0}, {1, 1}});
    QCOMPARE(s.apply(0.25, 1), 0.25);
    QCOMPARE(s.apply(2, 1), 2.0); // extrapolated
    QVERIFY(std::fabs(s.apply(0.3, 2) - 0.6) < 1e-6);
    QCOMPARE(s.x(1), 1.0);
    QCOMPARE(s.y(5), 0.0);
}

void TestCurves::splineNaturalAndClamped()
{
    Qv_Spline1 s(Points{{0, 0}, {0.5, 0.25}, {1, 1}});
    QCOMPARE(s.apply(0.5, 1), 0.25);
    QVERIFY(std::fabs(s.apply(0.25, 1) - 0.078125) < 1e-7);
    QVERIFY(std::fabs(s.apply(0.25, 4) - 4 * 0.078125) < 4e-7);

    s.init(false); // zero slope at both ends
    const double d0 = (s.apply(1e-3, 1) - s.apply(0, 1)) / 1e-3;
    const double d1 = (s.apply(1, 1) - s.apply(1 - 1e-3, 1)) / 1e-3;
    QVERIFY2(std::fabs(d0) < 0.01, qPrintable(QString::number(d0)));
    QVERIFY2(std::fabs(d1) < 0.01, qPrintable(QString::number(d1)));
    QCOMPARE(s.apply(0.5, 1), 0.25); // still through the points
    // A change brings back the natural ends.
    s.addPoint(0.75, 0.5625);
    QVERIFY(std::fabs((s.apply(1e-3, 1) - s.apply(0, 1)) / 1e-3) > 0.05);
}

void TestCurves::splineSaturatedInterval()
{
    Qv_Spline1 s(Points{{0, 0.2}, {0.5, 1}, {1, 1}});
    for (double x : {0.5, 0.6, 0.75, 0.99, 1.0})
        QCOMPARE(s.apply(x, 3.0), 3.0);
    QVERIFY(s.apply(0.25, 1) < 1.0);
}

void TestCurves::splineFewPoints()
{
    Qv_Spline1 none;
    QCOMPARE(none.apply(0.7, 5), 0.7);
    QCOMPARE(none.x(0), 0.0);
    Qv_Spline1 one;
    one.addPoint(0.5, 0.3);
    QCOMPARE(one.apply(0.9, 2), 0.3);
    QCOMPARE(one.y(0), 0.0); // nothing built for one point
    Qv_Spline1 two(Points{{0, 0}, {1, 1}});
    two.removePoint(0.5);
    QCOMPARE(two.size(), 2);
    QCOMPARE(two.apply(0.5, 1), 0.5);
    two.clear();
    QVERIFY(two.isEmpty());
    QCOMPARE(two.apply(0.4, 1), 0.4);
}

void TestCurves::splineInverted()
{
    Qv_Spline1 s(Points{{0, 0}, {0.5, 0.25}, {1, 1}});
    const Qv_Spline1 inv = s.inverted();
    QCOMPARE(inv.size(), 3);
    QCOMPARE(inv.x(1), 0.25);
    QCOMPARE(inv.y(1), 0.5);
    const Qv_Spline1 flat = Qv_Spline1(Points{{0, 1}, {1, 1}}).inverted();
    QCOMPARE(flat.size(), 1);
    QCOMPARE(flat.apply(0.2, 1), 1.0); // its one point (1, 1)
    Qv_Spline1 copy = s;
    s.addPoint(0.5, 0.9);
    QCOMPARE(copy.apply(0.5, 1), 0.25);
}

void TestCurves::splineConcurrentApply()
{
    const Points p{{0, 0}, {0.2, 0.1}, {0.45, 0.5}, {0.8, 0.7}, {1, 1}};
    Qv_Spline1 reference(p);
    std::vector<double> expected(1001);
    for (int i = 0; i <= 1000; ++i)
        expected[i] = reference.apply(i / 1000.0, 1);

    for (int round = 0; round < 3; ++round) {
        Qv_Spline1 s(p);
        std::atomic<bool> go{false};
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 24; ++t) {
            threads.emplace_back([&, t] {
                while (!go.load())
                    std::this_thread::yield();
                for (int i = 0; i <= 1000; ++i) {
                    const int k = (i + 37 * t) % 1001;
                    if (s.apply(k / 1000.0, 1) != expected[k])
                        ++wrong;
                }
            });
        }
        go = true;
        for (auto& th : threads)
            th.join();
        QCOMPARE(wrong.load(), 0);
    }
}

QTEST_GUILESS_MAIN(TestCurves)
#include "tst_curves.moc"
