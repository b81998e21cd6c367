/*
 * Keeps each hot folder's notes as small JSON files in the application's data folder, under
 * "hotfolders/", one file per input folder and kind. pathFor() derives the name, write() creates
 * the folder and replaces the note through AtomicTextFile, read() loads it within a byte limit,
 * and remove() deletes it.
 */
#include "app/batch/HotfolderNoteFile.h"

#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "colour/maths/files/AtomicTextFile.h"
#include "colour/maths/files/OpenedFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <cerrno>
#include <string>
#include <string_view>

namespace HotfolderNoteFile {

QString pathFor(const QString& inputFolderPath, const QString& suffix)
{
    const QString data = Qv_Tarvik_ApplicationPaths::dataDirPath();
    if (data.isEmpty())
        return QString();
    // The name is the SHA-1 hex of the path's local 8-bit encoding, so one input folder path
    // always maps to the same 40-digit name, e.g. "<hex>.pair" for the suffix "pair".
    const QByteArray key = QCryptographicHash::hash(QFile::encodeName(inputFolderPath), QCryptographicHash::Sha1);
    return data + QStringLiteral("/hotfolders/") + QString::fromLatin1(key.toHex()) + QLatin1Char('.') + suffix;
}

bool isPlainName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

bool write(const QString& path, const QJsonObject& note, int* error)
{
    if (error)
        *error = 0;
    // Cleared so that a mkpath() failure that sets no errno reports ENOENT rather than an older
    // errno.
    errno = 0;
    if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath())) {
        if (error)
            *error = errno != 0 ? errno : ENOENT;
        return false;
    }
    const QByteArray text = QJsonDocument(note).toJson(QJsonDocument::Compact);
    AtomicTextFile file(QFile::encodeName(path).constData());
    if (file.isOpen() && file.write(std::string_view(text.constData(), std::size_t(text.size()))) && file.commit())
        return true;
    // AtomicTextFile's own error where it has one, else EIO, so a failure never reports 0.
    if (error)
        *error = file.error() != 0 ? file.error() : EIO;
    return false;
}

bool read(const QString& path, std::uint64_t limit, QJsonObject* note)
{
    if (path.isEmpty())
        return false;
    OpenedFile file(QFile::encodeName(path).toStdString());
    std::string text;
    if (!file.isOpen() || !file.readAll(&text, limit))
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text));
    // A JSON array, a scalar or text that does not parse all count as no note, and *note is left
    // untouched.
    if (!document.isObject())
        return false;
    *note = document.object();
    return true;
}

void remove(const QString& path)
{
    if (!path.isEmpty())
        QFile::remove(path);
}

} // namespace HotfolderNoteFile
