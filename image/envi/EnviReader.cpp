#include "image/envi/EnviReader.h"

#include "image/core/Image.h"
#include "image/envi/CBinaryFileTulvo.h"
#include "image/readers/BinaryReaderSupport.h"

using namespace BinaryReaders;

namespace {

// The header and the checks of the data file beside it, which the load and the header share;
// false, with the reason in image, when either cannot be used.
bool openPair(CBinaryFileTulvo& reader, const QByteArray& native, Image& image, bool readData)
{
    if (!reader.open(native.constData()))
        return image.fail(Image::tr("the file cannot be opened for reading"));
    if (!reader.readHeader(native.constData()))
        return image.fail(Image::tr("not a readable hyperspectral header"));
    if (!(readData ? reader.readData(native.constData()) : reader.checkData(native.constData())))
        return failedReader(image, reader,
                            Image::tr("the hyperspectral data file beside the header is missing or does not match it"));
    return true;
}

} // namespace

bool EnviReader::sniff(const QByteArray& head) const
{
    return head.startsWith("ENVI");
}

bool EnviReader::header(const QString& path, ImageHeader& header)
{
    clearWhy();
    // Collects the reason as the load gives it.
    Image reasons;
    const bool ok = guarded(reasons, [&]() -> bool {
        CBinaryFileTulvo reader;
        if (!openPair(reader, nativePath(path), reasons, false))
            return false;
        header = ImageHeader();
        header.width = quint32(reader._width);
        header.height = quint32(reader._height);
        header.channels = CBinaryFileTulvo::cTargetBands;
        header.bitsPerSample = 16;
        header.kind = ImageKind::Spectral;
        return true;
    });
    return ok || fail(reasons.lastError());
}

bool EnviReader::readImage(const QString& path, Image& image)
{
    return guarded(image, [&]() -> bool {
        CBinaryFileTulvo reader;
        connectCallbacks(reader, image);
        if (!openPair(reader, nativePath(path), image, true))
            return false;
        if (!allocatePixels(image._rawImage, reader._width, reader._height, reader._bands, 16))
            return image.fail(tooLargeReason());
        if (!reader.readImage(reader._width, reader._height, reader._bands,
                              reinterpret_cast<short*>(image._rawImage._data)))
            image._rawImage = RawImage();
        if (image._rawImage.getSampleType() == 0)
            return image.fail(Image::tr("the hyperspectral data cannot be read"));
        image._header.kind = ImageKind::Spectral;
        return true;
    });
}
