#include "image/tiff/TiffReader.h"

#include "colour/maths/toolkit/RowBands.h"
#include "image/core/PixelMemory.h"
#include "image/core/RawImage.h"
#include "image/exif/ExifParsers.h"
#include "image/tiff/MakerProfile.h"
#include "image/tiff/TiffLab.h"
#include "image/tiff/TiffOpen.h"
#include "image/tiff/TiffPlacement.h"
#include "image/tiff/TiffRows.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <tiffio.h>
#include <vector>

namespace {

struct TiffCloser
{
    TIFF* tiff;
    ~TiffCloser()
    {
        if (tiff)
            TIFFClose(tiff);
    }
};

// A CIELab value in the 16-bit ICC Lab encoding the colour images take for Lab (L* 100 is
// 0xFF00, a* and b* 0 are 0x8000): rounded, held to the encoding's range; not a number is 0.
quint16 labWord(float value, double offset, double scale)
{
    const double word = (double(value) + offset) * scale;
    if (!(word > 0.0))
        return 0;
    return word >= 65535.0 ? quint16(65535) : quint16(word + 0.5);
}

// How the samples of a source row become the samples of an image row.
struct RowRule
{
    quint32 width = 0;
    int spp = 0;
    int bps = 0;
    int sampleFormat = 1;
    int outChannels = 0;
    int outBits = 0;
    bool dropToThree = false;
    bool dropToOne = false; // grey with an extra sample (alpha): the grey alone
    bool invertExtra = false;
    bool separatedTo8 = false;
    bool toFloat = false;  // more than 30 samples: spectral, stored as floats
    bool floatLab = false; // float CIELab (L* 0..100, a* and b* as they are) into 16-bit ICC Lab

    bool plain() const { return spp <= 30 && !dropToThree && !dropToOne && !invertExtra && !separatedTo8 && !floatLab; }

    void convert(const uchar* src, uchar* dst) const
    {
        if (floatLab) {
            const float* s = reinterpret_cast<const float*>(src);
            quint16* d = reinterpret_cast<quint16*>(dst);
            for (quint32 x = 0; x < width; ++x, s += spp, d += 3) {
                d[0] = labWord(s[0], 0.0, 652.8);
                d[1] = labWord(s[1], 128.0, 256.0);
                d[2] = labWord(s[2], 128.0, 256.0);
            }
            return;
        }
        if (sampleFormat == 3) {
            const float* s = reinterpret_cast<const float*>(src);
            float* d = reinterpret_cast<float*>(dst);
            for (quint32 x = 0; x < width; ++x, s += spp, d += outChannels)
                std::memcpy(d, s, sizeof(float) * size_t(outChannels));
            return;
        }
        if (bps == 8) {
            const uchar* s = src;
            for (quint32 x = 0; x < width; ++x) {
                if (toFloat) {
                    float* d = reinterpret_cast<float*>(dst) + quint64(x) * outChannels;
                    for (int l = 0; l < spp; ++l)
                        d[l] = s[l] / 255.0f;
                } else {
                    uchar* d = dst + quint64(x) * outChannels;
                    for (int l = 0; l < outChannels; ++l)
                        d[l] = invertExtra && l >= 4 ? uchar(255 - s[l]) : s[l];
                }
                s += spp;
            }
            return;
        }
        const quint16* s = reinterpret_cast<const quint16*>(src);
        for (quint32 x = 0; x < width; ++x) {
            if (toFloat) {
                float* d = reinterpret_cast<float*>(dst) + quint64(x) * outChannels;
                for (int l = 0; l < spp; ++l)
                    d[l] = s[l] / 65535.0f;
            } else if (separatedTo8) {
                uchar* d = dst + quint64(x) * outChannels;
                for (int l = 0; l < outChannels; ++l) {
                    const uchar high = uchar(s[l] >> 8);
                    d[l] = l >= 4 ? uchar(255 - high) : high;
                }
            } else {
                quint16* d = reinterpret_cast<quint16*>(dst) + quint64(x) * outChannels;
                for (int l = 0; l < outChannels; ++l)
                    d[l] = invertExtra && l >= 4 ? quint16(65535 - s[l]) : s[l];
            }
            s += spp;
        }
    }
};

// Uncompressed strips whose bytes are the image's samples as they stand, read on every usable
// core straight into the image. Not taken (open() false) where libtiff would change the bytes it
// reads (another byte or bit order) or a strip holds fewer bytes than its rows, so that libtiff's
// strip-by-strip reading gives those files exactly what it always gave.
class PlainStrips
{
public:
    bool open(TIFF* tif, const TiffLayout& layout, quint32 rowsPerStrip)
    {
        std::vector<quint64> offsets = plainStripOffsets(tif, layout, rowsPerStrip);
        if (offsets.empty())
            return false;
        m_fd = TIFFFileno(tif);
        m_offsets.swap(offsets);
        m_length = layout.length;
        m_rowsPerStrip = rowsPerStrip;
        m_rowBytes = layout.rowBytes;
        m_samplesPerStrip = (long long)(layout.rowBytes / quint64(layout.bps / 8)) * rowsPerStrip;
        return true;
    }

    // How many strips to read at once: enough for every core, and a few megabytes for each.
    quint32 batch() const
    {
        const quint64 stripBytes = std::max<quint64>(1, m_rowBytes * m_rowsPerStrip);
        const quint64 cores = quint64(usableCores());
        return quint32(std::max<quint64>(cores, (cores << 22) / stripBytes));
    }

    // Strips [first, last) into image; false when one cannot be read whole.
    bool read(RawImage& image, quint32 first, quint32 last) const
    {
        std::atomic<bool> failed{false};
        inBands(int(last - first), m_samplesPerStrip, [&](int from, int to) {
            // The band's rows lie one after the other: their pages are made present in one call.
            const quint64 top = quint64(first + quint32(from)) * m_rowsPerStrip;
            const quint64 bottom = std::min<quint64>(m_length, quint64(first + quint32(to)) * m_rowsPerStrip);
            PixelMemory::prepareForFilling(image.getRow8(uint(top)), (bottom - top) * m_rowBytes);
            for (quint32 s = first + quint32(from); s < first + quint32(to) && !failed.load(); ++s) {
                const quint32 row = s * m_rowsPerStrip;
                const quint64 want = quint64(std::min(m_rowsPerStrip, m_length - row)) * m_rowBytes;
                if (!readFileBytes(m_fd, image.getRow8(row), want, m_offsets[s]))
                    failed = true;
            }
        });
        return !failed;
    }

private:
    int m_fd = -1;
    std::vector<quint64> m_offsets;
    quint32 m_length = 0;
    quint32 m_rowsPerStrip = 1;
    quint64 m_rowBytes = 0;
    long long m_samplesPerStrip = 0;
};

// What the loader makes of a file's samples: how many channels of how many bits, and how.
RowRule rowRule(const TiffLayout& layout)
{
    const quint16 bps = layout.bps, spp = layout.spp, sampleFormat = layout.sampleFormat;
    const quint16 photometric = layout.photometric;
    RowRule rule;
    rule.width = layout.width;
    rule.spp = spp;
    rule.bps = bps;
    rule.sampleFormat = sampleFormat;
    rule.dropToThree = photometric == PHOTOMETRIC_RGB && spp > 3 && spp < 31;
    rule.invertExtra = photometric == PHOTOMETRIC_SEPARATED && spp > 4;
    rule.separatedTo8 = photometric == PHOTOMETRIC_SEPARATED && spp >= 5 && bps == 16;
    rule.toFloat = spp > 30;
    // Colour images convert Lab only in the ICC integer encodings: float CIELab becomes 16-bit,
    // finer than any screen or output needs, instead of a Lab image that nothing can convert.
    rule.floatLab = photometric == PHOTOMETRIC_CIELAB && sampleFormat == SAMPLEFORMAT_IEEEFP && spp <= 30;
    rule.dropToOne = photometric == PHOTOMETRIC_MINISBLACK && spp == 2;
    rule.outChannels = rule.dropToThree || rule.floatLab ? 3 : rule.dropToOne ? 1 : spp;
    rule.outBits = 32;
    if (rule.floatLab)
        rule.outBits = 16;
    else if (!rule.toFloat)
        rule.outBits = rule.separatedTo8 ? 8 : bps <= 8 ? 8 : bps <= 16 ? 16 : 32;
    return rule;
}

ImageKind::Kind contentKind(int spp, int pi)
{
    if (spp > 30)
        return ImageKind::Spectral;
    switch (pi) {
    case PHOTOMETRIC_RGB:
        return ImageKind::Rgb;
    case PHOTOMETRIC_SEPARATED:
        return ImageKind::Separated;
    case PHOTOMETRIC_CIELAB:
    case PHOTOMETRIC_ICCLAB:
        return ImageKind::Lab;
    case PHOTOMETRIC_MINISBLACK:
        // The second sample of two is an extra one (alpha), which the grey is read without.
        return spp <= 2 ? ImageKind::Grey : ImageKind::OtherTiff;
    default:
        return ImageKind::OtherTiff;
    }
}

// Why a strip could not be read: the file ends inside it, or its data cannot be decoded.
QString stripFailure(TIFF* tif, quint32 strip, quint64 fileSize)
{
    const quint64 offset = TIFFGetStrileOffset(tif, strip);
    const quint64 count = TIFFGetStrileByteCount(tif, strip);
    if (offset > fileSize || count > fileSize - offset)
        return QCoreApplication::translate("Image", "the file ends before its image data");
    return QCoreApplication::translate("Image", "the TIFF image data is damaged");
}

bool readTiffStrips(TIFF* tif, ImageReader& reader, ImageHeader& header, RawImage& pixels)
{
    header.makerProfile = false;
    TiffLayout layout;
    QString why;
    if (!readTiffLayout(tif, layout, why)) {
        qDebug("TIFF: %s", qPrintable(why));
        return reader.fail(why);
    }
    const quint32 width = layout.width, length = layout.length;
    const quint16 spp = layout.spp;
    const quint16 photometric = layout.photometric;
    const quint64 rowBytes = layout.rowBytes;
    const quint32 rowsPerStrip = tiffRowsPerStrip(tif, length);

    const RowRule rule = rowRule(layout);
    const int outBits = rule.outBits;
    pixels.freeData();
    pixels.allocate(width, length, quint16(rule.outChannels), quint16(outBits));
    if (pixels.getSampleType() == 0) {
        qDebug("TIFF: image of %u x %u pixels with %d channels too large", width, length, rule.outChannels);
        return reader.fail(
            QCoreApplication::translate("Image", "the image is larger than the program can open (%1 × %2)")
                .arg(width)
                .arg(length));
    }

    std::unique_ptr<uchar[]> rowBuffer;
    if (!rule.plain()) {
        rowBuffer.reset(new (std::nothrow) uchar[rowBytes]);
        if (!rowBuffer) {
            qDebug("allocation of strip memory failed (%d bytes)\n", int(rowBytes));
            return reader.fail(
                QCoreApplication::translate("Image", "there is not enough memory to read the image"));
        }
    }

    const quint32 stripCount = (length - 1) / rowsPerStrip + 1;
    bool cancelled = false;
    quint32 row = 0;
    PlainStrips plain;
    const bool inBatches = rule.plain() && plain.open(tif, layout, rowsPerStrip);
    quint32 batchEnd = 0;
    for (quint32 strip = 0; row < length; ++strip) {
        const quint32 rows = std::min(rowsPerStrip, length - row);
        if (inBatches) {
            if (strip >= batchEnd) {
                batchEnd = std::min(stripCount, strip + plain.batch());
                if (!plain.read(pixels, strip, batchEnd)) {
                    qDebug("TIFF: strips %u to %u could not be read", strip, batchEnd - 1);
                    pixels.freeData();
                    // The strips were checked to lie inside the file when it was opened.
                    return reader.fail(
                        QCoreApplication::translate("Image", "the file ends before its image data"));
                }
            }
        } else if (rule.plain()) {
            // Rows that need no conversion are decoded straight into the image.
            const tmsize_t want = tmsize_t(quint64(rows) * rowBytes);
            if (TIFFReadEncodedStrip(tif, strip, pixels.getRow8(row), want) != want) {
                qDebug("TIFF: strip %u could not be read", strip);
                // The rest of the buffer was never written: no half-read image is handed on.
                pixels.freeData();
                return reader.fail(stripFailure(tif, strip, layout.fileSize));
            }
        } else {
            for (quint32 j = 0; j < rows; ++j) {
                if (TIFFReadScanline(tif, rowBuffer.get(), row + j, 0) != 1) {
                    qDebug("TIFF: row %u could not be read", row + j);
                    pixels.freeData();
                    return reader.fail(stripFailure(tif, TIFFComputeStrip(tif, row + j, 0), layout.fileSize));
                }
                rule.convert(rowBuffer.get(), pixels.getRow8(row + j));
            }
        }
        if (photometric == PHOTOMETRIC_CIELAB && !rule.floatLab) {
            for (quint32 j = 0; j < rows; ++j)
                convertTiffLabRow(pixels.getRow8(row + j), width, outBits, rule.outChannels);
        }
        row += rows;
        reader.report(double(strip + 1) / stripCount);
        if (reader.cancelled()) {
            cancelled = true;
            break;
        }
    }
    header.kind = contentKind(spp, photometric);
    return !cancelled;
}

} // namespace

ImageHeader tiffHeader(TIFF* tif, const QString& path, int width, int height, int channels, int bits,
                       ImageKind::Kind kind)
{
    ImageHeader header;
    readTiffMetadata(tif, &path, header);
    header.width = width;
    header.height = height;
    header.channels = channels;
    header.bitsPerSample = bits;
    header.kind = kind;
    return header;
}

void readTiffMetadata(TIFF* tif, const QString* path, ImageHeader& header)
{
    header.placement = TiffPlacement::read(tif);
    quint32 iccSize = 0;
    void* icc = nullptr;
    if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &iccSize, &icc) == 1 && icc && iccSize > 0) {
        header.iccProfile = QByteArray(static_cast<const char*>(icc), int(iccSize));
        header.makerProfile =
            isMakerProfile(header.iccProfile.constData(), quint64(header.iccProfile.size()));
    }

    quint16 bps = 1, spp = 1;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    header.transferFunction.clear();
    // libtiff holds 2^BitsPerSample entries per curve, and one or three curves by the colour samples.
    const quint16* curves[3] = {nullptr, nullptr, nullptr};
    if (bps <= 16 && TIFFGetField(tif, TIFFTAG_TRANSFERFUNCTION, &curves[0], &curves[1], &curves[2]) == 1) {
        quint16 extraCount = 0;
        quint16* extra = nullptr;
        TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
        const bool single = int(spp) - int(extraCount) <= 1;
        if (single)
            header.transferFunction = TransferFunction(1 << bps, curves[0], nullptr, nullptr);
        else if (curves[1] && curves[2])
            header.transferFunction = TransferFunction(1 << bps, curves[0], curves[1], curves[2]);
    }

    char* text = nullptr;
    if (TIFFGetField(tif, TIFFTAG_MAKE, &text) == 1 && text)
        header.make = QString::fromUtf8(text);
    text = nullptr;
    if (TIFFGetField(tif, TIFFTAG_MODEL, &text) == 1 && text)
        header.model = QString::fromUtf8(text);

    quint32 iptcCount = 0;
    void* iptc = nullptr;
    if (TIFFGetField(tif, TIFFTAG_RICHTIFFIPTC, &iptcCount, &iptc) == 1 && iptc && iptcCount > 0) {
        // libtiff gives the block in bytes. A block stored as 32-bit words in a big-endian file
        // comes back with each word reversed; an IPTC block starts with the marker 0x1C, which
        // tells the two apart.
        header.iptc = QByteArray(static_cast<const char*>(iptc), int(iptcCount));
        char* block = header.iptc.data();
        const bool wordsReversed =
            TIFFIsBigEndian(tif) && iptcCount % 4 == 0 && uchar(block[0]) != 0x1C && uchar(block[3]) == 0x1C;
        if (wordsReversed) {
            for (quint32 i = 0; i + 3 < iptcCount; i += 4) {
                std::swap(block[i], block[i + 3]);
                std::swap(block[i + 1], block[i + 2]);
            }
        }
    }

    quint64 exifOffset = 0;
    // The Exif reader knows the classic layout only; BigTIFF directories have wider entries.
    if (path && !TIFFIsBigTIFF(tif) && TIFFGetField(tif, TIFFTAG_EXIFIFD, &exifOffset) == 1) {
        QFile file(*path);
        if (file.open(QIODevice::ReadOnly))
            ExifParsers::loadExifFromTiffFile(&header.exif, &file, exifOffset, TIFFIsBigEndian(tif));
    }
    quint16 photometric = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    // Exif speaks of RGB and grey samples; a TIFF of inks or Lab means something else by them.
    if (photometric == PHOTOMETRIC_RGB || photometric == PHOTOMETRIC_MINISBLACK)
        header.declared = header.exif.declaredColour();
}

bool TiffReader::sniff(const QByteArray& head) const
{
    return head.size() >= 2 &&
           ((head.at(0) == 'I' && head.at(1) == 'I') || (head.at(0) == 'M' && head.at(1) == 'M'));
}

bool TiffReader::readImage(const QString&, ImageHeader& header, RawImage& pixels)
{
    // libtiff and the Exif reader open the checked file by its descriptor's name.
    const QString name = openName();
    QString why;
    TIFF* tiff = openTiffForReading(name, &why);
    if (!tiff)
        return fail(why);
    TiffCloser closer{tiff};
    const bool ok = readTiffStrips(tiff, *this, header, pixels);
    if (ok)
        readTiffMetadata(tiff, &name, header);
    else
        pixels.freeData();
    return ok;
}

bool TiffReader::readHeader(const QString&, ImageHeader& header)
{
    const QString name = openName();
    QString why;
    TIFF* tiff = openTiffForReading(name, &why);
    if (!tiff)
        return fail(why);
    TiffCloser closer{tiff};
    TiffLayout layout;
    if (!readTiffLayout(tiff, layout, why))
        return fail(why);
    const RowRule rule = rowRule(layout);
    if (RawImage::bufferBytes(RawImage::sampleTypeForBits(rule.outBits), layout.width, layout.length,
                              quint64(rule.outChannels)) == 0)
        return fail(
            QCoreApplication::translate("Image", "the image is larger than the program can open (%1 × %2)")
                .arg(layout.width)
                .arg(layout.length));
    header = tiffHeader(tiff, name, layout.width, layout.length, rule.outChannels, rule.outBits,
                        contentKind(layout.spp, layout.photometric));
    return true;
}

std::unique_ptr<ImageRows> TiffReader::readRows(const QString&, ImageHeader& header)
{
    // The rows' own libtiff handle opens the descriptor's name: a description of its own on the
    // checked file, which outlives this call.
    return TiffRows::open(openName(), header);
}
