#include "ProfileFixtures.h"

#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "colour/profiles/platform/Qv_ColorPlatform_Linux.h"
#include "tests/support/WorkDeadline.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>

namespace {

const QString kManager = QStringLiteral("org.freedesktop.ColorManager");
const QString kRoot = QStringLiteral("/org/freedesktop/ColorManager");
const QString kDevice = kRoot + QStringLiteral("/devices/standin");
const QString kProfile = kRoot + QStringLiteral("/profiles/standin");

// Answers the three questions the display lookup asks of colord: the device of an output name,
// the device's profiles, a profile's file. It runs in a thread of its own, so that the lookup's
// blocking calls from the test's thread find it listening.
class ColordStandIn : public QDBusVirtualObject
{
public:
    struct Setup
    {
        QString output;       // the output name that has a device; empty: none has
        QStringList profiles; // the device's profile objects
        QString filename;     // what each profile names as its file
        bool silent = false;  // takes every question and answers none
    };

    void setup(const Setup& s)
    {
        QMutexLocker lock(&_mutex);
        _setup = s;
        _asked.clear();
    }
    QStringList asked() const
    {
        QMutexLocker lock(&_mutex);
        return _asked;
    }

    QString introspect(const QString&) const override { return QString(); }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        QMutexLocker lock(&_mutex);
        const QVariantList args = message.arguments();
        _asked << message.path() + QLatin1Char(' ') + message.member() + QLatin1Char(' ') +
                      (args.isEmpty() ? QString() : args.value(args.size() - 1).toString());
        if (_setup.silent)
            return true;
        QDBusMessage reply;
        if (message.path() == kRoot && message.member() == QLatin1String("FindDeviceByProperty") &&
            args.size() == 2) {
            if (!_setup.output.isEmpty() && args[0].toString() == QLatin1String("XRANDR_name") &&
                args[1].toString() == _setup.output)
                reply = message.createReply(QVariant::fromValue(QDBusObjectPath(kDevice)));
            else
                reply = message.createErrorReply(kManager + QStringLiteral(".NotFound"),
                                                 QStringLiteral("no device"));
        } else if (message.path() == kDevice && message.member() == QLatin1String("Get") &&
                   args.size() == 2 && args[0].toString() == kManager + QStringLiteral(".Device") &&
                   args[1].toString() == QLatin1String("Profiles")) {
            QList<QDBusObjectPath> paths;
            for (const QString& p : _setup.profiles)
                paths << QDBusObjectPath(p);
            reply = message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(paths))));
        } else if (message.path().startsWith(kRoot + QStringLiteral("/profiles/")) &&
                   message.member() == QLatin1String("Get") && args.size() == 2 &&
                   args[0].toString() == kManager + QStringLiteral(".Profile") &&
                   args[1].toString() == QLatin1String("Filename")) {
            reply = message.createReply(QVariant::fromValue(QDBusVariant(_setup.filename)));
        } else {
            reply = message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                             message.member());
        }
        connection.send(reply);
        return true;
    }

private:
    mutable QMutex _mutex;
    Setup _setup;
    QStringList _asked;
};

// Generous, and scaled for the build: the answers come from a thread of this process, which a
// loaded machine may keep waiting; the time-out path has its own row.
int answerMs()
{
    return workdeadline::ms(20000);
}
// The time-out of the row whose colord never answers: it is meant to run out.
constexpr int kSilentMs = 300;
// A lookup of that row that took this long waited for the bus's own time-out (25 s) instead.
constexpr int kPastSilentMs = 10000;

} // namespace

// The display profile from colord, asked on a private session bus that the test starts, with a
// stand-in colord on it. The X server is virtual; it has no profile property, so whatever colord
// does not answer gives no profile.
class TestProfileColord : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void displayProfile_data();
    void displayProfile();
    void noServiceOnTheBus();

private:
    QProcess _daemon;
    QString _address;
    QTemporaryDir _files;
    QThread _serviceThread;
    std::unique_ptr<ColordStandIn> _service;
};

void TestProfileColord::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        QSKIP("dbus-daemon is not installed");
    QVERIFY(QGuiApplication::primaryScreen());
    QVERIFY2(!QGuiApplication::primaryScreen()->name().isEmpty(), "the X server names no output");

    _daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                  QStringLiteral("--print-address=1")});
    QVERIFY2(_daemon.waitForStarted(workdeadline::ms(10000)), "dbus-daemon did not start");
    const int addressMs = workdeadline::ms(20000);
    QDeadlineTimer deadline(addressMs);
    while (!_daemon.canReadLine() && !deadline.hasExpired() && _daemon.state() == QProcess::Running)
        _daemon.waitForReadyRead(200);
    QVERIFY2(_daemon.canReadLine(),
             qPrintable(QStringLiteral("dbus-daemon printed no address within %1 s").arg(addressMs / 1000)));
    _address = QString::fromUtf8(_daemon.readLine()).trimmed();

    QDBusConnection serviceBus = QDBusConnection::connectToBus(_address, QStringLiteral("standin"));
    QVERIFY2(serviceBus.isConnected(), qPrintable(serviceBus.lastError().message()));
    _service.reset(new ColordStandIn);
    QVERIFY(serviceBus.registerVirtualObject(kRoot, _service.get(), QDBusConnection::SubPath));
    _service->moveToThread(&_serviceThread);
    _serviceThread.start();
    QVERIFY(serviceBus.registerService(kManager));
}

void TestProfileColord::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(QStringLiteral("standin"));
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    _serviceThread.quit();
    QVERIFY2(_serviceThread.wait(workdeadline::ms()), "the stand-in's thread did not end");
    _service.reset();
    _daemon.terminate();
    if (!_daemon.waitForFinished(workdeadline::ms(10000)))
        _daemon.kill();
}

void TestProfileColord::displayProfile_data()
{
    QTest::addColumn<bool>("deviceForThisOutput");
    QTest::addColumn<int>("profiles");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("found");
    QTest::addColumn<bool>("silent");
    QTest::newRow("the device's first profile") << true << 2 << "display.icc" << true << false;
    QTest::newRow("no device for the output") << false << 1 << "display.icc" << false << false;
    QTest::newRow("a device without profiles") << true << 0 << "display.icc" << false << false;
    QTest::newRow("a profile whose file is gone") << true << 1 << "missing.icc" << false << false;
    QTest::newRow("a profile that names a folder") << true << 1 << "" << false << false;
    QTest::newRow("a colord that never answers") << true << 1 << "display.icc" << false << true;
}

void TestProfileColord::displayProfile()
{
    QFETCH(bool, deviceForThisOutput);
    QFETCH(int, profiles);
    QFETCH(QString, file);
    QFETCH(bool, found);
    QFETCH(bool, silent);
    const QString output = QGuiApplication::primaryScreen()->name();
    const QString path = _files.filePath(QStringLiteral("display.icc"));
    QVERIFY(fixtures::writeFile(path, fixtures::rgb(2.2, "colord display")));

    ColordStandIn::Setup setup;
    setup.output = deviceForThisOutput ? output : output + QStringLiteral("-other");
    for (int i = 0; i < profiles; ++i)
        setup.profiles << kRoot + QStringLiteral("/profiles/p%1").arg(i);
    setup.filename = file.isEmpty() ? _files.path() : _files.filePath(file);
    setup.silent = silent;
    _service->setup(setup);

    QDBusConnection client = QDBusConnection::connectToBus(_address, QStringLiteral("client"));
    QVERIFY(client.isConnected());
    const Qv_ColorPlatform_Linux platform(client, silent ? kSilentMs : answerMs());
    QElapsedTimer asking;
    asking.start();
    const QString shown = platform.displayProfilePath(0);
    // Only a hang is caught here: the bus's own default time-out is 25 s.
    if (silent)
        QVERIFY2(asking.elapsed() < kPastSilentMs, "the lookup waited past its time-out for a colord that never answers");
    QCOMPARE(shown, found ? path : QString());
    if (found) {
        std::unique_ptr<Qv_ColorProfileIF> p(Qv_ColorProfileIF::createProfile(shown));
        QVERIFY(p);
        QCOMPARE(p->description(), QStringLiteral("colord display"));
    }
    // The device is looked up by the output's name; only the first profile is asked for its file.
    const QStringList asked = _service->asked();
    QVERIFY(!asked.isEmpty());
    QCOMPARE(asked.first(), kRoot + QStringLiteral(" FindDeviceByProperty ") + output);
    if (deviceForThisOutput && profiles > 0 && !silent)
        QCOMPARE(asked.last(), kRoot + QStringLiteral("/profiles/p0 Get Filename"));
}

// A bus without colord answers at once that nobody has the name: no profile, no wait.
void TestProfileColord::noServiceOnTheBus()
{
    QDBusConnection other = QDBusConnection::connectToBus(_address, QStringLiteral("client"));
    QVERIFY(other.isConnected());
    QVERIFY(QDBusConnection(QStringLiteral("standin")).unregisterService(kManager));
    const Qv_ColorPlatform_Linux platform(other, answerMs());
    QCOMPARE(platform.displayProfilePath(0), QString());
    QVERIFY(QDBusConnection(QStringLiteral("standin")).registerService(kManager));
}

QTEST_MAIN(TestProfileColord)
#include "tst_profile_colord.moc"
