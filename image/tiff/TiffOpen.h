#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

typedef struct tiff TIFF;

// Opens a TIFF file for reading with libtiff, once its first directory is weighed
// (TiffTagBounds): a file with a tag larger than the program reads of it, where the pixels or
// their colours depend on the tag, or a tag that runs past the end of the file, is refused
// before libtiff reads it; a larger tag of metadata alone is left unread. libtiff's diagnostics
// go to the debug output, and no single allocation of it may exceed the largest pixel buffer an
// image can hold. Null when the file cannot be opened, with the reason in why (where given), in
// words for the user.
TIFF* openTiffForReading(const QString& path, QString* why = nullptr);

// Why libtiff could not open a file whose first bytes name a byte order, in words for the user:
// no TIFF at all, a directory past the end of the file, or a directory that cannot be read.
QString tiffOpenFailure(const QString& path);

// How the samples of a TIFF file's image lie, as read by readTiffLayout.
struct TiffLayout {
    quint32 width = 0;
    quint32 length = 0;
    quint16 bps = 1;
    quint16 spp = 1;
    quint16 sampleFormat = 1;  // unsigned integer
    quint16 compression = 1;   // none
    quint16 photometric = 0;   // min-is-white, the TIFF default
    quint64 rowBytes = 0;      // bytes of one decoded row
    quint64 fileSize = 0;
};

// The layout of the current image of tif, true when the image loader reads it: contiguous strips
// of 8- or 16-bit unsigned or 32-bit float samples, whole samples in every row, no more
// uncompressed rows than the file holds, a compression libtiff decodes, and every strip the
// image needs inside the file (uncompressed, with all of its rows). Signed 16-bit CIELab is
// taken as unsigned, and JPEG-compressed YCbCr is set to be decoded as RGB and given as RGB.
// Otherwise false, with the reason in why, in words for the user.
bool readTiffLayout(TIFF* tif, TiffLayout& layout, QString& why);

// The rows per strip of the current image of tif, as its readers take them: at least 1, at most
// the image's height.
quint32 tiffRowsPerStrip(TIFF* tif, quint32 length);

// Where the strips of an image of this layout lie in the file, when their bytes are its rows as
// they stand and can be read straight from the file: uncompressed, no byte or bit order for
// libtiff to change, every strip holding at least its rows and lying inside the file. Empty for
// any other image, which libtiff must decode.
std::vector<quint64> plainStripOffsets(TIFF* tif, const TiffLayout& layout, quint32 rowsPerStrip);

// Reads count bytes at offset of the file fd, however many calls the system takes; false when
// the file ends first (another process may have cut it) or a read fails.
bool readFileBytes(int fd, uchar* to, quint64 count, quint64 offset);
// Writes count bytes at offset of the file fd, however many calls the system takes; false when
// a write fails, with errno saying why (ENOSPC where the system wrote nothing and said nothing).
bool writeFileBytes(int fd, const void* from, quint64 count, quint64 offset);
// The whole of the file fd as it stands, read by offset (its position is left alone); empty
// when it is empty, holds more than `most` bytes or cannot be read whole.
QByteArray readWholeFileBytes(int fd, quint64 most);
