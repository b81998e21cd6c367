/*
 * Builds TIFF fixtures through libtiff from the fields of a TestTiff value: callers set the size,
 * the sample layout, the compression and any metadata, then call write. write fills pixels with a
 * ramp when none were given and sets the tags. It then writes the samples scanline by scanline,
 * strip by strip from the last, or as one blank tile. With exif set it writes the main directory,
 * then an Exif directory, and reloads the first directory to store the Exif offset, so every field
 * must be set before write is called.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <algorithm>
#include <cstring>
#include <tiffio.h>

// Writes TIFF fixtures with libtiff. Samples are given in the machine's byte order as one
// contiguous block of rows; libtiff stores them in the file's byte order.
struct TestTiff {
    quint32 width = 4;
    quint32 height = 3;
    quint16 spp = 3;
    quint16 bps = 8;
    quint16 sampleFormat = SAMPLEFORMAT_UINT;
    quint16 photometric = PHOTOMETRIC_RGB;
    quint16 planar = PLANARCONFIG_CONTIG;
    quint16 compression = COMPRESSION_NONE;
    quint32 rowsPerStrip = 2;
    bool bigEndian = false;
    bool tiled = false;
    bool stripsReversed = false;  // strips stored last first (contiguous samples only)
    QVector<quint16> extraSamples;
    QByteArray icc;
    QByteArray iptc;
    QByteArray make;
    QByteArray model;
    // Three curves for the transfer function: only transfer[0] being non-empty decides whether the
    // tag is written, and then the data of all three are passed.
    QVector<quint16> transfer[3];
    // The three fields below go only into the Exif directory, which is written only when exif is
    // set.
    bool exif = false;
    double exposureTime = 0.004;
    double fNumber = 5.6;
    quint16 iso = 400;
    quint16 exifColorSpace = 0;  // written into the Exif directory when not 0
    QByteArray pixels;  // empty: a ramp is made

    // Bytes in one row of interleaved samples: the defaults give 4 × 3 × 8 / 8 = 12.
    quint64 rowBytes() const { return quint64(width) * spp * bps / 8; }

    // Makes rowBytes × height bytes in host order, 36 for the defaults. 16-bit samples count up by
    // 997 from 13 and wrap at 65536. 32-bit samples are floats from -1.0 in steps of 0.25,
    // whatever sampleFormat says. Any other depth gives bytes stepping by 7 from 3 and wrapping at
    // 256.
    QByteArray makePixels() const
    {
        QByteArray data(int(rowBytes() * height), '\0');
        if (bps == 16) {
            auto* p = reinterpret_cast<quint16*>(data.data());
            for (int i = 0; i < data.size() / 2; ++i)
                p[i] = quint16(i * 997 + 13);
        } else if (bps == 32) {
            auto* p = reinterpret_cast<float*>(data.data());
            for (int i = 0; i < data.size() / 4; ++i)
                p[i] = float(i) * 0.25f - 1.0f;
        } else {
            for (int i = 0; i < data.size(); ++i)
                data[i] = char(i * 7 + 3);
        }
        return data;
    }

    // Returns false when the file cannot be created or a write call fails; the first failure skips
    // the later writes, and the file is still closed. pixels is filled in place, so a second write
    // reuses the same samples.
    bool write(const QString& path)
    {
        if (pixels.isEmpty())
            pixels = makePixels();
        // "wb" makes a big-endian file and "wl" a little-endian one; libtiff swaps the host-order
        // samples into the file's order as it writes them.
        TIFF* tif = TIFFOpen(path.toUtf8().constData(), bigEndian ? "wb" : "wl");
        if (!tif)
            return false;
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bps);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp);
        TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, sampleFormat);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, planar);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
        // Quality 95 for JPEG data; with YCbCr the rows are handed over as RGB and libtiff
        // converts them, so the same RGB pixels serve both photometrics.
        if (compression == COMPRESSION_JPEG) {
            TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 95);
            if (photometric == PHOTOMETRIC_YCBCR)
                TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        }
        if (!extraSamples.isEmpty())
            TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, quint16(extraSamples.size()), extraSamples.data());
        if (!icc.isEmpty())
            TIFFSetField(tif, TIFFTAG_ICCPROFILE, quint32(icc.size()), icc.constData());
        if (!iptc.isEmpty())
            TIFFSetField(tif, TIFFTAG_RICHTIFFIPTC, quint32(iptc.size()), iptc.constData());
        if (!make.isEmpty())
            TIFFSetField(tif, TIFFTAG_MAKE, make.constData());
        if (!model.isEmpty())
            TIFFSetField(tif, TIFFTAG_MODEL, model.constData());
        if (!transfer[0].isEmpty())
            TIFFSetField(tif, TIFFTAG_TRANSFERFUNCTION, transfer[0].data(), transfer[1].data(), transfer[2].data());
        // Set to 0 here so that the Exif entry is already in the main directory when that
        // directory is first written; the real offset replaces it once the Exif directory exists.
        if (exif)
            TIFFSetField(tif, TIFFTAG_EXIFIFD, quint64(0));
        bool ok = true;
        if (tiled) {
            TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16);
            TIFFSetField(tif, TIFFTAG_TILELENGTH, 16);
            // One all-zero 16 × 16 tile is written as tile 0, whatever pixels holds.
            QByteArray tile(int(16 * 16 * spp * bps / 8), '\0');
            ok = TIFFWriteEncodedTile(tif, 0, tile.data(), tile.size()) >= 0;
        } else {
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
            // rb is the bytes of one row of one plane: every sample of the row when contiguous,
            // one sample a pixel when separate. Four pixels of three 8-bit samples give 12 bytes
            // contiguous and 4 separate.
            const quint64 rb = planar == PLANARCONFIG_CONTIG ? rowBytes() : quint64(width) * bps / 8;
            const quint32 planes = planar == PLANARCONFIG_CONTIG ? 1 : spp;
            // Strips round up: 3 rows at 2 a strip give 2 strips, the last holding 1 row.
            const quint32 strips = (height + rowsPerStrip - 1) / rowsPerStrip;
            // Runs only with stripsReversed: s counts down from strips − 1 to 0, so the strips are
            // encoded and stored last first. Each strip takes its own rows of pixels by offset.
            // The last strip takes min(rowsPerStrip, height − s × rowsPerStrip) rows, 1 in the
            // example above.
            for (quint32 s = strips; stripsReversed && s-- > 0 && ok;) {
                const quint32 rows = std::min(rowsPerStrip, height - s * rowsPerStrip);
                QByteArray strip = pixels.mid(int(rb * s * rowsPerStrip), int(rb * rows));
                ok = TIFFWriteEncodedStrip(tif, s, strip.data(), strip.size()) == strip.size();
            }
            // The usual path writes one scanline at a time, plane by plane. In pixels, plane s
            // starts height rows of rb bytes after the plane before it; with contiguous samples
            // there is one plane and the offset is just row y.
            for (quint32 s = 0; s < planes && ok && !stripsReversed; ++s) {
                for (quint32 y = 0; y < height && ok; ++y) {
                    QByteArray row = pixels.mid(int(rb * (y + quint64(height) * s)), int(rb));
                    ok = TIFFWriteScanline(tif, row.data(), y, quint16(s)) == 1;
                }
            }
        }
        if (ok && exif) {
            // The main directory goes out first; TIFFCreateEXIFDirectory then starts a custom
            // directory for the Exif fields, and TIFFWriteCustomDirectory reports where it was
            // placed.
            ok = TIFFWriteDirectory(tif) == 1;
            uint64_t exifOffset = 0;
            ok = ok && TIFFCreateEXIFDirectory(tif) == 0;
            ok = ok && TIFFSetField(tif, EXIFTAG_EXPOSURETIME, exposureTime) == 1;
            ok = ok && TIFFSetField(tif, EXIFTAG_FNUMBER, fNumber) == 1;
            // ISO speed is written as a counted tag, hence the count 1 before the pointer.
            ok = ok && TIFFSetField(tif, EXIFTAG_ISOSPEEDRATINGS, 1, &iso) == 1;
            if (exifColorSpace != 0)
                ok = ok && TIFFSetField(tif, EXIFTAG_COLORSPACE, exifColorSpace) == 1;
            ok = ok && TIFFWriteCustomDirectory(tif, &exifOffset) == 1;
            // Back to the first directory, whose Exif entry now takes the offset just written.
            ok = ok && TIFFSetDirectory(tif, 0) == 1;
            ok = ok && TIFFSetField(tif, TIFFTAG_EXIFIFD, exifOffset) == 1;
        }
        TIFFClose(tif);
        return ok;
    }
};
