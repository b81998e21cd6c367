/*
 * Serves the ICC profiles compiled into the program as a Qt resource. An id maps to a file name
 * under the fixed prefix, and a path under that prefix is read whole. The resource set is
 * registered before each lookup or read, and the interface's static functions forward here.
 */
#include "colour/profiles/core/Qv_ColorResource.h"

#include <QFile>

#include <mutex>

// Q_INIT_RESOURCE must be used outside any namespace, and in a static library nothing
// registers the set by itself, so every entry point below registers it first.
static void registerBuiltInProfiles()
{
    Q_INIT_RESOURCE(Qv_Tessivo);
}

const QString Qv_ColorResource::cICCProfileBasePath = QStringLiteral(":/Qv_Tessivo/Resources/ICC Profiles/");

void Qv_ColorResource::initIfNeeded()
{
    static std::once_flag once;
    std::call_once(once, registerBuiltInProfiles);
}

QString Qv_ColorResource::ICCProfilePath(Qv_ColorResourceIF::eICCProfile id)
{
    initIfNeeded();
    // Indexed by the enum's value, so the order must match it: sRGB = 3 picks "sRGB Profile.icc".
    static const char* const names[] = {
        "Generic Lab Profile.icc", "Generic XYZ Profile.icc", "AdobeRGB1998.icc",
        "sRGB Profile.icc",        "VantorRGB.icc",           "P3DCI.icc",
    };
    const int i = int(id);
    if (i < 0 || i >= int(sizeof(names) / sizeof(names[0])))
        return cICCProfileBasePath;
    return cICCProfileBasePath + QLatin1String(names[i]);
}

QByteArray Qv_ColorResource::ICCProfileBuffer(const QString& path)
{
    // Checked before anything is opened, so a path outside the built-in resources is never read,
    // even one on disk.
    if (!path.startsWith(cICCProfileBasePath, Qt::CaseSensitive))
        return {};
    initIfNeeded();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QByteArray Qv_ColorResource::ICCProfileBuffer(Qv_ColorResourceIF::eICCProfile id)
{
    return ICCProfileBuffer(ICCProfilePath(id));
}

QString Qv_ColorResourceIF::ICCProfilePath(eICCProfile id)
{
    return Qv_ColorResource::ICCProfilePath(id);
}

QByteArray Qv_ColorResourceIF::ICCProfileBuffer(eICCProfile id)
{
    return Qv_ColorResource::ICCProfileBuffer(id);
}
