#include "FakePlatform.h"
#include "ProfileFixtures.h"

#include "colour/profiles/core/Qv_ColorProfile.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"
#include "colour/profiles/platform/Qv_ColorPlatform_Linux.h"
#include "colour/profiles/platform/Qv_ColorProfile_Linux.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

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
    void linuxProfileLists();
    void hostileProfileFolders();
    void linkedLargeProfiles_data();
    void linkedLargeProfiles();
    void walkReadsABoundedAmount();
    void manyProfilesInOrder();
};

namespace {
// Sets environment variables for one test and puts the former values back.
struct EnvironmentGuard
{
    QList<QPair<QByteArray, QByteArray>> saved;
    void set(const char* name, const QString& value)
    {
        saved.append({name, qgetenv(name)});
        qputenv(name, QFile::encodeName(value));
    }
    ~EnvironmentGuard()
    {
        for (const auto& s : saved)
            qputenv(s.first.constData(), s.second);
    }
};

// A home of its own for one test: its XDG data folder holds the user's profile folder (icc),
// and no system data folders are searched.
struct ProfileHome
{
    QTemporaryDir dir;
    const QString icc = dir.filePath(QStringLiteral("home/icc"));
    EnvironmentGuard environment;

    ProfileHome()
    {
        environment.set("XDG_DATA_HOME", dir.filePath(QStringLiteral("home")));
        environment.set("XDG_DATA_DIRS", dir.filePath(QStringLiteral("none")));
    }
    // Makes the profile folder, or the folder of that name inside it.
    bool make(const QString& inside = QString()) const
    {
        return dir.isValid() && QDir().mkpath(inside.isEmpty() ? icc : icc + QLatin1Char('/') + inside);
    }
};

QStringList listed(const IF::ProfileList& list)
{
    QStringList out;
    for (const auto& entry : list)
        out << entry.first + QStringLiteral(" @ ") + entry.second;
    return out;
}
} // namespace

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

    QVERIFY(!Profile(IF::createMonitorProfile(QPoint(-5, -5)))); // no display there
    const Profile sRGB(IF::createSRGBProfile());
    QVERIFY(sRGB);
    // A display without a profile of its own, or with one that cannot be read, is taken as sRGB
    // (not the default RGB profile), and the caller learns which it was.
    IF::eMonitorProfileSource source = IF::monitorProfileAssigned;
    Profile none(IF::createMonitorProfile(QPoint(100, 100), &source));
    QVERIFY(none);
    QCOMPARE(source, IF::monitorProfileNone);
    QCOMPARE(none->buffer(), sRGB->buffer());
    Profile one(IF::createMonitorProfile(QPoint(2000, 10), &source));
    QVERIFY(one);
    QCOMPARE(source, IF::monitorProfileAssigned);
    QCOMPARE(one->description(), QStringLiteral("Display one"));
    QCOMPARE(one->path(), good);
    Profile unreadable(IF::createMonitorProfile(QPoint(10, 1100), &source));
    QVERIFY(unreadable);
    QCOMPARE(source, IF::monitorProfileUnreadable);
    QCOMPARE(unreadable->buffer(), sRGB->buffer());
    QCOMPARE(Profile(IF::createSysProfile())->buffer(), sRGB->buffer());
    QVERIFY(Profile(IF::createMonitorProfileFromId(1)));

    // A profile assigned while the program runs is used from the next question on.
    platform.displayProfiles[0] = good;
    Profile assigned(IF::createMonitorProfile(QPoint(100, 100), &source));
    QCOMPARE(source, IF::monitorProfileAssigned);
    QCOMPARE(assigned->description(), QStringLiteral("Display one"));
    platform.displayProfiles.remove(0);

    QString path = QStringLiteral("unchanged");
    int err = 5;
    QVERIFY(!IF::getSysProfile(0, &path, &err));
    QCOMPARE(err, -1);
    QCOMPARE(path, QStringLiteral("unchanged"));
    QVERIFY(IF::getSysProfile(1, &path, &err));
    QCOMPARE(err, 0);
    QCOMPARE(path, good);
    QVERIFY(IF::getSysProfile(1, &path, nullptr));
    QVERIFY(!IF::getSysProfile(0, &path, &err)); // the sRGB stand-in is no file of the display's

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

// The lists cover the user's folder, color/icc under each XDG data folder and the program's own
// folder, in that order of precedence; the same profile found twice is listed once, from the
// user's copy.
void TestProfilePlatform::linuxProfileLists()
{
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString local = dir.filePath(QStringLiteral("local"));
    const QString system = dir.filePath(QStringLiteral("system"));
    const QString shipped = dir.filePath(QStringLiteral("shipped"));
    for (const QString& folder : {home + "/icc/sub", local + "/color/icc", system + "/color/icc/colord",
                                  shipped + "/inner", dir.filePath(QStringLiteral("nothing"))})
        QVERIFY(QDir().mkpath(folder));
    EnvironmentGuard environment;
    environment.set("XDG_DATA_HOME", home);
    // A relative entry does not count; a folder without color/icc gives nothing.
    environment.set("XDG_DATA_DIRS", local + ":relative/share:" + dir.filePath(QStringLiteral("nothing")) + ":" + system);

    const QByteArray shared = fixtures::rgb(2.1, "Shared");
    QVERIFY(fixtures::writeFile(home + "/icc/mine.icc", fixtures::rgb(4.3, "Mine")));
    QVERIFY(fixtures::writeFile(home + "/icc/sub/copy.icc", shared));
    QVERIFY(fixtures::writeFile(local + "/color/icc/Local.ICM", fixtures::rgb(2.1, "Local")));
    QVERIFY(fixtures::writeFile(system + "/color/icc/colord/a-shared.icc", shared));
    QVERIFY(fixtures::writeFile(system + "/color/icc/beta.icc", fixtures::rgb(2.1, "Beta")));
    QVERIFY(fixtures::writeFile(system + "/color/icc/press.icc", fixtures::cmyk(2.1, "Press", 3)));
    QVERIFY(fixtures::writeFile(system + "/color/icc/.hidden.icc", fixtures::rgb(2.1, "Hidden")));
    QVERIFY(fixtures::writeFile(system + "/color/icc/notes.txt", fixtures::rgb(2.1, "Text")));
    QVERIFY(fixtures::writeFile(shipped + "/Shipped.ICC", fixtures::rgb(2.1, "Alpha")));
    QVERIFY(fixtures::writeFile(shipped + "/same.icc", shared));
    QVERIFY(fixtures::writeFile(shipped + "/inner/inner.icc", fixtures::rgb(2.1, "Inner"))); // not walked
    // The same system folder reached once more through a link in the local one.
    QVERIFY(QFile::link(system + "/color/icc", local + "/color/icc/system-link"));

    QCOMPARE(Qv_ColorProfile_Linux::profileSearchFolders(),
             (QStringList{home + "/icc", local + "/color/icc", system + "/color/icc"}));

    const QStringList all = listed(IF::getProfileList({}, {}, {shipped}));
    const QStringList expected{
        "Alpha @ " + shipped + "/Shipped.ICC",
        "Beta @ " + system + "/color/icc/beta.icc",
        "Local @ " + local + "/color/icc/Local.ICM",
        "Mine @ " + home + "/icc/mine.icc",
        "Press @ " + system + "/color/icc/press.icc",
        "Shared @ " + home + "/icc/sub/copy.icc",
    };
    QCOMPARE(all, expected);
    QCOMPARE(listed(IF::getOutputProfileList({IF::csCMYK})), QStringList{expected[4]});
    // Without the program's folder its profiles are not listed, the rest stays.
    QCOMPARE(IF::getProfileList({}, {}).size(), 5);

    // The entry of a single file follows the same rules.
    QPair<QString, QString> entry;
    QVERIFY(IF::getProfileListEntry(system + "/color/icc/press.icc", {IF::pcOutput}, {IF::csCMYK}, &entry));
    QCOMPARE(entry, qMakePair(QStringLiteral("Press"), system + "/color/icc/press.icc"));
    QVERIFY(!IF::getProfileListEntry(system + "/color/icc/press.icc", {IF::pcDisplay}, {}, &entry));
    QVERIFY(!IF::getProfileListEntry(system + "/color/icc/notes.txt", {}, {IF::csCMYK}, &entry));
    QVERIFY(!IF::getProfileListEntry(QString(), {}, {}, &entry));
}

// Whatever lies in a profile folder, a listing ends and lists only sound profiles (a listing
// that waits on the pipe hangs until the test's time-out).
void TestProfilePlatform::hostileProfileFolders()
{
    const ProfileHome home;
    QVERIFY(home.make());
    const QString& icc = home.icc;

    QVERIFY(fixtures::writeFile(icc + "/good.icc", fixtures::rgb(2.1, "Good")));
    // Links back to the folder and to the whole tree around it.
    QVERIFY(QFile::link(icc, icc + "/loop"));
    QVERIFY(QFile::link(home.dir.path(), icc + "/up"));
    // A pipe, and a link to it, named like profiles: opening one for reading would wait for
    // a writer for ever.
    QVERIFY(::mkfifo(QFile::encodeName(icc + "/pipe.icc").constData(), 0600) == 0);
    QVERIFY(QFile::link(icc + "/pipe.icc", icc + "/pipelink.icc"));
    // A profile header on a file far larger than any profile (sparse: no disk is used).
    QFile huge(icc + "/huge.icc");
    QVERIFY(huge.open(QIODevice::WriteOnly));
    QVERIFY(huge.write(fixtures::rgb(2.1, "Huge")) > 0);
    QVERIFY(huge.resize(qint64(65) * 1024 * 1024));
    huge.close();
    const QByteArray whole = fixtures::rgb(2.1, "Cut");
    QVERIFY(fixtures::writeFile(icc + "/cut.icc", whole.left(whole.size() / 2)));
    QVERIFY(fixtures::writeFile(icc + "/header-only.icc", whole.left(127)));
    // Eight folders down is listed, nine is beyond the walk.
    QString deep = icc;
    for (int level = 1; level <= 9; ++level) {
        deep += QStringLiteral("/d%1").arg(level);
        QVERIFY(QDir().mkpath(deep));
        if (level == 8)
            QVERIFY(fixtures::writeFile(deep + "/eight.icc", fixtures::rgb(2.1, "Eight")));
    }
    QVERIFY(fixtures::writeFile(deep + "/nine.icc", fixtures::rgb(2.1, "Nine")));

    const QStringList got = listed(IF::getProfileList({}, {}));
    QCOMPARE(got, (QStringList{"Eight @ " + icc + "/d1/d2/d3/d4/d5/d6/d7/d8/eight.icc", "Good @ " + icc + "/good.icc"}));
    QPair<QString, QString> entry;
    QVERIFY(!IF::getProfileListEntry(icc + "/pipe.icc", {}, {}, &entry));
    QVERIFY(!IF::getProfileListEntry(icc + "/pipelink.icc", {}, {}, &entry));
    QVERIFY(!IF::getProfileListEntry(icc + "/huge.icc", {}, {}, &entry));
}

// Writes a valid profile padded with zeros (sparse: no disk is used) to `bytes`.
bool writeLargeProfile(const QString& path, const char* description, qint64 bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(fixtures::rgb(2.1, description)) > 0 &&
           file.resize(bytes);
}

void TestProfilePlatform::linkedLargeProfiles_data()
{
    QTest::addColumn<bool>("symbolic");
    QTest::newRow("symbolic links") << true;
    QTest::newRow("hard links") << false;
}

// Many names of one large profile: it is read once, listed once (by its first name), and read
// again only when it changes.
void TestProfilePlatform::linkedLargeProfiles()
{
    QFETCH(bool, symbolic);
    const ProfileHome home;
    QVERIFY(home.make("links"));
    const QString& icc = home.icc;
    const qint64 largest = qint64(64) * 1024 * 1024;
    QVERIFY(writeLargeProfile(icc + "/big.icc", "Big", largest));
    for (int i = 0; i < 100; ++i) {
        const QString name = icc + QStringLiteral("/links/l%1.icc").arg(i, 3, 10, QLatin1Char('0'));
        QVERIFY(symbolic ? QFile::link(icc + "/big.icc", name)
                         : ::link(QFile::encodeName(icc + "/big.icc").constData(), QFile::encodeName(name).constData()) == 0);
    }

    const int before = Qv_ColorProfile::profileListReads();
    QCOMPARE(listed(IF::getProfileList({}, {})), QStringList{"Big @ " + icc + "/big.icc"});
    QCOMPARE(Qv_ColorProfile::profileListReads() - before, 1);
    // Listed again, nothing is read; a single file's entry comes from what is known too.
    QCOMPARE(listed(IF::getOutputProfileList({IF::csRGB})), QStringList());
    QCOMPARE(listed(IF::getProfileList({IF::pcDisplay}, {IF::csRGB})), QStringList{"Big @ " + icc + "/big.icc"});
    QPair<QString, QString> entry;
    QVERIFY(IF::getProfileListEntry(icc + "/links/l042.icc", {}, {}, &entry));
    QCOMPARE(entry, qMakePair(QStringLiteral("Big"), icc + "/links/l042.icc"));
    QCOMPARE(Qv_ColorProfile::profileListReads() - before, 1);

    // Changed in place: read once more, and listed as it is now.
    QVERIFY(writeLargeProfile(icc + "/big.icc", "Bigger", largest - 1));
    QCOMPARE(listed(IF::getProfileList({}, {})), QStringList{"Bigger @ " + icc + "/big.icc"});
    QCOMPARE(Qv_ColorProfile::profileListReads() - before, 2);
}

// Profiles that together pass what one listing reads: a listing stops short, the next one
// goes on from what the earlier ones read, and no file is read twice.
void TestProfilePlatform::walkReadsABoundedAmount()
{
    const ProfileHome home;
    QVERIFY(home.make());
    const QString& icc = home.icc;
    QStringList all;
    for (const char* name : {"P1", "P2", "P3", "P4", "P5"}) {
        const QString path = icc + QStringLiteral("/%1.icc").arg(QLatin1String(name));
        QVERIFY(writeLargeProfile(path, name, qint64(60) * 1024 * 1024));
        all << QLatin1String(name) + QStringLiteral(" @ ") + path;
    }
    const int before = Qv_ColorProfile::profileListReads();
    const QStringList first = listed(IF::getProfileList({}, {}));
    QVERIFY2(!first.isEmpty() && first.size() < all.size(), qPrintable(first.join(QLatin1Char('\n'))));
    QCOMPARE(first, all.mid(0, first.size()));
    QStringList got = first;
    for (int listing = 0; listing < all.size() && got != all; ++listing)
        got = listed(IF::getProfileList({}, {}));
    QCOMPARE(got, all);
    QCOMPARE(Qv_ColorProfile::profileListReads() - before, all.size());
}

// A folder as full as a walk looks at (20,000 entries, names ascending with the paths, as the
// files of a profile maker come): listed whole, ascending by name, and of two profiles of one
// name the later path first.
void TestProfilePlatform::manyProfilesInOrder()
{
    const ProfileHome home;
    QVERIFY(home.make());
    const QString& icc = home.icc;

    // One profile, its description's digits and its (unchecked) id changed for each file, so
    // that every file holds other bytes and two files share each name.
    const QByteArray marker("#####");
    const QByteArray model = fixtures::rgb(2.1, "Profile #####");
    const int at = model.indexOf(marker);
    QVERIFY(at > 0 && model.indexOf(marker, at + 1) < 0);
    const int count = 20000;
    QStringList expected;
    for (int pair = 0; pair < count / 2; ++pair) {
        const QByteArray digits = QByteArray::number(pair).rightJustified(5, '0');
        for (int i = 2 * pair + 1; i >= 2 * pair; --i) {
            QByteArray bytes = model;
            bytes.replace(at, marker.size(), digits);
            const quint32 id = quint32(i) + 1;
            for (int b = 0; b < 4; ++b)
                bytes[84 + b] = char((id >> (24 - 8 * b)) & 0xff);
            const QString path = icc + QStringLiteral("/p%1.icc").arg(i, 5, 10, QLatin1Char('0'));
            QVERIFY(fixtures::writeFile(path, bytes));
            expected << QStringLiteral("Profile ") + QLatin1String(digits) + QStringLiteral(" @ ") + path;
        }
    }
    // A walk that ran out of time goes on in the next listing from what the earlier ones read.
    QStringList got;
    for (int listing = 0; listing < 50 && got.size() < count; ++listing)
        got = listed(IF::getProfileList({}, {}));
    QCOMPARE(got.size(), count);
    QCOMPARE(got, expected);
    // Listed again from what was read, whole; on a machine too busy to walk all of them within
    // the walk's time, in the listings that follow, as above.
    QElapsedTimer clock;
    clock.start();
    QStringList again;
    int listings = 0;
    while (listings < 50 && again.size() < count) {
        again = listed(IF::getProfileList({}, {}));
        ++listings;
    }
    QCOMPARE(again, expected);
    qInfo("%d listings of %d known profiles took %lld ms", listings, count, clock.elapsed());
}

QTEST_MAIN(TestProfilePlatform)
#include "tst_profile_platform.moc"
