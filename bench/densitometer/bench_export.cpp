// The TIFF export of a 16-bit RGB image into a 16-bit RGB working space, beside a bare Little
// CMS transform of the same pixels written by libtiff.

#include "app/core/Qv_Tarvik_ImageParameter.h"
#include "app/densitometer/Qv_Tarvik_ExportWorker.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "image/core/RawImage.h"
#include "tests/support/TiffFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <lcms2.h>
#include <tiffio.h>

#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 1500;
constexpr int kHeight = 1000;

// A private home for the settings the program reads, and an sRGB profile file.
struct Fixture
{
    QTemporaryDir dir;
    QString profilePath;
    RawImage image;

    Fixture()
    {
        profilePath = dir.filePath(QStringLiteral("sRGB.icc"));
        cmsHPROFILE h = cmsCreate_sRGBProfile();
        cmsSaveProfileToFile(h, QFile::encodeName(profilePath).constData());
        cmsCloseProfile(h);
        // Three 16-bit channels per pixel; each row holds kWidth * 3 samples, which the fill below
        // indexes directly.
        image.allocate(kWidth, kHeight, 3, 16);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth * 3; ++x)
                image.getRow16(uint(y))[x] = ushort((x * 97 + y * 131) & 0xffff);
    }
};

Fixture& fixture()
{
    // Built on first call, before either timing loop starts, and shared by both benchmarks, so the
    // profile file and the image are made once per run and never timed.
    static Fixture f;
    return f;
}

void BM_Export(benchmark::State& state)
{
    Fixture& f = fixture();
    // The one sRGB profile serves as both the image profile and the working space, so the export
    // converts sRGB to sRGB, as the baseline does.
    std::unique_ptr<Qv_ColorProfileIF> srgb(Qv_ColorProfileIF::createProfile(f.profilePath));
    Qv_Tarvik_ImageParameter p;
    p.setImageType(Qv_Tarvik_ImageParameter::imageTypeRGBSpace);
    const QString out = f.dir.filePath(QStringLiteral("export.tif"));
    for (auto _ : state) {
        // The worker is constructed inside the loop, so its set-up counts in every export.
        Qv_Tarvik_ExportWorker worker(out, f.image, Qv_ColorProfileIF::csRGB, p, nullptr, nullptr, srgb.get(),
                                      srgb.get(), nullptr, QString());
        benchmark::DoNotOptimize(worker.exportToPath(out));
    }
    // The rate is pixels times iterations over elapsed time: 1.5 megapixels per export.
    state.counters["Mpixel/s"] =
        benchmark::Counter(double(kWidth) * kHeight * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

void BM_ExportBaseline(benchmark::State& state)
{
    Fixture& f = fixture();
    // Two handles on the same file act as source and destination, matching the export's profile
    // pair.
    cmsHPROFILE a = cmsOpenProfileFromFile(QFile::encodeName(f.profilePath).constData(), "r");
    cmsHPROFILE b = cmsOpenProfileFromFile(QFile::encodeName(f.profilePath).constData(), "r");
    const QString out = f.dir.filePath(QStringLiteral("baseline.tif"));
    std::vector<quint16> buffer(size_t(kWidth) * kHeight * 3);
    for (auto _ : state) {
        // Creating and deleting the transform in each iteration keeps its precalculation in the
        // timing, as the export pays it per run.
        cmsHTRANSFORM t = cmsCreateTransform(a, TYPE_RGB_16, b, TYPE_RGB_16, INTENT_RELATIVE_COLORIMETRIC,
                                             cmsFLAGS_HIGHRESPRECALC);
        // Each converted row lands at y * kWidth * 3 in one contiguous buffer, so the whole image
        // goes out as a single strip.
        for (int y = 0; y < kHeight; ++y)
            cmsDoTransform(t, f.image.getRow16(uint(y)), buffer.data() + size_t(y) * kWidth * 3, kWidth);
        cmsDeleteTransform(t);
        // Rows per strip equal to kHeight make one strip; its byte count is the sample count times
        // 2.
        TIFF* tif = createRgbTiff(out, quint32(kWidth), quint32(kHeight), 16, quint32(kHeight));
        if (!tif) {
            state.SkipWithError("cannot create the TIFF");
            // A break rather than a return still lets the profiles below be closed.
            break;
        }
        TIFFWriteEncodedStrip(tif, 0, buffer.data(), tmsize_t(buffer.size() * 2));
        TIFFClose(tif);
    }
    cmsCloseProfile(a);
    cmsCloseProfile(b);
    state.counters["Mpixel/s"] =
        benchmark::Counter(double(kWidth) * kHeight * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportBaseline)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The program's settings go to a private folder, never to the user's own.
    QTemporaryDir home;
    // The variables are set before the application object exists; home is removed when main
    // returns.
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/.config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/.local/share")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.path() + QStringLiteral("/.cache")));
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
