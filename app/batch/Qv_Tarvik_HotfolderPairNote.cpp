#include "app/batch/Qv_Tarvik_HotfolderPairNote.h"

#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "colour/maths/files/AtomicTextFile.h"
#include "colour/maths/files/OpenedFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <iterator>
#include <string>

namespace {

// Far more than a note of two names of the longest a folder takes.
constexpr std::uint64_t cNoteBytes = 64 * 1024;

// A name of a file of the folder itself.
bool isPlainName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

} // namespace

QString Qv_Tarvik_HotfolderPairNote::pathFor(const QString& inputFolderPath)
{
    const QString data = Qv_Tarvik_ApplicationPaths::dataDirPath();
    if (data.isEmpty())
        return QString();
    const QByteArray key = QCryptographicHash::hash(QFile::encodeName(inputFolderPath), QCryptographicHash::Sha1);
    return data + QStringLiteral("/hotfolders/") + QString::fromLatin1(key.toHex()) + QStringLiteral(".pair");
}

bool Qv_Tarvik_HotfolderPairNote::write(const QString& path) const
{
    if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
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
    const QByteArray text = QJsonDocument(o).toJson(QJsonDocument::Compact);
    AtomicTextFile file(QFile::encodeName(path).constData());
    return file.isOpen() && file.write(std::string_view(text.constData(), std::size_t(text.size()))) && file.commit();
}

bool Qv_Tarvik_HotfolderPairNote::read(const QString& path)
{
    if (path.isEmpty())
        return false;
    OpenedFile file(QFile::encodeName(path).toStdString());
    std::string text;
    if (!file.isOpen() || !file.readAll(&text, cNoteBytes))
        return false;
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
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
    ok[5] = isPlainName(header) && isPlainName(data) && isPlainName(headerTo) && isPlainName(dataTo);
    return std::all_of(std::begin(ok), std::end(ok), [](bool b) { return b; });
}

void Qv_Tarvik_HotfolderPairNote::remove(const QString& path)
{
    if (!path.isEmpty())
        QFile::remove(path);
}
