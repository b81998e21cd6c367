/*
 * Reads tagged spectral containers, those whose first bytes are "AIX ". readImage opens the file
 * by its descriptor's name and has CBinaryFileAIX check the whole container. It then allocates 31
 * bands at 32 bits and fills them with the spectrum resampled from 400 to 700 nm.
 */
#include "image/tagged/TaggedReader.h"

#include "image/core/RawImage.h"
#include "image/readers/BinaryReaderSupport.h"
#include "image/tagged/CBinaryFileAIX.h"

#include <QCoreApplication>

using namespace BinaryReaders;

bool TaggedReader::sniff(const QByteArray& head) const
{
    return head.startsWith("AIX ");
}

bool TaggedReader::readImage(const QString&, ImageHeader& header, RawImage& pixels)
{
    return guarded(*this, pixels, [&]() -> bool {
        // The checked file, by its descriptor's name.
        const QByteArray native = nativePath(openName());
        CBinaryFileAIX reader;
        connectCallbacks(reader, *this);
        if (!reader.open(native.constData()))
            return fail(QCoreApplication::translate("Image", "the file cannot be opened for reading"));
        if (!reader.readFile())
            return failedReader(*this, reader,
                                QCoreApplication::translate("Image", "not a readable tagged spectral file"));
        if (!allocatePixels(pixels, reader._width, reader._height, 31, 32))
            return fail(tooLargeReason());
        // The width, height and band count passed here must match the allocation above, since the
        // spectrum is written straight into the pixel buffer as floats.
        if (!reader.readSpectralImage(reader._width, reader._height, 31,
                                      reinterpret_cast<float*>(pixels._data), 400.0, 700.0))
            pixels = RawImage();
        if (pixels.getSampleType() == 0)
            return fail(
                QCoreApplication::translate("Image", "the spectral image of the file cannot be read"));
        header.kind = ImageKind::Spectral;
        return true;
    });
}
