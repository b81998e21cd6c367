// Hyperspectral header and data file pairs. The input holds both: two little-endian bytes give
// the header's length, the header follows, the rest is the data file.
#include "FuzzSupport.h"

#include "image/core/Image.h"
#include "image/envi/EnviPair.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray header, body;
    FuzzSupport::split(data, size, &header, &body);
    const QString headerPath = FuzzSupport::writeInput(QStringLiteral("cube.hdr"), reinterpret_cast<const std::uint8_t*>(header.constData()), std::size_t(header.size()));
    const QString dataPath = FuzzSupport::writeInput(QStringLiteral("cube.raw"), reinterpret_cast<const std::uint8_t*>(body.constData()), std::size_t(body.size()));
    if (headerPath.isEmpty() || dataPath.isEmpty() || enviDataPathFor(headerPath) != dataPath)
        return 0;
    Image image;
    image.loadImage(headerPath);
    return 0;
}
