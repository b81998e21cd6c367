#pragma once

#include "image/core/ImageReader.h"

// Swatch exchange files of Lab colours, shown as a square grid of 16-bit Lab patches.
class SwatchReader : public WholeImageReader
{
public:
    bool sniff(const QByteArray& head) const override;

protected:
    bool readImage(const QString& path, ImageHeader& header, RawImage& pixels) override;
};
