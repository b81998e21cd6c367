#include "app/core/Qv_Tarvik_AccessHolder.h"
#include "app/core/Qv_Tarvik_AccessLimiter.h"
#include "app/core/Qv_Tarvik_CancelFlag.h"
#include "app/core/Qv_Tarvik_WorkerThreads.h"
#include "tests/support/WorkDeadline.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <future>
#include <functional>
#include <stdexcept>
#include <thread>

// Owns a test thread: on every way out of the test function, a failed check included, `unblock`
// ends whatever wait the thread is in and the thread is joined, so no thread outlives the test's
// stack that it refers to.
class JoinedThread
{
public:
    JoinedThread(QThread* thread, std::function<void()> unblock)
        : _thread(thread), _unblock(std::move(unblock))
    {
        _thread->start();
    }
    ~JoinedThread()
    {
        _unblock();
        workdeadline::joinOrEndRun(*_thread, "A test thread whose wait was released");
        delete _thread;
    }
    JoinedThread(const JoinedThread&) = delete;
    JoinedThread& operator=(const JoinedThread&) = delete;
    QThread* operator->() const { return _thread; }

private:
    QThread* _thread;
    std::function<void()> _unblock;
};

// Long enough for any load, short enough to fail well inside the test's time-out: the base in
// the optimised build, which joinMs() scales for this build.
constexpr int kJoinMs = 30000;

static int joinMs()
{
    return workdeadline::ms(kJoinMs);
}

class TestAccessLimiter : public QObject
{
    Q_OBJECT

private slots:
    void requestAndRelease_data();
    void requestAndRelease();
    void waiterOfEitherKindGetsTheGate_data();
    void waiterOfEitherKindGetsTheGate();
    void manyWorkersNeverOverlapAndNeverHang();
    void cancelledWaitTakesNothing();
    void holderReleasesOnEveryExit();
    void stoppingAllWorkersEndsEveryWait();
    void cancelFlagAnswersEveryWayToStop_data();
    void cancelFlagAnswersEveryWayToStop();
};

// A script of operations: 'r' request (expected result follows: '1' or '0'), 'x' release.
void TestAccessLimiter::requestAndRelease_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("script");
    QTest::newRow("limit 1") << 1 << "r1 r0 x r1";
    QTest::newRow("release on a fresh gate is ignored") << 1 << "x r1 r0";
    QTest::newRow("limit 2") << 2 << "r1 r1 r0 x r1 r0";
    QTest::newRow("surplus releases do not open the gate twice") << 1 << "r1 x x x r1 r0";
    QTest::newRow("limit 0 admits nobody") << 0 << "r0 x r0";
    QTest::newRow("negative limit admits nobody") << -3 << "r0";
}

void TestAccessLimiter::requestAndRelease()
{
    QFETCH(int, limit);
    QFETCH(QString, script);
    Qv_Tarvik_AccessLimiter gate(limit);
    const QStringList steps = script.split(QLatin1Char(' '));
    for (const QString& step : steps) {
        if (step == QLatin1String("x")) {
            gate.releaseAccess();
        } else {
            const bool expected = step.at(1) == QLatin1Char('1');
            QCOMPARE(gate.requestAccess(), expected);
        }
    }
}

// One worker holds the gate; a worker of the other kind waits and gets it after the release,
// whichever waiting style (blocking, or blocking with a cancel test) each kind uses.
void TestAccessLimiter::waiterOfEitherKindGetsTheGate_data()
{
    QTest::addColumn<bool>("waiterPolls");
    QTest::newRow("plain waiter") << false;
    QTest::newRow("cancellable waiter") << true;
}

void TestAccessLimiter::waiterOfEitherKindGetsTheGate()
{
    QFETCH(bool, waiterPolls);
    Qv_Tarvik_AccessLimiter gate(1);
    QVERIFY(gate.requestAccess());

    std::atomic<bool> got{false};
    std::atomic<bool> cancel{false};
    // Set just before the release: a waiter that got the gate without it finds it unset.
    std::atomic<bool> releasing{false};
    std::atomic<bool> gotAfterRelease{false};
    // The cancel test polls only every ten minutes: a waiter that gets the gate within the
    // join bound was woken by the release itself.
    JoinedThread waiter(QThread::create([&] {
                            const bool ok = waiterPolls
                                                ? gate.waitForAccess([&] { return cancel.load(); }, 600000)
                                                : gate.waitForAccess();
                            gotAfterRelease = releasing.load();
                            got = ok;
                        }),
                        [&] {
                            cancel = true;
                            gate.releaseAccess();
                        });
    TARVIK_TRY_VERIFY_WITHIN(gate.waiting() == 1, "the waiter did not start waiting for the gate", kJoinMs);
    QVERIFY(!got.load());
    releasing = true;
    gate.releaseAccess();
    QVERIFY2(waiter->wait(joinMs()), "the waiter was not woken by the release");
    QVERIFY(got.load());
    QVERIFY2(gotAfterRelease.load(), "the waiter got the gate while it was held");
    QCOMPARE(gate.waiting(), 0);
    QVERIFY(!gate.requestAccess());
}

void TestAccessLimiter::manyWorkersNeverOverlapAndNeverHang()
{
    Qv_Tarvik_AccessLimiter gate(1);
    std::atomic<int> inside{0};
    std::atomic<int> maxInside{0};
    std::atomic<int> done{0};
    QList<QThread*> threads;
    for (int t = 0; t < 6; ++t) {
        threads << QThread::create([&, t] {
            for (int i = 0; i < 200; ++i) {
                // Half the workers wait with a cancel test, half without.
                Qv_Tarvik_AccessHolder hold(&gate, t % 2 ? std::function<bool()>([] { return false; })
                                                         : std::function<bool()>());
                if (!hold.isHeld())
                    return;
                const int now = ++inside;
                int seen = maxInside.load();
                while (now > seen && !maxInside.compare_exchange_weak(seen, now)) {
                }
                --inside;
                ++done;
            }
        });
    }
    for (QThread* t : threads)
        t->start();
    for (QThread* t : threads) {
        // A worker that never ends has the gate stuck; returning would leave it on this stack.
        workdeadline::joinOrEndRun(*t, "A worker waiting for the gate", kJoinMs);
        delete t;
    }
    QCOMPARE(done.load(), 6 * 200);
    QCOMPARE(maxInside.load(), 1);
    QVERIFY(gate.requestAccess());
}

void TestAccessLimiter::cancelledWaitTakesNothing()
{
    Qv_Tarvik_AccessLimiter gate(1);
    QVERIFY(gate.requestAccess());
    std::atomic<bool> cancel{false};
    std::atomic<bool> result{true};
    // The waiter asks its cancel first thing: the first question says it has entered its wait.
    std::promise<void> entered;
    std::future<void> hasEntered = entered.get_future();
    std::atomic<bool> asked{false};
    {
        JoinedThread waiter(QThread::create([&] {
                                result = gate.waitForAccess(
                                    [&] {
                                        if (!asked.exchange(true))
                                            entered.set_value();
                                        return cancel.load();
                                    },
                                    10);
                            }),
                            [&] { cancel = true; });
        QVERIFY2(hasEntered.wait_for(std::chrono::milliseconds(joinMs())) == std::future_status::ready,
                 "the waiter did not enter its wait");
        cancel = true;
        QVERIFY2(waiter->wait(joinMs()), "the cancelled waiter did not return");
        QVERIFY(!result.load());
    }

    // The cancelled waiter took no place: after the one release the gate opens exactly once.
    gate.releaseAccess();
    QVERIFY(gate.requestAccess());
    QVERIFY(!gate.requestAccess());

    // A cancel that is already set never takes the gate, even when it is free.
    Qv_Tarvik_AccessLimiter free(1);
    QVERIFY(!free.waitForAccess([] { return true; }));
    QVERIFY(free.requestAccess());
}

void TestAccessLimiter::holderReleasesOnEveryExit()
{
    Qv_Tarvik_AccessLimiter gate(1);
    {
        Qv_Tarvik_AccessHolder hold(&gate);
        QVERIFY(hold.isHeld());
        QVERIFY(!gate.requestAccess());
    }
    QVERIFY(gate.requestAccess());
    gate.releaseAccess();

    try {
        Qv_Tarvik_AccessHolder hold(&gate);
        throw std::runtime_error("load failed");
    } catch (const std::runtime_error&) {
    }
    QVERIFY(gate.requestAccess());
    gate.releaseAccess();

    {
        // An early release is not repeated by the destructor.
        Qv_Tarvik_AccessHolder hold(&gate);
        hold.release();
        QVERIFY(!hold.isHeld());
        QVERIFY(gate.requestAccess());
    }
    QVERIFY(!gate.requestAccess());
    gate.releaseAccess();

    {
        // A cancelled holder must not release a place it never had.
        QVERIFY(gate.requestAccess());
        Qv_Tarvik_AccessHolder hold(&gate, [] { return true; });
        QVERIFY(!hold.isHeld());
    }
    QVERIFY(!gate.requestAccess());

    Qv_Tarvik_AccessHolder none(nullptr);
    QVERIFY(!none.isHeld());
}

// At teardown every worker is stopped and joined: one waiting for the gate, one in its event
// loop, and one that already finished and left the list.
void TestAccessLimiter::stoppingAllWorkersEndsEveryWait()
{
    Qv_Tarvik_AccessLimiter gate(1);
    QVERIFY(gate.requestAccess());
    std::atomic<bool> got{true};
    QThread* waiting = QThread::create([&] {
        got = gate.waitForAccess([] { return QThread::currentThread()->isInterruptionRequested(); });
    });
    auto* looping = new QThread;
    QThread* done = QThread::create([] {});
    for (QThread* t : {waiting, looping, done}) {
        Qv_Tarvik_WorkerThreads::track(t);
        t->start();
    }
    Qv_Tarvik_WorkerThreads::track(looping); // tracked once only
    // A failed check still stops the waiter before the gate it waits on goes.
    auto stopOnExit = qScopeGuard([] { Qv_Tarvik_WorkerThreads::stopAll(); });
    QVERIFY(done->wait(joinMs()));
    TARVIK_TRY_COMPARE_WITHIN(Qv_Tarvik_WorkerThreads::count(), 2, kJoinMs);

    Qv_Tarvik_WorkerThreads::stopAll();
    QCOMPARE(Qv_Tarvik_WorkerThreads::count(), 0);
    QVERIFY(waiting->isFinished());
    QVERIFY(looping->isFinished());
    QVERIFY(!got.load());
    gate.releaseAccess();
    QVERIFY(gate.requestAccess());
    delete waiting;
    delete looping;
    delete done;
    Qv_Tarvik_WorkerThreads::stopAll(); // nothing left: returns at once
}

void TestAccessLimiter::cancelFlagAnswersEveryWayToStop_data()
{
    // How the work is ended, and whether the flag's test run in a helper thread says so, for
    // the helper that names the worker's thread and for one that does not.
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("requested");
    QTest::addColumn<bool>("named");
    QTest::addColumn<bool>("unnamed");
    QTest::newRow("running") << "" << false << false << false;
    QTest::newRow("cancelled") << "cancel" << true << true << true;
    QTest::newRow("cancelled, then a new job") << "cancel clear" << false << false << false;
    QTest::newRow("worker's thread stopped") << "interrupt" << false << true << false;
    QTest::newRow("program stopping") << "stopAll" << false << true << true;
}

void TestAccessLimiter::cancelFlagAnswersEveryWayToStop()
{
    QFETCH(QString, end);
    QFETCH(bool, requested);
    QFETCH(bool, named);
    QFETCH(bool, unnamed);
    Qv_Tarvik_CancelFlag flag;
    const QStringList steps = end.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (steps.contains(QStringLiteral("cancel"))) {
        QVERIFY(flag.request());
        QVERIFY(!flag.request()); // only the first request is news
    }
    if (steps.contains(QStringLiteral("clear")))
        flag.clear();
    QCOMPARE(flag.isRequested(), requested);

    // The worker's thread waits in its event loop until it is stopped; the helper asks the
    // flag from a thread of its own, as bands and library callbacks do.
    auto* worker = new QThread;
    worker->start();
    auto joinWorker = qScopeGuard([worker] {
        worker->quit();
        workdeadline::joinOrEndRun(*worker, "The worker's thread", kJoinMs);
        delete worker;
    });
    std::atomic<bool> gotNamed{false}, gotUnnamed{false};
    auto ask = [&] {
        std::thread helper([&] {
            gotNamed = flag.isSet(worker);
            gotUnnamed = flag.isSet();
        });
        helper.join();
    };
    if (steps.contains(QStringLiteral("interrupt")))
        worker->requestInterruption();
    if (steps.contains(QStringLiteral("stopAll"))) {
        // Asked while the program's stop waits for a tracked thread.
        QThread* tracked = QThread::create([&] {
            while (!Qv_Tarvik_WorkerThreads::stopRequested())
                QThread::yieldCurrentThread();
            ask();
        });
        Qv_Tarvik_WorkerThreads::track(tracked);
        tracked->start();
        Qv_Tarvik_WorkerThreads::stopAll();
        delete tracked;
    } else {
        ask();
    }
    QCOMPARE(gotNamed.load(), named);
    QCOMPARE(gotUnnamed.load(), unnamed);
}

QTEST_GUILESS_MAIN(TestAccessLimiter)
#include "tst_accesslimiter.moc"
