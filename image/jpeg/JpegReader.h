#pragma once

#include "image/core/ImageReader.h"

class Image;
class QString;

// JPEG files through libjpeg: RGB and grey, CMYK as ink amounts, with the profile gathered from
// its chunks and the Exif values; also given row by row.
class JpegReader : public ImageReader
{
public:
    bool sniff(const QByteArray& head) const override;
    bool header(const QString& path, ImageHeader& header) override;
    std::unique_ptr<ImageRows> rows(const QString& path, ImageHeader& header) override;

protected:
    bool readImage(const QString& path, Image& image) override;
};

// A JPEG's embedded profile and Exif values into image, and the Exif resolution where the file
// gave none of its own; the camera names only where make and model are given.
void readJpegMetadata(const QString& path, Image& image, QString* make, QString* model);
