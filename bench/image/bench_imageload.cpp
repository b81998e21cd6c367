// Loading a 24-megapixel 16-bit RGB TIFF (uncompressed and Deflate) beside tiffcp and a bare
// libtiff strip read of the same file, and a 24-megapixel raw file (12-bit samples, as cameras
// store them) decoded beside the same file served from the raw-conversion cache.
#include "image/cache/Qv_Tarvik_RawConvCache.h"
#include "image/core/Image.h"
#include "tests/support/TiffFixture.h"

#include "../../tests/image/TestDng.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <tiffio.h>
#include <vector>

namespace {

// Every benchmark reports cWidth × cHeight = 24,000,000 pixels per iteration as its items, so the
// rates of the different readers can be compared directly.
constexpr int cWidth = 6000;
constexpr int cHeight = 4000;

// Points at the temporary folder that main owns, so fixture() must not be called before main sets
// it, and every fixture is removed when main returns.
QTemporaryDir* gDir = nullptr;

QString fixture(const char* name)
{
    return gDir->filePath(QString::fromLatin1(name));
}

// Writes a chunky 16-bit RGB TIFF of the fixed size row by row; it returns false if the file
// cannot be created or any scanline write fails, and the file is closed in both cases.
bool writeRgb16(const QString& path, quint16 compression)
{
    TIFF* tif = createRgbTiff(path, quint32(cWidth), quint32(cHeight), 16, 16, compression);
    if (!tif)
        return false;
    // Deflate files get the horizontal predictor and zip quality 1, which keeps writing the
    // fixture quick.
    if (compression == COMPRESSION_ADOBE_DEFLATE) {
        TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
        TIFFSetField(tif, TIFFTAG_ZIPQUALITY, 1);
    }
    std::vector<quint16> row(size_t(cWidth) * 3);
    // A fixed seed stepped by a linear congruential formula makes every run write the same bytes.
    quint32 noise = 12345;
    bool ok = true;
    for (int y = 0; y < cHeight && ok; ++y) {
        for (int x = 0; x < cWidth * 3; ++x) {
            noise = noise * 1664525u + 1013904223u;
            // Each sample is a ramp plus 4 bits of grain (noise >> 28 is 0 to 15) and wraps at 16
            // bits: the last sample of the last row, with x = 17999 and y = 3999, gives 73992 plus
            // grain, which wraps to 8456 to 8471.
            row[size_t(x)] = quint16(x * 3 + y * 5 + (noise >> 28));
        }
        ok = TIFFWriteScanline(tif, row.data(), quint32(y), 0) == 1;
    }
    TIFFClose(tif);
    return ok;
}

void loadTiff(benchmark::State& state, const char* name)
{
    const QString path = fixture(name);
    for (auto _ : state) {
        Image image;
        // Any result other than 2 counts as a failed load and ends the run with an error.
        if (image.loadImage(path) != 2) {
            state.SkipWithError("not loaded");
            break;
        }
        // Reading the first row keeps the compiler from dropping the load.
        benchmark::DoNotOptimize(image.pixels().getRow16(0));
    }
    state.SetItemsProcessed(state.iterations() * qint64(cWidth) * cHeight);
}

// The least work libtiff itself does: every strip decoded into one buffer.
void libtiffStrips(benchmark::State& state, const char* name)
{
    const QByteArray path = QFile::encodeName(fixture(name));
    // The buffer holds the whole image at 3 samples of 2 bytes per pixel, which is 144,000,000
    // bytes, and is allocated once outside the timed loop.
    std::vector<uchar> buffer(size_t(cWidth) * cHeight * 6);
    for (auto _ : state) {
        // The 'm' mode flag turns off libtiff's memory-mapped reading, so the strips are read
        // through ordinary file I/O.
        TIFF* tif = TIFFOpen(path.constData(), "rm");
        const tmsize_t strip = TIFFStripSize(tif);
        uchar* at = buffer.data();
        // Each strip is decoded in place and the pointer moves by the bytes actually returned, so
        // a shorter last strip leaves no gap.
        for (quint32 s = 0; s < TIFFNumberOfStrips(tif); ++s)
            at += TIFFReadEncodedStrip(tif, s, at, strip);
        TIFFClose(tif);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations() * qint64(cWidth) * cHeight);
}

// tiffcp reads and decodes the file and writes it uncompressed.
void tiffcp(benchmark::State& state, const char* name)
{
    // Each iteration writes tiffcp's uncompressed copy here over the previous one, and the file is
    // removed after the run.
    const QString out = fixture("tiffcp-out.tif");
    for (auto _ : state) {
        const int code = QProcess::execute(QStringLiteral("tiffcp"),
                                           {QStringLiteral("-c"), QStringLiteral("none"), fixture(name), out});
        // QProcess::execute also returns a nonzero code when tiffcp cannot be started or crashes,
        // so a missing tool skips the benchmark instead of timing nothing.
        if (code != 0) {
            state.SkipWithError("tiffcp failed");
            break;
        }
    }
    QFile::remove(out);
    state.SetItemsProcessed(state.iterations() * qint64(cWidth) * cHeight);
}

void rawLoad(benchmark::State& state, bool cached)
{
    // Two separate files are used because main makes cached.dng differ from decoded.dng by one
    // byte, and only cached.dng gets a cache entry.
    const QString path = fixture(cached ? "cached.dng" : "decoded.dng");
    Qv_Tarvik_RawConvCache* cache = Qv_Tarvik_RawConvCache::instance();
    // The cache entry is made before timing: one untimed load decodes the raw and its pixels are
    // stored under the file's path, so the timed loads of cached.dng can be served from the cache.
    if (cached) {
        Image first;
        if (!cache || first.loadImage(path) != 2 || !cache->add(path, first.pixels().toByteArray())) {
            state.SkipWithError("no cache entry");
            return;
        }
    }
    for (auto _ : state) {
        Image image;
        if (image.loadImage(path) != 2) {
            state.SkipWithError("not loaded");
            break;
        }
        benchmark::DoNotOptimize(image.pixels().getRow16(0));
    }
    state.SetItemsProcessed(state.iterations() * qint64(cWidth) * cHeight);
}

} // namespace

BENCHMARK_CAPTURE(loadTiff, uncompressed, "rgb16.tif")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(libtiffStrips, uncompressed, "rgb16.tif")->Unit(benchmark::kMillisecond)->UseRealTime();
// Fixed iteration counts keep the runs of the external tiffcp and of the raw decodes short.
BENCHMARK_CAPTURE(tiffcp, uncompressed, "rgb16.tif")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(loadTiff, deflate, "rgb16-deflate.tif")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(libtiffStrips, deflate, "rgb16-deflate.tif")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(tiffcp, deflate, "rgb16-deflate.tif")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(rawLoad, decoded, false)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK_CAPTURE(rawLoad, from_cache, true)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The cache goes to a test location, never into the user's data folder.
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir dir;
    gDir = &dir;
    // The cache folder is set inside the temporary folder before any load, and the program exits
    // with 1 if it cannot be set.
    if (!Qv_Tarvik_RawConvCache::setDirPath(dir.filePath(QStringLiteral("rawConvCache"))))
        return 1;
    // All four fixtures are written before benchmarking, and any failure exits with 1 before any
    // benchmark runs.
    if (!writeRgb16(fixture("rgb16.tif"), COMPRESSION_NONE) ||
        !writeRgb16(fixture("rgb16-deflate.tif"), COMPRESSION_ADOBE_DEFLATE) ||
        !writeTestDng(fixture("decoded.dng"), cWidth, cHeight, false, 12) || !QFile::copy(fixture("decoded.dng"), fixture("cached.dng")))
        return 1;
    // The cached copy must have other content than the decoded one, or both would hit the cache.
    {
        QFile file(fixture("cached.dng"));
        if (!file.open(QIODevice::Append) || file.write("x", 1) != 1)
            return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Clearing afterwards removes the entry that the from_cache runs added.
    Qv_Tarvik_RawConvCache::instance()->clear();
    return 0;
}
