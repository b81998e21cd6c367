// SIGTERM, SIGHUP and SIGINT end the program as its Quit command does. First the catcher alone:
// each signal becomes one request to quit in the main thread, a signal the program was started
// with ignored stays ignored, and the same signal a second time ends the process at once (in a
// child process, which it ends). Then the program itself, started for each signal with a fresh
// home: it ends with exit code 0, its settings written by Quit, its run folder removed.
#include "app/core/Qv_Tarvik_QuitOnSignals.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include "FreshHome.h"
#include "SettingsOnDisk.h"
#include "tests/support/WorkDeadline.h"

static FreshHome freshHome;

namespace {

// The child's part: catches, raises the signals named on the command line one after the other,
// answering each request as it comes, and says how many requests it saw.
int raiseInChild(const QStringList& signalNumbers, int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Qv_Tarvik_QuitOnSignals catcher;
    int requests = 0;
    QObject::connect(&catcher, &Qv_Tarvik_QuitOnSignals::quitRequested, [&requests] { ++requests; });
    for (const QString& number : signalNumbers) {
        const int before = requests;
        ::raise(number.toInt());
        if (!QTest::qWaitFor([&] { return requests > before; }, workdeadline::ms(10000)))
            return 3;
    }
    printf("requests %d\n", requests);
    return 0;
}

void addSignalRows()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
    QTest::newRow("SIGINT") << int(SIGINT);
}

QString described(const QProcess& p)
{
    return p.exitStatus() == QProcess::CrashExit ? QStringLiteral("ended by a signal")
                                                 : QStringLiteral("exit code %1").arg(p.exitCode());
}

} // namespace

class TestQuitOnSignals : public QObject
{
    Q_OBJECT

private slots:
    void eachSignalAsksOnce_data() { addSignalRows(); }
    void eachSignalAsksOnce();
    void ignoredAtStartStaysIgnored();
    void sameSignalTwiceEndsAtOnce_data() { addSignalRows(); }
    void sameSignalTwiceEndsAtOnce();
    void anotherSignalWhileQuittingIsAbsorbed();
    void programQuitsOnSignal_data() { addSignalRows(); }
    void programQuitsOnSignal();

private:
    QString self() const { return QCoreApplication::applicationFilePath(); }
};

void TestQuitOnSignals::eachSignalAsksOnce()
{
    QFETCH(int, signalNumber);
    struct sigaction before = {};
    QCOMPARE(::sigaction(signalNumber, nullptr, &before), 0);
    {
        Qv_Tarvik_QuitOnSignals catcher;
        QVERIFY(catcher.caughtSignals().contains(signalNumber));
        // A second catcher meanwhile catches nothing and takes nothing away from the first.
        { const Qv_Tarvik_QuitOnSignals second; QVERIFY(second.caughtSignals().isEmpty()); }
        QSignalSpy spy(&catcher, &Qv_Tarvik_QuitOnSignals::quitRequested);
        QCOMPARE(::raise(signalNumber), 0);
        TARVIK_TRY_COMPARE_WITHIN(spy.count(), 1, 10000);
        QCOMPARE(spy.first().first().toInt(), signalNumber);
    }
    // The handler the signal had before is back.
    struct sigaction after = {};
    QCOMPARE(::sigaction(signalNumber, nullptr, &after), 0);
    QVERIFY(after.sa_handler == before.sa_handler);
}

void TestQuitOnSignals::ignoredAtStartStaysIgnored()
{
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous = {};
    QCOMPARE(::sigaction(SIGHUP, &ignore, &previous), 0);
    {
        Qv_Tarvik_QuitOnSignals catcher;
        QCOMPARE(catcher.caughtSignals(), QList<int>({SIGTERM, SIGINT}));
        QSignalSpy spy(&catcher, &Qv_Tarvik_QuitOnSignals::quitRequested);
        QCOMPARE(::raise(SIGHUP), 0);
        // A caught one afterwards shows that the ignored one, raised first, did not come through.
        QCOMPARE(::raise(SIGTERM), 0);
        TARVIK_TRY_VERIFY_WITHIN(spy.count() >= 1, spy.count(), 10000);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first().toInt(), int(SIGTERM));
    }
    struct sigaction after = {};
    QCOMPARE(::sigaction(SIGHUP, &previous, &after), 0);
    QVERIFY(after.sa_handler == SIG_IGN);
}

void TestQuitOnSignals::sameSignalTwiceEndsAtOnce()
{
    QFETCH(int, signalNumber);
    QProcess child;
    child.start(self(), {QStringLiteral("--raise"), QString::number(signalNumber), QString::number(signalNumber)});
    QVERIFY2(child.waitForFinished(workdeadline::ms(30000)), "the child did not end");
    QVERIFY2(child.exitStatus() == QProcess::CrashExit,
             qPrintable(described(child) + QStringLiteral(", printed: ") + child.readAll()));
    QCOMPARE(child.exitCode(), signalNumber);
}

void TestQuitOnSignals::anotherSignalWhileQuittingIsAbsorbed()
{
    // A logout may send SIGHUP on the heels of SIGTERM: the quit under way goes on.
    QProcess child;
    child.start(self(), {QStringLiteral("--raise"), QString::number(SIGTERM), QString::number(SIGHUP),
                         QString::number(SIGINT)});
    QVERIFY2(child.waitForFinished(workdeadline::ms(30000)), "the child did not end");
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(described(child)));
    QCOMPARE(child.readAll().trimmed(), QByteArray("requests 3"));
}

void TestQuitOnSignals::programQuitsOnSignal()
{
    QFETCH(int, signalNumber);
    QFile::remove(settings_on_disk::path());
    const QString hot = QDir(freshHome.path()).filePath(QStringLiteral("Hot"));
    {
        QSettings prepared(QStringLiteral("Quorvel"), QStringLiteral("Tarvik"));
        // The Profiles window's OpenGL view stays shut: the gamut view has tests of its own.
        prepared.setValue(QStringLiteral("viewProfiles"), false);
        prepared.setValue(QStringLiteral("hotfolderList/size"), 1);
        prepared.setValue(QStringLiteral("hotfolderList/1/inputFolderPath"), hot);
        prepared.setValue(QStringLiteral("hotfolderList/1/name"), QStringLiteral("Hot"));
    }
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), temporary.path());
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(TARVIK_PROGRAM), QStringList());
    QVERIFY2(program.waitForStarted(workdeadline::ms(10000)), qPrintable(program.errorString()));

    // Running its event loop: the first changes it made as it started (the spot list it put in
    // place) are in its file.
    const bool running = QTest::qWaitFor(
        [&] {
            return program.state() != QProcess::Running
                   || settings_on_disk::value(QStringLiteral("spotListName")) != QStringLiteral("<no key>");
        },
        workdeadline::ms(60000));
    QVERIFY2(running && program.state() == QProcess::Running,
             qPrintable(QStringLiteral("the program did not come up: ") + described(program) + ", printed: "
                        + program.readAll()));
    QCOMPARE(QDir(temporary.path()).entryList({QStringLiteral("Tarvik-run-*")}, QDir::Dirs).size(), 1);

    // What the test set up, and what the program wrote as it started, goes: what the file holds
    // after the signal is what the program wrote on its way out.
    QVERIFY(QFile::remove(settings_on_disk::path()));

    QCOMPARE(::kill(pid_t(program.processId()), signalNumber), 0);
    if (!program.waitForFinished(workdeadline::ms(30000))) {
        program.kill();
        program.waitForFinished(workdeadline::ms(10000));
        QFAIL(qPrintable(QStringLiteral("the program did not end after the signal; printed: ") + program.readAll()));
    }
    QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0,
             qPrintable(described(program) + QStringLiteral(", printed: ") + program.readAll()));
    // What Quit writes: the open collection, and the hot folder the program held (read from the
    // file the test wrote, which is gone).
    QCOMPARE(settings_on_disk::value(QStringLiteral("collectionList/size")), QStringLiteral("1"));
    QCOMPARE(settings_on_disk::value(QStringLiteral("hotfolderList/size")), QStringLiteral("1"));
    QCOMPARE(settings_on_disk::value(QStringLiteral("hotfolderList/1/inputFolderPath")), hot);
    // Its run folder went with it.
    QCOMPARE(QDir(temporary.path()).entryList({QStringLiteral("Tarvik-run-*")}, QDir::Dirs), QStringList());
}

int main(int argc, char** argv)
{
    // A test run started in the background of a shell without job control has SIGINT ignored,
    // and a program started from it would keep it ignored, as it should: the test starts from the
    // defaults a program gets from a terminal.
    for (int signalNumber : {SIGTERM, SIGHUP, SIGINT})
        ::signal(signalNumber, SIG_DFL);
    if (argc > 2 && qstrcmp(argv[1], "--raise") == 0) {
        QStringList numbers;
        for (int i = 2; i < argc; ++i)
            numbers << QString::fromLatin1(argv[i]);
        return raiseInChild(numbers, argc, argv);
    }
    QCoreApplication app(argc, argv);
    TestQuitOnSignals test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_quitonsignals.moc"
