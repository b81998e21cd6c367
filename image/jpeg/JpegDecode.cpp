#include "image/jpeg/JpegDecode.h"

#include "image/core/FileKinds.h"
#include "image/core/LoadReasons.h"
#include "image/core/RawImage.h"

#include <QCoreApplication>
#include <QDebug>

#include <algorithm>

#include <jerror.h>

namespace {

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

} // namespace

void startJpegDecode(jpeg_decompress_struct& info, JpegError& error, FILE* file)
{
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = stopDecode;
    error.manager.emit_message = noteWarning;
    jpeg_create_decompress(&info);
    // The library's own whole-image memory (the coefficients of a progressive file) is held to
    // the one limit of the pixel buffer as well.
    info.mem->max_memory_to_use = long(RawImage::cMaxBufferBytes);
    jpeg_stdio_src(&info, file);
}

JpegOutput chooseJpegOutput(jpeg_decompress_struct& info)
{
    // CMYK is read as CMYK, so that the file's CMYK profile applies; everything else as libjpeg
    // gives it (RGB for the usual YCbCr, grey for grey). The accurate integer DCT and smooth
    // upsampling are what Qt's reader, which read these files before, uses at its default
    // quality: the pixels stay what they were.
    JpegOutput output;
    output.cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    if (output.cmyk)
        info.out_color_space = JCS_CMYK;
    info.dct_method = JDCT_ISLOW;
    info.do_fancy_upsampling = TRUE;
    jpeg_calc_output_dimensions(&info);
    // A grey file stays grey, one channel, so that its grey profile applies.
    output.grey = info.jpeg_color_space == JCS_GRAYSCALE;
    const int wanted = output.cmyk ? 4 : output.grey ? 1 : 3;
    output.channels = info.output_components == wanted ? wanted : 0;
    return output;
}

bool jpegFitsBuffer(const jpeg_decompress_struct& info, const JpegOutput& output)
{
    return RawImage::bufferBytes(1, info.output_width, info.output_height, quint64(output.channels)) != 0;
}

ImageKind::Kind jpegImageKind(const JpegOutput& output)
{
    return output.cmyk ? ImageKind::Separated : output.grey ? ImageKind::Grey : ImageKind::Rgb;
}

void jpegDensityInto(const jpeg_decompress_struct& info, Placement& placement)
{
    // A JFIF density with a unit (1 per inch, 2 per centimetre); one without gives only the
    // pixels' aspect ratio, and the Exif resolution, when there is one, takes its place.
    if (info.saw_JFIF_marker && (info.density_unit == 1 || info.density_unit == 2))
        placement.setResolution(info.X_density, info.Y_density, info.density_unit == 1 ? 2 : 3);
}

bool jpegInverted(const jpeg_decompress_struct& info, const JpegOutput& output)
{
    // Adobe's writers store CMYK inverted (0 full ink) and say so with their marker; the image
    // holds ink amounts (0 no ink), as CMYK TIFFs and CMYK profiles do.
    return output.cmyk && info.saw_Adobe_marker;
}

void invertJpegSamples(JSAMPLE* samples, unsigned long long count)
{
    for (unsigned long long k = 0; k < count; ++k)
        samples[k] = JSAMPLE(255 - samples[k]);
}

bool decodeJpegRows(jpeg_decompress_struct& info, JpegError& error, bool inverted, JDIMENSION rowCount,
                    JSAMPLE* firstRow, unsigned long long rowBytes)
{
    JSAMPROW rows[cJpegRowsPerCall];
    while (rowCount > 0) {
        const JDIMENSION wanted = std::min(cJpegRowsPerCall, rowCount);
        for (JDIMENSION i = 0; i < wanted; ++i)
            rows[i] = firstRow + i * rowBytes;
        const JDIMENSION got = jpeg_read_scanlines(&info, rows, wanted);
        if (got == 0)
            return false;
        if (inverted)
            invertJpegSamples(firstRow, got * rowBytes);
        firstRow += got * rowBytes;
        rowCount -= got;
    }
    if (info.output_scanline == info.output_height) {
        error.rowsDone = true;
        jpeg_finish_decompress(&info);
    }
    return true;
}

QString jpegFailure(const JpegError& error, const jpeg_decompress_struct& info)
{
    switch (error.code) {
    case JWRN_JPEG_EOF:
    case JERR_INPUT_EMPTY:
        return fileEndsEarlyReason();
    case JERR_NO_BACKING_STORE: // past the working memory allowed to the library
        return imageTooLargeReason(info.image_width, info.image_height);
    case JERR_OUT_OF_MEMORY:
        return imageOutOfMemoryReason(info.image_width, info.image_height);
    default:
        return QCoreApplication::translate("Image", "the JPEG data cannot be decoded (%1)")
            .arg(QString::fromLocal8Bit(error.text));
    }
}
