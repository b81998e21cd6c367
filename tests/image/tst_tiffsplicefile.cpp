/*
 * Tests of TiffSpliceFile, which joins a carrier (a one-row TIFF written by libtiff, holding the
 * directory and tags) to an image's rows. In the first way, the test writes the carrier to the
 * file's descriptor and calls begin. In the second, it reserves room, writes bands and places the
 * carrier partway through. Bands are written last band first, synced now and then, and committed.
 * The result is read back with libtiff, with every warning and error gathered into
 * libtiffComplaints. Other tests alter the carrier's bytes, the bands or the placing, and expect a
 * refusal whose reason names the fault, with no result and no temporary file left beside
 * carrier.tif.
 */
#include "image/writing/TiffSpliceFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include <unistd.h>

namespace {

// What libtiff said about a file while it was read.
QStringList libtiffComplaints;

// Installed as both libtiff's warning and error handler; every message is kept so that a read that
// only warns still fails the test.
void complain(const char* module, const char* format, va_list args)
{
    // vsnprintf cuts a longer message at 511 characters and still ends it with a terminator.
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    libtiffComplaints << QString::fromLatin1(module ? module : "") + QStringLiteral(": ") +
                             QString::fromLatin1(text);
}

// Width and height in pixels, samples per pixel and bits per sample; bits/8 is integer division,
// so only 8 and 16 bits are used here.
struct Shape
{
    quint32 width, height;
    quint16 samples, bits;
    // Bytes of one uncompressed, interleaved row, e.g. 13 × 4 × (16/8) = 104.
    quint64 rowBytes() const { return quint64(width) * samples * (bits / 8); }
};

// The bytes of a carrier as libtiff writes it: the shape's fields and an artist, rows rows of
// zeros in one strip of 100 rows; tiled when asked; with a description of that many letters
// when asked, for a carrier larger than a page.
QByteArray carrier(const QString& folder, const Shape& shape, quint32 rows, bool tiled = false, int described = 0)
{
    // Every call writes the same path, so a later carrier replaces an earlier one on disk.
    const QString path = folder + QStringLiteral("/carrier.tif");
    // With "w" libtiff writes in the machine's own byte order, which is what u16, u32, put16 and
    // put32 below read and write.
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return QByteArray();
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, shape.width);
    // The carrier's ImageLength is its own row count, usually 1, not the image's height.
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, rows);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, shape.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, shape.samples);
    // Four samples are taken as separated (ink) planes, three as RGB, anything else as grey.
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
                 shape.samples == 4   ? PHOTOMETRIC_SEPARATED
                 : shape.samples == 3 ? PHOTOMETRIC_RGB
                                      : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // A tag the splice must carry through untouched; rowsFollowTheCarrier reads it back from the
    // result.
    TIFFSetField(tif, TIFFTAG_ARTIST, "Someone");
    // A long description makes the carrier span several pages, so a third of its size is less than
    // it needs.
    if (described > 0)
        TIFFSetField(tif, TIFFTAG_IMAGEDESCRIPTION, QByteArray(described, 'x').constData());
    bool ok = true;
    if (tiled) {
        // 16 × 16 tiles; for the 16-pixel-wide, one-row carrier of carrierRefused that is a single
        // tile of 16 × 16 × 3 × 2 = 1536 bytes.
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16u);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, 16u);
        std::vector<unsigned char> zeros(size_t(TIFFTileSize(tif)), 0);
        for (ttile_t t = 0; t < TIFFNumberOfTiles(tif) && ok; ++t)
            ok = TIFFWriteRawTile(tif, t, zeros.data(), tmsize_t(zeros.size())) == tmsize_t(zeros.size());
    } else {
        // RowsPerStrip stays 100 even for a one-row carrier, since the image's strips hold 100
        // rows.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 100u);
        // One strip of just the rows given, e.g. 96 bytes for one row of 16 × 3 × 2.
        std::vector<unsigned char> zeros(size_t(shape.rowBytes() * rows), 0);
        ok = TIFFWriteRawStrip(tif, 0, zeros.data(), tmsize_t(zeros.size())) == tmsize_t(zeros.size());
    }
    // The directory is written on close, so the bytes are read only after this.
    TIFFClose(tif);
    QFile file(path);
    // An empty array stands for any failure; callers check for it.
    return ok && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reads in host order, matching the native order the carrier was written in.
quint16 u16(const QByteArray& b, int at)
{
    quint16 v;
    std::memcpy(&v, b.constData() + at, 2);
    return v;
}

quint32 u32(const QByteArray& b, int at)
{
    quint32 v;
    std::memcpy(&v, b.constData() + at, 4);
    return v;
}

void put16(QByteArray& b, int at, quint16 v)
{
    std::memcpy(b.data() + at, &v, 2);
}

void put32(QByteArray& b, int at, quint32 v)
{
    std::memcpy(b.data() + at, &v, 4);
}

// Where the entry of tag lies in the first directory, or -1.
int entryOf(const QByteArray& b, quint16 tag)
{
    // The first directory's offset sits at byte 4; its 2-byte count is followed by 12-byte
    // entries, and the result is an entry's start. It assumes a carrier whose directory lies
    // within b.
    const int ifd = int(u32(b, 4));
    for (int i = 0; i < u16(b, ifd); ++i)
        if (u16(b, ifd + 2 + 12 * i) == tag)
            return ifd + 2 + 12 * i;
    return -1;
}

// The first directory without the entry of tag.
void removeEntry(QByteArray& b, quint16 tag)
{
    // The tag must be present; callers check entryOf first.
    const int ifd = int(u32(b, 4));
    const int at = entryOf(b, tag);
    const int end = ifd + 2 + 12 * u16(b, ifd) + 4;
    b.remove(at, 12);
    // After the removal, everything past the entry has moved 12 bytes left, so end - 12 falls
    // right after the next-directory offset. Twelve zeros there put every later byte back at its
    // old offset, so strip and value offsets stay true. With the directory at 8 and 10 entries,
    // end is 134 and the zeros go at 122.
    b.insert(end - 12, QByteArray(12, '\0'));
    put16(b, ifd, quint16(u16(b, ifd) - 1));
}

// The sample bytes of row y: different in every row and column.
QByteArray rowOf(const Shape& shape, quint32 y)
{
    // y*31 alone repeats every 256 rows; the y/251 term shifts later rows, so rows 0 and 256 give
    // 0 and 1 in their first byte.
    QByteArray row(int(shape.rowBytes()), '\0');
    for (int i = 0; i < row.size(); ++i)
        row[i] = char((y * 31 + quint32(i) * 7 + y / 251) & 0xff);
    return row;
}

} // namespace

// Each slot builds its own carrier and result in a fresh temporary folder.
class TestTiffSpliceFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void rowsFollowTheCarrier_data();
    void rowsFollowTheCarrier();
    void carrierRefused_data();
    void carrierRefused();
    void bandsRefused_data();
    void bandsRefused();
    void carrierPlacedLaterRefused_data();
    void carrierPlacedLaterRefused();
};

void TestTiffSpliceFile::initTestCase()
{
    // The handlers stay for the whole run; complaints are cleared just before the one read that
    // must be silent.
    TIFFSetWarningHandler(complain);
    TIFFSetErrorHandler(complain);
}

void TestTiffSpliceFile::rowsFollowTheCarrier_data()
{
    QTest::addColumn<quint32>("width");
    QTest::addColumn<quint32>("height");
    QTest::addColumn<int>("samples");
    QTest::addColumn<int>("bits");
    // Band size in rows; the last band may be shorter, e.g. 70001 rows in bands of 7 ends with a
    // band of 1.
    QTest::addColumn<quint32>("bandRows"); // written last band first
    // "first": the carrier is written before any row; otherwise rows are written into the room
    // reserved for it (in bytes, "-" for less than it needs, "+" for far more) and it is placed
    // halfway.
    QTest::addColumn<QString>("carrierWay");
    QTest::newRow("one row") << 7u << 1u << 3 << 8 << 1u << "first";
    QTest::newRow("one full strip") << 5u << 100u << 3 << 16 << 20u << "first";
    QTest::newRow("strips and a short last one") << 13u << 250u << 4 << 16 << 25u << "first";
    // 70001 is more than 65535, the largest SHORT value.
    QTest::newRow("more rows than a SHORT holds") << 1u << 70001u << 1 << 8 << 100u << "first";
    QTest::newRow("placed later in its room") << 13u << 250u << 4 << 16 << 25u << "room";
    QTest::newRow("placed later in too little room") << 13u << 250u << 4 << 16 << 25u << "- room";
    QTest::newRow("placed later, no room, band by band") << 3u << 70001u << 3 << 8 << 7u << "- room";
    QTest::newRow("placed later in far more room") << 13u << 250u << 4 << 16 << 25u << "+ room";
    QTest::newRow("placed later in far more room, band by band") << 3u << 70001u << 3 << 8 << 7u << "+ room";
}

void TestTiffSpliceFile::rowsFollowTheCarrier()
{
    // A carrier followed by the image's rows reads, with libtiff and without a complaint, as the
    // image: its length, its strips each where and as long as they are, every row's samples, and
    // the carrier's own tags.
    QFETCH(quint32, width);
    QFETCH(quint32, height);
    QFETCH(int, samples);
    QFETCH(int, bits);
    QFETCH(quint32, bandRows);
    QFETCH(QString, carrierWay);
    const Shape shape{width, height, quint16(samples), quint16(bits)};
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A carrier of several pages, so that a room of a third of it is smaller than it.
    const QByteArray bytes = carrier(dir.path(), shape, 1, false, carrierWay == "first" ? 0 : 20000);
    QVERIFY(!bytes.isEmpty());
    const QString target = dir.filePath(QStringLiteral("result.tif"));
    {
        TiffSpliceFile file(target);
        QVERIFY(file.descriptor() >= 0);
        QString why;
        // Rows per strip must equal the carrier's 100; carrierRefused shows 64 refused.
        const TiffSpliceFile::Layout layout{width, height, 100, shape.rowBytes()};
        const bool later = carrierWay != "first";
        if (later) {
            // For a carrier of, say, 21000 bytes: exactly 21000, 840000 for "+ room", 7000
            // otherwise.
            const quint64 room = carrierWay == "room"   ? quint64(bytes.size())
                                 : carrierWay == "+ room" ? quint64(bytes.size()) * 40
                                                          : quint64(bytes.size()) / 3;
            // Room is set aside before any row, since the carrier's size is not yet known to the
            // file.
            QVERIFY2(file.reserve(layout, room, &why), qPrintable(why));
        } else {
            // The carrier goes straight to the descriptor before begin; the 1 given to begin
            // matches its single row.
            QCOMPARE(::write(file.descriptor(), bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
            QVERIFY2(file.begin(layout, 1, &why), qPrintable(why));
        }
        // Ceiling division: 250 rows in bands of 25 give 10, and 70001 in bands of 7 give 10001.
        const quint32 bands = (height + bandRows - 1) / bandRows;
        // Counting down with b-- > 0 still runs b = 0 and stops without unsigned wrap.
        for (quint32 b = bands; b-- > 0;) {
            // The carrier arrives after half the bands, with bands/2 = 5 for 10 bands, so rows are
            // both before and after it.
            if (later && b == bands / 2)
                QVERIFY2(file.place(bytes, 1, &why), qPrintable(why));
            // height - first trims the last band.
            const quint32 first = b * bandRows, rows = std::min(bandRows, height - first);
            QByteArray band;
            for (quint32 y = first; y < first + rows; ++y)
                band += rowOf(shape, y);
            QVERIFY(file.writeRows(first, rows, band.constData()));
            // Syncs every 16th band, band 0 among them, while writing goes on.
            if (b % 16 == 0)
                file.syncWhileWriting();
        }
        // The result appears only on commit.
        QVERIFY(!QFile::exists(target));
        QVERIFY(file.commit());
    }
    libtiffComplaints.clear();
    TIFF* tif = TIFFOpen(QFile::encodeName(target).constData(), "r");
    QVERIFY(tif);
    // Closes the file on every early return of a failed check.
    const auto closing = qScopeGuard([&] { TIFFClose(tif); });
    quint32 length = 0, perStrip = 0;
    char* artist = nullptr;
    QVERIFY(TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &length));
    QCOMPARE(length, height);
    QVERIFY(TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &perStrip));
    QCOMPARE(perStrip, 100u);
    QVERIFY(TIFFGetField(tif, TIFFTAG_ARTIST, &artist));
    QCOMPARE(QByteArray(artist), QByteArray("Someone"));
    const quint32 strips = (height + 99) / 100;
    QCOMPARE(quint32(TIFFNumberOfStrips(tif)), strips);
    const quint64 fileSize = quint64(QFileInfo(target).size());
    // The file is the carrier, the rows and their tables: the room left for the carrier stays
    // unused within a small margin, whatever it was.
    const quint64 used = quint64(bytes.size()) + height * shape.rowBytes() + (strips > 1 ? 8 * strips : 0);
    QVERIFY2(fileSize >= used && fileSize - used <= TiffSpliceFile::cSpareRoom,
             qPrintable(QStringLiteral("%1 bytes for %2 used").arg(fileSize).arg(used)));
    for (quint32 s = 0; s < strips; ++s) {
        // The last strip is short: 250 rows leave 50 in strip 2.
        const quint64 rows = std::min<quint64>(100, height - s * 100);
        QCOMPARE(quint64(TIFFGetStrileByteCount(tif, s)), rows * shape.rowBytes());
        QVERIFY(TIFFGetStrileOffset(tif, s) + TIFFGetStrileByteCount(tif, s) <= fileSize);
    }
    QByteArray row(int(TIFFScanlineSize(tif)), '\0');
    QCOMPARE(quint64(row.size()), shape.rowBytes());
    for (quint32 y = 0; y < height; ++y) {
        // Every row is read through libtiff, so offsets, counts and samples are all tested
        // together.
        QVERIFY(TIFFReadScanline(tif, row.data(), y) == 1);
        if (row != rowOf(shape, y))
            QFAIL(qPrintable(QStringLiteral("row %1 differs").arg(y)));
    }
    // Checked last, so that warnings from any read above count.
    QVERIFY2(libtiffComplaints.isEmpty(), qPrintable(libtiffComplaints.join('\n')));
}

void TestTiffSpliceFile::carrierRefused_data()
{
    // A keyword, or "remove T", "type T N", "count T N" or "value T N" for tag T; the reason is a
    // substring the refusal must contain.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("reason");
    QTest::newRow("nothing written") << "empty"
                                     << "empty";
    QTest::newRow("other byte order") << "order"
                                      << "byte order";
    QTest::newRow("BigTIFF") << "bigtiff"
                             << "not a classic TIFF";
    QTest::newRow("directory beyond the file") << "ifd beyond"
                                               << "lies outside it";
    QTest::newRow("directory at an odd offset") << "ifd odd"
                                                << "lies outside it";
    QTest::newRow("directory cut short") << "entries beyond"
                                         << "does not fit";
    QTest::newRow("no ImageLength") << "remove 257"
                                    << "has no ImageLength";
    QTest::newRow("no StripByteCounts") << "remove 279"
                                        << "has no StripByteCounts";
    QTest::newRow("no Compression") << "remove 259"
                                    << "has no Compression";
    QTest::newRow("no StripOffsets") << "remove 273"
                                     << "StripOffsets are not";
    QTest::newRow("ImageLength a RATIONAL") << "type 257 5"
                                            << "ImageLength is of type 5";
    QTest::newRow("StripOffsets a RATIONAL") << "type 273 5"
                                             << "StripOffsets are not";
    QTest::newRow("two StripOffsets") << "count 273 2"
                                      << "StripOffsets are not";
    QTest::newRow("two StripByteCounts") << "count 279 2"
                                         << "StripByteCounts is of type";
    QTest::newRow("another width") << "value 256 8"
                                   << "ImageWidth is 8";
    QTest::newRow("more rows") << "value 257 2"
                               << "ImageLength is 2";
    QTest::newRow("other rows per strip") << "value 278 64"
                                          << "RowsPerStrip is 64";
    QTest::newRow("compressed") << "value 259 5"
                                << "Compression is 5";
    QTest::newRow("planes") << "value 284 2"
                            << "pixel by pixel";
    QTest::newRow("strip beyond the file") << "strip beyond"
                                           << "strip lies outside";
    QTest::newRow("entries out of order") << "swap"
                                          << "ascending order";
    QTest::newRow("tiled") << "tiled"
                           << "tiled";
    // No bytes change; only the layout's height grows past what 32-bit offsets reach.
    QTest::newRow("beyond 4 GB") << "huge"
                                 << "too large for a classic TIFF";
}

void TestTiffSpliceFile::carrierRefused()
{
    // A carrier that is not exactly what the rows can follow is refused with its reason before
    // anything is appended, and leaves no file.
    QFETCH(QString, change);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // 16 × 3 × 2 = 96 bytes a row, 250 rows in three strips.
    const Shape shape{16, 250, 3, 16};
    QByteArray bytes = carrier(dir.path(), shape, 1, change == "tiled");
    QVERIFY(bytes.size() > 8);
    const QStringList words = change.split(' ');
    // A second word that is not a number, as in "ifd beyond", gives 0, so no entry is looked up.
    const quint16 tag = words.size() > 1 ? quint16(words[1].toUInt()) : 0;
    const int entry = tag ? entryOf(bytes, tag) : -1;
    QVERIFY(!tag || entry > 0);
    quint32 height = shape.height;
    if (change == "empty")
        bytes.clear();
    else if (change == "order")
        bytes.replace(0, 2, QByteArray(bytes.startsWith("II") ? "MM" : "II"));
    else if (change == "bigtiff")
        put16(bytes, 2, 43);
    else if (change == "ifd beyond")
        put32(bytes, 4, quint32(bytes.size() + 100));
    else if (change == "ifd odd")
        put32(bytes, 4, u32(bytes, 4) + 1);
    else if (change == "entries beyond")
        put16(bytes, int(u32(bytes, 4)), 5000);
    else if (words[0] == "remove")
        removeEntry(bytes, tag);
    else if (words[0] == "type")
        put16(bytes, entry + 2, quint16(words[2].toUInt()));
    else if (words[0] == "count")
        put32(bytes, entry + 4, words[2].toUInt());
    else if (words[0] == "value")
        put16(bytes, entry + 8, quint16(words[2].toUInt()));
    else if (change == "strip beyond")
        put32(bytes, entryOf(bytes, 273) + 8, quint32(bytes.size() - 2));
    else if (change == "swap") {
        // Exchanges ImageWidth's entry with the next one, so tags no longer ascend.
        const int first = entryOf(bytes, 256);
        const QByteArray a = bytes.mid(first, 12), b = bytes.mid(first + 12, 12);
        bytes.replace(first, 12, b);
        bytes.replace(first + 12, 12, a);
    } else if (change == "huge")
        height = quint32((quint64(1) << 32) / shape.rowBytes() + 1);
    const QString target = dir.filePath(QStringLiteral("result.tif"));
    TiffSpliceFile file(target);
    QVERIFY(file.descriptor() >= 0);
    QCOMPARE(::write(file.descriptor(), bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    QString why;
    // The reason must come from begin, before any row.
    QVERIFY(!file.begin({shape.width, height, 100, shape.rowBytes()}, 1, &why));
    QVERIFY2(why.contains(reason), qPrintable(why));
    // After a failed begin, writes and commit keep failing.
    QVERIFY(!file.writeRows(0, 1, rowOf(shape, 0).constData()));
    QVERIFY(!file.commit());
    QVERIFY(!QFile::exists(target));
    // Nothing but the carrier is left: no result and no temporary file.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"carrier.tif"});
}

void TestTiffSpliceFile::bandsRefused_data()
{
    // Each band is "first+rows", e.g. "100+51" is rows 100 to 150.
    QTest::addColumn<QString>("bands"); // first+rows, in the order written
    QTest::addColumn<int>("refused");   // the first band refused; -1 when only commit refuses
    QTest::addColumn<QString>("reason");
    // An image of 150 rows.
    QTest::newRow("a band beyond the last row") << "0+100 100+51" << 1 << "rows 100 to 150 lie beyond";
    QTest::newRow("a band twice, another never") << "0+50 50+50 50+50" << 2 << "rows 50 to 99 came a second";
    // 0+60 covers rows 0 to 59 and 100+50 fits, so 50+50 overlaps only rows 50 to 59.
    QTest::newRow("a band over the end of one") << "0+60 100+50 50+50" << 2 << "rows 50 to 59 came a second";
    QTest::newRow("a band over the start of one")
        << "100+50 0+50 50+60" << 2 << "rows 100 to 109 came a second";
    QTest::newRow("a band inside one") << "0+150 70+1" << 1 << "rows 70 to 70 came a second";
    // 50+100 would fit the hole left, but follows a refused band, so it is refused too.
    QTest::newRow("the rows after a refused band")
        << "0+50 40+20 50+100" << 1 << "rows 40 to 49 came a second";
    // A hole is only found at commit, so every band is accepted.
    QTest::newRow("a band missing") << "0+50 100+50" << -1 << "rows 50 to 99 were never written";
    QTest::newRow("the first band missing") << "100+50 50+50" << -1 << "rows 0 to 49 were never written";
    QTest::newRow("the last row missing") << "0+149" << -1 << "rows 149 to 149 were never written";
    QTest::newRow("nothing written") << "" << -1 << "rows 0 to 149 were never written";
}

void TestTiffSpliceFile::bandsRefused()
{
    // A file that would have a hole or a band written over another, counting its rows right
    // nonetheless, is never put in place: the band is refused, and so is every one after it.
    QFETCH(QString, bands);
    QFETCH(int, refused);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const Shape shape{8, 150, 3, 8};
    const QByteArray bytes = carrier(dir.path(), shape, 1);
    const QString target = dir.filePath(QStringLiteral("result.tif"));
    TiffSpliceFile file(target);
    QCOMPARE(::write(file.descriptor(), bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    QString why;
    QVERIFY2(file.begin({shape.width, shape.height, 100, shape.rowBytes()}, 1, &why), qPrintable(why));
    const QStringList list = bands.split(' ', Qt::SkipEmptyParts);
    for (int i = 0; i < list.size(); ++i) {
        const quint32 first = list[i].section('+', 0, 0).toUInt(), rows = list[i].section('+', 1, 1).toUInt();
        QByteArray band;
        for (quint32 y = first; y < first + rows; ++y)
            band += rowOf(shape, y);
        // Bands before the refused index are accepted, and all of them when only commit refuses.
        const bool expected = refused < 0 || i < refused;
        QVERIFY2(file.writeRows(first, rows, band.constData()) == expected, qPrintable(list[i]));
        // why stays empty exactly while bands are accepted.
        QVERIFY2(file.why().isEmpty() == expected, qPrintable(file.why()));
    }
    QVERIFY(!file.commit());
    QVERIFY2(file.why().contains(reason), qPrintable(file.why()));
    QVERIFY(!QFile::exists(target));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"carrier.tif"});
}

QTEST_GUILESS_MAIN(TestTiffSpliceFile)
void TestTiffSpliceFile::carrierPlacedLaterRefused_data()
{
    QTest::addColumn<QString>("carrierWay");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a carrier of the other byte order") << "order" << "byte order";
    QTest::newRow("a carrier of another image") << "another width" << "ImageWidth is 8";
    QTest::newRow("no carrier at all") << "none" << "never given their carrier";
    QTest::newRow("a second carrier") << "twice" << "no rows waiting";
}

void TestTiffSpliceFile::carrierPlacedLaterRefused()
{
    // Rows written into the room for a carrier that then cannot be taken, or never comes, are
    // never put in place, and the reason says why.
    QFETCH(QString, carrierWay);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const Shape shape{16, 250, 3, 16};
    QByteArray bytes = carrier(dir.path(), shape, 1);
    QVERIFY(bytes.size() > 8);
    // Changes the carrier only, after the rows are to be written into reserved room.
    if (carrierWay == "order")
        bytes.replace(0, 2, QByteArray(bytes.startsWith("II") ? "MM" : "II"));
    else if (carrierWay == "another width")
        put16(bytes, entryOf(bytes, 256) + 8, 8);
    const QString target = dir.filePath(QStringLiteral("result.tif"));
    TiffSpliceFile file(target);
    QString why;
    // 4096 bytes of room, enough that reserve succeeds for this one-row carrier.
    QVERIFY2(file.reserve({shape.width, shape.height, 100, shape.rowBytes()}, 4096, &why), qPrintable(why));
    QByteArray rows;
    for (quint32 y = 0; y < shape.height; ++y)
        rows += rowOf(shape, y);
    // All 250 rows in one band, before any carrier.
    QVERIFY(file.writeRows(0, shape.height, rows.constData()));
    bool placed = true;
    if (carrierWay == "twice")
        QVERIFY2(file.place(carrier(dir.path(), shape, 1), 1, &why), qPrintable(why));
    if (carrierWay != "none")
        placed = file.place(bytes, 1, &why);
    if (carrierWay == "twice") {
        QVERIFY(!placed);
        QVERIFY2(why.contains(reason), qPrintable(why));
        // The carrier placed first stands: the file is whole.
        QVERIFY(file.commit());
        QVERIFY(QFile::exists(target));
        return;
    }
    if (carrierWay != "none") {
        QVERIFY(!placed);
        QVERIFY2(why.contains(reason), qPrintable(why));
    }
    // The rows stand as written, to be read back, strip by strip or at once.
    QByteArray back(rows.size(), '\0');
    // The two reads meet at the strip boundary; the second reads 150 rows starting 100 × 96 = 9600
    // bytes in.
    QVERIFY(file.readRows(0, 100, back.data()) && file.readRows(100, 150, back.data() + 100 * shape.rowBytes()));
    QCOMPARE(back, rows);
    // 200 + 51 passes row 249, so the read is refused.
    QVERIFY(!file.readRows(200, 51, back.data()));
    QVERIFY(!file.commit());
    QVERIFY2(file.why().contains("never given their carrier"), qPrintable(file.why()));
    QVERIFY(!QFile::exists(target));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("carrier.tif")});
}

#include "tst_tiffsplicefile.moc"
