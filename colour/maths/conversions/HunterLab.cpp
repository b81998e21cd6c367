/*
 * Converts XYZ to and from Hunter Lab against a caller-supplied white: L is 100 times the root of
 * q = Y / Yn, and a and b scale the X and Z ratios' distance from q by factors ka and kb that
 * depend on the white and on q.
 */
#include "colour/maths/conversions/HunterLab.h"

#include <cmath>

void XYZ2HunterLab(const XYZCol* xyz, LABCol* lab, const XYZCol* white)
{
    const float q = xyz->Y / white->Y;
    if (q == 0.0f) {
        // The chromatic terms divide by sqrt(q); black has none.
        *lab = {0.0f, 0.0f, 0.0f};
        return;
    }
    const float L = static_cast<float>(100.0 * std::sqrt(static_cast<double>(q)));
    const float ka = static_cast<float>(175.0 * std::sqrt(0.0102 * white->X / q));
    const float kb = static_cast<float>(70.0 * std::sqrt(0.00847 * white->Z / q));
    const float a = (xyz->X / white->X - q) * ka;
    const float b = (q - xyz->Z / white->Z) * kb;
    *lab = {L, a, b};
}

void HunterLab2XYZ(const LABCol* lab, XYZCol* xyz, const XYZCol* white)
{
    const float r = lab->L / 100.0f;
    const float q = r * r;
    if (q == 0.0f) {
        *xyz = {0.0f, 0.0f, 0.0f};
        return;
    }
    const float ka = static_cast<float>(175.0 * std::sqrt(0.0102 * white->X / q));
    const float kb = static_cast<float>(70.0 * std::sqrt(0.00847 * white->Z / q));
    // Inverts a = (X / Xn - q) ka; ka is rebuilt from q = (L / 100)², just as the forward pass
    // formed it.
    const float X = (q * ka + lab->a) / ka * white->X;
    const float Y = q * white->Y;
    const float Z = (q * kb - lab->b) / kb * white->Z;
    *xyz = {X, Y, Z};
}
