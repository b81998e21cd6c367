/*
 * Implements the sampled spectrum (a wavelength range plus equally spaced samples) and the
 * interface factories. Interpolation in operator() drives resampling, and resampling drives the
 * algebra: doAlgebra builds a common grid from the usable operands, resamples those that differ,
 * then folds the samples left to right. dot, sumProd and the binary operators all go through
 * doAlgebra, so its rules for unusable operands and unknown operations carry over to them. One
 * grid test, validGrid, is shared by the factories, isValid and resampling.
 */
#include "colour/framework/spectra/Qv_ColorSpectrum.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// A NaN bound fails every comparison, so it is refused along with an empty or reversed range.
bool validGrid(double minLambda, double maxLambda, int n)
{
    return minLambda > 0.0 && minLambda < maxLambda && n > 0;
}

// The operand as a spectrum of this framework that the algebra can resample, or null.
const Qv_ColorSpectrum* usable(const Qv_ColorSpectrumIF* s)
{
    // The cast refuses other implementations of the interface because doAlgebra reads the private
    // members of each operand directly.
    const auto* c = dynamic_cast<const Qv_ColorSpectrum*>(s);
    return c && c->isValid() ? c : nullptr;
}

// Every code past the first three divides; both doAlgebra overloads test knownOperation before
// calling here.
double apply(int op, double a, double b)
{
    switch (op) {
    case Qv_ColorSpectrum::eAddition: return a + b;
    case Qv_ColorSpectrum::eSubtraction: return a - b;
    case Qv_ColorSpectrum::eMultiplication: return a * b;
    default: return a / b;
    }
}

bool knownOperation(int op)
{
    return op >= Qv_ColorSpectrum::eAddition && op <= Qv_ColorSpectrum::eDivision;
}

// Copies up to samples.size() values into samples, negative ones (and NaN) as 0.
template <typename T>
void copyNonNegative(const T* values, int count, QVector<double>& samples)
{
    if (!values)
        return;
    // Only the overlap of count and the stored size is written; a negative count or an empty
    // spectrum writes nothing, and the size never changes.
    const int n = std::min(count, int(samples.size()));
    if (n <= 0)
        return;
    double* d = samples.data();
    for (int i = 0; i < n; ++i)
        d[i] = values[i] > T(0) ? double(values[i]) : 0.0;
}

} // namespace

Qv_ColorSpectrumIF::~Qv_ColorSpectrumIF() = default;

Qv_ColorSpectrum::Qv_ColorSpectrum()
    : mMaxLambda(0.0), mMinLambda(0.0)
{
}

Qv_ColorSpectrum::Qv_ColorSpectrum(double minLambda, double maxLambda, int n)
    : mMaxLambda(maxLambda), mMinLambda(minLambda)
{
    // A zero or negative count leaves the samples empty, which isValid then rejects.
    if (n > 0)
        mSamples.fill(0.0, n);
}

Qv_ColorSpectrum::Qv_ColorSpectrum(double minLambda, double maxLambda, int n, const double* values, bool keepNegative)
    : Qv_ColorSpectrum(minLambda, maxLambda, n)
{
    // values must hold at least n entries; a null pointer keeps the zero fill from the delegated
    // constructor.
    if (!values)
        return;
    double* d = mSamples.data();
    for (int i = 0; i < mSamples.size(); ++i)
        d[i] = (!keepNegative && values[i] < 0.0) ? 0.0 : values[i];
}

Qv_ColorSpectrum::Qv_ColorSpectrum(double minLambda, double maxLambda, int n, const float* values, bool keepNegative)
    : Qv_ColorSpectrum(minLambda, maxLambda, n)
{
    if (!values)
        return;
    double* d = mSamples.data();
    for (int i = 0; i < mSamples.size(); ++i)
        d[i] = (!keepNegative && values[i] < 0.0f) ? 0.0 : double(values[i]);
}

Qv_ColorSpectrum::~Qv_ColorSpectrum() = default;

const double& Qv_ColorSpectrum::at(int i) const { return mSamples.constData()[i]; }
const double* Qv_ColorSpectrum::constData() const { return mSamples.constData(); }
const double* Qv_ColorSpectrum::data() const { return mSamples.constData(); }
double* Qv_ColorSpectrum::data() { return mSamples.data(); }

// Uses the factories' grid rule, so a default-constructed or cleared spectrum is invalid.
bool Qv_ColorSpectrum::isValid() const
{
    return validGrid(mMinLambda, mMaxLambda, mSamples.size());
}

double Qv_ColorSpectrum::maxLambda() const { return mMaxLambda; }
double Qv_ColorSpectrum::minLambda() const { return mMinLambda; }
int Qv_ColorSpectrum::numSamples() const { return mSamples.size(); }

void Qv_ColorSpectrum::clear()
{
    mMinLambda = 0.0;
    mMaxLambda = 0.0;
    mSamples.clear();
}

void Qv_ColorSpectrum::copyIn(const double* values, int count)
{
    copyNonNegative(values, count, mSamples);
}

void Qv_ColorSpectrum::copyIn(const float* values, int count)
{
    copyNonNegative(values, count, mSamples);
}

// Writes min(count, size) values; unlike copyIn, negative values pass through unchanged.
void Qv_ColorSpectrum::copyOut(double* values, int count) const
{
    if (!values)
        return;
    const int n = std::min(count, int(mSamples.size()));
    for (int i = 0; i < n; ++i)
        values[i] = mSamples.at(i);
}

void Qv_ColorSpectrum::copyOut(float* values, int count) const
{
    if (!values)
        return;
    const int n = std::min(count, int(mSamples.size()));
    for (int i = 0; i < n; ++i)
        values[i] = float(mSamples.at(i));
}

void Qv_ColorSpectrum::fill(double value)
{
    mSamples.fill(value);
}

// For 380..780 with 401 samples the spacing is 400 / 400 = 1 nm; fewer than two samples give 0, so
// lambda(i) is then minLambda for every i.
double Qv_ColorSpectrum::deltaLambda() const
{
    const int n = mSamples.size();
    return n >= 2 ? (mMaxLambda - mMinLambda) / (n - 1) : 0.0;
}

double Qv_ColorSpectrum::lambda(int i) const
{
    return mMinLambda + i * deltaLambda();
}

// The new spectrum is on the heap and owned by the caller.
Qv_ColorSpectrumIF* Qv_ColorSpectrum::createResampled(double minLambda, double maxLambda, int n) const
{
    if (!validGrid(minLambda, maxLambda, n) || !isValid())
        return nullptr;
    return new Qv_ColorSpectrum(resampled(minLambda, maxLambda, n));
}

Qv_ColorSpectrum Qv_ColorSpectrum::resampled(double minLambda, double maxLambda, int n) const
{
    if (!validGrid(minLambda, maxLambda, n) || !isValid())
        return Qv_ColorSpectrum();
    Qv_ColorSpectrum r(minLambda, maxLambda, n);
    double* d = r.mSamples.data();
    // A one-sample grid has no spacing, so it takes this spectrum's first sample, not its value at
    // minLambda.
    if (n == 1) {
        d[0] = mSamples.at(0);
        return r;
    }
    // Each point is computed from its index rather than by adding the spacing repeatedly, so
    // rounding does not accumulate along the grid.
    for (int i = 0; i < n; ++i)
        d[i] = (*this)(minLambda + (maxLambda - minLambda) * i / (n - 1));
    return r;
}

double Qv_ColorSpectrum::operator()(double lambda) const
{
    const int n = mSamples.size();
    if (n == 0)
        return 0.0;
    // NaN is returned explicitly; otherwise it would fail every comparison below and end at the
    // first sample.
    if (std::isnan(lambda))
        return lambda;
    const double* s = mSamples.constData();
    if (lambda < mMinLambda)
        return s[0];
    if (lambda > mMaxLambda)
        return s[n - 1];
    // An empty or undefined range has no position inside it: the first sample stands for it.
    if (n == 1 || !(mMaxLambda > mMinLambda))
        return s[0];
    // Example: 380..780 with 5 samples and lambda 430 gives x = 4 * 50 / 400 = 0.5, so i = 0, j =
    // 1, f = 0.5, the mean of s[0] and s[1].
    const double x = (n - 1) * (lambda - mMinLambda) / (mMaxLambda - mMinLambda);
    if (!(x >= 0.0)) // the range spans more than a double can hold
        return s[0];
    // At lambda == maxLambda x equals n - 1, so i and j both clamp to the last index and f is 0,
    // keeping the read inside the samples.
    int i = x < double(n - 1) ? int(x) : n - 1;
    const int j = i < n - 1 ? i + 1 : n - 1;
    const double f = x - i;
    return (1.0 - f) * s[i] + f * s[j];
}

const double& Qv_ColorSpectrum::operator[](int i) const { return mSamples.constData()[i]; }
double& Qv_ColorSpectrum::operator[](int i) { return mSamples.data()[i]; }

// Rectangle rule: spacing times the sum of all samples, endpoints at full weight; fewer than two
// samples integrate to 0.
double Qv_ColorSpectrum::integrate() const
{
    return deltaLambda() * sum();
}

double Qv_ColorSpectrum::sum() const
{
    double s = 0.0;
    for (double v : mSamples)
        s += v;
    return s;
}

// Two spectra on different grids are resampled to their common grid before integrating; if either
// cannot be used, the product is all zeros and the result 0.
double Qv_ColorSpectrum::dot(const Qv_ColorSpectrumIF& other) const
{
    return doAlgebra(eMultiplication, &other).integrate();
}

// On a 1 nm grid this equals dot, since the spacing is 1.
double Qv_ColorSpectrum::sumProd(const Qv_ColorSpectrumIF& other) const
{
    return doAlgebra(eMultiplication, &other).sum();
}

// All listed spectra and this one are multiplied as one chain on a single common grid, then
// integrated once.
double Qv_ColorSpectrum::dot(const QVector<const Qv_ColorSpectrumIF*>& others) const
{
    return doAlgebra(eMultiplication, others).integrate();
}

void Qv_ColorSpectrum::dump() const
{
    // Formatted without the C library, whose decimal separator follows the user's locale.
    auto number = [](double v) { return QByteArray::number(v, 'f', 6); };
    QByteArray line = "spectrum[" + QByteArray::number(mSamples.size()) + ':' + number(mMinLambda) + "..."
                    + number(mMaxLambda) + ',' + number(deltaLambda()) + "] =";
    for (double v : mSamples)
        line += ' ' + number(v);
    line += '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
}

Qv_ColorSpectrum Qv_ColorSpectrum::doAlgebra(eAlgebraicOperation op, const Qv_ColorSpectrumIF* other) const
{
    // Wrapping the operand in a one-element list gives both overloads the same grid and failure
    // rules.
    return doAlgebra(op, QVector<const Qv_ColorSpectrumIF*>{other});
}

Qv_ColorSpectrum Qv_ColorSpectrum::doAlgebra(eAlgebraicOperation op, const QVector<const Qv_ColorSpectrumIF*>& others) const
{
    // Operands that cannot be resampled (null, foreign, empty, or with a range that is empty
    // or not a number) take no part in the grid and leave the result at zero samples.
    QVector<const Qv_ColorSpectrum*> operands;
    operands.reserve(others.size() + 1);
    // This spectrum is operand 0, so for subtraction and division it is the left side: the fold
    // computes ((this op a) op b) and so on.
    operands.append(usable(this));
    for (const Qv_ColorSpectrumIF* o : others)
        operands.append(usable(o));

    bool complete = true;
    bool any = false;
    double lo = 0.0, hi = 0.0;
    int n = 0;
    // Example: 380..780 by 401 and 360..830 by 95 give the common grid 360..830 by 401, so both
    // operands are resampled.
    for (const Qv_ColorSpectrum* s : operands) {
        if (!s) {
            complete = false;
            continue;
        }
        if (!any) {
            lo = s->mMinLambda;
            hi = s->mMaxLambda;
            n = s->mSamples.size();
            any = true;
        } else {
            lo = std::min(lo, s->mMinLambda);
            hi = std::max(hi, s->mMaxLambda);
            n = std::max(n, int(s->mSamples.size()));
        }
    }
    // With no usable operand the result keeps this spectrum's own grid, zero-filled, even when
    // that grid is invalid.
    if (!any)
        return Qv_ColorSpectrum(mMinLambda, mMaxLambda, mSamples.size());

    Qv_ColorSpectrum result(lo, hi, n);
    // The grid is built before this test so a failed operation still returns a zero-filled result
    // of the common size.
    if (!complete || !knownOperation(op))
        return result;

    // Operands on another grid are resampled onto the common one.
    QVector<Qv_ColorSpectrum> grid;
    grid.reserve(operands.size());
    for (const Qv_ColorSpectrum* s : operands) {
        // Matching operands are copied without resampling, and QVector shares their samples; a
        // resampled operand is held flat at its end values beyond its own range.
        if (s->mMinLambda == lo && s->mMaxLambda == hi && s->mSamples.size() == n)
            grid.append(*s);
        else
            grid.append(s->resampled(lo, hi, n));
    }
    double* d = result.mSamples.data();
    for (int i = 0; i < n; ++i) {
        double v = grid.at(0).mSamples.at(i);
        for (int k = 1; k < grid.size(); ++k)
            v = apply(op, v, grid.at(k).mSamples.at(i));
        d[i] = v;
    }
    return result;
}

Qv_ColorSpectrum Qv_ColorSpectrum::doAlgebra(eAlgebraicOperation op, double x) const
{
    // Keeps this grid as it is, even an invalid one; an unknown operation gives zeros of the same
    // size.
    Qv_ColorSpectrum result(mMinLambda, mMaxLambda, mSamples.size());
    if (!knownOperation(op))
        return result;
    double* d = result.mSamples.data();
    for (int i = 0; i < mSamples.size(); ++i)
        d[i] = apply(op, mSamples.at(i), x);
    return result;
}

Qv_ColorSpectrum Qv_ColorSpectrum::operator+(const Qv_ColorSpectrum& o) const { return doAlgebra(eAddition, &o); }
Qv_ColorSpectrum Qv_ColorSpectrum::operator-(const Qv_ColorSpectrum& o) const { return doAlgebra(eSubtraction, &o); }
Qv_ColorSpectrum Qv_ColorSpectrum::operator*(const Qv_ColorSpectrum& o) const { return doAlgebra(eMultiplication, &o); }
Qv_ColorSpectrum Qv_ColorSpectrum::operator/(const Qv_ColorSpectrum& o) const { return doAlgebra(eDivision, &o); }
Qv_ColorSpectrum Qv_ColorSpectrum::operator+(double x) const { return doAlgebra(eAddition, x); }
Qv_ColorSpectrum Qv_ColorSpectrum::operator-(double x) const { return doAlgebra(eSubtraction, x); }
Qv_ColorSpectrum Qv_ColorSpectrum::operator*(double x) const { return doAlgebra(eMultiplication, x); }
Qv_ColorSpectrum Qv_ColorSpectrum::operator/(double x) const { return doAlgebra(eDivision, x); }

// Acts on the samples in place for any grid, without going through doAlgebra.
Qv_ColorSpectrum& Qv_ColorSpectrum::operator*=(double x)
{
    for (double& v : mSamples)
        v *= x;
    return *this;
}

Qv_ColorSpectrum& Qv_ColorSpectrum::operator/=(double x)
{
    for (double& v : mSamples)
        v /= x;
    return *this;
}

// Factories

Qv_ColorSpectrumIF* Qv_ColorSpectrumIF::createSpectrum()
{
    // Never null: the new spectrum is empty, and isValid reports it invalid.
    return new Qv_ColorSpectrum();
}

Qv_ColorSpectrumIF* Qv_ColorSpectrumIF::createSpectrum(double minLambda, double maxLambda, int n)
{
    if (!validGrid(minLambda, maxLambda, n))
        return nullptr;
    return new Qv_ColorSpectrum(minLambda, maxLambda, n);
}

Qv_ColorSpectrumIF* Qv_ColorSpectrumIF::createSpectrum(double minLambda, double maxLambda,
                                                       const QVector<double>& values, bool keepNegative)
{
    if (!validGrid(minLambda, maxLambda, values.size()))
        return nullptr;
    return new Qv_ColorSpectrum(minLambda, maxLambda, values.size(), values.constData(), keepNegative);
}

Qv_ColorSpectrumIF* Qv_ColorSpectrumIF::createSpectrum(double minLambda, double maxLambda, int n,
                                                       const double* values, bool keepNegative)
{
    if (!validGrid(minLambda, maxLambda, n))
        return nullptr;
    return new Qv_ColorSpectrum(minLambda, maxLambda, n, values, keepNegative);
}

Qv_ColorSpectrumIF* Qv_ColorSpectrumIF::createSpectrum(double minLambda, double maxLambda, int n,
                                                       const float* values, bool keepNegative)
{
    if (!validGrid(minLambda, maxLambda, n))
        return nullptr;
    return new Qv_ColorSpectrum(minLambda, maxLambda, n, values, keepNegative);
}

Qv_ColorSpectrumIF* Qv_ColorSpectrumIF::createSpectrum(const Qv_ColorSpectrumIF& other)
{
    // The copy keeps the other's grid even when it is invalid; only a spectrum of another
    // implementation yields null.
    const auto* s = dynamic_cast<const Qv_ColorSpectrum*>(&other);
    return s ? new Qv_ColorSpectrum(*s) : nullptr;
}
