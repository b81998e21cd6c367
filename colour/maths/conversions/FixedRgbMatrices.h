#pragma once

#include "colour/maths/records/ColourRecords.h"

// Conversions between XYZ (Y = 100 scale) and several RGB encodings through fixed matrices.
// With norm, each output is divided by the sum of its matrix row, so equal inputs give equal
// outputs.

// 0..100 scale both ways, no limits.
void XYZ2RGB(float X, float Y, float Z, float* R, float* G, float* B);
void RGB2XYZ(float R, float G, float B, float* X, float* Y, float* Z);
// 16-bit RGB, limited to 0..65535.
void XYZ2RGB16(float X, float Y, float Z, unsigned short* R, unsigned short* G, unsigned short* B, bool norm);
// Gamma-encoded RGB on the 0..65535 scale (negative channels stay negative), for a D50 white,
// a D65 white, and through a monitor matrix.
void XYZ2RGB16Gamma(float X, float Y, float Z, float* R, float* G, float* B, float gamma, bool norm);
void XYZ2RGB16GammaD65(float X, float Y, float Z, float* R, float* G, float* B, float gamma, bool norm);
void XYZ2RGB16MonGamma(float X, float Y, float Z, float* R, float* G, float* B, float gamma, bool norm);
void RGB162XYZ(unsigned short R, unsigned short G, unsigned short B, float* X, float* Y, float* Z, bool norm);
// Gamma-decoded 0..65535 RGB; XYZ limited to 0..150.
void RGB162XYZGamma(float R, float G, float B, float* X, float* Y, float* Z, float gamma, bool norm);
// 0..255 RGB; XYZ limited to 0..150.
void RGB82XYZ(float R, float G, float B, float* X, float* Y, float* Z);

// The colour of c's chromaticity at unit luminance through the row-major 3 x 3 matrix m.
// Y = 0 gives results that are not numbers.
void CC_XYZ2RGB(XYZCol c, RGBCol* rgb, const float* m);
// These do nothing.
void CC_Test();
void CC_SetWhite(xyYCol source, xyYCol destination, short mode);
void CC_XYZ2Lab(XYZCol c, LABCol* lab);
