#pragma once

#include <cmath>

// RGB and HSV (hue in sextants, 0 <= hue < 6 is one turn; saturation and value 0..1), inline so that
// per-pixel loops can have them without a call. rgbColor::setToHsv and setFromHsv are these.
namespace hsv {

inline void fromRgb(double r, double g, double b, double* hue, double* saturation, double* value)
{
    double mx = r;
    if (g > mx)
        mx = g;
    if (b > mx)
        mx = b;
    double mn = r;
    if (g < mn)
        mn = g;
    if (b < mn)
        mn = b;
    const double d = mx - mn;
    double h = 0.0;
    double s = 0.0;
    if (d > 0.0) {
        if (r == mx) {
            h = (g - b) / d;
            // A hue a hair below 0 (blue a hair above green) comes to 6 once the turn is
            // added, which is 0 again.
            if (h < 0.0)
                h = h + 6.0 < 6.0 ? h + 6.0 : 0.0;
        } else if (g == mx) {
            h = (b - r) / d + 2.0;
        } else {
            h = (r - g) / d + 4.0;
        }
        s = d / mx;
    }
    if (hue)
        *hue = h;
    if (saturation)
        *saturation = s;
    if (value)
        *value = mx;
}

inline void toRgb(double hue, double saturation, double value, double& r, double& g, double& b)
{
    if (!(saturation > 0.0)) {
        r = g = b = value;
        return;
    }
    double h = hue;
    // A hue that is not a number or infinite would never leave these loops.
    if (std::isfinite(h)) {
        if (h < 0.0 || h >= 6.0)
            h = std::fmod(h, 6.0);
        if (h < 0.0)
            h += 6.0;
        if (h >= 6.0)
            h -= 6.0;
    }
    const double fi = std::floor(h);
    const int i = (fi >= 0.0 && fi <= 5.0) ? int(fi) : -1;
    const double f = h - fi;
    const double p = value * (1.0 - saturation);
    const double q = value * (1.0 - saturation * f);
    const double t = value * (1.0 - saturation * (1.0 - f));
    // A hue that is not a number, or infinite, names no colour: black, as the measurement
    // library's HSVtoRGB gives it, so that a pixel's conversion never meets a channel that is
    // no number.
    if (i < 0) {
        r = g = b = 0.0;
        return;
    }
    // Which of value, t, p and q each channel takes, by sextant; read from a table rather than
    // branched on: across an image the sextant changes from pixel to pixel without a pattern.
    static constexpr unsigned char pick[6][3] = {{0, 1, 2}, {3, 0, 2}, {2, 0, 1}, {2, 3, 0}, {1, 2, 0}, {0, 2, 3}};
    const double candidates[4] = {value, t, p, q};
    r = candidates[pick[i][0]];
    g = candidates[pick[i][1]];
    b = candidates[pick[i][2]];
}

} // namespace hsv
