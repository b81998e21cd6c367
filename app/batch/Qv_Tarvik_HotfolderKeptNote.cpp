/*
 * Records kept file versions in a JSON note and reads them back. Version::of() takes a stat of an
 * open descriptor, and isFile() later compares a descriptor's current stat with that record.
 * write() stores the whole vector under the "kept" key, or removes the note when the vector is
 * empty. read() rebuilds the vector from the note and refuses the whole note if any one entry
 * fails its checks. The note's path comes from HotfolderNoteFile::pathFor() with the name "kept".
 */
#include "app/batch/Qv_Tarvik_HotfolderKeptNote.h"

#include "app/batch/HotfolderNoteFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cstdint>
#include <iterator>

#include <sys/stat.h>

namespace {

// Far more than the notes of the versions a hot folder could keep while its input folder is
// full: each is a few hundred bytes.
constexpr std::uint64_t cNoteBytes = 4 * 1024 * 1024;

// Seconds and nanoseconds become one count of nanoseconds, so a change within the same second
// still counts: tv_sec 10 and tv_nsec 5 give 10000000005.
qint64 modifiedOf(const struct stat& st)
{
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

} // namespace

bool Qv_Tarvik_HotfolderKeptNote::Version::isFile(int fd) const
{
    // Every one of the seven checks must hold, and a negative fd or a failed fstat gives false. A
    // different file placed under the same name differs in device or inode, and a rewritten one
    // differs in size or modification time.
    struct stat st;
    return fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && quint64(st.st_dev) == device &&
           quint64(st.st_ino) == inode && quint32(st.st_uid) == owner && qint64(st.st_size) == size &&
           modifiedOf(st) == modified;
}

Qv_Tarvik_HotfolderKeptNote::Version Qv_Tarvik_HotfolderKeptNote::Version::of(int fd, const QString& name,
                                                                              const QString& folder,
                                                                              const QString& keptName)
{
    Version v;
    v.name = name;
    v.folder = folder;
    v.keptName = keptName;
    struct stat st;
    // When fstat fails, the identity fields keep their defaults, including size -1. No file then
    // matches in isFile(), and read() refuses a note that holds such a size.
    if (fd >= 0 && ::fstat(fd, &st) == 0) {
        v.device = quint64(st.st_dev);
        v.inode = quint64(st.st_ino);
        v.owner = quint32(st.st_uid);
        v.size = qint64(st.st_size);
        v.modified = modifiedOf(st);
    }
    return v;
}

QString Qv_Tarvik_HotfolderKeptNote::pathFor(const QString& inputFolderPath)
{
    return HotfolderNoteFile::pathFor(inputFolderPath, QStringLiteral("kept"));
}

bool Qv_Tarvik_HotfolderKeptNote::write(const QString& path, int* error) const
{
    // With nothing to note, the call reports success and error 0 rather than writing an empty
    // list.
    if (versions.empty()) {
        if (error)
            *error = 0;
        // A note left behind would only be read and dropped: each file it names has gone.
        HotfolderNoteFile::remove(path);
        return true;
    }
    QJsonArray list;
    for (const Version& v : versions) {
        QJsonObject o;
        o[QStringLiteral("name")] = v.name;
        o[QStringLiteral("folder")] = v.folder;
        o[QStringLiteral("keptName")] = v.keptName;
        // Absent where it goes to the input folder, as in the notes before the field.
        if (!v.goesTo.isEmpty())
            o[QStringLiteral("goesTo")] = v.goesTo;
        // Numbers as text: a JSON number is a double, which does not hold every 64-bit value.
        o[QStringLiteral("device")] = QString::number(v.device);
        o[QStringLiteral("inode")] = QString::number(v.inode);
        o[QStringLiteral("owner")] = QString::number(v.owner);
        o[QStringLiteral("size")] = QString::number(v.size);
        o[QStringLiteral("modified")] = QString::number(v.modified);
        list.append(o);
    }
    QJsonObject note;
    note[QStringLiteral("kept")] = list;
    return HotfolderNoteFile::write(path, note, error);
}

bool Qv_Tarvik_HotfolderKeptNote::read(const QString& path)
{
    // The vector is cleared first, so a failed read leaves no entries behind.
    versions.clear();
    QJsonObject note;
    // The note is read only up to cNoteBytes, and it is refused when it is missing, unreadable, or
    // has no "kept" array.
    if (!HotfolderNoteFile::read(path, cNoteBytes, &note) || !note.value(QStringLiteral("kept")).isArray())
        return false;
    for (const QJsonValue& entry : note.value(QStringLiteral("kept")).toArray()) {
        // An entry that is not an object becomes an empty object. Its number fields then read as
        // empty text and fail to parse, so the whole note is refused.
        const QJsonObject o = entry.toObject();
        const auto text = [&o](const char* key) { return o.value(QLatin1String(key)).toString(); };
        Version v;
        bool ok[5] = {};
        v.name = text("name");
        v.folder = text("folder");
        v.keptName = text("keptName");
        v.goesTo = text("goesTo");
        v.device = text("device").toULongLong(&ok[0]);
        v.inode = text("inode").toULongLong(&ok[1]);
        // owner is parsed as an unsigned 32-bit value and size and modified as signed 64-bit
        // values, matching how write() stored them.
        v.owner = text("owner").toUInt(&ok[2]);
        v.size = text("size").toLongLong(&ok[3]);
        v.modified = text("modified").toLongLong(&ok[4]);
        // Only an entry whose five numbers all parsed passes this check.
        const bool numbers = std::all_of(std::begin(ok), std::end(ok), [](bool b) { return b; });
        // One bad entry drops every entry already read. For example, a goesTo of "archive" or a
        // negative size refuses the whole note.
        if (!numbers || !HotfolderNoteFile::isPlainName(v.name) || !HotfolderNoteFile::isPlainName(v.keptName) ||
            v.folder.isEmpty() || v.size < 0 ||
            !(v.goesTo.isEmpty() || v.goesTo == QLatin1String("done") || v.goesTo == QLatin1String("error"))) {
            versions.clear();
            return false;
        }
        versions.push_back(v);
    }
    return true;
}
