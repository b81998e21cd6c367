// Grey pictures of 1920 x 1080 through a precalculated transform, one thread: Little CMS alone
// (engine 0: its 49-point line, as grey pictures were converted before), the program's world
// context (engine 1: a table of the exact transform's result for every input word) and Little
// CMS's exact transform (engine 2: cmsFLAGS_NOOPTIMIZE, the reference the table equals).
// BM_MakeTransform times making each engine's transform, which the world context does once per
// set-up and picture format (on every usable core for a 16-bit table).
//
//   GRAY16 -> RGB16    Gray.icc into Adobe RGB
//   GRAY16 -> CMYK16   Gray.icc into Ghostscript's CMYK press profile
//   GRAY16 -> GRAY16   Gray.icc into the sRGB grey
//   GRAY8 -> RGB8      the same in bytes (a grey JPEG)
//   GRAY8 -> CMYK8

#include "colour/profiles/lcms/Qv_LcmsWorldContext.h"

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

struct Case
{
    const char* name;
    cmsUInt32Number in, out;
};

const Case kCases[] = {{"GRAY16 -> RGB16", TYPE_GRAY_16, TYPE_RGB_16},
                       {"GRAY16 -> CMYK16", TYPE_GRAY_16, TYPE_CMYK_16},
                       {"GRAY16 -> GRAY16", TYPE_GRAY_16, TYPE_GRAY_16},
                       {"GRAY8 -> RGB8", TYPE_GRAY_8, TYPE_RGB_8},
                       {"GRAY8 -> CMYK8", TYPE_GRAY_8, TYPE_CMYK_8}};

const char* const kEngines[] = {"Little CMS table", "world context", "Little CMS exact"};

cmsHPROFILE open(cmsContext context, const char* path)
{
    return cmsOpenProfileFromFileTHR(context, path, "r");
}

cmsHTRANSFORM make(const Case& c, int engine)
{
    cmsContext context = engine == 1 ? Qv_LcmsWorldContext::context() : nullptr;
    const char* output = T_COLORSPACE(c.out) == PT_CMYK   ? "/usr/share/color/icc/ghostscript/default_cmyk.icc"
                         : T_COLORSPACE(c.out) == PT_GRAY ? "/usr/share/color/icc/ghostscript/sgray.icc"
                                                          : "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";
    cmsHPROFILE from = open(context, "/usr/share/color/icc/Gray.icc"), to = open(context, output);
    const cmsUInt32Number flags = cmsFLAGS_NOCACHE | (engine == 2 ? cmsFLAGS_NOOPTIMIZE : cmsFLAGS_HIGHRESPRECALC);
    cmsHTRANSFORM t = from && to ? cmsCreateTransformTHR(context, from, c.in, to, c.out,
                                                         INTENT_RELATIVE_COLORIMETRIC, flags)
                                 : nullptr;
    if (from)
        cmsCloseProfile(from);
    if (to)
        cmsCloseProfile(to);
    return t;
}

// A ramp across with a little texture, in the case's input format.
std::vector<unsigned char> pixels(cmsUInt32Number format)
{
    const int bytes = int(T_BYTES(format));
    std::vector<unsigned char> data(std::size_t(kWidth) * kHeight * std::size_t(bytes));
    std::uint32_t noise = 12345;
    std::size_t at = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int v = x * 65535 / kWidth + int(noise >> 22) - 512;
            const auto w = std::uint16_t(v < 0 ? 0 : v > 65535 ? 65535 : v);
            if (bytes == 1) {
                data[at++] = static_cast<unsigned char>(w >> 8);
            } else {
                data[at++] = static_cast<unsigned char>(w & 0xff);
                data[at++] = static_cast<unsigned char>(w >> 8);
            }
        }
    return data;
}

void BM_GreyPicture(benchmark::State& state)
{
    const Case& c = kCases[state.range(0)];
    const int engine = int(state.range(1));
    cmsHTRANSFORM t = make(c, engine);
    if (!t) {
        state.SkipWithError("no transform");
        return;
    }
    const std::vector<unsigned char> in = pixels(c.in);
    std::vector<unsigned char> out(std::size_t(kWidth) * kHeight * std::size_t(T_CHANNELS(c.out) * T_BYTES(c.out)));
    for (auto _ : state) {
        cmsDoTransform(t, in.data(), out.data(), cmsUInt32Number(kWidth) * kHeight);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(std::string(c.name) + ", " + kEngines[engine]);
    state.counters["Mpixel/s"] =
        benchmark::Counter(double(kWidth) * kHeight / 1e6 * double(state.iterations()), benchmark::Counter::kIsRate);
    cmsDeleteTransform(t);
}

void BM_MakeTransform(benchmark::State& state)
{
    const Case& c = kCases[state.range(0)];
    const int engine = int(state.range(1));
    for (auto _ : state) {
        cmsHTRANSFORM t = make(c, engine);
        if (!t) {
            state.SkipWithError("no transform");
            return;
        }
        cmsDeleteTransform(t);
    }
    state.SetLabel(std::string(c.name) + ", " + kEngines[engine]);
}

BENCHMARK(BM_GreyPicture)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1, 2}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MakeTransform)->ArgsProduct({{0, 1, 3}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
