#include "image/envi/EnviPair.h"

namespace {

// path with its suffix `from` (matched in any case) replaced by `to` in the case of the letters
// it replaces; empty where the path does not end in `from`.
QString exchangeSuffix(const QString& path, QLatin1String from, QLatin1String to)
{
    if (!path.endsWith(from, Qt::CaseInsensitive))
        return QString();
    QString exchanged = path;
    const int start = path.size() - from.size();
    for (int i = 0; i < from.size(); ++i) {
        const QChar written = path.at(start + i);
        const QChar wanted = to.at(i);
        exchanged[start + i] = written.isUpper() ? wanted.toUpper() : wanted;
    }
    return exchanged;
}

} // namespace

QString enviDataPathFor(const QString& headerPath)
{
    return exchangeSuffix(headerPath, QLatin1String(".hdr"), QLatin1String(".raw"));
}

QString enviHeaderPathFor(const QString& dataPath)
{
    return exchangeSuffix(dataPath, QLatin1String(".raw"), QLatin1String(".hdr"));
}
