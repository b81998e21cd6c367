/*
 * Converts between XYZ and gamma-encoded RGB for previews. Each direction pairs a fixed 3x3 matrix
 * with a two-part curve: linear near zero and a power of 2.4 above it.
 */
#include "image/preview/ColorPreview.h"

#include <algorithm>
#include <cmath>

namespace {

double encode(double v)
{
    // Clamping first keeps the power defined when the matrix gives a negative value, and caps
    // values above white; encode(1.0) gives 1.055 - 0.055 = 1.
    v = std::min(1.0, std::max(0.0, v));
    return v <= 0.00304 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
}

double decode(double v)
{
    // Comparing v / 12.92 with encode's threshold puts the switch at the same point, so
    // decode(1.0) gives 1.
    return v / 12.92 > 0.00304 ? std::pow((v + 0.055) / 1.055, 2.4) : v / 12.92;
}

} // namespace

void xyz2rgb(double X, double Y, double Z, double& R, double& G, double& B)
{
    R = encode(3.122657 * X - 1.6239623 * Y - 0.4892946 * Z);
    G = encode(-0.9783196 * X + 1.921132 * Y + 0.0335341 * Z);
    B = encode(0.0721107 * X - 0.2289581 * Y + 1.4079524 * Z);
}

void rgb2xyz(double R, double G, double B, double& X, double& Y, double& Z)
{
    const double r = decode(R);
    const double g = decode(G);
    const double b = decode(B);
    X = 0.4384 * r + 0.3876 * g + 0.1431 * b;
    Y = 0.223 * r + 0.7162 * g + 0.0604 * b;
    Z = 0.0138 * r + 0.0966 * g + 0.7127 * b;
}
