#pragma once

// A file the program has been told to use, spoilt behind its back the way a user or another
// program spoils one: "remove" deletes it, "fifo" puts a named pipe under its name, "cut" leaves
// its first 200 bytes.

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
