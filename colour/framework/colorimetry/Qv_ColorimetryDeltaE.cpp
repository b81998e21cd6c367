#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"

#include "colour/maths/conversions/ColourDifferences.h"

#include <cmath>

// The operands are single precision. CIE76 computes in float; CIE94 and CIEDE2000 are the
// measurement library's, computed in double from the float operands, so that the two cannot
// differ.

using C = Qv_ColorimetryIF;

namespace {

// Hue angle in degrees, 0 <= angle < 360.
float hueAngle(float a, float b)
{
    if (a == 0.0f) {
        if (b == 0.0f)
            return 0.0f;
        return b > 0.0f ? 90.0f : 270.0f;
    }
    float t = std::atan(std::fabs(b / a)) * 57.295826f;
    if (a < 0.0f)
        t = 180.0f - t;
    if (b < 0.0f)
        t = -t;
    if (t < 0.0f)
        t += 360.0f;
    if (t >= 360.0f)
        t -= 360.0f;
    return t;
}

float chroma(float a, float b)
{
    return std::sqrt(a * a + b * b);
}

} // namespace

void C::ab2ch(float a, float b, float* Cout, float* h)
{
    if (Cout)
        *Cout = chroma(a, b);
    if (h)
        *h = float(double(hueAngle(a, b)) * 0.27777777);
}

C::LCHCol C::DeltaLCH(LABCol c1, LABCol c2)
{
    LCHCol r;
    r.L = c1.L - c2.L;
    r.C = chroma(c1.a, c1.b) - chroma(c2.a, c2.b);
    r.H = hueAngle(c1.a, c1.b) - hueAngle(c2.a, c2.b);
    return r;
}

double C::DeltaEStd(LABCol c1, LABCol c2, LCHCol* terms)
{
    const float dL = c1.L - c2.L;
    const float da = c1.a - c2.a;
    const float db = c1.b - c2.b;
    const float e = std::sqrt(dL * dL + da * da + db * db);
    if (terms)
        *terms = DeltaLCH(c1, c2);
    return e;
}

double C::DeltaE96(LABCol c1, LABCol c2, LCHCol* terms)
{
    ::LCHCol parts{0.0f, 0.0f, 0.0f};
    const double e = DeltaE96Double(::LABCol{c1.L, c1.a, c1.b}, ::LABCol{c2.L, c2.a, c2.b}, &parts);
    if (terms) {
        terms->L = parts.L;
        terms->C = parts.C;
        terms->H = parts.h;
    }
    return e;
}

double C::DeltaE2000(LABCol c1, LABCol c2, LCHCol* terms, bool unitSL)
{
    // The measurement library's CIEDE2000, so that the two cannot differ; it computes in double
    // from the single-precision operands, and here its result stays double.
    ::LCHCol parts{0.0f, 0.0f, 0.0f};
    const double e = DeltaE2000Double(::LABCol{c1.L, c1.a, c1.b}, ::LABCol{c2.L, c2.a, c2.b}, &parts, unitSL);
    if (terms) {
        terms->L = parts.L;
        terms->C = parts.C;
        terms->H = parts.h;
    }
    return e;
}

double C::DeltaE2000L(LABCol c1, LABCol c2, LCHCol* terms)
{
    return DeltaE2000(c1, c2, terms, true);
}

double C::deltaE(const LabColor& c1, const LabColor& c2, dE_type type, double* dL, double* dC, double* dH)
{
    const LABCol f1{float(c1.L), float(c1.a), float(c1.b)};
    const LABCol f2{float(c2.L), float(c2.a), float(c2.b)};
    LCHCol t{0.0f, 0.0f, 0.0f};
    double e;
    switch (int(type)) {
    case dE_CIE76: e = DeltaEStd(f1, f2, &t); break;
    case dE_CIE94: e = DeltaE96(f1, f2, &t); break;
    case dE_CIEDE2000_unitSL: e = DeltaE2000(f1, f2, &t, true); break;
    default: e = DeltaE2000(f1, f2, &t, false); break;
    }
    if (dL)
        *dL = t.L;
    if (dC)
        *dC = t.C;
    if (dH)
        *dH = t.H;
    return e;
}
