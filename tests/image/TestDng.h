#pragma once

#include <QString>
#include <tiffio.h>

#include <functional>
#include <vector>

// The camera a test DNG names and the colour matrix (XYZ at D65 to camera) it carries.
struct TestDngCamera
{
    const char* make;
    const char* model;
    float colorMatrix[9];
};

// A camera no raw decoder knows, with a neutral colour matrix.
inline const TestDngCamera& testDngCamera()
{
    static const TestDngCamera camera{"Tarvik", "Tarvik Test Camera", {1, 0, 0, 0, 1, 0, 0, 0, 1}};
    return camera;
}

// A camera LibRaw knows, with the colour matrix its table holds for it (as Adobe published it,
// in ten-thousandths): a DNG converter writes that matrix for it.
inline const TestDngCamera& knownDngCamera()
{
    static const TestDngCamera camera{
        "Canon",
        "Canon EOS 30D",
        {0.6257f, -0.0303f, -0.1f, -0.788f, 1.5621f, 0.2396f, -0.1714f, 0.1904f, 0.7046f}};
    return camera;
}

// A minimal uncompressed DNG written with libtiff: an RGGB mosaic (or a one-channel linear
// image) of 16-bit samples, or of 12-bit samples packed as cameras store them, naming the
// camera given and carrying its colour matrix. The samples are a busy pattern, or the 16-bit
// values `sample` gives for each position.
inline bool writeTestDng(const QString& path, int width, int height, bool monochrome = false, int bits = 16,
                         const TestDngCamera& camera = testDngCamera(),
                         const std::function<int(int x, int y)>& sample = nullptr)
{
    TIFF* tif = TIFFOpen(path.toUtf8().constData(), "w");
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, monochrome ? 34892 : PHOTOMETRIC_CFA);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_MAKE, camera.make);
    TIFFSetField(tif, TIFFTAG_MODEL, camera.model);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 64);
    const uint8_t version[4] = {1, 4, 0, 0};
    TIFFSetField(tif, TIFFTAG_DNGVERSION, version);
    TIFFSetField(tif, TIFFTAG_DNGBACKWARDVERSION, version);
    TIFFSetField(tif, TIFFTAG_UNIQUECAMERAMODEL, camera.model);
    if (!monochrome) {
        const uint16_t dim[2] = {2, 2};
        TIFFSetField(tif, TIFFTAG_CFAREPEATPATTERNDIM, dim);
        const uint8_t pattern[4] = {0, 1, 1, 2};
        TIFFSetField(tif, TIFFTAG_CFAPATTERN, 4, pattern);
        TIFFSetField(tif, TIFFTAG_COLORMATRIX1, 9, camera.colorMatrix);
        TIFFSetField(tif, TIFFTAG_CALIBRATIONILLUMINANT1, 21);
        const float neutral[3] = {1, 1, 1};
        TIFFSetField(tif, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
    }
    const uint32_t white = (1u << bits) - 1;
    TIFFSetField(tif, TIFFTAG_WHITELEVEL, 1, &white);
    std::vector<uint16_t> row(static_cast<size_t>(width));
    std::vector<uint8_t> packed(static_cast<size_t>(width) * 2);
    bool ok = true;
    for (int y = 0; y < height && ok; ++y) {
        for (int x = 0; x < width; ++x) {
            const int v =
                sample ? sample(x, y) : 1000 + (x * 37 + y * 101 + (x % 2) * 5000 + (y % 2) * 9000) % 40000;
            row[size_t(x)] = uint16_t(bits == 16 ? v : v >> 4);
        }
        void* data = row.data();
        if (bits == 12) {
            // Two samples in three bytes, most significant bits first.
            size_t at = 0;
            for (int x = 0; x < width; x += 2) {
                const uint16_t a = row[size_t(x)], b = x + 1 < width ? row[size_t(x) + 1] : 0;
                packed[at++] = uint8_t(a >> 4);
                packed[at++] = uint8_t((a & 15) << 4 | b >> 8);
                packed[at++] = uint8_t(b & 255);
            }
            data = packed.data();
        }
        ok = TIFFWriteScanline(tif, data, uint32_t(y), 0) == 1;
    }
    TIFFClose(tif);
    return ok;
}
