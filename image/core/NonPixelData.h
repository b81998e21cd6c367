#pragma once

#include <QtGlobal>

// How many bytes of a file are not its pixels: its tags, profiles, previews, comments and
// whatever else a metadata tool reads and copies from it. They are counted by walking the
// structure of TIFF files (camera raws laid out as TIFF among them), JPEG and PNG files; of
// other files nothing is known.
namespace NonPixelData {

struct Count
{
    // Whether the file is one of the kinds whose structure is walked.
    bool known = false;
    // The bytes counted; once they pass `enough`, the walk stops there.
    quint64 bytes = 0;
};

// The file behind fd, read by offset (its position is left alone). The walk reads the
// directories, segment and chunk headers (and a JPEG's scans, to find where they end), and
// stops once `enough` is passed; directories that point into each other or past the end, and
// lengths past the end, are walked once or cut at the end. Values that several entries point
// to count once for each. A TIFF whose directories pass the bounds of the walk over them
// (image/tiff/TiffDirectoryWalk.h) counts as more than `enough`.
Count of(int fd, quint64 enough);

} // namespace NonPixelData
