#include "image/core/Image.h"

// Hyperspectral header and data pairs ("hdr"), PDF separations ("pdf"), tagged spectral
// containers ("aix") and swatch exchange files ("ase") are read by readers of their own, which
// this build does not contain yet: such a file is not loaded.
bool Image::loadBinaryFileImage(const QString& extension, const QString& path)
{
    Q_UNUSED(extension);
    Q_UNUSED(path);
    return false;
}
