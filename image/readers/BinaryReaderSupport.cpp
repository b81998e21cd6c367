#include "image/readers/BinaryReaderSupport.h"

#include "image/core/Image.h"

#include "image/readers/CBinaryFile.h"

#include <QDir>
#include <new>

namespace BinaryReaders {

QByteArray nativePath(const QString& path)
{
    return QDir::toNativeSeparators(path).toUtf8();
}

void connectCallbacks(CBinaryFile& reader, Image& image)
{
    reader._cancelCallback = image_isCancelReqCallback;
    reader._progressCallback = image_progressCallback;
    reader._callbackUserData = &image;
}

// The pixel buffer for a parsed reader: the loader sets the sizes, zeroes make and model and
// keeps the reserved bytes. False (image empty) when the sizes are out of range or memory is short.
bool allocatePixels(RawImage& raw, int width, int height, int channels, int bitsPerSample)
{
    raw.freeData();
    if (width <= 0 || height <= 0 || channels <= 0 || channels > 65535)
        return false;
    raw.allocate(uint(width), uint(height), ushort(channels), ushort(bitsPerSample), nullptr, nullptr, 0.0f,
                 0.0f);
    return raw.getSampleType() != 0;
}

// The reader's own reason comes first where it gave one (a size it refused, memory that ran
// short), else the one for the whole step.
bool failedReader(Image& image, const CBinaryFile& reader, const QString& otherwise)
{
    image.fail(reader.lastError());
    return image.fail(otherwise);
}

QString tooLargeReason()
{
    return Image::tr("the image is larger than the program can open");
}

bool guarded(Image& image, const std::function<bool()>& read)
{
    // Every size a file gives is checked before its buffer is made; memory can still run short
    // on a large image that is real, and that ends this load, not the program.
    try {
        return read();
    } catch (const std::bad_alloc&) {
        image._rawImage.freeData();
        return image.fail(Image::tr("there is not enough memory to open the image"));
    }
}

} // namespace BinaryReaders
