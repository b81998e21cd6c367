#include "image/core/Image.h"

#include <QDebug>
#include <QImage>

bool Image::loadOtherImage(const QString& path)
{
    QImage image;
    if (!image.load(path)) {
        qDebug("Image::loadImage(): image not loaded!");
        return false;
    }
    if (image.depth() != 32) {
        qDebug("Image::loadImage(): wrong image depth!");
        return false;
    }
    _rawImageType = 1;
    _rawImage.freeData();
    _rawImage.allocate(uint(image.width()), uint(image.height()), 3, 8, nullptr, nullptr, 0.0f, 0.0f);
    if (_rawImage.getSampleType() == 0)
        return false;
    const int width = image.width();
    const int height = image.height();
    for (int y = 0; y < height; ++y) {
        const QRgb* src = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uchar* dst = _rawImage.getRow8(uint(y));
        for (int x = 0; x < width; ++x, dst += 3) {
            dst[0] = uchar(qRed(src[x]));
            dst[1] = uchar(qGreen(src[x]));
            dst[2] = uchar(qBlue(src[x]));
        }
        reportProgress(double(y + 1) * _progressScale / height);
        if (isCancelRequested())
            return false;
    }
    return true;
}
