#include "colour/profiles/core/Qv_ColorProfile.h"

#include "colour/profiles/lcms/Qv_ColorProfile_LCMS.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace {
// Depth first: sub-folders before the folder's own files. A folder reached again through a
// symbolic link is not walked twice, so a link loop ends.
void collectCandidates(const QString& folder, QSet<QString>& visited, QStringList& out)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty() || visited.contains(canonical))
        return;
    visited.insert(canonical);
    const QDir dir(folder);
    for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted))
        collectCandidates(dir.absoluteFilePath(sub), visited, out);
    const QStringList patterns{QStringLiteral("*.icc"), QStringLiteral("*.icm")};
    for (const QString& file : dir.entryList(patterns, QDir::Files, QDir::Unsorted))
        out << dir.absoluteFilePath(file);
}
} // namespace

Qv_ColorProfileIF::ProfileList Qv_ColorProfile::getProfileList(const ProfileClassSet& classes,
                                                               const ColorSpaceSet& spaces)
{
    ProfileList result;
    const std::set<std::uint32_t> wantedClasses = iccProfileClasses(classes);
    const std::set<std::uint32_t> wantedSpaces = iccColorSpaces(spaces);
    const QString root = profileBasePath(domainUser);
    if (root.isEmpty())
        return result;

    QSet<QString> visited;
    QStringList candidates;
    collectCandidates(root, visited, candidates);

    QList<QPair<QString, QString>> accepted; // (path, display name)
    for (const QString& path : candidates) {
        const Qv_ColorProfile_LCMS profile(path);
        if (!profile.isValid())
            continue;
        if (!wantedClasses.empty() && !wantedClasses.count(std::uint32_t(profile.profileClass())))
            continue;
        if (!wantedSpaces.empty() && !wantedSpaces.count(std::uint32_t(profile.dataColorSpace())))
            continue;
        QString name = profile.description();
        if (name.isEmpty())
            name = QFileInfo(path).baseName();
        accepted.append({path, name});
    }
    std::sort(accepted.begin(), accepted.end(),
              [](const QPair<QString, QString>& a, const QPair<QString, QString>& b) { return a.first < b.first; });

    // Ascending by name; among equal names the later (greater) path comes first.
    for (const auto& entry : accepted) {
        const auto at = std::find_if(result.begin(), result.end(),
                                     [&](const QPair<QString, QString>& r) { return !(r.first < entry.second); });
        result.insert(at, {entry.second, entry.first});
    }
    return result;
}
