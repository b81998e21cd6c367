#pragma once

#include "image/core/ImageReader.h"

// Tagged spectral containers: their spectral image resampled to 31 bands from 400 to 700 nm, as
// floats.
class TaggedReader : public WholeImageReader
{
public:
    bool sniff(const QByteArray& head) const override;

protected:
    bool readImage(const QString& path, ImageHeader& header, RawImage& pixels) override;
};
