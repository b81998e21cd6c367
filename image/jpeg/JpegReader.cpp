#include "image/jpeg/JpegReader.h"

#include "image/core/LoadReasons.h"
#include "image/core/RawImage.h"
#include "image/exif/ExifParsers.h"
#include "image/jpeg/JpegDecode.h"
#include "image/jpeg/JpegRows.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

namespace {

// Reads exactly n bytes, or fails.
bool readExact(QFile& file, qint64 n, QByteArray* out)
{
    if (n < 0)
        return false;
    *out = file.read(n);
    return out->size() == n;
}

// Decodes into pixels. libjpeg may jump out of here (to loadJpegPixels) at any of its calls:
// nothing that needs a destructor may live across one.
bool decodeJpeg(FILE* file, jpeg_decompress_struct& info, JpegError& error, ImageReader& reader,
                ImageHeader& header, RawImage& raw)
{
    startJpegDecode(info, error, file);
    jpeg_read_header(&info, TRUE);
    const JpegOutput output = chooseJpegOutput(info);
    const JDIMENSION width = info.output_width, height = info.output_height;
    const int channels = output.channels;
    if (channels == 0) {
        qDebug("Image::loadImage(): image not loaded!");
        return false;
    }
    // The size the header declares is refused before anything is decoded or allocated.
    if (!jpegFitsBuffer(info, output))
        return reader.fail(imageTooLargeReason(width, height));
    raw.allocate(width, height, ushort(channels), 8);
    if (raw.getSampleType() == 0)
        return reader.fail(imageOutOfMemoryReason(width, height));
    jpegDensityInto(info, header.placement);
    jpeg_start_decompress(&info);
    const bool inverted = jpegInverted(info, output);
    const quint64 rowBytes = quint64(width) * quint64(channels);
    while (info.output_scanline < height) {
        const JDIMENSION y = info.output_scanline;
        const JDIMENSION count = std::min(cJpegRowsPerCall, height - y);
        if (!decodeJpegRows(info, error, inverted, count, raw.getRow8(y), rowBytes))
            return reader.fail(fileEndsEarlyReason());
        for (JDIMENSION i = 0; i < count; ++i)
            reader.report(double(y + i + 1) / height);
        if (reader.cancelled())
            return false;
    }
    header.kind = jpegImageKind(output);
    return true;
}

// Reads the header only: libjpeg may jump out of here (to the caller's setjmp) at any of its
// calls, so nothing that needs a destructor may live across one.
bool decodeJpegHeader(FILE* file, jpeg_decompress_struct& info, JpegError& error, JpegOutput& output)
{
    startJpegDecode(info, error, file);
    jpeg_read_header(&info, TRUE);
    output = chooseJpegOutput(info);
    return true;
}

// A JPEG through libjpeg, decoded straight into the pixel buffer: RGB as three channels, CMYK
// (also Adobe's inverted form) as four, so that its embedded CMYK profile applies.
bool loadJpegPixels(const QString& path, ImageReader& reader, ImageHeader& header, RawImage& pixels)
{
    // "e": the descriptor does not leak into a program started while the file is read.
    FILE* const file = std::fopen(QFile::encodeName(path).constData(), "rbe");
    if (!file)
        return false;
    jpeg_decompress_struct info{};
    JpegError error;
    bool ok = false;
    if (setjmp(error.back) == 0)
        ok = decodeJpeg(file, info, error, reader, header, pixels);
    else
        reader.fail(jpegFailure(error, info));
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    if (!ok)
        pixels.freeData();
    return ok;
}

} // namespace

void readJpegMetadata(const QString& path, ImageHeader& header, QString* make, QString* model)
{
    loadICCProfileFromJPEG(path, &header.iccProfile, &header.exif, make, model);
    const ExifInfo& exif = header.exif;
    header.declared = exif.declaredColour();
    Placement& placement = header.placement;
    if (!placement.hasResolution() && exif.xResolution.isValid() && exif.yResolution.isValid())
        placement.setResolution(exif.xResolution.toDouble(), exif.yResolution.toDouble(),
                                exif.resolutionUnit);
    // The rows stay as stored; the orientation says how to turn them.
    placement.setOrientation(exif.orientation);
}

bool JpegReader::sniff(const QByteArray& head) const
{
    // Every JPEG starts with the start-of-image marker followed by the next marker's 0xFF; the
    // first segment need not be JFIF or Exif (an ICC chunk in APP2 may come first).
    return head.size() >= 3 && uchar(head.at(0)) == 0xFF && uchar(head.at(1)) == 0xD8 &&
           uchar(head.at(2)) == 0xFF;
}

bool JpegReader::readImage(const QString&, ImageHeader& header, RawImage& pixels)
{
    // libjpeg and the marker reader open the checked file by its descriptor's name.
    const QString name = openName();
    if (!loadJpegPixels(name, *this, header, pixels))
        return false;
    readJpegMetadata(name, header, &header.make, &header.model);
    return true;
}

bool JpegReader::readHeader(const QString&, ImageHeader& header)
{
    const QString name = openName();
    // "e": the descriptor does not leak into a program started while the file is read.
    FILE* const file = std::fopen(QFile::encodeName(name).constData(), "rbe");
    if (!file)
        return fail(QCoreApplication::translate("Image", "the file cannot be opened for reading"));
    jpeg_decompress_struct info{};
    JpegError error;
    JpegOutput output;
    ImageHeader read;
    bool ok = false;
    if (setjmp(error.back) == 0) {
        ok = decodeJpegHeader(file, info, error, output);
        if (output.channels == 0)
            ok = fail(QCoreApplication::translate("Image", "the file holds no image this program can read"));
        else if (!jpegFitsBuffer(info, output))
            ok = fail(imageTooLargeReason(info.output_width, info.output_height));
        else
            jpegDensityInto(info, read.placement);
    } else {
        ok = fail(jpegFailure(error, info));
    }
    const quint32 width = info.output_width, height = info.output_height;
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    if (!ok)
        return false;
    readJpegMetadata(name, read, &read.make, &read.model);
    header = read;
    header.width = width;
    header.height = height;
    header.channels = output.channels;
    header.bitsPerSample = 8;
    header.kind = jpegImageKind(output);
    return true;
}

std::unique_ptr<ImageRows> JpegReader::readRows(const QString& path, ImageHeader& header)
{
    return JpegRows::open(file(), path, header);
}

bool loadICCProfileFromJPEG(const QString& path, QByteArray* profile, ExifInfo* exif, QString* make,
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
                    ExifParsers::loadExifFromTiffBuffer(exif,
                                                        reinterpret_cast<const uchar*>(bytes.constData()),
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
    if (total == 0 || !profile)
        return false;
    QByteArray joined;
    joined.reserve(int(total));
    for (const QByteArray& chunk : parts)
        joined.append(chunk);
    *profile = joined;
    return true;
}
