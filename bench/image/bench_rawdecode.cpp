// Decoding an 8-megapixel camera raw file (3264 x 2448, 12-bit samples as cameras store them,
// written by the tests' DNG writer) through the image loader, beside LibRaw's own dcraw_emu
// with the same settings (linear 16-bit camera colour, no white balance, no brightening,
// TIFF) writing to the null device. Run on all cores and on two with bench/image/raw_decode.sh.
#include "image/cache/Qv_Tarvik_RawConvCache.h"
#include "image/core/Image.h"

#include "../../tests/image/TestDng.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int cWidth = 3264;
constexpr int cHeight = 2448;

QString gRaw;

void loaderDecode(benchmark::State& state)
{
    for (auto _ : state) {
        Image image;
        if (image.loadImage(gRaw) != 2) {
            state.SkipWithError("not decoded");
            return;
        }
        benchmark::DoNotOptimize(image.pixels().getRow16(0));
    }
    state.counters["Mpixel/s"] = benchmark::Counter(
        double(cWidth) * cHeight * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

// -g 1 1: linear curve; -r 1 1 1 1: no white-balance scaling; +M: the camera matrix; -o 0: raw
// colour; -6: 16 bits; -T: TIFF; -W: no automatic brightening; -Z -: to standard output.
void dcrawEmu(benchmark::State& state)
{
    const QStringList arguments{QStringLiteral("-g"),
                                QStringLiteral("1"),
                                QStringLiteral("1"),
                                QStringLiteral("-r"),
                                QStringLiteral("1"),
                                QStringLiteral("1"),
                                QStringLiteral("1"),
                                QStringLiteral("1"),
                                QStringLiteral("+M"),
                                QStringLiteral("-o"),
                                QStringLiteral("0"),
                                QStringLiteral("-6"),
                                QStringLiteral("-T"),
                                QStringLiteral("-W"),
                                QStringLiteral("-Z"),
                                QStringLiteral("-"),
                                gRaw};
    for (auto _ : state) {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(QStringLiteral("dcraw_emu"), arguments);
        if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0) {
            state.SkipWithError("dcraw_emu failed");
            return;
        }
    }
    state.counters["Mpixel/s"] = benchmark::Counter(
        double(cWidth) * cHeight * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(loaderDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(dcrawEmu)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The raw-conversion cache is looked up in a test location, never the user's data folder.
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir dir;
    gRaw = dir.filePath(QStringLiteral("camera.dng"));
    if (!writeTestDng(gRaw, cWidth, cHeight, false, 12))
        return 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
