#pragma once

#include <QString>

// The two files of a hyperspectral image: the text header "<name>.hdr" and its samples in
// "<name>.raw" beside it. Only the file name's own suffix is exchanged, never a ".hdr" or
// ".raw" elsewhere in the path, and it keeps the case it is written in, letter by letter
// ("cube.HDR" goes with "cube.RAW", "cube.Hdr" with "cube.Raw"). Each gives an empty text for a
// name that does not end in the other's suffix: such a file has no partner.
QString enviDataPathFor(const QString& headerPath);
QString enviHeaderPathFor(const QString& dataPath);
