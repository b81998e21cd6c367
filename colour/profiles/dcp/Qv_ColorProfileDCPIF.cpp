#include "colour/profiles/dcp/Qv_ColorProfileDCPIF.h"

#include "colour/profiles/dcp/DcpProfileFolder.h"

#include <QStandardPaths>

QString Qv_ColorProfileDCPIF::dcpProfileBasePath()
{
    const QString data = QStandardPaths::standardLocations(QStandardPaths::AppDataLocation).value(0);
    if (data.isEmpty())
        return QString();
    return data + QStringLiteral("/CameraProfiles/");
}

Qv_ColorProfileIF::ProfileList Qv_ColorProfileDCPIF::getDcpProfileList(const std::set<eColorSpace>& spaces)
{
    return DcpProfileFolder::list(dcpProfileBasePath(), spaces);
}
