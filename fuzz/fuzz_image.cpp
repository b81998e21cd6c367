// The image loader for TIFF, JPEG and PNG files: the kind is sniffed from the bytes, as for a
// file the user opens. A picture of more than 16 megapixels is skipped: a few hundred bytes of
// JPEG can claim 250 megapixels, which the loader then decodes in memory and time in
// proportion, as it must for a real picture of that size; the target looks for faults, not for
// big pictures.
#include "FuzzSupport.h"

#include "image/core/Image.h"

#include <QImageReader>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = FuzzSupport::writeInput(QStringLiteral("image.tif"), data, size);
    if (path.isEmpty())
        return 0;
    const QSize claimed = QImageReader(path).size();
    if (claimed.isValid() && qint64(claimed.width()) * claimed.height() > 16 * 1000 * 1000)
        return 0;
    Image image;
    image.loadImage(path);
    return 0;
}
