/*
 * Checks the byte counting that decides when FileSyncer::wrote starts a syncer for an open file.
 * Each row feeds a list of write sizes into wrote through one shared counter, then checks whether
 * a syncer was made and what the counter still holds. The rows put the mark at 16 MB and show that
 * the count restarts at zero once the mark is reached, dropping any excess.
 */
#include "image/writing/FileSyncer.h"

#include <QTemporaryFile>
#include <QtTest>

#include <cstdint>
#include <memory>
#include <vector>

namespace {
// One mebibyte, 2^20 = 1048576 bytes, the unit of every row.
constexpr std::uint64_t MB = std::uint64_t(1) << 20;
}

class TestFileSyncer : public QObject
{
    Q_OBJECT

private slots:
    void wroteAsksEverySoManyBytes_data();
    void wroteAsksEverySoManyBytes();
};

void TestFileSyncer::wroteAsksEverySoManyBytes_data()
{
    QTest::addColumn<std::vector<std::uint64_t>>("writes");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<std::uint64_t>("left");
    QTest::newRow("below the mark") << std::vector<std::uint64_t>{1 * MB, 2 * MB, 12 * MB} << false << 15 * MB;
    QTest::newRow("at the mark") << std::vector<std::uint64_t>{16 * MB} << true << std::uint64_t(0);
    // 10 + 7 = 17 MB passes the mark and resets the count to zero rather than to 1 MB, so only the
    // final 3 MB remain.
    QTest::newRow("past it in parts, counted anew after") << std::vector<std::uint64_t>{10 * MB, 7 * MB, 3 * MB}
                                                          << true << 3 * MB;
    QTest::newRow("one large write") << std::vector<std::uint64_t>{100 * MB} << true << std::uint64_t(0);
    // A zero-byte write asks for nothing and leaves the count at zero.
    QTest::newRow("nothing written") << std::vector<std::uint64_t>{0} << false << std::uint64_t(0);
}

// Bands of any size add up to one sync asked for each time the written bytes pass the mark:
// none for less, and a count that starts again after each.
void TestFileSyncer::wroteAsksEverySoManyBytes()
{
    QFETCH(std::vector<std::uint64_t>, writes);
    QFETCH(bool, asked);
    QFETCH(std::uint64_t, left);
    QTemporaryFile file;
    QVERIFY(file.open());
    // The file is given real bytes and flushed, so the handle passed to the syncer refers to
    // written data.
    QVERIFY(file.write("some bytes to sync") > 0);
    QVERIFY(file.flush());
    // Starts empty; wrote creates it the first time the mark is reached, which is what the bool
    // comparison checks.
    std::unique_ptr<FileSyncer> syncer;
    std::uint64_t unsent = 0;
    for (std::uint64_t bytes : writes)
        FileSyncer::wrote(syncer, int(file.handle()), unsent, bytes);
    QCOMPARE(bool(syncer), asked);
    QCOMPARE(unsent, left);
    // A started syncer is stopped before the file closes at the end of scope, and stop must report
    // success.
    if (syncer)
        QVERIFY(syncer->stop());
}

QTEST_GUILESS_MAIN(TestFileSyncer)
#include "tst_filesyncer.moc"
