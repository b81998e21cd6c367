/*
 * Tests the export worker, which converts a RawImage through source, working and output profiles,
 * or mixes spot channels from a spot list, and writes a TIFF. Each test builds a
 * Qv_Tarvik_ImageParameter and hands the worker pixels, a source space, profiles and a spot list
 * path. It runs the worker with runExport (process on the calling thread, signals caught by
 * QSignalSpy) or with exportToPath, then opens the result through libtiff with readTiff. The
 * profiles made once in initTestCase are shared by every test. Two process-wide atomics let a test
 * make fallocate and fsync fail with a chosen errno; they must go back to zero after that export.
 */
#include "DensiFixtures.h"
#include "tests/image/TestTiff.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ResolutionFiles.h"
#include "tests/support/TificcReference.h"

#include "../FreshHome.h"
#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "app/core/Qv_Tarvik_ImageParameter.h"
#include "app/densitometer/Qv_Tarvik_ExportWorker.h"
#include "app/pipeline/Qv_Tarvik_ConversionSteps.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "colour/profiles/image/Qv_ColorImageIF.h"
#include "colour/profiles/match/Qv_TransformCache.h"
#include "image/core/Image.h"
#include "image/core/RawImage.h"
#include "tests/support/WorkDeadline.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <lcms2.h>
#include <tiffio.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

// A file-scope instance that stays alive for the whole run of the tests below.
static FreshHome freshHome;

using P = Qv_Tarvik_ImageParameter;
using Profile = std::unique_ptr<Qv_ColorProfileIF>;
using Space = Qv_ColorProfileIF::eColorSpace;

namespace {

// What a written TIFF holds.
struct Tiff
{
    // exists is false when libtiff cannot open the path, and every other field then keeps its
    // default: photometric -1, counts and sizes zero.
    bool exists = false;
    int photometric = -1, samples = 0, bits = 0, compression = 0, rowsPerStrip = 0, strips = 0;
    quint32 width = 0, height = 0;
    float xres = 0, yres = 0;
    // icc and data hold copies, so they outlive the TIFF handle.
    QByteArray icc;
    QByteArray data;

    // The index counts samples, not bytes: word(3 * px) is the first 16-bit sample of pixel px.
    // libtiff returns decoded strips in host byte order, so the words compare directly.
    quint16 word(int index) const { return reinterpret_cast<const quint16*>(data.constData())[index]; }
    // Reads the same samples as signed values, for the a* and b* of 16-bit CIELab files.
    qint16 signedWord(int index) const { return reinterpret_cast<const qint16*>(data.constData())[index]; }
    quint8 byte(int index) const { return quint8(data[index]); }
};

Tiff readTiff(const QString& path)
{
    Tiff t;
    // Strips as written: libtiff would cut one large strip into small ones when reading.
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "rc");
    if (!tif)
        return t;
    t.exists = true;
    quint16 v16 = 0;
    quint32 v32 = 0;
    if (TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &v16))
        t.photometric = v16;
    // TIFFGetFieldDefaulted supplies the TIFF default when a tag is absent, so samples, bits and
    // compression are always set.
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &v16);
    t.samples = v16;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &v16);
    t.bits = v16;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &v16);
    t.compression = v16;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &t.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &t.height);
    // rowsPerStrip stays 0 when the tag is missing.
    if (TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &v32))
        t.rowsPerStrip = int(v32);
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &t.xres);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &t.yres);
    quint32 iccSize = 0;
    void* icc = nullptr;
    // libtiff owns the profile's bytes only until TIFFClose, hence the copy.
    if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &iccSize, &icc))
        t.icc = QByteArray(static_cast<const char*>(icc), int(iccSize));
    t.strips = int(TIFFNumberOfStrips(tif));
    // The decoded strips are joined in order. TIFFStripSize is the size of a full strip, and the
    // read returns how many bytes a shorter last strip really holds.
    for (int s = 0; s < t.strips; ++s) {
        const tmsize_t size = TIFFStripSize(tif);
        QByteArray strip(int(size), '\0');
        const tmsize_t n = TIFFReadEncodedStrip(tif, uint32_t(s), strip.data(), size);
        t.data += strip.left(int(n));
    }
    TIFFClose(tif);
    return t;
}

RawImage image8(int w, int h, int channels, std::initializer_list<int> pixel)
{
    RawImage r;
    r.allocate(uint(w), uint(h), ushort(channels), 8);
    // The pixel list repeats across channels, since channel c takes v[c % size]. So {0} zeroes all
    // six channels of a six-channel image, and {128} sets every band of a 31-band one.
    const std::vector<int> v(pixel);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c)
                r.getRow8(uint(y))[x * channels + c] = uchar(v[size_t(c) % v.size()]);
    return r;
}

RawImage image16(int w, int h, int channels, std::initializer_list<int> pixel)
{
    RawImage r;
    r.allocate(uint(w), uint(h), ushort(channels), 16);
    // The same repetition at 16 bits per sample.
    const std::vector<int> v(pixel);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c)
                r.getRow16(uint(y))[x * channels + c] = ushort(v[size_t(c) % v.size()]);
    return r;
}

bool runExport(Qv_Tarvik_ExportWorker& worker, QList<int>* progress = nullptr)
{
    // process runs on the calling thread, so both spies hold their signals when it returns.
    // Success needs finished exactly once and succeeded() true, and the progress values are
    // collected in the order they came.
    QSignalSpy spy(&worker, &Qv_Tarvik_ExportWorker::progress);
    QSignalSpy finished(&worker, &Qv_Tarvik_ExportWorker::finished);
    worker.process();
    if (progress)
        for (const QList<QVariant>& args : qAsConst(spy))
            *progress << args[0].toInt();
    return finished.size() == 1 && worker.succeeded();
}

// The system's answers a full or failing disk gives, without filling one: set for one export.
std::atomic<int> fallocateAnswer{0};
std::atomic<int> fsyncAnswer{0};

} // namespace

// Defined in the test program, so the export's calls resolve here first. RTLD_NEXT finds the next
// definition, the C library's, and it is looked up only once, on the first call.
extern "C" int fallocate(int fd, int mode, off_t offset, off_t length)
{
    using Fallocate = int (*)(int, int, off_t, off_t);
    static const Fallocate real = reinterpret_cast<Fallocate>(::dlsym(RTLD_NEXT, "fallocate"));
    if (const int error = fallocateAnswer.load()) {
        errno = error;
        return -1;
    }
    return real(fd, mode, offset, length);
}

// The same for fsync, so a device error can appear at the sync that ends the write.
extern "C" int fsync(int fd)
{
    using Fsync = int (*)(int);
    static const Fsync real = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
    if (const int error = fsyncAnswer.load()) {
        errno = error;
        return -1;
    }
    return real(fd);
}

class TestExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void layouts_data();
    void layouts();
    void embedsTheProfileItConvertedInto();
    void matchValues();
    void multichannelComplement();
    void resolutions();
    void resolutionOfTheSourceFile_data();
    void resolutionOfTheSourceFile();
    void sharedPixelsOutliveTheCaller();
    void spectralImage_data();
    void spectralImage();
    void bandsGiveTheWholeImage_data();
    void bandsGiveTheWholeImage();
    void loadedFileAsLittleCmsConvertsIt_data();
    void loadedFileAsLittleCmsConvertsIt();
    void throughTheWorkingSpaceHoldsToTheFloatChain_data();
    void throughTheWorkingSpaceHoldsToTheFloatChain();
    void cancelledExport();
    void progressAndCancelWhileWriting();
    void failuresSayWhy_data();
    void failuresSayWhy();
    void sameFile_data();
    void sameFile();
    void failureKeepsTheOldFile();
    void fullDiskKeepsTheOldFile_data();
    void fullDiskKeepsTheOldFile();
    void plantedLinkNotFollowed();
    void spotExport();
    void spotExportHighByte();
    void cancelledSpotExport();
    void embeddedProcessProfileFile();
    void spotMixThatCannotBeMadeWritesNothing_data();
    void spotMixThatCannotBeMadeWritesNothing();

private:
    QTemporaryDir dir;
    QString srgbPath, labPath, sixPath, listPath;
    Profile srgb, lab, cmyk, six;
};

// The fixture writers put sRGB, Lab and six-colour profiles into the temporary folder, while the
// CMYK profile comes from a path of its own. Every later test uses these four profiles and the
// spot list at listPath.
void TestExport::initTestCase()
{
    QVERIFY(dir.isValid());
    srgbPath = densifixture::srgb(dir.path());
    labPath = densifixture::lab(dir.path());
    sixPath = densifixture::sixColour(dir.path());
    srgb.reset(Qv_ColorProfileIF::createProfile(srgbPath));
    lab.reset(Qv_ColorProfileIF::createProfile(labPath));
    cmyk.reset(Qv_ColorProfileIF::createProfile(densifixture::cmyk()));
    six.reset(Qv_ColorProfileIF::createProfile(sixPath));
    QVERIFY(srgb && lab && cmyk && six);
    listPath = dir.filePath(QStringLiteral("spots.CIE"));
    QVERIFY(densifixture::writeSpotList(listPath));
}

void TestExport::layouts_data()
{
    QTest::addColumn<bool>("useOutput");
    QTest::addColumn<int>("outputType");
    QTest::addColumn<QString>("work");
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("imageBits");
    // want 0 means the bit depth follows the image's. photometric -1 means the export must fail
    // and leave no file.
    QTest::addColumn<int>("want");
    QTest::addColumn<int>("photometric"); // -1: no file
    QTest::addColumn<int>("samples");
    QTest::addColumn<int>("bits");
    QTest::addColumn<QString>("icc");
    // Without a working space or an output, the file is 16-bit CIELab with no profile. A Lab
    // working space gives the same even when 8 bits are asked for.
    QTest::newRow("no working space") << false << 0 << "" << "" << 8 << 0 << PHOTOMETRIC_CIELAB << 3 << 16 << "";
    QTest::newRow("Lab working space") << false << 0 << "lab" << "" << 8 << 8 << PHOTOMETRIC_CIELAB << 3 << 16 << "";
    // The output profile is ignored while useOutput is false, so the file stays in the sRGB
    // working space.
    QTest::newRow("RGB working space") << false << 0 << "srgb" << "cmyk" << 8 << 0 << PHOTOMETRIC_RGB << 3 << 8
                                       << "srgb";
    // want 0 keeps a 16-bit image at 16 bits, and asking for 8 gives 8.
    QTest::newRow("16-bit automatic") << false << 0 << "srgb" << "" << 16 << 0 << PHOTOMETRIC_RGB << 3 << 16
                                      << "srgb";
    QTest::newRow("16-bit asked for 8") << false << 0 << "srgb" << "" << 16 << 8 << PHOTOMETRIC_RGB << 3 << 8
                                        << "srgb";
    QTest::newRow("CMYK printer") << true << int(P::outputTypeCMYKPrinter) << "" << "cmyk" << 16 << 0
                                  << PHOTOMETRIC_SEPARATED << 4 << 16 << "cmyk";
    QTest::newRow("CMYK printer through RGB") << true << int(P::outputTypeCMYKPrinter) << "srgb" << "cmyk" << 8 << 0
                                              << PHOTOMETRIC_SEPARATED << 4 << 8 << "cmyk";
    // The six-colour output is written at 8 bits although 16 are asked for and the image has 16.
    // The RGB printer, from an 8-bit image, gives 16 when asked.
    QTest::newRow("six colours") << true << int(P::outputTypeMultiChPrinter) << "" << "six" << 16 << 16
                                 << PHOTOMETRIC_SEPARATED << 6 << 8 << "six";
    QTest::newRow("RGB printer") << true << int(P::outputTypeRGBPrinter) << "" << "srgb" << 8 << 16
                                 << PHOTOMETRIC_RGB << 3 << 16 << "srgb";
    // An output type that needs a profile but gets none, and an RGB printer given a CMYK profile,
    // both write nothing.
    QTest::newRow("no output profile") << true << int(P::outputTypeCMYKPrinter) << "" << "" << 8 << 0 << -1 << 0 << 0
                                       << "";
    QTest::newRow("RGB file through CMYK profile") << true << int(P::outputTypeRGBPrinter) << "" << "cmyk" << 8 << 0
                                                   << -1 << 0 << 0 << "";
}

void TestExport::layouts()
{
    QFETCH(bool, useOutput);
    QFETCH(int, outputType);
    QFETCH(QString, work);
    QFETCH(QString, output);
    QFETCH(int, imageBits);
    QFETCH(int, want);
    QFETCH(int, photometric);
    QFETCH(int, samples);
    QFETCH(int, bits);
    QFETCH(QString, icc);
    // Maps a row's profile name to a profile made in initTestCase; an empty or unknown name gives
    // null.
    auto profile = [&](const QString& name) -> const Qv_ColorProfileIF* {
        if (name == "srgb")
            return srgb.get();
        if (name == "lab")
            return lab.get();
        if (name == "cmyk")
            return cmyk.get();
        if (name == "six")
            return six.get();
        return nullptr;
    };
    P p;
    p.setImageType(P::imageTypeRGBSpace);
    p.setUseOutputProfile(useOutput);
    p.setOutputType(outputType);
    p.setWantBitDepth(want);
    p.setOutputRenderIntent(1);
    // Both depths hold the same colour, since 51400, 25700 and 12850 are 200, 100 and 50 times
    // 257.
    const RawImage image = imageBits == 8 ? image8(5, 3, 3, {200, 100, 50}) : image16(5, 3, 3, {51400, 25700, 12850});
    // The data tag keeps each row's file apart from the others.
    const QString path = dir.filePath(QStringLiteral("layout %1.tif").arg(QTest::currentDataTag()));
    Qv_Tarvik_ExportWorker worker(path, image, Qv_ColorProfileIF::csRGB, p, srgb.get(), nullptr, srgb.get(),
                                  profile(work), profile(output), QString());
    const bool ok = runExport(worker);
    const Tiff t = readTiff(path);
    QCOMPARE(ok, photometric >= 0);
    QCOMPARE(t.exists, photometric >= 0);
    if (photometric < 0)
        return;
    QCOMPARE(t.photometric, photometric);
    QCOMPARE(t.samples, samples);
    QCOMPARE(t.bits, bits);
    QCOMPARE(t.compression, COMPRESSION_NONE);
    QCOMPARE(t.width, 5u);
    QCOMPARE(t.height, 3u);
    QCOMPARE(t.strips, 1);
    // Uncompressed and in one strip: the CMYK 16-bit row needs 5 * 3 * 4 * 16 / 8 = 120 bytes.
    QCOMPARE(t.data.size(), 5 * 3 * samples * bits / 8);
    QCOMPARE(t.icc, icc.isEmpty() ? QByteArray() : profile(icc)->buffer());
    // No temporary file is left beside the export.
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral(".layout*")}, QDir::Files | QDir::Hidden).size(), 0);
}

void TestExport::embedsTheProfileItConvertedInto()
{
    // The output profile's file is replaced after the export took the profile: the file embeds
    // the profile its pixels were converted into, not what the file holds by then.
    const QString outputPath = dir.filePath(QStringLiteral("changing output.icc"));
    // Works on a copy, so replacing the file later leaves the sRGB fixture intact.
    QVERIFY(QFile::copy(srgbPath, outputPath));
    const Profile output(Qv_ColorProfileIF::createProfile(outputPath));
    QVERIFY(output);
    // The profile's bytes at the moment the worker takes it; these are what the file must embed.
    const QByteArray converted = output->buffer();
    P p;
    p.setImageType(P::imageTypeRGBSpace);
    p.setUseOutputProfile(true);
    p.setOutputType(P::outputTypeRGBPrinter);
    p.setOutputRenderIntent(1);
    const QString path = dir.filePath(QStringLiteral("embedded.tif"));
    Qv_Tarvik_ExportWorker worker(path, image8(5, 3, 3, {200, 100, 50}), Qv_ColorProfileIF::csRGB, p, srgb.get(),
                                  nullptr, srgb.get(), nullptr, output.get(), QString());
    // The swap happens after the worker is built and before it runs.
    QVERIFY(QFile::remove(outputPath));
    QVERIFY(QFile::copy(densifixture::wideGamut(dir.path()), outputPath));
    QVERIFY(runExport(worker));
    const Tiff t = readTiff(path);
    QVERIFY(t.exists);
    QVERIFY2(t.icc == converted, "the file embeds another profile than the one its pixels were converted into");
    // sRGB into sRGB keeps the values.
    QCOMPARE(QByteArray(t.data.constData(), 3), QByteArray("\xc8\x64\x32", 3));
}

void TestExport::matchValues()
{
    // sRGB to sRGB keeps the values; sRGB to Lab gives the TIFF CIELab encoding.
    P p;
    p.setImageType(P::imageTypeRGBSpace);
    const RawImage rgb = image8(4, 2, 3, {200, 100, 50});
    const QString rgbPath = dir.filePath(QStringLiteral("values rgb.tif"));
    // With no output profile, the worker converts into the working space, sRGB. Each value must
    // therefore stay within 1 of 200, 100 and 50.
    Qv_Tarvik_ExportWorker toRgb(rgbPath, rgb, Qv_ColorProfileIF::csRGB, p, nullptr, nullptr, srgb.get(), srgb.get(),
                                 nullptr, QString());
    QList<int> progress;
    QVERIFY(runExport(toRgb, &progress));
    // Started at 0, done at 100, back to 0 at the end.
    QCOMPARE(progress, QList<int>({0, 100, 0}));
    const Tiff a = readTiff(rgbPath);
    for (int i = 0; i < 4 * 2; ++i) {
        QVERIFY(std::abs(a.byte(3 * i) - 200) <= 1);
        QVERIFY(std::abs(a.byte(3 * i + 1) - 100) <= 1);
        QVERIFY(std::abs(a.byte(3 * i + 2) - 50) <= 1);
    }
    const RawImage grey = image8(2, 2, 3, {255, 255, 255});
    const QString labPathOut = dir.filePath(QStringLiteral("values lab.tif"));
    // With no working space (null), the file is CIELab.
    Qv_Tarvik_ExportWorker toLab(labPathOut, grey, Qv_ColorProfileIF::csRGB, p, nullptr, nullptr, srgb.get(), nullptr,
                                 nullptr, QString());
    QVERIFY(runExport(toLab));
    const Tiff b = readTiff(labPathOut);
    QCOMPARE(b.photometric, PHOTOMETRIC_CIELAB);
    // 16-bit TIFF CIELab stores L* from 0 to 65535 for 0 to 100, so white must pass 65400, about
    // L* 99.8. a* and b* are signed with 256 per unit, so under 128 means within half a unit of
    // neutral.
    QVERIFY2(b.word(0) > 65400, QByteArray::number(b.word(0)).constData());
    QVERIFY(std::abs(b.signedWord(1)) < 128);
    QVERIFY(std::abs(b.signedWord(2)) < 128);
}

void TestExport::multichannelComplement()
{
    // A six-colour image through the six-colour profile: channels 5 and 6 are stored complemented.
    P p;
    p.setImageType(P::imageTypeMultiCh);
    p.setUseOutputProfile(true);
    p.setOutputType(P::outputTypeMultiChPrinter);
    p.setOutputRenderIntent(1);
    // A blank sheet, every channel 0, over 3 × 2 pixels. The loop checks those six pixels: the
    // first four channels must stay within 2 of 0, the last two within 2 of 255.
    const RawImage paper = image8(3, 2, 6, {0});
    const QString path = dir.filePath(QStringLiteral("six.tif"));
    Qv_Tarvik_ExportWorker worker(path, paper, Qv_ColorProfileIF::cs6CLR, p, nullptr, nullptr, six.get(), nullptr,
                                  six.get(), QString());
    QVERIFY(runExport(worker));
    const Tiff t = readTiff(path);
    QCOMPARE(t.samples, 6);
    QCOMPARE(t.bits, 8);
    for (int px = 0; px < 6; ++px) {
        for (int c = 0; c < 4; ++c)
            QVERIFY2(t.byte(6 * px + c) <= 2, QByteArray::number(t.byte(6 * px + c)).constData());
        for (int c = 4; c < 6; ++c)
            QVERIFY2(t.byte(6 * px + c) >= 253, QByteArray::number(t.byte(6 * px + c)).constData());
    }
}

void TestExport::resolutions()
{
    P p;
    p.setImageType(P::imageTypeRGBSpace);
    RawImage image = image8(2, 2, 3, {10, 20, 30});
    // Only the vertical resolution is set; the horizontal one comes out at 72.
    Placement placement;
    placement.yResolution = 300;
    const QString path = dir.filePath(QStringLiteral("res.tif"));
    Qv_Tarvik_ExportWorker worker(path, image, Qv_ColorProfileIF::csRGB, p, nullptr, nullptr, srgb.get(), srgb.get(),
                                  nullptr, QString());
    worker.setPlacement(placement);
    QVERIFY(runExport(worker));
    const Tiff t = readTiff(path);
    QCOMPARE(t.xres, 72.0f);
    QCOMPARE(t.yres, 300.0f);
    // Two rows per strip puts the whole 2 × 2 image in a single strip.
    QCOMPARE(t.rowsPerStrip, 2);
}

void TestExport::resolutionOfTheSourceFile_data()
{
    // What each kind of file states, in the unit it states it; a camera raw states none of its
    // own pixels, whatever its preview says.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<int>("unit");
    QTest::newRow("TIFF per inch") << "tiff-inch" << "tif" << 300.0 << 150.0 << RESUNIT_INCH;
    QTest::newRow("TIFF per centimetre") << "tiff-cm" << "tif" << 120.0 << 60.0 << RESUNIT_CENTIMETER;
    QTest::newRow("JPEG, JFIF per inch") << "jpeg-jfif-inch" << "jpg" << 300.0 << 150.0 << RESUNIT_INCH;
    QTest::newRow("JPEG, JFIF per centimetre") << "jpeg-jfif-cm" << "jpg" << 120.0 << 60.0 << RESUNIT_CENTIMETER;
    QTest::newRow("JPEG, JFIF aspect only, Exif") << "jpeg-exif" << "jpg" << 240.0 << 240.0 << RESUNIT_INCH;
    // 118.11 per centimetre is 11811 per metre, the unit PNG uses; the export writes it per
    // centimetre.
    QTest::newRow("PNG per metre") << "png" << "png" << 118.11 << 59.06 << RESUNIT_CENTIMETER;
    QTest::newRow("camera raw") << "raw" << "dng" << 72.0 << 72.0 << RESUNIT_INCH;
}

void TestExport::resolutionOfTheSourceFile()
{
    // A loaded file's print resolution reaches the exported file, so that a layout program
    // places it at the size it had.
    QFETCH(QString, kind);
    QFETCH(QString, suffix);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(int, unit);
    const QString source = dir.filePath(QStringLiteral("resolution-source.") + suffix);
    // writeSource makes a file of the row's kind. The Image loader reads its placement, which
    // setPlacement then hands to the worker.
    QVERIFY(resolutionfiles::writeSource(source, kind));
    Image image;
    QCOMPARE(image.loadImage(source), int(Image::cLoadOk));
    P p;
    p.setImageType(P::imageTypeRGBSpace);
    const QString path = dir.filePath(QStringLiteral("resolution-export.tif"));
    Qv_Tarvik_ExportWorker worker(path, image.pixels(), Qv_ColorProfileIF::csRGB, p, nullptr, nullptr, srgb.get(),
                                  srgb.get(), nullptr, QString());
    worker.setPlacement(image.header().placement);
    QVERIFY2(runExport(worker), qPrintable(worker.failure()));
    const resolutionfiles::Resolution r = resolutionfiles::ofTiff(path);
    // The 0.01 tolerance allows for rounding in the stored rational numbers.
    QVERIFY2(qAbs(r.x - x) < 0.01 && qAbs(r.y - y) < 0.01,
             qPrintable(QStringLiteral("%1 x %2 written for %3 x %4").arg(r.x).arg(r.y).arg(x).arg(y)));
    QCOMPARE(r.unit, unit);
}

void TestExport::sharedPixelsOutliveTheCaller()
{
    // The worker shares the caller's pixels instead of copying them: once the caller has let go
    // of its share (an image tab showing another image), the export still writes the
    // conversion of the pixels it was given.
    RawImage image = image16(40, 30, 3, {52000, 30000, 9000});
    // Row 7's green runs 0, 1600, 3200 and on, so handing over the wrong pixels would change the
    // file.
    for (int x = 0; x < 40; ++x)
        image.getPixel16(uint(x), 7)[1] = quint16(x * 1600);
    P p;
    p.setImageType(P::imageTypeRGBSpace);
    p.setUseOutputProfile(true);
    p.setOutputType(P::outputTypeCMYKPrinter);
    const QString copied = dir.filePath(QStringLiteral("copied.tif"));
    // This worker is given the RawImage itself, and its file serves as the reference.
    Qv_Tarvik_ExportWorker copying(copied, image, Qv_ColorProfileIF::csRGB, p, nullptr, nullptr, srgb.get(), nullptr,
                                   cmyk.get(), QString());
    QVERIFY(runExport(copying));

    // The shared image is a copy. Resetting pixels drops the test's share, leaving the worker
    // holding the only one.
    auto pixels = std::make_shared<RawImage>(image);
    const QString shared = dir.filePath(QStringLiteral("shared.tif"));
    Qv_Tarvik_ExportWorker sharing(shared, std::shared_ptr<const RawImage>(pixels), Qv_ColorProfileIF::csRGB, p,
                                   nullptr, nullptr, srgb.get(), nullptr, cmyk.get(), QString());
    pixels.reset();
    QVERIFY(runExport(sharing));
    const Tiff expected = readTiff(copied);
    QVERIFY(!expected.data.isEmpty());
    QVERIFY(readTiff(shared).data == expected.data);
}

void TestExport::spectralImage_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<bool>("written");
    QTest::addColumn<bool>("illuminantFile");
    QTest::newRow("31 bands") << 31 << true << false;
    QTest::newRow("16 bands") << 16 << true << false;
    // One band is no spectrum, so no file is written.
    QTest::newRow("one band") << 1 << false << false;
    // The illuminant read from a file is owned and released by the worker (sanitizer build).
    QTest::newRow("illuminant file") << 31 << true << true;
}

void TestExport::spectralImage()
{
    // A flat 50 % reflector (128 of 255 in every band) is L* 76.2 in the CIELab file.
    QFETCH(int, channels);
    QFETCH(bool, written);
    QFETCH(bool, illuminantFile);
    P p;
    p.setImageType(P::imageTypeSpectral);
    p.setImageIlluminant(Qv_ColorimetryIF::illuminantD50);
    const QString folder = Qv_Tarvik_ApplicationPaths::illuminantsDirPath();
    if (illuminantFile) {
        QVERIFY(QDir().mkpath(folder));
        // A flat illuminant, 100 at every wavelength, written into the illuminants folder and
        // chosen by name.
        QVERIFY(spotfixture::writeSpotFile(folder + QStringLiteral("/Flat.txt"),
                                           {spotfixture::patch("F", "", 0, [](int) { return 100.0; })}));
        p.setImageIlluminantName(QStringLiteral("Flat"));
    }
    // Removes the folder even when a check below returns early, so other tests see no illuminant
    // file.
    const auto removeFolder = qScopeGuard([&] {
        if (illuminantFile)
            QDir(folder).removeRecursively();
    });
    const QString path = dir.filePath(QStringLiteral("spectral %1 %2.tif").arg(channels).arg(illuminantFile));
    Qv_Tarvik_ExportWorker worker(path, image8(2, 2, channels, {128}), Qv_ColorProfileIF::csNAME, p, nullptr,
                                  nullptr, nullptr, nullptr, nullptr, QString());
    QCOMPARE(runExport(worker), written);
    if (!written) {
        QVERIFY(!QFile::exists(path));
        return;
    }
    const Tiff t = readTiff(path);
    QCOMPARE(t.photometric, PHOTOMETRIC_CIELAB);
    // 128/255 is 0.502, whose cube root is 0.795, and 116 * 0.795 - 16 gives 76.2.
    const double L = 116.0 * std::cbrt(128.0 / 255.0) - 16.0;
    for (int px = 0; px < 4; ++px) {
        // A word divided by 655.35 is L*. a* and b* must lie within one unit (256) of zero.
        QVERIFY2(std::abs(t.word(3 * px) / 655.35 - L) < 0.3, QByteArray::number(t.word(3 * px) / 655.35).constData());
        QVERIFY(std::abs(t.signedWord(3 * px + 1)) < 256);
        QVERIFY(std::abs(t.signedWord(3 * px + 2)) < 256);
    }
}

void TestExport::bandsGiveTheWholeImage_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("bits"); // of the image; 32 for float samples
    QTest::addColumn<bool>("toOutput");
    // Small images take the exact transform in many thin bands; large ones the precalculated
    // one in bands each large enough to take it too.
    QTest::newRow("Lab, thin bands") << 64 << 200 << 8 << false;
    QTest::newRow("float samples into RGB") << 48 << 150 << 32 << false;
    QTest::newRow("CMYK through RGB, precalculated") << 120 << 2100 << 16 << true;
}

void TestExport::bandsGiveTheWholeImage()
{
    // The export converts band by band on several threads; its rows are those of converting
    // the whole image at once.
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, bits);
    QFETCH(bool, toOutput);
    RawImage image;
    image.allocate(uint(width), uint(height), 3, ushort(bits));
    QVERIFY(image.getSampleType() != 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                // A pattern that varies along x, y and channel, so every band holds different
                // values; at x 1, y 0, channel 0 the value is 0.37.
                const double v = std::fmod(0.37 * x + 0.11 * y * (c + 1) + 0.29 * c, 1.0);
                const uint i = uint((y * width + x) * 3 + c);
                // Samples are written straight into _data at the image's depth: 8-bit to 0..255,
                // 16-bit to 0..65535, float left in 0..1.
                if (bits == 8)
                    image._data[i] = uchar(std::lround(v * 255));
                else if (bits == 16)
                    reinterpret_cast<quint16*>(image._data)[i] = quint16(std::lround(v * 65535));
                else
                    reinterpret_cast<float*>(image._data)[i] = float(v);
            }
    P p;
    p.setImageType(P::imageTypeRGBSpace);
    p.setUseOutputProfile(toOutput);
    p.setOutputType(P::outputTypeCMYKPrinter);
    p.setOutputRenderIntent(0);
    p.setWorkRenderIntent(1);
    // Float images are asked for 16 bits, the depth the reference below uses.
    p.setWantBitDepth(bits == 8 ? 8 : 16);
    // 8-bit images convert into Lab and the others into sRGB; the CMYK row also passes through
    // sRGB.
    const Qv_ColorProfileIF* work = bits == 8 ? lab.get() : srgb.get();
    const Qv_ColorProfileIF* output = toOutput ? cmyk.get() : nullptr;
    const QString path = dir.filePath(QStringLiteral("bands %1.tif").arg(QTest::currentDataTag()));
    Qv_Tarvik_ExportWorker worker(path, image, Qv_ColorProfileIF::csRGB, p, nullptr, nullptr, srgb.get(), work,
                                  output, QString());
    QVERIFY(runExport(worker));
    const Tiff t = readTiff(path);
    QCOMPARE(t.strips, 1);

    // The whole image through the same steps at once.
    RawImage words;
    void* pixels = image._data;
    // Float samples are first turned into 16-bit words the same way, so both sides start from
    // identical input.
    if (bits == 32) {
        QVERIFY(Qv_Tarvik_ConversionSteps::floatsToWords(image, words));
        pixels = words._data;
    }
    std::unique_ptr<Qv_ColorImageIF> source(Qv_ColorImageIF::createColorImage(
        pixels, width, height, Qv_ColorProfileIF::csRGB, bits == 8 ? 8 : 16, 3, 0, false));
    const Space space = toOutput ? Qv_ColorProfileIF::csCMYK : work->dataColorSpace();
    const int samples = toOutput ? 4 : 3;
    // Always 16-bit samples: 3 per pixel into the working space, 4 into CMYK.
    QByteArray expected(width * height * samples * 2, '\0');
    std::unique_ptr<Qv_ColorImageIF> destination(
        Qv_ColorImageIF::createColorImage(expected.data(), width, height, space, 16, samples, 0, false));
    QVERIFY(source && destination);
    // With an output, the chain runs sRGB to the working space at intent 1 and on to CMYK at
    // intent 0, as set in p. Without one, it runs straight into the working space at intent 1.
    Qv_Tarvik_ConversionSteps::Chain chain(*srgb, toOutput ? work : nullptr, 1,
                                           toOutput ? *cmyk : *work, toOutput ? 0 : 1, 5000, toOutput);
    QVERIFY(chain.match(*source, *destination));
    // Lab results are turned from the ICC encoding into TIFF CIELab, the encoding the file holds.
    if (space == Qv_ColorProfileIF::csLab)
        QVERIFY(destination->convertLab_ICC2CIE());
    QCOMPARE(t.data.size(), expected.size());
    // Byte equality, not a tolerance: converting in bands must not change a single sample.
    QVERIFY(t.data == expected);
}

void TestExport::loadedFileAsLittleCmsConvertsIt_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("intent");
    QTest::addColumn<QString>("shipped"); // a shipped profile's file name; empty: Little CMS's sRGB
    // Images of several megabytes, held in buffers of their own, as a photograph is.
    QTest::newRow("16-bit, relative colorimetric") << 16 << 1 << QString();
    QTest::newRow("16-bit, perceptual") << 16 << 0 << QString();
    QTest::newRow("8-bit, relative colorimetric") << 8 << 1 << QString();
    // The shipped version 2 display profiles store a D65 media white; at absolute intent, the
    // one a collection starts with, Little CMS takes D50 for them.
    QTest::newRow("16-bit, absolute colorimetric, shipped sRGB")
        << 16 << 3 << QStringLiteral("sRGB Profile.icc");
    QTest::newRow("8-bit, absolute colorimetric, shipped Adobe RGB")
        << 8 << 3 << QStringLiteral("AdobeRGB1998.icc");
}

void TestExport::loadedFileAsLittleCmsConvertsIt()
{
    // A file loaded as an image tab loads it and exported into 16-bit CMYK holds what tificc
    // makes of the same file.
    QFETCH(int, bits);
    QFETCH(int, intent);
    QFETCH(QString, shipped);
    // tificc is a Little CMS command-line utility; without it there is nothing to compare against.
    if (tificcreference::program().isEmpty())
        QSKIP("tificc (liblcms2-utils) is not installed");
    TestTiff t;
    // 1500 × 700 pixels in strips of 64 rows give eleven strips, the last of 60 rows.
    t.width = 1500;
    t.height = 700;
    t.bps = quint16(bits);
    t.rowsPerStrip = 64;
    QFile icc(shipped.isEmpty() ? srgbPath
                                : QStringLiteral(TARVIK_TEST_DATA "/../../resources/profiles/") + shipped);
    QVERIFY(icc.open(QIODevice::ReadOnly));
    t.icc = icc.readAll();
    // Noise fills every byte of the pixel data, so any difference between the two converters
    // shows.
    t.pixels = tificcreference::noise(int(t.rowBytes() * t.height), 7);
    const QString source = dir.filePath(QStringLiteral("photo %1.tif").arg(QTest::currentDataTag()));
    QVERIFY(t.write(source));
    const QString reference = dir.filePath(QStringLiteral("tificc %1.tif").arg(QTest::currentDataTag()));
    QString why;
    // The reference: tificc converts the same file into the CMYK fixture at the row's intent.
    QVERIFY2(tificcreference::convert(source, densifixture::cmyk(), intent, reference, &why), qPrintable(why));

    Image image;
    QCOMPARE(image.loadImage(source), int(Image::cLoadOk));
    // The profile embedded in the loaded file becomes the source profile, as it does for an image
    // tab.
    const Profile embedded(Qv_ColorProfileIF::createProfile(image.header().iccProfile));
    QVERIFY(embedded);
    P p;
    p.setImageType(P::imageTypeDefault);
    p.setUseWorkProfile(false);
    p.setUseOutputProfile(true);
    p.setOutputType(P::outputTypeCMYKPrinter);
    p.setOutputRenderIntent(intent);
    p.setWantBitDepth(16);
    const QString path = dir.filePath(QStringLiteral("export %1.tif").arg(QTest::currentDataTag()));
    // The pixels are moved out of image, which is not used afterwards.
    Qv_Tarvik_ExportWorker worker(path, std::move(image.pixels()), Qv_ColorProfileIF::csRGB, p, embedded.get(),
                                  nullptr, nullptr, nullptr, cmyk.get(), QString());
    // exportToPath runs the export directly and returns whether the file was written.
    QVERIFY2(worker.exportToPath(path), qPrintable(worker.failure()));
    const QByteArray expected = tificcreference::samples(reference);
    // 16-bit CMYK needs 1500 × 700 × 4 × 2 = 8,400,000 bytes.
    QCOMPARE(expected.size(), int(t.width * t.height * 4 * 2));
    QVERIFY2(tificcreference::samples(path) == expected, "the export differs from tificc's conversion");
}

void TestExport::throughTheWorkingSpaceHoldsToTheFloatChain_data()
{
    QTest::addColumn<bool>("cmykOutput");
    // Into RGB the one transform holds to the float chain closely; a CMYK table profile's own
    // 16-bit precalculated grid strays further, so there it must do no worse than the two
    // steps through a 16-bit image that it replaces.
    QTest::newRow("RGB output") << false;
    QTest::newRow("CMYK output") << true;
}

void TestExport::throughTheWorkingSpaceHoldsToTheFloatChain()
{
    // An export through a working space into an output profile runs as one transform: its
    // colours stay near what the float chain gives (each step in floating point, the working
    // space's values held to their range between them), and another export of the same set-up
    // builds no transform.
    QFETCH(bool, cmykOutput);
    const int width = 400, height = 300; // above the precalculated grid's size
    RawImage image;
    image.allocate(uint(width), uint(height), 3, 16);
    QVERIFY(image.getSampleType() != 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            quint16* px = image.getPixel16(uint(x), uint(y));
            px[0] = quint16(x * 65535 / (width - 1));
            px[1] = quint16(y * 65535 / (height - 1));
            // Red ramps across the image, green ramps down it, and blue cycles through 256 levels,
            // scaled by 257 to fill 0..65535.
            px[2] = quint16(((x * 7 + y * 13) % 256) * 257);
        }
    // A wider working space than the image's.
    const Profile work(Qv_ColorProfileIF::createAdobeRGBProfile());
    QVERIFY(work && work->isValid());

    const Profile output(Qv_ColorProfileIF::createProfile(cmykOutput ? densifixture::cmyk() : srgbPath));
    QVERIFY(output);
    const int samples = cmykOutput ? 4 : 3;
    P p;
    p.setImageType(P::imageTypeRGBSpace);
    p.setUseOutputProfile(true);
    p.setOutputType(cmykOutput ? P::outputTypeCMYKPrinter : P::outputTypeRGBPrinter);
    p.setOutputRenderIntent(0);
    p.setWorkRenderIntent(1);
    p.setWantBitDepth(16);
    const QString path = dir.filePath(QStringLiteral("through the working space.tif"));
    // Emptying the cache first means any rise in builtCount comes from this export.
    Qv_TransformCache::clear();
    const std::uint64_t before = Qv_TransformCache::builtCount();
    {
        Qv_Tarvik_ExportWorker worker(path, image, Qv_ColorProfileIF::csRGB, p, nullptr, nullptr, srgb.get(),
                                      work.get(), output.get(), QString());
        QVERIFY(runExport(worker));
    }
    const std::uint64_t built = Qv_TransformCache::builtCount();
    QVERIFY2(built > before, "the export did not go through the shared transform cache");
    {
        // A second worker with the same profiles, intents and depth must reuse the cached
        // transform, so the count must not grow.
        Qv_Tarvik_ExportWorker again(dir.filePath(QStringLiteral("again.tif")), image,
                                     Qv_ColorProfileIF::csRGB, p, nullptr, nullptr, srgb.get(), work.get(),
                                     output.get(), QString());
        QVERIFY(runExport(again));
    }
    QCOMPARE(Qv_TransformCache::builtCount(), built);
    const Tiff t = readTiff(path);
    QCOMPARE(t.data.size(), width * height * samples * 2);
    // The two steps through a 16-bit image in the working space.
    QByteArray steps(t.data.size(), '\0');
    {
        std::unique_ptr<Qv_ColorImageIF> in(Qv_ColorImageIF::createColorImage(
            image._data, width, height, Qv_ColorProfileIF::csRGB, 16, 3, 0, false));
        std::unique_ptr<Qv_ColorImageIF> out(Qv_ColorImageIF::createColorImage(
            steps.data(), width, height, output->dataColorSpace(), 16, samples, 0, false));
        // The same profiles and intents as the export.
        Qv_Tarvik_ConversionSteps::Chain chain(*srgb, work.get(), 1, *output, 0, 5000, true);
        QVERIFY(in && out && chain.match(*in, *out));
    }

    // The float chain: Little CMS transforms in double precision, with optimisation and caching
    // turned off, so no precalculated grid rounds the values.
    const QByteArray srgbBytes = srgb->buffer();
    cmsHPROFILE source = cmsOpenProfileFromMem(srgbBytes.constData(), cmsUInt32Number(srgbBytes.size()));
    const QByteArray outputBytes = output->buffer();
    cmsHPROFILE outputHandle =
        cmsOpenProfileFromMem(outputBytes.constData(), cmsUInt32Number(outputBytes.size()));
    const cmsUInt32Number deviceFormat = cmykOutput ? TYPE_CMYK_DBL : TYPE_RGB_DBL;
    const double deviceScale = cmykOutput ? 100.0 : 1.0; // Little CMS's floating-point encodings
    const QByteArray workBytes = work->buffer();
    cmsHPROFILE workHandle = cmsOpenProfileFromMem(workBytes.constData(), cmsUInt32Number(workBytes.size()));
    // The Lab space in which the differences are measured.
    cmsHPROFILE labHandle = cmsCreateLab4Profile(nullptr);
    QVERIFY(source && outputHandle && workHandle && labHandle);
    const cmsUInt32Number flags = cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE;
    cmsHTRANSFORM toWork = cmsCreateTransform(source, TYPE_RGB_DBL, workHandle, TYPE_RGB_DBL,
                                              INTENT_RELATIVE_COLORIMETRIC, flags);
    cmsHTRANSFORM toOutput =
        cmsCreateTransform(workHandle, TYPE_RGB_DBL, outputHandle, deviceFormat, INTENT_PERCEPTUAL, flags);
    cmsHTRANSFORM toLab = cmsCreateTransform(outputHandle, deviceFormat, labHandle, TYPE_Lab_DBL,
                                             INTENT_RELATIVE_COLORIMETRIC, flags);
    QVERIFY(toWork && toOutput && toLab);
    // Colour differences to the float chain of the export and of the two steps.
    double sum = 0.0, worst = 0.0, stepsSum = 0.0;
    int count = 0;
    // Takes every seventh pixel, which is 17,143 of the 120,000.
    for (int i = 0; i < width * height; i += 7, ++count) {
        const quint16* px = image.getPixel16(uint(i % width), uint(i / width));
        double rgb[3] = {px[0] / 65535.0, px[1] / 65535.0, px[2] / 65535.0}, between[3];
        double expected[4], written[4], stepped[4];
        cmsDoTransform(toWork, rgb, between, 1);
        // Clamped to 0..1 in the working space, holding the values to their range between the two
        // steps.
        for (double& v : between)
            v = std::min(1.0, std::max(0.0, v));
        cmsDoTransform(toOutput, between, expected, 1);
        const auto* stepsWords = reinterpret_cast<const quint16*>(steps.constData());
        for (int c = 0; c < samples; ++c) {
            // File words are turned back into Little CMS's double encoding: 0..1 for RGB, 0..100
            // for CMYK.
            written[c] = t.word(samples * i + c) * deviceScale / 65535.0;
            stepped[c] = stepsWords[samples * i + c] * deviceScale / 65535.0;
        }
        cmsCIELab a, b, c;
        cmsDoTransform(toLab, expected, &a, 1);
        cmsDoTransform(toLab, written, &b, 1);
        cmsDoTransform(toLab, stepped, &c, 1);
        // CIEDE2000 with unit weights, first between the float chain and the export, then between
        // the float chain and the two steps.
        const double dE = cmsCIE2000DeltaE(&a, &b, 1, 1, 1);
        sum += dE;
        worst = std::max(worst, dE);
        stepsSum += cmsCIE2000DeltaE(&a, &c, 1, 1, 1);
    }
    cmsDeleteTransform(toWork);
    cmsDeleteTransform(toOutput);
    cmsDeleteTransform(toLab);
    cmsCloseProfile(source);
    cmsCloseProfile(outputHandle);
    cmsCloseProfile(labHandle);
    cmsCloseProfile(workHandle);
    const double mean = sum / count;
    const double stepsMean = stepsSum / count;
    const QString figures =
        QStringLiteral("dE00 mean %1, max %2; two steps: mean %3").arg(mean).arg(worst).arg(stepsMean);
    // The export's worst pixel must be within 1, and its mean no worse than that of the two steps.
    // Into RGB the mean must also be at most 0.05.
    QVERIFY2(worst <= 1.0 && mean <= stepsMean, qPrintable(figures));
    if (!cmykOutput)
        QVERIFY2(mean <= 0.05, qPrintable(figures));
}

void TestExport::cancelledExport()
{
    // A cancel (or the program's stop request to the thread) ends the conversion between bands;
    // no file is left.
    const QString path = dir.filePath(QStringLiteral("cancelled match.tif"));
    P p;
    p.setImageType(P::imageTypeRGBSpace);
    Qv_Tarvik_ExportWorker worker(path, image8(64, 400, 3, {10, 200, 30}), Qv_ColorProfileIF::csRGB, p, nullptr,
                                  nullptr, srgb.get(), nullptr, nullptr, QString());
    // Cancelled before it starts: exportToPath returns false and creates nothing.
    worker.requestCancel();
    QVERIFY(!worker.exportToPath(path));
    QVERIFY(!QFile::exists(path));

    Qv_Tarvik_ExportWorker stopped(path, image8(64, 400, 3, {10, 200, 30}), Qv_ColorProfileIF::csRGB, p, nullptr,
                                   nullptr, srgb.get(), nullptr, nullptr, QString());
    std::atomic<int> result{-1};
    // The thread asks itself to stop before the export starts, and the export must see the request
    // and give up. result stays -1 if the lambda never ran, so checking for 0 catches that case
    // too.
    std::unique_ptr<QThread> thread(QThread::create([&] {
        QThread::currentThread()->requestInterruption();
        result = stopped.exportToPath(path) ? 1 : 0;
    }));
    thread->start();
    // workdeadline bounds the wait, so a hang fails the test rather than blocking it.
    QVERIFY2(thread->wait(workdeadline::ms()), "the export thread did not end");
    QCOMPARE(int(result), 0);
    QVERIFY(!QFile::exists(path));
}

void TestExport::progressAndCancelWhileWriting()
{
    // The bar rises band by band and never shows 0 while the file is written (0 tells the
    // window that nothing runs and disables its Cancel); a cancel part-way leaves the file
    // that was there as it was, and no failure to report.
    const QString path = dir.filePath(QStringLiteral("cancelled while writing.tif"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old contents");
    }
    P p;
    p.setImageType(P::imageTypeRGBSpace);
    // 256 × 2048 pixels at 16 bits, enough for several progress reports between 0 and 100.
    const RawImage image = image16(256, 2048, 3, {52000, 30000, 9000});
    Qv_Tarvik_ExportWorker whole(dir.filePath(QStringLiteral("whole.tif")), image, Qv_ColorProfileIF::csRGB, p,
                                 nullptr, nullptr, srgb.get(), srgb.get(), nullptr, QString());
    QList<int> progress;
    QVERIFY(runExport(whole, &progress));
    QVERIFY2(progress.size() >= 3, "the export reported no progress while it wrote");
    QCOMPARE(progress.first(), 0);
    QCOMPARE(progress.last(), 0);
    // Dropping the first and last 0 leaves the running values, which must rise steadily from at
    // least 1 to 100.
    const QList<int> running = progress.mid(1, progress.size() - 2);
    QVERIFY(std::is_sorted(running.cbegin(), running.cend()));
    QVERIFY(running.first() >= 1);
    QCOMPARE(running.last(), 100);

    Qv_Tarvik_ExportWorker cancelled(path, image, Qv_ColorProfileIF::csRGB, p, nullptr, nullptr, srgb.get(),
                                     srgb.get(), nullptr, QString());
    // Cancelled at its first report of rows written, as the window's Cancel would.
    connect(&cancelled, &Qv_Tarvik_ExportWorker::progress, &cancelled,
            [&cancelled](int percent) {
                if (percent > 0)
                    cancelled.requestCancel();
            },
            Qt::DirectConnection);
    progress.clear();
    QVERIFY(!runExport(cancelled, &progress));
    QVERIFY(!progress.contains(100));
    // A cancel is no failure, so failure stays empty.
    QCOMPARE(cancelled.failure(), QString());
    QFile old(path);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old contents"));
}

void TestExport::failuresSayWhy_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<bool>("withSource");
    QTest::addColumn<QString>("work");
    QTest::addColumn<int>("outputType"); // -1: no output profile used
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("file"); // "": no name; "missing/...": a folder that does not exist
    QTest::addColumn<bool>("written");
    QTest::newRow("written") << 3 << true << "srgb" << -1 << "" << "ok.tif" << true;
    // A one-channel image with no source profile has nothing to convert from.
    QTest::newRow("grey image without a profile") << 1 << false << "" << -1 << "" << "grey.tif" << false;
    // A CMYK profile is refused as the working space.
    QTest::newRow("CMYK working space") << 3 << true << "cmyk" << -1 << "" << "cmykwork.tif" << false;
    QTest::newRow("no output profile") << 3 << true << "" << int(P::outputTypeCMYKPrinter) << "" << "noout.tif"
                                       << false;
    QTest::newRow("RGB file through a CMYK profile")
        << 3 << true << "" << int(P::outputTypeRGBPrinter) << "cmyk" << "rgbcmyk.tif" << false;
    QTest::newRow("no file name") << 3 << true << "srgb" << -1 << "" << "" << false;
    QTest::newRow("folder missing") << 3 << true << "srgb" << -1 << "" << "missing/x.tif" << false;
    // 251 characters plus ".tif" make 255 bytes, and that name must still be written.
    QTest::newRow("a name of 255 bytes") << 3 << true << "srgb" << -1 << "" << QString(251, 'n') + ".tif" << true;
}

void TestExport::failuresSayWhy()
{
    // An export that writes nothing says why; one that is written says nothing.
    QFETCH(int, channels);
    QFETCH(bool, withSource);
    QFETCH(QString, work);
    QFETCH(int, outputType);
    QFETCH(QString, output);
    QFETCH(QString, file);
    QFETCH(bool, written);
    // Only "srgb" and "cmyk" map to profiles; anything else, the empty name included, gives null.
    auto profile = [&](const QString& name) -> const Qv_ColorProfileIF* {
        return name == "srgb" ? srgb.get() : name == "cmyk" ? cmyk.get() : nullptr;
    };
    P p;
    p.setImageType(P::imageTypeDefault);
    // -1 turns the output profile off, and the type itself is clamped to 0.
    p.setUseOutputProfile(outputType >= 0);
    p.setOutputType(std::max(0, outputType));
    const QString path = file.isEmpty() ? QString() : dir.filePath(file);
    Qv_Tarvik_ExportWorker worker(path, image8(3, 2, channels, {120, 60, 30}),
                                  channels == 1 ? Qv_ColorProfileIF::csGRAY : Qv_ColorProfileIF::csRGB, p,
                                  withSource ? srgb.get() : nullptr, nullptr, nullptr, profile(work), profile(output),
                                  QString());
    QCOMPARE(runExport(worker), written);
    // failure is empty exactly when the file was written.
    QCOMPARE(worker.failure().isEmpty(), written);
    if (!path.isEmpty())
        QCOMPARE(QFile::exists(path), written);
}

void TestExport::sameFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("same");
    QTest::newRow("the same path") << "real/x.tif" << true;
    QTest::newRow("through a linked folder") << "link/x.tif" << true;
    QTest::newRow("through ..") << "real/sub/../x.tif" << true;
    QTest::newRow("a link to the file") << "real/symbolic.tif" << true;
    QTest::newRow("a hard link") << "real/hard.tif" << true;
    QTest::newRow("another file") << "real/y.tif" << false;
    QTest::newRow("a new file in the linked folder") << "link/new.tif" << false;
    QTest::newRow("the source's name, elsewhere") << "other/x.tif" << false;
}

void TestExport::sameFile()
{
    // The guard against overwriting the image being exported sees through links.
    QFETCH(QString, path);
    QFETCH(bool, same);
    QTemporaryDir base;
    QVERIFY(base.isValid());
    const QDir b(base.path());
    QVERIFY(b.mkpath("real/sub") && b.mkpath("other"));
    // Each file holds its own relative path as content, so the three files differ.
    for (const char* name : {"real/x.tif", "real/y.tif", "other/x.tif"}) {
        QFile f(b.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(name);
    }
    // "link" is a symbolic link to the folder "real", "real/symbolic.tif" is one to x.tif, and
    // "real/hard.tif" is a hard link made with link(2).
    QVERIFY(QFile::link(b.filePath("real"), b.filePath("link")));
    QVERIFY(QFile::link(b.filePath("real/x.tif"), b.filePath("real/symbolic.tif")));
    QCOMPARE(::link(QFile::encodeName(b.filePath("real/x.tif")).constData(),
                    QFile::encodeName(b.filePath("real/hard.tif")).constData()),
             0);
    // Every candidate is compared against real/x.tif.
    QCOMPARE(Qv_Tarvik_ExportWorker::isSameFile(b.filePath(path), b.filePath("real/x.tif")), same);
}

void TestExport::failureKeepsTheOldFile()
{
    const QString path = dir.filePath(QStringLiteral("old.tif"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old contents");
    }
    // A CMYK image under an RGB image profile: the match cannot run.
    P p;
    p.setImageType(P::imageTypeRGBSpace);
    // A four-channel image, every channel at 10.
    const RawImage image = image8(2, 2, 4, {10});
    Qv_Tarvik_ExportWorker worker(path, image, Qv_ColorProfileIF::csCMYK, p, nullptr, nullptr, srgb.get(),
                                  srgb.get(), nullptr, QString());
    QList<int> progress;
    QVERIFY(!runExport(worker, &progress));
    // The bar is set to 0 at the start and back to 0 at the end, with no band's progress between.
    QCOMPARE(progress, QList<int>({0, 0}));
    QFile old(path);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old contents"));
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral(".old*")}, QDir::Files | QDir::Hidden).size(), 0);
    // An empty path or an empty image write nothing.
    Qv_Tarvik_ExportWorker noPath(QString(), image, Qv_ColorProfileIF::csRGB, p, nullptr, nullptr, srgb.get(),
                                  srgb.get(), nullptr, QString());
    QVERIFY(!runExport(noPath));
}

void TestExport::fullDiskKeepsTheOldFile_data()
{
    QTest::addColumn<int>("sizeLimit");
    QTest::addColumn<int>("fallocateError");
    QTest::addColumn<int>("fsyncError");
    QTest::addColumn<int>("reason");
    // The pixels fit; the directory with the embedded profile, written last, does not.
    QTest::newRow("directory past the size limit") << 400 << 0 << 0 << int(EFBIG);
    // These rows fail the preallocation or the final sync through the interposed calls, and the
    // errno the user must see is the one injected.
    QTest::newRow("no room for the pixels") << 0 << int(ENOSPC) << 0 << int(ENOSPC);
    QTest::newRow("quota used up") << 0 << int(EDQUOT) << 0 << int(EDQUOT);
    QTest::newRow("device failed at the sync") << 0 << 0 << int(EIO) << int(EIO);
}

void TestExport::fullDiskKeepsTheOldFile()
{
    QFETCH(int, sizeLimit);
    QFETCH(int, fallocateError);
    QFETCH(int, fsyncError);
    QFETCH(int, reason);
    const QString path = dir.filePath(QStringLiteral("full.tif"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write("old contents");
    }
    P p;
    p.setImageType(P::imageTypeRGBSpace);
    const RawImage image = image8(5, 3, 3, {200, 100, 50});
    Qv_Tarvik_ExportWorker worker(path, image, Qv_ColorProfileIF::csRGB, p, srgb.get(), nullptr, srgb.get(),
                                  srgb.get(), nullptr, QString());
    bool exported = true;
    {
        std::unique_ptr<FileSizeLimit> limit;
        // The size limit exists only inside this block and is released when limit leaves it.
        if (sizeLimit > 0) {
            limit.reset(new FileSizeLimit(rlim_t(sizeLimit)));
            QVERIFY(limit->active());
        }
        // Set just around the export and cleared straight after, so every later export reaches the
        // real calls.
        fallocateAnswer = fallocateError;
        fsyncAnswer = fsyncError;
        exported = runExport(worker);
        fallocateAnswer = 0;
        fsyncAnswer = 0;
    }
    QVERIFY(!exported);
    // The user is told what the system said, not only that the file was not written.
    const QString systemWords = QString::fromLocal8Bit(std::strerror(reason));
    QVERIFY2(worker.failure().contains(systemWords), qPrintable(worker.failure()));
    // The message must name the file as well.
    QVERIFY2(worker.failure().contains(QStringLiteral("full.tif")), qPrintable(worker.failure()));
    QFile old(path);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old contents"));
    // No hidden file named after the export is left beside it.
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral(".full*")}, QDir::Files | QDir::Hidden).size(), 0);
}

void TestExport::plantedLinkNotFollowed()
{
    // Another user's link in a sticky folder that everyone may write to, named like the export,
    // points at a file of the user's: the export refuses it and says so, and the file stays.
    if (::geteuid() != 0)
        QSKIP("another user's link can be made only as root");
    QTemporaryDir base;
    QVERIFY(base.isValid());
    const QString shared = base.filePath("shared");
    const QString precious = base.filePath("precious.txt");
    QVERIFY(QDir().mkpath(shared));
    // 01777 makes the folder writable by everyone, with the sticky bit set.
    QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    {
        QFile f(precious);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("precious") == 8);
    }
    const QString link = shared + "/report.tif";
    QVERIFY(QFile::link(precious, link));
    // The link is given another owner, which needs root. lchown changes the link itself, not the
    // file it points at.
    QCOMPARE(::lchown(QFile::encodeName(link).constData(), 65534, 65534), 0);
    P p;
    p.setImageType(P::imageTypeDefault);
    Qv_Tarvik_ExportWorker worker(link, image8(3, 2, 3, {120, 60, 30}), Qv_ColorProfileIF::csRGB, p, srgb.get(),
                                  nullptr, nullptr, srgb.get(), nullptr, QString());
    QVERIFY(!runExport(worker));
    // The failure must name the link path and say that it is a link.
    QVERIFY2(worker.failure().contains(link) && worker.failure().contains("link", Qt::CaseInsensitive),
             qPrintable(worker.failure()));
    QFile f(precious);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("precious"));
    QVERIFY(QFileInfo(link).isSymLink());
    // The folder holds only the link: the export left no file of its own beside it.
    QCOMPARE(QDir(shared).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList("report.tif"));
}

namespace {
// Two spot channels, ORANGE and BLUE, both active, with the output profile on; the type defaults
// to spots alone.
P spotParameter(int type = P::outputTypeSpotsOnly)
{
    P p;
    p.setImageType(P::imageTypeDefault);
    p.setUseOutputProfile(true);
    p.setOutputType(type);
    p.setSpotNameList({QStringLiteral("ORANGE"), QStringLiteral("BLUE")});
    p.setChannelActiveList(2);
    return p;
}
} // namespace

void TestExport::spotExport()
{
    // Five rows: most of the 24 bands are empty and end at once; the file is complete.
    const RawImage image = image8(4, 5, 2, {0, 0});
    const QString path = dir.filePath(QStringLiteral("spots.tif"));
    // Built without profiles; the colours come from the spot list at listPath.
    Qv_Tarvik_ExportWorker worker(path, image, Space(fourcc("2CLR")), spotParameter(), nullptr, nullptr, nullptr,
                                  nullptr, nullptr, listPath);
    // hasSpotList reports whether the list file could be read; a missing one gives false below.
    QVERIFY(worker.hasSpotList());
    QList<int> progress;
    QVERIFY(runExport(worker, &progress));
    QCOMPARE(progress.first(), 0);
    QCOMPARE(progress.last(), 0);
    QVERIFY(progress.contains(100));
    const Tiff t = readTiff(path);
    // A spot mix is written as 16-bit CIELab without an embedded profile.
    QCOMPARE(t.photometric, PHOTOMETRIC_CIELAB);
    QCOMPARE(t.samples, 3);
    QCOMPARE(t.bits, 16);
    QVERIFY(t.icc.isEmpty());
    // Paper everywhere: every pixel has the paper's (high) lightness.
    for (int px = 0; px < 20; ++px)
        QVERIFY2(t.word(3 * px) > 58000, QByteArray::number(t.word(3 * px)).constData());
    // An orange solid is darker than the paper.
    const RawImage solid = image8(4, 30, 2, {255, 0});
    const QString solidPath = dir.filePath(QStringLiteral("solid.tif"));
    Qv_Tarvik_ExportWorker solidWorker(solidPath, solid, Space(fourcc("2CLR")), spotParameter(), nullptr, nullptr,
                                       nullptr, nullptr, nullptr, listPath);
    QVERIFY(runExport(solidWorker));
    const Tiff s = readTiff(solidPath);
    QCOMPARE(s.height, 30u);
    for (int px = 0; px < 4 * 30; ++px)
        QVERIFY(s.word(3 * px) < t.word(0) - 2000);
    // Without a spot list file there is nothing to mix and no file.
    const QString nonePath = dir.filePath(QStringLiteral("nolist.tif"));
    Qv_Tarvik_ExportWorker noList(nonePath, image, Space(fourcc("2CLR")), spotParameter(), nullptr, nullptr, nullptr,
                                  nullptr, nullptr, dir.filePath(QStringLiteral("missing.CIE")));
    QVERIFY(!noList.hasSpotList());
    QVERIFY(!runExport(noList));
    QVERIFY(!QFile::exists(nonePath));
}

void TestExport::spotExportHighByte()
{
    // 16-bit tints are taken from their high byte: 0x1200 and 0x12FF mix alike.
    const QString a = dir.filePath(QStringLiteral("high a.tif"));
    const QString b = dir.filePath(QStringLiteral("high b.tif"));
    // 0x1200 and 0x12FF share the high byte 0x12, and 0x8000 and 0x80FF share 0x80, so the two
    // images must give byte-identical files.
    Qv_Tarvik_ExportWorker wa(a, image16(3, 3, 2, {0x1200, 0x8000}), Space(fourcc("2CLR")), spotParameter(), nullptr,
                              nullptr, nullptr, nullptr, nullptr, listPath);
    Qv_Tarvik_ExportWorker wb(b, image16(3, 3, 2, {0x12FF, 0x80FF}), Space(fourcc("2CLR")), spotParameter(), nullptr,
                              nullptr, nullptr, nullptr, nullptr, listPath);
    QVERIFY(runExport(wa));
    QVERIFY(runExport(wb));
    QCOMPARE(readTiff(a).data, readTiff(b).data);
}

void TestExport::cancelledSpotExport()
{
    const QString path = dir.filePath(QStringLiteral("cancelled.tif"));
    const RawImage image = image8(64, 96, 2, {128, 64});
    Qv_Tarvik_ExportWorker worker(path, image, Space(fourcc("2CLR")), spotParameter(), nullptr, nullptr, nullptr,
                                  nullptr, nullptr, listPath);
    // exchange lets only the first positive report cancel, even when several bands report at once.
    std::atomic<bool> asked{false};
    // The first report of a finished row cancels, from the band's own thread.
    connect(
        &worker, &Qv_Tarvik_ExportWorker::progress, &worker,
        [&](int percent) {
            if (percent > 0 && !asked.exchange(true))
                worker.requestCancel();
        },
        Qt::DirectConnection);
    QList<int> progress;
    QVERIFY(!runExport(worker, &progress));
    QVERIFY(asked);
    // The bar is reset to 0 and never reaches 100, and the unfinished file is removed.
    QCOMPARE(progress.last(), 0);
    QVERIFY(!progress.contains(100));
    QVERIFY(!QFile::exists(path));
}

void TestExport::embeddedProcessProfileFile()
{
    // An embedded CMYK profile has no file; the mixer gets it under a private temporary name,
    // which goes with the worker.
    const QByteArray bytes = cmyk->buffer();
    Profile embedded(Qv_ColorProfileIF::createProfile(bytes));
    // A profile made from bytes has an empty path.
    QVERIFY(embedded && embedded->path().isEmpty());
    P p = spotParameter(P::outputTypeCMYKandSpots);
    // Four process colours come first, then the two spots.
    p.setSpotNameList({"C", "M", "Y", "K", QStringLiteral("ORANGE"), QStringLiteral("BLUE")});
    p.setChannelActiveList(6);
    QString temp;
    {
        Qv_Tarvik_ExportWorker worker(dir.filePath(QStringLiteral("process.tif")), image8(2, 2, 6, {0}),
                                      Qv_ColorProfileIF::cs6CLR, p, embedded.get(), nullptr, nullptr, nullptr,
                                      nullptr, listPath);
        // The temporary profile exists as long as the worker does. It lies in the application's
        // temporary folder, and its name contains the profile's description only if that
        // description is empty.
        temp = worker.tempProfilePath();
        QVERIFY(!temp.isEmpty());
        QVERIFY(QFile::exists(temp));
        QVERIFY(temp.startsWith(Qv_Tarvik_ApplicationPaths::tempDirPath() + QLatin1Char('/')));
        QVERIFY(!QFileInfo(temp).fileName().contains(embedded->description()) || embedded->description().isEmpty());
        QVERIFY(worker.hasSpotList());
        QVERIFY(runExport(worker));
    }
    // Destroying the worker at the end of the block removed the file.
    QVERIFY(!QFile::exists(temp));
}

// A spot export whose mix cannot be made writes no file and names its true cause: the spot a
// channel names that the list lacks (first, after one it holds, after the process colours), no
// channel left beyond the process colours, a list that cannot be read.
void TestExport::spotMixThatCannotBeMadeWritesNothing_data()
{
    QTest::addColumn<int>("outputType");
    QTest::addColumn<QStringList>("names"); // one a channel
    QTest::addColumn<bool>("listRead");
    QTest::addColumn<QString>("said");
    const int spots = P::outputTypeSpotsOnly, process = P::outputTypeCMYKandSpots;
    // The same message for both output types when the list cannot be read.
    const QString unread =
        QStringLiteral("The spot list could not be read, so the spot colours cannot be mixed.");
    QTest::newRow("the first spot not in the list") << spots << QStringList{"VIOLET", "BLUE"} << true
                                                    << "The spot list spots.CIE has no spot named \"VIOLET\" "
                                                       "(channel 1 of the image), so the spot colours "
                                                       "cannot be mixed.";
    // Channel numbers in the message count from 1, so VIOLET as the second channel is "channel 2".
    QTest::newRow("a spot after one the list holds") << spots << QStringList{"ORANGE", "VIOLET"} << true
                                                     << "no spot named \"VIOLET\" (channel 2 of the image)";
    QTest::newRow("a spot after the process colours")
        << process << QStringList{"C", "M", "Y", "K", "ORANGE", "VIOLET"} << true
        << "no spot named \"VIOLET\" (channel 6 of the image)";
    // Four process channels and no spot leave nothing to mix.
    QTest::newRow("no channel beyond the process colours")
        << process << QStringList{"C", "M", "Y", "K"} << true
        << "The image has no channels beyond its 4 process colours, so there are no spot colours to mix.";
    QTest::newRow("process colours and spots, the list unreadable")
        << process << QStringList{"C", "M", "Y", "K", "ORANGE", "BLUE"} << false << unread;
    QTest::newRow("spots alone, the list unreadable")
        << spots << QStringList{"ORANGE", "BLUE"} << false << unread;
}

void TestExport::spotMixThatCannotBeMadeWritesNothing()
{
    QFETCH(int, outputType);
    QFETCH(QStringList, names);
    QFETCH(bool, listRead);
    QFETCH(QString, said);
    P p = spotParameter(outputType);
    p.setSpotNameList(names);
    p.setChannelActiveList(names.size());
    // Cyan, magenta and the spots at half ink: a picture a mix would not leave blank.
    const RawImage image = image8(4, 30, names.size(), {128});
    // The space follows the channel count: four channels are CMYK, six are six-colour, and two are
    // "2CLR".
    const Space space = names.size() == 4   ? Qv_ColorProfileIF::csCMYK
                        : names.size() == 6 ? Qv_ColorProfileIF::cs6CLR
                                            : Space(fourcc("2CLR"));
    const QString path = dir.filePath(QStringLiteral("refused %1.tif").arg(QTest::currentDataTag()));
    // The CMYK fixture is the process profile. An unreadable list is given as a path that does not
    // exist.
    Qv_Tarvik_ExportWorker worker(path, image, space, p, cmyk.get(), nullptr, nullptr, nullptr, nullptr,
                                  listRead ? listPath : dir.filePath(QStringLiteral("missing.CIE")));
    QVERIFY(!runExport(worker));
    QVERIFY2(worker.failure().contains(said), qPrintable(worker.failure()));
    QVERIFY(!QFile::exists(path));
    // Nothing of it is left beside it either.
    const QStringList left =
        QDir(dir.path())
            .entryList({QStringLiteral("*%1*").arg(QTest::currentDataTag())}, QDir::Files | QDir::Hidden);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(", ")));
}

QTEST_MAIN(TestExport)
#include "tst_export.moc"
