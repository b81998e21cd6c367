#pragma once

#include "colour/maths/records/ColourRecords.h"

// Colour temperature and chromaticity. x, y are CIE 1931 chromaticities; in the converters u, v
// are CIE 1976 u', v' and X, Y, Z are on the Y = 100 scale. Tint is the signed distance from
// the Planckian locus along Robertson's isotemperature line, times -3000 (positive towards green).

// From the library's own temperature table, 2000 K to 12000 K (daylight from 4000 K on, with a
// 9300 K display white). Below 2000 K the 2000 K point, above 12000 K the 12000 K point.
void K2xy(float K, float* x, float* y);
// The table's temperature of a chromaticity, linear in x (y is not read). Beyond the table the
// end segments are extended.
void xy2K(float x, float y, float* K);
// McCamy's approximation, in single and double precision.
void xy2Kbb(float x, float y, float* K);
void xy2KD(double x, double y, double* K);
// The CIE daylight locus; false (x, y untouched) outside 3000..25000 K.
bool DK2xy(double K, double* x, double* y);

// Robertson's correlated colour temperature and tint of a colour; X + Y + Z <= 0 counts as the
// chromaticity (0, 0). Beyond the 600 mired line (below 1666.7 K) the temperature stays 1666.7 K.
short PlanckStrahlungsTemperaturRobertson(double& K, double& tint, XYZCol* c);
// The chromaticity of a temperature and tint (Y = 100); below 1666.7 K the last two lines are
// extended.
short PlanckStrahlungsXYZTripelRobertson(double K, double tint, xyYCol* c);

// Complete sets from one of: temperature; temperature and tint; x, y; u', v'.
void K2xyuvXYZt(float& K, float& x, float& y, float& u, float& v, float& X, float& Y, float& Z, float& t);
void Kt2xyuvXYZ(float& K, float& t, float& x, float& y, float& u, float& v, float& X, float& Y, float& Z);
void xy2KuvXYZt(float& x, float& y, float& K, float& u, float& v, float& X, float& Y, float& Z, float& t);
void uv2KxyXYZt(float& u, float& v, float& K, float& x, float& y, float& X, float& Y, float& Z, float& t);
