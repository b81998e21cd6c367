#include "colour/maths/files/ProfileLimit.h"
#include "image/core/ContainerLimits.h"
#include "image/core/Image.h"
#include "image/core/LoadReasons.h"
#include "image/core/RawImage.h"
#include "image/tiff/TiffReader.h"
#include "ChildLoad.h"
#include "TestDng.h"
#include "TiffDirectories.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <vector>

// A TIFF tag may claim any size: libtiff reads the whole value of nearly every tag of the first
// directory as it opens a file. A file whose tag claims a gigabyte (sparse: a few KB on the disk)
// is refused, where the pixels or their colours depend on the tag, or opens without it, where it
// is metadata alone, before memory is taken for it. One whose tag the pixels are read by runs past
// its end is cut short; metadata that runs past the end is left out.

namespace {

constexpr quint64 kGiB = quint64(1) << 30;
constexpr quint32 kSide = 8;

enum Layout { Classic, Big, InExif };
enum Stored { Whole, Sparse, Cut };

// The pixels of every fixture: 8 × 8 RGB, 8 bits.
QByteArray fixturePixels()
{
    QByteArray pixels(int(kSide * kSide * 3), '\0');
    for (int i = 0; i < pixels.size(); ++i)
        pixels[i] = char(i * 7 + 3);
    return pixels;
}

// The start of a little-endian TIFF (or BigTIFF) of the fixture's pixels whose first directory
// (or, InExif, its Exif directory) holds `tag` of `type`, claiming `claim` bytes that lie at the
// end of what is returned: the caller writes them, or a hole for them, or leaves them out.
QByteArray tiffClaiming(quint16 tag, quint16 type, quint64 claim, Layout layout)
{
    struct Entry
    {
        quint16 tag, type;
        quint64 count, value;
        bool inEntry;
    };
    const bool big = layout == Big;
    const int countBytes = big ? 8 : 2, entryBytes = big ? 20 : 12, fieldBytes = big ? 8 : 4;
    const quint64 headBytes = big ? 16 : 8;
    const quint16 typeBytes = type == 3 ? 2 : type == 4 ? 4 : type == 5 ? 8 : 1;
    std::vector<Entry> entries = {
        {256, 3, 1, kSide, true}, {257, 3, 1, kSide, true}, {258, 3, 3, 0, big},  {259, 3, 1, 1, true},
        {262, 3, 1, 2, true},     {273, 4, 1, 0, true},     {277, 3, 1, 3, true}, {278, 3, 1, kSide, true},
        {279, 4, 1, kSide * kSide * 3, true},
    };
    // The tag takes the place of the fixture's own entry of it: libtiff reads the first of two.
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const Entry& e) { return layout != InExif && e.tag == tag; }),
                  entries.end());
    if (layout == InExif)
        entries.push_back({34665, 4, 1, 0, true});
    else
        entries.push_back({tag, type, claim / typeBytes, 0, false});
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
    const quint64 ifdBytes = quint64(countBytes + entryBytes * int(entries.size()) + fieldBytes);
    // After the directory: the bits per sample (classic), the pixels, the Exif directory (one
    // entry of ExposureTime and the tag), its rational, then the claimed value.
    const quint64 bitsAt = headBytes + ifdBytes;
    const quint64 pixelsAt = bitsAt + 6;
    const quint64 exifAt = pixelsAt + kSide * kSide * 3;
    const quint64 exifBytes = layout == InExif ? 2 + 2 * 12 + 4 : 0;
    const quint64 rationalAt = exifAt + exifBytes;
    const quint64 valueAt = rationalAt + (layout == InExif ? 8 : 0);

    QByteArray bytes(int(valueAt), '\0');
    uchar* b = reinterpret_cast<uchar*>(bytes.data());
    auto number = [&](quint64 at, quint64 value, int size) {
        for (int i = 0; i < size; ++i)
            b[at + quint64(i)] = uchar(value >> (8 * i));
    };
    b[0] = b[1] = 'I';
    number(2, big ? 43 : 42, 2);
    if (big) {
        number(4, 8, 2);
        number(8, headBytes, 8);
    } else {
        number(4, headBytes, 4);
    }
    number(headBytes, entries.size(), countBytes);
    quint64 at = headBytes + quint64(countBytes);
    for (const Entry& e : entries) {
        number(at, e.tag, 2);
        number(at + 2, e.type, 2);
        number(at + 4, e.count, fieldBytes);
        const quint64 field = at + 4 + quint64(fieldBytes);
        if (e.tag == 258 && big) {
            for (int s = 0; s < 3; ++s)
                number(field + 2 * quint64(s), 8, 2);
        } else {
            const quint64 value = e.tag == 258 ? bitsAt : e.tag == 273 ? pixelsAt : e.tag == 34665 ? exifAt
                                  : e.inEntry                         ? e.value
                                                                      : valueAt;
            number(field, value, e.type == 3 ? 2 : fieldBytes);
        }
        at += quint64(entryBytes);
    }
    for (int s = 0; s < 3; ++s)
        number(bitsAt + 2 * quint64(s), 8, 2);
    bytes.replace(int(pixelsAt), int(kSide * kSide * 3), fixturePixels());
    if (layout == InExif) {
        number(exifAt, 2, 2);
        number(exifAt + 2, 33434, 2); // ExposureTime, 1/250
        number(exifAt + 4, 5, 2);
        number(exifAt + 6, 1, 4);
        number(exifAt + 10, rationalAt, 4);
        number(exifAt + 14, tag, 2);
        number(exifAt + 16, type, 2);
        number(exifAt + 18, claim / typeBytes, 4);
        number(exifAt + 22, valueAt, 4);
        number(rationalAt, 1, 4);
        number(rationalAt + 4, 250, 4);
    }
    return bytes;
}

// The file of tiffClaiming(): the claimed value written whole (as `fill` bytes, an ASCII text
// ending in its zero), a hole of its size, or left out.
bool writeClaimingTiff(const QString& path, quint16 tag, quint16 type, quint64 claim, Layout layout, Stored stored,
                       char fill)
{
    QByteArray bytes = tiffClaiming(tag, type, claim, layout);
    const quint64 valueAt = quint64(bytes.size());
    if (stored == Whole) {
        bytes += QByteArray(int(claim), fill);
        if (type == 2)
            bytes[bytes.size() - 1] = '\0';
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    return stored != Sparse || file.resize(qint64(valueAt + claim));
}

// A small DNG (written by libtiff) whose first directory's UniqueCameraModel entry became an ICC
// profile of `claim` bytes at the file's end, a hole of that size.
bool writeDngClaimingProfile(const QString& path, quint64 claim)
{
    if (!writeTestDng(path, 64, 64))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    const quint64 end = quint64(bytes.size());
    const uchar* b = reinterpret_cast<const uchar*>(bytes.constData());
    const quint32 ifd = qFromLittleEndian<quint32>(b + 4);
    const quint16 count = qFromLittleEndian<quint16>(b + ifd);
    bool patched = false;
    for (quint32 i = 0; i < count; ++i) {
        char* e = bytes.data() + ifd + 2 + 12 * i;
        if (qFromLittleEndian<quint16>(e) != TIFFTAG_UNIQUECAMERAMODEL)
            continue;
        qToLittleEndian<quint16>(TIFFTAG_ICCPROFILE, e);
        qToLittleEndian<quint16>(TIFF_UNDEFINED, e + 2);
        qToLittleEndian<quint32>(quint32(claim), e + 4);
        qToLittleEndian<quint32>(quint32(end), e + 8);
        patched = true;
    }
    return patched && file.seek(0) && file.write(bytes) == bytes.size() && file.resize(qint64(end + claim));
}

// A tag beside those of the fixture's picture: its value lies at `at` in the region that follows
// the pixels, or in its entry where it fits there (`at` is then the value).
struct Extra
{
    quint16 tag, type;
    quint64 count, at;
};

// A little-endian TIFF of the fixture's pixels whose first directory also holds `extras`,
// followed by `region`.
QByteArray tiffWith(const std::vector<Extra>& extras, const QByteArray& region)
{
    std::vector<Extra> entries = {{256, 3, 1, kSide}, {257, 3, 1, kSide}, {258, 3, 3, 0}, {259, 3, 1, 1},
                                  {262, 3, 1, 2},     {273, 4, 1, 0},     {277, 3, 1, 3}, {278, 3, 1, kSide},
                                  {279, 4, 1, kSide * kSide * 3}};
    entries.insert(entries.end(), extras.begin(), extras.end());
    std::stable_sort(entries.begin(), entries.end(), [](const Extra& a, const Extra& b) { return a.tag < b.tag; });
    const quint64 bitsAt = 8 + 2 + 12 * quint64(entries.size()) + 4;
    const quint64 pixelsAt = bitsAt + 6, regionAt = pixelsAt + kSide * kSide * 3;
    QByteArray bytes(int(regionAt), '\0');
    uchar* b = reinterpret_cast<uchar*>(bytes.data());
    auto number = [&](quint64 at, quint64 value, int size) {
        for (int i = 0; i < size; ++i)
            b[at + quint64(i)] = uchar(value >> (8 * i));
    };
    b[0] = b[1] = 'I';
    number(2, 42, 2);
    number(4, 8, 4);
    number(8, entries.size(), 2);
    quint64 at = 10;
    for (const Extra& e : entries) {
        const quint64 size = e.type == 3 ? 2 : e.type == 4 ? 4 : e.type == 5 ? 8 : 1;
        const bool inEntry = e.count * size <= 4;
        const quint64 value = e.tag == 258 && e.count == 3 ? bitsAt
                              : e.tag == 273               ? pixelsAt
                              : inEntry                    ? e.at
                                                           : regionAt + e.at;
        number(at, e.tag, 2);
        number(at + 2, e.type, 2);
        number(at + 4, e.count, 4);
        number(at + 8, value, inEntry && size == 2 ? 2 : 4);
        at += 12;
    }
    for (int s = 0; s < 3; ++s)
        number(bitsAt + 2 * quint64(s), 8, 2);
    bytes.replace(int(pixelsAt), int(kSide * kSide * 3), fixturePixels());
    return bytes + region;
}

// `count` tags from `first` on, each of `bytes` of `type`, the k-th at k × `step` in the region.
std::vector<Extra> manyTags(int count, quint16 first, quint16 type, quint64 bytes, quint64 step = 0)
{
    std::vector<Extra> tags;
    for (int k = 0; k < count; ++k)
        tags.push_back({quint16(first + k), type, bytes - quint64(k) * step, quint64(k) * step});
    return tags;
}

// What a child that read the file reports, in its whole load and through the reader's header,
// beside what its load cost.
struct ChildReport : ChildLoad::Run
{
    bool loaded = false;
    QString reason;
    bool headerRead = false;
    QString headerReason;
    int iccBytes = -1;
    int iptcBytes = -1;
    int makeLength = -1;
    int exposureDenominator = -1;
    bool pixelsIntact = false;
};

// Loads the file in a child process, as the image tab loads it, then reads its header as the
// hot folder's rows do. The child may take 512 MB of address space beyond what it holds when
// it starts, so that a fault costs the test its row and the machine nothing.
ChildReport readInChild(const QString& path)
{
    ChildReport report;
    const QByteArray said = ChildLoad::runInChild(
        report,
        [&] {
            Image image;
            const bool loaded = image.loadImage(path) == Image::cLoadOk;
            const ImageHeader header = image.header();
            const RawImage& pixels = image.pixels();
            bool intact = loaded && pixels.getWidth() == kSide && pixels.getHeight() == kSide &&
                          pixels.getChannels() == 3 && pixels.getBitsPerSample() == 8;
            const QByteArray want = fixturePixels();
            for (quint32 y = 0; intact && y < kSide; ++y)
                intact = std::memcmp(pixels.getRow8(y), want.constData() + y * kSide * 3, kSide * 3) == 0;
            TiffReader reader;
            ImageHeader read;
            const bool headerRead = reader.header(path, read);
            return QByteArray::number(int(loaded)) + '\n' + QByteArray::number(int(headerRead)) + '\n' +
                   QByteArray::number(header.iccProfile.size()) + '\n' + QByteArray::number(header.iptc.size()) +
                   '\n' + QByteArray::number(header.make.size()) + '\n' +
                   QByteArray::number(header.exif.exposureTime.denominator) + '\n' +
                   QByteArray::number(int(intact)) + '\n' + image.lastError().toUtf8() + '\n' +
                   reader.why().toUtf8();
        },
        quint64(512) << 20);
    const QList<QByteArray> lines = said.split('\n');
    if (lines.size() >= 9) {
        report.loaded = lines.at(0) == "1";
        report.headerRead = lines.at(1) == "1";
        report.iccBytes = lines.at(2).toInt();
        report.iptcBytes = lines.at(3).toInt();
        report.makeLength = lines.at(4).toInt();
        report.exposureDenominator = lines.at(5).toInt();
        report.pixelsIntact = lines.at(6) == "1";
        report.reason = QString::fromUtf8(lines.at(7));
        report.headerReason = QString::fromUtf8(lines.at(8));
    }
    return report;
}

QString describe(const ChildReport& r)
{
    return ChildLoad::describe(r) +
           QStringLiteral(", loaded: %1 (\"%2\"), header: %3 (\"%4\"), profile %5 bytes, IPTC %6 bytes, "
                          "make of %7 characters, exposure 1/%8, pixels intact: %9")
               .arg(r.loaded)
               .arg(r.reason)
               .arg(r.headerRead)
               .arg(r.headerReason)
               .arg(r.iccBytes)
               .arg(r.iptcBytes)
               .arg(r.makeLength)
               .arg(r.exposureDenominator)
               .arg(r.pixelsIntact);
}

} // namespace

class TestTiffTags : public QObject
{
    Q_OBJECT
private slots:
    void init() { QVERIFY(m_dir.isValid()); }

    // One row a tag: what the file claims and how it is stored, and the refusal expected (empty
    // where the file opens). A file that opens keeps its pixels and its Exif, and the tag's value
    // where it is within bounds (`kept`: the profile, the IPTC block, the make).
    void claimingTags_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<int>("type");
        QTest::addColumn<quint64>("claim");
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<bool>("kept");

        const QString profileRefused =
            QStringLiteral("the TIFF file's ICC profile (tag 34675) holds 1024 MB, more than the program reads (64 MB)");
        QTest::newRow("ICC profile of 1 GiB") << 34675 << 7 << kGiB << int(Classic) << int(Sparse) << profileRefused << false;
        QTest::newRow("ICC profile of 1 GiB, BigTIFF") << 34675 << 7 << kGiB << int(Big) << int(Sparse) << profileRefused << false;
        QTest::newRow("ICC profile of 64 MB and a byte")
            << 34675 << 7 << quint64(cMaxProfileBytes + 1) << int(Classic) << int(Sparse)
            << QStringLiteral("the TIFF file's ICC profile (tag 34675) holds 65 MB, more than the program reads (64 MB)")
            << false;
        QTest::newRow("ICC profile of 1 KB") << 34675 << 7 << quint64(1024) << int(Classic) << int(Whole) << QString() << true;
        QTest::newRow("bits per sample of 1 GiB")
            << 258 << 3 << kGiB << int(Classic) << int(Sparse)
            << QStringLiteral("the TIFF tag 258 holds 1024 MB, more than the program reads for it (16 MB)") << false;

        QTest::newRow("XMP of 1 GiB") << 700 << 1 << kGiB << int(Classic) << int(Sparse) << QString() << false;
        QTest::newRow("XMP of 1 GiB, BigTIFF") << 700 << 1 << kGiB << int(Big) << int(Sparse) << QString() << false;
        QTest::newRow("IPTC of 1 GiB") << 33723 << 7 << kGiB << int(Classic) << int(Sparse) << QString() << false;
        QTest::newRow("IPTC of 16 MB and a byte")
            << 33723 << 7 << cMaxMetadataBlockBytes + 1 << int(Classic) << int(Sparse) << QString() << false;
        QTest::newRow("IPTC of 1 KB") << 33723 << 7 << quint64(1024) << int(Classic) << int(Whole) << QString() << true;
        QTest::newRow("Photoshop resources of 1 GiB") << 34377 << 7 << kGiB << int(Classic) << int(Sparse) << QString() << false;
        QTest::newRow("ImageDescription of 1 GiB") << 270 << 2 << kGiB << int(Classic) << int(Sparse) << QString() << false;
        QTest::newRow("ImageDescription of 1 GiB, BigTIFF") << 270 << 2 << kGiB << int(Big) << int(Sparse) << QString() << false;
        QTest::newRow("Make of 1 MB") << 271 << 2 << cMaxMetadataTextBytes << int(Classic) << int(Whole) << QString() << true;
        QTest::newRow("Make of 1 MB and a byte")
            << 271 << 2 << cMaxMetadataTextBytes + 1 << int(Classic) << int(Whole) << QString() << false;
        QTest::newRow("MakerNote of 1 GiB in the first directory")
            << 37500 << 7 << kGiB << int(Classic) << int(Sparse) << QString() << false;
        QTest::newRow("MakerNote of 1 GiB in the Exif directory")
            << 37500 << 7 << kGiB << int(InExif) << int(Sparse) << QString() << false;
        QTest::newRow("private tag of 1 GiB") << 65000 << 7 << kGiB << int(Classic) << int(Sparse) << QString() << false;

        QTest::newRow("ICC profile claiming 1 GiB in a file cut short")
            << 34675 << 7 << kGiB << int(Classic) << int(Cut) << fileEndsEarlyReason() << false;
        QTest::newRow("bits per sample claiming 1 GiB in a file cut short")
            << 258 << 3 << kGiB << int(Classic) << int(Cut) << fileEndsEarlyReason() << false;
        QTest::newRow("strip offsets claiming 1 KB in a file cut short")
            << 273 << 4 << quint64(1024) << int(Classic) << int(Cut) << fileEndsEarlyReason() << false;
        // Metadata that runs past the end is left out: the pixels are whole.
        QTest::newRow("XMP claiming 1 GiB in a file cut short")
            << 700 << 1 << kGiB << int(Classic) << int(Cut) << QString() << false;
        QTest::newRow("ImageDescription claiming 1 GiB in a BigTIFF cut short")
            << 270 << 2 << kGiB << int(Big) << int(Cut) << QString() << false;
        QTest::newRow("IPTC claiming 1 KB in a file cut short")
            << 33723 << 7 << quint64(1024) << int(Classic) << int(Cut) << QString() << false;
    }
    void claimingTags()
    {
        QFETCH(int, tag);
        QFETCH(int, type);
        QFETCH(quint64, claim);
        QFETCH(int, layout);
        QFETCH(int, stored);
        QFETCH(QString, refusal);
        QFETCH(bool, kept);
        const QString path = m_dir.filePath(QStringLiteral("claiming.tif"));
        QVERIFY(writeClaimingTiff(path, quint16(tag), quint16(type), claim, Layout(layout), Stored(stored), 'T'));
        const ChildReport report = readInChild(path);
        QVERIFY2(report.exitedNormally, qPrintable(describe(report)));
        // Neither the claim nor a copy of it is held or read; a value within bounds is, once.
        const qint64 heldKiB = kept ? qint64(claim >> 10) : 0;
        QVERIFY2(report.peakGrowthKiB >= 0 && report.peakGrowthKiB < heldKiB * 3 + (32 << 10),
                 qPrintable(describe(report)));
        QVERIFY2(report.readBytes >= 0 && report.readBytes < qint64(kept ? claim : 0) * 3 + (1 << 20),
                 qPrintable(describe(report)));
        if (!refusal.isEmpty()) {
            QVERIFY2(!report.loaded && report.reason == refusal, qPrintable(describe(report)));
            QVERIFY2(!report.headerRead && report.headerReason == refusal, qPrintable(describe(report)));
            return;
        }
        QVERIFY2(report.loaded && report.pixelsIntact && report.headerRead, qPrintable(describe(report)));
        QCOMPARE(report.iccBytes, tag == 34675 && kept ? int(claim) : 0);
        QCOMPARE(report.iptcBytes, tag == 33723 && kept ? int(claim) : 0);
        QCOMPARE(report.makeLength, tag == 271 && kept ? int(claim) - 1 : 0);
        QCOMPARE(report.exposureDenominator, layout == InExif ? 250 : 0);
    }

    // A directory is bounded as a whole, not tag by tag: a file whose first directory holds many
    // tags, each within its own bound, opens (or is refused) at little more cost than its twin,
    // the same file without them, and as its twin does. One row a directory: the file and its
    // twin, the name each is read under, and the refusal (empty where both open with their
    // pixels; for both where the twin is refused as well).
    void directoryBoundedAsAWhole_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("twin");
        QTest::addColumn<QString>("name");
        QTest::addColumn<quint64>("hole"); // a sparse region after the bytes of the file and its twin
        QTest::addColumn<QString>("refusal");
        const quint64 block = cMaxMetadataBlockBytes - 1, text = cMaxMetadataTextBytes - 1;
        const QByteArray blockRegion(int(cMaxMetadataBlockBytes), '\1');
        const QByteArray textRegion = QByteArray(int(text), 'x') + '\0';
        const QString tif = QStringLiteral("directory.tif"), dng = QStringLiteral("x.dng");

        QTest::newRow("100 private tags of 16 MB - 1, one value")
            << tiffWith(manyTags(100, 65000, 7, block), blockRegion)
            << tiffWith(manyTags(1, 65000, 7, block), blockRegion) << tif << quint64(0) << QString();
        QTest::newRow("100 private tags of 16 MB - 1, overlapping values")
            << tiffWith(manyTags(100, 65000, 7, block, 1), blockRegion)
            << tiffWith(manyTags(1, 65000, 7, block), blockRegion) << tif << quint64(0) << QString();
        QTest::newRow("500 text tags of 1 MB - 1")
            << tiffWith(manyTags(500, 60000, 2, text), textRegion)
            << tiffWith(manyTags(1, 60000, 2, text), textRegion) << tif << quint64(0) << QString();
        QTest::newRow("3,980 tags in 68 KB")
            << tiffWith(manyTags(3980, 40000, 1, 16000), QByteArray(20000, '\2'))
            << tiffWith(manyTags(1, 40000, 1, 16000), QByteArray(20000, '\2')) << tif << quint64(0) << QString();
        // Twice a tag the pixels are read by: libtiff reads the first.
        std::vector<Extra> twice = manyTags(1000, 30000, 3, 1);
        twice.push_back({259, 3, 1, 5});
        QTest::newRow("a second compression among 1,000 tags")
            << tiffWith(twice, QByteArray()) << tiffWith({}, QByteArray()) << tif << quint64(0) << QString();
        std::vector<Extra> most;
        for (quint16 tag = 0; most.size() < 65535 - 9; ++tag)
            if (tag < 256 || tag > 279)
                most.push_back({tag, 3, 1, 1});
        QTest::newRow("65,535 entries")
            << tiffWith(most, QByteArray()) << tiffWith({}, QByteArray()) << tif << quint64(0)
            << QStringLiteral("the TIFF file is damaged: its directory cannot be read");
        // A profile of 64 MB, a transfer function and a colour map of 16 MB each: more together
        // than the program reads of the values the pixels are read by (a sparse region: refused
        // before it is read).
        QTest::newRow("values the pixels are read by, 96 MB together")
            << tiffWith({{301, 3, (8 << 20) - 8, 0}, {320, 3, (8 << 20) - 8, 0}, {34675, 7, cMaxProfileBytes, 0}},
                        QByteArray())
            << tiffWith({}, QByteArray()) << tif << quint64(cMaxProfileBytes)
            << QStringLiteral("the TIFF file's directory holds 96 MB that its pixels are read by, more than the "
                              "program reads (80 MB)");
        // Tags the pixels are read by take 64 MB of the 80 (four of one value each that claim
        // 16 MB, which libtiff passes over): an IPTC record of 16 MB beside them is left out.
        const quint64 shorts = cMaxMetadataBlockBytes / 2, rationals = cMaxMetadataBlockBytes / 8;
        const std::vector<Extra> placement = {
            {274, 3, shorts, 0}, {282, 5, rationals, 0}, {283, 5, rationals, 0}, {296, 3, shorts, 0}};
        std::vector<Extra> withIptc = placement;
        withIptc.push_back({33723, 7, cMaxMetadataBlockBytes, 0});
        QTest::newRow("values the pixels are read by of 64 MB and an IPTC record of 16 MB")
            << tiffWith(withIptc, QByteArray()) << tiffWith(placement, QByteArray()) << tif
            << quint64(cMaxMetadataBlockBytes) << QString();
        const QString notRead = QStringLiteral(
            "not an image file this program can read (neither a picture nor a known camera raw file)");
        QTest::newRow("SubIFD count that overflows, as a camera raw")
            << subIfdClaiming(0x4000000000000001) << subIfdClaiming(1) << dng << quint64(0) << notRead;
        QTest::newRow("65,535 SubIFD entries sharing one list, as a camera raw")
            << sharedSubIfdList(65535) << sharedSubIfdList(1) << dng << quint64(0)
            << QStringLiteral("the TIFF file holds more directories, entries or links between them than the "
                              "program reads");
    }
    void directoryBoundedAsAWhole()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, twin);
        QFETCH(QString, name);
        QFETCH(quint64, hole);
        QFETCH(QString, refusal);
        const QString path = m_dir.filePath(name);
        const QString twinPath = m_dir.filePath(QStringLiteral("twin-") + name);
        for (const auto& [at, bytes] : {std::make_pair(path, file), std::make_pair(twinPath, twin)}) {
            QFile out(at);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size());
        }
        QVERIFY(QFile::resize(path, qint64(file.size()) + qint64(hole)));
        QVERIFY(QFile::resize(twinPath, qint64(twin.size()) + qint64(hole)));
        // A hostile row whose twin is refused for another reason is compared with it alone.
        const ChildReport twinReport = readInChild(twinPath);
        const ChildReport report = readInChild(path);
        QVERIFY2(twinReport.exitedNormally, qPrintable(describe(twinReport)));
        QVERIFY2(report.exitedNormally, qPrintable(describe(report)));
        const QString both = QStringLiteral("file: ") + describe(report) + QStringLiteral("; twin: ") + describe(twinReport);
        QVERIFY2(report.peakGrowthKiB < twinReport.peakGrowthKiB + (100 << 10), qPrintable(both));
        QVERIFY2(report.readBytes < twinReport.readBytes + (qint64(100) << 20), qPrintable(both));
        if (refusal.isEmpty()) {
            QVERIFY2(report.loaded && report.pixelsIntact && report.headerRead, qPrintable(both));
            QVERIFY2(twinReport.loaded && twinReport.pixelsIntact, qPrintable(both));
            // What the program reads of the file is what it reads of the twin.
            QCOMPARE(report.iccBytes, twinReport.iccBytes);
            QCOMPARE(report.iptcBytes, twinReport.iptcBytes);
            return;
        }
        QVERIFY2(!report.loaded && report.reason == refusal, qPrintable(both));
    }

    // A camera raw laid out as a TIFF goes to the raw decoder, which reads its profile whole as
    // it opens the file: one that claims more than any profile the program takes refuses the
    // file before; an ordinary one is decoded with the picture.
    void cameraRawClaimingProfile_data()
    {
        QTest::addColumn<quint64>("claim");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("DNG with a profile of 1 GiB")
            << kGiB << QStringLiteral("the TIFF file's ICC profile (tag 34675) holds 1024 MB, more than the program reads (64 MB)");
        QTest::newRow("DNG with a profile of 1 KB") << quint64(1024) << QString();
    }
    void cameraRawClaimingProfile()
    {
        QFETCH(quint64, claim);
        QFETCH(QString, refusal);
        const QString path = m_dir.filePath(QStringLiteral("claiming.dng"));
        QVERIFY(writeDngClaimingProfile(path, claim));
        const ChildReport report = readInChild(path);
        QVERIFY2(report.exitedNormally, qPrintable(describe(report)));
        QVERIFY2(report.peakGrowthKiB >= 0 && report.peakGrowthKiB < (32 << 10), qPrintable(describe(report)));
        if (refusal.isEmpty())
            QVERIFY2(report.loaded, qPrintable(describe(report)));
        else
            QVERIFY2(!report.loaded && report.reason == refusal, qPrintable(describe(report)));
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestTiffTags)
#include "tst_tifftags.moc"
