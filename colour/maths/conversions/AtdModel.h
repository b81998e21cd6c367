#pragma once

// An opponent-colour model with an achromatic (A), a red-green (T) and a yellow-blue (D)
// channel, from 0..65535 RGB, with chroma C, hue h (degrees) and the brightness ratio k that
// the way back needs. The hue of a colour on the yellow-blue axis is 90 or 270. Black (R = G = B = 0) has no ratio: k is not a number.
void RGB162ATD(float R, float G, float B, float* A, float* T, float* D, float* k, float* C, float* h);
// Back from A, C, h and k: XYZ on the Y = 100 scale limited to 0..150, or RGB 0..65535.
void ATD2XYZ(float A, float C, float h, float k, float* X, float* Y, float* Z);
void ATD2RGB16(float A, float C, float h, float k, float* R, float* G, float* B);
