#pragma once

#include "image/core/ImageReader.h"

class RawImage;
class QImage;

// Any other picture Qt's image plug-ins read (BMP, and what the first bytes of no other reader
// claim), taken as 8-bit RGB where Qt gives 32-bit pixels.
class PictureReader : public WholeImageReader
{
public:
    bool sniff(const QByteArray& head) const override;

protected:
    // From what Qt's plug-in says without decoding, where it says the size and a pixel format
    // the load takes; else, as before, from the whole load.
    bool readHeader(const QString& path, ImageHeader& header) override;
    bool readImage(const QString& path, ImageHeader& header, RawImage& pixels) override;
};

// Takes a picture Qt decoded (null when it could not) into header and pixels as 8-bit RGB, asking
// reader's hooks as it goes; false, with the reason in reader, when there is none or it is not
// of 32-bit pixels.
bool takeQtPicture(const QImage& picture, ImageReader& reader, ImageHeader& header, RawImage& pixels);
