#pragma once

#include "image/core/ImageReader.h"

class QString;

// Camera raw files, decoded by LibRaw into linear camera RGB (or one channel of camera data),
// or taken from the conversion cache. Measurement text under any name is refused here: the
// image tab draws it into a chart picture first.
class RawReader : public WholeImageReader
{
public:
    bool sniff(const QByteArray& head) const override;
    // The camera's maker and model as the file names them, from its metadata alone (nothing is
    // decoded); false when LibRaw cannot open the file.
    static bool camera(const QString& path, QString& make, QString& model);

protected:
    bool readImage(const QString& path, ImageHeader& header, RawImage& pixels) override;
};
