#include "image/writing/TiffExifTrim.h"

#include <QByteArray>
#include <QTemporaryFile>
#include <QtTest>

#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

struct Entry
{
    quint16 tag, type;
    quint32 count, value;
};

// A classic TIFF of a header, a first directory and, unless exif is empty, an Exif directory
// after it, each followed by a next-directory offset (0x11223344 for the Exif one, so that its
// move shows). Values that need more than four bytes are not needed here.
class TiffBytes
{
public:
    TiffBytes(bool big, const std::vector<Entry>& first, const std::vector<Entry>& exif) : m_big(big)
    {
        bytes = QByteArray(big ? "MM" : "II");
        put16(42);
        put32(8);
        const quint32 exifAt = quint32(8 + 2 + (first.size() + (exif.empty() ? 0 : 1)) * 12 + 4);
        std::vector<Entry> firstEntries = first;
        if (!exif.empty())
            firstEntries.push_back({34665, 4, 1, exifAt});
        directory(firstEntries, 0);
        if (!exif.empty())
            directory(exif, 0x11223344);
        bytes.append(16, char(0x5a)); // what follows the directories in a real file
    }

    void put16(quint16 v) { m_big ? (append(v >> 8), append(v)) : (append(v), append(v >> 8)); }
    void put32(quint32 v)
    {
        m_big ? (put16(quint16(v >> 16)), put16(quint16(v))) : (put16(quint16(v)), put16(quint16(v >> 16)));
    }
    quint16 get16(int at) const
    {
        const auto* p = reinterpret_cast<const uchar*>(bytes.constData()) + at;
        return m_big ? quint16(p[0] << 8 | p[1]) : quint16(p[1] << 8 | p[0]);
    }
    quint32 get32(int at) const
    {
        return m_big ? quint32(get16(at)) << 16 | get16(at + 2) : quint32(get16(at + 2)) << 16 | get16(at);
    }

    QByteArray bytes;

private:
    void append(unsigned v) { bytes.append(char(v & 0xff)); }
    void directory(const std::vector<Entry>& entries, quint32 next)
    {
        put16(quint16(entries.size()));
        for (const Entry& e : entries) {
            put16(e.tag);
            put16(e.type);
            put32(e.count);
            put32(e.value);
        }
        put32(next);
    }
    bool m_big;
};

const std::vector<Entry> kFirst = {{256, 4, 1, 16}, {257, 4, 1, 8}};
// An Exif directory as exiftool makes one: its version tags, and the components and colour
// space it adds, among the camera's own.
const std::vector<Entry> kExif = {{33434, 4, 1, 125},        {36864, 7, 4, 0x32333230},
                                  {37121, 7, 4, 0x00030201}, {40960, 7, 4, 0x30303130},
                                  {40961, 3, 1, 1},          {42036, 4, 1, 7}};

// The entries of kExif for tags, in the order given.
std::vector<Entry> exifEntries(const QList<int>& tags)
{
    std::vector<Entry> exif;
    for (int tag : tags)
        for (const Entry& e : kExif)
            if (e.tag == tag)
                exif.push_back(e);
    return exif;
}

int exifStart(const TiffBytes& file)
{
    const int first = int(file.get32(4));
    const int count = file.get16(first);
    for (int i = 0; i < count; ++i)
        if (file.get16(first + 2 + i * 12) == 34665)
            return int(file.get32(first + 2 + i * 12 + 8));
    return -1;
}

} // namespace

// Entries taken out of a file's Exif directory in place or given another value, and files it
// refuses to change.
class TestTiffExifTrim : public QObject
{
    Q_OBJECT

private slots:
    void removesOnlyTheTagsAsked_data();
    void removesOnlyTheTagsAsked();
    void setsTheValueAsked_data();
    void setsTheValueAsked();
    void refusedFiles_data();
    void refusedFiles();

private:
    // Sets ColorSpace to 0xFFFF in bytes written to a file opened for reading and writing.
    bool uncalibrated(QByteArray& bytes, QString* why)
    {
        QTemporaryFile file;
        if (!file.open() || file.write(bytes) != bytes.size() || !file.flush())
            return false;
        const bool ok = TiffExifTrim::setExifShort(file.handle(), 40961, 0xFFFF, why);
        file.seek(0);
        bytes = file.readAll();
        return ok;
    }

    // Runs the removal on bytes written to a file opened for reading and writing.
    bool trimmed(QByteArray& bytes, QString* why)
    {
        QTemporaryFile file;
        if (!file.open() || file.write(bytes) != bytes.size() || !file.flush())
            return false;
        const bool ok = TiffExifTrim::removeExifEntries(file.handle(), {37121, 40961}, why);
        file.seek(0);
        bytes = file.readAll();
        return ok;
    }
};

void TestTiffExifTrim::removesOnlyTheTagsAsked_data()
{
    QTest::addColumn<bool>("big");
    QTest::addColumn<QList<int>>("exifTags");
    QTest::addColumn<QList<int>>("keptTags");
    const QList<int> all = {33434, 36864, 37121, 40960, 40961, 42036};
    const QList<int> without = {33434, 36864, 40960, 42036};
    QTest::newRow("little-endian, both") << false << all << without;
    QTest::newRow("big-endian, both") << true << all << without;
    QTest::newRow("one of them") << false << QList<int>{33434, 40961, 42036} << QList<int>{33434, 42036};
    QTest::newRow("the only entries") << true << QList<int>{37121, 40961} << QList<int>{};
    QTest::newRow("neither") << false << without << without;
    QTest::newRow("no Exif directory") << false << QList<int>{} << QList<int>{};
}

void TestTiffExifTrim::removesOnlyTheTagsAsked()
{
    QFETCH(bool, big);
    QFETCH(QList<int>, exifTags);
    QFETCH(QList<int>, keptTags);
    const TiffBytes before(big, kFirst, exifEntries(exifTags));
    TiffBytes after = before;
    QString why;
    QVERIFY2(trimmed(after.bytes, &why), qPrintable(why));
    QCOMPARE(after.bytes.size(), before.bytes.size());
    const int at = exifStart(before);
    if (at < 0 || keptTags.size() == exifTags.size()) {
        QCOMPARE(after.bytes, before.bytes);
        return;
    }
    // Everything before the Exif directory and after its old end is as it was.
    const int oldEnd = at + 2 + exifTags.size() * 12 + 4;
    QCOMPARE(after.bytes.left(at), before.bytes.left(at));
    QCOMPARE(after.bytes.mid(oldEnd), before.bytes.mid(oldEnd));
    // The entries kept, whole and in their order, then the next-directory offset, then zeros.
    QCOMPARE(int(after.get16(at)), keptTags.size());
    for (int i = 0; i < keptTags.size(); ++i) {
        const int was = at + 2 + exifTags.indexOf(keptTags[i]) * 12;
        QCOMPARE(after.bytes.mid(at + 2 + i * 12, 12), before.bytes.mid(was, 12));
    }
    const int next = at + 2 + keptTags.size() * 12;
    QCOMPARE(after.get32(next), quint32(0x11223344));
    QCOMPARE(after.bytes.mid(next + 4, oldEnd - next - 4), QByteArray(oldEnd - next - 4, '\0'));
}

void TestTiffExifTrim::setsTheValueAsked_data()
{
    QTest::addColumn<bool>("big");
    QTest::addColumn<QList<int>>("exifTags");
    QTest::addColumn<bool>("changed");
    const QList<int> all = {33434, 36864, 37121, 40960, 40961, 42036};
    QTest::newRow("little-endian") << false << all << true;
    QTest::newRow("big-endian") << true << all << true;
    QTest::newRow("the only entry") << true << QList<int>{40961} << true;
    QTest::newRow("no such entry") << false << QList<int>{33434, 42036} << false;
    QTest::newRow("no Exif directory") << false << QList<int>{} << false;
}

// The entry's value, and nothing else, takes the value asked; a file without the entry is left
// as it was.
void TestTiffExifTrim::setsTheValueAsked()
{
    QFETCH(bool, big);
    QFETCH(QList<int>, exifTags);
    QFETCH(bool, changed);
    const TiffBytes before(big, kFirst, exifEntries(exifTags));
    TiffBytes after = before;
    QString why;
    QVERIFY2(uncalibrated(after.bytes, &why), qPrintable(why));
    if (!changed) {
        QCOMPARE(after.bytes, before.bytes);
        return;
    }
    // A SHORT fills the first two bytes of the value field, the other two are zero.
    const int value = exifStart(before) + 2 + exifTags.indexOf(40961) * 12 + 8;
    QCOMPARE(after.get16(value), quint16(0xFFFF));
    QCOMPARE(after.get16(value + 2), quint16(0));
    QCOMPARE(after.bytes.left(value), before.bytes.left(value));
    QCOMPARE(after.bytes.mid(value + 4), before.bytes.mid(value + 4));
}

void TestTiffExifTrim::refusedFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good = TiffBytes(false, kFirst, kExif).bytes;
    const int exifAt = exifStart(TiffBytes(false, kFirst, kExif));
    auto with = [&](int at, const QByteArray& put) { return QByteArray(good).replace(at, put.size(), put); };
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("shorter than a header") << good.left(7);
    QTest::newRow("not a TIFF") << with(0, "GIF8");
    QTest::newRow("BigTIFF") << with(2, QByteArray("\x2b\x00", 2));
    QTest::newRow("first directory beyond the end") << with(4, QByteArray("\xff\xff\x00\x00", 4));
    QTest::newRow("first directory inside the header") << with(4, QByteArray("\x02\x00\x00\x00", 4));
    QTest::newRow("first directory's entries beyond the end") << with(8, QByteArray("\xff\x0f", 2));
    QTest::newRow("Exif directory beyond the end")
        << with(8 + 2 + 2 * 12 + 8, QByteArray("\x00\x00\x01\x00", 4));
    QTest::newRow("Exif directory's entries beyond the end") << with(exifAt, QByteArray("\xff\x00", 2));
    QTest::newRow("cut inside the Exif directory") << good.left(exifAt + 2 + 3 * 12);
}

void TestTiffExifTrim::refusedFiles()
{
    QFETCH(QByteArray, bytes);
    const QByteArray before = bytes;
    QString why;
    QVERIFY(!trimmed(bytes, &why));
    QVERIFY(!why.isEmpty());
    QCOMPARE(bytes, before);
    why.clear();
    QVERIFY(!uncalibrated(bytes, &why));
    QVERIFY(!why.isEmpty());
    QCOMPARE(bytes, before);
}

QTEST_GUILESS_MAIN(TestTiffExifTrim)
#include "tst_tiffexiftrim.moc"
