/*
 * Reads a PDF's first page as separation channels. sniff accepts data that begins with "%PDF-".
 * readImage opens the checked file, requires a Ghostscript program, has CBinaryFilePDF render the
 * page, allocates an 8-bit buffer of the rendered width, height and channel count, interleaves the
 * separations into it, and names each channel. All the work runs inside guarded(), and every
 * failure is reported through fail() or failedReader().
 */
#include "image/pdf/PdfReader.h"

#include "image/core/RawImage.h"
#include "image/pdf/CBinaryFilePDF.h"
#include "image/readers/BinaryReaderSupport.h"

#include <QCoreApplication>

using namespace BinaryReaders;

bool PdfReader::sniff(const QByteArray& head) const
{
    return head.startsWith("%PDF-");
}

bool PdfReader::readImage(const QString& path, ImageHeader& header, RawImage& pixels)
{
    return guarded(*this, pixels, [&]() -> bool {
        const QByteArray native = nativePath(path);
        CBinaryFilePDF reader;
        connectCallbacks(reader, *this);
        // The checked file, by its descriptor's name: Ghostscript is handed the descriptor of
        // this open, never the name.
        if (!reader.open(nativePath(openName()).constData()))
            return fail(QCoreApplication::translate("Image", "the file cannot be opened for reading"));
        if (CBinaryFilePDF::ghostscriptProgram().isEmpty())
            return fail(QCoreApplication::translate(
                "Image",
                "PDF files are opened through Ghostscript, and no Ghostscript program (gs) was found "
                "on the PATH"));
        // The reader's own message, where it has one, comes through failedReader(); the generic
        // reason stands otherwise.
        if (!reader.readPDF(native.constData()))
            return failedReader(
                *this, reader,
                QCoreApplication::translate(
                    "Image", "Ghostscript could not turn the document's first page into separations"));
        if (!allocatePixels(pixels, reader._width, reader._height, reader._channels, 8))
            return fail(tooLargeReason());
        // A failed interleave empties the pixels, so the sample-type check below reports it.
        if (!reader.readImage(reader._width, reader._height, reader._channels, pixels._data))
            pixels = RawImage();
        if (pixels.getSampleType() == 0)
            return fail(
                QCoreApplication::translate("Image", "the separations Ghostscript made cannot be read"));
        header.kind = ImageKind::Separations;
        // Names follow _separations, which is in channel order.
        for (const QByteArray& name : reader._separations)
            header.channelNames.append(QString::fromUtf8(name));
        return true;
    });
}
