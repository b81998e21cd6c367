#include "colour/profiles/dcp/DcpProfileFolder.h"

#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"
#include "colour/profiles/dcp/DcpContent.h"
#include "colour/profiles/dcp/DcpReader.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <memory>

namespace {
// What the lists keep of a camera profile file.
struct DcpFacts : ProfileFolderWalk::Facts
{
    Qv_ColorProfileIF::eColorSpace space = Qv_ColorProfileIF::csGRAY;
    QString cameraModel;
    bool makersOwn = false;
};

// Only the exact lower-case suffix names a camera profile to the profile factory.
bool isDcpName(const QString& name)
{
    return name.endsWith(QLatin1String(".dcp"), Qt::CaseSensitive);
}

std::shared_ptr<const ProfileFolderWalk::Facts> readDcp(const QByteArray& bytes)
{
    // Bytes that hold no camera profile still open from their path, as a grey profile.
    DcpContent content;
    DcpReader::read(bytes, content);
    auto facts = std::make_shared<DcpFacts>();
    facts->space =
        Qv_ColorimetryIF::isNull(content.colorMatrix1) ? Qv_ColorProfileIF::csGRAY : Qv_ColorProfileIF::csRGB;
    facts->cameraModel = content.cameraModel;
    facts->makersOwn = content.privateData.startsWith(QByteArrayLiteral("Quorvel"));
    return facts;
}

const ProfileFolderWalk::Kind kDcpKind{"Camera profile list", &isDcpName, 0, &readDcp};

ProfileFolderWalk::Cache& dcpCache()
{
    static ProfileFolderWalk::Cache cache;
    return cache;
}
} // namespace

QList<DcpProfileFolder::Entry> DcpProfileFolder::walk(const QStringList& folders,
                                                      const std::set<Qv_ColorProfileIF::eColorSpace>& spaces,
                                                      ProfileFolderWalk::Clock elapsedMs)
{
    ProfileFolderWalk walk(kDcpKind, dcpCache(), std::move(elapsedMs));
    // A folder named twice, or linked, is walked once; sub-folders are not walked.
    QList<QList<ProfileFolderWalk::Candidate>> candidates;
    for (const QString& folder : folders)
        candidates.append(walk.candidates(folder, false));

    // Only copies in other folders are left out, and a file whose size no other file of
    // another folder has cannot be one: only the others are hashed.
    QHash<qint64, QList<QPair<int, ProfileFolderWalk::FileKey>>> sizes; // size -> (folder, file)
    for (int folder = 0; folder < candidates.size(); ++folder) {
        for (const ProfileFolderWalk::Candidate& c : qAsConst(candidates[folder]))
            sizes[c.size].append({folder, c.file});
    }
    const auto copyMayBeElsewhere = [&](const ProfileFolderWalk::Candidate& c, int folder) {
        for (const auto& other : sizes.value(c.size)) {
            if (other.first != folder && other.second != c.file)
                return true;
        }
        return false;
    };

    // A profile of an earlier folder hides its copies in later ones; copies within one folder
    // are that folder's own files and all stay.
    QList<Entry> result;
    QSet<QByteArray> seen;
    for (int folder = 0; folder < candidates.size(); ++folder) {
        QSet<QByteArray> seenHere;
        for (const ProfileFolderWalk::Candidate& c : qAsConst(candidates[folder])) {
            if (!walk.goesOn(c.path))
                return result;
            // A file that changed since it was listed may have become a copy of any size.
            const auto wantsDigest = [&](qint64 size) {
                return size != c.size || copyMayBeElsewhere(c, folder);
            };
            ProfileFolderWalk::File file;
            if (!walk.look(c.path, nullptr, wantsDigest, &file))
                continue;
            const auto* facts = static_cast<const DcpFacts*>(file.facts.get());
            if (!spaces.empty() && spaces.count(facts->space) == 0)
                continue;
            if (!file.digest.isEmpty()) {
                if (seen.contains(file.digest))
                    continue;
                seenHere.insert(file.digest);
            }
            result.append(
                {QFileInfo(c.path).completeBaseName(), c.path, facts->cameraModel, facts->makersOwn});
        }
        seen.unite(seenHere);
    }
    return result;
}

QList<DcpProfileFolder::Entry> DcpProfileFolder::sortedByName(QList<Entry> entries)
{
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}

Qv_ColorProfileIF::ProfileList DcpProfileFolder::byName(const QList<Entry>& entries)
{
    Qv_ColorProfileIF::ProfileList result;
    for (const Entry& e : sortedByName(entries))
        result.append(qMakePair(e.name, e.path));
    return result;
}

int DcpProfileFolder::wholeReads()
{
    return dcpCache().wholeReads();
}

Qv_ColorProfileIF::ProfileList DcpProfileFolder::list(const QString& folder,
                                                      const std::set<Qv_ColorProfileIF::eColorSpace>& spaces)
{
    return byName(walk({folder}, spaces));
}
