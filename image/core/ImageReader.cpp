#include "image/core/ImageReader.h"

#include "image/core/Image.h"

bool ImageReader::read(const QString& path, Image& image)
{
    clearWhy();
    if (readImage(path, image))
        return true;
    return fail(image.lastError());
}

std::unique_ptr<ImageRows> ImageReader::rows(const QString&, ImageHeader&)
{
    clearWhy();
    return nullptr;
}

bool ImageReader::fail(const QString& reason)
{
    if (m_why.isEmpty())
        m_why = reason;
    return false;
}

bool WholeImageReader::header(const QString& path, ImageHeader& header)
{
    Image image;
    if (!read(path, image))
        return false;
    header = image.header();
    return true;
}
