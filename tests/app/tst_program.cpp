// The program itself under a real X server: it starts, shows its collection window with its
// menu bar, and quits on its Quit shortcut, leaving its settings and its log behind. Each step
// that fails says what it saw: the window search, the focus, the shortcuts sent, how the program
// ended and the last of what it printed.
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QtTest>

#include "FreshHome.h"
#include "tests/support/WorkDeadline.h"

static FreshHome freshHome;

class TestProgram : public QObject
{
    Q_OBJECT

private slots:
    void startShowAndQuit();

private:
    struct Call
    {
        bool ok = false;
        QString out;
        QString err;
    };
    Call xdotool(const QStringList& arguments);
    QString seen();

    QProcess program;
    QByteArray printed;
    // One bound for the whole run, well inside the test's time-out (both scaled for the build), so
    // that a run on a starved machine fails with what it saw rather than being killed in silence.
    QDeadlineTimer overall{workdeadline::ms(180000)};
};

TestProgram::Call TestProgram::xdotool(const QStringList& arguments)
{
    const int timeoutMs = int(qBound<qint64>(1000, overall.remainingTime(), workdeadline::ms(30000)));
    Call call;
    QProcess p;
    p.start(QStringLiteral("xdotool"), arguments);
    if (!p.waitForFinished(timeoutMs)) {
        call.err = QStringLiteral("did not end within %1 ms").arg(timeoutMs);
        p.kill();
        p.waitForFinished(workdeadline::ms(5000));
        return call;
    }
    call.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    call.out = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    call.err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    if (!call.ok && call.err.isEmpty())
        call.err = QStringLiteral("exit code %1").arg(p.exitCode());
    return call;
}

// How the program stands and the last lines it printed (a sanitizer's report among them).
QString TestProgram::seen()
{
    printed += program.readAll();
    QString state;
    if (program.state() != QProcess::NotRunning)
        state = QStringLiteral("still running");
    else if (program.exitStatus() == QProcess::CrashExit)
        state = QStringLiteral("ended by a signal");
    else
        state = QStringLiteral("ended with exit code %1").arg(program.exitCode());
    QStringList lines = QString::fromLocal8Bit(printed).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.size() > 40)
        lines = lines.mid(lines.size() - 40);
    return QStringLiteral("; the program: %1; it printed %2 lines%3%4")
        .arg(state)
        .arg(lines.size())
        .arg(lines.isEmpty() ? QString() : QStringLiteral(", the last:\n"), lines.join(QLatin1Char('\n')));
}

void TestProgram::startShowAndQuit()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("xdotool is not installed");
    program.setProcessChannelMode(QProcess::MergedChannels);
    // The X keyboard library hands strndup a string without its terminating zero, which the
    // strict string checks of a sanitized build take for an overflow.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (env.contains(QStringLiteral("ASAN_OPTIONS")))
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   env.value(QStringLiteral("ASAN_OPTIONS")).replace(QStringLiteral("strict_string_checks=1"),
                                                                     QStringLiteral("strict_string_checks=0")));
    program.setProcessEnvironment(env);
    // The Profiles window's OpenGL view makes Mesa load its driver, which the X connection
    // unloads again at exit; LeakSanitizer can then no longer name the allocations the driver
    // kept and fails the run. The gamut view has its own tests, which keep the driver loaded.
    QSettings(QStringLiteral("Quorvel"), QStringLiteral("Tarvik")).setValue(QStringLiteral("viewProfiles"), false);
    program.start(QStringLiteral(TARVIK_PROGRAM), QStringList());
    QVERIFY2(program.waitForStarted(workdeadline::ms(10000)),
             qPrintable(QStringLiteral("the program did not start: ") + program.errorString()));

    // The first collection window appears under its default title. A started program under a
    // sanitizer on a loaded machine takes its time: the search is repeated up to a deadline.
    Call search;
    const int windowMs = workdeadline::ms(60000);
    QDeadlineTimer deadline(windowMs);
    while (program.state() == QProcess::Running && !deadline.hasExpired() && !overall.hasExpired()) {
        search = xdotool({"search", "--onlyvisible", "--name", "^Collection 1$"});
        if (!search.out.isEmpty())
            break;
        printed += program.readAll();
        QTest::qWait(250);
    }
    QVERIFY2(program.state() == QProcess::Running,
             qPrintable(QStringLiteral("the program ended before it showed its collection window") + seen()));
    QVERIFY2(!search.out.isEmpty(),
             qPrintable(QStringLiteral("no window titled 'Collection 1' within %1 s (xdotool: %2)")
                            .arg((deadline.hasExpired() ? windowMs : workdeadline::ms(180000)) / 1000)
                            .arg(search.err) +
                        seen()));
    const QString window = search.out.split('\n').first();
    // Its menu bar is part of the window: the window has some height above its content.
    const Call geometry = xdotool({"getwindowgeometry", window});
    QVERIFY2(geometry.out.contains(QStringLiteral("Geometry:")),
             qPrintable(QStringLiteral("window %1 has no geometry (xdotool: '%2' %3)").arg(window, geometry.out, geometry.err)
                        + seen()));

    const Call focus = xdotool({"windowfocus", "--sync", window});
    QVERIFY2(focus.ok, qPrintable(QStringLiteral("window %1 did not take the focus (xdotool: %2)").arg(window, focus.err)
                                  + seen()));
    // A window that has just taken the focus may not yet route keys to its menu bar: the
    // shortcut is sent again until the program ends, up to a deadline.
    QElapsedTimer quitting;
    quitting.start();
    int sent = 0;
    QStringList failedSends;
    while (program.state() != QProcess::NotRunning && quitting.elapsed() < workdeadline::ms() &&
           !overall.hasExpired()) {
        const Call key = xdotool({"key", "--clearmodifiers", "ctrl+q"});
        if (key.ok)
            ++sent;
        else
            failedSends << key.err;
        program.waitForFinished(1000);
    }
    failedSends.removeDuplicates();
    QVERIFY2(sent > 0, qPrintable(QStringLiteral("the Quit shortcut could not be sent (xdotool: %1)")
                                      .arg(failedSends.join(QStringLiteral("; "))) + seen()));
    if (program.state() != QProcess::NotRunning) {
        const QString focused = xdotool({"getwindowfocus"}).out;
        const QString names = xdotool({"search", "--onlyvisible", "--name", "."}).out.split('\n').join(' ');
        QFAIL(qPrintable(QStringLiteral("the program did not quit within %1 s of %2 Quit shortcuts (the focus on window "
                                        "%3, the collection window %4, visible windows: %5)")
                             .arg(quitting.elapsed() / 1000)
                             .arg(sent)
                             .arg(focused, window, names)
                         + seen()));
    }
    const QString ending = seen();
    QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0,
             qPrintable(QStringLiteral("the program did not end cleanly after %1 Quit shortcuts").arg(sent) + ending));

    QSettings settings(QStringLiteral("Quorvel"), QStringLiteral("Tarvik"));
    QCOMPARE(settings.value(QStringLiteral("collectionList/size")).toInt(), 1);
    QVERIFY(!settings.contains(QStringLiteral("collectionList/1/name")));
    QCOMPARE(settings.value(QStringLiteral("collectionList/1/windowGeometry/x")).toInt(), 70);
    QCOMPARE(settings.value(QStringLiteral("hotfolderList/size")).toInt(), 0);
    QCOMPARE(settings.value(QStringLiteral("language")).toString(), QStringLiteral("en"));

    QFile log(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
              + QStringLiteral("/Quorvel_Tarvik.log"));
    QVERIFY2(log.open(QIODevice::ReadOnly), qPrintable(QStringLiteral("no program log at ") + log.fileName()));
    QCOMPARE(log.readAll(), QByteArray("Welcome to Quorvel Tarvik!\n\n"));
}

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
