#include "colour/maths/conversions/ColourDifferences.h"

#include "colour/maths/conversions/HunterLab.h"

#include <cmath>
#include <limits>

namespace {

// Hue angle in degrees, 0 <= h < 360, passed through the percent-of-a-turn scale and back as
// the measurement library always did (345 becomes 344.99997), so that hue boundaries fall the
// same way in every difference that uses it.
float hueDegrees(float a, float b)
{
    float h;
    if (a == 0.0f) {
        h = b == 0.0f ? 0.0f : (b > 0.0f ? 90.0f : 270.0f);
    } else {
        const float r = std::atan(std::fabs(b / a)) * 57.29582595825195f;
        h = a < 0.0f ? 180.0f - r : r;
        if (b < 0.0f)
            h = -h;
        if (h < 0.0f)
            h += 360.0f;
        if (h >= 360.0f)
            h -= 360.0f;
    }
    h = static_cast<float>(static_cast<double>(h) * 0.27777777);
    return static_cast<float>(static_cast<double>(h) * 3.6);
}

float chroma(float a, float b)
{
    return std::sqrt(a * a + b * b);
}

float square(float v)
{
    return v * v;
}

float notANumber()
{
    return std::numeric_limits<float>::quiet_NaN();
}

LABCol fromArray(const float* v)
{
    return LABCol{v[0], v[1], v[2]};
}

// x to the 7th by four multiplications rather than pow(), which costs a logarithm and an
// exponential: CIEDE2000 takes it twice per pair, and the gamut-warning map millions of pairs.
double seventh(double x)
{
    const double x2 = x * x;
    return x2 * x2 * x2 * x;
}

// Whether the hue angle of the second colour lies more than half a turn from the first's, given
// their difference dh = h2 - h1 (-360..360). The angles are rounded: two opposite hues, exactly
// 180 degrees apart, may come out a hair more (pair 10 of Sharma, Wu and Dalal, 2005, whose
// published value takes them as 180) or a hair less. Near 180 the operands decide: the sign of
// a1 b2 - a2 b1 says which way the shorter turn from the first hue to the second goes, and 0
// that the hues are opposite. (The a' of CIEDE2000 is a times one positive factor for both
// colours, which keeps that sign, and the products of single-precision numbers are exact in
// double, so the sign is exact too.)
bool moreThanHalfATurn(double dh, LABCol c1, LABCol c2)
{
    // Only picks out the differences that the rounding of the angles (some 1e-13 degrees) may
    // have put on the wrong side of 180; within it the sign decides exactly, and beyond it the
    // rounded difference is on the right side. So the rule is exact for every pair.
    constexpr double kNearHalf = 1e-6;
    if (!(std::fabs(std::fabs(dh) - 180.0) <= kNearHalf))
        return std::fabs(dh) > 180.0;
    const double turn = static_cast<double>(c1.a) * c2.b - static_cast<double>(c2.a) * c1.b;
    // Near +180 the difference exceeds half a turn when the shorter way round is clockwise;
    // near -180, when it is counter-clockwise.
    return dh > 0 ? turn < 0 : turn > 0;
}

template <typename Difference> DeltaEStats pairStatistics(const G_COLOR* patches, short n, Difference difference)
{
    DeltaEStats stats{};
    double sum = 0;
    long long pairs = 0; // n (n - 1) / 2 exceeds a short from 257 patches on
    for (int i = 0; patches && i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            const float d = difference(patches[i].lab, patches[j].lab);
            sum += d;
            if (d > stats.max)
                stats.max = d;
            ++pairs;
        }
    }
    stats.mean = pairs > 0 ? static_cast<float>(sum / static_cast<double>(pairs)) : notANumber();
    return stats;
}

} // namespace

LCHCol DeltaLCH(LABCol c1, LABCol c2)
{
    return LCHCol{c1.L - c2.L, chroma(c1.a, c1.b) - chroma(c2.a, c2.b), hueDegrees(c1.a, c1.b) - hueDegrees(c2.a, c2.b)};
}

float DeltaE(LABCol c1, LABCol c2, LCHCol* parts)
{
    if (parts)
        *parts = DeltaLCH(c1, c2);
    return std::sqrt(square(c1.L - c2.L) + square(c1.a - c2.a) + square(c1.b - c2.b));
}

float DeltaE(LABCol c1, LABCol c2, float* dH)
{
    const float dE = DeltaE(c1, c2, static_cast<LCHCol*>(nullptr));
    const float dL = c1.L - c2.L;
    const float dC = chroma(c1.a, c1.b) - chroma(c2.a, c2.b);
    if (dH)
        *dH = std::sqrt(std::fabs(dE * dE - dL * dL - dC * dC));
    return dE;
}

double DeltaE96Double(LABCol c1, LABCol c2, LCHCol* parts)
{
    const double a1 = c1.a, b1 = c1.b, a2 = c2.a, b2 = c2.b;
    const double C1 = std::hypot(a1, b1);
    const double C2 = std::hypot(a2, b2);
    const double Cg = std::sqrt(C1 * C2);
    const double SC = 1.0 + 0.045 * Cg;
    const double SH = 1.0 + 0.015 * Cg;
    // The hue difference squared, 2 (C1 C2 - a1 a2 - b1 b2), written as da² + db² - dC²: the
    // first form subtracts two nearly equal products, which leaves only rounding for colours
    // close together, and the rounding of the chromas could make a hue difference of two equal
    // colours.
    const double da = a1 - a2;
    const double db = b1 - b2;
    const double dC = C1 - C2;
    const double hueSquare = da * da + db * db - dC * dC;
    const double dH = hueSquare > 0 ? std::sqrt(hueSquare) : -std::sqrt(-hueSquare);
    const double dL = static_cast<double>(c1.L) - c2.L;
    if (parts) {
        parts->L = static_cast<float>(dL);
        parts->C = static_cast<float>(dC / SC);
        parts->h = static_cast<float>(dH / SH);
    }
    return std::sqrt(dL * dL + (dC / SC) * (dC / SC) + (dH / SH) * (dH / SH));
}

float DeltaE96(LABCol c1, LABCol c2, LCHCol* parts)
{
    return static_cast<float>(DeltaE96Double(c1, c2, parts));
}

double DeltaE2000Double(LABCol c1, LABCol c2, LCHCol* parts, bool unitSL)
{
    constexpr double kDegrees = 57.29577951308232;
    constexpr double kRadians = 0.017453292519943295;
    const double L1 = c1.L, a1 = c1.a, b1 = c1.b;
    const double L2 = c2.L, a2 = c2.a, b2 = c2.b;

    const double Cm = (std::sqrt(a1 * a1 + b1 * b1) + std::sqrt(a2 * a2 + b2 * b2)) / 2.0;
    const double g = Cm > 0 ? std::sqrt(1.0 / (seventh(25.0 / Cm) + 1.0)) : 0.0;
    const double ap1 = a1 * (1.0 + 0.5 * (1.0 - g));
    const double ap2 = a2 * (1.0 + 0.5 * (1.0 - g));
    const double Cp1 = std::sqrt(ap1 * ap1 + b1 * b1);
    const double Cp2 = std::sqrt(ap2 * ap2 + b2 * b2);
    double h1 = std::atan2(b1, ap1) * kDegrees;
    double h2 = std::atan2(b2, ap2) * kDegrees;
    if (h1 < 0)
        h1 += 360.0;
    if (h2 < 0)
        h2 += 360.0;

    // The hue difference and the mean hue, as published: a colour without chroma has no hue
    // difference (and the sum stands as the mean, which weighs nothing then); hues more than
    // 180 degrees apart are taken the shorter way round.
    double dh = 0.0;
    double Hm = h1 + h2;
    if (Cp1 * Cp2 != 0.0) {
        dh = h2 - h1;
        Hm = (h1 + h2) / 2.0;
        if (moreThanHalfATurn(dh, c1, c2)) {
            dh += dh > 0 ? -360.0 : 360.0;
            Hm += h1 + h2 < 360.0 ? 180.0 : -180.0;
        }
    }
    const double T = 1.0 - 0.17 * std::cos((Hm - 30.0) * kRadians) + 0.24 * std::cos(2.0 * Hm * kRadians) +
                     0.32 * std::cos((3.0 * Hm + 6.0) * kRadians) -
                     0.2 * std::cos((4.0 * Hm - 63.0) * kRadians);
    const double dHp = 2.0 * std::sqrt(Cp1 * Cp2) * std::sin(dh / 2.0 * kRadians);
    const double dLp = L2 - L1;
    const double dCp = Cp2 - Cp1;

    double SL = 1.0;
    if (!unitSL) {
        const double d = ((L1 + L2) / 2.0 - 50.0) * ((L1 + L2) / 2.0 - 50.0);
        SL = 1.0 + 0.015 * d / std::sqrt(20.0 + d);
    }
    const double Cmp = (Cp1 + Cp2) / 2.0;
    const double SC = 1.0 + 0.045 * Cmp;
    const double SH = 1.0 + 0.015 * Cmp * T;
    const double RC = Cmp > 0 ? 2.0 * std::sqrt(1.0 / (seventh(25.0 / Cmp) + 1.0)) : 0.0;
    const double dTheta = 30.0 * std::exp(-((Hm - 275.0) / 25.0) * ((Hm - 275.0) / 25.0));
    const double RT = -std::sin(2.0 * dTheta * kRadians) * RC;

    const double tL = dLp / SL;
    const double tC = dCp / SC;
    const double tH = dHp / SH;
    if (parts) {
        parts->L = -static_cast<float>(tL);
        parts->C = -static_cast<float>(tC);
        parts->h = -static_cast<float>(tH);
    }
    return std::sqrt(tL * tL + tC * tC + tH * tH + RT * tC * tH);
}

float DeltaE2000(LABCol c1, LABCol c2, LCHCol* parts, bool unitSL)
{
    return static_cast<float>(DeltaE2000Double(c1, c2, parts, unitSL));
}

float DeltaE2000L(LABCol c1, LABCol c2, LCHCol* parts)
{
    return DeltaE2000(c1, c2, parts, true);
}

float DeltaE_CMC_lc(LABCol ref, LABCol sample, float* dL, float* dC, float* dH, float* dHraw, float l, float c)
{
    constexpr float kRadians = 0.017453279346227646f;
    const float C1 = chroma(ref.a, ref.b);
    const float C2 = chroma(sample.a, sample.b);
    const float h1 = hueDegrees(ref.a, ref.b);
    const float SL = ref.L < 16.0f ? 0.511f : 0.040975f * ref.L / (1.0f + 0.01765f * ref.L);
    const float SC = 0.0638f * C1 / (1.0f + 0.0131f * C1) + 0.638f;
    const float C4 = C1 * C1 * C1 * C1;
    const float F = std::sqrt(C4 / (C4 + 1900.0f));
    // The published weight off the blue-to-yellow hue band is 0.36 + |0.4 cos(h + 35)|.
    const float T = (h1 >= 164.0f && h1 < 345.0f) ? 0.56f + std::fabs(0.2f * std::cos((h1 + 168.0f) * kRadians))
                                                   : 0.36f + std::fabs(0.4f * std::cos((h1 + 35.0f) * kRadians));
    const float SH = SC * (F * T + 1.0f - F);

    const float dE76 = DeltaE(ref, sample, static_cast<LCHCol*>(nullptr));
    const float diffL = ref.L - sample.L;
    const float diffC = C1 - C2;
    const float hueRaw = std::sqrt(std::fabs(dE76 * dE76 - diffL * diffL - diffC * diffC));
    if (dL)
        *dL = (sample.L - ref.L) / l / SL;
    if (dC)
        *dC = (C2 - C1) / c / SC;
    if (dH)
        *dH = hueRaw / SH;
    if (dHraw)
        *dHraw = hueRaw;
    return std::sqrt(square(diffL / (l * SL)) + square(diffC / (c * SC)) + square(hueRaw / SH));
}

float DeltaE_CMC(LABCol ref, LABCol sample, float* dL, float* dC, float* dH, float* dHraw)
{
    return DeltaE_CMC_lc(ref, sample, dL, dC, dH, dHraw, 2.0f, 1.0f);
}

float DeltaE_CMC(LABCol ref, LABCol sample)
{
    return DeltaE_CMC_lc(ref, sample, nullptr, nullptr, nullptr, nullptr, 2.0f, 1.0f);
}

float DeltaE_Hunter(XYZCol c1, XYZCol c2, XYZCol white)
{
    LABCol h1{}, h2{};
    XYZ2HunterLab(&c1, &h1, &white);
    XYZ2HunterLab(&c2, &h2, &white);
    return DeltaE(h1, h2, static_cast<LCHCol*>(nullptr));
}

namespace {

float fmc2(XYZCol c1, XYZCol c2, float* dCrg, float* dCyb, float* dL, float* dC, bool doubleCubeRoot)
{
    const float P1 = 0.724f * c1.X + 0.382f * c1.Y - 0.098f * c1.Z;
    const float Q1 = -0.48f * c1.X + 1.37f * c1.Y + 0.1276f * c1.Z;
    const float S1 = 0.686f * c1.Z;
    const float P2 = 0.724f * c2.X + 0.382f * c2.Y - 0.098f * c2.Z;
    const float Q2 = -0.48f * c2.X + 1.37f * c2.Y + 0.1276f * c2.Z;
    const float S2 = 0.686f * c2.Z;
    const double dP = P2 - P1;
    const double dQ = Q2 - Q1;
    const double dS = S2 - S1;

    const double PQ2 = static_cast<double>(P1) * P1 + static_cast<double>(Q1) * Q1;
    const double PQ4 = std::pow(static_cast<double>(P1), 4.0) + std::pow(static_cast<double>(Q1), 4.0);
    const double a = std::sqrt(1.730559961288236e-05 * PQ2 /
                               (1.0 + 2.73 * static_cast<double>(P1) * P1 * Q1 * Q1 / PQ4));
    const double yTerm = 0.4489 * c1.Y;
    const double b = std::sqrt(0.00030975998 * (static_cast<double>(S1) * S1 + yTerm * yTerm));
    const double cubeRoot = doubleCubeRoot ? std::pow(static_cast<double>(c1.Y), 1.0 / 3.0)
                                           : std::pow(c1.Y, 1.0f / 3.0f);
    const double K1 = 0.054 + 0.46 * cubeRoot;
    const double K2 = 0.465 * K1 - 0.062;

    const double rootPQ = std::sqrt(PQ2);
    const double rg = K1 * (Q1 * dP - P1 * dQ) / (a * rootPQ);
    const double yb = K1 * (S1 * (P1 * dP + Q1 * dQ) / PQ2 - dS) / b;
    const double lightness = K2 * 0.279 * (P1 * dP + Q1 * dQ) / (a * rootPQ);
    if (dCrg)
        *dCrg = static_cast<float>(rg);
    if (dCyb)
        *dCyb = static_cast<float>(yb);
    if (dL)
        *dL = static_cast<float>(lightness);
    if (dC)
        *dC = static_cast<float>(std::sqrt(rg * rg + yb * yb));
    return static_cast<float>(std::sqrt(lightness * lightness + rg * rg + yb * yb));
}

} // namespace

float DeltaE_FMC2(XYZCol c1, XYZCol c2, float* dCrg, float* dCyb, float* dL, float* dC)
{
    return fmc2(c1, c2, dCrg, dCyb, dL, dC, false);
}

float DeltaE_FMC2(XYZCol c1, XYZCol c2)
{
    return fmc2(c1, c2, nullptr, nullptr, nullptr, nullptr, true);
}

float DeltaSp(const SPECTRUM* s1, const SPECTRUM* s2)
{
    const int n = spectrumSampleCount(*s1);
    if (n == 0)
        return notANumber();
    float sum = 0;
    for (int k = 0; k < n; ++k)
        sum += static_cast<float>(std::fabs(s1->values[k] - s2->values[k]));
    return sum / static_cast<float>(n);
}

float DeltaE(const float* lab1, const float* lab2)
{
    return DeltaE(fromArray(lab1), fromArray(lab2), static_cast<LCHCol*>(nullptr));
}

float DeltaE96(const float* lab1, const float* lab2)
{
    return DeltaE96(fromArray(lab1), fromArray(lab2), nullptr);
}

float DeltaE2000(const float* lab1, const float* lab2)
{
    return DeltaE2000(fromArray(lab1), fromArray(lab2), nullptr, false);
}

float DeltaE2000L(const float* lab1, const float* lab2)
{
    return DeltaE2000(fromArray(lab1), fromArray(lab2), nullptr, true);
}

DeltaEStats DeltaE(const G_COLOR* patches, short n)
{
    return pairStatistics(patches, n, [](LABCol a, LABCol b) { return DeltaE(a, b, static_cast<LCHCol*>(nullptr)); });
}

DeltaEStats DeltaE96(const G_COLOR* patches, short n)
{
    return pairStatistics(patches, n, [](LABCol a, LABCol b) { return DeltaE96(a, b, nullptr); });
}

DeltaEStats DeltaE_CMC(const G_COLOR* patches, short n)
{
    return pairStatistics(patches, n, [](LABCol a, LABCol b) { return DeltaE_CMC(a, b); });
}
