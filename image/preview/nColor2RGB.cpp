/*
 * Mixes ink coverages into an RGB colour. Each ink's colour is kept as XYZ in three arrays that
 * the object allocates and deletes. convert starts from paper white (1, 1, 1), multiplies in each
 * ink by its squared coverage, then encodes the result through xyz2rgb.
 */
#include "image/preview/nColor2RGB.h"

#include "image/preview/ColorPreview.h"

#include <cmath>

nColor2RGB::nColor2RGB(uint count)
    : _inkCount(count), _inkX(new double[count]), _inkY(new double[count]), _inkZ(new double[count])
{
    static const double defaults[4][3] = {{0.8, 0, 0}, {0, 0.8, 0}, {0, 0, 0.8}, {0.08, 0.08, 0.08}};
    for (uint i = 0; i < count; ++i) {
        // An ink past the fourth defaults to (1, 1, 1), the paper's own colour, so it leaves the
        // mix unchanged until it is given a colour.
        _inkX[i] = i < 4 ? defaults[i][0] : 1.0;
        _inkY[i] = i < 4 ? defaults[i][1] : 1.0;
        _inkZ[i] = i < 4 ? defaults[i][2] : 1.0;
    }
}

nColor2RGB::~nColor2RGB()
{
    delete[] _inkX;
    delete[] _inkY;
    delete[] _inkZ;
}

void nColor2RGB::setPrimary(uint ink, double X, double Y, double Z)
{
    if (ink >= _inkCount)
        return;
    // Percent becomes a fraction: 80 gives 0.8.
    _inkX[ink] = X / 100.0;
    _inkY[ink] = Y / 100.0;
    _inkZ[ink] = Z / 100.0;
}

void nColor2RGB::setPrimary(uint ink, int r, int g, int b)
{
    if (ink >= _inkCount)
        return;
    rgb2xyz(r / 255.0, g / 255.0, b / 255.0, _inkX[ink], _inkY[ink], _inkZ[ink]);
}

void nColor2RGB::convert(const double* coverage, double& R, double& G, double& B) const
{
    double X = 1.0, Y = 1.0, Z = 1.0;
    // coverage must hold at least _inkCount values.
    for (uint i = 0; i < _inkCount; ++i) {
        // Squaring the coverage makes half coverage count as 0.25. Example: X = 1, c = 0.25 and an
        // ink X of 0.2 give 0.75 + 0.05 = 0.8.
        const double c = coverage[i] * coverage[i];
        X = X * (1.0 - c) + X * c * _inkX[i];
        Y = Y * (1.0 - c) + Y * c * _inkY[i];
        Z = Z * (1.0 - c) + Z * c * _inkZ[i];
    }
    xyz2rgb(X, Y, Z, R, G, B);
}

void nColor2RGB::convert(const double* coverage, int& R, int& G, int& B) const
{
    double r = 0, g = 0, b = 0;
    convert(coverage, r, g, b);
    // Clamps to 0..255 and rounds to the nearest step.
    auto to8 = [](double v) { return v < 0.0 ? 0 : v > 1.0 ? 255 : int(std::floor(v * 255.0 + 0.5)); };
    R = to8(r);
    G = to8(g);
    B = to8(b);
}
