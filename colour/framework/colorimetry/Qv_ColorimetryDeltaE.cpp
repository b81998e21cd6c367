#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"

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

// x to the 7th by four multiplications rather than pow(), which costs a logarithm and an
// exponential: CIEDE2000 takes it twice per pair, and the gamut-warning map millions of pairs.
double seventh(double x)
{
    const double x2 = x * x;
    return x2 * x2 * x2 * x;
}

constexpr double kRad = 0.017453292519943295;
constexpr double kDeg = 57.29577951308232;
constexpr double kHueMargin = 1e-9;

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
    const double L1 = c1.L, a1 = c1.a, b1 = c1.b;
    const double L2 = c2.L, a2 = c2.a, b2 = c2.b;

    const double C1 = chroma(c1.a, c1.b);
    const double C2 = chroma(c2.a, c2.b);
    const double Cbar = (C1 + C2) / 2.0;
    const double g = Cbar > 0.0 ? std::sqrt(1.0 / (seventh(25.0 / Cbar) + 1.0)) : 0.0;
    const double ap1 = a1 * (1.0 + 0.5 * (1.0 - g));
    const double ap2 = a2 * (1.0 + 0.5 * (1.0 - g));

    const double Cp1 = std::sqrt(ap1 * ap1 + b1 * b1);
    const double Cp2 = std::sqrt(ap2 * ap2 + b2 * b2);
    const double Cpbar = (Cp1 + Cp2) / 2.0;

    double hp1 = std::atan2(b1, ap1) * kDeg;
    if (hp1 < 0.0)
        hp1 += 360.0;
    double hp2 = std::atan2(b2, ap2) * kDeg;
    if (hp2 < 0.0)
        hp2 += 360.0;

    // Two opposite hues are exactly 180 degrees apart, but the two atan2 results may round
    // to a hair more; without the margin such a pair would take the wrapped branch.
    const double Hbar = std::fabs(hp1 - hp2) > 180.0 + kHueMargin ? (hp1 + hp2 + 360.0) / 2.0 : (hp1 + hp2) / 2.0;
    const double T = 1.0 - 0.17 * std::cos((Hbar - 30.0) * kRad) + 0.24 * std::cos(2.0 * Hbar * kRad)
                   + 0.32 * std::cos((3.0 * Hbar + 6.0) * kRad) - 0.20 * std::cos((4.0 * Hbar - 63.0) * kRad);

    double dhp = hp2 - hp1;
    if (std::fabs(dhp) > 180.0 + kHueMargin)
        dhp += hp1 >= hp2 ? 360.0 : -360.0;

    const double dLp = L2 - L1;
    const double dCp = Cp2 - Cp1;
    const double dHp = 2.0 * std::sqrt(Cp1 * Cp2) * std::sin(dhp / 2.0 * kRad);

    double SL = 1.0;
    if (!unitSL) {
        const double Lbar = double(c1.L + c2.L) / 2.0;
        const double d = (Lbar - 50.0) * (Lbar - 50.0);
        SL = 1.0 + 0.015 * d / std::sqrt(20.0 + d);
    }
    const double SC = 1.0 + 0.045 * Cpbar;
    const double SH = 1.0 + 0.015 * Cpbar * T;

    const double RC = Cpbar > 0.0 ? 2.0 * std::sqrt(1.0 / (seventh(25.0 / Cpbar) + 1.0)) : 0.0;
    const double dTheta = 30.0 * std::exp(-((Hbar - 275.0) / 25.0) * ((Hbar - 275.0) / 25.0));
    const double RT = -std::sin(2.0 * dTheta * kRad) * RC;

    const double tL = dLp / SL;
    const double tC = dCp / SC;
    const double tH = dHp / SH;
    const double e = std::sqrt(tL * tL + tC * tC + tH * tH + RT * tC * tH);
    if (terms) {
        terms->L = float(-tL);
        terms->C = float(-tC);
        terms->H = float(-tH);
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
