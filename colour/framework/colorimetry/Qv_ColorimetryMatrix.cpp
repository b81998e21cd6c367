/*
 * Small 3x3 linear algebra on row-major double[3][3] arrays and 3-vectors, and the Bradford
 * chromatic adaptation matrix built from it. The matrix-vector and matrix-matrix products and the
 * inverse build their result in a local array and then copy it, and copy does nothing when source
 * and destination are the same array. The element-wise scale, weighted sum and diagonal setters
 * write straight into the output, which stays correct because each output element reads only its
 * own inputs. getBradfordMapWhite chains mult, invert and setDiag to form the product of the
 * inverse of B, a diagonal gain matrix and B.
 */
#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"

#include <cmath>

using C = Qv_ColorimetryIF;

// Every operation computes into a local first, so an output may be one of its inputs.

void C::mult(const double (*M)[3], const double* v, double* out)
{
    // The local result lets out be v itself; writing out directly would change v before the later
    // rows read it.
    double r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = M[i][0] * v[0] + M[i][1] * v[1] + M[i][2] * v[2];
    for (int i = 0; i < 3; ++i)
        out[i] = r[i];
}

void C::mult(const double (*A)[3], const double (*B)[3], double (*out)[3])
{
    // Each product element reads a whole row of A and a whole column of B, so out is not written
    // until all nine elements are done.
    double r[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = A[i][0] * B[0][j] + A[i][1] * B[1][j] + A[i][2] * B[2][j];
    copy(r, out);
}

// Writes element by element; out may be M because each element reads only its own position.
void C::mult(double s, const double (*M)[3], double (*out)[3])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i][j] = s * M[i][j];
}

void C::mult(double s, const double* v, double* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = s * v[i];
}

void C::addWeighted(double a, const double (*A)[3], double b, const double (*B)[3], double (*out)[3])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i][j] = a * A[i][j] + b * B[i][j];
}

// Cofactor expansion along the first row.
double C::det(const double (*M)[3])
{
    return M[0][0] * (M[1][1] * M[2][2] - M[1][2] * M[2][1])
         - M[0][1] * (M[1][0] * M[2][2] - M[1][2] * M[2][0])
         + M[0][2] * (M[1][0] * M[2][1] - M[1][1] * M[2][0]);
}

// Only an exactly zero determinant is refused, leaving out unchanged and returning false; any
// other matrix is divided through, however small d is.
bool C::invert(const double (*M)[3], double (*out)[3])
{
    const double d = det(M);
    if (d == 0.0)
        return false;
    double r[3][3];
    // Adjugate (the transposed cofactors) divided by the determinant.
    r[0][0] = (M[1][1] * M[2][2] - M[1][2] * M[2][1]) / d;
    r[0][1] = (M[0][2] * M[2][1] - M[0][1] * M[2][2]) / d;
    r[0][2] = (M[0][1] * M[1][2] - M[0][2] * M[1][1]) / d;
    r[1][0] = (M[1][2] * M[2][0] - M[1][0] * M[2][2]) / d;
    r[1][1] = (M[0][0] * M[2][2] - M[0][2] * M[2][0]) / d;
    r[1][2] = (M[0][2] * M[1][0] - M[0][0] * M[1][2]) / d;
    r[2][0] = (M[1][0] * M[2][1] - M[1][1] * M[2][0]) / d;
    r[2][1] = (M[0][1] * M[2][0] - M[0][0] * M[2][1]) / d;
    r[2][2] = (M[0][0] * M[1][1] - M[0][1] * M[1][0]) / d;
    copy(r, out);
    return true;
}

void C::copy(const double (*src)[3], double (*dst)[3])
{
    if (src == dst)
        return;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            dst[i][j] = src[i][j];
}

// Written as !(== 0) so that a NaN element makes the matrix count as not null.
bool C::isNull(const double (*M)[3])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (!(M[i][j] == 0.0))
                return false;
    return true;
}

void C::setDiag(double x, double (*M)[3])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            M[i][j] = i == j ? x : 0.0;
}

void C::setDiag(const double* v, double (*M)[3])
{
    // The diagonal is copied out first so that v may point into M, whose elements the loop
    // overwrites.
    const double d[3] = {v[0], v[1], v[2]};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            M[i][j] = i == j ? d[i] : 0.0;
}

void C::setNull(double (*M)[3])
{
    setDiag(0.0, M);
}

void C::setUnity(double (*M)[3])
{
    setDiag(1.0, M);
}

// Comparisons with NaN are false, so a NaN in v[1] or v[2] is passed over while a NaN in v[0] is
// returned.
double C::maxV(const double* v)
{
    double m = v[0];
    if (v[1] > m)
        m = v[1];
    if (v[2] > m)
        m = v[2];
    return m;
}

double C::minV(const double* v)
{
    double m = v[0];
    if (v[1] < m)
        m = v[1];
    if (v[2] < m)
        m = v[2];
    return m;
}

double C::normV(const double* v)
{
    return std::sqrt(smult(v, v));
}

double C::smult(const double* u, const double* v)
{
    return u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
}

// An n of 0 or less gives 0.
double C::smult(const double* u, const double* v, int n)
{
    double s = 0.0;
    for (int i = 0; i < n; ++i)
        s += u[i] * v[i];
    return s;
}

void C::getBradfordMapWhite(const double* srcWhite, const double* dstWhite, double (*out)[3])
{
    // Linear Bradford cone-response matrix (without the non-linear blue correction).
    static const double B[3][3] = {
        {0.8951, 0.2664, -0.1614},
        {-0.7502, 1.7135, 0.0367},
        {0.0389, -0.0685, 1.0296},
    };
    // Both whites go through B into cone responses; each channel's gain is the destination
    // response over the source response, with negative responses taken as 0 and the gain held
    // between 0.1 and 10.
    double rhoS[3];
    double rhoD[3];
    mult(B, srcWhite, rhoS);
    mult(B, dstWhite, rhoD);
    double ratio[3];
    for (int i = 0; i < 3; ++i) {
        if (rhoS[i] < 0.0)
            rhoS[i] = 0.0;
        if (rhoD[i] < 0.0)
            rhoD[i] = 0.0;
        // A zero source response would divide by zero, so the gain goes to its upper bound 10; a
        // zero destination over a positive source becomes 0.1 after the clamp.
        double r = rhoS[i] != 0.0 ? rhoD[i] / rhoS[i] : 10.0;
        if (r < 0.1)
            r = 0.1;
        if (r > 10.0)
            r = 10.0;
        ratio[i] = r;
    }
    // out is the inverse of B times D times B: a column XYZ goes into cone space, is scaled per
    // channel and comes back. Equal whites give D as unity, so out is the identity up to rounding.
    double Binv[3][3];
    invert(B, Binv);
    double D[3][3];
    setDiag(ratio, D);
    double T[3][3];
    mult(Binv, D, T);
    mult(T, B, out);
}
