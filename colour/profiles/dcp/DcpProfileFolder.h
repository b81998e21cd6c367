#pragma once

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
    };

    // The readable "*.dcp" files of the folders whose data colour space is in spaces (an empty
    // set admits all), in the order of the folders and, within a folder, of the paths. A profile
    // met again in a later folder (the same bytes: a copy, a link, a folder reached twice) keeps
    // its first place; the files of one folder are all listed, copies or not.
    // Empty folder paths are no folders, not the working directory. The walk is bounded like
    // the ICC lists: hidden entries, anything but plain files and files larger than any real
    // profile are passed over, and it stops after a fixed number of directory entries.
    static QList<Entry> walk(const QStringList& folders,
                             const std::set<Qv_ColorProfileIF::eColorSpace>& spaces);

    // The entries as (name, path), sorted by name; equal names keep their order.
    static Qv_ColorProfileIF::ProfileList byName(const QList<Entry>& entries);

    // One folder: byName(walk({folder}, spaces)).
    static Qv_ColorProfileIF::ProfileList list(const QString& folder,
                                               const std::set<Qv_ColorProfileIF::eColorSpace>& spaces);
};
