#pragma once

// CIECAM02 under fixed viewing conditions (LA 100 cd/m², Yb 20, average surround, illuminant
// fully discounted), in double precision, straight into the uniform colour space CAM02-UCS
// (J', a', b') of Luo, Cui and Li (2006), with its colour difference.
//
// Immutable after construction: one object serves any number of threads.
class Qv_CIECAM02_alt
{
public:
    Qv_CIECAM02_alt();
    ~Qv_CIECAM02_alt();

    // Sample and adopted white (any common scale) to J', a', b'. False, writing nothing, when
    // XYZ or XYZw is null; a null Jab is accepted and receives nothing.
    bool XYZ2JabUCS(const double* XYZ, const double* XYZw, double* Jab) const;
    // The same with separate values; each non-null pointer receives its result.
    bool XYZ2JabUCS(double X, double Y, double Z, double Xw, double Yw, double Zw, double* J, double* a,
                    double* b) const;

    // Euclidean distance in J', a', b'; -1 when a pointer is null.
    static double deltaE(const double* Jab1, const double* Jab2);
    static double deltaE(double J1, double a1, double b1, double J2, double a2, double b2);

    // Inverse by the adjugate; false, inv untouched, when the determinant is exactly 0.
    static bool invert(const double (*m)[3], double (*inv)[3]);
    // out = m · v; out may be v.
    static void mult(const double (*m)[3], const double* v, double* out);
    static double det(const double (*m)[3]);

    static const double matCAT02[3][3];
    static const double matMPHE[3][3];

private:
    double mWhiteLuminance;
    double mNc;
    double mC;
    double mD;
    double mFL;
    double mN;
    double mNbb, mNcb;
    double mZ;
    double mInvCAT02[3][3];
    double mInvMPHE[3][3];
};
