#pragma once

#include <QSettings>

class QIODevice;

// The program's own settings file: the INI text Qt's native store writes on Linux, so that a
// file written before stays readable, but stored through a check. The settings store commits
// its save file without looking at the final flush, so on a full disk a file cut short
// replaced the whole one; this format abandons such a write, and the old file stays.
namespace Qv_IniFile {

// Registered once; files take the extension "conf", as the native store's do.
QSettings::Format iniFormat();

bool readIniFile(QIODevice& device, QSettings::SettingsMap& map);
bool writeIniFile(QIODevice& device, const QSettings::SettingsMap& map);

} // namespace Qv_IniFile
