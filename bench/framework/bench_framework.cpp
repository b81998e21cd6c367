// Framework colour differences, Lab conversion and tone-curve lookups over large arrays, each
// beside a baseline doing the same work: Little CMS's cmsCIE2000DeltaE and cmsXYZ2Lab, and a
// bare linear interpolation in a plain table for the curves.

#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"
#include "colour/framework/curves/Qv_BezierLut.h"
#include "colour/framework/curves/Qv_Spline1.h"

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <random>
#include <vector>

namespace {

using C = Qv_ColorimetryIF;
constexpr std::size_t kCount = 1 << 20;

const std::vector<C::LabColor>& labs()
{
    static const std::vector<C::LabColor> data = [] {
        std::vector<C::LabColor> v(kCount);
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> L(0, 100), ab(-100, 100);
        for (auto& c : v)
            c = {L(rng), ab(rng), ab(rng)};
        return v;
    }();
    return data;
}

const std::vector<double>& samples()
{
    static const std::vector<double> data = [] {
        std::vector<double> v(kCount);
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> u(0, 1);
        for (double& x : v)
            x = u(rng);
        return v;
    }();
    return data;
}

void report(benchmark::State& state)
{
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kCount);
    state.counters["ns/item"] = benchmark::Counter(static_cast<double>(kCount) * state.iterations(),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_DeltaE2000(benchmark::State& state)
{
    const auto& v = labs();
    double sum = 0;
    for (auto _ : state) {
        for (std::size_t i = 1; i < v.size(); ++i)
            sum += C::deltaE(v[i - 1], v[i], C::dE_CIEDE2000, nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(sum);
    }
    report(state);
}

void BM_DeltaE2000_LittleCms(benchmark::State& state)
{
    const auto& v = labs();
    double sum = 0;
    for (auto _ : state) {
        for (std::size_t i = 1; i < v.size(); ++i) {
            const cmsCIELab a{v[i - 1].L, v[i - 1].a, v[i - 1].b};
            const cmsCIELab b{v[i].L, v[i].a, v[i].b};
            sum += cmsCIE2000DeltaE(&a, &b, 1, 1, 1);
        }
        benchmark::DoNotOptimize(sum);
    }
    report(state);
}

void BM_XyzToLab(benchmark::State& state)
{
    const auto& v = labs();
    const C::xyzColor white{0.96422, 1.0, 0.82521};
    std::vector<C::xyzColor> in(v.size());
    for (std::size_t i = 0; i < v.size(); ++i)
        in[i] = v[i].toxyz(white);
    std::vector<C::LabColor> out(v.size());
    for (auto _ : state) {
        C::xyz2lab(in.data(), out.data(), int(in.size()), white);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    report(state);
}

void BM_XyzToLab_LittleCms(benchmark::State& state)
{
    const auto& v = labs();
    const C::xyzColor white{0.96422, 1.0, 0.82521};
    const cmsCIEXYZ wp{white.x, white.y, white.z};
    std::vector<cmsCIEXYZ> in(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        const C::xyzColor c = v[i].toxyz(white);
        in[i] = {c.x, c.y, c.z};
    }
    std::vector<cmsCIELab> out(v.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < in.size(); ++i)
            cmsXYZ2Lab(&wp, &out[i], &in[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    report(state);
}

const QMap<double, double> kPoints{{0, 0}, {25, 30}, {50, 60}, {75, 85}, {100, 100}};

void BM_BezierLutApply(benchmark::State& state)
{
    Qv_BezierLut lut(kPoints);
    lut.setTableLength(4096);
    const auto& x = samples();
    std::vector<double> out(x.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < x.size(); ++i)
            out[i] = lut.apply(x[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    report(state);
}

void BM_Spline1Apply(benchmark::State& state)
{
    QMap<double, double> unit;
    for (auto it = kPoints.constBegin(); it != kPoints.constEnd(); ++it)
        unit.insert(it.key() / 100, it.value() / 100);
    Qv_Spline1 spline(unit);
    const auto& x = samples();
    std::vector<double> out(x.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < x.size(); ++i)
            out[i] = spline.apply(x[i], 1.0);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    report(state);
}

// Baseline: the same interpolation in a plain table that needs no lazy build.
void BM_PlainTableLookup(benchmark::State& state)
{
    Qv_BezierLut lut(kPoints);
    lut.setTableLength(4096);
    std::vector<double> table(4096);
    for (int i = 0; i < 4096; ++i)
        table[i] = lut.apply(i / 4095.0);
    const auto& x = samples();
    std::vector<double> out(x.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < x.size(); ++i) {
            const double v = x[i] < 0 ? 0 : (x[i] > 1 ? 1 : x[i]);
            const double f = v * 4095;
            const int k = int(f);
            const double u = f - k;
            out[i] = (1 - u) * table[k] + u * table[std::min(k + 1, 4095)];
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    report(state);
}

} // namespace

BENCHMARK(BM_DeltaE2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeltaE2000_LittleCms)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XyzToLab)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XyzToLab_LittleCms)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BezierLutApply)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Spline1Apply)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTableLookup)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
