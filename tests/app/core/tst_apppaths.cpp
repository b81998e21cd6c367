/*
 * Checks the application's path helpers and its translation loading against folders the test
 * controls. initTestCase sets the organization and application names, which the platform's data
 * location is built from, and points TARVIK_RESOURCES at a temporary folder that serves as the
 * resources root for the whole run. Tests that point the variable elsewhere put it back to that
 * folder afterwards, by hand or through a scope guard, so each later test starts from the same
 * root. The Qv_Tarvik_Settings singleton is shared: the language tests write to it before calling
 * Qv_Tarvik_Translators::setup, and cleanupTestCase destroys it.
 */
#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "app/core/Qv_Tarvik_Settings.h"
#include "app/core/Qv_Tarvik_Translators.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "../FreshHome.h"

using P = Qv_Tarvik_ApplicationPaths;

// A static object, so it is constructed before main runs and before initTestCase computes any
// path.
static FreshHome freshHome;

class TestAppPaths : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void dataFolders_data();
    void dataFolders();
    void fileNamesInFolders_data();
    void fileNamesInFolders();
    void resourcesFolder();
    void shippedProfilesInEveryLayout_data();
    void shippedProfilesInEveryLayout();
    void storedPathsOfTheEarlierLayout_data();
    void storedPathsOfTheEarlierLayout();
    void sharedFoldersStayWithTheUser();
    void languageOfLocale_data();
    void languageOfLocale();
    void translatorsLoadForTheLanguage_data();
    void translatorsLoadForTheLanguage();
    void emptyLanguageIsFilledOnce();
    void programTextsAreTranslated();
    void cleanupTestCase();

private:
    // Deleted with the test object, which outlives cleanupTestCase, so the override stays valid
    // for every test.
    QTemporaryDir resources;
    // The first platform data location, captured once after the names are set; dataFolders
    // compares the program's own data folder against it.
    QString dataDir;
};

// The smallest file QTranslator accepts: the magic number and no blocks.
static bool writeEmptyQm(const QString& path)
{
    // Only these bytes are written, with nothing after them, so the file loads but holds no
    // translations; the loading tests need nothing more.
    static const unsigned char magic[16] = {0x3c, 0xb8, 0x64, 0x18, 0xca, 0xef, 0x9c, 0x95,
                                            0xcd, 0x21, 0x1c, 0xbf, 0x60, 0xa1, 0xbd, 0xdd};
    // False when the file cannot be opened or fewer bytes than the table holds were written;
    // callers wrap it in QVERIFY.
    QFile f(path);
    return f.open(QIODevice::WriteOnly)
        && f.write(reinterpret_cast<const char*>(magic), sizeof magic) == qint64(sizeof magic);
}

void TestAppPaths::initTestCase()
{
    // Must precede the standardLocations call below, which builds AppDataLocation from these two
    // names.
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvel"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarvik"));
    QVERIFY(resources.isValid());
    qputenv("TARVIK_RESOURCES", resources.path().toUtf8());
    // value(0) gives an empty string if the platform lists no location, which the next check
    // rejects.
    dataDir = QStandardPaths::standardLocations(QStandardPaths::AppDataLocation).value(0);
    QVERIFY(!dataDir.isEmpty());
    QVERIFY(dataDir.endsWith(QLatin1String("/Quorvel/Tarvik")));
}

void TestAppPaths::dataFolders_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    // Each path is computed while the data function runs, which is after initTestCase, so it
    // already reflects the names set there.
    QTest::newRow("curves") << P::curvesDirPath() << "curves";
    QTest::newRow("images") << P::imagesDirPath() << "images";
    QTest::newRow("CGATS") << P::CGATS_DirPath() << "CGATS files";
    QTest::newRow("collections") << P::collectionDirPath() << "collections";
    QTest::newRow("spot lists") << P::spotListDirPath() << "spotLists";
    QTest::newRow("raw conversion cache") << P::rawConvCacheDirPath() << "rawConvCache";
}

void TestAppPaths::dataFolders()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    // The data folder is expected in clean form, with no trailing slash and no doubled separators.
    QCOMPARE(P::dataDirPath(), QDir::cleanPath(dataDir));
    QCOMPARE(path, P::dataDirPath() + QLatin1Char('/') + name);
    QVERIFY(!QFileInfo::exists(path)); // nothing here creates folders
}

void TestAppPaths::fileNamesInFolders_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("spot list") << P::spotListFilePath("Mine.CIE") << P::spotListDirPath() + "/Mine.CIE";
    // An empty file name gives an empty path, not the folder followed by "/".
    QTest::newRow("empty spot list name") << P::spotListFilePath("") << QString();
    QTest::newRow("curve") << P::curvesFilePath("a.curv") << P::curvesDirPath() + "/a.curv";
    QTest::newRow("empty curve name") << P::curvesFilePath(QString()) << QString();
    QTest::newRow("image") << P::imagesFilePath("c.tif") << P::imagesDirPath() + "/c.tif";
    QTest::newRow("CGATS") << P::CGATS_FilePath("c.txt") << P::CGATS_DirPath() + "/c.txt";
    QTest::newRow("collection") << P::collectionFilePath("Shoot.xml") << P::collectionDirPath() + "/Shoot.xml";
    QTest::newRow("empty collection name") << P::collectionFilePath("") << QString();
}

void TestAppPaths::fileNamesInFolders()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(path, expected);
}

void TestAppPaths::resourcesFolder()
{
    // The override is cleaned the same way before comparing, so a temporary path with redundant
    // parts still matches.
    const QString root = QDir::cleanPath(resources.path());
    QCOMPARE(P::resourcesDirPath(), root);
    QCOMPARE(P::resourceSpotListPath(), root + "/Spots.CIE");
    QCOMPARE(P::resourceSpotListName(), QStringLiteral("Spots.CIE"));
    QCOMPARE(P::defaultRawProfilePath(), root + "/CameraRawProfile.icc");
    QCOMPARE(P::resourceSpectralProfileName(), QStringLiteral("Vrx.icc"));

    // Without the override the program looks beside its own folder.
    qunsetenv("TARVIK_RESOURCES");
    // With no override, either of the two layouts relative to the executable's folder is accepted.
    const QString programDir = QCoreApplication::applicationDirPath();
    const QString fallback = P::resourcesDirPath();
    QVERIFY(fallback == QDir::cleanPath(programDir + "/../share/tarvik")
            || fallback == QDir::cleanPath(programDir + "/../resources"));
    // Restored at once, so that later tests see the temporary root again.
    qputenv("TARVIK_RESOURCES", resources.path().toUtf8());
}

void TestAppPaths::sharedFoldersStayWithTheUser()
{
    const QString home = QDir::cleanPath(QDir::homePath());
    QCOMPARE(P::homeDirPath(), home);
    // Never the machine-wide folder beside the home folders.
    QVERIFY(P::sharedDirPath().startsWith(home + "/"));
    QCOMPARE(P::vendorSharedDirPath(), P::sharedDirPath() + "/Quorvel");
    QCOMPARE(P::illuminantsDirPath(), P::vendorSharedDirPath() + "/illuminants");
    QCOMPARE(P::observersDirPath(), P::vendorSharedDirPath() + "/observers");
    // The log file sits directly in the shared folder, not in the vendor folder.
    QCOMPARE(P::logFilePath(), P::sharedDirPath() + "/Quorvel_Tarvik.log");
    QVERIFY(!P::tempDirPath().isEmpty());
    QVERIFY(!P::picturesDirPath().isEmpty());
    QVERIFY(!P::desktopDirPath().isEmpty());
    QCOMPARE(P::bundleIdentifier(), QStringLiteral("com.quorvel.Tarvik"));
}

void TestAppPaths::languageOfLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("lang");
    // Only the language part of a locale name is kept; "C", "POSIX" and an empty name all count as
    // English.
    QTest::newRow("de_DE") << "de_DE" << "de";
    QTest::newRow("fr_CH") << "fr_CH" << "fr";
    QTest::newRow("en_US") << "en_US" << "en";
    QTest::newRow("C") << "C" << "en";
    QTest::newRow("POSIX") << "POSIX" << "en";
    QTest::newRow("empty") << "" << "en";
}

void TestAppPaths::languageOfLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, lang);
    QCOMPARE(Qv_Tarvik_Translators::languageOfLocale(locale), lang);
}

void TestAppPaths::translatorsLoadForTheLanguage_data()
{
    QTest::addColumn<QString>("language");
    // Files in "present" go into the resources folder and files in "qtPresent" into the folder
    // given to setup as Qt's own.
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("qtPresent");
    // The expected order puts Qt catalogues first, sorted, with any from Qt's folder marked "qt:".
    // The program's file comes last, named without its .qm suffix.
    QTest::addColumn<QStringList>("expected");
    const QStringList all{"qtbase_fr.qm", "qt_fr.qm", "qtbase_de.qm", "Tarvik_fr.qm", "Tarvik_en.qm"};
    const QStringList qtOwn{"qtbase_fr.qm", "qtbase_de.qm", "qtmultimedia_de.qm"};
    QTest::newRow("fr: Qt files of fr, then the program's")
        << "fr" << all << qtOwn << QStringList{"qt_fr.qm", "qtbase_fr.qm", "Tarvik_fr"};
    QTest::newRow("en: no Qt files, the program's English file")
        << "en" << all << qtOwn << QStringList{"Tarvik_en"};
    // With no Tarvik_de.qm the program's file falls back to Tarvik_en. In this row qtbase_de.qm
    // comes from the resources folder and nothing is expected from Qt's folder.
    QTest::newRow("de without its own file falls back to English")
        << "de" << all << qtOwn << QStringList{"qtbase_de.qm", "Tarvik_en"};
    // Here the resources folder has no Qt catalogue, so qtbase_de.qm is expected from Qt's folder,
    // while qtmultimedia_de.qm there is not.
    QTest::newRow("de: Qt's own catalogue from Qt's folder")
        << "de" << QStringList{"Tarvik_de.qm"} << qtOwn << QStringList{"qt:qtbase_de.qm", "Tarvik_de"};
    QTest::newRow("fr: a Qt file of the program and Qt's own catalogue")
        << "fr" << QStringList{"qt_fr.qm", "Tarvik_fr.qm"} << qtOwn
        << QStringList{"qt:qtbase_fr.qm", "qt_fr.qm", "Tarvik_fr"};
    // No Qt catalogue exists for "it" in either folder, so only the English program file loads.
    QTest::newRow("it: no catalogue of Qt's for it")
        << "it" << QStringList{"Tarvik_en.qm"} << qtOwn << QStringList{"Tarvik_en"};
    // With both folders empty, nothing loads and the returned list is empty.
    QTest::newRow("nothing there") << "fr" << QStringList() << QStringList() << QStringList();
}

void TestAppPaths::translatorsLoadForTheLanguage()
{
    QFETCH(QString, language);
    QFETCH(QStringList, present);
    QFETCH(QStringList, qtPresent);
    QFETCH(QStringList, expected);
    QTemporaryDir folder;
    QTemporaryDir qtFolder;
    QVERIFY(folder.isValid());
    QVERIFY(qtFolder.isValid());
    for (const QString& name : present)
        QVERIFY(writeEmptyQm(folder.filePath(name)));
    for (const QString& name : qtPresent)
        QVERIFY(writeEmptyQm(qtFolder.filePath(name)));
    // A folder matching the pattern must not be taken for a file.
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("qtfolder_%1.qm").arg(language)));
    qputenv("TARVIK_RESOURCES", folder.path().toUtf8());
    // Set before setup, which takes the language from the settings.
    Qv_Tarvik_Settings::instance()->setLanguage(language);

    // Returns the path of every file it loaded. The second argument is the folder that stands in
    // for Qt's translations here.
    QStringList loaded = Qv_Tarvik_Translators::setup(QCoreApplication::instance(), qtFolder.path());
    // Restored before any check below can return early.
    qputenv("TARVIK_RESOURCES", resources.path().toUtf8());
    // setup also sets the default locale. For example, a name such as "fr_FR" cut to two letters
    // gives "fr".
    QCOMPARE(QLocale().name().left(2), language);
    const QString prefix = QDir::cleanPath(folder.path()) + QLatin1Char('/');
    const QString qtPrefix = QDir::cleanPath(qtFolder.path()) + QLatin1Char('/');
    // Maps absolute paths to the row form: files from Qt's folder become "qt:name", and files from
    // the resources folder lose their folder prefix.
    for (QString& path : loaded) {
        if (path.startsWith(qtPrefix)) {
            path = QStringLiteral("qt:") + path.mid(qtPrefix.size());
            continue;
        }
        QVERIFY2(path.startsWith(prefix), qPrintable(path));
        path = path.mid(prefix.size());
    }
    // The Qt files come in folder order, which is not sorted: compare them as a set.
    if (loaded.size() > 1) {
        // Everything but the last entry counts as a Qt file. For example, {"qtbase_fr.qm",
        // "qt_fr.qm", "Tarvik_fr"} sorts to {"qt_fr.qm", "qtbase_fr.qm"}, since '_' sorts before
        // 'b', and "Tarvik_fr" is appended, matching the first row. Likewise ':' sorts before '_',
        // so "qt:qtbase_fr.qm" comes first.
        QStringList qtFiles = loaded.mid(0, loaded.size() - 1);
        qtFiles.sort();
        loaded = qtFiles + loaded.mid(loaded.size() - 1);
    }
    QCOMPARE(loaded, expected);
}

void TestAppPaths::shippedProfilesInEveryLayout_data()
{
    QTest::addColumn<QString>("resourcesFolder");
    // Both folders come from build definitions, so the test checks the real shipped files, not
    // temporary ones.
    QTest::newRow("source tree") << QStringLiteral(TARVIK_SOURCE_RESOURCES);
    QTest::newRow("build") << QStringLiteral(TARVIK_BUILD_RESOURCES);
}

void TestAppPaths::shippedProfilesInEveryLayout()
{
    // The source tree and the build (whose layout the install copies) hold the default
    // profiles where the program looks for them, so a run from either offers them.
    QFETCH(QString, resourcesFolder);
    // encodeName gives the byte form of the file name, as the variable is read back as a path.
    qputenv("TARVIK_RESOURCES", QFile::encodeName(resourcesFolder));
    const auto restore = qScopeGuard([this] { qputenv("TARVIK_RESOURCES", resources.path().toUtf8()); });
    for (const auto space : {Qv_ColorProfileIF::csRGB, Qv_ColorProfileIF::csCMYK, Qv_ColorProfileIF::csLab}) {
        const QString path = P::defaultProfilePath(space, true);
        // Each default profile must lie in the profiles subfolder of the root the variable names.
        QVERIFY2(path.startsWith(QDir::cleanPath(resourcesFolder) + QStringLiteral("/profiles/")), qPrintable(path));
        std::unique_ptr<Qv_ColorProfileIF> profile(Qv_ColorProfileIF::createProfile(path));
        // The file must open as a profile whose data colour space matches the one it was asked
        // for.
        QVERIFY2(profile && profile->dataColorSpace() == space, qPrintable(path));
    }
    QVERIFY(QFileInfo(P::spectralProfilesDirPath()).isDir());
}

void TestAppPaths::storedPathsOfTheEarlierLayout_data()
{
    // Paths relative to the resources folder ("@" stands for it); "" for the path kept as it is.
    QTest::addColumn<QString>("stored");
    // An empty "now" means the stored path is expected back unchanged.
    QTest::addColumn<QString>("now");
    QTest::addColumn<bool>("exists");  // a file lies at the stored path
    QTest::newRow("RGB") << "@/AdobeRGB1998.icc" << "@/profiles/AdobeRGB1998.icc" << false;
    QTest::newRow("CMYK") << "@/ISOcoated_v2_qvr.ICC" << "@/profiles/ISOcoated_v2_qvr.ICC" << false;
    // A renamed file is followed as well: the underscored name maps to the spaced name under
    // profiles/.
    QTest::newRow("Lab, under its former name") << "@/Generic_Lab_Profile.icc" << "@/profiles/Generic Lab Profile.icc"
                                                << false;
    QTest::newRow("a file that is there") << "@/AdobeRGB1998.icc" << "" << true;
    QTest::newRow("another profile") << "@/mine.icc" << "" << false;
    QTest::newRow("another folder") << "/elsewhere/AdobeRGB1998.icc" << "" << false;
    QTest::newRow("none") << "" << "" << false;
}

void TestAppPaths::storedPathsOfTheEarlierLayout()
{
    // Settings and collections stored while the shipped profiles lay at the top of the
    // resources folder still lead to them.
    QFETCH(QString, stored);
    QFETCH(QString, now);
    QFETCH(bool, exists);
    QTemporaryDir folder;
    qputenv("TARVIK_RESOURCES", QFile::encodeName(folder.path()));
    const auto restore = qScopeGuard([this] { qputenv("TARVIK_RESOURCES", resources.path().toUtf8()); });
    const QString root = QDir::cleanPath(folder.path());
    stored.replace(QLatin1Char('@'), root);
    // For example, with root "/t" the RGB row turns "@/AdobeRGB1998.icc" into
    // "/t/AdobeRGB1998.icc" and expects "/t/profiles/AdobeRGB1998.icc". In the "none" row both
    // stay empty.
    now = now.isEmpty() ? stored : now.replace(QLatin1Char('@'), root);
    if (exists) {
        // An empty file at the stored path is enough; when a file lies there, the stored path is
        // kept rather than redirected.
        QFile file(stored);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Checks the mapping directly, then through the settings, whose getter must apply the same
    // mapping to what was set.
    QCOMPARE(P::shippedProfileNowAt(stored), now);
    Qv_Tarvik_Settings::instance()->setDefaultRGBProfilePath(stored);
    QCOMPARE(Qv_Tarvik_Settings::instance()->defaultRGBProfilePath(), now);
    // Cleared so that the path, which points into a temporary folder, does not linger for later
    // tests.
    Qv_Tarvik_Settings::instance()->setDefaultRGBProfilePath(QString());
}

void TestAppPaths::emptyLanguageIsFilledOnce()
{
    // The tests run under the C locale, which means English.
    Qv_Tarvik_Settings::instance()->setLanguage(QString());
    // Called without a Qt folder. The empty language is replaced by the C locale's language and
    // saved to the settings.
    Qv_Tarvik_Translators::setup(QCoreApplication::instance());
    QCOMPARE(Qv_Tarvik_Settings::instance()->language(), QStringLiteral("en"));
    QCOMPARE(QLocale().language(), QLocale::English);
}

// The German translation that the build compiles is found and used for the menu texts.
void TestAppPaths::programTextsAreTranslated()
{
    // The build's resources hold the compiled program translations.
    qputenv("TARVIK_RESOURCES", TARVIK_BUILD_RESOURCES);
    Qv_Tarvik_Settings::instance()->setLanguage(QStringLiteral("de"));
    const QStringList loaded = Qv_Tarvik_Translators::setup(QCoreApplication::instance());
    qputenv("TARVIK_RESOURCES", resources.path().toUtf8());
    QVERIFY(!loaded.isEmpty());
    // The program's file is last in the list and is named without its suffix.
    QCOMPARE(loaded.last(), QDir::cleanPath(TARVIK_BUILD_RESOURCES) + QStringLiteral("/Tarvik_de"));
    QCOMPARE(QCoreApplication::translate("Qv_Tarvik_Application", "&New", "Menu entry"), QStringLiteral("&Neu"));
    QCOMPARE(QCoreApplication::translate("Qv_Tarvik_Application", "Collection %1", "Window title").arg(2),
             QStringLiteral("Sammlung 2"));
    // The English file is also built, even though this test loads only German.
    QVERIFY(QFileInfo::exists(QStringLiteral(TARVIK_BUILD_RESOURCES "/Tarvik_en.qm")));
    // Qt's own texts (message box buttons) follow the language too, from Qt's catalogue.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Ja"));
}

void TestAppPaths::cleanupTestCase()
{
    // Destroys the singleton while the application object and the temporary resources folder still
    // exist.
    Qv_Tarvik_Settings::destroyInstance();
}

QTEST_GUILESS_MAIN(TestAppPaths)
#include "tst_apppaths.moc"
