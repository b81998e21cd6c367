#pragma once

// CIELUV with chroma and hue against the D50 white, XYZ on the Y = 100 scale. Hue in degrees.
void XYZ2LuvCh(float X, float Y, float Z, float* L, float* u, float* v, float* C, float* h);
void Luv2XYZ(float L, float u, float v, float* X, float* Y, float* Z);
