// XYZ of spectral pixels under D50 and the 2° observer: 16-band (400..700 nm at 20 nm, refined
// through the tone curve) and 31-band (400..700 nm at 10 nm) spectra, one million per run, in
// spectra per second. Baselines in the same run: the same 16-band work with the refinement
// read from a full 65536-entry tone curve (the form the fast refinement replaces), and the
// weighting alone of 5 nm spectra that need no refinement.

#include "colour/maths/curves/Curves.h"
#include "colour/maths/spectral/SpectralRefinement.h"
#include "colour/maths/spectral/SpectralWeighting.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kPool = 1024;
constexpr long kMillion = 1000000;

std::vector<SPECTRUM> pool(int step)
{
    std::vector<SPECTRUM> out(kPool);
    for (int i = 0; i < kPool; ++i) {
        SPECTRUM& s = out[static_cast<std::size_t>(i)];
        s.start = 400;
        s.end = 700;
        s.step = step;
        const int n = 300 / step + 1;
        for (int k = 0; k < n; ++k)
            s.values[k] = 50.0 + 45.0 * std::sin(0.37 * k + 0.011 * i) * std::cos(0.05 * i);
    }
    return out;
}

void runMillion(benchmark::State& state, int step)
{
    const std::vector<SPECTRUM> spectra = pool(step);
    XYZCol xyz{};
    for (auto _ : state) {
        for (long i = 0; i < kMillion; ++i) {
            Spectral2XYZ(&spectra[static_cast<std::size_t>(i % kPool)], &xyz);
            benchmark::DoNotOptimize(xyz);
        }
    }
    state.SetItemsProcessed(state.iterations() * kMillion);
}

void XYZ_16band_20nm(benchmark::State& state)
{
    runMillion(state, 20);
}

void XYZ_31band_10nm(benchmark::State& state)
{
    runMillion(state, 10);
}

void Baseline_weighting_only_61band_5nm(benchmark::State& state)
{
    runMillion(state, 5);
}

// The 16-band work with the 20 nm -> 10 nm refinement read from a full tone curve.
void Baseline_16band_full_tone_curve(benchmark::State& state)
{
    const std::vector<SPECTRUM> spectra = pool(20);
    XYZCol xyz{};
    long done = 0;
    for (auto _ : state) {
        SPECTRUM s = spectra[static_cast<std::size_t>(done % kPool)];
        const int n = (s.end - s.start) / s.step + 1;
        short err = 0;
        Curves curve(65536, &err);
        curve.ctrlCount = static_cast<short>(n);
        for (int k = 0; k < n; ++k) {
            curve.ctrlX[k] = static_cast<float>(100.0 * k / (n - 1));
            curve.ctrlY[k] = static_cast<float>(s.values[k] / 2);
        }
        curve.mCompute();
        SPECTRUM refined{};
        refined.start = s.start;
        refined.end = s.end;
        refined.step = 10;
        for (int k = 0; k < n; ++k) {
            refined.values[2 * k] = s.values[k];
            if (k + 1 < n) {
                const long a = long(k) * 65535 / (n - 1), b = long(k + 1) * 65535 / (n - 1);
                refined.values[2 * k + 1] = curve.table16[(a + b) / 2] / 655.35 * 2;
            }
        }
        Spectral2XYZ(&refined, &xyz);
        benchmark::DoNotOptimize(xyz);
        ++done;
    }
    state.SetItemsProcessed(done);
}

} // namespace

BENCHMARK(XYZ_16band_20nm)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(XYZ_31band_10nm)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Baseline_weighting_only_61band_5nm)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Baseline_16band_full_tone_curve)->Unit(benchmark::kMillisecond)->Iterations(200);

BENCHMARK_MAIN();
