/*
 * Tests how SpotListIF::createSpotList turns a CGATS file, or two joined files, into spots. A spot
 * is a run of patches sharing a name and carrying PAPER_, GREY_ or BLACK_ tint labels. Each test
 * writes a fixture list into a fresh temporary directory, reads it through readList, and checks
 * the spots, tint values, lookups, deletions and error codes. Lists are read through the
 * SpotListIF interface and cast to SpotList for the fields and methods only that class provides.
 */
#include "SpotFixtures.h"

#include "colour/maths/curves/Curves.h"
#include "colour/spots/SpSpotProcess.h"
#include "colour/spots/SpotList.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <string>
#include <vector>

using namespace spotfixture;

namespace {

// Three tints per ramp, so each ramp has three patches.
const std::vector<float> kTints{0, 50, 100};

// The grey ramp is half the paper ramp and the black ramp goes from 3 to 4. Without allKinds, only
// the paper ramp is written.
std::vector<G_COLOR> ramps(const char* name, double paper, double solid, bool allKinds = true)
{
    std::vector<G_COLOR> p;
    addRamp(p, name, "PAPER_", kTints, flat(paper), flat(solid));
    if (allKinds) {
        addRamp(p, name, "GREY_", kTints, flat(paper / 2), flat(solid / 2));
        addRamp(p, name, "BLACK_", kTints, flat(3), flat(4));
    }
    return p;
}

void append(std::vector<G_COLOR>& to, const std::vector<G_COLOR>& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

struct Made
{
    std::unique_ptr<SpotList> list;
    short error = 1;
};

// The error starts at -1 so the test can see what creation reported. The two-file overload is used
// only when a second path is given.
Made readList(const QString& path, const QString& second = QString())
{
    Made m;
    m.error = -1;
    SpotListIF* raw = second.isEmpty()
                          ? SpotListIF::createSpotList(path.toStdString(), &m.error)
                          : SpotListIF::createSpotList(path.toStdString(), second.toStdString(), &m.error);
    // The result is kept only if it is a SpotList. Any other object is deleted here so it cannot
    // leak.
    m.list.reset(dynamic_cast<SpotList*>(raw));
    if (!m.list)
        delete raw;
    return m;
}

} // namespace

class TestSpotList : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void groupsRunsOfLabelledPatches();
    void sameNameAgainIsAnotherSpot();
    void tintLabels_data();
    void tintLabels();
    void lookupIgnoresCase();
    void accessorsAndDeletion();
    void unreadableAndEmptyLists_data();
    void unreadableAndEmptyLists();
    void twoFilesAreJoined();

private:
    std::unique_ptr<QTemporaryDir> dir;
    QString file(const char* name) const { return dir->filePath(QString::fromLatin1(name)); }
};

void TestSpotList::init()
{
    dir.reset(new QTemporaryDir);
    QVERIFY(dir->isValid());
}

void TestSpotList::groupsRunsOfLabelledPatches()
{
    std::vector<G_COLOR> p;
    // An empty prefix gives the control text "0", which has none of the three tint labels.
    p.push_back(patch("TARGET", "", 0, flat(50)));  // no label: belongs to no spot
    append(p, ramps("ORANGE", 90, 40));
    // An unlabelled patch inside a run neither ends it nor cuts off its last patches.
    p.insert(p.begin() + 5, patch("STRAY", "", 0, flat(20)));
    p.push_back(patch("BETWEEN", "N", 0, flat(60)));
    append(p, ramps("VIOLET", 88, 20, false));
    QVERIFY(writeSpotFile(file("two.CIE"), p));

    Made m = readList(file("two.CIE"));
    QVERIFY(m.list);
    QCOMPARE(m.error, short(0));
    QCOMPARE(m.list->path, file("two.CIE").toStdString());
    QCOMPARE(m.list->mGetSpotCount(), 2);
    QCOMPARE(QByteArray(m.list->mGetSpotName(0)), QByteArray("ORANGE"));
    QCOMPARE(QByteArray(m.list->mGetSpotName(1)), QByteArray("VIOLET"));

    SpSpotProcess* orange = m.list->mSpot(0);
    QVERIFY(orange);
    // The stray patch is kept inside the run, so the last labelled patch, BLACK_100, sits at index
    // 9.
    QCOMPARE(orange->patchCount, 10); // nine labelled, one stray between them
    QCOMPARE(QByteArray(orange->patches[9].control), QByteArray("BLACK_100"));
    QCOMPARE(orange->patches[9].de2000, 100.0f);
    QCOMPARE(orange->patches[1].de2000, 50.0f);
    QCOMPARE(orange->mComputeParams(), short(0));
    // The three black patches give the black curve three control points.
    QCOMPARE(int(orange->blackCurves[0]->ctrlCount), 3);

    SpSpotProcess* violet = m.list->mSpot(1);
    QCOMPARE(violet->patchCount, 3);
    QCOMPARE(violet->mComputeParams(), short(0));
    // Violet's solid is flat 20, so its solid-on-paper spectrum is 20 at every sample.
    QVERIFY(std::abs(violet->solidOnPaper.values[3] - 20.0) < 1e-3);
}

void TestSpotList::sameNameAgainIsAnotherSpot()
{
    std::vector<G_COLOR> p = ramps("Green", 90, 30, false);
    append(p, ramps("Blue", 90, 25, false));
    append(p, ramps("green", 90, 35, false));
    append(p, ramps("Green", 90, 45, false));
    QVERIFY(writeSpotFile(file("runs.CIE"), p));
    Made m = readList(file("runs.CIE"));
    QCOMPARE(m.error, short(0));
    // Runs named Green, Blue, green and Green give four spots, because a repeated name after
    // another run starts a new spot.
    QCOMPARE(m.list->mGetSpotCount(), 4);
    QCOMPARE(QByteArray(m.list->mGetSpotName(2)), QByteArray("green"));
    // When several spots match, lookup returns the first one, index 0.
    QCOMPARE(m.list->mGetSpot_Index("GREEN"), short(0));
    QCOMPARE(m.list->mGetSpot_Index("blue"), short(1));
}

void TestSpotList::tintLabels_data()
{
    QTest::addColumn<QByteArray>("control");
    QTest::addColumn<bool>("labelled");
    QTest::addColumn<float>("tint");
    QTest::newRow("paper") << QByteArray("PAPER_12") << true << 12.0f;
    QTest::newRow("grey") << QByteArray("GREY_0") << true << 0.0f;
    QTest::newRow("black") << QByteArray("BLACK_100") << true << 100.0f;
    // A label found inside longer text still makes the patch labelled, but its tint reads as 0, as
    // does a label with no number.
    QTest::newRow("label inside the text") << QByteArray("XPAPER_40") << true << 0.0f;
    QTest::newRow("label without number") << QByteArray("GREY_") << true << 0.0f;
    // Large numbers are kept as given.
    QTest::newRow("huge number") << QByteArray("PAPER_99999") << true << 99999.0f;
    QTest::newRow("lower case") << QByteArray("paper_50") << false << 0.0f;
    QTest::newRow("other") << QByteArray("N") << false << 0.0f;
}

void TestSpotList::tintLabels()
{
    QFETCH(QByteArray, control);
    QFETCH(bool, labelled);
    QFETCH(float, tint);
    std::vector<G_COLOR> p = ramps("INK", 90, 40, false);
    // The extra patch carries the spot's name and is inserted at index 1, inside the run. It
    // counts toward the four patches whether or not its label is recognised.
    G_COLOR extra = patch("INK", "", 0, flat(70));
    copyFixedText(extra.control, control.constData());
    p.insert(p.begin() + 1, extra);
    QVERIFY(writeSpotFile(file("label.CIE"), p));
    Made m = readList(file("label.CIE"));
    QCOMPARE(m.error, short(0));
    QCOMPARE(m.list->mGetSpotCount(), 1);
    const SpSpotProcess* ink = m.list->mSpot(0);
    QCOMPARE(ink->patchCount, 4);
    if (labelled)
        QCOMPARE(ink->patches[1].de2000, tint);
}

void TestSpotList::lookupIgnoresCase()
{
    std::vector<G_COLOR> p = ramps("Orange 021", 90, 40, false);
    append(p, ramps("ORANGE", 90, 45, false));
    QVERIFY(writeSpotFile(file("names.CIE"), p));
    Made m = readList(file("names.CIE"));
    QCOMPARE(m.error, short(0));
    const std::string longName(256, 'a');
    const std::string longestShort(255, 'a');
    // Lookup matches the whole name regardless of case, so "Orange" finds the second spot and a
    // prefix such as "Orange 02" finds nothing.
    QCOMPARE(m.list->mGetSpot_Index("orange 021"), short(0));
    QCOMPARE(m.list->mGetSpot_Index("Orange"), short(1));
    QCOMPARE(m.list->mGetSpot_Index("Orange 02"), short(-1));
    // Empty, null, 256-character and 255-character names all return -1.
    QCOMPARE(m.list->mGetSpot_Index(""), short(-1));
    QCOMPARE(m.list->mGetSpot_Index(nullptr), short(-1));
    QCOMPARE(m.list->mGetSpot_Index(longName.c_str()), short(-1));
    QCOMPARE(m.list->mGetSpot_Index(longestShort.c_str()), short(-1));
}

void TestSpotList::accessorsAndDeletion()
{
    std::vector<G_COLOR> p = ramps("A", 90, 40, false);
    append(p, ramps("B", 90, 30, false));
    append(p, ramps("C", 90, 20, false));
    QVERIFY(writeSpotFile(file("abc.CIE"), p));
    Made m = readList(file("abc.CIE"));
    QCOMPARE(m.error, short(0));
    SpotListIF* list = m.list.get();
    // Indices below zero, equal to the count, or far past it give null or -1.
    for (int bad : {-1, 3, 1000}) {
        QVERIFY(!list->mGetSpotProcess(bad));
        QVERIFY(!list->mGetSpotName(bad));
        QCOMPARE(list->mDeleteSpot(bad), short(-1));
    }
    QCOMPARE(list->mGetSpotCount(), 3);

    SpSpotProcessIF* c = list->mGetSpotProcess(2);
    QCOMPARE(c->mIncOpacity(20.0f), short(0));
    const float opacity = c->mGetDefaultOpacity();
    QCOMPARE(list->mDeleteSpot(1), short(0));
    QCOMPARE(list->mGetSpotCount(), 2);
    QCOMPARE(QByteArray(list->mGetSpotName(0)), QByteArray("A"));
    QCOMPARE(QByteArray(list->mGetSpotName(1)), QByteArray("C"));
    // The moved spot keeps its whole model.
    QCOMPARE(list->mGetSpotProcess(1), c);
    QCOMPARE(list->mGetSpotProcess(1)->mGetDefaultOpacity(), opacity);
    // The opacity increase of 20 shows as a factor of 1.2 on the model.
    QCOMPARE(static_cast<SpSpotProcess*>(c)->opacityFactor, 1.2f);
    // After the deletion the old last index no longer has a name.
    QVERIFY(!list->mGetSpotName(2));
    // Lookups follow the deletion: B is gone and C now answers at index 1.
    QCOMPARE(m.list->mGetSpot_Index("b"), short(-1));
    QCOMPARE(m.list->mGetSpot_Index("c"), short(1));
    QCOMPARE(list->mDeleteSpot(0), short(0));
    // Deleting index 0 twice empties the list.
    QCOMPARE(list->mDeleteSpot(0), short(0));
    QCOMPARE(list->mGetSpotCount(), 0);
    QCOMPARE(m.list->mGetSpot_Index("c"), short(-1));
}

void TestSpotList::unreadableAndEmptyLists_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("error");
    // An empty content means no file is written, which gives the missing-file case.
    QTest::newRow("missing file") << QByteArray() << -1;
    QTest::newRow("text without data") << QByteArray("hello\nworld\n") << 0;
    QTest::newRow("no labelled patches") << QByteArray("unlabelled") << 0;
}

void TestSpotList::unreadableAndEmptyLists()
{
    QFETCH(QByteArray, content);
    QFETCH(int, error);
    const QString path = file("list.CIE");
    // This row writes a proper list whose control texts are "0" and "N0", so it has data but no
    // tint labels.
    if (content == "unlabelled") {
        QVERIFY(writeSpotFile(path, {patch("X", "", 0, flat(50)), patch("Y", "N", 0, flat(40))}));
    } else if (!content.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    Made m = readList(path);
    // A list object is returned even when reading fails, and it holds no spots.
    QVERIFY(m.list);
    QCOMPARE(int(m.error), error);
    QCOMPARE(m.list->mGetSpotCount(), 0);
    QVERIFY(!m.list->mGetSpotProcess(0));
    QVERIFY(!m.list->mGetSpotName(0));
    QCOMPARE(m.list->mGetSpot_Index("X"), short(-1));
}

void TestSpotList::twoFilesAreJoined()
{
    QVERIFY(writeSpotFile(file("first.CIE"), ramps("ORANGE", 90, 40)));
    // The second file has a finer grid; its spectra are taken onto the first file's grid.
    std::vector<G_COLOR> fine;
    for (float t : kTints) {
        // The second file's grid is a 5 nm step from 400 to 520 nm, with every odd 5 nm sample set
        // to 0. At tint 100 the 410 nm sample is 90 - 50 - 2 = 38.
        fine.push_back(patch("VIOLET", "PAPER_", t,
                             [t](int w) { return w % 2 ? 0.0 : 90.0 - 0.5 * t - w; }, 13));
        fine.back().spectrum.step = 5;
    }
    QVERIFY(writeSpotFile(file("second.CIE"), fine));

    Made m = readList(file("first.CIE"), file("second.CIE"));
    QCOMPARE(m.error, short(0));
    QCOMPARE(m.list->path, file("first.CIE").toStdString());
    QCOMPARE(m.list->mGetSpotCount(), 2);
    QCOMPARE(QByteArray(m.list->mGetSpotName(1)), QByteArray("VIOLET"));
    const SpSpotProcess* violet = m.list->mSpot(1);
    // The joined spot takes the first file's 10 nm grid starting at 400.
    QCOMPARE(violet->patches[0].spectrum.step, 10);
    QCOMPARE(violet->patches[0].spectrum.start, 400);
    // Only the first file's seven wavelengths are usable, although the second file reaches 520 nm.
    QCOMPARE(violet->mUsableWaves(), kWaves);
    // The value at 410 nm equals the fine sample at that wavelength. The zeros at 405 and 415 nm
    // do not enter it.
    QCOMPARE(violet->patches[2].spectrum.values[1], 90.0 - 50.0 - 2.0);

    // If either file is missing, the error is -1. When only the second is missing, a list is still
    // returned.
    Made missing = readList(file("first.CIE"), file("nothing.CIE"));
    QVERIFY(missing.list);
    QCOMPARE(missing.error, short(-1));
    Made firstMissing = readList(file("nothing.CIE"), file("first.CIE"));
    QCOMPARE(firstMissing.error, short(-1));
}

QTEST_GUILESS_MAIN(TestSpotList)
#include "tst_spotlist.moc"
