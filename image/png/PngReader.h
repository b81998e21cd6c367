#pragma once

#include "image/core/ImageReader.h"

class QString;

// PNG files through libpng, decoded straight into the pixel buffer with their embedded profile:
// grey as one channel, colour and palette files as three, 16-bit samples kept at 16 bits.
class PngReader : public ImageReader
{
public:
    bool sniff(const QByteArray& head) const override;

protected:
    bool readHeader(const QString& path, ImageHeader& header) override;
    bool readImage(const QString& path, ImageHeader& header, RawImage& pixels) override;
};
