/*
 * Tests the image loader by building fixture files, loading them, and checking what comes back.
 * Fixtures come from TestTiff, Qt's writers or the JPEG test writers, and many are then damaged
 * byte by byte with the helpers above the class. Each test reads its fixture through
 * Image::loadImage or the row readers TiffRows and JpegRows, then compares the result code, header
 * fields, pixels, error text and progress fractions. Every test shares two members: _dir, the
 * temporary directory that holds the fixtures, and _profile, the sRGB profile bytes. initTestCase
 * must fill _profile before any data function or test uses it.
 */
#include "CallbackRecorder.h"
#include "TestFiles.h"
#include "TestJpeg.h"
#include "TestTiff.h"
#include "image/core/Image.h"
#include "image/exif/ExifParsers.h"
#include "image/jpeg/JpegReader.h"
#include "image/jpeg/JpegRows.h"
#include "image/tiff/TiffRows.h"
#include "tests/support/DeclaredColourFiles.h"
#include "tests/support/LcmsProfiles.h"
#include "tests/support/ResolutionFiles.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>
#include <lcms2.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace {

// Holds its creation time: make it once per test run and compare against that copy.
QByteArray srgbProfile()
{
    // Little CMS builds the profile and lcmsprofiles::toBytes serialises it. hostileFiles_data
    // calls this again for its own fixture, which it never compares with _profile.
    return lcmsprofiles::toBytes(cmsCreate_sRGBProfile());
}

// Profile-like bytes: a header and a tag table whose elements hold the given texts.
QByteArray profileWithTags(const QList<QPair<QByteArray, QByteArray>>& tags)
{
    // The 128 zero bytes stand for the profile header. The 4-byte big-endian tag count that
    // follows is at offset 128, where the tiffMakerProfile_data rows patch it.
    QByteArray bytes(128, '\0');
    QByteArray table(4, '\0');
    qToBigEndian<quint32>(quint32(tags.size()), table.data());
    QByteArray data;
    // Element data starts after the header, the count and the 12-byte entries. Two tags give 128 +
    // 4 + 24 = 156.
    const int dataStart = 128 + 4 + 12 * tags.size();
    for (const auto& tag : tags) {
        QByteArray entry(12, '\0');
        // Exactly four bytes of the signature are copied, so each tag name must have at least four
        // characters, as every caller's does.
        std::memcpy(entry.data(), tag.first.constData(), 4);
        // Offsets count from the start of the profile. With two tags, the first element is at 156
        // and the second at 156 plus the first element's size.
        qToBigEndian<quint32>(quint32(dataStart + data.size()), entry.data() + 4);
        qToBigEndian<quint32>(quint32(tag.second.size()), entry.data() + 8);
        table += entry;
        data += tag.second;
    }
    // The elements follow the table in the order they are given, so the order of the table entries
    // and the order of the data match.
    return bytes + table + data;
}

// Each character becomes its byte followed by a zero, so "ab" gives 61 00 62 00. Only ASCII text
// maps correctly, and no terminating pair is added.
QByteArray utf16le(const char* text)
{
    QByteArray out;
    for (const char* c = text; *c; ++c)
        out.append(*c).append('\0');
    return out;
}

// A JPEG marker segment: 0xFF, the marker, then a big-endian length that counts its own two bytes
// but not the marker. A 10-byte payload gives length 12, written 00 0C. The length fits 16 bits
// only for payloads up to 65533 bytes.
QByteArray segment(uchar marker, const QByteArray& payload)
{
    QByteArray s;
    s.append(char(0xFF)).append(char(marker));
    const int length = payload.size() + 2;
    s.append(char(length >> 8)).append(char(length & 0xFF));
    return s + payload;
}

QByteArray iccChunk(int sequence, int count, const QByteArray& bytes)
{
    // The length 12 takes the literal's terminating zero too, so the identifier is "ICC_PROFILE"
    // followed by a zero, as profile chunks carry it.
    QByteArray payload("ICC_PROFILE", 12);
    // The sequence number (counting from 1) and the chunk count each take one byte. Values above
    // 255 would wrap.
    payload.append(char(sequence)).append(char(count));
    return segment(0xE2, payload + bytes);
}

// An Exif block: IFD0 with Make, Model and the Exif pointer; the Exif IFD with two rationals and ISO.
QByteArray exifBlock(bool big, const QByteArray& make, const QByteArray& model)
{
    // The 512 zero bytes hold a TIFF-structured Exif block. The header is at 0, IFD0 at 8 with
    // entries at 10, 22 and 34, the Exif IFD at 100 with entries at 102, 114 and 126, the
    // rationals at 200 and 208, and long texts from 300.
    QByteArray t(512, '\0');
    auto put16 = [&](int at, quint16 v) {
        big ? qToBigEndian(v, t.data() + at) : qToLittleEndian(v, t.data() + at);
    };
    auto put32 = [&](int at, quint32 v) {
        big ? qToBigEndian(v, t.data() + at) : qToLittleEndian(v, t.data() + at);
    };
    // The byte-order mark, magic 42 and IFD0 offset 8 are written in the chosen order, followed by
    // IFD0's entry count of 3.
    t[0] = t[1] = big ? 'M' : 'I';
    put16(2, 42);
    put32(4, 8);
    put16(8, 3);
    // Each 12-byte entry holds the tag, type, value count, and either the value or the offset of
    // its data.
    auto entry = [&](int at, quint16 tag, quint16 type, quint32 count, quint32 value) {
        put16(at, tag);
        put16(at + 2, type);
        put32(at + 4, count);
        put32(at + 8, value);
    };
    // Texts too long for the value field go from 300 on, clear of the rationals at 200 to 215.
    int text = 300;
    auto textEntry = [&](int at, quint16 tag, const QByteArray& s) {
        // The count includes the terminating zero, which the zero-filled buffer already holds.
        // "Cam" gives n = 4 and fits in the entry. "Cam EOS" gives n = 8, goes to 300 and moves
        // text on to 308.
        const quint32 n = quint32(s.size() + 1);
        if (n <= 4) {
            entry(at, tag, 2, n, 0);
            std::memcpy(t.data() + at + 8, s.constData(), size_t(s.size()));
        } else {
            entry(at, tag, 2, n, quint32(text));
            std::memcpy(t.data() + text, s.constData(), size_t(s.size()));
            text += int(n);
        }
    };
    // Tags 271 and 272 are the TIFF Make and Model. Tag 34665 is a LONG pointing to the Exif IFD
    // at 100.
    textEntry(10, 271, make);
    textEntry(22, 272, model);
    entry(34, 34665, 4, 1, 100);
    put16(100, 3);
    // ExposureTime (33434) and FNumber (33437) are RATIONALs at 200 and 208, holding 1/125 and
    // 28/10. ISO (34855) is a SHORT.
    entry(102, 33434, 5, 1, 200);
    entry(114, 33437, 5, 1, 208);
    entry(126, 34855, 3, 1, 0);
    // A single SHORT sits in the first two bytes of the value field. Here it is 800, the ISO that
    // jpegProfileAndExif and exifBufferBounds expect.
    put16(126 + 8, 800);
    // The two rationals as numerator and denominator pairs: 1 and 125 at 200, then 28 and 10 at
    // 208 (f/2.8).
    put32(200, 1);
    put32(204, 125);
    put32(208, 28);
    put32(212, 10);
    return t;
}

// The picture is one flat colour. Qt's writer produces the bytes at quality 95, and the tests
// expect them to start with SOI followed by the JFIF APP0 segment.
QByteArray jpegBytes(int width = 16, int height = 8)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(200, 100, 50));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 95);
    return bytes;
}

// Removes the JFIF segment a JPEG writer puts first.
QByteArray withoutApp0(const QByteArray& jpeg)
{
    // Bytes 2 and 3 must be FF E0. Any other first segment returns the input unchanged.
    if (uchar(jpeg[2]) != 0xFF || uchar(jpeg[3]) != 0xE0)
        return jpeg;
    // The length counts its own two bytes, so the segment occupies offsets 2 to 3 + length. For
    // length 16 the output resumes at byte 20.
    const int length = uchar(jpeg[4]) << 8 | uchar(jpeg[5]);
    return jpeg.left(2) + jpeg.mid(4 + length);
}

// The bytes of a TIFF file as TestTiff writes it.
QByteArray tiffBytes(TestTiff tiff)
{
    // The process ID in the name keeps concurrent test runs from writing the same file. The file
    // exists only for the write-and-read-back below.
    const QString file =
        QDir::temp().filePath(QStringLiteral("tarvik-fixture-%1.tif").arg(QCoreApplication::applicationPid()));
    tiff.write(file);
    const QByteArray bytes = readFile(file);
    QFile::remove(file);
    return bytes;
}

// A TIFF of one strip with 16 bytes of its compressed data overwritten.
QByteArray withDamagedStrip(QByteArray tiff)
{
    // tiffEntryOffset locates the directory entry. With a single strip its value field holds the
    // strip's file offset itself, read here as little-endian, so the TIFF must be little-endian.
    const int stripEntry = tiffEntryOffset(tiff, TIFFTAG_STRIPOFFSETS);
    const quint32 stripAt = qFromLittleEndian<quint32>(tiff.constData() + stripEntry + 8);
    // The overwrite starts 2 bytes into the strip. A Deflate strip keeps its 2-byte zlib header
    // and fails only in its body.
    tiff.replace(int(stripAt) + 2, 16, QByteArray(16, '\xff'));
    return tiff;
}

// The new segments sit straight after the 2-byte SOI, ahead of whatever segment the writer put
// first.
QByteArray spliceAfterSoi(const QByteArray& jpeg, const QByteArray& segments)
{
    return jpeg.left(2) + segments + jpeg.mid(2);
}

// The first SOF segment's sizes replaced: what a header may claim whatever the data holds.
QByteArray withJpegSize(QByteArray jpeg, quint16 width, quint16 height)
{
    // The loop walks the segments from offset 2, reading each marker at at + 1 and its length at
    // at + 2. Nine bytes are needed to reach the SOF's size fields.
    for (int at = 2; at + 9 <= jpeg.size();) {
        const uchar marker = uchar(jpeg[at + 1]);
        // The markers C0 to C2 are the baseline, extended and progressive frame headers. Their
        // height is at +5 and their width at +7, after the length and the precision byte.
        if (marker >= 0xC0 && marker <= 0xC2) {
            qToBigEndian<quint16>(height, jpeg.data() + at + 5);
            qToBigEndian<quint16>(width, jpeg.data() + at + 7);
            return jpeg;
        }
        // Each step skips the marker and the length. A run of bytes that holds no SOF before the
        // end returns an empty array, which the tests reject with QVERIFY(!bytes.isEmpty()).
        at += 2 + (uchar(jpeg[at + 2]) << 8 | uchar(jpeg[at + 3]));
    }
    return {};
}

// Computes the CRC-32 that PNG chunks carry, one bit at a time: the reflected polynomial
// 0xEDB88320, an all-ones start value and a final inversion.
quint32 pngCrc(const char* data, int size)
{
    quint32 crc = 0xFFFFFFFFu;
    for (int i = 0; i < size; ++i) {
        crc ^= uchar(data[i]);
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is XORed in only for odd values, without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// IHDR's sizes replaced, its checksum made right again, so that only the size lies.
QByteArray withPngSize(QByteArray png, quint32 width, quint32 height)
{
    // The offsets assume the 8-byte signature followed by IHDR first: its length at 8, its type at
    // 12, the width at 16, the height at 20, and the 13 data bytes ending before the CRC at 29.
    qToBigEndian<quint32>(width, png.data() + 16);
    qToBigEndian<quint32>(height, png.data() + 20);
    // The CRC covers the chunk type and data, 4 + 13 = 17 bytes from offset 12.
    qToBigEndian<quint32>(pngCrc(png.constData() + 12, 17), png.data() + 29);
    return png;
}

// The result of save is not checked. A failed encode leaves the array empty, which hostileImages
// then rejects.
QByteArray qtFileBytes(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// busyPicture returns packed RGB triplets, row by row.
QImage busyQImage(int width, int height)
{
    const std::vector<unsigned char> rgb = busyPicture(width, height);
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Pixel (x, y) starts at (y × width + x) × 3. For width 40, pixel (2, 1) starts at
            // byte 126.
            const unsigned char* p = rgb.data() + (size_t(y) * size_t(width) + size_t(x)) * 3;
            image.setPixel(x, y, qRgb(p[0], p[1], p[2]));
        }
    return image;
}

// Where the loaded 8-bit RGB pixels first differ from Qt's decode of the same bytes; empty
// when every pixel is the same.
QString differenceFromQt(const Image& image, const QByteArray& bytes)
{
    // Converting to RGB32 lets grey and colour decodes compare the same way. A decode that fails
    // gives a null image, reported as "sizes differ".
    const QImage qt = QImage::fromData(bytes).convertToFormat(QImage::Format_RGB32);
    const RawImage& raw = image.pixels();
    const int channels = raw.getChannels();
    // Only 8-bit images of one or three channels and Qt's exact size are compared pixel by pixel.
    // Anything else fails at once.
    if (qt.isNull() || int(raw.getWidth()) != qt.width() || int(raw.getHeight()) != qt.height() ||
        (channels != 3 && channels != 1) || raw.getBitsPerSample() != 8)
        return QStringLiteral("sizes differ");
    for (int y = 0; y < qt.height(); ++y)
        for (int x = 0; x < qt.width(); ++x) {
            const QRgb want = qt.pixel(x, y);
            const uchar* p = raw.getPixel8(uint(x), uint(y));
            // A grey image's one channel against each of Qt's three.
            const uchar got[3] = {p[0], p[channels == 3 ? 1 : 0], p[channels == 3 ? 2 : 0]};
            // The first differing pixel ends the scan and its values form the message. No
            // tolerance is allowed.
            if (got[0] != qRed(want) || got[1] != qGreen(want) || got[2] != qBlue(want))
                return QStringLiteral("(%1, %2): %3 %4 %5, Qt %6 %7 %8")
                    .arg(x).arg(y).arg(got[0]).arg(got[1]).arg(got[2])
                    .arg(qRed(want)).arg(qGreen(want)).arg(qBlue(want));
        }
    return {};
}

// The most memory the process has held so far, in KB.
long peakMemoryKb()
{
    // On Linux, ru_maxrss is the peak resident set in kilobytes. It only grows, so a later reading
    // minus an earlier one is what the load added to the peak.
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The most address space the process has reserved so far, in KB: a buffer counts here when it
// is asked for, whether or not its pages are ever touched.
long peakAddressSpaceKb()
{
    // /proc/self/status exists on Linux only. Without it the function returns -1, which
    // hostileImages rejects with spaceBefore > 0.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // A line such as "VmPeak:   123456 kB" gives "123456 kB" after the prefix and trimming. Its
    // first word converts to 123456.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmPeak:"))
            return line.mid(7).trimmed().split(' ').value(0).toLong();
    return -1;
}

// A TIFF of 120 bytes declaring one column of 1,073,741,823 RGB pixels of 8 bits (3.2 GB): one
// strip of the given compression and byte count, and 4 bytes of data.
QByteArray tallTiff(quint16 compression, quint32 stripBytes)
{
    // The first entry's value field holds the value itself or an offset, depending on type and
    // count, as the loop below decides.
    struct Entry { quint16 tag, type; quint32 count, value; };
    // 1073741823 rows of one RGB pixel at 8 bits each make 3 × 1073741823 = 3221225469 bytes.
    const quint32 length = 1073741823;
    // The bits-per-sample array sits after the 8-byte header, the 2-byte entry count, the eight
    // 12-byte entries and the 4-byte next-directory link: 8 + 2 + 96 + 4 = 110.
    const quint32 bitsAt = 8 + 2 + 8 * 12 + 4;
    // Three 16-bit values take 6 bytes, so the 4 data bytes start at 116 and the file ends at 120.
    const quint32 dataAt = bitsAt + 6;
    // Entries stay in ascending tag order, as TIFF directories require.
    const Entry entries[] = {
        {TIFFTAG_IMAGEWIDTH, 4, 1, 1},          {TIFFTAG_IMAGELENGTH, 4, 1, length},
        {TIFFTAG_BITSPERSAMPLE, 3, 3, bitsAt},  {TIFFTAG_COMPRESSION, 3, 1, compression},
        {TIFFTAG_PHOTOMETRIC, 3, 1, PHOTOMETRIC_RGB}, {TIFFTAG_STRIPOFFSETS, 4, 1, dataAt},
        {TIFFTAG_SAMPLESPERPIXEL, 3, 1, 3},     {TIFFTAG_STRIPBYTECOUNTS, 4, 1, stripBytes},
    };
    // "II", 42, and the first directory at 8, followed by the directory's entry count of 8, all
    // little-endian.
    QByteArray bytes("II*\0\x08\0\0\0\x08\0", 10);
    for (const Entry& e : entries) {
        QByteArray entry(12, '\0');
        qToLittleEndian<quint16>(e.tag, entry.data());
        qToLittleEndian<quint16>(e.type, entry.data() + 2);
        qToLittleEndian<quint32>(e.count, entry.data() + 4);
        // A single SHORT is written into the first two bytes of the value field. Every other entry
        // here, including the three-SHORT bits array, takes the full 32 bits.
        if (e.type == 3 && e.count == 1)
            qToLittleEndian<quint16>(quint16(e.value), entry.data() + 8);
        else
            qToLittleEndian<quint32>(e.value, entry.data() + 8);
        bytes += entry;
    }
    bytes += QByteArray(4, '\0');                         // no next directory
    bytes += QByteArray("\x08\0\x08\0\x08\0", 6);         // bits per sample
    bytes += QByteArray("\xc8\x64\x32\0", 4);             // the data
    return bytes;
}

} // namespace

// QFETCH of JpegForm in jpegDecodeMatchesQt needs the type registered as a metatype.
Q_DECLARE_METATYPE(JpegForm)

// Loading TIFF, JPEG and the formats Qt reads, and the dispatch that chooses among them.
class TestImageLoad : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this before every test and data function, so the fixtures directory and _profile
    // are ready for all of them.
    void initTestCase();

    void dispatch_data();
    void dispatch();
    void cameraNameTrimming_data();
    void cameraNameTrimming();

    void tiffLayouts_data();
    void tiffLayouts();
    void tiffManyStrips_data();
    void tiffManyStrips();
    void tiffRowsAsTheLoaderGivesThem_data();
    void tiffRowsAsTheLoaderGivesThem();
    void tiffRowsOfACutFileFail();
    void tiffRefusedLayouts_data();
    void tiffRefusedLayouts();
    void tiffJpegCompressedStrips();
    void tiffCieLab_data();
    void tiffCieLab();
    void tiffFloatCieLab_data();
    void tiffFloatCieLab();
    void tiffLabForms_data();
    void tiffLabForms();
    void tiffMetadata_data();
    void tiffMetadata();
    void tiffMakerProfile_data();
    void tiffMakerProfile();
    void tiffProgressAndCancel();
    void hostileFiles_data();
    void hostileFiles();
    void failedLoadsSayWhy_data();
    void failedLoadsSayWhy();

    void jpegProfileAndExif_data();
    void jpegProfileAndExif();
    void jpegCmyk_data();
    void jpegCmyk();
    void exifBufferBounds_data();
    void exifBufferBounds();
    void interopIndexBounds_data();
    void interopIndexBounds();
    void qtFormats();
    void jpegDecodeMatchesQt_data();
    void jpegDecodeMatchesQt();
    void hostileImages_data();
    void hostileImages();
    void jpegRowsAsTheLoaderGivesThem_data();
    void jpegRowsAsTheLoaderGivesThem();

    void imageValueSemantics();

private:
    // Every fixture goes into _dir, which is removed with the test object. Tests reuse names such
    // as "fine.tif", and each write replaces the earlier file.
    QString path(const QString& name) const { return _dir.filePath(name); }
    // Reads the current data row with QFETCH, so it works only inside a test whose data function
    // is tiffManyStrips_data, or one that calls it.
    static TestTiff manyStrips();
    QByteArray cmykJpegBytes(J_COLOR_SPACE space, bool adobe, const QByteArray& icc = {}) const;
    // Created with the object. Its validity is checked in initTestCase, before any path is built.
    QTemporaryDir _dir;
    // Filled once and never changed. Every profile embedded in a fixture and every profile
    // compared comes from this copy.
    QByteArray _profile;
};

void TestImageLoad::initTestCase()
{
    // Test mode points QStandardPaths at test locations, so whatever the loader keeps there does
    // not touch the user's own.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(_dir.isValid());
    _profile = srgbProfile();
    // A serialised profile is longer than its 128-byte header, which catches an empty or failed
    // serialisation.
    QVERIFY(_profile.size() > 128);
}

// result is loadImage's code: 0 for a file that cannot be read at all, 1 for one that is refused,
// 2 for one that loads. kind is the header's kind as an int.
void TestImageLoad::dispatch_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("content");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("kind");
    QTest::newRow("TIF in capitals") << "a.TIF" << "tiff" << 2 << 1;
    // The content decides, not the suffix: a TIFF named .png and a PNG named .tif both load.
    QTest::newRow("png holding a TIFF") << "b.png" << "tiff" << 2 << 1;
    QTest::newRow("tif holding a PNG") << "c.tif" << "png" << 2 << 1;
    QTest::newRow("JPEG in capitals") << "d.JPEG" << "jpeg" << 2 << 1;
    // Five bytes of a JPEG start, and a missing file, give 0. Unreadable content of normal length
    // gives 1.
    QTest::newRow("jpg of 5 bytes") << "e.jpg" << "short" << 0 << 0;
    QTest::newRow("png that does not exist") << "missing.png" << "" << 0 << 0;
    QTest::newRow("png Qt cannot decode") << "f.png" << "garbage" << 1 << 0;
    QTest::newRow("path without a dot") << "rawfile" << "garbage" << 1 << 0;
    QTest::newRow("cr2 that is text") << "g.cr2" << "garbage" << 1 << 0;
    QTest::newRow("unknown suffix, read by its content") << "h.tar.gz" << "tiff" << 2 << 1;
    QTest::newRow("JPEG without a suffix") << "photo" << "jpeg" << 2 << 1;
    QTest::newRow("PNG with a dot at the end") << "picture." << "png" << 2 << 1;
    // For these four suffixes the name wins over the TIFF content inside: the result is 1 and no
    // kind is set.
    QTest::newRow("hdr not loaded yet") << "i.HDR" << "tiff" << 1 << 0;
    QTest::newRow("pdf not loaded yet") << "j.pdf" << "tiff" << 1 << 0;
    QTest::newRow("aix not loaded yet") << "k.aix" << "tiff" << 1 << 0;
    QTest::newRow("ase not loaded yet") << "l.ase" << "tiff" << 1 << 0;
}

void TestImageLoad::dispatch()
{
    QFETCH(QString, name);
    QFETCH(QString, content);
    QFETCH(int, result);
    QFETCH(int, kind);
    const QString file = path(name);
    // The content keyword chooses the writer. The empty keyword writes nothing, so the "missing"
    // path does not exist.
    if (content == QLatin1String("tiff")) {
        TestTiff tiff;
        QVERIFY(tiff.write(file));
    } else if (content == QLatin1String("png")) {
        QImage image(3, 2, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(file, "PNG"));
    } else if (content == QLatin1String("jpeg")) {
        QVERIFY(writeFile(file, jpegBytes()));
    } else if (content == QLatin1String("short")) {
        QVERIFY(writeFile(file, QByteArray("\xFF\xD8\xFF\xE0\x00", 5)));
    } else if (content == QLatin1String("garbage")) {
        QVERIFY(writeFile(file, QByteArray("this is no image at all, only text\n")));
    }
    Image image;
    QCOMPARE(image.loadImage(file), result);
    QCOMPARE(image.header().kind, kind);
    // Every loadable fixture here is RGB, so a load must give 3 channels. A failed load must leave
    // no pixels, a sample type of 0.
    if (result == 2)
        QCOMPARE(image.pixels().getChannels(), quint16(3));
    else
        QCOMPARE(image.pixels().getSampleType(), 0);
}

void TestImageLoad::cameraNameTrimming_data()
{
    QTest::addColumn<QByteArray>("make");
    QTest::addColumn<QByteArray>("model");
    QTest::addColumn<QString>("wantMake");
    QTest::addColumn<QString>("wantModel");
    // Both names are trimmed, and the model loses a leading make followed by spaces: "Canon  EOS
    // 5D  " with make "Canon  " gives "EOS 5D".
    QTest::newRow("make prefix removed") << QByteArray("Canon  ") << QByteArray("Canon  EOS 5D  ") << "Canon" << "EOS 5D";
    QTest::newRow("make not a prefix") << QByteArray("NIKON CORPORATION") << QByteArray("NIKON D850") << "NIKON CORPORATION"
                                       << "NIKON D850";
    // The prefix test is case-sensitive, so "SONY A7" keeps its first word when the make is
    // "Sony".
    QTest::newRow("other letter case kept") << QByteArray("Sony") << QByteArray("SONY A7") << "Sony" << "SONY A7";
    // The loader decodes the names as UTF-8 and still finds the make as a prefix.
    QTest::newRow("UTF-8 names") << QByteArray("K\xc3\xa4mera") << QByteArray("K\xc3\xa4mera X") << QString::fromUtf8("K\xc3\xa4mera")
                                 << "X";
}

void TestImageLoad::cameraNameTrimming()
{
    QFETCH(QByteArray, make);
    QFETCH(QByteArray, model);
    QFETCH(QString, wantMake);
    QFETCH(QString, wantModel);
    TestTiff tiff;
    tiff.make = make;
    tiff.model = model;
    const QString file = path(QStringLiteral("names.tif"));
    QVERIFY(tiff.write(file));
    Image image;
    QCOMPARE(image.loadImage(file), 2);
    QCOMPARE(image.header().make, wantMake);
    QCOMPARE(image.header().model, wantModel);

    // getUniqueModel reads only the camera names into an image that already has a kind. The kind
    // must stay Separations.
    ImageHeader separations;
    separations.kind = ImageKind::Separations;
    Image names(separations, RawImage());
    names.getUniqueModel(file);
    // This path expects the make read as Latin-1 and trimmed, so the UTF-8 row compares against
    // its bytes taken one per character.
    QCOMPARE(names.header().make, QString::fromLatin1(make).trimmed());
    QCOMPARE(names.header().kind, ImageKind::Separations);
}

// The columns describe the file written, then the expected kind (as an int), channel count and
// bits per sample of the loaded image.
void TestImageLoad::tiffLayouts_data()
{
    QTest::addColumn<int>("spp");
    QTest::addColumn<int>("bps");
    QTest::addColumn<int>("sampleFormat");
    QTest::addColumn<int>("photometric");
    QTest::addColumn<int>("compression");
    QTest::addColumn<bool>("bigEndian");
    QTest::addColumn<int>("rowsPerStrip");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("outChannels");
    QTest::addColumn<int>("outBits");
    const int rgb = PHOTOMETRIC_RGB, sep = PHOTOMETRIC_SEPARATED, none = COMPRESSION_NONE;
    QTest::newRow("8-bit RGB LE") << 3 << 8 << 1 << rgb << none << false << 2 << 1 << 3 << 8;
    QTest::newRow("8-bit RGB BE") << 3 << 8 << 1 << rgb << none << true << 1 << 1 << 3 << 8;
    QTest::newRow("16-bit RGB LE") << 3 << 16 << 1 << rgb << none << false << 2 << 1 << 3 << 16;
    QTest::newRow("16-bit RGB BE") << 3 << 16 << 1 << rgb << none << true << 2 << 1 << 3 << 16;
    QTest::newRow("16-bit RGB Deflate BE") << 3 << 16 << 1 << rgb << int(COMPRESSION_ADOBE_DEFLATE) << true << 2 << 1
                                           << 3 << 16;
    QTest::newRow("16-bit RGB LZW") << 3 << 16 << 1 << rgb << int(COMPRESSION_LZW) << false << 1 << 1 << 3 << 16;
    QTest::newRow("8-bit RGB PackBits") << 3 << 8 << 1 << rgb << int(COMPRESSION_PACKBITS) << false << 2 << 1 << 3
                                        << 8;
    // With 1000 rows per strip and a height of 7, the whole image is one short strip.
    QTest::newRow("rows per strip beyond the height") << 3 << 8 << 1 << rgb << none << false << 1000 << 1 << 3 << 8;
    // RGB with a fourth sample loads as three channels: the extra sample is dropped.
    QTest::newRow("16-bit RGBA drops alpha") << 4 << 16 << 1 << rgb << none << false << 2 << 1 << 3 << 16;
    QTest::newRow("8-bit RGB + 2 extra, LZW") << 5 << 8 << 1 << rgb << int(COMPRESSION_LZW) << true << 2 << 1 << 3
                                              << 8;
    QTest::newRow("float RGB") << 3 << 32 << 3 << rgb << none << false << 2 << 1 << 3 << 32;
    QTest::newRow("float RGBA BE") << 4 << 32 << 3 << rgb << none << true << 2 << 1 << 3 << 32;
    // Separated files keep their ink count. The checks below show that inks after the fourth are
    // inverted while the first four are kept.
    QTest::newRow("8-bit CMYK") << 4 << 8 << 1 << sep << none << false << 2 << 2 << 4 << 8;
    QTest::newRow("16-bit CMYK BE") << 4 << 16 << 1 << sep << none << true << 2 << 2 << 4 << 16;
    QTest::newRow("8-bit six inks") << 6 << 8 << 1 << sep << none << false << 2 << 2 << 6 << 8;
    // Six 16-bit inks come out at 8 bits, where 16-bit CMYK stays at 16.
    QTest::newRow("16-bit six inks to 8 bits") << 6 << 16 << 1 << sep << none << true << 2 << 2 << 6 << 8;
    // 31 samples load as 31 channels of 32-bit floats, from 16-bit or 8-bit sources alike.
    QTest::newRow("31 samples of 16 bits") << 31 << 16 << 1 << int(PHOTOMETRIC_MINISBLACK) << none << false << 2 << 4
                                           << 31 << 32;
    QTest::newRow("31 samples of 8 bits BE") << 31 << 8 << 1 << int(PHOTOMETRIC_MINISBLACK) << none << true << 2 << 4
                                             << 31 << 32;
    // ICC Lab samples pass through untouched. CIELab is re-encoded, as tiffCieLab shows.
    QTest::newRow("ICCLab stored unchanged") << 3 << 8 << 1 << int(PHOTOMETRIC_ICCLAB) << none << false << 2 << 3
                                             << 3 << 8;
    QTest::newRow("8-bit grey") << 1 << 8 << 1 << int(PHOTOMETRIC_MINISBLACK) << none << false << 2 << 8 << 1 << 8;
    QTest::newRow("16-bit grey BE") << 1 << 16 << 1 << int(PHOTOMETRIC_MINISBLACK) << int(COMPRESSION_ADOBE_DEFLATE)
                                    << true << 3 << 8 << 1 << 16;
}

void TestImageLoad::tiffLayouts()
{
    QFETCH(int, spp);
    QFETCH(int, bps);
    QFETCH(int, sampleFormat);
    QFETCH(int, photometric);
    QFETCH(int, compression);
    QFETCH(bool, bigEndian);
    QFETCH(int, rowsPerStrip);
    QFETCH(int, kind);
    QFETCH(int, outChannels);
    QFETCH(int, outBits);
    // The odd 5 × 7 size keeps rows and strips from lining up with any power of two.
    TestTiff tiff;
    tiff.width = 5;
    tiff.height = 7;
    tiff.spp = quint16(spp);
    tiff.bps = quint16(bps);
    tiff.sampleFormat = quint16(sampleFormat);
    tiff.photometric = quint16(photometric);
    tiff.compression = quint16(compression);
    tiff.bigEndian = bigEndian;
    tiff.rowsPerStrip = quint32(rowsPerStrip);
    // RGB samples past the third are declared as extra samples of unspecified meaning.
    if (photometric == PHOTOMETRIC_RGB && spp > 3)
        tiff.extraSamples = QVector<quint16>(spp - 3, EXTRASAMPLE_UNSPECIFIED);
    const QString file = path(QStringLiteral("layout.tif"));
    QVERIFY(tiff.write(file));

    Image image;
    QCOMPARE(image.loadImage(file), 2);
    QCOMPARE(image.header().kind, kind);
    const RawImage& raw = image.pixels();
    QCOMPARE(raw.getWidth(), 5u);
    QCOMPARE(raw.getHeight(), 7u);
    QCOMPARE(int(raw.getChannels()), outChannels);
    QCOMPARE(int(raw.getBitsPerSample()), outBits);
    QCOMPARE(image.header().placement.xResolution, 0.0f);

    // Every output sample against the source sample it comes from.
    for (uint y = 0; y < 7; ++y) {
        for (uint x = 0; x < 5; ++x) {
            for (int c = 0; c < outChannels; ++c) {
                // The source index counts samples in file order. With 31 samples, pixel (1, 0)
                // channel 2 is sample 33. tiff.pixels is read as host-order values, whatever byte
                // order the file uses.
                const quint64 s = (quint64(y) * 5 + x) * spp + c;
                if (bps == 32) {
                    const float want = reinterpret_cast<const float*>(tiff.pixels.constData())[s];
                    QCOMPARE(raw.getValue32(x, y, uint(c)), want);
                } else if (bps == 16) {
                    const quint16 v = reinterpret_cast<const quint16*>(tiff.pixels.constData())[s];
                    // A 16-bit sample widened to float is v / 65535, so 65535 gives 1.0. Narrowed
                    // to 8 bits it keeps the high byte, inverted for inks after the fourth: 0x1234
                    // gives 0x12, or 255 - 18 = 237.
                    if (outBits == 32)
                        QCOMPARE(raw.getValue32(x, y, uint(c)), v / 65535.0f);
                    else if (outBits == 8)
                        QCOMPARE(raw.getValue8(x, y, uint(c)), uchar(c >= 4 ? 255 - (v >> 8) : v >> 8));
                    else
                        QCOMPARE(raw.getValue16(x, y, uint(c)), v);
                } else {
                    const uchar v = uchar(tiff.pixels.at(int(s)));
                    // An 8-bit sample widened to float is v / 255.
                    if (outBits == 32)
                        QCOMPARE(raw.getValue32(x, y, uint(c)), v / 255.0f);
                    else if (photometric == PHOTOMETRIC_SEPARATED && spp > 4 && c >= 4)
                        QCOMPARE(raw.getValue8(x, y, uint(c)), uchar(255 - v));
                    else
                        QCOMPARE(raw.getValue8(x, y, uint(c)), v);
                }
            }
        }
    }
}

void TestImageLoad::tiffManyStrips_data()
{
    QTest::addColumn<int>("spp");
    QTest::addColumn<int>("bps");
    QTest::addColumn<bool>("bigEndian");
    QTest::addColumn<bool>("stripsReversed");
    QTest::addColumn<int>("rowsPerStrip");
    // With 257 rows and 16 rows a strip there are 17 strips, the last holding 1 row.
    QTest::newRow("16-bit RGB") << 3 << 16 << false << false << 16;
    // The strips are stored last first: each offset still points to its strip, but the file order
    // is reversed.
    QTest::newRow("16-bit RGB, strips stored last first") << 3 << 16 << false << true << 16;
    QTest::newRow("16-bit RGB BE") << 3 << 16 << true << false << 16;
    // 257 = 11 × 23 + 4, so the twelfth strip holds only 4 rows.
    QTest::newRow("8-bit CMYK, short last strip") << 4 << 8 << false << false << 23;
    // 7 rows a strip gives 37 strips, the last of 5 rows.
    QTest::newRow("16-bit CMYK BE, strips stored last first") << 4 << 16 << true << true << 7;
}

// The file of a tiffManyStrips_data row, its pixels not yet made.
TestTiff TestImageLoad::manyStrips()
{
    QFETCH(int, spp);
    QFETCH(int, bps);
    QFETCH(bool, bigEndian);
    QFETCH(bool, stripsReversed);
    QFETCH(int, rowsPerStrip);
    TestTiff tiff;
    tiff.width = 301;
    tiff.height = 257;
    tiff.spp = quint16(spp);
    tiff.bps = quint16(bps);
    // Three samples make RGB. Four make separated inks.
    tiff.photometric = spp == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_SEPARATED;
    tiff.bigEndian = bigEndian;
    tiff.stripsReversed = stripsReversed;
    tiff.rowsPerStrip = quint32(rowsPerStrip);
    return tiff;
}

// Images of many strips, large enough to be read on several threads: every row where it belongs.
void TestImageLoad::tiffManyStrips()
{
    TestTiff tiff = manyStrips();
    const int spp = tiff.spp, bps = tiff.bps;
    const QString file = path(QStringLiteral("strips.tif"));
    QVERIFY(tiff.write(file));

    Image image;
    QCOMPARE(image.loadImage(file), 2);
    const RawImage& raw = image.pixels();
    QCOMPARE(raw.getWidth(), tiff.width);
    QCOMPARE(raw.getHeight(), tiff.height);
    QCOMPARE(int(raw.getChannels()), spp);
    QCOMPARE(int(raw.getBitsPerSample()), bps);
    // For 16-bit RGB a row is 301 × 3 × 2 = 1806 bytes, and for 8-bit CMYK 301 × 4 = 1204. The
    // loaded rows must match the source bytes exactly, host order included.
    const int rowBytes = int(tiff.rowBytes());
    for (quint32 y = 0; y < tiff.height; ++y)
        QVERIFY2(std::memcmp(raw.getRow8(y), tiff.pixels.constData() + y * rowBytes, size_t(rowBytes)) == 0,
                 qPrintable(QStringLiteral("row %1").arg(y)));
}

void TestImageLoad::tiffRowsAsTheLoaderGivesThem_data()
{
    // Both tests take their files from the same rows, and manyStrips reads these columns.
    tiffManyStrips_data();
}

// The same files read a few rows at a time, as the hot folder reads them, in counts that start
// and end inside strips: uncompressed rows in this machine's byte order come straight from the
// file, the others through libtiff, and either way every row is the loader's.
void TestImageLoad::tiffRowsAsTheLoaderGivesThem()
{
    TestTiff tiff = manyStrips();
    // An embedded profile shows that open hands the file's metadata to the caller as well as the
    // rows.
    tiff.icc = _profile;
    const QString file = path(QStringLiteral("rows.tif"));
    QVERIFY(tiff.write(file));

    ImageHeader metadata;
    // open fills metadata while it reads the header. A null pointer means the file was refused.
    const std::unique_ptr<TiffRows> rows = TiffRows::open(file, metadata);
    QVERIFY(rows);
    QCOMPARE(rows->width(), tiff.width);
    QCOMPARE(rows->height(), tiff.height);
    QCOMPARE(metadata.iccProfile, _profile);
    const quint64 rowBytes = tiff.rowBytes();
    QByteArray read;
    quint32 y = 0;
    // The counts add up to 165 rows, ending at rows 1, 16, 18, 58, 65 and 165. With 16-row strips
    // most of these ends fall inside a strip.
    for (const quint32 count : {1u, 15u, 2u, 40u, 7u, 100u}) {
        const quint32 n = std::min(count, tiff.height - y);
        // The band starts as 0x5a bytes, so a row the reader leaves unwritten shows up as a
        // difference.
        QByteArray band(int(n * rowBytes), '\x5a');
        QVERIFY2(rows->read(n, reinterpret_cast<uchar*>(band.data())), qPrintable(QStringLiteral("row %1").arg(y)));
        read += band;
        y += n;
    }
    // After 165 rows, 92 of the 257 are left. They are read in one call.
    const quint32 rest = tiff.height - y;
    QByteArray band(int(rest * rowBytes), '\x5a');
    QVERIFY(rows->read(rest, reinterpret_cast<uchar*>(band.data())));
    read += band;
    QVERIFY2(read == tiff.pixels, "the rows read differ from the file's");
    // Past the last row nothing is read.
    QVERIFY(!rows->read(1, reinterpret_cast<uchar*>(band.data())));
}

void TestImageLoad::tiffRowsOfACutFileFail()
{
    // Another process cuts the file after it was opened: the rows it no longer holds are a
    // failure, never rows of whatever the buffer held before.
    TestTiff tiff;
    // A 200 × 120 image of 16-bit samples in 16-row strips. The truncation below assumes the
    // pixels start right after the 8-byte header.
    tiff.width = 200;
    tiff.height = 120;
    tiff.bps = 16;
    tiff.rowsPerStrip = 16;
    const QString file = path(QStringLiteral("cut.tif"));
    QVERIFY(tiff.write(file));
    ImageHeader metadata;
    const std::unique_ptr<TiffRows> rows = TiffRows::open(file, metadata);
    QVERIFY(rows);
    const int rowBytes = int(tiff.rowBytes());
    QByteArray band(rowBytes * 40, '\0');
    // The first 40 rows are read while the file is whole, so the reader is known to be working
    // before the cut.
    QVERIFY(rows->read(40, reinterpret_cast<uchar*>(band.data())));
    QCOMPARE(band, tiff.pixels.left(band.size()));
    // The cut keeps the header and 50 rows. The next read asks for rows 40 to 79, of which rows 50
    // to 79 are gone.
    QVERIFY(::truncate(QFile::encodeName(file).constData(), 8 + 50 * rowBytes) == 0);
    QVERIFY(!rows->read(40, reinterpret_cast<uchar*>(band.data())));
}

void TestImageLoad::tiffRefusedLayouts_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("reason");
    QTest::newRow("planar") << "planar"
                            << "TIFF images with separate colour planes are not supported";
    QTest::newRow("tiled") << "tiled"
                           << "tiled TIFF images are not supported";
    QTest::newRow("1-bit") << "bits1"
                           << "TIFF images of 1-bit samples are not supported";
    QTest::newRow("32-bit integer") << "int32"
                                    << "TIFF images of 32-bit samples are not supported";
    QTest::newRow("signed 16-bit") << "signed"
                                   << "TIFF images of signed or other non-standard samples are not supported";
    QTest::newRow("64-bit float") << "float64"
                                  << "TIFF images of 64-bit floating-point samples are not supported";
    // The reasons are compared as exact strings, so any change to a loader message must change
    // these rows too.
    QTest::newRow("RGB with one sample")
        << "rgb1"
        << "the TIFF file's colour model needs three channels, but the image has 1";
    QTest::newRow("CIELab with two samples")
        << "lab2"
        << "the TIFF file's colour model needs three channels, but the image has 2";
}

void TestImageLoad::tiffRefusedLayouts()
{
    QFETCH(QString, layout);
    QFETCH(QString, reason);
    TestTiff tiff;
    tiff.width = 16;
    tiff.height = 16;
    if (layout == QLatin1String("planar")) {
        tiff.planar = PLANARCONFIG_SEPARATE;
    } else if (layout == QLatin1String("tiled")) {
        tiff.tiled = true;
    } else if (layout == QLatin1String("bits1")) {
        tiff.bps = 1;
        tiff.spp = 1;
        tiff.photometric = PHOTOMETRIC_MINISBLACK;
    } else if (layout == QLatin1String("int32")) {
        tiff.bps = 32;
    } else if (layout == QLatin1String("signed")) {
        tiff.bps = 16;
        tiff.sampleFormat = SAMPLEFORMAT_INT;
    } else if (layout == QLatin1String("rgb1") || layout == QLatin1String("lab2")) {
        // One sample for the RGB row and two for the CIELab row, written as grey and patched
        // below.
        tiff.spp = layout == QLatin1String("rgb1") ? 1 : 2;
        tiff.photometric = PHOTOMETRIC_MINISBLACK;
    } else {
        // The fall-through branch is the 64-bit float row. Its pixels are given as rowBytes() ×
        // height zero bytes.
        tiff.bps = 64;
        tiff.sampleFormat = SAMPLEFORMAT_IEEEFP;
        tiff.pixels = QByteArray(int(tiff.rowBytes() * tiff.height), '\0');
    }
    const QString file = path(QStringLiteral("refused.tif"));
    QVERIFY(tiff.write(file));
    // The 1-bit row matches as well and is patched to RGB with one sample. Its expected reason
    // shows that the bit depth is refused before the channel count is checked.
    if (tiff.photometric == PHOTOMETRIC_MINISBLACK && tiff.spp < 3) {
        // libtiff writes no such file; the photometric interpretation is changed afterwards.
        QByteArray bytes = readFile(file);
        // One sample becomes RGB and two become CIELab, each too few for the colour model.
        QVERIFY(patchTiffEntry(bytes, TIFFTAG_PHOTOMETRIC, tiff.spp == 1 ? PHOTOMETRIC_RGB : PHOTOMETRIC_CIELAB));
        QVERIFY(writeFile(file, bytes));
    }
    Image image;
    // The planar refusal also prints a debug message. QtTest fails the row if that message does
    // not appear.
    if (layout == QLatin1String("planar"))
        QTest::ignoreMessage(QtDebugMsg, "TIFF: TIFF images with separate colour planes are not supported");
    // Every refusal here gives 1, the header's kind None and no pixels.
    QCOMPARE(image.loadImage(file), 1);
    QCOMPARE(image.lastError(), reason);
    QCOMPARE(image.header().kind, ImageKind::None);
    QCOMPARE(image.pixels().getSampleType(), 0);
    // The handle was closed: the file can be replaced at once.
    QVERIFY(QFile::remove(file));
}

void TestImageLoad::tiffJpegCompressedStrips()
{
    TestTiff tiff;
    tiff.width = 32;
    tiff.height = 24;
    // 24 rows in 16-row strips make two strips, the second holding 8 rows.
    tiff.rowsPerStrip = 16;
    tiff.compression = COMPRESSION_JPEG;
    tiff.photometric = PHOTOMETRIC_YCBCR;
    // One flat colour, so the lossy compression shifts each sample by at most a few units.
    QByteArray pixels(32 * 24 * 3, '\0');
    for (int i = 0; i < pixels.size(); i += 3) {
        pixels[i] = char(180);
        pixels[i + 1] = char(90);
        pixels[i + 2] = char(40);
    }
    tiff.pixels = pixels;
    const QString file = path(QStringLiteral("jpeg-strips.tif"));
    QVERIFY(tiff.write(file));
    Image image;
    QCOMPARE(image.loadImage(file), 2);
    QCOMPARE(image.header().kind, ImageKind::Rgb);
    QCOMPARE(image.pixels().getChannels(), quint16(3));
    // Rows 15 and 16 sit on either side of the strip boundary, and 0 and 23 are the image's ends.
    for (uint y : {0u, 15u, 16u, 23u})
        for (uint x : {0u, 31u}) {
            // A tolerance of 3 allows for the colour conversion and rounding of the
            // JPEG-compressed strips.
            QVERIFY(qAbs(image.pixels().getValue8(x, y, 0) - 180) <= 3);
            QVERIFY(qAbs(image.pixels().getValue8(x, y, 1) - 90) <= 3);
            QVERIFY(qAbs(image.pixels().getValue8(x, y, 2) - 40) <= 3);
        }
}

void TestImageLoad::tiffCieLab_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<bool>("bigEndian");
    QTest::addColumn<QVector<quint16>>("stored");  // two pixels L, a, b as TIFF stores them
    QTest::addColumn<QVector<quint16>>("loaded");  // the same in the ICC encoding
    // At 8 bits, a* and b* are stored signed, and the ICC form flips their top bit: 0x80 (-128)
    // becomes 0x00, and 0xFF (-1) becomes 0x7F. L* is unchanged.
    QTest::newRow("8-bit") << 8 << false << QVector<quint16>{255, 0x80, 0x7F, 0, 0, 0xFF}
                           << QVector<quint16>{255, 0x00, 0xFF, 0, 0x80, 0x7F};
    // At 16 bits, a* and b* also flip their top bit, for example 0xFF80 to 0x7F80. L* is rescaled
    // to the ICC maximum, so 65535 becomes 65280.
    QTest::newRow("16-bit BE") << 16 << true << QVector<quint16>{65535, 0xFF80, 0x0000, 0, 0x7FFF, 0x8000}
                               << QVector<quint16>{65280, 0x7F80, 0x8000, 0, 0xFFFF, 0x0000};
}

void TestImageLoad::tiffCieLab()
{
    QFETCH(int, bits);
    QFETCH(bool, bigEndian);
    QFETCH(QVector<quint16>, stored);
    QFETCH(QVector<quint16>, loaded);
    TestTiff tiff;
    tiff.width = 2;
    tiff.height = 1;
    tiff.bps = quint16(bits);
    tiff.bigEndian = bigEndian;
    tiff.photometric = PHOTOMETRIC_CIELAB;
    if (bits == 8) {
        for (quint16 v : stored)
            tiff.pixels.append(char(v));
    } else {
        // The 16-bit samples are given in host order. TestTiff writes them in the file's order,
        // big-endian in this row.
        tiff.pixels = QByteArray(reinterpret_cast<const char*>(stored.constData()), stored.size() * 2);
    }
    const QString file = path(QStringLiteral("lab.tif"));
    QVERIFY(tiff.write(file));
    Image image;
    QCOMPARE(image.loadImage(file), 2);
    QCOMPARE(image.header().kind, ImageKind::Lab);
    QCOMPARE(int(image.pixels().getBitsPerSample()), bits);
    QVector<quint16> got;
    // getSample8 and getSample16 count samples across the image, so indices 0 to 5 cover L, a and
    // b of both pixels.
    for (uint i = 0; i < 6; ++i)
        got.append(bits == 8 ? image.pixels().getSample8(i) : image.pixels().getSample16(i));
    QCOMPARE(got, loaded);
}

// Float CIELab reads as 16-bit ICC Lab, the form every colour conversion takes, each value as
// Little CMS encodes it; samples beyond L*, a* and b* are dropped.
void TestImageLoad::tiffFloatCieLab_data()
{
    QTest::addColumn<int>("spp");
    QTest::addColumn<bool>("bigEndian");
    QTest::newRow("three samples") << 3 << false;
    QTest::newRow("with an extra sample, BE") << 4 << true;
}

void TestImageLoad::tiffFloatCieLab()
{
    QFETCH(int, spp);
    QFETCH(bool, bigEndian);
    // White, black, the ends of a* and b*, values beyond them, and fractions.
    const QVector<cmsCIELab> colours{{100.0, 0.0, 0.0},   {0.0, 0.0, 0.0},      {50.0, -128.0, 127.5},
                                     {63.21, 20.25, -30.5}, {101.0, -140.0, 140.0}, {12.345, 0.001, -0.004}};
    // The six colours fill a 3 × 2 image, one per pixel.
    TestTiff tiff;
    tiff.width = 3;
    tiff.height = 2;
    tiff.spp = quint16(spp);
    tiff.bps = 32;
    tiff.sampleFormat = SAMPLEFORMAT_IEEEFP;
    tiff.photometric = PHOTOMETRIC_CIELAB;
    tiff.bigEndian = bigEndian;
    if (spp > 3)
        tiff.extraSamples = QVector<quint16>(spp - 3, EXTRASAMPLE_UNSPECIFIED);
    QVector<float> samples;
    // For four samples each pixel gets an extra 0.5, which must not appear in the loaded image.
    for (const cmsCIELab& lab : colours)
        samples << float(lab.L) << float(lab.a) << float(lab.b) << QVector<float>(spp - 3, 0.5f);
    tiff.pixels = QByteArray(reinterpret_cast<const char*>(samples.constData()), samples.size() * 4);
    const QString file = path(QStringLiteral("floatlab.tif"));
    QVERIFY(tiff.write(file));
    Image image;
    QCOMPARE(image.loadImage(file), 2);
    QCOMPARE(image.header().kind, ImageKind::Lab);
    const RawImage& raw = image.pixels();
    QCOMPARE(int(raw.getChannels()), 3);
    QCOMPARE(int(raw.getBitsPerSample()), 16);
    for (int i = 0; i < colours.size(); ++i) {
        // The expected value rounds each component through float first, as the file stores it.
        // Little CMS then encodes it with the V2 Lab encoding, which also sets how values beyond
        // the ranges, such as L* 101 or a* -140, come out.
        const cmsCIELab lab{double(float(colours[i].L)), double(float(colours[i].a)), double(float(colours[i].b))};
        cmsUInt16Number want[3];
        cmsFloat2LabEncodedV2(want, &lab);
        // Colour i is at pixel (i % 3, i / 3), so colour 4 is at (1, 1).
        const quint16* got = raw.getPixel16(uint(i % 3), uint(i / 3));
        QVERIFY2(got[0] == want[0] && got[1] == want[1] && got[2] == want[2],
                 qPrintable(QStringLiteral("colour %1: %2 %3 %4, Little CMS %5 %6 %7")
                                .arg(i).arg(got[0]).arg(got[1]).arg(got[2]).arg(want[0]).arg(want[1]).arg(want[2])));
    }
}

// One set of colours in every 16-bit Lab form a TIFF can hold reads as the same ICC Lab.
void TestImageLoad::tiffLabForms_data()
{
    // When a file is given, the other columns are 0 and unused, since nothing is written.
    QTest::addColumn<QString>("file");       // a file of tests/data, or empty: one written here
    QTest::addColumn<int>("photometric");
    QTest::addColumn<int>("sampleFormat");
    QTest::addColumn<bool>("bigEndian");
    QTest::newRow("ICC Lab") << QString() << int(PHOTOMETRIC_ICCLAB) << int(SAMPLEFORMAT_UINT) << false;
    QTest::newRow("CIELab, unsigned samples") << QString() << int(PHOTOMETRIC_CIELAB) << int(SAMPLEFORMAT_UINT) << false;
    QTest::newRow("CIELab, signed samples") << QString() << int(PHOTOMETRIC_CIELAB) << int(SAMPLEFORMAT_INT) << false;
    QTest::newRow("CIELab, signed samples, BE") << QString() << int(PHOTOMETRIC_CIELAB) << int(SAMPLEFORMAT_INT) << true;
    QTest::newRow("CIELab, signed samples, written by libvips")
        << QStringLiteral(TARVIK_TEST_DATA "/image/lab16-signed-vips.tif") << 0 << 0 << false;
}

void TestImageLoad::tiffLabForms()
{
    QFETCH(QString, file);
    QFETCH(int, photometric);
    QFETCH(int, sampleFormat);
    QFETCH(bool, bigEndian);
    struct Lab {
        double L, a, b;
    };
    // The colours include white and the ends of the a* and b* ranges.
    const Lab colours[] = {{75, -100, 100}, {100, 0, 0}, {0, 127, -128}};
    if (file.isEmpty()) {
        TestTiff tiff;
        tiff.width = 3;
        tiff.height = 1;
        tiff.bps = 16;
        tiff.photometric = quint16(photometric);
        tiff.sampleFormat = quint16(sampleFormat);
        tiff.bigEndian = bigEndian;
        QVector<quint16> samples;
        for (const Lab& c : colours) {
            // ICC Lab: L* × 652.80 (that is, × 0xFF00 / 100), and a* and b* + 128 then × 256. For
            // a* = -100 that gives 28 × 256 = 7168.
            if (photometric == PHOTOMETRIC_ICCLAB)
                samples << quint16(std::lround(c.L * 652.80)) << quint16(std::lround((c.a + 128) * 256))
                        << quint16(std::lround((c.b + 128) * 256));
            else
                samples << quint16(std::lround(c.L * 655.35)) << quint16(qint16(std::lround(c.a * 256)))
                        << quint16(qint16(std::lround(c.b * 256)));
        }
        tiff.pixels = QByteArray(reinterpret_cast<const char*>(samples.constData()), samples.size() * 2);
        file = path(QStringLiteral("labform.tif"));
        QVERIFY(tiff.write(file));
    }
    Image image;
    QCOMPARE(image.loadImage(file), int(Image::cLoadOk));
    QCOMPARE(image.header().kind, ImageKind::Lab);
    QCOMPARE(int(image.pixels().getBitsPerSample()), 16);
    QCOMPARE(int(image.pixels().getChannels()), 3);
    for (int i = 0; i < 3; ++i) {
        const Lab& c = colours[i];
        // Every form must load as ICC Lab. For L* 75 the ICC value is 48960, while the CIELab file
        // holds 75 × 655.35 = 49151, which rescales to about 48959.75.
        const double want[3] = {c.L * 652.80, (c.a + 128) * 256, (c.b + 128) * 256};
        for (int k = 0; k < 3; ++k) {
            const int got = image.pixels().getSample16(uint(i * 3 + k));
            // One unit for L*'s rescaling from the full scale.
            QVERIFY2(std::abs(got - int(std::lround(want[k]))) <= 1,
                     qPrintable(QStringLiteral("pixel %1 sample %2: %3, not %4").arg(i).arg(k).arg(got).arg(want[k])));
        }
    }
}

void TestImageLoad::tiffMetadata_data()
{
    QTest::addColumn<bool>("bigEndian");
    QTest::addColumn<int>("spp");
    QTest::newRow("little-endian RGB") << false << 3;
    QTest::newRow("big-endian RGB") << true << 3;
    QTest::newRow("big-endian grey") << true << 1;
}

void TestImageLoad::tiffMetadata()
{
    QFETCH(bool, bigEndian);
    QFETCH(int, spp);
    TestTiff tiff;
    tiff.bigEndian = bigEndian;
    tiff.spp = quint16(spp);
    tiff.photometric = spp == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB;
    tiff.icc = _profile;
    // sizeof minus one drops the literal's terminating zero.
    static const char iptcBytes[] = "\x1c\x02\x00\x00\x02\x00\x04\x1c\x02\x05\x00\x05Title\x1c\x02\x19\x00\x03key";
    const QByteArray iptc(iptcBytes, int(sizeof(iptcBytes)) - 1);
    tiff.iptc = iptc;
    tiff.make = "Maker";
    tiff.model = "Maker Model 7";
    // Curve c is divided by c + 1, so entry 255 is 65535, 32767 and 21845 for the three channels.
    for (int c = 0; c < 3; ++c) {
        tiff.transfer[c].resize(256);
        for (int i = 0; i < 256; ++i)
            tiff.transfer[c][i] = quint16(i * 257 / (c + 1));
    }
    tiff.exif = true;
    const QString file = path(QStringLiteral("meta.tif"));
    QVERIFY(tiff.write(file));

    Image image;
    QCOMPARE(image.loadImage(file), 2);
    QCOMPARE(image.header().iccProfile, _profile);
    QVERIFY(!image.header().makerProfile);
    QCOMPARE(image.header().iptc, iptc);
    QCOMPARE(image.header().make, QStringLiteral("Maker"));
    QCOMPARE(image.header().model, QStringLiteral("Model 7"));
    // The curve count follows the image's channels: one for grey, three for RGB.
    QCOMPARE(image.transferFunction().count(), spp == 1 ? 1 : 3);
    QCOMPARE(image.transferFunction().size(), 256);
    // 255 × 257 = 65535: the first curve ends at full scale.
    QCOMPARE(image.transferFunction().transferFunction(0)[255], quint16(65535));
    if (spp == 3)
        QCOMPARE(image.transferFunction().transferFunction(2)[255], quint16(255 * 257 / 3));
    // 400, 1/250 (0.004) and f/5.6 are the Exif values that TestTiff writes when exif is set.
    QCOMPARE(image.header().exif.isoSpeedRatings, 400);
    QVERIFY(image.header().exif.exposureTime.isValid());
    QVERIFY(qAbs(image.header().exif.exposureTime.toDouble() - 0.004) < 1e-6);
    QVERIFY(qAbs(image.header().exif.fNumber.toDouble() - 5.6) < 1e-5);

    // A second load drops everything the first one found.
    TestTiff plain;
    // The same Image object loads again, so any field carried over from the first file would fail
    // one of the checks that follow.
    const QString second = path(QStringLiteral("plain.tif"));
    QVERIFY(plain.write(second));
    QCOMPARE(image.loadImage(second), 2);
    QVERIFY(image.header().iccProfile.isEmpty());
    QVERIFY(image.header().iptc.isEmpty());
    QVERIFY(image.header().make.isEmpty());
    QVERIFY(image.header().model.isEmpty());
    QCOMPARE(image.transferFunction().count(), 0);
    QCOMPARE(image.header().exif.isoSpeedRatings, 0);
}

void TestImageLoad::tiffMakerProfile_data()
{
    QTest::addColumn<QByteArray>("profile");
    QTest::addColumn<bool>("maker");
    // cprt element written as the type signature "text" followed by the notice characters.
    const QByteArray notice("textCopyright Quorvel 2026");
    // The same notice as a UTF-16LE "mluc" element.
    const QByteArray wide = QByteArray("mluc") + utf16le("(c) Quorvel");
    // The profile counts as the maker's only when both a recognised notice and the private "wofl"
    // tag are present, in either table order.
    QTest::newRow("notice and private tag") << profileWithTags({{"cprt", notice}, {"wofl", "x"}}) << true;
    QTest::newRow("UTF-16 notice and private tag") << profileWithTags({{"wofl", "x"}, {"cprt", wide}}) << true;
    QTest::newRow("notice without private tag") << profileWithTags({{"cprt", notice}, {"desc", "y"}}) << false;
    // The private tag alone is not enough when the notice names someone else.
    QTest::newRow("private tag, other notice") << profileWithTags({{"cprt", "text Other"}, {"wofl", "x"}}) << false;
    // 200 zero bytes give a tag count of 0.
    QTest::newRow("no tags") << QByteArray(200, '\0') << false;
    QByteArray lying = profileWithTags({{"wofl", "x"}, {"cprt", notice}});
    // The tag count 0xFFFFFFF0 at 128 claims far more entries than the bytes hold.
    qToBigEndian<quint32>(0xFFFFFFF0u, lying.data() + 128);
    // 132 + 12 + 8 is the size field of the second entry, the notice. It claims 0x7FFFFFFF bytes,
    // so reading either field without a bound would run past the end.
    qToBigEndian<quint32>(0x7FFFFFFFu, lying.data() + 132 + 12 + 8);
    QTest::newRow("tag table and element past the end") << lying << false;
    // 100 bytes end before the count at 128.
    QTest::newRow("too short for a tag count") << QByteArray(100, 'x') << false;
}

void TestImageLoad::tiffMakerProfile()
{
    QFETCH(QByteArray, profile);
    QFETCH(bool, maker);
    TestTiff tiff;
    // The profile bytes are embedded as given, even when they are not a real profile, and must
    // come back unchanged.
    tiff.icc = profile;
    const QString file = path(QStringLiteral("maker.tif"));
    QVERIFY(tiff.write(file));
    Image image;
    QCOMPARE(image.loadImage(file), 2);
    QCOMPARE(image.header().iccProfile, profile);
    QCOMPARE(image.header().makerProfile, maker);
}

void TestImageLoad::tiffProgressAndCancel()
{
    TestTiff tiff;
    tiff.width = 8;
    tiff.height = 8;
    // Two rows a strip on 8 rows gives 4 strips, each reported as one step.
    tiff.rowsPerStrip = 2;
    tiff.icc = _profile;
    const QString file = path(QStringLiteral("progress.tif"));
    QVERIFY(tiff.write(file));

    CallbackRecorder recorder;
    Image image;
    // With this split the four strips report 0.5 × 1/4 each, giving 0.125, 0.25, 0.375 and 0.5.
    image.setProgressSplit(0.5, 1.0);
    image.loadHooks().cancel = CallbackRecorder::cancel;
    image.loadHooks().progress = CallbackRecorder::progress;
    image.loadHooks().user = &recorder;
    QCOMPARE(image.loadImage(file), 2);
    QCOMPARE(recorder.fractions, (QVector<double>{0.125, 0.25, 0.375, 0.5}));

    // Assigning a fresh recorder keeps its address, so the hooks still point at it.
    recorder = CallbackRecorder();
    recorder.cancelAfter = 1;
    QCOMPARE(image.loadImage(file), 1);
    // Two fractions are reported before the cancel takes effect, and the load returns 1.
    QCOMPARE(recorder.fractions.size(), 2);
    // A cancelled load holds no image: neither pixels nor any of the file's other data.
    QVERIFY(image.header().iccProfile.isEmpty());
    QCOMPARE(image.header().kind, ImageKind::None);
    QCOMPARE(image.pixels().getSampleType(), 0);

    // A Qt-read image reports one fraction per row.
    QImage png(4, 3, QImage::Format_RGB32);
    png.fill(Qt::blue);
    QVERIFY(png.save(path(QStringLiteral("progress.png"))));
    recorder = CallbackRecorder();
    QCOMPARE(image.loadImage(path(QStringLiteral("progress.png"))), 2);
    // Three rows give three fractions. The last one is again 0.5, the top of the split.
    QCOMPARE(recorder.fractions.size(), 3);
    QCOMPARE(recorder.fractions.last(), 0.5);
}

void TestImageLoad::hostileFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("result");

    TestTiff small;
    small.width = 16;
    small.height = 16;
    small.rowsPerStrip = 16;
    small.icc = srgbProfile();
    // A little-endian 16 × 16 file of one strip, with a profile, which the patches below change
    // one field at a time.
    const QByteArray good = tiffBytes(small);
    TestTiff deflate = small;
    deflate.compression = COMPRESSION_ADOBE_DEFLATE;
    const QByteArray goodDeflate = tiffBytes(deflate);

    // Nine bytes give 0, as files too short to read do. From 16 bytes on, a damaged file gives 1.
    QTest::newRow("TIFF of 9 bytes") << "a.tif" << good.left(9) << 0;
    QTest::newRow("TIFF cut after the header") << "a2.tif" << good.left(16) << 1;
    QTest::newRow("TIFF cut in the pixels") << "b.tif" << good.left(400) << 1;
    QTest::newRow("Deflate stream damaged") << "c.tif" << withDamagedStrip(goodDeflate) << 1;
    QByteArray loop = good;
    // The first directory's offset is read from the header at 4, and its entry count from that
    // offset.
    const quint32 ifd = qFromLittleEndian<quint32>(loop.constData() + 4);
    const quint16 entries = qFromLittleEndian<quint16>(loop.constData() + ifd);
    // The next-directory link after the last entry points back to the same directory. The file
    // must still load.
    qToLittleEndian<quint32>(ifd, loop.data() + ifd + 2 + 12 * entries);
    QTest::newRow("IFD that points to itself") << "d.tif" << loop << 2;
    QByteArray strip = good;
    // An offset near 2 GB, far past this file of a few kilobytes.
    patchTiffEntry(strip, TIFFTAG_STRIPOFFSETS, 0x7FFFFF00u);
    QTest::newRow("strip offset past the end") << "e.tif" << strip << 1;
    QByteArray counts = good;
    // The count claims almost 4 GB, but one 16 × 16 strip needs far fewer bytes, and the test
    // expects a load.
    patchTiffEntry(counts, TIFFTAG_STRIPBYTECOUNTS, 0xFFFFFFF0u);
    // Every pixel is in the file; only the count lies.
    QTest::newRow("strip byte count past the end") << "f.tif" << counts << 2;
    QByteArray huge = good;
    // 60000 × 60000 RGB at 8 bits claims 10.8 GB, while the file holds 768 bytes of pixels.
    patchTiffEntry(huge, TIFFTAG_IMAGEWIDTH, 60000);
    patchTiffEntry(huge, TIFFTAG_IMAGELENGTH, 60000);
    patchTiffEntry(huge, TIFFTAG_ROWSPERSTRIP, 60000);
    QTest::newRow("huge dimensions in a tiny file") << "g.tif" << huge << 1;
    QByteArray hugeDeflate = goodDeflate;
    // 40000 × 30000 × 3 is 3.6 GB in a single Deflate strip.
    patchTiffEntry(hugeDeflate, TIFFTAG_IMAGEWIDTH, 40000);
    patchTiffEntry(hugeDeflate, TIFFTAG_IMAGELENGTH, 30000);
    patchTiffEntry(hugeDeflate, TIFFTAG_ROWSPERSTRIP, 30000);
    QTest::newRow("huge dimensions, compressed") << "h.tif" << hugeDeflate << 1;
    QByteArray samples = good;
    patchTiffEntry(samples, TIFFTAG_SAMPLESPERPIXEL, 60000);
    QTest::newRow("absurd samples per pixel") << "i.tif" << samples << 1;
    QByteArray icc = good;
    const int iccEntry = tiffEntryOffset(icc, TIFFTAG_ICCPROFILE);
    // The entry's count field at +4 claims 256 MB of profile.
    qToLittleEndian<quint32>(0x10000000u, icc.data() + iccEntry + 4);
    // The profile decides the colours: a file cut short in it is refused, never shown without it.
    QTest::newRow("ICC tag longer than the file") << "j.tif" << icc << 1;
    QTest::newRow("II and nothing else") << "k.tif" << QByteArray("IIIIIIIIIIII") << 1;
    // Version 43 instead of 42 in a big-endian header.
    QTest::newRow("MM with a wrong version") << "l.tif" << QByteArray("MM\x00\x2b\x00\x00\x00\x08\x00\x00\x00\x00", 12) << 1;

    const QByteArray jpeg = jpegBytes();
    // 200 bytes keep the headers but cut the scan data.
    QTest::newRow("JPEG cut after the headers") << "m.jpg" << jpeg.left(200) << 1;
    // An APP2 whose length 0xFFFF runs far past the ten bytes that follow.
    QTest::newRow("JPEG start only") << "n.jpg" << (QByteArray("\xFF\xD8\xFF\xE2\xFF\xFF", 6) + QByteArray(10, 'x')) << 1;
}

void TestImageLoad::hostileFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, result);
    const QString file = path(name);
    QVERIFY(writeFile(file, bytes));
    Image image;
    QCOMPARE(image.loadImage(file), result);
    // Whatever the cause of a failure, neither pixels nor the profile may remain.
    if (result != 2) {
        QCOMPARE(image.pixels().getSampleType(), 0);
        QVERIFY(image.header().iccProfile.isEmpty());
    }
}

void TestImageLoad::failedLoadsSayWhy_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes"); // empty: no file
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("reason");

    // One strip: the strip entries hold the strip's offset and size themselves.
    TestTiff small;
    small.width = 16;
    small.height = 16;
    small.rowsPerStrip = 16;
    const QByteArray good = tiffBytes(small);
    const QString cut = QStringLiteral("the file ends before its image data");
    const QString notTiff = QStringLiteral("not a TIFF file");
    // libtiff writes the directory after the pixels: a cut file loses it.
    QTest::newRow("TIFF cut in its pixels") << "cut.tif" << good.left(400) << 1 << cut;
    // Twelve bytes give 1 with the "cut" reason, while 9 bytes give 0 in hostileFiles.
    QTest::newRow("TIFF cut in its header") << "header.tif" << good.left(12) << 1 << cut;
    QByteArray strip = good;
    // The strip starts 10 bytes past the end, so none of its data exists.
    patchTiffEntry(strip, TIFFTAG_STRIPOFFSETS, quint32(good.size() + 10));
    QTest::newRow("strip beyond the end of the file") << "strip.tif" << strip << 1 << cut;
    TestTiff deflate = small;
    deflate.compression = COMPRESSION_ADOBE_DEFLATE;
    QTest::newRow("Deflate stream damaged")
        << "damaged.tif" << withDamagedStrip(tiffBytes(deflate)) << 1 << "the TIFF image data is damaged";
    QTest::newRow("II and nothing else") << "ii.tif" << QByteArray("IIIIIIIIIIII") << 1 << notTiff;
    QTest::newRow("MM with a wrong version")
        << "mm.tif" << QByteArray("MM\x00\x2b\x00\x00\x00\x08\x00\x00\x00\x00", 12) << 1 << notTiff;
    const QByteArray text("This is a text file and no picture at all.\n");
    // The suffix is matched without regard to case.
    QTest::newRow("text named tif") << "text.tif" << text << 1 << notTiff;
    QTest::newRow("text named TIFF") << "text.TIFF" << text << 1 << notTiff;
    QTest::newRow("text named jpg") << "text.jpg" << text << 1 << "not a JPEG file";
    QTest::newRow("text named png") << "text.png" << text << 1 << "not a PNG file";
    // Code 0 also carries a reason.
    QTest::newRow("jpg of 5 bytes") << "short.jpg" << QByteArray("\xFF\xD8\xFF\xE0\x00", 5) << 0
                                    << "the file is too short to hold an image";
    // Empty bytes mean no file is written, so the path does not exist.
    QTest::newRow("png that does not exist")
        << "missing.png" << QByteArray() << 0 << "the file cannot be opened for reading";
    QTest::newRow("text named like a camera raw file")
        << "text.cr2" << text << 1
        << "not an image file this program can read (neither a picture nor a known camera raw file)";
    QTest::newRow("text without a suffix")
        << "notes" << text << 1
        << "not an image file this program can read: its content is no picture, and its name has no suffix of a "
           "camera raw file";
    // The message shows the suffix in lower case.
    QTest::newRow("text with an unknown suffix")
        << "notes.Xyz" << text << 1
        << "not an image file this program can read: its content is no picture, and \"xyz\" is no suffix of a "
           "camera raw file";
    // A text file with a CGATS-like header is recognised and named as a measurement file.
    QTest::newRow("measurement file named ti3")
        << "chart.ti3"
        << QByteArray("CTI3\n\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\nSAMPLE_ID RGB_R RGB_G RGB_B\n") << 1
        << "a measurement file, not an image";

    // Qt decodes a BMP of 8 bits a pixel with its colour table, but the image keeps 8-bit RGB
    // from Qt's pictures only: it is refused, and says so.
    QImage indexed(4, 3, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(0, 0, 0), qRgb(200, 10, 10)});
    indexed.fill(1);
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    indexed.save(&buffer, "BMP");
    // This guard makes sure Qt really decodes the BMP as indexed, so the row tests the palette
    // refusal and not some other path.
    QCOMPARE(QImage::fromData(bmp, "BMP").format(), QImage::Format_Indexed8);
    QTest::newRow("BMP with a colour table") << "palette.bmp" << bmp << 1
                                             << "images with a colour palette are not supported";
}

void TestImageLoad::failedLoadsSayWhy()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, result);
    QFETCH(QString, reason);
    const QString file = path(name);
    // Empty bytes mean no file is written, so the load sees a missing path.
    if (!bytes.isEmpty())
        QVERIFY(writeFile(file, bytes));
    Image image;
    QCOMPARE(image.loadImage(file), result);
    // The reason is compared as an exact string.
    QCOMPARE(image.lastError(), reason);
    QCOMPARE(image.pixels().getSampleType(), 0);
    // A good load after it forgets the reason.
    TestTiff fine;
    // "fine.tif" is rewritten in every row, and lastError must be cleared by this good load.
    QVERIFY(fine.write(path(QStringLiteral("fine.tif"))));
    QCOMPARE(image.loadImage(path(QStringLiteral("fine.tif"))), 2);
    QVERIFY(image.lastError().isEmpty());
}

void TestImageLoad::jpegProfileAndExif_data()
{
    QTest::addColumn<QByteArray>("segments");
    QTest::addColumn<bool>("dropJfif");
    QTest::addColumn<QString>("profileParts");  // the chunks the profile must equal, in order; "-" none
    QTest::addColumn<QString>("make");
    QTest::addColumn<QString>("model");

    // This data function uses _profile, which initTestCase has already filled.
    const QByteArray p = _profile;
    // The third piece takes the remainder, so the pieces always add up to the profile. A 500-byte
    // profile splits as 166, 166 and 168.
    const int third = p.size() / 3;
    const QByteArray c1 = p.left(third), c2 = p.mid(third, third), c3 = p.mid(2 * third);
    // profileParts is only compared with "-": any other value means the whole profile must be
    // found.
    QTest::newRow("one chunk") << iccChunk(1, 1, p) << false << "123" << "" << "";
    QTest::newRow("one chunk first, no JFIF") << iccChunk(1, 1, p) << true << "123" << "" << "";
    // Chunks out of order are joined by their sequence numbers.
    QTest::newRow("chunks 2, 1, 3") << (iccChunk(2, 3, c2) + iccChunk(1, 3, c1) + iccChunk(3, 3, c3)) << false << "123"
                                    << "" << "";
    // A missing chunk drops the whole profile, with no partial profile kept.
    QTest::newRow("chunks 1 and 3 of 3") << (iccChunk(1, 3, c1) + iccChunk(3, 3, c3)) << false << "-" << "" << "";
    // A count of 0, sequence 0, or a sequence above the count each make the chunks invalid.
    QTest::newRow("chunk count 0") << iccChunk(1, 0, p) << false << "-" << "" << "";
    QTest::newRow("sequence number 0") << iccChunk(0, 1, p) << false << "-" << "" << "";
    QTest::newRow("sequence beyond the count") << (iccChunk(1, 2, c1) + iccChunk(5, 2, c2)) << false << "-" << "" << "";
    // The length 16 covers the length bytes, the 12-byte identifier and two more bytes for
    // sequence and count, which come from the bytes after the segment. No profile data remains.
    QTest::newRow("empty chunk") << (QByteArray("\xFF\xE2\x00\x10", 4) + QByteArray("ICC_PROFILE", 12)) << false << "-"
                                 << "" << "";
    // A length of 0xFFF0 with only 54 bytes behind the identifier. Qt cannot decode this file, so
    // the test asks only the profile reader.
    QTest::newRow("segment length past the end") << (QByteArray("\xFF\xE2\xFF\xF0", 4) + QByteArray("ICC_PROFILE", 12) +
                                                     QByteArray("\x01\x01", 2) + p.left(40))
                                                 << true << "-" << "" << "";
    // A three-letter make fits its entry. The model "Cam EOS" loses the make and leaves "EOS".
    QTest::newRow("Exif little-endian")
        << (segment(0xE1, QByteArray("Exif\0\0", 6) + exifBlock(false, "Cam", "Cam EOS")) + iccChunk(1, 1, p)) << false
        << "123" << "Cam" << "EOS";
    // Texts longer than three characters lie at offsets in a big-endian block.
    QTest::newRow("Exif big-endian, long texts")
        << segment(0xE1, QByteArray("Exif\0\0", 6) + exifBlock(true, "Camera Maker", "Camera Maker Type 9")) << true << "-"
        << "Camera Maker" << "Type 9";
    QByteArray broken = exifBlock(false, "Cam", "A long model name");
    // Offset 22 + 8 is the model's text offset and 102 + 8 the exposure time's offset. Both now
    // point far past the 512-byte block.
    qToLittleEndian<quint32>(0x7FFFFFF0u, broken.data() + 22 + 8);
    // The make, held inside its entry, must still be read. The model must come out empty.
    qToLittleEndian<quint32>(0xFFFFFFF0u, broken.data() + 102 + 8);
    QTest::newRow("Exif offsets past the block") << segment(0xE1, QByteArray("Exif\0\0", 6) + broken) << false << "-"
                                                 << "Cam" << "";
    // An APP1 that does not start with the Exif identifier is passed over, and the profile after
    // it is still found.
    QTest::newRow("other APP1 skipped") << (segment(0xE1, QByteArray("http://ns.example/xmp")) + iccChunk(1, 1, p))
                                        << false << "123" << "" << "";
}

void TestImageLoad::jpegProfileAndExif()
{
    QFETCH(QByteArray, segments);
    QFETCH(bool, dropJfif);
    QFETCH(QString, profileParts);
    QFETCH(QString, make);
    QFETCH(QString, model);
    QByteArray jpeg = jpegBytes();
    // Without the JFIF segment, the spliced segments come first after SOI.
    if (dropJfif)
        jpeg = withoutApp0(jpeg);
    const QString file = path(QStringLiteral("spliced.jpg"));
    QVERIFY(writeFile(file, spliceAfterSoi(jpeg, segments)));

    Image image;
    // Only the row "segment length past the end" has this text in its tag. "Exif offsets past the
    // block" contains "past" but not "past the end".
    const bool lengthPastEnd = QString::fromLatin1(QTest::currentDataTag()).contains(QLatin1String("past the end"));
    if (lengthPastEnd) {
        // Qt cannot decode such a file; only the profile reader is asked.
        QByteArray profile;
        ExifInfo exif;
        QString m, n;
        // The reader returns false for the overrunning segment and leaves the profile empty.
        QVERIFY(!loadICCProfileFromJPEG(file, &profile, &exif, &m, &n));
        QVERIFY(profile.isEmpty());
        return;
    }
    QCOMPARE(image.loadImage(file), 2);
    QCOMPARE(image.pixels().getChannels(), quint16(3));
    if (profileParts == QLatin1String("-")) {
        QVERIFY(image.header().iccProfile.isEmpty());
    } else {
        QCOMPARE(image.header().iccProfile, _profile);
    }
    QCOMPARE(image.header().make, make);
    QCOMPARE(image.header().model, model);
    // The Exif values are checked only where a make was read, and not in the broken-offsets row,
    // where the exposure time's offset is gone.
    if (!make.isEmpty() && !QString::fromLatin1(QTest::currentDataTag()).contains(QLatin1String("past"))) {
        QCOMPARE(image.header().exif.exposureTime.numerator, 1);
        QCOMPARE(image.header().exif.exposureTime.denominator, 125);
        QCOMPARE(image.header().exif.fNumber.numerator, 28);
        QCOMPARE(image.header().exif.isoSpeedRatings, 800);
    }
}

void TestImageLoad::exifBufferBounds_data()
{
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("make");
    QTest::addColumn<int>("iso");
    // exifBlock's layout: IFD0 count at 8, make entry at 10, Exif pointer entry at 34, Exif IFD
    // count at 100.
    QByteArray good = exifBlock(false, "Abc", "Model");
    QTest::newRow("make inside the entry") << good << true << "Abc" << 800;
    QTest::newRow("big-endian") << exifBlock(true, "Abc", "Model") << true << "Abc" << 800;
    // Four bytes cannot hold the 8-byte header, so the call returns false.
    QTest::newRow("shorter than a header") << QByteArray("II*\0", 4) << false << "" << 0;
    QTest::newRow("wrong byte order mark") << QByteArray("XX*\0\x08\0\0\0", 8) << false << "" << 0;
    // The version 43 makes the header itself fail.
    QTest::newRow("version 43") << QByteArray("II+\0\x08\0\0\0", 8) << false << "" << 0;
    // A readable header with its directory past the end returns true, with nothing read.
    QTest::newRow("IFD past the end") << QByteArray("II*\0\xF0\xFF\xFF\xFF", 8) << true << "" << 0;
    // Forty bytes keep the make entry (10 to 21) but end inside the Exif pointer entry at 34, so
    // no ISO is read.
    QByteArray cut = good.left(40);
    QTest::newRow("entries cut short") << cut << true << "Abc" << 0;
    QByteArray count = good;
    // IFD0 claims 65535 entries. Only those inside the buffer are read, and the test expects all
    // values found.
    qToLittleEndian<quint16>(0xFFFF, count.data() + 8);
    QTest::newRow("entry count beyond the buffer") << count << true << "Abc" << 800;
    QByteArray exifCount = good;
    qToLittleEndian<quint16>(0xFFFF, exifCount.data() + 100);
    QTest::newRow("Exif entry count beyond the buffer") << exifCount << true << "Abc" << 800;
    QByteArray noTerminator = good;
    // The make's count becomes 3, so "Abc" no longer includes its terminating zero.
    qToLittleEndian<quint32>(3, noTerminator.data() + 10 + 4);
    // Offset 20 is the third letter. With it set to 'x', the text has no zero inside its count and
    // the make must be dropped.
    noTerminator[10 + 8 + 2] = 'x';
    QTest::newRow("text without its terminator") << noTerminator << true << "" << 800;
    QByteArray exifPointer = good;
    // The pointer 0xFFFFFFFF leaves IFD0's make intact and the Exif values unread.
    qToLittleEndian<quint32>(0xFFFFFFFFu, exifPointer.data() + 34 + 8);
    QTest::newRow("Exif pointer past the end") << exifPointer << true << "Abc" << 0;
}

void TestImageLoad::exifBufferBounds()
{
    QFETCH(QByteArray, buffer);
    QFETCH(bool, ok);
    QFETCH(QString, make);
    QFETCH(int, iso);
    // A copy of exactly the buffer's size, so that AddressSanitizer sees any read past it.
    std::vector<uchar> bytes(buffer.begin(), buffer.end());
    ExifInfo exif;
    QString m, n;
    // The result depends only on the header. Damage further in loses values but still returns
    // true.
    QCOMPARE(ExifParsers::loadExifFromTiffBuffer(&exif, bytes.data(), bytes.size(), &m, &n), ok);
    QCOMPARE(m, make);
    QCOMPARE(exif.isoSpeedRatings, iso);
}

void TestImageLoad::interopIndexBounds_data()
{
    QTest::addColumn<QByteArray>("tiff");      // a TIFF structure whose Exif directory is at 26
    QTest::addColumn<QByteArray>("index");     // read from the structure as a JPEG's Exif block
    QTest::addColumn<QByteArray>("fileIndex"); // read from it as a TIFF file
    // The Exif directory's second entry points to the Interoperability directory at 56, whose
    // one entry holds "R03" and its zero in its value field (at 66).
    const QByteArray whole = DeclaredColourFiles::exifBlock(0xFFFF, "R03").mid(6);
    // Offsets in the structure: the Exif directory at 26, its second entry's value at 48, the
    // Interoperability directory's count at 56, its entry at 58 with the type at 60, the count at
    // 62 and the text at 66 to 69.
    const auto with = [&](int at, const QByteArray& put) {
        return QByteArray(whole).replace(at, put.size(), put);
    };
    const QByteArray none, r03("R03");
    QTest::newRow("whole") << whole << r03 << r03;
    // The pointer's bytes become 00 00 FF FF, past the structure's end in either byte order.
    QTest::newRow("Interoperability pointer past the end")
        << with(48, QByteArray("\0\0\xFF\xFF", 4)) << none << none;
    // Sixty-four bytes end in the middle of the Interoperability entry.
    QTest::newRow("cut inside its entry") << whole.left(64) << none << none;
    // Within a block the entries inside it are read, as in the Exif directory; from a file only
    // a directory that lies in it whole.
    QTest::newRow("entry count beyond the end") << with(56, QByteArray("\xFF\xFF", 2)) << r03 << none;
    // A count of 5 no longer matches three letters and a zero.
    QTest::newRow("index of five characters") << with(62, QByteArray("\x05", 1)) << none << none;
    // Offset 69 is the terminating zero. Replacing it leaves "R03X".
    QTest::newRow("index without its zero") << with(69, QByteArray("X", 1)) << none << none;
    // Type 7 instead of ASCII.
    QTest::newRow("index of another type") << with(60, QByteArray("\x07", 1)) << none << none;
}

// The InteropIndex is read only from within the Exif block (JPEG) or the file (TIFF), and only
// as the three letters and zero its entry holds.
void TestImageLoad::interopIndexBounds()
{
    QFETCH(QByteArray, tiff);
    QFETCH(QByteArray, index);
    QFETCH(QByteArray, fileIndex);
    // A copy of exactly the block's size, so that AddressSanitizer sees any read past it.
    std::vector<uchar> bytes(tiff.begin(), tiff.end());
    ExifInfo fromBlock;
    QString make, model;
    QVERIFY(ExifParsers::loadExifFromTiffBuffer(&fromBlock, bytes.data(), bytes.size(), &make, &model));
    // qstrnlen reads at most four characters, so an array without a zero is compared without
    // reading on.
    QCOMPARE(QByteArray(fromBlock.interopIndex, int(qstrnlen(fromBlock.interopIndex, 4))), index);
    // The colour space in the Exif directory's first entry must be read in every row, whatever the
    // damage further in.
    QCOMPARE(fromBlock.colorSpace, quint16(0xFFFF));

    QTemporaryDir dir;
    QFile file(dir.filePath("exif.tif"));
    // The file is created, written and flushed, and the same QFile is handed to the parser to
    // read.
    QVERIFY(file.open(QIODevice::ReadWrite) && file.write(tiff) == tiff.size() && file.flush());
    ExifInfo fromFile;
    // 26 is the Exif directory's offset in the structure.
    QVERIFY(ExifParsers::loadExifFromTiffFile(&fromFile, &file, 26, false));
    QCOMPARE(QByteArray(fromFile.interopIndex, int(qstrnlen(fromFile.interopIndex, 4))), fileIndex);
    // With colour space 0xFFFF, the index "R03" declares Adobe RGB. Any other index declares none.
    QCOMPARE(fromFile.declaredColour().space,
             fileIndex == "R03" ? DeclaredColour::Space::AdobeRgb : DeclaredColour::Space::None);
}

void TestImageLoad::qtFormats()
{
    QImage rgb(3, 2, QImage::Format_ARGB32);
    rgb.setPixel(0, 0, qRgba(10, 20, 30, 255));
    // Only these two pixels are set and checked. Pixel (2, 1) has alpha 128, and its colour must
    // still come through unchanged.
    rgb.setPixel(2, 1, qRgba(200, 150, 100, 128));
    // PNG and BMP go through Qt's reader and must both give 8-bit RGB.
    for (const char* format : {"PNG", "BMP"}) {
        const QString file = path(QStringLiteral("rgb.") + QString::fromLatin1(format).toLower());
        QVERIFY(rgb.save(file, format));
        Image image;
        QCOMPARE(image.loadImage(file), 2);
        QCOMPARE(image.header().kind, ImageKind::Rgb);
        QCOMPARE(image.pixels().getChannels(), quint16(3));
        QCOMPARE(image.pixels().getBitsPerSample(), quint16(8));
        QCOMPARE(image.pixels().getValue8(0, 0, 0), uchar(10));
        QCOMPARE(image.pixels().getValue8(0, 0, 2), uchar(30));
        QCOMPARE(image.pixels().getValue8(2, 1, 1), uchar(150));
    }
    // A grey PNG stays grey.
    QImage grey(4, 4, QImage::Format_Grayscale8);
    grey.fill(7);
    QVERIFY(grey.save(path(QStringLiteral("grey.png"))));
    Image image;
    QCOMPARE(image.loadImage(path(QStringLiteral("grey.png"))), 2);
    QCOMPARE(image.header().kind, ImageKind::Grey);
    QCOMPARE(image.pixels().getChannels(), quint16(1));
    // The grey image keeps one channel with its value 7.
    QCOMPARE(image.pixels().getValue8(3, 3, 0), uchar(7));
}

void TestImageLoad::imageValueSemantics()
{
    TestTiff tiff;
    tiff.icc = _profile;
    tiff.iptc = QByteArray("\x1c\x02\x00\x00\x02\x00\x04", 7);
    tiff.make = "M";
    const QString file = path(QStringLiteral("value.tif"));
    QVERIFY(tiff.write(file));

    // The source is allocated on the heap so that it can be deleted while the copy is still
    // checked.
    auto* source = new Image;
    QCOMPARE(source->loadImage(file), 2);
    CallbackRecorder a, b;
    source->loadHooks().user = &a;
    source->loadHooks().cancel = CallbackRecorder::cancel;
    // A copy takes the header and pixels but not the load hooks, which stay with the object that
    // set them.
    Image copy(*source);
    QCOMPARE(copy.header().iccProfile, source->header().iccProfile);
    QVERIFY(!copy.loadHooks().user);
    QVERIFY(!copy.loadHooks().cancel);
    // After the source is deleted, the copy must still hold its profile, IPTC and pixels.
    delete source;
    QCOMPARE(copy.header().iccProfile, _profile);
    QCOMPARE(copy.header().iptc.size(), 7);
    QCOMPARE(copy.pixels().getWidth(), 4u);

    Image other;
    other.loadHooks().user = &b;
    other.loadHooks().progress = CallbackRecorder::progress;
    copy.loadHooks().user = &a;
    // swap exchanges the image data, while each object keeps its own hooks.
    copy.swap(other);
    QCOMPARE(other.header().make, QStringLiteral("M"));
    QVERIFY(copy.header().iccProfile.isEmpty());
    QCOMPARE(copy.loadHooks().user, static_cast<void*>(&a));
    QCOMPARE(other.loadHooks().user, static_cast<void*>(&b));
    QVERIFY(other.loadHooks().progress == &CallbackRecorder::progress);

    Image assigned;
    // Assignment copies the header. The previews are expected to come out empty.
    assigned = other;
    QCOMPARE(assigned.header().iccProfile, _profile);
    QVERIFY(assigned.previews().pixmap.isNull());

}

// Two 16 × 16 halves of ink (200, 100, 50, 20) and (0, 30, 240, 255): whole blocks of the
// colour-subsampled YCCK form too; the pixels compared stay clear of the smoothing across the
// seam.
void TestImageLoad::jpegCmyk_data()
{
    QTest::addColumn<QString>("file");  // a file of tests/data, or empty: one written here
    QTest::addColumn<int>("space");
    QTest::addColumn<bool>("adobe");
    QTest::addColumn<bool>("profile");
    // The Adobe marker means inverted ink values, which the loader must undo.
    QTest::newRow("Adobe CMYK, inverted, with profile") << QString() << int(JCS_CMYK) << true << true;
    QTest::newRow("Adobe YCCK, inverted") << QString() << int(JCS_YCCK) << true << false;
    // CMYK without the Adobe marker is stored uninverted.
    QTest::newRow("CMYK without Adobe marker, with profile") << QString() << int(JCS_CMYK) << false << true;
    QTest::newRow("CMYK written by libvips") << QStringLiteral(TARVIK_TEST_DATA "/image/cmyk-vips.jpg") << 0 << true
                                             << false;
}

void TestImageLoad::jpegCmyk()
{
    QFETCH(QString, file);
    QFETCH(int, space);
    QFETCH(bool, adobe);
    QFETCH(bool, profile);
    const int width = 32, height = 16;
    const unsigned char left[4] = {200, 100, 50, 20}, right[4] = {0, 30, 240, 255};
    if (file.isEmpty()) {
        std::vector<unsigned char> ink;
        // Four ink bytes per pixel, 32 × 16 × 4 = 2048 bytes, with the left and right halves in
        // different colours.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                ink.insert(ink.end(), x < 16 ? left : right, (x < 16 ? left : right) + 4);
        file = path(QStringLiteral("cmyk.jpg"));
        QVERIFY(writeCmykJpeg(file, width, height, ink, J_COLOR_SPACE(space), adobe, profile ? _profile : QByteArray()));
    }
    CallbackRecorder recorder;
    Image image;
    image.loadHooks().progress = CallbackRecorder::progress;
    image.loadHooks().user = &recorder;
    // No progress split is set here, so the last fraction must reach 1.0.
    QCOMPARE(image.loadImage(file), int(Image::cLoadOk));
    QCOMPARE(image.header().kind, ImageKind::Separated);
    QCOMPARE(int(image.pixels().getChannels()), 4);
    QCOMPARE(int(image.pixels().getBitsPerSample()), 8);
    QCOMPARE(int(image.pixels().getWidth()), width);
    QCOMPARE(int(image.pixels().getHeight()), height);
    QVERIFY(!recorder.fractions.isEmpty());
    QCOMPARE(recorder.fractions.last(), 1.0);
    // Columns 0 and 9 and columns 22 and 31 stay clear of the seam between 15 and 16. A tolerance
    // of 3 allows for compression.
    for (uint y : {0u, 7u, 15u})
        for (uint x : {0u, 9u, 22u, 31u})
            for (uint k = 0; k < 4; ++k) {
                const int want = x < 16 ? left[k] : right[k];
                const int got = image.pixels().getValue8(x, y, k);
                QVERIFY2(std::abs(got - want) <= 3,
                         qPrintable(QStringLiteral("(%1, %2) ink %3: %4, not %5").arg(x).arg(y).arg(k).arg(got).arg(want)));
            }
    // The embedded profile comes with the pixels it belongs to.
    QCOMPARE(image.header().iccProfile, profile ? _profile : QByteArray());

    // Cut inside its data, the file fails rather than showing grey rows; a cancel stops it.
    QFile whole(file);
    QVERIFY(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    // Dropping the last 60 bytes cuts the file inside its data.
    QVERIFY(writeFile(path(QStringLiteral("cut.jpg")), bytes.left(bytes.size() - 60)));
    QCOMPARE(image.loadImage(path(QStringLiteral("cut.jpg"))), int(Image::cLoadFailed));
    QCOMPARE(image.pixels().getSampleType(), 0);
    // The recorder is still the hooks' user. With the limit at 0, the cancel comes at once.
    recorder.cancelAfter = 0;
    image.loadHooks().cancel = CallbackRecorder::cancel;
    QCOMPARE(image.loadImage(file), int(Image::cLoadFailed));
    QCOMPARE(image.pixels().getSampleType(), 0);
}

// libjpeg now decodes straight into the image what Qt's reader decoded before: the pixels of
// every layout stay exactly Qt's; a grey file keeps its one channel.
void TestImageLoad::jpegDecodeMatchesQt_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<JpegForm>("form");
    // sampled sets the horizontal and vertical sampling factors and the quality. The other fields
    // keep JpegForm's defaults.
    auto sampled = [](int h, int v, int quality) {
        JpegForm form;
        form.hSampling = h;
        form.vSampling = v;
        form.quality = quality;
        return form;
    };
    JpegForm progressive, restarts, grey;
    progressive.progressive = true;
    // One restart interval for each MCU row.
    restarts.restartRows = 1;
    grey.grey = true;
    // Sizes that leave part-filled blocks at the right and bottom edges.
    QTest::newRow("4:2:0") << 37 << 29 << JpegForm();
    // 37 × 29 is not a multiple of 8 or 16, so the edge blocks are only partly filled.
    QTest::newRow("4:2:2") << 37 << 29 << sampled(2, 1, 75);
    QTest::newRow("4:4:4 at quality 100") << 37 << 29 << sampled(1, 1, 100);
    QTest::newRow("4:4:0") << 37 << 29 << sampled(1, 2, 90);
    QTest::newRow("progressive 4:2:0") << 64 << 47 << progressive;
    QTest::newRow("restart markers every MCU row") << 50 << 40 << restarts;
    // A single pixel is the smallest case of a partly filled block.
    QTest::newRow("one pixel") << 1 << 1 << JpegForm();
    QTest::newRow("grey") << 20 << 10 << grey;
}

void TestImageLoad::jpegDecodeMatchesQt()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(JpegForm, form);
    const QByteArray bytes = writeRgbJpeg(width, height, busyPicture(width, height), form);
    QVERIFY(!bytes.isEmpty());
    const QString file = path(QStringLiteral("form.jpg"));
    QVERIFY(writeFile(file, bytes));
    CallbackRecorder recorder;
    Image image;
    image.loadHooks().progress = CallbackRecorder::progress;
    image.loadHooks().user = &recorder;
    QCOMPARE(image.loadImage(file), int(Image::cLoadOk));
    QCOMPARE(image.header().kind, int(form.grey ? ImageKind::Grey : ImageKind::Rgb));
    QVERIFY(image.lastError().isEmpty());
    const QString difference = differenceFromQt(image, bytes);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    // One fraction per row: 29 for the 37 × 29 rows.
    QCOMPARE(recorder.fractions.size(), height);
    QCOMPARE(recorder.fractions.last(), 1.0);
}

// Files whose headers declare more than they hold, or more than the program opens, are refused
// with the reason, before their pixels are decoded or allocated; a good file of each kind still
// loads as Qt decodes it.
void TestImageLoad::hostileImages_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");  // empty: the file loads
    QTest::addColumn<bool>("someRows");   // rows may be decoded before the refusal

    const QString cut = QStringLiteral("the file ends before its image data");
    auto tooLarge = [](int w, int h) {
        return QStringLiteral("the image is larger than the program can open (%1 × %2)").arg(w).arg(h);
    };
    // 64 × 300 RGB, baseline and progressive, so the decodes have many rows to report.
    const QByteArray jpeg = writeRgbJpeg(64, 300, busyPicture(64, 300));
    JpegForm progressive;
    progressive.progressive = true;
    const QByteArray progressiveJpeg = writeRgbJpeg(64, 300, busyPicture(64, 300), progressive);
    // The PNG and BMP are written by Qt, and differenceFromQt checks them against Qt's own decode.
    const QByteArray png = qtFileBytes(busyQImage(40, 30), "PNG");
    const QByteArray bmp = qtFileBytes(busyQImage(40, 300), "BMP");

    QTest::newRow("good JPEG") << "good.jpg" << jpeg << QString() << true;
    QTest::newRow("good PNG") << "good.png" << png << QString() << true;
    QTest::newRow("good BMP") << "good.bmp" << bmp << QString() << true;
    // 700 bytes keep the headers. 60000 × 60000 exceeds the limit, so the file is refused before
    // any decoding.
    QTest::newRow("JPEG declaring 60000 × 60000") << "big.jpg" << withJpegSize(jpeg.left(700), 60000, 60000)
                                                   << tooLarge(60000, 60000) << false;
    // Within the limit, but the data ends in the first rows: refused there, not decoded in grey.
    QTest::newRow("JPEG declaring 12000 × 12000") << "big2.jpg" << withJpegSize(jpeg.left(700), 12000, 12000)
                                                   << cut << true;
    // Whole files, but their scans hold the blocks of a small picture: the first scan's data ends
    // at the next marker.
    const QString dataEnds = QStringLiteral("the JPEG data cannot be decoded (Corrupt JPEG data: premature end of data segment)");
    QTest::newRow("JPEG declaring 12000 × 12000, with its end marker")
        << "big3.jpg" << withJpegSize(jpeg, 12000, 12000) << dataEnds << true;
    QTest::newRow("progressive JPEG declaring 12000 × 12000")
        << "big4.jpg" << withJpegSize(progressiveJpeg, 12000, 12000) << dataEnds << false;
    // Baseline rows decode until the data ends, so some progress is allowed. A progressive file
    // reports none.
    QTest::newRow("JPEG cut at 60 %") << "cut.jpg" << jpeg.left(jpeg.size() * 6 / 10) << cut << true;
    QTest::newRow("progressive JPEG cut at 60 %") << "cut2.jpg" << progressiveJpeg.left(progressiveJpeg.size() * 6 / 10)
                                                   << cut << false;
    QTest::newRow("JPEG without its last 2 bytes") << "cut3.jpg" << jpeg.left(jpeg.size() - 2) << cut << true;
    // Thirty-three bytes are the 8-byte signature plus IHDR's 25.
    QByteArray textBomb = png.left(33);
    // The new chunk's length field claims about 2 GB for a tEXt chunk that holds "Comment", a zero
    // and one byte.
    textBomb.append("\x7f\xf0\x00\x00tEXtComment", 15).append('\0').append("x", 1);
    QTest::newRow("PNG whose text chunk claims 2 GB") << "text.png" << textBomb << cut << false;
    // The IHDR lies, but its checksum is valid, so only the size limit can refuse the file.
    QTest::newRow("PNG declaring 60000 × 60000") << "big.png" << withPngSize(png, 60000, 60000)
                                                  << tooLarge(60000, 60000) << false;
    QTest::newRow("PNG cut in its image data") << "cut.png" << png.left(png.size() - 40) << cut << false;
    // The last 12 bytes are the IEND chunk.
    QTest::newRow("PNG without IEND") << "cut2.png" << png.left(png.size() - 12) << cut << false;
    // 40 pixels of 3 bytes make 120-byte rows, already a multiple of 4, so no padding is added.
    const int bmpRow = 40 * 3;
    // Cutting 290 of the 300 rows leaves 10.
    QTest::newRow("BMP with 10 of 300 rows") << "cut.bmp" << bmp.left(bmp.size() - 290 * bmpRow) << cut << false;
    QTest::newRow("BMP without the last byte") << "cut2.bmp" << bmp.left(bmp.size() - 1) << cut << false;
    // 3.2 GB declared in 120 bytes: uncompressed, the rows cannot be in the file; compressed,
    // a strip that runs past the end of the file or a scheme libtiff cannot decode cannot be
    // read, whatever it would unpack to.
    QTest::newRow("uncompressed TIFF declaring 1 × 1073741823") << "tall.tif" << tallTiff(COMPRESSION_NONE, 3221225469u)
                                                                 << cut << false;
    // Together with the row before it, this covers both byte counts: 3221225469 = 3 × 1073741823
    // and the true 4.
    QTest::newRow("uncompressed TIFF declaring 1 × 1073741823, byte count within the file")
        << "tall2.tif" << tallTiff(COMPRESSION_NONE, 4) << cut << false;
    // The LZW strip claims 1000 bytes, but the file holds 4.
    QTest::newRow("LZW TIFF declaring 1 × 1073741823, strip past the end")
        << "tall3.tif" << tallTiff(COMPRESSION_LZW, 1000) << cut << false;
    // An unknown scheme is refused by name, before any buffer is sized.
    QTest::newRow("TIFF declaring 1 × 1073741823 in an unknown compression")
        << "tall4.tif" << tallTiff(40000, 4) << "TIFF images compressed with scheme 40000 are not supported" << false;
}

void TestImageLoad::hostileImages()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    QFETCH(bool, someRows);
    QVERIFY(!bytes.isEmpty());
    const QString file = path(name);
    QVERIFY(writeFile(file, bytes));
    CallbackRecorder recorder;
    Image image;
    image.loadHooks().progress = CallbackRecorder::progress;
    image.loadHooks().user = &recorder;
    // Both peaks are read just before and after this single load, so the differences belong to it.
    const long memoryBefore = peakMemoryKb();
    const long spaceBefore = peakAddressSpaceKb();
    // The result is checked only after the memory limits, so a load that succeeded with a huge
    // buffer still fails.
    const int result = image.loadImage(file);
    // The bombs took gigabytes; whatever a refusal costs stays far below that (a sanitizer
    // build marks a freed buffer in its shadow memory, an eighth of the buffer's size).
    QVERIFY2(peakMemoryKb() - memoryBefore < 512 * 1024,
             qPrintable(QStringLiteral("peak memory grew by %1 MB").arg((peakMemoryKb() - memoryBefore) / 1024)));
    // Nor was a buffer of what the file claims asked for, used or not.
    QVERIFY(spaceBefore > 0);
    // 1 GB of reserved address space, against the several gigabytes the files claim.
    QVERIFY2(peakAddressSpaceKb() - spaceBefore < 1024 * 1024,
             qPrintable(QStringLiteral("reserved address space grew by %1 MB")
                            .arg((peakAddressSpaceKb() - spaceBefore) / 1024)));
    if (reason.isEmpty()) {
        QCOMPARE(result, int(Image::cLoadOk));
        QVERIFY(image.lastError().isEmpty());
        const QString difference = differenceFromQt(image, bytes);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        QCOMPARE(recorder.fractions.last(), 1.0);
        return;
    }
    QCOMPARE(result, int(Image::cLoadFailed));
    QCOMPARE(image.lastError(), reason);
    // A refusal leaves no pixels.
    QCOMPARE(image.pixels().getSampleType(), 0);
    // Never a row that is not in the file.
    if (someRows)
        QVERIFY(recorder.fractions.isEmpty() || recorder.fractions.last() < 1.0);
    else
        QCOMPARE(recorder.fractions.size(), 0);
}

QByteArray TestImageLoad::cmykJpegBytes(J_COLOR_SPACE space, bool adobe, const QByteArray& icc) const
{
    // The size is chosen so that neither dimension is a multiple of the block size.
    const int width = 90, height = 70;
    const std::vector<unsigned char> rgb = busyPicture(width, height);
    std::vector<unsigned char> ink(size_t(width) * size_t(height) * 4);
    // The first three inks copy R, G and B. The fourth is R xor B, so no ink repeats another.
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i)
        for (size_t c = 0; c < 4; ++c)
            ink[i * 4 + c] = c < 3 ? rgb[i * 3 + c] : static_cast<unsigned char>(rgb[i * 3] ^ rgb[i * 3 + 2]);
    const QString file = path(QStringLiteral("cmyk-fixture.jpg"));
    // writeCmykJpeg writes a file, so the bytes pass through a temporary one. Failure returns an
    // empty array, which the test catches.
    if (!writeCmykJpeg(file, width, height, ink, space, adobe, icc))
        return {};
    const QByteArray bytes = readFile(file);
    QFile::remove(file);
    return bytes;
}

namespace {

// The JFIF density of a JPEG whose first segment is its JFIF header replaced.
QByteArray withJfifDensity(QByteArray jpeg, int unit, quint16 x, quint16 y)
{
    // The first segment must be JFIF APP0, whose identifier starts at 6.
    if (jpeg.size() < 18 || !jpeg.mid(6, 5).startsWith("JFIF"))
        return {};
    // The JFIF unit byte is at 13 and the densities at 14 and 16. Unit 2 is dots per centimetre.
    jpeg[13] = char(unit);
    qToBigEndian<quint16>(x, jpeg.data() + 14);
    qToBigEndian<quint16>(y, jpeg.data() + 16);
    return jpeg;
}

// The first start-of-scan segment's data from `at` bytes in replaced by `count` bytes of junk
// (no 0xFF, so that no marker appears): a file damaged in its entropy-coded data.
QByteArray withJunkInScan(QByteArray jpeg, int at, int count)
{
    // The first FF DA pair is taken as the start-of-scan marker.
    const int sos = jpeg.indexOf(QByteArray("\xFF\xDA", 2));
    if (sos < 0)
        return {};
    // The scan data starts after the SOS header's length bytes.
    const int data = sos + 2 + (uchar(jpeg[sos + 2]) << 8 | uchar(jpeg[sos + 3]));
    // The final two bytes, the end marker, are kept. A scan too short for the junk returns an
    // empty array.
    if (data + at + count > jpeg.size() - 2)
        return {};
    for (int i = 0; i < count; ++i)
        jpeg[data + at + i] = char(0x35 + 7 * i % 0x80);
    return jpeg;
}

} // namespace

// A JPEG decoded row by row, as the hot folder converts it, in counts that start and end
// anywhere in libjpeg's row groups: every row, the embedded profile, the resolution and the
// kind are the whole-image loader's. A file the loader refuses is refused with its reason: not
// opened (the loader then gives the reason) or failing at the rows that are not there; one the
// loader takes despite damage gives the same rows.
void TestImageLoad::jpegRowsAsTheLoaderGivesThem_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("loads"); // whether the whole-image loader takes the file
    QTest::addColumn<bool>("opens"); // whether rows are read at all

    // 203 × 157 leaves partly filled row groups at the bottom edge.
    const int width = 203, height = 157;
    const std::vector<unsigned char> picture = busyPicture(width, height);
    const QByteArray rgb = writeRgbJpeg(width, height, picture);
    JpegForm full, progressive, grey;
    // 4:4:4 sampling with a restart every two MCU rows.
    full.hSampling = full.vSampling = 1;
    full.restartRows = 2;
    progressive.progressive = true;
    grey.grey = true;
    const QByteArray p = _profile;
    const int third = p.size() / 3;
    // The chunks are in the order 1, 3, 2. The reader must sort them.
    const QByteArray chunks = iccChunk(1, 3, p.left(third)) + iccChunk(3, 3, p.mid(2 * third)) +
                              iccChunk(2, 3, p.mid(third, third));

    QTest::newRow("RGB 4:2:0") << "rgb.jpg" << rgb << true << true;
    QTest::newRow("RGB 4:4:4, restart markers")
        << "full.jpg" << writeRgbJpeg(width, height, picture, full) << true << true;
    QTest::newRow("RGB progressive") << "prog.jpg" << writeRgbJpeg(width, height, picture, progressive)
                                     << true << true;
    QTest::newRow("grey") << "grey.jpg" << writeRgbJpeg(width, height, picture, grey) << true << true;
    QTest::newRow("CMYK, Adobe inverted, profile embedded")
        << "cmyk.jpg" << cmykJpegBytes(JCS_CMYK, true, p) << true << true;
    QTest::newRow("YCCK, Adobe inverted") << "ycck.jpg" << cmykJpegBytes(JCS_YCCK, true) << true << true;
    QTest::newRow("CMYK without Adobe's marker")
        << "plain.jpg" << cmykJpegBytes(JCS_CMYK, false) << true << true;
    QTest::newRow("profile in three APP2 chunks, out of order")
        << "chunks.jpg" << spliceAfterSoi(rgb, chunks) << true << true;
    // 120 × 60 dots per centimetre.
    QTest::newRow("JFIF density per centimetre")
        << "jfif.jpg" << withJfifDensity(rgb, 2, 120, 60) << true << true;
    QTest::newRow("Exif resolution, no JFIF")
        << "exif.jpg"
        << spliceAfterSoi(
               withoutApp0(rgb),
               segment(0xE1, QByteArray("Exif\0\0", 6) + resolutionfiles::exifResolutionBlock(240, 180, 2)))
        << true << true;
    // The content decides, so the JPEG loader reads this file despite its name.
    QTest::newRow("JPEG named .png") << "rgb.png" << rgb << true << true;
    // libjpeg reads on through damaged entropy-coded data, and the loader takes what it gives.
    QTest::newRow("junk in the scan data") << "junk.jpg" << withJunkInScan(rgb, 900, 40) << true << true;

    // Cut files are taken by neither reader, but the row reader opens them and fails at the
    // missing rows.
    QTest::newRow("cut at 60 %") << "cut.jpg" << rgb.left(rgb.size() * 6 / 10) << false << true;
    QTest::newRow("without its last 2 bytes") << "cut2.jpg" << rgb.left(rgb.size() - 2) << false << true;
    // The first scan's data end at the next marker, long before the rows the header declares.
    QTest::newRow("declaring 2000 × 2000, with its end marker")
        << "big.jpg" << withJpegSize(rgb, 2000, 2000) << false << true;
    // A progressive file is read whole before its first row, and the header ahead of its rows.
    QTest::newRow("progressive, cut at 60 %")
        << "cut3.jpg" << writeRgbJpeg(width, height, picture, progressive).left(rgb.size() * 6 / 10) << false
        << false;
    // 200 bytes end inside the headers, so open fails.
    QTest::newRow("cut in its headers") << "head.jpg" << rgb.left(200) << false << false;
    // Beyond the size limit, refused at open.
    QTest::newRow("declaring 60000 × 60000")
        << "huge.jpg" << withJpegSize(rgb, 60000, 60000) << false << false;
    QTest::newRow("text named .jpg") << "text.jpg" << QByteArray("this is no picture at all") << false
                                     << false;
    // The whole-image loader reads the TIFF by its content, but JpegRows refuses it.
    QTest::newRow("TIFF named .jpg") << "tiff.jpg" << tiffBytes(TestTiff()) << true << false;
    // The name sends the file to another reader, which is not the JPEG loader.
    QTest::newRow("JPEG named as a swatch file") << "rgb.ase" << rgb << false << false;
}

void TestImageLoad::jpegRowsAsTheLoaderGivesThem()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, loads);
    QFETCH(bool, opens);
    QVERIFY(!bytes.isEmpty());
    const QString file = path(name);
    QVERIFY(writeFile(file, bytes));
    Image whole;
    // Only whether the load succeeded is compared, against loads.
    QCOMPARE(whole.loadImage(file) == Image::cLoadOk, loads);

    ImageHeader metadata;
    // open fills metadata, which is compared with the loader's header at the end.
    const std::unique_ptr<JpegRows> rows = JpegRows::open(file, metadata);
    QCOMPARE(bool(rows), opens);
    if (!rows)
        return;
    const RawImage& raw = whole.pixels();
    // The sizes can be compared only when the loader produced an image.
    if (loads) {
        QCOMPARE(rows->width(), raw.getWidth());
        QCOMPARE(rows->height(), raw.getHeight());
        QCOMPARE(rows->channels(), int(raw.getChannels()));
        QCOMPARE(rows->bitsPerSample(), int(raw.getBitsPerSample()));
    }
    // Rows are taken as 8-bit samples, one byte per channel.
    const quint64 rowBytes = quint64(rows->width()) * quint64(rows->channels());
    quint32 y = 0;
    bool ok = true;
    // The first six counts add up to 82. The last, 1000, is capped to the remaining 75, so every
    // row is requested.
    for (const quint32 count : {1u, 15u, 2u, 40u, 7u, 17u, 1000u}) {
        const quint32 n = std::min(count, rows->height() - y);
        QByteArray band(int(quint64(n) * rowBytes), '\x5a');
        // A failure ends the loop, and ok stays false for the checks below.
        ok = rows->read(n, reinterpret_cast<uchar*>(band.data()));
        if (!ok)
            break;
        // The rows are compared with the loader's only when it took the file.
        for (quint32 i = 0; loads && i < n; ++i)
            QVERIFY2(std::memcmp(band.constData() + quint64(i) * rowBytes, raw.getRow8(y + i),
                                 size_t(rowBytes)) == 0,
                     qPrintable(QStringLiteral("row %1 differs from the loader's").arg(y + i)));
        y += n;
    }
    QByteArray one(int(rowBytes), '\0');
    // Past the last row, or after a failure, nothing more is read.
    QVERIFY(!rows->read(1, reinterpret_cast<uchar*>(one.data())));
    // For a refused file, the rows must fail, and the row reader must give the same reason as the
    // loader.
    if (!loads) {
        QVERIFY2(!ok, "rows the loader refuses were read");
        QVERIFY(!whole.lastError().isEmpty());
        QCOMPARE(rows->failure(), whole.lastError());
        return;
    }
    // For a taken file, every row must have been read without a failure message.
    QVERIFY2(ok, qPrintable(rows->failure()));
    QCOMPARE(y, rows->height());
    QVERIFY(rows->failure().isEmpty());
    QCOMPARE(metadata.iccProfile, whole.header().iccProfile);
    QCOMPARE(metadata.kind, whole.header().kind);
    // Resolution, its unit and the orientation must match the loader's, whichever segment they
    // came from.
    const Placement placement = whole.header().placement;
    QCOMPARE(metadata.placement.xResolution, placement.xResolution);
    QCOMPARE(metadata.placement.yResolution, placement.yResolution);
    QCOMPARE(metadata.placement.resolutionUnit, placement.resolutionUnit);
    QCOMPARE(metadata.placement.orientation, placement.orientation);
    // The fixtures hold what they are named for.
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    if (tag.contains(QLatin1String("profile")))
        QCOMPARE(metadata.iccProfile, _profile);
    if (tag.contains(QLatin1String("resolution")) || tag.contains(QLatin1String("density")))
        QVERIFY(placement.hasResolution());
}

QTEST_GUILESS_MAIN(TestImageLoad)
#include "tst_imageload.moc"
