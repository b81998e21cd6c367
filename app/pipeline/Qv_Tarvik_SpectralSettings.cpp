/*
 * Ties spectral weighting to a set-up's observer and illuminant and to the light files of the
 * illuminants folder. lightFiles groups the folder's files by name. readLight looks a name up
 * there: it refuses a name that more than one file claims, reads a single file, and words why no
 * spectrum came. lightFileFor reads a file only where no table light takes precedence. HeldLight
 * keeps one reading between calls, stamps the folder and the file before reading so that update()
 * reads again once either changes, and counts every change in what it holds.
 */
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
#include <cstring>
#include <functional>

namespace Qv_Tarvik_SpectralPixel {

SpectralLight lightFor(int observer, int illuminant, const SPECTRUM* lightFile)
{
    return {Qv_ColorimetryIF::observerID(Qv_ColorimetryIF::eObserver(observer)),
            Qv_ColorimetryIF::spectralWeightID(Qv_ColorimetryIF::eIlluminant(illuminant)), lightFile};
}

QString weighedLightName(int observer, int illuminant, const QString& lightName)
{
    using C = Qv_ColorimetryIF;
    const SpectralLight light = lightFor(observer, illuminant, nullptr);
    // An observer without a valid id (negative) is named as CIE 1931 2°.
    int seenBy = light.observer >= 0 ? observer : int(C::CIE_1931_2deg);
    QString seen;
    if (fromTable(light)) {
        seen = C::illuminantName(C::eIlluminant(illuminant));
    } else if (!lightName.isEmpty()) {
        seen = lightName;
    } else {
        // Neither a table light nor a file name: the light is named as D50 under 2°, whatever
        // observer was set.
        seen = C::illuminantName(C::illuminantD50);
        seenBy = C::CIE_1931_2deg;
    }
    return QCoreApplication::translate("SpectralLight", "%1, observer %2",
                                       "the light and the observer a spectral image is weighed under")
        .arg(seen, C::observerName(C::eObserver(seenBy)));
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
    // QDir matches name filters regardless of case unless told otherwise, so "Lamp.txt" and
    // "Lamp.TXT" are both listed and both grouped under "Lamp".
    for (const QFileInfo& file : files)
        byName[lightName(file)].append(file);
    QVector<NamedLight> lights;
    lights.reserve(byName.size());
    // QMap iterates its keys in order, so the lights come out sorted by name.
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
    // An empty name skips the folder listing, so it ends with null and no reason.
    const QVector<NamedLight> lights = name.isEmpty() ? QVector<NamedLight>() : lightFiles();
    auto named = std::find_if(lights.cbegin(), lights.cend(),
                              [&name](const NamedLight& light) { return light.name == name; });
    // A name claimed by two or more files reads none of them and lists every claimant.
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
        // found is told the path before the file is read, so a caller can stamp the file first.
        if (found)
            found(file);
        CgatsRefusal refusal;
        spectrum = CreateSpectrum(QFile::encodeName(file).constData(), &refusal);
        const QString where = QDir::toNativeSeparators(file);
        // A refusal with a fault is worded by that fault; a read that failed without one is worded
        // as a file that holds no spectrum.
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
    // *why is always overwritten, and is empty where the spectrum was read.
    if (why)
        *why = reason;
    return spectrum;
}

// Whether a set-up of that observer, illuminant and light name weighs under a file at all.
bool weighsUnderFile(int observer, int illuminant, const QString& name)
{
    // A table light comes first, so a name set beside it is never read.
    return !name.isEmpty() && !fromTable(lightFor(observer, illuminant, nullptr));
}

} // namespace

SPECTRUM* loadIlluminantSpectrum(const QString& name, QString* why)
{
    return readLight(name, why);
}

SPECTRUM* lightFileFor(int observer, int illuminant, const QString& name, QString* why)
{
    // Emptied first because the early return below leaves *why untouched.
    if (why)
        why->clear();
    if (!weighsUnderFile(observer, illuminant, name))
        return nullptr;
    return loadIlluminantSpectrum(name, why);
}

HeldLight::HeldLight() = default;

HeldLight::~HeldLight() = default;

bool HeldLight::update(int observer, int illuminant, const QString& name)
{
    // For the same set-up, the held reading stays where it weighs under no file, or where neither
    // the folder's stamp nor the file's has moved.
    const bool sameSetUp = m_held && observer == m_observer && illuminant == m_illuminant && name == m_name;
    const bool underFile = weighsUnderFile(observer, illuminant, name);
    const QString folder = Qv_Tarvik_ApplicationPaths::illuminantsDirPath();
    auto stampOf = [](const QString& path) {
        return path.isEmpty() ? FileStamp() : FileStamp::of(QFile::encodeName(path).constData());
    };
    // A file added, removed or renamed changes the folder; one rewritten or whose rights
    // changed changes itself.
    if (sameSetUp && (!underFile || (m_folder.unchangedAt(stampOf(folder)) && m_file.unchangedAt(stampOf(m_path)))))
        return false;
    // The change count before the new reading; the result is whether hold moved it.
    const quint64 before = m_changes;
    m_held = true;
    m_observer = observer;
    m_illuminant = illuminant;
    m_name = name;
    m_path.clear();
    m_folder = FileStamp();
    m_file = FileStamp();
    // A set-up under no file holds nothing, and that counts as a change only where a spectrum or a
    // failure was held.
    if (!underFile) {
        hold(nullptr, QString());
        return m_changes != before;
    }
    // Stamped before they are read: a change while they are read is found at the next update.
    m_folder = stampOf(folder);
    QString failure;
    // The callback runs only where exactly one file goes by the name, recording its path and stamp
    // just before the read; otherwise m_path stays empty.
    SPECTRUM* spectrum = readLight(name, &failure, [this, &stampOf](const QString& file) {
        m_path = file;
        m_file = stampOf(file);
    });
    hold(spectrum, failure);
    return m_changes != before;
}

bool HeldLight::follow(int observer, int illuminant, const QString& name)
{
    // No stamps are checked here: the files are read only where the set-up differs or nothing is
    // held.
    if (m_held && observer == m_observer && illuminant == m_illuminant && name == m_name)
        return false;
    return update(observer, illuminant, name);
}

void HeldLight::clear()
{
    // With m_held false, the next update or follow reads afresh even for the same set-up.
    m_held = false;
    m_path.clear();
    m_folder = FileStamp();
    m_file = FileStamp();
    hold(nullptr, QString());
}

void HeldLight::hold(SPECTRUM* spectrum, const QString& failure)
{
    // hold owns the spectrum from here on, whether it is kept or replaced.
    std::unique_ptr<SPECTRUM> taken(spectrum);
    // Compared by their bytes: a value of no number is the same as itself here.
    const bool same = taken && m_spectrum
                          ? taken->start == m_spectrum->start && taken->end == m_spectrum->end &&
                                taken->step == m_spectrum->step &&
                                std::memcmp(taken->values, m_spectrum->values, sizeof taken->values) == 0
                          : taken == m_spectrum;
    // Both null count as the same, and one null against a spectrum as a change; a new failure text
    // counts even where the spectrum matches.
    if (!same || failure != m_failure)
        ++m_changes;
    m_spectrum = std::move(taken);
    m_failure = failure;
}

} // namespace Qv_Tarvik_SpectralPixel
