// A 24-megapixel 16-bit camera RGB image to 16-bit XYZ through a two-illuminant camera profile
// with a 3-D hue/sat map and a tone curve, on one thread and banded over all cores (one profile
// copy per band). Baseline: a bare Little CMS 16-bit transform from a linear matrix RGB profile
// to XYZ on the same buffers, banded the same way (one transform per band).
// Also one pixel at a time, as the densitometer reads a camera-profile image under the pointer:
// a 1 x 1 image through the same profile object again and again, beside a bare Little CMS float
// transform of one pixel through the linear matrix profile.

#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "colour/profiles/dcp/DcpContent.h"
#include "colour/profiles/dcp/DcpWriter.h"
#include "colour/profiles/dcp/Qv_ColorProfileDCPIF.h"
#include "colour/profiles/image/Qv_ColorImageIF.h"

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <sched.h>
#include <thread>
#include <vector>

namespace {

constexpr int width = 6000;
constexpr int height = 4000;

QByteArray cameraProfile()
{
    DcpContent c;
    c.cameraModel = QStringLiteral("Quorvel Q7");
    c.profileName = QStringLiteral("Q7 Benchmark");
    const double cm1[3][3] = {{0.8498, -0.2633, -0.0295}, {-0.5423, 1.2869, 0.2860}, {-0.0777, 0.1077, 0.8124}};
    const double cm2[3][3] = {{0.7171, -0.1986, -0.0648}, {-0.8085, 1.5555, 0.2718}, {-0.2170, 0.2512, 0.7457}};
    std::memcpy(c.colorMatrix1, cm1, sizeof cm1);
    std::memcpy(c.colorMatrix2, cm2, sizeof cm2);
    c.lightSource1 = 17;
    c.lightSource2 = 21;
    // The size of the tables real camera profiles carry: 90 hues, 30 saturations, 25 values.
    c.hueSatDims = {90, 30, 25};
    for (int v = 0; v < 25; ++v)
        for (int h = 0; h < 90; ++h)
            for (int s = 0; s < 30; ++s) {
                const double phase = 0.07 * h + 0.1 * s + 0.2 * v;
                c.hueSatTable1 << 8 * std::sin(phase) << 1 + 0.1 * std::cos(phase) << 1 + 0.05 * std::sin(2 * phase);
                c.hueSatTable2 << 6 * std::cos(phase) << 1 + 0.08 * std::sin(phase) << 1 + 0.04 * std::cos(phase);
            }
    c.hueSatEncoding = 1;
    // A 1025-point film-like curve.
    QVector<Qv_GradationCurve::Point> curve;
    for (int i = 0; i <= 1024; ++i) {
        const double x = i / 1024.0;
        curve.append({x, x * x * (3 - 2 * x) * 0.3 + std::pow(x, 0.8) * 0.7});
    }
    c.toneCurve.addPoints(curve);
    return DcpWriter::write(c);
}

struct Buffers
{
    std::vector<std::uint16_t> camera = std::vector<std::uint16_t>(std::size_t(width) * height * 3);
    std::vector<std::uint16_t> xyz = std::vector<std::uint16_t>(std::size_t(width) * height * 3);
    Buffers()
    {
        std::uint32_t seed = 12345;
        for (auto& v : camera) {
            seed = seed * 1664525u + 1013904223u;
            v = std::uint16_t(seed >> 16);
        }
    }
};

Buffers& buffers()
{
    static Buffers b;
    return b;
}

// The linear matrix RGB profile of the baselines.
cmsHPROFILE matrixRGBProfile()
{
    const cmsCIExyY d50{0.3457, 0.3585, 1.0};
    const cmsCIExyYTRIPLE primaries{{0.7347, 0.2653, 1.0}, {0.1596, 0.8404, 1.0}, {0.0366, 0.0001, 1.0}};
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    cmsToneCurve* curves[3] = {linear, linear, linear};
    cmsHPROFILE rgb = cmsCreateRGBProfile(&d50, &primaries, curves);
    cmsFreeToneCurve(linear);
    return rgb;
}

// The cores the benchmark may run on, so that a run under taskset gets one band per core.
int threadCount()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? int(n) : 1;
}

// Runs work(firstRow, rows, band) over bands of rows, on as many threads as bands.
template <typename Work>
void banded(int bands, Work work)
{
    std::vector<std::thread> threads;
    const int rowsPerBand = (height + bands - 1) / bands;
    for (int b = 0; b < bands; ++b) {
        const int first = b * rowsPerBand;
        const int rows = std::min(rowsPerBand, height - first);
        if (rows <= 0)
            break;
        if (bands == 1) {
            work(first, rows, b);
            return;
        }
        threads.emplace_back([=] { work(first, rows, b); });
    }
    for (auto& t : threads)
        t.join();
}

void cameraToXYZ(benchmark::State& state)
{
    const int bands = int(state.range(0)) == 0 ? threadCount() : 1;
    Buffers& buf = buffers();
    const std::unique_ptr<Qv_ColorProfileIF> original(Qv_ColorProfileIF::createProfile(cameraProfile()));
    original->setTemperature(5000);
    std::vector<std::unique_ptr<Qv_ColorProfileIF>> copies;
    std::vector<std::unique_ptr<Qv_ColorImageIF>> sources, destinations;
    const int rowsPerBand = (height + bands - 1) / bands;
    for (int b = 0; b < bands; ++b) {
        const int first = b * rowsPerBand;
        const int rows = std::min(rowsPerBand, height - first);
        copies.emplace_back(Qv_ColorProfileIF::createProfile(*original));
        sources.emplace_back(Qv_ColorImageIF::createColorImage(buf.camera.data() + std::size_t(first) * width * 3,
                                                               width, rows, Qv_ColorProfileIF::csRGB, 16, 3, 0, false));
        destinations.emplace_back(Qv_ColorImageIF::createColorImage(buf.xyz.data() + std::size_t(first) * width * 3,
                                                                    width, rows, Qv_ColorProfileIF::csXYZ, 16, 3, 0,
                                                                    false));
    }
    bool ok = true;
    for (auto _ : state) {
        banded(bands, [&](int, int, int b) {
            const auto* dcp = dynamic_cast<const Qv_ColorProfileDCPIF*>(copies[b].get());
            if (!dcp->matchImage(*sources[b], *destinations[b], nullptr))
                ok = false;
        });
        benchmark::DoNotOptimize(buf.xyz.data());
    }
    if (!ok)
        state.SkipWithError("conversion failed");
    state.counters["Mpixel/s"] =
        benchmark::Counter(double(width) * height * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
    state.counters["threads"] = bands;
}

void littleCmsBaseline(benchmark::State& state)
{
    const int bands = int(state.range(0)) == 0 ? threadCount() : 1;
    Buffers& buf = buffers();
    cmsHPROFILE rgb = matrixRGBProfile();
    cmsHPROFILE xyz = cmsCreateXYZProfile();
    std::vector<cmsHTRANSFORM> transforms;
    for (int b = 0; b < bands; ++b)
        transforms.push_back(cmsCreateTransform(rgb, TYPE_RGB_16, xyz, TYPE_XYZ_16, INTENT_RELATIVE_COLORIMETRIC,
                                                cmsFLAGS_HIGHRESPRECALC | cmsFLAGS_NOCACHE));
    for (auto _ : state) {
        banded(bands, [&](int first, int rows, int b) {
            const std::size_t at = std::size_t(first) * width * 3;
            cmsDoTransform(transforms[b], buf.camera.data() + at, buf.xyz.data() + at,
                           cmsUInt32Number(rows) * width);
        });
        benchmark::DoNotOptimize(buf.xyz.data());
    }
    for (cmsHTRANSFORM t : transforms)
        cmsDeleteTransform(t);
    cmsCloseProfile(rgb);
    cmsCloseProfile(xyz);
    state.counters["Mpixel/s"] =
        benchmark::Counter(double(width) * height * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
    state.counters["threads"] = bands;
}

void readoutPixel(benchmark::State& state)
{
    const std::unique_ptr<Qv_ColorProfileIF> profile(Qv_ColorProfileIF::createProfile(cameraProfile()));
    profile->setTemperature(5000);
    const auto* dcp = dynamic_cast<const Qv_ColorProfileDCPIF*>(profile.get());
    const std::unique_ptr<Qv_ColorImageIF> in(
        Qv_ColorImageIF::createColorImage(1, 1, Qv_ColorProfileIF::csRGB, 16, 3, 0, false));
    const std::unique_ptr<Qv_ColorImageIF> out(
        Qv_ColorImageIF::createColorImage(1, 1, Qv_ColorProfileIF::csXYZ, 16, 3, 0, false));
    const std::uint16_t pixel[3] = {30000, 24000, 12000};
    for (int k = 0; k < 3; ++k)
        std::memcpy(in->data(0, 0, k), &pixel[k], 2);
    bool ok = true;
    for (auto _ : state) {
        ok = dcp->matchImage(*in, *out, nullptr) && ok;
        benchmark::DoNotOptimize(out->data(0));
    }
    if (!ok)
        state.SkipWithError("conversion failed");
}

void littleCmsReadoutBaseline(benchmark::State& state)
{
    cmsHPROFILE rgb = matrixRGBProfile();
    cmsHPROFILE xyz = cmsCreateXYZProfile();
    const cmsUInt32Number floats = FLOAT_SH(1) | CHANNELS_SH(3) | BYTES_SH(4);
    cmsHTRANSFORM t = cmsCreateTransform(rgb, floats, xyz, floats, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
    const float pixel[3] = {30000 / 65535.0f, 24000 / 65535.0f, 12000 / 65535.0f};
    float out[3];
    for (auto _ : state) {
        cmsDoTransform(t, pixel, out, 1);
        benchmark::DoNotOptimize(out);
    }
    cmsDeleteTransform(t);
    cmsCloseProfile(rgb);
    cmsCloseProfile(xyz);
}

} // namespace

// Argument 1: one thread; 0: one band per core.
BENCHMARK(cameraToXYZ)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(littleCmsBaseline)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

BENCHMARK(readoutPixel)->Unit(benchmark::kMicrosecond);
BENCHMARK(littleCmsReadoutBaseline)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
