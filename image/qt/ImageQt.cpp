/*
 * Copies a Qt-decoded 32-bit picture into an Image's raw buffer as three 8-bit channels.
 * loadOtherImage lets QImage decode the file and passes the result to takeQtPicture, which frees
 * the old data and allocates a 3-channel 8-bit buffer. It then copies each pixel's red, green and
 * blue row by row, dropping the fourth byte.
 */
#include "image/qt/ImageQt.h"

#include "image/core/Image.h"

#include <QDebug>
#include <QImage>

bool Image::loadOtherImage(const QString& path)
{
    return takeQtPicture(QImage(path), *this);
}

bool takeQtPicture(const QImage& picture, Image& image)
{
    if (picture.isNull()) {
        qDebug("Image::loadImage(): image not loaded!");
        return false;
    }
    if (picture.depth() != 32) {
        qDebug("Image::loadImage(): wrong image depth!");
        return false;
    }
    RawImage& raw = image._rawImage;
    image._rawImageType = 1;
    raw.freeData();
    raw.allocate(uint(picture.width()), uint(picture.height()), 3, 8, nullptr, nullptr, 0.0f, 0.0f);
    // A sample type of 0 after allocate is treated as a failed allocation.
    if (raw.getSampleType() == 0)
        return false;
    const int width = picture.width();
    const int height = picture.height();
    for (int y = 0; y < height; ++y) {
        const QRgb* src = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        uchar* dst = raw.getRow8(uint(y));
        for (int x = 0; x < width; ++x, dst += 3) {
            dst[0] = uchar(qRed(src[x]));
            dst[1] = uchar(qGreen(src[x]));
            dst[2] = uchar(qBlue(src[x]));
        }
        // Progress climbs from 0 to _progressScale: with a scale of 0.5 and 200 rows, finishing
        // row 99 reports 0.25.
        image.reportProgress(double(y + 1) * image._progressScale / height);
        // A cancel returns false and leaves the rows not yet copied in the buffer as allocated.
        if (image.isCancelRequested())
            return false;
    }
    return true;
}
