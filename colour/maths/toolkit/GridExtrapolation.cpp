/*
 * Extends the C x M x Y grid of every K level of a CMYK chart past 0 and 100 by linear
 * extrapolation. PerformExtrapolation reads each level's layout through levelOf and may shrink the
 * requested low end by a bisection on L*. It then builds out with every level enlarged by one node
 * per extended end, copies the old grids into the interiors and has extrap fill the new outer
 * shell through ExtrapolatePatch. Afterwards it rebuilds the colorimetry, stretches the
 * linearisation curves to the new range and, outside RGB, maps device values back to 0..100.
 * SetupCMYLevels reads one level's axis values on its own.
 */
#include "colour/maths/toolkit/GridExtrapolation.h"

#include "colour/maths/conversions/LabConversions.h"
#include "colour/maths/curves/Curves.h"
#include "colour/maths/FourCC.h"
#include "colour/maths/records/CollectData.h"
#include "colour/maths/records/MeasurementStatus.h"
#include "colour/maths/spectral/SpectralWeighting.h"
#include "colour/maths/toolkit/SpectralRefresh.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr short kLevelError = -1;

// Euclidean distance between two CMYK points. Every caller passes equal K, so in effect this is a
// C, M, Y distance.
double distance(float a0, float a1, float a2, float a3, float b0, float b1, float b2, float b3)
{
    const double d0 = a0 - b0, d1 = a1 - b1, d2 = a2 - b2, d3 = a3 - b3;
    return std::sqrt(d0 * d0 + d1 * d1 + d2 * d2 + d3 * d3);
}

bool inside(const CollectData* set, int i)
{
    return set && set->patches && i >= 0 && i < set->count;
}

// One level of a grid in data: first patch, values per axis, strides.
struct Level
{
    int start;
    int n;
    int stride[3];
    std::vector<float> v;

    // Patch index of grid node (C i, M j, Y l).
    int at(int i, int j, int l) const { return start + i * stride[0] + j * stride[1] + l * stride[2]; }
};

// The grid of level k of set; false for a level without start or values, or reaching beyond it.
bool levelOf(const CollectData* set, int k, Level* level)
{
    level->start = set->kLevels.levelStart[k];
    if (!inside(set, level->start))
        return false;
    const G_COLOR& first = set->patches[level->start];
    // The first patch's work fields hold the strides per axis, and n is the M stride itself.
    // Strides 25, 5, 1 therefore give 5 values per axis.
    level->n = first.work[1];
    if (level->n < 1)
        return false;
    long long last = level->start;
    for (int a = 0; a < 3; ++a) {
        level->stride[a] = first.work[a];
        if (level->stride[a] < 0)
            return false;
        last += static_cast<long long>(level->n - 1) * level->stride[a];
    }
    // Both the far corner and the first n patches, which supply the axis values, must lie inside
    // the set.
    if (last >= set->count || static_cast<long long>(level->start) + level->n > set->count)
        return false;
    level->v.resize(static_cast<std::size_t>(level->n));
    for (int m = 0; m < level->n; ++m)
        level->v[static_cast<std::size_t>(m)] = set->patches[level->start + m].channels[2];
    return true;
}

// The role of one coordinate of a shell node: an old index, or the new lowest or highest level.
struct Coordinate
{
    // source is the old index copied from, neighbour is the old index the slope is taken towards,
    // and output is the index in the enlarged grid; each Value field holds the device value at the
    // matching index.
    int source, neighbour, output;
    float sourceValue, neighbourValue, targetValue;
};

} // namespace

void ExtrapolatePatch(CollectData* src, CollectData* out, int source, int neighbour, int target, float sC, float sM,
                      float sY, float sK, float nC, float nM, float nY, float nK, float tC, float tM, float tY,
                      float tK)
{
    if (!inside(src, source) || !inside(src, neighbour) || !inside(out, target))
        return;
    // d1 is the target's distance from the source and d2 the source-neighbour spacing, and the
    // patch becomes source + (d1/d2)(source - neighbour). Source at 0, neighbour at 25 and target
    // at -10 give ratio 0.4, so L* = Ls + 0.4 (Ls - Ln).
    const double d1 = distance(sC, sM, sY, sK, tC, tM, tY, tK);
    // A target at the source's own values writes nothing, which leaves unmoved grid positions as
    // copied.
    if (d1 == 0.0)
        return;
    const double d2 = distance(sC, sM, sY, sK, nC, nM, nY, nK);
    // Coinciding source and neighbour give ratio 0, which is a plain copy of the source.
    const double ratio = d2 == 0.0 ? 0.0 : d1 / d2;
    const G_COLOR& s = src->patches[source];
    const G_COLOR& nb = src->patches[neighbour];
    // Everything but the device values and the extrapolated colour comes from the source. With
    // spectra, Lab and XYZ remain the source's, for the caller to recompute.
    G_COLOR p = s;
    p.channels[0] = tC;
    p.channels[1] = tM;
    p.channels[2] = tY;
    p.channels[3] = tK;
    if (!src->hasSpectra) {
        const float r = static_cast<float>(ratio);
        p.lab.L = s.lab.L + r * (s.lab.L - nb.lab.L);
        p.lab.a = s.lab.a + r * (s.lab.a - nb.lab.a);
        p.lab.b = s.lab.b + r * (s.lab.b - nb.lab.b);
    } else {
        const int samples = spectrumSampleCount(s.spectrum);
        for (int k = 0; k < samples; ++k) {
            const double v = s.spectrum.values[k] + ratio * (s.spectrum.values[k] - nb.spectrum.values[k]);
            // Extrapolated reflectance is clamped at zero.
            p.spectrum.values[k] = v > 0.0 ? v : 0.0;
        }
    }
    out->patches[target] = p;
}

short extrap(CollectData* data, CollectData* out, float lo, float hi, bool shifted, bool)
{
    if (!data || !out)
        return kLevelError;
    // With a new low node, every old index moves up by one in the output grid.
    const int e = shifted ? 1 : 0;
    // When one end is unchanged, its coordinate reaches an existing output index, so the low-high
    // edges and corners would land on positions the faces already fill. They are made only when
    // both ends move.
    const bool mixed = lo != 0.0f && hi != 100.0f;
    for (int k = 0; k < data->kLevels.levelCount; ++k) {
        Level g{};
        if (!levelOf(data, k, &g) || g.n < 2)
            return kLevelError;
        const int n = g.n;
        const float K = data->kLevels.levelK[k];
        const int t = out->kLevels.levelStart[k];
        const int o = out->kLevels.levelRamp[k];
        // The output level must hold o³ patches from t on, with o at least n.
        if (t < 0 || o < n || static_cast<long long>(t) + static_cast<long long>(o) * o * o > out->count)
            return kLevelError;
        auto interior = [&](int a) {
            const float v = g.v[static_cast<std::size_t>(a)];
            // An interior coordinate copies index a and has no extrapolation along its axis.
            return Coordinate{a, a, a + e, v, v, v};
        };
        // The low end extrapolates from index 0 (value 0) away from index 1, and the high end from
        // n-1 (value 100) away from n-2. With values 0, 25, ..., 100 and hi = 120, a high node
        // lies 20 beyond a 25 step, giving ratio 0.8.
        const Coordinate low{0, 1, 0, 0.0f, g.v[1], lo};
        const Coordinate high{n - 1, n - 2, o - 1, 100.0f, g.v[static_cast<std::size_t>(n - 2)], hi};
        auto make = [&](const Coordinate& c, const Coordinate& m, const Coordinate& y) {
            ExtrapolatePatch(data, out, g.at(c.source, m.source, y.source), g.at(c.neighbour, m.neighbour, y.neighbour),
                             t + (c.output * o + m.output) * o + y.output, c.sourceValue, m.sourceValue, y.sourceValue,
                             K, c.neighbourValue, m.neighbourValue, y.neighbourValue, K, c.targetValue, m.targetValue,
                             y.targetValue, K);
        };
        // Faces.
        for (int a = 0; a < n; ++a)
            for (int b = 0; b < n; ++b) {
                // Each pair of interior indices gives one node on each of the six faces.
                const Coordinate A = interior(a), B = interior(b);
                make(A, B, low);
                make(A, B, high);
                make(A, low, B);
                make(A, high, B);
                make(low, A, B);
                make(high, A, B);
            }
        // Edges.
        for (int a = 0; a < n; ++a) {
            const Coordinate A = interior(a);
            make(A, low, low);
            make(A, high, high);
            make(low, A, low);
            make(high, A, high);
            make(low, low, A);
            make(high, high, A);
            if (mixed) {
                make(A, low, high);
                make(A, high, low);
                make(low, A, high);
                make(high, A, low);
                make(low, high, A);
                make(high, low, A);
            }
        }
        // Corners.
        make(low, low, low);
        make(high, high, high);
        if (mixed) {
            make(low, low, high);
            make(low, high, low);
            make(low, high, high);
            make(high, low, low);
            make(high, low, high);
            make(high, high, low);
        }
    }
    return kStatusOk;
}

short PerformExtrapolation(CollectData* data, CollectData*& out, Curves** lins, SPECTRUM* illuminant, float& lo, float hi)
{
    // out must be a separate set, because it is disposed and rebuilt below while data is still
    // read.
    if (!data || !out || out == data)
        return kStatusUnusableData;
    short status = data->mGetKLevels();
    if (status != kStatusOk)
        return status;
    // lo may only move down and hi only up; 0 and 100 mean no extension at that end.
    if (lo > 0.0f || hi < 100.0f)
        return kStatusUnusableData;
    std::vector<Level> levels;
    for (int k = 0; k < data->kLevels.levelCount; ++k) {
        Level g{};
        // Every level needs at least two values per axis to give a slope.
        if (!levelOf(data, k, &g) || g.n < 2)
            return kStatusUnusableData;
        levels.push_back(g);
    }

    const float lo0 = lo;
    // A negative lo is narrowed by bisection to the lowest value whose extrapolated grey still has
    // L* at most 100.
    if (lo0 < 0.0f) {
        auto trial = std::make_unique<CollectData>();
        if (trial->mAllocate(1) != kStatusOk)
            return kStatusOutOfMemory;
        std::memset(&trial->patches[0], 0, sizeof(G_COLOR));
        const G_COLOR& first = data->patches[0];
        // The trial runs along the grey diagonal from patch 0 at (0, 0, 0). The neighbour is one
        // step along every axis, at index work[0]+work[1]+work[2], with value d taken from the
        // patch one C step on.
        const int step = first.work[0];
        const int neighbour = first.work[0] + first.work[1] + first.work[2];
        if (!inside(data, step) || !inside(data, neighbour))
            return kStatusUnusableData;
        const float d = data->patches[step].channels[0];
        float safe = 0.0f, unsafe = lo0, t = lo0;
        bool firstTrial = true;
        for (;;) {
            ExtrapolatePatch(data, trial.get(), 0, neighbour, 0, 0, 0, 0, 0, d, d, d, 0, t, t, t, 0);
            G_COLOR& p = trial->patches[0];
            // With spectra only the spectrum was extrapolated, so L* is computed from it, under
            // the given illuminant when that has samples.
            if (data->hasSpectra) {
                if (illuminant && illuminant->end >= 1)
                    Spectral2XYZLAB(&p.spectrum, &p.xyz, &p.lab, illuminant, Observers, 0);
                else
                    Spectral2XYZLAB(&p.spectrum, &p.xyz, &p.lab);
            }
            // If the requested lo already keeps L* at most 100, it is kept. Otherwise safe starts
            // at 0 and unsafe at lo, and the interval is halved until it is at most 0.5 wide. From
            // -10 the widths run 10, 5, 2.5, 1.25, 0.625, 0.3125, and lo becomes the last safe
            // value.
            if (p.lab.L <= 100.0f) {
                if (firstTrial)
                    break; // lo stays as given
                safe = t;
            } else {
                unsafe = t;
            }
            firstTrial = false;
            t = (safe + unsafe) * 0.5f;
            lo = t;
            if (!(std::fabs(safe - unsafe) > 0.5f)) {
                lo = safe;
                break;
            }
        }
    }
    // If no trial was safe, lo ends at 0 and the low end is not extended.
    const bool lowExt = lo0 < 0.0f && lo != 0.0f;
    const bool hiExt = hi > 100.0f;
    // Each extended end adds one node per axis, so a 5-value level with both ends extended becomes
    // 7 x 7 x 7 = 343 patches.
    const int grow = (lowExt ? 1 : 0) + (hiExt ? 1 : 0);

    KLevels table = data->kLevels;
    long long total = 0;
    for (int k = 0; k < data->kLevels.levelCount; ++k) {
        const long long o = levels[static_cast<std::size_t>(k)].n + grow;
        table.levelStart[k] = static_cast<int>(total);
        table.levelRamp[k] = static_cast<short>(o);
        total += o * o * o;
        // The total must keep the byte size of the patch array within an int.
        if (total > 0x7fffffffLL / static_cast<long long>(sizeof(G_COLOR)))
            return kStatusOutOfMemory;
    }
    // The entry after the last level records where the last level ends.
    table.levelStart[data->kLevels.levelCount] = static_cast<int>(total);
    G_COLOR* patches = nullptr;
    if (total > 0) {
        patches = new (std::nothrow) G_COLOR[static_cast<std::size_t>(total)];
        if (!patches)
            return kStatusOutOfMemory;
        std::memset(static_cast<void*>(patches), 0, static_cast<std::size_t>(total) * sizeof(G_COLOR));
    }
    // out gives up its own patches and takes the new array and data's header fields.
    out->mDispose();
    out->patches = patches;
    out->count = static_cast<int>(total);
    out->deviceSpace = data->deviceSpace;
    out->measSpace = data->measSpace;
    out->channelCount = data->channelCount;
    out->pcsCount = data->pcsCount;
    out->hasSpectra = data->hasSpectra;
    out->kLevels = table;

    // Old node (i, j, l) goes to (i+e, j+e, l+e), which leaves the outer shell for extrap.
    const int e = lowExt ? 1 : 0;
    for (int k = 0; k < data->kLevels.levelCount; ++k) {
        const Level& g = levels[static_cast<std::size_t>(k)];
        const int o = table.levelRamp[k];
        const int t = table.levelStart[k];
        for (int i = 0; i < g.n; ++i)
            for (int j = 0; j < g.n; ++j)
                for (int l = 0; l < g.n; ++l)
                    out->patches[t + ((i + e) * o + (j + e)) * o + (l + e)] = data->patches[g.at(i, j, l)];
    }
    // Without an extended end, out is a repacked copy of data's grids.
    if (!lowExt && !hiExt)
        return kStatusOk;

    // extrap's status is returned at the end; the recalculation and rescaling below run whatever
    // it is.
    status = extrap(data, out, lo, hi, lowExt, false);
    // New patches carry copied Lab and XYZ, so colorimetry is rebuilt: from spectra, or XYZ from
    // Lab when the first patch holds Lab.
    if (out->hasSpectra)
        RefreshFromSpectra(out, illuminant);
    else if (out->count > 0 && holdsLab(out->patches[0].lab))
        for (int i = 0; i < out->count; ++i)
            Lab2XYZ(&out->patches[i].lab, &out->patches[i].xyz);
    if (lins) {
        for (int c = 0; c < 3; ++c) {
            Curves* curve = lins[c];
            if (!curve)
                continue;
            const int points = curve->ctrlCount < kMaxCurvePoints ? curve->ctrlCount : kMaxCurvePoints;
            for (int p = 0; p < points; ++p) {
                // Curve outputs in 0..100 are stretched onto lo..hi. With lo = -10 and hi = 110, 0
                // gives -10, 50 gives 50 and 100 gives 110.
                const float product = (hi - lo) * curve->ctrlY[p];
                curve->ctrlY[p] = static_cast<float>(lo + product / 100.0);
            }
        }
    }
    // Outside RGB, C, M and Y are mapped from lo..hi back to 0..100 while K keeps its scale. With
    // lo = -10 and hi = 110, -10 gives 0 and 110 gives 100.
    if (out->deviceSpace != fourcc("RGB ")) {
        const float scale = 100.0f / (hi - lo);
        for (int i = 0; i < out->count; ++i)
            for (int c = 0; c < 3; ++c)
                out->patches[i].channels[c] = (out->patches[i].channels[c] - lo) * scale;
    }
    return status;
}

short SetupCMYLevels(CollectData* set, int level, float*& values, int& n)
{
    // level must index both the set's levels and the fixed K-level arrays.
    if (!set || level < 0 || level >= set->kLevels.levelCount || level >= kMaxKLevels)
        return kLevelError;
    const int s = set->kLevels.levelStart[level];
    if (!inside(set, s))
        return kLevelError;
    // As in levelOf, n is the first patch's M stride. It is set before the bounds check, so a
    // rejected value can stay in n.
    n = set->patches[s].work[1];
    if (n <= 0 || static_cast<long long>(s) + n > set->count)
        return kLevelError;
    // Any previous array is released first, so values must be null or come from new[]. On
    // allocation failure values is left null.
    delete[] values;
    values = new (std::nothrow) float[static_cast<std::size_t>(n)];
    if (!values)
        return kStatusOutOfMemory;
    // The axis values are the Y values of the first n patches.
    for (int m = 0; m < n; ++m)
        values[m] = set->patches[s + m].channels[2];
    return kStatusOk;
}
