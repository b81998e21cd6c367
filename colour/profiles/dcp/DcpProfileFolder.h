#pragma once

#include "colour/profiles/core/ProfileFolderWalk.h"
#include "colour/profiles/core/Qv_ColorProfileIF.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <set>

// Lists the camera profiles of folders (not their sub-folders).
class DcpProfileFolder
{
public:
    struct Entry
    {
        QString name;        // the file's complete base name
        QString path;        // absolute
        QString cameraModel; // the profile's UniqueCameraModel
        bool makersOwn = false; // its private data begins with the maker's mark, "Quorvel"
    };

    // The readable "*.dcp" files of the folders whose data colour space is in spaces (an empty
    // set admits all), in the order of the folders and, within a folder, of the paths. A profile
    // met again in a later folder (the same bytes: a copy, a link, a folder reached twice) keeps
    // its first place; the copies within one folder are all listed, but a file reached again
    // through another name (a link) is listed once, by its first.
    // Empty folder paths are no folders, not the working directory. The walk is the bounded
    // walk of the ICC lists (ProfileFolderWalk): it passes over hidden entries, anything but
    // plain files and files larger than any real profile, stops with what it has after a fixed
    // number of entries, bytes read or time (`elapsedMs`: the clock it reads; null: its own),
    // and reads a file again only when it has changed since an earlier walk.
    static QList<Entry> walk(const QStringList& folders,
                             const std::set<Qv_ColorProfileIF::eColorSpace>& spaces,
                             ProfileFolderWalk::Clock elapsedMs = ProfileFolderWalk::Clock());

    // The entries sorted by name; equal names keep their order.
    static QList<Entry> sortedByName(QList<Entry> entries);
    // The same as (name, path).
    static Qv_ColorProfileIF::ProfileList byName(const QList<Entry>& entries);

    // How many files the walks have read whole since the program started.
    static int wholeReads();

    // One folder: byName(walk({folder}, spaces)).
    static Qv_ColorProfileIF::ProfileList list(const QString& folder,
                                               const std::set<Qv_ColorProfileIF::eColorSpace>& spaces);
};
