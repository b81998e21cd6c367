#include "app/dialogs/Qv_Tarvik_ProfileEntries.h"

#include "app/core/Qv_Tarvik_ApplicationPaths.h"
#include "app/dialogs/Qv_Tarvik_MakerProfileFilter.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <memory>

namespace {
bool holdsPath(const QComboBox* box, const QString& path)
{
    return box->findData(path, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0;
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
    // file names.
    QHash<QString, int> named;
    for (const auto& e : list)
        ++named[e.first];
    for (auto& e : list)
        if (named.value(e.first) > 1)
            e.first = QStringLiteral("%1 (%2)").arg(e.first, QFileInfo(e.second).fileName());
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
