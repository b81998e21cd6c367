#include "app/pipeline/Qv_Tarvik_SpectralSettings.h"

#include "app/core/MeasurementReasons.h"
#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"
#include "colour/maths/files/CgatsReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStringList>

#include <algorithm>
#include <functional>

#include <sys/stat.h>

namespace Qv_Tarvik_SpectralPixel {

SpectralLight lightFor(int observer, int illuminant, const SPECTRUM* lightFile)
{
    return {Qv_ColorimetryIF::observerID(Qv_ColorimetryIF::eObserver(observer)),
            Qv_ColorimetryIF::spectralWeightID(Qv_ColorimetryIF::eIlluminant(illuminant)), lightFile};
}

QVector<NamedLight> lightFiles()
{
    const QString folder = Qv_Tarvik_ApplicationPaths::illuminantsDirPath();
    if (folder.isEmpty())
        return {};
    // The files of one name keep the order of their file names, so that they are named alike
    // every time.
    const QFileInfoList files =
        QDir(folder).entryInfoList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    QMap<QString, QFileInfoList> byName;
    for (const QFileInfo& file : files)
        byName[lightName(file)].append(file);
    QVector<NamedLight> lights;
    lights.reserve(byName.size());
    for (auto it = byName.cbegin(); it != byName.cend(); ++it)
        lights.append({it.key(), it.value()});
    return lights;
}

QString lightName(const QFileInfo& file)
{
    return file.completeBaseName();
}

namespace {

// loadIlluminantSpectrum, telling `found` (where given) which file it reads before it reads it.
SPECTRUM* readLight(const QString& name, QString* why, const std::function<void(const QString&)>& found = {})
{
    QString reason;
    SPECTRUM* spectrum = nullptr;
    const QString folder = Qv_Tarvik_ApplicationPaths::illuminantsDirPath();
    const QVector<NamedLight> lights = name.isEmpty() ? QVector<NamedLight>() : lightFiles();
    auto named = std::find_if(lights.cbegin(), lights.cend(),
                              [&name](const NamedLight& light) { return light.name == name; });
    if (named != lights.cend() && named->files.size() > 1) {
        QStringList claimants;
        for (const QFileInfo& file : named->files)
            claimants << file.fileName();
        reason = QCoreApplication::translate("SpectralLight",
                                             "The light \"%1\" is claimed by more than one file in "
                                             "the illuminants folder %2: %3. None of them is read; "
                                             "rename or remove all but one.")
                     .arg(name, QDir::toNativeSeparators(folder), claimants.join(QStringLiteral(", ")));
    } else if (named != lights.cend()) {
        const QString file = named->files.first().absoluteFilePath();
        if (found)
            found(file);
        CgatsRefusal refusal;
        spectrum = CreateSpectrum(QFile::encodeName(file).constData(), &refusal);
        const QString where = QDir::toNativeSeparators(file);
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

// Whether a set-up of that observer, illuminant and light name weighs under a file at all.
bool weighsUnderFile(int observer, int illuminant, const QString& name)
{
    return !name.isEmpty() && !fromTable(lightFor(observer, illuminant, nullptr));
}

} // namespace

SPECTRUM* loadIlluminantSpectrum(const QString& name, QString* why)
{
    return readLight(name, why);
}

SPECTRUM* lightFileFor(int observer, int illuminant, const QString& name, QString* why)
{
    if (why)
        why->clear();
    if (!weighsUnderFile(observer, illuminant, name))
        return nullptr;
    return loadIlluminantSpectrum(name, why);
}

bool HeldLight::Stamp::operator==(const Stamp& other) const
{
    return device == other.device && inode == other.inode && size == other.size &&
           modified == other.modified && changed == other.changed;
}

HeldLight::Stamp HeldLight::Stamp::of(const QString& path)
{
    Stamp stamp;
    struct stat st;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return stamp;
    auto ns = [](const timespec& t) { return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec; };
    stamp.device = static_cast<unsigned long long>(st.st_dev);
    stamp.inode = static_cast<unsigned long long>(st.st_ino);
    stamp.size = static_cast<long long>(st.st_size);
    stamp.modified = ns(st.st_mtim);
    stamp.changed = ns(st.st_ctim);
    return stamp;
}

HeldLight::HeldLight() = default;

HeldLight::~HeldLight() = default;

bool HeldLight::update(int observer, int illuminant, const QString& name)
{
    const bool sameSetUp = m_held && observer == m_observer && illuminant == m_illuminant && name == m_name;
    const bool underFile = weighsUnderFile(observer, illuminant, name);
    const QString folder = Qv_Tarvik_ApplicationPaths::illuminantsDirPath();
    // A file added, removed or renamed changes the folder; one rewritten or whose rights
    // changed changes itself.
    if (sameSetUp && (!underFile || (Stamp::of(folder) == m_folder && Stamp::of(m_path) == m_file)))
        return false;
    clear();
    m_held = true;
    m_observer = observer;
    m_illuminant = illuminant;
    m_name = name;
    if (!underFile)
        return true;
    // Stamped before they are read: a change while they are read is found at the next update.
    m_folder = Stamp::of(folder);
    m_spectrum.reset(readLight(name, &m_failure, [this](const QString& file) {
        m_path = file;
        m_file = Stamp::of(file);
    }));
    return true;
}

void HeldLight::clear()
{
    m_held = false;
    m_spectrum.reset();
    m_failure.clear();
    m_path.clear();
    m_folder = Stamp();
    m_file = Stamp();
}

} // namespace Qv_Tarvik_SpectralPixel
