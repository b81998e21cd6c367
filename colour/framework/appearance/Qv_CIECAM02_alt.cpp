/*
 * Converts a sample and its white straight to CAM02-UCS J', a', b' under viewing conditions fixed
 * in the constructor, and measures colour difference as Euclidean distance there. The constructor
 * inverts the static CAT02 matrix into a member once. Each XYZ2JabUCS call then runs sample and
 * white through the same adaptation and compression, derives Aw from that white, and maps J and
 * colourfulness to J' and M' before splitting M' by hue. The matrix helpers are static and work on
 * any 3×3 array.
 */
#include "colour/framework/appearance/Qv_CIECAM02_alt.h"

#include <algorithm>
#include <cmath>

const double Qv_CIECAM02_alt::matCAT02[3][3] = {
    {0.7328, 0.4296, -0.1624},
    {-0.7036, 1.6975, 0.0061},
    {0.0030, 0.0136, 0.9834},
};

const double Qv_CIECAM02_alt::matMPHE[3][3] = {
    {0.38971, 0.68898, -0.07868},
    {-0.22981, 1.18340, 0.04641},
    {0.0, 0.0, 1.0},
};

// mWhiteLuminance is the Yw of the adaptation factor: with mD = 1 the white's adapted responses
// all become 100, whatever the scale of XYZw.
Qv_CIECAM02_alt::Qv_CIECAM02_alt()
    : mWhiteLuminance(100.0), mNc(1.0), mC(0.69), mD(1.0),
      // FL, n = Yb / Yw, Nbb, Ncb and z of the fixed viewing conditions (LA 100 cd/m², Yb 20).
      mFL(0.7937005275461673), mN(0.2), mNbb(1.0003040045593807), mNcb(1.0003040045593807),
      mZ(1.48 + std::sqrt(0.2)), mInvCAT02{}, mInvMPHE{}
{
    invert(matCAT02, mInvCAT02);
    invert(matMPHE, mInvMPHE);
}

Qv_CIECAM02_alt::~Qv_CIECAM02_alt() = default;

bool Qv_CIECAM02_alt::XYZ2JabUCS(const double* XYZ, const double* XYZw, double* Jab) const
{
    if (!XYZ || !XYZw)
        return false;

    double white[3];
    mult(matCAT02, XYZw, white);
    // With mD = 1 each factor is 100/white[i], so doubling XYZw halves every factor and leaves the
    // adapted white unchanged.
    double factor[3];
    for (int i = 0; i < 3; ++i)
        factor[i] = mWhiteLuminance * mD / white[i] + 1.0 - mD;

    // Post-adaptation responses of the sample (0) and of the white (1).
    double resp[2][3];
    const double* in[2] = {XYZ, XYZw};
    // Sample and white share the factors, so the white's responses match those the sample would
    // have if it were the white.
    for (int s = 0; s < 2; ++s) {
        double rgb[3];
        mult(matCAT02, in[s], rgb);
        for (int i = 0; i < 3; ++i)
            rgb[i] *= factor[i];
        double xyz[3];
        mult(mInvCAT02, rgb, xyz);
        mult(matMPHE, xyz, resp[s]);
        for (int i = 0; i < 3; ++i) {
            // Negative cone responses are clamped to 0 before the power, so they compress to the
            // floor 0.1.
            const double q = std::pow(mFL * std::max(resp[s][i], 0.0) / 100.0, 0.42);
            resp[s][i] = 400.0 * q / (q + 27.13) + 0.1;
        }
    }

    const double* r = resp[0];
    // Grouped so that a grey (equal responses) has exactly a = 0.
    const double a = r[0] - (12.0 * r[1] - r[2]) / 11.0;
    const double b = (r[0] + r[1] - 2.0 * r[2]) / 9.0;
    const double h = std::atan2(b, a);
    const double A = std::max(0.0, (2.0 * r[0] + r[1] + r[2] / 20.0 - 0.305) * mNbb);
    // Aw comes from the white passed on this call and is not clamped; J is 0 when it is not
    // positive.
    const double Aw = (2.0 * resp[1][0] + resp[1][1] + resp[1][2] / 20.0 - 0.305) * mNbb;
    const double J = Aw > 0.0 ? 100.0 * std::pow(A / Aw, mC * mZ) : 0.0;
    const double et = (std::cos(h + 2.0) + 3.8) / 4.0;
    const double t = (50000.0 / 13.0) * mNc * mNcb * et * std::sqrt(a * a + b * b) / (r[0] + r[1] + 1.05 * r[2]);
    const double C = std::pow(t, 0.9) * std::sqrt(J / 100.0) * std::pow(1.64 - std::pow(0.29, mN), 0.73);
    // Colourfulness is C·FL^0.25; with FL ≈ 0.794 that factor is about 0.944.
    const double Mc = C * std::pow(mFL, 0.25);

    // J = 100 gives 170/1.7 = 100; J = 50 gives 85/1.35 ≈ 63.0.
    const double Jp = 1.7 * J / (1.0 + 0.007 * J);
    // Close to M for small M and growing ever more slowly; a' and b' split it by the hue angle h
    // in radians.
    const double Mp = std::log(1.0 + 0.0228 * Mc) / 0.0228;
    if (Jab) {
        Jab[0] = Jp;
        Jab[1] = Mp * std::cos(h);
        Jab[2] = Mp * std::sin(h);
    }
    return true;
}

bool Qv_CIECAM02_alt::XYZ2JabUCS(double X, double Y, double Z, double Xw, double Yw, double Zw, double* J,
                                 double* a, double* b) const
{
    const double xyz[3] = {X, Y, Z};
    const double white[3] = {Xw, Yw, Zw};
    double jab[3];
    const bool ok = XYZ2JabUCS(xyz, white, jab);
    if (ok) {
        if (J)
            *J = jab[0];
        if (a)
            *a = jab[1];
        if (b)
            *b = jab[2];
    }
    return ok;
}

// −1 cannot be a distance, so it marks a null argument.
double Qv_CIECAM02_alt::deltaE(const double* Jab1, const double* Jab2)
{
    if (!Jab1 || !Jab2)
        return -1.0;
    return deltaE(Jab1[0], Jab1[1], Jab1[2], Jab2[0], Jab2[1], Jab2[2]);
}

double Qv_CIECAM02_alt::deltaE(double J1, double a1, double b1, double J2, double a2, double b2)
{
    const double dJ = J1 - J2, da = a1 - a2, db = b1 - b2;
    return std::sqrt(dJ * dJ + da * da + db * db);
}

bool Qv_CIECAM02_alt::invert(const double (*m)[3], double (*inv)[3])
{
    const double d = det(m);
    if (d == 0.0)
        return false;
    double r[3][3];
    r[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / d;
    r[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / d;
    r[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / d;
    r[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / d;
    r[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / d;
    r[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / d;
    r[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / d;
    r[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / d;
    r[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / d;
    // Written only now, so the output may be the input.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            inv[i][j] = r[i][j];
    return true;
}

void Qv_CIECAM02_alt::mult(const double (*m)[3], const double* v, double* out)
{
    // v is copied to locals first, which is what lets out alias v.
    const double x = v[0], y = v[1], z = v[2];
    for (int i = 0; i < 3; ++i)
        out[i] = m[i][0] * x + m[i][1] * y + m[i][2] * z;
}

double Qv_CIECAM02_alt::det(const double (*m)[3])
{
    // Cofactor expansion along the first row.
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0])
         + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}
