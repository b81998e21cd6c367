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

#include <QByteArray>
#include <QFile>
#include <QString>

namespace spotfixture {

// Writes patches as a CGATS spot-list file: name, control text and reflectances on the first
// patch's grid, numbers in the C locale.
inline bool writeSpotFile(const QString& path, const std::vector<G_COLOR>& patches)
{
    QByteArray text = "Reference File\n\nKEYWORD\tCONTROL\nKEYWORD\tSAMPLE_LOC\nNUMBER_OF_SETS\t" +
                      QByteArray::number(static_cast<int>(patches.size())) + "\n\nBEGIN_DATA_FORMAT\nSAMPLE_LOC\tCONTROL\t";
    const SPECTRUM& grid = patches.empty() ? SPECTRUM{} : patches.front().spectrum;
    const int waves = grid.step > 0 ? (grid.end - grid.start) / grid.step + 1 : 0;
    for (int w = 0; w < waves; ++w)
        text += "R_" + QByteArray::number(grid.start + w * grid.step) + "\t";
    text += "\nEND_DATA_FORMAT\n\nBEGIN_DATA\n";
    for (const G_COLOR& p : patches) {
        text += "\"" + QByteArray(p.name) + "\"\t" + QByteArray(p.control) + "\t";
        for (int w = 0; w < waves; ++w)
            text += QByteArray::number(p.spectrum.values[w], 'f', 4) + "\t";
        text += "\n";
    }
    text += "END_DATA\n";
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

} // namespace spotfixture
