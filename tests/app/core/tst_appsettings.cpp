/*
 * Checks the Qv_Tarvik_Settings singleton: defaults in a fresh store, round trips of string and
 * typed settings, fallback to defaults for stored numbers that do not convert, reads from a worker
 * thread, the access gate the settings own, a failed sync, and destruction. All the slots share
 * one instance and run in declaration order, so state carries from one to the next. The last test
 * destroys the instance and then finds the picker radius of 299 that the worker test's final round
 * left behind. Member-function pointer types are registered so that data rows can carry a getter
 * and setter pair.
 */
#include "app/core/Qv_Tarvik_AccessLimiter.h"
#include "app/core/Qv_Tarvik_Settings.h"

#include <QCoreApplication>
#include <QSettings>
#include <QThread>
#include <QtTest>

#include "../FreshHome.h"
#include "ObserverReader.h"
#include "tests/support/FileSizeLimit.h"

#include <atomic>

using StringGetter = QString (Qv_Tarvik_Settings::*)() const;
using StringSetter = void (Qv_Tarvik_Settings::*)(const QString&);
// Needed so that addColumn and QFETCH can hold these pointer types.
Q_DECLARE_METATYPE(StringGetter)
Q_DECLARE_METATYPE(StringSetter)

static FreshHome freshHome;

class TestAppSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void freshStoreGivesDefaults();
    void stringSettingsRoundTrip_data();
    void stringSettingsRoundTrip();
    void typedSettingsRoundTrip();
    void numbersThatDoNotConvertGiveDefaults_data();
    void numbersThatDoNotConvertGiveDefaults();
    void workerReadsNeverSeeTheMainThreadsPosition();
    void gateLivesWithTheSettings();
    void failedSyncKeepsTheOldFile();
    void destroyWritesTheStoreAndDoesNotRecreate();
};

void TestAppSettings::initTestCase()
{
    // Set before the first instance() call, so that the store opens under these names. Every
    // instance() call must return the same pointer.
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvel"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarvik"));
    QVERIFY(Qv_Tarvik_Settings::instance());
    QVERIFY(Qv_Tarvik_Settings::hasInstance());
    QCOMPARE(Qv_Tarvik_Settings::instance(), Qv_Tarvik_Settings::instance());
}

void TestAppSettings::freshStoreGivesDefaults()
{
    // Runs before any setter, so each getter reads a key that has never been written.
    Qv_Tarvik_Settings* s = Qv_Tarvik_Settings::instance();
    // The installed profiles are listed from the start: none lies in a maker's folder here.
    QVERIFY(!s->useQvProfilesOnly());
    QVERIFY(s->viewHotfolders());
    QVERIFY(s->viewProfiles());
    QVERIFY(!s->showGamutWarning());
    // The default colour, which the fallback test also expects.
    QCOMPARE(s->gamutWarningColor(), 0xFFFF0000u);
    QCOMPARE(s->defaultObserver(), 0);
    QCOMPARE(s->pickerRadius(), 0);
    for (const QString& text : {s->appPathQvPellam(), s->lastExportParent(), s->lastHotFolderParent(),
                                s->lastImageParent(), s->defaultDCPProfilePath(), s->defaultImgRGBProfilePath(),
                                s->defaultImgCMYKProfilePath(), s->defaultImgMultiChProfilePath(),
                                s->defaultLabProfilePath(), s->defaultRGBProfilePath(), s->defaultCMYKProfilePath(),
                                s->spectralProfilePath(), s->spotListName(), s->language()})
        QVERIFY(text.isEmpty());
}

void TestAppSettings::stringSettingsRoundTrip_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<StringGetter>("getter");
    QTest::addColumn<StringSetter>("setter");
    // The key is used both as the row name and as the text of the key column.
    auto row = [](const char* key, StringGetter g, StringSetter s) {
        QTest::newRow(key) << QString::fromLatin1(key) << g << s;
    };
    using S = Qv_Tarvik_Settings;
    row("appPathQvPellam", &S::appPathQvPellam, &S::setAppPathQvPellam);
    row("lastExportParent", &S::lastExportParent, &S::setLastExportParent);
    row("lastHotFolderParent", &S::lastHotFolderParent, &S::setLastHotFolderParent);
    row("lastImageParent", &S::lastImageParent, &S::setLastImageParent);
    row("defaultDCPProfilePath", &S::defaultDCPProfilePath, &S::setDefaultDCPProfilePath);
    row("defaultImgRGBProfilePath", &S::defaultImgRGBProfilePath, &S::setDefaultImgRGBProfilePath);
    row("defaultImgCMYKProfilePath", &S::defaultImgCMYKProfilePath, &S::setDefaultImgCMYKProfilePath);
    row("defaultImgMultiChProfilePath", &S::defaultImgMultiChProfilePath, &S::setDefaultImgMultiChProfilePath);
    row("defaultLabProfilePath", &S::defaultLabProfilePath, &S::setDefaultLabProfilePath);
    row("defaultRGBProfilePath", &S::defaultRGBProfilePath, &S::setDefaultRGBProfilePath);
    row("defaultCMYKProfilePath", &S::defaultCMYKProfilePath, &S::setDefaultCMYKProfilePath);
    row("spectralProfilePath", &S::spectralProfilePath, &S::setSpectralProfilePath);
    row("spotListName", &S::spotListName, &S::setSpotListName);
}

void TestAppSettings::stringSettingsRoundTrip()
{
    QFETCH(QString, key);
    QFETCH(StringGetter, getter);
    QFETCH(StringSetter, setter);
    Qv_Tarvik_Settings* s = Qv_Tarvik_Settings::instance();
    // For example, the spotListName row uses "/tmp/ä ö/spotListName 1,5.icc". The non-ASCII
    // letters, the spaces and the comma must come back unchanged.
    const QString value = QStringLiteral("/tmp/ä ö/") + key + QStringLiteral(" 1,5.icc");
    (s->*setter)(value);
    QCOMPARE((s->*getter)(), value);
    // Each setting lives under its own key at the top level of the store.
    QCOMPARE(s->value(key).toString(), value);
    (s->*setter)(QString());
    QVERIFY((s->*getter)().isEmpty());
}

void TestAppSettings::typedSettingsRoundTrip()
{
    Qv_Tarvik_Settings* s = Qv_Tarvik_Settings::instance();
    // These values remain set for the later tests, apart from the observer and radius, which the
    // worker test sets again.
    s->setLanguage(QStringLiteral("de"));
    QCOMPARE(s->language(), QStringLiteral("de"));
    s->setDefaultObserver(1);
    QCOMPARE(s->defaultObserver(), 1);
    s->setPickerRadius(16);
    QCOMPARE(s->pickerRadius(), 16);
    s->setUseQvProfilesOnly(true);
    QVERIFY(s->useQvProfilesOnly());
    s->setShowGamutWarning(true);
    QVERIFY(s->showGamutWarning());
    s->setViewHotfolders(false);
    QVERIFY(!s->viewHotfolders());
    s->setViewProfiles(false);
    QVERIFY(!s->viewProfiles());
    // Colours with the top bit set must survive as unsigned values.
    s->setGamutWarningColor(0x8000FF00u);
    QCOMPARE(s->gamutWarningColor(), 0x8000FF00u);
    s->setGamutWarningColor(0u);
    QCOMPARE(s->gamutWarningColor(), 0u);
}

void TestAppSettings::numbersThatDoNotConvertGiveDefaults_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::newRow("pickerRadius abc") << "pickerRadius" << "abc";
    QTest::newRow("defaultObserver empty") << "defaultObserver" << "";
    QTest::newRow("defaultObserver 1.5") << "defaultObserver" << "1.5";
    QTest::newRow("gamutWarningColor abc") << "gamutWarningColor" << "abc";
    // "-1" converts to a number but not to an unsigned colour, so the default is expected.
    QTest::newRow("gamutWarningColor negative") << "gamutWarningColor" << "-1";
}

void TestAppSettings::numbersThatDoNotConvertGiveDefaults()
{
    QFETCH(QString, key);
    QFETCH(QString, stored);
    Qv_Tarvik_Settings* s = Qv_Tarvik_Settings::instance();
    // Written as raw text, bypassing the typed setters, so the getters must handle values they
    // would never store themselves.
    s->setValue(key, stored);
    if (key == QLatin1String("pickerRadius"))
        QCOMPARE(s->pickerRadius(), Qv_Tarvik_Settings::cDefaultPickerRadius);
    else if (key == QLatin1String("defaultObserver"))
        QCOMPARE(s->defaultObserver(), Qv_Tarvik_Settings::cDefaultObserver);
    else
        QCOMPARE(s->gamutWarningColor(), 0xFFFF0000u);
    // Removed so that the next row and later tests find nothing under this key.
    s->remove(key);
}

// A worker reading the observer while the main thread writes other settings: the store object
// is not safe for concurrent use, so the accessors must take turns.
void TestAppSettings::workerReadsNeverSeeTheMainThreadsPosition()
{
    Qv_Tarvik_Settings* s = Qv_Tarvik_Settings::instance();
    s->setDefaultObserver(1);
    // The reader starts before the loop and expects 1 on every read while the main thread writes
    // the radius.
    ObserverReader reader(s, 1);
    for (int round = 0; round < 300; ++round) {
        // Each write must be read back in the same round. The last round leaves 299, which the
        // final test reads from the store.
        s->setPickerRadius(round);
        QCOMPARE(s->pickerRadius(), round);
    }
    // False only when the reader's thread did not end within the work deadline.
    QVERIFY(reader.stop());
    QVERIFY(reader.reads() > 0);
    QCOMPARE(reader.wrong(), 0);
}

void TestAppSettings::gateLivesWithTheSettings()
{
    Qv_Tarvik_AccessLimiter* gate = Qv_Tarvik_Settings::instance()->dcrawAccessLimiter();
    QVERIFY(gate);
    // The same gate is returned on each call. The second request fails, so it admits one holder at
    // a time.
    QCOMPARE(Qv_Tarvik_Settings::instance()->dcrawAccessLimiter(), gate);
    QVERIFY(gate->requestAccess());
    QVERIFY(!gate->requestAccess());
    // Released so that the shared gate is free for anything after this test.
    gate->releaseAccess();
}

void TestAppSettings::failedSyncKeepsTheOldFile()
{
    Qv_Tarvik_Settings* s = Qv_Tarvik_Settings::instance();
    s->setLastExportParent(QStringLiteral("/exports"));
    QVERIFY(s->sync());
    // A default-constructed QSettings uses the same organization and application names, so it
    // names the same file.
    const QString path = QSettings().fileName();
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    const QByteArray before = file.readAll();
    file.close();

    // A few KB more than the file holds, within one file buffer: only the last flush fails.
    s->setLastExportParent(QString(6000, QLatin1Char('x')));
    {
        // The limit is 100 bytes above the old file size. For example, an 800-byte file gets a
        // 900-byte limit, while the new contents need over 6800 bytes.
        FileSizeLimit space(rlim_t(before.size() + 100));
        if (!space.active())
            QSKIP("the file size limit cannot be set here");
        // The sync must report the failure instead of claiming success.
        QVERIFY(!s->sync());
    }
    // The limit has been lifted at the end of the scope above, so the file can be read again and
    // must still hold its old bytes.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    file.close();
    // The changes were kept and go out with the next sync.
    QVERIFY(s->sync());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains(QByteArray(6000, 'x')));
    QCOMPARE(s->lastExportParent().size(), 6000);
}

void TestAppSettings::destroyWritesTheStoreAndDoesNotRecreate()
{
    Qv_Tarvik_Settings::instance()->setLastImageParent(QStringLiteral("/pictures/2026"));
    // The destruction writes the store, which the QSettings check below relies on.
    Qv_Tarvik_Settings::destroyInstance();
    QVERIFY(!Qv_Tarvik_Settings::hasInstance());
    // Declares the warning as expected; the test fails if it is not printed.
    QTest::ignoreMessage(QtWarningMsg, "settings used after they were destroyed");
    // After destruction, instance() gives null instead of making a new singleton.
    QCOMPARE(Qv_Tarvik_Settings::instance(), static_cast<Qv_Tarvik_Settings*>(nullptr));
    QVERIFY(!Qv_Tarvik_Settings::hasInstance());
    // A second destroy with no instance present must do nothing.
    Qv_Tarvik_Settings::destroyInstance();

    // The platform store of the application holds what was set.
    QSettings store;
    QCOMPARE(store.value(QStringLiteral("lastImageParent")).toString(), QStringLiteral("/pictures/2026"));
    // 299 was set by the last round of the worker test, which shows that earlier values were
    // written too.
    QCOMPARE(store.value(QStringLiteral("pickerRadius")).toInt(), 299);
}

QTEST_GUILESS_MAIN(TestAppSettings)
#include "tst_appsettings.moc"
