/*
 * Reduces measurement noise in place, in two passes. AverageDoublettes gives each group of patches
 * with identical device values their mean spectrum or mean XYZ. Smooth1DWedges works per channel:
 * it collects the patches whose other channels are all 0, orders them by that channel and pulls
 * each inner step towards its neighbours. Sets with spectra are edited in their spectra and then
 * passed to RefreshFromSpectra, which rebuilds XYZ and Lab; other sets keep XYZ and Lab in step
 * through the Lab conversions.
 */
#include "colour/maths/toolkit/WedgeSmoothing.h"

#include "colour/maths/conversions/LabConversions.h"
#include "colour/maths/records/CollectData.h"
#include "colour/maths/records/MeasurementStatus.h"
#include "colour/maths/toolkit/GridAlignment.h"
#include "colour/maths/toolkit/SpectralRefresh.h"

#include <vector>

namespace {

// Exact float equality over the first channels slots.
bool sameDevice(const G_COLOR& a, const G_COLOR& b, int channels)
{
    for (int c = 0; c < channels; ++c)
        if (a.channels[c] != b.channels[c])
            return false;
    return true;
}

// Capped at kChannelSlots so that device values are never read past a patch's slots.
int channelsOf(const CollectData* set)
{
    const int c = NumberOfChannels(static_cast<int>(set->deviceSpace));
    return c < kChannelSlots ? c : kChannelSlots;
}

// Read from the first patch and used for every patch, so all spectra are taken to share that
// sample count.
int samplesOf(const CollectData* set)
{
    return set->hasSpectra && set->count > 0 ? spectrumSampleCount(set->patches[0].spectrum) : 0;
}

} // namespace

short AverageDoublettes(CollectData* set, SPECTRUM* illuminant)
{
    if (!set || !set->patches || set->count <= 0)
        return kStatusOk;
    const int channels = channelsOf(set);
    const bool spectral = set->hasSpectra;
    const int samples = samplesOf(set);
    // Marks patches that are already averaged, so each group is handled once, from its first
    // member.
    std::vector<bool> done(static_cast<std::size_t>(set->count), false);
    std::vector<int> group;
    // The last patch cannot open a group, since no later patch is left to match it.
    for (int l = 0; l + 1 < set->count; ++l) {
        if (done[static_cast<std::size_t>(l)])
            continue;
        group.assign(1, l);
        for (int i = l + 1; i < set->count; ++i)
            if (sameDevice(set->patches[l], set->patches[i], channels))
                group.push_back(i);
        if (group.size() < 2)
            continue;
        // Example: X values 40, 42 and 44 in one group all become 42; spectra are averaged sample
        // by sample in the same way.
        const double members = static_cast<double>(group.size());
        if (spectral) {
            for (int k = 0; k < samples; ++k) {
                double sum = 0.0;
                for (int i : group)
                    sum += set->patches[i].spectrum.values[k];
                for (int i : group)
                    set->patches[i].spectrum.values[k] = sum / members;
            }
        } else {
            float x = 0.0f, y = 0.0f, z = 0.0f;
            for (int i : group) {
                x += set->patches[i].xyz.X;
                y += set->patches[i].xyz.Y;
                z += set->patches[i].xyz.Z;
            }
            const XYZCol mean{x / static_cast<float>(members), y / static_cast<float>(members), z / static_cast<float>(members)};
            for (int i : group)
                set->patches[i].xyz = mean;
        }
        for (int i : group)
            done[static_cast<std::size_t>(i)] = true;
    }
    if (spectral) {
        RefreshFromSpectra(set, illuminant);
    } else if (set->patches[0].xyz.X != -1.0f) {
        for (int i = 0; i < set->count; ++i)
            XYZ2Lab(&set->patches[i].xyz, &set->patches[i].lab);
    }
    return kStatusOk;
}

short Smooth1DWedges(CollectData* set, float strength, SPECTRUM* illuminant)
{
    if (!set || !set->patches || set->count <= 0)
        return kStatusOk;
    const int channels = channelsOf(set);
    const bool spectral = set->hasSpectra;
    // Without spectra, the three values are L*, a* and b*.
    const int samples = spectral ? samplesOf(set) : 3;
    const double keep = 1.0 - static_cast<double>(strength);
    // At least one slot, so the buffer is never empty, even for a spectral set with no samples.
    std::vector<float> previous(static_cast<std::size_t>(samples > 0 ? samples : 1));
    for (int k = 0; k < channels; ++k) {
        std::vector<int> entries, duplicates;
        // Paper (all channels 0) passes for every channel and is the first step of each wedge.
        for (int i = 0; i < set->count; ++i) {
            const G_COLOR& p = set->patches[i];
            bool wedge = true;
            for (int c = 0; c < channels && wedge; ++c)
                wedge = c == k || p.channels[c] == 0.0f;
            if (!wedge)
                continue;
            const float v = p.channels[k];
            std::size_t at = 0;
            bool repeat = false;
            // Inserts into entries, which are kept ascending by this channel; a value already
            // present is queued as a repeat, and the first patch seen keeps the entry.
            while (at < entries.size()) {
                const float e = set->patches[entries[at]].channels[k];
                if (e == v) {
                    repeat = true;
                    break;
                }
                if (e > v)
                    break;
                ++at;
            }
            if (repeat)
                duplicates.push_back(i);
            else
                entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(at), i);
        }
        // At least three steps are needed to have one inner step with a neighbour on each side.
        if (entries.size() < 3)
            continue;
        auto valueAt = [&](const G_COLOR& p, int c) -> double {
            if (spectral)
                return p.spectrum.values[c];
            return c == 0 ? p.lab.L : c == 1 ? p.lab.a : p.lab.b;
        };
        const G_COLOR& first = set->patches[entries[0]];
        // The first step is never changed; it seeds the left neighbour.
        for (int c = 0; c < samples; ++c)
            previous[static_cast<std::size_t>(c)] = static_cast<float>(valueAt(first, c));
        for (std::size_t j = 1; j + 1 < entries.size(); ++j) {
            G_COLOR& p = set->patches[entries[j]];
            const G_COLOR& after = set->patches[entries[j + 1]];
            const float x0 = set->patches[entries[j - 1]].channels[k];
            const float x1 = p.channels[k];
            const float x2 = after.channels[k];
            // Linear interpolation weights: at x0 0, x1 25 and x2 100, wPrev = 75 / 100 = 0.75 and
            // wNext = 0.25.
            const float wPrev = (x2 - x1) / ((x1 - x0) + (x2 - x1));
            const float wNext = 1.0f - wPrev;
            for (int c = 0; c < samples; ++c) {
                const double v = valueAt(p, c);
                double mix;
                if (spectral)
                    mix = wNext * after.spectrum.values[c] + wPrev * static_cast<double>(previous[static_cast<std::size_t>(c)]) + v;
                else
                    mix = wNext * static_cast<float>(valueAt(after, c)) + wPrev * previous[static_cast<std::size_t>(c)] + static_cast<float>(v);
                // mix × 0.5 is the mean of the interpolation and the step itself; strength 1 gives
                // that mean, 0.5 gives half-way between it and the old value, and 0 keeps the old
                // value.
                const double smoothed = mix * strength * 0.5 + v * keep;
                // The original value, not the smoothed one, is kept for the next step's
                // interpolation, so every step is interpolated from unsmoothed neighbours.
                previous[static_cast<std::size_t>(c)] = static_cast<float>(v);
                if (spectral)
                    p.spectrum.values[c] = smoothed;
                else
                    (c == 0 ? p.lab.L : c == 1 ? p.lab.a : p.lab.b) = static_cast<float>(smoothed);
            }
            if (!spectral)
                Lab2XYZ(&p.lab, &p.xyz);
            p.flags |= kPatchWedgeSmoothed;
            // Repeats of this step take its smoothed spectrum or Lab, so equal device values keep
            // equal colours.
            for (int d : duplicates) {
                G_COLOR& dup = set->patches[d];
                if (dup.channels[k] == x1) {
                    if (spectral) {
                        for (int c = 0; c < samples; ++c)
                            dup.spectrum.values[c] = p.spectrum.values[c];
                    } else {
                        dup.lab = p.lab;
                        Lab2XYZ(&dup.lab, &dup.xyz);
                    }
                }
                dup.flags |= kPatchWedgeSmoothed;
            }
        }
    }
    if (spectral)
        RefreshFromSpectra(set, illuminant);
    return kStatusOk;
}
