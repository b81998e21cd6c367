#include "image/png/PngReader.h"

#include "image/core/LoadReasons.h"
#include "image/core/RawImage.h"
#include "image/png/PngColourChunks.h"
#include "image/qt/PictureChecks.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <csetjmp>
#include <cstdio>

#include <png.h>

// libpng's own words, for whoever looks into a failed read: the reason the user sees is the
// reader's (the error's words among it). A damaged chunk the load passes over gives a warning
// at every look, so they are off unless asked for
// (QT_LOGGING_RULES="tarvik.png.library.debug=true").
Q_LOGGING_CATEGORY(lcLibpng, "tarvik.png.library", QtInfoMsg)

namespace {

// libpng reports a fatal error through its error function, which must not return: it jumps back
// to the loader, which cleans up. The message is kept for the user.
struct PngError
{
    char text[256] = {};
    // The file gave out before libpng had what it asked for: it is shorter than its chunks say,
    // or became shorter while it was read.
    bool endedEarly = false;
};

// libpng's reads, through stdio, telling a file that ends early from data it cannot decode.
void readBytes(png_structp png, png_bytep out, png_size_t bytes)
{
    auto* file = static_cast<FILE*>(png_get_io_ptr(png));
    if (std::fread(out, 1, bytes, file) != bytes) {
        static_cast<PngError*>(png_get_error_ptr(png))->endedEarly = std::feof(file) != 0;
        png_error(png, "Read Error");
    }
}

[[noreturn]] void stopDecode(png_structp png, png_const_charp message)
{
    auto* error = static_cast<PngError*>(png_get_error_ptr(png));
    std::snprintf(error->text, sizeof error->text, "%s", message ? message : "");
    qCDebug(lcLibpng, "PNG: %s", error->text);
    png_longjmp(png, 1);
}

void noteWarning(png_structp, png_const_charp message)
{
    qCDebug(lcLibpng, "PNG warning: %s", message ? message : "");
}

// What the header declares and what the rows become: grey as one channel, everything else as
// RGB; 16-bit samples stay 16-bit, palettes and grey under 8 bits are expanded to 8 bits, and
// alpha is dropped, as the TIFF reader drops it.
struct PngLayout
{
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int channels = 0;
    int bits = 0;
    int passes = 1;
};

bool setUpRows(png_structp png, png_infop info, PngLayout& layout)
{
    int depth = 0, colourType = 0, interlace = 0;
    png_get_IHDR(png, info, &layout.width, &layout.height, &depth, &colourType, &interlace, nullptr, nullptr);
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    // Also the alpha that a transparency chunk of a palette file becomes when it is expanded.
    png_set_strip_alpha(png);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    if (depth == 16)
        png_set_swap(png);
#endif
    layout.passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    layout.channels = png_get_channels(png, info);
    layout.bits = png_get_bit_depth(png, info);
    const bool grey = (colourType & PNG_COLOR_MASK_COLOR) == 0;
    return layout.channels == (grey ? 1 : 3) && (layout.bits == 8 || layout.bits == 16) &&
           png_get_rowbytes(png, info) ==
               png_size_t(layout.width) * png_size_t(layout.channels) * png_size_t(layout.bits / 8);
}

// What a read of a PNG fills: the header and, for a whole load, the pixels; the reasons go to the
// reader.
struct PngTarget
{
    ImageReader& reader;
    ImageHeader& header;
    RawImage* pixels;
};

// The header up to the rows; false, with the reason, where the loader would stop before the
// rows. libpng may jump out of here (to the caller's setjmp) at any of its calls: nothing that
// needs a destructor may live across one.
bool readPngHeader(png_structp png, png_infop info, PngLayout& layout, ImageReader& reader)
{
    png_read_info(png, info);
    if (!setUpRows(png, info, layout))
        return reader.fail(QCoreApplication::translate("Image", "this kind of PNG image is not supported"));
    const int sampleType = layout.bits == 8 ? 1 : 2;
    // The size the header declares is refused before anything is decoded or allocated.
    if (RawImage::bufferBytes(sampleType, layout.width, layout.height, quint64(layout.channels)) == 0)
        return reader.fail(imageTooLargeReason(layout.width, layout.height));
    return true;
}

// What the file carries beside its rows: its print resolution (its colour space is read
// before libpng starts, readPngColour()).
void keepPngMetadata(png_structp png, png_infop info, ImageHeader& header)
{
    // The print resolution: per metre becomes per centimetre; an unknown unit gives only the
    // pixels' aspect ratio.
    png_uint_32 xPerUnit = 0, yPerUnit = 0;
    int unit = PNG_RESOLUTION_UNKNOWN;
    if (png_get_pHYs(png, info, &xPerUnit, &yPerUnit, &unit) == PNG_INFO_pHYs) {
        if (unit == PNG_RESOLUTION_METER)
            header.placement.setResolution(xPerUnit / 100.0, yPerUnit / 100.0, 3);
        else
            header.placement.setResolution(xPerUnit, yPerUnit, 1);
    }
}

ImageKind::Kind pngKind(const PngLayout& layout)
{
    return layout.channels == 1 ? ImageKind::Grey : ImageKind::Rgb;
}

// Decodes into the target's pixel buffer. libpng may jump out of here (to the caller's setjmp) at
// any of its calls: nothing that needs a destructor may live across one.
bool decodePng(png_structp png, png_infop info, PngTarget& into)
{
    PngLayout layout;
    if (!readPngHeader(png, info, layout, into.reader))
        return false;
    RawImage& raw = *into.pixels;
    raw.allocate(layout.width, layout.height, ushort(layout.channels), ushort(layout.bits));
    if (raw.getSampleType() == 0)
        return into.reader.fail(imageOutOfMemoryReason(layout.width, layout.height));
    keepPngMetadata(png, info, into.header);
    // An interlaced file is read in passes, each filling in more pixels of every row, so the
    // progress runs over every row of every pass.
    const double rowsInAll = double(layout.passes) * layout.height;
    for (int pass = 0; pass < layout.passes; ++pass) {
        for (png_uint_32 y = 0; y < layout.height; ++y) {
            png_read_row(png, raw.getRow8(y), nullptr);
            into.reader.report((double(pass) * layout.height + y + 1) / rowsInAll);
            if (into.reader.cancelled())
                return false;
        }
    }
    png_read_end(png, nullptr);
    into.header.kind = pngKind(layout);
    return true;
}

// Runs step on a libpng reader of the file that openName opens (the checked file's descriptor
// name), set up as the loader reads it; false with the
// reason in the target's reader where the file cannot be opened or libpng stops.
bool withPngReader(const QString& openName, PngTarget& into,
                   bool (*step)(png_structp, png_infop, PngTarget&, PngLayout&), PngLayout& layout)
{
    ImageReader& reader = into.reader;
    // The chunks the file declares are held against its real size first: libpng would allocate
    // and wait for a chunk's declared length before it finds that the file is shorter.
    {
        QFile file(openName);
        if (!file.open(QIODevice::ReadOnly))
            return reader.fail(QCoreApplication::translate("Image", "the file cannot be opened for reading"));
        if (checkPictureLayout(file) == PictureLayout::Cut)
            return reader.fail(fileEndsEarlyReason());
        const PngColour colour = readPngColour(file);
        if (!colour.failure.isEmpty())
            return reader.fail(colour.failure);
        into.header.iccProfile = colour.iccProfile;
        into.header.declared = colour.declared;
    }
    // "e": the descriptor does not leak into a program started while the file is read.
    FILE* const file = std::fopen(QFile::encodeName(openName).constData(), "rbe");
    if (!file)
        return reader.fail(QCoreApplication::translate("Image", "the file cannot be opened for reading"));
    PngError error;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, stopDecode, noteWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    if (!png || !info) {
        reader.fail(QCoreApplication::translate("Image", "there is not enough memory to read the image"));
    } else if (setjmp(png_jmpbuf(png)) == 0) {
        png_set_read_fn(png, file, readBytes);
        // Of the chunks beside the rows libpng is to handle only the print resolution (and
        // the palette and its transparency, which it always handles): it skips every other one
        // as it comes, holding none of it, so that text or Exif that claims a gigabyte costs
        // its reading and no memory. The colour chunks were weighed already, by their checksums
        // too, which libpng only warns of: skipped, they neither keep one of them nor drop
        // another for it.
        png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
        static const png_byte usedChunks[] = "pHYs";
        png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, usedChunks, 1);
        ok = step(png, info, into, layout);
    } else if (error.endedEarly) {
        reader.fail(fileEndsEarlyReason());
    } else {
        reader.fail(QCoreApplication::translate("Image", "the PNG data cannot be decoded (%1)")
                        .arg(QString::fromLocal8Bit(error.text)));
    }
    png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
    std::fclose(file);
    return ok;
}

} // namespace

bool PngReader::sniff(const QByteArray& head) const
{
    return head.startsWith("\x89PNG\r\n\x1a\n");
}

bool PngReader::readImage(const QString&, ImageHeader& header, RawImage& pixels)
{
    PngLayout layout;
    PngTarget into{*this, header, &pixels};
    const bool ok = withPngReader(
        openName(), into,
        [](png_structp png, png_infop info, PngTarget& target, PngLayout&) {
            return decodePng(png, info, target);
        },
        layout);
    if (!ok)
        pixels.freeData();
    return ok;
}

bool PngReader::readHeader(const QString&, ImageHeader& header)
{
    header = ImageHeader();
    PngLayout layout;
    PngTarget into{*this, header, nullptr};
    const bool ok = withPngReader(
        openName(), into,
        [](png_structp png, png_infop info, PngTarget& target, PngLayout& found) {
            if (!readPngHeader(png, info, found, target.reader))
                return false;
            keepPngMetadata(png, info, target.header);
            return true;
        },
        layout);
    if (!ok) {
        header = ImageHeader();
        return false;
    }
    header.width = layout.width;
    header.height = layout.height;
    header.channels = layout.channels;
    header.bitsPerSample = layout.bits;
    header.kind = pngKind(layout);
    return true;
}
