#pragma once

#include "image/core/ImageReader.h"

class QString;

// JPEG files through libjpeg: RGB and grey, CMYK as ink amounts, with the profile gathered from
// its chunks and the Exif values; also given row by row.
class JpegReader : public ImageReader
{
public:
    bool sniff(const QByteArray& head) const override;

protected:
    bool readHeader(const QString& path, ImageHeader& header) override;
    std::unique_ptr<ImageRows> readRows(const QString& path, ImageHeader& header) override;
    bool readImage(const QString& path, ImageHeader& header, RawImage& pixels) override;
};

// A JPEG's embedded profile and Exif values into header, and the Exif resolution where the file
// gave none of its own; the camera names only where make and model are given.
void readJpegMetadata(const QString& path, ImageHeader& header, QString* make, QString* model);
// The ICC profile a JPEG carries in its APP2 chunks, put together in their order, and the Exif
// values (and the camera names, where make and model are given) of its APP1 block. False when
// the file holds no whole profile.
bool loadICCProfileFromJPEG(const QString& path, QByteArray* profile, ExifInfo* exif, QString* make, QString* model);
