/*
 * Formats numbers with std::to_chars, which takes no notice of the locale, and pads them to a
 * width as printf does. Each function appends to out and never clears it.
 */
#include "colour/maths/files/CgatsNumbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>

void appendFixed(std::string& out, double value, int width, int precision)
{
    // The largest finite double in fixed notation has 309 integer digits; with the sign and the
    // point, that leaves the rest of the buffer for the fraction.
    char buffer[400];
    std::size_t n = 0;
    if (std::isnan(value)) {
        n = static_cast<std::size_t>(std::snprintf(buffer, sizeof buffer, "%s", std::signbit(value) ? "-nan" : "nan"));
    } else if (std::isinf(value)) {
        n = static_cast<std::size_t>(std::snprintf(buffer, sizeof buffer, "%s", value < 0 ? "-inf" : "inf"));
    } else {
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
        n = static_cast<std::size_t>(r.ptr - buffer);
    }
    if (static_cast<int>(n) < width)
        out.append(static_cast<std::size_t>(width) - n, ' ');
    out.append(buffer, n);
}

void appendInt(std::string& out, long long value)
{
    char buffer[24];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, static_cast<std::size_t>(r.ptr - buffer));
}

void appendZeroPadded(std::string& out, long long value, int width)
{
    char buffer[24];
    // The sign goes down before the zeros, as %0d puts it, so -5 at width 4 counts 2 characters
    // and becomes "-005".
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value < 0 ? -value : value);
    const int digits = static_cast<int>(r.ptr - buffer) + (value < 0 ? 1 : 0);
    if (value < 0)
        out += '-';
    if (digits < width)
        out.append(static_cast<std::size_t>(width - digits), '0');
    out.append(buffer, static_cast<std::size_t>(r.ptr - buffer));
}

void appendHex(std::string& out, unsigned long long value, int width)
{
    char buffer[24];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
    const int digits = static_cast<int>(r.ptr - buffer);
    if (digits < width)
        out.append(static_cast<std::size_t>(width - digits), '0');
    // to_chars writes lowercase hex digits; they are raised to match %X, so 255 at width 4 becomes
    // "00FF".
    for (char* p = buffer; p < r.ptr; ++p)
        out += (*p >= 'a' && *p <= 'f') ? static_cast<char>(*p - 'a' + 'A') : *p;
}
