/*
 * Checks that DCP profile files are read, written and edited correctly, using hand-built files,
 * files the writer produces and, when available, the exiftool program and the installed camera
 * profiles. DcpTestFile builds an input one directory entry at a time, in either byte order.
 * ExactBytes copies those bytes into a buffer of exactly their size, so any read past the end can
 * be caught. DcpReader::read fills a DcpContent, and the tests compare it field by field. Writer
 * output is checked through its raw little-endian directory, decoded here by offset, and by
 * reading it back. DcpByteEditor's tone-curve lookup and profile rename are checked by reading the
 * edited bytes again.
 */
#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"
#include "colour/profiles/dcp/DcpByteEditor.h"
#include "colour/profiles/dcp/DcpContent.h"
#include "colour/profiles/dcp/DcpDirectory.h"
#include "colour/profiles/dcp/DcpReader.h"
#include "colour/profiles/dcp/DcpWriter.h"
#include "tests/colour/profiles/dcp/DcpTestFile.h"
#include "tests/support/WorkDeadline.h"

#include <QtTest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <cstring>
#include <limits>

namespace {

// Reference matrices with four decimals. A writer that stores numerators over 10000 keeps them
// exactly; for example, 0.8498 is written as 8498.
const double cm1[3][3] = {{0.8498, -0.2633, -0.0295}, {-0.5423, 1.2869, 0.286}, {-0.0777, 0.1077, 0.8124}};
const double cm2[3][3] = {{0.7171, -0.1986, -0.0648}, {-0.8085, 1.5555, 0.2718}, {-0.217, 0.2512, 0.7457}};

// Model, both matrices with illuminants A and D65, name and a three-point tone curve.
DcpTestFile standardFile(bool big, const char* magic = nullptr)
{
    // A null magic leaves the choice of magic to DcpTestFile; the byte-order test passes each
    // magic explicitly.
    DcpTestFile f(big, magic);
    f.text(50708, "Quorvel Q1");
    f.matrix(50721, cm1);
    f.matrix(50722, cm2);
    f.shortValue(50778, 17);
    f.shortValue(50779, 21);
    f.text(50936, "Q1 Standard");
    // Six floats make three x/y pairs: (0, 0), (0.5, 0.6) and (1, 1). The tests check the middle
    // point at index 1.
    f.floats(50940, {0.0f, 0.0f, 0.5f, 0.6f, 1.0f, 1.0f});
    return f;
}

// Compares the two matrices element by element and stops at the first element that differs by more
// than the tolerance. The tolerance is absolute, not relative.
bool sameMatrix(const double a[3][3], const double b[3][3], double tolerance)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (std::abs(a[r][c] - b[r][c]) > tolerance)
                return false;
    return true;
}

// Discards DcpReader::read's success flag, so callers see only the fields it filled in. Tests that
// need the flag call DcpReader::read themselves.
DcpContent read(const QByteArray& bytes)
{
    DcpContent c;
    DcpReader::read(bytes, c);
    return c;
}

// The values are computed in float, so each one is exactly what a FLOAT entry holds. For example,
// ramp(4, 1, -0.125) gives 1, 0.875, 0.75 and 0.625.
QVector<float> ramp(int n, float start, float step)
{
    QVector<float> v;
    for (int i = 0; i < n; ++i)
        v << start + step * float(i);
    return v;
}

QVector<double> toDouble(const QVector<float>& v)
{
    QVector<double> d;
    for (float f : v)
        d << double(f);
    return d;
}

// A little-endian entry of the writer's output, found by tag.
struct WrittenEntry
{
    // Stays -1 when the tag is not in the directory; the other fields then stay zero.
    int index = -1;
    quint16 type = 0;
    quint32 count = 0;
    // The raw four-byte value-or-offset field. Short values sit in its first bytes, which is why
    // the test masks it with 0xffff.
    quint32 value = 0;
};

// Copies four bytes in host order. The tests use it only on writer output, whose magic is the
// little-endian one.
quint32 le32(const QByteArray& b, int at)
{
    quint32 v;
    std::memcpy(&v, b.constData() + at, 4);
    return v;
}

quint16 le16(const QByteArray& b, int at)
{
    quint16 v;
    std::memcpy(&v, b.constData() + at, 2);
    return v;
}

// The entry count sits at byte 8, right after the 4-byte magic and the 4-byte directory offset.
// Entry i starts at 10 + 12 × i, and its first two bytes are the tag.
QVector<quint16> writtenTags(const QByteArray& b)
{
    QVector<quint16> tags;
    const int n = le16(b, 8);
    for (int i = 0; i < n; ++i)
        tags << le16(b, 10 + 12 * i);
    return tags;
}

// Within entry i, the type is at +2, the count at +4 and the value-or-offset at +8. For the second
// entry (i = 1), these are bytes 24, 26 and 30.
WrittenEntry writtenEntry(const QByteArray& b, quint16 tag)
{
    WrittenEntry e;
    const int n = le16(b, 8);
    for (int i = 0; i < n; ++i) {
        if (le16(b, 10 + 12 * i) == tag) {
            e.index = i;
            e.type = le16(b, 12 + 12 * i);
            e.count = le32(b, 14 + 12 * i);
            e.value = le32(b, 18 + 12 * i);
            break;
        }
    }
    return e;
}

// Every field this program keeps, filled with something that is not the default.
DcpContent fullContent()
{
    // Every field differs from its default, so a field the writer or reader drops shows up in
    // compareContent.
    DcpContent c;
    c.cameraModel = QStringLiteral("Quorvel Q7 Mark II");
    // The non-ASCII letter checks that text survives in Latin-1; the exiftool test reads it with
    // the Latin charset.
    c.profileName = QStringLiteral("Q7 Landschaft \u00e4");
    c.copyright = QStringLiteral("Copyright 2026 Quorvel");
    std::memcpy(c.colorMatrix1, cm1, sizeof cm1);
    std::memcpy(c.colorMatrix2, cm2, sizeof cm2);
    const double fm1[3][3] = {{0.7, 0.2, 0.06}, {0.28, 0.7, 0.02}, {0.0, 0.05, 0.77}};
    const double fm2[3][3] = {{0.68, 0.22, 0.06}, {0.27, 0.71, 0.02}, {0.01, 0.04, 0.78}};
    std::memcpy(c.forwardMatrix1, fm1, sizeof fm1);
    std::memcpy(c.forwardMatrix2, fm2, sizeof fm2);
    c.lightSource1 = 17;
    c.lightSource2 = 21;
    // The explicit length keeps the embedded NUL and all 15 bytes; without it, the array would end
    // at the NUL.
    c.privateData = QByteArray("Quorvel\0private", 15);
    c.defaultBlackRender = 1;
    c.embedPolicy = 2;
    c.hueSatEncoding = 1;
    // 4 × 3 × 2 = 24 cells, each with three values, so each hue/sat table needs 72 floats.
    c.hueSatDims = {4, 3, 2};
    c.hueSatTable1 = toDouble(ramp(72, 0.0f, 0.25f));
    c.hueSatTable2 = toDouble(ramp(72, 1.0f, -0.125f));
    // 2 × 2 × 2 = 8 cells with three values each, so the look table needs 24 floats.
    c.lookDims = {2, 2, 2};
    c.lookTable = toDouble(ramp(24, 0.5f, 0.0625f));
    c.lookEncoding = 1;
    // The y values have short binary fractions, so they stay exact as floats and compare equal
    // after the round trip.
    c.toneCurve.addPoints({{0.0, 0.0}, {0.25, 0.375}, {0.5, 0.6875}, {1.0, 1.0}});
    return c;
}

// Matrices are compared to within half of 1/10000, the step of a numerator over 10000. Every other
// field must match exactly, including the float-derived tables.
void compareContent(const DcpContent& a, const DcpContent& b)
{
    QCOMPARE(a.cameraModel, b.cameraModel);
    QCOMPARE(a.profileName, b.profileName);
    QCOMPARE(a.copyright, b.copyright);
    QVERIFY(sameMatrix(a.colorMatrix1, b.colorMatrix1, 0.5e-4));
    QVERIFY(sameMatrix(a.colorMatrix2, b.colorMatrix2, 0.5e-4));
    QVERIFY(sameMatrix(a.forwardMatrix1, b.forwardMatrix1, 0.5e-4));
    QVERIFY(sameMatrix(a.forwardMatrix2, b.forwardMatrix2, 0.5e-4));
    QCOMPARE(a.lightSource1, b.lightSource1);
    QCOMPARE(a.lightSource2, b.lightSource2);
    QCOMPARE(a.privateData, b.privateData);
    QCOMPARE(a.defaultBlackRender, b.defaultBlackRender);
    QCOMPARE(a.embedPolicy, b.embedPolicy);
    QCOMPARE(a.hueSatEncoding, b.hueSatEncoding);
    QCOMPARE(a.hueSatDims, b.hueSatDims);
    QCOMPARE(a.hueSatTable1, b.hueSatTable1);
    QCOMPARE(a.hueSatTable2, b.hueSatTable2);
    QCOMPARE(a.lookDims, b.lookDims);
    QCOMPARE(a.lookTable, b.lookTable);
    QCOMPARE(a.lookEncoding, b.lookEncoding);
    QCOMPARE(a.toneCurve.points(), b.toneCurve.points());
}

// What exiftool says about the structure of a file, one warning a line; out-of-order entries are
// only a remark, but nothing may be misread or overlap.
QString exiftoolStructureWarnings(const QString& exiftool, const QString& path)
{
    // Runs exiftool with -validate and -warning so that structural problems are printed as warning
    // lines.
    QProcess p;
    p.start(exiftool, {QStringLiteral("-a"), QStringLiteral("-validate"), QStringLiteral("-warning"), path});
    // A timeout returns a non-empty text, so a caller that expects an empty result fails instead
    // of passing silently.
    if (!p.waitForFinished(workdeadline::ms(30000)))
        return QStringLiteral("exiftool did not finish");
    QStringList bad;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n')) {
        // Keeps only the lines that name a bad value, an overlap, a string problem or an error.
        // Other remarks, such as entry order, are let through.
        if (line.contains(QLatin1String("Bad"), Qt::CaseInsensitive) ||
            line.contains(QLatin1String("overlap"), Qt::CaseInsensitive) ||
            line.contains(QLatin1String("string"), Qt::CaseInsensitive) ||
            line.contains(QLatin1String("Error"), Qt::CaseInsensitive))
            bad << line;
    }
    // An empty string means none of the watched words appeared.
    return bad.join('\n');
}

} // namespace

// Each private slot is a Qt Test case; the ones with a _data partner run once per data row.
class TestDcpFile : public QObject
{
    Q_OBJECT
private slots:
    // Three rows cover little-endian and two big-endian magics. Both "MMCR" and "MMRC" must be
    // accepted.
    void readsBothByteOrders_data()
    {
        QTest::addColumn<bool>("big");
        QTest::addColumn<QByteArray>("magic");
        QTest::newRow("II") << false << QByteArray("IIRC");
        QTest::newRow("MM, the standard's magic") << true << QByteArray("MMCR");
        QTest::newRow("MM, the magic of earlier files") << true << QByteArray("MMRC");
    }
    void readsBothByteOrders()
    {
        QFETCH(bool, big);
        QFETCH(QByteArray, magic);
        DcpContent c;
        // The ExactBytes view ends exactly at the file's last byte, so a reader that reads past
        // the end is caught.
        QVERIFY(DcpReader::read(ExactBytes(standardFile(big, magic.constData()).bytes()).view(), c));
        QCOMPARE(c.cameraModel, QStringLiteral("Quorvel Q1"));
        QCOMPARE(c.profileName, QStringLiteral("Q1 Standard"));
        QVERIFY(sameMatrix(c.colorMatrix1, cm1, 1e-12));
        QVERIFY(sameMatrix(c.colorMatrix2, cm2, 1e-12));
        QCOMPARE(c.lightSource1, 17);
        QCOMPARE(c.lightSource2, 21);
        QCOMPARE(c.toneCurve.size(), 3);
        QCOMPARE(c.toneCurve.x(1), 0.5);
        // The tone curve is stored as float, so y is 0.6f widened to double, not the double 0.6.
        QCOMPARE(c.toneCurve.y(1), double(0.6f));
        // The file has no hue/sat dims or forward matrix, so these must keep their empty or null
        // defaults.
        QVERIFY(c.hueSatDims.isEmpty());
        QVERIFY(Qv_ColorimetryIF::isNull(c.forwardMatrix1));
    }

    // Each row: a directory in both byte orders, and what one field must hold after reading.
    void entryRules_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("expected");
        // Dims 3, 2, 1 make 6 cells × 3 values = 18 floats, so a table of 18 is kept.
        QTest::newRow("hue/sat 2-D table") << "hs2d" << "3,2,1:table1=18";
        // Dims 2, 2, 3 make 12 cells × 3 values = 36 floats for each table.
        QTest::newRow("hue/sat 3-D tables") << "hs3d" << "2,2,3:table1=36:table2=36";
        // Only 17 floats where dims 3, 2, 1 need 18, so the table is dropped while the dims stay.
        QTest::newRow("table count differs from dims") << "hsBadCount" << "3,2,1:table1=0";
        QTest::newRow("dims after the table empty it") << "hsDimsAfter" << "3,2,1:table1=0";
        QTest::newRow("table without dims") << "hsNoDims" << ":table1=0";
        // A policy of 3 is kept while 7 reads as 0, so an out-of-range value falls back to the
        // default instead of being stored.
        QTest::newRow("embed policy 7 reads as 0") << "embed7" << "0";
        QTest::newRow("embed policy 3") << "embed3" << "3";
        QTest::newRow("encoding 2 reads as 0") << "enc2" << "0";
        QTest::newRow("encoding 1") << "enc1" << "1";
        QTest::newRow("black render 1") << "black1" << "1";
        QTest::newRow("black render 5 reads as 0") << "black5" << "0";
        QTest::newRow("tone curve count 1 skipped") << "curve1" << "0";
        // Five floats hold two whole x/y pairs; the odd fifth value is ignored.
        QTest::newRow("tone curve count 5 gives two points") << "curve5" << "2";
        // Each curve has two points and both have x = 1, so two plus two points reading as three
        // shows that the shared x is counted once.
        QTest::newRow("later curves add points") << "curveTwice" << "3";
        QTest::newRow("private data of type BYTE") << "private" << "abc";
        // A second private-data entry whose count and offset reach past the file clears what the
        // first entry set.
        QTest::newRow("private data emptied by a bad entry") << "privateBad" << "";
        QTest::newRow("profile name of type BYTE") << "nameByte" << "Byte Name";
        // Camera model must be ASCII, so a BYTE-typed value leaves it empty, while a BYTE-typed
        // profile name is accepted.
        QTest::newRow("camera model must be ASCII") << "modelByte" << "";
        QTest::newRow("later name replaces earlier") << "nameTwice" << "Second";
        // A denominator of 0 makes the whole matrix unusable, so it stays null.
        QTest::newRow("matrix with a zero denominator") << "zeroDen" << "absent";
        QTest::newRow("matrix of type FLOAT skipped") << "matrixFloat" << "absent";
        QTest::newRow("illuminant of type LONG skipped") << "illumLong" << "0";
        QTest::newRow("unknown tags skipped") << "unknown" << "Q1";
        QTest::newRow("text ends at the last byte: model") << "modelAtEnd" << "Last Model";
        QTest::newRow("text ends at the last byte: copyright") << "copyrightAtEnd" << "(c) at end";
        QTest::newRow("text ends at the last byte: name") << "nameAtEnd" << "Last Name";
        QTest::newRow("text without NUL") << "noNul" << "abcd";
        // "M1" plus its NUL is 3 bytes, which fits in the entry's four-byte value field, so the
        // text is read from the entry itself.
        QTest::newRow("short text stands in its entry") << "modelShort" << "M1";
        QTest::newRow("text stops at the first NUL") << "innerNul" << "ab";
    }
    void entryRules()
    {
        QFETCH(QString, what);
        QFETCH(QString, expected);
        // Each row runs in both byte orders and must give the same result in each.
        for (bool big : {false, true}) {
            DcpTestFile f(big);
            // 3 × 2 × 1 × 3 values = 18, the table size that the "hs2d" and "hsDimsAfter" rows
            // supply.
            const QVector<std::uint32_t> dims{3, 2, 1};
            if (what == "hs2d") {
                f.longs(50937, {3, 2, 1});
                f.floats(50938, ramp(18, 0, 1));
            } else if (what == "hs3d") {
                f.longs(50937, {2, 2, 3});
                f.floats(50938, ramp(36, 0, 1));
                f.floats(50939, ramp(36, 1, 1));
            } else if (what == "hsBadCount") {
                f.longs(50937, dims);
                f.floats(50938, ramp(17, 0, 1));
            } else if (what == "hsDimsAfter") {
                f.longs(50937, dims);
                f.floats(50938, ramp(18, 0, 1));
                // The dims entry is repeated after the table; the expected empty table shows that
                // a later dims entry resets an earlier table.
                f.longs(50937, dims);
            } else if (what == "hsNoDims") {
                f.floats(50938, ramp(18, 0, 1));
            } else if (what == "embed7") {
                f.longValue(50941, 7);
            } else if (what == "embed3") {
                f.longValue(50941, 3);
            } else if (what == "enc2") {
                f.longValue(51107, 2);
            } else if (what == "enc1") {
                f.longValue(51107, 1);
            } else if (what == "black1") {
                f.longValue(51110, 1);
            } else if (what == "black5") {
                f.longValue(51110, 5);
            } else if (what == "curve1") {
                f.floats(50940, {0.5f});
            } else if (what == "curve5") {
                f.floats(50940, {0, 0, 1, 1, 0.5f});
            } else if (what == "curveTwice") {
                f.floats(50940, {0, 0, 1, 1});
                f.floats(50940, {0.5f, 0.7f, 1, 0.9f});
            } else if (what == "private") {
                f.data(50740, 1, 3, "abc");
            } else if (what == "privateBad") {
                f.data(50740, 1, 3, "abc");
                // Type 1 with count 100 at offset 4000 reaches past the end of this small file.
                f.raw(50740, 1, 100, 4000);
            } else if (what == "nameByte") {
                f.text(50936, "Byte Name", 1);
            } else if (what == "modelByte") {
                f.text(50708, "Byte Model", 1);
            } else if (what == "nameTwice") {
                f.text(50936, "First");
                f.text(50936, "Second");
            } else if (what == "zeroDen") {
                f.matrix(50721, cm1, 0);
            } else if (what == "matrixFloat") {
                f.floats(50721, ramp(9, 1, 1));
            } else if (what == "illumLong") {
                f.longValue(50778, 17);
            } else if (what == "unknown") {
                f.text(271, "Maker");
                // Tag 50709 has a huge count and an out-of-range offset. It must be skipped
                // unread, not rejected, so the model after it still reads.
                f.raw(50709, 2, 1000000, 0xffffff00);
                f.text(50708, "Q1");
            } else if (what == "modelAtEnd") {
                // Adding the entry first puts the model's text last in the data area, so it ends
                // at the file's final byte.
                f.longValue(51110, 1);
                f.text(50708, "Last Model");
            } else if (what == "copyrightAtEnd") {
                f.text(50942, "(c) at end");
            } else if (what == "nameAtEnd") {
                f.text(50936, "Last Name");
            } else if (what == "modelShort") {
                f.text(50708, "M1");
            } else if (what == "noNul") {
                // Type 2 with count 4 and no NUL in the data: the reader must stop at the count
                // and not search past it.
                f.data(50936, 2, 4, "abcd");
            } else if (what == "innerNul") {
                // The count covers all 5 bytes, but the text ends at the embedded NUL, giving
                // "ab".
                f.data(50936, 2, 5, QByteArray("ab\0cd", 5));
            }
            const QByteArray bytes = f.bytes();
            // The ExactBytes copy must stay alive while its view is read; it is held here for the
            // whole loop pass.
            const ExactBytes exact(bytes);
            const DcpContent c = read(exact.view());
            QString got;
            // Each group of rows reads only the field it tests, turned into text so that one
            // expected column can serve every row.
            if (what.startsWith("hs")) {
                QStringList dimsText;
                for (int d : c.hueSatDims)
                    dimsText << QString::number(d);
                got = dimsText.join(',') + ":table1=" + QString::number(c.hueSatTable1.size());
                if (what == "hs3d")
                    got += ":table2=" + QString::number(c.hueSatTable2.size());
            } else if (what.startsWith("embed")) {
                got = QString::number(c.embedPolicy);
            } else if (what.startsWith("enc")) {
                got = QString::number(c.hueSatEncoding);
            } else if (what.startsWith("black")) {
                got = QString::number(c.defaultBlackRender);
            } else if (what.startsWith("curve")) {
                got = QString::number(c.toneCurve.size());
            } else if (what.startsWith("private")) {
                got = QString::fromLatin1(c.privateData);
            } else if (what.startsWith("name") || what == "noNul" || what == "innerNul") {
                got = c.profileName;
            } else if (what.startsWith("model") || what == "unknown") {
                got = c.cameraModel;
            } else if (what.startsWith("copyright")) {
                got = c.copyright;
            } else if (what == "zeroDen" || what == "matrixFloat") {
                // "absent" means the reader left colorMatrix1 null, rather than failing the whole
                // file.
                got = Qv_ColorimetryIF::isNull(c.colorMatrix1) ? "absent" : "present";
            } else if (what == "illumLong") {
                got = QString::number(c.lightSource1);
            }
            QCOMPARE(got, expected);
        }
    }

    void tableValuesAndLayout()
    {
        // Big-endian only. This test checks that each float lands in order in the right table; the
        // entryRules rows already cover both byte orders.
        DcpTestFile f(true);
        f.longs(50937, {2, 2, 3});
        f.floats(50938, ramp(36, -1.5f, 0.5f));
        // Look dims 1, 2, 2 make 4 cells × 3 values = 12 floats; ramp(12, ...) matches.
        f.longs(50981, {1, 2, 2});
        f.floats(50982, ramp(12, 0.25f, 0.25f));
        // Tag 51108 sets lookEncoding, kept apart from the hue/sat encoding at 51107.
        f.longValue(51108, 1);
        const DcpContent c = read(f.bytes());
        QCOMPARE(c.hueSatTable1, toDouble(ramp(36, -1.5f, 0.5f)));
        QCOMPARE(c.lookDims, (QVector<int>{1, 2, 2}));
        QCOMPARE(c.lookTable, toDouble(ramp(12, 0.25f, 0.25f)));
        QCOMPARE(c.lookEncoding, 1);
    }

    // Truncated and lying files: nothing past the end is read (AddressSanitizer watches the
    // exact-size copies) and what is whole is still taken.
    void lyingFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("name");

        // A valid little-endian standardFile. The rows below cut it or overwrite its header bytes.
        const QByteArray good = standardFile(false).bytes();
        QTest::newRow("empty") << QByteArray() << false << "";
        QTest::newRow("seven bytes") << good.left(7) << false << "";
        QTest::newRow("header only") << good.left(8) << false << "";
        // 8 header bytes, 2 count bytes and only 11 of the first entry's 12 bytes, so not even one
        // entry is complete.
        QTest::newRow("directory without one whole entry") << good.left(8 + 13) << false << "";
        QTest::newRow("wrong magic") << QByteArray("IIRX").append(good.mid(4)) << false << "";
        QTest::newRow("TIFF magic") << QByteArray("II*\0", 4).append(good.mid(4)) << false << "";
        // Both magic letters must match; "IM" mixes the two byte orders and is rejected.
        QTest::newRow("mixed byte order") << QByteArray("IMRC").append(good.mid(4)) << false << "";
        QTest::newRow("little-endian with the big-endian letters") << QByteArray("IICR").append(good.mid(4)) << false
                                                                   << "";
        // The tone curve's six floats, 24 bytes, are the last data. Cutting 30 bytes also reaches
        // into the name, so the name is lost but the file still reads.
        QTest::newRow("cut inside the data area") << good.left(good.size() - 30) << true << "";
        // Cutting exactly the 24 curve bytes leaves the name whole, and it must still be read.
        QTest::newRow("cut after the name") << good.left(good.size() - 24) << true << "Q1 Standard";

        QByteArray dirPast = good;
        // Bytes 4 to 7 hold the directory offset; read little-endian, they give 0xfffffff0.
        dirPast[4] = char(0xf0), dirPast[5] = char(0xff), dirPast[6] = char(0xff), dirPast[7] = char(0xff);
        QTest::newRow("directory offset near 4 GiB") << dirPast << false << "";

        QByteArray manyEntries = good;
        // The count claims 65535 entries but the file has room for only a few. The whole entries
        // are still read, so the name survives.
        manyEntries[8] = char(0xff), manyEntries[9] = char(0xff);
        QTest::newRow("entry count 65535 in a small file") << manyEntries << true << "Q1 Standard";

        QByteArray noEntries = good;
        noEntries[8] = 0, noEntries[9] = 0;
        // A directory with no entries makes the file unreadable, not an empty profile.
        QTest::newRow("entry count 0") << noEntries << false << "";

        DcpTestFile wrap;
        wrap.raw(50940, 11, 0x40000001, 0xfffffffc); // 4 x count wraps to 4 in 32 bits
        // 4 × 0x40000000 is exactly 2^32, which wraps to 0 bytes in 32 bits.
        wrap.raw(50938, 11, 0x40000000, 8);
        // Count and offset are both 0xffffffff, so offset + count wraps around.
        wrap.raw(50936, 2, 0xffffffff, 0xffffffff);
        // 0xfffffffe + 5 wraps to 3 in 32 bits.
        wrap.raw(50708, 2, 5, 0xfffffffe);
        wrap.raw(50740, 1, 0xffffffff, 1);
        // Nine SRATIONALs are 72 bytes, and 0xffffffb8 + 72 is exactly 2^32, which wraps to 0.
        wrap.raw(50721, 10, 9, 0xffffffb8);
        wrap.text(50942, "ok");
        QTest::newRow("counts and offsets that wrap in 32 bits") << wrap.bytes() << true << "";

        DcpTestFile dims;
        // 0x40000000 cubed, times 3 values per cell, does not fit in 32 or 64 bits; the table must
        // be refused, not sized from a wrapped product.
        dims.longs(50937, {0x40000000, 0x40000000, 0x40000000});
        dims.raw(50938, 11, 0, 10);
        // Look dims of 0xffffffff: read as signed they are -1, read as unsigned their product
        // overflows. Either way the table must be dropped.
        dims.longs(50981, {0xffffffff, 0xffffffff, 2});
        dims.raw(50982, 11, 6, 10);
        dims.text(50936, "dims");
        QTest::newRow("dims whose product overflows") << dims.bytes() << true << "dims";

        DcpTestFile negative;
        // The wrapped product matches the 6 floats supplied, but lyingFiles expects an empty
        // table, so negative dims are rejected even when the count agrees.
        negative.longs(50937, {0xffffffff, 2, 0xffffffff}); // -1 x 2 x -1 x 3 = 6
        negative.floats(50938, ramp(6, 0, 1));
        negative.text(50936, "negative");
        QTest::newRow("negative dims") << negative.bytes() << true << "negative";
    }
    void lyingFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, readable);
        QFETCH(QString, name);
        const ExactBytes exact(bytes);
        DcpContent c;
        // Every row must give the expected success flag. Even on a readable row, all tables and
        // private data must end up empty.
        QCOMPARE(DcpReader::read(exact.view(), c), readable);
        QCOMPARE(c.profileName, name);
        QVERIFY(c.hueSatTable1.isEmpty());
        QVERIFY(c.lookTable.isEmpty());
        QVERIFY(c.privateData.isEmpty());
        // The tone curve is either missing or all three standardFile points; a partly read curve
        // fails here.
        QVERIFY(c.toneCurve.size() == 0 || c.toneCurve.size() == 3);
        // The editors refuse or stay inside the same bytes.
        QByteArray edit = exact.view();
        // Starts at -7 so that a stale value would be easy to spot.
        int points = -7;
        void* data = nullptr;
        if (DcpByteEditor::dataDCPCurve(edit, nullptr, &points, nullptr, nullptr, &data, nullptr, nullptr)) {
            const char* p = static_cast<const char*>(data);
            // Each point is two 4-byte floats, 8 bytes. The sum is done in 64 bits so that a large
            // point count cannot wrap and pass the bounds check.
            QVERIFY(p >= edit.constData() && p + 8 * std::int64_t(points) <= edit.constData() + edit.size());
        }
        // The result is ignored. The rename only has to stay within the buffer for every lying
        // file, which AddressSanitizer checks.
        DcpByteEditor::setDescription(edit, QStringLiteral("A new and rather long profile name"));
    }

    void writesTheDocumentedLayout()
    {
        DcpContent c;
        c.cameraModel = QStringLiteral("Q1234");
        std::memcpy(c.colorMatrix1, cm1, sizeof cm1);
        c.lightSource1 = 21;
        // The content has one text, one matrix and one illuminant. DcpWriter adds the black-render
        // entry even though its value is 0.
        const QByteArray b = DcpWriter::write(c);
        // 10 + 4 x 12 bytes of directory, the next-directory offset, 6 bytes of text, 72 of matrix.
        QCOMPARE(b.size(), 140);
        QCOMPARE(b.left(4), QByteArray("IIRC"));
        // The directory starts straight after the 8-byte header.
        QCOMPARE(le32(b, 4), 8u);
        // Tags are written in ascending order, and only for fields that are set.
        QCOMPARE(writtenTags(b), (QVector<quint16>{50708, 50721, 50778, 51110}));
        // Byte 58 ends the 10 + 48 bytes of directory; a next-directory offset of 0 means there is
        // no second directory.
        QCOMPARE(le32(b, 58), 0u);
        // The text starts at 62, right after the 4-byte next-directory offset. Its count of 6
        // includes the NUL.
        QCOMPARE(writtenEntry(b, 50708).value, 62u);
        QCOMPARE(writtenEntry(b, 50708).count, 6u);
        // 62 + 6 text bytes puts the matrix at 68; the first SRATIONAL there is 8498/10000.
        QCOMPARE(writtenEntry(b, 50721).value, 68u);
        QCOMPARE(writtenEntry(b, 50778).value & 0xffff, 21u);
        QCOMPARE(writtenEntry(b, 51110).value, 0u);
        QCOMPARE(b.mid(62, 6), QByteArray("Q1234\0", 6));
        QCOMPARE(std::int32_t(le32(b, 68)), 8498);
        QCOMPARE(le32(b, 72), 10000u);

        // Zeroing colorMatrix1 makes it null. The writer then drops both it and its illuminant and
        // writes the second pair instead.
        std::memset(c.colorMatrix1, 0, sizeof c.colorMatrix1);
        std::memcpy(c.colorMatrix2, cm2, sizeof cm2);
        c.lightSource2 = 17;
        const QVector<quint16> tags = writtenTags(DcpWriter::write(c));
        QCOMPARE(tags, (QVector<quint16>{50708, 50722, 50779, 51110}));
    }

    void matrixNumerators_data()
    {
        QTest::addColumn<double>("element");
        QTest::addColumn<int>("numerator");
        // 0.03125 × 10000 = 312.5, which rounds up to 313.
        QTest::newRow("half goes up") << 0.03125 << 313;
        // -312.5 also rounds toward positive infinity, giving -312, not -313.
        QTest::newRow("negative half goes up") << -0.03125 << -312;
        // 12345.6 rounds to 12346.
        QTest::newRow("plain") << 1.23456 << 12346;
        // Values beyond the int range are clamped to its limits instead of overflowing.
        QTest::newRow("too large is clamped") << 1e10 << std::numeric_limits<int>::max();
        QTest::newRow("too small is clamped") << -1e10 << std::numeric_limits<int>::min();
        QTest::newRow("infinity is clamped") << std::numeric_limits<double>::infinity()
                                             << std::numeric_limits<int>::max();
        // NaN gives 0, a neutral numerator.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0;
    }
    void matrixNumerators()
    {
        QFETCH(double, element);
        QFETCH(int, numerator);
        QCOMPARE(DcpWriter::matrixNumerator(element), numerator);
    }

    // Written and read again, a profile keeps every field, the ones that change the conversion
    // (hue/sat encoding, forward matrices) included.
    void roundTripKeepsEverything()
    {
        const DcpContent c = fullContent();
        const QByteArray b = DcpWriter::write(c);
        const ExactBytes exact(b);
        DcpContent back;
        // The ExactBytes view lets an overread of the writer's own output show up as well.
        QVERIFY(DcpReader::read(exact.view(), back));
        compareContent(back, c);
        // And once more: the second generation is the same bytes.
        QCOMPARE(DcpWriter::write(back), b);
    }

    void roundTripOfEdges()
    {
        DcpContent c;
        // "ab" with its NUL is 3 bytes. It fits in the entry's value field, so reading it back
        // tests the inline path.
        c.profileName = QStringLiteral("ab"); // short texts still stand at an offset
        // 6 × 6 × 1 cells × 3 values = 108 floats. Only table 2 is given, to show the tables are
        // written independently.
        c.hueSatDims = {6, 6, 1};
        c.hueSatTable2 = toDouble(ramp(108, 0, 0.5f));
        c.toneCurve.addPoint(0.5, 0.5); // one point is not a curve worth writing
        const DcpContent back = read(DcpWriter::write(c));
        QCOMPARE(back.profileName, c.profileName);
        QCOMPARE(back.hueSatDims, c.hueSatDims);
        QVERIFY(back.hueSatTable1.isEmpty());
        QCOMPARE(back.hueSatTable2, c.hueSatTable2);
        QVERIFY(back.toneCurve.isEmpty());
        // The black-render entry is always written, and the default 0 must read back as 0.
        QCOMPARE(back.defaultBlackRender, 0);

        // A table that does not match its dims is not written (it could not be read back).
        DcpContent bad;
        bad.hueSatDims = {6, 6, 1};
        // Ten floats where the dims need 108: neither the table nor the dims may be written.
        bad.hueSatTable1 = toDouble(ramp(10, 0, 1));
        QVERIFY(!writtenTags(DcpWriter::write(bad)).contains(50937));
    }

    void exiftoolReadsWhatIsWritten()
    {
        const QString exiftool = QStandardPaths::findExecutable(QStringLiteral("exiftool"));
        if (exiftool.isEmpty())
            QSKIP("exiftool is not installed");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("written.dcp"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // fullContent holds every field, so a single exiftool run checks all the tags at once.
        file.write(DcpWriter::write(fullContent()));
        file.close();

        QProcess p;
        // -j gives JSON, -n numeric values, -b full binary or array data. The Latin charset reads
        // EXIF text as Latin-1, which the profile name's accented letter depends on.
        QStringList args{QStringLiteral("-j"), QStringLiteral("-n"), QStringLiteral("-b"), QStringLiteral("-charset"),
                         QStringLiteral("EXIF=Latin")};
        for (const char* tag : {"UniqueCameraModel", "ProfileName", "ProfileCopyright", "CalibrationIlluminant1",
                                "CalibrationIlluminant2", "ProfileHueSatMapDims", "ProfileHueSatMapEncoding",
                                "ProfileEmbedPolicy", "DefaultBlackRender", "ProfileLookTableDims",
                                "ProfileLookTableEncoding", "ProfileToneCurve", "ColorMatrix1", "ForwardMatrix2",
                                "ProfileHueSatMapData1", "ProfileHueSatMapData2", "ProfileLookTableData",
                                "DNGPrivateData"})
            args << QStringLiteral("-") + QLatin1String(tag);
        p.start(exiftool, args << path);
        QVERIFY(p.waitForFinished(workdeadline::ms(30000)));
        QCOMPARE(p.exitCode(), 0);
        // With one file, exiftool's JSON array has a single object.
        const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).array().at(0).toObject();
        QCOMPARE(o.value("UniqueCameraModel").toString(), QStringLiteral("Quorvel Q7 Mark II"));
        QCOMPARE(o.value("ProfileName").toString(), QStringLiteral("Q7 Landschaft \u00e4"));
        QCOMPARE(o.value("ProfileCopyright").toString(), QStringLiteral("Copyright 2026 Quorvel"));
        QCOMPARE(o.value("CalibrationIlluminant1").toInt(), 17);
        QCOMPARE(o.value("CalibrationIlluminant2").toInt(), 21);
        QCOMPARE(o.value("ProfileHueSatMapDims").toString(), QStringLiteral("4 3 2"));
        QCOMPARE(o.value("ProfileHueSatMapEncoding").toInt(), 1);
        QCOMPARE(o.value("ProfileEmbedPolicy").toInt(), 2);
        QCOMPARE(o.value("DefaultBlackRender").toInt(), 1);
        QCOMPARE(o.value("ProfileLookTableDims").toString(), QStringLiteral("2 2 2"));
        QCOMPARE(o.value("ProfileToneCurve").toString(), QStringLiteral("0 0 0.25 0.375 0.5 0.6875 1 1"));
        const QStringList m1 = o.value("ColorMatrix1").toString().split(' ');
        QCOMPARE(m1.size(), 9);
        for (int i = 0; i < 9; ++i)
            QCOMPARE(m1[i].toDouble(), cm1[i / 3][i % 3]);
        QCOMPARE(o.value("ForwardMatrix2").toString().split(' ').size(), 9);
        const QStringList table = o.value("ProfileHueSatMapData1").toString().split(' ');
        QCOMPARE(table.size(), 72);
        // ramp(72, 0, 0.25) ends at 0.25 × 71 = 17.75.
        QCOMPARE(table.at(71).toDouble(), 17.75);
        QCOMPARE(o.value("ProfileHueSatMapData2").toString().split(' ').size(), 72);
        QCOMPARE(o.value("ProfileLookTableData").toString().split(' ').size(), 24);
        QCOMPARE(o.value("ProfileLookTableEncoding").toInt(), 1);
        // exiftool prints binary data as base64 behind a "base64:" prefix; all 15 bytes, NUL
        // included, must be there.
        QCOMPARE(o.value("DNGPrivateData").toString(),
                 QStringLiteral("base64:") + QString::fromLatin1(QByteArray("Quorvel\0private", 15).toBase64()));
        // The written layout must also pass exiftool's structure checks, not just be readable.
        QCOMPARE(exiftoolStructureWarnings(exiftool, path), QString());
    }

    // The camera profiles the set-up installs read as exiftool reads them, and survive a write
    // and a second read unchanged.
    void installedProfilesAgreeWithExiftool()
    {
        // A fixed install path; the test is skipped when no profiles are found there.
        QDir folder(QStringLiteral("/usr/share/rawtherapee/dcpprofiles"));
        const QStringList names = folder.entryList({QStringLiteral("*.dcp")}, QDir::Files, QDir::Name);
        if (names.isEmpty())
            QSKIP("no camera profiles installed");
        const QString exiftool = QStandardPaths::findExecutable(QStringLiteral("exiftool"));
        QJsonArray fromExiftool;
        if (!exiftool.isEmpty()) {
            // One exiftool run covers every file. -b keeps arrays whole, except that exiftool may
            // still summarise very long ones.
            QStringList args{QStringLiteral("-j"), QStringLiteral("-n"), QStringLiteral("-ProfileName"),
                             QStringLiteral("-UniqueCameraModel"), QStringLiteral("-ColorMatrix1"),
                             QStringLiteral("-ColorMatrix2"), QStringLiteral("-CalibrationIlluminant1"),
                             QStringLiteral("-CalibrationIlluminant2"), QStringLiteral("-ProfileHueSatMapDims"),
                             QStringLiteral("-ProfileToneCurve"), QStringLiteral("-ProfileLookTableDims"),
                             QStringLiteral("-ProfileHueSatMapEncoding"), QStringLiteral("-b")};
            for (const QString& n : names)
                args << folder.filePath(n);
            QProcess p;
            p.start(exiftool, args);
            // The longer timeout covers one process reading every installed profile.
            QVERIFY(p.waitForFinished(workdeadline::ms(120000)));
            fromExiftool = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
            // One JSON object per file, in the order the paths were given; SourceFile below checks
            // that order.
            QCOMPARE(fromExiftool.size(), names.size());
        }
        for (int i = 0; i < names.size(); ++i) {
            QFile file(folder.filePath(names[i]));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            DcpContent c;
            QVERIFY2(DcpReader::read(bytes, c), qPrintable(names[i]));
            QVERIFY2(!Qv_ColorimetryIF::isNull(c.colorMatrix1), qPrintable(names[i]));
            // Every installed profile is expected to carry a colour matrix and a first hue/sat
            // table.
            QVERIFY2(!c.hueSatTable1.isEmpty(), qPrintable(names[i]));

            DcpContent again;
            QVERIFY(DcpReader::read(DcpWriter::write(c), again));
            // This round trip runs even without exiftool, so the writer is always checked against
            // real profiles.
            compareContent(again, c);

            if (fromExiftool.isEmpty())
                continue;
            const QJsonObject o = fromExiftool.at(i).toObject();
            // Pairs each JSON object with the same file before comparing fields.
            QVERIFY(o.value("SourceFile").toString().endsWith(names[i]));
            QCOMPARE(c.profileName, o.value("ProfileName").toString());
            QCOMPARE(c.cameraModel, o.value("UniqueCameraModel").toString());
            QCOMPARE(c.lightSource1, o.value("CalibrationIlluminant1").toInt());
            QCOMPARE(c.lightSource2, o.value("CalibrationIlluminant2").toInt());
            QCOMPARE(c.hueSatEncoding, o.value("ProfileHueSatMapEncoding").toInt());
            const QStringList m1 = o.value("ColorMatrix1").toString().split(' ');
            QCOMPARE(m1.size(), 9);
            for (int k = 0; k < 9; ++k)
                QVERIFY(std::abs(m1[k].toDouble() - c.colorMatrix1[k / 3][k % 3]) < 1e-9);
            QStringList dims;
            for (int d : c.hueSatDims)
                dims << QString::number(d);
            QCOMPARE(dims.join(' '), o.value("ProfileHueSatMapDims").toString());
            dims.clear();
            for (int d : c.lookDims)
                dims << QString::number(d);
            QCOMPARE(dims.join(' '), o.value("ProfileLookTableDims").toString());
            // exiftool names long arrays by their size only.
            const QString curve = o.value("ProfileToneCurve").toString();
            const QRegularExpressionMatch large =
                QRegularExpression(QStringLiteral("large array of (\\d+) float")).match(curve);
            // Takes the value count from the "large array" summary if there is one, otherwise
            // counts the space-separated values; an empty string counts as 0.
            const int values = large.hasMatch() ? large.captured(1).toInt() : curve.isEmpty() ? 0 : curve.split(' ').size();
            // Two floats per point, so values / 2 is the number of points the reader must have.
            QCOMPARE(c.toneCurve.size(), values / 2);
        }
    }

    void locatesTheToneCurve_data()
    {
        QTest::addColumn<bool>("big");
        QTest::newRow("II") << false;
        QTest::newRow("MM") << true;
    }
    void locatesTheToneCurve()
    {
        QFETCH(bool, big);
        const QByteArray original = standardFile(big).bytes();
        // Assigning shares the data. The editor must detach bytes before handing out a writable
        // pointer, or the edit below would also change original.
        QByteArray bytes = original; // shared with original until the editor unshares it
        int curves = 0, points = 0, bits = 0;
        bool flag = true;
        void* data = nullptr;
        // Set to non-null sentinels so the test can see the editor clear them.
        void* second = &bytes;
        void* third = &bytes;
        QVERIFY(DcpByteEditor::dataDCPCurve(bytes, &curves, &points, &bits, &flag, &data, &second, &third));
        QCOMPARE(curves, 1);
        QCOMPARE(points, 3);
        QCOMPARE(bits, 32);
        QCOMPARE(flag, false);
        QVERIFY(second == nullptr && third == nullptr);
        char* p = static_cast<char*>(data);
        // Three points × 8 bytes = 24, and all of them must lie inside bytes.
        QVERIFY(p >= bytes.data() && p + 24 <= bytes.data() + bytes.size());

        // Editing through the pointer changes the caller's bytes, and only them.
        const DcpTestFile f(big);
        const float newY = 0.75f;
        std::uint32_t bits32;
        std::memcpy(&bits32, &newY, 4);
        // Offsets in the curve: point 0 x at 0 and y at 4, point 1 x at 8 and y at 12. So this
        // overwrites the middle point's y.
        std::memcpy(p + 12, f.u32(bits32).constData(), 4);
        QCOMPARE(read(bytes).toneCurve.y(1), 0.75);
        // The original still reads the old y, which proves the editor's pointer referred to the
        // detached copy.
        QCOMPARE(read(original).toneCurve.y(1), double(0.6f));

        // Null out-parameters are left alone.
        QVERIFY(DcpByteEditor::dataDCPCurve(bytes, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    }

    void noToneCurveWritesNothing()
    {
        // The file has a name but no usable curve. It checks that the curve is found by tag and
        // bounds, not by type.
        DcpTestFile f;
        f.text(50936, "no curve");
        f.floats(50941, {0, 0, 1, 1}); // floats under another tag
        f.raw(50940, 11, 2, 9999);    // a curve outside the bytes
        QByteArray bytes = f.bytes();
        int points = -5;
        void* data = &points;
        // On failure the outputs keep their values: points stays -5 and data still points at
        // points.
        QVERIFY(!DcpByteEditor::dataDCPCurve(bytes, nullptr, &points, nullptr, nullptr, &data, nullptr, nullptr));
        QCOMPARE(points, -5);
        QVERIFY(data == &points);
        QByteArray shortBytes("IIRC");
        // Only the 4-byte magic, with no directory offset; the editor must refuse it without
        // reading further.
        QVERIFY(!DcpByteEditor::dataDCPCurve(shortBytes, nullptr, &points, nullptr, nullptr, &data, nullptr, nullptr));
    }

    // Renaming: the name is written with its NUL, in place when it fits, at the end otherwise,
    // and reads back in both byte orders.
    void renames_data()
    {
        QTest::addColumn<bool>("big");
        QTest::addColumn<bool>("nameLast");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QString>("placement");
        for (bool big : {false, true}) {
            const char* order = big ? "MM" : "II";
            // "Q1 Standard" plus its NUL is 12 bytes. A longer name that is not the last data is
            // appended at the end, and the old 12 bytes are zeroed.
            QTest::addRow("%s longer, not last", order) << big << false << "A much longer profile name" << "appended";
            QTest::addRow("%s shorter, not last", order) << big << false << "Tiny" << "in place";
            // Ten characters and a NUL need 11 bytes, so the name fits the old 12 and is written
            // in place.
            QTest::addRow("%s same length, not last", order) << big << false << "Q1 Standar" << "in place";
            // When the name is the last data, the file is resized to end right after the new name,
            // whether that grows or shrinks it.
            QTest::addRow("%s longer, last", order) << big << true << "A much longer profile name" << "resized";
            QTest::addRow("%s shorter, last", order) << big << true << "Tiny" << "resized";
            // Up to three characters plus a NUL fit in the 4-byte value field, so the name goes
            // inline in the entry and the old 12 bytes are cleared.
            QTest::addRow("%s empty name", order) << big << false << "" << "inline";
            QTest::addRow("%s three characters", order) << big << false << "abc" << "inline";
            // Inline when the name was last: the file is cut at the old text's offset, since
            // nothing follows it.
            QTest::addRow("%s three characters, last", order) << big << true << "abc" << "inline, cut";
            // Four characters plus a NUL are 5 bytes, too many for the value field, so the name is
            // written in place.
            QTest::addRow("%s four characters", order) << big << false << "abcd" << "in place";
        }
    }
    void renames()
    {
        QFETCH(bool, big);
        QFETCH(bool, nameLast);
        QFETCH(QString, newName);
        QFETCH(QString, placement);
        DcpTestFile f(big);
        f.text(50708, "Quorvel Q1");
        if (!nameLast)
            f.text(50936, "Q1 Standard");
        f.floats(50940, {0.0f, 0.0f, 0.5f, 0.6f, 1.0f, 1.0f});
        if (nameLast)
            f.text(50936, "Q1 Standard");
        else
            f.text(50942, "(c) 2026");
        const QByteArray original = f.bytes();
        // A shared copy. The check on original below fails if the editor does not detach it before
        // writing.
        QByteArray bytes = original;
        QVERIFY(DcpByteEditor::setDescription(bytes, newName));

        const DcpContent c = read(bytes);
        QCOMPARE(c.profileName, newName);
        if (!nameLast)
            QCOMPARE(c.copyright, QStringLiteral("(c) 2026"));
        QCOMPARE(c.toneCurve.size(), 3);
        QCOMPARE(read(original).profileName, QStringLiteral("Q1 Standard"));

        // The count of the renamed entry includes the NUL, as an ASCII value's must.
        const DcpDirectory dir(bytes);
        for (int i = 0; i < dir.entryCount(); ++i) {
            if (dir.entry(i).tag == 50936)
                QCOMPARE(dir.entry(i).count, std::uint32_t(newName.size() + 1));
        }
        // The old name's offset in the unedited file; each placement is checked from there.
        const int oldOffset = original.indexOf("Q1 Standard");
        const int newSize = newName.size() + 1;
        if (placement == "appended") {
            QCOMPARE(bytes.size(), original.size() + newSize);
            QCOMPARE(bytes.right(newSize), newName.toLatin1() + QByteArray(1, '\0'));
            // The old text is zeroed, not left behind, once the name has moved to the end.
            QCOMPARE(bytes.mid(oldOffset, 12), QByteArray(12, '\0'));
        } else if (placement == "in place") {
            QCOMPARE(bytes.size(), original.size());
            // The new name is padded with NULs to the old 12 bytes.
            QCOMPARE(bytes.mid(oldOffset, 12), newName.toLatin1() + QByteArray(12 - newName.size(), '\0'));
        } else if (placement.startsWith("inline")) {
            // "inline" keeps the size and zeroes the old text; "inline, cut" ends the file exactly
            // where the old text began.
            QCOMPARE(bytes.size(), placement == "inline" ? original.size() : oldOffset);
            QCOMPARE(bytes.mid(oldOffset, 12), placement == "inline" ? QByteArray(12, '\0') : QByteArray());
        } else {
            const int lastOffset = original.lastIndexOf("Q1 Standard");
            // The resized file ends right after the new name and its NUL.
            QCOMPARE(bytes.size(), lastOffset + newSize);
            QCOMPARE(bytes.mid(lastOffset), newName.toLatin1() + QByteArray(1, '\0'));
        }
    }

    void renameRefusals()
    {
        DcpTestFile byteName;
        // A BYTE-typed name is refused, and the bytes must stay exactly as they were.
        byteName.text(50936, "Byte typed", 1);
        QByteArray b = byteName.bytes();
        const QByteArray before = b;
        QVERIFY(!DcpByteEditor::setDescription(b, QStringLiteral("x")));
        QCOMPARE(b, before);

        DcpTestFile outside;
        // ASCII with count 20 at offset 4000 lies outside the file, so there is nothing to
        // rewrite.
        outside.raw(50936, 2, 20, 4000);
        QByteArray o = outside.bytes();
        QVERIFY(!DcpByteEditor::setDescription(o, QStringLiteral("x")));
        // A header with the wrong magic is refused.
        QByteArray notDcp("II*\0\x08\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 22);
        QVERIFY(!DcpByteEditor::setDescription(notDcp, QStringLiteral("x")));
        QByteArray empty;
        QVERIFY(!DcpByteEditor::setDescription(empty, QStringLiteral("x")));
    }

    void exiftoolReadsARenamedProfile()
    {
        const QString exiftool = QStandardPaths::findExecutable(QStringLiteral("exiftool"));
        if (exiftool.isEmpty())
            QSKIP("exiftool is not installed");
        QByteArray bytes = DcpWriter::write(fullContent());
        // The name is long enough to be appended, so exiftool has to follow the entry's new offset
        // to the end of the file.
        QVERIFY(DcpByteEditor::setDescription(bytes, QStringLiteral("Renamed to something long enough")));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("renamed.dcp"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        QProcess p;
        p.start(exiftool, {QStringLiteral("-j"), QStringLiteral("-ProfileName"), path});
        QVERIFY(p.waitForFinished(workdeadline::ms(30000)));
        const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).array().at(0).toObject();
        QCOMPARE(o.value("ProfileName").toString(), QStringLiteral("Renamed to something long enough"));
        // After the append and the zeroed old text, exiftool must still find no overlap or bad
        // entry.
        QCOMPARE(exiftoolStructureWarnings(exiftool, path), QString());
    }
};

int runDcpFileTests(int argc, char** argv)
{
    TestDcpFile t;
    // Runs every private slot of TestDcpFile and returns QTest::qExec's result, which is non-zero
    // when any test fails.
    return QTest::qExec(&t, argc, argv);
}

#include "tst_dcpfile.moc"
