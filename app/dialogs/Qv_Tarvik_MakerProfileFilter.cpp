/*
 * Tells maker profiles apart by a folder name in their path, matched case-insensitively.
 */
#include "app/dialogs/Qv_Tarvik_MakerProfileFilter.h"

#include <QDir>

bool isMakerProfilePath(const QString& path)
{
    return QDir::fromNativeSeparators(path).contains(QLatin1String("/Quorvel Profiles/"), Qt::CaseInsensitive);
}
