/*
 * Tests three curve classes through Qt Test: Qv_BezierLut, which turns points given in percent
 * into an integer lookup table and answers apply() on 0..1; Qv_Spline1, a cubic spline whose
 * apply() takes a multiplier; and Qv_ColorCurve, a per-channel point set that converts to either
 * of the others and saves to and loads from an XML file. Each private slot is one test, and a slot
 * ending in _data feeds rows to the slot of the same name through QFETCH. The concurrency tests
 * start 24 threads on one fresh object and compare each result exactly with a single-threaded
 * reference. The file tests work in a QTemporaryDir, reading bytes back through readAll and
 * writing hand-made documents through writeAll.
 */
#include "colour/framework/curves/Qv_BezierLut.h"
#include "colour/framework/curves/Qv_ColorCurve.h"
#include "colour/framework/curves/Qv_Spline1.h"

#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using Points = QMap<double, double>;

// Qt Test runs each private slot below as a test case; a slot named X_data supplies the rows for
// slot X.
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

    void curveSetChannels_data();
    void curveSetChannels();
    void curveSetEditing();
    void curveSetMonotonic_data();
    void curveSetMonotonic();
    void curveSetTranspose();
    void curveSetLookups();
    void curveFileLayout();
    void curveFileRoundTrip_data();
    void curveFileRoundTrip();
    void curveFileHandMade_data();
    void curveFileHandMade();
    void curveFileReplacedWhole();
};

void TestCurves::bezierStraightLine()
{
    // Points 0..100 in percent on both axes give the identity table: entry i holds i for all 256
    // entries.
    Qv_BezierLut lut(Points{{0, 0}, {100, 100}});
    const QVector<int> t = lut.table();
    QCOMPARE(t.size(), 256);
    for (int i = 0; i < 256; ++i)
        QCOMPARE(t.at(i), i);
    QVERIFY(std::fabs(lut.apply(0.5) - 0.499) < 0.002);
    // Clamped to 0..1.
    QCOMPARE(lut.apply(-1.0), lut.apply(0.0));
    QCOMPARE(lut.apply(2.0), lut.apply(1.0));
    // NaN is not clamped like the out-of-range inputs above; it comes back as NaN.
    QVERIFY(std::isnan(lut.apply(std::nan(""))));
}

void TestCurves::bezierMiddlePoint()
{
    Qv_BezierLut lut(Points{{0, 0}, {50, 80}, {100, 100}});
    // The middle point's value 204 sits at position 127.5.
    QVERIFY2(std::fabs(lut.apply(127.0 / 255) * 255 - 203.4) < 0.15, qPrintable(QString::number(lut.apply(127.0 / 255) * 255)));
    QVERIFY(std::fabs(lut.apply(128.0 / 255) * 255 - 204.5) < 0.15);
    const QVector<int> t = lut.table();
    // Even with a raised middle point the table never falls, and it still starts at 0 and ends at
    // 255.
    for (int i = 1; i < t.size(); ++i)
        QVERIFY(t.at(i) >= t.at(i - 1));
    QCOMPARE(t.first(), 0);
    QCOMPARE(t.last(), 255);
}

void TestCurves::bezierLeadingPart()
{
    // The first point sits above zero on both axes, so the part of the table before it is flat at
    // that point's level.
    Qv_BezierLut lut(Points{{10.7, 20.9}, {100, 100}});
    const QVector<int> t = lut.table();
    for (int i = 0; i <= 26; ++i) {
        QCOMPARE(lut.apply(i / 255.0) * 255, 51.0); // the whole percentage 20 times 2.55
        QCOMPARE(t.at(i), 51);
    }
    // One step past the flat part the curve has begun to rise, to about 53.4 against the flat 51.
    QVERIFY(std::fabs(lut.apply(27.0 / 255) * 255 - 53.4) < 0.2);
}

void TestCurves::bezierRampWithGamma()
{
    // Mode 1 with gamma 2.2 and 256 entries: the table holds round(255 * (i/255)^2.2), so entry
    // 128 is 255 * 0.50196^2.2 = 55.98, rounded to 56.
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
    // Gamma 2.0 at entry 128 gives 255 * 0.50196^2 = 64.25, so 64 with a margin of one.
    QVERIFY(std::abs(g.table().at(128) - 64) <= 1);
    QVERIFY(std::fabs(g.apply(0.5) - 0.499) < 0.002);
}

void TestCurves::bezierMaxTableValue()
{
    Qv_BezierLut lut(Points{{0, 0}, {100, 100}});
    // The largest table value scales only the integer table; apply() stays on the 0..1 scale, so
    // apply(1.0) is still 1.
    lut.setMaxTableValue(1023);
    const QVector<int> t = lut.table();
    QCOMPARE(t.size(), 256);
    QCOMPARE(t.last(), 1023);
    QVERIFY(std::fabs(lut.apply(1.0) - 1.0) < 1e-12);
    // Lengthening the table keeps the largest value at 1023 and leaves apply() close to the
    // straight line.
    lut.setTableLength(4096);
    QCOMPARE(lut.tableLength(), 4096);
    QCOMPARE(lut.table().size(), 4096);
    QCOMPARE(lut.table().last(), 1023);
    QVERIFY(std::fabs(lut.apply(0.25) - 0.25) < 0.002);

    // Built with 1024 alone, the filled table still ends at 1023.
    Qv_BezierLut ten(1024);
    ten.fill(Points{{0, 0}, {100, 100}});
    QCOMPARE(ten.table().last(), 1023);
}

void TestCurves::bezierWithoutTable()
{
    // With fewer than two points no table is built, and apply() gives 0 for any input.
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
    // A point at an existing x takes the old point's place rather than adding one, and the table
    // is rebuilt, which the rise at entry 128 shows.
    lut.addPoint(50, 60); // replaces
    QCOMPARE(lut.size(), 3);
    QCOMPARE(lut.y(1), 60.0);
    QVERIFY(lut.table().at(128) > before.at(128)); // recomputed after the change
    // Removing an x that has no point leaves the set unchanged.
    lut.removePoint(42);
    QCOMPARE(lut.size(), 3);
    lut.removePoint(50);
    QCOMPARE(lut.size(), 2);
    QCOMPARE(lut.x(1), 100.0);
    // Indexes past the end or below zero read as 0 rather than failing.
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
        // Whatever the points, the table keeps its 256 entries and every entry stays within
        // 0..255.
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
    // A copy keeps its own table: changing the original afterwards must not reach the copy, and
    // assigning again brings the two back in line.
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
    // Negative n is treated like 0 and gives 1.
    QTest::newRow("0") << 0 << 1;
    QTest::newRow("-3") << -3 << 1;
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("5") << 5 << 120;
    // 12! = 479001600 is the largest factorial under 2147483647; 13! = 6227020800 does not fit an
    // int, so 13 and above give 0.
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
        // The fixed four-point form and the general form must agree to 1e-12 at every t tried.
        Qv_BezierLut::BezFunc4(t, x4, y4, &ax, &ay);
        Qv_BezierLut::BezFunc(4, t, x4, y4, &bx, &by);
        QVERIFY(std::fabs(ax - bx) < 1e-12 && std::fabs(ay - by) < 1e-12);
    }
    double mx, my;
    // At t = 0.5 the four weights are 1/8, 3/8, 3/8, 1/8, so x = (0 + 3 + 9 + 4)/8 = 2 and y = (0
    // + 6 + 6 + 0)/8 = 1.5.
    Qv_BezierLut::BezFunc4(0.5, x4, y4, &mx, &my);
    QCOMPARE(mx, 2.0);
    QCOMPARE(my, 1.5);

    // Many control points (far more than 13): evenly spaced x along a line gives x(t) = (n-1) t,
    // and nothing overflows.
    for (int n : {13, 14, 30, 200, 2000}) {
        // Every y is 7, so the result must be 7 at any t; x = 0, 1, ..., n-1 must give (n-1) t.
        // Both hold only if the weights are computed without the factorial that overflows past 12.
        std::vector<double> xs(n), ys(n, 7.0);
        for (int i = 0; i < n; ++i)
            xs[i] = i;
        for (double t : {0.0, 0.3, 0.5, 1.0}) {
            double ox, oy;
            Qv_BezierLut::BezFunc(n, t, xs.data(), ys.data(), &ox, &oy);
            // The tolerance grows with n, since x itself reaches n - 1.
            QVERIFY2(std::fabs(ox - (n - 1) * t) < 1e-9 * n, qPrintable(QStringLiteral("n %1 t %2: %3").arg(n).arg(t).arg(ox)));
            QVERIFY(std::fabs(oy - 7.0) < 1e-9);
        }
    }
    double ox = 5, oy = 5;
    // With no control points and null arrays, both outputs are set to 0, replacing the 5 they
    // held.
    Qv_BezierLut::BezFunc(0, 0.5, nullptr, nullptr, &ox, &oy);
    QCOMPARE(ox, 0.0);
    QCOMPARE(oy, 0.0);
}

void TestCurves::bezierConcurrentApply()
{
    const Points p{{0, 0}, {30, 45}, {70, 60}, {100, 100}};
    Qv_BezierLut reference(p);
    // The reference is used from one thread only, so its expected values are computed without any
    // race.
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
        // Each thread spins on go so that all 24 call apply() at about the same moment, racing to
        // use the tables that are not built yet.
        for (int t = 0; t < 24; ++t) {
            threads.emplace_back([&, t] {
                while (!go.load())
                    std::this_thread::yield();
                for (int i = 0; i <= 1000; ++i) {
                    // Offsetting the start by 41 per thread, modulo 1001, makes the threads read
                    // different positions at the same time.
                    const int k = (i + 41 * t) % 1001;
                    // The comparison is exact: any value taken from a half-built table counts as
                    // wrong.
                    if (lut.apply(k / 1000.0) != expected[k])
                        ++wrong;
                }
                // After the race the table must have its full length and the points must be
                // unchanged.
                if (lut.table().size() != 4096 || lut.x(3) != 100.0)
                    ++wrong;
            });
        }
        // Setting go only after all threads exist is what makes them start together.
        go = true;
        for (auto& th : threads)
            th.join();
        QCOMPARE(wrong.load(), 0);
    }
}

void TestCurves::splineStraightLine()
{
    Qv_Spline1 s(Points{{0, 0}, {1, 1}});
    // The second argument of apply() multiplies the result: 0.3 with 2 gives 0.6.
    QCOMPARE(s.apply(0.25, 1), 0.25);
    // Past the last point the straight line goes on, so 2 maps to 2 rather than being clamped.
    QCOMPARE(s.apply(2, 1), 2.0); // extrapolated
    QVERIFY(std::fabs(s.apply(0.3, 2) - 0.6) < 1e-6);
    QCOMPARE(s.x(1), 1.0);
    // An index past the end reads as 0.
    QCOMPARE(s.y(5), 0.0);
}

void TestCurves::splineNaturalAndClamped()
{
    Qv_Spline1 s(Points{{0, 0}, {0.5, 0.25}, {1, 1}});
    QCOMPARE(s.apply(0.5, 1), 0.25);
    // With both end second derivatives zero, the middle one is 3, so the value at 0.25 is 3 *
    // 0.25^3 / 3 + (0.5 - 0.25) * 0.25 = 0.015625 + 0.0625 = 0.078125.
    QVERIFY(std::fabs(s.apply(0.25, 1) - 0.078125) < 1e-7);
    QVERIFY(std::fabs(s.apply(0.25, 4) - 4 * 0.078125) < 4e-7);

    s.init(false); // zero slope at both ends
    // One-sided differences over 1e-3 estimate the slope at each end; below 0.01 counts as zero.
    const double d0 = (s.apply(1e-3, 1) - s.apply(0, 1)) / 1e-3;
    const double d1 = (s.apply(1, 1) - s.apply(1 - 1e-3, 1)) / 1e-3;
    QVERIFY2(std::fabs(d0) < 0.01, qPrintable(QString::number(d0)));
    QVERIFY2(std::fabs(d1) < 0.01, qPrintable(QString::number(d1)));
    QCOMPARE(s.apply(0.5, 1), 0.25); // still through the points
    // A change brings back the natural ends.
    s.addPoint(0.75, 0.5625);
    // After addPoint the start slope is well above zero again, so the clamped ends from
    // init(false) are lost once the points change.
    QVERIFY(std::fabs((s.apply(1e-3, 1) - s.apply(0, 1)) / 1e-3) > 0.05);
}

void TestCurves::splineSaturatedInterval()
{
    Qv_Spline1 s(Points{{0, 0.2}, {0.5, 1}, {1, 1}});
    // From 0.5 to 1 both points sit at 1, and the result is exactly the multiplier with no
    // overshoot above it.
    for (double x : {0.5, 0.6, 0.75, 0.99, 1.0})
        QCOMPARE(s.apply(x, 3.0), 3.0);
    QVERIFY(s.apply(0.25, 1) < 1.0);
}

void TestCurves::splineFewPoints()
{
    Qv_Spline1 none;
    // Without points apply() returns x itself, and the multiplier 5 is not applied.
    QCOMPARE(none.apply(0.7, 5), 0.7);
    QCOMPARE(none.x(0), 0.0);
    Qv_Spline1 one;
    one.addPoint(0.5, 0.3);
    // With one point apply() returns that point's y for any x, again without the multiplier.
    QCOMPARE(one.apply(0.9, 2), 0.3);
    QCOMPARE(one.y(0), 0.0); // nothing built for one point
    Qv_Spline1 two(Points{{0, 0}, {1, 1}});
    // Removing an x that has no point leaves both points in place.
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
    // Inverting swaps the axes, so the middle point (0.5, 0.25) becomes (0.25, 0.5).
    const Qv_Spline1 inv = s.inverted();
    QCOMPARE(inv.size(), 3);
    QCOMPARE(inv.x(1), 0.25);
    QCOMPARE(inv.y(1), 0.5);
    // Both points share y = 1, so after the swap they share x = 1 and only one point remains.
    const Qv_Spline1 flat = Qv_Spline1(Points{{0, 1}, {1, 1}}).inverted();
    QCOMPARE(flat.size(), 1);
    QCOMPARE(flat.apply(0.2, 1), 1.0); // its one point (1, 1)
    // The copy is separate: a later change to the original does not move its curve.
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
                    // Same scheme as the Bezier race, with a start offset of 37 per thread.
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

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as an empty array, which the byte comparisons then see as
    // a mismatch.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // True only when the file opened and every byte was written.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

void TestCurves::curveSetChannels_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("channels");
    QTest::addColumn<bool>("multi");

    // Without the token each letter of the type is one channel, so rgb has 3 and an empty type has
    // 0.
    QTest::newRow("rgb") << "rgb" << 3 << false;
    QTest::newRow("four letters") << "cmyk" << 4 << false;
    QTest::newRow("empty") << "" << 0 << false;
    // The multiChannel token is matched regardless of case, and the number after it is the count;
    // anything that is not a positive number gives 0.
    QTest::newRow("token and 6") << "multiChannel6" << 6 << true;
    QTest::newRow("token in capitals") << "MULTICHANNEL3" << 3 << true;
    QTest::newRow("token and a letter") << "multiChannelx" << 0 << true;
    QTest::newRow("token alone") << "multiChannel" << 0 << true;
    QTest::newRow("negative count") << "multiChannel-2" << 0 << true;
    // A count from a file is bounded before anything is allocated for it.
    QTest::newRow("absurd count") << "multiChannel999999999" << 0 << true;
    QTest::newRow("count beyond int") << "multiChannel99999999999999" << 0 << true;
    // 256 letters still give one channel each, but a million give 0.
    QTest::newRow("one letter a channel, up to 256") << QString(256, QLatin1Char('c')) << 256 << false;
    QTest::newRow("a word of a million letters") << QString(1000000, QLatin1Char('c')) << 0 << false;
}

void TestCurves::curveSetChannels()
{
    QFETCH(QString, type);
    QFETCH(int, channels);
    QFETCH(bool, multi);

    QCOMPARE(Qv_ColorCurve::channels(type), channels);
    QCOMPARE(Qv_ColorCurve::isMultiChannel(type), multi);
    Qv_ColorCurve c;
    // setType keeps the type string as given even when it yields no channels, and every channel it
    // makes starts empty.
    c.setType(type);
    QCOMPARE(c.type(), type);
    QCOMPARE(c.channels(), channels);
    for (int i = 0; i < channels; ++i)
        QVERIFY(c.isEmpty(i));
}

void TestCurves::curveSetEditing()
{
    Qv_ColorCurve c;
    // A new set is rgb with three empty channels.
    QCOMPARE(c.type(), QStringLiteral("rgb"));
    QCOMPARE(c.channels(), 3);
    QVERIFY(c.isEmpty());

    c.addPoint(0.5, 0.6, 1);
    c.addPoint(0.5, 0.7, 1); // same x: replaces
    c.addPoint(0.0, 0.0, 1);
    // A NaN x is ignored, so only two points remain on channel 1.
    c.addPoint(std::nan(""), 0.3, 1); // no place on the curve
    QCOMPARE(c.size(1), 2);
    QVERIFY(!c.isEmpty());
    QVERIFY(c.isEmpty(0));
    QCOMPARE(c.toSpline1(1).y(1), 0.7);
    c.removePoint(0.25, 1); // no such point
    QCOMPARE(c.size(1), 2);
    c.removePoint(0.0, 1);
    QCOMPARE(c.size(1), 1);

    // Absent channels: nothing happens, nothing is found.
    for (int ch : {-1, 3, 1000}) {
        c.addPoint(0.1, 0.1, ch);
        c.setRanges(1, 2, 3, 4, ch);
        c.removePoint(0.5, ch);
        c.transpose(ch);
        c.clear(ch);
        QVERIFY(c.isEmpty(ch));
        QCOMPARE(c.size(ch), 0);
        QVERIFY(c.isMonotonicallyInc(ch));
        QVERIFY(c.toBezierLut(ch).isEmpty());
        QVERIFY(c.toSpline1(ch).isEmpty());
    }
    QCOMPARE(c.size(1), 1);

    // The same type keeps the curves; another type starts afresh.
    c.setType(QStringLiteral("rgb"));
    QCOMPARE(c.size(1), 1);
    c.setType(QStringLiteral("cmyk"));
    QCOMPARE(c.channels(), 4);
    QVERIFY(c.isEmpty());

    c.addPoint(1, 1, 3);
    c.setRanges(0, 1, 0, 255, 3);
    c.clear(3);
    QVERIFY(c.isEmpty(3));
    // clear() with no channel removes the type too, leaving no channels.
    c.clear();
    QCOMPARE(c.type(), QString());
    QCOMPARE(c.channels(), 0);
}

void TestCurves::curveSetMonotonic_data()
{
    QTest::addColumn<Points>("points");
    QTest::addColumn<bool>("increasing");

    // A flat part still counts as increasing; only a real fall, like the dip from 0.6 to 0.5,
    // fails.
    QTest::newRow("rising") << Points{{0, 0}, {1, 1}} << true;
    QTest::newRow("falling") << Points{{0, 1}, {1, 0}} << false;
    QTest::newRow("flat part") << Points{{0, 0}, {0.5, 0.5}, {1, 0.5}} << true;
    QTest::newRow("dip in the middle") << Points{{0, 0}, {0.4, 0.6}, {0.6, 0.5}, {1, 1}} << false;
    // One point and no points both count as increasing.
    QTest::newRow("one point") << Points{{0.3, 0.9}} << true;
    QTest::newRow("no points") << Points{} << true;
}

void TestCurves::curveSetMonotonic()
{
    QFETCH(Points, points);
    QFETCH(bool, increasing);

    // Channel 2 is filled while channels 0 and 1 stay empty, so the whole-set check matches
    // channel 2's answer.
    Qv_ColorCurve c;
    for (auto it = points.constBegin(); it != points.constEnd(); ++it)
        c.addPoint(it.key(), it.value(), 2);
    QCOMPARE(c.isMonotonicallyInc(2), increasing);
    QCOMPARE(c.isMonotonicallyInc(), increasing);
    c.addPoint(0, 1, 0);
    c.addPoint(1, 0, 0); // a falling channel spoils the whole set
    QVERIFY(!c.isMonotonicallyInc());
}

void TestCurves::curveSetTranspose()
{
    Qv_ColorCurve c;
    // Channel 0 covers 0..1 on x and 0..255 on y, so transposing must swap both the points and the
    // ranges.
    c.setRanges(0, 1, 0, 255, 0);
    c.addPoint(0, 0, 0);
    c.addPoint(1, 255, 0);
    // Two points of equal y: the one with the larger x survives.
    c.addPoint(0.2, 7, 1);
    c.addPoint(0.6, 7, 1);
    c.addPoint(0.9, 9, 1);
    c.transpose();

    // (1, 255) becomes (255, 1) after the swap.
    const Qv_Spline1 s0 = c.toSpline1(0);
    QCOMPARE(s0.size(), 2);
    QCOMPARE(s0.x(1), 255.0);
    QCOMPARE(s0.y(1), 1.0);
    // (0.2, 7) and (0.6, 7) both land on x = 7, and the one from 0.6 is kept; together with (9,
    // 0.9) that leaves two points.
    QCOMPARE(c.size(1), 2);
    QCOMPARE(c.toSpline1(1).x(0), 7.0);
    QCOMPARE(c.toSpline1(1).y(0), 0.6);

    // The ranges change places.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.curv"));
    QVERIFY(c.save(path));
    const QByteArray doc = readAll(path);
    QVERIFY(doc.contains("<xMax>255</xMax>"));
    QVERIFY(doc.contains("<yMax>1</yMax>"));
}

void TestCurves::curveSetLookups()
{
    Qv_ColorCurve c;
    c.addPoint(0, 0, 0);
    c.addPoint(1, 1, 0);
    const QVector<int> t = c.toBezierLut(0).table();
    QCOMPARE(t.size(), 256);
    for (int i = 0; i < 256; ++i)
        QCOMPARE(t.at(i), i);
    QCOMPARE(c.toBezierLut(0).x(1), 100.0);

    c.addPoint(0.5, 0.8, 1);
    c.addPoint(0, 0, 1);
    c.addPoint(1, 1, 1);
    const Qv_Spline1 s = c.toSpline1(1);
    QCOMPARE(s.size(), 3);
    QVERIFY(std::fabs(s.apply(0.5, 1) - 0.8) < 1e-12);
}

void TestCurves::curveFileLayout()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("default.curv"));

    // Without points only the type is written, and it reads back as three empty channels.
    Qv_ColorCurve empty;
    QVERIFY(empty.save(path));
    const QByteArray bare = readAll(path);
    QVERIFY(bare.contains("<Qv_ColorCurve>"));
    QVERIFY(bare.contains("<curveType>rgb</curveType>"));
    QVERIFY2(!bare.contains("<rCurve>") && !bare.contains("curveMode"), bare.constData());
    Qv_ColorCurve back(path);
    QCOMPARE(back.type(), QStringLiteral("rgb"));
    QCOMPARE(back.channels(), 3);
    QVERIFY(back.isEmpty());

    Qv_ColorCurve c;
    c.addPoint(0, 0, 0);
    c.addPoint(0.5, 0.6, 0);
    c.addPoint(1, 1, 0);
    c.setRanges(0, 1, 0, 100, 0);
    QVERIFY(c.save(path));
    const QByteArray doc = readAll(path);
    // The table is written as one point a line, x and y in padded columns, indented inside the
    // group.
    const QByteArray table = "<table>\n"
                             "            0                         0\n"
                             "            0.5                       0.6\n"
                             "            1                         1\n"
                             "        </table>";
    QVERIFY2(doc.contains(table), doc.constData());
    QVERIFY(doc.contains("<rCurve>"));
    QVERIFY(doc.contains("<curveMode>table</curveMode>"));
    QVERIFY(doc.contains("<numTablePoints>3</numTablePoints>"));
    QVERIFY(doc.contains("<yMax>100</yMax>"));
    // Channel 1 has no points, so no group is written for it.
    QVERIFY(!doc.contains("gCurve"));

    // A long table comes back whole.
    Qv_ColorCurve ramp;
    // 4097 points check that a long table is not cut short when saved and loaded.
    for (int i = 0; i <= 4096; ++i)
        ramp.addPoint(i / 4096.0, std::pow(i / 4096.0, 2.2), 1);
    QVERIFY(ramp.save(path));
    QCOMPARE(Qv_ColorCurve(path).size(1), 4097);
}

void TestCurves::curveFileRoundTrip_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("channel");
    QTest::addColumn<QByteArray>("group");

    // Each channel's group is named after its letter in the type, so blue in rgb is bCurve and
    // black in cmyk is kCurve.
    QTest::newRow("rgb, blue") << "rgb" << 2 << QByteArray("<bCurve>");
    QTest::newRow("cmyk, black") << "cmyk" << 3 << QByteArray("<kCurve>");
    // Groups named after the channel index, stored under a name the format can carry.
    QTest::newRow("multi-channel, third") << "multiChannel3" << 2 << QByteArray("<_2Curve>");
    // XML names cannot start with a digit, so the digit channel name is prefixed with an
    // underscore: channel 0 of "123" is saved as _1Curve.
    QTest::newRow("digits as channel letters") << "123" << 0 << QByteArray("<_1Curve>");
}

void TestCurves::curveFileRoundTrip()
{
    QFETCH(QString, type);
    QFETCH(int, channel);
    QFETCH(QByteArray, group);

    Qv_ColorCurve c;
    c.setType(type);
    // The points cover thirds, a negative y, and values as small as 1e-20 and 2e-300, checking
    // that full precision survives the text form.
    const Points points{{0, 0}, {1.0 / 3, 0.123456789012345}, {0.5, -0.25}, {1e-20, 2e-300}, {1, 1}};
    for (auto it = points.constBegin(); it != points.constEnd(); ++it)
        c.addPoint(it.key(), it.value(), channel);
    c.setRanges(-1.5, 2.25, 0.1, 1e6, channel);
    // A point on a second channel makes the file hold two groups, and the other channel must come
    // back with its one point.
    c.addPoint(0.5, 0.5, 0 == channel ? 1 : 0);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("set.curv"));
    QVERIFY(c.save(path));
    QVERIFY(readAll(path).contains(group));
    Qv_ColorCurve back(path);
    QCOMPARE(back.type(), type);
    QCOMPARE(back.channels(), c.channels());
    QCOMPARE(back.size(channel), points.size());
    const Qv_Spline1 s = back.toSpline1(channel);
    int i = 0;
    for (auto it = points.constBegin(); it != points.constEnd(); ++it, ++i) {
        // 15 significant digits.
        QVERIFY(std::fabs(s.x(i) - it.key()) <= 1e-14 * std::fabs(it.key()));
        QVERIFY(std::fabs(s.y(i) - it.value()) <= 1e-14 * std::fabs(it.value()));
    }
    QCOMPARE(back.size(0 == channel ? 1 : 0), 1);

    // Saved again, the file is the same.
    const QString again = dir.filePath(QStringLiteral("again.curv"));
    QVERIFY(back.save(again));
    QCOMPARE(readAll(again), readAll(path));
}

void TestCurves::curveFileHandMade_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<QByteArray>("count");
    QTest::addColumn<Points>("expected");

    // Each row wraps its table text in an otherwise fixed document that holds a non-numeric xMax.
    const QByteArray two = "\n0 0\n1 1\n";
    QTest::newRow("as written") << two << QByteArray("table") << QByteArray("2") << Points{{0, 0}, {1, 1}};
    // The count is compared with the points read, and on any mismatch the channel is left empty.
    QTest::newRow("count says 3, two lines") << two << QByteArray("table") << QByteArray("3") << Points{};
    QTest::newRow("count missing") << two << QByteArray("table") << QByteArray() << Points{};
    // The mode is matched with its case, so "Table" is not read as a table.
    QTest::newRow("mode with a capital") << two << QByteArray("Table") << QByteArray("2") << Points{};
    // Lines that are not exactly two numbers are skipped, so the two good lines match the count of
    // 2.
    QTest::newRow("word and three numbers ignored")
        << QByteArray("\n0 0\n0.5 half\n0.1 0.2 0.3\n1 1\n") << QByteArray("table") << QByteArray("2")
        << Points{{0, 0}, {1, 1}};
    QTest::newRow("tab and leading spaces") << QByteArray("\n  0.25\t0.5\n1 1\n") << QByteArray("table")
                                            << QByteArray("2") << Points{{0.25, 0.5}, {1, 1}};
    // Three lines give two points once the repeated x replaces the earlier one, so the count of 2
    // matches.
    QTest::newRow("repeated x replaces") << QByteArray("\n0.5 0.1\n0.5 0.2\n1 1\n") << QByteArray("table")
                                         << QByteArray("2") << Points{{0.5, 0.2}, {1, 1}};
    QTest::newRow("decimal comma is no number") << QByteArray("\n0,5 0,6\n0 0\n1 1\n") << QByteArray("table")
                                                << QByteArray("2") << Points{{0, 0}, {1, 1}};
    QTest::newRow("not a number as x") << QByteArray("\nnan 0.5\n0 0\n1 1\n") << QByteArray("table")
                                       << QByteArray("2") << Points{{0, 0}, {1, 1}};
}

void TestCurves::curveFileHandMade()
{
    QFETCH(QByteArray, table);
    QFETCH(QByteArray, mode);
    QFETCH(QByteArray, count);
    QFETCH(Points, expected);

    QByteArray doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Qv_ColorCurve>\n<curveType>rgb</curveType>\n"
                     "<gCurve>\n<curveMode>" + mode + "</curveMode>\n<table>" + table + "</table>\n"
                     "<tableParameters><xMin>0.5</xMin><xMax>oops</xMax>";
    if (!count.isEmpty())
        doc += "<numTablePoints>" + count + "</numTablePoints>";
    doc += "</tableParameters>\n</gCurve>\n</Qv_ColorCurve>\n";

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hand.curv"));
    QVERIFY(writeAll(path, doc));
    Qv_ColorCurve c(path);
    QCOMPARE(c.type(), QStringLiteral("rgb"));
    QCOMPARE(c.channels(), 3);
    QCOMPARE(c.size(1), expected.size());
    const Qv_Spline1 s = c.toSpline1(1);
    int i = 0;
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it, ++i) {
        QCOMPARE(s.x(i), it.key());
        QCOMPARE(s.y(i), it.value());
    }
    // Only the green group is in the document, so red and blue stay empty.
    QVERIFY(c.isEmpty(0) && c.isEmpty(2));

    // The ranges come back as far as they are numbers: xMin 0.5, xMax not a number (0).
    if (!expected.isEmpty()) {
        const QString again = dir.filePath(QStringLiteral("again.curv"));
        QVERIFY(c.save(again));
        const QByteArray out = readAll(again);
        QVERIFY(out.contains("<xMin>0.5</xMin>"));
        QVERIFY(out.contains("<xMax>0</xMax>"));
    }
}

void TestCurves::curveFileReplacedWhole()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("set.curv"));

    Qv_ColorCurve cmyk;
    cmyk.setType(QStringLiteral("cmyk"));
    cmyk.addPoint(0, 0, 3);
    cmyk.addPoint(1, 1, 3);
    // The cmyk set writes a kCurve group, so its absence later shows that the file was replaced.
    QVERIFY(cmyk.save(path));
    QVERIFY(readAll(path).contains("kCurve"));

    // A new save leaves nothing of the old file behind.
    Qv_ColorCurve rgb;
    rgb.addPoint(0, 0.1, 0);
    QVERIFY(rgb.save(path));
    const QByteArray now = readAll(path);
    QVERIFY(!now.contains("kCurve"));
    QVERIFY(!now.contains("cmyk"));

    // A set the format cannot carry is refused and the old file stays as it was.
    Qv_ColorCurve odd;
    // A type holding XML markup characters cannot be saved, and save() returns false without
    // touching the existing file.
    odd.setType(QStringLiteral("<&"));
    odd.addPoint(0, 0, 0);
    QVERIFY(!odd.save(path));
    QCOMPARE(readAll(path), now);
    // A folder that does not exist.
    QVERIFY(!rgb.save(dir.filePath(QStringLiteral("missing/set.curv"))));

    // A missing file gives an empty set without a type.
    Qv_ColorCurve none(dir.filePath(QStringLiteral("nothing.curv")));
    QCOMPARE(none.type(), QString());
    QCOMPARE(none.channels(), 0);
    // So does a file that is no XML.
    const QString junk = dir.filePath(QStringLiteral("junk.curv"));
    // The document breaks off inside rCurve, so parsing fails and no channel is kept, even though
    // the type was seen.
    QVERIFY(writeAll(junk, "<Qv_ColorCurve><curveType>rgb</curveType><rCurve>"));
    Qv_ColorCurve broken(junk);
    QCOMPARE(broken.channels(), 0);
    // A file asking for a huge number of channels gets none.
    QVERIFY(writeAll(junk, "<Qv_ColorCurve><curveType>multiChannel2000000000</curveType></Qv_ColorCurve>"));
    Qv_ColorCurve huge(junk);
    QCOMPARE(huge.channels(), 0);
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestCurves)
#include "tst_curves.moc"
