// The image loader for TIFF, JPEG and PNG files: the kind is sniffed from the bytes, as for a
// file the user opens, whole and its header alone; a JPEG is also decoded row by row, as the hot
// folder reads it. A picture of more than 16 megapixels that Qt's readers size (JPEG, PNG), or a
// compressed TIFF of that many, is skipped: a few hundred bytes can claim hundreds of
// megapixels, which the loader then allocates and decodes in memory and time in proportion, as
// it must for a real picture of that size; the target looks for faults, not for big pictures.
// An uncompressed TIFF is never skipped: its rows must lie in the file, and the loader refuses
// one whose rows do not before it allocates anything.
// Each input is also loaded under a name without a suffix, as a file the user opens is when its
// name says nothing: its first bytes then route it (a TIFF that holds camera data, and anything
// not recognised, to the raw decoder); and a TIFF under a camera raw's name, as a raw laid out as
// a TIFF is. A PDF goes no further than its reader's checks: Ghostscript
// is kept off the PATH, since each input would cost two of its runs and fuzz Ghostscript rather
// than the reader.
#include "FuzzSupport.h"

#include "image/core/FileKinds.h"
#include "image/core/Image.h"
#include "image/core/ImageReader.h"
#include "image/jpeg/JpegRows.h"
#include "image/tiff/TiffOpen.h"

#include <QImageReader>

#include <tiffio.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr qint64 cMaxPixels = 16 * 1000 * 1000;

// Whether the file is a picture to skip: Qt's readers give the size of a JPEG or PNG, libtiff
// that of a TIFF and its compression. A compression libtiff cannot decode is not skipped: the
// loader refuses it before it allocates anything.
bool skipped(const QString& path)
{
    const QSize claimed = QImageReader(path).size();
    if (claimed.isValid())
        return qint64(claimed.width()) * claimed.height() > cMaxPixels;
    TIFF* tiff = openTiffForReading(path);
    if (!tiff)
        return false;
    quint32 width = 0, length = 0;
    quint16 compression = COMPRESSION_NONE;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &length);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    TIFFClose(tiff);
    return compression != COMPRESSION_NONE && TIFFIsCODECConfigured(compression) &&
           qint64(width) * length > cMaxPixels;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The private folder holds the inputs alone: no program is found on a PATH of it.
    static const bool noHelpers = qputenv("PATH", QFile::encodeName(FuzzSupport::folder().path()));
    (void)noHelpers;
    const QString path = FuzzSupport::writeInput(QStringLiteral("image.tif"), data, size);
    if (path.isEmpty() || skipped(path))
        return 0;
    const QString unnamed = FuzzSupport::writeInput(QStringLiteral("image"), data, size);
    if (!unnamed.isEmpty()) {
        Image image;
        image.loadImage(unnamed);
    }
    // A TIFF named as a camera raw goes to the raw decoder whatever its directories hold (a
    // BigTIFF too, which its first bytes send to the TIFF reader).
    if (size >= 2 && data[0] == data[1] && (data[0] == 'I' || data[0] == 'M')) {
        const QString raw = FuzzSupport::writeInput(QStringLiteral("image.dng"), data, size);
        Image image;
        if (!raw.isEmpty())
            image.loadImage(raw);
    }
    Image image;
    image.loadImage(path);
    // The header alone takes another way through the same bytes.
    if (const std::unique_ptr<ImageReader> reader = FileKinds::imageReader(path)) {
        ImageHeader header;
        reader->header(path, header);
    }
    ImageHeader metadata;
    const std::unique_ptr<JpegRows> rows = JpegRows::open(path, metadata);
    if (rows) {
        std::vector<unsigned char> band(std::size_t(rows->width()) * std::size_t(rows->channels()) * 20);
        for (quint32 y = 0; y < rows->height(); y += 20)
            if (!rows->read(std::min<quint32>(20, rows->height() - y), band.data()))
                break;
    }
    return 0;
}
