#pragma once

#include "colour/maths/FourCC.h"
#include "colour/maths/conversions/LabConversions.h"
#include "colour/maths/records/CollectData.h"
#include "colour/maths/records/FixedText.h"

#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

// A code from its four characters at run time (tests pass the codes as data).
inline std::uint32_t codeOf(const char* text)
{
    char code[5] = {' ', ' ', ' ', ' ', '\0'};
    for (int k = 0; k < 4 && text[k]; ++k)
        code[k] = text[k];
    return fourcc(code);
}

// Small measurement sets for the profiling toolkit's tests.
struct PatchSpec
{
    std::vector<float> device; // missing slots stay -1
    LABCol lab;
    const char* control;
};

inline std::unique_ptr<CollectData> makeSet(const char* space, std::initializer_list<PatchSpec> patches,
                                            const char* meas = "Lab ")
{
    auto set = std::make_unique<CollectData>();
    set->mAllocate(int(patches.size()));
    set->deviceSpace = codeOf(space);
    set->measSpace = codeOf(meas);
    set->pcsCount = 3;
    set->hasSpectra = false;
    int i = 0;
    for (const PatchSpec& s : patches) {
        G_COLOR& p = set->patches[i];
        std::memset(&p, 0, sizeof p);
        for (float& c : p.channels)
            c = -1.0f;
        for (std::size_t c = 0; c < s.device.size(); ++c)
            p.channels[c] = s.device[c];
        p.lab = s.lab;
        Lab2XYZ(&p.lab, &p.xyz);
        copyFixedText(p.control, s.control ? s.control : "");
        copyFixedText(p.name, "P" + std::to_string(i));
        p.id = i;
        ++i;
        set->channelCount = short(s.device.size());
    }
    return set;
}

// An empty output set.
inline std::unique_ptr<CollectData> emptySet()
{
    auto set = std::make_unique<CollectData>();
    set->measSpace = fourcc("Lab ");
    return set;
}

// One C x M x Y cube (C slowest) per K value; `colour` fills in each patch's colour from its
// device values.
template <typename Colour>
std::unique_ptr<CollectData> cmykCubes(const std::vector<float>& levels, const std::vector<float>& ks,
                                       const char* space, Colour colour)
{
    auto set = makeSet(space, {});
    const int n = int(levels.size());
    set->mAllocate(n * n * n * int(ks.size()));
    set->channelCount = 4;
    int i = 0;
    for (float k : ks)
        for (float c : levels)
            for (float m : levels)
                for (float y : levels) {
                    G_COLOR& p = set->patches[i];
                    std::memset(&p, 0, sizeof p);
                    p.channels[0] = c;
                    p.channels[1] = m;
                    p.channels[2] = y;
                    p.channels[3] = k;
                    colour(p);
                    p.id = i++;
                }
    return set;
}
