// XYZ to CIELAB over a large array of colours, beside Little CMS's cmsXYZ2Lab on the same array.

#include "colour/maths/conversions/LabConversions.h"

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <random>
#include <vector>

namespace {

// 2^20 = 1048576 colours, so one iteration converts over a million.
constexpr std::size_t kColours = 1 << 20;

// Colours spread over and a little beyond the D50 white, with some near black.
const std::vector<XYZCol>& colours()
{
    // Built once, on first use, from seed 42, so every benchmark and run converts the same
    // colours.
    static const std::vector<XYZCol> data = [] {
        std::vector<XYZCol> v(kColours);
        std::mt19937 rng(42);
        // Each component is scaled by the matching D50 white value, and each one exceeds the white
        // with chance 0.2/1.2, one in six.
        std::uniform_real_distribution<float> unit(0.0f, 1.2f);
        for (XYZCol& c : v)
            c = {unit(rng) * kD50X, unit(rng) * kD50Y, unit(rng) * kD50Z};
        // Every 16th colour (65536 in all) is scaled to at most 0.006 of white on each axis. That
        // is below CIELAB's 0.008856 ratio, so these colours take the linear branch of the
        // formula.
        for (std::size_t i = 0; i < v.size(); i += 16)
            v[i] = {v[i].X * 0.005f, v[i].Y * 0.005f, v[i].Z * 0.005f};
        return v;
    }();
    return data;
}

void report(benchmark::State& state)
{
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kColours);
    state.counters["ns/colour"] =
        benchmark::Counter(static_cast<double>(kColours) * state.iterations(),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_XYZ2Lab(benchmark::State& state)
{
    const std::vector<XYZCol>& in = colours();
    std::vector<LABCol> out(in.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < in.size(); ++i)
            XYZ2Lab(&in[i], &out[i]);
        benchmark::DoNotOptimize(out.data());
        // ClobberMemory makes the compiler treat the stores into out as observed, so the loop
        // cannot be removed.
        benchmark::ClobberMemory();
    }
    report(state);
}

void BM_XYZ2LabNoLimit(benchmark::State& state)
{
    const std::vector<XYZCol>& in = colours();
    std::vector<LABCol> out(in.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < in.size(); ++i)
            XYZ2LabNoLimit(&in[i], &out[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    report(state);
}

// Baseline: the same colours, on Little CMS's Y = 1 scale, through cmsXYZ2Lab.
void BM_LittleCms_cmsXYZ2Lab(benchmark::State& state)
{
    const std::vector<XYZCol>& src = colours();
    std::vector<cmsCIEXYZ> in(src.size());
    // The conversion to Little CMS's Y = 1 scale happens before the timed loop, so only cmsXYZ2Lab
    // is measured.
    for (std::size_t i = 0; i < src.size(); ++i)
        in[i] = {src[i].X / 100.0, src[i].Y / 100.0, src[i].Z / 100.0};
    // The white is the same D50 on the same scale as the inputs, so the Lab results match the
    // program's in meaning.
    const cmsCIEXYZ white{kD50X / 100.0, kD50Y / 100.0, kD50Z / 100.0};
    std::vector<cmsCIELab> out(in.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < in.size(); ++i)
            cmsXYZ2Lab(&white, &out[i], &in[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    report(state);
}

} // namespace

// Milliseconds, because each iteration handles a million colours.
BENCHMARK(BM_XYZ2Lab)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XYZ2LabNoLimit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LittleCms_cmsXYZ2Lab)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
