/*
 * Qt test cases for the measurement-file code: the line, token and keyword scanners, the probes
 * that pull one value or comment out of a file, the table reader in its file, buffer and string
 * forms, the refusal record it fills, and the writers on CollectData. Most slots build a text,
 * store it in the shared temporary directory through write(), read it into a fresh CollectData
 * through read() or readPath(), and compare the counts, colour spaces, patch fields or
 * CgatsRefusal fields that come back. Writer tests go the other way: makeSet() fills a set with
 * recognisable values, mSave or a list writer writes it, and the text is compared whole or read
 * back and compared field by field. Little CMS is the outside reference for keyword values and for
 * XYZ to Lab. The temporary directory lives as long as the test object, so names such as m.txt are
 * reused and overwritten from slot to slot, and one slot changes the working directory and then
 * sets it back.
 */
#include "colour/maths/FourCC.h"
#include "colour/maths/conversions/LabConversions.h"
#include "colour/maths/files/CgatsProbes.h"
#include "colour/maths/files/CgatsReader.h"
#include "colour/maths/files/CgatsText.h"
#include "colour/maths/files/MeasurementText.h"
#include "colour/maths/files/OpenedFile.h"
#include "colour/maths/records/CollectData.h"
#include "colour/maths/records/MeasurementStatus.h"
#include "colour/maths/spectral/SpectralWeighting.h"
#include "tests/support/LinkedSaveTarget.h"

#include <QtTest>
#include <lcms2.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Builds the byte-complemented form of a text, the encoding the reader is expected to undo for
// files whose name marks them (the ".ciex" and ".CIEX" files below). Applying it twice gives the
// input back, so the same plain text can be checked both ways.
QByteArray complemented(const QByteArray& text)
{
    // The copy is changed in place, so the result always has exactly as many bytes as the input,
    // embedded NULs included.
    QByteArray out = text;
    // Each byte goes through uchar so that bytes above 127, negative as char, map right: 'A' (65)
    // becomes 190, and 200 becomes 55.
    for (char& c : out)
        c = char(255 - uchar(c));
    return out;
}

} // namespace

// One test object runs every slot in order, and all of them share the same temporary directory, so
// a file written by one slot may still be there, under the same name, when the next slot writes it
// again.
class TestFiles : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // Stores the bytes under the given name in the temporary directory, replacing any earlier file
    // of that name, and returns the full path. Failing to open the file ends the whole run through
    // qFatal, since every check that followed would read no fixture at all.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        // Truncate matters because names such as m.txt, fault.txt or cut.txt are written again by
        // later rows with shorter texts; without it the tail of an older fixture would stay
        // behind.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write fixture");
        f.write(bytes);
        return path;
    }

    // Reads text through CollectTheData into a fresh set; the status in *status.
    std::unique_ptr<CollectData> read(const QByteArray& text, short* status, const QString& name = "m.txt")
    {
        // The reader takes a C string path, so the path is turned into the local 8-bit encoding
        // and kept alive in this QByteArray for the whole call.
        const QByteArray path = write(name, text).toLocal8Bit();
        // A fresh, default-built set for each call, so no patches from an earlier read can leak
        // into the counts compared afterwards.
        auto set = std::make_unique<CollectData>();
        // CollectTheData takes the address of a CollectData pointer; raw points at the set the
        // unique_ptr owns, and the unique_ptr is what goes back to the caller.
        CollectData* raw = set.get();
        *status = CollectTheData(path.constData(), &raw);
        // The set is returned whether the read worked or not, so refusal tests can check that it
        // was left with no patches and a count of 0.
        return set;
    }


    // Reads a written file back whole for the golden comparisons.
    QByteArray contents(const QString& path)
    {
        QFile f(path);
        // A file that cannot be opened reads as "<missing>", so a comparison against the expected
        // text fails with a visible value instead of matching an empty expectation.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // A set of n patches with every field set to something recognisable.
    static std::unique_ptr<CollectData> makeSet(int n, int samples = 0)
    {
        // mAllocate(n) is called before any patch is touched; the loop below writes into
        // patches[0] to patches[n-1].
        auto set = std::make_unique<CollectData>();
        set->mAllocate(n);
        for (int i = 0; i < n; ++i) {
            // The patch is taken by reference so every field written below lands in the set
            // itself.
            G_COLOR& p = set->patches[i];
            // Zeroing first leaves name, control and the spectrum empty unless set below or by the
            // caller; the golden outputs depend on this, for instance an unnamed patch written as
            // "" and an empty control written as N.
            std::memset(&p, 0, sizeof p);
            // Ids count from 0, the same as the reader's ids after a 1-based file is read.
            p.id = i;
            // Each of the eight channels holds 10 times its index plus the patch index plus 0.25:
            // patch 1, channel 2 is 21.25, the value the RGB golden shows as "21.25" in row C1.
            for (int c = 0; c < 8; ++c)
                p.channels[c] = float(10 * c + i) + 0.25f;
            // XYZ rise by 1 per patch from 40, 42.5 and 30.125, values with few binary digits so
            // written text can be compared exactly.
            p.xyz = {40.0f + i, 42.5f + i, 30.125f + i};
            // Lab is derived from the XYZ just set, so both agree; patch 0 comes out near 71.214,
            // -3.019, 7.430, as the writer goldens show.
            XYZ2Lab(&p.xyz, &p.lab);
            // LCh keeps L* from the Lab but fixes C at 12.5 and h at 270 whatever the Lab says, so
            // a writer that prints 12.500 and 270.000 is copying the stored LCh rather than
            // deriving it.
            p.lch = {p.lab.L, 12.5f, 270.0f};
            // DE2000 grows 1.5 per patch, so patch 0 has 0 and prints as " 0.00".
            p.de2000 = 1.5f * i;
            if (samples > 0) {
                // Spectra start at 400 nm in 10 nm steps and end at 400 + 10 * (samples - 1):
                // three samples give 400, 410 and 420.
                p.spectrum.start = 400;
                p.spectrum.step = 10;
                p.spectrum.end = 400 + 10 * (samples - 1);
                // Sample k holds 10 + k + i/8: patch 1, sample 2 is 12.125, written as "12.1250"
                // in the general writer's golden.
                for (int k = 0; k < samples; ++k)
                    p.spectrum.values[k] = 10.0 + k + i / 8.0;
            }
        }
        // The flag follows the argument alone; with samples 0 the spectrum stays all zero from the
        // memset.
        set->hasSpectra = samples > 0;
        return set;
    }

    // Same as read(), but for a file that already exists, such as one the writer just wrote or an
    // installed characterisation file, so nothing is rewritten before reading.
    std::unique_ptr<CollectData> readPath(const QString& path, short* status)
    {
        auto set = std::make_unique<CollectData>();
        CollectData* raw = set.get();
        *status = CollectTheData(path.toLocal8Bit().constData(), &raw);
        return set;
    }

private slots:
    // Every slot writes into dir; if the temporary directory could not be made, all of them would
    // fail on their fixtures instead of on what they test.
    void initTestCase()
    {
        QVERIFY(dir.isValid());
    }

    // Each row gives a text, what must remain after one GetNextLine call, and whether the call
    // reports the text as used up.
    void nextLine_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("rest");
        QTest::addColumn<bool>("exhausted");
        // The cursor lands on the first byte of the next line; "b" and the blank belong to the
        // line passed over.
        QTest::newRow("LF") << QByteArray("a b\nc") << QByteArray("c") << false;
        QTest::newRow("CR LF") << QByteArray("a\r\nc") << QByteArray("c") << false;
        QTest::newRow("CR") << QByteArray("a\rc") << QByteArray("c") << false;
        // Blanks and tabs opening the next line are skipped with the line end, so the cursor lands
        // on "c", not on a blank.
        QTest::newRow("blanks opening the line") << QByteArray("a\n \t c") << QByteArray("c") << false;
        // Up to three LF in a row are all taken as one line end: "a", then three LF, leaves "c".
        QTest::newRow("three LF pass") << QByteArray("a\n\n\nc") << QByteArray("c") << false;
        // A fourth LF is left for the next call: four LF leave "\nc", an empty line the caller
        // still sees.
        QTest::newRow("four LF leave an empty line") << QByteArray("a\n\n\n\nc") << QByteArray("\nc") << false;
        // Two CR LF pairs behave as two LF: both pass and "c" remains.
        QTest::newRow("CR LF twice") << QByteArray("a\r\n\r\nc") << QByteArray("c") << false;
        // No line end at all: the call reports the text used up and leaves nothing.
        QTest::newRow("last line") << QByteArray("abc") << QByteArray() << true;
        // A line end that is the last byte also counts as the end of the text, leaving nothing.
        QTest::newRow("ends in LF") << QByteArray("abc\n") << QByteArray() << true;
    }
    // Runs one row: GetNextLine moves cursor and remaining together through the text.
    void nextLine()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, rest);
        QFETCH(bool, exhausted);
        // No terminating NUL: the walk must stay within the count.
        std::string buffer(text.constData(), size_t(text.size()));
        char* cursor = buffer.data();
        long remaining = long(buffer.size());
        // The return value is the exhaustion flag; rest is compared as the bytes between the moved
        // cursor and the end.
        QCOMPARE(GetNextLine(&cursor, &remaining), exhausted);
        // remaining is the count of bytes left after the cursor; building the QByteArray from it
        // shows both fields moved together.
        QCOMPARE(QByteArray(cursor, int(remaining)), rest);
        // The cursor plus the count left must always equal the end of the buffer: every byte the
        // call passes over is taken off remaining, no more and no fewer.
        QCOMPARE(cursor + remaining, buffer.data() + buffer.size());
    }

    // GetNextToken returns false while text follows the token it passed over and true once the
    // text is used up; SkipWhiteSpace returns true when only blanks remained.
    void tokens()
    {
        std::string text = "ab\t c\n d";
        char* cursor = text.data();
        long remaining = long(text.size());
        // From "ab", the token and the tab and blank after it are passed over, landing on "c".
        QVERIFY(!GetNextToken(&cursor, &remaining));
        QCOMPARE(*cursor, 'c');
        // After "c" the call stops on the LF; a token never runs past a line end to "d".
        QVERIFY(!GetNextToken(&cursor, &remaining));
        QCOMPARE(*cursor, '\n');
        QVERIFY(!GetNextToken(&cursor, &remaining)); // an empty token at the line end
        QCOMPARE(*cursor, '\n');
        std::string blanks = "  \t";
        cursor = blanks.data();
        remaining = long(blanks.size());
        // Blanks and a tab with nothing after them: the call reports the end and leaves remaining
        // at 0.
        QVERIFY(SkipWhiteSpace(&cursor, &remaining));
        QCOMPARE(remaining, 0L);
        std::string tail = "abc";
        cursor = tail.data();
        // The count, not a terminator, bounds the walk; "abc" has no blank after it.
        remaining = 3;
        // A token running to the end of the text returns true and leaves nothing.
        QVERIFY(GetNextToken(&cursor, &remaining));
        QCOMPARE(remaining, 0L);
    }

    // GetKeywordValue fills a length-prefixed buffer: the first byte holds the count and the value
    // follows it. Each row gives the line, the keyword sought, the expected result (1 found, 0
    // not) and the value.
    void keywordValue_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("keyword");
        QTest::addColumn<short>("result");
        QTest::addColumn<QByteArray>("value");
        // A tab between keyword and value separates them as a blank does.
        QTest::newRow("tab") << QByteArray("KEYWORD\tMY_FIELD\n") << QByteArray("KEYWORD") << short(1) << QByteArray("MY_FIELD");
        // Trailing blanks after the value are not part of it: "380", not "380 ".
        QTest::newRow("blanks") << QByteArray("SPECTRUM_START   380 \n") << QByteArray("SPECTRUM_START") << short(1) << QByteArray("380");
        // Quotes keep the blank inside the value and are themselves dropped.
        QTest::newRow("quoted") << QByteArray("KEYWORD \"A B\"\n") << QByteArray("KEYWORD") << short(1) << QByteArray("A B");
        // Two quotes with nothing between them give an empty value even though "x" follows the
        // closing quote.
        QTest::newRow("empty quotes") << QByteArray("KEYWORD \"\"x\n") << QByteArray("KEYWORD") << short(1) << QByteArray();
        // A quote left open stops at the line end, so the next line's text is never taken in.
        QTest::newRow("open quote stops at the line") << QByteArray("KEYWORD \"A B\nnext\"") << QByteArray("KEYWORD") << short(1) << QByteArray("A B");
        QTest::newRow("a tab ends a word") << QByteArray("KEYWORD a\tb c") << QByteArray("KEYWORD") << short(1) << QByteArray("a");
        // The keyword sought is SAMPLE_ID and the line holds KEYWORDS: not found, result 0.
        QTest::newRow("other keyword") << QByteArray("KEYWORDS x") << QByteArray("SAMPLE_ID") << short(0) << QByteArray();
        // An empty keyword never matches, even though the line starts with a word.
        QTest::newRow("empty keyword") << QByteArray("x y") << QByteArray("") << short(0) << QByteArray();
        // The keyword at the very end of the text is found with an empty value rather than reading
        // beyond the text.
        QTest::newRow("at the very end") << QByteArray("KEYWORD") << QByteArray("KEYWORD") << short(1) << QByteArray();
        // A 300-character value in a 64-byte buffer is cut to 63 characters, since the first byte
        // holds the count.
        QTest::newRow("long value cut") << QByteArray("KEYWORD " + QByteArray(300, 'x')) << QByteArray("KEYWORD") << short(1) << QByteArray(63, 'x');
    }
    // Runs one row against a 64-byte output buffer.
    void keywordValue()
    {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, keyword);
        QFETCH(short, result);
        QFETCH(QByteArray, value);
        unsigned char out[64];
        // 0xee marks every byte the function does not write, so a count byte left unset shows up
        // as a wrong length rather than as a chance match.
        std::memset(out, 0xee, sizeof out);
        // sizeof out passes the capacity, 64, which bounds both the count byte and the copied
        // bytes.
        QCOMPARE(GetKeywordValue(line.constData(), keyword.constData(), out, sizeof out), result);
        if (result)
            QCOMPARE(QByteArray(reinterpret_cast<const char*>(out + 1), out[0]), value);
        // Entry 7 of the reader's keyword table must be KEYWORD, the word the rows above declare
        // fields with.
        QCOMPARE(QByteArray(cgats_keywords[7]), QByteArray("KEYWORD"));
    }

    // A keyword's value as Little CMS reads it (cmsIT8GetProperty): in double or single quotes,
    // or a word; a comment after it is none of it.
    void keywordValueAsLittleCms_data()
    {
        // The value as it stands after NORMALIZED_TO_Y_100 on the line, quotes and comments
        // included.
        QTest::addColumn<QByteArray>("value"); // as the line writes it after the keyword
        QTest::newRow("double quotes") << QByteArray("\"NO\"");
        QTest::newRow("double quotes and a comment") << QByteArray("\"NO\" # said by the instrument");
        QTest::newRow("single quotes") << QByteArray("'NO'");
        QTest::newRow("single quotes and a comment") << QByteArray("'YES' # note");
        QTest::newRow("a word and a comment") << QByteArray("YES # note");
        QTest::newRow("a word against a comment") << QByteArray("NO#note");
        QTest::newRow("quotes against a comment") << QByteArray("\"NO\"#note");
        QTest::newRow("a single quote in double quotes") << QByteArray("\"a'b c\"");
        QTest::newRow("a double quote in single quotes") << QByteArray("'a\"b c'");
        QTest::newRow("a tab before") << QByteArray("\tNO");
    }
    void keywordValueAsLittleCms()
    {
        QFETCH(QByteArray, value);
        const QByteArray line = "NORMALIZED_TO_Y_100 " + value;
        // A minimal but complete CGATS.17 text around the header line, so Little CMS parses the
        // property the same way it would in a real file.
        const QByteArray text = "CGATS.17\n" + line + "\nNUMBER_OF_FIELDS 2\nBEGIN_DATA_FORMAT\nSAMPLE_ID XYZ_Y\n"
                                "END_DATA_FORMAT\nNUMBER_OF_SETS 1\nBEGIN_DATA\n1 50\nEND_DATA\n";
        // Little CMS parses from memory; a null handle means it refused the text, and the row
        // fails before any comparison.
        cmsHANDLE it8 = cmsIT8LoadFromMem(nullptr, text.constData(), cmsUInt32Number(text.size()));
        QVERIFY(it8);
        const char* property = cmsIT8GetProperty(it8, "NORMALIZED_TO_Y_100");
        const QByteArray expected = property ? QByteArray(property) : QByteArray("<none>");
        // Freed before the comparisons: a failing QCOMPARE returns from the slot at once and would
        // otherwise leave the handle allocated.
        cmsIT8Free(it8);
        unsigned char out[64];
        // GetKeywordValue must find the keyword and return exactly the string Little CMS returns
        // for it.
        QCOMPARE(GetKeywordValue(line.constData(), "NORMALIZED_TO_Y_100", out, sizeof out), short(1));
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(out + 1), out[0]), expected);
    }

    // Argyll's targets (CTI1, CTI2, CTI3) and the program's own files ("Reference File") write
    // their spectra in percent, also where every value is small (a black, a dark ink). Argyll's
    // are read so whatever their SPECTRAL_NORM says; every other file's SPECTRAL_NORM says the
    // scale before its type does; other files leave it to a guess, which the reader reports. The
    // L* are spec2cie's (Argyll 2.3.1, D50, 2°) for the same CTI3, with SPECTRAL_NORM "1.0",
    // "1.000000", "100" and none alike.
    void argyllSpectraInPercent_data()
    {
        // The leading text of the chart: the sheet type, possibly with blank lines, a byte-order
        // mark or SPECTRAL_NORM lines around it.
        QTest::addColumn<QByteArray>("sheet");
        // Every one of the 36 bands of a patch holds this value, so each spectrum is flat and its
        // a*, b* near 0.
        QTest::addColumn<double>("first"); // flat reflectance of the two patches, as written
        QTest::addColumn<double>("second");
        QTest::addColumn<double>("firstL");
        QTest::addColumn<double>("secondL");
        // The SpectralScale value the reader reports, compared as int.
        QTest::addColumn<int>("scale");
        // 1.5 and 0.8 are at most 2, so a guess would take them as fractions; the CTI3 type alone
        // makes them percent, giving L* 12.6081 and 7.22637.
        QTest::newRow("CTI3 blacks of 1.5 and 0.8 %") << QByteArray("CTI3") << 1.5 << 0.8 << 12.6081 << 7.22637
                                                      << int(SpectralScale::Percent);
        QTest::newRow("CTI1 blacks") << QByteArray("CTI1") << 1.5 << 0.8 << 12.6081 << 7.22637
                                     << int(SpectralScale::Percent);
        // Blank lines before the sheet type do not hide it.
        QTest::newRow("CTI2 after blank lines") << QByteArray("\n\nCTI2") << 1.5 << 0.8 << 12.6081 << 7.22637
                                                << int(SpectralScale::Percent);
        // Paper at 90 and a black at 1.5 percent: L* 95.9968 and 12.6081.
        QTest::newRow("CTI3 paper and black") << QByteArray("CTI3") << 90.0 << 1.5 << 95.9968 << 12.6081
                                              << int(SpectralScale::Percent);
        // Another file: values at most 2 are fractions, some above 2 make them percent.
        QTest::newRow("CGATS fractions") << QByteArray("CGATS.17") << 0.9 << 0.015 << 95.9968 << 12.6081
                                         << int(SpectralScale::GuessedFraction);
        // Values above 2 make the reader guess percent; 90 and 1.5 give the same L* as 0.9 and
        // 0.015 read as fractions in the row before, 95.9968 and 12.6081.
        QTest::newRow("CGATS percent") << QByteArray("CGATS.17") << 90.0 << 1.5 << 95.9968 << 12.6081
                                       << int(SpectralScale::GuessedPercent);
        // The program's own first line, "Reference File", reads as percent, as a CTI type does.
        QTest::newRow("the program's own file of blacks")
            << QByteArray("Reference File") << 1.5 << 0.8 << 12.6081 << 7.22637 << int(SpectralScale::Percent);
        // The program's own file as an editor may save it: recognised as Argyll's targets are.
        QTest::newRow("the program's own file after a byte-order mark")
            << QByteArray("\xEF\xBB\xBF" "Reference File") << 1.5 << 0.8 << 12.6081 << 7.22637 << int(SpectralScale::Percent);
        // A CR LF line end before the first line is skipped as blank.
        QTest::newRow("the program's own file after a blank line")
            << QByteArray("\r\nReference File") << 1.5 << 0.8 << 12.6081 << 7.22637 << int(SpectralScale::Percent);
        // A byte-order mark, blanks and a tab before the first line, and blanks after it, still
        // leave it recognised.
        QTest::newRow("the program's own file after a byte-order mark and blanks")
            << QByteArray("\xEF\xBB\xBF  \n\tReference File  ") << 1.5 << 0.8 << 12.6081 << 7.22637
            << int(SpectralScale::Percent);
        // Its stated scale comes first: the program's own file is no Argyll target.
        QTest::newRow("the program's own file saying fractions")
            << QByteArray("Reference File\nSPECTRAL_NORM \"1\"") << 0.9 << 0.015 << 95.9968 << 12.6081
            << int(SpectralScale::Stated);
        // A CGATS file stating 100 has its blacks read as percent, and the scale is reported as
        // stated, not guessed.
        QTest::newRow("blacks said in percent") << QByteArray("CGATS.17\nKEYWORD \"SPECTRAL_NORM\"\nSPECTRAL_NORM \"100\"")
                                                << 1.5 << 0.8 << 12.6081 << 7.22637 << int(SpectralScale::Stated);
        // The stated scale "1.000000" reads 0.9 and 0.015 as fractions, the same L* as 90 and 1.5
        // in percent.
        QTest::newRow("fractions said so") << QByteArray("CGATS.17\nSPECTRAL_NORM \"1.000000\"") << 0.9 << 0.015
                                           << 95.9968 << 12.6081 << int(SpectralScale::Stated);
        // Argyll's targets are in percent whatever their SPECTRAL_NORM says, as spec2cie reads
        // them (a CTI3 saying "1.0" beside spectra in percent is no chart 100 times too bright).
        QTest::newRow("CTI3 saying 1.0") << QByteArray("CTI3\nKEYWORD \"SPECTRAL_NORM\"\nSPECTRAL_NORM \"1.0\"") << 1.5
                                         << 0.8 << 12.6081 << 7.22637 << int(SpectralScale::Percent);
        // A CTI3 stating fractions is still read as percent.
        QTest::newRow("CTI3 saying 1.000000") << QByteArray("CTI3\nSPECTRAL_NORM \"1.000000\"") << 1.5 << 0.8
                                              << 12.6081 << 7.22637 << int(SpectralScale::Percent);
        // A CTI3 stating 100 agrees with the type, reported as Percent, not Stated.
        QTest::newRow("CTI3 saying 100") << QByteArray("CTI3\nKEYWORD \"SPECTRAL_NORM\"\nSPECTRAL_NORM \"100\"") << 1.5
                                         << 0.8 << 12.6081 << 7.22637 << int(SpectralScale::Percent);
        // Even values no larger than 1 are percent in a CTI3: 0.9 percent is a very dark patch of
        // L* 8.12897, and 0.015 percent gives 0.135494.
        QTest::newRow("CTI3 saying 1 over values of at most 1") << QByteArray("CTI3\nSPECTRAL_NORM 1") << 0.9 << 0.015
                                                                 << 8.12897 << 0.135494 << int(SpectralScale::Percent);
        // A byte-order mark before CTI3 still lets the type override SPECTRAL_NORM.
        QTest::newRow("CTI3 after a byte-order mark") << QByteArray("\xEF\xBB\xBF" "CTI3\nSPECTRAL_NORM \"1.0\"") << 1.5
                                                      << 0.8 << 12.6081 << 7.22637 << int(SpectralScale::Percent);
        // A stated scale of 0 is ignored, and the values fall to the guess: at most 2, so
        // fractions.
        QTest::newRow("a scale of 0 is passed over") << QByteArray("CGATS.17\nSPECTRAL_NORM \"0\"") << 0.9 << 0.015
                                                     << 95.9968 << 12.6081 << int(SpectralScale::GuessedFraction);
        // A scale that is no number is ignored; the own-file line then decides percent.
        QTest::newRow("a scale that is no number is passed over")
            << QByteArray("Reference File\nSPECTRAL_NORM \"percent\"") << 1.5 << 0.8 << 12.6081 << 7.22637
            << int(SpectralScale::Percent);
        // Not a sheet type: a word that begins like one.
        QTest::newRow("CTI30 is no target") << QByteArray("CTI30") << 0.9 << 0.015 << 95.9968 << 12.6081
                                            << int(SpectralScale::GuessedFraction);
        // "Reference Files" is not the own file's line: the match covers the whole line, and 0.9
        // and 0.015 fall to the fraction guess.
        QTest::newRow("Reference Files is no own file") << QByteArray("Reference Files") << 0.9 << 0.015 << 95.9968
                                                        << 12.6081 << int(SpectralScale::GuessedFraction);
    }
    // Builds a two-patch CMYK chart of 36 flat bands from the row's leading text and values, reads
    // it with CollectTheDataText and checks the scale reported and the Lab of each patch.
    void argyllSpectraInPercent()
    {
        QFETCH(QByteArray, sheet);
        QFETCH(double, first);
        QFETCH(double, second);
        QFETCH(double, firstL);
        QFETCH(double, secondL);
        QFETCH(int, scale);
        // The header names 36 bands from 380 to 730 nm and 41 fields, the five SAMPLE_ID and CMYK
        // fields plus the bands.
        QByteArray text = sheet + "\n\nDESCRIPTOR \"Argyll Calibration Target chart information 3\"\n"
                                  "SPECTRAL_BANDS \"36\"\nSPECTRAL_START_NM \"380.000000\"\nSPECTRAL_END_NM \"730.000000\"\n\n"
                                  "NUMBER_OF_FIELDS 41\nBEGIN_DATA_FORMAT\nSAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K";
        // 380 to 730 in 10 nm steps is 36 names, matching SPECTRAL_BANDS.
        for (int wl = 380; wl <= 730; wl += 10)
            text += " SPEC_" + QByteArray::number(wl);
        text += "\nEND_DATA_FORMAT\n\nNUMBER_OF_SETS 2\nBEGIN_DATA\n";
        // Two rows, one for each value of the row.
        for (const double v : {first, second}) {
            // The first row is a white CMYK, the second a full CMYK; the device values do not
            // enter the Lab compared.
            text += v == first ? "1 0 0 0 0" : "2 100 100 100 100";
            // The same value in each of the 36 bands, written with six decimals.
            for (int k = 0; k < 36; ++k)
                text += " " + QByteArray::number(v, 'f', 6);
            text += "\n";
        }
        text += "END_DATA\n";
        // CollectTheDataText reads from a std::string rather than from a file.
        std::string chart(text.constData(), size_t(text.size()));
        CollectData set;
        CollectData* raw = &set;
        // Unused here beyond the call; the refusal is not compared since every row must read.
        CgatsRefusal why;
        // Starts as None, so a reader that never reports a scale fails the comparison for every
        // row.
        SpectralScale read = SpectralScale::None;
        // Status 0: every row reads, whatever scale it takes.
        QCOMPARE(CollectTheDataText(chart, &raw, &why, &read), short(0));
        QCOMPARE(int(read), scale);
        // The spectra must be taken as spectra, not only as device values.
        QVERIFY(set.hasSpectra);
        QCOMPARE(set.count, 2);
        // The expected L* of the two patches in row order.
        const double L[2] = {firstL, secondL};
        // The spectra are flat: spec2cie's a* and b* lie within 0.005 of 0.
        for (int i = 0; i < 2; ++i)
            QVERIFY2(std::abs(set.patches[i].lab.L - L[i]) < 0.01 && std::abs(set.patches[i].lab.a) < 0.01 &&
                         std::abs(set.patches[i].lab.b) < 0.01,
                     qPrintable(QStringLiteral("patch %1: Lab %2 %3 %4, expected L* %5")
                                    .arg(i + 1)
                                    .arg(set.patches[i].lab.L)
                                    .arg(set.patches[i].lab.a)
                                    .arg(set.patches[i].lab.b)
                                    .arg(L[i])));
    }

    // Checks the probes StringExists, CollectTheString and CollectTheComment on a plain file and
    // on its complemented copy, then on missing, empty and partial files.
    void probes()
    {
        // The fixture holds a value ending at a tab (MaxValue), one in single quotes with a blank
        // inside (Make), a comment block of one line, and "Tail=" with nothing after it at the
        // very end.
        const QByteArray text = "CGATS\nMaxValue=4095\tx\nMake='Cam A'\nTOP_LEFT\nBEGIN_COMMENT\n12\nEND_COMMENT\nTail=";
        const QByteArray plain = write("probe.txt", text).toLocal8Bit();
        // The .ciex copy holds the complemented bytes; the probes must decode it by its name and
        // find the same values.
        const QByteArray scrambled = write("probe.ciex", complemented(text)).toLocal8Bit();
        const QByteArray missing = dir.filePath("none.txt").toLocal8Bit();
        // Both files must give identical answers.
        for (const QByteArray& path : {plain, scrambled}) {
            // StringExists reports whether the text appears anywhere in the file.
            QVERIFY(StringExists(path.constData(), "TOP_LEFT"));
            QVERIFY(!StringExists(path.constData(), "BY_COLUMNS"));
            char value[16] = {};
            // The value stops at the tab, leaving "4095"; status 0 means found and copied.
            QCOMPARE(CollectTheString(path.constData(), "MaxValue=", value, sizeof value), short(0));
            QCOMPARE(QByteArray(value), QByteArray("4095"));
            // Single quotes are dropped and the blank between the words kept.
            QCOMPARE(CollectTheString(path.constData(), "Make=", value, sizeof value), short(0));
            QCOMPARE(QByteArray(value), QByteArray("Cam A"));
            // A value running to the end of the text, an absent pattern, a value too long.
            QCOMPARE(CollectTheString(path.constData(), "Tail=", value, sizeof value), short(-1));
            QCOMPARE(CollectTheString(path.constData(), "Model=", value, sizeof value), short(-1));
            // Four bytes cannot hold "4095" and its terminator, which need five.
            char tiny[4] = {'x', 'x', 'x', 'x'};
            // A value too long for the buffer is refused with -1 rather than cut.
            QCOMPARE(CollectTheString(path.constData(), "MaxValue=", tiny, sizeof tiny), short(-1));
            // On refusal the buffer starts with a terminator, so no leftover 'x' reads as a value.
            QCOMPARE(tiny[0], '\0');
            char comment[16] = {};
            // The comment is every line between BEGIN_COMMENT and END_COMMENT, line end included:
            // "12\n".
            QCOMPARE(CollectTheComment(path.constData(), comment, sizeof comment), short(0));
            QCOMPARE(QByteArray(comment), QByteArray("12\n"));
            // Three bytes cannot hold "12\n" and its terminator, so the comment is refused.
            QCOMPARE(CollectTheComment(path.constData(), tiny, 3), short(-1));
        }
        // A file that cannot be opened is a failure, never a success with nothing copied.
        char value[16] = {};
        // A missing file never contains anything.
        QVERIFY(!StringExists(missing.constData(), "x"));
        QCOMPARE(CollectTheString(missing.constData(), "x", value, sizeof value), short(-1));
        QCOMPARE(CollectTheComment(missing.constData(), value, sizeof value), short(-1));
        // A file with no BEGIN_COMMENT has no comment to copy.
        const QByteArray noComment = write("nocomment.txt", "A\nB\n").toLocal8Bit();
        QCOMPARE(CollectTheComment(noComment.constData(), value, sizeof value), short(-1));
        // BEGIN_COMMENT as the last line, with nothing after it, is refused rather than read as an
        // empty comment.
        const QByteArray lastLine = write("lastline.txt", "A\nBEGIN_COMMENT\n").toLocal8Bit();
        QCOMPARE(CollectTheComment(lastLine.constData(), value, sizeof value), short(-1));
        // An empty file finds no pattern.
        const QByteArray empty = write("empty.txt", "").toLocal8Bit();
        QCOMPARE(CollectTheString(empty.constData(), "x", value, sizeof value), short(-1));
    }

    // Reads an RGB plus Lab table twice, once with 1-based and once with 0-based SAMPLE_IDs, and
    // checks the spaces, counts and what fields absent from the file hold.
    void rgbLabFile()
    {
        const QByteArray body = "CGATS.17\nORIGINATOR \"x\"\nNUMBER_OF_FIELDS 8\nBEGIN_DATA_FORMAT\n"
                                "SAMPLE_ID SAMPLE_LOC RGB_R RGB_G RGB_B LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\n"
                                "NUMBER_OF_SETS 3\nBEGIN_DATA\n";
        // The first id of the table: 1, then 0.
        for (int first : {1, 0}) {
            QByteArray text = body;
            for (int i = 0; i < 3; ++i)
                text += QByteArray::number(first + i) + " A" + QByteArray::number(i) + " 255 128 0 50.5 -20.25 30\n";
            text += "END_DATA\n";
            // The status starts at -5, a value the reader does not return, so a reader that never
            // writes it fails.
            short status = -5;
            auto set = read(text, &status);
            QCOMPARE(status, short(0));
            QCOMPARE(set->count, 3);
            // RGB device values and Lab measurements, three of each.
            QCOMPARE(set->deviceSpace, fourcc("RGB "));
            QCOMPARE(set->measSpace, fourcc("Lab "));
            QCOMPARE(set->channelCount, short(3));
            QCOMPARE(set->pcsCount, short(3));
            QVERIFY(!set->hasSpectra);
            for (int i = 0; i < 3; ++i) {
                const G_COLOR& p = set->patches[i];
                QCOMPARE(p.id, first == 1 ? i : i); // 1-based ids become 0-based, 0-based stay
                QCOMPARE(QByteArray(p.name), "A" + QByteArray::number(i));
                // The green channel of every row, 128, read as written.
                QCOMPARE(p.channels[1], 128.0f);
                // A channel beyond the three RGB ones reads as -1.
                QCOMPARE(p.channels[3], -1.0f);
                QCOMPARE(p.lab.a, -20.25f);
                // With RGB device columns, XYZ are not filled from the Lab here: X stays -1.
                QCOMPARE(p.xyz.X, -1.0f);
                // LCh is not filled either: its chroma reads -999.
                QCOMPARE(p.lch.C, -999.0f);
                QCOMPARE(p.work[0], -1);
                // No DE2000 column leaves the difference at 0.
                QCOMPARE(p.de2000, 0.0f);
            }
            // fieldNames lists the device channel columns from index 0, not SAMPLE_ID or
            // SAMPLE_LOC.
            QCOMPARE(QByteArray(set->fieldNames[2]), QByteArray("RGB_B"));
        }
    }

    void namesAndIds()
    {
        // SAMPLE_ID without SAMPLE_LOC after it: the later SAMPLE_NAME column names the patch;
        // ids are the line indexes.
        short status = -5;
        // The SAMPLE_ID values 7 and 9 are passed over; the second name holds a blank inside
        // quotes.
        auto set = read("BEGIN_DATA_FORMAT\nSAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K SAMPLE_NAME\nEND_DATA_FORMAT\n"
                        "BEGIN_DATA\n7 10 20 30 40 first\n9 0 0 0 100 \"second name\"\nEND_DATA\n",
                        &status);
        QCOMPARE(status, short(0));
        QCOMPARE(set->count, 2);
        // The ids count the data lines from 0, not from the file's SAMPLE_ID values.
        QCOMPARE(set->patches[0].id, 0);
        QCOMPARE(set->patches[1].id, 1);
        QCOMPARE(QByteArray(set->patches[0].name), QByteArray("first"));
        // The quotes are dropped and the blank kept.
        QCOMPARE(QByteArray(set->patches[1].name), QByteArray("second name"));
        // Four CMYK columns make the device space CMYK.
        QCOMPARE(set->deviceSpace, fourcc("CMYK"));
        QCOMPARE(set->channelCount, short(4));
        // No measurement columns: the measurement space is four blanks and the measurement count
        // 0.
        QCOMPARE(set->measSpace, fourcc("    "));
        QCOMPARE(set->pcsCount, short(0));
    }

    // Each row gives the column prefix for the wavelengths, the step in nm and the scale the
    // values are written in, 1 for fractions and 100 for percent.
    void spectralColumns_data()
    {
        QTest::addColumn<QByteArray>("prefix");
        QTest::addColumn<int>("step");
        QTest::addColumn<double>("scale");
        QTest::newRow("nm 10 nm fractions") << QByteArray("nm") << 10 << 1.0;
        // A 20 nm step, which the reader takes at 10 nm.
        QTest::newRow("R_ 20 nm percent") << QByteArray("R_") << 20 << 100.0;
        QTest::newRow("SPECTRAL_NM_") << QByteArray("SPECTRAL_NM_") << 10 << 100.0;
        QTest::newRow("NM_ 5 nm") << QByteArray("NM_") << 5 << 1.0;
    }
    // Builds a two-patch table of one linear spectrum from 380 nm, reads it, and checks the grid,
    // the stored values and the XYZ and Lab derived from them.
    void spectralColumns()
    {
        QFETCH(QByteArray, prefix);
        QFETCH(int, step);
        QFETCH(double, scale);
        // 20 nm steps end at 740 so that 380 plus whole steps reach the end; the other steps end
        // at 730.
        const int end = step == 20 ? 740 : 730;
        // Column count: 36 at 10 nm, 19 at 20 nm, 71 at 5 nm.
        const int n = (end - 380) / step + 1;
        // SAMPLE_NAME opens the format; the names are tab-separated, with a tab after the last
        // one.
        QByteArray text = "BEGIN_DATA_FORMAT\nSAMPLE_NAME\t";
        for (int wl = 380; wl <= end; wl += step)
            text += prefix + QByteArray::number(wl) + "\t";
        text += "\nEND_DATA_FORMAT\nBEGIN_DATA\n";
        for (int patch = 0; patch < 2; ++patch) {
            // Patch names P0 and P1.
            text += "P" + QByteArray::number(patch);
            for (int k = 0; k < n; ++k)
                text += " " + QByteArray::number((0.02 + 0.93 * k / (n - 1)) * scale / (patch + 1), 'g', 10);
            text += "\n";
        }
        text += "END_DATA\n";
        short status = -5;
        // Read through the default name m.txt.
        auto set = read(text, &status);
        QCOMPARE(status, short(0));
        QCOMPARE(set->count, 2);
        QVERIFY(set->hasSpectra);
        // With only a spectrum and a name, the reader sets the device space to Lab.
        QCOMPARE(set->deviceSpace, fourcc("Lab "));
        const SPECTRUM& s = set->patches[0].spectrum;
        QCOMPARE(s.start, 380);
        QCOMPARE(s.end, end);
        // A 20 nm table is stored at 10 nm; 5 and 10 nm keep their step.
        QCOMPARE(s.step, step == 20 ? 10 : step);
        // 0.02 in fractions and 2 in percent both store as 2.
        QVERIFY(std::abs(s.values[0] - 2.0) < 1e-9);
        // The last sample sits at index (end - 380) / step of the stored grid: 35 for 730 at 10
        // nm, 36 for 740, 70 for 730 at 5 nm.
        QVERIFY(std::abs(s.values[(end - 380) / s.step] - 95.0) < 1e-9);
        if (step == 20)
            QVERIFY(std::abs(s.values[1] - (s.values[0] + s.values[2]) / 2) < 1e-9);
        XYZCol xyz;
        LABCol lab;
        // The same conversions the reader applies, run on its own stored spectrum, must give its
        // XYZ and Lab exactly.
        Spectral2XYZ(&s, &xyz);
        XYZ2Lab(&xyz, &lab);
        QCOMPARE(set->patches[0].xyz.Y, xyz.Y);
        QCOMPARE(set->patches[0].lab.L, lab.L);
        QCOMPARE(set->patches[0].id, 0);
        QCOMPARE(QByteArray(set->patches[1].name), QByteArray("P1"));
    }

    // A file is spectral where the first table's format names wavelength columns that the
    // reader takes as a spectrum: no other marker in the file counts.
    void spectralFormat_data()
    {
        // Each row gives a whole text and whether the reader must mark the set as spectral.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("spectral");
        // R_ columns after SAMPLE_ID on one line.
        QTest::newRow("R_ on the id line")
            << QByteArray("BEGIN_DATA_FORMAT\nSAMPLE_ID R_380 R_390\nEND_DATA_FORMAT\nBEGIN_DATA\n1 0.1 0.2\nEND_DATA\n")
            << true;
        // nm columns after a tab.
        QTest::newRow("nm after a tab")
            << QByteArray("BEGIN_DATA_FORMAT\nSAMPLE_ID\tnm380\tnm390\nEND_DATA_FORMAT\nBEGIN_DATA\n1\t0.1\t0.2\nEND_DATA\n")
            << true;
        QTest::newRow("SPECTRAL_ columns")
            << QByteArray("BEGIN_DATA_FORMAT\nSPECTRAL_380 SPECTRAL_390\nEND_DATA_FORMAT\nBEGIN_DATA\n10 20\nEND_DATA\n")
            << true;
        // SPEC_ columns beside device columns still make the set spectral.
        QTest::newRow("SPEC_ columns beside RGB")
            << QByteArray("BEGIN_DATA_FORMAT\nRGB_R RGB_G RGB_B SPEC_400 SPEC_410\nEND_DATA_FORMAT\nBEGIN_DATA\n"
                          "1 2 3 10 20\nEND_DATA\n")
            << true;
        // Device and Lab columns alone are not spectral.
        QTest::newRow("CMYK and Lab")
            << QByteArray("BEGIN_DATA_FORMAT\nSAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\n"
                          "BEGIN_DATA\n1 0 0 0 0 95 0 0\nEND_DATA\n")
            << false;
        // A SPECTRAL_ word in a header line before the format does not count.
        QTest::newRow("marker only before the format")
            << QByteArray("DESCRIPTOR SPECTRAL_x\nBEGIN_DATA_FORMAT\nRGB_R\nEND_DATA_FORMAT\nBEGIN_DATA\n1\nEND_DATA\n")
            << false;
        // A spectral format with no data block is not marked spectral; the read itself still
        // succeeds.
        QTest::newRow("a spectral format without data") << QByteArray("BEGIN_DATA_FORMAT\nSAMPLE_ID nm380 nm390\nEND_DATA_FORMAT\n")
                                                        << false;
        // Only the first table is read, so only its format counts.
        QTest::newRow("spectra in a later table")
            << QByteArray("BEGIN_DATA_FORMAT\nRGB_R LAB_L\nEND_DATA_FORMAT\nBEGIN_DATA\n1 2\nEND_DATA\n"
                          "BEGIN_DATA_FORMAT\nSAMPLE_ID nm400\nEND_DATA_FORMAT\nBEGIN_DATA\n1 2\nEND_DATA\n")
            << false;
    }
    // Every row reads with status 0; only the spectral flag differs.
    void spectralFormat()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, spectral);
        short status = -5;
        auto set = read(text, &status);
        QCOMPARE(status, short(0));
        QCOMPARE(set->hasSpectra, spectral);
    }

    // XYZ against D50 on their 0-100 scale; XYZ in absolute units against the brightest patch,
    // whichever comes first. The file's NORMALIZED_TO_Y_100 decides; where it says nothing, a
    // brightest Y above 115 or most patches above 100 make the XYZ absolute, and a fluorescent
    // patch a little above 100 among patches on the 0-100 scale does not. The Lab is not
    // limited to what a picture holds. Little CMS gives the reference.
    void xyzOnly_data()
    {
        // A header line placed after CTI3, or nothing.
        QTest::addColumn<QByteArray>("header");
        // Device columns placed before the XYZ ones, or nothing.
        QTest::addColumn<QByteArray>("device");
        // Y of the second patch, the brightest; its X and Z follow from it.
        QTest::addColumn<double>("brightest");
        QTest::addColumn<double>("others"); // factor on the other two patches' XYZ
        QTest::addColumn<QVector<double>>("colour"); // XYZ of the third patch (before the factor)
        // True where the Lab must be relative to the brightest patch, false where it must be
        // relative to D50.
        QTest::addColumn<bool>("relative");
        // The scale said absolute.
        const QByteArray absolute = "NORMALIZED_TO_Y_100 \"NO\"\n";
        // The scale said normalised.
        const QByteArray normalised = "NORMALIZED_TO_Y_100 \"YES\"\n";
        // The third patch's XYZ before the factor in others.
        const QVector<double> orange{30.0, 20.0, 10.0};
        // Y 95 and no header: the 0-100 scale and D50.
        QTest::newRow("Y 95: against D50") << QByteArray() << QByteArray() << 95.0 << 1.0 << orange << false;
        // Y 250 is well above 115, so the XYZ are taken as absolute.
        QTest::newRow("Y 250: against the brightest") << QByteArray() << QByteArray() << 250.0 << 1.0 << orange << true;
        // The header's word overrides the rule: even Y 80 is absolute when said so.
        QTest::newRow("Y 80, said absolute: against the brightest")
            << absolute << QByteArray() << 80.0 << 1.0 << orange << true;
        // A value without quotes reads the same as one in quotes.
        QTest::newRow("Y 95, said normalised: against D50")
            << QByteArray("NORMALIZED_TO_Y_100 YES\n") << QByteArray() << 95.0 << 1.0 << orange << false;
        // Device columns do not change the choice.
        QTest::newRow("RGB and XYZ, Y 95: against D50")
            << QByteArray() << QByteArray("RGB_R RGB_G RGB_B ") << 95.0 << 1.0 << orange << false;
        // Display XYZ said absolute with a brightest Y of 160.
        QTest::newRow("RGB and XYZ in cd/m2: against the brightest")
            << absolute << QByteArray("RGB_R RGB_G RGB_B ") << 160.0 << 1.0 << orange << true;
        // One fluorescent patch does not make a reflective chart absolute.
        QTest::newRow("one patch at Y 101: against D50, L* above 100")
            << QByteArray() << QByteArray() << 101.0 << 1.0 << orange << false;
        // Saying normalised keeps the Y 101 patch on the D50 scale.
        QTest::newRow("one patch at Y 101, said normalised: against D50")
            << normalised << QByteArray() << 101.0 << 1.0 << orange << false;
        // Saying absolute makes even Y 101 the white.
        QTest::newRow("one patch at Y 101, said absolute: against it")
            << absolute << QByteArray() << 101.0 << 1.0 << orange << true;
        // Y 115 is not above 115, so D50 is kept.
        QTest::newRow("Y 115: against D50") << QByteArray() << QByteArray() << 115.0 << 1.0 << orange << false;
        // Y 116 is above 115, so the brightest patch is the white.
        QTest::newRow("Y 116: against the brightest") << QByteArray() << QByteArray() << 116.0 << 1.0 << orange << true;
        // The header keeps D50 even at Y 250.
        QTest::newRow("Y 250, said normalised: against D50")
            << normalised << QByteArray() << 250.0 << 1.0 << orange << false;
        // The keyword's value as Little CMS reads it: a comment after it, single quotes.
        QTest::newRow("Y 120, said normalised before a comment: against D50")
            << QByteArray("NORMALIZED_TO_Y_100 \"YES\" # a brightened paper\n") << QByteArray() << 120.0 << 1.0
            << orange << false;
        // The comment after the quoted value is not part of it.
        QTest::newRow("Y 80, said absolute before a comment: against the brightest")
            << QByteArray("NORMALIZED_TO_Y_100 \"NO\" # note\n") << QByteArray() << 80.0 << 1.0 << orange << true;
        // Single quotes read like double ones.
        QTest::newRow("Y 80, said absolute in single quotes: against the brightest")
            << QByteArray("NORMALIZED_TO_Y_100 'NO'\n") << QByteArray() << 80.0 << 1.0 << orange << true;
        // Blanks around the value, inside its quotes too, are no part of it.
        QTest::newRow("Y 80, said absolute after a blank: against the brightest")
            << QByteArray("NORMALIZED_TO_Y_100 \" NO\"\n") << QByteArray() << 80.0 << 1.0 << orange << true;
        // A blank after the value inside the quotes is dropped.
        QTest::newRow("Y 80, said absolute before a blank: against the brightest")
            << QByteArray("NORMALIZED_TO_Y_100 \"NO \"\n") << QByteArray() << 80.0 << 1.0 << orange << true;
        // Blanks on both sides inside the quotes are dropped.
        QTest::newRow("Y 80, said absolute between blanks: against the brightest")
            << QByteArray("NORMALIZED_TO_Y_100 \" NO \"\n") << QByteArray() << 80.0 << 1.0 << orange << true;
        // A tab is dropped like a blank.
        QTest::newRow("Y 80, said absolute between a tab and a blank in single quotes: against the brightest")
            << QByteArray("NORMALIZED_TO_Y_100 '\tNO '\n") << QByteArray() << 80.0 << 1.0 << orange << true;
        // Saying normalised after a blank still keeps D50 at Y 250.
        QTest::newRow("Y 250, said normalised after a blank: against D50")
            << QByteArray("NORMALIZED_TO_Y_100 \" YES\"\n") << QByteArray() << 250.0 << 1.0 << orange << false;
        // A factor of 5.2 lifts the third patch to Y 104 while the first stays at 10.92: with the
        // brightest at 110, two of three patches are above 100, most of them, so the XYZ are
        // absolute.
        QTest::newRow("Y 110, two of three above 100: against the brightest")
            << QByteArray() << QByteArray() << 110.0 << 5.2 << orange << true;
        // The header's word overrides that count.
        QTest::newRow("Y 110, two of three above 100, said normalised: against D50")
            << normalised << QByteArray() << 110.0 << 5.2 << orange << false;
        // Lab beyond a*, b* 128 is kept as the XYZ give it.
        QTest::newRow("display red of a* 200 and more, said absolute")
            << absolute << QByteArray("RGB_R RGB_G RGB_B ") << 40.0 << 1.0 << QVector<double>{21.3, 3.0, 3.7} << true;
        // Z 110 with Y 7 against D50 gives a b* far below -128, which must be kept.
        QTest::newRow("blue of b* below -128 against D50")
            << QByteArray() << QByteArray() << 95.0 << 1.0 << QVector<double>{18.0, 7.0, 110.0} << false;
    }
    // Builds a three-patch CTI3 of XYZ, with or without device columns, reads it and compares each
    // Lab to Little CMS's against the white the row names.
    void xyzOnly()
    {
        QFETCH(QByteArray, header);
        QFETCH(QByteArray, device);
        QFETCH(double, brightest);
        QFETCH(double, others);
        QFETCH(QVector<double>, colour);
        QFETCH(bool, relative);
        // A dark patch first, the brightest (of a bluish white) second, a colour third.
        const QByteArray values = device.isEmpty() ? QByteArray() : QByteArray("128 128 128 ");
        // The white has Y as given, X at 0.9505 and Z at 1.089 times it.
        const double white[3] = {brightest * 0.9505, brightest, brightest * 1.089};
        // Only the first and third patches take the factor; the white stays as given, so whether
        // it is brightest depends on the row.
        const double xyz[3][3] = {{2.0 * others, 2.1 * others, 1.9 * others},
                                  {white[0], white[1], white[2]},
                                  {colour[0] * others, colour[1] * others, colour[2] * others}};
        // CTI3 as the sheet type, then the header, the format and the data.
        QByteArray text = "CTI3\n" + header + "BEGIN_DATA_FORMAT\n" + device + "XYZ_X XYZ_Y XYZ_Z\nEND_DATA_FORMAT\nBEGIN_DATA\n";
        for (const auto& p : xyz)
            text += values + QByteArray::number(p[0], 'g', 9) + " " + QByteArray::number(p[1], 'g', 9) + " " +
                    QByteArray::number(p[2], 'g', 9) + "\n";
        text += "END_DATA\n";
        short status = -5;
        auto set = read(text, &status);
        QCOMPARE(status, short(0));
        // Three channels with RGB columns, none without.
        QCOMPARE(set->channelCount, short(device.isEmpty() ? 0 : 3));
        // Without device columns the XYZ are the device space; with them they are the measurement
        // space.
        QCOMPARE(device.isEmpty() ? set->deviceSpace : set->measSpace, fourcc("XYZ "));
        // The D50 of the measurement files (and of ICC's PCS): Z 0.82521, where Little CMS's
        // constant rounds it to 0.8249.
        const cmsCIEXYZ d50 = {0.96422, 1.0, 0.82521};
        // The white scaled to Little CMS's Y of 1.
        const cmsCIEXYZ reference = {white[0] / 100.0, white[1] / 100.0, white[2] / 100.0};
        for (int i = 0; i < 3; ++i) {
            // Each patch scaled the same way, by 1/100.
            const cmsCIEXYZ in = {xyz[i][0] / 100.0, xyz[i][1] / 100.0, xyz[i][2] / 100.0};
            cmsCIELab expected;
            // Little CMS against the white the row names gives the expected Lab.
            cmsXYZ2Lab(relative ? &reference : &d50, &expected, &in);
            const LABCol& got = set->patches[i].lab;
            const QString where = QStringLiteral("patch %1: %2 %3 %4, expected %5 %6 %7")
                                      .arg(i).arg(got.L).arg(got.a).arg(got.b).arg(expected.L).arg(expected.a).arg(expected.b);
            // Within 0.01 in each of L*, a* and b*.
            QVERIFY2(std::abs(got.L - expected.L) < 0.01 && std::abs(got.a - expected.a) < 0.01 &&
                         std::abs(got.b - expected.b) < 0.01,
                     qPrintable(where));
        }
    }

    // A spectrum above the perfect white (a fluorescent sample) gives a Lab beyond L* 100, kept
    // as its XYZ give it against D50, by Little CMS.
    void spectralLabUnlimited()
    {
        // 36 columns named SPECTRAL_NM_380 to SPECTRAL_NM_730.
        QByteArray text = "BEGIN_DATA_FORMAT\nSAMPLE_NAME";
        for (int wl = 380; wl <= 730; wl += 10)
            text += " SPECTRAL_NM_" + QByteArray::number(wl);
        text += "\nEND_DATA_FORMAT\nBEGIN_DATA\nbright";
        // One patch named "bright" with 120 at every band, 20 percent above a perfect white.
        for (int wl = 380; wl <= 730; wl += 10)
            text += " 120";
        text += "\nEND_DATA\n";
        short status = -5;
        auto set = read(text, &status);
        QCOMPARE(status, short(0));
        QVERIFY(set->hasSpectra);
        // The reader's own XYZ are the input, so the check covers its XYZ to Lab step alone, not
        // its spectral weighting.
        const XYZCol& xyz = set->patches[0].xyz;
        const cmsCIEXYZ d50 = {0.96422, 1.0, 0.82521};
        // Scaled to Little CMS's Y of 1.
        const cmsCIEXYZ in = {xyz.X / 100.0, xyz.Y / 100.0, xyz.Z / 100.0};
        cmsCIELab expected;
        cmsXYZ2Lab(&d50, &expected, &in);
        const LABCol& got = set->patches[0].lab;
        // The sample's L* must truly exceed 100, and by more than 5, so the row tests an unlimited
        // Lab.
        QVERIFY2(expected.L > 105.0, qPrintable(QString::number(expected.L)));
        // Within 0.01 in each of L*, a* and b*.
        QVERIFY2(std::abs(got.L - expected.L) < 0.01 && std::abs(got.a - expected.a) < 0.01 &&
                     std::abs(got.b - expected.b) < 0.01,
                 qPrintable(QStringLiteral("%1 %2 %3, expected %4 %5 %6").arg(got.L).arg(got.a).arg(got.b)
                                .arg(expected.L).arg(expected.a).arg(expected.b)));
    }

    // Absolute XYZ are read against their brightest patch; one with an X, Y or Z of 0 is no
    // white, and the file is refused naming it, the set left as it was. XYZ on the 0-100 scale
    // are read against D50 whatever their brightest patch holds.
    void absoluteXyzWithoutWhite_data()
    {
        // A header line, or nothing.
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QVector<double>>("brightest"); // X, Y, Z of the second of three patches
        // 1-based row of the refused patch; 0 means the file must read.
        QTest::addColumn<int>("row");                   // the patch refused, from 1; 0: read
        const QByteArray absolute = "NORMALIZED_TO_Y_100 \"NO\"\n";
        // The second patch is brightest but has X 0, so it is refused by its row.
        QTest::newRow("said absolute, brightest X 0") << absolute << QVector<double>{0, 80, 70} << 2;
        QTest::newRow("said absolute, brightest Z 0") << absolute << QVector<double>{76, 80, 0} << 2;
        // No header, but Y 250 makes the XYZ absolute, and the white has X and Z of 0.
        QTest::newRow("Y 250, brightest X and Z 0") << QByteArray() << QVector<double>{0, 250, 0} << 2;
        // Nothing brighter than black: the first of them is the brightest.
        QTest::newRow("said absolute, all black") << absolute << QVector<double>{0, 0, 0} << 1;
        // Y 95 keeps D50, so an X of 0 is just a colour and the file reads.
        QTest::newRow("Y 95, X 0: against D50") << QByteArray() << QVector<double>{0, 95, 70} << 0;
    }
    // Builds a three-patch CTI3 of XYZ, reads it with CollectTheData and a refusal record, and
    // checks either the Lab or the refusal's fault, row and id.
    void absoluteXyzWithoutWhite()
    {
        QFETCH(QByteArray, header);
        QFETCH(QVector<double>, brightest);
        QFETCH(int, row);
        // The other patches are a dark grey of 2, or black when the brightest Y is 0, so that no
        // other patch outshines the row's brightest.
        const double dark = brightest[1] > 0 ? 2.0 : 0.0;
        // The brightest sits between two equal patches.
        const QVector<double> xyz[3] = {{dark, dark, dark}, brightest, {dark, dark, dark}};
        QByteArray text = "CTI3\n" + header +
                          "BEGIN_DATA_FORMAT\nSAMPLE_ID XYZ_X XYZ_Y XYZ_Z\nEND_DATA_FORMAT\nBEGIN_DATA\n";
        // The rows are named P1 to P3, so the refusal can name the patch by its id.
        for (int i = 0; i < 3; ++i)
            text += "P" + QByteArray::number(i + 1) + " " + QByteArray::number(xyz[i][0]) + " " +
                    QByteArray::number(xyz[i][1]) + " " + QByteArray::number(xyz[i][2]) + "\n";
        text += "END_DATA\n";
        const QByteArray path = write("white.txt", text).toLocal8Bit();
        auto set = std::make_unique<CollectData>();
        CollectData* raw = set.get();
        CgatsRefusal why;
        // The refusal record is filled on failure.
        const short status = CollectTheData(path.constData(), &raw, &why);
        if (row == 0) {
            QCOMPARE(status, short(0));
            // A successful read reports no fault.
            QCOMPARE(int(why.fault), int(CgatsFault::None));
            // The patch of X 0 against D50, by Little CMS: its a* far beyond -128 is kept.
            const cmsCIEXYZ d50 = {0.96422, 1.0, 0.82521};
            // X 0 against D50: Little CMS gives an a* far below -128.
            const cmsCIEXYZ in = {0.0, brightest[1] / 100.0, brightest[2] / 100.0};
            cmsCIELab expected;
            cmsXYZ2Lab(&d50, &expected, &in);
            // The second patch, the one with X 0.
            const LABCol& got = set->patches[1].lab;
            QVERIFY2(std::abs(got.L - expected.L) < 0.01 && std::abs(got.a - expected.a) < 0.01 &&
                         std::abs(got.b - expected.b) < 0.01,
                     qPrintable(QStringLiteral("%1 %2 %3, expected %4 %5 %6").arg(got.L).arg(got.a).arg(got.b)
                                    .arg(expected.L).arg(expected.a).arg(expected.b)));
            // The read rows end here; the rest checks refusals.
            return;
        }
        QCOMPARE(status, short(-1));
        // The NoWhite fault names the lack of a usable white.
        QCOMPARE(int(why.fault), int(CgatsFault::NoWhite));
        QCOMPARE(why.row, row);
        // The id is the P number of the refused row.
        QCOMPARE(why.rowId, "P" + std::to_string(row));
        // Refusal leaves the set as it was: no patches and a count of 0.
        QCOMPARE(set->count, 0);
        QVERIFY(!set->patches);
    }

    // A measurement file larger than the reader's bound is refused by its size, before it is
    // read: the light files, the spot lists and the charts alike. The files are sparse.
    void largerThanTheBound_data()
    {
        // File sizes in bytes.
        QTest::addColumn<qint64>("size");
        // The smallest size that must be refused.
        QTest::newRow("one byte beyond the bound") << qint64(kMaxMeasurementBytes + 1);
        // A size beyond 32-bit counts.
        QTest::newRow("three gigabytes") << qint64(3) * 1024 * 1024 * 1024;
    }
    // Writes a small valid spectral file, extends it to the row's size, and checks that the text
    // reader, the table reader and CreateSpectrum each refuse it as TooLarge.
    void largerThanTheBound()
    {
        QFETCH(qint64, size);
        // A spectral file of one patch at its head; the rest of the size is holes.
        const QString name = dir.filePath(QStringLiteral("large.txt"));
        // The head of the file is a complete, valid table, so only the size can cause the refusal.
        write(QStringLiteral("large.txt"), "BEGIN_DATA_FORMAT\nnm400 nm410 nm420\nEND_DATA_FORMAT\n"
                                           "BEGIN_DATA\n50 60 70\nEND_DATA\n");
        // The path in the file system's encoding for the POSIX call.
        const QByteArray path = QFile::encodeName(name);
        // truncate extends the file to the size with holes, so even 3 GB takes next to no disk.
        QCOMPARE(::truncate(path.constData(), off_t(size)), 0);
        // The text starts non-empty, so a refusal that returned without clearing it fails the
        // emptiness check below.
        std::string text = "before";
        OpenedFile file(path.constData());
        QVERIFY(file.isOpen());
        // The text reader alone, fed the opened file.
        const short status = readMeasurementText(file, path.constData(), &text);
        QCOMPARE(status, short(-1));
        // Nothing of the file is kept in the text on refusal.
        QVERIFY(text.empty());
        // The fault derived from the file and the status must name the size.
        QCOMPARE(int(measurementTextFault(file, status)), int(CgatsFault::TooLarge));
        auto set = std::make_unique<CollectData>();
        CollectData* raw = set.get();
        CgatsRefusal why;
        // The whole table reader refuses the same file.
        QCOMPARE(CollectTheData(path.constData(), &raw, &why), short(-1));
        QCOMPARE(int(why.fault), int(CgatsFault::TooLarge));
        // The set stays empty.
        QCOMPARE(set->count, 0);
        CgatsRefusal lightWhy;
        // CreateSpectrum returns an owned pointer or null; the unique_ptr frees it on success.
        QVERIFY(!std::unique_ptr<SPECTRUM>(CreateSpectrum(path.constData(), &lightWhy)));
        QCOMPARE(int(lightWhy.fault), int(CgatsFault::TooLarge));
        // The large file is removed at once, so it does not sit in the directory for the rest of
        // the run.
        QVERIFY(QFile::remove(name));
    }

    // Reads a complemented Lab table named x.ciex, then the plain text under the bare name .CIEX,
    // which the reader must not take as complemented.
    void complementedFiles()
    {
        const QByteArray text = "BEGIN_DATA_FORMAT\nSAMPLE_ID SAMPLE_LOC LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\n"
                                "BEGIN_DATA\n1 W 95 0 0\nEND_DATA\n";
        short status = -5;
        // The third argument gives the file name ending .ciex.
        auto set = read(complemented(text), &status, "x.ciex");
        QCOMPARE(status, short(0));
        QCOMPARE(set->count, 1);
        QCOMPARE(set->deviceSpace, fourcc("Lab "));
        // L* 95 gives a Y near 87.6 (((95 + 16) / 116) cubed times 100); a value above 80 shows
        // the bytes were decoded and the Lab read, as only an all-Lab table gets XYZ filled.
        QVERIFY(set->patches[0].xyz.Y > 80);
        // Five characters are not enough for the name to mark the complemented form.
        write(".CIEX", text);
        // The reader is given the bare name ".CIEX", so the working directory is moved into the
        // temporary directory for this one call.
        const QString here = QDir::currentPath();
        QDir::setCurrent(dir.path());
        auto plain = std::make_unique<CollectData>();
        CollectData* raw = plain.get();
        // The plain text under that name reads with status 0.
        QCOMPARE(CollectTheData(".CIEX", &raw), short(0));
        // The working directory is set back before the checks, so later slots find relative paths
        // where they expect.
        QDir::setCurrent(here);
        QCOMPARE(plain->count, 1);
    }

    // Reads a CMYK table whose KEYWORD lines declare CONTROL, SAMPLE_LOC, a custom column and a
    // header value, and checks controls, names, custom columns and ids.
    void keywordsAndExtraColumns()
    {
        // Every data and format line ends with a tab, which must not count as an extra value.
        const QByteArray text = "KEYWORD\tCONTROL\nKEYWORD\tSAMPLE_LOC\nKEYWORD\tMY_FIELD\nKEYWORD\tSERIAL\nSERIAL\t\"A1\"\n"
                                "BEGIN_DATA_FORMAT\nSAMPLE_ID\tSAMPLE_LOC\tCONTROL\tCMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K\tMY_FIELD\t\n"
                                "END_DATA_FORMAT\n\nBEGIN_DATA\n1\tp1\tGB\t0\t0\t0\t0\t0.5\t\n2\tp2\tIGNORE_ME_PLEASE\t100\t0\t0\t0\t7\t\nEND_DATA\n";
        short status = -5;
        auto set = read(text, &status);
        QCOMPARE(status, short(0));
        // The CONTROL column feeds the patch's control.
        QCOMPARE(QByteArray(set->patches[0].control), QByteArray("GB"));
        QCOMPARE(QByteArray(set->patches[1].control), QByteArray("IGNORE_ME_P")); // 11 characters fit
        QCOMPARE(QByteArray(set->patches[0].name), QByteArray("p1"));
        // Only the declared keyword that is a column counts: SERIAL is a header value.
        QCOMPARE(set->customCount, short(1));
        // Four CMYK channels plus the custom column make five.
        QCOMPARE(set->channelCount, short(5));
        // The custom column's value lands in the channel after the CMYK ones.
        QCOMPARE(set->patches[1].channels[4], 7.0f);
        // The custom column is named in fieldNames at the same index as its channel.
        QCOMPARE(QByteArray(set->fieldNames[4]), QByteArray("MY_FIELD"));
        QCOMPARE(QByteArray(set->fieldNames[0]), QByteArray("CMYK_C"));
        // The SAMPLE_ID 2 of the second row becomes id 1.
        QCOMPARE(set->patches[1].id, 1);
    }

    // Reads a six-colour table and checks the device space, the channels and the names stored for
    // them.
    void nColourColumns()
    {
        QByteArray text = "BEGIN_DATA_FORMAT\n6CLR_1 6CLR_2 6CLR_3 6CLR_4 6CLR_5 6CLR_6\nEND_DATA_FORMAT\nBEGIN_DATA\n";
        text += "1 2 3 4 5 6\nEND_DATA\n";
        short status = -5;
        auto set = read(text, &status);
        QCOMPARE(status, short(0));
        // Columns named 6CLR_n set the device space to the code 6CLR.
        QCOMPARE(set->deviceSpace, fourcc("6CLR"));
        QCOMPARE(set->channelCount, short(6));
        for (int c = 0; c < 6; ++c) {
            QCOMPARE(set->patches[0].channels[c], float(c + 1));
            // The stored names drop the leading digit and the underscore: "6CLR_1" becomes "CLR1".
            QCOMPARE(QByteArray(set->fieldNames[c]), "CLR" + QByteArray::number(c + 1));
        }
    }

    // Lines that are not patches, and lines whose values cannot be read as they stand.
    void dataLines_data()
    {
        // Each row gives the lines of the data block, the status and the patch count; the format
        // has two fields, LAB_L and LAB_A.
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<short>("status");
        QTest::addColumn<int>("count");
        // Comment lines are passed over, leaving two patches.
        QTest::newRow("comments") << QByteArray("# a\n1 2\n#b\n3 4\n") << short(0) << 2;
        // Empty lines between patches are passed over.
        QTest::newRow("three LF") << QByteArray("1 2\n\n\n3 4\n") << short(0) << 2;
        QTest::newRow("four LF") << QByteArray("1 2\n\n\n\n3 4\n") << short(0) << 2;
        // Lines of blanks and tabs count as empty.
        QTest::newRow("blank line with blanks") << QByteArray("1 2\n\n \t \n\n\n3 4\n") << short(0) << 2;
        QTest::newRow("CR LF") << QByteArray("1 2\r\n\r\n\r\n3 4\r\n") << short(0) << 2;
        // One line with one value refuses the whole file, leaving no patches.
        QTest::newRow("short line") << QByteArray("1 2\n3\n5 6\n") << short(-1) << 0;
        // A line with three values refuses the file as well.
        QTest::newRow("extra values") << QByteArray("1 2 9\n3 4\n") << short(-1) << 0;
        // A comment after the values of a line is not a value.
        QTest::newRow("comment after the values") << QByteArray("1 2 # remeasured\n3 4\n") << short(0) << 2;
        // A comment line indented by blanks is still a comment.
        QTest::newRow("indented comment line") << QByteArray("1 2\n  # remeasured\n3 4\n") << short(0) << 2;
    }
    // Wraps each block in a two-field Lab format and checks the status and the set.
    void dataLines()
    {
        QFETCH(QByteArray, block);
        QFETCH(short, status);
        QFETCH(int, count);
        short got = -5;
        auto set = read("BEGIN_DATA_FORMAT\nLAB_L LAB_A\nEND_DATA_FORMAT\nBEGIN_DATA\n" + block + "END_DATA\n", &got);
        QCOMPARE(got, status);
        QCOMPARE(set->count, count);
        if (count == 2) {
            // The second patch is the line "3 4", whatever lay between the two lines.
            QCOMPARE(set->patches[1].lab.L, 3.0f);
            QCOMPARE(set->patches[1].lab.a, 4.0f);
        } else {
            // A refused file leaves no patches and no custom columns.
            QVERIFY(!set->patches);
            QCOMPARE(set->customCount, short(0));
        }
    }

    // Measurement texts as other tools and standard bodies write them, and values that name no
    // colour: each is read right or refused, never read as presets or black. Both the file and
    // the buffer reader take every row. Where `reference` is given, the row's Lab must equal
    // that text's (the same linear spectrum at 10 nm).
    void measurementTexts_data()
    {
        // Each row gives a whole text, the status, the count, the channel count, a reference text
        // or nothing, and the expected Lab of the patch checked.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<short>("status");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("channels");
        QTest::addColumn<QByteArray>("reference");
        QTest::addColumn<double>("L");
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        // A format of an id and Lab.
        const QByteArray lab = "BEGIN_DATA_FORMAT\nSAMPLE_ID LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\nBEGIN_DATA\n";
        // A format of RGB and XYZ.
        const QByteArray xyz = "BEGIN_DATA_FORMAT\nRGB_R RGB_G RGB_B XYZ_X XYZ_Y XYZ_Z\nEND_DATA_FORMAT\nBEGIN_DATA\n";
        // A format of an id and xyY.
        const QByteArray xyY = "BEGIN_DATA_FORMAT\nSAMPLE_ID xyY_x xyY_y xyY_Y\nEND_DATA_FORMAT\nBEGIN_DATA\n";
        // Values with decimal commas are refused, never read as 50.
        QTest::newRow("decimal comma") << lab + "1 50,5 1,5 -2,0\nEND_DATA\n" << short(-1) << 0 << 0 << QByteArray() << 0.0 << 0.0 << 0.0;
        // "n/a" in an XYZ column is refused.
        QTest::newRow("n/a in XYZ") << xyz + "0 0 0 n/a 2 3\nEND_DATA\n" << short(-1) << 0 << 0 << QByteArray() << 0.0 << 0.0 << 0.0;
        // An empty quoted device value is refused rather than read as 0.
        QTest::newRow("empty quoted device value") << xyz + "\"\" 0 0 1 2 3\nEND_DATA\n" << short(-1) << 0 << 0 << QByteArray() << 0.0 << 0.0 << 0.0;
        // "-" in the DE2000 column is refused.
        QTest::newRow("DE2000 not a number") << QByteArray("BEGIN_DATA_FORMAT\nLAB_L LAB_A LAB_B DE2000\nEND_DATA_FORMAT\nBEGIN_DATA\n50 0 0 -\nEND_DATA\n")
                                             << short(-1) << 0 << 0 << QByteArray() << 0.0 << 0.0 << 0.0;
        // A word in a spectrum is refused.
        QTest::newRow("text in a spectrum") << QByteArray("BEGIN_DATA_FORMAT\nnm400 nm410 nm420\nEND_DATA_FORMAT\nBEGIN_DATA\n0.5 x 0.5\nEND_DATA\n")
                                            << short(-1) << 0 << 0 << QByteArray() << 0.0 << 0.0 << 0.0;
        // A black with x, y and Y all 0 reads as Lab 0, 0, 0; the last patch is the one compared.
        QTest::newRow("xyY black with y 0") << xyY + "1 0.3 0.3 50\n2 0 0 0\nEND_DATA\n" << short(0) << 2 << 0 << QByteArray() << 0.0 << 0.0 << 0.0;
        // y 0 with Y 50 has no colour and is refused.
        QTest::newRow("xyY y 0 above black") << xyY + "1 0.3 0 50\nEND_DATA\n" << short(-1) << 0 << 0 << QByteArray() << 0.0 << 0.0 << 0.0;
        // The same under the writer's own column names.
        QTest::newRow("writer xyY y 0 above black") << QByteArray("BEGIN_DATA_FORMAT\nXYY_X XYY_Y XYY_CAPY\nEND_DATA_FORMAT\nBEGIN_DATA\n0.3 0 50\nEND_DATA\n")
                                                    << short(-1) << 0 << 0 << QByteArray() << 0.0 << 0.0 << 0.0;
        // Calibration and target files carry several tables; the first is the measurement.
        QTest::newRow("three tables")
            << QByteArray("CTI3\nKEYWORD \"DEVICE_CLASS\"\nBEGIN_DATA_FORMAT\nSAMPLE_ID RGB_R RGB_G RGB_B LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\n"
                          "BEGIN_DATA\n1 0 0 0 10 1 2\n2 255 255 255 95 0 -1\nEND_DATA\n\n"
                          "CAL\nKEYWORD \"SAMPLE_NAME\"\nBEGIN_DATA_FORMAT\nRGB_I RGB_R RGB_G RGB_B\nEND_DATA_FORMAT\n"
                          "BEGIN_DATA\n0 0 0 0\n0.5 0.5 0.5 0.5\n1 1 1 1\nEND_DATA\n"
                          "CAL\nBEGIN_DATA_FORMAT\nRGB_I RGB_R\nEND_DATA_FORMAT\nBEGIN_DATA\n0 0\nEND_DATA\n")
            << short(0) << 2 << 3 << QByteArray() << 10.0 << 1.0 << 2.0;

        // One linear spectrum, 0.2 at 400 nm to 0.8 at 700 nm, at several steps and names.
        auto spectrum = [](const QByteArray& head, const QByteArray& prefix, int from, int step, const QByteArray& lead) {
            // The lambda builds a format of head followed by one column for each wavelength from
            // from to 700 in steps of step.
            QByteArray t = "BEGIN_DATA_FORMAT\n" + head;
            // 700 is the last wavelength reached only where from plus whole steps land on it; 3 nm
            // from 400 ends at 700, 15 nm too.
            for (int wl = from; wl <= 700; wl += step)
                t += prefix + QByteArray::number(wl) + " ";
            // The lead values go before the spectral values, matching any device columns in head.
            t += "\nEND_DATA_FORMAT\nBEGIN_DATA\n" + lead;
            // Each value is 0.2 at 400 nm rising to 0.8 at 700 nm: 550 nm gives 0.5.
            for (int wl = from; wl <= 700; wl += step)
                t += QByteArray::number(0.2 + 0.6 * (wl - 400) / 300.0, 'g', 12) + " ";
            return t + "\nEND_DATA\n";
        };
        // The 10 nm spectrum from 400 nm, the reference for most rows.
        const QByteArray at10 = spectrum("", "nm", 400, 10, "");
        // The 10 nm spectrum from 500 nm, the reference for the 2 nm row, which starts at 500 as
        // well.
        const QByteArray from500 = spectrum("", "nm", 500, 10, "");
        // 2 nm from 500 nm: 101 columns, whose Lab must match the 10 nm spectrum over the same
        // range.
        QTest::newRow("2 nm") << spectrum("", "nm", 500, 2, "") << short(0) << 1 << 0 << from500 << 0.0 << 0.0 << 0.0;
        // 3 nm steps, 101 columns from 400 to 700.
        QTest::newRow("3 nm") << spectrum("", "nm", 400, 3, "") << short(0) << 1 << 0 << at10 << 0.0 << 0.0 << 0.0;
        // 4 nm steps, 76 columns.
        QTest::newRow("4 nm") << spectrum("", "nm", 400, 4, "") << short(0) << 1 << 0 << at10 << 0.0 << 0.0 << 0.0;
        // 15 nm steps, 21 columns.
        QTest::newRow("15 nm") << spectrum("", "nm", 400, 15, "") << short(0) << 1 << 0 << at10 << 0.0 << 0.0 << 0.0;
        // SPEC_ columns after RGB ones: three channels.
        QTest::newRow("SPEC_ with RGB") << spectrum("RGB_R RGB_G RGB_B ", "SPEC_", 400, 10, "10 20 30 ") << short(0) << 1 << 3 << at10 << 0.0 << 0.0 << 0.0;
        // The same with SPECTRAL_NM columns.
        QTest::newRow("SPECTRAL_NM with RGB") << spectrum("RGB_R RGB_G RGB_B ", "SPECTRAL_NM", 400, 10, "10 20 30 ") << short(0) << 1 << 3 << at10 << 0.0 << 0.0 << 0.0;
        // The same with SPECTRAL_ columns.
        QTest::newRow("SPECTRAL_ with RGB") << spectrum("RGB_R RGB_G RGB_B ", "SPECTRAL_", 400, 10, "10 20 30 ") << short(0) << 1 << 3 << at10 << 0.0 << 0.0 << 0.0;
    }
    // Reads each row's text through the file reader and the buffer reader and checks each against
    // the same status, count and Lab.
    void measurementTexts()
    {
        QFETCH(QByteArray, text);
        QFETCH(short, status);
        QFETCH(int, count);
        QFETCH(int, channels);
        QFETCH(QByteArray, reference);
        QFETCH(double, L);
        QFETCH(double, a);
        QFETCH(double, b);
        // With a reference text, the expected Lab is that text's first patch, read through the
        // file reader, and the row's own L, a and b are overwritten.
        if (!reference.isEmpty()) {
            short refStatus = -5;
            auto ref = read(reference, &refStatus, "reference.txt");
            QCOMPARE(refStatus, short(0));
            L = ref->patches[0].lab.L;
            a = ref->patches[0].lab.a;
            b = ref->patches[0].lab.b;
        }
        // The same expectations for the file reader, then the buffer reader.
        for (const bool fromBuffer : {false, true}) {
            short got = -5;
            std::unique_ptr<CollectData> set;
            if (fromBuffer) {
                // A mutable copy for CollectTheDataBuffer, which takes a char pointer, so the
                // row's text is never passed to it.
                QByteArray buffer = text;
                set = std::make_unique<CollectData>();
                CollectData* raw = set.get();
                got = CollectTheDataBuffer(buffer.data(), buffer.size(), &raw);
            } else {
                set = read(text, &got);
            }
            const char* reader = fromBuffer ? "buffer reader" : "file reader";
            QVERIFY2(got == status, reader);
            QVERIFY2(set->count == count, reader);
            // A refused row leaves no patches in either reader.
            if (count == 0) {
                QVERIFY2(!set->patches, reader);
                continue;
            }
            QCOMPARE(int(set->channelCount), channels);
            for (int i = 0; i < set->count; ++i) {
                const G_COLOR& p = set->patches[i];
                // Every XYZ and Lab value read must be finite, whatever the text.
                QVERIFY2(std::isfinite(p.xyz.X) && std::isfinite(p.xyz.Y) && std::isfinite(p.xyz.Z), reader);
                QVERIFY2(std::isfinite(p.lab.L) && std::isfinite(p.lab.a) && std::isfinite(p.lab.b), reader);
            }
            const LABCol& last = set->patches[set->count - 1].lab;
            const LABCol& first = set->patches[0].lab;
            // In the xyY black row the black, the last patch, is compared; every other row
            // compares the first patch.
            const LABCol& checked = reference.isEmpty() && count == 2 && text.contains("xyY") ? last : first;
            // Within 0.02 in each of L*, a* and b*.
            QVERIFY2(std::abs(checked.L - L) < 0.02 && std::abs(checked.a - a) < 0.02 && std::abs(checked.b - b) < 0.02,
                     qPrintable(QString("%1: %2 %3 %4").arg(reader).arg(checked.L).arg(checked.a).arg(checked.b)));
            if (!reference.isEmpty()) {
                const SPECTRUM& s = set->patches[0].spectrum;
                // A spectrum read at 2, 3, 4 or 15 nm is stored at 5 or 10 nm.
                QVERIFY2(s.step == 5 || s.step == 10, reader);
                // A Y above 10 shows the spectrum was read in its own scale and not taken as
                // near-black.
                QVERIFY2(set->patches[0].xyz.Y > 10.0f, reader);
            }
        }
    }

    // A real target file with three tables: the first is read, whole, through both readers; the
    // keyword declarations of the later ones do not leak into it.
    void firstOfSeveralTables()
    {
        // TARVIK_TEST_DATA is the build's path to the test data.
        QFile file(QStringLiteral(TARVIK_TEST_DATA "/maths/three-tables.ti1"));
        QVERIFY2(file.open(QIODevice::ReadOnly), "three-tables.ti1 missing");
        // The text is passed through read() for the file reader and kept for the buffer reader.
        QByteArray text = file.readAll();
        short status = -5;
        auto fromFile = read(text, &status);
        QCOMPARE(status, short(0));
        auto fromBuffer = std::make_unique<CollectData>();
        CollectData* raw = fromBuffer.get();
        // The buffer reader gets the same bytes in the QByteArray's own buffer.
        QCOMPARE(CollectTheDataBuffer(text.data(), text.size(), &raw), short(0));
        // Both sets must hold the first table alone, whole.
        for (const CollectData* set : {fromFile.get(), fromBuffer.get()}) {
            QCOMPARE(set->count, 3);
            QCOMPARE(set->deviceSpace, fourcc("CMYK"));
            // XYZ measurements beside CMYK.
            QCOMPARE(set->measSpace, fourcc("XYZ "));
            QCOMPARE(set->channelCount, short(4));
            // The later tables' KEYWORD declarations add no custom column to the first.
            QCOMPARE(set->customCount, short(0));
            QCOMPARE(set->patches[0].channels[0], 100.0f);
            QCOMPARE(set->patches[0].xyz.Z, 45.6f);
            QCOMPARE(set->patches[2].channels[0], 40.0f);
            QCOMPARE(set->patches[2].xyz.Y, 52.51f);
        }
    }

    // Checks the reader on empty and missing inputs, a directory, and a named pipe, and
    // CreateSpectrum and CollectTheString on some of them.
    void emptyAndMissing()
    {
        short status = -5;
        // An empty text is refused.
        auto set = read("", &status);
        QCOMPARE(status, short(-1));
        // A format with an empty data block reads with status 0 and no patches, unlike an empty
        // text.
        set = read("CGATS\nBEGIN_DATA_FORMAT\nLAB_L\nEND_DATA_FORMAT\nBEGIN_DATA\nEND_DATA\n", &status);
        QCOMPARE(status, short(0));
        QCOMPARE(set->count, 0);
        auto other = std::make_unique<CollectData>();
        CollectData* raw = other.get();
        // A path with no file is refused.
        QCOMPARE(CollectTheData(dir.filePath("absent").toLocal8Bit().constData(), &raw), short(-1));
        // A directory is refused.
        QCOMPARE(CollectTheData(dir.path().toLocal8Bit().constData(), &raw), short(-1)); // a folder
        // CreateSpectrum returns null for a missing file.
        QVERIFY(!CreateSpectrum(dir.filePath("absent").toLocal8Bit().constData()));
        // A FIFO named as a measurement file is refused at once: no writer is waited for.
        const QByteArray pipe = QFile::encodeName(dir.filePath("pipe.txt"));
        // mkfifo makes a named pipe with no writer; a reader opening it for reading without care
        // would block, so this call returning at all shows it did not wait.
        QCOMPARE(::mkfifo(pipe.constData(), 0600), 0);
        CgatsRefusal why;
        // The pipe is refused and named as unreadable.
        QCOMPARE(CollectTheData(pipe.constData(), &raw, &why), short(-1));
        QCOMPARE(int(why.fault), int(CgatsFault::Unreadable));
        QVERIFY(!CreateSpectrum(pipe.constData()));
        char value[16] = {};
        // The string probe refuses the pipe too.
        QCOMPARE(CollectTheString(pipe.constData(), "x", value, sizeof value), short(-1));
    }

    // Checks that CreateSpectrum takes the first spectrum of a two-row file and returns null for a
    // file without wavelength columns.
    void createSpectrum()
    {
        // Two rows; the second must not replace the first.
        const QByteArray spectral = write("ill.txt", "BEGIN_DATA_FORMAT\nnm400 nm410 nm420\nEND_DATA_FORMAT\n"
                                                      "BEGIN_DATA\n50 60 70\n1 1 1\nEND_DATA\n").toLocal8Bit();
        std::unique_ptr<SPECTRUM> s(CreateSpectrum(spectral.constData()));
        QVERIFY(s);
        QCOMPARE(s->start, 400);
        QCOMPARE(s->end, 420);
        QCOMPARE(s->step, 10);
        // The last sample of the first row, 70.
        QCOMPARE(s->values[2], 70.0);
        const QByteArray plain = write("plain.txt", "BEGIN_DATA_FORMAT\nLAB_L\nEND_DATA_FORMAT\nBEGIN_DATA\n5\nEND_DATA\n").toLocal8Bit();
        // A Lab-only file has no spectrum to return.
        QVERIFY(!CreateSpectrum(plain.constData()));
    }

    // Hostile input must be refused or read within the records' bounds (run under ASan).
    void hostileInput_data()
    {
        // Each row gives a text that is malformed or at a limit and the status the reader must
        // return.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<short>("status");
        QByteArray manyColumns = "BEGIN_DATA_FORMAT\n";
        QByteArray manyValues;
        // 200 columns, beyond what the reader holds, with one value each.
        for (int i = 0; i < 200; ++i) {
            manyColumns += "F" + QByteArray::number(i) + " ";
            manyValues += "1 ";
        }
        manyColumns += "\nEND_DATA_FORMAT\nBEGIN_DATA\n" + manyValues + "\nEND_DATA\n";
        // Refused by the column count.
        QTest::newRow("200 columns") << manyColumns << short(-1);
        QByteArray manySpectral = "BEGIN_DATA_FORMAT\n";
        // 380 to 1000 nm in 5 nm steps is 125 wavelengths, refused.
        for (int wl = 380; wl <= 1000; wl += 5)
            manySpectral += "nm" + QByteArray::number(wl) + " ";
        manySpectral += "\nEND_DATA_FORMAT\nBEGIN_DATA\n1\nEND_DATA\n";
        QTest::newRow("125 wavelengths") << manySpectral << short(-1);
        // One wavelength gives no step and is refused.
        QTest::newRow("one wavelength") << QByteArray("BEGIN_DATA_FORMAT\nnm550\nEND_DATA_FORMAT\nBEGIN_DATA\n0.5\nEND_DATA\n") << short(-1);
        // 400, 410, 425: the last step is 15 nm, so the grid is uneven.
        QTest::newRow("wavelengths off the grid")
            << QByteArray("BEGIN_DATA_FORMAT\nnm400 nm410 nm425\nEND_DATA_FORMAT\nBEGIN_DATA\n1 2 3\nEND_DATA\n") << short(-1);
        // A 300-character column name, and a name and control of 500 characters each, must be read
        // with status 0 and cut to their fields.
        QTest::newRow("long names") << QByteArray("KEYWORD CONTROL\nBEGIN_DATA_FORMAT\nSAMPLE_LOC CONTROL " + QByteArray(300, 'Q') +
                                                  "\nEND_DATA_FORMAT\nBEGIN_DATA\n" + QByteArray(500, 'n') + " " +
                                                  QByteArray(500, 'c') + " 1\nEND_DATA\n")
                                    << short(0);
        QByteArray extras = "BEGIN_DATA_FORMAT\n";
        QByteArray extraValues;
        // Twelve columns of unknown names are accepted; hostileInput checks that no more than
        // eight channels are kept.
        for (int i = 0; i < 12; ++i) {
            extras += "X" + QByteArray::number(i) + " ";
            extraValues += QByteArray::number(i) + " ";
        }
        extras += "\nEND_DATA_FORMAT\nBEGIN_DATA\n" + extraValues + "\nEND_DATA\n";
        QTest::newRow("twelve extra columns") << extras << short(0);
        QByteArray keywords;
        // 300 KEYWORD lines, one of them used in the format.
        for (int i = 0; i < 300; ++i)
            keywords += "KEYWORD K" + QByteArray::number(i) + "\n";
        QTest::newRow("300 keywords") << keywords + "BEGIN_DATA_FORMAT\nK1\nEND_DATA_FORMAT\nBEGIN_DATA\n1\nEND_DATA\n" << short(0);
        // A spectrum block with a step of 0.
        QTest::newRow("spectrum block with no step")
            << QByteArray("BEGIN_SPECTRUM\nSPECTRUM_START 380\nSPECTRUM_END 780\nSPECTRUM_INC 0\nBEGIN_DATA_FORMAT\nVA VB\nEND_DATA_FORMAT\nBEGIN_DATA\n1 2\nEND_DATA\n")
            << short(-1);
        // A step of 1 from 380 to 780 gives 401 samples, too many.
        QTest::newRow("spectrum block too long")
            << QByteArray("BEGIN_SPECTRUM\nSPECTRUM_START 380\nSPECTRUM_END 780\nSPECTRUM_INC 1\nBEGIN_DATA_FORMAT\nVA VB\nEND_DATA_FORMAT\nBEGIN_DATA\n1 2\nEND_DATA\n")
            << short(-1);
        // A step of 1e34 lies beyond every integer type.
        QTest::newRow("spectrum block with a step beyond every integer")
            << QByteArray("BEGIN_SPECTRUM\nSPECTRUM_START 400\nSPECTRUM_END 410\nSPECTRUM_INC 1e34\nBEGIN_DATA_FORMAT\nVA VB\nEND_DATA_FORMAT\nBEGIN_DATA\n1 2\nEND_DATA\n")
            << short(-1);
        // A step of 1e18 lies beyond int.
        QTest::newRow("spectrum block with a step beyond int")
            << QByteArray("BEGIN_SPECTRUM\nSPECTRUM_START 400\nSPECTRUM_END 410\nSPECTRUM_INC 1e18\nBEGIN_DATA_FORMAT\nVA VB\nEND_DATA_FORMAT\nBEGIN_DATA\n1 2\nEND_DATA\n")
            << short(-1);
        // A valid spectrum block of two samples, 400 and 410, reads.
        QTest::newRow("spectrum block")
            << QByteArray("BEGIN_SPECTRUM\nSPECTRUM_START 400\nSPECTRUM_END 410\nSPECTRUM_INC 10\nBEGIN_DATA_FORMAT\nVA VB\nEND_DATA_FORMAT\nBEGIN_DATA\n10 20\nEND_DATA\n")
            << short(0);
        // A format block with no end.
        QTest::newRow("truncated format block") << QByteArray("BEGIN_DATA_FORMAT\nSAMPLE_ID RGB_R") << short(-1);
        // A data line cut short with no END_DATA.
        QTest::newRow("truncated line") << QByteArray("BEGIN_DATA_FORMAT\nRGB_R RGB_G RGB_B\nEND_DATA_FORMAT\nBEGIN_DATA\n1 2 3\n4 5") << short(-1);
        // A data block before any format.
        QTest::newRow("format after the data")
            << QByteArray("BEGIN_DATA\n1 2\nEND_DATA\nBEGIN_DATA_FORMAT\nRGB_R RGB_G RGB_B\nEND_DATA_FORMAT\n") << short(-1);
        // Complete lines but no END_DATA.
        QTest::newRow("no END_DATA") << QByteArray("BEGIN_DATA_FORMAT\nRGB_R RGB_G RGB_B\nEND_DATA_FORMAT\nBEGIN_DATA\n1 2 3\n4 5 6") << short(-1);
        // A spectrum block cut after its first line.
        QTest::newRow("truncated spectrum block") << QByteArray("BEGIN_SPECTRUM\nSPECTRUM_START 380\n") << short(-1);
        // A field line alone, with no line end.
        QTest::newRow("field line at the end") << QByteArray("SAMPLE_ID RGB_R") << short(-1);
        // The length is given so the QByteArray keeps the embedded NUL bytes instead of stopping
        // at the first.
        QTest::newRow("NUL bytes") << QByteArray("BEGIN_DATA_FORMAT\nRGB_R\0RGB_G\nEND_DATA_FORMAT\nBEGIN_DATA\n1\0 2\nEND_DATA\n", 67) << short(-1);
        // 4096 bytes of junk, the same every run.
        QByteArray junk(4096, '\0');
        quint32 seed = 12345;
        for (char& c : junk) {
            // A linear congruential step; bits 16 and up of the state fill each byte.
            seed = seed * 1103515245u + 12345u;
            c = char(seed >> 16);
        }
        // Junk outside any block must read with status 0.
        QTest::newRow("binary junk") << junk << short(0);
        // The first 300 junk bytes inside a data block of two nm columns are refused.
        QTest::newRow("junk inside a block") << "BEGIN_DATA_FORMAT\nnm400 nm410\nEND_DATA_FORMAT\nBEGIN_DATA\n" + junk.left(300) + "\n" << short(-1);
        // Each line is a patch record of about 1.1 KB: 4 MB of text would take 2.2 GB.
        auto oneValueLines = [](int lines) {
            // The lambda builds a one-field Lab table with one "1" line for each patch.
            QByteArray text = "BEGIN_DATA_FORMAT\nLAB_L\nEND_DATA_FORMAT\nBEGIN_DATA\n";
            // The size is reserved for the whole text, as two million lines would otherwise make
            // the buffer grow again and again.
            text.reserve(text.size() + 2 * lines + 10);
            for (int i = 0; i < lines; ++i)
                text += "1\n";
            return text + "END_DATA\n";
        };
        // Exactly the patch limit reads.
        QTest::newRow("patches at the limit") << oneValueLines(kMaxMeasurementPatches) << short(0);
        // One patch more is refused.
        QTest::newRow("one patch beyond the limit") << oneValueLines(kMaxMeasurementPatches + 1) << short(-1);
        // Two million lines are refused by the limit.
        QTest::newRow("two million one-value lines") << oneValueLines(2000000) << short(-1);
    }
    // Runs each row and checks the status, then that whatever was read stays within its records.
    void hostileInput()
    {
        QFETCH(QByteArray, text);
        QFETCH(short, status);
        short got = -5;
        auto set = read(text, &got);
        QCOMPARE(got, status);
        // A count is never negative.
        QVERIFY(set->count >= 0);
        for (int i = 0; i < set->count; ++i) {
            const G_COLOR& p = set->patches[i];
            // Each name holds a terminator within its array, so a long name was cut to fit.
            QVERIFY(std::memchr(p.name, 0, sizeof p.name));
            // The same for each control.
            QVERIFY(std::memchr(p.control, 0, sizeof p.control));
            // No spectrum holds more samples than the record's array.
            QVERIFY(spectrumSampleCount(p.spectrum) <= kSpectrumSamples);
        }
        // Each field name holds a terminator within its array.
        for (const auto& name : set->fieldNames)
            QVERIFY(std::memchr(name, 0, sizeof name));
        // No more than eight channels are kept.
        QVERIFY(set->channelCount <= 8);
    }

    // A refused file says what refused it, so that the program can name the cause.
    void refusalsSayWhy_data()
    {
        // Each row gives a text and the fault the reader must name.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("fault");
        // An id and Lab format.
        const QByteArray lab = "BEGIN_DATA_FORMAT\nSAMPLE_ID LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\nBEGIN_DATA\n";
        // An id and three wavelengths.
        const QByteArray spectral = "BEGIN_DATA_FORMAT\nSAMPLE_ID nm400 nm410 nm420\nEND_DATA_FORMAT\nBEGIN_DATA\n";
        // A valid row names no fault.
        QTest::newRow("read") << lab + "1 50.5 -2 3\nEND_DATA\n" << int(CgatsFault::None);
        // Decimal commas in Lab are named as such.
        QTest::newRow("Lab with decimal commas") << lab + "1 50,5 -2 3\nEND_DATA\n" << int(CgatsFault::DecimalComma);
        // Decimal commas in a spectrum are named the same way.
        QTest::newRow("spectrum with decimal commas")
            << spectral + "1 0,5 0,25 0,75\nEND_DATA\n" << int(CgatsFault::DecimalComma);
        // "50,5,5" has two commas, so it is no decimal comma but no number.
        QTest::newRow("two commas are no decimal comma") << lab + "1 50,5,5 -2 3\nEND_DATA\n" << int(CgatsFault::NotANumber);
        QTest::newRow("word for a number") << lab + "1 fifty -2 3\nEND_DATA\n" << int(CgatsFault::NotANumber);
        // The text stops inside a line with no END_DATA.
        QTest::newRow("cut short in a line") << lab + "1 50 -2 3\n2 40" << int(CgatsFault::CutShort);
        // END_DATA is there but a line has two values of four.
        QTest::newRow("short line in a whole file") << lab + "1 50 -2 3\n2 40\nEND_DATA\n" << int(CgatsFault::ShortLine);
        // Data with no format.
        QTest::newRow("data without a format") << QByteArray("BEGIN_DATA\n1 2\nEND_DATA\n") << int(CgatsFault::BadFormat);
        QTest::newRow("wavelengths off the grid")
            << QByteArray("BEGIN_DATA_FORMAT\nnm400 nm410 nm425\nEND_DATA_FORMAT\nBEGIN_DATA\n1 2 3\nEND_DATA\n")
            << int(CgatsFault::BadFormat);
        // xyY with x and y of 0 above black.
        QTest::newRow("chromaticity of no colour")
            << QByteArray("BEGIN_DATA_FORMAT\nXYY_X XYY_Y XYY_CAPY\nEND_DATA_FORMAT\nBEGIN_DATA\n0 0 50\nEND_DATA\n")
            << int(CgatsFault::NoColour);
        QByteArray many = "BEGIN_DATA_FORMAT\nLAB_L\nEND_DATA_FORMAT\nBEGIN_DATA\n";
        // The loop runs kMaxMeasurementPatches + 1 times, one line more than the limit.
        for (int i = 0; i <= kMaxMeasurementPatches; ++i)
            many += "1\n";
        QTest::newRow("one patch beyond the limit") << many + "END_DATA\n" << int(CgatsFault::TooManyPatches);
        // An empty file.
        QTest::newRow("empty file") << QByteArray() << int(CgatsFault::Unreadable);
    }
    // Writes each row's text, reads it with a refusal record and checks the fault and the status.
    void refusalsSayWhy()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, fault);
        const QByteArray path = write("fault.txt", text).toLocal8Bit();
        auto set = std::make_unique<CollectData>();
        CollectData* raw = set.get();
        // The record starts with BadFormat, so a row that must read only passes if the reader sets
        // the fault to None.
        CgatsRefusal why{CgatsFault::BadFormat, 0, 0};
        const short status = CollectTheData(path.constData(), &raw, &why);
        QCOMPARE(int(why.fault), fault);
        // Status 0 for no fault, -1 for every fault.
        QCOMPARE(status, fault == int(CgatsFault::None) ? short(0) : short(-1));
    }

    // A data format whose spectral columns the reader cannot hold says which cause it is, with
    // the count and range of the wavelengths; a value that is no number names its row, column
    // and value.
    void formatRefusalsSayTheCause_data()
    {
        // Each row gives a text, the fault, the format cause and the counts and range the refusal
        // must report.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("format");
        // Columns, wavelengths, first wavelength, last wavelength.
        QTest::addColumn<QVector<int>>("counts"); // columns, wavelengths, first, last
        // A CGATS.17 text of the given format and an empty data block.
        const auto format = [](const QByteArray& names) {
            return "CGATS.17\nBEGIN_DATA_FORMAT\n" + names + "\nEND_DATA_FORMAT\nBEGIN_DATA\nEND_DATA\n";
        };
        // Argyll's high-resolution spectra: 3.33 nm, named to the whole nanometre.
        QByteArray fine = "SAMPLE_ID";
        // 106 wavelengths at 3.33 nm from 380, rounded to whole nanometres: 380, 383, 387, 390, so
        // steps of 3 and 4.
        for (int k = 0; k <= 105; ++k)
            fine += " SPEC_" + QByteArray::number(qRound(380 + k * 10.0 / 3.0));
        const int bad = int(CgatsFault::BadFormat);
        // 107 columns with SAMPLE_ID, 106 wavelengths from 380 to 730.
        QTest::newRow("3.33 nm") << format(fine) << bad << int(CgatsFormatFault::UnevenSteps)
                                 << QVector<int>{107, 106, 380, 730};
        // The same names on a line starting SAMPLE_ID with no BEGIN_DATA_FORMAT give the same
        // cause.
        QTest::newRow("3.33 nm on a SAMPLE_ID line")
            << QByteArray("CGATS.17\n" + fine + "\nBEGIN_DATA\nEND_DATA\n") << bad << int(CgatsFormatFault::UnevenSteps)
            << QVector<int>{107, 106, 380, 730};
        // Three columns, three wavelengths from 400 to 425.
        QTest::newRow("off the grid") << format("nm400 nm410 nm425") << bad << int(CgatsFormatFault::UnevenSteps)
                                      << QVector<int>{3, 3, 400, 425};
        // A light at 1 nm steps, as colord writes its illuminants.
        QByteArray light;
        // 380 to 780 in steps of 1: 401 wavelengths.
        for (int wl = 380; wl <= 780; ++wl)
            light += " SPEC_" + QByteArray::number(wl);
        // Too many wavelengths, reported with their range.
        QTest::newRow("1 nm") << format(light) << bad << int(CgatsFormatFault::TooManyWavelengths)
                              << QVector<int>{401, 401, 380, 780};
        // colord names its columns in picometres (SPEC_380000): 401 of them are too many in
        // any unit; 36 of them at 10 nm lie beyond what a spectrum reaches, not off their grid.
        QByteArray picometres;
        // The same wavelengths multiplied by 1000.
        for (int wl = 380; wl <= 780; ++wl)
            picometres += " SPEC_" + QByteArray::number(wl * 1000);
        // 401 wavelengths are still too many, reported with their range as written.
        QTest::newRow("1 nm named in picometres") << format(picometres) << bad << int(CgatsFormatFault::TooManyWavelengths)
                                                  << QVector<int>{401, 401, 380000, 780000};
        QByteArray tenNm = "SAMPLE_ID";
        // 36 names from 380000 to 730000 in steps of 10000.
        for (int wl = 380; wl <= 730; wl += 10)
            tenNm += " SPEC_" + QByteArray::number(wl * 1000);
        // An even step but a range beyond what a spectrum reaches.
        QTest::newRow("10 nm named in picometres") << format(tenNm) << bad << int(CgatsFormatFault::BeyondWavelengths)
                                                   << QVector<int>{37, 36, 380000, 730000};
        // The same on a line starting SAMPLE_ID.
        QTest::newRow("10 nm in picometres on a SAMPLE_ID line")
            << QByteArray("CGATS.17\n" + tenNm + "\nBEGIN_DATA\nEND_DATA\n") << bad
            << int(CgatsFormatFault::BeyondWavelengths) << QVector<int>{37, 36, 380000, 730000};
        // 9980 to 10000 in 10 nm steps is within reach and reads.
        QTest::newRow("10 nm up to 10000 nm") << format("SAMPLE_ID nm9980 nm9990 nm10000") << int(CgatsFault::None)
                                              << int(CgatsFormatFault::None) << QVector<int>{0, 0, 0, 0};
        // 10010 is one step beyond 10000 and refused.
        QTest::newRow("one step beyond 10000 nm") << format("SAMPLE_ID nm9990 nm10000 nm10010") << bad
                                                  << int(CgatsFormatFault::BeyondWavelengths)
                                                  << QVector<int>{4, 3, 9990, 10010};
        QByteArray wide = "SAMPLE_ID";
        // 130 columns of unknown names.
        for (int k = 0; k < 130; ++k)
            wide += " C" + QByteArray::number(k);
        // 131 columns with SAMPLE_ID; no wavelengths.
        QTest::newRow("130 columns") << format(wide) << bad << int(CgatsFormatFault::TooManyColumns)
                                     << QVector<int>{131, 0, 0, 0};
        // One wavelength at 500, reported with it as both first and last.
        QTest::newRow("one wavelength") << format("SAMPLE_ID nm500") << bad << int(CgatsFormatFault::SingleWavelength)
                                        << QVector<int>{2, 1, 500, 500};
        // No format: the fault is BadFormat, but no format cause is given.
        QTest::newRow("data without a format") << QByteArray("BEGIN_DATA\n1 2\nEND_DATA\n") << bad
                                               << int(CgatsFormatFault::None) << QVector<int>{0, 0, 0, 0};
        // A valid 10 nm format reads.
        QTest::newRow("10 nm") << format("SAMPLE_ID nm400 nm410 nm420") << int(CgatsFault::None)
                               << int(CgatsFormatFault::None) << QVector<int>{0, 0, 0, 0};
    }
    // Reads each row with CollectTheDataText and checks the fault, the format cause and, where one
    // is given, the counts and range.
    void formatRefusalsSayTheCause()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, fault);
        QFETCH(int, format);
        QFETCH(QVector<int>, counts);
        std::string chart(text.constData(), size_t(text.size()));
        auto set = std::make_unique<CollectData>();
        CollectData* raw = set.get();
        CgatsRefusal why;
        // The cause starts as UnevenSteps, so a row whose cause must be None only passes if the
        // reader resets it.
        why.format = CgatsFormatFault::UnevenSteps;
        // The status is not compared; the fault already names it.
        CollectTheDataText(chart, &raw, &why);
        QCOMPARE(int(why.fault), fault);
        QCOMPARE(int(why.format), format);
        if (format == int(CgatsFormatFault::None))
            return;
        QCOMPARE(why.formatColumns, counts[0]);
        QCOMPARE(why.formatWavelengths, counts[1]);
        // The wavelength range is only compared where wavelengths were counted, not for the
        // 130-column row.
        if (counts[1] > 0) {
            QCOMPARE(why.firstWavelength, counts[2]);
            QCOMPARE(why.lastWavelength, counts[3]);
        }
    }

    void valueNamedWithItsRow_data()
    {
        // Each row gives the data lines, the row, id, column and value the refusal must name.
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<int>("row");
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<QByteArray>("column");
        QTest::addColumn<QByteArray>("value");
        // The second row has a word for L*: row 2, id A02, column LAB_L, value "fifty".
        QTest::newRow("a word for L*") << QByteArray("A01 50 1 2\nA02 fifty 1 2\n") << 2 << QByteArray("A02")
                                       << QByteArray("LAB_L") << QByteArray("fifty");
        // An empty quoted b* in the first row names an empty value.
        QTest::newRow("an empty quoted b*") << QByteArray("A01 50 1 \"\"\n") << 1 << QByteArray("A01")
                                            << QByteArray("LAB_B") << QByteArray();
    }
    // Reads a four-field Lab table with CollectTheDataText and checks the refusal's fields.
    void valueNamedWithItsRow()
    {
        QFETCH(QByteArray, rows);
        QFETCH(int, row);
        QFETCH(QByteArray, id);
        QFETCH(QByteArray, column);
        QFETCH(QByteArray, value);
        const QByteArray text =
            "CGATS.17\nBEGIN_DATA_FORMAT\nSAMPLE_ID LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\nBEGIN_DATA\n" + rows + "END_DATA\n";
        std::string chart(text.constData(), size_t(text.size()));
        auto set = std::make_unique<CollectData>();
        CollectData* raw = set.get();
        CgatsRefusal why;
        // Refused with -1.
        QCOMPARE(CollectTheDataText(chart, &raw, &why), short(-1));
        QCOMPARE(int(why.fault), int(CgatsFault::NotANumber));
        QCOMPARE(why.row, row);
        QCOMPARE(QByteArray::fromStdString(why.rowId), id);
        QCOMPARE(QByteArray::fromStdString(why.column), column);
        QCOMPARE(QByteArray::fromStdString(why.value), value);
    }

    // A file is read whole or refused: its data block ends with END_DATA and holds the rows its
    // NUMBER_OF_SETS gives. A 24-set Lab chart, whole and cut as files are cut.
    // Text in memory, its byte-complemented form and text a caller read (a light file read for
    // its first spectrum) are read or refused as the file was, for the same reason.
    void readAlikeEverywhere(const QByteArray& text, short status, const CgatsRefusal& why)
    {
        // Reads the same text through the buffer reader, the string reader and a complemented
        // file, and checks that each gives the status and refusal the file reader gave.
        auto fromMemory = std::make_unique<CollectData>();
        CollectData* raw = fromMemory.get();
        // The buffer reader takes a char pointer; only its status is compared, as it gives no
        // refusal record.
        QCOMPARE(CollectTheDataBuffer(const_cast<char*>(text.constData()), text.size(), &raw), status);
        // A copy for the string reader.
        std::string copy(text.constData(), size_t(text.size()));
        auto fromText = std::make_unique<CollectData>();
        raw = fromText.get();
        CgatsRefusal textWhy;
        QCOMPARE(CollectTheDataText(copy, &raw, &textWhy), status);
        // The name ends .CIEX, longer than five characters, so the reader takes its bytes as
        // complemented.
        const QByteArray ciex = write("alike.CIEX", complemented(text)).toLocal8Bit();
        auto fromCiex = std::make_unique<CollectData>();
        raw = fromCiex.get();
        CgatsRefusal ciexWhy;
        QCOMPARE(CollectTheData(ciex.constData(), &raw, &ciexWhy), status);
        // The string reader's and the complemented file's refusals must agree with the plain
        // file's field by field.
        for (const CgatsRefusal* other : {&textWhy, &ciexWhy}) {
            QCOMPARE(int(other->fault), int(why.fault));
            QCOMPARE(other->setsFound, why.setsFound);
            QCOMPARE(other->setsDeclared, why.setsDeclared);
            QCOMPARE(other->unended, why.unended);
            QCOMPARE(other->row, why.row);
            QCOMPARE(other->rowId, why.rowId);
            QCOMPARE(other->rowValues, why.rowValues);
        }
    }

    void wholeOrCutShort_data()
    {
        // Each row gives the text, the fault, the rows found, the rows declared and whether
        // END_DATA was missing.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("found");
        QTest::addColumn<int>("declared");
        QTest::addColumn<bool>("unended");
        // The lambda builds a 24-row style Lab chart: the number of rows, NUMBER_OF_SETS as text
        // or null for none, whether END_DATA closes it, and the line end to use.
        auto chart = [](int rows, const char* sets, bool ended, const char* eol = "\n") {
            QByteArray t = "CGATS.17\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\nSAMPLE_ID LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\n";
            // Only written where a count is given.
            if (sets)
                t += QByteArray("NUMBER_OF_SETS ") + sets + "\n";
            t += "BEGIN_DATA\n";
            // Row 2 is fixed so cuts can be placed inside it; row i otherwise holds L* 30 + i +
            // 0.25, a* -(i + 0.5) and b* 2i + 0.75: row 24 is 54.25, -24.5, 48.75.
            for (int i = 1; i <= rows; ++i)
                t += i == 2 ? QByteArray("2 65.70 18.10 17.81\n")
                            : QByteArray::number(i) + " " + QByteArray::number(30 + i) + ".25 -" +
                                  QByteArray::number(i) + ".5 " + QByteArray::number(2 * i) + ".75\n";
            if (ended)
                t += "END_DATA\n";
            // Every LF becomes the line end given, so CR LF rows are built from the same text.
            return t.replace("\n", eol);
        };
        const int none = int(CgatsFault::None);
        const int cut = int(CgatsFault::CutShort);
        // 24 rows, 24 declared and END_DATA: read whole.
        QTest::newRow("whole") << chart(24, "24", true) << none << 0 << -1 << false;
        QTest::newRow("whole, CR LF") << chart(24, "24", true, "\r\n") << none << 0 << -1 << false;
        // A count in quotes reads as the count.
        QTest::newRow("whole, count in quotes") << chart(24, "\"24\"", true) << none << 0 << -1 << false;
        // No count but END_DATA: read whole.
        QTest::newRow("no NUMBER_OF_SETS, with END_DATA") << chart(24, nullptr, true) << none << 0 << -1 << false;
        const QByteArray whole = chart(24, "24", true);
        // The text stops after the first digit of 17.81, inside row 2: one row found of 24,
        // unended.
        QTest::newRow("cut inside a value of the second row")
            << whole.left(whole.indexOf("17.81") + 1) << cut << 1 << 24 << true;
        // Two rows, no END_DATA: two of 24, unended.
        QTest::newRow("cut at a line end") << chart(2, "24", false) << cut << 2 << 24 << true;
        QTest::newRow("cut at a line end, CR LF") << chart(2, "24", false, "\r\n") << cut << 2 << 24 << true;
        // Four bytes short of the end: "END_DATA\n" is cut to "END_D", so 24 rows are found but
        // the block is unended.
        QTest::newRow("cut inside END_DATA") << whole.left(whole.size() - 4) << cut << 24 << 24 << true;
        // No count and no END_DATA: two rows found, the count reported as -1.
        QTest::newRow("no NUMBER_OF_SETS, cut at a line end") << chart(2, nullptr, false) << cut << 2 << -1 << true;
        // END_DATA closes the block after 12 of 24 rows: cut short but not unended.
        QTest::newRow("END_DATA after 12 of 24 rows") << chart(12, "24", true) << cut << 12 << 24 << false;
        // 26 rows against 24 declared is ExtraSets.
        QTest::newRow("more rows than NUMBER_OF_SETS")
            << chart(26, "24", true) << int(CgatsFault::ExtraSets) << 26 << 24 << false;
        // The text stops before BEGIN_DATA: no rows found, 24 declared.
        QTest::newRow("cut before the data block")
            << whole.left(whole.indexOf("BEGIN_DATA\n")) << cut << 0 << 24 << true;
        // A count that is no number is ignored, and the whole table reads.
        QTest::newRow("NUMBER_OF_SETS that is no count") << chart(24, "many", true) << none << 0 << -1 << false;
    }
    // Writes each row's text, reads it with CollectTheData and a refusal record, checks the
    // refusal or the data, and then the other read paths.
    void wholeOrCutShort()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, fault);
        QFETCH(int, found);
        QFETCH(int, declared);
        QFETCH(bool, unended);
        const QByteArray path = write("cut.txt", text).toLocal8Bit();
        auto set = std::make_unique<CollectData>();
        CollectData* raw = set.get();
        // The counts start at -5, so a count the reader never sets does not match.
        CgatsRefusal why{CgatsFault::BadFormat, -5, -5};
        const short status = CollectTheData(path.constData(), &raw, &why);
        QCOMPARE(int(why.fault), fault);
        if (fault != int(CgatsFault::None)) {
            QCOMPARE(status, short(-1));
            QCOMPARE(why.setsFound, found);
            QCOMPARE(why.setsDeclared, declared);
            QCOMPARE(why.unended, unended);
            QCOMPARE(set->count, 0); // the set is left as it was
            QVERIFY(!set->patches);
        } else {
            QCOMPARE(status, short(0));
            QCOMPARE(set->count, 24);
            // Row 2's b*, read as written.
            QCOMPARE(set->patches[1].lab.b, 17.81f);
            // Row 24's L*, 30 + 24 + 0.25.
            QCOMPARE(set->patches[23].lab.L, 54.25f);
        }
        // The status and refusal just read are what the other paths must give.
        readAlikeEverywhere(text, status, why);
    }

    // A row holds one value for each field the format names: one more is refused as one fewer
    // is, naming the row, through every path a file is read by. Names in quotes may hold blanks,
    // and a comment may close a row.
    void rowLengths_data()
    {
        // Each row gives the text, the fault, the refused row, its id and its value count.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("row");
        QTest::addColumn<QByteArray>("rowId");
        QTest::addColumn<int>("values");
        // The lambda builds a four-row chart with the row's text as its third row; the format and
        // the count can be changed.
        auto chart = [](const QByteArray& third, const QByteArray& format = "SAMPLE_ID LAB_L LAB_A LAB_B",
                        const char* sets = "4") {
            QByteArray t = "CGATS.17\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\n" + format + "\nEND_DATA_FORMAT\n";
            if (sets)
                t += QByteArray("NUMBER_OF_SETS ") + sets + "\n";
            // The third row sits between A02 and A04, so row 3 is refused where it is wrong.
            return t + "BEGIN_DATA\nA01 50.00 1.00 2.00\nA02 60.00 3.00 4.00\n" + third +
                   "\nA04 70.00 5.00 6.00\nEND_DATA\n";
        };
        const int none = int(CgatsFault::None);
        const int longLine = int(CgatsFault::LongLine);
        const int shortLine = int(CgatsFault::ShortLine);
        // Four values: read whole.
        QTest::newRow("whole") << chart("A03 49.93 -4.88 -21.93") << none << 0 << QByteArray() << 0;
        // Five values in row 3: LongLine, naming A03 and its five values.
        QTest::newRow("one value more") << chart("A03 49.93 -4.88 -21.93 7.5") << longLine << 3 << QByteArray("A03") << 5;
        // The same refusal without a count, so it comes from the row, not from NUMBER_OF_SETS.
        QTest::newRow("one value more, without NUMBER_OF_SETS")
            << chart("A03 49.93 -4.88 -21.93 7.5", "SAMPLE_ID LAB_L LAB_A LAB_B", nullptr) << longLine << 3
            << QByteArray("A03") << 5;
        // Three values: ShortLine.
        QTest::newRow("one value fewer") << chart("A03 49.93 -4.88") << shortLine << 3 << QByteArray("A03") << 3;
        // A quoted id holding a blank is one value.
        QTest::newRow("id in quotes with blanks") << chart("\"A 03\" 49.93 -4.88 -21.93") << none << 0 << QByteArray() << 0;
        // The id named keeps its blank and drops its quotes.
        QTest::newRow("id in quotes with blanks, one value more")
            << chart("\"A 03\" 49.93 -4.88 -21.93 7.5") << longLine << 3 << QByteArray("A 03") << 5;
        // A # inside quotes is part of the id, not a comment.
        QTest::newRow("id in quotes holding a #") << chart("\"A#03\" 49.93 -4.88 -21.93") << none << 0 << QByteArray() << 0;
        // A comment after the values is not a value.
        QTest::newRow("comment after the values") << chart("A03 49.93 -4.88 -21.93 # remeasured") << none << 0
                                                  << QByteArray() << 0;
        // SAMPLE_LOC names the row when there is no SAMPLE_ID.
        QTest::newRow("sample location names the row")
            << chart("A03 49.93 -4.88 -21.93 7.5", "SAMPLE_LOC LAB_L LAB_A LAB_B") << longLine << 3 << QByteArray("A03") << 5;
        // Without an id column the refusal names the row by its number alone, with an empty id.
        QTest::newRow("no id column: the row's number alone")
            << chart("49.93 -4.88 -21.93 7.5 1", "LAB_L LAB_A LAB_B DE2000") << longLine << 3 << QByteArray() << 5;
    }
    // Writes each row's text, reads it with CollectTheData and checks the refusal and, for valid
    // rows, the data, then the other read paths.
    void rowLengths()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, fault);
        QFETCH(int, row);
        QFETCH(QByteArray, rowId);
        QFETCH(int, values);
        const short status = fault == int(CgatsFault::None) ? short(0) : short(-1);
        const QByteArray path = write("rows.txt", text).toLocal8Bit();
        auto set = std::make_unique<CollectData>();
        CollectData* raw = set.get();
        CgatsRefusal why;
        QCOMPARE(CollectTheData(path.constData(), &raw, &why), status);
        QCOMPARE(int(why.fault), fault);
        // A read row reports row 0, an empty id and 0 values.
        QCOMPARE(why.row, row);
        QCOMPARE(QByteArray::fromStdString(why.rowId), rowId);
        QCOMPARE(why.rowValues, values);
        if (status == 0) {
            QCOMPARE(set->count, 4);
            // The third row's b*, as written.
            QCOMPARE(set->patches[2].lab.b, -21.93f);
            QCOMPARE(set->patches[3].lab.L, 70.0f);
        } else {
            // The refusal reports the format's four fields.
            QCOMPARE(why.fieldCount, 4);
            // Refusal leaves the set as it was.
            QCOMPARE(set->count, 0); // the set is left as it was
            QVERIFY(!set->patches);
        }
        readAlikeEverywhere(text, status, why);
    }

    // Writes a two-patch set with a three-sample spectrum through the general writer and compares
    // the whole text, then reads back its comment.
    void generalWriterGolden()
    {
        // Two patches, three samples from 400 to 420.
        auto set = makeSet(2, 3);
        std::strcpy(set->patches[0].name, "white");
        std::strcpy(set->patches[1].control, "GB");
        // Patch 1's first sample becomes 5.0, written " 5.0000", padded to the width of the
        // others.
        set->patches[1].spectrum.values[0] = 5.0;
        const QString path = dir.filePath("general.txt");
        // The golden text shows the third argument, 12, inside the comment block and the fourth,
        // "hello", as a line after it.
        QCOMPARE(set->mSave(path.toLocal8Bit().constData(), 0x1005, 12, "hello"), short(0));
        // Patch 0's empty control is written N, patch 1's empty name "", and spectra with four
        // decimals, e.g. 11.1250 for patch 1 at 410 nm.
        QCOMPARE(contents(path), QByteArray("Reference File\n\nKEYWORD\tCONTROL\nKEYWORD\tSAMPLE_LOC\n"
                                            "KEYWORD\tSPECTRAL_NORM\nSPECTRAL_NORM\t\"100\"\nPATCHES 2\n\n"
                                            "\nBEGIN_COMMENT\n12\nEND_COMMENT\n\nhello\n"
                                            "\nBEGIN_DATA_FORMAT\nSAMPLE_LOC\tCONTROL\tR_400\tR_410\tR_420\t\nEND_DATA_FORMAT\n\n"
                                            "BEGIN_DATA\nwhite\tN\t10.0000\t11.0000\t12.0000\t\n"
                                            "\"\"\tGB\t 5.0000\t11.1250\t12.1250\t\nEND_DATA\n"));
        char comment[8] = {};
        // The comment block written reads back through the probe as "12\n".
        QCOMPARE(CollectTheComment(path.toLocal8Bit().constData(), comment, sizeof comment), short(0));
        QCOMPARE(QByteArray(comment), QByteArray("12\n"));
    }

    void generalWriterColumns_data()
    {
        // Each row gives the writer flags, the channel count, the expected format line and the
        // first data line.
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("channels");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QByteArray>("firstLine");
        // Six channels with RGB: the three beyond RGB are named MCH0 to MCH2, and every channel
        // value is written as 10c + 0.25 of patch 0.
        QTest::newRow("RGB and more") << 0x480 << 6 << QByteArray("RGB_R\tRGB_G\tRGB_B\tMCH0\tMCH1\tMCH2\t")
                                      << QByteArray(" 0.25\t10.25\t20.25\t30.25\t40.25\t50.25\t");
        // Six channels with CMYK: the two beyond are named MCH1 and MCH2.
        QTest::newRow("CMYK and more") << 0x500 << 6 << QByteArray("CMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K\tMCH1\tMCH2\t")
                                       << QByteArray(" 0.25\t10.25\t20.25\t30.25\t40.25\t50.25\t");
        // Patch 0 has id 0000 and x = 40 / 112.625 = 0.3552, y = 42.5 / 112.625 = 0.3774; u' = 160
        // / 767.875 = 0.2084 and v' = 382.5 / 767.875 = 0.4981.
        QTest::newRow("id, xyY, u'v'") << 0x32 << 0 << QByteArray("SAMPLE_ID\tXYY_X\tXYY_Y\tXYY_CAPY\tUVY_U\tUVY_V\tUVY_Y\t")
                                        << QByteArray("0000\t0.3552\t0.3774\t42.500\t0.2084\t0.4981\t42.500\t");
        // Patch 0's DE2000 is 0, its XYZ and Lab as makeSet derived them, and its LCh the stored
        // 12.5 and 270.
        QTest::newRow("xyz lab lch de") << 0x2848 << 0 << QByteArray("DE2000\tXYZ_X\tXYZ_Y\tXYZ_Z\tLAB_L\tLAB_A\tLAB_B\tLCH_L\tLCH_C\tLCH_H\t")
                                         << QByteArray(" 0.00\t40.000\t42.500\t30.125\t71.214\t-3.019\t 7.430\t71.214\t12.500\t270.000\t");
    }
    // Writes a two-patch set with the row's flags and checks the format and the first data line.
    void generalWriterColumns()
    {
        QFETCH(int, flags);
        QFETCH(int, channels);
        QFETCH(QByteArray, format);
        QFETCH(QByteArray, firstLine);
        auto set = makeSet(2);
        // The channel count decides how many channel columns are written.
        set->channelCount = short(channels);
        const QString path = dir.filePath("columns.txt");
        // -1 and a null text write no comment block, checked below.
        QCOMPARE(set->mSave(path.toLocal8Bit().constData(), flags, -1, nullptr), short(0));
        const QByteArray text = contents(path);
        QVERIFY2(text.contains("\nBEGIN_DATA_FORMAT\n" + format + "\nEND_DATA_FORMAT\n"), text.constData());
        QVERIFY2(text.contains("BEGIN_DATA\n" + firstLine + "\n"), text.constData());
        QVERIFY(!text.contains("BEGIN_COMMENT"));
    }

    // Checks the writers' refusal codes, that refusals leave an old file untouched, and that a
    // target that cannot be replaced fails with nothing left beside it.
    void generalWriterRefusals()
    {
        const QString path = dir.filePath("refused.txt");
        const QByteArray p = path.toLocal8Bit();
        // A file holding "OLD", to show that refusals leave it.
        write("refused.txt", "OLD");
        CollectData empty;
        // An empty set gives -32761 from the general writer.
        QCOMPARE(empty.mSave(p.constData(), 1, 0, nullptr), short(-32761));
        // The same from the fixed writer with the bool argument.
        QCOMPARE(empty.mSave(p.constData(), true), short(-32761));
        // The same from the fixed writer without it.
        QCOMPARE(empty.mSave(p.constData()), short(-32761));
        // The same from the comma list writer.
        QCOMPARE(empty.mSaveForVelmoColorWeb(p.constData()), short(-32761));
        // The same from the named-colour writer.
        QCOMPARE(empty.mSaveNamedColorsForGS(p.constData()), short(-32761));
        // Two patches with five samples.
        auto set = makeSet(2, 5);
        set->patches[0].spectrum.step = 2;
        set->patches[0].spectrum.end = 780;
        // 380 to 780 at 2 nm is 201 samples; the writer refuses it with -32756.
        set->patches[0].spectrum.start = 380; // 201 samples
        QCOMPARE(set->mSave(p.constData(), 0x5, 0, nullptr), short(-32756));
        // A step of 0 is refused with the same code.
        set->patches[0].spectrum.step = 0;
        QCOMPARE(set->mSave(p.constData(), 0x5, 0, nullptr), short(-32756));
        // The fixed writer refuses the same spectrum.
        QCOMPARE(set->mSave(p.constData(), true), short(-32756));
        // Refusals leave the old file as it was.
        QCOMPARE(contents(path), QByteArray("OLD"));
        // Without spectra columns the sampling does not matter.
        QCOMPARE(set->mSave(p.constData(), 0x1, 0, nullptr), short(0));
        // A target that cannot be replaced is a failure, and nothing is left behind.
        const QString folder = dir.filePath("folder");
        // A directory with content inside, which a file cannot replace.
        QDir().mkpath(folder + "/inside");
        // Saving to the directory fails with -1.
        QCOMPARE(set->mSave(folder.toLocal8Bit().constData(), 0x1, 0, nullptr), short(-1));
        // Saving under missing directories fails with -1.
        QCOMPARE(set->mSave(dir.filePath("no/such/folder/x.txt").toLocal8Bit().constData(), 0x1, 0, nullptr), short(-1));
        // No entry named folder followed by an extension, hidden ones included, is left in the
        // directory.
        QCOMPARE(QDir(dir.path()).entryList({"folder.*"}, QDir::AllEntries | QDir::Hidden).size(), 0);
        // A CMYK set through the default fixed writer returns -32765 here.
        set->deviceSpace = fourcc("CMYK");
        QCOMPARE(set->mSave(p.constData()), short(-32765));
    }

    // Saving through a symbolic link replaces the file it points to (in that file's folder) and
    // leaves the link a link; a replaced file keeps its permission bits, a new one gets those
    // of the creation mask.
    void writerReplacesThroughLinks_data()
    {
        // The link kind to the target.
        QTest::addColumn<QString>("link"); // "", "absolute" or "relative"
        // The mode of the existing target, or -1 for none.
        QTest::addColumn<int>("mode");     // of the existing file; -1 for none
        QTest::newRow("replaced 0640") << QString() << 0640;
        QTest::newRow("new file") << QString() << -1;
        QTest::newRow("absolute link to a 0604 file") << "absolute" << 0604;
        QTest::newRow("relative link to a 0660 file") << "relative" << 0660;
        QTest::newRow("link to no file yet") << "absolute" << -1;
    }
    // Builds a target through LinkedSaveTarget, saves through its path and checks that links stay
    // links, the file they lead to is written with the right mode, and nothing else is left.
    void writerReplacesThroughLinks()
    {
        QFETCH(QString, link);
        QFETCH(int, mode);
        // path() is the name saved to, the link where there is one; real() is the file it leads
        // to.
        const LinkedSaveTarget target(QStringLiteral("data.txt"), link, mode);
        QVERIFY(target.ok());
        auto set = makeSet(2);
        // The general writer with a small flag set.
        QCOMPARE(set->mSave(target.path().toLocal8Bit().constData(), 0x1, 0, nullptr), short(0));
        if (!link.isEmpty())
            QVERIFY(QFileInfo(target.path()).isSymLink());
        // The file behind the link holds the writer's text.
        QVERIFY(contents(target.real()).startsWith("Reference File\n"));
        // An existing file keeps its mode; a new one gets the mode new files get.
        QCOMPARE(fileMode(target.real()), mode >= 0 ? mode : newFileMode());
        // Nothing is left beside either file.
        QCOMPARE(target.entries("real"), 1);
        // Beside the links, the link alone remains.
        QCOMPARE(target.entries("links"), link.isEmpty() ? 0 : 1);
    }

    // Writes three patches, the second with control IGNORE, and checks the header count and the
    // data rows.
    void ignoredPatchesAreLeftOut()
    {
        auto set = makeSet(3);
        // The middle patch is to be left out.
        std::strcpy(set->patches[1].control, "IGNORE");
        for (int i = 0; i < 3; ++i)
            set->patches[i].name[0] = char('1' + i);
        const QString path = dir.filePath("ignored.txt");
        QCOMPARE(set->mSave(path.toLocal8Bit().constData(), 0x8001, 0, nullptr), short(0));
        const QByteArray text = contents(path);
        // The header still counts all three patches.
        QVERIFY(text.contains("PATCHES 3\n"));
        // The data block holds only patches 1 and 3.
        QVERIFY(text.contains("BEGIN_DATA\n1\t\n3\t\nEND_DATA\n"));
    }

    // Reader -> writer -> reader keeps every value the format carries.
    void roundTrip()
    {
        // WEIGHT is declared by KEYWORD, so it reads as a custom column; the first name has a
        // blank inside quotes.
        const QByteArray text = "KEYWORD\tCONTROL\nKEYWORD\tSAMPLE_LOC\nKEYWORD\tWEIGHT\n"
                                "BEGIN_DATA_FORMAT\nSAMPLE_ID\tSAMPLE_LOC\tCONTROL\tCMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K\tWEIGHT\tDE2000\t"
                                "nm400\tnm420\tnm440\tLCH_L\tLCH_C\tLCH_H\nEND_DATA_FORMAT\nBEGIN_DATA\n"
                                "1\t\"paper white\"\tGB\t0\t0\t0\t0\t0.5\t1.25\t90.5\t91.25\t92.125\t95\t2\t180\n"
                                "2\tsolid\tBK\t100\t100\t100\t100\t2\t0\t3.5\t3.25\t3.125\t10\t1\t90\nEND_DATA\n";
        short status = -5;
        auto first = read(text, &status);
        QCOMPARE(status, short(0));
        // The quotes are dropped and the blank kept.
        QCOMPARE(QByteArray(first->patches[0].name), QByteArray("paper white"));
        // WEIGHT is the one custom column.
        QCOMPARE(first->customCount, short(1));
        const QString path = dir.filePath("roundtrip.txt");
        // Written with the general writer, a wide flag set and a comment of 4.
        QCOMPARE(first->mSave(path.toLocal8Bit().constData(), 0x797f, 4, nullptr), short(0));
        auto second = readPath(path, &status);
        QCOMPARE(status, short(0));
        QCOMPARE(second->count, first->count);
        QCOMPARE(second->deviceSpace, first->deviceSpace);
        QCOMPARE(second->measSpace, first->measSpace);
        QCOMPARE(second->channelCount, first->channelCount);
        QCOMPARE(second->customCount, first->customCount);
        QCOMPARE(second->hasSpectra, first->hasSpectra);
        // WEIGHT comes back after the four CMYK channels.
        QCOMPARE(QByteArray(second->fieldNames[4]), QByteArray("WEIGHT"));
        for (int i = 0; i < first->count; ++i) {
            const G_COLOR& a = first->patches[i];
            const G_COLOR& b = second->patches[i];
            QCOMPARE(b.id, a.id);
            QCOMPARE(QByteArray(b.name), QByteArray(a.name));
            QCOMPARE(QByteArray(b.control), QByteArray(a.control));
            for (int c = 0; c < 5; ++c)
                QCOMPARE(b.channels[c], a.channels[c]);
            QCOMPARE(b.de2000, a.de2000);
            QCOMPARE(b.spectrum.start, a.spectrum.start);
            QCOMPARE(b.spectrum.end, a.spectrum.end);
            QCOMPARE(b.spectrum.step, a.spectrum.step);
            for (int k = 0; k < spectrumSampleCount(a.spectrum); ++k)
                QVERIFY(std::abs(b.spectrum.values[k] - a.spectrum.values[k]) <= 5e-5);
            // XYZ and Lab within 1e-3.
            QVERIFY(std::abs(b.xyz.Y - a.xyz.Y) < 1e-3f);
            QVERIFY(std::abs(b.lab.L - a.lab.L) < 1e-3f);
            // The hue comes back exactly.
            QCOMPARE(b.lch.h, a.lch.h);
        }
    }

    // Names the reader would take for comments, block lines or several values come back as
    // written, from the spot-list layout (name first), the general one and the fixed CMYK one.
    void awkwardNamesRoundTrip_data()
    {
        // -1 stands for the fixed CMYK writer.
        QTest::addColumn<int>("flags"); // -1: the fixed CMYK writer
        QTest::newRow("names only") << 0x1;
        QTest::newRow("id, name, control") << 0x1003;
        QTest::newRow("fixed CMYK") << -1;
    }
    // Writes names the reader could take as comments, block lines or several values through each
    // layout, reads them back and checks each; then checks that a name with a line end is refused.
    void awkwardNamesRoundTrip()
    {
        QFETCH(int, flags);
        // A comment mark, block keywords, quotes inside a name, an empty name, a lone quote,
        // blanks and a tab, and a keyword line.
        const char* const names[] = {"#1", "END_DATA", "BEGIN_DATA", "say \"hi\"", "", "\"", " two  blanks\t",
                                     "END_DATA_FORMAT", "KEYWORD x"};
        const int n = int(sizeof names / sizeof names[0]);
        auto set = makeSet(n);
        set->deviceSpace = fourcc("CMYK");
        set->measSpace = fourcc("Lab ");
        for (int i = 0; i < n; ++i) {
            std::strcpy(set->patches[i].name, names[i]);
            // Patch 2 gets a control starting with #; the rest get N.
            std::strcpy(set->patches[i].control, i == 2 ? "# x" : "N");
        }
        const QString path = dir.filePath("awkward.txt");
        const QByteArray p = path.toLocal8Bit();
        // The bool form selects the fixed CMYK writer; otherwise the general one with the row's
        // flags.
        QCOMPARE(flags < 0 ? set->mSave(p.constData(), true) : set->mSave(p.constData(), flags, 0, nullptr), short(0));
        short status = -5;
        auto back = readPath(path, &status);
        QCOMPARE(status, short(0));
        QCOMPARE(back->count, n);
        for (int i = 0; i < n; ++i) {
            if (flags < 0 && !names[i][0])
                continue; // the fixed layout labels an unnamed patch by its index
            QCOMPARE(QByteArray(back->patches[i].name), QByteArray(names[i]));
            // Controls are compared for the fixed writer and for flags with 0x1000 set.
            if (flags < 0 || (flags & 0x1000))
                QCOMPARE(QByteArray(back->patches[i].control), QByteArray(set->patches[i].control));
        }
        // A line end cannot be written in any form that reads back: refused, nothing written.
        QFile::remove(path);
        // A name holding a line end.
        std::strcpy(set->patches[3].name, "two\nlines");
        // Refused with kStatusUnusableData.
        QCOMPARE(flags < 0 ? set->mSave(p.constData(), true) : set->mSave(p.constData(), flags, 0, nullptr),
                 kStatusUnusableData);
        // The file was removed first, so its absence shows the refusal wrote nothing.
        QVERIFY(!QFile::exists(path));
    }

    // Characterisation data of printing standards (Debian's icc-profiles-free) read with their
    // patch counts and first and last values, and read again after the writer has written them.
    void installedCharacterisationFiles_data()
    {
        // Each row gives the file name, the patch count and the CMYK and Lab of the first and last
        // patch.
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("count");
        QTest::addColumn<QVector<float>>("first"); // C M Y K L a b
        QTest::addColumn<QVector<float>>("last");
        QTest::newRow("FOGRA39L") << "FOGRA39L.ti3" << 1617 << QVector<float>{0, 0, 0, 0, 95.00f, 0.00f, -2.00f}
                                  << QVector<float>{100, 100, 0, 10, 22.64f, 20.48f, -42.96f};
        QTest::newRow("FOGRA28L") << "FOGRA28L.ti3" << 1485 << QVector<float>{0, 0, 0, 0, 92.37f, -0.70f, 1.52f}
                                  << QVector<float>{3, 40, 40, 40, 49.93f, 14.75f, 14.58f};
        QTest::newRow("TR002 newsprint") << "TR002.ti3" << 928 << QVector<float>{100, 0, 0, 0, 56.58f, -23.4f, -26.45f}
                                         << QVector<float>{100, 100, 100, 80, 31.88f, -0.2f, 0.26f};
        QTest::newRow("TR006") << "TR006.ti3" << 1617 << QVector<float>{0, 0, 0, 0, 95.0f, -0.02f, -1.96f}
                               << QVector<float>{100, 100, 0, 10, 22.71f, 15.45f, -42.66f};
    }
    // Reads an installed characterisation file, checks it, writes it with the general writer into
    // the temporary directory, reads that back and checks it again.
    void installedCharacterisationFiles()
    {
        QFETCH(QString, name);
        QFETCH(int, count);
        QFETCH(QVector<float>, first);
        QFETCH(QVector<float>, last);
        // The files are read from the system's colour profile directory.
        const QString path = QStringLiteral("/usr/share/color/icc/") + name;
        QVERIFY2(QFile::exists(path), qPrintable(path + " missing: the set-up installs icc-profiles-free"));
        // Checks the count, the CMYK space and the values of the first and last patch of a set.
        auto check = [&](const CollectData& set) {
            QCOMPARE(set.count, count);
            QCOMPARE(set.deviceSpace, fourcc("CMYK"));
            QCOMPARE(set.channelCount, short(4));
            // The first patch, then the last.
            for (const auto& [patch, want] : {std::make_pair(0, first), std::make_pair(count - 1, last)}) {
                const G_COLOR& p = set.patches[patch];
                for (int c = 0; c < 4; ++c)
                    QCOMPARE(p.channels[c], want[c]);
                QCOMPARE(p.lab.L, want[4]);
                QCOMPARE(p.lab.a, want[5]);
                QCOMPARE(p.lab.b, want[6]);
            }
        };
        short status = -5;
        auto set = readPath(path, &status);
        QCOMPARE(status, short(0));
        check(*set);
        const QString copy = dir.filePath(name);
        // Written with one flag set, under the same name in the temporary directory.
        QCOMPARE(set->mSave(copy.toLocal8Bit().constData(), 0x14b, 0, nullptr), short(0));
        auto back = readPath(copy, &status);
        QCOMPARE(status, short(0));
        // The values must survive writing and reading exactly.
        check(*back);
    }

    void eightChannelsRoundTrip_data()
    {
        // The general writer flags.
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("channels");
        QTest::newRow("CMYK + 4") << 0x541 << 8;
        QTest::newRow("RGB + 2") << 0x4c1 << 5;
    }
    // Writes a three-patch set of five or eight channels with Lab and reads it back, checking the
    // space, the channel count and every channel.
    void eightChannelsRoundTrip()
    {
        QFETCH(int, flags);
        QFETCH(int, channels);
        auto set = makeSet(3);
        // A four-character code whose first byte is the channel count as a digit, '8' for eight
        // channels.
        set->deviceSpace = (std::uint32_t('0' + channels) << 24) | 0x434c52u;
        set->channelCount = short(channels);
        set->measSpace = fourcc("Lab ");
        // Three Lab values.
        set->pcsCount = 3;
        const QString path = dir.filePath("nclr.txt");
        QCOMPARE(set->mSave(path.toLocal8Bit().constData(), flags, 0, nullptr), short(0));
        short status = -5;
        auto back = readPath(path, &status);
        QCOMPARE(status, short(0));
        // Compared as text, so a mismatch shows the two codes readably.
        QCOMPARE(fourccText(back->deviceSpace), fourccText(set->deviceSpace));
        QCOMPARE(back->channelCount, set->channelCount);
        QCOMPARE(back->measSpace, set->measSpace);
        // Every channel up to the channel count must come back exactly.
        for (int i = 0; i < 3; ++i)
            for (int c = 0; c < channels; ++c)
                QCOMPARE(back->patches[i].channels[c], set->patches[i].channels[c]);
    }

    void chromaticityColumnsReadBack_data()
    {
        // General writer flags writing xyY or u'v'Y.
        QTest::addColumn<int>("flags");
        QTest::newRow("xyY") << 0x11;
        QTest::newRow("u'v'Y") << 0x21;
    }
    // Writes two patches as chromaticity and Y alone, reads them back and checks that the XYZ are
    // rebuilt.
    void chromaticityColumnsReadBack()
    {
        QFETCH(int, flags);
        auto set = makeSet(2);
        const QString path = dir.filePath("chroma.txt");
        QCOMPARE(set->mSave(path.toLocal8Bit().constData(), flags, 0, nullptr), short(0));
        short status = -5;
        auto back = readPath(path, &status);
        QCOMPARE(status, short(0));
        // With no device columns the XYZ are the device space and no channels are counted.
        QCOMPARE(back->deviceSpace, fourcc("XYZ "));
        QCOMPARE(back->channelCount, short(0));
        for (int i = 0; i < 2; ++i) {
            const XYZCol a = set->patches[i].xyz, b = back->patches[i].xyz;
            // X and Z get 0.05 since they are rebuilt from chromaticities of four decimals: an
            // error of 0.00005 in x times an XYZ sum near 112 is near 0.006; Y, written directly,
            // gets 1e-3.
            QVERIFY2(std::abs(a.X - b.X) < 0.05f && std::abs(a.Y - b.Y) < 1e-3f && std::abs(a.Z - b.Z) < 0.05f,
                     qPrintable(QString("%1 %2 %3").arg(b.X).arg(b.Y).arg(b.Z)));
        }
    }

    // Writes three patches with two samples through the fixed CMYK writer, compares the whole
    // text, then writes again without spectra.
    void fixedCmykWriter()
    {
        // Three patches, samples at 400 and 410.
        auto set = makeSet(3, 2);
        std::strcpy(set->patches[0].name, "A1");
        std::strcpy(set->patches[1].name, "A2");
        std::strcpy(set->patches[1].control, "BK");
        const QString path = dir.filePath("cmyk.txt");
        // The fixed writer with the bool false.
        QCOMPARE(set->mSave(path.toLocal8Bit().constData(), false), short(0));
        // The named patches get ids 1 and 2; the unnamed third gets id 0002 and the name 2.
        // Channels are written as integers three wide, XYZ and Lab with two decimals.
        QCOMPARE(contents(path),
                 QByteArray("Reference File\n\nKEYWORD\tSAMPLE_LOC\nKEYWORD\tCONTROL\n"
                            "KEYWORD\tSPECTRAL_NORM\nSPECTRAL_NORM\t\"100\"\nPATCHES 3\n\n"
                            "\nBEGIN_DATA_FORMAT\nSAMPLE_ID\tSAMPLE_LOC\tCONTROL\tCMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K\tR_400\tR_410\t"
                            "XYZ_X\tXYZ_Y\tXYZ_Z\tLAB_L\tLAB_A\tLAB_B\nEND_DATA_FORMAT\n\nBEGIN_DATA\n"
                            "1\tA1\tN\t  0\t 10\t 20\t 30\t10.0000\t11.0000\t40.00\t42.50\t30.12\t71.21\t-3.02\t 7.43\n"
                            "2\tA2\tBK\t  1\t 11\t 21\t 31\t10.1250\t11.1250\t41.00\t43.50\t31.12\t71.89\t-2.86\t 7.04\n"
                            "0002\t2\tN\t  2\t 12\t 22\t 32\t10.2500\t11.2500\t42.00\t44.50\t32.12\t72.56\t-2.71\t 6.66\nEND_DATA\n"));
        // Writing leaves the third patch's control N as makeSet left it.
        QCOMPARE(QByteArray(set->patches[2].control), QByteArray("N"));
        for (int i = 0; i < 3; ++i)
            set->patches[i].spectrum.end = 0;
        QCOMPARE(set->mSave(path.toLocal8Bit().constData(), true), short(0));
        // Without spectra, no SPECTRAL_NORM is written.
        QVERIFY(!contents(path).contains("SPECTRAL_NORM"));
        // 13 fields: id, name, control, CMYK, XYZ and Lab.
        QVERIFY(contents(path).contains("NUMBER_OF_FIELDS\t13\nBEGIN_DATA_FORMAT\nSAMPLE_ID\tSAMPLE_LOC\tCONTROL\tCMYK_C\tCMYK_M\t"
                                        "CMYK_Y\tCMYK_K\tXYZ_X\tXYZ_Y\tXYZ_Z\tLAB_L\tLAB_A\tLAB_B\nEND_DATA_FORMAT\n"));
        short status = -5;
        auto back = readPath(path, &status);
        QCOMPARE(status, short(0));
        QCOMPARE(back->count, 3);
        // The control written comes back.
        QCOMPARE(QByteArray(back->patches[1].control), QByteArray("BK"));
    }

    // Writes a two-patch RGB set and a Lab set through the default fixed writer and compares their
    // text.
    void fixedRgbAndLabWriter()
    {
        auto set = makeSet(2);
        set->deviceSpace = fourcc("RGB ");
        const QString path = dir.filePath("rgb.txt");
        // The unnamed patches are written C0 and C1.
        QCOMPARE(set->mSave(path.toLocal8Bit().constData()), short(0));
        QCOMPARE(contents(path), QByteArray("Reference File\nNUMBER_OF_FIELDS\t4\nBEGIN_DATA_FORMAT\nSAMPLE_ID\tRGB_R\tRGB_G\tRGB_B\r"
                                            "END_DATA_FORMAT\n\nBEGIN_DATA\nC0\t 0.25\t10.25\t20.25\nC1\t 1.25\t11.25\t21.25\nEND_DATA\n"));
        // A Lab set: XYZ from the stored Lab, Lab again from that XYZ.
        set->deviceSpace = fourcc("Lab ");
        // L* 50 with a* and b* 0.
        set->patches[0].lab = {50.0f, 0.0f, 0.0f};
        QCOMPARE(set->mSave(path.toLocal8Bit().constData()), short(0));
        // Y = ((50 + 16) / 116) cubed times 100 = 18.42; X = 0.96422 times that is 17.76 and Z =
        // 0.82521 times that is 15.20.
        QVERIFY(contents(path).contains("BEGIN_DATA\nC0\t17.76\t18.42\t15.20\t50.00\t 0.00\t 0.00\n"));
    }

    // Writes two patches through the comma list writer and the named-colour writer and checks
    // their first lines.
    void listWriters()
    {
        auto set = makeSet(2);
        // A name holding ^.
        std::strcpy(set->patches[0].name, "A^B");
        // A channel above 255.
        set->patches[1].channels[0] = 300.0f; // held to 255 in the colour number
        // A negative channel.
        set->patches[1].channels[1] = -1.0f;
        const QString comma = dir.filePath("comma.txt");
        // The comma list writer.
        QCOMPARE(set->mSaveForVelmoColorWeb(comma.toLocal8Bit().constData()), short(0));
        const QList<QByteArray> lines = contents(comma).split('\n');
        // The first line is the patch count.
        QCOMPARE(lines[0], QByteArray("2"));
        // The last two values are chroma and hue: sqrt(3.02 squared + 7.43 squared) is 8.02 and
        // the angle of (-3.02, 7.43) is 112.11 degrees.
        QCOMPARE(lines[1], QByteArray("A14,64,2634,5204,71.21,-3.02, 7.43, 8.02,112.11"));
        QVERIFY(lines[2].startsWith("FF0015,77100,-257,5461,71.89,-2.86, 7.04,"));
        const QString named = dir.filePath("named.txt");
        // The named-colour writer.
        QCOMPARE(set->mSaveNamedColorsForGS(named.toLocal8Bit().constData()), short(0));
        // The count with a semicolon, then each name with its Lab; ^ is written as a blank.
        QVERIFY(contents(named).startsWith("2;\nA B,71.21,-3.02, 7.43;\n"));
        // The writer changes the name in the set itself, not only in the file.
        QCOMPARE(QByteArray(set->patches[0].name), QByteArray("A B"));
    }
};

// The GUI-less main runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestFiles)
#include "tst_files.moc"
