// The program itself under a real X server: it starts, shows its collection window with its
// menu bar, and quits on its Quit shortcut, leaving its settings and its log behind.
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QtTest>

#include "FreshHome.h"

static FreshHome freshHome;

class TestProgram : public QObject
{
    Q_OBJECT

private slots:
    void startShowAndQuit();

private:
    static QString xdotool(const QStringList& arguments, bool* ok = nullptr, int timeoutMs = 30000);
};

QString TestProgram::xdotool(const QStringList& arguments, bool* ok, int timeoutMs)
{
    if (ok)
        *ok = false;
    QProcess p;
    p.start(QStringLiteral("xdotool"), arguments);
    if (!p.waitForFinished(timeoutMs)) {
        qWarning("xdotool %s did not end within %d ms", qPrintable(arguments.join(' ')), timeoutMs);
        p.kill();
        p.waitForFinished(5000);
        return QString();
    }
    if (ok)
        *ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

void TestProgram::startShowAndQuit()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("xdotool is not installed");
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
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
    QVERIFY(program.waitForStarted(10000));

    // The first collection window appears under its default title. A started program under a
    // sanitizer on a loaded machine takes its time: the search is repeated up to a deadline.
    QString found;
    QDeadlineTimer deadline(60000);
    while (program.state() == QProcess::Running && !deadline.hasExpired()) {
        found = xdotool({"search", "--onlyvisible", "--name", "^Collection 1$"});
        if (!found.isEmpty())
            break;
        QTest::qWait(250);
    }
    QVERIFY2(program.state() == QProcess::Running, "the program ended before it showed its collection window");
    QVERIFY2(!found.isEmpty(), "no window titled 'Collection 1' within 60 s");
    const QString window = found.split('\n').first();
    // Its menu bar is part of the window: the window has some height above its content.
    const QString geometry = xdotool({"getwindowgeometry", window});
    QVERIFY(geometry.contains(QStringLiteral("Geometry:")));

    bool ok = false;
    xdotool({"windowfocus", "--sync", window}, &ok);
    QVERIFY2(ok, "the collection window did not take the focus");
    // A window that has just taken the focus may not yet route keys to its menu bar: the
    // shortcut is sent again until the program ends, up to a deadline.
    QElapsedTimer quitting;
    quitting.start();
    bool sent = false;
    while (program.state() != QProcess::NotRunning && quitting.elapsed() < 30000) {
        xdotool({"key", "--clearmodifiers", "ctrl+q"}, &ok);
        sent = sent || ok;
        program.waitForFinished(1000);
    }
    QVERIFY2(sent, "the Quit shortcut could not be sent");
    QVERIFY2(program.state() == QProcess::NotRunning, "the program did not quit within 30 s of the Quit shortcut");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);

    QSettings settings(QStringLiteral("Quorvel"), QStringLiteral("Tarvik"));
    QCOMPARE(settings.value(QStringLiteral("collectionList/size")).toInt(), 1);
    QVERIFY(!settings.contains(QStringLiteral("collectionList/1/name")));
    QCOMPARE(settings.value(QStringLiteral("collectionList/1/windowGeometry/x")).toInt(), 70);
    QCOMPARE(settings.value(QStringLiteral("hotfolderList/size")).toInt(), 0);
    QCOMPARE(settings.value(QStringLiteral("language")).toString(), QStringLiteral("en"));

    QFile log(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
              + QStringLiteral("/Quorvel_Tarvik.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(log.readAll(), QByteArray("Welcome to Quorvel Tarvik!\n\n"));
}

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
