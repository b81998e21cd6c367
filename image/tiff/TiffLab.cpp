/*
 * Converts one row in place, viewed as a width × 1 image with no profile; a view that cannot be
 * made leaves the row unchanged.
 */
#include "image/tiff/TiffLab.h"

#include "colour/profiles/image/Qv_ColorImageIF.h"

#include <memory>

void convertTiffLabRow(uchar* row, quint32 width, int bits, int channels)
{
    std::unique_ptr<Qv_ColorImageIF> view(Qv_ColorImageIF::createColorImage(
        row, int(width), 1, Qv_ColorProfileIF::csNone, bits, channels, 0, false));
    if (view)
        view->convertLab_CIE2ICC();
}
