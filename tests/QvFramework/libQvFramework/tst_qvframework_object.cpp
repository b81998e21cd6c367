/*
 * Tests QvFramework and XMLController against per-case resources folders. Resources points
 * TARVIK_RESOURCES at a fresh temporary folder, and each case writes a style.xml whose prefdomain
 * comes from freshDomain, so QSettings stores never carry values from one case into another. The
 * cases then construct the framework and check the identity, language, translators, style and
 * custom lookups and preference stores it sets up. MessageCatcher and QTest::ignoreMessage check
 * the "failed to" debug messages the lookups print. The last case reads the build's real resources
 * folder instead.
 */
#include "QvFramework/libQvFramework/QvFramework.h"
#include "QvFramework/libQvFramework/QvFrameworkPaths.h"
#include "QvFramework/libQvFramework/XMLController.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// A resources folder of its own for one case, named by TARVIK_RESOURCES while it lives.
class Resources
{
public:
    // Members are built before the constructor body, so the variable is set only once dir exists.
    // The destructor unsets it before dir is removed, so no later case sees a folder that is gone.
    Resources() { qputenv("TARVIK_RESOURCES", dir.path().toUtf8()); }
    ~Resources() { qunsetenv("TARVIK_RESOURCES"); }

    // Joins with a plain slash, so names with subfolders such as "sub/extra.xml" land below the
    // folder.
    QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }

    // Missing parent folders are made first. A failing QVERIFY records the failure and leaves only
    // this helper, so the calling case goes on and fails at its own checks.
    void write(const QString& name, const QByteArray& content) const
    {
        QDir().mkpath(QFileInfo(path(name)).absolutePath());
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // Copies the prebuilt probe_<probe>.qm from PROBE_QM_DIR under the given name. QFile::copy
    // will not overwrite an existing file, so each name can be filled only once per case.
    void copyProbe(const QString& probe, const QString& name) const
    {
        QDir().mkpath(QFileInfo(path(name)).absolutePath());
        QVERIFY(QFile::copy(QStringLiteral(PROBE_QM_DIR "/probe_") + probe + QStringLiteral(".qm"), path(name)));
    }

    // QTemporaryDir removes the folder with its contents when Resources is destroyed.
    QTemporaryDir dir;
};

// A prefdomain no other case uses, so that every case starts with empty stores.
QByteArray freshDomain()
{
    // The process id keeps names apart across runs, and the counter keeps them apart within one:
    // pid 4321 gives "case4321x1", then "case4321x2".
    static int counter = 0;
    return "case" + QByteArray::number(QCoreApplication::applicationPid()) + "x" + QByteArray::number(++counter);
}

// Collects the debug output while it lives.
class MessageCatcher
{
public:
    // Keeps the handler it replaces so the destructor can restore it. Messages go to one static
    // list shared by every catcher, which each case clears before installing one.
    MessageCatcher() { previous = qInstallMessageHandler(&MessageCatcher::handle); }
    ~MessageCatcher() { qInstallMessageHandler(previous); }
    static QStringList& messages()
    {
        static QStringList all;
        return all;
    }

private:
    // Keeps messages of every type and passes none on to the previous handler, so caught output is
    // not printed.
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message) { messages() << message; }
    QtMessageHandler previous;
};

// Keeps entries containing "failed to" anywhere, case-sensitively, which matches the open and
// parse failures the lookups print.
QStringList failures()
{
    return MessageCatcher::messages().filter(QStringLiteral("failed to"));
}

// The root's direct children are the given entries. The prolog, doctype and root attribute appear
// in every style the cases write.
QByteArray style(const QByteArray& entries)
{
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE whatever>\n<style kind=\"ignored\">" + entries + "</style>\n";
}

} // namespace

// Each slot is a QtTest case. A slot with a _data partner runs once per row that the partner adds.
class TestQvFrameworkObject : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void lookup_data();
    void lookup();
    void identityFromStyle();
    void missingOrBrokenStyle_data();
    void missingOrBrokenStyle();
    void styleBesideExecutable();
    void languageChoice_data();
    void languageChoice();
    void translators_data();
    void translators();
    void customElementByPath();
    void preferenceStores();
    void styleReaderOfTheRequest();
    void shippedResources_data();
    void shippedResources();
};

// QtTest calls this after every case and row. The framework and languageChoice both change the
// default locale, so resetting it to C keeps later cases from inheriting it.
void TestQvFrameworkObject::cleanup()
{
    QLocale::setDefault(QLocale::c());
}

// Rows give the style entries, the language and English dictionaries, a key and what
// QvFindStyleElement should return. They pin down that only the first non-empty direct child with
// exactly that key counts, and that its text is kept as is with nested text joined. They also show
// that the style wins over the language file, which wins over the English one.
void TestQvFrameworkObject::lookup_data()
{
    QTest::addColumn<QByteArray>("styleEntries");
    QTest::addColumn<QByteArray>("localised");
    QTest::addColumn<QByteArray>("english");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    // An empty dictionary means lookup writes no file for it.
    const QByteArray none;
    QTest::newRow("plain") << QByteArray("<product>P</product><version>2.1.0</version>") << none << none
                           << "version" << "2.1.0";
    QTest::newRow("first empty, second filled")
        << QByteArray("<product>P</product><build></build><build>42</build><build>43</build>") << none << none
        << "build" << "42";
    QTest::newRow("white space kept") << QByteArray("<product>P</product><build>  7 \n</build>") << none << none
                                      << "build" << "  7 \n";
    QTest::newRow("text of nested elements joined")
        << QByteArray("<product>P</product><copyright>a<b>b</b>c</copyright>") << none << none << "copyright" << "abc";
    QTest::newRow("deeper elements are no entries")
        << QByteArray("<product>P</product><group><version>9</version></group>") << none << none << "version" << "";
    QTest::newRow("key case matters") << QByteArray("<product>P</product><Version>9</Version>") << none << none
                                      << "version" << "";
    QTest::newRow("comments carry nothing")
        << QByteArray("<product>P</product><!-- <version>1</version> --><version>2</version>") << none << none
        << "version" << "2";
    QTest::newRow("from the language file")
        << QByteArray("<product>P</product><version></version>") << QByteArray("<d><version>L</version></d>")
        << QByteArray("<d><version>E</version></d>") << "version" << "L";
    QTest::newRow("from the English file") << QByteArray("<product>P</product>")
                                           << QByteArray("<d><build>L</build></d>")
                                           << QByteArray("<d><version>E</version></d>") << "version" << "E";
    QTest::newRow("style wins") << QByteArray("<product>P</product><version>S</version>")
                                << QByteArray("<d><version>L</version></d>")
                                << QByteArray("<d><version>E</version></d>") << "version" << "S";
    QTest::newRow("nowhere") << QByteArray("<product>P</product>") << QByteArray("<d/>") << QByteArray("<d/>")
                             << "suppemail" << "";
}

void TestQvFrameworkObject::lookup()
{
    QFETCH(QByteArray, styleEntries);
    QFETCH(QByteArray, localised);
    QFETCH(QByteArray, english);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    Resources resources;
    const QByteArray domain = freshDomain();
    resources.write(QStringLiteral("style.xml"), style(styleEntries + "<prefdomain>" + domain + "</prefdomain>"));
    if (!localised.isEmpty())
        resources.write(QStringLiteral("P_xx.xml"), localised);
    if (!english.isEmpty())
        resources.write(QStringLiteral("P_en.xml"), english);
    // The style names no vendor, so the store's organisation is "Qv." plus the prefdomain. The
    // language check below fails first if that name is wrong.
    QSettings(QSettings::UserScope, QStringLiteral("Qv.") + QString::fromLatin1(domain), QStringLiteral("P"))
        .setValue(QStringLiteral("language"), QStringLiteral("xx"));

    QvFramework framework;
    QCOMPARE(framework.language, QStringLiteral("xx"));
    QCOMPARE(framework.QvFindStyleElement(key), expected);
}

// Names set beforehand must be replaced. The application name comes from the product, the
// organisation name from the vendor, and the domain is the vendor, a dot and the prefdomain.
void TestQvFrameworkObject::identityFromStyle()
{
    Resources resources;
    const QByteArray domain = freshDomain();
    resources.write(QStringLiteral("style.xml"),
                    style("<vendor>Quorvel</vendor><product>Tarvik</product><prefdomain>" + domain + "</prefdomain>"));
    QCoreApplication::setApplicationName(QStringLiteral("before"));
    QCoreApplication::setOrganizationName(QStringLiteral("before"));

    QvFramework framework;
    QCOMPARE(framework.vendor, QStringLiteral("Quorvel"));
    QCOMPARE(framework.product, QStringLiteral("Tarvik"));
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Tarvik"));
    QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Quorvel"));
    QCOMPARE(QCoreApplication::organizationDomain(), QStringLiteral("Quorvel.") + QString::fromLatin1(domain));
    // The folder above the executable's, made absolute: an executable in /x/bin gives /x.
    QCOMPARE(framework.appContentPath, QFileInfo(QCoreApplication::applicationDirPath() + "/..").absoluteFilePath());
    QVERIFY(framework.profilerVersion.isEmpty());
}

// present false means no style.xml is written at all.
void TestQvFrameworkObject::missingOrBrokenStyle_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("present");
    QTest::newRow("missing") << QByteArray() << false;
    QTest::newRow("not well-formed") << QByteArray("<style><vendor>V</style>") << true;
    QTest::newRow("not XML") << QByteArray("vendor = V") << true;
}

void TestQvFrameworkObject::missingOrBrokenStyle()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, present);

    Resources resources;
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/style.xml");
    // A leftover style.xml beside the executable would be read in the "missing" row, so the case
    // first demands there is none.
    QVERIFY(!QFile::exists(beside));
    if (present) {
        resources.write(QStringLiteral("style.xml"), content);
        // A present but unreadable file must print exactly this parse failure, naming the
        // resources copy, or the case fails.
        QTest::ignoreMessage(QtDebugMsg, qPrintable("failed to parse " + resources.path("style.xml")));
    } else {
        // With no file in the resources folder the lookup goes on to the copy beside the
        // executable. That copy is missing too, so both its open and parse failures must appear.
        QTest::ignoreMessage(QtDebugMsg, qPrintable("failed to open " + beside));
        QTest::ignoreMessage(QtDebugMsg, qPrintable("failed to parse " + beside));
    }
    // Set beforehand so the check below shows it was replaced by an empty name.
    QCoreApplication::setApplicationName(QStringLiteral("before"));
    // The translator of an empty product name is looked for as "_<language>.qm", then "_en.qm".
    resources.copyProbe(QStringLiteral("product"), QStringLiteral("_en.qm"));

    QvFramework framework;
    // Without a usable style the vendor falls back to Qv and the product is empty, so the
    // organisation domain is "Qv." with nothing after the dot.
    QCOMPARE(framework.vendor, QStringLiteral("Qv"));
    QVERIFY(framework.product.isEmpty());
    // Qt answers an empty application name with the executable's name.
    QCOMPARE(QCoreApplication::applicationName(), QFileInfo(QCoreApplication::applicationFilePath()).baseName());
    QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Qv"));
    QCOMPARE(QCoreApplication::organizationDomain(), QStringLiteral("Qv."));
    QVERIFY(framework.QvFindStyleElement(QStringLiteral("version")).isEmpty());
    // The probe copied as _en.qm answers "which" with "product", showing it was installed as the
    // product's translator.
    QCOMPARE(QCoreApplication::translate("Probe", "which"), QStringLiteral("product"));
}

void TestQvFrameworkObject::styleBesideExecutable()
{
    Resources resources;
    // The resources folder stays empty, so the style can only come from beside the executable.
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/style.xml");
    {
        QFile file(beside);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(style("<vendor>Beside</vendor><product>B</product>"));
    }
    // Removes the written file when the case ends, even after an early return from a failed check,
    // so missingOrBrokenStyle still finds no file there.
    struct Remove {
        QString path;
        ~Remove() { QFile::remove(path); }
    } remove{beside};

    // Cleared before installing, since the list is static and keeps earlier messages.
    MessageCatcher::messages().clear();
    MessageCatcher catcher;
    QvFramework framework;
    // No message at all: the style missing from the resources folder must be skipped silently.
    QCOMPARE(failures(), QStringList());
    QCOMPARE(framework.vendor, QStringLiteral("Beside"));
    QCOMPARE(framework.product, QStringLiteral("B"));
}

// An invalid QVariant means the store holds no such key, and an empty programLocale means the
// program chose none. The rows fix the order of sources: stored language, then languageCode, then
// the style, then the program's locale, then the system's.
void TestQvFrameworkObject::languageChoice_data()
{
    QTest::addColumn<QVariant>("storedLanguage");
    QTest::addColumn<QVariant>("storedCode");
    QTest::addColumn<QByteArray>("styleLanguage");
    QTest::addColumn<QString>("programLocale"); // empty: the program chose none
    QTest::addColumn<QString>("expected");

    const QVariant absent;
    QTest::newRow("store language first") << QVariant("fr") << QVariant("it") << QByteArray("es") << "de" << "fr";
    QTest::newRow("language code when language absent")
        << absent << QVariant("it") << QByteArray("es") << "de" << "it";
    QTest::newRow("style next") << absent << absent << QByteArray("es") << "de" << "es";
    // A stored empty language is still taken and ends the search, giving an empty language even
    // though languageCode and the style have values.
    QTest::newRow("stored but empty") << QVariant("") << QVariant("it") << QByteArray("es") << "de" << "";
    QTest::newRow("the program's language last") << absent << absent << QByteArray() << "de" << "de";
    // Only the first two letters of the system locale's name are expected: "de_DE" gives "de".
    QTest::newRow("system locale without the program's")
        << absent << absent << QByteArray() << "" << QLocale::system().name().left(2);
}

void TestQvFrameworkObject::languageChoice()
{
    QFETCH(QVariant, storedLanguage);
    QFETCH(QVariant, storedCode);
    QFETCH(QByteArray, styleLanguage);
    QFETCH(QString, programLocale);
    QFETCH(QString, expected);
    // An empty column leaves the system locale as the default.
    QLocale::setDefault(programLocale.isEmpty() ? QLocale::system() : QLocale(programLocale));

    Resources resources;
    const QByteArray domain = freshDomain();
    QByteArray entries = "<vendor>V</vendor><product>P</product><prefdomain>" + domain + "</prefdomain>";
    if (!styleLanguage.isEmpty())
        entries += "<language>" + styleLanguage + "</language>";
    resources.write(QStringLiteral("style.xml"), style(entries));
    {
        // Scoped so the store writes its values out when destroyed at the end of the block, before
        // the framework reads them.
        QSettings store(QSettings::UserScope, QStringLiteral("V.") + QString::fromLatin1(domain), QStringLiteral("P"));
        if (storedLanguage.isValid())
            store.setValue(QStringLiteral("language"), storedLanguage);
        if (storedCode.isValid())
            store.setValue(QStringLiteral("languageCode"), storedCode);
    }

    // The framework must print this message. For the empty row it ends right after "to ".
    QTest::ignoreMessage(QtDebugMsg, qPrintable("Setting language to " + expected));
    QvFramework framework;
    QCOMPARE(framework.language, expected);
    // The chosen language also becomes the program's default locale, compared by name.
    QCOMPARE(QLocale().name(), QLocale(expected).name());
}

void TestQvFrameworkObject::translators_data()
{
    // Files present below the resources folder, then what "which" and the single texts give.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("which");
    QTest::addColumn<QStringList>("installed");

    // Each entry is probe:name for copyProbe. For language de and product P the framework looks
    // for libQvFramework/QvFramework, qt, P and custom files, each as _de and then _en. "which"
    // shows the translator installed last, because Qt asks the most recently installed one first.
    QTest::newRow("all four, custom first")
        << QStringList{"framework:libQvFramework/QvFramework_de.qm", "qt:qt_de.qm", "product:P_de.qm",
                       "custom:custom_de.qm"}
        << "custom" << QStringList{"framework", "qt", "product", "custom"};
    QTest::newRow("product over qt over framework")
        << QStringList{"framework:libQvFramework/QvFramework_de.qm", "qt:qt_de.qm", "product:P_de.qm"} << "product"
        << QStringList{"framework", "qt", "product"};
    QTest::newRow("English fallbacks")
        << QStringList{"framework:libQvFramework/QvFramework_en.qm", "qt:qt_en.qm"} << "qt"
        << QStringList{"framework", "qt"};
    // custom_de.qm is found, so the custom_en.qm fallback holding the qt probe is never loaded,
    // and no qt file exists.
    QTest::newRow("language file before fallback")
        << QStringList{"framework:libQvFramework/QvFramework_en.qm", "custom:custom_de.qm", "qt:custom_en.qm"}
        << "custom" << QStringList{"framework", "custom"};
    // The framework file sits at the top of the folder rather than under libQvFramework, so it is
    // not found.
    QTest::newRow("none") << QStringList{"framework:QvFramework_de.qm"} << "which" << QStringList{};
}

void TestQvFrameworkObject::translators()
{
    QFETCH(QStringList, files);
    QFETCH(QString, which);
    QFETCH(QStringList, installed);

    Resources resources;
    const QByteArray domain = freshDomain();
    resources.write(QStringLiteral("style.xml"),
                    style("<vendor>V</vendor><product>P</product><prefdomain>" + domain + "</prefdomain>"));
    QSettings(QSettings::UserScope, QStringLiteral("V.") + QString::fromLatin1(domain), QStringLiteral("P"))
        .setValue(QStringLiteral("language"), QStringLiteral("de"));
    for (const QString& file : files) {
        // Splits probe:name at the colon; names contain no colon.
        const QStringList parts = file.split(QLatin1Char(':'));
        resources.copyProbe(parts.at(0), parts.at(1));
    }

    {
        // Scoped so the removal of its translators can be checked once it is destroyed.
        QvFramework framework;
        QCOMPARE(QCoreApplication::translate("Probe", "which"), which);
        // Each probe translates "only <probe>" as "<probe> only", so every probe shows whether it
        // was installed even when a later one answers "which".
        for (const QString probe : {"framework", "qt", "product", "custom"}) {
            const QString only = QStringLiteral("only ") + probe;
            const QString expected = installed.contains(probe) ? probe + QStringLiteral(" only") : only;
            // translate takes the source text as a char pointer, hence the conversion.
            QCOMPARE(QCoreApplication::translate("Probe", only.toLatin1().constData()), expected);
        }
    }
    // Gone with the object.
    QCOMPARE(QCoreApplication::translate("Probe", "which"), QStringLiteral("which"));
}

// A bare file name is read from the resources folder and a full path as given. A missing file
// returns empty with no message, while a malformed one returns empty and prints one parse failure
// with its full path.
void TestQvFrameworkObject::customElementByPath()
{
    Resources resources;
    resources.write(QStringLiteral("style.xml"), style("<product>P</product><prefdomain>" + freshDomain() + "</prefdomain>"));
    resources.write(QStringLiteral("extra.xml"), "<d><k>in resources</k></d>");
    resources.write(QStringLiteral("sub/extra.xml"), "<d><k>by path</k></d>");
    // Mismatched tags make this file fail to parse.
    resources.write(QStringLiteral("broken.xml"), "<d><k>x</d>");
    QvFramework framework;

    QCOMPARE(framework.QvFindCustomElement(QStringLiteral("k"), QStringLiteral("extra.xml")), QStringLiteral("in resources"));
    QCOMPARE(framework.QvFindCustomElement(QStringLiteral("k"), resources.path(QStringLiteral("sub/extra.xml"))),
             QStringLiteral("by path"));
    QCOMPARE(framework.QvFindCustomElement(QStringLiteral("other"), QStringLiteral("extra.xml")), QString());

    MessageCatcher::messages().clear();
    MessageCatcher catcher;
    QCOMPARE(framework.QvFindCustomElement(QStringLiteral("k"), QStringLiteral("missing.xml")), QString());
    QCOMPARE(failures(), QStringList());
    QCOMPARE(framework.QvFindCustomElement(QStringLiteral("k"), QStringLiteral("broken.xml")), QString());
    QCOMPARE(failures(), QStringList{"failed to parse " + resources.path(QStringLiteral("broken.xml"))});
}

// Two stores share the organisation: the product's, named P, and a shared one named QvFramework.
// The last argument of the get and set calls picks the shared store when true.
void TestQvFrameworkObject::preferenceStores()
{
    Resources resources;
    const QByteArray domain = freshDomain();
    resources.write(QStringLiteral("style.xml"),
                    style("<vendor>V</vendor><product>P</product><prefdomain>" + domain + "</prefdomain>"));
    const QString organisation = QStringLiteral("V.") + QString::fromLatin1(domain);

    QvFramework framework;
    // The fresh domain leaves both stores empty, so a missing key reads as an empty string.
    QCOMPARE(framework.QvGetPrefsValue(QStringLiteral("checkUpdate"), false), QString());
    QCOMPARE(framework.QvGetPrefsValue(QStringLiteral("checkUpdate"), true), QString());

    framework.QvSetPrefsValue(QStringLiteral("checkUpdate"), QStringLiteral("1"), false);
    framework.QvSetPrefsValue(QStringLiteral("phost"), QStringLiteral("proxy.example"), true);
    QCOMPARE(framework.QvGetPrefsValue(QStringLiteral("checkUpdate"), false), QStringLiteral("1"));
    // A value set in the product store is not seen through the shared one.
    QCOMPARE(framework.QvGetPrefsValue(QStringLiteral("checkUpdate"), true), QString());
    QCOMPARE(framework.QvGetPrefsValue(QStringLiteral("phost"), true), QStringLiteral("proxy.example"));

    // Reading the stores directly checks where each value landed.
    QSettings product(QSettings::UserScope, organisation, QStringLiteral("P"));
    QSettings shared(QSettings::UserScope, organisation, QStringLiteral("QvFramework"));
    QCOMPARE(product.value(QStringLiteral("checkUpdate")).toString(), QStringLiteral("1"));
    QCOMPARE(shared.value(QStringLiteral("phost")).toString(), QStringLiteral("proxy.example"));
    QVERIFY(!shared.contains(QStringLiteral("checkUpdate")));
}

void TestQvFrameworkObject::styleReaderOfTheRequest()
{
    Resources resources;
    const QByteArray domain = freshDomain();
    // The reader takes its language from the product store or the system, never from the style.
    resources.write(QStringLiteral("style.xml"), style("<product>P</product><language>yy</language><prefdomain>" +
                                                       domain + "</prefdomain><build>b</build>"));
    // Three dictionaries for product P: yy, which only the style names; en, the fallback; and xx,
    // which the store will name.
    resources.write(QStringLiteral("P_yy.xml"), "<d><vendor>from yy</vendor></d>");
    resources.write(QStringLiteral("P_en.xml"), "<d><vendor>from en</vendor></d>");
    resources.write(QStringLiteral("P_xx.xml"), "<d><vendor>from xx</vendor></d>");
    // The store's organisation comes from the same lookups, made before the language is known.
    const QString organisation = QStringLiteral("from en.") + QString::fromLatin1(domain);
    // Nothing is stored yet and no dictionary matches the system language, so the vendor comes
    // from P_en.xml. That value also forms the organisation above.
    QCOMPARE(XMLController().findStyleElement(QStringLiteral("vendor")), QStringLiteral("from en"));

    // languageCode alone selects P_xx.xml for a reader made after this.
    QSettings(QSettings::UserScope, organisation, QStringLiteral("P")).setValue(QStringLiteral("languageCode"), "xx");
    XMLController reader;
    QCOMPARE(reader.findStyleElement(QStringLiteral("vendor")), QStringLiteral("from xx"));
    // Style entries still win over the dictionary.
    QCOMPARE(reader.findStyleElement(QStringLiteral("build")), QStringLiteral("b"));
    // A full path is read as given, whatever the language.
    QCOMPARE(reader.findCustomElement(QStringLiteral("vendor"), resources.path(QStringLiteral("P_yy.xml"))),
             QStringLiteral("from yy"));
}

// German and English ship translations. French has none, so its texts must come from the English
// files.
void TestQvFrameworkObject::shippedResources_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("timeout");
    QTest::addColumn<QString>("proxyTitle");
    QTest::newRow("German") << "de" << QString::fromUtf8("Der Update-Dienst hat nicht rechtzeitig geantwortet.")
                            << "Proxy-Server Konfiguration";
    QTest::newRow("English") << "en" << "The update service did not answer in time." << "Proxy Server Settings";
    QTest::newRow("other languages fall back to English")
        << "fr" << "The update service did not answer in time." << "Proxy Server Settings";
}

void TestQvFrameworkObject::shippedResources()
{
    QFETCH(QString, language);
    QFETCH(QString, timeout);
    QFETCH(QString, proxyTitle);

    // The resources folder the build fills for the program.
    qputenv("TARVIK_RESOURCES", QByteArrayLiteral(TARVIK_BUILD_RESOURCES));
    {
        // A first object reads the real style to get the store's organisation and product, so the
        // language can be stored where the second object reads it. It is destroyed before the
        // second is made.
        QvFramework probe;
        QSettings(QSettings::UserScope, probe.storeOrganisation(), probe.product)
            .setValue(QStringLiteral("language"), language);
    }
    QvFramework framework;
    // Unset before the lookups below, which must still find the shipped style.
    qunsetenv("TARVIK_RESOURCES");
    // The program's own names, so that its settings and data stay where they are.
    QCOMPARE(framework.vendor, QStringLiteral("Quorvel"));
    QCOMPARE(framework.product, QStringLiteral("Tarvik"));
    QCOMPARE(framework.language, language);
    // rTimeout is a key rather than a readable text, so every row needs a loaded translation to
    // pass.
    QCOMPARE(QCoreApplication::translate("UpdateDialog", "rTimeout"), timeout);
    // The source text is the German title itself, so the German row passes even untranslated,
    // while the other rows need the English file.
    QCOMPARE(QCoreApplication::translate("ProxyDialog", "Proxy-Server Konfiguration"), proxyTitle);
    QVERIFY(!framework.QvFindStyleElement(QStringLiteral("version")).isEmpty());
    QVERIFY(!framework.QvFindStyleElement(QStringLiteral("productid")).isEmpty());
    // The build must have copied these images into the resources folder.
    QVERIFY(QFileInfo::exists(QStringLiteral(TARVIK_BUILD_RESOURCES "/libQvFramework/background.png")));
    QVERIFY(QFileInfo::exists(QStringLiteral(TARVIK_BUILD_RESOURCES "/about.png")));
}

// The macro makes the application object before running the cases, unlike the test that runs
// without one.
QTEST_MAIN(TestQvFrameworkObject)
#include "tst_qvframework_object.moc"
