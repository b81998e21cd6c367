#include "colour/maths/conversions/Chromaticity.h"

void XYZ2xyY(float X, float Y, float Z, float* x, float* y, float* Yout)
{
    const float sum = X + Y + Z;
    // x from the sum, not as y X / Y, so that a colour with Y = 0 but X > 0 keeps its x.
    const float cx = X / sum;
    const float cy = Y / sum;
    *Yout = Y;
    *y = cy;
    *x = cx;
}

void xyY2XYZ(float x, float y, float Y, float* X, float* Yout, float* Z)
{
    const float cX = x / y * Y;
    const float cZ = Y / y - cX - Y;
    *X = cX;
    *Z = cZ;
    *Yout = Y;
}

void XYZ2u1v1(float X, float Y, float Z, float* u, float* v)
{
    X = X < 0.0f ? 0.0f : X;
    Y = Y < 0.0f ? 0.0f : Y;
    Z = Z < 0.0f ? 0.0f : Z;
    const float d = X + 15.0f * Y + 3.0f * Z;
    if (d == 0.0f) {
        *u = 0.0f;
        *v = 0.0f;
        return;
    }
    *u = 4.0f * X / d;
    *v = 9.0f * Y / d;
}

void u1v12XYZ(float u, float v, float* X, float* Y, float* Z)
{
    // X = 100 x / y and Z = X / x - X - Y, written with u' and v' so that u' = 0 gives a finite Z.
    *X = 100.0f * 9.0f * u / (4.0f * v);
    *Y = 100.0f;
    *Z = 100.0f * (12.0f - 3.0f * u - 20.0f * v) / (4.0f * v);
}
