#pragma once

// Transfer functions of sRGB (IEC 61966-2-1) and Rec. 709 (ITU-R BT.709): forward encodes a
// linear value, inverse decodes it.
double sRGB_Gamma_forward(double v);
double sRGB_Gamma_inverse(double v);
double Rec709_Gamma_forward(double v);
double Rec709_Gamma_inverse(double v);

// The DICOM PS3.14 grayscale standard display function: the just-noticeable-difference index
// of a luminance (cd/m², 0 at or below 0), and luminances of an index: by the standard's
// rational function (JND2Luminance2), or by searching in steps of 0.01 cd/m² for the first
// luminance that reaches the index (JND2Luminance). Indices beyond the function's maximum
// (about 1330 at 60534 cd/m²) give the luminance of that maximum.
double Luminance2JND(double L);
double JND2Luminance(double j);
double JND2Luminance2(double j);
// The luminance of a device value p (0..1) placed linearly in JND space between Lmin and Lmax.
double Device2LumJND(double p, double Lmax, double Lmin);
