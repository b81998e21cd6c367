#pragma once

#include "colour/maths/records/ColourRecords.h"

// CIELAB from and to XYZ (Y = 100 scale), in single precision. Where no white is passed the
// white is D50 (96.422, 100, 82.521). Output pointers must not be null.

constexpr float kD50X = 96.422f;
constexpr float kD50Y = 100.0f;
constexpr float kD50Z = 82.521f;

// L* limited to 0..100, a* and b* to -128..127.996; an a* or b* that is no number (NaN) stays
// one rather than taking a value of no colour. A white with an X, Y or Z of 0 or less is none:
// what is read against it is no colour (a* or b* NaN, or pressed to a limit), so the caller
// refuses such a white, as the measurement reader refuses its file.
void XYZ2Lab(const XYZCol* xyz, LABCol* lab);
void XYZ2Lab(const XYZCol* xyz, LABCol* lab, const XYZCol* white);
// D50 form: no limits. White form: L* limited to 0..100, a* and b* unlimited.
void XYZ2LabNoLimit(const XYZCol* xyz, LABCol* lab);
void XYZ2LabNoLimit(const XYZCol* xyz, LABCol* lab, const XYZCol* white);
// D50, no limits.
void XYZ2Lab(float X, float Y, float Z, float* L, float* a, float* b);

// X, Y and Z limited to 0..200.
void Lab2XYZ(const LABCol* lab, XYZCol* xyz);
void Lab2XYZ(const LABCol* lab, XYZCol* xyz, const XYZCol* white);
// D50, no limits.
void Lab2XYZ(float L, float a, float b, float* X, float* Y, float* Z);
