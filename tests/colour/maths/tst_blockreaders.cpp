/*
 * Tests the CGATS block readers against fixture files written into a temporary directory: whole
 * data sets read from a file and from a memory buffer, header fields, channel names, target
 * dimensions and linearisation curves. Each test writes its text with write() and passes the
 * returned local 8-bit path to a reader. It then checks the status, 0 on success and -1 on
 * refusal, and the output the reader filled. The data-driven slots pair a _data function of rows
 * with a body that fetches them, and missing() supplies a path that is never written, for the
 * open-failure cases.
 */
#include "colour/maths/FourCC.h"
#include "colour/maths/curves/Curves.h"
#include "colour/maths/files/CgatsBlockReaders.h"
#include "colour/maths/files/CgatsReader.h"
#include "colour/maths/records/CollectData.h"

#include <QtTest>

#include <cstring>
#include <memory>

namespace {

// Three patches, each with a sample id, a location, RGB and Lab; NUMBER_OF_FIELDS 8 matches the
// eight names on the format line, and both the file read and the buffer read use this text.
const QByteArray kRgbLab = "CGATS.17\n"
                           "ORIGINATOR \"Lab one\"\n"
                           "NUMBER_OF_FIELDS 8\n"
                           "BEGIN_DATA_FORMAT\n"
                           "SAMPLE_ID SAMPLE_LOC RGB_R RGB_G RGB_B LAB_L LAB_A LAB_B\n"
                           "END_DATA_FORMAT\n"
                           "BEGIN_DATA\n"
                           "1 A1 255 255 255 95.5 0.5 -1.5\n"
                           "2 A2 128 64 0 40.25 20 45\n"
                           "3 A3 0 0 0 5 0 0\n"
                           "END_DATA\n";

// Reads a length-prefixed header slot: byte 0 holds the count and the value follows, so a slot
// {2,'4','2',...} gives "42". Bytes past the count are not read, so the slot needs no terminator.
QByteArray header(const QByteArray& slot)
{
    return QByteArray(slot.constData() + 1, uchar(slot[0]));
}

} // namespace

class TestBlockReaders : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // Truncate matters because names such as "d.txt" are rewritten for every data row. qFatal
    // stops the run rather than let a reader open a stale or absent file. The path is returned as
    // local 8-bit bytes because the readers take C-string paths.
    QByteArray write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write fixture");
        f.write(bytes);
        return path.toLocal8Bit();
    }

    // A path inside the temporary directory that no test ever writes, so opening it fails.
    QByteArray missing() const { return dir.filePath("absent.txt").toLocal8Bit(); }

private slots:
    // Every later slot writes into dir, so a temporary directory that could not be made stops the
    // run here.
    void initTestCase() { QVERIFY(dir.isValid()); }

    void bufferReadsAsTheFileDoes()
    {
        auto fromFile = std::make_unique<CollectData>();
        CollectData* raw = fromFile.get();
        // The file read gives the reference set that the buffer read is compared with, field by
        // field.
        QCOMPARE(CollectTheData(write("m.txt", kRgbLab).constData(), &raw), short(0));

        // The text ends exactly at the length given: no terminator is needed beyond it.
        QByteArray text = kRgbLab;
        auto fromBuffer = std::make_unique<CollectData>();
        raw = fromBuffer.get();
        // text is a separate copy of kRgbLab, so any change made through text.data() would show in
        // the comparison on the next line.
        QCOMPARE(CollectTheDataBuffer(text.data(), text.size(), &raw), short(0));
        QCOMPARE(text, kRgbLab); // the caller's text is not changed

        QCOMPARE(fromBuffer->count, 3);
        QCOMPARE(fromBuffer->count, fromFile->count);
        QCOMPARE(fromBuffer->deviceSpace, fourcc("RGB "));
        QCOMPARE(fromBuffer->measSpace, fromFile->measSpace);
        QCOMPARE(fromBuffer->channelCount, fromFile->channelCount);
        for (int i = 0; i < fromFile->count; ++i) {
            const G_COLOR& a = fromFile->patches[i];
            const G_COLOR& b = fromBuffer->patches[i];
            QCOMPARE(b.id, a.id);
            QCOMPARE(QByteArray(b.name), QByteArray(a.name));
            QCOMPARE(std::memcmp(a.channels, b.channels, sizeof a.channels), 0);
            QCOMPARE(b.lab.L, a.lab.L);
            QCOMPARE(b.lab.b, a.lab.b);
        }
        // The second row has SAMPLE_ID 2 but is expected with id 1 and name A2.
        QCOMPARE(fromBuffer->patches[1].id, 1);
        QCOMPARE(QByteArray(fromBuffer->patches[1].name), QByteArray("A2"));
    }

    void bufferRefusals_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("length");
        // A length of -1 stands for the whole text in bufferRefusals. This row has a format block
        // but no rows between BEGIN_DATA and END_DATA.
        QTest::newRow("empty data block") << QByteArray("BEGIN_DATA_FORMAT\nRGB_R\nEND_DATA_FORMAT\nBEGIN_DATA\nEND_DATA\n") << -1;
        QTest::newRow("no data block") << QByteArray("CGATS.17\nORIGINATOR x\n") << -1;
        QTest::newRow("zero length") << kRgbLab << 0;
        QTest::newRow("negative length") << kRgbLab << -5;
        // The first three lines take 49 bytes, so a length of 60 stops 11 bytes into
        // BEGIN_DATA_FORMAT and the format block is never complete.
        QTest::newRow("format block cut by the length") << kRgbLab << 60;
    }
    void bufferRefusals()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, length);
        if (length == -1)
            length = text.size();
        auto set = std::make_unique<CollectData>();
        CollectData* raw = set.get();
        // A refusal must leave the set empty: a count of 0 and no patch array.
        QCOMPARE(CollectTheDataBuffer(text.data(), length, &raw), short(-1));
        QCOMPARE(set->count, 0);
        QVERIFY(set->patches == nullptr);
    }

    void headerFields()
    {
        // Covers a repeated key, where the later ORIGINATOR wins, quoted values with commas and
        // spaces, unquoted values, and a MATERIAL line that comes only after END_DATA and must not
        // be taken.
        const QByteArray text = "CGATS.17 extra\n"
                                "ORIGINATOR first\n"
                                "DESCRIPTOR \"Glossy paper, 2 passes\"\n"
                                "CREATED 2024-05-01\n"
                                "ORIGINATOR \"second one\"\n"
                                "SERIAL 42\n"
                                "BEGIN_DATA_FORMAT\nRGB_R\nEND_DATA_FORMAT\n"
                                "BEGIN_DATA\n10\nEND_DATA\n"
                                "MATERIAL after the data\n";
        // Each byte is replaced by 255 minus itself. The .ciex file holding these bytes must give
        // the same header as the plain .txt file.
        QByteArray scrambled = text;
        for (char& ch : scrambled)
            ch = char(255 - uchar(ch));
        for (const QByteArray& path : {write("h.txt", text), write("h.ciex", scrambled)}) {
            CD_refHdr h;
            // Fills the header with a non-zero pattern, so slots that are zero afterwards show
            // that the reader cleared them rather than leaving them as they were.
            std::memset(&h, 0x55, sizeof h);
            QCOMPARE(CollectTheHeader(path.constData(), &h), short(0));
            // fileId keeps the first seven bytes of the file: "CGATS.17 extra" gives "CGATS.1".
            QCOMPARE(QByteArray(h.fileId), QByteArray("CGATS.1"));
            QCOMPARE(header(h.originator), QByteArray("second one"));
            QCOMPARE(header(h.descriptor), QByteArray("Glossy paper, 2 passes"));
            QCOMPARE(header(h.created), QByteArray("2024-05-01"));
            QCOMPARE(header(h.serial), QByteArray("42"));
            // Absent, or only after the data: the slot stays zero.
            const char zero[kHeaderFieldSize] = {};
            QCOMPARE(std::memcmp(h.material, zero, sizeof zero), 0);
            QCOMPARE(std::memcmp(h.manufacturer, zero, sizeof zero), 0);
        }
        // A value longer than a slot is cut, never written past it.
        CD_refHdr h;
        // MANUFACTURER is given 200 'm's. The reader is expected to keep 63 of them and still
        // reach PROD_DATE on the next line.
        const QByteArray longValue = "ID\nMANUFACTURER " + QByteArray(200, 'm') + "\nPROD_DATE 2020\n";
        QCOMPARE(CollectTheHeader(write("long.txt", longValue).constData(), &h), short(0));
        QCOMPARE(header(h.manufacturer), QByteArray(63, 'm'));
        QCOMPARE(header(h.prodDate), QByteArray("2020"));
        // The seven bytes are taken straight across the line break, from "ID\nMANUFACTURER".
        QCOMPARE(QByteArray(h.fileId), QByteArray("ID\nMANU"));
        QCOMPARE(CollectTheHeader(missing().constData(), &h), short(-1));
    }

    void channelNames()
    {
        // The index counts from 0 while the keys count from 1: index 0 finds COLOR_CHANNEL_1 and
        // index 11 finds COLOR_CHANNEL_12. Index 2 has no COLOR_CHANNEL_3 and is refused.
        const QByteArray text = "CGATS.17\nCOLOR_CHANNEL_1 \"Pantone Orange\"\nCOLOR_CHANNEL_2 Green\nCOLOR_CHANNEL_12 Twelve\n";
        const QByteArray path = write("c.txt", text);
        char name[64];
        // Filling the buffer with 'x' makes a missing terminator show in the QByteArray
        // conversions below.
        std::memset(name, 'x', sizeof name);
        QCOMPARE(CollectTheChannel(path.constData(), 0, name, sizeof name), short(0));
        // Only the first word of a quoted value comes back: "Pantone Orange" gives "Pantone".
        QCOMPARE(QByteArray(name), QByteArray("Pantone"));
        QCOMPARE(CollectTheChannel(path.constData(), 1, name, sizeof name), short(0));
        QCOMPARE(QByteArray(name), QByteArray("Green"));
        QCOMPARE(CollectTheChannel(path.constData(), 11, name, sizeof name), short(0));
        QCOMPARE(QByteArray(name), QByteArray("Twelve"));
        QCOMPARE(CollectTheChannel(path.constData(), 2, name, sizeof name), short(-1));
        // A name that does not fit the caller's buffer is refused, not cut into it.
        char small[4];
        // "Green" needs six bytes with its terminator, more than the four available. The refusal
        // still leaves an empty string in the buffer.
        QCOMPARE(CollectTheChannel(path.constData(), 1, small, sizeof small), short(-1));
        QCOMPARE(small[0], '\0');
        // Only the header's first 5000 bytes are searched.
        const QByteArray late = "CGATS.17\n" + QByteArray(5000, ' ') + "\nCOLOR_CHANNEL_1 Late\n";
        QCOMPARE(CollectTheChannel(write("late.txt", late).constData(), 0, name, sizeof name), short(-1));
        QCOMPARE(CollectTheChannel(missing().constData(), 0, name, sizeof name), short(-1));
    }

    void targetDims_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<short>("status");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        // Tabs and repeated spaces between a keyword and its number are accepted. NUMBER_ROWS must
        // come before NUMBER_COLUMNS; a -7 in an expected column means the output is left as the
        // test set it.
        QTest::newRow("rows then columns") << QByteArray("X\nNUMBER_ROWS\t12\nNUMBER_COLUMNS  20\n") << short(0) << 12 << 20;
        QTest::newRow("columns first") << QByteArray("NUMBER_COLUMNS 20\nNUMBER_ROWS 12\n") << short(-1) << 12 << -7;
        QTest::newRow("no columns") << QByteArray("NUMBER_ROWS 12\n") << short(-1) << 12 << -7;
        QTest::newRow("no rows") << QByteArray("NUMBER_COLUMNS 20\n") << short(-1) << -7 << -7;
        // A keyword with no number after it leaves both outputs untouched and fails the read, even
        // though a valid NUMBER_COLUMNS follows.
        QTest::newRow("rows without a number") << QByteArray("NUMBER_ROWS\nNUMBER_COLUMNS 3\n") << short(-1) << -7 << -7;
        // The text ends right after NUMBER_COLUMNS, so rows is stored and columns never is.
        QTest::newRow("text ends in the keyword") << QByteArray("NUMBER_ROWS 2\nNUMBER_COLUMNS") << short(-1) << 2 << -7;
    }
    void targetDims()
    {
        QFETCH(QByteArray, text);
        QFETCH(short, status);
        QFETCH(int, rows);
        QFETCH(int, columns);
        // -7 is a marker that no row expects to be written, so the checks can tell which outputs
        // the reader touched.
        int r = -7, c = -7;
        QCOMPARE(CollectTargetDims(write("d.txt", text).constData(), &r, &c), status);
        QCOMPARE(r, rows);
        QCOMPARE(c, columns);
        QCOMPARE(CollectTargetDims(missing().constData(), &r, &c), short(-1));
    }

    void linearisation_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<bool>("withBlack");
        QTest::addColumn<short>("status");
        QTest::addColumn<QString>("readCurves"); // which of C, M, Y, K were replaced
        // Each curve is a name line, then a line of inputs, then a line of outputs. Magenta
        // separates values with commas and yellow with tabs, and a blank line and an indented name
        // come before YELLOW.
        const QByteArray cmy = "CYAN\n0 50 100\n0 40 100\n"
                               "MAGENTA\n0, 50, 100\n0, 45, 100\n"
                               "\n  YELLOW\n0\t100\n0\t100\n";
        QTest::newRow("CMY without black") << QByteArray("LINEARIZATION\n" + cmy + "BEGIN_DATA\n") << false << short(0) << "CMY";
        QTest::newRow("black asked, none there") << QByteArray("LINEARIZATION\n" + cmy + "OTHER\nBEGIN_DATA\n") << true << short(0) << "CMY";
        QTest::newRow("black read") << QByteArray("LINEARIZATION\n" + cmy + "BLACK\n0 100\n0 80\n") << true << short(0) << "CMYK";
        // Cyan and magenta are replaced before the read fails, so partial results stay in the
        // caller's curves.
        QTest::newRow("ends before yellow") << QByteArray("LINEARIZATION\nCYAN\n0 100\n0 90\nMAGENTA\n0 100\n0 90\n") << false << short(-1) << "CM";
        QTest::newRow("other word before yellow") << QByteArray("LINEARIZATION\nCYAN\n0 100\n0 90\nGREEN\n0 1\n0 1\n") << false << short(-1) << "C";
        // Yellow is read even with no cyan or magenta before it, but the status is still -1.
        QTest::newRow("yellow alone") << QByteArray("LINEARIZATION\nYELLOW\n0 100\n0 90\nEND\n") << false << short(-1) << "Y";
        // A LINEARIZATION block placed after BEGIN_DATA is not read, and its absence is not an
        // error.
        QTest::newRow("no block before the data") << QByteArray("BEGIN_DATA\nLINEARIZATION\n" + cmy) << false << short(0) << "";
        // Three inputs against two outputs: the read is refused and cyan is left unchanged.
        QTest::newRow("counts differ") << QByteArray("LINEARIZATION\nCYAN\n0 50 100\n0 100\n") << false << short(-1) << "";
        QTest::newRow("a value that is no number") << QByteArray("LINEARIZATION\nCYAN\n0 x 100\n0 5 100\n") << false << short(-1) << "";
        QByteArray many;
        // Builds 102 values, 0 to 101, for both the input line and the output line.
        for (int k = 0; k < 102; ++k)
            many += QByteArray::number(k) + ' ';
        QTest::newRow("more values than a curve holds") << QByteArray("LINEARIZATION\nCYAN\n" + many + "\n" + many + "\n") << false << short(-1) << "";
    }
    void linearisation()
    {
        QFETCH(QByteArray, block);
        QFETCH(bool, withBlack);
        QFETCH(short, status);
        QFETCH(QString, readCurves);
        short err = 0;
        Curves c(256, &err), m(256, &err), y(256, &err), k(256, &err);
        QCOMPARE(err, short(0));
        // A curve counts as read when its ctrlCount differs from the count Curves(256) set. That
        // works only because every fixture curve has fewer points than this default.
        const short defaults = c.ctrlCount;
        QVERIFY(defaults > 3); // every curve read here has fewer points
        Curves* curves[4] = {&c, &m, &y, &k};
        const QByteArray path = write("lin.txt", "CGATS.17\n" + block);
        // withBlack asks for a fourth curve. With no BLACK block the read still succeeds and K
        // keeps its default.
        QCOMPARE(CollectTheLin(path.constData(), curves, withBlack), status);
        const char letters[4] = {'C', 'M', 'Y', 'K'};
        for (int i = 0; i < 4; ++i)
            QCOMPARE(curves[i]->ctrlCount != defaults, readCurves.contains(QLatin1Char(letters[i])));
        if (status == 0 && readCurves.startsWith("CMY")) {
            // Cyan's points come from "0 50 100" and "0 40 100", so ctrlY[1] is 40. Yellow's two
            // tab-separated points put 100 at ctrlX[1].
            QCOMPARE(c.ctrlCount, short(3));
            QCOMPARE(c.ctrlY[1], 40.0f);
            QCOMPARE(m.ctrlY[1], 45.0f); // commas after numbers
            QCOMPARE(y.ctrlCount, short(2));
            QCOMPARE(y.ctrlX[1], 100.0f);
        }
        QCOMPARE(CollectTheLin(missing().constData(), curves, false), short(-1));
    }
};

QTEST_GUILESS_MAIN(TestBlockReaders)
#include "tst_blockreaders.moc"
