#pragma once

#include "colour/maths/files/OpenedFile.h"

#include <QByteArray>
#include <QFile>
#include <QString>

// OpenedFile for the code that speaks in QStrings: a file opened once by its name in the file
// system's encoding, and the name of its descriptor for a library or a QFile that opens by name.

inline OpenedFile openForReading(const QString& path)
{
    return OpenedFile(QFile::encodeName(path).constData());
}

// "/proc/self/fd/N" of the open file: it opens that very file, whatever the name leads to now.
inline QString descriptorName(const OpenedFile& file)
{
    return QFile::decodeName(QByteArray::fromStdString(file.descriptorPath()));
}
