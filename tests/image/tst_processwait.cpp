#include "image/core/ProcessWait.h"
#include "tests/support/WorkDeadline.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(ProcessEnd)

class TestProcessWait : public QObject
{
    Q_OBJECT

private slots:
    void ends_data();
    void ends();
};

void TestProcessWait::ends_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("timeoutMs"); // in the optimised build, scaled for this one
    QTest::addColumn<int>("cancelAfter"); // asks answered "no" before the cancel; -1 never
    QTest::addColumn<ProcessEnd>("end");
    const QString sh = QStringLiteral("/bin/sh");
    QTest::newRow("exit 0") << sh << "exit 0" << 30000 << -1 << ProcessEnd::Succeeded;
    QTest::newRow("exit 3") << sh << "exit 3" << 30000 << -1 << ProcessEnd::Failed;
    QTest::newRow("killed by a signal") << sh << "kill -9 $$" << 30000 << -1 << ProcessEnd::Failed;
    QTest::newRow("no such program") << "/nonexistent/program" << "" << 30000 << -1 << ProcessEnd::Failed;
    // A minute long, then it leaves a mark ($0 names it): a program the wait stopped leaves none.
    const QString minute = QStringLiteral("sleep 60; touch \"$0\"");
    QTest::newRow("runs past its time-out") << sh << minute << 300 << -1 << ProcessEnd::TimedOut;
    QTest::newRow("cancelled while running") << sh << minute << 120000 << 3 << ProcessEnd::Cancelled;
    QTest::newRow("cancelled at once") << sh << minute << 120000 << 0 << ProcessEnd::Cancelled;
    QTest::newRow("finishes before a late cancel") << sh << "exit 0" << 30000 << 1000000 << ProcessEnd::Succeeded;
}

void TestProcessWait::ends()
{
    QFETCH(QString, program);
    QFETCH(QString, script);
    QFETCH(int, timeoutMs);
    QFETCH(int, cancelAfter);
    QFETCH(ProcessEnd, end);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString mark = dir.filePath(QStringLiteral("ended"));
    QProcess process;
    process.start(program, {QStringLiteral("-c"), script, mark});
    int asked = 0;
    const ProcessEnd got = waitForProcess(process, workdeadline::ms(timeoutMs),
                                          [&] { return cancelAfter >= 0 && asked++ >= cancelAfter; });
    QCOMPARE(got, end);
    // Whatever the end, the program is gone when the call returns, and a killed one was not
    // waited for: a minute-long program that had run to its end would have left its mark.
    QCOMPARE(process.state(), QProcess::NotRunning);
    QVERIFY2(!QFile::exists(mark), "the wait did not stop the program");
}

QTEST_GUILESS_MAIN(TestProcessWait)
#include "tst_processwait.moc"
