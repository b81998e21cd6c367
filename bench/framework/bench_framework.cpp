// Framework colour differences, Lab conversion, colour appearance, colour rendition and
// tone-curve lookups, each beside a baseline doing the same work: Little CMS's cmsCIE2000DeltaE,
// cmsXYZ2Lab and cmsCIECAM02Forward, bare tristimulus sums with Little CMS's appearance model
// for the rendition, and a bare linear interpolation in a plain table for the curves.

#include "colour/framework/appearance/Qv_CIECAM02.h"
#include "colour/framework/appearance/Qv_CIECAM02_alt.h"
#include "colour/framework/appearance/Qv_ColorRendition_TM3015IF.h"
#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"
#include "colour/framework/curves/Qv_BezierLut.h"
#include "colour/framework/curves/Qv_Spline1.h"

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include "colour/framework/spectra/Qv_CIEStandardIF.h"
#include "colour/framework/spectra/Qv_ColorSpectrumIF.h"

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

using C = Qv_ColorimetryIF;
// Every generated dataset has this many entries (2^20 = 1,048,576), and report() scales all
// throughput figures by the same count.
constexpr std::size_t kCount = 1 << 20;

// Built once on first call and shared by every Lab benchmark. The fixed seed 7 gives each run of
// the same build identical colours: L in [0, 100) and a, b in [-100, 100).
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

// Inputs for the curve benchmarks, uniform in [0, 1) with seed 11, so every curve sees the same
// inputs in the same order.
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

// SetItemsProcessed yields items per second. kIsRate divides the count by elapsed time and kInvert
// turns that into time per item. For example, 1,048,576 items in 10 ms gives about 9.5e-9 s per
// item.
void report(benchmark::State& state)
{
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kCount);
    state.counters["ns/item"] = benchmark::Counter(static_cast<double>(kCount) * state.iterations(),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Each pass compares every colour with its predecessor. The sum runs across all iterations, and
// DoNotOptimize keeps the calls from being discarded.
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

// The same neighbour pairs, copied into cmsCIELab inside the timed loop, so that copy is part of
// the baseline's cost. The weights 1, 1, 1 are the CIEDE2000 parametric factors kL, kC, kH.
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

// The XYZ inputs are prepared outside the timed loop by carrying the Lab data back through the
// same white that the timed conversion uses. ClobberMemory makes the writes to out count as
// observed.
void BM_XyzToLab(benchmark::State& state)
{
    const auto& v = labs();
    const C::xyzColor white{0.96422, 1.0, 0.82521};
    std::vector<C::xyzColor> in(v.size());
    for (std::size_t i = 0; i < v.size(); ++i)
        in[i] = v[i].toxyz(white);
    std::vector<C::LabColor> out(v.size());
    for (auto _ : state) {
        // One batched call covers all colours. The int cast fits because kCount is 2^20.
        C::xyz2lab(in.data(), out.data(), int(in.size()), white);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    report(state);
}

// Same inputs and white as BM_XyzToLab, but Little CMS converts one colour per call.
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

// Each component is drawn independently from [1, 90) with seed 13. The values are on the same Y =
// 100 scale as kD65.
const std::vector<cmsCIEXYZ>& xyzs()
{
    static const std::vector<cmsCIEXYZ> data = [] {
        std::vector<cmsCIEXYZ> v(kCount);
        std::mt19937 rng(13);
        std::uniform_real_distribution<double> u(1, 90);
        for (auto& c : v)
            c = {u(rng), u(rng), u(rng)};
        return v;
    }();
    return data;
}

// The white on the Y = 100 scale, shared by both appearance models so their inputs agree.
const cmsCIEXYZ kD65{95.047, 100.0, 108.883};

// Sets an average surround with background Yb 20. D is either a fixed value or D_CALCULATE, which
// lets Little CMS derive it. Each returned handle must be released with cmsCIECAM02Done, as the
// callers do after their loops.
cmsHANDLE littleCmsModel(double La, double D)
{
    cmsViewingConditions vc;
    vc.whitePoint = kD65;
    vc.Yb = 20;
    vc.La = La;
    vc.surround = AVG_SURROUND;
    vc.D_value = D;
    return cmsCIECAM02Init(nullptr, &vc);
}

void BM_CIECAM02Forward(benchmark::State& state)
{
    // Given the same white and adapting luminance 64 as the Little CMS baseline below. Inputs are
    // narrowed to float, and each colour's J, C, h go to out[3i..3i+2].
    Qv_CIECAM02 cam;
    cam.setWhite(kD65.X, kD65.Y, kD65.Z);
    cam.setAdaptingLuminance(64);
    const auto& in = xyzs();
    std::vector<float> out(3 * in.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < in.size(); ++i)
            cam.xyz2jch(float(in[i].X), float(in[i].Y), float(in[i].Z), out[3 * i], out[3 * i + 1], out[3 * i + 2]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    report(state);
}

void BM_CIECAM02Forward_LittleCms(benchmark::State& state)
{
    // D_CALCULATE makes Little CMS compute the degree of adaptation from La and the surround.
    cmsHANDLE cam = littleCmsModel(64, D_CALCULATE);
    const auto& in = xyzs();
    std::vector<cmsJCh> out(in.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < in.size(); ++i)
            cmsCIECAM02Forward(cam, &in[i], &out[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    cmsCIECAM02Done(cam);
    report(state);
}

void BM_CAM02UCS(benchmark::State& state)
{
    // The model is const and receives the white on every call. It writes three doubles per colour
    // at out[3i].
    const Qv_CIECAM02_alt ucs;
    const double white[3] = {kD65.X, kD65.Y, kD65.Z};
    const auto& in = xyzs();
    std::vector<double> out(3 * in.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < in.size(); ++i) {
            const double xyz[3] = {in[i].X, in[i].Y, in[i].Z};
            ucs.XYZ2JabUCS(xyz, white, &out[3 * i]);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    report(state);
}

// The same coordinates from Little CMS's model under the same fixed conditions.
void camUcsLittleCms(cmsHANDLE cam, const cmsCIEXYZ& xyz, double* jab)
{
    cmsJCh jch;
    cmsCIECAM02Forward(cam, &xyz, &jch);
    const double M = jch.C * 0.943874; // FL^0.25 at 100 cd/m2
    // This is the CAM02-UCS compression of colourfulness. For example, M = 50 gives ln(2.14) /
    // 0.0228 ≈ 33.4.
    const double Mp = std::log(1.0 + 0.0228 * M) / 0.0228;
    // The hue angle is converted to radians so a' = M' cos h and b' = M' sin h can be formed
    // below.
    const double h = jch.h * M_PI / 180.0;
    // Lightness compression: J = 50 gives 85 / 1.35 ≈ 63.0.
    jab[0] = 1.7 * jch.J / (1.0 + 0.007 * jch.J);
    jab[1] = Mp * std::cos(h);
    jab[2] = Mp * std::sin(h);
}

void BM_CAM02UCS_LittleCms(benchmark::State& state)
{
    // La 100 and D 1.0 must stay in step with the fixed FL^0.25 factor in camUcsLittleCms. If La
    // changes, that constant must change with it.
    cmsHANDLE cam = littleCmsModel(100, 1.0);
    const auto& in = xyzs();
    std::vector<double> out(3 * in.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < in.size(); ++i)
            camUcsLittleCms(cam, in[i], &out[3 * i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    cmsCIECAM02Done(cam);
    report(state);
}

// One item here is one whole rendition calculation, not one colour, so no per-item time counter is
// set.
void reportRenditions(benchmark::State& state)
{
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_TM3015Rendition(benchmark::State& state)
{
    // The F2 spectrum is the test light. The evaluator is built once, so only colorRendition is
    // timed.
    std::unique_ptr<Qv_ColorSpectrumIF> f2(Qv_CIEStandardIF::createFluorescent(2));
    std::unique_ptr<Qv_ColorRendition_TM3015IF> tm(Qv_ColorRendition_TM3015IF::createTM_30_15(*f2));
    double Rf = 0, Rg = 0;
    for (auto _ : state) {
        tm->colorRendition(&Rf, &Rg, nullptr, nullptr);
        benchmark::DoNotOptimize(Rf);
        benchmark::DoNotOptimize(Rg);
    }
    reportRenditions(state);
}

// Baseline: the rendition's core work on plain arrays on the same 1 nm grid, the reference
// fixed beforehand: 99 samples under two lights weighted by the 10 degree observer, then
// CAM02-UCS through Little CMS and the mean difference.
void BM_TM3015Rendition_Bare(benchmark::State& state)
{
    std::unique_ptr<Qv_ColorSpectrumIF> f2(Qv_CIEStandardIF::createFluorescent(2));
    // 401 samples from 380 to 780 nm give 1 nm steps. This matches the inner loop bound and the
    // length of every reflectance row.
    std::unique_ptr<Qv_ColorSpectrumIF> ref(Qv_CIEStandardIF::createPlanck(4224, 380, 780, 401));
    Qv_CIEStandardIF::SpectrumVector obs = Qv_CIEStandardIF::createObserver(Qv_ColorimetryIF::CIE_1964_10deg);
    // 99 rows of random reflectances in [0, 1), seed 17, built outside the timed loop.
    std::vector<std::vector<double>> ces(99, std::vector<double>(401));
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> u(0, 1);
    for (auto& row : ces)
        for (double& v : row)
            v = u(rng);
    cmsHANDLE cam = littleCmsModel(100, 1.0);
    double meanDE = 0;
    for (auto _ : state) {
        double sum = 0;
        for (const auto& row : ces) {
            double jab[2][3];
            for (int l = 0; l < 2; ++l) {
                const Qv_ColorSpectrumIF& light = l == 0 ? *ref : *f2;
                double X = 0, Y = 0, Z = 0, k = 0;
                // Index i must mean the same wavelength in the light, the row and all three
                // observer curves.
                for (int i = 0; i < 401; ++i) {
                    const double p = light.at(i) * row[i];
                    X += p * obs[0]->at(i);
                    Y += p * obs[1]->at(i);
                    Z += p * obs[2]->at(i);
                    // k is the light's own Y sum, so dividing by it puts the light at Y = 100, the
                    // scale of kD65.
                    k += light.at(i) * obs[1]->at(i);
                }
                // For example, a sample reflecting half the light's Y sum ends with Y = 50.
                const cmsCIEXYZ xyz{100 * X / k, 100 * Y / k, 100 * Z / k};
                camUcsLittleCms(cam, xyz, jab[l]);
            }
            // Euclidean distance in J'a'b' between the reference and test renderings of one
            // sample.
            sum += std::sqrt((jab[0][0] - jab[1][0]) * (jab[0][0] - jab[1][0])
                             + (jab[0][1] - jab[1][1]) * (jab[0][1] - jab[1][1])
                             + (jab[0][2] - jab[1][2]) * (jab[0][2] - jab[1][2]));
        }
        // Averaged over the 99 rows. Both lights' spectral sums are recomputed on every pass, so
        // they are part of the timing.
        meanDE = sum / 99;
        benchmark::DoNotOptimize(meanDE);
    }
    cmsCIECAM02Done(cam);
    // The observer vector is released through deleteVector rather than by the caller deleting its
    // entries.
    Qv_CIEStandardIF::deleteVector(obs);
    reportRenditions(state);
}

// Control points on 0 to 100 axes. Qv_BezierLut takes them as they are, and Qv_Spline1 gets them
// scaled to the unit square.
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
    // Table entry i holds the curve at i / 4095, so entries 0 and 4095 fall exactly on the ends of
    // [0, 1].
    std::vector<double> table(4096);
    for (int i = 0; i < 4096; ++i)
        table[i] = lut.apply(i / 4095.0);
    const auto& x = samples();
    std::vector<double> out(x.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < x.size(); ++i) {
            // Clamping keeps k within 0 to 4095 for any input.
            const double v = x[i] < 0 ? 0 : (x[i] > 1 ? 1 : x[i]);
            const double f = v * 4095;
            const int k = int(f);
            const double u = f - k;
            // min keeps x = 1 (k = 4095) inside the table. For example, x = 0.5 gives f = 2047.5,
            // k = 2047 and u = 0.5, the mean of entries 2047 and 2048.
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
BENCHMARK(BM_CIECAM02Forward)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CIECAM02Forward_LittleCms)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CAM02UCS)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CAM02UCS_LittleCms)->Unit(benchmark::kMillisecond);
// These two report in microseconds because one pass is a single rendition calculation rather than
// 2^20 items.
BENCHMARK(BM_TM3015Rendition)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TM3015Rendition_Bare)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BezierLutApply)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Spline1Apply)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTableLookup)->Unit(benchmark::kMillisecond);

// Supplies main, which parses the benchmark command-line flags and runs every registered
// benchmark.
BENCHMARK_MAIN();
