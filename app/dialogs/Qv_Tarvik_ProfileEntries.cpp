#include "app/dialogs/Qv_Tarvik_ProfileEntries.h"

#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "app/dialogs/Qv_Tarvik_MakerProfileFilter.h"

#include <QComboBox>
#include <QDir>
#include <QHash>
#include <QStringList>

#include <algorithm>
#include <memory>

namespace {
bool holdsPath(const QComboBox* box, const QString& path)
{
    return box->findData(path, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0;
}

// The last `count` parts of a path ("colord/sRGB.icc" for two), the whole path where it has no more.
QString lastParts(const QString& path, int count)
{
    const QStringList parts = path.split(QLatin1Char('/'));
    return parts.mid(std::max(0, int(parts.size()) - count)).join(QLatin1Char('/'));
}

// The shortest end of `path` that no other of `paths` ends in: its file name where that is its
// own, else as many folders before it as set it apart ("colord/sRGB.icc").
QString distinctEnd(const QString& path, const QStringList& paths)
{
    const int parts = int(path.count(QLatin1Char('/'))) + 1;
    for (int count = 1; count < parts; ++count) {
        const QString end = lastParts(path, count);
        const bool shared = std::any_of(paths.cbegin(), paths.cend(), [&](const QString& other) {
            return other != path && lastParts(other, count) == end;
        });
        if (!shared)
            return end;
    }
    return path;
}
} // namespace

Qv_ColorProfileIF::ProfileList kindProfileList(const Qv_ColorProfileIF::ProfileClassSet& classes,
                                               const Qv_ColorProfileIF::ColorSpaceSet& spaces, const QString& inUse)
{
    const QString shipped = Qv_Tarvik_ApplicationPaths::resourcesDirPath();
    Qv_ColorProfileIF::ProfileList list =
        Qv_ColorProfileIF::getProfileList(classes, spaces, shipped.isEmpty() ? QStringList() : QStringList{shipped});
    const bool listed = std::any_of(list.cbegin(), list.cend(), [&](const auto& e) { return e.second == inUse; });
    QPair<QString, QString> entry;
    if (!inUse.isEmpty() && !listed && Qv_ColorProfileIF::getProfileListEntry(inUse, classes, spaces, &entry)) {
        const auto at = std::find_if(list.begin(), list.end(), [&](const auto& e) { return !(e.first < entry.first); });
        list.insert(at, entry);
    }
    // Profiles of one description (makers ship several under one name) are told apart by their
    // file names, and where those agree too (a profile folder and one below it), by as many of
    // their folders as it takes.
    QHash<QString, QStringList> named;
    for (const auto& e : list)
        named[e.first] << e.second;
    for (auto& e : list) {
        const QStringList& alike = named[e.first];
        if (alike.size() > 1)
            e.first = QStringLiteral("%1 (%2)").arg(e.first, QDir::toNativeSeparators(distinctEnd(e.second, alike)));
    }
    return list;
}

bool appendDefaultEntries(QComboBox* box, const QStringList& paths, int channels)
{
    bool added = false;
    for (const QString& path : paths) {
        if (path.isEmpty() || holdsPath(box, path))
            continue;
        const std::unique_ptr<Qv_ColorProfileIF> profile(Qv_ColorProfileIF::createProfile(path));
        if (!profile || Qv_ColorProfileIF::colorChannelsFromSpace(profile->dataColorSpace()) != channels ||
            holdsPath(box, profile->path()))
            continue;
        box->addItem(profile->description(), profile->path());
        added = true;
    }
    return added;
}

void appendProfileEntries(QComboBox* box, const Qv_ColorProfileIF::ProfileList& list, bool makerOnly,
                          bool separatorFirst)
{
    bool separatorDue = separatorFirst;
    for (const auto& entry : list) {
        if (makerOnly && !isMakerProfilePath(entry.second))
            continue;
        if (holdsPath(box, entry.second))
            continue;
        if (separatorDue) {
            box->insertSeparator(box->count());
            separatorDue = false;
        }
        box->addItem(entry.first, entry.second);
    }
}

void selectProfileEntry(QComboBox* box, const QString& path)
{
    box->setEnabled(box->count() > 0);
    if (path.isEmpty())
        return;
    const int index = box->findData(path, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        box->setCurrentIndex(index);
}
