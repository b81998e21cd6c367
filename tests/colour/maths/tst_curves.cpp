/*
 * Runs Qt Test slots over the Curves class: building tables of a given length, the status codes it
 * reports, the default diagonal, power ramps, control points of several curve types,
 * interpolation, copying, inversion, flipping and disposal. Tests read and sometimes write the
 * public fields directly, chiefly tableF (float entries), table16 (16-bit entries), ctrlX/ctrlY,
 * ctrlCount, power and outMax. The checks show that mControls recomputes both tables itself: most
 * tests read them straight after it, and a few call mCompute(true) afterwards as well. Each status
 * out-parameter starts at 1 before the call that fills it.
 */
#include "colour/maths/curves/Curves.h"
#include "colour/maths/records/MeasurementStatus.h"

#include <QtTest>

#include <climits>
#include <cmath>
#include <memory>
#include <type_traits>

#if defined(__SANITIZE_ADDRESS__)
// Lets an impossible allocation come back as null, so the out-of-memory path can be tested.
extern "C" const char* __asan_default_options()
{
    // AddressSanitizer reads this string at start-up as its default options; with it, the huge
    // requests in allocationFailure come back as null instead of ending the process.
    return "allocator_may_return_null=1";
}
#endif

// Checked at compile time, so adding a copy constructor or copy assignment to Curves breaks this
// build; copying goes through mCopy, which copyInto exercises.
static_assert(!std::is_copy_constructible_v<Curves> && !std::is_copy_assignable_v<Curves>,
              "a curve owns its tables; copies are explicit");

namespace {

// Returns null for any status other than kStatusOk, so a caller that checks the pointer fails on a
// refused curve instead of reading its tables.
std::unique_ptr<Curves> makeCurve(short type, float power, long n)
{
    // Preset so the comparison below never reads an uninitialised value.
    short err = 1;
    auto c = std::make_unique<Curves>(type, power, n, &err);
    if (err != kStatusOk)
        return nullptr;
    return c;
}

} // namespace

class TestCurves : public QObject
{
    Q_OBJECT
private slots:
    void construction_data()
    {
        // Each row pairs a length with the status all three curve types must report; a length of
        // zero or below is refused with kStatusCurveLength.
        QTest::addColumn<long>("n");
        QTest::addColumn<short>("err");
        QTest::newRow("one entry") << 1L << kStatusOk;
        QTest::newRow("256") << 256L << kStatusOk;
        QTest::newRow("zero") << 0L << kStatusCurveLength;
        QTest::newRow("negative") << -5L << kStatusCurveLength;
    }
    void construction()
    {
        QFETCH(long, n);
        QFETCH(short, err);
        // The same length must give the same status whatever the type, with power 2.0 for each.
        for (short type : {short(0), short(1), short(2)}) {
            short status = 1;
            Curves c(type, 2.0f, n, &status);
            QCOMPARE(status, err);
            // Both tables exist exactly when the status is ok; a refused length leaves both null.
            QCOMPARE(c.tableF != nullptr, err == kStatusOk);
            QCOMPARE(c.table16 != nullptr, err == kStatusOk);
            if (err == kStatusOk) {
                // Without an explicit maximum, outMax is the last index: 255 for 256 entries, 0
                // for one entry.
                QCOMPARE(c.outMax, float(n - 1));
                QVERIFY(std::isfinite(c.tableF[0]));
            } else {
                // A refused curve has no table, and mInterpolate answers 0 for it.
                QCOMPARE(c.mInterpolate(0.5f), 0.0f);
            }
        }
        short status = 1;
        // The five-argument form takes the output maximum explicitly, and outMax keeps it (4095)
        // even when the length is refused.
        Curves withOut(1, 1.0f, n, 4095, &status);
        QCOMPARE(status, err);
        QCOMPARE(withOut.outMax, 4095.0f);
    }

    void allocationFailure()
    {
#if !defined(__SANITIZE_ADDRESS__)
        QSKIP("needs the sanitizer allocator, which refuses impossible sizes deterministically");
#endif
        short err = 1;
        // 2^45 entries: the sanitizer's allocator refuses this, which must surface as
        // kStatusOutOfMemory with both tables left null.
        Curves huge(1L << 45, &err);
        QCOMPARE(err, kStatusOutOfMemory);
        QVERIFY(!huge.tableF && !huge.table16);
        // The largest possible length is reported as out of memory too, not as a length error.
        Curves absurd(LONG_MAX, &err);
        QCOMPARE(err, kStatusOutOfMemory);
    }

    // The default curve is the diagonal: every entry within half a step of its index, so the
    // 16-bit table is the identity. (The last point of 256 entries once landed on entry 254 and
    // gave that entry 255.)
    void defaultCurveIsTheDiagonal_data()
    {
        QTest::addColumn<long>("n");
        QTest::newRow("256") << 256L;
        QTest::newRow("4096") << 4096L;
        QTest::newRow("2") << 2L;
        QTest::newRow("1000") << 1000L;
    }
    void defaultCurveIsTheDiagonal()
    {
        QFETCH(long, n);
        short err = 1;
        // The two-argument constructor gives the default curve: five control points and a power of
        // -1.
        Curves c(n, &err);
        QCOMPARE(err, kStatusOk);
        QCOMPARE(c.ctrlCount, short(5));
        QCOMPARE(c.power, -1.0f);
        for (long i = 0; i < n; ++i) {
            QVERIFY2(std::fabs(c.tableF[i] - float(i)) < 0.5f,
                     qPrintable(QStringLiteral("entry %1 is %2").arg(i).arg(double(c.tableF[i]), 0, 'f', 4)));
            // The 16-bit entry must equal its index exactly, e.g. entry 1000 of 4096 is 1000.
            QCOMPARE(long(c.table16[i]), i);
        }
        // Both ends are exact, not merely within half a step.
        QCOMPARE(c.tableF[n - 1], float(n - 1));
        QCOMPARE(c.tableF[0], 0.0f);
    }

    // A control point at the end of the range lands on the last entry for every length a table
    // may have: x * (n - 1) / 100 is whole there, and no rounding may make it one less. One point
    // fills the table up to its place, which shows where it landed at the cost of one pass (the
    // table is made as a ramp, which costs one more, rather than with the default curve). All
    // lengths up to 4,097 are tried, and beyond them those where (n - 1) / 100 * 100 falls short
    // of n - 1 (the arithmetic that once put the point an entry early): all 4,299 of them in an
    // optimised build, every eighth under the sanitizers, where the 150 million entries they
    // make would take minutes.
    void endPointLandsOnTheLastEntry()
    {
#if defined(__SANITIZE_ADDRESS__)
        // Under the sanitizers only every eighth of the lengths above 4,097 is run; 1 runs them
        // all.
        constexpr int kEvery = 8;
#else
        constexpr int kEvery = 1;
#endif
        const float x[] = {100.0f}, y[] = {100.0f};
        int tried = 0;
        int missedBefore = 0;
        for (long n = 2; n <= 65536; ++n) {
            const double last = double(n - 1);
            // Whether dividing the last index by 100 and multiplying back in double arithmetic
            // comes out below it.
            const bool missed = last / 100.0 * 100.0 < last;
            // Lengths up to 4,097 always run and do not touch the counter. Above them, lengths
            // that are not missed are skipped, and missedBefore counts only missed lengths; with
            // kEvery 8, counts 0, 8, 16, ... run, so the first, ninth, seventeenth missed length
            // do.
            if (n > 4097 && (!missed || missedBefore++ % kEvery != 0))
                continue;
            short err = 1;
            // Type 1 with power -1 builds the tables as a plain ramp, entry i holding i.
            Curves c(1, -1.0f, n, &err);
            QCOMPARE(err, kStatusOk);
            // The type is changed only after construction, so mControls applies the point the
            // type-0 way, filling up to it, while the ramp stays in place beforehand.
            c.curveType = 0;
            QCOMPARE(c.mControls(x, y, 1), kStatusOk);
            // Type 0 leaves entries past the point at 0 (see singlePointFillsUpToIt), so a last
            // entry equal to n - 1 shows the point reached it; entry n - 2, which the ramp left at
            // n - 2, must also hold n - 1, showing the fill covered it.
            if (c.tableF[n - 1] != float(n - 1) || c.table16[n - 1] != n - 1 ||
                c.tableF[n - 2] != float(n - 1))
                QFAIL(qPrintable(
                    QStringLiteral("a point at x 100 of %1 entries: entry %2 is %3 (%4), entry %5 is %6")
                        .arg(n)
                        .arg(n - 1)
                        .arg(double(c.tableF[n - 1]))
                        .arg(c.table16[n - 1])
                        .arg(n - 2)
                        .arg(double(c.tableF[n - 2]))));
            ++tried;
        }
        // The 4,096 lengths to 4,097 (287 of them missed before) and the other 4,299 of the
        // 4,586 lengths of 2..65,536 that the old arithmetic missed.
        QCOMPARE(missedBefore, 4299);
        // Under the sanitizers that is 4096 + (4299 + 7) / 8 = 4096 + 538 lengths.
        QCOMPARE(tried, 4096 + (4299 + kEvery - 1) / kEvery);
    }

    void powerRamp()
    {
        // Type 1 with power 2.2 over 4096 entries: entry i is (i / 4095)^2.2 * 4095, so entry 2048
        // is roughly 891 and entry 4095 is 4095.
        auto c = makeCurve(1, 2.2f, 4096);
        QVERIFY(c);
        for (int i : {0, 1, 100, 2048, 4000, 4095}) {
            const double expect = std::pow(i / 4095.0, 2.2) * 4095.0;
            // Relative tolerance of 1e-3 for entries above 1, absolute 1e-3 for the small ones
            // near 0.
            QVERIFY2(std::fabs(c->tableF[i] - expect) <= 1e-3 * std::max(1.0, expect),
                     qPrintable(QString::number(i)));
            // The 16-bit entry is the float entry rounded to nearest.
            QCOMPARE(int(c->table16[i]), int(std::lround(expect)));
        }
    }

    // The power follows the control points for every type but 0; -1 (or any negative) is none.
    void powerAfterControlPoints_data()
    {
        // Rows give the type and power at construction, whether the table must differ from a plain
        // type-0 curve, and the power the curve holds afterwards. A power of 1, a negative power
        // and type 0 leave the table unchanged.
        QTest::addColumn<short>("type");
        QTest::addColumn<float>("power");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<float>("powerAfter");
        QTest::newRow("type 0 drops its power") << short(0) << 2.2f << false << -1.0f;
        QTest::newRow("type 2, no power") << short(2) << -1.0f << false << -1.0f;
        QTest::newRow("type 2, negative power") << short(2) << -2.2f << false << -2.2f;
        QTest::newRow("type 2, power 1") << short(2) << 1.0f << false << 1.0f;
        QTest::newRow("type 2, power 2.2") << short(2) << 2.2f << true << 2.2f;
        QTest::newRow("type 7, power 0.5") << short(7) << 0.5f << true << 0.5f;
    }
    void powerAfterControlPoints()
    {
        QFETCH(short, type);
        QFETCH(float, power);
        QFETCH(bool, changed);
        QFETCH(float, powerAfter);
        // Reference table: type 0, no power, same length.
        auto plain = makeCurve(0, -1.0f, 1024);
        auto c = makeCurve(type, power, 1024);
        QVERIFY(plain && c);
        QCOMPARE(c->power, powerAfter);
        bool differs = false;
        for (int i = 0; i < 1024; ++i) {
            // Every entry stays within 0 to n - 1, here 1023, whatever the power.
            QVERIFY(c->tableF[i] >= 0.0f && c->tableF[i] <= 1023.0f);
            if (std::fabs(c->tableF[i] - plain->tableF[i]) > 1e-3f)
                differs = true;
        }
        QCOMPARE(differs, changed);
        if (changed) {
            // The power is applied to the plain curve's output: entry 300 is (plain / 1023)^power
            // * 1023.
            const double expect = std::pow(plain->tableF[300] / 1023.0, double(power)) * 1023.0;
            QVERIFY(std::fabs(c->tableF[300] - expect) < 1e-2);
        }
    }

    void controlPoints_data()
    {
        // Counts up to 101 points are taken; 102 are refused with kStatusUnusableData and leave
        // the default count of 5.
        QTest::addColumn<QVector<float>>("x");
        QTest::addColumn<QVector<float>>("y");
        QTest::addColumn<short>("status");
        QTest::addColumn<short>("countAfter");
        const QVector<float> many(101, 50.0f);
        QTest::newRow("three") << QVector<float>{0, 40, 100} << QVector<float>{0, 60, 100} << kStatusOk
                               << short(3);
        QTest::newRow("101") << many << many << kStatusOk << short(101);
        QTest::newRow("102 refused") << QVector<float>(102, 1.0f) << QVector<float>(102, 1.0f)
                                     << kStatusUnusableData << short(5);
        QTest::newRow("negative refused")
            << QVector<float>{} << QVector<float>{} << kStatusUnusableData << short(5);
    }
    void controlPoints()
    {
        QFETCH(QVector<float>, x);
        QFETCH(QVector<float>, y);
        QFETCH(short, status);
        QFETCH(short, countAfter);
        auto c = makeCurve(0, -1.0f, 256);
        QVERIFY(c);
        // Empty vectors stand for a negative count of -1, which is refused like too many points.
        const short count = x.isEmpty() ? short(-1) : short(x.size());
        QCOMPARE(c->mControls(x.constData(), y.constData(), count), status);
        QCOMPARE(c->ctrlCount, countAfter);
        if (status == kStatusOk && count == 3) {
            // Through the middle point, monotone, ends on the end points.
            QVERIFY(std::fabs(c->tableF[102] - 0.6f * 255) < 2.0f);
            QCOMPARE(c->tableF[255], 255.0f);
            for (int i = 1; i < 256; ++i)
                QVERIFY(c->tableF[i] >= c->tableF[i - 1] - 1e-3f);
        }
    }

    void singlePointFillsUpToIt()
    {
        auto c = makeCurve(0, -1.0f, 256);
        const float x[] = {40.0f}, y[] = {50.0f};
        QCOMPARE(c->mControls(x, y, 1), kStatusOk);
        // 40 * 255 / 100 is 102.0, so entries 0 to 102 take the point's value.
        const int reach = int(40.0f * 255 / 100); // 102
        for (int i = 0; i < 256; ++i)
            QCOMPARE(c->tableF[i], i <= reach ? std::trunc(50.0f) * 255 / 100 : 0.0f);
    }

    // Control points outside the range, or a range of zero width, stay inside the tables.
    void degenerateInputStaysInside_data()
    {
        QTest::addColumn<float>("xMax");
        QTest::addColumn<QVector<float>>("x");
        QTest::newRow("points beyond the range") << 100.0f << QVector<float>{-500, 50, 900};
        QTest::newRow("zero-width range") << 0.0f << QVector<float>{0, 50, 100};
        QTest::newRow("descending") << 100.0f << QVector<float>{100, 50, 0};
    }
    void degenerateInputStaysInside()
    {
        QFETCH(float, xMax);
        QFETCH(QVector<float>, x);
        auto c = makeCurve(2, 2.0f, 64);
        // xMax is set by hand before the points are given; 0 makes every range computed from it
        // zero wide.
        c->xMax = xMax;
        const QVector<float> y{0, 50, 100};
        QCOMPARE(c->mControls(x.constData(), y.constData(), short(x.size())), kStatusOk);
        // Recomputes after the points, and every 16-bit entry must stay at or below 63, the last
        // index of 64.
        c->mCompute(true);
        for (int i = 0; i < 64; ++i)
            QVERIFY(c->table16[i] <= 63);
    }

    void bezierCurve_data()
    {
        QTest::addColumn<int>("points");
        QTest::newRow("5 points") << 5;
        QTest::newRow("21 points") << 21;
        // More points than 64-bit factorials can carry.
        QTest::newRow("101 points") << 101;
    }
    void bezierCurve()
    {
        QFETCH(int, points);
        // Type 2 is built with power 2.2 and then given points all on the diagonal.
        auto c = makeCurve(2, 2.2f, 4096);
        QVector<float> x(points), y(points);
        // Evenly spaced on the diagonal: with 5 points, 0, 25, 50, 75 and 100.
        for (int i = 0; i < points; ++i)
            x[i] = y[i] = 100.0f * i / (points - 1);
        QCOMPARE(c->mControls(x.constData(), y.constData(), short(points)), kStatusOk);
        c->mCompute(true);
        // After the points and mCompute the power reads -1, so the points alone shape this table.
        QCOMPARE(c->power, -1.0f);
        // Points on the diagonal give the diagonal.
        for (int i = 0; i < 4096; i += 37) {
            QVERIFY2(std::isfinite(c->tableF[i]) && std::fabs(c->tableF[i] - i) <= 2.0f,
                     qPrintable(QStringLiteral("%1: %2").arg(i).arg(c->tableF[i])));
            QVERIFY(std::abs(int(c->table16[i]) - i) <= 2);
        }
    }

    void interpolate_data()
    {
        QTest::addColumn<float>("x");
        QTest::addColumn<float>("expect");
        QTest::newRow("between") << 2.25f << 12.5f;
        QTest::newRow("on an entry") << 3.0f << 20.0f;
        QTest::newRow("last index") << 4.0f << 40.0f;
        QTest::newRow("beyond") << 9.5f << 40.0f;
        QTest::newRow("far beyond") << 1e30f << 40.0f;
        QTest::newRow("below -1") << -3.0f << 0.0f;
        QTest::newRow("just below 0") << -0.5f << -1.0f; // extrapolates from entries 0 and 1
        QTest::newRow("far below") << -1e30f << 0.0f;
    }
    void interpolate()
    {
        QFETCH(float, x);
        QFETCH(float, expect);
        // Five entries, so indices run 0 to 4.
        auto c = makeCurve(0, -1.0f, 5);
        const float table[] = {0, 2, 10, 20, 40};
        // Written straight into tableF so the expected values below can be traced by hand.
        std::copy(table, table + 5, c->tableF);
        // 2.25 lies a quarter of the way from entry 2 (10) to entry 3 (20), giving 12.5. Past
        // index 4 the answer stays 40. Between -1 and 0 it extrapolates from entries 0 and 1: -0.5
        // gives 0 + (-0.5) * 2 = -1. At -1 and below, 0.
        QCOMPARE(c->mInterpolate(x), expect);
    }

    void copyInto_data()
    {
        QTest::addColumn<long>("dstLength");
        QTest::newRow("same length") << 512L;
        QTest::newRow("shorter target") << 16L;
        QTest::newRow("longer target") << 2048L;
    }
    void copyInto()
    {
        QFETCH(long, dstLength);
        short err = 1;
        // Source of type 2, power 1.8, 512 entries, output maximum 1000.
        Curves src(2, 1.8f, 512, 1000, &err);
        const float x[] = {0, 30, 100}, y[] = {0, 10, 100};
        QCOMPARE(src.mControls(x, y, 3), kStatusOk);
        // Targets of 16 and 2048 entries check that mCopy takes the source's length in both
        // directions.
        Curves dst(dstLength, &err);
        const float dstOutMax = dst.outMax;
        QCOMPARE(src.mCopy(&dst), kStatusOk);
        // The target takes the source's length of 512 whatever its own was, and the loop below
        // reads all 512 of its entries.
        QCOMPARE(dst.length, 512L);
        QCOMPARE(dst.outMax, dstOutMax); // not copied
        QCOMPARE(dst.power, 1.8f);
        QCOMPARE(dst.curveType, short(2));
        QCOMPARE(dst.ctrlCount, short(3));
        QCOMPARE(dst.ctrlY[1], 10.0f);
        for (int i = 0; i < 512; ++i) {
            QCOMPARE(dst.tableF[i], src.tableF[i]);
            QCOMPARE(dst.table16[i], src.table16[i]);
        }
    }

    void invert()
    {
        short err = 1;
        // Three points lifting x 20 to y 70 over 256 entries.
        Curves src(2, -1.0f, 256, &err);
        const float x[] = {0, 20, 100}, y[] = {0, 70, 100};
        QCOMPARE(src.mControls(x, y, 3), kStatusOk);
        Curves dst(256, &err);
        Curves* from[] = {&src};
        Curves* to[] = {&dst};
        // InvertCurves pairs from[i] with to[i] for the given count.
        QCOMPARE(InvertCurves(from, to, 1), kStatusOk);
        // The control points swap axes: (20, 70) becomes (70, 20).
        QCOMPARE(dst.ctrlX[1], 70.0f);
        QCOMPARE(dst.ctrlY[1], 20.0f);
        for (int i = 0; i < 256; ++i) {
            // Only the 16-bit table is inverted, as 255 - value; the float table is copied
            // unchanged.
            QCOMPARE(int(dst.table16[i]), 255 - int(src.table16[i]));
            QCOMPARE(dst.tableF[i], src.tableF[i]);
        }
        // A narrower target scale never wraps below 0.
        Curves narrow(1, 1.0f, 256, 100, &err);
        // Target with outMax 100 while the source's last 16-bit entry is 255: 100 - 255 would be
        // negative and is held at 0.
        Curves* toNarrow[] = {&narrow};
        QCOMPARE(InvertCurves(from, toNarrow, 1), kStatusOk);
        QCOMPARE(narrow.table16[255], 0);
    }

    void flipTwiceRestores_data()
    {
        QTest::addColumn<long>("n");
        QTest::newRow("256") << 256L;
        QTest::newRow("4096") << 4096L;
        QTest::newRow("above 65536") << 70000L;
    }
    void flipTwiceRestores()
    {
        QFETCH(long, n);
        short err = 1;
        // For 70,000 entries the maximum is held at 65,535, the largest value table16 can store.
        const long outMax = std::min(n - 1, 65535L); // what a 16-bit table holds
        Curves a(0, -1.0f, n, outMax, &err);
        QCOMPARE(err, kStatusOk);
        const float x[] = {0, 10, 60, 100}, y[] = {0, 30, 50, 100};
        QCOMPARE(a.mControls(x, y, 4), kStatusOk);
        Curves b(1, 2.0f, n, &err);
        // Snapshot of the 16-bit table to compare against after two flips.
        const std::vector<unsigned short> before(a.table16, a.table16 + n);
        Curves* both[] = {&a, &b};
        // One call flips both curves of the array.
        QCOMPARE(FlipCurves(both, 2), kStatusOk);
        // Turned by 180 degrees: entry d mirrors entry n - 1 - d.
        QCOMPARE(long(a.table16[0]), outMax - long(before[size_t(n - 1)]));
        QCOMPARE(a.ctrlX[0], 0.0f);
        // Each point (x, y) becomes (100 - x, 100 - y) and the order reverses: (60, 50) turns into
        // (40, 50) at index 1, and (100, 100) into (0, 0) at index 0.
        QCOMPARE(a.ctrlX[1], 40.0f);
        QCOMPARE(a.ctrlY[1], 50.0f);
        // A second flip restores the table and the points exactly.
        QCOMPARE(FlipCurves(both, 2), kStatusOk);
        QVERIFY(std::equal(before.begin(), before.end(), a.table16));
        QCOMPARE(a.ctrlX[1], 10.0f);
        QCOMPARE(a.ctrlY[2], 50.0f);
    }

    void reinitialise()
    {
        short err = 1;
        // A falling line from 100 to 0 with power 2, so entry 0 starts well above 100.
        Curves c(2, 2.0f, 128, &err);
        const float x[] = {0, 100}, y[] = {100, 0};
        QCOMPARE(c.mControls(x, y, 2), kStatusOk);
        QVERIFY(c.tableF[0] > 100.0f);
        // mInit puts back the default diagonal: five points ending at y 100, entry 0 at 0 and
        // entry 127 at 127.
        QCOMPARE(c.mInit(), kStatusOk); // fresh tables; the old ones are released
        QCOMPARE(c.ctrlCount, short(5));
        QCOMPARE(c.ctrlY[4], 100.0f);
        QCOMPARE(c.tableF[0], 0.0f);
        QCOMPARE(c.tableF[127], 127.0f);
        // After mDispose both tables are null, and mInterpolate falls back to 0.
        c.mDispose();
        QVERIFY(!c.tableF && !c.table16);
        QCOMPARE(c.mInterpolate(1.0f), 0.0f);
    }
};

// Runs the slots without constructing a Qt application object.
QTEST_APPLESS_MAIN(TestCurves)
#include "tst_curves.moc"
