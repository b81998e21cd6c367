#pragma once

#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A private hot folder: its input folder and its processed, done and error folders, inside the
// input folder (as a user makes them) or beside it.
struct Folders
{
    enum Place { Inside, Beside };

    QTemporaryDir dir;
    QString input, processed, done, error;

    explicit Folders(Place place = Inside)
    {
        input = dir.filePath(QStringLiteral("in"));
        const QString base = place == Inside ? input + QLatin1Char('/') : dir.path() + QLatin1Char('/');
        processed = base + QStringLiteral("processed");
        done = base + QStringLiteral("done");
        error = base + QStringLiteral("error");
        for (const QString& f : {input, processed, done, error})
            QDir().mkpath(f);
    }
    QStringList files(const QString& folder) const { return QDir(folder).entryList(QDir::Files, QDir::Name); }
};
