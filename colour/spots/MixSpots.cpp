#include "colour/spots/MixSpots.h"

#include "colour/maths/curves/Curves.h"
#include "colour/spots/SpSpotProcess.h"
#include "colour/spots/SpectrumLab.h"
#include "colour/spots/SpotTint.h"

#include <algorithm>
#include <cmath>

namespace {

// One spot of one pixel: its model and the table entry its tint reads.
struct Layer
{
    const SpSpotProcess* model;
    int index;
    int waves;
};

} // namespace

short MixSpots(SpSpotProcess* const* models, const float* tints, std::vector<LABCol>& out, short count, int pixels)
{
    if (!models || !models[0])
        return -1;
    const SpSpotProcess& base = *models[0];
    const int n = base.mUsableWaves();
    const SPECTRUM& paper = base.paperSpectrum;
    const SPECTRUM& grey = base.greyBackground;

    double c[kSpectrumSamples];
    for (int w = 0; w < n; ++w)
        c[w] = 1.0 / std::log(paper.values[w] / grey.values[w]);

    if (pixels <= 0)
        return 0;
    const int total = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(pixels), out.size()));
    const int spots = std::max<int>(0, count);
    if (spots > 0 && !tints)
        return -1;
    const SpectrumLab toLab(paper);

    std::vector<Layer> layers;
    layers.reserve(static_cast<std::size_t>(spots));
    SPECTRUM result = paper;
    for (int p = 0; p < total; ++p) {
        layers.clear();
        const float* t = tints + static_cast<std::size_t>(p) * static_cast<std::size_t>(spots);
        for (int j = 0; j < spots; ++j) {
            const float v = t[j];
            if (!(v > 0.0f) || !models[j])
                continue;
            layers.push_back({models[j], tintTableIndex(std::min(v, 100.0f)), models[j]->mUsableWaves()});
        }

        std::copy(paper.values, paper.values + n, result.values);
        for (int w = 0; w < n; ++w) {
            const double pp = paper.values[w];
            double r = result.values[w];
            for (const Layer& layer : layers) {
                if (w >= layer.waves)
                    continue;
                const Curves* pc = layer.model->paperCurves[w];
                const Curves* gc = layer.model->greyCurves[w];
                const Curves* kc = layer.model->blackCurves[w];
                if (!pc || !gc || !kc)
                    continue;
                const float P = pc->tableF[layer.index] / 255.0f;
                const float G = gc->tableF[layer.index] / 255.0f;
                const float K = kc->tableF[layer.index] / 255.0f;
                const float K0 = kc->tableF[0] / 255.0f;
                const float b = std::max(0.0f, K - K0);
                const float q = (P - b) / (G - b);
                float e = static_cast<float>(static_cast<double>(std::log(q)) * c[w]);
                if (!(e > 0.0f)) // not a number too: the layer then lies flat
                    e = 0.0f;
                const double quotient = (P - b) / std::pow(pp / 100.0, static_cast<double>(e));
                const float inner = std::max(-1.0f, static_cast<float>(1.0 - quotient));
                const double T = 1.0 - inner;
                double layered = b + T * std::pow(r / 100.0, static_cast<double>(e));
                // Where the model is degenerate (no contrast between paper and grey, or nothing
                // left to transmit) the layer gives its own tint on paper.
                if (!std::isfinite(layered))
                    layered = P;
                r = 100.0 * std::max(0.0, layered);
            }
            result.values[w] = r;
        }
        out[static_cast<std::size_t>(p)] = toLab.lab(result);
    }
    return 0;
}
