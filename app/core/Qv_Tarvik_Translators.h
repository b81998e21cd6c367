#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;

// Loads the program's translations at start-up: the Qt translation files of the language and
// the program's own file, from the resources folder, and Qt's own catalogue of the language
// (qtbase) from Qt's translations folder unless the resources folder holds one. The language is the "language" setting;
// the first start fills it from the system locale.
class Qv_Tarvik_Translators
{
public:
    // The two-letter language of a locale name: "de" for de_DE. A "C" or POSIX locale, or a
    // name that does not begin with a language, means English.
    static QString languageOfLocale(const QString& localeName);

    // Installs the translators on the application (which owns them) and returns the paths of
    // the files that loaded, in the order they were installed.
    static QStringList setup(QCoreApplication* application);
    // The same, with Qt's catalogues taken from qtTranslationsPath.
    static QStringList setup(QCoreApplication* application, const QString& qtTranslationsPath);
};
