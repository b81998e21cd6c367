#include "app/pipeline/Qv_Tarvik_SpectralSettings.h"

#include "app/core/MeasurementReasons.h"
#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"
#include "colour/maths/files/CgatsReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace Qv_Tarvik_SpectralPixel {

SpectralLight lightFor(int observer, int illuminant, const SPECTRUM* lightFile)
{
    return {Qv_ColorimetryIF::observerID(Qv_ColorimetryIF::eObserver(observer)),
            Qv_ColorimetryIF::spectralWeightID(Qv_ColorimetryIF::eIlluminant(illuminant)), lightFile};
}

SPECTRUM* loadIlluminantSpectrum(const QString& name)
{
    return loadIlluminantSpectrum(name, nullptr);
}

SPECTRUM* loadIlluminantSpectrum(const QString& name, QString* why)
{
    QString reason;
    SPECTRUM* spectrum = nullptr;
    const QString folder = Qv_Tarvik_ApplicationPaths::illuminantsDirPath();
    const QFileInfoList files = name.isEmpty() || folder.isEmpty()
                                    ? QFileInfoList()
                                    : QDir(folder).entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
    auto named = std::find_if(files.cbegin(), files.cend(),
                              [&name](const QFileInfo& file) { return file.completeBaseName() == name; });
    if (named != files.cend()) {
        CgatsRefusal refusal;
        spectrum = CreateSpectrum(QFile::encodeName(named->absoluteFilePath()).constData(), &refusal);
        const QString where = QDir::toNativeSeparators(named->absoluteFilePath());
        if (!spectrum)
            reason = refusal.fault != CgatsFault::None
                         ? QCoreApplication::translate("SpectralLight", "The light file %1 cannot be read: %2.")
                               .arg(where, measurementFaultReason(refusal))
                         : QCoreApplication::translate("SpectralLight", "The light file %1 holds no spectrum.")
                               .arg(where);
    } else if (!name.isEmpty()) {
        reason = QCoreApplication::translate("SpectralLight", "There is no light file \"%1\" in the illuminants "
                                                              "folder %2.")
                     .arg(name, QDir::toNativeSeparators(folder));
    }
    if (why)
        *why = reason;
    return spectrum;
}

SPECTRUM* lightFileFor(int observer, int illuminant, const QString& name, QString* why)
{
    if (why)
        why->clear();
    if (name.isEmpty() || fromTable(lightFor(observer, illuminant, nullptr)))
        return nullptr;
    return loadIlluminantSpectrum(name, why);
}

} // namespace Qv_Tarvik_SpectralPixel
