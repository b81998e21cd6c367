#pragma once

#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

// The program's settings file as it lies on the disk. It is read from a copy under a name of its
// own: a store this process holds over the file itself could answer from its memory.
namespace settings_on_disk {

inline QString path()
{
    return QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) + QStringLiteral("/Quorvel/Tarvik.conf");
}

// The value for key, "<no settings file>" or "<no key>" where there is none.
inline QString value(const QString& key)
{
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy.ini"));
    if (!QFile::copy(path(), copy))
        return QStringLiteral("<no settings file>");
    const QSettings ini(copy, QSettings::IniFormat);
    return ini.contains(key) ? ini.value(key).toString() : QStringLiteral("<no key>");
}

} // namespace settings_on_disk
