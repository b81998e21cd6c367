#pragma once

// Chromaticities of XYZ (Y = 100 scale): CIE xyY and the CIE 1976 UCS u'v'.

// Y = 0 with X + Y + Z = 0 (black) has no chromaticity: x and y are not finite.
void XYZ2xyY(float X, float Y, float Z, float* x, float* y, float* Yout);
void xyY2XYZ(float x, float y, float Y, float* X, float* Yout, float* Z);

// Negative components count as 0; u' = v' = 0 for black.
void XYZ2u1v1(float X, float Y, float Z, float* u, float* v);
// The colour of chromaticity u', v' at Y = 100.
void u1v12XYZ(float u, float v, float* X, float* Y, float* Z);
