#pragma once

#include <QJsonObject>
#include <QString>

#include <cstdint>

// The notes a hot folder keeps for its next start (a pair's move, the versions it keeps) lie in
// the user's own data folder, where nobody else writes, one of each kind per input folder: JSON
// objects written atomically and read within a bound.
namespace HotfolderNoteFile {

// Where the note of that kind (its suffix, "pair") of the hot folder with that input folder lies;
// empty without a data folder.
QString pathFor(const QString& inputFolderPath, const QString& suffix);
// A name of a file of a folder itself, as a note holds one: no path, nothing a name cannot be.
bool isPlainName(const QString& name);
// Writes the note in place of the one before; false, with the system's error, where it cannot.
bool write(const QString& path, const QJsonObject& note, int* error = nullptr);
// The note at path, of at most `limit` bytes; false where there is none, it is larger, or it is
// no JSON object.
bool read(const QString& path, std::uint64_t limit, QJsonObject* note);
void remove(const QString& path);

} // namespace HotfolderNoteFile
