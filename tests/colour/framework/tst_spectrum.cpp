/*
 * Qt Test cases for Qv_ColorSpectrum, a spectrum sampled on an evenly spaced wavelength grid. The
 * spectrum is exercised both as the concrete type S and through the Qv_ColorSpectrumIF factories,
 * whose results are held in unique_ptr. Helpers build a four-sample ramp and read samples back
 * through copyOut. Each data-driven slot takes its rows through QFETCH from the matching _data
 * function. The cases cover rejection of bad ranges, clamping of negative input, interpolation
 * with flat extension, resampling, arithmetic on a common grid, zero results for invalid operands,
 * copy-on-write sharing and the text that dump writes to standard error.
 */
#include "colour/framework/spectra/Qv_ColorSpectrum.h"

#include <QTemporaryFile>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>
#include <unistd.h>

using S = Qv_ColorSpectrum;
using Ptr = std::unique_ptr<Qv_ColorSpectrumIF>;

namespace {

// Comparisons with NaN are always false, so tests that expect NaN check it with std::isnan rather
// than QCOMPARE.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Samples fall at 400, 500, 600 and 700 nm, 100 nm apart, so linear interpolation gives 15 at 450
// nm; the false flag drops negative values, though none appear here.
S ramp() // 400-700 nm, 4 samples
{
    const double v[4] = {10, 20, 30, 40};
    return S(400, 700, 4, v, false);
}

QVector<double> samples(const Qv_ColorSpectrumIF& s)
{
    // Sizing from numSamples lets copyOut fill every entry exactly; an empty spectrum yields an
    // empty vector.
    QVector<double> v(s.numSamples());
    s.copyOut(v.data(), v.size());
    return v;
}

// Runs f with the standard error stream sent to a file and returns what was written.
template <typename F>
QByteArray captureStderr(F f)
{
    QTemporaryFile tmp;
    // If the temporary file cannot be opened, f never runs and the result is empty.
    if (!tmp.open())
        return {};
    // Pending stdio output is flushed first so it reaches the old stream instead of the capture.
    fflush(stderr);
    // A duplicate of descriptor 2 keeps the original stream so it can be put back afterwards.
    const int saved = dup(2);
    dup2(tmp.handle(), 2);
    f();
    // Flushing again ensures everything f wrote through stdio reaches the file before descriptor 2
    // is restored.
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    // Writes through descriptor 2 moved the file offset it shares with tmp's handle to the end, so
    // rewind before reading.
    tmp.seek(0);
    return tmp.readAll();
}

} // namespace

class TestSpectrum : public QObject
{
    Q_OBJECT
private slots:
    void factories_data();
    void factories();
    void negativeValues();
    void copyInOut();
    void interpolation_data();
    void interpolation();
    void degenerateRanges_data();
    void degenerateRanges();
    void resampling();
    void algebraOnCommonGrid();
    void algebraOfLists();
    void invalidOperandsAreNull_data();
    void invalidOperandsAreNull();
    void integralsAndProducts();
    void copiesShareUntilWritten();
    void dump();
};

void TestSpectrum::factories_data()
{
    QTest::addColumn<double>("minL");
    QTest::addColumn<double>("maxL");
    QTest::addColumn<int>("n");
    QTest::addColumn<bool>("made");
    // A row is accepted only with a positive minimum, a maximum above it, at least one sample and
    // no NaN; one sample over a proper range is fine, but min equal to max is rejected.
    QTest::newRow("valid") << 380.0 << 780.0 << 401 << true;
    QTest::newRow("one sample") << 380.0 << 780.0 << 1 << true;
    QTest::newRow("min 0") << 0.0 << 780.0 << 10 << false;
    QTest::newRow("reversed") << 780.0 << 380.0 << 10 << false;
    QTest::newRow("no samples") << 380.0 << 780.0 << 0 << false;
    QTest::newRow("negative count") << 380.0 << 780.0 << -5 << false;
    QTest::newRow("empty range") << 380.0 << 380.0 << 1 << false;
    QTest::newRow("NaN min") << kNaN << 780.0 << 10 << false;
    QTest::newRow("NaN max") << 380.0 << kNaN << 10 << false;
}

void TestSpectrum::factories()
{
    QFETCH(double, minL);
    QFETCH(double, maxL);
    QFETCH(int, n);
    QFETCH(bool, made);
    const double values[2] = {1, 2};
    const float fvalues[2] = {1, 2};
    // All four factory overloads are checked with the same range: no values, double array, float
    // array and QVector.
    Ptr a(Qv_ColorSpectrumIF::createSpectrum(minL, maxL, n));
    // The two-element arrays are passed only when n is at most 2, so no factory reads past them;
    // otherwise null is passed.
    Ptr b(Qv_ColorSpectrumIF::createSpectrum(minL, maxL, n, n <= 2 ? values : nullptr, false));
    Ptr c(Qv_ColorSpectrumIF::createSpectrum(minL, maxL, n, n <= 2 ? fvalues : nullptr, false));
    // std::max keeps the QVector size non-negative; it holds n ones, so a made spectrum sums to n.
    Ptr d(Qv_ColorSpectrumIF::createSpectrum(minL, maxL, QVector<double>(std::max(n, 0), 1.0), false));
    QCOMPARE(bool(a), made);
    QCOMPARE(bool(b), made);
    QCOMPARE(bool(c), made);
    QCOMPARE(bool(d), made);
    if (made) {
        QCOMPARE(a->numSamples(), n);
        QVERIFY(a->isValid());
        QCOMPARE(a->minLambda(), minL);
        QCOMPARE(a->maxLambda(), maxL);
        // Without values every sample of a is zero.
        QCOMPARE(a->sum(), 0.0);
        QCOMPARE(d->sum(), double(n));
        Ptr copy(Qv_ColorSpectrumIF::createSpectrum(*d));
        QVERIFY(copy);
        QCOMPARE(samples(*copy), samples(*d));
    }
    // The no-argument factory still returns an object, but it is invalid and empty.
    Ptr empty(Qv_ColorSpectrumIF::createSpectrum());
    QVERIFY(empty && !empty->isValid());
    QCOMPARE(empty->numSamples(), 0);
}

void TestSpectrum::negativeValues()
{
    const double v[3] = {-1, 0.5, 2};
    Ptr dropped(Qv_ColorSpectrumIF::createSpectrum(380, 780, 3, v, false));
    QCOMPARE(samples(*dropped), (QVector<double>{0, 0.5, 2}));
    // With the flag true the -1 survives; with false it becomes 0.
    Ptr kept(Qv_ColorSpectrumIF::createSpectrum(380, 780, 3, v, true));
    QCOMPARE(samples(*kept), (QVector<double>{-1, 0.5, 2}));
    const float f[3] = {-1, 0.5f, 2};
    Ptr fd(Qv_ColorSpectrumIF::createSpectrum(380, 780, 3, f, false));
    QCOMPARE(samples(*fd), (QVector<double>{0, 0.5, 2}));
    // The constructors keep a NaN; null values give zeros.
    const double withNan[2] = {kNaN, -3};
    S s(380, 780, 2, withNan, false);
    QVERIFY(std::isnan(s[0]));
    QCOMPARE(s[1], 0.0);
    S z(380, 780, 3, static_cast<const double*>(nullptr), false);
    QCOMPARE(samples(z), (QVector<double>{0, 0, 0}));
    // A negative count gives an empty spectrum instead of failing.
    QCOMPARE(S(380, 780, -2).numSamples(), 0);
}

void TestSpectrum::copyInOut()
{
    S s(380, 780, 3);
    const double in[3] = {-1, kNaN, 3};
    // Unlike the constructors, copyIn turns NaN into zero as well as negatives.
    s.copyIn(in, 3);
    QCOMPARE(samples(s), (QVector<double>{0, 0, 3}));
    const float fin[5] = {7, 8, 9, 10, 11};
    s.copyIn(fin, 5); // more than the spectrum holds
    QCOMPARE(samples(s), (QVector<double>{7, 8, 9}));
    // A negative count and a null source both leave the samples untouched.
    s.copyIn(in, -1);
    s.copyIn(static_cast<const double*>(nullptr), 3);
    QCOMPARE(samples(s), (QVector<double>{7, 8, 9}));
    double out[4] = {-5, -5, -5, -5};
    // copyOut writes min(count, numSamples) entries, so out[2] keeps its -5.
    s.copyOut(out, 2);
    QCOMPARE(out[1], 8.0);
    QCOMPARE(out[2], -5.0);
    s.copyOut(out, 4);
    QCOMPARE(out[2], 9.0);
    QCOMPARE(out[3], -5.0);
    float fout[3] = {};
    s.copyOut(fout, 3);
    QCOMPARE(fout[2], 9.0f);
    // Each of the three samples becomes 0.25, giving a sum of 0.75.
    s.fill(0.25);
    QCOMPARE(s.sum(), 0.75);
    // clear drops the samples and zeroes the range; an empty spectrum evaluates to 0 everywhere.
    s.clear();
    QCOMPARE(s.numSamples(), 0);
    QCOMPARE(s.minLambda(), 0.0);
    QCOMPARE(s.maxLambda(), 0.0);
    QCOMPARE(s(500), 0.0);
}

void TestSpectrum::interpolation_data()
{
    QTest::addColumn<double>("lambda");
    QTest::addColumn<double>("value");
    // Outside 400-700 nm the end sample is held, even at infinity and -1e300.
    QTest::newRow("450") << 450.0 << 15.0;
    QTest::newRow("first sample") << 400.0 << 10.0;
    QTest::newRow("last sample") << 700.0 << 40.0;
    QTest::newRow("at a sample") << 600.0 << 30.0;
    QTest::newRow("below: flat") << 350.0 << 10.0;
    QTest::newRow("above: flat") << 750.0 << 40.0;
    QTest::newRow("far above") << std::numeric_limits<double>::infinity() << 40.0;
    QTest::newRow("far below") << -1e300 << 10.0;
}

void TestSpectrum::interpolation()
{
    QFETCH(double, lambda);
    QFETCH(double, value);
    const S s = ramp();
    // A tolerance absorbs rounding in the interpolation.
    QVERIFY(std::fabs(s(lambda) - value) < 1e-12);
    QCOMPARE(s.deltaLambda(), 100.0);
    QCOMPARE(s.lambda(2), 600.0);
    // deltaLambda is (700-400)/(4-1) = 100, and the integral is the sum 100 times that step,
    // 10000.
    QCOMPARE(s.integrate(), 10000.0);
    QCOMPARE(s.sum(), 100.0);
}

void TestSpectrum::degenerateRanges_data()
{
    QTest::addColumn<double>("minL");
    QTest::addColumn<double>("maxL");
    QTest::addColumn<int>("n");
    // The constructor accepts every row, even the ranges that are degenerate or reversed.
    QTest::newRow("empty range") << 500.0 << 500.0 << 3;
    QTest::newRow("NaN min") << kNaN << 700.0 << 3;
    QTest::newRow("NaN max") << 400.0 << kNaN << 3;
    QTest::newRow("both NaN") << kNaN << kNaN << 3;
    QTest::newRow("reversed") << 700.0 << 400.0 << 3;
    QTest::newRow("one sample") << 400.0 << 700.0 << 1;
    QTest::newRow("huge range") << 1e-300 << std::numeric_limits<double>::max() << 3;
}

// Spectra that the constructors allow but that span no proper range: no division by zero
// and no index made from a NaN.
void TestSpectrum::degenerateRanges()
{
    QFETCH(double, minL);
    QFETCH(double, maxL);
    QFETCH(int, n);
    const double v[3] = {5, 6, 7};
    const S s(minL, maxL, n, v, false);
    for (double l : {0.0, 400.0, 500.0, 550.0, 700.0, 1e9})
        QVERIFY(std::isfinite(s(l)));
    // A NaN wavelength is not clamped to an end sample; it comes back as NaN.
    QVERIFY(std::isnan(s(kNaN)));
    const S r = s.resampled(400, 700, 5);
    // Only invalid sources are required to resample to nothing; the one-sample and huge-range rows
    // are not constrained here.
    if (!s.isValid())
        QCOMPARE(r.numSamples(), 0);
    QVERIFY(std::isfinite(s.sum()));
}

void TestSpectrum::resampling()
{
    const S s = ramp();
    Ptr one(s.createResampled(400, 700, 1));
    // One target sample at 400 nm takes the ramp's first value.
    QCOMPARE(samples(*one), QVector<double>{10});
    Ptr wide(s.createResampled(300, 800, 6));
    // Targets at 300, 400, ... 800 nm; 300 and 800 lie outside the source and take the flat end
    // values 10 and 40.
    QCOMPARE(samples(*wide), (QVector<double>{10, 10, 20, 30, 40, 40}));
    QCOMPARE(wide->minLambda(), 300.0);
    QCOMPARE(wide->maxLambda(), 800.0);
    // createResampled returns null for the same ranges the factories reject and for an invalid
    // source, while resampled returns an empty spectrum instead.
    QVERIFY(!s.createResampled(0, 700, 5));
    QVERIFY(!s.createResampled(700, 400, 5));
    QVERIFY(!s.createResampled(400, 700, 0));
    QVERIFY(!s.createResampled(kNaN, 700, 5));
    QVERIFY(!S().createResampled(400, 700, 5));
    QCOMPARE(S().resampled(400, 700, 5).numSamples(), 0);
    QCOMPARE(s.resampled(400, 700, 0).numSamples(), 0);
    QCOMPARE(samples(s.resampled(300, 800, 6)), samples(*wide));
}

void TestSpectrum::algebraOnCommonGrid()
{
    const S a = ramp();
    // Eleven samples from 500 to 600 nm, 10 nm apart.
    S b(500, 600, 11);
    b.fill(1.0);
    // The result spans the union of both ranges, 400-700 nm, with the larger count of 11, so
    // samples lie 30 nm apart.
    const S sum = a + b;
    QCOMPARE(sum.minLambda(), 400.0);
    QCOMPARE(sum.maxLambda(), 700.0);
    QCOMPARE(sum.numSamples(), 11);
    // At 400 nm: a is 10, b extended flat from 500 nm is 1.
    QCOMPARE(sum[0], 11.0);
    QCOMPARE(sum[10], 41.0);
    // At 550 nm, a interpolates midway between 20 and 30 to 25, and b adds 1; sum[10] at 700 nm is
    // 40 plus 1.
    QVERIFY(std::fabs(sum[5] - 26.0) < 1e-12); // 550 nm

    // The count is the largest count, whatever the ranges.
    const S c(380, 780, 401);
    const S d(300, 830, 107);
    // The union of 380-780 and 300-830 is 300-830, with max(401, 107) = 401 samples.
    const S e = c * d;
    QCOMPARE(e.numSamples(), 401);
    QCOMPARE(e.minLambda(), 300.0);
    QCOMPARE(e.maxLambda(), 830.0);

    // Scalar forms apply the operation to each sample; m goes 10, then 30, then 15.
    QCOMPARE(samples(a - a), (QVector<double>{0, 0, 0, 0}));
    QCOMPARE(samples(a * 2.0), (QVector<double>{20, 40, 60, 80}));
    QCOMPARE(samples(a / 10.0), (QVector<double>{1, 2, 3, 4}));
    QCOMPARE(samples(a + 1.0), (QVector<double>{11, 21, 31, 41}));
    QCOMPARE(samples(a - 1.0), (QVector<double>{9, 19, 29, 39}));
    S m = a;
    m *= 3.0;
    m /= 2.0;
    QCOMPARE(samples(m), (QVector<double>{15, 30, 45, 60}));

    // Division by a zero sample follows IEEE arithmetic.
    const double z[4] = {1, 0, 1, 1};
    const S q = a / S(400, 700, 4, z, false);
    QVERIFY(std::isinf(q[1]));
    QCOMPARE(q[2], 30.0);

    // An unknown operation leaves zeros.
    QCOMPARE(samples(a.doAlgebra(S::eAlgebraicOperation(7), &a)), (QVector<double>{0, 0, 0, 0}));
    QCOMPARE(samples(a.doAlgebra(S::eAlgebraicOperation(-1), 2.0)), (QVector<double>{0, 0, 0, 0}));
}

void TestSpectrum::algebraOfLists()
{
    const S a = ramp();
    S one(400, 700, 4);
    one.fill(1.0);
    S two(400, 700, 4);
    two.fill(2.0);
    // Left to right: ((a - one) - two), ((a / one) / two).
    QCOMPARE(samples(a.doAlgebra(S::eSubtraction, QVector<const Qv_ColorSpectrumIF*>{&one, &two})),
             (QVector<double>{7, 17, 27, 37}));
    QCOMPARE(samples(a.doAlgebra(S::eDivision, QVector<const Qv_ColorSpectrumIF*>{&one, &two})),
             (QVector<double>{5, 10, 15, 20}));
    // Every sample's product a*1*2 sums to 200, and multiplying by deltaLambda 100 gives 20000.
    QCOMPARE(a.dot(QVector<const Qv_ColorSpectrumIF*>{&one, &two}), 2 * 100.0 * 100.0);
    // A null entry: no arithmetic, and it takes no part in the grid.
    const S r = a.doAlgebra(S::eAddition, QVector<const Qv_ColorSpectrumIF*>{&one, nullptr});
    QCOMPARE(r.numSamples(), 4);
    QCOMPARE(r.sum(), 0.0);
    QCOMPARE(a.dot(QVector<const Qv_ColorSpectrumIF*>{nullptr}), 0.0);
}

void TestSpectrum::invalidOperandsAreNull_data()
{
    QTest::addColumn<double>("minL");
    QTest::addColumn<double>("maxL");
    QTest::addColumn<int>("n");
    // Each row yields an operand for which every operation gives zeros or 0.0, even after fill
    // sets its samples to 3.
    QTest::newRow("default constructed") << 0.0 << 0.0 << 0;
    QTest::newRow("empty range") << 500.0 << 500.0 << 5;
    QTest::newRow("NaN range") << kNaN << kNaN << 5;
    QTest::newRow("NaN max") << 400.0 << kNaN << 5;
    QTest::newRow("negative min") << -100.0 << 700.0 << 5;
    QTest::newRow("reversed") << 700.0 << 400.0 << 5;
}

void TestSpectrum::invalidOperandsAreNull()
{
    QFETCH(double, minL);
    QFETCH(double, maxL);
    QFETCH(int, n);
    S bad(minL, maxL, n);
    bad.fill(3.0);
    const S a = ramp();

    // Enum values 0 through 3 are each used as the operation.
    for (int op = 0; op < 4; ++op) {
        // As second operand: the result lies on the valid operand's grid, all zero.
        const S r = a.doAlgebra(S::eAlgebraicOperation(op), &bad);
        QCOMPARE(r.minLambda(), 400.0);
        QCOMPARE(r.maxLambda(), 700.0);
        QCOMPARE(samples(r), (QVector<double>{0, 0, 0, 0}));
        // As first operand, the same.
        const S l = bad.doAlgebra(S::eAlgebraicOperation(op), &a);
        QCOMPARE(samples(l), (QVector<double>{0, 0, 0, 0}));
    }
    QCOMPARE(a.dot(bad), 0.0);
    QCOMPARE(a.sumProd(bad), 0.0);
    QCOMPARE(bad.dot(a), 0.0);
    // A null pointer operand also yields zeros.
    QCOMPARE(a.doAlgebra(S::eMultiplication, static_cast<const Qv_ColorSpectrumIF*>(nullptr)).sum(), 0.0);
    // Both invalid: nothing to resample to, and nothing breaks.
    const S both = bad * bad;
    QCOMPARE(both.sum(), 0.0);
}

void TestSpectrum::integralsAndProducts()
{
    const S a = ramp();
    S b(400, 700, 4);
    b.fill(2.0);
    // sumProd is the plain sum of products, 2*(10+20+30+40) = 200; dot multiplies that by
    // deltaLambda 100.
    QCOMPARE(a.sumProd(b), 200.0);
    QCOMPARE(a.dot(b), 20000.0); // both end samples counted fully
    const Qv_ColorSpectrumIF& ia = a;
    // Calling through the interface reference gives the same result as calling on S.
    QCOMPARE(ia.dot(b), 20000.0);
    QCOMPARE(S().sum(), 0.0);
    QCOMPARE(S().integrate(), 0.0);
    // A single sample has no step to the next, so deltaLambda is 0.
    QCOMPARE(S(400, 700, 1).deltaLambda(), 0.0);
}

void TestSpectrum::copiesShareUntilWritten()
{
    const S a = ramp();
    S b = a;
    // A copy shares a's sample buffer until one side writes.
    QCOMPARE(b.constData(), a.constData()); // shared
    // Writing through non-const operator[], data() or copyIn detaches the copy first, so a keeps
    // its values.
    b[0] = 99;
    QCOMPARE(a[0], 10.0);
    S c = a;
    c.data()[1] = 98;
    QCOMPARE(a.at(1), 20.0);
    S d = a;
    d.copyIn(std::array<double, 1>{77}.data(), 1);
    QCOMPARE(a[0], 10.0);
    QCOMPARE(d[0], 77.0);
    S e = a;
    // clear on a copy leaves the original's four samples in place.
    e.clear();
    QCOMPARE(a.numSamples(), 4);
}

void TestSpectrum::dump()
{
    const QByteArray empty = captureStderr([] { S().dump(); });
    // An empty spectrum prints a count of 0, a zero range and step, and nothing after the equals
    // sign.
    QCOMPARE(empty, QByteArray("spectrum[0:0.000000...0.000000,0.000000] =\n"));
    const QByteArray full = captureStderr([] { ramp().dump(); });
    // The decimal point stays a point under every locale.
    QCOMPARE(full, QByteArray("spectrum[4:400.000000...700.000000,100.000000] = 10.000000 20.000000 30.000000 40.000000\n"));
}

QTEST_GUILESS_MAIN(TestSpectrum)
#include "tst_spectrum.moc"
