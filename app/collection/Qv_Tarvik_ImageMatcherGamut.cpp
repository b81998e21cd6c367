#include "app/collection/Qv_Tarvik_ImageMatcher.h"

namespace {

bool bitSet(const QImage& map, int x, int y)
{
    return (map.constScanLine(y)[x >> 3] >> (x & 7)) & 1;
}

} // namespace

void Qv_Tarvik_ImageMatcher::applyGamutWarningMap(const QImage& map, QImage& image, const unsigned& colour)
{
    if (map.isNull() || map.size() != image.size())
        return;
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    const QImage mono = map.format() == QImage::Format_MonoLSB ? map : map.convertToFormat(QImage::Format_MonoLSB);
    for (int y = 0; y < image.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (bitSet(mono, x, y))
                row[x] = colour;
    }
}
