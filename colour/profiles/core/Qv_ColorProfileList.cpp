#include "colour/profiles/core/Qv_ColorProfile.h"

#include "colour/profiles/core/ProfileFolderWalk.h"
#include "colour/profiles/lcms/Qv_ColorProfile_LCMS.h"
#include "colour/profiles/platform/Qv_ColorProfile_Linux.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <memory>

namespace {
constexpr int kHeaderBytes = 128;

std::uint32_t be32(const char* p)
{
    return std::uint32_t(std::uint8_t(p[0])) << 24 | std::uint32_t(std::uint8_t(p[1])) << 16 |
           std::uint32_t(std::uint8_t(p[2])) << 8 | std::uint32_t(std::uint8_t(p[3]));
}

bool admits(const std::set<std::uint32_t>& wanted, std::uint32_t value)
{
    return wanted.empty() || wanted.count(value) > 0;
}

// What the listings keep of a sound ICC profile.
struct IccFacts : ProfileFolderWalk::Facts
{
    std::uint32_t profileClass = 0;
    std::uint32_t profileSpace = 0;
    QString description;
};

bool isIccName(const QString& name)
{
    return name.endsWith(QLatin1String(".icc"), Qt::CaseInsensitive) ||
           name.endsWith(QLatin1String(".icm"), Qt::CaseInsensitive);
}

std::shared_ptr<const ProfileFolderWalk::Facts> readIcc(const QByteArray& bytes)
{
    const Qv_ColorProfile_LCMS profile(bytes);
    if (!profile.isValid())
        return nullptr;
    auto facts = std::make_shared<IccFacts>();
    facts->profileClass = std::uint32_t(profile.profileClass());
    facts->profileSpace = std::uint32_t(profile.dataColorSpace());
    facts->description = profile.description();
    return facts;
}

const ProfileFolderWalk::Kind kIccKind{"Profile list", &isIccName, kHeaderBytes, &readIcc};

ProfileFolderWalk::Cache& listCache()
{
    static ProfileFolderWalk::Cache cache;
    return cache;
}

// What the walk knows of a profile of the request at `path`; null for anything else. The
// header is asked first, so that a file of another class or colour space is not read whole.
const IccFacts* lookAt(ProfileFolderWalk& walk, const QString& path, const std::set<std::uint32_t>& classes,
                       const std::set<std::uint32_t>& spaces, ProfileFolderWalk::File* file)
{
    const auto headerAdmits = [&](const QByteArray& header) {
        return admits(classes, be32(header.constData() + 12)) &&
               admits(spaces, be32(header.constData() + 16));
    };
    const auto always = [](qint64) { return true; }; // the digest tells copies apart
    if (!walk.look(path, headerAdmits, always, file))
        return nullptr;
    const auto* facts = static_cast<const IccFacts*>(file->facts.get());
    if (!admits(classes, facts->profileClass) || !admits(spaces, facts->profileSpace))
        return nullptr;
    return facts;
}

struct Found
{
    QString path;
    QString name;
};

Found foundAt(const QString& path, const IccFacts& facts)
{
    return {path, facts.description.isEmpty() ? QFileInfo(path).baseName() : facts.description};
}
} // namespace

int Qv_ColorProfile::profileListReads()
{
    return listCache().wholeReads();
}

Qv_ColorProfileIF::ProfileList Qv_ColorProfile::getProfileList(const ProfileClassSet& classes,
                                                               const ColorSpaceSet& spaces,
                                                               const QStringList& extraFolders)
{
    const std::set<std::uint32_t> wantedClasses = iccProfileClasses(classes);
    const std::set<std::uint32_t> wantedSpaces = iccColorSpaces(spaces);

    // Folders in order of precedence; a profile already found (the same bytes, a link to the
    // same file or a copy) is not listed again from a later folder.
    QList<QPair<QString, bool>> folders; // (folder, with sub-folders)
    for (const QString& folder : Qv_ColorProfile_Linux::profileSearchFolders())
        folders.append({folder, true});
    for (const QString& folder : extraFolders) {
        if (!folder.isEmpty())
            folders.append({folder, false});
    }

    ProfileFolderWalk walk(kIccKind, listCache());
    for (const auto& folder : qAsConst(folders))
        walk.addRoot(folder.first);
    QSet<QByteArray> seen;
    QList<Found> accepted;
    for (const auto& folder : qAsConst(folders)) {
        for (const ProfileFolderWalk::Candidate& candidate : walk.candidates(folder.first, folder.second)) {
            if (!walk.goesOn(candidate.path))
                break;
            ProfileFolderWalk::File file;
            const IccFacts* facts = lookAt(walk, candidate.path, wantedClasses, wantedSpaces, &file);
            if (!facts || seen.contains(file.digest))
                continue;
            seen.insert(file.digest);
            accepted.append(foundAt(candidate.path, *facts));
        }
    }
    // Ascending by name; among equal names the later (greater) path comes first. Sorted once:
    // a folder of thousands of profiles is listed every time a dialog opens.
    std::sort(accepted.begin(), accepted.end(), [](const Found& a, const Found& b) {
        if (a.name != b.name)
            return a.name < b.name;
        return b.path < a.path;
    });
    ProfileList result;
    result.reserve(accepted.size());
    for (const Found& entry : qAsConst(accepted))
        result.append({entry.name, entry.path});
    return result;
}

bool Qv_ColorProfile::getProfileListEntry(const QString& path, const ProfileClassSet& classes,
                                          const ColorSpaceSet& spaces, QPair<QString, QString>* entry)
{
    if (path.isEmpty())
        return false;
    ProfileFolderWalk walk(kIccKind, listCache());
    ProfileFolderWalk::File file;
    const IccFacts* facts = lookAt(walk, path, iccProfileClasses(classes), iccColorSpaces(spaces), &file);
    if (!facts)
        return false;
    if (entry) {
        const Found found = foundAt(path, *facts);
        *entry = {found.name, found.path};
    }
    return true;
}
