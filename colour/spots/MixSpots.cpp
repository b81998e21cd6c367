#include "colour/spots/MixSpots.h"

#include "colour/maths/curves/Curves.h"
#include "colour/spots/SpSpotProcess.h"
#include "colour/spots/SpectrumLab.h"
#include "colour/spots/SpotTint.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>

namespace {

// What one spot at one tint lays over an underlying reflectance R at one wavelength:
// own + transmission * R^exponent, or its tint on paper where that is not a number. A layer
// without curves at that wavelength has a transmission that is not a number and is left out.
struct Layer
{
    float own;
    float exponent;
    float onPaper;
    double transmission;
};

// One spot of one pixel: its layers, one per wavelength, and how many wavelengths it covers.
struct Active
{
    const Layer* layers;
    int waves;
};

void makeLayers(const SpSpotProcess& model, int index, const double* c, const SPECTRUM& paper, int n, Layer* out)
{
    const int waves = std::min(n, model.mUsableWaves());
    for (int w = 0; w < waves; ++w) {
        Layer& l = out[w];
        const Curves* pc = model.paperCurves[w];
        const Curves* gc = model.greyCurves[w];
        const Curves* kc = model.blackCurves[w];
        if (!pc || !gc || !kc) {
            l.transmission = std::numeric_limits<double>::quiet_NaN();
            continue;
        }
        const float P = pc->tableF[index] / 255.0f;
        const float G = gc->tableF[index] / 255.0f;
        const float K = kc->tableF[index] / 255.0f;
        const float K0 = kc->tableF[0] / 255.0f;
        const float b = std::max(0.0f, K - K0);
        const float q = (P - b) / (G - b);
        float e = static_cast<float>(static_cast<double>(std::log(q)) * c[w]);
        if (!(e > 0.0f)) // not a number too: the layer then lies flat
            e = 0.0f;
        const double quotient = (P - b) / std::pow(paper.values[w] / 100.0, static_cast<double>(e));
        const float inner = std::max(-1.0f, static_cast<float>(1.0 - quotient));
        l.own = b;
        l.exponent = e;
        l.onPaper = P;
        l.transmission = 1.0 - inner;
    }
}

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

    // The layers of a spot depend only on its tint's table entry, so each one a call meets is
    // made once, when first needed.
    const std::size_t slots = static_cast<std::size_t>(spots) * kTintTableSize;
    std::unique_ptr<Layer[]> layers(new (std::nothrow) Layer[std::max<std::size_t>(slots * n, 1)]);
    std::unique_ptr<bool[]> made(new (std::nothrow) bool[std::max<std::size_t>(slots, 1)]());
    std::unique_ptr<Active[]> active(new (std::nothrow) Active[static_cast<std::size_t>(std::max(spots, 1))]);
    if (!layers || !made || !active)
        return -108;

    SPECTRUM result = paper;
    for (int p = 0; p < total; ++p) {
        int used = 0;
        const float* t = tints + static_cast<std::size_t>(p) * static_cast<std::size_t>(spots);
        for (int j = 0; j < spots; ++j) {
            const float v = t[j];
            if (!(v > 0.0f) || !models[j])
                continue;
            const std::size_t slot = static_cast<std::size_t>(j) * kTintTableSize + tintTableIndex(std::min(v, 100.0f));
            Layer* l = &layers[slot * n];
            if (!made[slot]) {
                makeLayers(*models[j], static_cast<int>(slot % kTintTableSize), c, paper, n, l);
                made[slot] = true;
            }
            active[used++] = {l, std::min(n, models[j]->mUsableWaves())};
        }

        for (int w = 0; w < n; ++w) {
            double r = paper.values[w];
            for (int k = 0; k < used; ++k) {
                if (w >= active[k].waves)
                    continue;
                const Layer& l = active[k].layers[w];
                if (std::isnan(l.transmission))
                    continue;
                double layered = l.exponent == 0.0f ? l.own + l.transmission
                                                    : l.own + l.transmission * std::pow(r / 100.0, static_cast<double>(l.exponent));
                // Where the model is degenerate (no contrast between paper and grey, or nothing
                // left to transmit) the layer gives its own tint on paper.
                if (!std::isfinite(layered))
                    layered = l.onPaper;
                r = 100.0 * std::max(0.0, layered);
            }
            result.values[w] = r;
        }
        out[static_cast<std::size_t>(p)] = toLab.lab(result);
    }
    return 0;
}
