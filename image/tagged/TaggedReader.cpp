#include "image/tagged/TaggedReader.h"

#include "image/core/Image.h"
#include "image/readers/BinaryReaderSupport.h"
#include "image/tagged/CBinaryFileAIX.h"

using namespace BinaryReaders;

bool TaggedReader::sniff(const QByteArray& head) const
{
    return head.startsWith("AIX ");
}

bool TaggedReader::readImage(const QString& path, Image& image)
{
    return guarded(image, [&]() -> bool {
        const QByteArray native = nativePath(path);
        CBinaryFileAIX reader;
        connectCallbacks(reader, image);
        if (!reader.open(native.constData()))
            return image.fail(Image::tr("the file cannot be opened for reading"));
        if (!reader.readFile())
            return failedReader(image, reader, Image::tr("not a readable tagged spectral file"));
        if (!allocatePixels(image._rawImage, reader._width, reader._height, 31, 32))
            return image.fail(tooLargeReason());
        if (!reader.readSpectralImage(reader._width, reader._height, 31,
                                      reinterpret_cast<float*>(image._rawImage._data), 400.0, 700.0))
            image._rawImage = RawImage();
        if (image._rawImage.getSampleType() == 0)
            return image.fail(Image::tr("the spectral image of the file cannot be read"));
        image._header.kind = ImageKind::Spectral;
        return true;
    });
}
