#include "colour/maths/curves/Curves.h"

#include "colour/maths/records/MeasurementStatus.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

constexpr float kUnset = -999999.0f;
constexpr int kDefaultPoints = 5;
constexpr float kDefaultPoint[kDefaultPoints] = {0.0f, 25.0f, 50.0f, 75.0f, 100.0f};

// Truncation toward zero that stays defined for values no table index can reach (huge, infinite
// or NaN coordinates from a degenerate range): those land far outside every table.
long long truncIndex(double v)
{
    constexpr double kFar = 1e15;
    if (std::isnan(v))
        return -static_cast<long long>(kFar);
    return static_cast<long long>(std::max(-kFar, std::min(kFar, v)));
}

// Rounds half away from zero into the 16-bit range.
unsigned short round16(double v)
{
    if (!(v > 0.0)) // NaN too
        return 0;
    v += 0.5;
    return v >= 65535.0 ? 65535 : static_cast<unsigned short>(v);
}

bool noPower(float power)
{
    return !(power >= 0.0f);
}

struct Point
{
    double x, y;
};

Point bezier(const Point& p0, const Point& p1, const Point& p2, const Point& p3, double t)
{
    const double u = 1.0 - t;
    const double b0 = u * u * u, b1 = 3.0 * u * u * t, b2 = 3.0 * u * t * t, b3 = t * t * t;
    return {b0 * p0.x + b1 * p1.x + b2 * p2.x + b3 * p3.x, b0 * p0.y + b1 * p1.y + b2 * p2.y + b3 * p3.y};
}

// v * numerator / denominator with the product taken first. A control point and a table length
// are both exact in double and so is their product (a float's 24 bits times a length's, for any
// length below 2^29): where the exact arithmetic gives a whole number, such as 100 * 255 / 100
// for the last point of a table of 256, the one rounding of the quotient keeps it whole. Scaling
// by numerator / denominator first rounds twice, and 100 * (255 / 100) is 254.99999999999997,
// which the truncation to an index made 254 (for 4,586 of the lengths 2 to 65,536).
double scaled(double v, double numerator, double denominator)
{
    return v * numerator / denominator;
}

} // namespace

Curves::Curves(long n, short* err) : Curves(0, -1.0f, n, n - 1, err) {}

Curves::Curves(short type, float pw, long n, short* err) : Curves(type, pw, n, n - 1, err) {}

Curves::Curves(short type, float pw, long n, long outMaxValue, short* err) : table16(nullptr), tableF(nullptr)
{
    setDefaults();
    power = pw;
    curveType = type;
    length = n;
    outMax = static_cast<float>(outMaxValue);
    if (n < 1) {
        *err = kStatusCurveLength;
        return;
    }
    const short status = allocateTables(n);
    if (status != kStatusOk) {
        *err = status;
        return;
    }
    mCompute();
    *err = kStatusOk;
}

Curves::~Curves()
{
    mDispose();
}

void Curves::setDefaults()
{
    power = -1.0f;
    curveType = 0;
    std::memset(ctrlX, 0, sizeof ctrlX);
    std::memset(ctrlY, 0, sizeof ctrlY);
    std::copy(kDefaultPoint, kDefaultPoint + kDefaultPoints, ctrlX);
    std::copy(kDefaultPoint, kDefaultPoint + kDefaultPoints, ctrlY);
    ctrlCount = kDefaultPoints;
    xMin = 0.0f;
    xMax = 100.0f;
    yMin = 0.0f;
    yMax = 100.0f;
    yScaleLo = 0.0f;
    yScaleHi = 100.0f;
    outMin = 0.0f;
}

short Curves::allocateTables(long n)
{
    mDispose();
    if (n < 1)
        return kStatusCurveLength;
    if (static_cast<unsigned long long>(n) > std::numeric_limits<std::size_t>::max() / sizeof(float))
        return kStatusOutOfMemory;
    tableF = static_cast<float*>(std::malloc(static_cast<std::size_t>(n) * sizeof(float)));
    if (!tableF)
        return kStatusOutOfMemory;
    table16 = static_cast<unsigned short*>(std::malloc(static_cast<std::size_t>(n) * sizeof(unsigned short)));
    if (!table16) {
        mDispose();
        return kStatusOutOfMemory;
    }
    return kStatusOk;
}

short Curves::mInit()
{
    const float keepOutMax = outMax;
    const short keepType = curveType;
    const float keepPower = power;
    setDefaults();
    curveType = keepType;
    power = keepPower;
    outMax = keepOutMax;
    const short status = allocateTables(length);
    if (status != kStatusOk)
        return status;
    mCompute();
    return kStatusOk;
}

void Curves::mDispose()
{
    std::free(table16);
    table16 = nullptr;
    std::free(tableF);
    tableF = nullptr;
}

int Curves::pointsInUse() const
{
    return std::max(0, std::min<int>(ctrlCount, kMaxCurvePoints));
}

short Curves::mControls(const float* x, const float* y, short count)
{
    if (count < 0 || count > kMaxCurvePoints)
        return kStatusUnusableData;
    std::copy(x, x + count, ctrlX);
    std::copy(y, y + count, ctrlY);
    ctrlCount = count;
    mCompute();
    return kStatusOk;
}

void Curves::mCompute()
{
    if (!tableF || !table16 || length < 1)
        return;
    if (curveType == 0)
        power = -1.0f;
    const long n = length;
    if (curveType == 1) {
        for (long i = 0; i < n; ++i)
            tableF[i] = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) * outMax : 0.0f;
    } else {
        computeControlPoints();
    }
    finish();
}

void Curves::computeControlPoints()
{
    const long n = length;
    const int c = pointsInUse();
    const long steps = n < 257 ? 1000 : (n < 4097 ? 10000 : 100000);
    std::fill(tableF, tableF + n, kUnset);
    if (c < 1)
        return;

    const double xSpan = static_cast<double>(n - 1);
    const double xRange = static_cast<double>(xMax) - xMin;
    const double ySpan = static_cast<double>(outMax) - outMin;
    const double yRange = static_cast<double>(yMax) - yMin;
    Point p[kMaxCurvePoints];
    float rescaled0 = 0.0f;
    for (int k = 0; k < c; ++k) {
        const float y =
            static_cast<float>(static_cast<double>(ctrlY[k]) * (yScaleHi - yScaleLo) / 100.0 + yScaleLo);
        if (k == 0)
            rescaled0 = y;
        p[k] = {scaled(ctrlX[k], xSpan, xRange),
                scaled(static_cast<double>(y) + yMin, ySpan, yRange) + outMin};
    }

    // Start: everything up to the first point takes its value.
    long long j = truncIndex(p[0].x);
    if (j >= 0) {
        const double start =
            outMin +
            scaled(static_cast<double>(truncIndex(static_cast<double>(rescaled0) + yMin)), ySpan, yRange);
        for (long long i = 0; i <= j && i < n; ++i)
            tableF[i] = static_cast<float>(start);
    }
    if (c < 2)
        return;

    // Cubic Bezier segments whose inner handles follow the neighbours' slopes; samples that fall
    // on one table entry are averaged. Each segment is sampled from its first point to its last
    // and no further: samples past its end would fill the entries of the next segment from the
    // curve drawn on (which the next segment need not follow), and the next segment would then
    // start behind them and average all its samples up to them into one entry (4 entries low
    // after the first quarter of a diagonal of 4,096). An entry that a segment's end falls on
    // averages the samples of both segments (the point they share taken once).
    double sum = 0.0;
    long count = 0;
    for (int k = 0; k + 1 < c; ++k) {
        const Point& p0 = p[k];
        const Point& p3 = p[k + 1];
        const Point& before = p[k > 0 ? k - 1 : k];
        const Point& after = p[k + 2 < c ? k + 2 : k + 1];
        const double a = p0.x + 0.25 * (p3.x - p0.x);
        const double b = p0.x + 0.75 * (p3.x - p0.x);
        const double d1 = p3.x - before.x;
        const double d2 = after.x - p0.x;
        const double y1 = d1 != 0.0 ? p0.y + (p3.y - before.y) * (a - p0.x) / d1 : p0.y;
        const double y2 = d2 != 0.0 ? p3.y - (after.y - p0.y) * (p3.x - b) / d2 : p3.y;
        const Point p1{a, y1}, p2{b, y2};
        for (long step = k > 0 ? 1 : 0; step <= steps; ++step) {
            const Point q = bezier(p0, p1, p2, p3, static_cast<double>(step) / static_cast<double>(steps));
            if (q.x > static_cast<double>(j) + 0.5) {
                const double v = count > 0 ? sum / count : q.y;
                if (j < n) {
                    if (j > 0)
                        tableF[j] = static_cast<float>(v);
                    ++j;
                }
                count = 1;
                sum = v;
            } else {
                ++count;
                sum += q.y;
            }
        }
    }

    // Tail: from the last point on, its value.
    const Point& last = p[c - 1];
    for (long long i = std::max(0LL, truncIndex(last.x)); i < n; ++i)
        tableF[i] = static_cast<float>(last.y);
}

void Curves::finish()
{
    const bool applyPower = curveType != 0 && !noPower(power) && outMax > 0.0f;
    for (long i = 0; i < length; ++i) {
        float v = tableF[i];
        if (!(v >= outMin)) // unreached entries and NaN
            v = outMin;
        if (v > outMax)
            v = outMax;
        if (applyPower)
            v = std::pow(v / outMax, power) * outMax;
        tableF[i] = v;
        table16[i] = round16(v);
    }
}

void Curves::mCompute(bool bezierCurve)
{
    mCompute();
    if (bezierCurve)
        computeBezier();
}

void Curves::computeBezier()
{
    if (!tableF || !table16 || length < 1)
        return;
    const long n = length;
    power = -1.0f;
    std::fill(tableF, tableF + n, kUnset);
    const int c = pointsInUse();
    if (c > 0) {
        const int m = c - 1;
        // Binomial coefficients built by products in double: exact while they fit 53 bits, and
        // still finite for every count of points a curve holds.
        double binomial[kMaxCurvePoints];
        binomial[0] = 1.0;
        for (int i = 1; i <= m; ++i)
            binomial[i] = binomial[i - 1] * (m - i + 1) / i;
        const double xSpan = static_cast<double>(n - 1);
        const double xRange = static_cast<double>(xMax) - xMin;
        const double ySpan = static_cast<double>(outMax) - outMin;
        const double yRange = static_cast<double>(yMax) - yMin;
        const float step = n >= 4097 ? 0.00001f : 0.0001f;
        for (float t = 0.0f; t <= 1.01f; t += step) {
            double bx = 0.0, by = 0.0;
            for (int i = 0; i <= m; ++i) {
                const double w = binomial[i] * std::pow(static_cast<double>(t), i) * std::pow(1.0 - t, m - i);
                bx += w * ctrlX[i];
                by += w * ctrlY[i];
            }
            const long long index =
                std::max(0LL, std::min<long long>(truncIndex(scaled(bx, xSpan, xRange)), n - 1));
            tableF[index] = static_cast<float>(scaled(by + yMin, ySpan, yRange) + outMin);
        }
    }
    for (long i = 0; i < n; ++i) {
        double v = tableF[i];
        if (!(v >= outMin))
            v = outMin;
        if (v > outMax)
            v = outMax;
        table16[i] = round16(v);
    }
}

float Curves::mInterpolate(float x) const
{
    if (length < 1 || !tableF)
        return 0.0f;
    if (std::isnan(x))
        return x;
    // Beyond either end the result is the end entry; holding x there keeps the index defined.
    const double last = static_cast<double>(length - 1);
    const double xd = std::max(-1.0, std::min(static_cast<double>(x), last));
    const long long i = static_cast<long long>(xd);
    const long long lo = std::min<long long>(std::max(i, 0LL), length - 1);
    const long long hi = std::min<long long>(i < 0 ? 0 : i + 1, length - 1);
    const double f = xd - static_cast<double>(i);
    return static_cast<float>(f * tableF[hi] + (1.0 - f) * tableF[lo]);
}

short Curves::mCopy(Curves* dst) const
{
    if (dst == this)
        return kStatusOk;
    if (length > 0 && tableF && table16 && (dst->length < length || !dst->tableF || !dst->table16)) {
        const short status = dst->allocateTables(length);
        if (status != kStatusOk)
            return status;
    }
    dst->power = power;
    dst->curveType = curveType;
    dst->length = length;
    dst->ctrlCount = ctrlCount;
    dst->xMin = xMin;
    dst->xMax = xMax;
    dst->yMin = yMin;
    dst->yMax = yMax;
    dst->yScaleLo = yScaleLo;
    dst->yScaleHi = yScaleHi;
    dst->outMin = outMin;
    const int c = pointsInUse();
    std::copy(ctrlX, ctrlX + c, dst->ctrlX);
    std::copy(ctrlY, ctrlY + c, dst->ctrlY);
    if (length > 0 && tableF && table16) {
        std::copy(tableF, tableF + length, dst->tableF);
        std::copy(table16, table16 + length, dst->table16);
    }
    return kStatusOk;
}

short InvertCurves(Curves** src, Curves** dst, short count)
{
    for (int k = 0; k < count; ++k) {
        const Curves* from = src[k];
        Curves* to = dst[k];
        if (!from || !to || from == to)
            return kStatusUnusableData;
        const short status = from->mCopy(to);
        if (status != kStatusOk)
            return status;
        const int c = std::max(0, std::min<int>(from->ctrlCount, kMaxCurvePoints));
        for (int i = 0; i < c; ++i) {
            to->ctrlX[i] = from->ctrlY[i];
            to->ctrlY[i] = from->ctrlX[i];
        }
        if (to->table16) {
            for (long i = 0; i < to->length; ++i)
                to->table16[i] = round16(static_cast<double>(to->outMax) - to->table16[i]);
        }
    }
    return kStatusOk;
}

short FlipCurves(Curves** curves, short count)
{
    for (int k = 0; k < count; ++k) {
        Curves* curve = curves[k];
        if (!curve)
            return kStatusUnusableData;
        const long n = curve->table16 ? curve->length : 0;
        if (n > 0) {
            auto* scratch = static_cast<unsigned short*>(
                std::malloc(static_cast<std::size_t>(n) * sizeof(unsigned short)));
            if (!scratch)
                return kStatusOutOfMemory;
            for (long d = 0; d < n; ++d)
                scratch[d] = round16(static_cast<double>(curve->outMax) - curve->table16[n - 1 - d]);
            std::copy(scratch, scratch + n, curve->table16);
            std::free(scratch);
        }
        const int c = std::max(0, std::min<int>(curve->ctrlCount, kMaxCurvePoints));
        float x[kMaxCurvePoints], y[kMaxCurvePoints];
        for (int j = 0; j < c; ++j) {
            x[j] = curve->xMax - curve->ctrlX[c - 1 - j];
            y[j] = curve->yMax - curve->ctrlY[c - 1 - j];
        }
        std::copy(x, x + c, curve->ctrlX);
        std::copy(y, y + c, curve->ctrlY);
    }
    return kStatusOk;
}
