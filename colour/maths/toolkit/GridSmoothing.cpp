/*
 * Smooths and blends the C x M x Y grids of a chart, one per K level found by mGetKLevels. Each
 * public routine turns a level into a Grid (first patch, size and strides) with gridOf. For
 * smoothing, weightsOf derives per-axis interpolation weights from the device values along the
 * level's first line. Node values pass through valueOf and store as an L*, a*, b* triple or as
 * spectral samples. Colorimetry is brought up to date after all levels are done, except in
 * SmoothDim_Grid's Lab path, which updates XYZ node by node.
 */
#include "colour/maths/toolkit/GridSmoothing.h"

#include "colour/maths/conversions/ColourDifferences.h"
#include "colour/maths/conversions/LabConversions.h"
#include "colour/maths/records/CollectData.h"
#include "colour/maths/records/MeasurementStatus.h"
#include "colour/maths/toolkit/SpectralRefresh.h"

#include <vector>

namespace {

// One level's grid: first patch, n values per axis, the strides of C, M and Y.
struct Grid
{
    int start;
    int n;
    int stride[3];

    // Patch index of node (i, j, l); with start 0 and strides 1, 5, 25, node (1, 2, 3) is patch 0
    // + 1 + 10 + 75 = 86.
    int at(int i, int j, int l) const { return start + i * stride[0] + j * stride[1] + l * stride[2]; }
};

// Filled by weightsOf for inner positions only: entries 0 and n - 1 stay 0, and prev + next is 1
// at each inner m, so the pair gives the linear estimate at a node from its two neighbours.
struct AxisWeights
{
    std::vector<float> prev; // weight of the neighbour at m - 1
    std::vector<float> next; // weight of the neighbour at m + 1
};

// The grid of level k; false when it does not fit within the set (or within limit).
bool gridOf(const CollectData* set, int k, int limit, Grid* g)
{
    const KLevels& levels = set->kLevels;
    g->start = levels.levelStart[k];
    g->n = levels.levelRamp[k];
    if (g->start < 0 || g->start >= set->count)
        return false;
    // Index of the node furthest from start, summed in 64 bits so large strides cannot wrap; start
    // 0, n 5 and strides 1, 5, 25 give 4 * 31 = 124, which needs limit above 124. With n of 0 or
    // less it stays at start.
    long long last = g->start;
    for (int a = 0; a < 3; ++a) {
        // Strides come from the first patch's work entries, so mGetKLevels must have run on this
        // set before.
        g->stride[a] = set->patches[g->start].work[a];
        if (g->stride[a] < 0)
            return false;
        if (g->n > 0)
            last += static_cast<long long>(g->n - 1) * g->stride[a];
    }
    return last < limit;
}

// Interpolation weights along one axis, from the device values of the line through the level's
// first patch; false for two equal neighbouring values.
bool weightsOf(const CollectData* set, const Grid& g, int axis, AxisWeights* w)
{
    const int n = g.n;
    w->prev.assign(static_cast<std::size_t>(n > 0 ? n : 0), 0.0f);
    w->next.assign(static_cast<std::size_t>(n > 0 ? n : 0), 0.0f);
    std::vector<float> x(static_cast<std::size_t>(n > 0 ? n : 0));
    // Device values along the axis on the line through start (other indices 0); the resulting
    // weights are then used for every line of the level.
    for (int m = 0; m < n; ++m)
        x[static_cast<std::size_t>(m)] = set->patches[g.start + m * g.stride[axis]].channels[axis];
    // A zero step would make the weights divide by zero.
    for (int m = 0; m + 1 < n; ++m)
        if (x[static_cast<std::size_t>(m + 1)] - x[static_cast<std::size_t>(m)] == 0.0f)
            return false;
    for (int m = 1; m + 1 < n; ++m) {
        const float before = x[static_cast<std::size_t>(m)] - x[static_cast<std::size_t>(m - 1)];
        const float after = x[static_cast<std::size_t>(m + 1)] - x[static_cast<std::size_t>(m)];
        if (before + after == 0.0f)
            return false;
        // For x = 0, 25, 75 at m = 1: before 25, after 50, prev 50 / 75 ≈ 0.667, next ≈ 0.333, the
        // weights of linear interpolation at 25 between 0 and 75.
        w->prev[static_cast<std::size_t>(m)] = after / (before + after);
        w->next[static_cast<std::size_t>(m)] = 1.0f - w->prev[static_cast<std::size_t>(m)];
    }
    return true;
}

// Sample count read from the first patch alone, so every patch is taken to share it; 0 without
// spectra or patches.
int sampleCount(const CollectData* set)
{
    return set->hasSpectra && set->count > 0 ? spectrumSampleCount(set->patches[0].spectrum) : 0;
}

// A node's value: Lab or the spectral samples.
void valueOf(const G_COLOR& p, bool spectral, int samples, double* v)
{
    if (spectral) {
        for (int k = 0; k < samples; ++k)
            v[k] = p.spectrum.values[k];
    } else {
        v[0] = p.lab.L;
        v[1] = p.lab.a;
        v[2] = p.lab.b;
    }
}

void store(G_COLOR& p, bool spectral, int samples, const double* v)
{
    if (spectral) {
        for (int k = 0; k < samples; ++k)
            p.spectrum.values[k] = v[k];
    } else {
        p.lab = {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
    }
}

void labToXyzAll(CollectData* set)
{
    for (int i = 0; i < set->count; ++i)
        Lab2XYZ(&set->patches[i].lab, &set->patches[i].xyz);
}

} // namespace

short Smooth3DGrids(CollectData* src, CollectData** outPtr, SPECTRUM* illuminant)
{
    if (!src || !outPtr || !*outPtr)
        return kStatusUnusableData;
    CollectData* out = *outPtr;
    // out must already exist; mCopy fills it with src's data before any smoothing.
    short status = src->mCopy(out);
    if (status != kStatusOk)
        return status;
    status = out->mGetKLevels();
    if (status != kStatusOk)
        return status;
    const bool spectral = out->hasSpectra;
    const int samples = spectral ? sampleCount(out) : 3;
    std::vector<double> v(static_cast<std::size_t>(samples > 3 ? samples : 3)), nb(v.size()), sum(v.size());
    for (int k = 0; k < out->kLevels.levelCount; ++k) {
        Grid g{};
        // A failure returns at once, leaving out with the levels already smoothed.
        if (!gridOf(out, k, out->count, &g))
            return kStatusUnusableData;
        // With n 2 every node is a corner, so nothing would change.
        if (g.n < 2)
            continue;
        AxisWeights w[3];
        for (int a = 0; a < 3; ++a)
            if (!weightsOf(src, g, a, &w[a]))
                return kStatusUnusableData;
        const int n = g.n;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                for (int l = 0; l < n; ++l) {
                    const int idx[3] = {i, j, l};
                    bool inner[3];
                    // Number of axes on which the node lies strictly inside; 1 on an edge, 2 on a
                    // face, 3 in the interior.
                    int free = 0;
                    for (int a = 0; a < 3; ++a) {
                        inner[a] = idx[a] > 0 && idx[a] < n - 1;
                        free += inner[a];
                    }
                    if (free == 0)
                        continue; // corners keep their values
                    // Values are read from src, never from out, so each node is smoothed from
                    // unsmoothed neighbours and the visiting order does not matter.
                    valueOf(src->patches[g.at(i, j, l)], spectral, samples, v.data());
                    for (int c = 0; c < samples; ++c)
                        sum[static_cast<std::size_t>(c)] = v[static_cast<std::size_t>(c)];
                    // Of the 26 offsets, only those that move along inner axes are used, each
                    // weighted by the product of the prev or next weights of the axes it moves on.
                    for (int da = -1; da <= 1; ++da)
                        for (int db = -1; db <= 1; ++db)
                            for (int dc = -1; dc <= 1; ++dc) {
                                const int d[3] = {da, db, dc};
                                if (da == 0 && db == 0 && dc == 0)
                                    continue;
                                double weight = 1.0;
                                bool inPlane = true;
                                for (int a = 0; a < 3 && inPlane; ++a) {
                                    if (d[a] == 0)
                                        continue;
                                    if (!inner[a]) {
                                        inPlane = false;
                                        break;
                                    }
                                    const std::size_t m = static_cast<std::size_t>(idx[a]);
                                    // Lab in single precision, spectra in double.
                                    weight = spectral ? weight * (d[a] < 0 ? w[a].prev[m] : w[a].next[m])
                                                      : static_cast<float>(weight) * (d[a] < 0 ? w[a].prev[m] : w[a].next[m]);
                                }
                                if (!inPlane)
                                    continue;
                                valueOf(src->patches[g.at(i + da, j + db, l + dc)], spectral, samples, nb.data());
                                for (int c = 0; c < samples; ++c) {
                                    double& s = sum[static_cast<std::size_t>(c)];
                                    // The running sum follows the same precision rule as the
                                    // weight, rounded to float at each step for Lab.
                                    s = spectral ? s + weight * nb[static_cast<std::size_t>(c)]
                                                 : static_cast<float>(s) + static_cast<float>(weight) * static_cast<float>(nb[static_cast<std::size_t>(c)]);
                                }
                            }
                    // The node enters with weight 1, each axial estimate with 1 and each mixed
                    // product with 1, so the total is 2^free: 1 + 1 = 2 on an edge, 1 + 2 + 1 = 4
                    // on a face, 1 + 3 + 3 + 1 = 8 inside. This equals averaging the node with its
                    // estimate along each inner axis in turn.
                    const double scale = free == 3 ? 0.125 : free == 2 ? 0.25 : 0.5;
                    for (int c = 0; c < samples; ++c)
                        sum[static_cast<std::size_t>(c)] *= scale;
                    store(out->patches[g.at(i, j, l)], spectral, samples, sum.data());
                }
    }
    // Spectral results get XYZ and Lab recomputed for the whole set; Lab results only get XYZ.
    if (spectral)
        RefreshFromSpectra(out, illuminant);
    else
        labToXyzAll(out);
    return kStatusOk;
}

short SmoothDim_Grid(CollectData* set, int axis, SPECTRUM* illuminant)
{
    if (!set)
        return kStatusUnusableData;
    const short status = set->mGetKLevels();
    if (status != kStatusOk)
        return status;
    if (axis < 0 || axis > 2)
        return kStatusUnusableData;
    const bool spectral = set->hasSpectra;
    const int samples = spectral ? sampleCount(set) : 3;
    // The two axes that index the lines across the smoothed one; for axis 1 (M) the lines are
    // indexed by C and Y.
    const int other[3][2] = {{1, 2}, {0, 2}, {0, 1}};
    std::vector<double> before(static_cast<std::size_t>(samples > 3 ? samples : 3)), here(before.size()), after(before.size());
    // Holds the value node m - 1 had before this pass, since that node has already been
    // overwritten in place. It is kept as float, so the carried value is rounded to single
    // precision even for spectra.
    std::vector<float> previous(before.size());
    for (int k = 0; k < set->kLevels.levelCount; ++k) {
        Grid g{};
        if (!gridOf(set, k, set->count, &g))
            return kStatusUnusableData;
        if (g.n < 2)
            continue;
        AxisWeights w;
        if (!weightsOf(set, g, axis, &w))
            return kStatusUnusableData;
        const int n = g.n;
        for (int p = 0; p < n; ++p)
            for (int q = 0; q < n; ++q) {
                // Patch of position m on line (p, q): m on the smoothed axis, p and q on the other
                // two.
                auto node = [&](int m) {
                    int idx[3];
                    idx[axis] = m;
                    idx[other[axis][0]] = p;
                    idx[other[axis][1]] = q;
                    return g.at(idx[0], idx[1], idx[2]);
                };
                valueOf(set->patches[node(0)], spectral, samples, before.data());
                for (int c = 0; c < samples; ++c)
                    previous[static_cast<std::size_t>(c)] = static_cast<float>(before[static_cast<std::size_t>(c)]);
                for (int m = 1; m + 1 < n; ++m) {
                    G_COLOR& patch = set->patches[node(m)];
                    valueOf(patch, spectral, samples, here.data());
                    valueOf(set->patches[node(m + 1)], spectral, samples, after.data());
                    const double wp = w.prev[static_cast<std::size_t>(m)];
                    const double wn = w.next[static_cast<std::size_t>(m)];
                    for (int c = 0; c < samples; ++c) {
                        const std::size_t cc = static_cast<std::size_t>(c);
                        // Mean of the node and its linear estimate from the old neighbours; with
                        // wp 0.667, wn 0.333 and L* 90, 70, 40 it gives (0.333 * 40 + 0.667 * 90 +
                        // 70) / 2 ≈ 71.7.
                        const double value = (wn * after[cc] + wp * previous[cc] + here[cc]) * 0.5;
                        previous[cc] = static_cast<float>(here[cc]);
                        here[cc] = value;
                    }
                    store(patch, spectral, samples, here.data());
                    // The Lab path updates XYZ per node; the spectral path refreshes the whole set
                    // after all levels.
                    if (!spectral)
                        Lab2XYZ(&patch.lab, &patch.xyz);
                }
            }
    }
    if (spectral)
        RefreshFromSpectra(set, illuminant);
    return kStatusOk;
}

short Blend3DGrids(CollectData* dst, CollectData* ref, float weight, float threshold, SPECTRUM* illuminant)
{
    if (!dst || !ref)
        return kStatusUnusableData;
    const short status = ref->mGetKLevels();
    if (status != kStatusOk)
        return status;
    // Grids must fit within both sets; without dst patches the limit is 0 and every level fails.
    const int limit = dst->patches ? (dst->count < ref->count ? dst->count : ref->count) : 0;
    std::vector<Grid> grids;
    // Every level is checked before any node is touched, so a failure here leaves dst unchanged.
    for (int k = 0; k < ref->kLevels.levelCount; ++k) {
        Grid g{};
        if (!gridOf(ref, k, limit, &g))
            return kStatusUnusableData;
        grids.push_back(g);
    }
    // Whether spectra or Lab are blended follows ref; the refresh at the end follows dst.
    const bool spectral = ref->hasSpectra;
    const int samples = spectral ? sampleCount(ref) : 3;
    std::vector<double> d(static_cast<std::size_t>(samples > 3 ? samples : 3)), r(d.size());
    for (const Grid& g : grids) {
        for (int i = 0; i < g.n; ++i)
            for (int j = 0; j < g.n; ++j)
                for (int l = 0; l < g.n; ++l) {
                    G_COLOR& D = dst->patches[g.at(i, j, l)];
                    const G_COLOR& R = ref->patches[g.at(i, j, l)];
                    if (D.flags & kPatchWedgeSmoothed) {
                        D.flags &= ~kPatchWedgeSmoothed;
                        continue;
                    }
                    const float e = DeltaE(D.lab, R.lab, static_cast<LCHCol*>(nullptr));
                    // An e below threshold, at 0 or NaN keeps the full weight; above it the weight
                    // falls as threshold / e. For example, weight 0.5, threshold 2 and e 8 give
                    // 0.125, a shift of about 0.125 * 8 = 1 = weight * threshold.
                    float w = e < threshold || !(e > 0.0f) ? weight : weight * threshold / e;
                    const float q = D.lab.a * D.lab.a + D.lab.b * D.lab.b;
                    // Fade measured on dst's a* and b*: q below 16 (chroma below 4) scales w by q
                    // / 16, so a* 2, b* 0 gives a quarter and a neutral node does not move.
                    if (q < 16.0f)
                        w *= q / 16.0f;
                    valueOf(D, spectral, samples, d.data());
                    valueOf(R, spectral, samples, r.data());
                    const double keep = 1.0 - static_cast<double>(w);
                    for (int c = 0; c < samples; ++c)
                        d[static_cast<std::size_t>(c)] = d[static_cast<std::size_t>(c)] * keep + r[static_cast<std::size_t>(c)] * w;
                    store(D, spectral, samples, d.data());
                }
    }
    if (dst->hasSpectra)
        RefreshFromSpectra(dst, illuminant);
    else if (dst->count > 0 && dst->patches && holdsLab(dst->patches[0].lab))
        labToXyzAll(dst);
    return kStatusOk;
}
