// The program's TIFF export and hot-folder conversion of one file, end to end (read, convert,
// write), as a command that compare_tools.sh times beside other tools. Also writes the test
// input and compares two TIFF files sample by sample.
//
//   export_driver make-input <file.tif> <width> <height>
//   export_driver export <in.tif> <out.tif> <output profile> [intent 0..3, default 0]
//   export_driver rewrite <in.tif> <out.tif>
//   export_driver hotfolder <in.tif> <out.tif> <output profile> [intent 0..3, default 0]
//   export_driver hotfolder-metadata <in> <out.tif> <output profile> [intent 0..3, default 0]
//   export_driver hotfolder-metadata-running <in> <out.tif> <output profile> [intent 0..3, default 0]
//   export_driver hotfolder-backlog <work folder> <files waiting> <files taken> <output profile>
//   export_driver compare <a.tif> <b.tif>

#include "app/core/Qv_Tarvik_ImageParameter.h"
#include "app/batch/Qv_Tarvik_HotfolderWorker.h"
#include "app/densitometer/Qv_Tarvik_ExportWorker.h"
#include "app/pipeline/Qv_Tarvik_BandRunner.h"
#include "app/pipeline/Qv_Tarvik_ConversionSteps.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "image/core/Image.h"
#include "colour/maths/toolkit/UsableCores.h"
#include "image/writing/TiffSaveFile.h"
#include "tests/support/TiffFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <lcms2.h>
#include <tiffio.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <atomic>

using P = Qv_Tarvik_ImageParameter;

namespace {

// 16-bit RGB in strips of 128 rows with an embedded sRGB profile: smooth ramps with a little
// pseudo-random texture, so that the transform sees many different colours.
int makeInput(const QString& path, int width, int height)
{
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(srgb, nullptr, &size);
    std::vector<char> icc(size);
    cmsSaveProfileToMem(srgb, icc.data(), &size);
    cmsCloseProfile(srgb);
    TIFF* tif = createRgbTiff(path, quint32(width), quint32(height), 16, 128u);
    if (!tif)
        return 1;
    TIFFSetField(tif, TIFFTAG_ICCPROFILE, quint32(size), icc.data());
    std::vector<quint16> row(size_t(width) * 3);
    quint32 noise = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int n = int(noise >> 22) - 512;
            const int v[3] = {x * 65535 / width + n, y * 65535 / height - n, (x + y) * 65535 / (width + height) + n / 2};
            for (int c = 0; c < 3; ++c)
                row[size_t(x) * 3 + size_t(c)] = quint16(std::min(65535, std::max(0, v[c])));
        }
        if (TIFFWriteScanline(tif, row.data(), quint32(y), 0) != 1) {
            TIFFClose(tif);
            return 1;
        }
    }
    TIFFClose(tif);
    return 0;
}

P cmykParameter(const QString& outputProfilePath, int intent)
{
    P p;
    p.setImageType(P::imageTypeDefault);
    p.setUseWorkProfile(false);
    p.setUseOutputProfile(true);
    p.setOutputType(P::outputTypeCMYKPrinter);
    p.setOutputProfilePath(outputProfilePath);
    p.setOutputRenderIntent(intent);
    p.setWantBitDepth(16);
    return p;
}

std::unique_ptr<Qv_ColorProfileIF> embeddedProfile(const Image& image)
{
    if (image.header().iccProfile.isEmpty())
        return nullptr;
    return std::unique_ptr<Qv_ColorProfileIF>(
        Qv_ColorProfileIF::createProfile(image.header().iccProfile));
}

// As the image tab does it, except that the loaded pixels are handed to the export instead
// of staying on screen.
int exportFile(const QString& in, const QString& out, const QString& profilePath, int intent)
{
    Image image;
    if (image.loadImage(in) != Image::cLoadOk)
        return 2;
    const std::unique_ptr<Qv_ColorProfileIF> source = embeddedProfile(image);
    const std::unique_ptr<Qv_ColorProfileIF> output(Qv_ColorProfileIF::createProfile(profilePath));
    if (!source || !output)
        return 3;
    const Placement placement = image.header().placement;
    // The pixels are in the embedded profile's space: RGB, or grey for a grey picture.
    Qv_Tarvik_ExportWorker worker(out, std::move(image.pixels()), source->dataColorSpace(),
                                  cmykParameter(profilePath, intent), source.get(), nullptr, nullptr, nullptr, output.get(), QString());
    worker.setPlacement(placement);
    return worker.exportToPath(out) ? 0 : 4;
}

// What the export costs without its conversion: the file loaded as exportFile loads it and
// written back as it stands, through the export's own writing (one uncompressed strip, bands
// appended in order by the band runner on every usable core, sent on to the disk while the
// rest follows, committed), its bands copied where the export converts them.
int rewriteFile(const QString& in, const QString& out)
{
    Image image;
    if (image.loadImage(in) != Image::cLoadOk)
        return 2;
    const RawImage& pixels = image.pixels();
    const int width = int(pixels.getWidth());
    const int height = int(pixels.getHeight());
    const quint64 rowBytes = pixels.getBytesPerRow();
    if (pixels.getChannels() != 3 || pixels.getBitsPerSample() != 16 || height < 1)
        return 3;
    TiffSaveFile file(out);
    TIFF* tif = file.tiff();
    if (!tif)
        return 4;
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, quint32(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, quint32(height));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, quint32(height));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    const QByteArray icc = image.header().iccProfile;
    if (!icc.isEmpty())
        TIFFSetField(tif, TIFFTAG_ICCPROFILE, quint32(icc.size()), icc.constData());
    if (quint64(TIFFStripSize(tif)) != rowBytes * quint64(height) || !file.reserve(rowBytes * quint64(height)))
        return 4;
    const Qv_Tarvik_BandRunner::Edges bands = Qv_Tarvik_BandRunner::evenBands(
        height, Qv_Tarvik_ConversionSteps::bandCount(width, height, {3}, Qv_Tarvik_ExportWorker::cMinimumBandRows));
    const int rows = (height + int(bands.size()) - 2) / std::max(1, int(bands.size()) - 1);
    const int threads = std::min(usableCores(), int(bands.size()) - 1);
    auto copy = [&](int, int startY, int count, unsigned char* into) {
        std::memcpy(into, pixels.getRow8(uint(startY)), size_t(rowBytes) * size_t(count));
        return true;
    };
    auto write = [&](int, int count, const unsigned char* data) {
        return file.appendToStrip(data, quint64(count) * rowBytes);
    };
    if (!Qv_Tarvik_BandRunner::run(bands, threads, size_t(rowBytes) * size_t(rows), copy, write, {}))
        return 4;
    return file.commit() ? 0 : 4;
}

// The hot folder's conversion of one file as it takes it from its input folder, with the
// metadata copy by exiftool on the PATH, started as the hot folder is activated, or left out
// (PATH then holds no programs). A copy that failed fails the run. `running`: the file comes to
// a hot folder that has converted one like it before (the same file, so that its exiftool is
// running), and the seconds it took from being taken to its result in place are printed.
int hotfolderFile(const QString& in, const QString& out, const QString& profilePath, int intent, bool metadata,
                  bool running = false)
{
    if (!metadata)
        qputenv("PATH", "");
    Qv_Tarvik_HotfolderWorker worker(cmykParameter(profilePath, intent), QString(), QString(), QString(), QString());
    // As the activation of a hot folder does: exiftool loads while the file is taken.
    if (metadata)
        worker.startExiftool();
    if (running) {
        // The same file first: exiftool loads the modules of a kind of file when it first meets
        // one, as a hot folder's exiftool does with its first file of that kind.
        QTemporaryDir first(QFileInfo(out).absolutePath() + QStringLiteral("/first-XXXXXX"));
        if (!first.isValid() || !worker.processImage(in, first.filePath(QStringLiteral("first.tif"))))
            return 4;
    }
    QElapsedTimer clock;
    clock.start();
    if (!worker.processImage(in, out))
        return 4;
    if (metadata && !worker.metadataReason().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(worker.metadataReason()));
        return 5;
    }
    if (running)
        std::printf("%.3f\n", double(clock.nsecsElapsed()) / 1e9);
    return 0;
}

// A running hot folder that finds `waiting` small files in its input folder, as after a network
// copy, converting each into CMYK without its metadata copy (PATH holds no programs). Prints the
// seconds per file of the first `taken` files: from the start, and from the first file taken to
// the last result in place (what the backlog costs each file once the hot folder runs). Gives up
// after two minutes, counting what was converted by then. With `model`, the waiting files are
// copies of it rather than small ones: the whole way of a large file through the hot folder, its
// take and the checks of its version included.
int hotfolderBacklog(const QString& work, int waiting, int taken, const QString& profilePath,
                     const QString& model = QString())
{
    qputenv("PATH", "");
    const QStringList names = {"in", "processed", "done", "error"};
    QStringList folders;
    for (const QString& name : names) {
        folders << work + QLatin1Char('/') + name;
        if (!QDir(folders.last()).removeRecursively() || !QDir().mkpath(folders.last()))
            return 2;
    }
    const QString small = work + QStringLiteral("/model.tif");
    if (model.isEmpty() && makeInput(small, 32, 16) != 0)
        return 2;
    QFile m(model.isEmpty() ? small : model);
    if (!m.open(QIODevice::ReadOnly))
        return 2;
    const QByteArray bytes = m.readAll();
    for (int i = 0; i < waiting; ++i) {
        QFile f(folders[0] + QStringLiteral("/file%1.tif").arg(i, 5, 10, QLatin1Char('0')));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return 2;
    }
    Qv_Tarvik_HotfolderWorker worker(cmykParameter(profilePath, 0), folders[0], folders[1], folders[2], folders[3]);
    std::atomic<int> done{0};
    std::atomic<qint64> firstTaken{-1}, lastDone{-1};
    QElapsedTimer clock;
    QObject::connect(
        &worker, &Qv_Tarvik_HotfolderWorker::processing, &worker,
        [&](const QString&) {
            qint64 none = -1;
            firstTaken.compare_exchange_strong(none, clock.nsecsElapsed());
        },
        Qt::DirectConnection);
    QObject::connect(
        &worker, &Qv_Tarvik_HotfolderWorker::succeeded, &worker,
        [&](const QString&, const QString&) {
            if (++done == taken) {
                lastDone = clock.nsecsElapsed();
                worker.requestCancel();
            }
        },
        Qt::DirectConnection);
    QObject::connect(
        &worker, &Qv_Tarvik_HotfolderWorker::error, &worker,
        [&](const QString& name, const QString& why) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(name), qPrintable(why));
            worker.requestCancel();
        },
        Qt::DirectConnection);
    QThread thread;
    worker.moveToThread(&thread);
    QObject::connect(&thread, &QThread::started, &worker, &Qv_Tarvik_HotfolderWorker::process);
    QObject::connect(&worker, &Qv_Tarvik_HotfolderWorker::finished, &thread, &QThread::quit, Qt::DirectConnection);
    clock.start();
    thread.start();
    if (!thread.wait(120000)) {
        worker.requestCancel();
        thread.wait();
    }
    const qint64 end = lastDone >= 0 ? lastDone.load() : clock.nsecsElapsed();
    const int converted = done.load();
    if (converted < 1 || firstTaken < 0)
        return 4;
    std::printf("%.4f %.4f %d\n", double(end) / 1e9 / converted, double(end - firstTaken) / 1e9 / converted,
                converted);
    return converted == taken ? 0 : 6;
}

// Samples that differ and the largest difference, over the whole image.
int compare(const QString& a, const QString& b)
{
    TIFF* ta = TIFFOpen(QFile::encodeName(a).constData(), "r");
    TIFF* tb = TIFFOpen(QFile::encodeName(b).constData(), "r");
    if (!ta || !tb)
        return 2;
    quint32 wa = 0, ha = 0, wb = 0, hb = 0;
    TIFFGetField(ta, TIFFTAG_IMAGEWIDTH, &wa);
    TIFFGetField(ta, TIFFTAG_IMAGELENGTH, &ha);
    TIFFGetField(tb, TIFFTAG_IMAGEWIDTH, &wb);
    TIFFGetField(tb, TIFFTAG_IMAGELENGTH, &hb);
    if (wa != wb || ha != hb || TIFFScanlineSize(ta) != TIFFScanlineSize(tb))
        return 3;
    std::vector<quint16> ra(size_t(TIFFScanlineSize(ta)) / 2), rb(ra.size());
    quint64 differ = 0;
    int largest = 0;
    for (quint32 y = 0; y < ha; ++y) {
        if (TIFFReadScanline(ta, ra.data(), y, 0) != 1 || TIFFReadScanline(tb, rb.data(), y, 0) != 1)
            return 4;
        for (size_t i = 0; i < ra.size(); ++i)
            if (ra[i] != rb[i]) {
                ++differ;
                largest = std::max(largest, std::abs(int(ra[i]) - int(rb[i])));
            }
    }
    std::printf("%llu of %llu samples differ, largest difference %d\n", static_cast<unsigned long long>(differ),
                static_cast<unsigned long long>(quint64(wa) * ha * (ra.size() / wa)), largest);
    TIFFClose(ta);
    TIFFClose(tb);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() == 5 && a[1] == QLatin1String("make-input"))
        return makeInput(a[2], a[3].toInt(), a[4].toInt());
    // The rendering intent as the colour match numbers it: 0 perceptual .. 3 absolute.
    bool intentOk = true;
    const int intent = a.size() == 6 ? a[5].toInt(&intentOk) : 0;
    const bool convert = (a.size() == 5 || a.size() == 6) && intentOk && intent >= 0 && intent <= 3;
    if (convert && a[1] == QLatin1String("export"))
        return exportFile(a[2], a[3], a[4], intent);
    if (convert && a[1] == QLatin1String("hotfolder"))
        return hotfolderFile(a[2], a[3], a[4], intent, false);
    if (convert && a[1] == QLatin1String("hotfolder-metadata"))
        return hotfolderFile(a[2], a[3], a[4], intent, true);
    if (convert && a[1] == QLatin1String("hotfolder-metadata-running"))
        return hotfolderFile(a[2], a[3], a[4], intent, true, true);
    if ((a.size() == 6 || a.size() == 7) && a[1] == QLatin1String("hotfolder-backlog"))
        return hotfolderBacklog(a[2], a[3].toInt(), a[4].toInt(), a[5], a.size() == 7 ? a[6] : QString());
    if (a.size() == 4 && a[1] == QLatin1String("rewrite"))
        return rewriteFile(a[2], a[3]);
    if (a.size() == 4 && a[1] == QLatin1String("compare"))
        return compare(a[2], a[3]);
    std::fprintf(stderr, "usage: export_driver make-input|export|rewrite|hotfolder|hotfolder-metadata[-running]|hotfolder-backlog|compare ...\n");
    return 1;
}
