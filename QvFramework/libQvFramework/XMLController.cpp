#include "QvFramework/libQvFramework/XMLController.h"

#include "QvFramework/libQvFramework/QvFrameworkPaths.h"
#include "QvFramework/libQvFramework/QvStyleFile.h"

#include <QLocale>
#include <QSettings>

XMLController::XMLController()
{
    language = QLocale::system().name().left(2);
    contentFolder = QvFrameworkPaths::contentPath();
    styleDocument = QvStyleFile::readStyleDocument();
    product = findStyleElement(QStringLiteral("product"));

    const QSettings own(QSettings::UserScope,
                        findStyleElement(QStringLiteral("vendor")) + QLatin1Char('.') +
                            findStyleElement(QStringLiteral("prefdomain")),
                        product);
    if (own.contains(QStringLiteral("language")))
        language = own.value(QStringLiteral("language")).toString();
    else if (own.contains(QStringLiteral("languageCode")))
        language = own.value(QStringLiteral("languageCode")).toString();
}

QString XMLController::findStyleElement(const QString& key) const
{
    return QvStyleFile::findWithFallbacks(styleDocument, key, product, language);
}

QString XMLController::findCustomElement(const QString& key, const QString& fileName) const
{
    return QvStyleFile::findCustomElement(key, fileName);
}
