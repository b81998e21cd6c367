#pragma once

#include "image/core/ImageReader.h"

// PDF documents: Ghostscript renders the first page into its separations, one 8-bit channel
// per ink, named after the ink.
class PdfReader : public WholeImageReader
{
public:
    bool sniff(const QByteArray& head) const override;

protected:
    bool readImage(const QString& path, ImageHeader& header, RawImage& pixels) override;
};
