/*
 * Gives the rows of a TIFF image of unsigned 3-sample RGB or 4-sample CMYK to a caller in order,
 * top to bottom. open checks the layout and records the geometry, the rows per strip and, where
 * the strips hold the rows as they stand, each strip's file offset. read then copies rows straight
 * from the descriptor, one call per strip, or else takes them through libtiff's scanline reading.
 * m_next holds the first row not yet given, so each read continues where the last stopped. After a
 * failed read, failure says whether a strip runs past the file's current end.
 */
#include "image/tiff/TiffRows.h"

#include "image/core/RawImage.h"
#include "image/core/LoadReasons.h"
#include "image/tiff/TiffOpen.h"
#include "image/tiff/TiffReader.h"

#include <tiffio.h>

#include <algorithm>

#include <sys/stat.h>

std::unique_ptr<TiffRows> TiffRows::open(const QString& path, ImageHeader& header)
{
    TIFF* tif = openTiffForReading(path);
    if (!tif)
        return nullptr;
    std::unique_ptr<TiffRows> rows(new TiffRows);
    // Set before the checks below, so that returning null destroys rows and its destructor closes
    // the handle.
    rows->m_tiff = tif;
    TiffLayout layout;
    QString why;
    if (!readTiffLayout(tif, layout, why))
        return nullptr;
    // Only unsigned RGB and CMYK rows reach the image as they stand. JPEG-compressed YCbCr, given
    // as RGB, is turned into RGB by libtiff's decoder: not rows as they are.
    const bool kind = (layout.photometric == PHOTOMETRIC_RGB && layout.spp == 3) ||
                      (layout.photometric == PHOTOMETRIC_SEPARATED && layout.spp == 4);
    if (!kind || layout.sampleFormat != SAMPLEFORMAT_UINT || layout.compression == COMPRESSION_JPEG)
        return nullptr;
    rows->m_width = layout.width;
    rows->m_height = layout.length;
    rows->m_channels = layout.spp;
    rows->m_bits = layout.bps;
    rows->m_rowsPerStrip = tiffRowsPerStrip(tif, layout.length);
    // Empty when libtiff must decode or reorder the strips; read then goes row by row through
    // TIFFReadScanline.
    rows->m_stripOffsets = plainStripOffsets(tif, layout, rows->m_rowsPerStrip);
    header = tiffHeader(tif, path, layout.width, layout.length, layout.spp, layout.bps,
                        layout.photometric == PHOTOMETRIC_RGB ? ImageKind::Rgb : ImageKind::Separated);
    return rows;
}

bool TiffRows::endsEarly() const
{
    struct stat st;
    // Measured against the file's size now, which another process may have cut; without fstat
    // nothing is said to end early.
    if (!m_tiff || ::fstat(TIFFFileno(m_tiff), &st) != 0)
        return false;
    const tstrip_t strips = TIFFNumberOfStrips(m_tiff);
    for (tstrip_t s = 0; s < strips; ++s) {
        int error = 0;
        const quint64 offset = TIFFGetStrileOffsetWithErr(m_tiff, s, &error);
        const quint64 bytes = TIFFGetStrileByteCountWithErr(m_tiff, s, &error);
        // A strip whose offset or count libtiff cannot give is passed over.
        if (error == 0 && (offset > quint64(st.st_size) || bytes > quint64(st.st_size) - offset))
            return true;
    }
    return false;
}

QString TiffRows::failure() const
{
    return endsEarly() ? fileEndsEarlyReason() : QString();
}

TiffRows::~TiffRows()
{
    if (m_tiff)
        TIFFClose(m_tiff);
}

bool TiffRows::read(quint32 count, unsigned char* rows)
{
    // m_next never passes m_height, so this cannot wrap; a count beyond the remaining rows is
    // refused with nothing read.
    if (!m_tiff || count > m_height - m_next)
        return false;
    const quint64 rowBytes = quint64(m_width) * quint64(m_channels) * quint64(m_bits / 8);
    if (!m_stripOffsets.empty()) {
        // The rows of each strip the count reaches, in one read per strip.
        const int fd = TIFFFileno(m_tiff);
        while (count > 0) {
            // With 16 rows per strip and m_next 20: strip 1, row 4 within it, at most 12 rows
            // taken, starting 4 rows' bytes past the strip's offset.
            const quint32 strip = m_next / m_rowsPerStrip;
            const quint32 within = m_next % m_rowsPerStrip;
            const quint32 n = std::min(count, m_rowsPerStrip - within);
            if (strip >= m_stripOffsets.size() ||
                !readFileBytes(fd, rows, quint64(n) * rowBytes,
                               m_stripOffsets[strip] + quint64(within) * rowBytes))
                return false;
            rows += quint64(n) * rowBytes;
            // A failed read leaves m_next after the rows already copied, with rows partly filled.
            m_next += n;
            count -= n;
        }
        return true;
    }
    for (quint32 i = 0; i < count; ++i, ++m_next)
        if (TIFFReadScanline(m_tiff, rows + i * rowBytes, m_next, 0) != 1)
            return false;
    return true;
}
