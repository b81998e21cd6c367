/*
 * Decodes camera raw files through LibRaw and compares the result, sample for sample, with
 * LibRaw's own full-size output at the pixels the decimation keeps. The decimating copy is tested
 * on hand-built processed images whose samples encode their row, column and channel, so every
 * output sample shows where it came from. The cache of decoded raws is tested two ways: as the
 * process-wide instance, whose folder is handed down once in initTestCase and emptied before each
 * test, and as separate instances over their own folders. Cache entries are named by the
 * hexadecimal SHA-1 of the raw file's content, and several tests rebuild that name to reach an
 * entry directly.
 */
#include "TestDng.h"
#include "TestFiles.h"
#include "image/cache/Qv_Tarvik_RawConvCache.h"
#include "image/core/Image.h"
#include "image/raw/RawDecoding.h"
#include "image/raw/RawReader.h"
#include "tests/support/WorkDeadline.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <memory>

namespace {

// What the program says on its diagnostic output (standard error) while it is installed.
class SaidMessages
{
public:
    // The previous handler is kept so the destructor can put it back. The list is static because a
    // Qt message handler is a plain function with no pointer back to this object.
    SaidMessages() { s_said.clear(); m_previous = qInstallMessageHandler(&SaidMessages::note); }
    ~SaidMessages() { qInstallMessageHandler(m_previous); }
    // Copies are refused, so only one object restores the previous handler.
    SaidMessages(const SaidMessages&) = delete;
    SaidMessages& operator=(const SaidMessages&) = delete;
    const QStringList& said() const { return s_said; }

private:
    static void note(QtMsgType, const QMessageLogContext&, const QString& message) { s_said << message; }
    static inline QStringList s_said;
    QtMessageHandler m_previous = nullptr;
};


// LibRaw's own full-size output with the parameters the loader uses.
struct Reference {
    // All zero when decodeWithLibRaw fails.
    int width = 0, height = 0, colors = 0;
    std::vector<ushort> samples;
};

// Returns a zero-sized Reference when LibRaw cannot open, unpack, process or hand out the image,
// so the caller's width check fails instead of reading samples.
Reference decodeWithLibRaw(const QString& path)
{
    Reference ref;
    auto raw = std::make_unique<LibRaw>(0);
    auto& p = raw->imgdata.params;
    // Linear gamma, unit multipliers, the camera matrix, output colour 0, 16 bits and no automatic
    // brightening: with the loader's parameters, the two outputs can be compared sample for
    // sample.
    p.gamm[0] = p.gamm[1] = 1.0;
    for (float& m : p.user_mul)
        m = 1.0f;
    p.use_camera_matrix = 1;
    p.output_color = 0;
    p.output_bps = 16;
    p.no_auto_bright = 1;
    if (raw->open_file(QFile::encodeName(path).constData()) || raw->unpack() || raw->dcraw_process())
        return ref;
    int error = 0;
    libraw_processed_image_t* image = raw->dcraw_make_mem_image(&error);
    if (!image)
        return ref;
    ref.width = image->width;
    ref.height = image->height;
    ref.colors = image->colors;
    const ushort* data = reinterpret_cast<const ushort*>(image->data);
    // The processed image is interleaved, holding width times height times colors 16-bit samples.
    ref.samples.assign(data, data + size_t(image->width) * image->height * image->colors);
    // LibRaw allocated the image, so it is released through LibRaw.
    LibRaw::dcraw_clear_mem(image);
    return ref;
}

// The byte form of a decoded raw as an older program kept it too: with a resolution and camera
// names in their places of the form, which the file itself now gives instead.
QByteArray byteForm(uint width, uint height, ushort channels, ushort bits, float resolution = 0.0f)
{
    RawImage image;
    image.allocate(width, height, channels, bits);
    // Each byte gets a value from its index, so a cached image can be told from a decoded one by
    // its samples.
    for (quint64 i = 0; i < image.getDataSize(); ++i)
        image._data[i] = uchar(i * 13 + 1);
    QByteArray form = image.toByteArray();
    // A form shorter than the header has no fields to patch, so it is returned as it is.
    if (form.size() < RawImage::cHeaderSize)
        return form;
    char value[4];
    qToLittleEndian<float>(resolution, value);
    // Both resolution fields get the same little-endian value.
    form.replace(40, 4, value, 4);
    form.replace(44, 4, value, 4);
    const QByteArray make("Cached"), model("Cached Model");
    form.replace(48, make.size(), make);
    form.replace(112, model.size(), model);
    return form;
}

// Records each progress fraction and answers the cancel hook from them; both functions reach the
// Recorder through the hooks' user pointer.
struct Recorder {
    QVector<double> fractions;
    // 2.0 lies above every fraction the decode reports, so by default nothing is cancelled.
    double cancelAbove = 2.0;
    static bool cancel(void* user)
    {
        auto* r = static_cast<Recorder*>(user);
        // Cancels only once a fraction above cancelAbove has been recorded; before any progress it
        // answers no.
        return !r->fractions.isEmpty() && r->fractions.last() > r->cancelAbove;
    }
    static void progress(void* user, double f) { static_cast<Recorder*>(user)->fractions.append(f); }
};

// A processed LibRaw image put together by hand, for the decimating copy.
struct ProcessedImage {
    LibRaw raw{0};
    std::vector<ushort> pixels;
    ProcessedImage(int width, int height, int flip, int colors = 3)
    {
        // Four samples per pixel, as LibRaw's image array holds them, each being r * 100 + c + k *
        // 10000; pixel (column 2, row 1), for example, holds 102, 10102, 20102 and 30102.
        pixels.assign(size_t(width) * height * 4, 0);
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c)
                for (int k = 0; k < 4; ++k)
                    pixels[(size_t(r) * width + c) * 4 + k] = ushort(r * 100 + c + k * 10000);
        auto& d = raw.imgdata;
        d.sizes.width = d.sizes.iwidth = ushort(width);
        d.sizes.height = d.sizes.iheight = ushort(height);
        d.sizes.flip = flip;
        d.idata.colors = colors;
        d.params.output_bps = 16;
        // Marks colour conversion as done so the copy will run; decimatingCopyOutOfOrder steps
        // this back to provoke a refusal.
        d.progress_flags = LIBRAW_PROGRESS_CONVERT_RGB;
        // LibRaw is pointed at the vector's storage without owning it.
        d.image = reinterpret_cast<ushort(*)[4]>(pixels.data());
    }
    // The pointer is cleared before LibRaw is destroyed, so only the vector frees the buffer.
    ~ProcessedImage() { raw.imgdata.image = nullptr; }
};

} // namespace

// Camera raw decoding through LibRaw and the cache of decoded raw images.
class TestRawDecode : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void decimationFactor_data();
    void decimationFactor();
    void decimatingCopy_data();
    void decimatingCopy();
    void decimatingCopyOutOfOrder();
    void decimatingCopyInBands_data();
    void decimatingCopyInBands();

    void decodeDng_data();
    void decodeDng();
    void cameraMatrix_data();
    void cameraMatrix();
    void decodeProgressAndCancel();
    void damagedRawFiles_data();
    void damagedRawFiles();

    void cacheServesTheLoad();
    void badCacheFileIsIgnored_data();
    void badCacheFileIsIgnored();

    void cacheFiles();
    void cacheCleanup_data();
    void cacheCleanup();
    void cacheWithoutFolder();
    void cacheMadeInAWorkerLivesInTheMainThread();

private:
    // All test files go in one temporary folder, which is also HOME and so holds the cache.
    QString path(const QString& name) const { return _dir.filePath(name); }
    QTemporaryDir _dir;
    // The colour DNG written in initTestCase, shared by the tests that need a valid raw.
    QString _colourDng;
};

void TestRawDecode::initTestCase()
{
    QVERIFY(_dir.isValid());
    // The runs of this test under several locales go in parallel: each gets its own cache folder.
    qputenv("HOME", QFile::encodeName(_dir.path()));
    QStandardPaths::setTestModeEnabled(true);
    _colourDng = path(QStringLiteral("colour.dng"));
    QVERIFY(writeTestDng(_colourDng, 64, 48));

    // No process-wide cache until its folder is handed down: raw files decode all the same.
    QVERIFY(!Qv_Tarvik_RawConvCache::instance());
    QVERIFY(!Qv_Tarvik_RawConvCache::hasInstance());
    {
        Image image;
        QCOMPARE(image.loadImage(_colourDng), 2);
        QCOMPARE(image.pixels().getWidth(), 64u);
    }
    QVERIFY(Qv_Tarvik_RawConvCache::setDirPath(path(QStringLiteral("handed down/rawConvCache"))));
    QVERIFY(Qv_Tarvik_RawConvCache::instance());
    // Once the cache exists its folder stays: another is refused, the same one taken.
    QVERIFY(!Qv_Tarvik_RawConvCache::setDirPath(path(QStringLiteral("another"))));
    QVERIFY(Qv_Tarvik_RawConvCache::setDirPath(path(QStringLiteral("handed down/rawConvCache"))));
}

void TestRawDecode::init()
{
    // Each test starts from an empty cache, so entries one test adds cannot serve another test's
    // load.
    Qv_Tarvik_RawConvCache::instance()->clear();
}

void TestRawDecode::decimationFactor_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("n");
    // The factor must bring the longer side under 4000: 6000 / 3 is 2000, while 3999 needs no
    // decimation.
    QTest::newRow("6000 x 4000") << 6000 << 4000 << 3;
    QTest::newRow("4000 x 3000") << 4000 << 3000 << 2;
    QTest::newRow("3999 x 2666") << 3999 << 2666 << 1;
    QTest::newRow("2000 x 1500") << 2000 << 1500 << 1;
    QTest::newRow("portrait 3000 x 8000") << 3000 << 8000 << 4;
}

void TestRawDecode::decimationFactor()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, n);
    QCOMPARE(rawDecimationFactor(width, height), n);
    QVERIFY(std::max(width, height) / n < 4000);
}

void TestRawDecode::decimatingCopy_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("flip");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("bgr");
    QTest::addColumn<QVector<int>>("want");  // channel 0 of every output pixel, row by row
    QTest::newRow("as stored") << 3 << 2 << 0 << 1 << 0 << QVector<int>{0, 1, 2, 100, 101, 102};
    QTest::newRow("turned 180") << 3 << 2 << 3 << 1 << 0 << QVector<int>{102, 101, 100, 2, 1, 0};
    // Turned 90 clockwise, the 3 x 2 image becomes 2 x 3, and output row 0 reads stored column 0
    // from the bottom up: 100, then 0.
    QTest::newRow("turned 90 clockwise") << 3 << 2 << 6 << 1 << 0 << QVector<int>{100, 0, 101, 1, 102, 2};
    QTest::newRow("turned 90 counter-clockwise") << 3 << 2 << 5 << 1 << 0 << QVector<int>{2, 102, 1, 101, 0, 100};
    // n = 3 on a 9 x 7 image gives a 3 x 2 output from rows 2 and 5 and columns 2, 5 and 8, so the
    // first value is 2 * 100 + 2 = 202.
    QTest::newRow("n = 3 keeps 2, 5, 8") << 9 << 7 << 0 << 3 << 0 << QVector<int>{202, 205, 208, 502, 505, 508};
    QTest::newRow("n = 2, turned 180") << 5 << 4 << 3 << 2 << 0 << QVector<int>{203, 201, 3, 1};
    QTest::newRow("colours reversed") << 2 << 1 << 0 << 1 << 1 << QVector<int>{20000, 20001};
}

void TestRawDecode::decimatingCopy()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, flip);
    QFETCH(int, n);
    QFETCH(int, bgr);
    QFETCH(QVector<int>, want);
    ProcessedImage processed(width, height, flip);
    int w = 0, h = 0, colors = 0, bps = 0;
    // LibRaw gives the output size already turned; the decimated size is that divided by n,
    // rounded down.
    processed.raw.get_mem_image_format(&w, &h, &colors, &bps);
    const int outW = w / n, outH = h / n;
    QCOMPARE(outW * outH, want.size());
    // One guard sample behind the image shows that the copy stays inside its rows.
    std::vector<ushort> out(size_t(outW) * outH * 3 + 1, 0xBEEF);
    // The stride is in bytes, two for each of the three samples per output pixel; a result of 0
    // means success.
    QCOMPARE(copyMemImageDecimated(processed.raw, out.data(), outW * 3 * 2, bgr, n), 0);
    QVector<int> got;
    for (int i = 0; i < outW * outH; ++i)
        got.append(out[size_t(i) * 3]);
    QCOMPARE(got, want);
    QCOMPARE(out.back(), ushort(0xBEEF));
    // Channel k adds k * 10000, so channel 1 minus channel 0 is +10000 in stored order and -10000
    // when bgr reverses the colours.
    QCOMPARE(int(out[1]) - int(out[0]), bgr ? -10000 : 10000);
}

void TestRawDecode::decimatingCopyOutOfOrder()
{
    ProcessedImage processed(4, 4, 0);
    // Stepping back to the load stage makes the copy an out-of-order call: it must return LibRaw's
    // out-of-order code and leave the output untouched.
    processed.raw.imgdata.progress_flags = LIBRAW_PROGRESS_LOAD_RAW;
    std::vector<ushort> out(48, 7);
    QCOMPARE(copyMemImageDecimated(processed.raw, out.data(), 24, 0, 1), int(LIBRAW_OUT_OF_ORDER_CALL));
    QCOMPARE(out[0], ushort(7));
}

void TestRawDecode::decimatingCopyInBands_data()
{
    QTest::addColumn<int>("flip");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("bgr");
    QTest::newRow("as stored") << 0 << 1 << 0;
    QTest::newRow("turned 180, n = 3") << 3 << 3 << 0;
    QTest::newRow("turned 90 clockwise, n = 2") << 6 << 2 << 0;
    QTest::newRow("turned 90 counter-clockwise, colours reversed") << 5 << 1 << 1;
}

// An image large enough to be copied in several bands: every output pixel holds the samples of
// the stored pixel that the turn and the decimation put there, and nothing is written past it.
void TestRawDecode::decimatingCopyInBands()
{
    QFETCH(int, flip);
    QFETCH(int, n);
    QFETCH(int, bgr);
    const int iw = 640, ih = 480;
    ProcessedImage processed(iw, ih, flip);
    const bool turned = flip & 4;
    // A flip with bit 4 set (5 or 6 here) swaps the sides, so the 640 x 480 image becomes 480 x
    // 640 before dividing by n.
    const int outW = (turned ? ih : iw) / n, outH = (turned ? iw : ih) / n;
    std::vector<ushort> out(size_t(outW) * outH * 3 + 1, 0xBEEF);
    QCOMPARE(copyMemImageDecimated(processed.raw, out.data(), outW * 3 * 2, bgr, n), 0);
    QCOMPARE(out.back(), ushort(0xBEEF));
    for (int r = 0; r < outH; ++r)
        for (int c = 0; c < outW; ++c) {
            // Kept pixels sit at rows and columns n - 1, 2n - 1 and so on of the turned image, and
            // are mapped back to the stored pixel; for flip 3 and n = 3 the first output pixel is
            // stored row 477, column 637.
            const int row = r * n + n - 1, col = c * n + n - 1;
            int sr = row, sc = col;
            if (flip == 3)
                sr = ih - 1 - row, sc = iw - 1 - col;
            else if (flip == 5)
                sr = col, sc = iw - 1 - row;
            else if (flip == 6)
                sr = ih - 1 - col, sc = row;
            for (int k = 0; k < 3; ++k) {
                // With bgr, output sample k comes from channel 2 - k.
                const int channel = bgr ? 2 - k : k;
                const ushort want = ushort(sr * 100 + sc + channel * 10000);
                if (out[(size_t(r) * outW + c) * 3 + k] != want)
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2 sample %3").arg(c).arg(r).arg(k)));
            }
        }
}

void TestRawDecode::decodeDng_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("mono");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("bits");
    QTest::newRow("colour") << 64 << 48 << false << 1 << 16;
    QTest::newRow("colour, 12 bits packed") << 64 << 48 << false << 1 << 12;
    QTest::newRow("monochrome") << 40 << 30 << true << 1 << 16;
    QTest::newRow("wide, decimated by 2") << 4200 << 40 << false << 2 << 16;
    QTest::newRow("large enough for several bands") << 1200 << 800 << false << 1 << 12;
}

void TestRawDecode::decodeDng()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, mono);
    QFETCH(int, n);
    QFETCH(int, bits);
    const QString file = path(QStringLiteral("decode.DNG"));
    QVERIFY(writeTestDng(file, width, height, mono, bits));
    // LibRaw's own output is the reference; a width equal to the file's shows that it decoded.
    const Reference ref = decodeWithLibRaw(file);
    QCOMPARE(ref.width, width);

    Image image;
    {
        // A load that succeeds says nothing on standard error: a user of the command line or a
        // hot folder's log sees only what went wrong.
        const SaidMessages messages;
        QCOMPARE(image.loadImage(file), 2);
        QVERIFY2(messages.said().isEmpty(), qPrintable(messages.said().join(QLatin1Char('\n'))));
    }
    const RawImage& raw = image.pixels();
    // A monochrome raw gives one channel and a kind of its own, and the samples are 16 bits even
    // for a 12-bit file.
    QCOMPARE(int(raw.getChannels()), mono ? 1 : 3);
    QCOMPARE(image.header().kind, mono ? 7 : 1);
    QVERIFY(image.isCameraRaw());
    QCOMPARE(raw.getBitsPerSample(), quint16(16));
    QCOMPARE(int(raw.getWidth()), width / n);
    QCOMPARE(int(raw.getHeight()), height / n);
    QCOMPARE(image.header().make, QStringLiteral("Tarvik"));
    QCOMPARE(image.header().model, QStringLiteral("Test Camera"));
    // The file's metadata alone name the same camera as the whole load.
    QString make, model;
    // RawReader::camera reads only the metadata, and it must name the same camera as the full
    // load.
    QVERIFY(RawReader::camera(file, make, model));
    QCOMPARE(make, image.header().make);
    QCOMPARE(model, image.header().model);
    // No pixel counts posing as a resolution.
    QVERIFY(!image.header().placement.hasResolution());
    QCOMPARE(image.header().placement.xResolution, 0.0f);
    QCOMPARE(image.header().placement.yResolution, 0.0f);
    // Every kept pixel equals LibRaw's own output at rows and columns n - 1, 2n - 1, ...
    for (uint y = 0; y < raw.getHeight(); ++y)
        for (uint x = 0; x < raw.getWidth(); ++x)
            for (uint c = 0; c < raw.getChannels(); ++c) {
                // Output (x, y) comes from reference pixel (x * n + n - 1, y * n + n - 1), so with
                // n = 2, output (0, 0) is reference (1, 1).
                const size_t r = (size_t(y * n + n - 1) * ref.width + (x * n + n - 1)) * ref.colors + c;
                if (raw.getValue16(x, y, c) != ref.samples[r])
                    QFAIL(qPrintable(QStringLiteral("pixel %1, %2 channel %3").arg(x).arg(y).arg(c)));
            }
    // A decode adds nothing to the cache, because the loader does not write it.
    QVERIFY(Qv_Tarvik_RawConvCache::instance()->accumulatedFileSize() == 0);
}

// The Canon EOS 30D's colour matrix as Adobe published it (XYZ at D65 to camera, in
// ten-thousandths), which LibRaw's table and dcraw's hold alike.
static const int canon30dMatrix[9] = {6257, -303, -1000, -7880, 15621, 2396, -1714, 1904, 7046};

void TestRawDecode::cameraMatrix_data()
{
    QTest::addColumn<QString>("file"); // a DNG of the known camera, of an unknown one, or the 30D's CR2
    QTest::addColumn<bool>("cached");
    QTest::addColumn<bool>("known");
    QTest::newRow("camera LibRaw knows") << "known.dng" << false << true;
    QTest::newRow("camera LibRaw knows, from the cache") << "known.dng" << true << true;
    QTest::newRow("camera LibRaw does not know") << "colour.dng" << false << false;
    QTest::newRow("Canon EOS 30D raw") << "/usr/share/doc/rawtran/IMG_5952.CR2" << false << true;
}

// A raw's header holds the colour matrix LibRaw holds for its camera, whether the raw is
// decoded or its decoding comes from the cache; all zero for a camera LibRaw does not know.
void TestRawDecode::cameraMatrix()
{
    QFETCH(QString, file);
    QFETCH(bool, cached);
    QFETCH(bool, known);
    // The known-camera DNG is written here, with knownDngCamera naming the camera whose matrix is
    // expected.
    if (file == "known.dng")
        QVERIFY(writeTestDng(path(file), 64, 48, false, 16, knownDngCamera()));
    const QString raw = QFileInfo(file).isAbsolute() ? file : path(file);
    // The installed raw is optional; without it, that row is skipped.
    if (!QFile::exists(raw))
        QSKIP("the Canon EOS 30D raw of rawtran-doc is not installed");
    if (cached)
        QVERIFY(Qv_Tarvik_RawConvCache::instance()->add(raw, byteForm(3, 2, 3, 16)));
    Image image;
    QCOMPARE(image.loadImage(raw), 2);
    QCOMPARE(image.pixels().getWidth(), cached ? 3u : image.pixels().getWidth());
    for (int i = 0; i < 9; ++i) {
        // The table is in ten-thousandths, and an unknown camera must give all zeros.
        const double expected = known ? canon30dMatrix[i] / 10000.0 : 0.0;
        QVERIFY2(std::fabs(image.header().cameraMatrix[i / 3][i % 3] - expected) < 1e-6,
                 qPrintable(
                     QStringLiteral("element %1: %2").arg(i).arg(image.header().cameraMatrix[i / 3][i % 3])));
    }
}

void TestRawDecode::decodeProgressAndCancel()
{
    Recorder recorder;
    Image image;
    // The cancel hook sees the fractions recorded so far; the default cancelAbove lets the whole
    // decode run.
    image.loadHooks().cancel = Recorder::cancel;
    image.loadHooks().progress = Recorder::progress;
    image.loadHooks().user = &recorder;
    QCOMPARE(image.loadImage(_colourDng), 2);
    QVERIFY(!recorder.fractions.isEmpty());
    for (double f : recorder.fractions)
        QVERIFY(f >= 0.05 && f <= 0.9);
    QVERIFY(std::any_of(recorder.fractions.begin(), recorder.fractions.end(), [](double f) { return f >= 0.25; }));

    recorder = Recorder();
    recorder.cancelAbove = 0.25;  // stops once interpolation reports
    // A cancelled load fails, leaving sample type 0 and no camera-raw mark, even though the same
    // Image had loaded before.
    QCOMPARE(image.loadImage(_colourDng), 1);
    QCOMPARE(image.pixels().getSampleType(), 0);
    QVERIFY(!image.isCameraRaw());
}

void TestRawDecode::damagedRawFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Each damaged form starts from the valid DNG: cut short, with impossible dimensions, with a
    // strip offset past the end, or empty.
    const QByteArray dng = readFile(_colourDng);
    QTest::newRow("DNG cut in half") << dng.left(dng.size() / 2);
    QByteArray huge = dng;
    patchTiffEntry(huge, TIFFTAG_IMAGEWIDTH, 60000);
    patchTiffEntry(huge, TIFFTAG_IMAGELENGTH, 60000);
    QTest::newRow("DNG claiming 60000 x 60000 pixels") << huge;
    QByteArray strip = dng;
    patchTiffEntry(strip, TIFFTAG_STRIPOFFSETS, 0x7FFFFF00u);
    QTest::newRow("DNG strip past the end") << strip;
    QTest::newRow("empty file") << QByteArray();
}

void TestRawDecode::damagedRawFiles()
{
    QFETCH(QByteArray, bytes);
    const QString file = path(QStringLiteral("damaged.dng"));
    QVERIFY(writeFile(file, bytes));
    Image image;
    // Every damaged file fails as a load with sample type 0 and no camera-raw mark.
    QCOMPARE(image.loadImage(file), 1);
    QCOMPARE(image.pixels().getSampleType(), 0);
    QVERIFY(!image.isCameraRaw());
    // Reading the camera's name never crashes on such a file; an empty one names none.
    QString make, model;
    const bool named = RawReader::camera(file, make, model);
    // Only an empty file is required to name no camera; a damaged one may still carry readable
    // metadata.
    if (bytes.isEmpty())
        QVERIFY(!named);
}

void TestRawDecode::cacheServesTheLoad()
{
    Qv_Tarvik_RawConvCache* cache = Qv_Tarvik_RawConvCache::instance();
    QVERIFY(Qv_Tarvik_RawConvCache::hasInstance());
    QCOMPARE(cache->dirPath(), path(QStringLiteral("handed down/rawConvCache")));
    // The cached form claims a resolution of 6000 and other camera names, and the load must ignore
    // both.
    QVERIFY(cache->add(_colourDng, byteForm(3, 2, 3, 16, 6000.0f)));
    const QByteArray digest = QCryptographicHash::hash(readFile(_colourDng), QCryptographicHash::Sha1);
    QVERIFY(QFile::exists(cache->dirPath() + QLatin1Char('/') + QString::fromLatin1(digest.toHex())));

    // The name depends on the content only: a copy elsewhere under another name is served too.
    QVERIFY(QDir().mkpath(path(QStringLiteral("elsewhere"))));
    const QString moved = path(QStringLiteral("elsewhere/renamed.nef"));
    QVERIFY(QFile::copy(_colourDng, moved));
    RawImage stored;
    stored.fromByteArray(byteForm(3, 2, 3, 16));
    // The original and the renamed copy are both served from the one entry: 3 pixels wide, with
    // the cached sample at (2, 1, 2).
    for (const QString& file : {_colourDng, moved}) {
        Image image;
        QCOMPARE(image.loadImage(file), 2);
        QCOMPARE(image.pixels().getWidth(), 3u);
        QCOMPARE(image.pixels().getValue16(2, 1, 2), stored.getValue16(2, 1, 2));
        // The camera is the file's, not what an older program left in the cached form.
        QCOMPARE(image.header().make, QStringLiteral("Tarvik"));
        QCOMPARE(image.header().model, QStringLiteral("Test Camera"));
        QVERIFY(image.isCameraRaw());
        QCOMPARE(image.header().kind, ImageKind::Rgb);
        QVERIFY(!image.header().placement.hasResolution());
    }
}

void TestRawDecode::badCacheFileIsIgnored_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Each row is a form stored under the raw's name that the loader must reject: too short, a
    // width beyond its data, a changed token, 31 channels of 32 bits, nothing, or plain text.
    QByteArray cut = byteForm(64, 48, 3, 16);
    cut.truncate(cut.size() - 300);
    QTest::newRow("pixels cut short") << cut;
    QByteArray lies = byteForm(2, 2, 3, 16);
    char width[4];
    qToLittleEndian<quint32>(100000, width);
    // The width field of a 2 x 2 form is overwritten with 100000.
    lies.replace(28, 4, width, 4);
    QTest::newRow("width lies") << lies;
    QByteArray token = byteForm(2, 2, 3, 16);
    token[9] = 'x';
    QTest::newRow("foreign token") << token;
    QTest::newRow("float spectral image") << byteForm(2, 2, 31, 32);
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("text") << QByteArray("no conversion here");
}

void TestRawDecode::badCacheFileIsIgnored()
{
    QFETCH(QByteArray, bytes);
    Qv_Tarvik_RawConvCache* cache = Qv_Tarvik_RawConvCache::instance();
    const QByteArray digest = QCryptographicHash::hash(readFile(_colourDng), QCryptographicHash::Sha1);
    QVERIFY(QDir().mkpath(cache->dirPath()));
    // The bad form is written straight into the folder under the digest name the load will look
    // up.
    QVERIFY(writeFile(cache->dirPath() + QLatin1Char('/') + QString::fromLatin1(digest.toHex()), bytes));
    Image image;
    // The load falls back to decoding, giving the full 64 x 48 image and the file's own camera.
    QCOMPARE(image.loadImage(_colourDng), 2);
    QCOMPARE(image.pixels().getWidth(), 64u);
    QCOMPARE(image.pixels().getHeight(), 48u);
    QCOMPARE(image.header().make, QStringLiteral("Tarvik"));
    // The loader never writes the cache: the bad file is still there, unchanged.
    QCOMPARE(readFile(cache->dirPath() + QLatin1Char('/') + QString::fromLatin1(digest.toHex())), bytes);
}

void TestRawDecode::cacheFiles()
{
    // A separate cache over a nested folder; the folder exists after the first get.
    Qv_Tarvik_RawConvCache cache(path(QStringLiteral("cache-a/deeper")));
    const QByteArray digest = QCryptographicHash::hash("raw", QCryptographicHash::Sha1);
    QVERIFY(cache.get(digest).isEmpty());
    QVERIFY(QDir(cache.dirPath()).exists());
    QVERIFY(cache.add(digest, QByteArray("first")));
    // A second add under the same digest replaces the first.
    QVERIFY(cache.add(digest, QByteArray("second, longer")));
    QCOMPARE(cache.get(digest), QByteArray("second, longer"));
    QVERIFY(cache.add(QCryptographicHash::hash("other", QCryptographicHash::Sha1), QByteArray(100, 'x')));
    // The accumulated size counts the files' bytes: 14 for "second, longer" plus 100.
    QCOMPARE(cache.accumulatedFileSize(), qint64(14 + 100));
    QCOMPARE(cache.preferredMaxCacheSize(), qint64(500000000));
    // An empty digest and a path to a file that does not exist are both refused.
    QVERIFY(!cache.add(QByteArray(), QByteArray("x")));
    QVERIFY(!cache.add(path(QStringLiteral("no such raw file")), QByteArray("x")));
    QVERIFY(cache.get(path(QStringLiteral("no such raw file"))).isEmpty());
    // Names are hexadecimal digests: whatever the digest bytes, the file stays in the folder.
    QVERIFY(cache.add(QByteArray("../../escape"), QByteArray("x")));
    QCOMPARE(QDir(cache.dirPath()).entryList(QDir::Files).size(), 3);
    // clear removes the entries but keeps the folder.
    cache.clear();
    QCOMPARE(cache.accumulatedFileSize(), qint64(0));
    QVERIFY(QDir(cache.dirPath()).exists());
}

void TestRawDecode::cacheCleanup_data()
{
    QTest::addColumn<QVector<qint64>>("sizes");  // newest first
    QTest::addColumn<QVector<bool>>("kept");
    // The limit is the preferred maximum of 500 million bytes. The newest 300 million fit; the
    // next file would bring the total to 600 million, so it goes, and so does every older file.
    QTest::newRow("300, 300, 300 million") << QVector<qint64>{300000000, 300000000, 300000000}
                                           << QVector<bool>{true, false, false};
    QTest::newRow("one of 600 million") << QVector<qint64>{600000000} << QVector<bool>{false};
    QTest::newRow("exactly 500 million") << QVector<qint64>{200000000, 300000000} << QVector<bool>{true, true};
    // 1000 + 499999000 is exactly 500 million; the 1-byte file would pass the limit, and the
    // 5-byte file after it goes as well.
    QTest::newRow("small newest, large middle") << QVector<qint64>{1000, 499999000, 1, 5}
                                                << QVector<bool>{true, true, false, false};
}

void TestRawDecode::cacheCleanup()
{
    QFETCH(QVector<qint64>, sizes);
    QFETCH(QVector<bool>, kept);
    QTemporaryDir dir;
    Qv_Tarvik_RawConvCache cache(dir.path());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QStringList names;
    for (int i = 0; i < sizes.size(); ++i) {
        // Sparse files: the sizes are real, the disk stays empty.
        QFile file(dir.filePath(QStringLiteral("%1").arg(char('a' + i))));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(sizes[i]));
        // Each file is one minute older than the one before it, which makes the sizes run from
        // newest to oldest.
        QVERIFY(file.setFileTime(now.addSecs(-60 * i), QFileDevice::FileModificationTime));
        names << file.fileName();
    }
    qint64 total = 0;
    for (qint64 s : sizes)
        total += s;
    QCOMPARE(cache.accumulatedFileSize(), total);
    cache.cleanupOldestByFileSize();
    for (int i = 0; i < sizes.size(); ++i)
        QCOMPARE(QFile::exists(names[i]), kept[i]);
}

void TestRawDecode::cacheWithoutFolder()
{
    // Neither clear, cleanup nor the size query creates the folder.
    Qv_Tarvik_RawConvCache cache(path(QStringLiteral("never/made")));
    cache.clear();
    cache.cleanupOldestByFileSize();
    QCOMPARE(cache.accumulatedFileSize(), qint64(0));
    QVERIFY(!QDir(cache.dirPath()).exists());

    // Without a data location the path is empty: that is no folder, never the working folder.
    const QString before = QDir::currentPath();
    // The working folder moves into the test folder and gets a file, to show that a cache with an
    // empty path leaves it untouched.
    QVERIFY(QDir::setCurrent(path(QString())));
    QVERIFY(writeFile(QStringLiteral("in-the-working-folder"), QByteArray("keep")));
    Qv_Tarvik_RawConvCache nowhere{QString()};
    nowhere.clear();
    nowhere.cleanupOldestByFileSize();
    QCOMPARE(nowhere.accumulatedFileSize(), qint64(0));
    QVERIFY(!nowhere.add(QCryptographicHash::hash("raw", QCryptographicHash::Sha1), QByteArray("x")));
    QVERIFY(QFile::exists(QStringLiteral("in-the-working-folder")));
    QVERIFY(QDir::setCurrent(before));

    // A folder that cannot be made (a file is in the way): nothing, empty, false.
    QVERIFY(writeFile(path(QStringLiteral("blocker")), QByteArray("x")));
    // A plain file where the cache's parent folder should be means the folder cannot be made, so
    // add, get and the size all come back false or empty.
    Qv_Tarvik_RawConvCache blocked(path(QStringLiteral("blocker/cache")));
    const QByteArray digest = QCryptographicHash::hash("raw", QCryptographicHash::Sha1);
    QVERIFY(!blocked.add(digest, QByteArray("x")));
    QVERIFY(blocked.get(digest).isEmpty());
    QCOMPARE(blocked.accumulatedFileSize(), qint64(0));
}

void TestRawDecode::cacheMadeInAWorkerLivesInTheMainThread()
{
    // Dropping the instance lets the next instance() call create it, here from a worker thread.
    Qv_Tarvik_RawConvCache::destroyInstance();
    QVERIFY(!Qv_Tarvik_RawConvCache::hasInstance());
    Qv_Tarvik_RawConvCache* made = nullptr;
    std::unique_ptr<QThread> worker(QThread::create([&] { made = Qv_Tarvik_RawConvCache::instance(); }));
    worker->start();
    QVERIFY2(worker->wait(workdeadline::ms()), "the thread that asked for the cache did not end");
    QVERIFY(made);
    QCOMPARE(made, Qv_Tarvik_RawConvCache::instance());
    // The cache belongs to the main thread even though a worker created it, so the main thread's
    // event loop serves its queued calls.
    QCOMPARE(made->thread(), QCoreApplication::instance()->thread());
    // A queued call from elsewhere still arrives.
    QVERIFY(writeFile(made->dirPath() + QStringLiteral("/0123"), QByteArray("x")));
    // The queued clear runs only when the main thread handles events; the compare waits until the
    // size reaches 0.
    QMetaObject::invokeMethod(made, "clear", Qt::QueuedConnection);
    TARVIK_TRY_COMPARE(made->accumulatedFileSize(), qint64(0));
}

QTEST_GUILESS_MAIN(TestRawDecode)
#include "tst_rawdecode.moc"
