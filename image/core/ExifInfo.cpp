/*
 * Turns doubles into Exif rationals and reads the colour space a file's Exif declares.
 * createFromDouble goes through the reciprocal once for values below one, then tries the
 * denominators 1, 10, 100 and 1000 before settling on 10000.
 */
#include "image/core/ExifInfo.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace {

qint32 clampToInt(double v)
{
    // Only NaN compares unequal to itself; it maps to 0 so that the cast below is defined.
    if (!(v == v))
        return 0;
    if (v >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (v <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return qint32(v);
}

} // namespace

ExifInfo::Rational ExifInfo::Rational::createFromDouble(double x)
{
    // Zero, negative and non-finite values have no sensible decimal fraction here: 0/1.
    if (!(x > 0.0) || !std::isfinite(x))
        return Rational(0, 1);
    // 0.004 gives 250/1 for 250, swapped to 1/250; the reciprocal exceeds 1.00001, so it never
    // recurses again.
    if (x < 0.99999) {
        const Rational r = createFromDouble(1.0 / x);
        return Rational(r.denominator, r.numerator);
    }
    for (int k : {1, 10, 100, 1000}) {
        const double kx = k * x;
        // 2.5 misses at k=1 (2.5 against 3) and meets at k=10, giving 25/10.
        if (std::fabs(kx - std::trunc(kx + 0.5)) < 1e-5)
            return Rational(clampToInt(std::trunc(kx + 0.5)), k);
    }
    return Rational(clampToInt(std::trunc(10000.0 * x + 0.5)), 10000);
}

void ExifInfo::Rational::swap(Rational& other) noexcept
{
    std::swap(numerator, other.numerator);
    std::swap(denominator, other.denominator);
}

DeclaredColour ExifInfo::declaredColour() const
{
    DeclaredColour declared;
    if (colorSpace == 1)
        declared.space = DeclaredColour::Space::Srgb;
    else if (colorSpace == 0xFFFF && std::memcmp(interopIndex, "R03", 4) == 0)
        declared.space = DeclaredColour::Space::AdobeRgb;
    return declared;
}
