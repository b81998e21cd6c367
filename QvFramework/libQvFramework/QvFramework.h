#pragma once

#include <QDomDocument>
#include <QObject>
#include <QString>

class QSettings;
class QTranslator;
class QWidget;

// The process-wide holder of the product identity. Its construction reads the product
// description style.xml, names the application and its organisation, chooses the language,
// makes it the default locale and installs the framework's four translators. It then answers
// lookups in the product description and keeps preferences in the product store (application
// name = product) and the store shared by the maker's products (application name "QvFramework").
class QvFramework : public QObject
{
    Q_OBJECT

public:
    QvFramework();
    ~QvFramework() override;

    // The process-wide framework object, null until one is registered.
    static QvFramework* instance();
    // Registers the process-wide object; the first registration holds.
    static void setInstance(QvFramework* framework);

    QString QvFindStyleElement(const QString& key) const;
    QString QvFindCustomElement(const QString& key, const QString& fileName) const;
    QString QvGetPrefsValue(const QString& key, bool shared);
    void QvSetPrefsValue(const QString& key, const QString& value, bool shared);

    // The panels.
    void QvAboutPanel(QWidget* parent, const QString& profilerVersion);
    int QvSupportPanel(QWidget* parent, const QString& profilerVersion);
    void QvUpdatePanel(QWidget* parent, bool forced);

    QString vendor;
    QString product;
    QString appContentPath;
    QString profilerVersion;
    QString language;

    // The organisation of both preference stores: vendor + "." + the "prefdomain" value.
    QString storeOrganisation() const;

private:
    QSettings* store(bool shared);
    void installTranslators();

    QDomDocument styleDocument;
    QSettings* ownSettings = nullptr;
    QSettings* sharedSettings = nullptr;
    QTranslator* customTranslator = nullptr;
    QTranslator* productTranslator = nullptr;
    QTranslator* qtTranslator = nullptr;
    QTranslator* frameworkTranslator = nullptr;
};
