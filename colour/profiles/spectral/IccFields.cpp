#include "colour/profiles/spectral/IccFields.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace IccFields {

std::uint16_t readU16(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return std::uint16_t((u[0] << 8) | u[1]);
}

std::uint32_t readU32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return (std::uint32_t(u[0]) << 24) | (std::uint32_t(u[1]) << 16) | (std::uint32_t(u[2]) << 8) | u[3];
}

float readF32(const char* p)
{
    const std::uint32_t bits = readU32(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

void appendU16(QByteArray& out, std::uint16_t v)
{
    out.append(char(v >> 8));
    out.append(char(v & 0xff));
}

void appendU32(QByteArray& out, std::uint32_t v)
{
    char b[4];
    writeU32(b, v);
    out.append(b, 4);
}

void appendF32(QByteArray& out, float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    appendU32(out, bits);
}

void writeU32(char* p, std::uint32_t v)
{
    p[0] = char(v >> 24);
    p[1] = char((v >> 16) & 0xff);
    p[2] = char((v >> 8) & 0xff);
    p[3] = char(v & 0xff);
}

float halfToFloat(std::uint16_t h)
{
    const float sign = (h & 0x8000) ? -1.0f : 1.0f;
    const int exponent = (h >> 10) & 0x1f;
    const int mantissa = h & 0x3ff;
    if (exponent == 0)
        return sign * std::ldexp(float(mantissa), -24);
    if (exponent == 31)
        return mantissa ? std::numeric_limits<float>::quiet_NaN() : sign * std::numeric_limits<float>::infinity();
    return sign * std::ldexp(float(mantissa | 0x400), exponent - 25);
}

std::uint16_t floatToHalf(float f)
{
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    const std::uint16_t sign = std::uint16_t((bits >> 16) & 0x8000);
    if (std::isnan(f))
        return std::uint16_t(sign | 0x7e00);
    const float a = std::fabs(f);
    if (a >= 65520.0f) // rounds beyond the largest half, 65504
        return std::uint16_t(sign | 0x7c00);
    if (a < std::ldexp(1.0f, -14)) {
        // Subnormal halves are multiples of 2^-24; nearbyint rounds ties to even.
        return std::uint16_t(sign | std::uint16_t(std::nearbyint(std::ldexp(a, 24))));
    }
    int e = 0;
    const float m = std::frexp(a, &e); // a = m * 2^e, 0.5 <= m < 1
    std::uint32_t q = std::uint32_t(std::nearbyint(std::ldexp(m, 11))); // 1024 .. 2048
    if (q == 2048) {
        q = 1024;
        ++e;
    }
    const std::uint32_t exponent = std::uint32_t(e - 1 + 15);
    if (exponent >= 31)
        return std::uint16_t(sign | 0x7c00);
    return std::uint16_t(sign | (exponent << 10) | (q & 0x3ff));
}

std::int32_t toS15Fixed16(double v)
{
    const double r = std::floor(v * 65536.0 + 0.5);
    // Values beyond what the field holds (NaN too) are clamped rather than converted undefined.
    if (!(r >= double(std::numeric_limits<std::int32_t>::min())))
        return std::numeric_limits<std::int32_t>::min();
    if (r > double(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return std::int32_t(r);
}

} // namespace IccFields
