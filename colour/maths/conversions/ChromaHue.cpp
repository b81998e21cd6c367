/*
 * Converts a*, b* to chroma and hue and back. hueDegrees puts atan |b/a| (0..90) into its
 * quadrant, so a = b = -1 gives 225 degrees, and ab2ch scales that by 100/360 to 62.5.
 */
#include "colour/maths/conversions/ChromaHue.h"

#include <cmath>

namespace {

float hueDegrees(float a, float b)
{
    // a = 0 is decided by the sign of b alone, which avoids the division by a below.
    if (a == 0.0f) {
        if (b > 0.0f)
            return 90.0f;
        return b < 0.0f ? 270.0f : 0.0f;
    }
    const float theta = std::atan(std::fabs(b / a)) * 57.295826f;
    float h = a < 0.0f ? 180.0f - theta : theta;
    if (b < 0.0f)
        h = -h;
    if (h < 0.0f)
        h += 360.0f;
    if (h >= 360.0f)
        h -= 360.0f;
    return h;
}

} // namespace

void ab2ch_360(float a, float b, float* C, float* h)
{
    const float hue = hueDegrees(a, b);
    *C = std::sqrt(a * a + b * b);
    *h = hue;
}

void ab2ch(float a, float b, float* C, float* h)
{
    const float hue = static_cast<float>(static_cast<double>(hueDegrees(a, b)) * 0.27777777);
    *C = std::sqrt(a * a + b * b);
    *h = hue;
}

void ch2ab(float C, float h, float* a, float* b)
{
    const float angle = h * 0.01745328f;
    const float ca = C * std::cos(angle);
    const float cb = C * std::sin(angle);
    *a = ca;
    *b = cb;
}
