// The image loader for TIFF, JPEG and PNG files: the kind is sniffed from the bytes, as for a
// file the user opens.
#include "FuzzSupport.h"

#include "image/core/Image.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = FuzzSupport::writeInput(QStringLiteral("image.tif"), data, size);
    if (path.isEmpty())
        return 0;
    Image image;
    image.loadImage(path);
    return 0;
}
