#pragma once

#include <QDir>
#include <QFile>
#include <QSignalSpy>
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
    // Where every file stands, for a failure's message.
    QString seen() const
    {
        return QStringLiteral("input: ") + files(input).join(QStringLiteral(", ")) + QStringLiteral("; done: ")
               + files(done).join(QStringLiteral(", ")) + QStringLiteral("; error: ")
               + files(error).join(QStringLiteral(", ")) + QStringLiteral("; processed: ")
               + files(processed).join(QStringLiteral(", "));
    }
};

// What the first report a spy (or a relay, SignalRelay.h) caught said (its file's name and the
// words), or nothing.
template <typename Spy>
QString firstReason(const Spy& spy)
{
    return spy.isEmpty() ? QString() : spy.first().at(0).toString() + QStringLiteral(": ") + spy.first().at(1).toString();
}

// No outside program on the PATH (no exiftool), for tests of where and when files go rather than
// of what a result carries: an empty folder of dir's becomes the whole PATH.
inline bool withoutOutsidePrograms(const QTemporaryDir& dir)
{
    const QString none = dir.filePath(QStringLiteral("no-programs"));
    if (!QDir().mkpath(none))
        return false;
    qputenv("PATH", QFile::encodeName(none));
    return true;
}
