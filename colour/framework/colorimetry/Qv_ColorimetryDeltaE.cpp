#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"

#include "colour/maths/conversions/ColourDifferences.h"

#include <cmath>

// The operands are single precision. CIE76 and the CIE94 variant also compute in float (only
// their weights in double); CIEDE2000 computes in double from the float operands. Stored
// results of other parts of the program were made this way, so the mix is kept.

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
    const float dL = c1.L - c2.L;
    const float C1 = chroma(c1.a, c1.b);
    const float C2 = chroma(c2.a, c2.b);
    const float Cg = std::sqrt(C1 * C2);
    const double SC = 1.0 + 0.045 * Cg;
    const double SH = 1.0 + 0.015 * Cg;
    const float x = 2.0f * (C1 * C2 - c1.a * c2.a - c1.b * c2.b);
    const float dH = x > 0.0f ? std::sqrt(x) : -std::sqrt(-x);
    const float dC = C1 - C2;
    const float tC = float((dC / SC) * (dC / SC));
    const float tH = float((dH / SH) * (dH / SH));
    const float e = std::sqrt(dL * dL + tC + tH);
    if (terms) {
        terms->L = dL;
        terms->C = C1 >= C2 ? std::sqrt(tC) : -std::sqrt(tC);
        terms->H = dH >= 0.0f ? std::sqrt(tH) : -std::sqrt(tH);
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
