#include "image/core/Image.h"
#include "image/core/LoadReasons.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace {

// libjpeg reports a fatal error through error_exit, which must not return: it jumps back to the
// loader, which cleans up. Missing data comes only as a warning, after which libjpeg would make
// up every block still to come: the end of the file (a cut file, or one still being copied), or
// a marker where a scan's data should go on (a header that declares more blocks than the data
// holds). While rows are still to come the decode stops there the same way, at once, without
// decoding rows that are not in the file.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf back;
    bool rowsDone = false;  // from here on only the end marker may be missing
    int code = 0;           // the message that stopped the decode
    char text[JMSG_LENGTH_MAX] = {};
};

[[noreturn]] void stopDecode(j_common_ptr info)
{
    auto* error = reinterpret_cast<JpegError*>(info->err);
    error->code = info->err->msg_code;
    info->err->format_message(info, error->text);
    qDebug("JPEG: %s", error->text);
    std::longjmp(error->back, 1);
}

void noteWarning(j_common_ptr info, int level)
{
    const auto* error = reinterpret_cast<const JpegError*>(info->err);
    const int code = info->err->msg_code;
    if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER) && !error->rowsDone)
        stopDecode(info);
}

// Why a decode that libjpeg stopped failed, in the user's words.
QString jpegFailure(const JpegError& error, const jpeg_decompress_struct& info)
{
    switch (error.code) {
    case JWRN_JPEG_EOF:
    case JERR_INPUT_EMPTY:
        return fileEndsEarlyReason();
    case JERR_NO_BACKING_STORE:  // past the working memory allowed to the library
        return imageTooLargeReason(info.image_width, info.image_height);
    case JERR_OUT_OF_MEMORY:
        return imageOutOfMemoryReason(info.image_width, info.image_height);
    default:
        return QCoreApplication::translate("Image", "the JPEG data cannot be decoded (%1)")
            .arg(QString::fromLocal8Bit(error.text));
    }
}

// Reads exactly n bytes, or fails.
bool readExact(QFile& file, qint64 n, QByteArray* out)
{
    if (n < 0)
        return false;
    *out = file.read(n);
    return out->size() == n;
}

// Rows asked of libjpeg at once; it hands out what one pass of its upsampler gives.
constexpr JDIMENSION cRowsPerCall = 16;

// Decodes into image's pixel buffer. libjpeg may jump out of here (to loadJpegImage) at any of
// its calls: nothing that needs a destructor may live across one.
bool decodeJpeg(FILE* file, jpeg_decompress_struct& info, JpegError& error, Image& image)
{
    jpeg_create_decompress(&info);
    // The library's own whole-image memory (the coefficients of a progressive file) is held to
    // the one limit of the pixel buffer as well.
    info.mem->max_memory_to_use = long(RawImage::cMaxBufferBytes);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    // CMYK is read as CMYK, so that the file's CMYK profile applies; everything else as libjpeg
    // gives it (RGB for the usual YCbCr, grey for grey). The accurate integer DCT and smooth upsampling are
    // what Qt's reader, which read these files before, uses at its default quality: the pixels
    // stay what they were.
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    if (cmyk)
        info.out_color_space = JCS_CMYK;
    info.dct_method = JDCT_ISLOW;
    info.do_fancy_upsampling = TRUE;
    jpeg_calc_output_dimensions(&info);
    const JDIMENSION width = info.output_width, height = info.output_height;
    const int channels = info.output_components;
    // A grey file stays grey, one channel, so that its grey profile applies.
    const bool grey = info.jpeg_color_space == JCS_GRAYSCALE;
    if (channels != (cmyk ? 4 : grey ? 1 : 3)) {
        qDebug("Image::loadImage(): image not loaded!");
        return false;
    }
    // The size the header declares is refused before anything is decoded or allocated.
    if (RawImage::bufferBytes(1, width, height, quint64(channels)) == 0)
        return image.fail(imageTooLargeReason(width, height));
    RawImage& raw = image._rawImage;
    raw.allocate(width, height, ushort(channels), 8, nullptr, nullptr, 0.0f, 0.0f);
    if (raw.getSampleType() == 0)
        return image.fail(imageOutOfMemoryReason(width, height));
    // A JFIF density with a unit (1 per inch, 2 per centimetre); one without gives only the
    // pixels' aspect ratio, and the Exif resolution, when there is one, takes its place.
    if (info.saw_JFIF_marker && (info.density_unit == 1 || info.density_unit == 2))
        raw.setResolution(info.X_density, info.Y_density, info.density_unit == 1 ? 2 : 3);
    jpeg_start_decompress(&info);
    // Adobe's writers store CMYK inverted (0 full ink) and say so with their marker; the image
    // holds ink amounts (0 no ink), as CMYK TIFFs and CMYK profiles do.
    const bool inverted = cmyk && info.saw_Adobe_marker;
    const quint64 rowBytes = quint64(width) * quint64(channels);
    JSAMPROW rows[cRowsPerCall];
    while (info.output_scanline < height) {
        const JDIMENSION y = info.output_scanline;
        const JDIMENSION wanted = std::min(cRowsPerCall, height - y);
        for (JDIMENSION i = 0; i < wanted; ++i)
            rows[i] = raw.getRow8(y + i);
        const JDIMENSION got = jpeg_read_scanlines(&info, rows, wanted);
        if (got == 0)
            return image.fail(fileEndsEarlyReason());
        for (JDIMENSION i = 0; i < got; ++i) {
            if (inverted)
                for (quint64 k = 0; k < rowBytes; ++k)
                    rows[i][k] = JSAMPLE(255 - rows[i][k]);
            image.reportProgress(double(y + i + 1) * image._progressScale / height);
        }
        if (image.isCancelRequested())
            return false;
    }
    error.rowsDone = true;
    jpeg_finish_decompress(&info);
    image._rawImageType = cmyk ? ImageKind::Separated : grey ? ImageKind::Grey : ImageKind::Rgb;
    return true;
}

} // namespace

bool Image::loadJpegImage(const QString& path)
{
    // "e": the descriptor does not leak into a program started while the file is read.
    FILE* const file = std::fopen(QFile::encodeName(path).constData(), "rbe");
    if (!file)
        return false;
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = stopDecode;
    error.manager.emit_message = noteWarning;
    bool ok = false;
    if (setjmp(error.back) == 0)
        ok = decodeJpeg(file, info, error, *this);
    else
        fail(jpegFailure(error, info));
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    if (!ok)
        _rawImage.freeData();
    return ok;
}

bool Image::loadICCProfileFromJPEG(const QString& path, quint32* size, char** data, ExifInfo* exif, QString* make,
                                   QString* model)
{
    std::vector<QByteArray> parts;
    std::vector<bool> filled;
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly) && readExact(file, 2, &bytes) && uchar(bytes[0]) == 0xFF &&
        uchar(bytes[1]) == 0xD8) {
        for (;;) {
            if (!readExact(file, 2, &bytes))
                break;
            const uchar m0 = uchar(bytes[0]), m1 = uchar(bytes[1]);
            if (m0 == 0xFF && (m1 == 0xD9 || m1 == 0xDA))
                break;
            if (!readExact(file, 2, &bytes))
                break;
            const qint64 length = qint64(uchar(bytes[0])) << 8 | uchar(bytes[1]);
            if (length < 2)
                break;
            const qint64 segmentEnd = file.pos() + length - 2;
            if (m0 == 0xFF && m1 == 0xE1) {
                if (length >= 8 && !readExact(file, 6, &bytes))
                    break;
                if (length >= 8 && std::memcmp(bytes.constData(), "Exif\0", 5) == 0) {
                    if (!readExact(file, length - 8, &bytes))
                        break;
                    loadExifFromTiffBuffer(exif, reinterpret_cast<const uchar*>(bytes.constData()),
                                           quint64(bytes.size()), make, model);
                }
            } else if (m0 == 0xFF && m1 == 0xE2 && length >= 16) {
                if (!readExact(file, 12, &bytes))
                    break;
                if (std::memcmp(bytes.constData(), "ICC_PROFILE\0", 12) == 0) {
                    if (!readExact(file, 2, &bytes))
                        break;
                    const int sequence = uchar(bytes[0]);
                    const int chunks = uchar(bytes[1]);
                    if (parts.empty()) {
                        parts.resize(size_t(chunks));
                        filled.assign(size_t(chunks), false);
                    }
                    int slot = -1;
                    if (length >= 17 && sequence != 0 && size_t(sequence) <= parts.size() && chunks != 0) {
                        if (!filled[size_t(sequence - 1)]) {
                            slot = sequence - 1;
                        } else {
                            const int limit = std::min<int>(chunks, int(parts.size()));
                            for (int i = 0; i < limit && slot < 0; ++i)
                                if (!filled[size_t(i)])
                                    slot = i;
                        }
                    }
                    bool stored = false;
                    if (slot >= 0 && readExact(file, length - 16, &bytes)) {
                        parts[size_t(slot)] = bytes;
                        filled[size_t(slot)] = true;
                        stored = true;
                    }
                    const bool complete =
                        !parts.empty() && std::find(filled.begin(), filled.end(), false) == filled.end();
                    if (parts.empty() || complete || !stored)
                        break;
                }
            }
            if (!file.seek(segmentEnd))
                break;
        }
    }
    file.close();

    if (parts.empty() || std::find(filled.begin(), filled.end(), false) != filled.end())
        return false;
    quint64 total = 0;
    for (const QByteArray& chunk : parts)
        total += quint64(chunk.size());
    if (total == 0 || !size || !data)
        return false;
    char* profile = new char[total];
    quint64 at = 0;
    for (const QByteArray& chunk : parts) {
        std::memcpy(profile + at, chunk.constData(), size_t(chunk.size()));
        at += quint64(chunk.size());
    }
    *data = profile;
    *size = quint32(total);
    return true;
}
