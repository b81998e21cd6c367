/*
 * Checks that PNG and JPEG files written here with libpng or libjpeg load through Image with the
 * same shape, samples and profile as those libraries' own decoders produce. It also checks that
 * damaged PNGs are refused with a stated reason, and that libpng's messages stay out of the
 * default output. Each data row writes a file into the shared temporary directory with writePng or
 * writeRgbJpeg. It decodes that file once with pngReference or jpegReference and once with Image,
 * flattens the Image result with loaded, and compares the two with firstDifference. initTestCase
 * must find that directory valid before any row writes into it.
 */
#include "CallbackRecorder.h"
#include "TestFiles.h"
#include "TestJpeg.h"
#include "image/core/Image.h"
#include "tests/support/LcmsProfiles.h"

#include <QLoggingCategory>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <lcms2.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

// The PNG and JPEG files people have, each written here with libpng or libjpeg, must open with
// the samples, the sample size and the embedded profile that the library's own decoder gives.
namespace {

QByteArray profileBytes(cmsHPROFILE profile)
{
    // A null handle, as lcms gives when it cannot build a profile, becomes an empty array, which
    // openAsTheirLibraries_data rejects.
    return profile ? lcmsprofiles::toBytes(profile) : QByteArray();
}

// Adobe RGB (1998): its published primaries and white, and a gamma of 563/256.
QByteArray adobeRgbProfile()
{
    const cmsCIExyY white{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    // One tone curve serves all three channels, so it is freed once, after the profile has been
    // turned into bytes.
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 563.0 / 256.0);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    const QByteArray bytes = profileBytes(cmsCreateRGBProfile(&white, &primaries, curves));
    cmsFreeToneCurve(curve);
    return bytes;
}

QByteArray greyProfile()
{
    // A single gamma-2.2 curve on the D50 white point; the curve is freed once the profile is
    // serialised.
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
    const QByteArray bytes = profileBytes(cmsCreateGrayProfile(cmsD50_xyY(), curve));
    cmsFreeToneCurve(curve);
    return bytes;
}

// A decoded picture: samples row by row, pixel by pixel (16-bit ones as numbers), its embedded
// profile, and the libraries' own reasons when they failed.
struct Decoded {
    int width = 0;
    int height = 0;
    int channels = 0;
    int bits = 0;
    // Row-major, with the channels of each pixel interleaved; a 16-bit sample is its two
    // big-endian bytes joined into one number.
    std::vector<unsigned> samples;
    QByteArray profile;
    QString failure;
};

// What a PNG holds, as written: the file's own samples (palette indices for a palette file).
struct PngSpec {
    int colourType = PNG_COLOR_TYPE_RGB;
    int depth = 8;
    bool interlaced = false;
    bool transparency = false; // a tRNS chunk
    QByteArray profile;

    // Palette files store one index per pixel, so they count as one channel; the default case is
    // RGB with alpha.
    int fileChannels() const
    {
        switch (colourType) {
        case PNG_COLOR_TYPE_GRAY:
        case PNG_COLOR_TYPE_PALETTE: return 1;
        case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
        case PNG_COLOR_TYPE_RGB: return 3;
        default: return 4;
        }
    }
};

// Palette indices run from 0 to 6, which fits the 4-bit and 8-bit palette rows, and the tRNS table
// has the same seven entries.
constexpr int kPaletteSize = 7;

// Samples in which neighbours, channels and the two bytes of a 16-bit word all differ.
unsigned sampleAt(int x, int y, int c, int depth, int colourType)
{
    // A palette pixel gets an index: x=2, y=1 gives (2+3)%7 = 5.
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        return unsigned(x + 3 * y) % kPaletteSize;
    // Other samples are masked to the depth: at depth 8, x=0, y=0, c=1 gives 12362 & 255 = 74; at
    // depth 2, x=1, y=0, c=0 gives 4116 & 3 = 0.
    const unsigned v = unsigned(x) * 4099u + unsigned(y) * 677u + unsigned(c) * 12345u + 17u;
    return v & ((1u << depth) - 1u);
}

// Returns true only when libpng finished without jumping back on an error and the file then closed
// without error.
bool writePng(const QString& path, int width, int height, const PngSpec& spec)
{
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    const int channels = spec.fileChannels();
    // Rows are rounded up to whole bytes: 19 two-bit grey pixels make 38 bits, so (38+7)/8 = 5
    // bytes.
    const size_t rowBytes = (size_t(width) * size_t(channels) * size_t(spec.depth) + 7) / 8;
    // Zero-filled so that samples below 8 bits can be ORed into place.
    std::vector<png_byte> pixels(rowBytes * size_t(height), 0);
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        png_bytep row = pixels.data() + rowBytes * size_t(y);
        rows[size_t(y)] = row;
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) {
                const unsigned v = sampleAt(x, y, c, spec.depth, spec.colourType);
                const size_t at = size_t(x) * size_t(channels) + size_t(c);
                if (spec.depth == 16) {
                    row[2 * at] = png_byte(v >> 8);
                    row[2 * at + 1] = png_byte(v & 0xFF);
                } else if (spec.depth == 8) {
                    row[at] = png_byte(v);
                } else {
                    const size_t bit = at * size_t(spec.depth);
                    // Sub-byte samples fill each byte from its high bits down: at depth 2, sample
                    // index 1 starts at bit 2 and is shifted left by 8-2-2 = 4.
                    row[bit / 8] |= png_byte(v << (8 - spec.depth - int(bit % 8)));
                }
            }
    }
    // The flag is set between setjmp and a possible longjmp, so it must be volatile to keep its
    // value after the jump.
    volatile bool ok = false;
    // Any libpng error longjmps back here with a nonzero value, which skips the rest of the block
    // and leaves ok false.
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), spec.depth, spec.colourType,
                     spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        // Both tables must outlive png_write_png, which runs inside this same block.
        png_color palette[kPaletteSize];
        png_byte alpha[kPaletteSize];
        for (int i = 0; i < kPaletteSize; ++i) {
            // Entry 3, for example, is (95, 190, 35), since 97*3 = 291 wraps to 35.
            palette[i] = png_color{png_byte(30 * i + 5), png_byte(250 - 20 * i), png_byte(97 * i % 256)};
            // Alpha runs from 0 for entry 0 (fully transparent) to 240 for entry 6.
            alpha[i] = png_byte(40 * i);
        }
        if (spec.colourType == PNG_COLOR_TYPE_PALETTE) {
            png_set_PLTE(png, info, palette, kPaletteSize);
            if (spec.transparency)
                png_set_tRNS(png, info, alpha, kPaletteSize, nullptr);
        }
        if (!spec.profile.isEmpty())
            png_set_iCCP(png, info, "embedded", PNG_COMPRESSION_TYPE_BASE,
                         reinterpret_cast<png_const_bytep>(spec.profile.constData()), png_uint_32(spec.profile.size()));
        png_set_rows(png, info, rows.data());
        // PNG_TRANSFORM_IDENTITY writes the prepared rows exactly as packed above.
        png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
        ok = true;
    }
    // The libpng structures are released before the file is closed; this runs on success and after
    // an error jump alike.
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0 && ok;
}

// libpng's own decode through its high-level reader, with the transformations a viewer asks for:
// palettes and small grey samples expanded, transparency and alpha dropped, 16-bit kept.
Decoded pngReference(const QString& path)
{
    Decoded out;
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file)
        return out;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        // EXPAND widens palettes to RGB, widens grey below 8 bits to 8, and turns tRNS into alpha;
        // STRIP_ALPHA then drops every alpha channel. No 16-bit strip is requested, so 16-bit
        // files stay 16-bit.
        png_read_png(png, info, PNG_TRANSFORM_EXPAND | PNG_TRANSFORM_STRIP_ALPHA, nullptr);
        out.width = int(png_get_image_width(png, info));
        out.height = int(png_get_image_height(png, info));
        out.channels = png_get_channels(png, info);
        out.bits = png_get_bit_depth(png, info);
        png_bytepp rows = png_get_rows(png, info);
        for (int y = 0; y < out.height; ++y)
            for (int i = 0; i < out.width * out.channels; ++i)
                out.samples.push_back(out.bits == 16 ? unsigned(rows[y][2 * i] << 8 | rows[y][2 * i + 1])
                                                     : unsigned(rows[y][i]));
        png_charp name = nullptr;
        int compression = 0;
        png_bytep profile = nullptr;
        png_uint_32 length = 0;
        // The result equals PNG_INFO_iCCP only when the file carries an iCCP chunk; otherwise the
        // profile stays empty.
        if (png_get_iCCP(png, info, &name, &compression, &profile, &length) == PNG_INFO_iCCP)
            out.profile = QByteArray(reinterpret_cast<const char*>(profile), int(length));
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return out;
}

// libjpeg's own decode of a JPEG as the file's colour space gives it, with its ICC profile.
Decoded jpegReference(const QString& path)
{
    Decoded out;
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file)
        return out;
    jpeg_decompress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    // APP2 markers must be kept before the header is read, or jpeg_read_icc_profile finds nothing
    // to assemble.
    jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&info, TRUE);
    JOCTET* icc = nullptr;
    unsigned int iccLength = 0;
    // libjpeg allocates the assembled profile with malloc, so it is released here with free after
    // being copied.
    if (jpeg_read_icc_profile(&info, &icc, &iccLength)) {
        out.profile = QByteArray(reinterpret_cast<const char*>(icc), int(iccLength));
        std::free(icc);
    }
    jpeg_start_decompress(&info);
    out.width = int(info.output_width);
    out.height = int(info.output_height);
    out.channels = info.output_components;
    // Eight bits are assumed for every JPEG sample read here.
    out.bits = 8;
    std::vector<JSAMPLE> row(size_t(out.width) * size_t(out.channels));
    // Scanlines are read one at a time into the same buffer and appended, so the samples end up
    // row-major.
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
        out.samples.insert(out.samples.end(), row.begin(), row.end());
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return out;
}

// The checksum of a PNG chunk (ISO 3309 CRC-32) over its type and data.
quint32 chunkCrc(const char* data, int size)
{
    // CRC-32 bit by bit: the register starts as all ones and is inverted at the end.
    quint32 crc = 0xFFFFFFFFu;
    for (int i = 0; i < size; ++i) {
        crc ^= uchar(data[i]);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

Decoded loaded(const Image& image)
{
    Decoded out;
    const RawImage& raw = image.pixels();
    out.width = int(raw.getWidth());
    out.height = int(raw.getHeight());
    out.channels = raw.getChannels();
    out.bits = raw.getBitsPerSample();
    for (uint y = 0; y < raw.getHeight(); ++y)
        for (uint i = 0; i < raw.getWidth() * raw.getChannels(); ++i)
            out.samples.push_back(out.bits == 16 ? unsigned(raw.getRow16(y)[i]) : unsigned(raw.getRow8(y)[i]));
    out.profile = image.header().iccProfile;
    return out;
}

QString firstDifference(const Decoded& got, const Decoded& want)
{
    // Shape is compared first, so the sample loop below never indexes past either vector.
    if (got.width != want.width || got.height != want.height || got.channels != want.channels ||
        got.bits != want.bits || got.samples.size() != want.samples.size())
        return QStringLiteral("%1 x %2, %3 channels of %4 bits; the library: %5 x %6, %7 channels of %8 bits")
            .arg(got.width).arg(got.height).arg(got.channels).arg(got.bits)
            .arg(want.width).arg(want.height).arg(want.channels).arg(want.bits);
    // Reports the flat index of the first sample that differs; an empty string means the two
    // decodes match.
    for (size_t i = 0; i < got.samples.size(); ++i)
        if (got.samples[i] != want.samples[i])
            return QStringLiteral("sample %1: %2, the library %3").arg(i).arg(got.samples[i]).arg(want.samples[i]);
    if (got.profile != want.profile)
        return QStringLiteral("profile of %1 bytes, the library's %2").arg(got.profile.size()).arg(want.profile.size());
    return {};
}

} // namespace

// PngSpec has to be registered as a metatype before it can be a QTest data column.
Q_DECLARE_METATYPE(PngSpec)

class TestEverydayFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void openAsTheirLibraries_data();
    void openAsTheirLibraries();
    void refusedPngsSayWhy_data();
    void refusedPngsSayWhy();
    void libpngWordsStayInTheirCategory();

private:
    // Shared by every test function, which write their files into it.
    QTemporaryDir dir;
};

void TestEverydayFiles::initTestCase()
{
    QVERIFY(dir.isValid());
}

void TestEverydayFiles::openAsTheirLibraries_data()
{
    QTest::addColumn<bool>("jpeg");
    QTest::addColumn<PngSpec>("spec"); // for a PNG
    QTest::addColumn<QByteArray>("profile");
    // kind is the ImageKind that Image must report; channels and bits are what the reference
    // decoder must give.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("bits");
    const QByteArray adobe = adobeRgbProfile();
    const QByteArray grey = greyProfile();
    QVERIFY(!adobe.isEmpty() && !grey.isEmpty());
    auto png = [](int colourType, int depth, const QByteArray& profile = {}, bool interlaced = false,
                  bool transparency = false) {
        PngSpec spec;
        spec.colourType = colourType;
        spec.depth = depth;
        spec.profile = profile;
        spec.interlaced = interlaced;
        spec.transparency = transparency;
        return spec;
    };
    const int rgb = ImageKind::Rgb, g = ImageKind::Grey;
    QTest::newRow("Adobe RGB tagged PNG") << false << png(PNG_COLOR_TYPE_RGB, 8, adobe) << adobe << rgb << 3 << 8;
    QTest::newRow("8-bit grey PNG with a grey profile") << false << png(PNG_COLOR_TYPE_GRAY, 8, grey) << grey << g << 1
                                                        << 8;
    QTest::newRow("16-bit grey PNG") << false << png(PNG_COLOR_TYPE_GRAY, 16) << QByteArray() << g << 1 << 16;
    // EXPAND widens 2-bit grey, so the reference gives 8 bits.
    QTest::newRow("2-bit grey PNG, interlaced") << false << png(PNG_COLOR_TYPE_GRAY, 2, {}, true) << QByteArray() << g
                                                << 1 << 8;
    // The alpha channel is stripped, so one grey channel is left.
    QTest::newRow("8-bit grey PNG with alpha") << false << png(PNG_COLOR_TYPE_GRAY_ALPHA, 8) << QByteArray() << g << 1
                                               << 8;
    // The palette is expanded to RGB, tRNS becomes alpha, and the alpha is then stripped, which
    // leaves 3 channels.
    QTest::newRow("palette PNG with transparency")
        << false << png(PNG_COLOR_TYPE_PALETTE, 8, {}, false, true) << QByteArray() << rgb << 3 << 8;
    QTest::newRow("4-bit palette PNG, interlaced") << false << png(PNG_COLOR_TYPE_PALETTE, 4, {}, true) << QByteArray()
                                                   << rgb << 3 << 8;
    QTest::newRow("16-bit RGB PNG, Adobe RGB") << false << png(PNG_COLOR_TYPE_RGB, 16, adobe) << adobe << rgb << 3
                                               << 16;
    QTest::newRow("16-bit RGBA PNG, interlaced") << false << png(PNG_COLOR_TYPE_RGB_ALPHA, 16, {}, true)
                                                 << QByteArray() << rgb << 3 << 16;
    // The PngSpec is unused for the JPEG row.
    QTest::newRow("grey JPEG with a grey profile") << true << PngSpec() << grey << g << 1 << 8;
}

void TestEverydayFiles::openAsTheirLibraries()
{
    QFETCH(bool, jpeg);
    QFETCH(PngSpec, spec);
    QFETCH(QByteArray, profile);
    QFETCH(int, kind);
    QFETCH(int, channels);
    QFETCH(int, bits);
    // Sizes that are no multiple of the interlace blocks, nor of the JPEG blocks.
    const int width = 19, height = 13;
    // The file is named after the data tag, so every row writes a file of its own.
    const QString file = dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + (jpeg ? ".jpg" : ".png"));
    Decoded want;
    if (jpeg) {
        JpegForm form;
        form.grey = true;
        QVERIFY(writeFile(file, writeRgbJpeg(width, height, busyPicture(width, height), form, profile)));
        want = jpegReference(file);
    } else {
        QVERIFY(writePng(file, width, height, spec));
        want = pngReference(file);
    }
    // These checks hold the reference decoder to the expected shape and profile first, so a
    // failure further down is in Image.
    QCOMPARE(want.channels, channels);
    QCOMPARE(want.bits, bits);
    QCOMPARE(want.profile, profile);

    CallbackRecorder recorder;
    Image image;
    // The recorder receives each progress fraction through the user pointer.
    image.loadHooks().progress = CallbackRecorder::progress;
    image.loadHooks().user = &recorder;
    QCOMPARE(image.loadImage(file), int(Image::cLoadOk));
    QVERIFY2(image.lastError().isEmpty(), qPrintable(image.lastError()));
    QCOMPARE(image.header().kind, kind);
    const QString difference = firstDifference(loaded(image), want);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QVERIFY(!recorder.fractions.isEmpty());
    // A finished load must report progress at least once, and must report 1.0 last.
    QCOMPARE(recorder.fractions.last(), 1.0);
}

void TestEverydayFiles::refusedPngsSayWhy_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    PngSpec spec;
    spec.colourType = PNG_COLOR_TYPE_RGB;
    const QString good = dir.filePath(QStringLiteral("good.png"));
    QVERIFY(writePng(good, 40, 30, spec));
    const QByteArray png = readFile(good);
    QVERIFY(png.size() > 100);
    // The first chunk after the header is IDAT here: its checksum damaged.
    QByteArray damaged = png;
    // After the 8-byte signature, IHDR fills bytes 8 to 32: length, type, 13 data bytes and CRC.
    // The next chunk's type therefore starts at 37.
    QCOMPARE(damaged.mid(37, 4), QByteArray("IDAT"));
    const quint32 idatLength = qFromBigEndian<quint32>(damaged.constData() + 33);
    // The CRC follows the 8 bytes of length and type plus the data, so this flips bits of its
    // first byte.
    damaged[int(33 + 8 + idatLength)] = char(damaged[int(33 + 8 + idatLength)] ^ 0x55);
    QTest::newRow("image data that fails its checksum")
        << damaged << QStringLiteral("the PNG data cannot be decoded (IDAT: CRC error)");
    // Cutting 40 bytes removes the 12-byte end chunk and the tail of the image data.
    QTest::newRow("cut in its image data") << png.left(png.size() - 40)
                                           << QStringLiteral("the file ends before its image data");
    // Bit depth 3 exists for no colour type.
    QByteArray depth = png;
    // Byte 24 is IHDR's bit depth, after the width at 16 and the height at 20.
    depth[24] = 3;
    // The CRC over the 17 bytes of type and data is recomputed at offset 29, so only the depth is
    // wrong, not the checksum.
    qToBigEndian<quint32>(chunkCrc(depth.constData() + 12, 17), depth.data() + 29);
    QTest::newRow("header with a bit depth of 3")
        << depth << QStringLiteral("the PNG data cannot be decoded (Invalid IHDR data)");
}

void TestEverydayFiles::refusedPngsSayWhy()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    const QString file = dir.filePath(QStringLiteral("refused.png"));
    QVERIFY(writeFile(file, bytes));
    Image image;
    QCOMPARE(image.loadImage(file), int(Image::cLoadFailed));
    QCOMPARE(image.lastError(), reason);
    // A refused load must leave no pixels (sample type 0) and no profile.
    QCOMPARE(image.pixels().getSampleType(), 0);
    QVERIFY(image.header().iccProfile.isEmpty());
}

// libpng's warnings (a damaged chunk the load passes over) and the words of its errors go to
// their own logging category, off unless it is switched on, not onto the diagnostic output at
// every look at a file; the reason of a refused file keeps the error's words.
void TestEverydayFiles::libpngWordsStayInTheirCategory()
{
    PngSpec spec;
    spec.colourType = PNG_COLOR_TYPE_RGB;
    const QString good = dir.filePath(QStringLiteral("words.png"));
    QVERIFY(writePng(good, 8, 4, spec));
    QByteArray png = readFile(good);
    // This confirms that IHDR ends at byte 33, where the comment chunk is inserted.
    QCOMPARE(png.mid(12, 4), QByteArray("IHDR"));
    // A comment after the header whose checksum is wrong: libpng warns, and passes over it.
    QByteArray comment;
    QByteArray field(4, '\0');
    qToBigEndian<quint32>(13, field.data());
    // Length 13 covers "Comment", its zero byte and "hello"; the literal is 17 bytes because it
    // includes the 4-byte type. The four 0x55 bytes are a CRC that does not match.
    comment += field + QByteArray("tEXtComment\0hello", 17) + QByteArray(4, '\x55');
    png.insert(33, comment);
    const QString damaged = dir.filePath(QStringLiteral("damaged-comment.png"));
    QVERIFY(writeFile(damaged, png));
    QByteArray refused = png;
    // The search finds IDAT's type, so stepping back 4 bytes reaches its length field, now 25
    // bytes later than before.
    const int idat = refused.indexOf("IDAT") - 4;
    const quint32 idatLength = qFromBigEndian<quint32>(refused.constData() + idat);
    refused[int(idat + 8 + idatLength)] = char(refused[int(idat + 8 + idatLength)] ^ 0x55);
    const QString broken = dir.filePath(QStringLiteral("damaged-data.png"));
    QVERIFY(writeFile(broken, refused));

    // The handler is a capture-free lambda converted to a function pointer, so the list it fills
    // must be static. It is cleared in case an earlier run left entries in it.
    static QStringList said;
    said.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) { said << message; });
    // Restores the previous handler and clears the filter rules even when a check returns early.
    const auto restore = qScopeGuard([previous] {
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
    });
    const auto load = [](const QString& path, QString* why) {
        Image image;
        const int result = image.loadImage(path);
        *why = image.lastError();
        return result;
    };
    QString why;
    QCOMPARE(load(damaged, &why), int(Image::cLoadOk));
    QCOMPARE(load(broken, &why), int(Image::cLoadFailed));
    QCOMPARE(why, QStringLiteral("the PNG data cannot be decoded (IDAT: CRC error)"));
    // While the category is off, neither the warning about the comment nor the CRC error's words
    // may reach the message handler.
    QVERIFY2(said.filter(QStringLiteral("CRC")).isEmpty(), qPrintable(said.join(QLatin1Char('\n'))));

    // Switched on, the category has the same words.
    QLoggingCategory::setFilterRules(QStringLiteral("tarvik.png.library.debug=true"));
    QCOMPARE(load(damaged, &why), int(Image::cLoadOk));
    QVERIFY2(!said.filter(QStringLiteral("tEXt: CRC error")).isEmpty(), qPrintable(said.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestEverydayFiles)
#include "tst_everydayfiles.moc"
