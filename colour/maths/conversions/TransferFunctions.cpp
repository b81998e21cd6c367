/*
 * Implements the sRGB and Rec. 709 encode and decode curves and the DICOM grayscale mapping
 * between luminance and just-noticeable-difference index. Luminance2JND is the forward direction.
 * JND2Luminance and Device2LumJND invert it by a linear search shared through searchLuminance.
 * JND2Luminance2 inverts it directly with a rational function of ln j.
 */
#include "colour/maths/conversions/TransferFunctions.h"

#include <cmath>

namespace {

// Luminance at which the PS3.14 polynomial peaks; the index falls beyond it.
constexpr double kPeakLuminance = 60534.1;

// Returns the first multiple of 0.01 whose index reaches j, or the first past the peak. For j ≤ 0
// the loop runs once and gives 0.01. The cost grows with the answer: near the peak it takes about
// six million evaluations.
double searchLuminance(double j)
{
    double L = 0;
    do {
        L += 0.01;
    } while (Luminance2JND(L) < j && L < kPeakLuminance);
    return L;
}

} // namespace

double sRGB_Gamma_forward(double v)
{
    return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
}

double sRGB_Gamma_inverse(double v)
{
    return v <= 0.040449936 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double Rec709_Gamma_forward(double v)
{
    return v <= 0.018 ? 4.5 * v : 1.099 * std::pow(v, 0.45) - 0.099;
}

double Rec709_Gamma_inverse(double v)
{
    return v <= 0.081 ? v / 4.5 : std::pow((v + 0.099) / 1.099, 1.0 / 0.45);
}

double Luminance2JND(double L)
{
    if (!(L > 0))
        return 0;
    static constexpr double c[9] = {71.498068,   94.593053,   41.912053,  9.8247004,   0.28175407,
                                    -1.1878455,  -0.18014349, 0.14710899, -0.017046845};
    const double x = std::log10(L);
    double j = 0;
    // Horner's scheme from c[8] down to c[0] gives c[0] + c[1]x + … + c[8]x^8. At L = 1, x is 0
    // and the index is c[0], 71.498068.
    for (int k = 8; k >= 0; --k)
        j = j * x + c[k];
    return j < 0 ? 0 : j;
}

double JND2Luminance(double j)
{
    return searchLuminance(j);
}

double JND2Luminance2(double j)
{
    const double a = -1.3011877, b = -0.025840191, c = 0.080242636, d = -0.10320229, e = 0.13646699,
                 f = 0.02874562, g = -0.025468404, h = -0.0031978977, k = 0.00012992634, m = 0.0013635334;
    const double u = std::log(j);
    const double x = (a + c * u + e * u * u + g * u * u * u + m * u * u * u * u) /
                     (1 + b * u + d * u * u + f * u * u * u + h * u * u * u * u + k * u * u * u * u * u);
    return std::pow(10.0, x);
}

double Device2LumJND(double p, double Lmax, double Lmin)
{
    // p is placed linearly between the two indices. For example, p = 0.5 searches for the index
    // halfway between those of Lmin and Lmax.
    const double jMin = Luminance2JND(Lmin);
    return searchLuminance((Luminance2JND(Lmax) - jMin) * p + jMin);
}
