#include "app/pipeline/Qv_Tarvik_SpectralSettings.h"

#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"
#include "colour/maths/files/CgatsReader.h"

#include <QDir>
#include <QFileInfo>

namespace Qv_Tarvik_SpectralPixel {

SpectralLight lightFor(int observer, int illuminant, const SPECTRUM* lightFile)
{
    return {Qv_ColorimetryIF::observerID(Qv_ColorimetryIF::eObserver(observer)),
            Qv_ColorimetryIF::spectralWeightID(Qv_ColorimetryIF::eIlluminant(illuminant)), lightFile};
}

SPECTRUM* loadIlluminantSpectrum(const QString& name)
{
    if (name.isEmpty())
        return nullptr;
    const QString folder = Qv_Tarvik_ApplicationPaths::illuminantsDirPath();
    if (folder.isEmpty())
        return nullptr;
    const QFileInfoList files =
        QDir(folder).entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo& file : files) {
        if (file.completeBaseName() == name)
            return CreateSpectrum(file.absoluteFilePath().toUtf8().constData());
    }
    return nullptr;
}

} // namespace Qv_Tarvik_SpectralPixel
