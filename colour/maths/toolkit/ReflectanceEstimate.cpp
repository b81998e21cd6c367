/*
 * Searches for a reflectance spectrum whose colour matches an XYZ target. Candidate owns the trial
 * spectrum together with the illuminant and observer entry, and recomputes its XYZ and Lab after
 * each change. XYZ2Spectral_iterate first raises a flat level until the candidate is at least as
 * light as the target. It then steers three wavelength bands in turn towards the target's Z, X and
 * Y. After each band pass it keeps the spectrum with the smallest CIEDE2000.
 */
#include "colour/maths/toolkit/ReflectanceEstimate.h"

#include "colour/maths/conversions/ColourDifferences.h"
#include "colour/maths/conversions/LabConversions.h"
#include "colour/maths/records/MeasurementStatus.h"
#include "colour/maths/spectral/SpectralWeighting.h"

#include <cmath>
#include <limits>

namespace {

// The candidate holds 32 samples; the 32nd (710 nm) lies beyond its end and never counts.
constexpr int kCandidateSamples = 32;
// Rounds over all three bands; the search stops early once the best difference is at most 3.0.
constexpr int kIterations = 11;
constexpr float kGoodEnough = 3.0f;
// Bounds that only a light without power in a band can reach: the level search and a band
// pass would otherwise never end there.
constexpr int kHighestLevel = 200;
constexpr int kMostStepsPerPass = 1000;

// Inclusive sample range and the XYZ component it drives. With the 400 nm start and 10 nm step,
// 0..9 spans 400-490 nm, 10..19 spans 500-590 nm and 20 onwards 600 nm up.
struct Band
{
    int first;
    int last;
    float XYZCol::*component;
};

class Candidate
{
public:
    Candidate(const SPECTRUM* ill, const XYZ_COEFFS* const* obs, short j) : ill_(ill), obs_(obs), j_(j)
    {
        spectrum_.start = 400;
        spectrum_.end = 700;
        spectrum_.step = 10;
    }

    // Recomputes XYZ and Lab; false when the spectrum could not be weighted.
    bool measure()
    {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        // Resetting to NaN first means a weighting that writes nothing is read as a failure.
        xyz = XYZCol{nan, nan, nan};
        lab = LABCol{nan, nan, nan};
        Spectral2XYZLAB(&spectrum_, &xyz, &lab, ill_, obs_, j_);
        return std::isfinite(xyz.X) && std::isfinite(xyz.Y) && std::isfinite(xyz.Z) && std::isfinite(lab.L);
    }

    void fill(double level)
    {
        for (int k = 0; k < kCandidateSamples; ++k)
            spectrum_.values[k] = level;
    }

    bool anyAboveZero(const Band& band) const
    {
        for (int k = band.first; k <= band.last; ++k)
            if (spectrum_.values[k] > 0)
                return true;
        return false;
    }

    void move(const Band& band, int direction)
    {
        for (int k = band.first; k <= band.last; ++k) {
            const double v = spectrum_.values[k] + direction;
            // Values are clamped at 0 but not above; the 150 limit in the band pass bounds growth
            // instead.
            spectrum_.values[k] = v < 0 ? 0 : v;
        }
    }

    const SPECTRUM& spectrum() const { return spectrum_; }

    XYZCol xyz{};
    LABCol lab{};

private:
    SPECTRUM spectrum_{};
    const SPECTRUM* ill_;
    const XYZ_COEFFS* const* obs_;
    short j_;
};

} // namespace

short XYZ2Spectral_iterate(const XYZCol* target, SPECTRUM* out, const SPECTRUM* ill, const XYZ_COEFFS* const* obs,
                           short j)
{
    if (!obs || j < 0 || j >= kObserverTableSize || !obs[j] || !ill)
        return kStatusWrongSpace;
    XYZCol light{};
    Spectral2XYZ(ill, &light, obs, j);
    if (!(light.Y > 0) || !std::isfinite(light.X) || !std::isfinite(light.Z))
        return kStatusWrongSpace;
    // The white point is scaled to Y = 100 so the target's Lab shares the candidate's scale. For
    // example, a light with X = 48 and Y = 50 gives a white X of 96.
    XYZCol white{light.X * 100.0f / light.Y, 100.0f, light.Z * 100.0f / light.Y};
    LABCol targetLab{};
    XYZ2Lab(target, &targetLab, &white);

    Candidate candidate(ill, obs, j);
    // At the first level whose L* is not below the target's, the loop breaks. If none reaches it,
    // the candidate stays at level 200. A failed measurement at any level returns -32765 with out
    // unchanged.
    for (int level = 0; level <= kHighestLevel; ++level) {
        candidate.fill(level);
        if (!candidate.measure())
            return kStatusWrongSpace;
        if (!(candidate.lab.L < targetLab.L))
            break;
    }
    float best = DeltaE2000(candidate.lab, targetLab, nullptr, false);
    SPECTRUM bestSpectrum = candidate.spectrum();

    const Band bands[3] = {{0, 9, &XYZCol::Z}, {20, 31, &XYZCol::X}, {10, 19, &XYZCol::Y}};
    for (int iteration = 0; iteration < kIterations; ++iteration) {
        for (const Band& band : bands) {
            const float goal = target->*band.component;
            // The direction is fixed once per pass from the component's value before the pass, and
            // equality moves downwards.
            const int direction = goal > candidate.xyz.*band.component ? 1 : -1;
            // A band whose samples are all 0 takes no step in either direction. After each step,
            // measure's result is not checked; the non-finite test below catches a failed
            // weighting.
            for (int step = 0; step < kMostStepsPerPass && candidate.anyAboveZero(band); ++step) {
                candidate.move(band, direction);
                candidate.measure();
                const float now = candidate.xyz.*band.component;
                // A pass ends when the component comes within 1 of the goal, drops below 0,
                // reaches 150 or stops being finite.
                if (now < 0 || now >= 150 || std::fabs(now - goal) <= 1 || !std::isfinite(now))
                    break;
            }
            // The best spectrum is checked once per band pass, not after every step.
            const float difference = DeltaE2000(candidate.lab, targetLab, nullptr, false);
            if (difference < best) {
                best = difference;
                bestSpectrum = candidate.spectrum();
            }
        }
        if (best <= kGoodEnough)
            break;
    }
    *out = bestSpectrum;
    // The result is 0 even when the best difference never falls to 3.
    return 0;
}
