#include "colour/framework/settings/Qv_IniFile.h"

#include "colour/framework/io/Qv_SaveFile.h"

#include <QFile>
#include <QIODevice>
#include <QStringList>
#include <QTemporaryFile>

// Qt keeps its INI reader and writer to itself; both are reached through a store over a private
// temporary file, which also keeps the text exactly as the native store would write it.

namespace {

// The INI writer puts every key on a line of its own that ends in a line feed, group headers
// in brackets; a text that reached its file only in part lacks lines or ends inside one.
bool holdsEveryKey(const QByteArray& text, int keys)
{
    if (keys > 0 && !text.endsWith('\n'))
        return false;
    int lines = 0;
    for (const QByteArray& line : text.split('\n'))
        if (!line.startsWith('[') && line.contains('='))
            ++lines;
    return lines == keys;
}

} // namespace

namespace Qv_IniFile {

QSettings::Format iniFormat()
{
    // Registered on first use rather than by a static initialiser, which the linker may drop
    // from a static library; a function-local static is built once even under threads.
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("conf"), readIniFile, writeIniFile, Qt::CaseSensitive);
    return format;
}

bool readIniFile(QIODevice& device, QSettings::SettingsMap& map)
{
    const QByteArray bytes = device.readAll();
    QTemporaryFile scratch;
    if (!scratch.open() || scratch.write(bytes) != bytes.size() || !scratch.flush())
        return false;
    const QSettings ini(scratch.fileName(), QSettings::IniFormat);
    const QStringList keys = ini.allKeys();
    if (ini.status() != QSettings::NoError)
        return false;
    for (const QString& key : keys)
        map.insert(key, ini.value(key));
    return true;
}

bool writeIniFile(QIODevice& device, const QSettings::SettingsMap& map)
{
    QTemporaryFile scratch;
    if (!scratch.open())
        return false;
    scratch.close();
    {
        QSettings ini(scratch.fileName(), QSettings::IniFormat);
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            ini.setValue(it.key(), it.value());
        ini.sync();
        if (ini.status() != QSettings::NoError)
            return false;
    }
    // The scratch file went through the same kind of unchecked commit, so its text is checked
    // before it goes out.
    QFile written(scratch.fileName());
    if (!written.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = written.readAll();
    if (!holdsEveryKey(text, map.size()))
        return false;
    return Qv_SaveFile::writeDevice(device, text);
}

} // namespace Qv_IniFile
