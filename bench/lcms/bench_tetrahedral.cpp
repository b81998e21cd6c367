// Precalculated transforms of a 1920 x 1080 image, one thread: Little CMS's own loop beside the
// program's tetrahedral plug-in, which gives the same values. Engine 0 is Little CMS alone,
// engine 1 the plug-in.
//
//   RGB16 -> CMYK16   sRGB into Ghostscript's CMYK press profile, the finest table
//   CMYK16 -> RGB16   the press into sRGB
//   CMYK16 -> CMYK16  the press into itself
//   RGB8 -> CMYK8     sRGB bytes (a JPEG) into the press
//   RGB16 -> BGRA8    sRGB into a wide-gamut RGB, onto the screen's bytes

#include "colour/profiles/lcms/Qv_LcmsTetrahedral16.h"

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

struct Case
{
    const char* name;
    cmsUInt32Number in, out;
};

const Case kCases[] = {{"RGB16 -> CMYK16", TYPE_RGB_16, TYPE_CMYK_16},
                       {"CMYK16 -> RGB16", TYPE_CMYK_16, TYPE_RGB_16},
                       {"CMYK16 -> CMYK16", TYPE_CMYK_16, TYPE_CMYK_16},
                       {"RGB8 -> CMYK8", TYPE_RGB_8, TYPE_CMYK_8},
                       {"RGB16 -> BGRA8", TYPE_RGB_16, TYPE_BGRA_8}};

cmsHPROFILE press()
{
    return cmsOpenProfileFromFile("/usr/share/color/icc/ghostscript/default_cmyk.icc", "r");
}

cmsHPROFILE profileFor(cmsUInt32Number format, bool source)
{
    if (T_COLORSPACE(format) == PT_CMYK)
        return press();
    if (source)
        return cmsCreate_sRGBProfile();
    const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* g = cmsBuildGamma(nullptr, 2.2);
    cmsToneCurve* curves[3] = {g, g, g};
    cmsHPROFILE h = cmsCreateRGBProfile(cmsD50_xyY(), &primaries, curves);
    cmsFreeToneCurve(g);
    return h;
}

// Smooth ramps with a little texture, in the case's input format.
std::vector<unsigned char> pixels(cmsUInt32Number format)
{
    const int channels = int(T_CHANNELS(format)), bytes = int(T_BYTES(format));
    std::vector<unsigned char> data(std::size_t(kWidth) * kHeight * std::size_t(channels * bytes));
    std::uint32_t noise = 12345;
    std::size_t at = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int n = int(noise >> 22) - 512;
            const int v[4] = {x * 65535 / kWidth + n, y * 65535 / kHeight - n,
                              (x + y) * 65535 / (kWidth + kHeight) + n / 2, (x * y) % 65536};
            for (int c = 0; c < channels; ++c) {
                const auto w = std::uint16_t(std::clamp(v[c], 0, 65535));
                if (bytes == 1) {
                    data[at++] = static_cast<unsigned char>(w >> 8);
                } else {
                    data[at++] = static_cast<unsigned char>(w & 0xff);
                    data[at++] = static_cast<unsigned char>(w >> 8);
                }
            }
        }
    return data;
}

void BM_PrecalculatedTransform(benchmark::State& state)
{
    const Case& c = kCases[state.range(0)];
    const bool plugin = state.range(1) != 0;
    Qv_LcmsTetrahedral16::Plugin records;
    cmsContext context = plugin ? cmsCreateContext(records.base(), nullptr) : nullptr;
    cmsHPROFILE from = profileFor(c.in, true), to = profileFor(c.out, false);
    cmsHTRANSFORM t = cmsCreateTransformTHR(context, from, c.in, to, c.out, INTENT_PERCEPTUAL,
                                            cmsFLAGS_HIGHRESPRECALC | cmsFLAGS_NOCACHE);
    cmsCloseProfile(from);
    cmsCloseProfile(to);
    if (!t || Qv_LcmsTetrahedral16::isOurs(t) != plugin) {
        state.SkipWithError("the transform is not the one asked for");
    } else {
        const std::vector<unsigned char> in = pixels(c.in);
        std::vector<unsigned char> out(std::size_t(kWidth) * kHeight *
                                       std::size_t((T_CHANNELS(c.out) + T_EXTRA(c.out)) * T_BYTES(c.out)));
        for (auto _ : state) {
            cmsDoTransform(t, in.data(), out.data(), cmsUInt32Number(kWidth) * kHeight);
            benchmark::DoNotOptimize(out.data());
        }
        state.SetLabel(c.name);
        state.counters["Mpixel/s"] = benchmark::Counter(
            double(kWidth) * kHeight / 1e6 * double(state.iterations()), benchmark::Counter::kIsRate);
    }
    if (t)
        cmsDeleteTransform(t);
    if (context)
        cmsDeleteContext(context);
}

BENCHMARK(BM_PrecalculatedTransform)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
