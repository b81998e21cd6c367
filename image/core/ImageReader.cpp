#include "image/core/ImageReader.h"

#include "image/core/RawImage.h"

bool ImageReader::read(const QString& path, ImageHeader& header, RawImage& pixels, const LoadHooks& hooks)
{
    clearWhy();
    m_hooks = hooks;
    const bool ok = readImage(path, header, pixels);
    m_hooks = LoadHooks();
    // A reason given on the way to a load that succeeded was not the end of it.
    if (ok)
        clearWhy();
    return ok;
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
    RawImage pixels;
    header = ImageHeader();
    if (!read(path, header, pixels))
        return false;
    takeShapeOf(pixels, header);
    return true;
}

void takeShapeOf(const RawImage& pixels, ImageHeader& header)
{
    header.width = pixels.getWidth();
    header.height = pixels.getHeight();
    header.channels = pixels.getChannels();
    header.bitsPerSample = pixels.getBitsPerSample();
}
