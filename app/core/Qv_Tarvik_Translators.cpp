/*
 * Chooses the interface language and installs the Qt and program translators for it. The language
 * comes from the "language" setting. When that setting is empty, or there is no settings object,
 * the system locale decides, and the result is stored only if a settings object exists. Every
 * translator is parented to the application. One that fails to load is deleted at once, so the
 * returned list holds only loaded paths, in install order.
 */
#include "app/core/Qv_Tarvik_Translators.h"

#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "app/core/Qv_Tarvik_Settings.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

// "de_DE" gives "de". "C" gives one character and "POSIX" starts with upper case, so both give
// "en".
QString Qv_Tarvik_Translators::languageOfLocale(const QString& localeName)
{
    const QString lang = localeName.left(2);
    if (lang.size() != 2 || !lang.at(0).isLower() || !lang.at(1).isLower())
        return QStringLiteral("en");
    return lang;
}

QStringList Qv_Tarvik_Translators::setup(QCoreApplication* application)
{
    return setup(application, QLibraryInfo::location(QLibraryInfo::TranslationsPath));
}

QStringList Qv_Tarvik_Translators::setup(QCoreApplication* application, const QString& qtTranslationsPath)
{
    QStringList loaded;
    Qv_Tarvik_Settings* settings = Qv_Tarvik_Settings::instance();
    // instance() is null after destroyInstance(). The locale's language is then used without being
    // stored.
    QString lang = settings ? settings->language() : QString();
    if (lang.isEmpty()) {
        lang = languageOfLocale(QLocale::system().name());
        if (settings)
            settings->setLanguage(lang);
    }
    QLocale::setDefault(QLocale(lang));
    qDebug("actual locale: <%s>", qUtf8Printable(lang));

    const QString resources = Qv_Tarvik_ApplicationPaths::resourcesDirPath();
    auto install = [&](const QString& path) {
        auto* translator = new QTranslator(application);
        if (translator->load(path)) {
            QCoreApplication::installTranslator(translator);
            loaded << path;
        } else {
            qDebug("failed to load qt-translator <%s>", qUtf8Printable(path));
            delete translator;
        }
    };
    if (lang != QLatin1String("en")) {
        // Without a resources folder the list stays empty, so qtbase can still come from Qt's
        // folder.
        const QStringList files = resources.isEmpty()
            ? QStringList()
            : QDir(resources).entryList(QStringList(QStringLiteral("qt*_%1.qm").arg(lang)), QDir::Files,
                                        QDir::Unsorted);
        for (const QString& file : files)
            install(resources + QLatin1Char('/') + file);
        // Qt's own texts (the buttons of message boxes, the file dialogs) come from Qt's
        // catalogue where the program ships none of its own.
        const QString qtBase = QStringLiteral("qtbase_%1.qm").arg(lang);
        const QFileInfo qtFile(QDir(qtTranslationsPath), qtBase);
        // entryList gives bare file names, so a qtbase file the loop above already installed from
        // resources keeps Qt's copy out.
        if (!files.contains(qtBase) && !qtTranslationsPath.isEmpty() && qtFile.isFile())
            install(qtFile.filePath());
    }
    if (resources.isEmpty())
        return loaded;

    auto* translator = new QTranslator(application);
    const QString path = resources + QStringLiteral("/Tarvik_") + lang;
    // On failure the same translator retries with Tarvik_en, so at most one program catalogue gets
    // installed.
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
