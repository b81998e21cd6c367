/*
 * Tests how Qv_Tarvik_Settings stores its collection and hot folder lists, reading back through
 * the shared settings instance and often checking or planting keys directly with a plain
 * QSettings. A plain QSettings works here because of the organization and application names set in
 * initTestCase, which the tests expect to open the same store the instance writes. Tests run in
 * declaration order over one shared store, so each begins by resetting the list it reads, mostly
 * through storeCollections. The instance is destroyed only in cleanupTestCase, after every test.
 */
#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "app/core/Qv_Tarvik_Settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>

#include "../FreshHome.h"
#include "ObserverReader.h"

// A static object, so it is constructed before main and before any test runs.
static FreshHome freshHome;

using P = Qv_Tarvik_ImageParameter;

class TestStoredLists : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void freshStoreHasNoLists();
    void outOfRangeReadsAndWrites();
    void collectionRoundTrip();
    void removeKeepsSizeAndNumbers();
    void windowGeometry_data();
    void windowGeometry();
    void replacingALongerListLeavesOnlyFreshKeys();
    void hotfolderRoundTrip();
    void defaultRecordsTakeTheUsersProfiles();
    void workerReadsDuringListWork();
    void listsWithOneHugeIndex_data();
    void listsWithOneHugeIndex();
    void cleanupTestCase();

private:
    // Empties the collection list, then fills n entries whose values come from the index; entry 1,
    // for example, gets rect (10, 20, 300, 200), name "C1", image index 1, image list "/img/1.tif"
    // and want-sync false, since 1 is odd.
    static void storeCollections(int n);
    QTemporaryDir files;
};

void TestStoredLists::storeCollections(int n)
{
    Qv_Tarvik_Settings* s = Qv_Tarvik_Settings::instance();
    // Removing an entry clears its keys but keeps the list's size, as removeKeepsSizeAndNumbers
    // shows, so the size is set separately just below.
    for (int c = s->collectionCount(); c >= 1; --c)
        s->removeCollection(c - 1);
    s->setCollectionCount(n);
    for (int i = 0; i < n; ++i) {
        P p;
        p.setImageType(i % 9);
        s->setCollection(i, QRect(10 * i, 20, 300, 200), QStringLiteral("C%1").arg(i), i,
                         {QStringLiteral("/img/%1.tif").arg(i)}, {p}, p, {{QPointF(i, i + 0.5)}}, i % 2 == 0);
    }
}

void TestStoredLists::initTestCase()
{
    // Each default-constructed QSettings in these tests opens the store named by these two values.
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvel"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarvik"));
    QVERIFY(files.isValid());
}

void TestStoredLists::freshStoreHasNoLists()
{
    // This runs right after initTestCase, so it sees the store before any test has written to it.
    QCOMPARE(Qv_Tarvik_Settings::instance()->collectionCount(), 0);
    QCOMPARE(Qv_Tarvik_Settings::instance()->hotfolderCount(), 0);
}

void TestStoredLists::outOfRangeReadsAndWrites()
{
    Qv_Tarvik_Settings* s = Qv_Tarvik_Settings::instance();
    storeCollections(2);
    // -1 is below the range, 2 equals the count (one past the last entry), and 100 is far beyond;
    // each read gives a default value instead of failing.
    for (int i : {-1, 2, 100}) {
        QVERIFY(s->collectionName(i).isEmpty());
        QCOMPARE(s->collectionImageIndex(i), 0);
        QVERIFY(s->collectionImageList(i).isEmpty());
        QVERIFY(s->collectionImageParameter(i) == P());
        QVERIFY(s->collectionImageParameterList(i).isEmpty());
        QVERIFY(s->collectionFixedDensiPtsList(i).isEmpty());
        QCOMPARE(s->collectionWantSyncParameter(i), true);
        QVERIFY(s->collectionWindowGeometry(i).isNull());
        QVERIFY(s->hotfolderName(i).isEmpty());
        QVERIFY(s->hotfolderImageParameter(i) == P());
    }
    // With a count of 2, a write to index 2 is dropped, so no group 3 appears (index i is stored
    // under group i + 1).
    s->setCollection(2, QRect(1, 2, 3, 4), QStringLiteral("ghost"), 0, {"/ghost.tif"}, {P()}, P(), {{}}, true);
    // Removing an index out of range changes neither the size nor the entries that exist.
    s->removeCollection(5);
    QCOMPARE(s->collectionCount(), 2);
    QSettings raw;
    QVERIFY(!raw.contains(QStringLiteral("collectionList/3/name")));
    QCOMPARE(s->collectionName(1), QStringLiteral("C1"));
}

void TestStoredLists::collectionRoundTrip()
{
    Qv_Tarvik_Settings* s = Qv_Tarvik_Settings::instance();
    storeCollections(0);
    // The count is set before the write, because a write at or beyond the count is ignored.
    s->setCollectionCount(1);
    P shared;
    shared.setOutputType(5);
    P one;
    one.setImageColorTemp(6500.5);
    one.setSpotOpacityList({0.25});
    // The empty second list checks that empty inner lists survive the round trip.
    const QList<QList<QPointF> > points{{QPointF(1.25, 2.5), QPointF(3, 4)}, {}};
    s->setCollection(0, QRect(100, 50, 800, 600), QString(), 1, {"/x/one.tif", "/x/two.nef"}, {one, P()}, shared,
                     points, false);
    QCOMPARE(s->collectionCount(), 1);
    QVERIFY(s->collectionName(0).isEmpty());
    QCOMPARE(s->collectionImageIndex(0), 1);
    QCOMPARE(s->collectionImageList(0), QStringList({"/x/one.tif", "/x/two.nef"}));
    const QList<P> list = s->collectionImageParameterList(0);
    QCOMPARE(list.size(), 2);
    QVERIFY(list.at(0) == one);
    QVERIFY(list.at(1) == P());
    QVERIFY(s->collectionImageParameter(0) == shared);
    QCOMPARE(s->collectionFixedDensiPtsList(0), points);
    QCOMPARE(s->collectionWantSyncParameter(0), false);
    QCOMPARE(s->collectionWindowGeometry(0), QRect(100, 50, 800, 600));
    QSettings raw;
    // An empty name is written as no key at all, not as an empty value.
    QVERIFY(!raw.contains(QStringLiteral("collectionList/1/name")));
}

void TestStoredLists::removeKeepsSizeAndNumbers()
{
    Qv_Tarvik_Settings* s = Qv_Tarvik_Settings::instance();
    storeCollections(2);
    // Entry 0 is cleared in place: the count stays 2 and entry 1 keeps its number instead of
    // moving down.
    s->removeCollection(0);
    QCOMPARE(s->collectionCount(), 2);
    QVERIFY(s->collectionWindowGeometry(0).isNull());
    QVERIFY(s->collectionImageList(0).isEmpty());
    QVERIFY(s->collectionName(0).isEmpty());
    // A cleared entry reads want-sync false, while an index out of range reads true, so removal
    // stores a value rather than dropping the key.
    QCOMPARE(s->collectionWantSyncParameter(0), false);
    QCOMPARE(s->collectionName(1), QStringLiteral("C1"));
    QCOMPARE(s->collectionImageList(1), QStringList("/img/1.tif"));
    QCOMPARE(s->collectionWindowGeometry(1), QRect(10, 20, 300, 200));
}

void TestStoredLists::windowGeometry_data()
{
    // Each key=value pair is written under group 1's windowGeometry; the rect is built only when
    // all four keys are present and numeric, otherwise it is null.
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("all four") << QStringList{"x=100", "y=50", "w=800", "h=600"} << QRect(100, 50, 800, 600);
    QTest::newRow("without h") << QStringList{"x=100", "y=50", "w=800"} << QRect();
    QTest::newRow("h not a number") << QStringList{"x=100", "y=50", "w=800", "h=tall"} << QRect();
    QTest::newRow("negative position") << QStringList{"x=-20", "y=-5", "w=10", "h=10"} << QRect(-20, -5, 10, 10);
}

void TestStoredLists::windowGeometry()
{
    QFETCH(QStringList, keys);
    QFETCH(QRect, expected);
    Qv_Tarvik_Settings* s = Qv_Tarvik_Settings::instance();
    storeCollections(1);
    {
        QSettings raw;
        // The whole geometry group is removed first, so only the listed keys remain.
        raw.remove(QStringLiteral("collectionList/1/windowGeometry"));
        // section splits "x=100" into the key "x" and the value "100".
        for (const QString& kv : keys)
            raw.setValue("collectionList/1/windowGeometry/" + kv.section('=', 0, 0), kv.section('=', 1));
    }
    // Index 0 reads group 1, where the keys were just planted.
    QCOMPARE(s->collectionWindowGeometry(0), expected);
}

void TestStoredLists::replacingALongerListLeavesOnlyFreshKeys()
{
    Qv_Tarvik_Settings* s = Qv_Tarvik_Settings::instance();
    storeCollections(5);
    QCOMPARE(s->collectionCount(), 5);
    // Shrinking from 5 entries to 2 must drop groups 3 to 5, not leave stale keys behind.
    storeCollections(2);
    QCOMPARE(s->collectionCount(), 2);
    // The store is synced before it is read through a second QSettings.
    s->sync();
    QSettings raw;
    raw.beginGroup(QStringLiteral("collectionList"));
    QStringList groups = raw.childGroups();
    groups.sort();
    QCOMPARE(groups, QStringList({"1", "2"}));
    raw.endGroup();
    QCOMPARE(s->collectionName(0), QStringLiteral("C0"));
    QCOMPARE(s->collectionName(1), QStringLiteral("C1"));
}

void TestStoredLists::hotfolderRoundTrip()
{
    Qv_Tarvik_Settings* s = Qv_Tarvik_Settings::instance();
    P p;
    p.setImageType(4);
    p.setChannelActiveList(4);
    s->setHotfolder(0, p, "/in", "/p", "/d", "/e", "dropped"); // size 0: nothing written
    QCOMPARE(s->hotfolderCount(), 0);
    s->setHotfolderCount(2);
    s->setHotfolder(0, p, "/hot/in", "/hot/in/processed", "/hot/in/done", "/hot/in/error", "in");
    s->setHotfolder(1, P(), "/hot/two", "/hot/two/processed", "/hot/two/done", "/hot/two/error", "two");
    QCOMPARE(s->hotfolderCount(), 2);
    QCOMPARE(s->hotfolderInputFolderPath(0), QStringLiteral("/hot/in"));
    QCOMPARE(s->hotfolderProcessedFolderPath(0), QStringLiteral("/hot/in/processed"));
    QCOMPARE(s->hotfolderDoneFolderPath(0), QStringLiteral("/hot/in/done"));
    QCOMPARE(s->hotfolderErrorFolderPath(0), QStringLiteral("/hot/in/error"));
    QCOMPARE(s->hotfolderName(1), QStringLiteral("two"));
    QVERIFY(s->hotfolderImageParameter(0) == p);
    QVERIFY(s->hotfolderImageParameter(1) == P());

    // After both hot folders are removed and the count is set to 1, only group 1 may remain; no
    // key of the old group 2 is left.
    s->removeHotfolder(1);
    s->removeHotfolder(0);
    s->setHotfolderCount(1);
    s->setHotfolder(0, P(), "/only", "/only/processed", "/only/done", "/only/error", "only");
    s->sync();
    QSettings raw;
    raw.beginGroup(QStringLiteral("hotfolderList"));
    QCOMPARE(raw.childGroups(), QStringList("1"));
    QCOMPARE(s->hotfolderName(0), QStringLiteral("only"));
}

// Default records made by the list readers carry the user's default profiles: they are made
// before the store is positioned inside a list.
void TestStoredLists::defaultRecordsTakeTheUsersProfiles()
{
    Qv_Tarvik_Settings* s = Qv_Tarvik_Settings::instance();
    const QString mine = files.filePath(QStringLiteral("mine.icc"));
    QFile f(mine);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    s->setDefaultRGBProfilePath(mine);
    storeCollections(1);
    // Indices 3 and 7 are out of range, yet the default parameter returned still carries the
    // user's profile.
    QCOMPARE(s->collectionImageParameter(3).workProfilePath(), mine);
    QCOMPARE(s->hotfolderImageParameter(7).workProfilePath(), mine);
    // A default-constructed parameter takes its work profile from the settings.
    QCOMPARE(P().workProfilePath(), mine);
    s->setDefaultRGBProfilePath(QString());
    // With no path set, the profile falls back to the AdobeRGB profile among the resources.
    QCOMPARE(P().workProfilePath(), Qv_Tarvik_ApplicationPaths::resourcesDirPath() + "/profiles/AdobeRGB1998.icc");
}

// A worker reads the observer while the main thread works inside the collection list, where a
// misplaced read would find another value under the same key.
void TestStoredLists::workerReadsDuringListWork()
{
    Qv_Tarvik_Settings* s = Qv_Tarvik_Settings::instance();
    s->setDefaultObserver(1);
    storeCollections(2);
    {
        QSettings raw;
        // The observer is 1 at the top level but 2 inside groups 1 and 2, so a read resolved while
        // the store is inside a list gets 2 instead of 1.
        raw.setValue(QStringLiteral("collectionList/1/defaultObserver"), 2);
        raw.setValue(QStringLiteral("collectionList/2/defaultObserver"), 2);
    }
    ObserverReader reader(s, 1);
    // Over 200 rounds, entries 0 and 1 are read and rewritten in turn, repeatedly entering and
    // leaving the list's groups while the reader runs.
    for (int round = 0; round < 200; ++round) {
        QCOMPARE(s->collectionImageList(round % 2), QStringList(QStringLiteral("/img/%1.tif").arg(round % 2)));
        s->setCollection(round % 2, QRect(0, 0, 10, 10), QStringLiteral("C%1").arg(round % 2), 0,
                         {QStringLiteral("/img/%1.tif").arg(round % 2)}, {P()}, P(), {{}}, false);
    }
    QVERIFY(reader.stop());
    QCOMPARE(reader.wrong(), 0);
}

void TestStoredLists::cleanupTestCase()
{
    // Runs after every test, so the shared instance lives through all of them.
    Qv_Tarvik_Settings::destroyInstance();
}

// A settings file whose lists claim elements far beyond what is there: each collection opens a
// window at start, so a list of 100,000,000 would open windows without end.
void TestStoredLists::listsWithOneHugeIndex_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("count");
    // Data rows show that a size equal to the cap is accepted as it is, while any size above it
    // reads as an empty list, not a clamped one.
    const int cap = Qv_Tarvik_Xml::kMaxHeldWindows;
    QTest::newRow("collection 100000000") << "collectionList" << 100000000 << 0;
    QTest::newRow("hot folder 100000000") << "hotfolderList" << 100000000 << 0;
    QTest::newRow("collection at the cap") << "collectionList" << cap << cap;
    QTest::newRow("hot folder at the cap") << "hotfolderList" << cap << cap;
    QTest::newRow("collection one beyond the cap") << "collectionList" << cap + 1 << 0;
}

void TestStoredLists::listsWithOneHugeIndex()
{
    QFETCH(QString, list);
    QFETCH(int, index);
    QFETCH(int, count);
    Qv_Tarvik_Settings* s = Qv_Tarvik_Settings::instance();
    storeCollections(0);
    s->setHotfolderCount(0);
    {
        QSettings raw;
        // The list is cleared, then given a size of index and a single name under group index,
        // which is its last element; every earlier group is missing.
        raw.remove(list);
        raw.setValue(list + "/size", index);
        raw.setValue(QStringLiteral("%1/%2/name").arg(list).arg(index), QStringLiteral("far"));
    }
    const int got = list == QLatin1String("collectionList") ? s->collectionCount() : s->hotfolderCount();
    QCOMPARE(got, count);
    if (count > 0) {
        // Index count - 1 reads group count, where "far" was planted.
        const QString name = list == QLatin1String("collectionList") ? s->collectionName(count - 1)
                                                                     : s->hotfolderName(count - 1);
        QCOMPARE(name, QStringLiteral("far"));
    }
    // The planted list is removed so the next data row starts from an empty one.
    QSettings().remove(list);
}

QTEST_GUILESS_MAIN(TestStoredLists)
#include "tst_storedlists.moc"
