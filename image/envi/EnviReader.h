#pragma once

#include "image/core/ImageReader.h"

// Hyperspectral images: a text header beside a file of band-interleaved 16-bit samples, kept as
// spectral channels.
class EnviReader : public WholeImageReader
{
public:
    bool sniff(const QByteArray& head) const override;

protected:
    // From the text header, with the data file beside it checked but not read.
    bool readHeader(const QString& path, ImageHeader& header) override;
    bool readImage(const QString& path, ImageHeader& header, RawImage& pixels) override;
};
