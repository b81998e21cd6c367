#pragma once

#include "colour/maths/records/ColourRecords.h"

// HSV with H in degrees 0 <= H < 360 (-1 for black; 0 for other greys), S 0..1 and V on the
// scale of the RGB it came from.
void RGBtoHSV(RGBCol* rgb, HSVCol* hsv);
// Any hue is taken round the circle; one that is not a finite number gives black (S 0: V grey).
void HSVtoRGB(HSVCol* hsv, RGBCol* rgb);
// HSV of XYZ (Y = 100 scale) in linear ROMM RGB (D50), channels limited to 0..1; with the
// flag, V is sRGB-encoded (and decoded on the way back).
void XYZtoHSV(XYZCol* xyz, HSVCol* hsv, bool encodedV);
void HSVtoXYZ(HSVCol* hsv, XYZCol* xyz, bool encodedV);

// HLS of RGB 0..255: H in degrees, L and S 0..100; back to RGB on the 0..100 scale.
void RGB2HLS(RGBCol* rgb, float* H, float* L, float* S);
void HLS2RGB(float H, float L, float S, RGBCol* rgb);
