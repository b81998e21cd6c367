#pragma once

// The illuminant and observer tables that the whole system weights spectra with. The order of
// Illuminants and Observers is fixed: the colour-science framework hands out indices into them.

// One tabulated spectral power distribution: (end - start) / step + 1 values, value k at
// start + k * step nm.
struct ILLUM_COEFFS
{
    const char* name;
    int start;
    int end;
    int step;
    const float* values;
};

// One standard observer: x̄, ȳ, z̄ triples, one per wavelength from start to end.
struct XYZ_COEFFS
{
    const char* name;
    int start;
    int end;
    int step;
    const float* cmf;
};

constexpr int kIlluminantTableSize = 14;
constexpr int kObserverTableSize = 4;

// Index of each illuminant in Illuminants.
enum : short {
    kIlluminantE = 0,
    kIlluminantA = 1,
    kIlluminantB = 2,
    kIlluminantC = 3,
    kIlluminantD50 = 4,
    kIlluminantD55 = 5,
    kIlluminantD65 = 6,
    kIlluminantD75 = 7,
    kIlluminantUV = 8,
    kIlluminantF2 = 9,
    kIlluminantF11 = 10,
    kIlluminantLED_B3 = 11,
};
enum : short { kObserver2 = 0, kObserver10 = 1 };

extern const float illu_E_Coeffs[107];
extern const float illu_A_Coeffs[107];
extern const float illu_B_Coeffs[93];
extern const float illu_C_Coeffs[107];
extern const float illu_D50_Coeffs[107];
extern const float illu_D55_Coeffs[107];
extern const float illu_D65_Coeffs[107];
extern const float illu_D75_Coeffs[93];
extern const float illu_UV_Coeffs[75];
extern const float illu_F2_Coeffs[81];
extern const float illu_F11_Coeffs[81];
extern const float illu_LED_B3_Coeffs[81];
extern const float obs_2_coeffs[255];
extern const float obs_10_coeffs[255];

extern const ILLUM_COEFFS IlluminantE;
extern const ILLUM_COEFFS IlluminantA;
extern const ILLUM_COEFFS IlluminantB;
extern const ILLUM_COEFFS IlluminantC;
extern const ILLUM_COEFFS IlluminantD50;
extern const ILLUM_COEFFS IlluminantD55;
extern const ILLUM_COEFFS IlluminantD65;
extern const ILLUM_COEFFS IlluminantD75;
extern const ILLUM_COEFFS IlluminantUV;
extern const ILLUM_COEFFS IlluminantF2;
extern const ILLUM_COEFFS IlluminantF11;
extern const ILLUM_COEFFS IlluminantLED_B3;
extern const XYZ_COEFFS Observer2;
extern const XYZ_COEFFS Observer10;

// Entries 12 and 13 (and 2, 3 of Observers) are null.
extern const ILLUM_COEFFS* const Illuminants[kIlluminantTableSize];
extern const XYZ_COEFFS* const Observers[kObserverTableSize];
