/*
 * Links colour temperature, chromaticity and a tint off the locus in three ways: linear
 * interpolation in a 20-row x, y table (K2xy, xy2K); Robertson isotemperature lines, which give
 * both K and tint and can invert them; and closed-form polynomials. The combined functions chain
 * the helpers: xyToXYZ sets Y = 100, XYZtoUV gives CIE 1976 u', v', and tintOf runs the Robertson
 * search on that XYZ. Nothing but constant tables is shared.
 */
#include "colour/maths/conversions/ColourTemperature.h"

#include <cmath>

namespace {

struct TemperaturePoint
{
    float x, y, K;
};

// The library's temperature table: daylight from 4000 K on except the 9300 K display white,
// Planckian at 2000 K and 2500 K.
constexpr TemperaturePoint kTemperatures[] = {
    {0.5267f, 0.4133f, 2000},  {0.4770f, 0.4137f, 2500},  {0.4413f, 0.4002f, 3000},  {0.4147f, 0.3964f, 3500},
    {0.3823f, 0.3838f, 4000},  {0.3621f, 0.3709f, 4500},  {0.3457f, 0.3587f, 5000},  {0.3325f, 0.3476f, 5500},
    {0.3217f, 0.3378f, 6000},  {0.3128f, 0.3292f, 6500},  {0.3054f, 0.3216f, 7000},  {0.2991f, 0.3150f, 7500},
    {0.2938f, 0.3092f, 8000},  {0.2892f, 0.3041f, 8500},  {0.2853f, 0.2996f, 9000},  {0.2848f, 0.2932f, 9300},
    {0.2818f, 0.2956f, 9500},  {0.2788f, 0.2920f, 10000}, {0.2737f, 0.2858f, 11000}, {0.2697f, 0.2808f, 12000},
};
constexpr int kTemperatureRows = sizeof kTemperatures / sizeof kTemperatures[0];

struct IsotemperatureLine
{
    double mired, u, v, t;
};

// Robertson (1968): reciprocal megakelvin, CIE 1960 u, v of the Planckian point, slope of the
// isotemperature line (the 325 mired row with the usual u = 0.24792).
constexpr IsotemperatureLine kRobertson[] = {
    {0, 0.18006, 0.26352, -0.24341},   {10, 0.18066, 0.26589, -0.25479},  {20, 0.18133, 0.26846, -0.26876},
    {30, 0.18208, 0.27119, -0.28539},  {40, 0.18293, 0.27407, -0.30470},  {50, 0.18388, 0.27709, -0.32675},
    {60, 0.18494, 0.28021, -0.35156},  {70, 0.18611, 0.28342, -0.37915},  {80, 0.18740, 0.28668, -0.40955},
    {90, 0.18880, 0.28997, -0.44278},  {100, 0.19032, 0.29326, -0.47888}, {125, 0.19462, 0.30141, -0.58204},
    {150, 0.19962, 0.30921, -0.70471}, {175, 0.20525, 0.31647, -0.84901}, {200, 0.21142, 0.32312, -1.0182},
    {225, 0.21807, 0.32909, -1.2168},  {250, 0.22511, 0.33439, -1.4512},  {275, 0.23247, 0.33904, -1.7298},
    {300, 0.24010, 0.34308, -2.0637},  {325, 0.24792, 0.34655, -2.4681},  {350, 0.25591, 0.34951, -2.9641},
    {375, 0.26400, 0.35200, -3.5814},  {400, 0.27218, 0.35407, -4.3633},  {425, 0.28039, 0.35577, -5.3762},
    {450, 0.28863, 0.35714, -6.7262},  {475, 0.29685, 0.35823, -8.5955},  {500, 0.30505, 0.35907, -11.324},
    {525, 0.31320, 0.35968, -15.628},  {550, 0.32129, 0.36011, -23.325},  {575, 0.32931, 0.36038, -40.770},
    {600, 0.33724, 0.36051, -116.45},
};
constexpr int kRobertsonLast = sizeof kRobertson / sizeof kRobertson[0] - 1;
// The forward search multiplies the projected u, v offset by this and the inverse divides by it,
// so the two stay consistent.
constexpr double kTintScale = -3000.0;

void unitDirection(double t, double* du, double* dv)
{
    const double n = std::sqrt(1.0 + t * t);
    *du = 1.0 / n;
    *dv = t / n;
}

// Y = 100 and Z = 100 (1 - x - y)/y; y must be nonzero.
void xyToXYZ(float x, float y, float& X, float& Y, float& Z)
{
    Y = 100.0f;
    X = 100.0f * x / y;
    Z = 100.0f / y - X - 100.0f;
}

// CIE 1976 u', v' with negative components counted as 0; black gives 0, 0.
void XYZtoUV(float X, float Y, float Z, float& u, float& v)
{
    const float Xp = X > 0 ? X : 0, Yp = Y > 0 ? Y : 0, Zp = Z > 0 ? Z : 0;
    const float d = Xp + 15.0f * Yp + 3.0f * Zp;
    if (d == 0.0f) {
        u = v = 0.0f;
        return;
    }
    u = 4.0f * Xp / d;
    v = 9.0f * Yp / d;
}

float tintOf(float X, float Y, float Z)
{
    XYZCol c{X, Y, Z};
    double K = 0, tint = 0;
    PlanckStrahlungsTemperaturRobertson(K, tint, &c);
    return static_cast<float>(tint);
}

} // namespace

// Below 2000 K and above 12000 K the end rows are returned. Example: 6250 K lies halfway between
// the 6000 and 6500 rows, f = 0.5, giving x = 0.31725, y = 0.3335.
void K2xy(float K, float* x, float* y)
{
    if (K <= kTemperatures[0].K) {
        *x = kTemperatures[0].x;
        *y = kTemperatures[0].y;
        return;
    }
    for (int i = 1; i < kTemperatureRows; ++i) {
        if (kTemperatures[i].K >= K) {
            const TemperaturePoint& a = kTemperatures[i - 1];
            const TemperaturePoint& b = kTemperatures[i];
            const float f = (K - a.K) / (b.K - a.K);
            *x = a.x + (b.x - a.x) * f;
            *y = a.y + (b.y - a.y) * f;
            return;
        }
    }
    *x = kTemperatures[kTemperatureRows - 1].x;
    *y = kTemperatures[kTemperatureRows - 1].y;
}

// y is ignored. Example: x = 0.3128 stops the search at the 6500 K row and gives exactly 6500; x
// past either end extrapolates the end segment, below 2000 or above 12000 K.
void xy2K(float x, float, float* K)
{
    // x falls as K rises; find the segment that encloses x, or extend an end segment.
    int i = 1;
    while (i < kTemperatureRows - 1 && x < kTemperatures[i].x)
        ++i;
    const TemperaturePoint& a = kTemperatures[i - 1];
    const TemperaturePoint& b = kTemperatures[i];
    *K = a.K + (b.K - a.K) * (x - a.x) / (b.x - a.x);
}

// A cubic in n = (x - 0.332)/(0.1858 - y); y must differ from 0.1858.
void xy2Kbb(float x, float y, float* K)
{
    const float n = (x - 0.332f) / (0.1858f - y);
    *K = 449.0f * n * n * n + 3525.0f * n * n + 6823.3f * n + 5520.33f;
}

// The same cubic as xy2Kbb in double: this n is the negative of that one, and the odd-power
// coefficients flip sign to match.
void xy2KD(double x, double y, double* K)
{
    const double n = (x - 0.332) / (y - 0.1858);
    *K = -449.0 * n * n * n + 3525.0 * n * n - 6823.3 * n + 5520.33;
}

bool DK2xy(double K, double* x, double* y)
{
    // Outside 3000..25000 K, or for NaN, returns false and leaves x and y untouched.
    if (!(K >= 3000.0 && K <= 25000.0))
        return false;
    const bool low = K <= 7000.0;
    const double a = low ? 4.607e9 : 2.0064e9;
    const double b = low ? 2.9678e6 : 1.9018e6;
    const double c = low ? 99.11 : 247.48;
    const double d = low ? 0.244063 : 0.23704;
    const double xd = -a / (K * K * K) + b / (K * K) + c / K + d;
    *x = xd;
    *y = -3.0 * xd * xd + 2.87 * xd - 0.275;
    return true;
}

short PlanckStrahlungsTemperaturRobertson(double& K, double& tint, XYZCol* c)
{
    const float s = c->X + c->Y + c->Z;
    const float x = s > 0 ? c->X / s : 0.0f;
    const float y = s > 0 ? c->Y / s : 0.0f;
    // CIE 1960 u = 4x/(-2x + 12y + 3), v = 6y/(...), written halved; a non-positive X + Y + Z
    // gives x = y = 0 and so u = v = 0.
    const double denominator = 1.5 - x + 6.0 * y;
    const double u = 2.0 * x / denominator;
    const double v = 3.0 * y / denominator;

    double previousDistance = 0, previousDu = 0, previousDv = 0;
    double distance = 0, du = 0, dv = 0;
    int k = 1;
    for (; k <= kRobertsonLast; ++k) {
        unitDirection(kRobertson[k].t, &du, &dv);
        // Signed distance across line k; the search stops at the first line the point lies on or
        // past (distance <= 0), or at the last line.
        distance = (v - kRobertson[k].v) * du - (u - kRobertson[k].u) * dv;
        if (distance <= 0 || k == kRobertsonLast)
            break;
        previousDistance = distance;
        previousDu = du;
        previousDv = dv;
    }
    const double d = distance < 0 ? distance : 0.0;
    // With d < 0 and the previous distance positive, f = -d/(prev - d) lies in 0..1 and is the
    // point's share of the way from line k back to line k-1. k = 1 or a run off the end gives f =
    // 0, so K = 1e6/10 = 100000 or 1e6/600 ≈ 1667.
    const double f = k == 1 ? 0.0 : -d / (previousDistance - d);
    const IsotemperatureLine& before = kRobertson[k - 1];
    const IsotemperatureLine& line = kRobertson[k];
    K = 1e6 / (before.mired * f + line.mired * (1 - f));

    const double uL = before.u * f + line.u * (1 - f);
    const double vL = before.v * f + line.v * (1 - f);
    double dirU = previousDu * f + du * (1 - f);
    double dirV = previousDv * f + dv * (1 - f);
    const double length = std::sqrt(dirU * dirU + dirV * dirV);
    if (length > 0) {
        dirU /= length;
        dirV /= length;
    }
    // The offset from the interpolated locus point, projected on the interpolated unit direction;
    // at k = 1 the zero previous direction weighs nothing, since f = 0.
    tint = kTintScale * ((u - uL) * dirU + (v - vL) * dirV);
    return 0;
}

// Reverses the search: i is the last row whose successor is not below r, capped so i + 1 is the
// last row, and f runs from 1 at row i to 0 at row i + 1. Above 600 mired f goes negative and
// extrapolates. Example: 6500 K ≈ 153.85 mired picks the 150 row with f ≈ 0.846. Always returns 0.
short PlanckStrahlungsXYZTripelRobertson(double K, double tint, xyYCol* c)
{
    const double r = 1e6 / K;
    const double offset = tint / kTintScale;
    int i = 0;
    while (i < kRobertsonLast - 1 && !(r < kRobertson[i + 1].mired))
        ++i;
    const IsotemperatureLine& a = kRobertson[i];
    const IsotemperatureLine& b = kRobertson[i + 1];
    const double f = (b.mired - r) / (b.mired - a.mired);
    double u = a.u * f + b.u * (1 - f);
    double v = a.v * f + b.v * (1 - f);
    double duA, dvA, duB, dvB;
    unitDirection(a.t, &duA, &dvA);
    unitDirection(b.t, &duB, &dvB);
    double dirU = duA * f + duB * (1 - f);
    double dirV = dvA * f + dvB * (1 - f);
    const double length = std::sqrt(dirU * dirU + dirV * dirV);
    if (length > 0) {
        dirU /= length;
        dirV /= length;
    }
    u += dirU * offset;
    v += dirV * offset;
    // Back from 1960 u, v: x = 3u/(2u - 8v + 4), y = 2v/(2u - 8v + 4), written halved.
    const double d = u - 4.0 * v + 2.0;
    c->x = static_cast<float>(1.5 * u / d);
    c->y = static_cast<float>(v / d);
    c->Y = 100.0f;
    return 0;
}

void K2xyuvXYZt(float& K, float& x, float& y, float& u, float& v, float& X, float& Y, float& Z, float& t)
{
    K2xy(K, &x, &y);
    xyToXYZ(x, y, X, Y, Z);
    XYZtoUV(X, Y, Z, u, v);
    t = tintOf(X, Y, Z);
}

// Here t is an input, and x, y come from the Robertson inverse rather than the table.
void Kt2xyuvXYZ(float& K, float& t, float& x, float& y, float& u, float& v, float& X, float& Y, float& Z)
{
    xyYCol c{};
    PlanckStrahlungsXYZTripelRobertson(K, t, &c);
    x = c.x;
    y = c.y;
    xyToXYZ(x, y, X, Y, Z);
    XYZtoUV(X, Y, Z, u, v);
}

void xy2KuvXYZt(float& x, float& y, float& K, float& u, float& v, float& X, float& Y, float& Z, float& t)
{
    xy2K(x, y, &K);
    xyToXYZ(x, y, X, Y, Z);
    XYZtoUV(X, Y, Z, u, v);
    t = tintOf(X, Y, Z);
}

void uv2KxyXYZt(float& u, float& v, float& K, float& x, float& y, float& X, float& Y, float& Z, float& t)
{
    const float d = 6.0f * u - 16.0f * v + 12.0f;
    x = 9.0f * u / d;
    y = 4.0f * v / d;
    xyToXYZ(x, y, X, Y, Z);
    // x and y are recomputed from the XYZ just built, so K and the tint come from values rounded
    // through XYZ.
    y = Y / (X + Y + Z);
    x = y * X / Y;
    xy2K(x, y, &K);
    xyToXYZ(x, y, X, Y, Z);
    t = tintOf(X, Y, Z);
}
