// A source that cannot leave the input folder after it was converted (its done folder not
// writable, a second mount of the disk, a full disk, a copy that cannot take its name): the move
// is reported once, with the system's reason, the folder's name, where the source and its result
// lie and what happens next; the source stays in the input folder, is not converted again, and is
// moved once the folder takes it.
#include "HotfolderRefusals.h"

class TestHotfolderMoveFailures : public HotfolderRefusalTest
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpFixtures(); }
    void moveThatFails_data();
    void moveThatFails();
    void panelCountsAWaitOnce_data();
    void panelCountsAWaitOnce();
};

void TestHotfolderMoveFailures::moveThatFails_data()
{
    // Where the done (or error) folder is, and how a move there fails; what is said, and where
    // the source ends.
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("picture"); // else a file that is refused, for the error folder
    QTest::addColumn<QString>("reason"); // what the one report of the move says; empty: none
    QTest::addColumn<bool>("moved");
    // When the source is rewritten: "waiting", while it waits for its move; "given back", with its
    // times set back, as it is given back after a failed move; else never. "deleted" or "replaced"
    // (another file put under its name): it leaves the input folder while it waits.
    QTest::addColumn<QString>("changes");
    const QString denied = QString::fromLocal8Bit(strerror(EACCES)), full = QString::fromLocal8Bit(strerror(ENOSPC));
    QTest::newRow("done folder the user may not write to") << "not writable" << true << denied << false << QString();
    QTest::newRow("error folder the user may not write to") << "not writable" << false << denied << false << QString();
    // A bind mount of a folder of the same disk, as containers and shares make them.
    QTest::newRow("done folder a second mount of the disk") << "second mount" << true << QString() << true << QString();
    QTest::newRow("done folder said to be a second mount")
        << "said second mount" << true << QString() << true << QString();
    QTest::newRow("done folder on another disk, full") << "full" << true << full << false << QString();
    QTest::newRow("done folder on another disk, the copy refused its name")
        << "copy refused" << true << denied << false << QString();
    // A new version sent meanwhile is converted as a file of its own, and moved once.
    QTest::newRow("done folder the user may not write to, rewritten while it waits")
        << "not writable" << true << denied << false << "waiting";
    QTest::newRow("done folder on another disk, the copy refused its name, rewritten while it waits")
        << "copy refused" << true << denied << false << "waiting";
    // A write in the instant of the program's own rename is no part of that rename: the version
    // it made is converted, not swallowed and moved as the one converted.
    QTest::newRow("done folder the user may not write to, rewritten as it is given back, times set back")
        << "not writable" << true << denied << false << "given back";
    QTest::newRow("done folder on another disk, the copy refused its name, rewritten as it is given back, times set back")
        << "copy refused" << true << denied << false << "given back";
    // Its move is no longer promised; another file under its name is converted as a file of its own.
    QTest::newRow("done folder the user may not write to, deleted while it waits")
        << "not writable" << true << denied << false << "deleted";
    QTest::newRow("error folder the user may not write to, deleted while it waits")
        << "not writable" << false << denied << false << "deleted";
    QTest::newRow("done folder the user may not write to, replaced while it waits")
        << "not writable" << true << denied << false << "replaced";
}

// The move out fails after the source was taken into its private folder and given back: the
// program's own renames are no change of the file. It is reported once, with the reason, the
// folder and what comes next; it is converted once and stays in the input folder, and is moved,
// with the result it has, once the folder takes it. Changed meanwhile, it is converted again.
void TestHotfolderMoveFailures::moveThatFails()
{
    QFETCH(QString, how);
    QFETCH(bool, picture);
    QFETCH(QString, reason);
    QFETCH(bool, moved);
    QFETCH(QString, changes);
    const bool across = how == "full" || how == "copy refused";
    if (across && m_elsewhere.isEmpty() && how != "full")
        QSKIP("no second file system: /dev/shm is on the one of the temporary folder");
    Folders f;
    // Away from the input folder where the disk is another: a tmpfs of its own, or /dev/shm.
    QString target = picture ? f.done : f.error;
    std::unique_ptr<Mount> mount;
    if (how == "second mount" || how == "full") {
        const QString bound = f.dir.filePath("bound");
        QVERIFY(QDir().mkpath(bound));
        mount.reset(new Mount(target, how == "full" ? QString() : bound));
        if (!mount->mounted)
            QSKIP("only root may mount a file system");
    } else if (how == "copy refused") {
        target = m_elsewhere + "/" + QString(QTest::currentDataTag()).replace(' ', '-').remove(',');
        QVERIFY(QDir().mkpath(target));
    }
    QCOMPARE(deviceOf(target) != deviceOf(f.input), across);
    std::unique_ptr<RefusedRenames> refused;
    if (how == "not writable" || how == "copy refused")
        refused.reset(new RefusedRenames(target, EACCES, QString(), how == "not writable"));
    else if (how == "said second mount")
        refused.reset(new RefusedRenames(target, EXDEV));
    const QByteArray content = picture ? m_small : QByteArray("no picture at all");
    QVERIFY(writeFile(f.dir.filePath("x.tif"), content));
    const QString input = f.input;
    const auto quiet = qScopeGuard([] {
        std::lock_guard<std::mutex> lock(refusalMutex);
        atGiveBack = nullptr;
    });
    if (changes == "given back") {
        std::lock_guard<std::mutex> lock(refusalMutex);
        givenBackTo = QFileInfo(f.input).canonicalFilePath().toStdString();
        atGiveBack = [input] {
            for (const QString& own : QDir(input).entryList({"*.tarvik-take"}, QDir::Dirs | QDir::Hidden))
                rewriteInPlace(input + "/" + own + "/x.tif", true);
        };
    }
    HotfolderRun run(m_parameter, f.input, f.processed, picture ? target : f.done, picture ? f.error : target);
    QVERIFY(QFile::rename(f.dir.filePath("x.tif"), f.input + "/x.tif"));
    const int refusals = picture ? 0 : 1;
    if (moved) {
        TARVIK_TRY_VERIFY(f.files(target) == QStringList{"x.tif"}, f.seen() + "; " + reports(run));
    } else {
        TARVIK_TRY_VERIFY(run.failed->size() > refusals, f.seen() + "; " + reports(run));
        // Several settling intervals on, it is still where it was, converted once.
        waitForRounds(run, 4);
    }
    // Rewritten as it was given back, it was held as changed and converted again.
    const int conversions = changes == "given back" ? 2 : 1;
    QVERIFY2(run.held->size() == conversions - 1, qPrintable(reports(run)));
    QCOMPARE(f.files(f.processed).size(), picture ? conversions : 0);
    QCOMPARE(run.succeeded->size(), picture ? conversions : 0);
    QVERIFY2(run.failed->size() == refusals + (moved ? 0 : 1), qPrintable(reports(run)));
    QVERIFY2(run.moved->isEmpty(), qPrintable(reports(run)));
    if (!moved) {
        const QString said = run.failed->last().at(1).toString();
        QVERIFY2(said.contains(reason) && said.contains(target), qPrintable(said));
        // Where it lies, what comes next, and where its result is.
        QVERIFY2(said.contains("it stays in the input folder and is moved once"), qPrintable(said));
        const QStringList results = f.files(f.processed);
        if (picture)
            QVERIFY2(said.contains(f.processed + "/" + results.value(results.size() - 1)), qPrintable(said));
        // Between the tries of its move it lies in the input folder, as it was; read where it is
        // seen there, as a try takes it out of its name for a moment.
        const auto wholeInInput = [&f](QByteArray* bytes) {
            if (f.files(f.input) != QStringList{"x.tif"})
                return false;
            *bytes = readFile(f.input + "/x.tif");
            return !bytes->isEmpty();
        };
        QByteArray last;
        TARVIK_TRY_VERIFY(wholeInInput(&last), f.seen());
        QCOMPARE(last == content, changes != "given back");
        QCOMPARE(QDir(target).entryList(QDir::Files | QDir::Hidden).filter(".tarvik-"), QStringList());
        QVERIFY(!QFile::exists(target + "/x.tif"));
        if (changes == "waiting") {
            // A new version: converted again, and stuck again.
            QVERIFY(rewriteInPlace(f.input + "/x.tif"));
            TARVIK_TRY_VERIFY(wholeInInput(&last), f.seen());
            TARVIK_TRY_VERIFY(run.failed->size() == refusals + 2, f.seen() + "; " + reports(run));
        }
        if (changes == "deleted" || changes == "replaced") {
            // Said once to be gone, and nothing more is moved or converted in its name; a file put
            // under its name is converted as one of its own, and waits in turn.
            SignalRelay gone(run.worker.get(), &Qv_Tarvik_HotfolderWorker::gone);
            const QString other = f.dir.filePath("other.tif");
            QVERIFY(writeFile(other, content));
            TARVIK_TRY_VERIFY(changes == "deleted" ? QFile::remove(f.input + "/x.tif")
                                                   : wholeInInput(&last) && std::rename(qPrintable(other), qPrintable(f.input + "/x.tif")) == 0,
                              f.seen());
            TARVIK_TRY_COMPARE(gone.size(), 1);
            QCOMPARE(gone.first().first().toString(), QStringLiteral("x.tif"));
            const int failures = refusals + (changes == "deleted" ? 1 : 2);
            if (changes == "replaced")
                TARVIK_TRY_VERIFY(run.failed->size() == failures, f.seen() + "; " + reports(run));
            refused.reset();
            if (changes == "replaced")
                TARVIK_TRY_VERIFY(f.files(target) == QStringList{"x.tif"} && run.moved->size() == 1,
                                  f.seen() + "; " + reports(run));
            waitForRounds(run, 3);
            QCOMPARE(gone.size(), 1);
            QVERIFY2(run.failed->size() == failures, qPrintable(reports(run)));
            QCOMPARE(run.succeeded->size(), picture ? (changes == "deleted" ? 1 : 2) : 0);
            QCOMPARE(f.files(target), changes == "deleted" ? QStringList() : QStringList{"x.tif"});
            QVERIFY2(run.moved->size() == (changes == "deleted" ? 0 : 1), qPrintable(reports(run)));
            return;
        }
        QVERIFY2(run.moved->isEmpty(), qPrintable(reports(run)));
        // Once the folder takes it, it is moved, once, with the result it has: not converted again.
        if (how == "full")
            QVERIFY(QFile::remove(target + "/.filler"));
        refused.reset();
        TARVIK_TRY_VERIFY(f.files(target) == QStringList{"x.tif"} && f.files(f.input).isEmpty(),
                          f.seen() + "; " + reports(run));
        QCOMPARE(readFile(target + "/x.tif"), last);
        TARVIK_TRY_COMPARE(run.moved->size(), 1);
        waitForRounds(run, 2);
        QCOMPARE(f.files(f.processed).size(), picture ? (changes.isEmpty() ? 1 : 2) : 0);
        QCOMPARE(run.succeeded->size(), picture ? (changes.isEmpty() ? 1 : 2) : 0);
        QVERIFY2(run.failed->size() == refusals + (changes == "waiting" ? 2 : 1), qPrintable(reports(run)));
        QCOMPARE(f.files(target), QStringList{"x.tif"});
    } else {
        QCOMPARE(readFile(target + "/x.tif"), content);
        QCOMPARE(f.files(f.input), QStringList());
    }
}

void TestHotfolderMoveFailures::panelCountsAWaitOnce_data()
{
    // What keeps the file waiting: "room", its result finding the processed disk full; "done
    // full", its move finding the done disk (another one) full; "done read-only", its move refused
    // where the user may not write. The folder it waits for, and the words of the status while it
    // waits.
    QTest::addColumn<QString>("how");
    QTest::newRow("processed disk full, then room") << "room";
    QTest::newRow("done disk full, then room") << "done full";
    QTest::newRow("done folder read-only, then writable") << "done read-only";
}

// Seen in the panel, with the worker the panel starts: a file that waits counts once, as failed,
// its wait the last error and the status naming the wait, also while the hot folder is idle after
// a look that found too little room; once the folder takes it, it counts as done alone, and the
// failure before it is the last error again.
void TestHotfolderMoveFailures::panelCountsAWaitOnce()
{
    QFETCH(QString, how);
    Folders f;
    std::unique_ptr<Mount> full;
    std::unique_ptr<RefusedRenames> refused;
    const QString waitsFor = how == "room" ? f.processed : f.done;
    if (how != "done read-only") {
        full.reset(new Mount(waitsFor, QString()));
        if (!full->mounted)
            QSKIP("only root may mount a file system");
    }
    HotfolderItemRun run(m_parameter, f.input, f.processed, f.done, f.error);
    const Qv_Tarvik_HotfolderItem& item = run.item;
    QSignalSpy statuses(&item, &Qv_Tarvik_HotfolderItem::statusChanged);
    // A failure before it, which its wait's end shows again.
    QVERIFY(writeFile(f.dir.filePath("a.tif"), "no picture at all"));
    QVERIFY(QFile::rename(f.dir.filePath("a.tif"), f.input + "/a.tif"));
    TARVIK_TRY_VERIFY(f.files(f.error) == QStringList{"a.tif"} && item.failedFileCount() == 1,
                      f.seen() + "; " + run.shown());
    const QString earlier = item.lastError();
    QVERIFY2(earlier.startsWith("'a.tif': "), qPrintable(earlier));
    // Read-only from now on, for the user the hot folder runs as.
    if (how == "done read-only")
        refused.reset(new RefusedRenames(f.done, EACCES, QString(), true));

    QVERIFY(writeFile(f.dir.filePath("x.tif"), m_large));
    QVERIFY(QFile::rename(f.dir.filePath("x.tif"), f.input + "/x.tif"));
    const QString waiting = how == "room" ? QStringLiteral("'x.tif' waits for room in '%1'.").arg(f.processed)
                                          : QStringLiteral("'x.tif' was converted and waits in the input folder "
                                                           "until '%1' takes it.")
                                                .arg(f.done);
    TARVIK_TRY_VERIFY(item.status() == waiting, f.seen() + "; " + run.shown());
    QCOMPARE(item.doneCount(), 0);
    QCOMPARE(item.failedFileCount(), 2);
    QCOMPARE(item.errorCount(), 2);
    QVERIFY2(item.lastError().startsWith("'x.tif': ") && item.lastError().contains(waitsFor), qPrintable(run.shown()));
    const QString said = item.lastError();
    if (how == "room") {
        // A little room, too little for its result: it is taken again and waits again, idle, said
        // as a wait and counted once.
        const QString filler = waitsFor + "/.filler";
        QVERIFY(::truncate(QFile::encodeName(filler).constData(), QFileInfo(filler).size() - 8192) == 0);
        const auto takes = [&statuses] {
            int n = 0;
            for (const QList<QVariant>& s : qAsConst(statuses))
                n += s.first().toString() == "Processing 'x.tif' ..." ? 1 : 0;
            return n;
        };
        TARVIK_TRY_VERIFY(takes() == 2 && item.status() == waiting, f.seen() + "; " + run.shown());
        QCOMPARE(item.failedFileCount(), 2);
        QCOMPARE(item.errorCount(), 2);
        QCOMPARE(item.lastError(), said);
    }
    if (full)
        QVERIFY(QFile::remove(waitsFor + "/.filler"));
    refused.reset();
    // It went through: done once, its wait no longer a failure nor the last one shown.
    TARVIK_TRY_VERIFY(f.files(f.done) == QStringList{"x.tif"} && item.doneCount() == 1 && item.failedFileCount() == 1,
                      f.seen() + "; " + run.shown());
    QCOMPARE(item.errorCount(), 1);
    QCOMPARE(item.lastError(), earlier);
    QCOMPARE(f.files(f.processed), QStringList{"x.tif"});
    QVERIFY2(!item.status().contains("wait"), qPrintable(run.shown()));
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestHotfolderMoveFailures test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hotfoldermovefailures.moc"
