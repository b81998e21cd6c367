#include "colour/maths/spectral/SpectralWeighting.h"

#include "colour/maths/conversions/HunterLab.h"
#include "colour/maths/conversions/LabConversions.h"
#include "colour/maths/spectral/SpectralRefinement.h"

#include <algorithm>
#include <limits>

namespace {

// One series of the weighting walk: its range, how many samples it holds and its values.
struct Series
{
    int start = 0;
    int end = 0;
    int step = 0;
    long long count = 0;
    const double* values = nullptr; // spectra
    const float* table = nullptr;   // illuminant tables
    const float* cmf = nullptr;     // observer triples
    long long advance = 1;
};

long long rangeSamples(int start, int end, int step)
{
    if (step <= 0 || end < start)
        return 0;
    return (static_cast<long long>(end) - start) / step + 1;
}

Series spectrumSeries(const SPECTRUM& s)
{
    Series r;
    r.start = s.start;
    r.end = s.end;
    r.step = s.step;
    r.count = std::min<long long>(rangeSamples(s.start, s.end, s.step), kSpectrumSamples);
    r.values = s.values;
    return r;
}

Series tableSeries(const ILLUM_COEFFS& t)
{
    Series r;
    r.start = t.start;
    r.end = t.end;
    r.step = t.step;
    r.count = rangeSamples(t.start, t.end, t.step);
    r.table = t.values;
    return r;
}

Series observerSeries(const XYZ_COEFFS& o)
{
    Series r;
    r.start = o.start;
    r.end = o.end;
    r.step = o.step;
    r.count = rangeSamples(o.start, o.end, o.step);
    r.cmf = o.cmf;
    return r;
}

// The advance of a series in a walk of step ws: 1 or 2 samples per position; 0 when the
// series' step does not pair with the walk.
long long advanceFor(int step, int ws)
{
    if (step <= 0 || ws % step != 0)
        return 0;
    const int a = ws / step;
    return a == 1 || a == 2 ? a : 0;
}

const XYZCol kZero{0.0f, 0.0f, 0.0f};

XYZCol notANumber()
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    return {nan, nan, nan};
}

// The weighting walk. Positions run in steps of ws on the grid that starts at the smallest
// start of the series; each series is read from the first position at or after its start, one
// advance per position, so a series whose start is off the grid is read as if it began at the
// next position. Sums are taken where every series is in range, and each channel is divided by
// Σ ȳ F over the same positions (F the illuminant's value, 1 without an illuminant), so a
// reflectance of 100 everywhere gives Y = 100 and a light gives Y on its own scale.
bool walk(Series& spectrum, Series* illuminant, Series& observer, int ws, XYZCol* out)
{
    spectrum.advance = advanceFor(spectrum.step, ws);
    observer.advance = advanceFor(observer.step, ws);
    if (illuminant)
        illuminant->advance = advanceFor(illuminant->step, ws);
    if (ws <= 0 || !spectrum.advance || !observer.advance || (illuminant && !illuminant->advance)) {
        *out = kZero;
        return false;
    }
    Series* all[3] = {&spectrum, &observer, illuminant};
    const int used = illuminant ? 3 : 2;
    long long origin = spectrum.start;
    for (int k = 0; k < used; ++k)
        origin = std::min<long long>(origin, all[k]->start);
    // First grid position at or after each start, and the range where all overlap.
    long long firstPos[3] = {};
    long long lo = std::numeric_limits<long long>::min();
    long long hi = std::numeric_limits<long long>::max();
    for (int k = 0; k < used; ++k) {
        const long long offset = all[k]->start - origin;
        firstPos[k] = origin + (offset + ws - 1) / ws * ws;
        lo = std::max(lo, firstPos[k]);
        hi = std::min<long long>(hi, all[k]->end);
    }
    double sx = 0.0, sy = 0.0, sz = 0.0, norm = 0.0;
    bool any = false;
    for (long long t = lo; t <= hi; t += ws) {
        long long index[3];
        bool inside = true;
        for (int k = 0; k < used; ++k) {
            index[k] = (t - firstPos[k]) / ws * all[k]->advance;
            if (index[k] >= all[k]->count)
                inside = false;
        }
        if (!inside)
            break;
        const float* cmf = observer.cmf + 3 * index[1];
        const double r = spectrum.values[index[0]];
        double f = 1.0;
        if (illuminant)
            f = illuminant->values ? illuminant->values[index[2]] : illuminant->table[index[2]];
        sx += cmf[0] * f * r;
        sy += cmf[1] * f * r;
        sz += cmf[2] * f * r;
        norm += cmf[1] * f;
        any = true;
    }
    if (!any || norm == 0.0) {
        *out = notANumber();
        return true;
    }
    out->X = static_cast<float>(sx / norm);
    out->Y = static_cast<float>(sy / norm);
    out->Z = static_cast<float>(sz / norm);
    return true;
}

bool validObserver(const XYZ_COEFFS* const* obs, short j)
{
    return obs && j >= 0 && j < kObserverTableSize && obs[j];
}

bool validIlluminant(const ILLUM_COEFFS* const* ills, short i)
{
    return ills && i >= 0 && i < kIlluminantTableSize && ills[i];
}

// Cuts s to the samples that positions up to `highest` can reach, keeping one sample at or
// before `lowest` so that the walk's grid stays where it was. Only called for spectra that
// would not fit the record otherwise.
void cutToRange(SPECTRUM& s, int lowest, int highest)
{
    const long long n = rangeSamples(s.start, s.end, s.step);
    if (n <= 0)
        return;
    long long first = 0;
    if (lowest > s.start)
        first = (static_cast<long long>(lowest) - s.start) / s.step;
    long long last = n - 1;
    if (highest < s.end)
        last = std::max(first, (static_cast<long long>(highest) - s.start + s.step - 1) / s.step);
    last = std::min(last, n - 1);
    first = std::min(first, last);
    const long long kept = last - first + 1;
    double values[kSpectrumSamples] = {};
    for (long long k = 0; k < kept && first + k < kSpectrumSamples && k < kSpectrumSamples; ++k)
        values[k] = s.values[first + k];
    std::copy(values, values + kSpectrumSamples, s.values);
    s.start = static_cast<int>(s.start + first * s.step);
    s.end = static_cast<int>(s.start + (kept - 1) * s.step);
}

// Most samples a spectrum of this step may have to be refined within the record.
long long refinableSamples(int step, bool toFive)
{
    if (step == 20)
        return toFive ? kMaxSamplesToHalve / 2 : kMaxSamplesToHalve;
    if (step == 10)
        return toFive ? kMaxSamplesToHalve : kSpectrumSamples;
    return kSpectrumSamples;
}

// Refines a reflectance spectrum: 20 nm through the tone curve to 10 nm, and, when toFive,
// 10 nm by midpoints to 5 nm. False when it does not fit the record even cut to range.
bool refineReflectance(SPECTRUM& s, int lowest, int highest, bool toFive)
{
    if (rangeSamples(s.start, s.end, s.step) > refinableSamples(s.step, toFive))
        cutToRange(s, lowest, highest);
    if (rangeSamples(s.start, s.end, s.step) > refinableSamples(s.step, toFive))
        return false;
    if (Spectral20toSpectral10c(&s) != 0)
        return false;
    if (toFive)
        Spectral10toSpectral5(&s);
    return true;
}

// Refines an illuminant spectrum by midpoints to 5 nm (from 20 nm through 10 nm).
bool refineIlluminant(SPECTRUM& s, int lowest, int highest)
{
    if (rangeSamples(s.start, s.end, s.step) > refinableSamples(s.step, true))
        cutToRange(s, lowest, highest);
    if (rangeSamples(s.start, s.end, s.step) > refinableSamples(s.step, true))
        return false;
    Spectral20toSpectral10(&s);
    Spectral10toSpectral5(&s);
    return true;
}

int maxStep(int a, int b, int c = 0)
{
    return std::max(a, std::max(b, c));
}

// Spectrum weighting of a reflectance copy under a refined illuminant copy.
bool weighUnderSpectrum(SPECTRUM& s, SPECTRUM& ill, const XYZ_COEFFS& obs, XYZCol* out)
{
    if (!refineIlluminant(ill, std::min(obs.start, s.start), std::min(obs.end, s.end)) ||
        !refineReflectance(s, std::min(obs.start, ill.start), std::min(obs.end, ill.end), true)) {
        *out = kZero;
        return false;
    }
    Series sp = spectrumSeries(s), il = spectrumSeries(ill), ob = observerSeries(obs);
    return walk(sp, &il, ob, maxStep(s.step, obs.step, ill.step), out);
}

// XYZ of a light on its own scale.
bool weighLight(const SPECTRUM& s, const XYZ_COEFFS& obs, XYZCol* out)
{
    Series sp = spectrumSeries(s), ob = observerSeries(obs);
    return walk(sp, nullptr, ob, maxStep(s.step, obs.step), out);
}

// The white of the Lab forms: the refined illuminant's own XYZ scaled to Y = 100.
bool illuminantWhite(SPECTRUM& refinedIll, const XYZ_COEFFS& obs, XYZCol* white)
{
    XYZCol w;
    if (!weighLight(refinedIll, obs, &w) || !(w.Y > 0.0f))
        return false;
    *white = {w.X * 100.0f / w.Y, 100.0f, w.Z * 100.0f / w.Y};
    return true;
}

// Extends s at its own step down to the observer's start and up to its end, repeating the end
// samples (as ASTM E308 does with spectra measured over a shorter range), so that a short
// spectrum is weighted over the whole observer and a perfect white stays the white of the full
// range. A spectrum that already covers the observer, or has no wavelength in its range (and
// so no colour), is left as it is.
bool extendToObserver(SPECTRUM& s, const XYZ_COEFFS& obs, int illEnd)
{
    if (s.step <= 0 || (obs.start >= s.start && obs.end <= s.end) || s.start > obs.end || s.end < obs.start)
        return true;
    long long n = rangeSamples(s.start, s.end, s.step);
    if (n <= 0)
        return true;
    const long long step = s.step;
    long long below = obs.start < s.start ? (static_cast<long long>(s.start) - obs.start + step - 1) / step : 0;
    long long above = obs.end > s.end ? (static_cast<long long>(obs.end) - s.end + step - 1) / step : 0;
    if (below + n + above > kSpectrumSamples) {
        cutToRange(s, obs.start, std::min(obs.end, illEnd));
        n = rangeSamples(s.start, s.end, s.step);
        above = obs.end > s.end ? (static_cast<long long>(obs.end) - s.end + step - 1) / step : 0;
        if (below + n + above > kSpectrumSamples)
            return false;
    }
    double values[kSpectrumSamples] = {};
    for (long long k = 0; k < below; ++k)
        values[k] = s.values[0];
    for (long long k = 0; k < n; ++k)
        values[below + k] = s.values[k];
    for (long long k = 0; k < above; ++k)
        values[below + n + k] = s.values[n - 1];
    std::copy(values, values + kSpectrumSamples, s.values);
    s.start = static_cast<int>(s.start - below * step);
    s.end = static_cast<int>(s.start + (below + n + above - 1) * step);
    return true;
}

// The shared part of the Lab forms: XYZ of s and the white. False when lab stays unwritten.
bool xyzAndWhite(const SPECTRUM* s, XYZCol* xyz, const SPECTRUM* ill, const XYZ_COEFFS* const* obs, short j,
                 XYZCol* white)
{
    if (!validObserver(obs, j))
        return false;
    const XYZ_COEFFS& o = *obs[j];
    SPECTRUM sc = *s;
    SPECTRUM ic = *ill;
    if (!extendToObserver(sc, o, ic.end)) {
        *xyz = kZero;
        return false;
    }
    if (!weighUnderSpectrum(sc, ic, o, xyz))
        return false;
    if (!illuminantWhite(ic, o, white))
        *white = notANumber();
    return true;
}

SPECTRUM d50Spectrum()
{
    SPECTRUM d50{};
    Illu2Spectral(&IlluminantD50, &d50);
    return d50;
}

} // namespace

void Spectral2XYZ(const SPECTRUM* s, XYZCol* out, const ILLUM_COEFFS* const* ills, short i,
                  const XYZ_COEFFS* const* obs, short j)
{
    if (!validIlluminant(ills, i) || !validObserver(obs, j))
        return;
    const ILLUM_COEFFS& t = *ills[i];
    const XYZ_COEFFS& o = *obs[j];
    SPECTRUM sc = *s;
    if (!extendToObserver(sc, o, t.end) ||
        !refineReflectance(sc, std::min(o.start, t.start), std::min(o.end, t.end), true)) {
        *out = kZero;
        return;
    }
    Series sp = spectrumSeries(sc), il = tableSeries(t), ob = observerSeries(o);
    walk(sp, &il, ob, o.step, out);
}

bool SpectralCutToWeighed(SPECTRUM* s, const ILLUM_COEFFS& ill, const XYZ_COEFFS& obs)
{
    const int lowest = std::max(ill.start, obs.start), highest = std::min(ill.end, obs.end);
    if (rangeSamples(s->start, s->end, s->step) <= 0 || s->end < lowest || s->start > highest)
        return false;
    cutToRange(*s, lowest, highest);
    return true;
}

void Spectral2XYZ(const SPECTRUM* s, XYZCol* out)
{
    Spectral2XYZ(s, out, Illuminants, kIlluminantD50, Observers, kObserver2);
}

void Spectral2XYZ(const SPECTRUM* s, XYZCol* out, const ILLUM_COEFFS* const* ills, short i,
                  const XYZ_COEFFS* const* obs, short j, bool direct)
{
    if (!validIlluminant(ills, i) || !validObserver(obs, j))
        return;
    const ILLUM_COEFFS& t = *ills[i];
    const XYZ_COEFFS& o = *obs[j];
    if (!direct) {
        SPECTRUM ill{};
        Illu2Spectral(&t, &ill);
        Spectral2XYZ(s, out, &ill, obs, j);
        return;
    }
    SPECTRUM sc = *s;
    if (!extendToObserver(sc, o, t.end) ||
        !refineReflectance(sc, std::min(o.start, t.start), std::min(o.end, t.end), false)) {
        *out = kZero;
        return;
    }
    Series sp = spectrumSeries(sc), il = tableSeries(t), ob = observerSeries(o);
    walk(sp, &il, ob, sc.step == 10 ? 10 : 5, out);
}

void Spectral2XYZ(const SPECTRUM* s, XYZCol* out, bool direct)
{
    Spectral2XYZ(s, out, Illuminants, kIlluminantD50, Observers, kObserver2, direct);
}

void Spectral2XYZ(const SPECTRUM* s, XYZCol* out, const SPECTRUM* ill, const XYZ_COEFFS* const* obs, short j)
{
    if (!validObserver(obs, j))
        return;
    SPECTRUM sc = *s;
    SPECTRUM ic = *ill;
    if (!extendToObserver(sc, *obs[j], ic.end)) {
        *out = kZero;
        return;
    }
    weighUnderSpectrum(sc, ic, *obs[j], out);
}

void Spectral2XYZ(const SPECTRUM* s, XYZCol* out, const XYZ_COEFFS* const* obs, short j)
{
    if (!validObserver(obs, j))
        return;
    weighLight(*s, *obs[j], out);
}

void Spectral2XYZLAB(const SPECTRUM* s, XYZCol* xyz, LABCol* lab, const SPECTRUM* ill,
                     const XYZ_COEFFS* const* obs, short j)
{
    XYZCol white;
    if (xyzAndWhite(s, xyz, ill, obs, j, &white))
        XYZ2Lab(xyz, lab, &white);
}

void Spectral2XYZLAB(const SPECTRUM* s, XYZCol* xyz, LABCol* lab)
{
    const SPECTRUM d50 = d50Spectrum();
    Spectral2XYZLAB(s, xyz, lab, &d50, Observers, kObserver2);
}

void Spectral2XYZLAB(const SPECTRUM* s, XYZCol* xyz, LABCol* lab, const SPECTRUM* ill)
{
    Spectral2XYZLAB(s, xyz, lab, ill, Observers, kObserver2);
}

void Spectral2XYZHunterLAB(const SPECTRUM* s, XYZCol* xyz, LABCol* lab, const SPECTRUM* ill,
                           const XYZ_COEFFS* const* obs, short j)
{
    XYZCol white;
    if (xyzAndWhite(s, xyz, ill, obs, j, &white))
        XYZ2HunterLab(xyz, lab, &white);
}

void Lab2XYZ(const LABCol* lab, XYZCol* out, const SPECTRUM* ill, const XYZ_COEFFS* const* obs, short j)
{
    if (!validObserver(obs, j))
        return;
    const XYZ_COEFFS& o = *obs[j];
    SPECTRUM ic = *ill;
    XYZCol white;
    if (!refineIlluminant(ic, o.start, o.end) || !illuminantWhite(ic, o, &white))
        white = notANumber();
    Lab2XYZ(lab, out, &white);
}
