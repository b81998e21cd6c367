#pragma once

// A file the program has been told to use, spoilt behind its back the way a user or another
// program spoils one: "remove" deletes it, "fifo" puts a named pipe under its name, "cut" leaves
// its first 200 bytes.

#include <QDir>
#include <QFile>
#include <QString>

#include <sys/stat.h>

inline bool spoilFile(const QString& path, const QString& change)
{
    if (change == QLatin1String("cut"))
        return QFile::resize(path, 200);
    if (!QFile::remove(path))
        return false;
    return change != QLatin1String("fifo") || ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// Something that is no regular file under `path`: "fifo" a named pipe, "folder" a folder,
// "device" a link to a device.
inline bool putNoRegularFile(const QString& path, const QString& kind)
{
    if (kind == QLatin1String("fifo"))
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    if (kind == QLatin1String("folder"))
        return QDir().mkpath(path);
    return QFile::link(QStringLiteral("/dev/null"), path);
}
