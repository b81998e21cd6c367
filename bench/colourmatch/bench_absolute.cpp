// Absolute colorimetric conversion of a 24-megapixel picture through the transform cache (as
// the image tab, its export and the hot folders convert), beside a bare Little CMS transform at
// its own absolute intent with the same flags, on the same buffers, on one thread: an 8-bit
// picture from the program's sRGB into Adobe RGB (a version 4 profile that stores D50, where
// Little CMS runs its matrix-shaper path), and a 16-bit one into Ghostscript's CMYK profile
// (one precalculated table). The two take turns within each iteration, each timed on its own,
// so that their ratio holds while other work comes and goes on the machine.

#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "colour/profiles/match/Qv_TransformCache.h"

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

struct Case
{
    const char* output;
    cmsUInt32Number inputFormat, outputFormat;
    int inputBytes, outputBytes; // per pixel
};

const Case kCases[2] = {
    {"/usr/share/color/icc/colord/AdobeRGB1998.icc", TYPE_RGB_8, TYPE_RGB_8, 3, 3},
    {"/usr/share/color/icc/ghostscript/default_cmyk.icc", TYPE_RGB_16, TYPE_CMYK_16, 6, 8},
};

// A photograph-like picture: smooth gradients with some noise, in 8 or 16 bits.
std::vector<unsigned char> picture(int bytesPerPixel)
{
    std::vector<unsigned char> v(std::size_t(kWidth) * kHeight * std::size_t(bytesPerPixel));
    std::uint32_t seed = 1;
    for (int r = 0; r < kHeight; ++r)
        for (int c = 0; c < kWidth; ++c) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 24) - 128;
            const int values[3] = {std::clamp(c * 65535 / kWidth + noise * 16, 0, 65535),
                                   std::clamp(r * 65535 / kHeight + noise * 16, 0, 65535),
                                   std::clamp((r + c) * 65535 / (kWidth + kHeight) - noise * 16, 0, 65535)};
            unsigned char* p = &v[(std::size_t(r) * kWidth + c) * std::size_t(bytesPerPixel)];
            for (int k = 0; k < 3; ++k) {
                if (bytesPerPixel == 3) {
                    p[k] = static_cast<unsigned char>(values[k] >> 8);
                } else {
                    const std::uint16_t w = std::uint16_t(values[k]);
                    std::copy_n(reinterpret_cast<const unsigned char*>(&w), 2, p + 2 * k);
                }
            }
        }
    return v;
}

void BM_AbsoluteBesideLittleCms(benchmark::State& state)
{
    const Case& c = kCases[state.range(0)];
    QFile file(QString::fromLatin1(c.output));
    std::unique_ptr<Qv_ColorProfileIF> srgb(Qv_ColorProfileIF::createSRGBProfile());
    std::unique_ptr<Qv_ColorProfileIF> output(
        Qv_ColorProfileIF::createProfile(QString::fromLatin1(c.output)));
    if (!srgb || !output || !file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("no output profile");
        return;
    }
    const QByteArray outputBytes = file.readAll(), srgbBytes = srgb->buffer();
    const std::vector<Qv_ChainLink> chain = {{srgb.get(), Qv_ColorWorldIF::perceptual},
                                             {output.get(), Qv_ColorWorldIF::absoluteColorimetric}};
    const auto cached = Qv_TransformCache::transform(chain, c.inputFormat, c.outputFormat,
                                                     Qv_TransformCache::Precision::precalculated);
    cmsHPROFILE from = cmsOpenProfileFromMem(srgbBytes.constData(), cmsUInt32Number(srgbBytes.size()));
    cmsHPROFILE to = cmsOpenProfileFromMem(outputBytes.constData(), cmsUInt32Number(outputBytes.size()));
    cmsHTRANSFORM bare =
        from && to ? cmsCreateTransform(from, c.inputFormat, to, c.outputFormat, INTENT_ABSOLUTE_COLORIMETRIC,
                                        cmsFLAGS_NOCACHE | cmsFLAGS_HIGHRESPRECALC)
                   : nullptr;
    for (cmsHPROFILE p : {from, to})
        if (p)
            cmsCloseProfile(p);
    if (!cached || !bare) {
        state.SkipWithError("no transform");
        if (bare)
            cmsDeleteTransform(bare);
        return;
    }
    const std::vector<unsigned char> in = picture(c.inputBytes);
    std::vector<unsigned char> out(std::size_t(kWidth) * kHeight * std::size_t(c.outputBytes));
    const cmsUInt32Number pixels = cmsUInt32Number(kWidth) * kHeight;
    double seconds[2] = {0, 0};
    for (auto _ : state) {
        for (int mode = 0; mode < 2; ++mode) {
            const auto t0 = std::chrono::steady_clock::now();
            if (mode == 0)
                cmsDoTransform(bare, in.data(), out.data(), pixels);
            else
                cached->apply(in.data(), out.data(), pixels);
            seconds[mode] += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            benchmark::DoNotOptimize(out.data());
        }
    }
    cmsDeleteTransform(bare);
    const double mpixels = double(pixels) * double(state.iterations()) / 1e6;
    state.counters["bare Mpixel/s"] = mpixels / seconds[0];
    state.counters["cache Mpixel/s"] = mpixels / seconds[1];
    state.counters["cache/bare"] = seconds[0] / seconds[1];
}

} // namespace

// Argument 0: 8 bits into Adobe RGB; 1: 16 bits into CMYK.
BENCHMARK(BM_AbsoluteBesideLittleCms)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);

BENCHMARK_MAIN();
