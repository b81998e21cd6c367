/*
 * Qt Test cases for the program's binary image readers: the CBinaryFile base, hyperspectral cubes
 * with text headers (Envi fixtures, CBinaryFileTulvo), tagged spectral containers (Aix,
 * CBinaryFileAIX), swatch exchange files (CBinaryFileASE) and PDF documents turned into
 * separations through Ghostscript (CBinaryFilePDF). Most tests build a file with a fixture in a
 * temporary folder, load it through Image::loadImage and check the status, the pixels, the header
 * kind and lastError. Other tests call a reader's own methods in the order the reader needs.
 * Damaged files must fail with an empty pixel buffer and, where a row gives one, an exact reason.
 * The PDF tests point TMPDIR at a second temporary folder and check that it is empty after each
 * load; several of them run a shell script named gs, written by StandInProgram, in place of
 * Ghostscript.
 */
#include "BinaryFixtures.h"
#include "CallbackRecorder.h"
#include "TestFiles.h"
#include "image/core/FileKinds.h"
#include "image/core/Image.h"
#include "image/core/ImageReader.h"
#include "image/envi/CBinaryFileTulvo.h"
#include "image/envi/EnviPair.h"
#include "image/pdf/CBinaryFilePDF.h"
#include "image/readers/CBinaryFile.h"
#include "image/swatch/CBinaryFileASE.h"
#include "image/tagged/CBinaryFileAIX.h"
#include "tests/support/BigEndianAppend.h"
#include "tests/support/SpoiltFile.h"
#include "tests/support/StandInProgram.h"
#include "tests/support/WorkDeadline.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Offset of the value of the tag entry with this code in a container.
int aixEntry(const QByteArray& file, const QByteArray& code)
{
    // The tag count is a big-endian 32-bit word at byte 60, and 20-byte entries follow from byte
    // 64. The function returns the start of the first entry that begins with code, or -1. Callers
    // add 4 to reach the entry's 8-byte offset and 12 to reach its 8-byte length.
    const int tags = int(qFromBigEndian<quint32>(file.constData() + 60));
    for (int t = 0; t < tags; ++t)
        if (file.mid(64 + 20 * t, code.size()) == code)
            return 64 + 20 * t;
    return -1;
}

// A small PDF whose page costs 10^levels fills: each form draws the one below it ten times.
// A few kilobytes, and processor time without end for a large `levels`.
QByteArray pdfFanOut(int levels)
{
    // The page and every form share one resource dictionary that names forms F0 to F levels as
    // objects 5 to 5 + levels. The objects are numbered from 1 in the order they are appended,
    // which the references 2 0 R, 3 0 R and 4 0 R rely on.
    QByteArray forms;
    for (int i = 0; i <= levels; ++i)
        forms += "/F" + QByteArray::number(i) + " " + QByteArray::number(5 + i) + " 0 R ";
    QVector<QByteArray> objects;
    objects.append("<< /Type /Catalog /Pages 2 0 R >>");
    objects.append("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 72 36] /Resources << /XObject << " + forms +
                   ">> >> /Contents 4 0 R >>");
    // The page's content draws only the top form.
    const QByteArray page = "/F" + QByteArray::number(levels) + " Do";
    objects.append("<< /Length " + QByteArray::number(page.size()) + " >>\nstream\n" + page + "\nendstream");
    // F0 fills a 1 × 1 square; every higher form draws the one below it ten times. With 2 levels
    // the page's one Do gives 10 draws of F1 and 100 fills; with 9 levels it gives 10^9 fills.
    for (int i = 0; i <= levels; ++i) {
        const QByteArray body =
            i == 0 ? QByteArray("0 0 0 1 k 0 0 1 1 re f")
                   : QByteArray("/F" + QByteArray::number(i - 1) + " Do ").repeated(10).trimmed();
        objects.append("<< /Type /XObject /Subtype /Form /BBox [0 0 72 36] /Resources << /XObject << " + forms +
                       ">> >> /Length " + QByteArray::number(body.size()) + " >>\nstream\n" + body + "\nendstream");
    }
    return pdfOfObjects(objects);
}

// A separation file as Ghostscript's tiffsep writes one: 8-bit grey in one strip. With `rows`
// the strip holds them; without, a strip of two bytes stands for the whole page (PackBits), so
// that a file of a few hundred bytes claims a page of any size and cannot be read.
QByteArray separationTiff(quint32 width, quint32 height, const QByteArray& rows = QByteArray())
{
    // MM and 42 make a big-endian classic TIFF, and the first directory is placed right after the
    // 8-byte header.
    QByteArray out("MM\0\x2a", 4);
    be32(out, 8);
    const quint16 entries = 9;
    // The strip follows the directory: 8 header bytes, the 2-byte count, 9 entries of 12 bytes and
    // the 4-byte link, so it starts at 8 + 2 + 108 + 4 = 122.
    const quint32 stripAt = 8 + 2 + 12 * entries + 4;
    const quint32 stripBytes = rows.isEmpty() ? 2 : quint32(rows.size());
    be16(out, entries);
    // Each entry holds one value. A SHORT sits in the first two bytes of the 4-byte field,
    // followed by two zero bytes; a LONG fills the field.
    const auto entry = [&out](quint16 tag, quint16 type, quint32 value) {
        be16(out, tag);
        be16(out, type);
        be32(out, 1);
        if (type == 3) {
            be16(out, quint16(value));
            be16(out, 0);
        } else {
            be32(out, value);
        }
    };
    entry(256, 4, width);                            // ImageWidth
    entry(257, 4, height);                           // ImageLength
    entry(258, 3, 8);                                // BitsPerSample
    entry(259, 3, rows.isEmpty() ? 32773 : 1);       // Compression
    entry(262, 3, 0);                                // Photometric: white is zero
    entry(273, 4, stripAt);                          // StripOffsets
    entry(277, 3, 1);                                // SamplesPerPixel
    // One strip holds every row of the page.
    entry(278, 4, height);                           // RowsPerStrip
    entry(279, 4, stripBytes);                       // StripByteCounts
    // No further directory.
    be32(out, 0);
    out += rows.isEmpty() ? QByteArray("\x81\x00", 2) : rows;
    return out;
}

// The first sample in which a loaded cube differs from its reference, in words for a failure
// message; empty where every sample is the same.
QString cubeDifference(const RawImage& got, const RawImage& want, const QString& reference)
{
    // Walks want's dimensions, so got must be at least as large; callers check the channel count
    // first. Channel t is reported as 400 + 10 t nm, so channel 15 shows as 550 nm.
    for (uint y = 0; y < want.getHeight(); ++y)
        for (uint x = 0; x < want.getWidth(); ++x)
            for (uint t = 0; t < want.getChannels(); ++t)
                if (got.getValue16(x, y, t) != want.getValue16(x, y, t))
                    return QStringLiteral("pixel %1,%2 at %3 nm: %4, %5 %6")
                        .arg(x).arg(y).arg(400 + 10 * t)
                        .arg(got.getValue16(x, y, t)).arg(reference).arg(want.getValue16(x, y, t));
    return QString();
}

// ---- Files that claim more than the buffers hold -----------------------------------------

// The highest resident memory the process has had, in bytes.
qint64 peakResidentBytes()
{
    // The code takes ru_maxrss as kilobytes and scales it by 1024. The value is a high-water mark
    // for the process, so it never falls between two calls.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}

// Makes the file `bytes` long without writing its content: the system keeps it sparse, so a
// file of gigabytes costs nothing on the disk.
bool extendSparse(const QString& path, qint64 bytes)
{
    // Fails, and so fails the caller's QVERIFY, when the file cannot be resized.
    QFile file(path);
    return file.resize(bytes);
}

// The four oversized files that sizesBeyondTheBuffersFailCleanly builds, one for each of its data
// rows.
enum class Oversized { EnviSparse, EnviLongLine, AixFrameBeyondContainer, AixFramesBeyondImage };

// A container with `frames` frames of one byte per sample whose header claims width × height
// pixels; every frame's length covers its samples, which lie in the sparse end of the file.
bool writeOversizedAix(const QString& path, int frames, quint32 width, quint32 height)
{
    // An ordinary container with one byte a sample and constant samples; its claimed size is
    // patched in afterwards.
    Aix aix;
    aix.frames = frames;
    aix.bytesPerSample = 1;
    aix.scale = 1;
    aix.sample = [](int, int) { return 1.0; };
    QByteArray bytes = aix.bytes();
    // Pixels claimed per frame: 30000 × 20000 gives 600 million.
    const quint64 pixels = quint64(width) * height;
    QByteArray claim;
    be32(claim, width);
    be32(claim, height);
    // Bytes 16 to 23 of the header hold the width and then the height, both big-endian.
    bytes.replace(16, 8, claim);
    for (int f = 0; f < frames; ++f) {
        QByteArray code("FR");
        be16(code, quint16(f));
        QByteArray length;
        // Each frame's length field claims 32 + pixels + 1 bytes, so at one byte a sample the
        // length is no shorter than the claim: 600,000,033 for 600 million pixels.
        be64(length, 32 + pixels + 1);
        // The entry's 8-byte length field lies 12 bytes into it.
        bytes.replace(aixEntry(bytes, code) + 12, 8, length);
    }
    // The file grows to its bytes plus (frames + 1) × (pixels + 64), so every claimed frame lies
    // inside the file. For 40 frames of 30 million pixels that is about 1.23 GB of unwritten
    // bytes, and for 2 frames of 600 million about 1.8 GB.
    return writeFile(path, bytes) && extendSparse(path, qint64(bytes.size() + quint64(frames + 1) * (pixels + 64)));
}

} // namespace

// Each private slot is one test run by QTest in order; a slot ending in _data supplies the rows
// for the slot of the same name.
class TestBinaryReaders : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void baseReads();
    void baseReopenAndSeek();

    void enviLoads_data();
    void enviLoads();
    void enviEncodings_data();
    void enviEncodings();
    void enviBandLookup();
    void enviHeaderRules();
    void enviHeaderLayouts_data();
    void enviHeaderLayouts();
    void enviPairNames_data();
    void enviPairNames();
    void enviDataFileBesideHeader_data();
    void enviDataFileBesideHeader();
    void enviDataFileThatIsNoFile_data();
    void enviDataFileThatIsNoFile();
    void enviWavelengthUnits_data();
    void enviWavelengthUnits();
    void enviProgressAndCancel();
    void enviHostile_data();
    void enviHostile();

    void aixLoads();
    void aixRowChoice_data();
    void aixRowChoice();
    void aixFrameSamples_data();
    void aixFrameSamples();
    void aixHostile_data();
    void aixHostile();
    void aixTruncated();

    void aseGrid_data();
    void aseGrid();
    void aseEncoding_data();
    void aseEncoding();
    void aseBlockReading();
    void aseHostile_data();
    void aseHostile();

    void pdfNames_data();
    void pdfNames();
    void pdfSeparationFiles_data();
    void pdfSeparationFiles();
    void pdfArguments();
    void pdfSeparations_data();
    void pdfSeparations();
    void pdfFailures();
    void pdfBounds_data();
    void pdfBounds();
    void pdfChildLimits();
    void pdfPageBound_data();
    void pdfPageBound();

    void readerFailuresSayWhy_data();
    void readerFailuresSayWhy();
    void sizesBeyondTheBuffersFailCleanly_data();
    void sizesBeyondTheBuffersFailCleanly();

private:
    // Fixture files are written in _dir. _temp is only for TMPDIR, so it must be empty after every
    // PDF load.
    QString path(const QString& name) const { return _dir.filePath(name); }
    QTemporaryDir _dir;
    QTemporaryDir _temp;
};

void TestBinaryReaders::initTestCase()
{
    // Both folders must exist before any test writes to them or points TMPDIR at one.
    QVERIFY(_dir.isValid());
    QVERIFY(_temp.isValid());
    // The PDF reader's work folders go here, so the tests can see that none is left behind.
    qputenv("TMPDIR", QFile::encodeName(_temp.path()));
}

// ---- Base -----------------------------------------------------------------------------------

void TestBinaryReaders::baseReads()
{
    const QString file = path("base.bin");
    QByteArray bytes;
    // Values written big-endian: 2 + 4 + 8 + 4 + 8 bytes, then one byte more, 27 in all.
    be16(bytes, 0x1234);
    be32(bytes, 0x89ABCDEF);
    be64(bytes, Q_UINT64_C(0x0102030405060708));
    beF32(bytes, 1.5f);
    beF64(bytes, -2.25);
    bytes.append(char(7));
    QVERIFY(writeFile(file, bytes));

    CBinaryFile reader;
    // Set before opening; the multi-byte reads that follow swap their bytes. The expectations
    // below assume a little-endian host.
    reader._swapBytes = 1;
    QVERIFY(reader.open(file.toUtf8().constData()));
    QCOMPARE(reader.fileSize(), quint64(bytes.size()));
    quint16 a = 0;
    quint32 b = 0;
    quint64 c = 0;
    float d = 0;
    double e = 0;
    quint8 f = 0;
    QVERIFY(reader.readU16(&a) && reader.readU32(&b) && reader.readU64(&c) && reader.readF32(&d) && reader.readF64(&e));
    QCOMPARE(a, quint16(0x1234));
    QCOMPARE(b, quint32(0x89ABCDEF));
    QCOMPARE(c, Q_UINT64_C(0x0102030405060708));
    QCOMPARE(d, 1.5f);
    QCOMPARE(e, -2.25);
    // After 26 bytes one remains: remains(n) holds only while n bytes are left.
    QVERIFY(reader.remains(1));
    QVERIFY(!reader.remains(2));
    QVERIFY(reader.readU8(&f));
    QCOMPARE(f, quint8(7));
    // The end of the file: a short read fails and leaves the value alone.
    a = 99;
    QVERIFY(!reader.readU16(&a));
    QCOMPARE(a, quint16(99));

    // Without the swap flag the bytes are taken in host order.
    QVERIFY(reader.seek(0));
    reader._swapBytes = 0;
    QVERIFY(reader.readU16(&a));
    // The bytes 0x12 0x34 taken in host order on a little-endian machine give 0x3412.
    QCOMPARE(a, quint16(0x3412));

    // Closed: every read fails; folders and missing files do not open.
    reader.close();
    QVERIFY(!reader.isOpen());
    QVERIFY(!reader.readU8(&f));
    QVERIFY(!reader.seek(0));
    QCOMPARE(reader.fileSize(), quint64(0));
    // A folder does not open as a file, nor does a path that names nothing; a null path is refused
    // as well.
    QVERIFY(!reader.open(_dir.path().toUtf8().constData()));
    QVERIFY(!reader.open(path("missing.bin").toUtf8().constData()));
    QVERIFY(!reader.open(nullptr));
}

void TestBinaryReaders::baseReopenAndSeek()
{
    // The first file must be replaced by the second when open is called again.
    QVERIFY(writeFile(path("first.bin"), "AAAA"));
    QVERIFY(writeFile(path("second.bin"), "BBBBBBBB"));
    CBinaryFile reader;
    QVERIFY(reader.open(path("first.bin").toUtf8().constData()));
    // Opening while already open switches to the new file: the size and the first byte are the
    // second file's.
    QVERIFY(reader.open(path("second.bin").toUtf8().constData()));
    QCOMPARE(reader.fileSize(), quint64(8));
    char c = 0;
    QVERIFY(reader.readBytes(&c, 1));
    QCOMPARE(c, 'B');
    // Seeking beyond the end succeeds; the next read is short.
    QVERIFY(reader.seek(1000));
    QVERIFY(!reader.remains(1));
    QVERIFY(!reader.readBytes(&c, 1));
    // Seeking to the largest quint64 fails, where seeking to 1000 succeeded.
    QVERIFY(!reader.seek(std::numeric_limits<quint64>::max()));
}

// ---- Hyperspectral ---------------------------------------------------------------------------

void TestBinaryReaders::enviLoads_data()
{
    QTest::addColumn<QByteArray>("interleave");
    QTest::addColumn<int>("byteOrder");
    QTest::addColumn<int>("dataType");
    QTest::addColumn<int>("headerOffset");
    // Every interleave (an empty one leaves the default) with byte orders -1, 0 and 1 and data
    // types 1, 4, 8 and 12. One-byte types skip byte order 1, where their samples would be the
    // same. That makes 4 × 10 = 40 rows.
    for (const char* order : {"", "bil", "bsq", "bip"}) {
        for (int byteOrder : {-1, 0, 1}) {
            for (int type : {1, 4, 8, 12}) {
                if ((type == 1 || type == 8) && byteOrder == 1)
                    continue;
                QTest::addRow("%s-%d-%d", *order ? order : "none", byteOrder, type)
                    << QByteArray(order) << byteOrder << type << 0;
            }
        }
    }
    // Two more rows put the data after a header offset: 7 bytes, which leaves the 16-bit samples
    // at odd offsets, and 512 bytes.
    QTest::newRow("bsq-big-offset") << QByteArray("bsq") << 1 << 12 << 7;
    QTest::newRow("bil-offset") << QByteArray("bil") << 0 << 4 << 512;
}

void TestBinaryReaders::enviLoads()
{
    QFETCH(QByteArray, interleave);
    QFETCH(int, byteOrder);
    QFETCH(int, dataType);
    QFETCH(int, headerOffset);
    Envi envi;
    envi.interleave = interleave;
    envi.byteOrder = byteOrder;
    envi.dataType = dataType;
    envi.headerOffset = headerOffset;
    // Every sample tells its pixel and band; the full scale of each encoding is 100 %.
    const bool bytes = dataType == 1 || dataType == 8;
    const double full = dataType == 4 ? 1.0 : bytes ? 255.0 : 4095.0;
    // The largest sample is 29/30 of full: x at most 2, 3 y at most 3 and 6 (b mod 5) at most 24.
    // The sample therefore never reaches full.
    envi.sample = [full](int x, int y, int b) { return full * (x + 3 * y + 6 * (b % 5)) / 30.0; };
    const QString header = envi.write(path(QStringLiteral("cube-%1").arg(QString::fromLatin1(QTest::currentDataTag()))));

    Image image;
    QCOMPARE(image.loadImage(header), int(Image::cLoadOk));
    QCOMPARE(image.header().kind, ImageKind::Spectral);
    const RawImage& raw = image.pixels();
    // Sample type 2, read back through getValue16.
    QCOMPARE(raw.getSampleType(), 2);
    QCOMPARE(int(raw.getWidth()), 3);
    QCOMPARE(int(raw.getHeight()), 2);
    // 31 channels whatever the file's band count: the cube is resampled to 400 to 700 nm in steps
    // of 10 nm.
    QCOMPARE(int(raw.getChannels()), 31);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            for (int b = 0; b < 31; ++b) {
                // The written sample, then its encoding.
                const double exact = full * (x + 3 * y + 6 * (b % 5)) / 30.0;
                // The reader's percent: the sample is cut to its stored type, then taken × 100 for
                // floats, / 2.55 for bytes or / 40.95 for words, in float. 655.35 a percent then
                // gives 16 bits, capped at 65535. A word of 2048 gives 50.01 % and 32775; one unit
                // either way is allowed for rounding.
                const double percent = dataType == 4 ? double(float(exact) * 100.0f)
                                     : bytes ? double(float(double(uchar(exact)) / 2.55))
                                                     : double(float(double(quint16(exact)) / 40.95));
                const int expected = qMin(65535, int(percent * 655.35));
                QVERIFY2(std::abs(int(raw.getValue16(uint(x), uint(y), uint(b))) - expected) <= 1,
                         qPrintable(QStringLiteral("pixel %1,%2 band %3: %4, expected %5")
                                        .arg(x).arg(y).arg(b).arg(raw.getValue16(uint(x), uint(y), uint(b))).arg(expected)));
            }
}

void TestBinaryReaders::enviEncodings_data()
{
    QTest::addColumn<int>("dataType");
    QTest::addColumn<double>("sample");
    QTest::addColumn<int>("expected");
    QTest::newRow("8-bit full") << 8 << 255.0 << 65535;
    QTest::newRow("8-bit zero") << 8 << 0.0 << 0;
    // Data type 1 is the format's own code for bytes.
    QTest::newRow("bytes full") << 1 << 255.0 << 65535;
    // 51 is a fifth of 255: 20 % × 655.35 gives 13107.
    QTest::newRow("bytes fifth") << 1 << 51.0 << 13107;
    QTest::newRow("bytes zero") << 1 << 0.0 << 0;
    QTest::newRow("16-bit full") << 12 << 4095.0 << 65535;
    // 2048 / 40.95 × 655.35 is 32775.5, cut to 32775.
    QTest::newRow("16-bit half") << 12 << 2048.0 << int(2048 / 40.95 * 655.35);
    // 65535 on the 4095 scale is far beyond full and is capped.
    QTest::newRow("16-bit above full is limited") << 12 << 65535.0 << 65535;
    QTest::newRow("float full") << 4 << 1.0 << 65535;
    // 25 % × 655.35 gives 16383.75, cut to 16383.
    QTest::newRow("float quarter") << 4 << 0.25 << 16383;
    QTest::newRow("float above full is limited") << 4 << 1.5 << 65535;
    QTest::newRow("float below zero is limited") << 4 << -0.5 << 0;
    // NaN reads as 0, not as full.
    QTest::newRow("float not a number") << 4 << std::numeric_limits<double>::quiet_NaN() << 0;
    QTest::newRow("float huge") << 4 << 1e30 << 65535;
}

void TestBinaryReaders::enviEncodings()
{
    QFETCH(int, dataType);
    QFETCH(double, sample);
    QFETCH(int, expected);
    Envi envi;
    envi.width = 1;
    envi.height = 1;
    envi.dataType = dataType;
    envi.sample = [sample](int, int, int) { return sample; };
    const QString header = envi.write(path("encoding"));
    Image image;
    QCOMPARE(image.loadImage(header), int(Image::cLoadOk));
    // The sample is the same in every band, so every one of the 31 channels must hold expected.
    for (int b = 0; b < 31; ++b)
        QCOMPARE(int(image.pixels().getValue16(0, 0, uint(b))), expected);
}

void TestBinaryReaders::enviBandLookup()
{
    struct Case {
        QVector<double> wavelengths;
        QVector<int> expected;  // band of the targets 400, 410, 700
    };
    QVector<double> infrared;
    for (int w = 900; w <= 1700; w += 10)
        infrared.append(w);
    // Case {300, 402, 690, 790}: 400 and 410 take 402 (band 1), and 700 takes 690 (band 2). Case
    // {380, 420, 500, 600, 798}: 400 lies 20 nm from both 380 and 420 and takes the earlier band
    // 0. 700 takes 798, 98 nm away, over 600, 100 nm away.
    const QVector<Case> cases = {
        // Equal distance: the earlier band wins.
        {{395, 405}, {0, 1, 0}},
        {{405, 395}, {0, 0, 0}},
        // No band closer than 99 nm: band 0.
        {infrared, {0, 0, 0}},
        // The nearest band closer than 99 nm.
        {{300, 402, 690, 790}, {1, 1, 2}},
        {{380, 420, 500, 600, 798}, {0, 1, 4}},
    };
    for (const Case& c : cases) {
        Envi envi;
        envi.width = 2;
        envi.height = 1;
        envi.wavelengths = c.wavelengths;
        envi.sample = [](int, int, int b) { return 100.0 * b; };
        const QString header = envi.write(path("lookup"));
        // The reader's own steps, in the order open, readHeader and readData, before its members
        // are inspected.
        CBinaryFileTulvo reader;
        const QByteArray p = header.toUtf8();
        QVERIFY(reader.open(p.constData()));
        QVERIFY(reader.readHeader(p.constData()));
        QVERIFY(reader.readData(p.constData()));
        // _bands is 31 however many wavelengths the header lists, two or 81: it counts the target
        // bands.
        QCOMPARE(reader._bands, 31);
        QCOMPARE(int(reader.WavelengthsLookup[0]), c.expected[0]);
        QCOMPARE(int(reader.WavelengthsLookup[1]), c.expected[1]);
        QCOMPARE(int(reader.WavelengthsLookup[30]), c.expected[2]);
        // The values come from the chosen band.
        QCOMPARE(int(reader._data[0]), int(100.0 * c.expected[0] / 40.95 * 655.35));
    }
}

void TestBinaryReaders::enviHeaderRules()
{
    // Counts are read as numbers and truncated; other header text around them is fine.
    QVERIFY(writeFile(path("counts.hdr"), "samples =  2.9\nlines = 1e0\nbands = 1\ndata type = 12\n"
                                            "wavelength = {\n400 nm\n}\n"));
    CBinaryFileTulvo reader;
    QVERIFY(reader.readHeader(path("counts.hdr").toUtf8().constData()));
    // 2.9 is cut to 2, and 1e0 reads as 1.
    QCOMPARE(reader._width, 2);
    QCOMPARE(reader._height, 1);
    QCOMPARE(reader._wavelengths, QVector<float>({400.0f}));

    // A key given twice keeps its first value.
    QVERIFY(writeFile(path("twice.hdr"), "samples = 3\nSamples = 5\nlines = 1\nbands = 1\ndata type = 12\n"
                                           "wavelength = {500}\nwavelength = {600}\n"));
    QVERIFY(reader.readHeader(path("twice.hdr").toUtf8().constData()));
    // The later Samples = 5 and wavelength = {600} are ignored.
    QCOMPARE(reader._width, 3);
    QCOMPARE(reader._wavelengths, QVector<float>({500.0f}));
}

void TestBinaryReaders::enviHeaderLayouts_data()
{
    using L = Envi::Layout;
    QTest::addColumn<int>("layout");
    QTest::addColumn<QByteArray>("interleave");
    QTest::addColumn<int>("byteOrder");
    QTest::addColumn<int>("dataType");
    QTest::addColumn<int>("headerOffset");
    // Each layout rewrites the same header in its own text form; the cube and its data stay the
    // same.
    const QVector<QPair<const char*, L>> layouts = {
        {"one value a line", L::OneValueALine},
        {"all wavelengths on one line", L::OneLine},
        {"several to a line", L::SeveralALine},
        {"no blanks, keys in other case", L::NoBlanksOtherCase},
        {"comments, tabs and CR LF", L::CommentsAndCrLf},
    };
    for (const auto& l : layouts) {
        // Each layout runs twice: once with the header's defaults and data type 12, and once with
        // band planes of big-endian floats that start 7 bytes into the data file.
        QTest::addRow("%s, defaults", l.first) << int(l.second) << QByteArray() << -1 << 12 << 0;
        QTest::addRow("%s, band planes, big-endian float after 7 bytes", l.first)
            << int(l.second) << QByteArray("bsq") << 1 << 4 << 7;
    }
}

// Every layout of the same header reads the same cube, sample for sample: the header laid out
// one value a line, the values checked on their own, is the reference.
void TestBinaryReaders::enviHeaderLayouts()
{
    QFETCH(int, layout);
    QFETCH(QByteArray, interleave);
    QFETCH(int, byteOrder);
    QFETCH(int, dataType);
    QFETCH(int, headerOffset);
    // twin keeps the default layout and is the reference; cube copies it and changes only the
    // layout, so both data files are alike.
    Envi twin;
    twin.width = 3;
    twin.height = 2;
    twin.interleave = interleave;
    twin.byteOrder = byteOrder;
    twin.dataType = dataType;
    twin.headerOffset = headerOffset;
    // 21 bands 15 nm apart: every target takes a band of its own, which shows in its samples.
    for (int b = 0; b < 21; ++b)
        twin.wavelengths.append(402.0 + 15.0 * b);
    const double full = dataType == 4 ? 1.0 : 4095.0;
    // Samples are full × (b + 2 x + 3 y) / 40. With 21 bands the largest is 27/40 of full, so no
    // sample is capped.
    twin.sample = [full](int x, int y, int b) { return full * (b + 2 * x + 3 * y) / 40.0; };
    Envi cube = twin;
    cube.layout = Envi::Layout(layout);

    Image reference;
    QCOMPARE(reference.loadImage(twin.write(path("layout-twin"))), int(Image::cLoadOk));
    // The reference itself: 550 nm comes from band 10 (552 nm).
    const double exact = full * (10 + 2 + 3) / 40.0;
    const int expected = dataType == 4 ? int(float(exact) * 100.0f * 655.35)
                                       : int(float(double(quint16(exact)) / 40.95) * 655.35);
    QVERIFY(std::abs(int(reference.pixels().getValue16(1, 1, 15)) - expected) <= 1);

    Image image;
    QCOMPARE(image.loadImage(cube.write(path("layout-cube"))), int(Image::cLoadOk));
    // A load that succeeds leaves lastError empty.
    QCOMPARE(image.lastError(), QString());
    const RawImage& want = reference.pixels();
    const RawImage& got = image.pixels();
    QCOMPARE(int(got.getWidth()), 3);
    QCOMPARE(int(got.getHeight()), 2);
    QCOMPARE(int(got.getChannels()), 31);
    const QString difference = cubeDifference(got, want, QStringLiteral("laid out one value a line"));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestBinaryReaders::enviPairNames_data()
{
    QTest::addColumn<QString>("header");  // empty: only the data file's header is asked for
    QTest::addColumn<QString>("data");    // empty: the header has no data file
    // Only the last suffix of the file's own name is swapped, in the same case; the names of the
    // folders play no part.
    QTest::newRow("beside") << "/scans/cube.hdr" << "/scans/cube.raw";
    QTest::newRow("folder named like a header") << "/scans/set.hdr.d/cube.hdr" << "/scans/set.hdr.d/cube.raw";
    QTest::newRow("folder named like a data file") << "/scans/set.raw/cube.hdr" << "/scans/set.raw/cube.raw";
    QTest::newRow("suffix twice") << "cube.hdr.hdr" << "cube.hdr.raw";
    QTest::newRow("capitals") << "/SCANS/CUBE.HDR" << "/SCANS/CUBE.RAW";
    QTest::newRow("capitalised") << "cube.Hdr" << "cube.Raw";
    // A name whose last suffix is not hdr, one without a suffix, and a path ending in a slash have
    // no data file.
    QTest::newRow("header of another suffix") << "cube.hdr.bak" << QString();
    QTest::newRow("header without suffix") << "cube" << QString();
    QTest::newRow("header in a folder with the suffix") << "/scans/cube.hdr/" << QString();
    QTest::newRow("data of another suffix") << QString() << "cube.raw.bak";
    QTest::newRow("data named only by a folder") << QString() << "/scans/set.raw/cube";
}

void TestBinaryReaders::enviPairNames()
{
    QFETCH(QString, header);
    QFETCH(QString, data);
    // With both columns given, the mapping is checked both ways.
    if (!header.isEmpty()) {
        QCOMPARE(enviDataPathFor(header), data);
    }
    if (!data.isEmpty())
        QCOMPARE(enviHeaderPathFor(data), header);
}

void TestBinaryReaders::enviDataFileBesideHeader_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("data");   // where the cube's data are written; empty: nowhere
    QTest::addColumn<QString>("other");  // where other data are written
    // In each row, other lies where a data file of a similar name could be found: the sibling
    // folder, cube.raw.raw, or the same name in small letters. It must never be read.
    QTest::newRow("a folder named like a header beside one named like its data")
        << "scan.hdr.d/cube.hdr" << "scan.hdr.d/cube.raw" << "scan.raw.d/cube.raw";
    QTest::newRow("suffix twice") << "twice/cube.hdr.hdr" << "twice/cube.hdr.raw" << "twice/cube.raw.raw";
    QTest::newRow("capitals") << "caps/CUBE.HDR" << "caps/CUBE.RAW" << "caps/CUBE.raw";
    QTest::newRow("capitalised") << "capitalised/cube.Hdr" << "capitalised/cube.Raw" << "capitalised/cube.raw";
    // A header in capitals whose data file is in small letters has no data file: the suffix keeps
    // its case.
    QTest::newRow("capital header, data in small letters") << "small/cube.HDR" << QString() << "small/cube.raw";
    QTest::newRow("header without suffix") << "bare/cube" << QString() << "bare/cube.raw";
}

// The data file of a header is the one its own name gives, whatever the folders around it are
// called; the other data file beside it is never read.
void TestBinaryReaders::enviDataFileBesideHeader()
{
    QFETCH(QString, header);
    QFETCH(QString, data);
    QFETCH(QString, other);
    Envi cube;
    cube.width = 2;
    cube.height = 1;
    cube.sample = [](int x, int, int b) { return 100.0 * x + b; };
    // stranger holds 4095 in every sample, so any value read from the other file shows.
    Envi stranger = cube;
    stranger.sample = [](int, int, int) { return 4095.0; };
    // Creates the folders that each path needs under _dir.
    for (const QString& file : {header, data, other})
        if (!file.isEmpty())
            QVERIFY(QDir(_dir.path()).mkpath(QFileInfo(path(file)).path()));
    QVERIFY(writeFile(path(header), cube.header()));
    if (!data.isEmpty())
        QVERIFY(writeFile(path(data), cube.data()));
    QVERIFY(writeFile(path(other), stranger.data()));

    Image image;
    // Without its own data file the header fails, even though other lies beside it.
    if (data.isEmpty()) {
        QCOMPARE(image.loadImage(path(header)), int(Image::cLoadFailed));
        QCOMPARE(image.lastError(),
                 QStringLiteral("the hyperspectral data file beside the header is missing or does not match it"));
        QCOMPARE(image.pixels().getSampleType(), 0);
        return;
    }
    QCOMPARE(image.loadImage(path(header)), int(Image::cLoadOk));
    // Band 0 at 400 nm: the sample 100 x, 16-bit on the 4095 scale.
    for (uint x = 0; x < 2; ++x)
        QCOMPARE(int(image.pixels().getValue16(x, 0, 0)), int(float(100.0 * x / 40.95) * 655.35));
    // Channel 30 (700 nm) comes from band 30, so pixel 1 holds 100 + 30 = 130, which gives 2080.
    QCOMPARE(int(image.pixels().getValue16(1, 0, 30)), int(float(130.0 / 40.95) * 655.35));
}

void TestBinaryReaders::enviDataFileThatIsNoFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("folder") << "folder";
    QTest::newRow("link to a device") << "device";
}

// A pipe, a folder or a device where the data file should be is refused at once, and the reason
// says what it is rather than that the data do not match: the header's load and its look at
// the pair say the same.
void TestBinaryReaders::enviDataFileThatIsNoFile()
{
    QFETCH(QString, kind);
    Envi cube;
    const QString header = path(QStringLiteral("nofile-%1.hdr").arg(kind));
    // The data path comes from enviDataPathFor, so what putNoRegularFile puts there sits exactly
    // where the reader looks.
    const QString data = enviDataPathFor(header);
    QVERIFY(writeFile(header, cube.header()));
    QVERIFY(putNoRegularFile(data, kind));
    const QString reason = QStringLiteral("the file is not a regular file (a pipe, a device or a folder)");

    Image image;
    QCOMPARE(image.loadImage(header), int(Image::cLoadFailed));
    QCOMPARE(image.lastError(), reason);
    QCOMPARE(image.pixels().getSampleType(), 0);

    // FileKinds picks the reader from the header's name. Its header() check must fail with the
    // same reason as the full load.
    const std::unique_ptr<ImageReader> reader = FileKinds::imageReader(header);
    QVERIFY(reader);
    ImageHeader said;
    QVERIFY(!reader->header(header, said));
    QCOMPARE(reader->why(), reason);
}

void TestBinaryReaders::enviWavelengthUnits_data()
{
    QTest::addColumn<QByteArray>("unitsLine");
    QTest::addColumn<double>("perNanometre");  // the written wavelength of 1 nm
    QTest::addColumn<QString>("reason");       // empty: the cube loads

    const QString none;
    QTest::newRow("no unit: nanometres") << QByteArray() << 1.0 << none;
    QTest::newRow("Nanometers") << QByteArray("wavelength units = Nanometers\n") << 1.0 << none;
    QTest::newRow("nm") << QByteArray("wavelength units = nm\n") << 1.0 << none;
    // In micrometres, 1 nm is written as 0.001.
    QTest::newRow("Micrometers") << QByteArray("wavelength units = Micrometers\n") << 0.001 << none;
    QTest::newRow("um") << QByteArray("wavelength units = um\n") << 0.001 << none;
    QTest::newRow("micro sign") << QByteArray("wavelength units = \xc2\xb5m\n") << 0.001 << none;
    QTest::newRow("capitals, other blanks, CRLF")
        << QByteArray("  Wavelength Units=MICROMETERS \r\n") << 0.001 << none;
    QTest::newRow("micrometres, British") << QByteArray("wavelength units = micrometres\n") << 0.001 << none;
    // Builds the exact refusal for a unit, quoted as the header gives it.
    const auto refused = [](const char* unit) {
        return QStringLiteral("the hyperspectral header gives its wavelengths in \"%1\": only nanometres or "
                              "micrometres can be read")
            .arg(QLatin1String(unit));
    };
    QTest::newRow("Wavenumber") << QByteArray("wavelength units = Wavenumber\n") << 1.0 << refused("Wavenumber");
    QTest::newRow("Index") << QByteArray("wavelength units = Index\n") << 1.0 << refused("Index");
    QTest::newRow("Unknown") << QByteArray("wavelength units = Unknown\n") << 1.0 << refused("Unknown");
    // Millimetres are a length too, yet they are refused: only nanometres and micrometres are
    // read.
    QTest::newRow("Millimeters") << QByteArray("wavelength units = Millimeters\n") << 1e-6 << refused("Millimeters");
    QTest::newRow("GHz") << QByteArray("wavelength units = GHz\n") << 1.0 << refused("GHz");
}

// A cube reads the same whichever unit its header gives the wavelengths in: its twin in
// nanometres without a unit is the reference. A unit that is no length it can convert is refused.
void TestBinaryReaders::enviWavelengthUnits()
{
    QFETCH(QByteArray, unitsLine);
    QFETCH(double, perNanometre);
    QFETCH(QString, reason);
    // 21 bands 15 nm apart from 402 nm: every target takes a band of its own neighbourhood, and
    // the band's number shows in its samples.
    Envi twin;
    twin.width = 3;
    twin.height = 2;
    for (int b = 0; b < 21; ++b)
        twin.wavelengths.append(402.0 + 15.0 * b);
    // Sample 100 b + x + 10 y: the band shows in the hundreds and the pixel in the units and tens.
    twin.sample = [](int x, int y, int b) { return 100.0 * b + x + 10 * y; };
    Envi cube = twin;
    cube.unitsLine = unitsLine;
    cube.wavelengthDecimals = perNanometre < 1.0 ? 8 : 2;
    // The cube's wavelengths are the twin's scaled to the unit: 402 nm becomes 0.402 in
    // micrometres.
    for (double& w : cube.wavelengths)
        w *= perNanometre;

    Image reference;
    QCOMPARE(reference.loadImage(twin.write(path("units-twin"))), int(Image::cLoadOk));
    Image image;
    const int loaded = image.loadImage(cube.write(path("units-cube")));
    // A refused unit fails the whole load with its reason and an empty buffer.
    if (!reason.isEmpty()) {
        QCOMPARE(loaded, int(Image::cLoadFailed));
        QCOMPARE(image.lastError(), reason);
        QCOMPARE(image.pixels().getSampleType(), 0);
        return;
    }
    QCOMPARE(loaded, int(Image::cLoadOk));
    const RawImage& want = reference.pixels();
    const RawImage& got = image.pixels();
    QCOMPARE(int(got.getChannels()), 31);
    // The reference itself: 400 nm from band 0 (402 nm), 550 from band 10 (552), 700 from band
    // 20 (702), each sample 16-bit on the 4095 scale.
    const auto encoded = [](double sample) { return int(float(sample / 40.95) * 655.35); };
    QCOMPARE(int(want.getValue16(1, 1, 0)), encoded(11.0));
    QCOMPARE(int(want.getValue16(1, 1, 15)), encoded(1011.0));
    QCOMPARE(int(want.getValue16(1, 1, 30)), encoded(2011.0));
    const QString difference = cubeDifference(got, want, QStringLiteral("its twin in nanometres"));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestBinaryReaders::enviProgressAndCancel()
{
    Envi envi;
    envi.width = 2;
    envi.height = 4;
    // A cube of 2 × 4 pixels: four rows, so each step of the copy adds a quarter.
    const QString header = envi.write(path("progress"));
    CallbackRecorder recorder;
    Image image;
    image.loadHooks().cancel = CallbackRecorder::cancel;
    image.loadHooks().progress = CallbackRecorder::progress;
    image.loadHooks().user = &recorder;
    QCOMPARE(image.loadImage(header), int(Image::cLoadOk));
    // Reading the data reports its own fraction, then the copy 0.1 + 0.9 × rows done / rows.
    QCOMPARE(recorder.fractions, QVector<double>({0.25, 0.5, 0.75, 1.0, 0.325, 0.55, 0.775, 1.0}));
    QCOMPARE(recorder.asked, 4);

    recorder = CallbackRecorder();
    // Cancelling after two asks fails the load and leaves neither pixels nor a kind.
    recorder.cancelAfter = 2;
    QCOMPARE(image.loadImage(header), int(Image::cLoadFailed));
    QCOMPARE(image.pixels().getSampleType(), 0);
    QCOMPARE(image.header().kind, ImageKind::None);

    // Without callbacks the copy runs to the end.
    CBinaryFileTulvo reader;
    const QByteArray p = header.toUtf8();
    QVERIFY(reader.open(p.constData()) && reader.readHeader(p.constData()) && reader.readData(p.constData()));
    // Room for exactly 2 × 4 pixels of 31 bands.
    QVector<short> out(2 * 4 * 31);
    QVERIFY(reader.readImage(2, 4, 31, out.data()));
    // readImage takes only the cube's own sizes: a smaller height is refused as well as more
    // bands.
    QVERIFY(!reader.readImage(2, 3, 31, out.data()));
    QVERIFY(!reader.readImage(2, 4, 32, out.data()));  // would read past the data
}

void TestBinaryReaders::enviHostile_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<qint64>("dataBytes");  // -1: the right size; -2: no data file
    QTest::addColumn<QString>("reason");    // empty: any reason

    Envi envi;
    envi.width = 2;
    envi.height = 2;
    // good is a valid header of a 2 × 2 cube. Each row changes it by text replacement, so each
    // from text must appear in good exactly as written; otherwise the row tests an unchanged
    // header.
    const QByteArray good = envi.header();
    // The size of the data file the header calls for.
    const qint64 right = envi.data().size();
    auto with = [&](const QByteArray& from, const QByteArray& to) { return QByteArray(good).replace(from, to); };
    const auto missing = [](const char* key) {
        return QStringLiteral("the hyperspectral header gives no \"%1\"").arg(QLatin1String(key));
    };
    const auto wrong = [](const char* key, const QString& value) {
        return QStringLiteral("the hyperspectral header's \"%1\" is \"%2\", which cannot be used")
            .arg(QLatin1String(key), value);
    };
    const auto counted = [](int values, int bands) {
        return QStringLiteral("the number of values in the hyperspectral header's \"wavelength\" list (%1) is not "
                              "its number of bands (%2)")
            .arg(values)
            .arg(bands);
    };
    const auto unclosed = [](const char* key) {
        return QStringLiteral("the hyperspectral header's \"%1\" list has no closing brace").arg(QLatin1String(key));
    };
    const QString any;
    const QString noHeader = QStringLiteral("not a readable hyperspectral header");

    QTest::newRow("no data file") << good << qint64(-2) << any;
    QTest::newRow("data one byte short") << good << right - 1 << any;
    QTest::newRow("empty data") << good << qint64(0) << any;
    QTest::newRow("no samples key") << with("samples = ", "width = ") << right << missing("samples");
    QTest::newRow("no lines key") << with("lines = 2\n", "") << right << missing("lines");
    QTest::newRow("no data type key") << with("data type = 12\n", "") << right << missing("data type");
    QTest::newRow("no wavelength key") << with("wavelength = {", "lambda = {") << right << missing("wavelength");
    QTest::newRow("zero samples") << with("samples = 2", "samples = 0") << right << wrong("samples", "0");
    QTest::newRow("negative lines") << with("lines = 2", "lines = -2") << right << wrong("lines", "-2");
    QTest::newRow("no lines given") << with("lines = 2", "lines =") << right << wrong("lines", QString());
    QTest::newRow("text count") << with("bands = 31", "bands = many") << right << wrong("bands", "many");
    // 1e300 is a number, but beyond int, and is refused with its text.
    QTest::newRow("count beyond int") << with("samples = 2", "samples = 1e300") << right << wrong("samples", "1e300");
    // Values longer than 40 characters are cut to 40 in the message and end with an ellipsis.
    QTest::newRow("a long value is shortened") << with("samples = 2", "samples = " + QByteArray(60, 'x')) << right
                                               << wrong("samples", QString(40, 'x') + QChar(0x2026));
    QTest::newRow("lines far beyond the data") << with("lines = 2", "lines = 2000000000") << right << any;
    QTest::newRow("samples far beyond the data") << with("samples = 2", "samples = 2147483647") << right << any;
    QTest::newRow("bands beyond the wavelength list") << with("bands = 31", "bands = 32") << right << counted(31, 32);
    // The band limit is checked before the wavelength count: 70000 is refused by value, not as 31
    // values for 70000 bands, while 32 bands give the count message.
    QTest::newRow("more bands than can be told apart")
        << with("bands = 31", "bands = 70000") << right << wrong("bands", "70000");
    QTest::newRow("bands huge") << with("bands = 31", "bands = 2147483647") << right << wrong("bands", "2147483647");
    // Data type 2 with a data file of the right size: refused for its type, with the reason
    // readerFailuresSayWhy checks.
    QTest::newRow("data type 2") << with("data type = 12", "data type = 2") << right << any;
    QTest::newRow("data type 0") << with("data type = 12", "data type = 0") << right << wrong("data type", "0");
    // Types 13 and 9 get data files twice and eight times the 16-bit size, so the type, not the
    // size, decides.
    QTest::newRow("data type 13 (32-bit)") << with("data type = 12", "data type = 13") << right * 2 << any;
    QTest::newRow("data type 9 (complex)") << with("data type = 12", "data type = 9") << right * 8 << any;
    // Removing 700 from the list leaves 30 values.
    QTest::newRow("30 wavelengths for 31 bands") << with(" 690.00,\n 700.00}", " 690.00}") << right << counted(30, 31);
    QTest::newRow("a value on the key's line is one of the list")
        << with("wavelength = {\n", "wavelength = {999,\n") << right << counted(32, 31);
    Envi one = envi;
    one.wavelengths = {500};
    // A list written as {} holds no value for its one band.
    QTest::newRow("empty list") << one.header().replace("{\n 500.00}", "{}") << right << counted(0, 1);
    QTest::newRow("wavelength not a number")
        << with(" 410.00,", " n/a,") << right
        << QStringLiteral("the hyperspectral header's \"wavelength\" list holds \"n/a\", which is not a number");
    // A value that only begins with a number is not that number: read as its first digits it
    // would move a band, or size the cube otherwise than its writer meant.
    const auto notNumber = [](const char* value) {
        return QStringLiteral("the hyperspectral header's \"wavelength\" list holds \"%1\", which is not a number")
            .arg(QLatin1String(value));
    };
    QTest::newRow("wavelength 55O for 550") << with(" 550.00,", " 55O,") << right << notNumber("55O");
    QTest::newRow("wavelength 5 50 for 550") << with(" 550.00,", " 5 50,") << right << notNumber("5 50");
    QTest::newRow("wavelength 0x226 for 550") << with(" 550.00,", " 0x226,") << right << notNumber("0x226");
    QTest::newRow("wavelength in a unit other than the header's")
        << with(" 550.00,", " 0.55 um,") << right << notNumber("0.55 um");
    QTest::newRow("samples 2x") << with("samples = 2", "samples = 2x") << right << wrong("samples", "2x");
    QTest::newRow("lines 2 2") << with("lines = 2", "lines = 2 2") << right << wrong("lines", "2 2");
    QTest::newRow("bands 3 1") << with("bands = 31", "bands = 3 1") << right << wrong("bands", "3 1");
    QTest::newRow("bands 31O") << with("bands = 31", "bands = 31O") << right << wrong("bands", "31O");
    QTest::newRow("data type 12 bits")
        << with("data type = 12", "data type = 12 bits") << right << wrong("data type", "12 bits");
    // Hexadecimal is refused even where the number it spells would be valid.
    QTest::newRow("byte order 0x1") << (good + "byte order = 0x1\n") << right << wrong("byte order", "0x1");
    QTest::newRow("header offset 0x10")
        << (good + "header offset = 0x10\n") << right << wrong("header offset", "0x10");
    QTest::newRow("unclosed wavelength list") << with(" 700.00}", " 700.00") << right << unclosed("wavelength");
    QTest::newRow("unclosed list of another key") << (good + "Band Names = {one,\ntwo\n") << right
                                                  << unclosed("Band Names");
    QTest::newRow("unknown interleave") << (good + "interleave = tiled\n") << right << wrong("interleave", "tiled");
    QTest::newRow("byte order 2") << (good + "byte order = 2\n") << right << wrong("byte order", "2");
    // An offset beyond the data file's end: the load fails, for any reason.
    QTest::newRow("header offset beyond data") << (good + "header offset = 100000\n") << right << any;
    QTest::newRow("negative header offset") << (good + "header offset = -4\n") << right << wrong("header offset", "-4");
    // An empty or binary header is not read as a header at all.
    QTest::newRow("empty header") << QByteArray() << right << noHeader;
    QTest::newRow("binary header") << QByteArray(300, '\xff') << right << noHeader;
}

void TestBinaryReaders::enviHostile()
{
    QFETCH(QByteArray, header);
    QFETCH(qint64, dataBytes);
    QFETCH(QString, reason);
    Envi envi;
    envi.width = 2;
    envi.height = 2;
    // One file name per row, with blanks turned into underscores.
    const QString base = path(QStringLiteral("hostile-%1").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
    QVERIFY(writeFile(base + ".hdr", header));
    // The data file is removed first, so a row without one never finds an earlier row's.
    QFile::remove(base + ".raw");
    // -2 leaves no data file; any other size writes the cube's data cut or extended to that many
    // bytes.
    if (dataBytes >= 0) {
        QByteArray data = envi.data();
        data.resize(int(dataBytes));
        QVERIFY(writeFile(base + ".raw", data));
    }
    Image image;
    QCOMPARE(image.loadImage(base + ".hdr"), int(Image::cLoadFailed));
    QCOMPARE(image.pixels().getSampleType(), 0);
    QCOMPARE(image.header().kind, ImageKind::None);
    // Every refusal must come with a reason, even in rows that accept any reason.
    QVERIFY2(!image.lastError().isEmpty(), "refused without a reason");
    if (!reason.isEmpty())
        QCOMPARE(image.lastError(), reason);
}

// ---- Tagged spectral container -------------------------------------------------------------

void TestBinaryReaders::aixLoads()
{
    // The default container: 2 × 1 pixels whose frames are combined by its matrix into 31 bands.
    Aix aix;
    QVERIFY(writeFile(path("cube.aix"), aix.bytes()));
    CallbackRecorder recorder;
    Image image;
    image.loadHooks().cancel = CallbackRecorder::cancel;
    image.loadHooks().progress = CallbackRecorder::progress;
    image.loadHooks().user = &recorder;
    QCOMPARE(image.loadImage(path("cube.aix")), int(Image::cLoadOk));
    QCOMPARE(image.header().kind, ImageKind::Spectral);
    const RawImage& raw = image.pixels();
    // Sample type 3, read back as floats through getValue32.
    QCOMPARE(raw.getSampleType(), 3);
    QCOMPARE(int(raw.getWidth()), 2);
    QCOMPARE(int(raw.getHeight()), 1);
    QCOMPARE(int(raw.getChannels()), 31);
    // The container names no camera make.
    QVERIFY(image.header().make.isEmpty());
    // Frame f at pixel p is (f + 1)(p + 1); band k takes row k: k × frame 0 + frame 1.
    for (int p = 0; p < 2; ++p)
        for (int k = 0; k < 31; ++k)
            QCOMPARE(raw.getValue32(uint(p), 0, uint(k)), float(k * (p + 1) + 2 * (p + 1)));
    // Frames report a tenth, then the copy row by row.
    QCOMPARE(recorder.fractions, QVector<double>({0.05, 0.1, 1.0}));

    // The checked container keeps its comment, filter and resolutions.
    CBinaryFileAIX reader;
    QVERIFY(reader.open(path("cube.aix").toUtf8().constData()));
    QVERIFY(reader.readFile());
    QCOMPARE(reader._comments[0], QStringLiteral("first shot"));
    QCOMPARE(reader._phiShortDescriptors[0], QStringLiteral("filter"));
    QCOMPARE(reader._phiMatrices[0].size(), 1);
    QCOMPARE(reader._xResolution, 300.0);
    QCOMPARE(reader._numberOfWavelengths, 31);
    QVector<float> out(2 * 31);
    QVERIFY(!reader.readSpectralImage(2, 1, 1, out.data(), 400, 700));    // one band
    QVERIFY(!reader.readSpectralImage(2, 1, 31, out.data(), 700, 400));   // reversed range
    QVERIFY(!reader.readSpectralImage(1, 1, 31, out.data(), 400, 700));   // other width
    QVERIFY(reader.readSpectralImage(2, 1, 31, out.data(), 400, 700));

    // Cancelled while the frames are read or while the image is computed.
    for (int after : {0, 1, 2}) {
        recorder = CallbackRecorder();
        recorder.cancelAfter = after;
        QCOMPARE(image.loadImage(path("cube.aix")), int(Image::cLoadFailed));
        QCOMPARE(image.pixels().getSampleType(), 0);
    }

    // 64-bit matrix values read as well.
    aix.valueType = 2;
    QVERIFY(writeFile(path("double.aix"), aix.bytes()));
    Image second;
    QCOMPARE(second.loadImage(path("double.aix")), int(Image::cLoadOk));
    QCOMPARE(second.pixels().getValue32(1, 0, 30), float(30 * 2 + 4));
}

void TestBinaryReaders::aixRowChoice_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    QTest::addColumn<double>("step");
    QTest::addColumn<int>("row400");
    QTest::addColumn<int>("row700");
    QTest::newRow("400-700 by 10") << 400.0 << 700.0 << 10.0 << 0 << 30;
    // The row for a wavelength is (wavelength − start) / step: 400 gives (400 − 380) / 5 = 4 and
    // 700 gives 64.
    QTest::newRow("380-780 by 5") << 380.0 << 780.0 << 5.0 << 4 << 64;
    // 400 lies halfway between rows 0 and 1 (0.5) and takes row 1; 700 (30.5) takes row 31.
    QTest::newRow("395-705 by 10, halfway takes the upper row") << 395.0 << 705.0 << 10.0 << 1 << 31;
    // 700 gives 300 / 2.5 = 120.
    QTest::newRow("fractional step") << 400.0 << 700.0 << 2.5 << 0 << 120;
}

void TestBinaryReaders::aixRowChoice()
{
    QFETCH(double, start);
    QFETCH(double, end);
    QFETCH(double, step);
    QFETCH(int, row400);
    QFETCH(int, row700);
    Aix aix;
    aix.lambdaStart = start;
    aix.lambdaEnd = end;
    aix.lambdaStep = step;
    aix.withPhi = false;
    // Row m weighs frame 0 by m and the other frames by 0, and every sample is 4096, which the
    // expectations take as 1.0. A band's value is then the number of the row chosen for it.
    aix.weight = [](int m, int f) { return f == 0 ? m : 0.0; };
    aix.sample = [](int, int) { return 4096.0; };
    QVERIFY(writeFile(path("rows.aix"), aix.bytes()));
    Image image;
    QCOMPARE(image.loadImage(path("rows.aix")), int(Image::cLoadOk));
    QCOMPARE(image.pixels().getValue32(0, 0, 0), float(row400));
    QCOMPARE(image.pixels().getValue32(0, 0, 30), float(row700));
}

void TestBinaryReaders::aixFrameSamples_data()
{
    QTest::addColumn<int>("bytesPerSample");
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("sample");
    QTest::addColumn<float>("value");
    // value is sample / scale: 4096 / 4096 = 1, 50 / 200 = 0.25 and 0.125 / 0.5 = 0.25.
    QTest::newRow("16-bit") << 2 << 4096.0 << 4096.0 << 1.0f;
    QTest::newRow("16-bit half") << 2 << 4096.0 << 2048.0 << 0.5f;
    QTest::newRow("8-bit") << 1 << 200.0 << 50.0 << 0.25f;
    QTest::newRow("float") << 4 << 0.5 << 0.125 << 0.25f;
}

void TestBinaryReaders::aixFrameSamples()
{
    QFETCH(int, bytesPerSample);
    QFETCH(double, scale);
    QFETCH(double, sample);
    QFETCH(float, value);
    Aix aix;
    aix.frames = 1;
    aix.bytesPerSample = bytesPerSample;
    aix.scale = scale;
    aix.sample = [sample](int, int) { return sample; };
    aix.weight = [](int, int) { return 1.0; };
    QVERIFY(writeFile(path("frame.aix"), aix.bytes()));
    CBinaryFileAIX reader;
    QVERIFY(reader.open(path("frame.aix").toUtf8().constData()));
    QVERIFY(reader.readFile());
    // _frames[0] holds one value a pixel: two for the 2 × 1 default.
    QCOMPARE(reader._frames[0].size(), 2);
    QCOMPARE(reader._frames[0][1], value);
}

void TestBinaryReaders::aixHostile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Each row changes one field of a default container before its bytes are built.
    auto make = [](std::function<void(Aix&)> change) {
        Aix aix;
        change(aix);
        return aix.bytes();
    };
    // 400 to 700 nm by 10 needs 31 rows, so 30 or 32 do not match.
    QTest::newRow("30 rows for 400-700 by 10") << make([](Aix& a) { a.rows = 30; });
    QTest::newRow("32 rows for 400-700 by 10") << make([](Aix& a) { a.rows = 32; });
    // The range must span 400 to 700 nm; starting at 420 or ending at 690 is refused.
    QTest::newRow("starts at 420") << make([](Aix& a) { a.lambdaStart = 420; });
    QTest::newRow("ends at 690") << make([](Aix& a) { a.lambdaEnd = 690; });
    // 71 rows fit 0 to 700 nm by 10, so only the start is wrong here.
    QTest::newRow("start zero") << make([](Aix& a) { a.lambdaStart = 0; a.rows = 71; });
    // One row for a zero step or a reversed range, so only the range is wrong.
    QTest::newRow("step zero") << make([](Aix& a) { a.lambdaStep = 0; a.rows = 1; });
    QTest::newRow("end before start") << make([](Aix& a) { a.lambdaEnd = 300; a.rows = 1; });
    QTest::newRow("matrix columns not the frame count") << make([](Aix& a) { a.s2spColumns = 3; });
    QTest::newRow("matrix value type 3") << make([](Aix& a) { a.valueType = 3; });
    QTest::newRow("unknown tag") << make([](Aix& a) { a.extraTag = "ABCD"; });
    QTest::newRow("empty comment") << make([](Aix& a) { a.comment = QByteArray(""); });
    QTest::newRow("frame without tag") << make([](Aix& a) { a.frames = 3; a.skipFrameTag = 1; });
    QTest::newRow("filter columns differ") << make([](Aix& a) { a.phiColumns = 30; });
    QTest::newRow("frame length too short") << make([](Aix& a) { a.frameLengthCut = 1; });
    QTest::newRow("bytes per sample 3") << make([](Aix& a) { a.bytesPerSample = 3; });
    QTest::newRow("scale zero") << make([](Aix& a) { a.scale = 0; });
    QTest::newRow("float scale negative") << make([](Aix& a) { a.bytesPerSample = 4; a.scale = -1; });
    QTest::newRow("float scale not a number")
        << make([](Aix& a) { a.bytesPerSample = 4; a.scale = std::numeric_limits<double>::quiet_NaN(); });

    // patched overwrites bytes at a fixed offset of a valid container without changing its size.
    QByteArray good = Aix().bytes();
    auto patched = [&](int at, const QByteArray& with) {
        QByteArray b = good;
        b.replace(at, with.size(), with);
        return b;
    };
    auto u32 = [](quint32 v) {
        QByteArray b;
        be32(b, v);
        return b;
    };
    auto u64 = [](quint64 v) {
        QByteArray b;
        be64(b, v);
        return b;
    };
    // Header offsets: magic at 0, frame count (2 bytes) at 12, width at 16, height at 20, tag
    // count at 60.
    QTest::newRow("wrong magic") << patched(0, QByteArray("AIX\0", 4));
    QTest::newRow("no frames") << patched(12, QByteArray(2, '\0'));
    QTest::newRow("width zero") << patched(16, u32(0));
    // 0xFFFFFFFF is -1 if it is read as a signed width.
    QTest::newRow("width negative") << patched(16, u32(0xFFFFFFFF));
    QTest::newRow("width huge") << patched(16, u32(0x7FFFFFFF));
    QTest::newRow("height huge") << patched(20, u32(0x7FFFFFFF));
    QTest::newRow("no tags") << patched(60, u32(0));
    QTest::newRow("tag count negative") << patched(60, u32(0x80000000));
    QTest::newRow("tag count beyond the file") << patched(60, u32(100000));
    // The matrix entry: its offset lies 4 bytes in and its length 12 bytes in.
    const int s2sp = aixEntry(good, "S2SP");
    QTest::newRow("matrix offset beyond the file") << patched(s2sp + 4, u64(Q_UINT64_C(1) << 40));
    // An offset equal to the file size points just past the last byte.
    QTest::newRow("matrix offset at the very end") << patched(s2sp + 4, u64(quint64(good.size())));
    QTest::newRow("matrix offset zero") << patched(s2sp + 4, u64(0));
    QTest::newRow("matrix length too short") << patched(s2sp + 12, u64(40));
    QTest::newRow("matrix length 2^64-1") << patched(s2sp + 12, u64(~Q_UINT64_C(0)));
    const int frame = aixEntry(good, QByteArray("FR\0\1", 4));
    // An offset of 2^64 − 5 passes 2^64 once any length of 5 or more is added to it.
    QTest::newRow("frame offset beyond the file") << patched(frame + 4, u64(~Q_UINT64_C(0) - 4));
    // FR\0\7 names frame 7 of a container with two frames.
    QTest::newRow("frame index beyond the frames") << patched(frame, QByteArray("FR\0\7", 4));
    // The frame entry takes the matrix entry's 8-byte offset, so its block overlaps the matrix.
    QTest::newRow("frame points at the matrix") << patched(frame + 4, good.mid(s2sp + 4, 8));
    const int comment = aixEntry(good, QByteArray("CMT\0", 4));
    QTest::newRow("comment code differs") << patched(comment, QByteArray("CMT\1", 4));

    // Frames that all point at one block cannot claim more samples than the file holds.
    Aix shared;
    // 200 frames of 40 × 40 pixels, each with a block of its own before the patch below.
    shared.frames = 200;
    shared.width = 40;
    shared.height = 40;
    shared.weight = [](int, int) { return 1.0; };
    shared.sample = [](int, int) { return 1.0; };
    QByteArray sharedBytes = shared.bytes();
    const int first = aixEntry(sharedBytes, QByteArray("FR\0\0", 4));
    for (int f = 1; f < 200; ++f) {
        QByteArray code("FR");
        be16(code, quint16(f));
        const int entry = aixEntry(sharedBytes, code);
        // Copies frame 0's offset and length, 16 bytes from 4 bytes in, into every other frame's
        // entry, so 200 frames claim one block.
        sharedBytes.replace(entry + 4, 16, sharedBytes.mid(first + 4, 16));
    }
    QTest::newRow("frames share one block") << sharedBytes;
}

void TestBinaryReaders::aixHostile()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(writeFile(path("hostile.aix"), bytes));
    Image image;
    QCOMPARE(image.loadImage(path("hostile.aix")), int(Image::cLoadFailed));
    QCOMPARE(image.pixels().getSampleType(), 0);
    QCOMPARE(image.header().kind, ImageKind::None);
}

void TestBinaryReaders::aixTruncated()
{
    // Cut anywhere, the container is refused cleanly.
    const QByteArray good = Aix().bytes();
    // Every length up to 200 bytes, then every seventh, up to one byte short of the whole file.
    for (int size = 0; size < good.size(); size += (size < 200 ? 1 : 7)) {
        QVERIFY(writeFile(path("cut.aix"), good.left(size)));
        Image image;
        QVERIFY2(image.loadImage(path("cut.aix")) != Image::cLoadOk, qPrintable(QString::number(size)));
        QCOMPARE(image.pixels().getSampleType(), 0);
    }
}

// ---- Swatch exchange -------------------------------------------------------------------------

void TestBinaryReaders::aseGrid_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // The grid is the smallest near-square that holds every swatch: 10 swatches take 4 × 3 and 17
    // take 5 × 4.
    QTest::newRow("1") << 1 << 1 << 1;
    QTest::newRow("2") << 2 << 2 << 1;
    QTest::newRow("4") << 4 << 2 << 2;
    QTest::newRow("5") << 5 << 3 << 2;
    QTest::newRow("10") << 10 << 4 << 3;
    QTest::newRow("17") << 17 << 5 << 4;
}

void TestBinaryReaders::aseGrid()
{
    QFETCH(int, count);
    QFETCH(int, width);
    QFETCH(int, height);
    QVERIFY(writeFile(path("grid.ase"), aseFile(labSwatches(count))));
    Image image;
    QCOMPARE(image.loadImage(path("grid.ase")), int(Image::cLoadOk));
    QCOMPARE(image.header().kind, ImageKind::Lab);
    const RawImage& raw = image.pixels();
    QCOMPARE(raw.getSampleType(), 2);
    QCOMPARE(int(raw.getChannels()), 3);
    QCOMPARE(int(raw.getWidth()), width);
    QCOMPARE(int(raw.getHeight()), height);
    for (int k = 0; k < width * height; ++k) {
        // Cells after the last swatch repeat it: for 5 swatches in 3 × 2 the sixth cell shows
        // swatch 4.
        const int swatch = qMin(k, count - 1);
        // Swatch k has L = k / 100, expected as L × 0xFF00 rounded: swatch 4 gives 0.04 × 65280 =
        // 2611.2, so 2611. Channel 1 must hold 32768.
        const float L = float(swatch) / 100.0f;
        QCOMPARE(int(raw.getValue16(uint(k % width), uint(k / width), 0)), int(std::floor(double(L) * 0xFF00 + 0.5)));
        QCOMPARE(int(raw.getValue16(uint(k % width), uint(k / width), 1)), 32768);
    }
}

void TestBinaryReaders::aseEncoding_data()
{
    QTest::addColumn<float>("L");
    QTest::addColumn<float>("a");
    QTest::addColumn<float>("b");
    QTest::addColumn<int>("L16");
    QTest::addColumn<int>("a16");
    QTest::addColumn<int>("b16");
    // L* 100 is 0xFF00, as in every 16-bit Lab image of the program (the TIFF reader's too).
    QTest::newRow("white") << 1.0f << 0.0f << 0.0f << 0xFF00 << 32768 << 32768;
    // Half of 0xFF00 is 0x7F80.
    QTest::newRow("mid grey") << 0.5f << 0.0f << 0.0f << 0x7F80 << 32768 << 32768;
    QTest::newRow("L* 90") << 0.9f << 0.0f << 0.0f << 0xE580 << 32768 << 32768;
    // a at -128 gives 1 and b at 127 gives 65279, one step inside the 16-bit range at each end.
    QTest::newRow("a and b at their ends") << 0.0f << -128.0f << 127.0f << 0 << 1 << 65279;
    // Values beyond their ranges are capped: L 2.0 gives 65535 and a of 1000 gives 65535.
    QTest::newRow("beyond the ranges is limited") << 2.0f << 1000.0f << -1000.0f << 65535 << 65535 << 0;
    QTest::newRow("below zero") << -0.5f << 0.0f << 0.0f << 0 << 32768 << 32768;
    // NaN gives 0, plus infinity 65535 and minus infinity 0.
    QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN() << std::numeric_limits<float>::infinity()
                                  << -std::numeric_limits<float>::infinity() << 0 << 65535 << 0;
}

void TestBinaryReaders::aseEncoding()
{
    QFETCH(float, L);
    QFETCH(float, a);
    QFETCH(float, b);
    QFETCH(int, L16);
    QFETCH(int, a16);
    QFETCH(int, b16);
    QVERIFY(writeFile(path("enc.ase"), aseFile({aseBlock("LAB ", {L, a, b})})));
    Image image;
    QCOMPARE(image.loadImage(path("enc.ase")), int(Image::cLoadOk));
    QCOMPARE(int(image.pixels().getValue16(0, 0, 0)), L16);
    QCOMPARE(int(image.pixels().getValue16(0, 0, 1)), a16);
    QCOMPARE(int(image.pixels().getValue16(0, 0, 2)), b16);
}

void TestBinaryReaders::aseBlockReading()
{
    // The signature is XXXX instead of ASEF, and the header is still read; the last block is
    // written without its colour type.
    const QByteArray bytes = aseFile({aseBlock("CMYK", {0.1f, 0.2f, 0.3f, 0.4f}, QStringLiteral("Ink")),
                                      aseBlock("Gray", {0.5f}, QStringLiteral("")),
                                      aseBlock("RGB ", {1, 0, 0}, QStringLiteral("Red"), false)},
                                     "XXXX");
    QVERIFY(writeFile(path("blocks.ase"), bytes));
    CBinaryFileASE reader;
    QVERIFY(reader.open(path("blocks.ase").toUtf8().constData()));
    QVERIFY(reader.readHeader());
    QCOMPARE(reader._blockCount, 3);
    // readBlock allocates the name and the values with new[], and the caller frees them with
    // delete[]. A null pointer skips that output.
    char* name = nullptr;
    float* values = nullptr;
    int model = -1, count = 0;
    ushort type = 0;
    QVERIFY(reader.readBlock(&name, &model, &type, &values, &count));
    QCOMPARE(QByteArray(name), QByteArray("Ink"));
    QCOMPARE(model, int(CBinaryFileASE::cCMYK));
    QCOMPARE(count, 4);
    QCOMPARE(values[3], 0.4f);
    QCOMPARE(int(type), 2);
    delete[] name;
    delete[] values;
    name = nullptr;
    values = nullptr;
    QVERIFY(reader.readBlock(&name, &model, nullptr, nullptr, &count));
    QCOMPARE(QByteArray(name), QByteArray(""));
    QCOMPARE(model, int(CBinaryFileASE::cGray));
    QCOMPARE(count, 1);
    delete[] name;
    // The last block ends without its colour type: still read.
    QVERIFY(reader.readBlock(nullptr, &model, nullptr, nullptr, nullptr));
    QCOMPARE(model, int(CBinaryFileASE::cRGB));
    // After the last block, another read fails.
    QVERIFY(!reader.readBlock(nullptr, &model, nullptr, nullptr, nullptr));
}

void TestBinaryReaders::aseHostile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QVector<QByteArray> mixed = labSwatches(3);
    mixed.insert(1, aseBlock("CMYK", {0, 0, 0, 1}));
    QTest::newRow("a CMYK swatch among Lab") << aseFile(mixed);
    QTest::newRow("a grey swatch") << aseFile({aseBlock("Gray", {0.5f})});
    QTest::newRow("unknown colour model") << aseFile({aseBlock("HSV ", {0, 0, 0})});
    QTest::newRow("no blocks") << aseFile({});
    // The third argument overrides the block count in the header.
    QTest::newRow("negative block count") << aseFile(labSwatches(2), "ASEF", qint64(-5));
    QTest::newRow("more blocks than the file holds") << aseFile(labSwatches(2), "ASEF", 3);
    QTest::newRow("block count huge") << aseFile(labSwatches(2), "ASEF", 0x7FFFFFFF);
    QTest::newRow("short header") << QByteArray("ASEF\0\1", 6);
    QTest::newRow("empty file") << QByteArray();
    QByteArray cut = aseFile(labSwatches(2));
    // Cutting 6 bytes ends the file inside the last block's values.
    cut.chop(6);
    QTest::newRow("last block cut in its values") << cut;
    QByteArray longName = aseFile(labSwatches(1));
    // Bytes 18 and 19 are the first block's name length. 0xFFFF claims a name far longer than the
    // file.
    longName[12 + 6] = char(0xFF);
    longName[12 + 7] = char(0xFF);
    QTest::newRow("name longer than the file") << longName;
}

void TestBinaryReaders::aseHostile()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(writeFile(path("hostile.ase"), bytes));
    Image image;
    // Any status other than cLoadOk counts as refused.
    QCOMPARE(image.loadImage(path("hostile.ase")) == Image::cLoadOk, false);
    QCOMPARE(image.pixels().getSampleType(), 0);
    QCOMPARE(image.header().kind, ImageKind::None);
    QVERIFY2(!image.lastError().isEmpty(), "refused without a reason");
}

// ---- PDF separations ---------------------------------------------------------------------------

void TestBinaryReaders::pdfNames_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<QList<QByteArray>>("names");
    using Names = QList<QByteArray>;
    // Only lines that begin with %%SeparationName: or %%SeparationColor: name separations, in the
    // order given and with the case exact.
    QTest::newRow("none") << QByteArray("GPL Ghostscript\nPage 1\n") << Names();
    QTest::newRow("name lines") << QByteArray("Page 1\n%%SeparationName: Spot One\r\n%%SeparationName: Gold\n")
                                << Names({"Spot One", "Gold"});
    // In a colour line the name is quoted, and a doubled quote stands for one quote.
    QTest::newRow("colour lines")
        << QByteArray("%%SeparationColor: \"Spot One\" 100% ink = 0 32760 0 0 CMYK\n"
                      "%%SeparationColor: \"Pantone 8\"\" 100% ink = 0 9828 32760 0 CMYK\n")
        << Names({"Spot One", "Pantone 8\""});
    // The document's bytes as they are, also where they are not UTF-8.
    QTest::newRow("slash and Latin-1 bytes")
        << QByteArray("%%SeparationColor: \"PANTONE 123/C\" 100% ink = 0 1 0 0 CMYK\n%%SeparationName: Gr\xfcn\n")
        << Names({"PANTONE 123/C", "Gr\xfcn"});
    QTest::newRow("case matters") << QByteArray("%%separationname: Gold\n") << Names();
}

void TestBinaryReaders::pdfNames()
{
    QFETCH(QByteArray, log);
    QFETCH(QList<QByteArray>, names);
    QCOMPARE(CBinaryFilePDF::separationNames(log), names);
}

// Ghostscript's file names, as version 10 writes them for the separations named.
void TestBinaryReaders::pdfSeparationFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("process colour") << "p001(Cyan).tif" << QByteArray("Cyan");
    QTest::newRow("escaped slash") << "p001(PANTONE 123%2FC).tif" << QByteArray("PANTONE 123/C");
    QTest::newRow("escaped percent, colon, backslash")
        << "p001(Gold%25x(a)%3Ab%5Cc*d?e\"<|).tif" << QByteArray("Gold%x(a):b\\c*d?e\"<|");
    // %25 becomes %, and the 41 after it stays text: each escape is decoded once.
    QTest::newRow("escaped percent before hex digits") << "p001(Pct%2541).tif" << QByteArray("Pct%41");
    QTest::newRow("escaped UTF-8 bytes") << "p001(Gr%C3%BCn).tif" << QByteArray("Gr\xc3\xbcn");
    QTest::newRow("escaped Latin-1 byte") << "p001(Gr%FCn).tif" << QByteArray("Gr\xfcn");
    // No name for the composite page, for another page, for empty brackets or for other files.
    QTest::newRow("composite page") << "p001.tif" << QByteArray();
    QTest::newRow("another page") << "p002(Cyan).tif" << QByteArray();
    QTest::newRow("empty name") << "p001().tif" << QByteArray();
    QTest::newRow("log file") << "colorList.txt" << QByteArray();
}

void TestBinaryReaders::pdfSeparationFiles()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, name);
    QCOMPARE(CBinaryFilePDF::separationOfFile(file), name);
}

void TestBinaryReaders::pdfArguments()
{
    // A work folder with %d in its name and a document whose name begins with a dash.
    const QStringList args = CBinaryFilePDF::ghostscriptArguments(QStringLiteral("/tmp/w%d"), QStringLiteral("-x.pdf"));
    QCOMPARE(args.first(), QStringLiteral("-sDEVICE=tiffsep"));
    QVERIFY(args.contains(QStringLiteral("-dSAFER")));
    QVERIFY(args.contains(QStringLiteral("-r100x100")));
    // The %d of the work folder is doubled to %% so Ghostscript keeps it as text, while p%03d
    // numbers the pages p001.tif onward.
    QVERIFY(args.contains(QStringLiteral("-sOutputFile=/tmp/w%%d/p%03d.tif")));
    // The document comes last, after "-f", as an absolute path: never taken for an option.
    QCOMPARE(args.at(args.size() - 2), QStringLiteral("-f"));
    QCOMPARE(args.last(), QDir::current().absoluteFilePath(QStringLiteral("-x.pdf")));
}

void TestBinaryReaders::pdfSeparations_data()
{
    QTest::addColumn<bool>("spots");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("firstSpot");
    // The channels' names, which the readout shows: the separations in channel order.
    QTest::addColumn<QStringList>("channelNames");
    // Spot#20One is the PDF name of the spot colour Spot One.
    const QByteArray spotOne = "Spot#20One";
    const QStringList process{"Cyan", "Magenta", "Yellow", "Black"};
    const QStringList spotNames = process + QStringList{"Spot One", "Gold"};
    QTest::newRow("process colours only") << false << QStringLiteral("plain.pdf") << spotOne << process;
    QTest::newRow("two spot colours") << true << QStringLiteral("spots.pdf") << spotOne << spotNames;
    // A shell that ran this name would run touch x; the check at the end of pdfSeparations looks
    // for the file x.
    QTest::newRow("blanks and shell characters")
        << true << QStringLiteral("a b;$(touch x) 'q' \"%d\".pdf") << spotOne << spotNames;
    // A name like an option must be taken as a document.
    QTest::newRow("name like an option") << false << QStringLiteral("-dNOSAFER.pdf") << spotOne << process;
    // Ghostscript escapes these in the separation's file name.
    QTest::newRow("spot name with a slash") << true << QStringLiteral("slash.pdf") << QByteArray("PANTONE#20123#2FC")
                                            << process + QStringList{"PANTONE 123/C", "Gold"};
    // #25 gives %, and the 41 after it stays text, as in the file names.
    QTest::newRow("spot name with percent, colon and accent")
        << true << QStringLiteral("accent.pdf") << QByteArray("Gr#C3#BCn#2541#3Ax")
        << process + QStringList{QString::fromUtf8("Gr\xC3\xBCn%41:x"), "Gold"};
}

void TestBinaryReaders::pdfSeparations()
{
    if (CBinaryFilePDF::ghostscriptProgram().isEmpty())
        QSKIP("Ghostscript is not installed");
    QFETCH(bool, spots);
    QFETCH(QString, name);
    QFETCH(QByteArray, firstSpot);
    QFETCH(QStringList, channelNames);
    QVERIFY(writeFile(path(name), pdfDocument(spots, firstSpot)));
    CallbackRecorder recorder;
    Image image;
    image.loadHooks().progress = CallbackRecorder::progress;
    image.loadHooks().user = &recorder;
    QCOMPARE(image.loadImage(path(name)), int(Image::cLoadOk));
    QCOMPARE(image.header().kind, ImageKind::Separations);
    const RawImage& raw = image.pixels();
    // Sample type 1, read back through getValue8.
    QCOMPARE(raw.getSampleType(), 1);
    // At the -r100x100 resolution, 100 × 50 pixels is a page of 1 × 0.5 inches.
    QCOMPARE(int(raw.getWidth()), 100);
    QCOMPARE(int(raw.getHeight()), 50);
    QCOMPARE(int(raw.getChannels()), spots ? 6 : 4);
    QCOMPARE(image.header().channelNames, channelNames);
    // The last progress report is 1.0.
    QCOMPARE(recorder.fractions.last(), 1.0);
    // Cyan square in the bottom-left corner, black on the left half.
    QCOMPARE(int(raw.getValue8(2, 48, 0)), 255);
    QCOMPARE(int(raw.getValue8(2, 48, 3)), 0);
    QCOMPARE(int(raw.getValue8(20, 10, 0)), 0);
    QCOMPARE(int(raw.getValue8(20, 10, 3)), 255);
    QCOMPARE(int(raw.getValue8(60, 10, 3)), 0);
    if (spots) {
        // "Spot One" full, then "Gold" at half strength, in the order Ghostscript names them.
        QCOMPARE(int(raw.getValue8(60, 10, 4)), 255);
        QCOMPARE(int(raw.getValue8(60, 10, 5)), 0);
        QVERIFY(std::abs(int(raw.getValue8(90, 10, 5)) - 127) <= 1);
        QCOMPARE(int(raw.getValue8(90, 10, 4)), 0);
    }
    // The document named with $(touch x) must not have run touch.
    QVERIFY(!QFile::exists(path("x")));
    // Every work folder is removed.
    QCOMPARE(QDir(_temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestBinaryReaders::pdfFailures()
{
    // Not a PDF: Ghostscript refuses it, and its work folder goes as well.
    QVERIFY(writeFile(path("broken.pdf"), "%PDF-1.4\nthis is not a document\n"));
    Image image;
    const QString gsFailed =
        QStringLiteral("Ghostscript could not turn the document's first page into separations");
    // The Ghostscript cases run only where gs is installed; the missing file and the empty PATH
    // run everywhere.
    if (!CBinaryFilePDF::ghostscriptProgram().isEmpty()) {
        QCOMPARE(image.loadImage(path("broken.pdf")), int(Image::cLoadFailed));
        QCOMPARE(image.lastError(), gsFailed);
        QCOMPARE(image.pixels().getSampleType(), 0);
        QCOMPARE(QDir(_temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());

        // Cancelled while copying.
        QVERIFY(writeFile(path("cancel.pdf"), pdfDocument(false)));
        CallbackRecorder recorder;
        // Cancelled at the fourth ask, during the copy.
        recorder.cancelAfter = 3;
        image.loadHooks().cancel = CallbackRecorder::cancel;
        image.loadHooks().user = &recorder;
        QCOMPARE(image.loadImage(path("cancel.pdf")), int(Image::cLoadFailed));
        QCOMPARE(image.pixels().getSampleType(), 0);
        // Clears the hook so that later loads on image run to their end.
        image.loadHooks().cancel = nullptr;

        // A stand-in Ghostscript hands over the real separation files of the plain document
        // and reports one spot colour more: a reported separation without its file fails the
        // load, rather than giving fewer channels than the document has.
        const QString made = path("made");
        QVERIFY(QDir().mkpath(made));
        QProcess real;
        // The real Ghostscript runs once with the reader's own arguments and leaves the plain
        // document's separation files in made.
        real.start(CBinaryFilePDF::ghostscriptProgram(), CBinaryFilePDF::ghostscriptArguments(made, path("cancel.pdf")));
        QVERIFY2(real.waitForFinished(workdeadline::ms(60000)), "Ghostscript did not finish the plain document");
        QCOMPARE(real.exitCode(), 0);
        // The script answers the page-size run through pdfPageSizeAnswer, finds -sOutputFile among
        // its arguments and copies made's p001 files into that folder. With reportsMissing it also
        // logs one separation name more than there are files.
        const auto handOver = [&made](bool reportsMissing) {
            return pdfPageSizeAnswer() + "for a; do case \"$a\" in -sOutputFile=*) out=\"${a#-sOutputFile=}\";; esac; done\n"
                   "cp '" + QFile::encodeName(made) + "'/p001*.tif \"$(dirname \"$out\")\"/ || exit 1\n" +
                   (reportsMissing ? "echo '%%SeparationName: Missing'\n" : "");
        };
        StandInProgram gs(path("fakebin"), "gs", handOver(false));
        QVERIFY(gs.ok());
        for (const bool reportsMissing : {false, true}) {
            QVERIFY(gs.write(handOver(reportsMissing)));
            Image loaded;
            // The copied files alone load with four channels. With the extra name the load fails
            // with gsFailed and keeps no channel.
            QCOMPARE(loaded.loadImage(path("cancel.pdf")), int(reportsMissing ? Image::cLoadFailed : Image::cLoadOk));
            QCOMPARE(int(loaded.pixels().getChannels()), reportsMissing ? 0 : 4);
            QCOMPARE(loaded.lastError(), reportsMissing ? gsFailed : QString());
        }
        // A Ghostscript cancelled while it runs is killed with its scratch files in TMPDIR: they
        // go with the work folder.
        QVERIFY(gs.write(": > \"${TMPDIR:-/tmp}/gs_scratch\"\nexec sleep 60\n"));
        Image killed;
        CallbackRecorder stopper;
        stopper.cancelAfter = 25;
        killed.loadHooks().cancel = CallbackRecorder::cancel;
        killed.loadHooks().user = &stopper;
        QCOMPARE(killed.loadImage(path("cancel.pdf")), int(Image::cLoadFailed));
        QCOMPARE(QDir(_temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }
    // A missing document, and no Ghostscript on the PATH.
    QCOMPARE(image.loadImage(path("missing.pdf")), int(Image::cLoadFailed));
    QCOMPARE(image.lastError(), QStringLiteral("the file cannot be opened for reading"));
    // PATH then holds only _dir, where there is no gs; the guard restores it however the test
    // ends.
    const QByteArray pathVariable = qgetenv("PATH");
    const auto restorePath = qScopeGuard([&pathVariable] { qputenv("PATH", pathVariable); });
    qputenv("PATH", QFile::encodeName(_dir.path()));
    QVERIFY(writeFile(path("plain2.pdf"), pdfDocument(false)));
    QCOMPARE(image.loadImage(path("plain2.pdf")), int(Image::cLoadFailed));
    QCOMPARE(image.lastError(),
             QStringLiteral("PDF files are opened through Ghostscript, and no Ghostscript program (gs) "
                            "was found on the PATH"));
}

void TestBinaryReaders::pdfBounds_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("cpuSeconds");
    QTest::addColumn<QString>("reason");
    const QString notPdf = QStringLiteral("the file is not a PDF document: it does not begin with \"%PDF-\"");
    // The default limit on processor seconds.
    const int standard = CBinaryFilePDF::cMaxCpuSeconds;
    // Ghostscript would run these as PostScript programs: without end, or taking gigabytes.
    QTest::newRow("PostScript named .pdf") << QByteArray("%!PS\n{} loop\n") << standard << notPdf;
    QTest::newRow("PostScript allocating")
        << QByteArray("%!PS\n/a [ 0 1 100000000 { } for ] def\n") << standard << notPdf;
    QTest::newRow("PostScript before a PDF header")
        << QByteArray("%!PS-Adobe-3.0\n%PDF-1.4\n{} loop\n") << standard << notPdf;
    // A leading newline is enough to refuse: %PDF- must be the file's first five bytes.
    QTest::newRow("header on the second line") << "\n" + pdfDocument(false) << standard << notPdf;
    QTest::newRow("empty file") << QByteArray() << standard << notPdf;
    QTest::newRow("header cut short") << QByteArray("%PDF") << standard << notPdf;
    // A real PDF whose page would take days: the processor-time limit ends it.
    QTest::newRow("page without end")
        << pdfFanOut(9) << 1
        << QStringLiteral("Ghostscript was stopped: the document's first page needs more than 1 seconds of processing");
}

void TestBinaryReaders::pdfBounds()
{
    if (CBinaryFilePDF::ghostscriptProgram().isEmpty())
        QSKIP("Ghostscript is not installed");
    QFETCH(QByteArray, content);
    QFETCH(int, cpuSeconds);
    QFETCH(QString, reason);
    // The limits are static and shared with later tests, so the guard restores the defaults
    // however the test ends.
    const auto restore = qScopeGuard([] {
        CBinaryFilePDF::setLimits(CBinaryFilePDF::cMaxMemoryBytes, CBinaryFilePDF::cMaxCpuSeconds);
    });
    CBinaryFilePDF::setLimits(CBinaryFilePDF::cMaxMemoryBytes, cpuSeconds);
    QVERIFY(writeFile(path("bounded.pdf"), content));
    Image image;
    QCOMPARE(image.loadImage(path("bounded.pdf")), int(Image::cLoadFailed));
    QCOMPARE(image.lastError(), reason);
    QCOMPARE(image.pixels().getSampleType(), 0);
    // Even a run that was stopped leaves no work folder.
    QCOMPARE(QDir(_temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// The limits reach the child, and Ghostscript's report of memory refused to it is named.
void TestBinaryReaders::pdfChildLimits()
{
    const auto restore = qScopeGuard([] {
        CBinaryFilePDF::setLimits(CBinaryFilePDF::cMaxMemoryBytes, CBinaryFilePDF::cMaxCpuSeconds);
    });
    const QString limits = path("limits.txt");
    // Both runs, the one that sizes the page and the one that draws it, are limited alike.
    const QByteArray written = "'" + QFile::encodeName(limits) + "'";
    // On each run, the script appends the limits ulimit reports for memory, processor time, core
    // files and file size to limits.txt. It also appends the first five bytes of the document
    // handed to it, then reports a VMerror, which the reader names as memory.
    StandInProgram gs(path("fakebin"), "gs",
                      "{ ulimit -v; ulimit -t; ulimit -c; ulimit -f; } >> " + written + "\n"
                      "for a; do doc=\"$a\"; case \"$a\" in -sTarvikDocument=*) sized=\"${a#*=}\";; esac; done\n"
                      "if [ -n \"$sized\" ]; then head -c 5 \"$sized\" >> " + written + "; fi\n" +
                      pdfPageSizeAnswer() +
                      "head -c 5 \"$doc\" >> " + written + "\n"
                      "echo 'Error: /VMerror in --runpdf--'\n");
    QVERIFY(gs.ok());
    QVERIFY(writeFile(path("limited.pdf"), pdfDocument(false)));
    const QString memoryReason =
        QStringLiteral("Ghostscript was stopped: the document's first page needs more than %1 MB of memory");
    // The default memory limit and 300 MiB, each with 7 seconds of processor time.
    for (const int mebibytes : {int(CBinaryFilePDF::cMaxMemoryBytes >> 20), 300}) {
        CBinaryFilePDF::setLimits(quint64(mebibytes) << 20, 7);
        QFile::remove(limits);
        Image image;
        QCOMPARE(image.loadImage(path("limited.pdf")), int(Image::cLoadFailed));
        QCOMPARE(image.lastError(), memoryReason.arg(mebibytes));
        QFile written(limits);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // ulimit gives KiB, seconds and 512-byte blocks (files may pass the page's bytes by one
        // MiB of headers); the document handed over is the one checked.
        const QByteArray run = QByteArray::number(mebibytes * 1024) + "\n7\n0\n" +
                               QByteArray::number((mebibytes + 1) * 2048) + "\n%PDF-";
        // Both runs wrote the same limits and five bytes each.
        QCOMPARE(written.readAll(), run + run);
    }
}

void TestBinaryReaders::pdfPageBound_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("limitMB");
    QTest::addColumn<QString>("reason"); // empty: the page loads
    const int standard = int(CBinaryFilePDF::cMaxMemoryBytes >> 20);
    const QString tooLarge = QString::fromUtf8("the document's first page is too large: %1 × %2 pixels in 4 "
                                               "separations take more than %3 MB of memory");
    // What a 457-byte document of one page of 200 × 200 inches, filled with one colour, gives.
    QTest::newRow("a page of 20000 × 20000 pixels") << 20000 << 20000 << standard
                                                    << tooLarge.arg(20000).arg(20000).arg(standard);
    // At one byte a sample, 8000 × 8000 × 4 is 256,000,000 bytes, about 244 MiB, over 200.
    QTest::newRow("a page over a lowered limit") << 8000 << 8000 << 200 << tooLarge.arg(8000).arg(8000).arg(200);
    QTest::newRow("a page within the limit") << 100 << 50 << standard << QString();
}

// A page whose separations would take more memory than Ghostscript may take is refused with
// that reason before any row of them is read: the large pages' files claim their size with a
// strip that cannot be read, which would fail the load with another reason.
void TestBinaryReaders::pdfPageBound()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, limitMB);
    QFETCH(QString, reason);
    const auto restore = qScopeGuard([] {
        CBinaryFilePDF::setLimits(CBinaryFilePDF::cMaxMemoryBytes, CBinaryFilePDF::cMaxCpuSeconds);
    });
    CBinaryFilePDF::setLimits(quint64(limitMB) << 20, CBinaryFilePDF::cMaxCpuSeconds);
    const bool loads = reason.isEmpty();
    const QString made = path(QStringLiteral("page-%1x%2").arg(width).arg(height));
    QVERIFY(QDir().mkpath(made));
    // The four separations hold 0, 40, 80 and 120 in turn.
    int ink = 0;
    for (const char* colour : {"Cyan", "Magenta", "Yellow", "Black"}) {
        // A real page's separations hold 0, 40, 80 and 120 everywhere.
        const QByteArray rows = loads ? QByteArray(width * height, char(ink)) : QByteArray();
        ink += 40;
        QVERIFY(writeFile(made + QStringLiteral("/p001(%1).tif").arg(QLatin1String(colour)),
                          separationTiff(quint32(width), quint32(height), rows)));
    }
    // Ghostscript says the page is small, and draws it large: the drawn page is held to the
    // bound as well, as a page whose spot colours bring it over the bound would be.
    StandInProgram gs(path("fakebin"), "gs",
                      pdfPageSizeAnswer() +
                      "for a; do case \"$a\" in -sOutputFile=*) out=\"${a#-sOutputFile=}\";; esac; done\n"
                      "cp '" + QFile::encodeName(made) + "'/p001*.tif \"$(dirname \"$out\")\"/ || exit 1\n");
    QVERIFY(gs.ok());
    QVERIFY(writeFile(path("page.pdf"), pdfDocument(false)));
    Image image;
    // The script reports a small page, and the refusal must still come from the size of the files
    // it hands over.
    QCOMPARE(image.loadImage(path("page.pdf")), int(loads ? Image::cLoadOk : Image::cLoadFailed));
    QCOMPARE(image.lastError(), reason);
    QCOMPARE(QDir(_temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    if (!loads) {
        QCOMPARE(image.pixels().getSampleType(), 0);
        return;
    }
    const RawImage& raw = image.pixels();
    QCOMPARE(int(raw.getWidth()), width);
    QCOMPARE(int(raw.getHeight()), height);
    QCOMPARE(int(raw.getChannels()), 4);
    // Files holding 0, 40, 80 and 120 read back as 255, 215, 175 and 135: the reader stores 255
    // minus the file's value.
    for (const QPoint& at : {QPoint(0, 0), QPoint(width - 1, height - 1), QPoint(37, 21)})
        for (int c = 0; c < 4; ++c)
            QCOMPARE(int(raw.getValue8(at.x(), at.y(), c)), 255 - 40 * c);
}

void TestBinaryReaders::readerFailuresSayWhy_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    QVector<QByteArray> mixed = labSwatches(2);
    mixed.insert(1, aseBlock("CMYK", {0, 0, 0, 1}));
    QTest::newRow("swatch of CMYK colours")
        << "mixed.ase" << aseFile(mixed) << "only swatch files of Lab colours can be shown";
    QTest::newRow("swatch without colours")
        << "none.ase" << aseFile({}) << "the swatch file holds no colours";
    QTest::newRow("swatch count beyond the file")
        << "huge.ase" << aseFile(labSwatches(2), "ASEF", 0x7FFFFFFF) << "the file ends before its colours";
    QTest::newRow("swatch header cut short")
        << "short.ase" << QByteArray("ASEF\0\1", 6) << "not a readable swatch file";
    Envi envi;
    envi.width = 2;
    envi.height = 2;
    QTest::newRow("hyperspectral header without its data")
        << "alone.hdr" << envi.header()
        << "the hyperspectral data file beside the header is "
           "missing or does not match it";
    // The data file is there and holds what the header says: the data type alone is refused.
    Envi signedWords = envi;
    signedWords.dataType = 2;
    // Written now, in _dir, so the row's header finds its data file beside it once the test writes
    // signed.hdr.
    QVERIFY(writeFile(path("signed.raw"), signedWords.data()));
    QTest::newRow("hyperspectral data of signed 16-bit samples")
        << "signed.hdr" << signedWords.header()
        << "the hyperspectral header gives data type 2: only 8-bit or 16-bit unsigned or 32-bit float "
           "samples can be read";
    QTest::newRow("hyperspectral header of binary bytes")
        << "binary.hdr" << QByteArray(300, '\xff') << "not a readable hyperspectral header";
    QTest::newRow("tagged spectral file of text")
        << "text.aix" << QByteArray("no spectral image here\n") << "not a readable tagged spectral file";
}

void TestBinaryReaders::readerFailuresSayWhy()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    // Each row's file gets its own name so its reader is chosen by suffix.
    QVERIFY(writeFile(path(name), bytes));
    Image image;
    QCOMPARE(image.loadImage(path(name)), int(Image::cLoadFailed));
    QCOMPARE(image.lastError(), reason);
}

// ---- Sizes beyond the buffers ------------------------------------------------------------

void TestBinaryReaders::sizesBeyondTheBuffersFailCleanly_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    // 31 resampled 16-bit bands of 6000 x 6000 pixels pass the 4 GiB image limit but not a Qt
    // container; the data file is sparse.
    QTest::newRow("hyperspectral 6000 x 6000, sparse data") << int(Oversized::EnviSparse) << "sparse.hdr";
    // One line of 65536 float bands of 8200 pixels is more than 2 GiB.
    QTest::newRow("hyperspectral line of 2 GiB") << int(Oversized::EnviLongLine) << "longline.hdr";
    // Two frames of 30000 × 20000 are 600 million samples each, 2.4 GB as floats.
    QTest::newRow("tagged spectral frame of 600 million floats")
        << int(Oversized::AixFrameBeyondContainer) << "frame.aix";
    // 40 frames of 30 million pixels: each frame fits, together they take 4.8 GB.
    QTest::newRow("tagged spectral frames of 4.8 GB together") << int(Oversized::AixFramesBeyondImage) << "frames.aix";
}

void TestBinaryReaders::sizesBeyondTheBuffersFailCleanly()
{
    QFETCH(int, kind);
    QFETCH(QString, name);
    const QString file = path(name);
    switch (Oversized(kind)) {
    // 6000 × 6000 pixels of 31 resampled 16-bit bands come to 2,232,000,000 bytes, over 2^31 − 1
    // and under 4 GiB. The data file claims 144,000,000 bytes of floats.
    case Oversized::EnviSparse: {
        const QByteArray header = "ENVI\nsamples = 6000\nlines = 6000\nbands = 1\ndata type = 4\n"
                                  "interleave = bsq\nwavelength = {\n 550.0}\n";
        QVERIFY(writeFile(file, header));
        // An empty data file first, then lengthened without being written.
        QVERIFY(writeFile(enviDataPathFor(file), QByteArray()));
        QVERIFY(extendSparse(enviDataPathFor(file), qint64(6000) * 6000 * 4));
        break;
    }
    case Oversized::EnviLongLine: {
        Envi envi;
        envi.width = 8200;
        envi.height = 1;
        envi.dataType = 4;
        for (int b = 0; b < 65536; ++b)
            envi.wavelengths.append(400.0 + b * 0.01);
        QVERIFY(writeFile(file, envi.header()));
        QVERIFY(writeFile(enviDataPathFor(file), QByteArray()));
        // 65536 × 8200 × 4 is 2,149,580,800 bytes, just over 2^31.
        QVERIFY(extendSparse(enviDataPathFor(file), qint64(65536) * 8200 * 4));
        break;
    }
    case Oversized::AixFrameBeyondContainer:
        QVERIFY(writeOversizedAix(file, 2, 30000, 20000));
        break;
    case Oversized::AixFramesBeyondImage:
        QVERIFY(writeOversizedAix(file, 40, 6000, 5000));
        break;
    }

    // The growth of the process's peak during the load must stay under 256 MiB, so the claimed
    // gigabytes must not be allocated before the size is refused.
    const qint64 peakBefore = peakResidentBytes();
    Image image;
    QCOMPARE(image.loadImage(file), int(Image::cLoadFailed));
    QCOMPARE(image.pixels().getSampleType(), 0);
    QVERIFY2(!image.lastError().isEmpty(), "a refused size is told to the user");
    const qint64 grown = peakResidentBytes() - peakBefore;
    QVERIFY2(grown < 256 * 1024 * 1024, qPrintable(QStringLiteral("the load took %1 MB").arg(grown >> 20)));
}

QTEST_GUILESS_MAIN(TestBinaryReaders)
#include "tst_binaryreaders.moc"
