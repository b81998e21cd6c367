#pragma once

#include "colour/maths/records/ColourRecords.h"
#include "colour/maths/records/GColor.h"
#include "colour/maths/records/Spectrum.h"

// Colour differences of L*a*b*, XYZ and spectra, with the lightness, chroma and hue parts where
// the caller asks for them (in an LCHCol: L, C, h). All in single precision (CIE94 and CIEDE2000
// compute in double and round their results); no state.
//
// Signs of the parts: CIE76 and CIE94 give the first colour minus the second; CIEDE2000 works
// with the second minus the first, as the published formula, and returns its weighted parts
// negated, so they read first minus second too; CMC gives the second minus the first (sample
// minus reference).

// Summary of the differences between all pairs of a patch array. The five further fields are
// set to 0.
struct DeltaEStats
{
    float mean;
    float max;
    float unused[5];
};

// CIE76. parts (may be null): DeltaLCH of the two colours.
float DeltaE(LABCol c1, LABCol c2, LCHCol* parts = nullptr);
// CIE76; *dH (when not null) = the metric hue difference sqrt(|dE² - dL² - dC²|).
float DeltaE(LABCol c1, LABCol c2, float* dH);
// L1 - L2, C1 - C2 and h1 - h2 in degrees (-360..360; not taken the shorter way round).
LCHCol DeltaLCH(LABCol c1, LABCol c2);
// CIE94 with the geometric mean of the two chromas in the weights. parts: dL, dC/SC, dH/SH.
float DeltaE96(LABCol c1, LABCol c2, LCHCol* parts = nullptr);
// The same CIE94 before it is rounded to single precision: it computes in double from the
// single-precision operands. The one implementation of the formula in the program: DeltaE96
// here and the colour framework's Qv_ColorimetryIF::DeltaE96 both give its value.
double DeltaE96Double(LABCol c1, LABCol c2, LCHCol* parts);
// CIEDE2000 with kL = kC = kH = 1; unitSL sets the lightness weight SL to 1.
// parts: the weighted lightness, chroma and hue differences (first minus second).
float DeltaE2000(LABCol c1, LABCol c2, LCHCol* parts, bool unitSL);
// The same CIEDE2000 before it is rounded to single precision: it computes in double from the
// single-precision operands. The one implementation of the formula in the program: DeltaE2000
// here and the colour framework's Qv_ColorimetryIF::DeltaE2000 both give its value.
double DeltaE2000Double(LABCol c1, LABCol c2, LCHCol* parts, bool unitSL);
float DeltaE2000L(LABCol c1, LABCol c2, LCHCol* parts = nullptr);
// CMC l:c with ref as the reference. Outputs (each may be null): dL, dC, dH weighted, and the
// unweighted metric hue difference.
float DeltaE_CMC_lc(LABCol ref, LABCol sample, float* dL, float* dC, float* dH, float* dHraw, float l,
                    float c);
float DeltaE_CMC(LABCol ref, LABCol sample, float* dL, float* dC, float* dH, float* dHraw);
float DeltaE_CMC(LABCol ref, LABCol sample);
// Euclidean distance of the two colours' Hunter Lab against white.
float DeltaE_Hunter(XYZCol c1, XYZCol c2, XYZCol white);
// FMC-2, weighted by the first colour. Outputs (each may be null): red-green, yellow-blue,
// lightness and chroma differences. A black first colour has no weights: not a number.
float DeltaE_FMC2(XYZCol c1, XYZCol c2, float* dCrg, float* dCyb, float* dL, float* dC);
float DeltaE_FMC2(XYZCol c1, XYZCol c2);
// Mean absolute difference of the samples, both spectra read on s1's grid. Not a number when
// s1 holds no spectrum.
float DeltaSp(const SPECTRUM* s1, const SPECTRUM* s2);

// The L*a*b* forms on two arrays of three floats (L, a, b), without parts.
float DeltaE(const float* lab1, const float* lab2);
float DeltaE96(const float* lab1, const float* lab2);
float DeltaE2000(const float* lab1, const float* lab2);
float DeltaE2000L(const float* lab1, const float* lab2);

// Differences of the lab of every pair i < j of the first n patches (CIE76, CIE94, CMC 2:1).
// Fewer than two patches: max 0, mean not a number.
DeltaEStats DeltaE(const G_COLOR* patches, short n);
DeltaEStats DeltaE96(const G_COLOR* patches, short n);
DeltaEStats DeltaE_CMC(const G_COLOR* patches, short n);
