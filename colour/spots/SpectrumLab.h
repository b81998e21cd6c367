#pragma once

#include "colour/maths/records/ColourRecords.h"
#include "colour/maths/records/Spectrum.h"

// CIELAB under D50 and the 2° observer of many reflectance spectra on one wavelength grid, as
// Spectral2XYZLAB gives it. On grids that the weighting takes through linear steps only (all
// but 20 nm ones) the weighting is a fixed linear sum, so its weights are found once from unit
// spectra and each spectrum then costs one dot product; other grids call Spectral2XYZLAB for
// every spectrum. Made per caller and read-only afterwards.
class SpectrumLab
{
public:
    explicit SpectrumLab(const SPECTRUM& grid);

    // The Lab of s, which must lie on the grid given to the constructor. Components that are not
    // numbers (a grid the observer does not cover) become 0.
    LABCol lab(const SPECTRUM& s) const;
    bool isLinear() const { return linear; }

private:
    bool linear = false;
    int samples = 0;
    double weights[3][kSpectrumSamples] = {};
    XYZCol white{};
};
