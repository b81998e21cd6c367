#include "app/Qv_Tarvik_Translators.h"

#include "app/Qv_Tarvik_ApplicationPaths.h"
#include "app/Qv_Tarvik_Settings.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QLocale>
#include <QTranslator>

QString Qv_Tarvik_Translators::languageOfLocale(const QString& localeName)
{
    const QString lang = localeName.left(2);
    if (lang.size() != 2 || !lang.at(0).isLower() || !lang.at(1).isLower())
        return QStringLiteral("en");
    return lang;
}

QStringList Qv_Tarvik_Translators::setup(QCoreApplication* application)
{
    QStringList loaded;
    Qv_Tarvik_Settings* settings = Qv_Tarvik_Settings::instance();
    QString lang = settings ? settings->language() : QString();
    if (lang.isEmpty()) {
        lang = languageOfLocale(QLocale::system().name());
        if (settings)
            settings->setLanguage(lang);
    }
    QLocale::setDefault(QLocale(lang));
    qDebug("actual locale: <%s>", qUtf8Printable(lang));

    const QString resources = Qv_Tarvik_ApplicationPaths::resourcesDirPath();
    if (resources.isEmpty())
        return loaded;

    if (lang != QLatin1String("en")) {
        const QStringList files = QDir(resources).entryList(
            QStringList(QStringLiteral("qt*_%1.qm").arg(lang)), QDir::Files, QDir::Unsorted);
        for (const QString& file : files) {
            const QString path = resources + QLatin1Char('/') + file;
            auto* translator = new QTranslator(application);
            if (translator->load(path)) {
                QCoreApplication::installTranslator(translator);
                loaded << path;
            } else {
                qDebug("failed to load qt-translator <%s>", qUtf8Printable(path));
                delete translator;
            }
        }
    }

    auto* translator = new QTranslator(application);
    const QString path = resources + QStringLiteral("/Tarvik_") + lang;
    if (translator->load(path)) {
        QCoreApplication::installTranslator(translator);
        loaded << path;
    } else {
        qDebug("failed to load Tarvik-translator <%s>", qUtf8Printable(path));
        const QString english = resources + QStringLiteral("/Tarvik_en");
        if (translator->load(english)) {
            QCoreApplication::installTranslator(translator);
            loaded << english;
        } else {
            delete translator;
        }
    }
    return loaded;
}
