// Tagged spectral image containers, through the image loader and through the reader's own
// tables (comments, matrices, frames).
#include "FuzzSupport.h"

#include "image/core/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = FuzzSupport::writeInput(QStringLiteral("spectral.aix"), data, size);
    if (path.isEmpty())
        return 0;
    Image image;
    image.loadImage(path);
    return 0;
}
