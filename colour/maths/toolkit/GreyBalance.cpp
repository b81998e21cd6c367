/*
 * Builds grey-balance output sets from patches picked by control tag. ExtractGrayBalData splits
 * the GB patches into groups sized from the first neutral patch, and replaces each group in place
 * by one record blended from the patches nearest the neutral axis in each a*b* quadrant. The
 * single-set ExtractGrayBalScanData groups patches by GB number, while the two-set form keeps
 * every GB patch plus means of the LC and BK patches. ExtractGrayScanData keeps patches whose a*
 * and b* lie within a tolerance. The scan routines end in sortByLightness.
 */
#include "colour/maths/toolkit/GreyBalance.h"

#include "colour/maths/FourCC.h"
#include "colour/maths/conversions/LabConversions.h"
#include "colour/maths/records/CollectData.h"
#include "colour/maths/records/FixedText.h"
#include "colour/maths/records/MeasurementStatus.h"
#include "colour/maths/toolkit/ExtractionRules.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

const std::uint32_t kRGB = fourcc("RGB ");
const std::uint32_t kCMY = fourcc("CMY ");
const std::uint32_t kCMYK = fourcc("CMYK");
const std::uint32_t kLab = fourcc("Lab ");
const std::uint32_t kXYZ = fourcc("XYZ ");

bool usable(const CollectData* set)
{
    return set && (set->count == 0 || set->patches);
}

// The quadrant of a*b*: 0 for a- b-, 1 for a- b+, 2 for a+ b-, 3 for a+ b+.
int quadrant(const LABCol& lab)
{
    // Zero counts as positive, so a* = 0, b* = 0 falls in quadrant 3.
    if (lab.a < 0.0f)
        return lab.b < 0.0f ? 0 : 1;
    return lab.b < 0.0f ? 2 : 3;
}

// Device values of a patch as the scan routines take them: CMY on the RGB scale; RGB with the
// fourth slot absent. False for other device spaces.
bool scanDeviceValues(std::uint32_t space, const G_COLOR& from, float* to)
{
    // The fourth slot is written in every branch, so to needs four floats, though only CMYK takes
    // it on through scanSlots.
    if (space == kCMY) {
        for (int c = 0; c < 3; ++c)
            to[c] = cmyToRgbScale(from.channels[c]);
        to[3] = from.channels[3];
        return true;
    }
    if (space == kCMYK) {
        for (int c = 0; c < 4; ++c)
            to[c] = from.channels[c];
        return true;
    }
    if (space == kRGB) {
        for (int c = 0; c < 3; ++c)
            to[c] = from.channels[c];
        to[3] = -1.0f;
        return true;
    }
    return false;
}

int scanSlots(std::uint32_t space)
{
    return space == kCMYK ? 4 : 3;
}

// A group tag: "GB" and the number, not followed by a further digit (GB10 is no GB1 patch).
bool inGroup(const G_COLOR& p, int group)
{
    const std::string tag = "GB" + std::to_string(group);
    if (!controlBegins(p, tag.c_str()))
        return false;
    const std::size_t n = tag.size();
    // For group 1 the tag is 3 characters. GB1 followed by a non-digit, or filling the whole
    // field, matches; GB12 does not.
    return n >= sizeof p.control || p.control[n] < '0' || p.control[n] > '9';
}

// Sorts out's patches by descending L* (the first of equal ones first); with minGap > 0 a patch
// whose L* lies within minGap of the one before it is removed.
short sortByLightness(CollectData* out, float minGap)
{
    int j = 0;
    while (j < out->count) {
        int best = j;
        LABCol bestLab{};
        short status = out->mLAB_Entry(j, &bestLab);
        if (status != kStatusOk)
            return status;
        for (int k = j + 1; k < out->count; ++k) {
            LABCol lab{};
            status = out->mLAB_Entry(k, &lab);
            if (status != kStatusOk)
                return status;
            if (lab.L > bestLab.L) {
                best = k;
                bestLab = lab;
            }
        }
        if (best != j)
            std::swap(out->patches[best], out->patches[j]);
        // Patches arrive in descending L*, so only the one just placed is compared with its
        // predecessor. When it is deleted, j is not advanced and position j is filled again from
        // the rest. With minGap 2, L* values 90, 89, 85 keep 90 and 85.
        if (minGap > 0.0f && j > 0) {
            LABCol before{};
            out->mLAB_Entry(j - 1, &before);
            if (std::fabs(bestLab.L - before.L) <= minGap) {
                out->mDeleteEntry(j);
                continue;
            }
        }
        ++j;
    }
    return kStatusOk;
}

// Appends patch i of a scan: device values from the reference, colour from the measurement.
short appendScanPatch(const CollectData* ref, CollectData* meas, int i, CollectData* out)
{
    // Device values come from ref, and spectrum and Lab from meas at the same index i, so both
    // sets must list their patches in the same order.
    const std::uint32_t space = ref->deviceSpace;
    int index = 0;
    short status = appendPatch(out, &index);
    if (status != kStatusOk)
        return status;
    float device[4];
    if (!scanDeviceValues(space, ref->patches[i], device))
        return kStatusUnusableData;
    G_COLOR& p = out->patches[index];
    for (int c = 0; c < scanSlots(space); ++c)
        p.channels[c] = device[c];
    if (meas->hasSpectra)
        p.spectrum = meas->patches[i].spectrum;
    LABCol lab{};
    status = meas->mLAB_Entry(i, &lab);
    if (status != kStatusOk)
        return status;
    completePatch(out, index, ref->patches[i], lab);
    return kStatusOk;
}

struct GroupPatch
{
    float device[4];
    LABCol lab;
};

} // namespace

short ExtractGrayBalData(CollectData* ref, CollectData* meas, CollectData** outPtr)
{
    if (!usable(ref) || !usable(meas) || !outPtr || !usable(*outPtr))
        return kStatusUnusableData;
    CollectData* out = *outPtr;
    prepareOutput(ref, out);
    const int slots = deviceSlots(ref->deviceSpace);
    for (int i = 0; i < ref->count; ++i) {
        if (!controlBegins(ref->patches[i], "GB"))
            continue;
        const short status = appendMeasuredPatch(ref, meas, i, slots, out);
        if (status != kStatusOk)
            return status;
    }
    // firstNeutral is the index of the first patch with equal channels 0..2, or 0 if there is
    // none, and the group size is half² + 1. With the first neutral at 8, half is 4 and each group
    // holds 17 patches. Patches past the last full group are ignored; a size of 1 leaves every
    // quadrant but one empty, so no records remain.
    const int n = out->count;
    int firstNeutral = 0;
    for (int i = 0; i < n; ++i) {
        const float* c = out->patches[i].channels;
        if (c[0] == c[1] && c[1] == c[2]) {
            firstNeutral = i;
            break;
        }
    }
    const int half = firstNeutral / 2;
    const long long groupSize = static_cast<long long>(half) * half + 1;
    const int groups = static_cast<int>(n / groupSize);
    int records = 0;
    for (int k = 0; k < groups; ++k) {
        const G_COLOR* group = out->patches + k * groupSize;
        int winner[4] = {-1, -1, -1, -1};
        float best[4] = {9999999.0f, 9999999.0f, 9999999.0f, 9999999.0f};
        for (int i = 0; i < groupSize; ++i) {
            const LABCol& lab = group[i].lab;
            const float r = lab.a * lab.a + lab.b * lab.b;
            const int q = quadrant(lab);
            // In each quadrant the patch closest to the neutral axis in a*b* wins. A patch whose
            // squared chroma is 9999999 or more can never win.
            if (r < best[q]) {
                best[q] = r;
                winner[q] = i;
            }
        }
        if (winner[0] < 0 || winner[1] < 0 || winner[2] < 0 || winner[3] < 0)
            continue; // no patch on one side of the neutral axis: nothing to interpolate
        // The reference lightness is that of the a+ b- winner. Its own distance is therefore its
        // squared chroma alone, while the others add their squared L* difference from it.
        const float lightness = group[winner[2]].lab.L;
        double distance[4];
        for (int q = 0; q < 4; ++q) {
            const LABCol& lab = group[winner[q]].lab;
            const double dl = q == 2 ? 0.0 : static_cast<double>(lab.L) - lightness;
            distance[q] = dl * dl + static_cast<double>(lab.a) * lab.a + static_cast<double>(lab.b) * lab.b;
        }
        double weight[4];
        bool exact = false;
        for (int q = 0; q < 4 && !exact; ++q) {
            if (distance[q] == 0.0) {
                // A winner on the neutral axis at the reference lightness is the answer itself.
                for (int r = 0; r < 4; ++r)
                    weight[r] = r == q ? 1.0 : 0.0;
                exact = true;
            }
        }
        if (!exact) {
            // Weights are inversely proportional to the distances; m cancels in the normalisation.
            // Distances 1, 2, 4, 4 give 1, 0.5, 0.25, 0.25, normalised to 0.5, 0.25, 0.125, 0.125.
            double m = 10000.0;
            for (double d : distance)
                m = d < m ? d : m;
            double sum = 0.0;
            for (int q = 0; q < 4; ++q)
                sum += weight[q] = m / distance[q];
            for (double& w : weight)
                w /= sum;
        }
        float device[3];
        for (int c = 0; c < 3; ++c) {
            double v = 0.0;
            for (int q = 0; q < 4; ++q)
                v += weight[q] * group[winner[q]].channels[c];
            device[c] = std::isnan(v) || v > 65535.0 ? 65535.0f : v < 0.0 ? 0.0f : static_cast<float>(v);
        }
        // Records overwrite the front of out in place. records never exceeds k, and group k starts
        // at k x groupSize, so no unread group is overwritten, and this group's values were copied
        // out beforehand.
        G_COLOR& record = out->patches[records];
        std::memset(&record, 0, sizeof record);
        // Unused channels are marked -1. The record gets the reference lightness with a* = b* = 0.
        for (float& c : record.channels)
            c = -1.0f;
        for (int c = 0; c < 3; ++c)
            record.channels[c] = device[c];
        LABCol lab{lightness, 0.0f, 0.0f};
        out->mPut_LAB_Entry(records, &lab);
        record.id = records;
        ++records;
    }
    out->count = records;
    return kStatusOk;
}

short ExtractGrayBalScanData(CollectData* ref, CollectData* meas, CollectData** outPtr, bool withControls)
{
    if (!usable(ref) || !usable(meas) || !outPtr || !usable(*outPtr))
        return kStatusUnusableData;
    // Patches are matched by index, so meas must hold at least as many as ref.
    if (meas->count < ref->count)
        return kStatusBadIndex;
    CollectData* out = *outPtr;
    prepareOutput(ref, out);

    struct Mean
    {
        double device[3] = {0, 0, 0};
        double lab[3] = {0, 0, 0};
        int n = 0;
    } means[2];
    const char* const meanTags[2] = {"LC", "BK"};
    if (withControls) {
        for (int i = 0; i < ref->count; ++i) {
            for (int g = 0; g < 2; ++g) {
                if (!controlBegins(ref->patches[i], meanTags[g]))
                    continue;
                Mean& m = means[g];
                for (int c = 0; c < 3; ++c)
                    m.device[c] += ref->patches[i].channels[c];
                // The means read the Lab field stored in meas directly, not through mLAB_Entry.
                const LABCol& lab = meas->patches[i].lab;
                m.lab[0] += lab.L;
                m.lab[1] += lab.a;
                m.lab[2] += lab.b;
                ++m.n;
            }
        }
    }
    for (int i = 0; i < ref->count; ++i) {
        if (!controlBegins(ref->patches[i], "GB"))
            continue;
        const short status = appendScanPatch(ref, meas, i, out);
        if (status != kStatusOk)
            return status;
    }
    // Means are appended LC first, then BK, each only if at least one tagged patch was found.
    // Their Lab is written straight into the record instead of through mPut_LAB_Entry.
    for (int g = 0; g < 2; ++g) {
        const Mean& m = means[g];
        if (m.n == 0)
            continue;
        int index = 0;
        const short status = appendPatch(out, &index);
        if (status != kStatusOk)
            return status;
        G_COLOR& p = out->patches[index];
        for (int c = 0; c < 3; ++c)
            p.channels[c] = static_cast<float>(m.device[c] / m.n);
        p.lab = {static_cast<float>(m.lab[0] / m.n), static_cast<float>(m.lab[1] / m.n), static_cast<float>(m.lab[2] / m.n)};
        copyFixedText(p.control, meanTags[g]);
        p.id = index;
    }
    return sortByLightness(out, 0.0f);
}

short ExtractGrayBalScanData(CollectData* set, CollectData** outPtr, bool)
{
    if (!usable(set) || !outPtr || !usable(*outPtr))
        return kStatusUnusableData;
    CollectData* out = *outPtr;
    out->deviceSpace = set->deviceSpace;
    out->channelCount = set->channelCount;
    out->measSpace = kLab;
    out->pcsCount = set->pcsCount;
    const std::uint32_t space = set->deviceSpace;

    auto labOf = [&](const G_COLOR& p, LABCol* lab) -> short {
        // Spectral sets and sets in Lab carry Lab in the record, and XYZ sets are converted. Any
        // other measurement space fails with kStatusNoColorimetry.
        if (set->hasSpectra || set->deviceSpace == kLab || set->measSpace == kLab)
            *lab = p.lab;
        else if (set->measSpace == kXYZ)
            XYZ2Lab(&p.xyz, lab);
        else
            return kStatusNoColorimetry;
        return kStatusOk;
    };
    auto appendRecord = [&](const float* device, LABCol lab) -> short {
        int index = 0;
        const short status = appendPatch(out, &index);
        if (status != kStatusOk)
            return status;
        G_COLOR& p = out->patches[index];
        for (int c = 0; c < scanSlots(space); ++c)
            p.channels[c] = device[c];
        // Channel 3 of an RGB record is set to -1 after the copy, so it stays marked absent.
        if (space == kRGB)
            p.channels[3] = -1.0f;
        p.id = index;
        return out->mPut_LAB_Entry(index, &lab);
    };

    std::vector<std::vector<GroupPatch>> groups;
    try {
        // Groups are collected for GB1, GB2 and so on. Collection stops at the first number with
        // no patch, so a gap in the numbering hides every group after it. Each number costs a pass
        // over all patches.
        for (int u = 1;; ++u) {
            std::vector<GroupPatch> group;
            for (int i = 0; i < set->count; ++i) {
                const G_COLOR& p = set->patches[i];
                if (!inGroup(p, u))
                    continue;
                GroupPatch g{};
                if (!scanDeviceValues(space, p, g.device))
                    return kStatusUnusableData;
                const short status = labOf(p, &g.lab);
                if (status != kStatusOk)
                    return status;
                group.push_back(g);
            }
            if (group.empty())
                break;
            groups.push_back(std::move(group));
        }
    } catch (const std::bad_alloc&) {
        return kStatusOutOfMemory;
    }

    const int slots = scanSlots(space);
    for (const std::vector<GroupPatch>& group : groups) {
        const GroupPatch* neutral = nullptr;
        for (const GroupPatch& g : group) {
            // A patch with a* and b* exactly 0 becomes the group's record unchanged; otherwise the
            // four quadrant winners are blended.
            if (g.lab.a == 0.0f && g.lab.b == 0.0f) {
                neutral = &g;
                break;
            }
        }
        short status = kStatusOk;
        if (neutral) {
            status = appendRecord(neutral->device, neutral->lab);
        } else {
            const GroupPatch* winner[4] = {nullptr, nullptr, nullptr, nullptr};
            // Because each start is 100, a patch with chroma 100 or more never wins its quadrant.
            float chroma[4] = {100.0f, 100.0f, 100.0f, 100.0f};
            for (const GroupPatch& g : group) {
                const float c = std::sqrt(g.lab.a * g.lab.a + g.lab.b * g.lab.b);
                const int q = quadrant(g.lab);
                if (c < chroma[q]) {
                    chroma[q] = c;
                    winner[q] = &g;
                }
            }
            if (!winner[0] || !winner[1] || !winner[2] || !winner[3])
                continue;
            double weight[4];
            double sum = 0.0;
            // Weights are 1000 / chroma, and a chroma of 0 gets weight 0. Chromas 1, 2, 2, 4 give
            // 1000, 500, 500, 250, normalised to 0.444, 0.222, 0.222, 0.111. The blended a* and b*
            // are kept as they are, not set to 0.
            for (int q = 0; q < 4; ++q)
                sum += weight[q] = chroma[q] > 0.0f ? 1000.0 / chroma[q] : 0.0;
            if (!(sum > 0.0))
                continue;
            double lab[3] = {0, 0, 0};
            double device[4] = {0, 0, 0, 0};
            for (int q = 0; q < 4; ++q) {
                const double w = weight[q] / sum;
                lab[0] += w * winner[q]->lab.L;
                lab[1] += w * winner[q]->lab.a;
                lab[2] += w * winner[q]->lab.b;
                for (int c = 0; c < slots; ++c)
                    device[c] += w * winner[q]->device[c];
            }
            float values[4];
            for (int c = 0; c < 4; ++c)
                values[c] = static_cast<float>(device[c]);
            status = appendRecord(values, {static_cast<float>(lab[0]), static_cast<float>(lab[1]), static_cast<float>(lab[2])});
        }
        if (status != kStatusOk)
            return status;
    }
    for (int i = 0; i < set->count; ++i) {
        const G_COLOR& p = set->patches[i];
        if (!controlBegins(p, "MAX"))
            continue;
        float device[4];
        if (!scanDeviceValues(space, p, device))
            return kStatusUnusableData;
        LABCol lab{};
        short status = labOf(p, &lab);
        if (status == kStatusOk)
            status = appendRecord(device, lab);
        if (status != kStatusOk)
            return status;
    }
    // Gap 2 removes each record whose L* lies within 2 of the record kept before it.
    return sortByLightness(out, 2.0f);
}

short ExtractGrayScanData(CollectData* ref, CollectData* meas, CollectData** outPtr, float tolerance)
{
    if (!usable(ref) || !usable(meas) || !outPtr || !usable(*outPtr))
        return kStatusUnusableData;
    CollectData* out = *outPtr;
    prepareOutput(ref, out);
    for (int i = 0; i < ref->count; ++i) {
        // The index is checked per patch, so patches before a missing measurement are already
        // appended when kStatusBadIndex is returned.
        if (i >= meas->count)
            return kStatusBadIndex;
        const LABCol& stored = meas->patches[i].lab;
        // The negated test also drops patches whose stored a* or b* is NaN.
        if (!(std::fabs(stored.a) <= tolerance && std::fabs(stored.b) <= tolerance))
            continue;
        const short status = appendScanPatch(ref, meas, i, out);
        if (status != kStatusOk)
            return status;
    }
    return kStatusOk;
}
