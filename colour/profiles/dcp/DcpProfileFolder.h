#pragma once

#include "colour/profiles/core/Qv_ColorProfileIF.h"

#include <QString>

#include <set>

// Lists the camera profiles of one folder (not its sub-folders).
class DcpProfileFolder
{
public:
    // The readable "*.dcp" files of the folder (any case of the suffix) that open as camera
    // profiles and whose data colour space is in spaces (an empty set admits all), as (complete
    // base name, absolute path) sorted by name; equal names keep the later one first. An empty
    // folder path lists nothing: it is no folder, not the working directory.
    static Qv_ColorProfileIF::ProfileList list(const QString& folder,
                                               const std::set<Qv_ColorProfileIF::eColorSpace>& spaces);
};
