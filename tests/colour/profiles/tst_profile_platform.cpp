#include "FakePlatform.h"
#include "ProfileFixtures.h"

#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "colour/profiles/platform/Qv_ColorPlatform_Linux.h"
#include "colour/profiles/platform/Qv_ColorProfile_Linux.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using IF = Qv_ColorProfileIF;
using Profile = std::unique_ptr<IF>;

class TestProfilePlatform : public QObject
{
    Q_OBJECT
private slots:
    void displayProfiles();
    void folders_data();
    void folders();
    void failedFolderLookupIsRetried();
    void folderIntoBuffer();
    void makerFolders_data();
    void makerFolders();
    void linuxFolders();
    void linuxDisplays();
};

void TestProfilePlatform::displayProfiles()
{
    QTemporaryDir dir;
    FakePlatform platform;
    platform.displays[0] = QRect(0, 0, 1920, 1080);
    platform.displays[1] = QRect(1920, 0, 1280, 1024);
    platform.displays[2] = QRect(0, 1080, 800, 600);
    const QString good = dir.filePath(QStringLiteral("display.icc"));
    const QString bad = dir.filePath(QStringLiteral("display.txt"));
    QVERIFY(fixtures::writeFile(good, fixtures::rgb(2.1, "Display one")));
    QVERIFY(fixtures::writeFile(bad, QByteArray("not a profile")));
    platform.displayProfiles[1] = good;
    platform.displayProfiles[2] = bad;

    QVERIFY(!Profile(IF::createMonitorProfile(QPoint(-5, -5))));
    QVERIFY(!Profile(IF::createMonitorProfile(QPoint(100, 100)))); // display 0 has no profile
    Profile one(IF::createMonitorProfile(QPoint(2000, 10)));
    QVERIFY(one);
    QCOMPARE(one->description(), QStringLiteral("Display one"));
    QCOMPARE(one->path(), good);
    QVERIFY(!Profile(IF::createMonitorProfile(QPoint(10, 1100)))); // unreadable profile
    QVERIFY(!Profile(IF::createSysProfile()));
    QVERIFY(Profile(IF::createMonitorProfileFromId(1)));

    QString path = QStringLiteral("unchanged");
    int err = 5;
    QVERIFY(!IF::getSysProfile(0, &path, &err));
    QCOMPARE(err, -1);
    QCOMPARE(path, QStringLiteral("unchanged"));
    QVERIFY(IF::getSysProfile(1, &path, &err));
    QCOMPARE(err, 0);
    QCOMPARE(path, good);
    QVERIFY(IF::getSysProfile(1, &path, nullptr));

    // Display profiles are never assigned through the interface.
    err = 5;
    QVERIFY(!IF::setSysProfile(0, good, &err));
    QCOMPARE(err, 5);
    QVERIFY(!Qv_ColorProfile_Linux::setSysProfile(0, good, &err));
    QCOMPARE(err, -1);
}

void TestProfilePlatform::folders_data()
{
    QTest::addColumn<int>("domain");
    QTest::addColumn<QString>("expected"); // relative to the fake root
    QTest::newRow("user") << 0 << "user/";
    QTest::newRow("local") << 1 << "local/";
    QTest::newRow("system") << 2 << "system/";
    QTest::newRow("7 is the user") << 7 << "user/";
    QTest::newRow("-1 is the user") << -1 << "user/";
}

void TestProfilePlatform::folders()
{
    QFETCH(int, domain);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    FakePlatform platform;
    platform.folders[IF::domainUser] = dir.filePath(QStringLiteral("user"));
    platform.folders[IF::domainLocal] = dir.filePath(QStringLiteral("local/"));
    platform.folders[IF::domainSystem] = dir.filePath(QStringLiteral("system"));
    QCOMPARE(IF::profileBasePath(IF::eProfileDomain(domain)), dir.filePath(expected));
    QCOMPARE(IF::profileGenericRGBPath(), dir.filePath(QStringLiteral("system/Generic RGB Profile.icc")));
    QCOMPARE(IF::profileIsoCoatedCMYKPath(), dir.filePath(QStringLiteral("local/ISOcoated_v2_qvr.ICC")));
}

void TestProfilePlatform::failedFolderLookupIsRetried()
{
    FakePlatform platform;
    QVERIFY(IF::profileBasePath(IF::domainLocal).isEmpty());
    QVERIFY(IF::profileBasePath(IF::domainLocal).isEmpty());
    QCOMPARE(platform.folderLookups, 2);
    platform.folders[IF::domainLocal] = QStringLiteral("/found");
    QCOMPARE(IF::profileBasePath(IF::domainLocal), QStringLiteral("/found/"));
    platform.folders[IF::domainLocal] = QStringLiteral("/moved");
    QCOMPARE(IF::profileBasePath(IF::domainLocal), QStringLiteral("/found/")); // kept once found
    QCOMPARE(platform.folderLookups, 3);
}

void TestProfilePlatform::folderIntoBuffer()
{
    FakePlatform platform;
    platform.folders[IF::domainSystem] = QStringLiteral("/sys/icc");
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    QCOMPARE(Qv_ColorProfile_Linux::profileBasePath(short(-32766), buffer, sizeof buffer), 0);
    QCOMPARE(QByteArray(buffer), QByteArray("/sys/icc/"));
    char tiny[9];
    std::memset(tiny, 'x', sizeof tiny);
    QCOMPARE(Qv_ColorProfile_Linux::profileBasePath(short(-32766), tiny, sizeof tiny), -1);
    QCOMPARE(QByteArray(tiny, 9), QByteArray(9, 'x'));
    QCOMPARE(Qv_ColorProfile_Linux::profileBasePath(short(-32763), buffer, sizeof buffer), -1); // no user folder
    QCOMPARE(Qv_ColorProfile_Linux::profileBasePath(short(1), buffer, sizeof buffer), -1);
}

void TestProfilePlatform::makerFolders_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("base");
    QTest::addColumn<bool>("createSub");
    QTest::addColumn<QString>("expected"); // "<user>" stands for the user folder
    QTest::newRow("monitor, no folder") << 1 << "" << false << "<user>";
    QTest::newRow("monitor, folder exists") << 1 << "" << true << "<user>Quorvel Profiles/Monitor Profiles/";
    QTest::newRow("type 9 gives the root") << 9 << "" << true << "<user>";
    QTest::newRow("root") << 0 << "" << true << "<user>Quorvel Profiles/";
    QTest::newRow("explicit base, missing folder") << 6 << "/base/" << false << "/base/Quorvel Profiles/Video Profiles/";
    QTest::newRow("explicit base, type 9") << 9 << "/base/" << false << "/base/";
}

void TestProfilePlatform::makerFolders()
{
    QFETCH(int, type);
    QFETCH(QString, base);
    QFETCH(bool, createSub);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    FakePlatform platform;
    platform.folders[IF::domainUser] = dir.path();
    if (createSub)
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Quorvel Profiles/Monitor Profiles")));
    expected.replace(QStringLiteral("<user>"), dir.path() + QLatin1Char('/'));
    QCOMPARE(IF::profileBasePath_Qv(IF::eProfileType(type), base), expected);
}

void TestProfilePlatform::linuxFolders()
{
    const Qv_ColorPlatform_Linux linuxPlatform;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QVERIFY(data.startsWith(qEnvironmentVariable("XDG_DATA_HOME")));
    QDir(data + QStringLiteral("/icc")).removeRecursively();
    QVERIFY(linuxPlatform.profileFolder(IF::domainUser).isEmpty()); // never created by the lookup
    QVERIFY(!QFileInfo::exists(data + QStringLiteral("/icc")));
    QVERIFY(QDir().mkpath(data + QStringLiteral("/icc")));
    QCOMPARE(linuxPlatform.profileFolder(IF::domainUser), data + QStringLiteral("/icc"));
    QCOMPARE(linuxPlatform.profileFolder(IF::eProfileDomain(9)), data + QStringLiteral("/icc"));
    if (QFileInfo(QStringLiteral("/usr/share/color/icc")).isDir())
        QCOMPARE(linuxPlatform.profileFolder(IF::domainSystem), QStringLiteral("/usr/share/color/icc"));
    if (!QFileInfo(QStringLiteral("/usr/local/share/color/icc")).isDir())
        QVERIFY(linuxPlatform.profileFolder(IF::domainLocal).isEmpty());
    QDir(data + QStringLiteral("/icc")).removeRecursively();
}

void TestProfilePlatform::linuxDisplays()
{
    // The offscreen platform has one screen and no colour service.
    const Qv_ColorPlatform_Linux linuxPlatform;
    QScreen* primary = QGuiApplication::primaryScreen();
    QVERIFY(primary);
    std::uint32_t id = 99;
    QVERIFY(linuxPlatform.displayAt(primary->geometry().center(), &id));
    QCOMPARE(id, 0u);
    QVERIFY(!linuxPlatform.displayAt(primary->geometry().bottomRight() + QPoint(10, 10), &id));
    QVERIFY(!Profile(IF::createMonitorProfile(primary->geometry().bottomRight() + QPoint(10, 10))));
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QVERIFY(linuxPlatform.displayProfilePath(7).isEmpty());
}

QTEST_MAIN(TestProfilePlatform)
#include "tst_profile_platform.moc"
