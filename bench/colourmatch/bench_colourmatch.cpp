// Whole-image conversion of a 24-megapixel 16-bit RGB image to CMYK through the colour match
// (relative colorimetric, and relative colorimetric with black-point compensation), beside a
// bare Little CMS precalculated 16-bit transform and a bare floating-point transform on the
// same buffer; on one thread and in 24 bands on all cores.

#include "colour/profiles/image/Qv_ColorImageIF.h"
#include "colour/profiles/match/Qv_ColorMatchIF.h"

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

// 6000 x 4000 gives the 24 million pixels every benchmark converts; each conversion covers the
// whole image in every iteration.
constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
// The image is cut into 24 bands of whole rows for the multi-threaded runs, whatever the thread
// count; threads take bands one at a time.
constexpr int kBands = 24;
// The colour images describe their pixels by these four-character colour-space codes, cast to the
// profile's colour-space enum.
constexpr auto kRGB = static_cast<Qv_ColorProfileIF::eColorSpace>(fourcc("RGB "));
constexpr auto kCMYK = static_cast<Qv_ColorProfileIF::eColorSpace>(fourcc("CMYK"));
// Every benchmark that cannot open or read this file skips itself with an error rather than
// failing.
const char* const kCmykPath = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

// A photograph-like image: smooth gradients with some noise.
const std::vector<std::uint16_t>& source()
{
    // Built once on first call and then shared by every benchmark; each caller fetches it before
    // its timing loop, so its generation is never timed.
    static const std::vector<std::uint16_t> pixels = [] {
        std::vector<std::uint16_t> v(std::size_t(kWidth) * kHeight * 3);
        std::uint32_t seed = 1;
        for (int r = 0; r < kHeight; ++r)
            for (int c = 0; c < kWidth; ++c) {
                std::uint16_t* p = &v[(std::size_t(r) * kWidth + c) * 3];
                // A fixed linear congruential step from seed 1, so every run converts the same
                // pixels.
                seed = seed * 1664525u + 1013904223u;
                // The top 8 bits less 128 give -128..127; scaled by 16 below, that is up to about
                // 2048 of the 65535 range.
                const int noise = int(seed >> 24) - 128;
                // Example: at c = 3000 the gradient is 3000 * 65535 / 6000 = 32767, before the
                // noise is added and clamped to 0..65535.
                p[0] = std::uint16_t(std::clamp(c * 65535 / kWidth + noise * 16, 0, 65535));
                p[1] = std::uint16_t(std::clamp(r * 65535 / kHeight + noise * 16, 0, 65535));
                // Blue takes the noise with the opposite sign, so the three channels do not move
                // together.
                p[2] = std::uint16_t(std::clamp((r + c) * 65535 / (kWidth + kHeight) - noise * 16, 0, 65535));
            }
        return v;
    }();
    return pixels;
}

std::unique_ptr<Qv_ColorProfileIF> cmykProfile()
{
    // Callers treat a null result as the CMYK profile being absent.
    return std::unique_ptr<Qv_ColorProfileIF>(Qv_ColorProfileIF::createProfile(QString::fromLatin1(kCmykPath)));
}

int bandRows()
{
    // Rounds up so the bands cover every row: (4000 + 23) / 24 = 167 rows, and 24 bands of 167
    // would reach 4008, so the last band is clamped to 4000 - 23 * 167 = 159 rows.
    return (kHeight + kBands - 1) / kBands;
}

// Runs work(band) for every band, on threads threads; each thread first runs prepare(thread).
void runBands(int threads, const std::function<void(int thread, int band)>& work)
{
    // Threads pull band numbers from this shared counter until all 24 are taken, so which thread
    // converts which band changes from run to run.
    std::atomic<int> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            // work gets the thread's own index, so each thread uses only its own transform or
            // match even though the bands it receives vary.
            for (int band = next++; band < kBands; band = next++)
                work(t, band);
        });
    for (auto& th : pool)
        th.join();
}

void report(benchmark::State& state)
{
    // As a rate counter, this is divided by the measured time, which is wall time here because
    // every benchmark uses real time.
    state.counters["Mpixel/s"] =
        benchmark::Counter(double(kWidth) * kHeight * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

int threadsOf(const benchmark::State& state)
{
    // Argument 0 means one thread; any other value means every hardware thread.
    // hardware_concurrency may report 0, so at least 1 is used.
    return state.range(0) == 0 ? 1 : int(std::max(1u, std::thread::hardware_concurrency()));
}

// Through colour matches: one match per thread, each converting its bands as views of the
// shared buffers. The matches are built before the clock runs.
void matchImage(benchmark::State& state, Qv_ColorWorldIF::eRenderingIntent intent)
{
    auto cmyk = cmykProfile();
    std::unique_ptr<Qv_ColorProfileIF> srgb(Qv_ColorProfileIF::createSRGBProfile());
    if (!cmyk || !srgb) {
        state.SkipWithError("no CMYK profile");
        return;
    }
    const int threads = threadsOf(state);
    const auto& in = source();
    // The CMYK output has four 16-bit samples per pixel, and all bands write into this one buffer
    // at their own row offsets.
    std::vector<std::uint16_t> out(std::size_t(kWidth) * kHeight * 4);
    std::vector<std::unique_ptr<Qv_ColorMatchIF>> matches;
    // Each thread gets its own match, so no two threads run through the same match object at the
    // same time.
    for (int t = 0; t < threads; ++t)
        matches.emplace_back(Qv_ColorMatchIF::createColorMatch(*srgb, *cmyk, intent,
                                                               Qv_ColorMatchIF::c_blackPointComp_auto,
                                                               Qv_ColorMatchIF::c_blackPointComp_auto));
    auto band = [&](int t, int b) {
        const int first = b * bandRows();
        // Clamps the last band to the rows that remain, 159 in the example above.
        const int rows = std::min(bandRows(), kHeight - first);
        // The source is only read; the cast is there because the image view is built from a
        // non-const pointer.
        std::unique_ptr<Qv_ColorImageIF> src(Qv_ColorImageIF::createColorImage(
            const_cast<std::uint16_t*>(&in[std::size_t(first) * kWidth * 3]), kWidth, rows, kRGB, 16, 3, 0, false));
        std::unique_ptr<Qv_ColorImageIF> dst(Qv_ColorImageIF::createColorImage(
            &out[std::size_t(first) * kWidth * 4], kWidth, rows, kCMYK, 16, 4, 0, false));
        // A failed conversion marks the run as skipped with an error.
        if (!matches[std::size_t(t)]->matchImage(*src, *dst, nullptr))
            state.SkipWithError("conversion failed");
    };
    // An untimed pass per thread, each on one band, so that each match builds its transforms
    // before the clock runs.
    for (int t = 0; t < threads; ++t)
        band(t, t % kBands);
    for (auto _ : state) {
        // On one thread the whole image is a single view, with no threads started and no banding.
        if (threads == 1) {
            std::unique_ptr<Qv_ColorImageIF> src(Qv_ColorImageIF::createColorImage(
                const_cast<std::uint16_t*>(in.data()), kWidth, kHeight, kRGB, 16, 3, 0, false));
            std::unique_ptr<Qv_ColorImageIF> dst(
                Qv_ColorImageIF::createColorImage(out.data(), kWidth, kHeight, kCMYK, 16, 4, 0, false));
            if (!matches[0]->matchImage(*src, *dst, nullptr))
                state.SkipWithError("conversion failed");
        } else {
            runBands(threads, band);
        }
        benchmark::DoNotOptimize(out.data());
    }
    report(state);
}

// A bare Little CMS transform per thread over the same buffers.
void bareTransform(benchmark::State& state, bool floating)
{
    // The CMYK profile's raw bytes are read so that each thread can open its own Little CMS
    // profile from memory.
    QFile f(QString::fromLatin1(kCmykPath));
    if (!f.open(QIODevice::ReadOnly)) {
        state.SkipWithError("no CMYK profile");
        return;
    }
    const QByteArray bytes = f.readAll();
    std::unique_ptr<Qv_ColorProfileIF> builtIn(Qv_ColorProfileIF::createSRGBProfile());
    const QByteArray srgbBytes = builtIn ? builtIn->buffer() : QByteArray();
    const int threads = threadsOf(state);
    const auto& in = source();
    const cmsUInt32Number outFormat = floating ? TYPE_CMYK_FLT : TYPE_CMYK_16;
    // Bytes per output pixel: four floats make 16, four 16-bit samples make 8.
    const std::size_t outBytes = floating ? 16 : 8;
    std::vector<unsigned char> out(std::size_t(kWidth) * kHeight * outBytes);
    std::vector<cmsHTRANSFORM> transforms;
    // One transform per thread. Its profiles are closed right after it is created, since a Little
    // CMS transform no longer needs them.
    for (int t = 0; t < threads; ++t) {
        // The same sRGB profile as the matches use.
        cmsHPROFILE srgb = cmsOpenProfileFromMem(srgbBytes.constData(), cmsUInt32Number(srgbBytes.size()));
        cmsHPROFILE cmyk = cmsOpenProfileFromMem(bytes.constData(), cmsUInt32Number(bytes.size()));
        transforms.push_back(cmsCreateTransform(srgb, TYPE_RGB_16, cmyk, outFormat, INTENT_RELATIVE_COLORIMETRIC,
                                                floating ? 0 : cmsFLAGS_HIGHRESPRECALC));
        cmsCloseProfile(srgb);
        cmsCloseProfile(cmyk);
    }
    auto band = [&](int t, int b) {
        const int first = b * bandRows();
        const int rows = std::min(bandRows(), kHeight - first);
        // The input is indexed in 16-bit samples, three per pixel, but the output in bytes, which
        // is why outBytes scales the output offset.
        cmsDoTransform(transforms[std::size_t(t)], &in[std::size_t(first) * kWidth * 3],
                       &out[std::size_t(first) * kWidth * outBytes], cmsUInt32Number(rows) * kWidth);
    };
    for (auto _ : state) {
        if (threads == 1)
            cmsDoTransform(transforms[0], in.data(), out.data(), cmsUInt32Number(kWidth) * kHeight);
        else
            runBands(threads, band);
        benchmark::DoNotOptimize(out.data());
    }
    for (cmsHTRANSFORM t : transforms)
        cmsDeleteTransform(t);
    report(state);
}

// The three 16-bit conversions in turn within each iteration, each timed on its own, so that
// their ratios hold while other work comes and goes on the machine.
void BM_Interleaved(benchmark::State& state)
{
    // The file is opened in the check below, after both profiles have been tried.
    QFile f(QString::fromLatin1(kCmykPath));
    auto cmyk = cmykProfile();
    std::unique_ptr<Qv_ColorProfileIF> srgb(Qv_ColorProfileIF::createSRGBProfile());
    if (!cmyk || !srgb || !f.open(QIODevice::ReadOnly)) {
        state.SkipWithError("no CMYK profile");
        return;
    }
    const QByteArray bytes = f.readAll();
    const QByteArray srgbBytes = srgb->buffer();
    const int threads = threadsOf(state);
    const auto& in = source();
    std::vector<std::uint16_t> out(std::size_t(kWidth) * kHeight * 4);
    std::vector<cmsHTRANSFORM> transforms;
    std::vector<std::unique_ptr<Qv_ColorMatchIF>> relative, compensated;
    for (int t = 0; t < threads; ++t) {
        // Each thread gets its own bare transform and its own pair of matches, built from the same
        // sRGB profile bytes.
        cmsHPROFILE a = cmsOpenProfileFromMem(srgbBytes.constData(), cmsUInt32Number(srgbBytes.size()));
        cmsHPROFILE b = cmsOpenProfileFromMem(bytes.constData(), cmsUInt32Number(bytes.size()));
        transforms.push_back(cmsCreateTransform(a, TYPE_RGB_16, b, TYPE_CMYK_16, INTENT_RELATIVE_COLORIMETRIC,
                                                cmsFLAGS_HIGHRESPRECALC));
        cmsCloseProfile(a);
        cmsCloseProfile(b);
        // Both black-point arguments of each match are set to the automatic value.
        const double a2 = Qv_ColorMatchIF::c_blackPointComp_auto;
        relative.emplace_back(
            Qv_ColorMatchIF::createColorMatch(*srgb, *cmyk, Qv_ColorWorldIF::relativeColorimetric, a2, a2));
        compensated.emplace_back(
            Qv_ColorMatchIF::createColorMatch(*srgb, *cmyk, Qv_ColorWorldIF::relativeColorimetricBPC, a2, a2));
    }
    // Mode 0 is the bare transform, mode 1 the relative match and mode 2 the compensated match,
    // which the counters report as "intent 4".
    auto run = [&](int mode, int t, int first, int rows) {
        if (mode == 0) {
            cmsDoTransform(transforms[std::size_t(t)], &in[std::size_t(first) * kWidth * 3],
                           &out[std::size_t(first) * kWidth * 4], cmsUInt32Number(rows) * kWidth);
            return;
        }
        std::unique_ptr<Qv_ColorImageIF> src(Qv_ColorImageIF::createColorImage(
            const_cast<std::uint16_t*>(&in[std::size_t(first) * kWidth * 3]), kWidth, rows, kRGB, 16, 3, 0, false));
        std::unique_ptr<Qv_ColorImageIF> dst(Qv_ColorImageIF::createColorImage(
            &out[std::size_t(first) * kWidth * 4], kWidth, rows, kCMYK, 16, 4, 0, false));
        auto& m = mode == 1 ? relative : compensated;
        if (!m[std::size_t(t)]->matchImage(*src, *dst, nullptr))
            state.SkipWithError("conversion failed");
    };
    // Converts the whole image in one mode: one view on a single thread, otherwise the 24 bands
    // spread over the threads.
    auto whole = [&](int mode) {
        if (threads == 1) {
            run(mode, 0, 0, kHeight);
            return;
        }
        runBands(threads, [&](int t, int b) {
            const int first = b * bandRows();
            run(mode, t, first, std::min(bandRows(), kHeight - first));
        });
    };
    // Only the matches are warmed up, on the first band; the bare transforms were already
    // precalculated when they were created.
    for (int t = 0; t < threads; ++t) // build the matches' transforms before the clock runs
        for (int mode = 1; mode <= 2; ++mode)
            run(mode, t, 0, bandRows());
    // Each mode's time is summed over all iterations, so the ratios compare total times.
    double seconds[3] = {0, 0, 0};
    for (auto _ : state) {
        for (int mode = 0; mode < 3; ++mode) {
            const auto t0 = std::chrono::steady_clock::now();
            whole(mode);
            seconds[mode] += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        }
        benchmark::DoNotOptimize(out.data());
    }
    for (cmsHTRANSFORM t : transforms)
        cmsDeleteTransform(t);
    const double mpixels = double(kWidth) * kHeight * double(state.iterations()) / 1e6;
    state.counters["bare Mpixel/s"] = mpixels / seconds[0];
    state.counters["relative Mpixel/s"] = mpixels / seconds[1];
    state.counters["intent 4 Mpixel/s"] = mpixels / seconds[2];
    // A ratio above 1 means the match beat the bare transform; for example, bare 2 s against
    // relative 2.5 s gives 0.8.
    state.counters["relative/bare"] = seconds[0] / seconds[1];
    state.counters["intent 4/bare"] = seconds[0] / seconds[2];
}

void BM_MatchRelative(benchmark::State& state)
{
    matchImage(state, Qv_ColorWorldIF::relativeColorimetric);
}
void BM_MatchBlackPointCompensation(benchmark::State& state)
{
    matchImage(state, Qv_ColorWorldIF::relativeColorimetricBPC);
}
void BM_BareLcms16Precalc(benchmark::State& state)
{
    bareTransform(state, false);
}
void BM_BareLcmsFloat(benchmark::State& state)
{
    bareTransform(state, true);
}

} // namespace

// Argument 0: one thread; 1: 24 bands on all cores.
// Several seconds each, so that the ratios hold on a busy machine.
BENCHMARK(BM_BareLcms16Precalc)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_MatchRelative)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_MatchBlackPointCompensation)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_Interleaved)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);
// The floating-point transform runs a single iteration.
BENCHMARK(BM_BareLcmsFloat)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK_MAIN();
