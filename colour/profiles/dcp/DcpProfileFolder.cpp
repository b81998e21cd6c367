#include "colour/profiles/dcp/DcpProfileFolder.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

Qv_ColorProfileIF::ProfileList DcpProfileFolder::list(const QString& folder,
                                                      const std::set<Qv_ColorProfileIF::eColorSpace>& spaces)
{
    Qv_ColorProfileIF::ProfileList result;
    if (folder.isEmpty())
        return result;
    const QDir dir(folder);
    if (!dir.exists())
        return result;
    const QFileInfoList files =
        dir.entryInfoList({QStringLiteral("*.dcp")}, QDir::Files | QDir::Readable, QDir::Unsorted);
    for (const QFileInfo& info : files) {
        const QString name = info.completeBaseName();
        const QString path = info.absoluteFilePath();
        const std::unique_ptr<Qv_ColorProfileIF> profile(Qv_ColorProfileIF::createProfile(path));
        if (!profile || !profile->isDCP())
            continue;
        if (!spaces.empty() && spaces.count(profile->dataColorSpace()) == 0)
            continue;
        int at = 0;
        while (at < result.size() && result.at(at).first < name)
            ++at;
        result.insert(at, qMakePair(name, path));
    }
    return result;
}
