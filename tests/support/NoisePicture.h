#pragma once

#include <QImage>

// A picture of noise: it does not compress, so a large one is slow to decode, which tests use
// to make one load end long after another.
inline QImage noisePicture(int width, int height, QImage::Format format, quint32 seed = 12345)
{
    QImage picture(width, height, format);
    const int bytes = width * picture.depth() / 8;
    for (int y = 0; y < height; ++y) {
        uchar* row = picture.scanLine(y);
        for (int x = 0; x < bytes; ++x) {
            seed = seed * 1664525u + 1013904223u;
            row[x] = uchar(seed >> 24);
        }
    }
    return picture;
}
