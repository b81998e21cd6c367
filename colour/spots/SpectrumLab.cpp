/*
 * Finds, where the grid allows, the XYZ weight of each wavelength sample by passing unit spectra
 * through Spectral2XYZLAB, and the D50 white by taking Lab 100,0,0 back to XYZ. The constructor
 * sets linear only when every weight and the white are finite and the white's Y is above 0. When
 * linear is set, lab sums weighted samples and converts the sum against that white. Otherwise it
 * calls the full conversion for each spectrum.
 */
#include "colour/spots/SpectrumLab.h"

#include "colour/maths/conversions/LabConversions.h"
#include "colour/maths/spectral/SpectralRefinement.h"
#include "colour/maths/spectral/SpectralWeighting.h"
#include "colour/maths/spectral/StandardTables.h"

#include <cmath>

namespace {

LABCol finite(LABCol lab)
{
    if (!std::isfinite(lab.L))
        lab.L = 0.0f;
    if (!std::isfinite(lab.a))
        lab.a = 0.0f;
    if (!std::isfinite(lab.b))
        lab.b = 0.0f;
    return lab;
}

} // namespace

SpectrumLab::SpectrumLab(const SPECTRUM& grid)
{
    samples = spectrumSampleCount(grid);
    // 20 nm spectra are refined through a tone curve, which is not linear.
    if (samples == 0 || grid.step == 20)
        return;
    SPECTRUM unit = grid;
    // Sample k's unit spectrum (1 at k, 0 elsewhere) yields column k of the weighting; its Lab
    // result is thrown away.
    for (int k = 0; k < samples; ++k) {
        std::fill(unit.values, unit.values + kSpectrumSamples, 0.0);
        unit.values[k] = 1.0;
        XYZCol xyz{0.0f, 0.0f, 0.0f};
        LABCol ignored{0.0f, 0.0f, 0.0f};
        Spectral2XYZLAB(&unit, &xyz, &ignored);
        // Returning here leaves linear false, so lab takes the full conversion for every spectrum.
        if (!std::isfinite(xyz.X) || !std::isfinite(xyz.Y) || !std::isfinite(xyz.Z))
            return;
        weights[0][k] = xyz.X;
        weights[1][k] = xyz.Y;
        weights[2][k] = xyz.Z;
    }
    SPECTRUM d50{};
    Illu2Spectral(&IlluminantD50, &d50);
    const LABCol white100{100.0f, 0.0f, 0.0f};
    // This white is what XYZ2Lab divides by in lab, so a Y of 0 keeps the dot-product path off.
    Lab2XYZ(&white100, &white, &d50, Observers, 0);
    linear = std::isfinite(white.X) && white.Y > 0.0f && std::isfinite(white.Z);
}

LABCol SpectrumLab::lab(const SPECTRUM& s) const
{
    LABCol out{0.0f, 0.0f, 0.0f};
    if (!linear) {
        XYZCol xyz{0.0f, 0.0f, 0.0f};
        Spectral2XYZLAB(&s, &xyz, &out);
        return finite(out);
    }
    // Example: a spectrum of 1 at every sample gives the column sums of the weights as its XYZ.
    double x = 0.0, y = 0.0, z = 0.0;
    for (int k = 0; k < samples; ++k) {
        const double v = s.values[k];
        x += weights[0][k] * v;
        y += weights[1][k] * v;
        z += weights[2][k] * v;
    }
    XYZCol xyz{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    XYZ2Lab(&xyz, &out, &white);
    return finite(out);
}
