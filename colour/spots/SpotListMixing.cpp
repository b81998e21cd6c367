/*
 * Prepares a spot list for mixing and mixes image pixels through it. Preparation binds each image
 * channel to the spot of the same name and computes that spot's tint model, first putting it on a
 * flat reference paper in relative mode. The channel tables, process offset and transforms built
 * then are shared state that mixing only reads. Lab mixing lays the spot channels over each other;
 * when process channels lead the pixel, it multiplies the process colour's XYZ by the spots' XYZ
 * relative to the paper. RGB mixing runs Lab mixing and then passes each result through the target
 * transform.
 */
#include "colour/spots/SpotList.h"

#include "colour/maths/conversions/LabConversions.h"
#include "colour/maths/records/MeasurementStatus.h"
#include "colour/spots/LabWords.h"
#include "colour/spots/MixSpots.h"
#include "colour/spots/SpSpotProcess.h"
#include "colour/spots/SpectrumLab.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace {

// The reference paper spans 300 to 800 in steps of 5: (800 - 300) / 5 + 1 = 101 samples, each set
// to 100.
constexpr int kReferenceStart = 300;
constexpr int kReferenceEnd = 800;
constexpr int kReferenceStep = 5;

// Two models share a grid when their paper spectra start at the same point with the same step and
// have the same number of usable samples.
bool sameGrid(const SpSpotProcess& a, const SpSpotProcess& b)
{
    return a.paperSpectrum.start == b.paperSpectrum.start && a.paperSpectrum.step == b.paperSpectrum.step &&
           a.mUsableWaves() == b.mUsableWaves();
}

} // namespace

short SpotList::mMixSpotsRelativeRI(bool rel)
{
    relative = rel;
    if (rel) {
        SPECTRUM& s = referencePatch.spectrum;
        s = SPECTRUM{};
        s.start = kReferenceStart;
        s.end = kReferenceEnd;
        s.step = kReferenceStep;
        std::fill(s.values, s.values + (kReferenceEnd - kReferenceStart) / kReferenceStep + 1, 100.0);
    }
    return kStatusOk;
}

// *complete turns true only when the loop runs out: every name was found and every model computed
// on channel 0's grid, or 64 channels were reached. The loop stops at a name not found (0), at a
// failed model (its status) or at a different grid (kStatusWrongSpace); in the last two cases that
// channel is left not ready.
short SpotList::mPrepare(const char* const* spotNames, short count, bool announce, bool* complete)
{
    *complete = false;
    for (int i = 0; i < count; ++i) {
        // The table serves 64 channels; names beyond them are not used.
        if (i >= kSpotChannels)
            break;
        const char* name = spotNames ? spotNames[i] : nullptr;
        const short k = mGetSpot_Index(name);
        if (announce)
            std::fprintf(stderr, "Spot %d = %s\n", i, name ? name : "");
        if (k < 0)
            return kStatusOk;
        SpSpotProcess* model = spots[static_cast<std::size_t>(k)].get();
        const std::size_t entry = static_cast<std::size_t>(i);
        channels[entry] = model;
        channelReady[entry] = false;
        // In relative mode the model's paper is replaced by the reference patch before its
        // parameters are computed.
        if (relative)
            model->mSetPaper(&referencePatch, true);
        model->computed = false;
        const short status = model->mComputeParams();
        if (status != kStatusOk)
            return status;
        model->computed = true;
        // Spots are laid over each other sample by sample, so they must share one grid.
        if (i > 0 && channelReady[0] && !sameGrid(*channels[0], *model))
            return kStatusWrongSpace;
        channelReady[entry] = true;
    }
    *complete = true;
    return kStatusOk;
}

short SpotList::mMixSpotsInit(const char* const* spotNames, short count)
{
    bool complete = false;
    return mPrepare(spotNames, count, false, &complete);
}

// Clearing the process transform and offset makes every channel a spot channel. rgbReady is set
// only when preparation completed; otherwise it keeps its value.
short SpotList::mMixSpotsInit(const char* const* spotNames, short count, const char* targetProfile)
{
    processOffset = 0;
    transforms.clearProcess();
    bool complete = false;
    const short status = mPrepare(spotNames, count, true, &complete);
    if (status != kStatusOk || !complete)
        return status;
    rgbReady = transforms.setTarget(targetProfile);
    return kStatusOk;
}

short SpotList::mMixSpotsInit(const char* const* spotNames, short count, const char* processProfile, short intent,
                              const char* targetProfile, const char*)
{
    // The process channels come first in every pixel; without a usable process profile their
    // number is unknown, so nothing is prepared.
    processOffset = 0;
    if (!transforms.setProcess(processProfile, intent))
        return kStatusFileError;
    // With a four-channel profile, tints 0..3 of a pixel are process values and tint 4 is spot
    // channel 0.
    processOffset = transforms.processChannels();
    bool complete = false;
    const short status = mPrepare(spotNames, count, true, &complete);
    if (status != kStatusOk || !complete)
        return status;
    rgbReady = transforms.setTarget(targetProfile);
    return kStatusOk;
}

short SpotList::mMixLab(short channelCount, const float* tints, std::vector<LABCol>& out) const
{
    if (!channels[0] || !channelReady[0])
        return -1;
    const int n = static_cast<int>(out.size());
    const int all = std::max<int>(0, channelCount);
    if (all > 0 && !tints)
        return -1;
    // Without a process transform every channel is a spot channel.
    const int process = transforms.hasProcess() ? std::min(processOffset, all) : 0;
    const int spotChannels = all - process;

    // Models by spot channel; entries never prepared, or whose model failed, take no part.
    std::vector<SpSpotProcess*> models(static_cast<std::size_t>(std::max(spotChannels, 1)), nullptr);
    for (int j = 0; j < spotChannels && j < kSpotChannels; ++j)
        models[static_cast<std::size_t>(j)] = channelReady[static_cast<std::size_t>(j)] ? channels[static_cast<std::size_t>(j)] : nullptr;
    models[0] = channels[0];

    if (process == 0) {
        MixSpots(models.data(), tints, out, static_cast<short>(spotChannels), n);
        return kStatusOk;
    }

    // Process channels: the spots are mixed on the paper as usual, then act as a filter over
    // the process colour, by the ratio of their XYZ to the paper's.
    std::vector<float> spotTints(static_cast<std::size_t>(n) * static_cast<std::size_t>(spotChannels));
    std::vector<float> device(static_cast<std::size_t>(n) * static_cast<std::size_t>(process));
    std::vector<double> processLab(static_cast<std::size_t>(n) * 3);
    for (int p = 0; p < n; ++p) {
        const float* t = tints + static_cast<std::size_t>(p) * all;
        for (int c = 0; c < process; ++c) {
            // For example, 40 gives 0.4, 150 is pinned to 1, and a negative tint or NaN gives 0.
            const float v = t[c] / 100.0f;
            device[static_cast<std::size_t>(p) * process + c] = v > 0.0f ? std::min(v, 1.0f) : 0.0f;
        }
        std::copy(t + process, t + all, spotTints.begin() + static_cast<std::ptrdiff_t>(p) * spotChannels);
    }
    MixSpots(models.data(), spotTints.data(), out, static_cast<short>(spotChannels), n);
    transforms.processToLab(device.data(), processLab.data(), n);

    const LABCol paperLab = SpectrumLab(channels[0]->paperSpectrum).lab(channels[0]->paperSpectrum);
    XYZCol paper;
    Lab2XYZ(&paperLab, &paper);
    for (int p = 0; p < n; ++p) {
        XYZCol spotsXyz, processXyz;
        Lab2XYZ(&out[static_cast<std::size_t>(p)], &spotsXyz);
        const LABCol c{static_cast<float>(processLab[3 * p]), static_cast<float>(processLab[3 * p + 1]),
                       static_cast<float>(processLab[3 * p + 2])};
        Lab2XYZ(&c, &processXyz);
        // For example, paper Y 0.9 and spots Y 0.45 give a factor of 0.5, so a process Y of 0.6
        // becomes 0.3. A paper component of 0 or below leaves that process component as it is.
        XYZCol mixed{processXyz.X * (paper.X > 0.0f ? spotsXyz.X / paper.X : 1.0f),
                     processXyz.Y * (paper.Y > 0.0f ? spotsXyz.Y / paper.Y : 1.0f),
                     processXyz.Z * (paper.Z > 0.0f ? spotsXyz.Z / paper.Z : 1.0f)};
        XYZ2Lab(&mixed, &out[static_cast<std::size_t>(p)]);
    }
    return kStatusOk;
}

short SpotList::mMixSpots(short channelCount, const float* tints, short, std::vector<LABCol>& out) const
{
    return mMixLab(channelCount, tints, out);
}

// Every buffer is sized before mixing, so an allocation failure returns kStatusOutOfMemory with
// out unchanged. The transform writes four 16-bit words for each pixel.
short SpotList::mMixSpots(short channelCount, const float* tints, short, std::vector<RGBCol>& out) const
{
    if (!channels[0] || !channelReady[0] || !rgbReady || !transforms.hasTarget())
        return -1;
    const std::size_t n = out.size();
    std::vector<std::uint16_t> labWords, rgbWords;
    std::vector<LABCol> lab;
    std::vector<double> labValues;
    try {
        labWords.resize(n * 4);
        rgbWords.resize(n * 4);
        lab.assign(n, LABCol{0.0f, 0.0f, 0.0f});
        labValues.resize(n * 3);
    } catch (const std::bad_alloc&) {
        return kStatusOutOfMemory;
    }
    const short status = mMixLab(channelCount, tints, lab);
    if (status != kStatusOk)
        return status;
    // Each Lab is passed through the four-word Lab encoding and back, so the transform sees only
    // what that encoding can hold.
    for (std::size_t p = 0; p < n; ++p) {
        encodeLabWords(lab[p], &labWords[4 * p]);
        const LABCol back = decodeLabWords(&labWords[4 * p]);
        labValues[3 * p] = back.L;
        labValues[3 * p + 1] = back.a;
        labValues[3 * p + 2] = back.b;
    }
    transforms.labToRgb(labValues.data(), rgbWords.data(), static_cast<int>(n));
    for (std::size_t p = 0; p < n; ++p)
        out[p] = {rgbWords[4 * p] / 257.0f, rgbWords[4 * p + 1] / 257.0f, rgbWords[4 * p + 2] / 257.0f};
    return kStatusOk;
}
