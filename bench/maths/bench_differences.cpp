// Colour differences and Robertson's colour temperature over arrays of colours, each beside the
// same work done by Little CMS (cmsCIE2000DeltaE, cmsCIE94DeltaE, cmsCMCdeltaE,
// cmsTempFromWhitePoint).

#include "colour/maths/conversions/ColourDifferences.h"
#include "colour/maths/conversions/ColourTemperature.h"

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <random>
#include <vector>

namespace {

// Each benchmark iteration walks all 65536 pairs, and report() is given this same count, so the
// per-pair figures divide by it.
constexpr std::size_t kPairs = 1 << 16;

// Holds the same colours twice, as LABCol for the program's functions and as cmsCIELab for Little
// CMS. Index i names the same pair in all four vectors, so both sides of each comparison get the
// same inputs.
struct Pairs
{
    std::vector<LABCol> a, b;
    std::vector<cmsCIELab> la, lb;
};

const Pairs& pairs()
{
    // Built once, on the first call. The fixed seed 7 gives every run and every benchmark the same
    // colours.
    static const Pairs data = [] {
        Pairs p;
        std::mt19937 rng(7);
        // L spans 0..100 and a, b span −100..100. The second colour of a pair lies within ±3 of
        // the first on each axis, so the differences stay small.
        std::uniform_real_distribution<float> L(0.0f, 100.0f), ab(-100.0f, 100.0f), near(-3.0f, 3.0f);
        for (std::size_t i = 0; i < kPairs; ++i) {
            const LABCol x{L(rng), ab(rng), ab(rng)};
            const LABCol y{x.L + near(rng), x.a + near(rng), x.b + near(rng)};
            p.a.push_back(x);
            p.b.push_back(y);
            // cmsCIELab holds doubles, so the float values widen without change and Little CMS
            // sees the same numbers.
            p.la.push_back(cmsCIELab{x.L, x.a, x.b});
            p.lb.push_back(cmsCIELab{y.L, y.a, y.b});
        }
        return p;
    }();
    return data;
}

void report(benchmark::State& state, std::size_t n)
{
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
    state.counters["ns/pair"] = benchmark::Counter(static_cast<double>(n) * state.iterations(),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The results are summed and the sum is passed to DoNotOptimize, so the compiler cannot drop the
// calls as unused.
template <typename F> void runOurs(benchmark::State& state, F f)
{
    const Pairs& p = pairs();
    for (auto _ : state) {
        float sum = 0;
        for (std::size_t i = 0; i < kPairs; ++i)
            sum += f(p.a[i], p.b[i]);
        benchmark::DoNotOptimize(sum);
    }
    report(state, kPairs);
}

// Passes pointers into the stored vectors, because the Little CMS delta-E functions take const
// cmsCIELab*.
template <typename F> void runLittleCms(benchmark::State& state, F f)
{
    const Pairs& p = pairs();
    for (auto _ : state) {
        double sum = 0;
        for (std::size_t i = 0; i < kPairs; ++i)
            sum += f(&p.la[i], &p.lb[i]);
        benchmark::DoNotOptimize(sum);
    }
    report(state, kPairs);
}

void BM_DeltaE2000(benchmark::State& state)
{
    runOurs(state, [](LABCol a, LABCol b) { return DeltaE2000(a, b, nullptr, false); });
}
void BM_LittleCms_cmsCIE2000DeltaE(benchmark::State& state)
{
    // The three 1s are Little CMS's Kl, Kc and Kh weights for CIEDE2000.
    runLittleCms(state, [](const cmsCIELab* a, const cmsCIELab* b) { return cmsCIE2000DeltaE(a, b, 1, 1, 1); });
}
void BM_DeltaE96(benchmark::State& state)
{
    runOurs(state, [](LABCol a, LABCol b) { return DeltaE96(a, b); });
}
void BM_LittleCms_cmsCIE94DeltaE(benchmark::State& state)
{
    runLittleCms(state, [](const cmsCIELab* a, const cmsCIELab* b) { return cmsCIE94DeltaE(a, b); });
}
void BM_DeltaE_CMC(benchmark::State& state)
{
    runOurs(state, [](LABCol a, LABCol b) { return DeltaE_CMC(a, b); });
}
void BM_LittleCms_cmsCMCdeltaE(benchmark::State& state)
{
    // The l = 2, c = 1 arguments make this the CMC(2:1) difference.
    runLittleCms(state, [](const cmsCIELab* a, const cmsCIELab* b) { return cmsCMCdeltaE(a, b, 2, 1); });
}

// Chromaticities between 3000 K and 20000 K, a little off the locus.
struct Whites
{
    // The same whites in two forms, matched by index: XYZ for the program and xyY for Little CMS.
    std::vector<XYZCol> xyz;
    std::vector<cmsCIExyY> xyY;
};

const Whites& whites()
{
    static const Whites data = [] {
        Whites w;
        std::mt19937 rng(11);
        // The temperature is drawn from 4000..20000 K, and dy moves y up to ±0.005 off the locus.
        std::uniform_real_distribution<double> K(4000, 20000), dy(-0.005, 0.005);
        for (std::size_t i = 0; i < kPairs; ++i) {
            cmsCIExyY p;
            cmsWhitePointFromTemp(&p, K(rng));
            p.y += dy(rng);
            w.xyY.push_back(p);
            // The chromaticity becomes XYZ at Y = 100 through X = 100x/y and Z = 100(1−x−y)/y. For
            // example, x = 0.3127 and y = 0.3290 give X ≈ 95.05 and Z ≈ 108.9.
            w.xyz.push_back(XYZCol{float(100 * p.x / p.y), 100.0f, float(100 * (1 - p.x - p.y) / p.y)});
        }
        return w;
    }();
    return data;
}

void BM_RobertsonTemperature(benchmark::State& state)
{
    // PlanckStrahlungsTemperaturRobertson takes a non-const XYZCol*, so it works on this copy
    // rather than on the shared static whites.
    std::vector<XYZCol> in = whites().xyz;
    for (auto _ : state) {
        double sum = 0;
        for (XYZCol& c : in) {
            double K, tint;
            PlanckStrahlungsTemperaturRobertson(K, tint, &c);
            sum += K + tint;
        }
        benchmark::DoNotOptimize(sum);
    }
    report(state, in.size());
}

void BM_LittleCms_cmsTempFromWhitePoint(benchmark::State& state)
{
    const std::vector<cmsCIExyY>& in = whites().xyY;
    for (auto _ : state) {
        double sum = 0;
        for (const cmsCIExyY& p : in) {
            // K is zeroed first, so the sum has a defined value even if the call does not write
            // it. The returned bool is not checked.
            double K = 0;
            cmsTempFromWhitePoint(&K, &p);
            sum += K;
        }
        benchmark::DoNotOptimize(sum);
    }
    report(state, in.size());
}

} // namespace

// Registration sets the report order, with each program function next to its Little CMS
// counterpart.
BENCHMARK(BM_DeltaE2000);
BENCHMARK(BM_LittleCms_cmsCIE2000DeltaE);
BENCHMARK(BM_DeltaE96);
BENCHMARK(BM_LittleCms_cmsCIE94DeltaE);
BENCHMARK(BM_DeltaE_CMC);
BENCHMARK(BM_LittleCms_cmsCMCdeltaE);
BENCHMARK(BM_RobertsonTemperature);
BENCHMARK(BM_LittleCms_cmsTempFromWhitePoint);

BENCHMARK_MAIN();
