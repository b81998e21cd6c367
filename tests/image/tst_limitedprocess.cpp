// A helper the program starts ends with the program, however the program ends. This test
// program is also the program that starts the helper: run with "--start-helper", it starts one
// from the thread asked for, says its process id and waits to be killed.
#include "image/core/LimitedProcess.h"
#include "tests/support/WorkDeadline.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QThread>
#include <QtTest>

#include <cstdio>
#include <memory>

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Starts `sleep` through a LimitedProcess in the current thread and prints its process id.
void startHelper(std::unique_ptr<LimitedProcess>& helper)
{
    helper.reset(new LimitedProcess(quint64(256) << 20, 600));
    helper->start(QStringLiteral("sleep"), {QStringLiteral("600")});
    if (!helper->waitForStarted(workdeadline::ms(30000))) {
        std::fprintf(stdout, "failed\n");
    } else {
        std::fprintf(stdout, "%lld\n", static_cast<long long>(helper->processId()));
    }
    std::fflush(stdout);
}

// The program side: starts the helper from the main thread or from a worker thread that lives
// on, as a hot folder's does, and waits.
int runStarter(int argc, char** argv, const QByteArray& from)
{
    QCoreApplication app(argc, argv);
    std::unique_ptr<LimitedProcess> helper;
    QThread worker;
    if (from == "worker") {
        QObject starter;
        starter.moveToThread(&worker);
        QObject::connect(&worker, &QThread::started, &starter, [&helper] { startHelper(helper); });
        worker.start();
        return app.exec();
    }
    startHelper(helper);
    return app.exec();
}

// A descriptor that becomes readable when the process ends; -1 when there is none.
int processHandle(pid_t pid)
{
    return int(::syscall(SYS_pidfd_open, pid, 0));
}

} // namespace

class TestLimitedProcess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void endsWithTheProgram_data();
    void endsWithTheProgram();
};

void TestLimitedProcess::initTestCase()
{
    // Orphans come to this process rather than to the system's first one, which may not reap
    // them: the helper of a killed starter is waited for here.
    QVERIFY(::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0);
}

void TestLimitedProcess::endsWithTheProgram_data()
{
    QTest::addColumn<QByteArray>("from");
    QTest::newRow("started from the main thread") << QByteArray("main");
    QTest::newRow("started from a worker thread") << QByteArray("worker");
}

// The program that started the helper is killed outright (kill -9): the helper, which would run
// for ten minutes, is gone within seconds, not left behind without a parent.
void TestLimitedProcess::endsWithTheProgram()
{
    QFETCH(QByteArray, from);
    QProcess starter;
    starter.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--start-helper"), QString::fromLatin1(from)});
    QVERIFY2(starter.waitForStarted(workdeadline::ms(30000)), qPrintable(starter.errorString()));
    const auto killStarter = qScopeGuard([&] {
        starter.kill();
        starter.waitForFinished(workdeadline::ms(30000));
    });
    QDeadlineTimer said(workdeadline::ms(30000));
    while (!starter.canReadLine() && !said.hasExpired() && starter.state() == QProcess::Running)
        starter.waitForReadyRead(int(said.remainingTime()));
    const QByteArray line = starter.readLine().trimmed();
    bool isNumber = false;
    const pid_t helper = pid_t(line.toLongLong(&isNumber));
    QVERIFY2(isNumber && helper > 0,
             qPrintable("The starter gave no helper: '" + line + "' " + starter.readAllStandardError()));
    const int handle = processHandle(helper);
    QVERIFY2(handle >= 0, "The helper cannot be watched (pidfd_open)");
    const auto closing = qScopeGuard([&] { ::close(handle); });
    pollfd ended{handle, POLLIN, 0};
    QVERIFY2(::poll(&ended, 1, 0) == 0, "The helper ended before its starter was killed");
    QVERIFY(::kill(pid_t(starter.processId()), SIGKILL) == 0);
    QVERIFY(starter.waitForFinished(workdeadline::ms(30000)));
    const int endMs = workdeadline::ms(5000);
    const int ready = ::poll(&ended, 1, endMs);
    if (ready != 1) {
        ::kill(helper, SIGKILL);
        ::waitpid(helper, nullptr, 0);
        QFAIL(qPrintable(QStringLiteral("The helper still ran %1 s after the program that started it was killed")
                             .arg(endMs / 1000)));
    }
    // Reaped here, where it was handed on.
    ::waitpid(helper, nullptr, 0);
}

int main(int argc, char** argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--start-helper") == 0)
        return runStarter(argc, argv, argv[2]);
    QCoreApplication app(argc, argv);
    TestLimitedProcess test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_limitedprocess.moc"
