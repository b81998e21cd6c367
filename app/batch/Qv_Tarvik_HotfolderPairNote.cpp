#include "app/batch/Qv_Tarvik_HotfolderPairNote.h"

#include "app/batch/FileDigest.h"
#include "app/batch/HotfolderNoteFile.h"

#include <QJsonObject>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Far more than a note of two names of the longest a folder takes.
constexpr std::uint64_t cNoteBytes = 64 * 1024;

// Far more than a hyperspectral header holds (the reader takes none larger): the digest of a
// larger file is not made, and its header counts as changed wherever its change time does.
constexpr qint64 cDigestBytes = 16 * 1024 * 1024;

// A digest as digestOf() gives one.
bool isDigest(const QByteArray& digest)
{
    return digest.size() == 64 && std::all_of(digest.begin(), digest.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

} // namespace

QString Qv_Tarvik_HotfolderPairNote::pathFor(const QString& inputFolderPath)
{
    return HotfolderNoteFile::pathFor(inputFolderPath, QStringLiteral("pair"));
}

QByteArray Qv_Tarvik_HotfolderPairNote::digestOf(int fd, const std::function<bool()>& cancelled)
{
    return FileDigest::of(fd, cDigestBytes, cancelled).toHex();
}

bool Qv_Tarvik_HotfolderPairNote::holdsHeader(int fd) const
{
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || qint64(st.st_size) != headerSize ||
        qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec != headerModified ||
        quint64(st.st_ino) != headerInode)
        return false;
    const qint64 changed = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    if (headerChanged != 0 && changed == headerChanged)
        return true;
    // Taken into a private folder and given back, its change time moved on: its bytes tell.
    return !headerDigest.isEmpty() && digestOf(fd) == headerDigest;
}

bool Qv_Tarvik_HotfolderPairNote::write(const QString& path, int* error) const
{
    QJsonObject o;
    o[QStringLiteral("header")] = header;
    o[QStringLiteral("data")] = data;
    o[QStringLiteral("toError")] = toError;
    o[QStringLiteral("headerTo")] = headerTo;
    o[QStringLiteral("dataTo")] = dataTo;
    // Numbers as text: a JSON number is a double, which does not hold every 64-bit value.
    o[QStringLiteral("headerSize")] = QString::number(headerSize);
    o[QStringLiteral("headerModified")] = QString::number(headerModified);
    o[QStringLiteral("headerInode")] = QString::number(headerInode);
    o[QStringLiteral("dataSize")] = QString::number(dataSize);
    o[QStringLiteral("dataModified")] = QString::number(dataModified);
    o[QStringLiteral("headerChanged")] = QString::number(headerChanged);
    o[QStringLiteral("headerDigest")] = QString::fromLatin1(headerDigest);
    return HotfolderNoteFile::write(path, o, error);
}

bool Qv_Tarvik_HotfolderPairNote::read(const QString& path)
{
    QJsonObject o;
    if (!HotfolderNoteFile::read(path, cNoteBytes, &o))
        return false;
    auto number = [&o](const char* key, bool* ok) { return o.value(QLatin1String(key)).toString().toLongLong(ok); };
    bool ok[6] = {};
    header = o.value(QStringLiteral("header")).toString();
    data = o.value(QStringLiteral("data")).toString();
    toError = o.value(QStringLiteral("toError")).toBool();
    headerTo = o.value(QStringLiteral("headerTo")).toString();
    dataTo = o.value(QStringLiteral("dataTo")).toString();
    headerSize = number("headerSize", &ok[0]);
    headerModified = number("headerModified", &ok[1]);
    headerInode = o.value(QStringLiteral("headerInode")).toString().toULongLong(&ok[2]);
    dataSize = number("dataSize", &ok[3]);
    dataModified = number("dataModified", &ok[4]);
    ok[5] = HotfolderNoteFile::isPlainName(header) && HotfolderNoteFile::isPlainName(data) &&
            HotfolderNoteFile::isPlainName(headerTo) && HotfolderNoteFile::isPlainName(dataTo);
    // Absent from a note of an earlier version; where present, as this version writes them.
    headerChanged = 0;
    headerDigest.clear();
    bool changedOk = true;
    if (o.contains(QStringLiteral("headerChanged")))
        headerChanged = number("headerChanged", &changedOk);
    if (o.contains(QStringLiteral("headerDigest")))
        headerDigest = o.value(QStringLiteral("headerDigest")).toString().toLatin1();
    const bool digestOk = headerDigest.isEmpty() || isDigest(headerDigest);
    return std::all_of(std::begin(ok), std::end(ok), [](bool b) { return b; }) && changedOk && digestOk;
}

void Qv_Tarvik_HotfolderPairNote::remove(const QString& path)
{
    HotfolderNoteFile::remove(path);
}
