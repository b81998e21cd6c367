#pragma once

#include "colour/maths/records/GColor.h"
#include "colour/spots/SpotListIF.h"
#include "colour/spots/SpotTransforms.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class CollectData;
class SpSpotProcess;

constexpr int kSpotNameSize = 32;
constexpr int kSpotChannels = 64;

// A spot list read from measurement files. Consecutive patches with a tint label ("PAPER_",
// "GREY_" or "BLACK_" and a percentage in their control text) and one name form one spot, whose
// patches become its tint model.
//
// A list has no lock: it is built, prepared for mixing and given its opacities in one thread;
// afterwards several threads may mix through it at once, which only reads it.
class SpotList : public SpotListIF
{
public:
    SpotList(const std::string& path, short* error);
    SpotList(const std::string& path, const std::string& path2, short* error);
    ~SpotList() override;
    SpotList(const SpotList&) = delete;
    SpotList& operator=(const SpotList&) = delete;

    int mGetSpotCount() const override;
    SpSpotProcessIF* mGetSpotProcess(int i) override;
    const char* mGetSpotName(int i) const override;
    short mGetSpot_Index(const char* name) const override;
    short mDeleteSpot(int i) override;
    short mMixSpotsRelativeRI(bool relative) override;
    short mMixSpotsInit(const char* const* names, short count, const char* targetProfile) override;
    short mMixSpotsInit(const char* const* names, short count, const char* processProfile, short intent,
                        const char* targetProfile, const char* spectralProfile) override;
    short mMixSpotsInit(const char* const* names, short count) override;
    short mMixSpots(short channels, const float* tints, short unused, std::vector<LABCol>& out) const override;
    short mMixSpots(short channels, const float* tints, short unused, std::vector<RGBCol>& out) const override;
    short mExportMixParams(const char* spotName, const char* path) override;
    short mExportAllMixParams(const char* path) override;
    short mExportMeasured(const char* spotName, const char* path) override;
    short mExportAllMeasured(const char* path) override;

    // The model of spot i, or null.
    SpSpotProcess* mSpot(int i) const;

    std::string path;

private:
    short mInit(const std::string& first, const std::string* second);
    short mGroupSpots();
    short mPrepare(const char* const* names, short count, bool announce, bool* complete);
    short mMixLab(short channels, const float* tints, std::vector<LABCol>& out) const;
    void mDispose();

    std::unique_ptr<CollectData> patches;
    std::vector<std::unique_ptr<SpSpotProcess>> spots;
    std::vector<std::array<char, kSpotNameSize>> names;
    // Which model mixes which image channel; a model's entry is cleared when its spot goes.
    std::array<SpSpotProcess*, kSpotChannels> channels{};
    std::array<bool, kSpotChannels> channelReady{};
    G_COLOR referencePatch{};
    bool relative = false;
    bool rgbReady = false;
    int processOffset = 0;
    SpotTransforms transforms;
};
