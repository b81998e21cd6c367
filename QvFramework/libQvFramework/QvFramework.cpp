/*
 * Implements the process-wide framework object. Its constructor runs in a fixed order. First a
 * QApplication is made if the host has none. Then the product description is read, product and
 * vendor name the application, and the language is chosen from the product store or the
 * description and made the locale default. Only then are the translators loaded, since their file
 * names carry the language. The two QSettings stores are made on first use and cached, and the
 * object owns them and the translators and frees them when it is destroyed.
 */
#include "QvFramework/libQvFramework/QvFramework.h"

#include "QvFramework/libQvFramework/QvFrameworkPaths.h"
#include "QvFramework/libQvFramework/QvStyleFile.h"

#include <QApplication>
#include <QLocale>
#include <QSettings>
#include <QTranslator>

namespace {

// The registered instance. Only setInstance sets it, and only the destructor of that same object
// clears it.
QvFramework* gFramework = nullptr;

// The argument count of an application the framework makes itself; it must outlive it.
int gOwnArgc = 0;
QApplication* gOwnApplication = nullptr;

// Loads the file tried first, else the fallback; installs the translator when either loads.
QTranslator* makeTranslator(const QString& first, const QString& fallback)
{
    // Returned even when neither file loads, so the owner still holds it and later deletes it; it
    // is simply not installed.
    auto* translator = new QTranslator();
    if (translator->load(first) || translator->load(fallback))
        QCoreApplication::installTranslator(translator);
    return translator;
}

} // namespace

QvFramework::QvFramework()
    : QObject(nullptr)
{
    // Without a choice of its own, the language the program chose (QLocale's default, which is
    // the system's unless the program set one), so that the panels speak the program's language.
    language = QLocale().name().left(2);

    if (!QCoreApplication::instance()) {
        // Set before the application object is made, to mark it as one created inside a plugin.
        QCoreApplication::setAttribute(Qt::AA_PluginApplication);
        gOwnApplication = new QApplication(gOwnArgc, nullptr);
    }

    appContentPath = QvFrameworkPaths::contentPath();

    styleDocument = QvStyleFile::readStyleDocument();

    product = QvFindStyleElement(QStringLiteral("product"));
    qDebug("%s uses Qt version %s", product.toUtf8().constData(), qVersion());

    vendor = QvFindStyleElement(QStringLiteral("vendor"));
    // An empty vendor falls back to "Qv", so the organisation name never starts with a bare dot.
    if (vendor.isEmpty())
        vendor = QStringLiteral("Qv");

    QCoreApplication::setApplicationName(product);
    QCoreApplication::setOrganizationName(vendor);
    QCoreApplication::setOrganizationDomain(storeOrganisation());

    // The language saved in the product store wins, then the older key languageCode, then the
    // description's language. Otherwise the locale's two-letter code stays, such as de for de_DE.
    QSettings* own = store(false);
    if (own->contains(QStringLiteral("language"))) {
        language = own->value(QStringLiteral("language")).toString();
    } else if (own->contains(QStringLiteral("languageCode"))) {
        language = own->value(QStringLiteral("languageCode")).toString();
    } else {
        const QString styled = QvFindStyleElement(QStringLiteral("language"));
        if (!styled.isEmpty())
            language = styled;
    }
    qDebug("Setting language to %s", language.toUtf8().constData());
    // Made the default so that every QLocale built afterwards, including those in the panels,
    // follows the chosen language.
    QLocale::setDefault(QLocale(language));

    installTranslators();
}

QvFramework::~QvFramework()
{
    // Only the registered object clears the registration, so deleting a second, unregistered
    // framework leaves instance() intact.
    if (gFramework == this)
        gFramework = nullptr;
    // A translator removes itself from the application when it goes.
    delete customTranslator;
    delete productTranslator;
    delete qtTranslator;
    delete frameworkTranslator;
    // QSettings writes pending changes when it is destroyed, so preferences set late are not lost.
    delete ownSettings;
    delete sharedSettings;
}

QvFramework* QvFramework::instance()
{
    return gFramework;
}

void QvFramework::setInstance(QvFramework* framework)
{
    if (!gFramework)
        gFramework = framework;
}

// Qt consults installed translators newest first, so the custom file, installed last, overrides
// the product, Qt and framework texts. Example: with language de, the framework translator tries
// QvFramework_de.qm and falls back to QvFramework_en.qm.
void QvFramework::installTranslators()
{
    const QString resources = QvFrameworkPaths::resourcesPath();
    const QString qm = QStringLiteral(".qm");
    frameworkTranslator =
        makeTranslator(resources + QStringLiteral("/libQvFramework/QvFramework_") + language + qm,
                       resources + QStringLiteral("/libQvFramework/QvFramework_en.qm"));
    qtTranslator = makeTranslator(resources + QStringLiteral("/qt_") + language + qm,
                                  resources + QStringLiteral("/qt_en.qm"));
    productTranslator = makeTranslator(resources + QLatin1Char('/') + product + QLatin1Char('_') + language + qm,
                                       resources + QLatin1Char('/') + product + QStringLiteral("_en.qm"));
    customTranslator = makeTranslator(resources + QStringLiteral("/custom_") + language + qm,
                                      resources + QStringLiteral("/custom_en.qm"));
}

QString QvFramework::QvFindStyleElement(const QString& key) const
{
    return QvStyleFile::findWithFallbacks(styleDocument, key, product, language);
}

QString QvFramework::QvFindCustomElement(const QString& key, const QString& fileName) const
{
    return QvStyleFile::findCustomElement(key, fileName);
}

QString QvFramework::storeOrganisation() const
{
    return vendor + QLatin1Char('.') + QvFindStyleElement(QStringLiteral("prefdomain"));
}

QSettings* QvFramework::store(bool shared)
{
    // A reference to the member, so the store made here is cached in the matching field. Its
    // organisation is computed only on first use; later changes to vendor or to the prefdomain
    // lookup do not move an existing store.
    QSettings*& settings = shared ? sharedSettings : ownSettings;
    if (!settings)
        settings = new QSettings(QSettings::UserScope, storeOrganisation(),
                                 shared ? QStringLiteral("QvFramework") : product);
    return settings;
}

QString QvFramework::QvGetPrefsValue(const QString& key, bool shared)
{
    // A missing key yields an empty string.
    return store(shared)->value(key, QString()).toString();
}

void QvFramework::QvSetPrefsValue(const QString& key, const QString& value, bool shared)
{
    store(shared)->setValue(key, value);
}
