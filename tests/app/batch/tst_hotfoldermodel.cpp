#include "../FreshHome.h"
#include "app/batch/Qv_Tarvik_HotfolderItem.h"
#include "app/batch/Qv_Tarvik_HotfolderList.h"
#include "app/core/Qv_Tarvik_ImageParameter.h"
#include "app/core/Qv_Tarvik_WorkerThreads.h"
#include "tests/support/WorkDeadline.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

static FreshHome freshHome;

namespace {

struct Folder
{
    QString input, processed, done, error;
};

Folder makeFolder(const QTemporaryDir& dir, const QString& name)
{
    Folder f{dir.filePath(name), dir.filePath(name + "/processed"), dir.filePath(name + "/done"),
             dir.filePath(name + "/error")};
    for (const QString& p : {f.input, f.processed, f.done, f.error})
        QDir().mkpath(p);
    return f;
}

int append(Qv_Tarvik_HotfolderList& list, const Folder& f, const QString& name = QString(), bool withError = true)
{
    return list.append(Qv_Tarvik_ImageParameter(), f.input, f.processed, f.done, withError ? f.error : QString(),
                       name);
}

} // namespace

class TestHotfolderModel : public QObject
{
    Q_OBJECT

private slots:
    void idsAreTheSmallestFree();
    void findByCanonicalPath();
    void activationNeedsPreparedFolders();
    void deactivationWaitsForTheWorker();
    void statusTexts();
    void stuckFileCountsOnce_data();
    void stuckFileCountsOnce();
    void waitingFileCountsOnce_data();
    void waitingFileCountsOnce();
    void listDestructionRemovesEveryItem();
    void cleanupTestCase();

private:
    QTemporaryDir dir;
};

void TestHotfolderModel::idsAreTheSmallestFree()
{
    Qv_Tarvik_HotfolderList list;
    QSignalSpy added(&list, &Qv_Tarvik_HotfolderList::itemAdded);
    QSignalSpy removed(&list, &Qv_Tarvik_HotfolderList::itemRemoved);
    const Folder f = makeFolder(dir, "ids");
    QCOMPARE(append(list, f, "a"), 1);
    QCOMPARE(append(list, f, "b"), 2);
    QCOMPARE(append(list, f, "c"), 3);
    QCOMPARE(added.size(), 3);
    list.removeItem(2);
    QCOMPARE(removed.last().first().toInt(), 2);
    QCOMPARE(append(list, f, "d"), 2);
    QCOMPARE(added.last().first().toInt(), 2);
    QCOMPARE(list.const_map().keys(), QList<int>({1, 2, 3}));
    QCOMPARE(list.const_map().value(2)->name(), QStringLiteral("d"));
    // An id not in the map is still reported removed, and nothing else changes.
    list.removeItem(99);
    QCOMPARE(removed.last().first().toInt(), 99);
    QCOMPARE(list.const_map().size(), 3);
    QCOMPARE(list.itemInputFolderPath(99), QString());
    QVERIFY(!list.itemIsActive(99));
    list.setItemIsActive(99, true);
    QCOMPARE(list.itemInputFolderPath(1), f.input);
}

void TestHotfolderModel::findByCanonicalPath()
{
    Qv_Tarvik_HotfolderList list;
    const Folder a = makeFolder(dir, "find/a");
    const Folder b = makeFolder(dir, "find/b");
    append(list, a);
    append(list, b);
    QVERIFY(QFile::link(b.input, dir.filePath("find/link")));
    QCOMPARE(list.findItemByPath(dir.filePath("find/link")), list.const_map().value(2));
    QCOMPARE(list.findItemByPath(dir.filePath("find/./a")), list.const_map().value(1));
    QCOMPARE(list.findItemByPath(dir.filePath("find/b/../a")), list.const_map().value(1));
    QCOMPARE(list.findItemByPath(dir.filePath("find")), nullptr);
    // A deleted input folder matches nothing, not even a folder that does not exist.
    QVERIFY(QDir(a.input).removeRecursively());
    QCOMPARE(list.findItemByPath(a.input), nullptr);
    QCOMPARE(list.findItemByPath(dir.filePath("find/none")), nullptr);
}

void TestHotfolderModel::activationNeedsPreparedFolders()
{
    Qv_Tarvik_HotfolderList list;
    const Folder f = makeFolder(dir, "prepared");
    const int id = append(list, f, "p", false);
    QSignalSpy active(&list, &Qv_Tarvik_HotfolderList::itemActiveChanged);
    // Without an error folder the other three suffice.
    QVERIFY(list.const_map().value(id)->isPrepared());
    list.setItemIsActive(id, true);
    QVERIFY(list.itemIsActive(id));
    QCOMPARE(active.size(), 1);
    QCOMPARE(active.first(), QList<QVariant>({id, true}));
    list.setItemIsActive(id, false);
    TARVIK_TRY_VERIFY(!list.itemIsActive(id), "the hot folder is still active");

    const Folder g = makeFolder(dir, "unprepared");
    const int other = append(list, g, "u");
    QVERIFY(QDir(g.done).removeRecursively());
    QSignalSpy status(&list, &Qv_Tarvik_HotfolderList::itemStatusChanged);
    active.clear();
    list.setItemIsActive(other, true);
    QVERIFY(!list.itemIsActive(other));
    QVERIFY(active.isEmpty());
    QCOMPARE(status.size(), 1);
    // Names the folder, in a sentence of its own before what the idle status says.
    QCOMPARE(status.first(),
             QList<QVariant>({other, "Could not start: the folder '" + g.done + "' is missing or is no folder. Not active."}));
    // The user may try again once the folder is back.
    QDir().mkpath(g.done);
    list.setItemIsActive(other, true);
    QVERIFY(list.itemIsActive(other));
    list.setItemIsActive(other, false);
    TARVIK_TRY_VERIFY(!list.itemIsActive(other), "the other hot folder is still active");
}

void TestHotfolderModel::deactivationWaitsForTheWorker()
{
    Qv_Tarvik_HotfolderList list;
    const Folder f = makeFolder(dir, "stop");
    const int id = append(list, f);
    Qv_Tarvik_HotfolderItem* item = list.const_map().value(id);
    QSignalSpy active(item, &Qv_Tarvik_HotfolderItem::activeChanged);
    QSignalSpy status(item, &Qv_Tarvik_HotfolderItem::statusChanged);
    item->setIsActive(true);
    item->setIsActive(true); // already active: nothing
    QCOMPARE(active.size(), 1);
    // Running, though no file has come yet.
    QCOMPARE(item->status(), QStringLiteral("Active: watching its folder for files."));
    QCOMPARE(status.size(), 1);
    item->setIsActive(false);
    // Stopping: still active until the worker's end has been handled here.
    QVERIFY(item->isActive());
    QCOMPARE(active.size(), 1);
    TARVIK_TRY_COMPARE(active.size(), 2);
    QCOMPARE(active.last().first().toBool(), false);
    QVERIFY(!item->isActive());
    // Stopped by the user: only that it is not active (and no file waits).
    QCOMPARE(status.last().first().toString(), QStringLiteral("Not active."));
    // Activating again starts a second worker.
    item->setIsActive(true);
    QVERIFY(item->isActive());
    QCOMPARE(active.size(), 3);
    item->setIsActive(false);
    TARVIK_TRY_VERIFY(!item->isActive(), "the item is still active");
    item->setIsActive(false); // already inactive: nothing
    QCOMPARE(active.size(), 4);
}

void TestHotfolderModel::statusTexts()
{
    Qv_Tarvik_HotfolderList list;
    const int id = append(list, makeFolder(dir, "status"));
    Qv_Tarvik_HotfolderItem* item = list.const_map().value(id);
    QSignalSpy relayed(&list, &Qv_Tarvik_HotfolderList::itemStatusChanged);
    QSignalSpy progress(&list, &Qv_Tarvik_HotfolderList::itemProgressChanged);
    item->catchWorkerProcessing(QStringLiteral("a.tif"));
    QCOMPARE(item->status(), QStringLiteral("Processing 'a.tif' ..."));
    item->catchWorkerSucceeded(QStringLiteral("a.tif"));
    QCOMPARE(item->status(), QStringLiteral("Processing 'a.tif' ... done"));
    item->catchWorkerError(QStringLiteral("b.tif"));
    QCOMPARE(item->status(), QStringLiteral("Processing 'b.tif' ... error"));
    QCOMPARE(relayed.size(), 3);
    QCOMPARE(relayed.last(), QList<QVariant>({id, QStringLiteral("Processing 'b.tif' ... error")}));
    item->catchWorkerProgress(0.456);
    QCOMPARE(item->progress(), 0.456);
    QCOMPARE(progress.last(), QList<QVariant>({id, 0.456}));
    // Each kind of wait in its own sentence: for the rest of its data, or to be converted again.
    item->catchWorkerHeld(QStringLiteral("c.hdr"), QStringLiteral("its data file 'c.raw' has not come"), false);
    QCOMPARE(item->status(), QStringLiteral("'c.hdr' waits for the rest of its data (its data file 'c.raw' has not come)."));
    item->catchWorkerHeld(QStringLiteral("d.tif"), QStringLiteral("it changed while it was converted"), true);
    QCOMPARE(item->status(),
             QStringLiteral("'d.tif' is converted again once it has settled (it changed while it was converted)."));
}

void TestHotfolderModel::stuckFileCountsOnce_data()
{
    QTest::addColumn<bool>("converted"); // else refused, for the error folder
    // What comes of it while it waits: "moved" once its folder takes it, "changed" (a new version
    // converted), or "gone" (it left the input folder).
    QTest::addColumn<QString>("then");
    QTest::newRow("converted, its move into the done folder refused") << true << "moved";
    QTest::newRow("refused, its move into the error folder refused") << false << "moved";
    QTest::newRow("converted, its move refused, and a new version converted meanwhile") << true << "changed";
    QTest::newRow("refused, its move refused, and a new version converted meanwhile") << false << "changed";
    QTest::newRow("converted, its move refused, then taken out of the input folder") << true << "gone";
    QTest::newRow("refused, its move refused, then taken out of the input folder") << false << "gone";
}

// A file whose move failed counts once, as failed, while it waits in the input folder, and the
// status says that it waits; moved after all, it counts as what it was, and its move's failure is
// no longer the last word. Gone from the input folder, its move is no longer promised.
void TestHotfolderModel::stuckFileCountsOnce()
{
    QFETCH(bool, converted);
    QFETCH(QString, then);
    const bool changed = then == "changed";
    Qv_Tarvik_HotfolderList list;
    const Folder folder = makeFolder(dir, QStringLiteral("stuck%1").arg(converted));
    const int id = append(list, folder);
    Qv_Tarvik_HotfolderItem* item = list.const_map().value(id);
    item->catchWorkerError(QStringLiteral("a.tif"), QStringLiteral("no picture"));
    const QString earlier = item->lastError();
    item->catchWorkerProcessing(QStringLiteral("x.tif"));
    if (converted)
        item->catchWorkerSucceeded(QStringLiteral("x.tif"));
    else
        item->catchWorkerError(QStringLiteral("x.tif"), QStringLiteral("no picture either"));
    const QString refusal = item->lastError();
    item->catchWorkerError(QStringLiteral("x.tif"), QStringLiteral("could not be moved"));
    item->catchWorkerStuck(QStringLiteral("x.tif"));
    QCOMPARE(item->doneCount(), 0);
    QCOMPARE(item->failedFileCount(), 2);
    QCOMPARE(item->errorCount(), 2);
    QVERIFY2(item->lastError().contains("could not be moved"), qPrintable(item->lastError()));
    // Waiting, not failing: done with, it waits for the folder it goes to.
    const QString target = converted ? folder.done : folder.error;
    QCOMPARE(item->status(), (converted ? "'x.tif' was converted" : "'x.tif' was refused") +
                                 QStringLiteral(" and waits in the input folder until '%1' takes it.").arg(target));
    if (then == "gone") {
        QSignalSpy errors(item, &Qv_Tarvik_HotfolderItem::errorsChanged);
        item->catchWorkerGone(QStringLiteral("x.tif"));
        const QString gone = "'x.tif' could not be moved to '" + target +
                             "' and has left the input folder since: it is no longer moved.";
        QCOMPARE(item->status(), gone);
        QCOMPARE(item->lastError(), gone);
        QCOMPARE(errors.size(), 1);
        // Never moved: it still counts as failed, once; and nothing more comes of it.
        for (int twice = 0; twice < 2; ++twice) {
            QCOMPARE(item->doneCount(), 0);
            QCOMPARE(item->failedFileCount(), 2);
            QCOMPARE(item->errorCount(), 2);
            item->catchWorkerGone(QStringLiteral("x.tif"));
            item->catchWorkerMoved(QStringLiteral("x.tif"));
        }
        QCOMPARE(item->status(), gone);
        QCOMPARE(errors.size(), 1);
        return;
    }
    if (changed) {
        // The new version is done, and the one file counts once.
        item->catchWorkerProcessing(QStringLiteral("x.tif"));
        item->catchWorkerSucceeded(QStringLiteral("x.tif"));
        QCOMPARE(item->doneCount(), 1);
        QCOMPARE(item->failedFileCount(), 1);
        QCOMPARE(item->errorCount(), 1);
        QCOMPARE(item->lastError(), converted ? earlier : refusal);
        return;
    }
    item->catchWorkerMoved(QStringLiteral("x.tif"));
    QCOMPARE(item->doneCount(), converted ? 1 : 0);
    QCOMPARE(item->failedFileCount(), converted ? 1 : 2);
    QCOMPARE(item->errorCount(), converted ? 1 : 2);
    QCOMPARE(item->lastError(), converted ? earlier : refusal);
    // Said once.
    item->catchWorkerMoved(QStringLiteral("x.tif"));
    QCOMPARE(item->doneCount(), converted ? 1 : 0);
    QCOMPARE(item->failedFileCount(), converted ? 1 : 2);
}

void TestHotfolderModel::waitingFileCountsOnce_data()
{
    // What the worker reports, one step a line ("error x.tif", "room x.tif", "kept x.tif", "back
    // x.tif x_1.tif", "done x.tif", "stuck x.tif", "moved x.tif", "gone x.tif", "again x.tif": it
    // changed or another version took its name, to be converted again), after a first
    // file a.tif failed; then the counts and which line is the last error ("a": a.tif's, "x": the
    // last one reported for x.tif, "left": the one that says the wait ended without it).
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("done");
    QTest::addColumn<int>("failed");
    QTest::addColumn<QString>("last");
    QTest::newRow("waits for room, then converted")
        << QStringList{"error x.tif", "room x.tif", "room x.tif", "room x.tif", "done x.tif"} << 1 << 1 << "a";
    QTest::newRow("waits for room, then a new version refused")
        << QStringList{"error x.tif", "room x.tif", "error x.tif"} << 0 << 2 << "x";
    QTest::newRow("waits for room, then a new version waits for room too")
        << QStringList{"error x.tif", "room x.tif", "error x.tif", "room x.tif"} << 0 << 2 << "x";
    QTest::newRow("waits for room, then left the input folder")
        << QStringList{"error x.tif", "room x.tif", "gone x.tif"} << 0 << 2 << "left";
    // A client's new version as the file was moved: what was said of the version before, done
    // or failed, no longer counts; the new one counts once converted.
    QTest::newRow("converted, a new version as it was moved, converted")
        << QStringList{"done x.tif", "again x.tif", "done x.tif"} << 1 << 1 << "a";
    QTest::newRow("refused, a new version as it was moved, converted")
        << QStringList{"error x.tif", "again x.tif", "done x.tif"} << 1 << 1 << "a";
    QTest::newRow("waits for its move, a new version as it was tried again, converted")
        << QStringList{"done x.tif", "error x.tif", "stuck x.tif", "again x.tif", "done x.tif"} << 1 << 1 << "a";
    QTest::newRow("waits for room, converted, its move refused, then moved")
        << QStringList{"error x.tif", "room x.tif", "done x.tif", "error x.tif", "stuck x.tif", "moved x.tif"} << 1
        << 1 << "a";
    QTest::newRow("a version kept, back under its name, converted")
        << QStringList{"done x.tif", "error x.tif", "kept x.tif", "back x.tif x.tif", "done x.tif"} << 2 << 1 << "a";
    QTest::newRow("a version kept, back under a free name, converted")
        << QStringList{"done x.tif", "error x.tif", "kept x.tif", "back x.tif x_1.tif", "done x_1.tif"} << 2 << 1
        << "a";
    QTest::newRow("a version kept, back, then refused")
        << QStringList{"done x.tif", "error x.tif", "kept x.tif", "back x.tif x.tif", "error x.tif"} << 1 << 2 << "x";
    QTest::newRow("a version kept, then taken away from where it was kept")
        << QStringList{"done x.tif", "error x.tif", "kept x.tif", "back x.tif"} << 1 << 2 << "left";
    // The retried move of a file that waited for it goes through, and a version written as it
    // left is kept: the file is done, the version failed until it was converted.
    QTest::newRow("a version kept as the move of a waiting file went through")
        << QStringList{"done x.tif", "error x.tif", "stuck x.tif", "error x.tif", "kept x.tif", "moved x.tif"} << 1
        << 2 << "x";
    QTest::newRow("a version kept as the move of a waiting file went through, then converted")
        << QStringList{"done x.tif", "error x.tif", "stuck x.tif", "error x.tif", "kept x.tif", "moved x.tif",
                       "back x.tif x.tif", "done x.tif"}
        << 2 << 1 << "a";
}

// A file that waits (for room for its result, as a version kept until the input folder takes it
// back) counts once, as failed, while it waits, however often its wait is reported; once it went
// through it counts as done alone and its wait is no longer the last error. A wait that ends
// without it (it left, it was taken away) leaves it failed and says so.
void TestHotfolderModel::waitingFileCountsOnce()
{
    QFETCH(QStringList, steps);
    QFETCH(int, done);
    QFETCH(int, failed);
    QFETCH(QString, last);
    Qv_Tarvik_HotfolderList list;
    const Folder folder = makeFolder(dir, QStringLiteral("waits"));
    Qv_Tarvik_HotfolderItem* item = list.const_map().value(append(list, folder));
    item->catchWorkerError(QStringLiteral("a.tif"), QStringLiteral("no picture"));
    const QString earlier = item->lastError();
    QString reported;
    int errors = 0;
    for (const QString& step : steps) {
        const QStringList w = step.split(' ');
        const QString& name = w.at(1);
        if (w.at(0) == "error") {
            reported = QStringLiteral("report %1").arg(++errors);
            item->catchWorkerError(name, reported);
        } else if (w.at(0) == "room") {
            item->catchWorkerProcessing(name);
            item->catchWorkerWaitsForRoom(name);
            QCOMPARE(item->status(), QStringLiteral("'%1' waits for room in '%2'.").arg(name, folder.processed));
        } else if (w.at(0) == "kept") {
            item->catchWorkerKept(name);
            QCOMPARE(item->status(), QStringLiteral("A version of '%1' written as it left is kept until '%2' takes "
                                                    "it back.")
                                         .arg(name, folder.input));
        } else if (w.at(0) == "back") {
            item->catchWorkerKeptBack(name, w.value(2));
        } else if (w.at(0) == "done") {
            item->catchWorkerProcessing(name);
            item->catchWorkerSucceeded(name);
        } else if (w.at(0) == "stuck") {
            item->catchWorkerStuck(name);
        } else if (w.at(0) == "moved") {
            item->catchWorkerMoved(name);
        } else if (w.at(0) == "gone") {
            item->catchWorkerGone(name);
        } else if (w.at(0) == "again") {
            item->catchWorkerHeld(name, QStringLiteral("it changed while it was converted"), true);
            QCOMPARE(item->status(), QStringLiteral("'%1' is converted again once it has settled (it changed while it "
                                                    "was converted).")
                                         .arg(name));
        }
    }
    const QString shown = QStringLiteral("%1 done, %2 failed; last: %3").arg(item->doneCount()).arg(item->failedFileCount()).arg(item->lastError());
    QVERIFY2(item->doneCount() == done && item->failedFileCount() == failed && item->errorCount() == failed,
             qPrintable(shown));
    if (last == "a")
        QCOMPARE(item->lastError(), earlier);
    else if (last == "x")
        QCOMPARE(item->lastError(), "'x.tif': " + reported);
    else
        QVERIFY2(item->lastError() == item->status() && item->lastError().contains("x.tif") &&
                     !item->lastError().contains(reported),
                 qPrintable(shown));
}

void TestHotfolderModel::listDestructionRemovesEveryItem()
{
    QList<int> order;
    {
        Qv_Tarvik_HotfolderList list;
        const Folder f = makeFolder(dir, "gone");
        append(list, f);
        append(list, f);
        append(list, f);
        list.removeItem(1);
        append(list, f);
        // A running hot folder is asked to stop; the list does not wait for it.
        list.setItemIsActive(2, true);
        QVERIFY(list.itemIsActive(2));
        connect(&list, &Qv_Tarvik_HotfolderList::itemRemoved, [&order](int id) { order << id; });
    }
    QCOMPARE(order, QList<int>({1, 2, 3}));
}

void TestHotfolderModel::cleanupTestCase()
{
    // Every worker thread has ended, and what they leave is deleted here: a thread posts the
    // deletion of its worker before it leaves the list, and that deletion posts the thread's own.
    TARVIK_TRY_COMPARE(Qv_Tarvik_WorkerThreads::count(), 0);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QTEST_MAIN(TestHotfolderModel)
#include "tst_hotfoldermodel.moc"
