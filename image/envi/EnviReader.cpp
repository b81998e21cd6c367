#include "image/envi/EnviReader.h"

#include "colour/maths/files/OpenedFile.h"
#include "image/core/LoadReasons.h"
#include "image/core/RawImage.h"
#include "image/envi/CBinaryFileTulvo.h"
#include "image/readers/BinaryReaderSupport.h"

#include <QCoreApplication>

using namespace BinaryReaders;

namespace {

// The header and the checks of the data file beside it, which the load and the header share;
// false, with the reason kept by the image reader, when either cannot be used.
// The header is the checked file (headerFile), read by its descriptor's name (checked); the data
// file is found beside the header's name (native) and opened once there.
bool openPair(CBinaryFileTulvo& reader, const OpenedFile& headerFile, const QByteArray& checked,
              const QByteArray& native, ImageReader& into, bool readData)
{
    // A header cut while it was read lacks what it said, and what is missing from it is not why
    // the load failed.
    const auto failed = [&](const QString& otherwise) {
        if (headerFile.shrank())
            return into.fail(fileShortenedReason());
        return failedReader(into, reader, otherwise);
    };
    if (!reader.open(checked.constData()))
        return into.fail(QCoreApplication::translate("Image", "the file cannot be opened for reading"));
    if (!reader.readHeader(checked.constData()))
        return failed(QCoreApplication::translate("Image", "not a readable hyperspectral header"));
    if (!(readData ? reader.readData(native.constData()) : reader.checkData(native.constData())))
        return failed(QCoreApplication::translate(
            "Image", "the hyperspectral data file beside the header is missing or does not match it"));
    return true;
}

} // namespace

bool EnviReader::sniff(const QByteArray& head) const
{
    return head.startsWith("ENVI");
}

bool EnviReader::readHeader(const QString& path, ImageHeader& header)
{
    RawImage none;
    return guarded(*this, none, [&]() -> bool {
        CBinaryFileTulvo reader;
        if (!openPair(reader, file(), nativePath(openName()), nativePath(path), *this, false))
            return false;
        header = ImageHeader();
        header.width = quint32(reader._width);
        header.height = quint32(reader._height);
        header.channels = CBinaryFileTulvo::cTargetBands;
        header.bitsPerSample = 16;
        header.kind = ImageKind::Spectral;
        return true;
    });
}

bool EnviReader::readImage(const QString& path, ImageHeader& header, RawImage& pixels)
{
    return guarded(*this, pixels, [&]() -> bool {
        CBinaryFileTulvo reader;
        connectCallbacks(reader, *this);
        if (!openPair(reader, file(), nativePath(openName()), nativePath(path), *this, true))
            return false;
        if (!allocatePixels(pixels, reader._width, reader._height, reader._bands, 16))
            return fail(tooLargeReason());
        if (!reader.readImage(reader._width, reader._height, reader._bands,
                              reinterpret_cast<short*>(pixels._data)))
            pixels = RawImage();
        if (pixels.getSampleType() == 0)
            return fail(QCoreApplication::translate("Image", "the hyperspectral data cannot be read"));
        header.kind = ImageKind::Spectral;
        return true;
    });
}
