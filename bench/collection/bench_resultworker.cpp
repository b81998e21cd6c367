// Conversion of an image tab's visible region (1000 x 750 pixels, 16-bit RGB) by the result
// worker, from Adobe RGB to an sRGB monitor, without and with a working space and its
// gamut-warning map, beside a bare Little CMS transform of the same buffer into the same
// 32-bit display pixels (precalculated 16-bit path).

#include "app/collection/Qv_Tarvik_ResultWorker.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <memory>

namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 750;

struct Fixture
{
    QTemporaryDir dir;
    std::unique_ptr<Qv_ColorProfileIF> adobe{Qv_ColorProfileIF::createAdobeRGBProfile()};
    std::unique_ptr<Qv_ColorProfileIF> srgb{Qv_ColorProfileIF::createSRGBProfile()};
    RawImage image;

    Fixture()
    {
        image.allocate(kWidth, kHeight, 3, 16, nullptr, nullptr, 0.0f, 0.0f);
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

void run(benchmark::State& state, bool withWork)
{
    Fixture& f = fixture();
    Qv_Tarvik_ImageParameter parameter;
    parameter.setUseWorkProfile(withWork);
    Qv_Tarvik_ResultWorker worker(f.image, Qv_ColorProfileIF::csRGB, parameter, f.adobe.get(), f.srgb.get(), nullptr,
                                  nullptr, QVector<double>{1, 1, 1}, withWork ? f.srgb.get() : nullptr, nullptr,
                                  QString());
    for (auto _ : state) {
        worker.makeResult();
        benchmark::DoNotOptimize(worker.resultImage().constBits());
    }
    state.counters["Mpixel/s"] =
        benchmark::Counter(double(kWidth) * kHeight * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

void BM_ResultToMonitor(benchmark::State& state)
{
    run(state, false);
}

void BM_ResultThroughWorkingSpaceWithMap(benchmark::State& state)
{
    run(state, true);
}

void BM_BareLcmsTransform(benchmark::State& state)
{
    Fixture& f = fixture();
    cmsHPROFILE in = cmsOpenProfileFromFile(f.dir.filePath("adobe.icc").toUtf8().constData(), "r");
    cmsHPROFILE out = cmsOpenProfileFromFile(f.dir.filePath("srgb.icc").toUtf8().constData(), "r");
    cmsHTRANSFORM t = cmsCreateTransform(in, TYPE_RGB_16, out, TYPE_BGRA_8, INTENT_PERCEPTUAL,
                                         cmsFLAGS_HIGHRESPRECALC | cmsFLAGS_NOCACHE);
    std::vector<quint32> pixels(size_t(kWidth) * kHeight);
    for (auto _ : state) {
        cmsDoTransform(t, f.image._data, pixels.data(), cmsUInt32Number(pixels.size()));
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["Mpixel/s"] =
        benchmark::Counter(double(kWidth) * kHeight * state.iterations() / 1e6, benchmark::Counter::kIsRate);
    cmsDeleteTransform(t);
    cmsCloseProfile(in);
    cmsCloseProfile(out);
}

} // namespace

BENCHMARK(BM_ResultToMonitor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResultThroughWorkingSpaceWithMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLcmsTransform)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
