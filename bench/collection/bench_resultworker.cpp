// Conversion of an image tab's visible region (1920 x 1080 pixels, 16-bit RGB) by the result
// worker, beside a bare Little CMS precalculated 16-bit transform of the same chain into the
// same 32-bit display pixels, on one thread and on all usable cores.
//
// The chains: Adobe RGB to an sRGB monitor; Adobe RGB through an sRGB working space and a CMYK
// press (Ghostscript's default CMYK profile) to the monitor, without the gamut-warning map
// (not shown) and with it, at the default output intent; beside them a bare Little
// CMS proofing transform with its gamut check (Adobe RGB to the monitor, proofed on the
// press). The same pixels as a camera's (a camera profile from Debian's rawtherapee-data, with
// a hue/sat map and a tone curve), with and without the map; as the view converts them once per
// request for its white balance and temperature, every request stands for a white-balance
// change too. Each worker iteration is
// a whole request as the tab makes it: a new worker with its own copies of the image and the
// profiles, then its result. The first request after a switch of the press, without the map
// and with it, on one thread and on two, for the RGB pixels and the camera's.

#include "app/collection/Qv_Tarvik_ResultWorker.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "colour/profiles/match/Qv_TransformCache.h"
#include "colour/maths/toolkit/UsableCores.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
const char* const kPress = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
const char* const kCamera = "/usr/share/rawtherapee/dcpprofiles/Canon EOS 20D.dcp";

struct Fixture
{
    QTemporaryDir dir;
    std::unique_ptr<Qv_ColorProfileIF> adobe{Qv_ColorProfileIF::createAdobeRGBProfile()};
    std::unique_ptr<Qv_ColorProfileIF> srgb{Qv_ColorProfileIF::createSRGBProfile()};
    std::unique_ptr<Qv_ColorProfileIF> press{Qv_ColorProfileIF::createProfile(QString::fromLatin1(kPress))};
    std::unique_ptr<Qv_ColorProfileIF> camera{Qv_ColorProfileIF::createProfile(QString::fromLatin1(kCamera))};
    RawImage image;

    Fixture()
    {
        image.allocate(kWidth, kHeight, 3, 16);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                ushort* p = image.getPixel16(uint(x), uint(y));
                p[0] = ushort(x * 65535 / kWidth);
                p[1] = ushort(y * 65535 / kHeight);
                p[2] = ushort((x + y) * 65535 / (kWidth + kHeight));
            }
        adobe->save(dir.filePath("adobe.icc"));
        srgb->save(dir.filePath("srgb.icc"));
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

int threadsOf(const benchmark::State& state)
{
    return state.range(0) > 0 ? int(state.range(0)) : usableCores();
}

void setRate(benchmark::State& state)
{
    state.counters["Mpixel/s"] =
        benchmark::Counter(double(kWidth) * kHeight * state.iterations() / 1e6, benchmark::Counter::kIsRate);
    state.counters["threads"] = threadsOf(state);
}

void run(benchmark::State& state, bool withWork, bool withOutput, bool withMap, bool camera = false)
{
    Fixture& f = fixture();
    if (withOutput && !f.press->isValid()) {
        state.SkipWithError("no CMYK press profile");
        return;
    }
    if (camera && !(f.camera && f.camera->isValid())) {
        state.SkipWithError("no camera profile");
        return;
    }
    Qv_Tarvik_ImageParameter parameter;
    if (camera)
        parameter.setImageType(Qv_Tarvik_ImageParameter::imageTypeDCP);
    parameter.setUseWorkProfile(withWork);
    parameter.setUseOutputProfile(withOutput);
    parameter.setOutputType(Qv_Tarvik_ImageParameter::outputTypeCMYKPrinter);
    auto request = [&] {
        Qv_Tarvik_ResultWorker worker(f.image, Qv_ColorProfileIF::csRGB, parameter, camera ? nullptr : f.adobe.get(),
                                      f.srgb.get(), nullptr, camera ? f.camera.get() : nullptr,
                                      QVector<double>{1, 1, 1},
                                      withWork ? f.srgb.get() : nullptr, withOutput ? f.press.get() : nullptr,
                                      QString(), withMap);
        worker.setThreadCount(threadsOf(state));
        worker.makeResult();
        benchmark::DoNotOptimize(worker.resultImage().constBits());
        return !withMap || !worker.gamutWarningMap().isNull();
    };
    // The set-up's first request builds its transforms (as the bare transform below is built
    // before its loop); the measured requests repeat it, as zoom and scroll do.
    if (!request()) {
        state.SkipWithError("no gamut-warning map: no Lab profile in the resources (TARVIK_RESOURCES)");
        return;
    }
    for (auto _ : state)
        request();
    setRate(state);
}

void BM_ResultToMonitor(benchmark::State& state)
{
    run(state, false, false, false);
}

void BM_ResultWorkingSpaceAndOutput(benchmark::State& state)
{
    run(state, true, true, false);
}

void BM_ResultWorkingSpaceAndOutputWithMap(benchmark::State& state)
{
    run(state, true, true, true);
}

void BM_CameraWorkingSpaceAndOutput(benchmark::State& state)
{
    run(state, true, true, false, true);
}

void BM_CameraWorkingSpaceAndOutputWithMap(benchmark::State& state)
{
    run(state, true, true, true, true);
}

// The first request after the press profile was switched: every transform, and the map's
// tables, are built anew (the cache is emptied before each, untimed). With the map, beside the
// whole request, "picture ms" is when the picture went out ahead of its map; without it, the
// request is the picture. The image's pixels as RGB, or as a camera's.
void firstAfterSwitch(benchmark::State& state, bool withMap, bool camera = false)
{
    Fixture& f = fixture();
    if (!f.press->isValid()) {
        state.SkipWithError("no CMYK press profile");
        return;
    }
    if (camera && !(f.camera && f.camera->isValid())) {
        state.SkipWithError("no camera profile");
        return;
    }
    Qv_Tarvik_ImageParameter parameter;
    if (camera)
        parameter.setImageType(Qv_Tarvik_ImageParameter::imageTypeDCP);
    parameter.setUseWorkProfile(true);
    parameter.setUseOutputProfile(true);
    parameter.setOutputType(Qv_Tarvik_ImageParameter::outputTypeCMYKPrinter);
    double pictureSeconds = 0.0;
    bool mapMade = true;
    for (auto _ : state) {
        state.PauseTiming();
        Qv_TransformCache::clear();
        Qv_Tarvik_ResultWorker worker(f.image, Qv_ColorProfileIF::csRGB, parameter, camera ? nullptr : f.adobe.get(),
                                      f.srgb.get(), nullptr, camera ? f.camera.get() : nullptr,
                                      QVector<double>{1, 1, 1}, f.srgb.get(), f.press.get(), QString(), withMap);
        worker.setThreadCount(threadsOf(state));
        const auto start = std::chrono::steady_clock::now();
        QObject::connect(&worker, &Qv_Tarvik_ResultWorker::picture, [&](const QImage&) {
            pictureSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        });
        state.ResumeTiming();
        worker.makeResult();
        mapMade = mapMade && (!withMap || !worker.gamutWarningMap().isNull());
    }
    if (!mapMade) {
        state.SkipWithError("no gamut-warning map: no Lab profile in the resources (TARVIK_RESOURCES)");
        return;
    }
    setRate(state);
    if (withMap)
        state.counters["picture ms"] = 1000.0 * pictureSeconds / double(state.iterations());
}

void BM_FirstRequestAfterSwitch(benchmark::State& state)
{
    firstAfterSwitch(state, false);
}

void BM_FirstRequestAfterSwitchWithMap(benchmark::State& state)
{
    firstAfterSwitch(state, true);
}

void BM_CameraFirstRequestAfterSwitch(benchmark::State& state)
{
    firstAfterSwitch(state, false, true);
}

void BM_CameraFirstRequestAfterSwitchWithMap(benchmark::State& state)
{
    firstAfterSwitch(state, true, true);
}

// The bare transform on the same rows, split into the same bands over the threads.
void bare(benchmark::State& state, bool chain, bool gamutCheck = false)
{
    Fixture& f = fixture();
    cmsHPROFILE adobe = cmsOpenProfileFromFile(f.dir.filePath("adobe.icc").toUtf8().constData(), "r");
    cmsHPROFILE srgb = cmsOpenProfileFromFile(f.dir.filePath("srgb.icc").toUtf8().constData(), "r");
    cmsHPROFILE press = chain ? cmsOpenProfileFromFile(kPress, "r") : nullptr;
    if (chain && !press) {
        state.SkipWithError("no CMYK press profile");
        cmsCloseProfile(adobe);
        cmsCloseProfile(srgb);
        return;
    }
    // A device profile in the middle of a Little CMS chain is entered as output and again as input.
    std::vector<cmsHPROFILE> profiles = chain
                                            ? std::vector<cmsHPROFILE>{adobe, srgb, srgb, press, press, srgb}
                                            : std::vector<cmsHPROFILE>{adobe, srgb};
    cmsHTRANSFORM t =
        gamutCheck ? cmsCreateProofingTransform(adobe, TYPE_RGB_16, srgb, TYPE_BGRA_8, press, INTENT_PERCEPTUAL,
                                                INTENT_RELATIVE_COLORIMETRIC,
                                                cmsFLAGS_GAMUTCHECK | cmsFLAGS_HIGHRESPRECALC | cmsFLAGS_NOCACHE)
                   : cmsCreateMultiprofileTransform(profiles.data(), cmsUInt32Number(profiles.size()), TYPE_RGB_16,
                                                    TYPE_BGRA_8, INTENT_PERCEPTUAL,
                                                    cmsFLAGS_HIGHRESPRECALC | cmsFLAGS_NOCACHE);
    std::vector<quint32> pixels(size_t(kWidth) * kHeight, 0xFF000000u);
    const int threads = threadsOf(state);
    for (auto _ : state) {
        auto rows = [&](int first, int last) {
            for (int y = first; y < last; ++y)
                cmsDoTransform(t, f.image.getRow16(uint(y)), &pixels[size_t(y) * kWidth], kWidth);
        };
        std::vector<std::thread> pool;
        for (int i = 1; i < threads; ++i)
            pool.emplace_back(rows, i * kHeight / threads, (i + 1) * kHeight / threads);
        rows(0, kHeight / threads);
        for (std::thread& th : pool)
            th.join();
        benchmark::DoNotOptimize(pixels.data());
    }
    setRate(state);
    cmsDeleteTransform(t);
    cmsCloseProfile(adobe);
    cmsCloseProfile(srgb);
    if (press)
        cmsCloseProfile(press);
}

void BM_BareLcmsTransform(benchmark::State& state)
{
    bare(state, false);
}

void BM_BareLcmsChain(benchmark::State& state)
{
    bare(state, true);
}

void BM_BareLcmsGamutCheck(benchmark::State& state)
{
    bare(state, true, true);
}

} // namespace

// Argument: threads (0: every usable core).
BENCHMARK(BM_ResultToMonitor)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareLcmsTransform)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ResultWorkingSpaceAndOutput)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ResultWorkingSpaceAndOutputWithMap)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_FirstRequestAfterSwitch)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FirstRequestAfterSwitchWithMap)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// The camera rows and the bare chain also on two threads, the view's own goal.
BENCHMARK(BM_CameraWorkingSpaceAndOutput)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CameraWorkingSpaceAndOutputWithMap)
    ->Arg(1)
    ->Arg(2)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_CameraFirstRequestAfterSwitch)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CameraFirstRequestAfterSwitchWithMap)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_BareLcmsChain)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareLcmsGamutCheck)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    QStandardPaths::setTestModeEnabled(true);
    if (qEnvironmentVariableIsEmpty("TARVIK_RESOURCES"))
        qputenv("TARVIK_RESOURCES", TARVIK_BUILD_RESOURCES);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
