#include "image/tiff/TiffOpen.h"

#include "image/core/RawImage.h"
#include "image/tiff/TiffTagBounds.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QLoggingCategory>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

// libtiff's own words, for whoever looks into a failed read: the reason the user sees is the
// reader's. They name the file as it was opened (a descriptor's name, often), and a file still
// being copied gives some at every look, so they are off unless asked for
// (QT_LOGGING_RULES="tarvik.tiff.library.debug=true").
Q_LOGGING_CATEGORY(lcLibtiff, "tarvik.tiff.library", QtInfoMsg)
// The tags of a file that were left unread for their size.
Q_LOGGING_CATEGORY(lcTiffTags, "tarvik.tiff.tags", QtInfoMsg)

namespace {

int reportTiffMessage(TIFF*, void*, const char* module, const char* format, va_list args)
{
    if (!lcLibtiff().isDebugEnabled())
        return 1;
    char text[512];
    std::vsnprintf(text, sizeof(text), format, args);
    qCDebug(lcLibtiff, "TIFF: %s: %s", module ? module : "", text);
    return 1;
}

int dropTiffWarning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

quint64 readNumber(const uchar* bytes, int count, bool bigEndian)
{
    quint64 value = 0;
    for (int i = 0; i < count; ++i)
        value |= quint64(bytes[bigEndian ? i : count - 1 - i]) << (8 * (count - 1 - i));
    return value;
}

// Whether every strip the image needs lies inside the file with some bytes, and, uncompressed,
// holds all of its rows: libtiff reads no other strip. The old-style JPEG codec reads what it
// finds of a strip that runs past the end of the file, so its strips are left to it.
bool stripsInFile(TIFF* tif, const TiffLayout& l)
{
    if (l.compression == COMPRESSION_OJPEG)
        return true;
    const quint32 rowsPerStrip = tiffRowsPerStrip(tif, l.length);
    const quint32 strips = (l.length - 1) / rowsPerStrip + 1;
    if (TIFFNumberOfStrips(tif) < strips)
        return false;
    for (quint32 s = 0; s < strips; ++s) {
        const quint64 offset = TIFFGetStrileOffset(tif, s);
        const quint64 count = TIFFGetStrileByteCount(tif, s);
        if (count == 0 || offset > l.fileSize || count > l.fileSize - offset)
            return false;
        const quint64 rows = std::min(rowsPerStrip, l.length - s * rowsPerStrip);
        if (l.compression == COMPRESSION_NONE && count / l.rowBytes < rows)
            return false;
    }
    return true;
}

// The file libtiff reads through its client procedures: the descriptor read by offset, with the
// first directory shown as TiffTagBounds left it where it left out entries.
struct WeighedFile
{
    int m_fd = -1;
    quint64 m_position = 0;
    quint64 m_shownAt = 0;
    QByteArray m_shown;
};

tmsize_t readWeighed(thandle_t handle, void* to, tmsize_t size)
{
    auto* file = static_cast<WeighedFile*>(handle);
    if (size <= 0)
        return 0;
    auto* bytes = static_cast<uchar*>(to);
    quint64 got = 0;
    while (got < quint64(size)) {
        const ssize_t n = ::pread(file->m_fd, bytes + got, size_t(std::min<quint64>(quint64(size) - got, 1u << 30)),
                                  off_t(file->m_position + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && got == 0)
            return -1;
        if (n <= 0)
            break;
        got += quint64(n);
    }
    // The part of the shown directory the read reaches replaces what the file holds there.
    const quint64 start = std::max(file->m_position, file->m_shownAt);
    const quint64 end = std::min(file->m_position + got, file->m_shownAt + quint64(file->m_shown.size()));
    if (start < end)
        std::memcpy(bytes + (start - file->m_position), file->m_shown.constData() + (start - file->m_shownAt),
                    size_t(end - start));
    file->m_position += got;
    return tmsize_t(got);
}

tmsize_t writeNothing(thandle_t, void*, tmsize_t)
{
    return -1;
}

toff_t sizeWeighed(thandle_t handle)
{
    struct stat st;
    return ::fstat(static_cast<WeighedFile*>(handle)->m_fd, &st) == 0 ? toff_t(st.st_size) : toff_t(0);
}

toff_t seekWeighed(thandle_t handle, toff_t offset, int whence)
{
    auto* file = static_cast<WeighedFile*>(handle);
    if (whence == SEEK_SET)
        file->m_position = offset;
    else if (whence == SEEK_CUR)
        file->m_position += offset;
    else if (whence == SEEK_END)
        file->m_position = sizeWeighed(handle) + offset;
    else
        return toff_t(-1);
    return file->m_position;
}

int closeWeighed(thandle_t handle)
{
    auto* file = static_cast<WeighedFile*>(handle);
    const int closed = ::close(file->m_fd);
    delete file;
    return closed;
}

int mapNothing(thandle_t, void**, toff_t*)
{
    return 0;
}

void unmapNothing(thandle_t, void*, toff_t) {}

// The file at path opened for libtiff once its first directory is weighed; null with the
// reason in refusal where the weighing refuses it, null alone where libtiff does.
TIFF* openWeighed(const QString& path, QString* refusal)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0)
        return nullptr;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return nullptr;
    }
    TiffTagBounds::Directory directory = TiffTagBounds::weigh(fd, quint64(std::max<off_t>(st.st_size, 0)));
    if (!directory.refusal.isEmpty()) {
        *refusal = directory.refusal;
        ::close(fd);
        return nullptr;
    }
    for (const TiffTagBounds::Directory::Skipped& s : directory.skipped)
        qCInfo(lcTiffTags, "TIFF tag %u left unread: it holds %llu bytes, more than the %llu %s", s.tag,
               static_cast<unsigned long long>(s.bytes), static_cast<unsigned long long>(s.limit),
               s.why == TiffTagBounds::Directory::Skipped::PastEnd      ? "the file holds from where it starts"
               : s.why == TiffTagBounds::Directory::Skipped::OverBudget ? "left of the directory's budget"
                                                                         : "read of it");
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) {
        ::close(fd);
        return nullptr;
    }
    TIFFOpenOptionsSetErrorHandlerExtR(options, reportTiffMessage, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, dropTiffWarning, nullptr);
    // The tags were weighed: what libtiff may still ask for at once is the strips' data and their
    // offsets, which follow the pixels.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(RawImage::cMaxBufferBytes - 1));
    auto* file = new WeighedFile;
    file->m_fd = fd;
    file->m_shownAt = directory.at;
    file->m_shown = directory.shown;
    // "m" keeps libtiff from mapping the file: a file truncated by another process must give a
    // read error, not a bus error.
    TIFF* tiff = TIFFClientOpenExt(name.constData(), "rm", file, readWeighed, writeNothing, seekWeighed, closeWeighed,
                                   sizeWeighed, mapNothing, unmapNothing, options);
    TIFFOpenOptionsFree(options);
    if (!tiff) {
        // libtiff calls the close procedure of a file it opened only.
        closeWeighed(file);
        return nullptr;
    }
    // The readers that read uncompressed strips themselves take them from the same descriptor.
    TIFFSetFileno(tiff, fd);
    return tiff;
}

} // namespace

QString tiffOpenFailure(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QCoreApplication::translate("Image", "the file cannot be opened for reading");
    const QByteArray head = file.read(16);
    const auto* b = reinterpret_cast<const uchar*>(head.constData());
    const bool bigEndian = head.startsWith("MM");
    if (head.size() < 8 || !(bigEndian || head.startsWith("II")))
        return QCoreApplication::translate("Image", "not a TIFF file");
    const quint64 version = readNumber(b + 2, 2, bigEndian);
    if (version != 42 && version != 43)
        return QCoreApplication::translate("Image", "not a TIFF file");
    // The first directory follows the header: 4 bytes of offset in a classic TIFF; in a BigTIFF,
    // the offset size (8) and a zero, then 8 bytes of offset.
    const bool big = version == 43;
    if (big && head.size() >= 8 &&
        (readNumber(b + 4, 2, bigEndian) != 8 || readNumber(b + 6, 2, bigEndian) != 0))
        return QCoreApplication::translate("Image", "not a TIFF file");
    if (big && head.size() < 16)
        return QCoreApplication::translate("Image", "the file ends before its image data");
    const quint64 directory = big ? readNumber(b + 8, 8, bigEndian) : readNumber(b + 4, 4, bigEndian);
    const quint64 entryCountBytes = big ? 8 : 2;
    if (directory > quint64(file.size()) || entryCountBytes > quint64(file.size()) - directory)
        return QCoreApplication::translate("Image", "the file ends before its image data");
    return QCoreApplication::translate("Image", "the TIFF file is damaged: its directory cannot be read");
}

TIFF* openTiffForReading(const QString& path, QString* why)
{
    QString refusal;
    TIFF* tiff = openWeighed(path, &refusal);
    if (!tiff && why)
        *why = refusal.isEmpty() ? tiffOpenFailure(path) : refusal;
    return tiff;
}

bool readTiffLayout(TIFF* tif, TiffLayout& layout, QString& why)
{
    TiffLayout l;
    quint16 planar = PLANARCONFIG_CONTIG;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &l.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &l.length);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &l.bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &l.spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &l.sampleFormat);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &l.compression);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &l.photometric);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);

    if (planar != PLANARCONFIG_CONTIG) {
        why =
            QCoreApplication::translate("Image", "TIFF images with separate colour planes are not supported");
        return false;
    }
    if (TIFFIsTiled(tif)) {
        why = QCoreApplication::translate("Image", "tiled TIFF images are not supported");
        return false;
    }
    // CIELab's a* and b* are signed by nature: a writer that says so (SampleFormat 2, as libvips
    // writes) stores the same bits as one that does not, L* too on its full unsigned scale.
    if (l.photometric == PHOTOMETRIC_CIELAB && l.sampleFormat == SAMPLEFORMAT_INT && l.bps == 16)
        l.sampleFormat = SAMPLEFORMAT_UINT;
    const bool integer8or16 = l.sampleFormat == SAMPLEFORMAT_UINT && (l.bps == 8 || l.bps == 16);
    const bool float32 = l.sampleFormat == SAMPLEFORMAT_IEEEFP && l.bps == 32;
    if (!integer8or16 && !float32) {
        why = l.sampleFormat == SAMPLEFORMAT_IEEEFP
                  ? QCoreApplication::translate(
                        "Image", "TIFF images of %1-bit floating-point samples are not supported")
                        .arg(l.bps)
              : l.sampleFormat == SAMPLEFORMAT_UINT
                  ? QCoreApplication::translate("Image", "TIFF images of %1-bit samples are not supported")
                        .arg(l.bps)
                  : QCoreApplication::translate(
                        "Image", "TIFF images of signed or other non-standard samples are not supported");
        return false;
    }
    if (l.width == 0 || l.length == 0 || l.spp == 0) {
        why = QCoreApplication::translate("Image", "the TIFF image is empty");
        return false;
    }
    const bool threeComponents = l.photometric == PHOTOMETRIC_RGB || l.photometric == PHOTOMETRIC_CIELAB ||
                                 l.photometric == PHOTOMETRIC_ICCLAB || l.photometric == PHOTOMETRIC_YCBCR;
    if (threeComponents && l.spp < 3) {
        // Readers of RGB and Lab images take three channels for granted.
        why = QCoreApplication::translate(
            "Image", "the TIFF file's colour model needs three channels, but the image has %n", nullptr,
            int(l.spp));
        return false;
    }
    if (l.compression == COMPRESSION_JPEG && l.photometric == PHOTOMETRIC_YCBCR) {
        // libtiff turns the JPEG data into RGB itself.
        TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        l.photometric = PHOTOMETRIC_RGB;
    }

    l.rowBytes = (quint64(l.spp) * l.width * l.bps + 7) / 8;
    if (quint64(TIFFScanlineSize64(tif)) != l.rowBytes) {
        why = QCoreApplication::translate("Image",
                                          "TIFF images with packed or subsampled rows are not supported");
        return false;
    }
    l.fileSize = quint64(TIFFGetSizeProc(tif)(TIFFClientdata(tif)));
    if (l.compression == COMPRESSION_NONE &&
        (l.rowBytes > l.fileSize || quint64(l.length) > l.fileSize / l.rowBytes)) {
        why = QCoreApplication::translate("Image", "the file ends before its image data");
        return false;
    }
    // The pixels are allocated before the first strip is read: a file whose strips cannot be
    // read is refused before that.
    if (!TIFFIsCODECConfigured(l.compression)) {
        why = QCoreApplication::translate("Image", "TIFF images compressed with scheme %1 are not supported")
                  .arg(l.compression);
        return false;
    }
    if (!stripsInFile(tif, l)) {
        why = QCoreApplication::translate("Image", "the file ends before its image data");
        return false;
    }
    layout = l;
    return true;
}

quint32 tiffRowsPerStrip(TIFF* tif, quint32 length)
{
    quint32 rowsPerStrip = length;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    return std::min(std::max<quint32>(rowsPerStrip, 1), length);
}

std::vector<quint64> plainStripOffsets(TIFF* tif, const TiffLayout& layout, quint32 rowsPerStrip)
{
    quint16 fillOrder = FILLORDER_MSB2LSB;
    TIFFGetFieldDefaulted(tif, TIFFTAG_FILLORDER, &fillOrder);
    if (layout.compression != COMPRESSION_NONE || (layout.bps > 8 && TIFFIsByteSwapped(tif)) ||
        fillOrder != FILLORDER_MSB2LSB || TIFFFileno(tif) < 0 || layout.length == 0 || rowsPerStrip == 0)
        return {};
    const quint32 strips = (layout.length - 1) / rowsPerStrip + 1;
    if (TIFFNumberOfStrips(tif) < strips)
        return {};
    // libtiff may load the strip table lazily: it is taken here, in one thread.
    std::vector<quint64> offsets(strips);
    for (quint32 s = 0; s < strips; ++s) {
        const quint64 want =
            quint64(std::min(rowsPerStrip, layout.length - s * rowsPerStrip)) * layout.rowBytes;
        offsets[s] = TIFFGetStrileOffset(tif, s);
        if (TIFFGetStrileByteCount(tif, s) < want || offsets[s] > layout.fileSize ||
            want > layout.fileSize - offsets[s])
            return {};
    }
    return offsets;
}

bool readFileBytes(int fd, uchar* to, quint64 count, quint64 offset)
{
    while (count > 0) {
        const ssize_t got = ::pread(fd, to, size_t(std::min<quint64>(count, 1u << 30)), off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        to += got;
        offset += quint64(got);
        count -= quint64(got);
    }
    return true;
}

bool writeFileBytes(int fd, const void* from, quint64 count, quint64 offset)
{
    const char* at = static_cast<const char*>(from);
    while (count > 0) {
        const ssize_t put = ::pwrite(fd, at, size_t(std::min<quint64>(count, 1u << 30)), off_t(offset));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            if (put == 0)
                errno = ENOSPC;
            return false;
        }
        at += put;
        offset += quint64(put);
        count -= quint64(put);
    }
    return true;
}

QByteArray readWholeFileBytes(int fd, quint64 most)
{
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_size <= 0 || quint64(st.st_size) > most ||
        quint64(st.st_size) > quint64(std::numeric_limits<int>::max()))
        return QByteArray();
    QByteArray bytes(int(st.st_size), '\0');
    return readFileBytes(fd, reinterpret_cast<uchar*>(bytes.data()), quint64(bytes.size()), 0) ? bytes
                                                                                               : QByteArray();
}
