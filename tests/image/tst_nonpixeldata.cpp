/*
 * Builds TIFF, JPEG, PNG and BMP files in memory, some with megabytes of text tags, comment
 * segments or trailing bytes beside small pixel data, and checks what NonPixelData::of counts for
 * each. Each row is written to a temporary file, opened as a raw descriptor and passed with a 16
 * MiB bound. The count must say whether the format is known and whether more than that bound lies
 * outside the pixels. Rows with large pixel data but little else must count under 64 KiB.
 */
#include "TestJpeg.h"
#include "TiffDirectories.h"
#include "image/core/NonPixelData.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <tiffio.h>

#include <fcntl.h>
#include <unistd.h>

#include <vector>

namespace {

// The bound passed to NonPixelData::of and the line between large and small rows: three 6 MiB tags
// (18 MiB) or 300 comment segments (about 19.7 MB) are over it.
constexpr quint64 kEnough = quint64(16) << 20;

// An 8-bit RGB TIFF of width × height with each of `texts` (tag, length) as an ASCII tag.
QByteArray tiffWith(int width, int height, const std::vector<std::pair<int, int>>& texts, const QString& path)
{
    // libtiff writes to a path, so the file goes through disk; on failure the empty result is
    // caught by the emptiness check in counted().
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return {};
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    // One strip holds every row, so the single write below stores all width × height × 3 bytes;
    // for 4000 × 2000 that is 24,000,000 bytes of pixels.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    for (const auto& text : texts)
        TIFFSetField(tif, text.first, QByteArray(text.second, 'x').constData());
    QByteArray rows(width * height * 3, '\x55');
    TIFFWriteEncodedStrip(tif, 0, rows.data(), rows.size());
    TIFFClose(tif);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A small TIFF whose first directory names itself as the next one.
QByteArray loopingTiff()
{
    // A little-endian TIFF header whose first directory starts at offset 8; the directory holds
    // one entry (tag 256, type 3, count 1, value 4) and names offset 8 as its next directory.
    QByteArray t("II*\0\x08\0\0\0", 8);
    char entry[12] = {};
    qToLittleEndian<quint16>(1, entry);
    t.append(entry, 2);
    qToLittleEndian<quint16>(256, entry);
    qToLittleEndian<quint16>(3, entry + 2);
    qToLittleEndian<quint32>(1, entry + 4);
    qToLittleEndian<quint32>(4, entry + 8);
    t.append(entry, 12);
    char next[4];
    qToLittleEndian<quint32>(8, next);
    return t.append(next, 4);
}

QByteArray jpeg(int width, int height)
{
    std::vector<unsigned char> rgb(size_t(width) * size_t(height) * 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<unsigned char>((i * 7919) % 251);
    return writeRgbJpeg(width, height, rgb);
}

// The JPEG with `count` comment segments of the largest size after its start.
QByteArray withComments(const QByteArray& picture, int count)
{
    QByteArray comments;
    for (int i = 0; i < count; ++i)
        comments += QByteArray("\xFF\xFE\xFF\xFF", 4) + QByteArray(65533, 'c');
    // Inserted after the first two bytes, the start-of-image marker, so the comments precede all
    // of the picture's own segments.
    return picture.left(2) + comments + picture.mid(2);
}

QByteArray pngChunk(const char* type, const QByteArray& data)
{
    char length[4];
    qToBigEndian<quint32>(quint32(data.size()), length);
    // Big-endian length, four-letter type, data, then four zero bytes where the chunk's CRC goes.
    return QByteArray(length, 4) + type + data + QByteArray(4, '\0');
}

QByteArray png(int textBytes, int imageBytes)
{
    // A 1 × 1 header with bit depth 8 and every other field zero; the keyword below ends with its
    // NUL separator, so textBytes counts only the text.
    QByteArray ihdr(13, '\0');
    qToBigEndian<quint32>(1, ihdr.data());
    qToBigEndian<quint32>(1, ihdr.data() + 4);
    ihdr[8] = 8;
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) +
           pngChunk("tEXt", QByteArray("Comment\0", 8) + QByteArray(textBytes, 't')) +
           pngChunk("IDAT", QByteArray(imageBytes, 'i')) + pngChunk("IEND", QByteArray());
}

} // namespace

class TestNonPixelData : public QObject
{
    Q_OBJECT

private slots:
    void counted_data();
    void counted();
};

void TestNonPixelData::counted_data()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("known");
    QTest::addColumn<bool>("large"); // more than 16 MB beside the pixels
    const QString tif = dir.filePath("t.tif");
    // Every TIFF row reuses one path; each overwrites the last, which is harmless because tiffWith
    // returns the bytes it read back.
    QTest::newRow("TIFF, few tags") << tiffWith(16, 8, {{TIFFTAG_ARTIST, 20}}, tif) << true << false;
    QTest::newRow("TIFF, three 6 MB text tags")
        << tiffWith(64, 48, {{TIFFTAG_IMAGEDESCRIPTION, 6 << 20}, {TIFFTAG_ARTIST, 6 << 20}, {TIFFTAG_COPYRIGHT, 6 << 20}}, tif)
        << true << true;
    QTest::newRow("TIFF, 24 MB of pixels") << tiffWith(4000, 2000, {{TIFFTAG_ARTIST, 20}}, tif) << true << false;
    QTest::newRow("TIFF whose directory is its own next one") << loopingTiff() << true << false;
    // More links to directories than the walk follows: what is left unwalked may hold anything.
    QTest::newRow("TIFF whose 4,000 SubIFD entries share one list of 64") << sharedSubIfdList(4000) << true << true;
    QTest::newRow("BigTIFF whose SubIFD count overflows") << subIfdClaiming(0x4000000000000001) << true << false;
    const QByteArray picture = jpeg(64, 48);
    QTest::newRow("JPEG") << picture << true << false;
    QTest::newRow("JPEG, 300 comment segments") << withComments(picture, 300) << true << true;
    QTest::newRow("JPEG, 20 MB after its end") << picture + QByteArray(20 << 20, 't') << true << true;
    // Large pixel data alone, 3000 × 2000 here and 20 MB of IDAT below, must not make a row large.
    QTest::newRow("large JPEG") << jpeg(3000, 2000) << true << false;
    QTest::newRow("PNG, 20 MB text") << png(20 << 20, 100) << true << true;
    QTest::newRow("PNG, 20 MB image data") << png(100, 20 << 20) << true << false;
    // A format the count does not know: only known is compared for it.
    QTest::newRow("BMP") << QByteArray("BM") + QByteArray(1000, '\0') << false << false;
}

// What a file holds beside its pixels is counted, however its pixels are stored, and the walk
// ends on every file.
void TestNonPixelData::counted()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, known);
    QFETCH(bool, large);
    QVERIFY(!file.isEmpty());
    QTemporaryDir dir;
    const QString path = dir.filePath("source");
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly) && out.write(file) == file.size());
    out.close();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    QVERIFY(fd >= 0);
    // The descriptor is closed right after this call, before any check can return early.
    const NonPixelData::Count count = NonPixelData::of(fd, kEnough);
    ::close(fd);
    QCOMPARE(count.known, known);
    if (!known)
        return;
    QVERIFY2((count.bytes > kEnough) == large, qPrintable(QString::number(count.bytes)));
    if (!large)
        QVERIFY2(count.bytes < 64 * 1024, qPrintable(QString::number(count.bytes)));
}

QTEST_MAIN(TestNonPixelData)
#include "tst_nonpixeldata.moc"
