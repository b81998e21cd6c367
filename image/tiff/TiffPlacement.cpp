#include "image/tiff/TiffPlacement.h"

#include "image/core/Placement.h"

#include <tiffio.h>

namespace TiffPlacement {

Placement read(TIFF* tif)
{
    Placement placement;
    float x = 0.0f, y = 0.0f;
    quint16 unit = RESUNIT_INCH;  // what a file without the unit means
    if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x) == 1 && TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y) == 1) {
        TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
        placement.setResolution(x, y, unit);
    }
    quint16 orientation = 0;
    if (TIFFGetField(tif, TIFFTAG_ORIENTATION, &orientation) == 1)
        placement.setOrientation(orientation);
    return placement;
}

void write(TIFF* tif, const Placement& placement)
{
    // Each value by itself: a caller may have set only one of them (per inch).
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT,
                 placement.hasResolution() ? placement.resolutionUnit : quint16(RESUNIT_INCH));
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, placement.xResolution > 0.0f ? placement.xResolution : 72.0f);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, placement.yResolution > 0.0f ? placement.yResolution : 72.0f);
    // Rows written as they were stored: the source's orientation still says how to show them.
    if (placement.orientation != 0)
        TIFFSetField(tif, TIFFTAG_ORIENTATION, placement.orientation);
}

} // namespace TiffPlacement
