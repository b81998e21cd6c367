#include "image/readers/BinaryReaderSupport.h"

#include "image/core/ImageReader.h"
#include "image/core/RawImage.h"
#include "image/readers/CBinaryFile.h"

#include <QCoreApplication>
#include <QDir>
#include <new>

namespace BinaryReaders {

namespace {

bool cancelRequested(void* reader)
{
    return static_cast<const ImageReader*>(reader)->cancelled();
}

void reportProgress(void* reader, double fraction)
{
    static_cast<const ImageReader*>(reader)->report(fraction);
}

} // namespace

QByteArray nativePath(const QString& path)
{
    return QDir::toNativeSeparators(path).toUtf8();
}

void connectCallbacks(CBinaryFile& file, const ImageReader& reader)
{
    file._cancelCallback = &cancelRequested;
    file._progressCallback = &reportProgress;
    file._callbackUserData = const_cast<ImageReader*>(&reader);
}

bool allocatePixels(RawImage& raw, int width, int height, int channels, int bitsPerSample)
{
    raw.freeData();
    if (width <= 0 || height <= 0 || channels <= 0 || channels > 65535)
        return false;
    raw.allocate(uint(width), uint(height), ushort(channels), ushort(bitsPerSample));
    return raw.getSampleType() != 0;
}

// The binary file's own reason comes first where it gave one (a size it refused, memory that
// ran short), else the one for the whole step.
bool failedReader(ImageReader& reader, const CBinaryFile& file, const QString& otherwise)
{
    reader.fail(file.lastError());
    return reader.fail(otherwise);
}

QString tooLargeReason()
{
    return QCoreApplication::translate("Image", "the image is larger than the program can open");
}

bool guarded(ImageReader& reader, RawImage& pixels, const std::function<bool()>& read)
{
    // Every size a file gives is checked before its buffer is made; memory can still run short
    // on a large image that is real, and that ends this load, not the program.
    try {
        return read();
    } catch (const std::bad_alloc&) {
        pixels.freeData();
        return reader.fail(
            QCoreApplication::translate("Image", "there is not enough memory to open the image"));
    }
}

} // namespace BinaryReaders
