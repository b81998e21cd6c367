/*
 * Opens and closes libtiff handles, tells an RGB picture from a CMYK one, and copies an 8-bit
 * pixel-interleaved RGB or CMYK picture into another handle with each sample mapped through its
 * channel's curve. The copy checks the source's layout and reads its size, resolution and
 * orientation. It builds one 256-entry lookup table per channel and sets the output's tags, then
 * reads, maps and writes each scanline through one reused buffer. The caller opens and closes both
 * handles, and a failure partway can leave the output half written.
 */
#include "image/writing/TiffCurveCopy.h"

#include "colour/maths/FourCC.h"
#include "colour/maths/curves/Curves.h"
#include "colour/maths/records/MeasurementStatus.h"

#include <QtGlobal>
#include <memory>
#include <new>
#include <tiffio.h>

TIFF* TIFF_Init_Write(const char* path)
{
    return path ? TIFFOpen(path, "w") : nullptr;
}

TIFF* TIFF_Init_Read(const char* path)
{
    // The 'm' in the mode turns off memory mapping of the file for reading.
    return path ? TIFFOpen(path, "rm") : nullptr;
}

void TIFF_DeInit(TIFF* tiff)
{
    if (tiff)
        TIFFClose(tiff);
}

int TIFF_Check(TIFF* tiff, unsigned int* colorSpace)
{
    uint16_t photometric = 0;
    if (tiff)
        TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    unsigned int code = fourcc("????");
    int result = kStatusWrongSpace;
    if (photometric == PHOTOMETRIC_RGB) {
        code = fourcc("RGB ");
        result = 0;
    } else if (photometric == PHOTOMETRIC_SEPARATED) {
        code = fourcc("CMYK");
        result = 0;
    }
    if (colorSpace)
        *colorSpace = code;
    return result;
}

int TIFF_CopyWithCurves(TIFF* in, TIFF* out, Curves** curves)
{
    if (!in || !out)
        return kStatusWrongSpace;
    uint16_t photometric = 0, bits = 0, samples = 0, planar = PLANARCONFIG_CONTIG, unit = RESUNIT_INCH, orientation = 0;
    uint32_t width = 0, height = 0;
    float xRes = 72.0f, yRes = 72.0f;
    TIFFGetField(in, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(in, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(in, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(in, TIFFTAG_PLANARCONFIG, &planar);
    const int channels = photometric == PHOTOMETRIC_RGB ? 3 : photometric == PHOTOMETRIC_SEPARATED ? 4 : 0;
    // Only pixel-interleaved pictures of exactly the colour channels are copied sample by sample.
    if (channels == 0 || bits != 8 || samples != channels || planar != PLANARCONFIG_CONTIG || TIFFIsTiled(in))
        return kStatusWrongSpace;
    // Width and height have no default, so a picture lacking either is refused.
    if (TIFFGetField(in, TIFFTAG_IMAGEWIDTH, &width) != 1 || TIFFGetField(in, TIFFTAG_IMAGELENGTH, &height) != 1)
        return kStatusWrongSpace;
    TIFFGetField(in, TIFFTAG_XRESOLUTION, &xRes);
    TIFFGetField(in, TIFFTAG_YRESOLUTION, &yRes);
    TIFFGetField(in, TIFFTAG_RESOLUTIONUNIT, &unit);
    const bool hasOrientation = TIFFGetField(in, TIFFTAG_ORIENTATION, &orientation) == 1;

    // Each channel's table from its curve's 16-bit entries; a missing or short curve leaves the
    // values it does not cover unchanged.
    uchar table[4][256];
    for (int c = 0; c < channels; ++c) {
        const Curves* curve = curves ? curves[c] : nullptr;
        for (int v = 0; v < 256; ++v)
            table[c][v] = (curve && curve->table16 && curve->length > v) ? uchar(curve->table16[v] & 0xFF) : uchar(v);
    }

    const tmsize_t lineSize = TIFFScanlineSize(in);
    // The mapping loop walks width × channels bytes of the buffer, so a shorter line is refused;
    // for example, 100 RGB pixels need at least 300 bytes.
    if (lineSize < tmsize_t(width) * channels)
        return kStatusWrongSpace;
    std::unique_ptr<uchar[]> line(new (std::nothrow) uchar[size_t(lineSize)]);
    if (!line)
        return kStatusOutOfMemory;

    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(out, TIFFTAG_XRESOLUTION, xRes);
    TIFFSetField(out, TIFFTAG_YRESOLUTION, yRes);
    TIFFSetField(out, TIFFTAG_RESOLUTIONUNIT, unit);
    TIFFSetField(out, TIFFTAG_PLANARCONFIG, planar);
    if (hasOrientation)
        TIFFSetField(out, TIFFTAG_ORIENTATION, orientation);
    TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // Each row is written as a strip of its own.
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, 1);
    for (uint32_t y = 0; y < height; ++y) {
        // The one buffer is read, mapped in place and written back out for every row, in order
        // from 0 to height − 1.
        if (TIFFReadScanline(in, line.get(), y, 0) < 0)
            return kStatusFileError;
        uchar* p = line.get();
        for (uint32_t x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c, ++p)
                *p = table[c][*p];
        if (TIFFWriteScanline(out, line.get(), y, 0) < 0)
            return kStatusFileError;
    }
    return 0;
}
