// Hyperspectral header and data file pairs. The input holds both: two little-endian bytes give
// the header's length, the header follows, the rest is the data file.
#include "FuzzSupport.h"

#include "image/core/Image.h"
#include "image/envi/EnviPair.h"

namespace {

// The data file the reader is handed is held to this many bytes. A cube grows with its data
// file alone (every count the header gives is checked against the file's size), and the reader
// turns each pixel into 31 resampled bands: a data file of a megabyte read as one byte a pixel
// is a million pixels, seconds of one input under the sanitizers, and the run would try a few
// dozen inputs where it should try thousands. A cube of a few thousand pixels takes every path
// of the reader a large one takes; the header is not bounded, so counts that claim more than
// the data hold are still tried and refused.
constexpr int cMaxDataBytes = 4096;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray header, body;
    FuzzSupport::split(data, size, &header, &body);
    if (body.size() > cMaxDataBytes)
        body.truncate(cMaxDataBytes);
    const QString headerPath = FuzzSupport::writeInput(QStringLiteral("cube.hdr"), reinterpret_cast<const std::uint8_t*>(header.constData()), std::size_t(header.size()));
    const QString dataPath = FuzzSupport::writeInput(QStringLiteral("cube.raw"), reinterpret_cast<const std::uint8_t*>(body.constData()), std::size_t(body.size()));
    if (headerPath.isEmpty() || dataPath.isEmpty() || enviDataPathFor(headerPath) != dataPath)
        return 0;
    Image image;
    image.loadImage(headerPath);
    return 0;
}
