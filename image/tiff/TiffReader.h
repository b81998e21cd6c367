#pragma once

#include "image/core/ImageReader.h"

class QString;
typedef struct tiff TIFF;

// TIFF files through libtiff: 8-, 16- and 32-bit, float and spectral samples, RGB, separated,
// CIELab and grey. Files whose rows stand as the loader keeps them are also given row by row.
class TiffReader : public ImageReader
{
public:
    bool sniff(const QByteArray& head) const override;

protected:
    bool readHeader(const QString& path, ImageHeader& header) override;
    std::unique_ptr<ImageRows> readRows(const QString& path, ImageHeader& header) override;
    bool readImage(const QString& path, ImageHeader& header, RawImage& pixels) override;
};

// The metadata of an open TIFF (profile, IPTC, camera names, Exif, transfer curves, resolution
// and orientation) into header.
void readTiffMetadata(TIFF* tif, const QString* path, ImageHeader& header);
// The file's metadata as a header, with the size and channels the pixels are given in.
ImageHeader tiffHeader(TIFF* tif, const QString& path, int width, int height, int channels, int bits,
                       ImageKind::Kind kind);
