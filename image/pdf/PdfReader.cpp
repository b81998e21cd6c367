#include "image/pdf/PdfReader.h"

#include "image/core/Image.h"
#include "image/pdf/CBinaryFilePDF.h"
#include "image/readers/BinaryReaderSupport.h"

using namespace BinaryReaders;

bool PdfReader::sniff(const QByteArray& head) const
{
    return head.startsWith("%PDF-");
}

bool PdfReader::readImage(const QString& path, Image& image)
{
    return guarded(image, [&]() -> bool {
        const QByteArray native = nativePath(path);
        CBinaryFilePDF reader;
        connectCallbacks(reader, image);
        if (!reader.open(native.constData()))
            return image.fail(Image::tr("the file cannot be opened for reading"));
        if (CBinaryFilePDF::ghostscriptProgram().isEmpty())
            return image.fail(Image::tr(
                "PDF files are opened through Ghostscript, and no Ghostscript program (gs) was found "
                "on the PATH"));
        if (!reader.readPDF(native.constData()))
            return failedReader(
                image, reader,
                Image::tr("Ghostscript could not turn the document's first page into separations"));
        if (!allocatePixels(image._rawImage, reader._width, reader._height, reader._channels, 8))
            return image.fail(tooLargeReason());
        if (!reader.readImage(reader._width, reader._height, reader._channels, image._rawImage._data))
            image._rawImage = RawImage();
        if (image._rawImage.getSampleType() == 0)
            return image.fail(Image::tr("the separations Ghostscript made cannot be read"));
        image._header.kind = ImageKind::Separations;
        for (const QByteArray& name : reader._separations)
            image._header.channelNames.append(QString::fromUtf8(name));
        return true;
    });
}
