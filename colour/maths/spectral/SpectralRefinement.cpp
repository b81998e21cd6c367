/*
 * Refines and resamples spectra held in SPECTRUM records. Halving a 20 or 10 nm spectrum keeps
 * each sample and inserts one between each pair. The inserted sample is either the linear midpoint
 * or taken from toneCurveMidpoints. Resampling moves a spectrum onto multiples of a new step, or
 * onto another spectrum's grid, by linear interpolation; sample counts come from each record's
 * range in 64-bit arithmetic.
 */
#include "colour/maths/spectral/SpectralRefinement.h"

#include "colour/maths/records/MeasurementStatus.h"
#include "colour/maths/spectral/ToneCurveMidpoints.h"

#include <algorithm>

namespace {

// Samples the record's range names, in 64-bit arithmetic; may be 0 or negative.
long long rangeSamples(const SPECTRUM& s)
{
    if (s.step <= 0)
        return 0;
    // Example: 380 to 730 at 10 gives 36; an end before the start gives 0 or less.
    return (static_cast<long long>(s.end) - s.start) / s.step + 1;
}

// Rebuilds s at half its step from the even samples and the given odd ones.
void rebuildHalved(SPECTRUM* s, const double* even, const double* odd, int n)
{
    double out[kSpectrumSamples] = {};
    // n samples become 2n - 1, with the kept ones at 2k and the new ones at 2k + 1 between them;
    // the remaining values are zeroed.
    for (int k = 0; k < n; ++k) {
        out[2 * k] = even[k];
        if (k + 1 < n)
            out[2 * k + 1] = odd[k];
    }
    std::copy(out, out + kSpectrumSamples, s->values);
    // The end stays as it was, since 2n - 2 half steps reach the same wavelength.
    s->step /= 2;
}

enum class Halving { NotThisStep, TooLong, Empty, Ready };

Halving prepareHalving(const SPECTRUM* s, int from, int* n)
{
    if (s->step != from)
        return Halving::NotThisStep;
    const long long count = rangeSamples(*s);
    // A spectrum too long to double is left at its step.
    if (count > kMaxSamplesToHalve)
        return Halving::TooLong;
    if (count <= 0)
        return Halving::Empty;
    *n = static_cast<int>(count);
    return Halving::Ready;
}

void halveByMidpoints(SPECTRUM* s, int from)
{
    int n = 0;
    switch (prepareHalving(s, from, &n)) {
    case Halving::NotThisStep:
    case Halving::TooLong:
        return;
    // An empty range still has its values zeroed and its step halved.
    case Halving::Empty:
        rebuildHalved(s, nullptr, nullptr, 0);
        return;
    case Halving::Ready:
        break;
    }
    double odd[kSpectrumSamples];
    // Example: samples 10 and 30 at 20 nm become 10, 20, 30 at 10 nm.
    for (int k = 0; k + 1 < n; ++k)
        odd[k] = (s->values[k] + s->values[k + 1]) / 2;
    double even[kSpectrumSamples];
    std::copy(s->values, s->values + n, even);
    rebuildHalved(s, even, odd, n);
}

short halveByCurve(SPECTRUM* s, int from)
{
    int n = 0;
    switch (prepareHalving(s, from, &n)) {
    case Halving::NotThisStep:
        return kStatusOk;
    // Unlike the midpoint version, a spectrum too long to halve is reported.
    case Halving::TooLong:
        return kStatusUnusableData;
    case Halving::Empty:
        rebuildHalved(s, nullptr, nullptr, 0);
        return kStatusOk;
    case Halving::Ready:
        break;
    }
    double even[kSpectrumSamples];
    std::copy(s->values, s->values + n, even);
    double odd[kSpectrumSamples] = {};
    toneCurveMidpoints(even, n, odd);
    rebuildHalved(s, even, odd, n);
    return kStatusOk;
}

// The value at `at` samples from the first of n (at least two), linear between the two samples
// around it; the last pair serves the last sample.
double linearAt(const SPECTRUM& s, long long n, double at)
{
    // Capping i at n - 2 lets at = n - 1 use the last pair with t = 1, giving the last sample.
    const long long i = std::min(static_cast<long long>(at), n - 2);
    const double t = at - static_cast<double>(i);
    return s.values[i] + t * (s.values[i + 1] - s.values[i]);
}

} // namespace

void Illu2Spectral(const ILLUM_COEFFS* table, SPECTRUM* s)
{
    s->start = table->start;
    s->end = table->end;
    s->step = table->step;
    // An invalid range keeps the table's range but copies no values.
    if (table->step <= 0 || table->end < table->start)
        return;
    // Example: a table from 300 to 900 at 5 names 121 samples; 120 are kept and end becomes 895.
    const long long n = std::min<long long>(rangeSamples(*s), kSpectrumSamples);
    for (long long k = 0; k < n; ++k)
        s->values[k] = table->values[k];
    // A table longer than the record keeps only what the record holds, and says so in its range.
    s->end = static_cast<int>(s->start + (n - 1) * s->step);
}

void Spectral20toSpectral10(SPECTRUM* s)
{
    halveByMidpoints(s, 20);
}

void Spectral10toSpectral5(SPECTRUM* s)
{
    halveByMidpoints(s, 10);
}

short Spectral20toSpectral10c(SPECTRUM* s)
{
    return halveByCurve(s, 20);
}

short Spectral10toSpectral5c(SPECTRUM* s)
{
    return halveByCurve(s, 10);
}

bool SpectralResample(SPECTRUM* s, int step)
{
    if (step <= 0)
        return false;
    const long long n = rangeSamples(*s);
    // Interpolation needs at least two samples, and no more than the record holds.
    if (n < 2 || n > kSpectrumSamples)
        return false;
    const long long from = s->start;
    const long long to = from + (n - 1) * s->step;
    // The multiples of step inside [from, to], floor division for negative wavelengths too.
    const auto floorDiv = [](long long a, long long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); };
    // first rounds the start up and last rounds the end down to multiples of step: 383 to 733 with
    // step 20 gives 400 to 720.
    const long long first = -floorDiv(-from, step) * step;
    const long long last = floorDiv(to, step) * step;
    // A range holding no multiple of step is refused, and s stays as it was.
    if (last < first || (last - first) / step + 1 > kSpectrumSamples)
        return false;
    SPECTRUM out{};
    out.start = static_cast<int>(first);
    out.end = static_cast<int>(last);
    out.step = step;
    for (long long k = 0; first + k * step <= last; ++k) {
        // Position of the new wavelength in units of the old step, e.g. 400 from 383 at 10 is 1.7.
        const double at = static_cast<double>(first + k * step - from) / s->step;
        out.values[k] = linearAt(*s, n, at);
    }
    *s = out;
    return true;
}

bool SpectralOntoGrid(const SPECTRUM& s, const SPECTRUM& grid, SPECTRUM* out)
{
    // The source is read only up to what the record holds, while the grid itself must fit.
    const long long n = std::min<long long>(rangeSamples(s), kSpectrumSamples);
    const long long m = rangeSamples(grid);
    if (s.end <= 0 || n < 1 || m < 1 || m > kSpectrumSamples)
        return false;
    const long long from = s.start;
    const long long to = from + (n - 1) * s.step;
    SPECTRUM result{};
    result.start = grid.start;
    result.step = grid.step;
    result.end = static_cast<int>(grid.start + (m - 1) * static_cast<long long>(grid.step));
    for (long long k = 0; k < m; ++k) {
        const long long wavelength = grid.start + k * static_cast<long long>(grid.step);
        // Grid points outside the source range take the nearest end sample, and a one-sample
        // source is constant.
        if (wavelength <= from || n == 1)
            result.values[k] = s.values[0];
        else if (wavelength >= to)
            result.values[k] = s.values[n - 1];
        else
            result.values[k] = linearAt(s, n, static_cast<double>(wavelength - from) / s.step);
    }
    *out = result;
    return true;
}
