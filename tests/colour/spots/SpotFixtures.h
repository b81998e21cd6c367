#pragma once

#include "colour/maths/records/FixedText.h"
#include "colour/maths/records/GColor.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// Small tint-ramp fixtures: patches on a short 10 nm grid, reflectance given per sample.
namespace spotfixture {

constexpr int kStart = 400;
constexpr int kStep = 10;
constexpr int kWaves = 7; // 400..460 nm

using Reflectance = std::function<double(int sample)>;

inline G_COLOR patch(const char* name, const char* prefix, float tint, const Reflectance& r, int waves = kWaves)
{
    G_COLOR p{};
    copyFixedText(p.name, name);
    char label[32];
    std::snprintf(label, sizeof label, "%s%d", prefix, static_cast<int>(tint));
    copyFixedText(p.control, label);
    p.de2000 = tint;
    p.spectrum.start = kStart;
    p.spectrum.step = kStep;
    p.spectrum.end = kStart + (waves - 1) * kStep;
    for (int w = 0; w < waves && w < kSpectrumSamples; ++w)
        p.spectrum.values[w] = r(w);
    return p;
}

// A ramp of one kind at the given tints: reflectance falls linearly from `paper` to `solid`
// (both per sample) as the tint rises.
inline void addRamp(std::vector<G_COLOR>& out, const char* name, const char* prefix, const std::vector<float>& tints,
                    const Reflectance& paper, const Reflectance& solid)
{
    for (float t : tints)
        out.push_back(patch(name, prefix, t, [&](int w) { return paper(w) + (solid(w) - paper(w)) * t / 100.0; }));
}

inline Reflectance flat(double v)
{
    return [v](int) { return v; };
}

} // namespace spotfixture
