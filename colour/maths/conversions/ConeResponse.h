#pragma once

// A cone (LMS) space of XYZ (Y = 100 scale). With normalize, XYZ2LMS divides each response by
// that of the stimulus X = Y = Z, and LMS2XYZ each result by that of L = M = S; so the two
// normalised forms are not inverses of each other, the plain forms are.
void XYZ2LMS(float X, float Y, float Z, float* L, float* M, float* S, bool normalize);
void LMS2XYZ(float L, float M, float S, float* X, float* Y, float* Z, bool normalize);
