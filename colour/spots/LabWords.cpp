/*
 * Converts Lab to three 16-bit words and back, with the a* and b* scale steeper below zero than
 * above it.
 */
#include "colour/spots/LabWords.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kHighestAB = 127.99609375;

double pinned(float v, double lo, double hi)
{
    if (std::isnan(v))
        return 0.0;
    return std::min(hi, std::max(lo, static_cast<double>(v)));
}

std::uint16_t abWord(float value)
{
    const double v = pinned(value, -128.0, kHighestAB);
    // Below 0 each unit is 256 words, so -128 maps to 0; above 0, 127.99609375 maps to 32768 +
    // 32767 = 65535.
    const double w = v >= 0.0 ? 32768.0 + v * 32767.0 / kHighestAB : 32768.0 + v * 256.0;
    return static_cast<std::uint16_t>(w);
}

float abValue(std::uint16_t w)
{
    // Inverts abWord: word 0 gives -128, 32768 gives 0 and 65535 gives 127.99609375.
    return w >= 32768 ? static_cast<float>((w - 32768) * kHighestAB / 32767.0)
                      : static_cast<float>((static_cast<int>(w) - 32768) / 256.0);
}

} // namespace

void encodeLabWords(const LABCol& lab, std::uint16_t* words)
{
    // Because of truncation, L* 100 maps to 65535 but L* 50 maps to 32767, not 32768.
    words[0] = static_cast<std::uint16_t>(pinned(lab.L, 0.0, 100.0) * 65535.0 / 100.0);
    words[1] = abWord(lab.a);
    words[2] = abWord(lab.b);
}

LABCol decodeLabWords(const std::uint16_t* words)
{
    return {static_cast<float>(words[0] * 100.0 / 65535.0), abValue(words[1]), abValue(words[2])};
}
