#include "app/pipeline/Qv_Tarvik_BandRunner.h"
#include "tests/support/WorkDeadline.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <limits>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// Lets an impossible allocation come back as null, so the out-of-memory path can be tested.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}
#endif

namespace Runner = Qv_Tarvik_BandRunner;

class TestBandRunner : public QObject
{
    Q_OBJECT

private slots:
    void edges_data();
    void edges();
    void run_data();
    void run();
    void heldBackBand();
};

void TestBandRunner::edges_data()
{
    QTest::addColumn<bool>("even");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("n"); // rows per band, or bands
    QTest::addColumn<QVector<int>>("expected");
    QTest::newRow("fixed, short last") << false << 250 << 100 << QVector<int>{0, 100, 200, 250};
    QTest::newRow("fixed, exact") << false << 200 << 100 << QVector<int>{0, 100, 200};
    QTest::newRow("fixed, taller than the image") << false << 30 << 100 << QVector<int>{0, 30};
    QTest::newRow("even") << true << 10 << 3 << QVector<int>{0, 3, 6, 10};
    QTest::newRow("even, more bands than rows") << true << 2 << 5 << QVector<int>{0, 1, 2};
    QTest::newRow("no rows") << true << 0 << 4 << QVector<int>{0};
}

void TestBandRunner::edges()
{
    QFETCH(bool, even);
    QFETCH(int, height);
    QFETCH(int, n);
    QFETCH(QVector<int>, expected);
    const Runner::Edges e = even ? Runner::evenBands(height, n) : Runner::fixedBands(height, n);
    QCOMPARE(QVector<int>(e.begin(), e.end()), expected);
}

void TestBandRunner::run_data()
{
    QTest::addColumn<int>("threads");
    QTest::addColumn<bool>("withRead");
    QTest::addColumn<QString>("failure"); // "", "read", "convert", "write", "stop", "memory"
    QTest::addColumn<int>("failingBand");
    for (int threads : {1, 3, 8})
        for (bool withRead : {false, true}) {
            const QByteArray tag = QByteArray::number(threads) + (withRead ? " threads, reading" : " threads");
            QTest::newRow((tag + ", all written").constData()) << threads << withRead << QString() << -1;
            QTest::newRow((tag + ", convert fails").constData()) << threads << withRead << QStringLiteral("convert") << 5;
            QTest::newRow((tag + ", write fails").constData()) << threads << withRead << QStringLiteral("write") << 4;
            QTest::newRow((tag + ", stopped").constData()) << threads << withRead << QStringLiteral("stop") << 6;
            if (withRead)
                QTest::newRow((tag + ", read fails").constData()) << threads << withRead << QStringLiteral("read") << 3;
            QTest::newRow((tag + ", memory short").constData()) << threads << withRead << QStringLiteral("memory") << 0;
        }
}

void TestBandRunner::run()
{
    // Twenty bands of three rows: every band is converted from the rows read for it and
    // written once, in order; a failure or stop ends the run with false, nothing after it is
    // written, and no thread is left waiting.
    QFETCH(int, threads);
    QFETCH(bool, withRead);
    QFETCH(QString, failure);
    QFETCH(int, failingBand);
    const int rows = 3, height = 60;
    const Runner::Edges edges = Runner::fixedBands(height, rows);
    std::vector<std::vector<int>> readRows(size_t(threads), std::vector<int>(rows, -1));
    std::vector<int> readOrder;
    std::vector<int> written;
    std::atomic<int> converted{0};
    std::atomic<bool> stop{false};
    auto band = [&](int startY) { return startY / rows; };
    Runner::Read read;
    if (withRead)
        read = [&](int worker, int startY, int count) {
            readOrder.push_back(startY); // in order, one at a time: no lock needed
            for (int i = 0; i < count; ++i)
                readRows[size_t(worker)][size_t(i)] = startY + i;
            return !(failure == "read" && band(startY) == failingBand);
        };
    auto convert = [&](int worker, int startY, int count, unsigned char* out) {
        if (failure == "stop" && band(startY) == failingBand)
            stop = true;
        if (failure == "convert" && band(startY) == failingBand)
            return false;
        std::vector<int> values(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            values[size_t(i)] = withRead ? readRows[size_t(worker)][size_t(i)] : startY + i;
        std::memcpy(out, values.data(), values.size() * sizeof(int));
        ++converted;
        return true;
    };
    auto write = [&](int startY, int count, const unsigned char* data) {
        if (failure == "write" && band(startY) == failingBand)
            return false;
        std::vector<int> values(static_cast<size_t>(count));
        std::memcpy(values.data(), data, values.size() * sizeof(int));
        written.insert(written.end(), values.begin(), values.end());
        return true;
    };
    auto stopped = [&] { return stop.load(); };
    // Run apart, so that a thread left waiting fails the test instead of hanging it.
    auto result = std::async(std::launch::async, [&] {
        // Band buffers no allocation can give.
        const size_t bandBytes =
            failure == "memory" ? std::numeric_limits<size_t>::max() / 4 : size_t(rows) * sizeof(int);
        return Runner::run(edges, threads, bandBytes, read, convert, write, stopped);
    });
    QVERIFY2(result.wait_for(std::chrono::milliseconds(workdeadline::ms())) == std::future_status::ready,
             "the run did not end");
    const bool ok = result.get();
    QCOMPARE(ok, failure.isEmpty());
    // What was written is the rows in order, from the first, each once.
    for (size_t i = 0; i < written.size(); ++i)
        QCOMPARE(written[i], int(i));
    if (ok) {
        QCOMPARE(int(written.size()), height);
        QCOMPARE(int(converted), height / rows);
    } else {
        // A stop is seen between bands: the band under way when it came may still be written.
        QVERIFY(int(written.size()) <= (failure == "stop" ? failingBand + 1 : failingBand) * rows);
    }
    // Without its buffers a run does nothing at all.
    if (failure == "memory") {
        QCOMPARE(int(converted), 0);
        QVERIFY(readOrder.empty());
    }
    for (size_t i = 0; i < readOrder.size(); ++i)
        QCOMPARE(readOrder[i], int(i) * rows);
}

void TestBandRunner::heldBackBand()
{
    // While the thread of the oldest band is held back, the others go on converting later bands
    // (the writer cannot take any yet), more than one each; then every row is written in order.
    const int threads = 3, rows = 2, height = 60;
    const int others = 2 * threads;
    std::mutex mutex;
    std::condition_variable changed;
    int convertedLater = 0;
    bool released = false;
    int whileHeld = 0;
    std::vector<int> written;
    auto convert = [&](int, int startY, int count, unsigned char* out) {
        std::unique_lock<std::mutex> lock(mutex);
        if (startY == 0) {
            released = changed.wait_for(lock, std::chrono::milliseconds(workdeadline::ms()),
                                        [&] { return convertedLater >= others; });
            whileHeld = convertedLater;
        } else {
            ++convertedLater;
        }
        changed.notify_all();
        std::vector<int> values(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            values[size_t(i)] = startY + i;
        std::memcpy(out, values.data(), values.size() * sizeof(int));
        return true;
    };
    auto write = [&](int, int count, const unsigned char* data) {
        std::vector<int> values(static_cast<size_t>(count));
        std::memcpy(values.data(), data, values.size() * sizeof(int));
        written.insert(written.end(), values.begin(), values.end());
        return true;
    };
    auto result = std::async(std::launch::async, [&] {
        return Runner::run(Runner::fixedBands(height, rows), threads, size_t(rows) * sizeof(int), convert,
                           write, nullptr);
    });
    QVERIFY2(result.wait_for(std::chrono::milliseconds(workdeadline::ms())) == std::future_status::ready,
             "the run did not end");
    QVERIFY(result.get());
    QVERIFY2(released,
             qPrintable(QStringLiteral("only %1 later bands were converted while the first was held back; "
                                       "expected %2")
                            .arg(whileHeld)
                            .arg(others)));
    QCOMPARE(int(written.size()), height);
    for (size_t i = 0; i < written.size(); ++i)
        QCOMPARE(written[i], int(i));
}

QTEST_APPLESS_MAIN(TestBandRunner)
#include "tst_bandrunner.moc"
