#include "image/tiff/TiffResolution.h"

#include "image/core/RawImage.h"

#include <tiffio.h>

namespace TiffResolution {

void read(TIFF* tif, RawImage& image)
{
    float x = 0.0f, y = 0.0f;
    quint16 unit = RESUNIT_INCH;  // what a file without the unit means
    if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x) != 1 || TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y) != 1) {
        image.setResolution(0.0, 0.0, 0);
        return;
    }
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    image.setResolution(x, y, unit);
}

void write(TIFF* tif, const RawImage& image)
{
    // Each value by itself: a caller may have set only one of them (per inch).
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, image.hasResolution() ? image._resolutionUnit : quint16(RESUNIT_INCH));
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, image._xResolution > 0.0f ? image._xResolution : 72.0f);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, image._yResolution > 0.0f ? image._yResolution : 72.0f);
}

} // namespace TiffResolution
