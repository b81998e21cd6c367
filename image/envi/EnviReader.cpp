#include "image/envi/EnviReader.h"

#include "image/core/Image.h"
#include "image/envi/CBinaryFileTulvo.h"
#include "image/readers/BinaryReaderSupport.h"

using namespace BinaryReaders;

bool EnviReader::sniff(const QByteArray& head) const
{
    return head.startsWith("ENVI");
}

bool EnviReader::readImage(const QString& path, Image& image)
{
    return guarded(image, [&]() -> bool {
        const QByteArray native = nativePath(path);
        CBinaryFileTulvo reader;
        connectCallbacks(reader, image);
        if (!reader.open(native.constData()))
            return image.fail(Image::tr("the file cannot be opened for reading"));
        if (!reader.readHeader(native.constData()))
            return image.fail(Image::tr("not a readable hyperspectral header"));
        if (!reader.readData(native.constData()))
            return failedReader(
                image, reader,
                Image::tr("the hyperspectral data file beside the header is missing or does not match it"));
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
