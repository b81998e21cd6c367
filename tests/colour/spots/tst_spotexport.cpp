/*
 * Tests the export of spot mixing parameters and measured ramps to CGATS files. Each test writes
 * fixture patches with writeSpotFile and loads them as a SpotList through
 * SpotListIF::createSpotList, or builds an SpSpotProcess directly. It exports with the list's
 * methods or the free functions ExportMixParams, AppendMixParams and SaveMixParams. It then reads
 * the output back with CollectTheData to check row counts, control labels, values and error codes.
 * A QTemporaryDir is replaced before each test, so files never carry over between test functions.
 */
#include "SpotFixtures.h"

#include "colour/maths/files/CgatsReader.h"
#include "colour/maths/records/CollectData.h"
#include "colour/maths/records/MeasurementStatus.h"
#include "colour/spots/SpSpotProcess.h"
#include "colour/spots/SpotExport.h"
#include "colour/spots/SpotList.h"
#include "tests/support/LabApart.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace spotfixture;

namespace {

// The quarter and half fractions print exactly with four decimals, so the text checks can match
// numbers such as 88.5000.
double paperAt(int w) { return 88.5 + w; }
double solidAt(int w) { return 10.25 + 12.0 * w; }

// Gives n evenly spaced tints from 0 to 100: n = 3 gives 0, 50, 100 and n = 6 gives 0, 20, ...,
// 100. A single tint is 100 and n = 0 gives none.
std::vector<float> steps(int n)
{
    std::vector<float> t;
    for (int k = 0; k < n; ++k)
        t.push_back(n > 1 ? 100.0f * k / (n - 1) : 100.0f);
    return t;
}

// Holds a read-back set and the status CollectTheData returned. The status is -1 until the read
// happens.
struct Read
{
    std::unique_ptr<CollectData> set{new CollectData};
    short status = -1;
};

Read readBack(const QString& path)
{
    Read r;
    CollectData* s = r.set.get();
    // The path is converted with QFile::encodeName because the reader takes a local 8-bit file
    // name.
    r.status = CollectTheData(QFile::encodeName(path).constData(), &s);
    return r;
}

QStringList controls(const CollectData& set)
{
    QStringList out;
    for (int i = 0; i < set.count; ++i)
        out << QString::fromLatin1(set.patches[i].control);
    return out;
}

// Writes the patches and opens them as a spot list. It gives nullptr if the write fails or
// creation reports a nonzero error, and in the second case the created list is deleted.
std::unique_ptr<SpotList> listFrom(const QString& path, const std::vector<G_COLOR>& patches)
{
    if (!writeSpotFile(path, patches))
        return nullptr;
    short error = -1;
    std::unique_ptr<SpotList> list(static_cast<SpotList*>(SpotListIF::createSpotList(QFile::encodeName(path).toStdString(), &error)));
    return error == 0 ? std::move(list) : nullptr;
}

} // namespace

class TestSpotExport : public QObject
{
    Q_OBJECT

private slots:
    // Qt calls init before each test function, so each test gets an empty directory.
    void init();
    void measuredRampsComeBackAsMeasured();
    void rowCounts_data();
    void rowCounts();
    void madeUpRampsAndCutTints();
    void exportOfOneSpotByName();
    void exportOfAllSpots();
    void failures();
    void measuredAtTheirWidest_data();
    void measuredAtTheirWidest();

private:
    std::unique_ptr<QTemporaryDir> dir;
    QString file(const char* name) const { return dir->filePath(QString::fromLatin1(name)); }
};

void TestSpotExport::init()
{
    dir.reset(new QTemporaryDir);
    QVERIFY(dir->isValid());
}

// Three tints of each kind for one spot. This export's rows should reproduce the input patches
// value for value.
void TestSpotExport::measuredRampsComeBackAsMeasured()
{
    std::vector<G_COLOR> p;
    const std::vector<float> tints = steps(3);
    addRamp(p, "Warm Red", "PAPER_", tints, paperAt, solidAt);
    addRamp(p, "Warm Red", "GREY_", tints, flat(45.125), flat(8.5));
    addRamp(p, "Warm Red", "BLACK_", tints, flat(3.0625), flat(4.5));
    auto list = listFrom(file("in.CIE"), p);
    QVERIFY(list);
    // The name is given in lower case and the spot is stored as "Warm Red", so the lookup must
    // ignore case.
    QCOMPARE(list->mExportMixParams("warm red", QFile::encodeName(file("out.CIE")).constData()), short(0));

    QFile text(file("out.CIE"));
    QVERIFY(text.open(QIODevice::ReadOnly));
    const QByteArray all = text.readAll();
    QVERIFY(all.startsWith("Reference File\n\nKEYWORD\tCONTROL\nKEYWORD\tSAMPLE_LOC\n"));
    QVERIFY(all.contains("SAMPLE_LOC\tCONTROL\tR_400\t"));
    QVERIFY(all.contains("\"Warm Red\"\tPAPER_0\t88.5000\t89.5000\t"));
    // The BLACK_100 value is expected with a leading space before 4.5000 in its field.
    QVERIFY(all.contains("\"Warm Red\"\tBLACK_100\t 4.5000\t"));

    Read r = readBack(file("out.CIE"));
    QCOMPARE(r.status, short(0));
    // Rows come back in kind order, paper then grey then black, each ramp in tint order.
    QCOMPARE(controls(*r.set), QStringList({"PAPER_0", "PAPER_50", "PAPER_100", "GREY_0", "GREY_50", "GREY_100",
                                            "BLACK_0", "BLACK_50", "BLACK_100"}));
    for (int i = 0; i < r.set->count; ++i) {
        QCOMPARE(QByteArray(r.set->patches[i].name), QByteArray("Warm Red"));
        for (int w = 0; w < kWaves; ++w)
            QVERIFY(std::abs(r.set->patches[i].spectrum.values[w] - p[static_cast<std::size_t>(i)].spectrum.values[w]) < 1e-4);
    }
    // The file reads again as a spot list of the same spot.
    short error = -1;
    // The exported file must also load as a spot list with the same single spot.
    std::unique_ptr<SpotListIF> again(SpotListIF::createSpotList(QFile::encodeName(file("out.CIE")).toStdString(), &error));
    QCOMPARE(error, short(0));
    QCOMPARE(again->mGetSpotCount(), 1);
    QCOMPARE(QByteArray(again->mGetSpotName(0)), QByteArray("Warm Red"));
}

// Each missing kind is filled with as many rows as the paper ramp has: 11 + 6 + 11 = 28, 5 + 5 + 5
// = 15, and 1 + 1 + 1 = 3.
void TestSpotExport::rowCounts_data()
{
    QTest::addColumn<int>("paper");
    QTest::addColumn<int>("grey");
    QTest::addColumn<int>("black");
    QTest::addColumn<int>("rows");
    QTest::newRow("different lengths") << 11 << 6 << 11 << 28;
    QTest::newRow("paper only") << 5 << 0 << 0 << 15;
    QTest::newRow("one paper patch") << 1 << 0 << 0 << 3;
}

void TestSpotExport::rowCounts()
{
    QFETCH(int, paper);
    QFETCH(int, grey);
    QFETCH(int, black);
    QFETCH(int, rows);
    std::vector<G_COLOR> p;
    addRamp(p, "INK", "PAPER_", steps(paper), paperAt, solidAt);
    addRamp(p, "INK", "GREY_", steps(grey), flat(45), flat(8));
    addRamp(p, "INK", "BLACK_", steps(black), flat(3), [](int w) { return 4.0 + w; });
    SpSpotProcess m;
    QCOMPARE(m.mInit(p.data(), static_cast<int>(p.size())), short(0));
    QCOMPARE(m.mComputeParams(), short(0));
    QCOMPARE(ExportMixParams(&m, QFile::encodeName(file("rows.CIE")).constData()), short(0));
    Read r = readBack(file("rows.CIE"));
    QCOMPARE(r.status, short(0));
    QCOMPARE(r.set->count, rows);
    const QStringList c = controls(*r.set);
    QCOMPARE(c.filter("PAPER_").size(), paper);
    QCOMPARE(c.filter("GREY_").size(), grey ? grey : paper);
    QCOMPARE(c.filter("BLACK_").size(), black ? black : paper);
    if (black) {
        // Each black row carries the black ramp's own point, in order.
        const int firstBlack = rows - black;
        for (int k = 0; k < black; ++k)
            QVERIFY(std::abs(r.set->patches[firstBlack + k].spectrum.values[2] -
                             (3.0 + (6.0 - 3.0) * steps(black)[static_cast<std::size_t>(k)] / 100.0)) < 1e-4);
    }
    // Appending a second model grows the set behind the first one's rows.
    CollectData set;
    // The set is marked as holding spectra before anything is appended to it.
    set.hasSpectra = true;
    QCOMPARE(AppendMixParams(&m, &set), short(0));
    QCOMPARE(AppendMixParams(&m, &set), short(0));
    // Appending the same model twice doubles the count. The second copy starts at index rows.
    QCOMPARE(set.count, 2 * rows);
    // A one-patch paper ramp has the single tint 100, so its first row is PAPER_100 and not
    // PAPER_0.
    QCOMPARE(QByteArray(set.patches[rows].control), QByteArray("PAPER_") + QByteArray::number(paper > 1 ? 0 : 100));
}

void TestSpotExport::madeUpRampsAndCutTints()
{
    std::vector<G_COLOR> p;
    // Only a paper ramp is given, with the odd tint 12.5, so grey and black are filled in by the
    // export at the same tints.
    addRamp(p, "INK", "PAPER_", {0, 12.5f, 100}, paperAt, solidAt);
    SpSpotProcess m;
    QCOMPARE(m.mInit(p.data(), static_cast<int>(p.size())), short(0));
    QCOMPARE(m.mComputeParams(), short(0));
    QCOMPARE(ExportMixParams(&m, QFile::encodeName(file("made.CIE")).constData()), short(0));
    Read r = readBack(file("made.CIE"));
    QCOMPARE(r.status, short(0));
    // The tint 12.5 appears as 12 in the labels.
    QCOMPARE(controls(*r.set), QStringList({"PAPER_0", "PAPER_12", "PAPER_100", "GREY_0", "GREY_12", "GREY_100",
                                            "BLACK_0", "BLACK_12", "BLACK_100"}));
    for (int w = 0; w < kWaves; ++w)
        QCOMPARE(r.set->patches[6].spectrum.values[w], 2.0);
    // Row 8 is BLACK_100. At sample 3 it must be solidAt(3) / 20 = 46.25 / 20 = 2.3125.
    QVERIFY(std::abs(r.set->patches[8].spectrum.values[3] - solidAt(3) / 20.0) < 1e-4);
}

void TestSpotExport::exportOfOneSpotByName()
{
    std::vector<G_COLOR> p;
    addRamp(p, "A", "PAPER_", steps(3), paperAt, solidAt);
    addRamp(p, "B", "PAPER_", steps(3), paperAt, flat(50));
    auto list = listFrom(file("ab.CIE"), p);
    QVERIFY(list);
    const QByteArray out = QFile::encodeName(file("one.CIE"));
    // No spot is named C, so the call still returns 0 but writes no file.
    QCOMPARE(list->mExportMixParams("C", out.constData()), short(0));
    QVERIFY(!QFile::exists(file("one.CIE")));
    // An uncomputed model is computed for the export and its flag left as it was.
    QCOMPARE(list->mExportMixParams("b", out.constData()), short(0));
    QVERIFY(!list->mSpot(1)->computed);
    Read r = readBack(file("one.CIE"));
    // A three-tint paper ramp gives 3 paper, 3 grey and 3 black rows.
    QCOMPARE(r.set->count, 9);
    QCOMPARE(QByteArray(r.set->patches[0].name), QByteArray("B"));

    // An opacity factor shows in the exported paper ramp.
    QCOMPARE(list->mGetSpotProcess(1)->mIncOpacity(50.0f), short(0));
    QCOMPARE(list->mExportMixParams("B", out.constData()), short(0));
    Read stretched = readBack(file("one.CIE"));
    // Row 2 is PAPER_100. After the opacity increase its first sample must rise by more than 10
    // over the earlier export.
    QVERIFY(stretched.set->patches[2].spectrum.values[0] > r.set->patches[2].spectrum.values[0] + 10.0);
}

// Exporting the whole list, unlike exporting one spot, leaves every model marked as computed.
void TestSpotExport::exportOfAllSpots()
{
    std::vector<G_COLOR> p;
    addRamp(p, "A", "PAPER_", steps(3), paperAt, solidAt);
    addRamp(p, "B", "PAPER_", steps(2), paperAt, flat(50));
    addRamp(p, "B", "BLACK_", steps(2), flat(3), flat(4));
    auto list = listFrom(file("ab.CIE"), p);
    QVERIFY(list);
    QCOMPARE(list->mExportAllMixParams(QFile::encodeName(file("all.CIE")).constData()), short(0));
    QVERIFY(list->mSpot(0)->computed && list->mSpot(1)->computed);
    Read r = readBack(file("all.CIE"));
    QCOMPARE(r.status, short(0));
    // Spot A gives 9 rows. Spot B has 2 paper and 2 black patches and gives 2 + 2 + 2 = 6 rows,
    // starting at row 9.
    QCOMPARE(r.set->count, 9 + 6);
    QCOMPARE(QByteArray(r.set->patches[9].name), QByteArray("B"));
    short error = -1;
    std::unique_ptr<SpotListIF> again(SpotListIF::createSpotList(QFile::encodeName(file("all.CIE")).toStdString(), &error));
    QCOMPARE(error, short(0));
    QCOMPARE(again->mGetSpotCount(), 2);

    // After a deletion the list writes the spots that remain.
    QCOMPARE(list->mDeleteSpot(0), short(0));
    QCOMPARE(list->mExportAllMixParams(QFile::encodeName(file("all.CIE")).constData()), short(0));
    // Only B's six rows remain after A is deleted.
    QCOMPARE(readBack(file("all.CIE")).set->count, 6);
}

void TestSpotExport::failures()
{
    std::vector<G_COLOR> p;
    addRamp(p, "A", "PAPER_", steps(3), paperAt, solidAt);
    // This spot has only a grey ramp, and exporting it fails with -2.
    addRamp(p, "NOPAPER", "GREY_", steps(3), flat(45), flat(8));
    auto list = listFrom(file("bad.CIE"), p);
    QVERIFY(list);
    const QByteArray out = QFile::encodeName(file("bad-out.CIE"));
    // One spot that cannot be exported makes the whole export fail, and no file is written even
    // for the spot that could be.
    QCOMPARE(list->mExportAllMixParams(out.constData()), short(-2));
    QVERIFY(!QFile::exists(file("bad-out.CIE")));
    QCOMPARE(list->mExportMixParams("nopaper", out.constData()), short(-2));
    // A missing folder gives -1, a different code from the model failure.
    QCOMPARE(list->mExportMixParams("A", QFile::encodeName(file("no/such/folder/x.CIE")).constData()), short(-1));
    QVERIFY(!QFile::exists(file("bad-out.CIE")));

    // A model that never computed has nothing to write.
    SpSpotProcess fresh;
    // A model on which mInit and mComputeParams were never run gives -32756.
    QCOMPARE(ExportMixParams(&fresh, out.constData()), short(-32756));
    // An existing file stays whole when the new content cannot be written.
    QVERIFY(writeSpotFile(file("keep.CIE"), p));
    QFile keep(file("keep.CIE"));
    QVERIFY(keep.open(QIODevice::ReadOnly));
    const QByteArray before = keep.readAll();
    keep.close();
    CollectData empty;
    // Saving an empty set gives -32761 and must not truncate the existing file.
    QCOMPARE(SaveMixParams(&empty, QFile::encodeName(file("keep.CIE")).constData()), short(-32761));
    QVERIFY(keep.open(QIODevice::ReadOnly));
    QCOMPARE(keep.readAll(), before);
}

// A list read from a file of 5, 10 or 20 nm spectra at their widest is exported as measured and
// read back by the reader with the Lab it was read with: what the reader keeps whole (117 bands
// as held, a 20 nm list refined to 10 nm) fits beside the name and tint label, and a wider list
// (a 20 nm one of 60 bands, which refined would be 119) is held cut to the wavelengths colour is
// weighed over.
void TestSpotExport::measuredAtTheirWidest_data()
{
    // The status column allows for failing rows, but every current row expects success.
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("bands");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("held"); // bands of the list as held and written
    QTest::newRow("5 nm, 117 bands") << 5 << 117 << 0 << 117;
    QTest::newRow("10 nm, 117 bands") << 10 << 117 << 0 << 117;
    QTest::newRow("20 nm, 59 bands") << 20 << 59 << 0 << 117;
    QTest::newRow("20 nm, 60 bands") << 20 << 60 << 0 << 41;
    QTest::newRow("20 nm, 61 bands") << 20 << 61 << 0 << 41;
    QTest::newRow("20 nm, 117 bands") << 20 << 117 << 0 << 41;
}

void TestSpotExport::measuredAtTheirWidest()
{
    QFETCH(int, step);
    QFETCH(int, bands);
    QFETCH(int, status);
    QFETCH(int, held);
    std::vector<G_COLOR> p;
    addRamp(p, "INK", "PAPER_", steps(3), paperAt, solidAt);
    addRamp(p, "INK", "GREY_", steps(3), flat(45), flat(8));
    addRamp(p, "INK", "BLACK_", steps(3), flat(3), flat(4));
    // The fixture's seven samples are spread onto a grid starting at 380 nm with the row's step
    // and band count.
    for (G_COLOR& patch : p) {
        patch.spectrum.start = 380;
        patch.spectrum.step = step;
        patch.spectrum.end = 380 + (bands - 1) * step;
        // Every extra band repeats sample 6. For 117 bands, samples 7 to 116 all copy it.
        for (int k = kWaves; k < bands; ++k)
            patch.spectrum.values[k] = patch.spectrum.values[kWaves - 1];
    }
    auto list = listFrom(file("wide.CIE"), p);
    QVERIFY2(list, "the list was not read");
    QCOMPARE(list->mGetSpotCount(), 1);
    const QString out = file("wide-out.CIE");
    QCOMPARE(int(list->mExportMeasured("INK", QFile::encodeName(out).constData())), status);
    // When the export fails, both the single-spot and all-spot calls must return the same status
    // and write nothing.
    if (status != 0) {
        QVERIFY(!QFile::exists(out));
        QCOMPARE(int(list->mExportAllMeasured(QFile::encodeName(out).constData())), status);
        QVERIFY(!QFile::exists(out));
        return;
    }
    Read r = readBack(out);
    QCOMPARE(r.status, short(0));
    QCOMPARE(r.set->count, int(p.size()));
    const SPECTRUM& s = r.set->patches[0].spectrum;
    // The band count of the written grid is (end - start) / step + 1.
    QCOMPARE((s.end - s.start) / s.step + 1, held);
    QCOMPARE(s.start, 380);
    // Its second band as measured, or, refined from 20 nm, midway between the first two.
    const double* measured = p[0].spectrum.values;
    // From a 20 nm list, the second written band (390 nm) is the mean of the first two measured
    // bands. For the PAPER_0 row that is (88.5 + 89.5) / 2 = 89.0.
    const double second = step == 20 ? (measured[0] + measured[1]) / 2.0 : measured[1];
    QVERIFY(std::abs(s.values[1] - second) < 1e-4);
    // The colour of every row as the list's file gives it.
    const Read read = readBack(file("wide.CIE"));
    QCOMPARE(read.status, short(0));
    QCOMPARE(read.set->count, r.set->count);
    for (int i = 0; i < r.set->count; ++i) {
        const QString apart =
            labApart(i + 1, r.set->patches[i].lab, read.set->patches[i].lab, QStringLiteral("read"));
        QVERIFY2(apart.isEmpty(), qPrintable(apart));
    }
}

QTEST_GUILESS_MAIN(TestSpotExport)
#include "tst_spotexport.moc"
