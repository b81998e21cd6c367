// Opening a JPEG as a command, timed beside libvips by jpeg_open.sh (not a Google Benchmark:
// each run is one whole file, and the peak memory of the process is part of the measure).
//
//   jpeg_open_driver make-input <file.jpg> <width> <height>   a photo-like 4:2:0 JPEG, quality 90
//   jpeg_open_driver open <file.jpg>                          the program's load of an image tab
//   jpeg_open_driver qt <file.jpg>                            the former load: Qt decodes, the
//                                                             picture is copied into the image
#include "image/core/Image.h"
#include "image/qt/PictureReader.h"

#include "../../tests/image/TestJpeg.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <cstdio>
#include <vector>

namespace {

// Smooth gradients with grain, as a photograph has: the file is about as large, and takes about
// as long to decode, as a camera's at the same quality.
bool makeInput(const QString& path, int width, int height)
{
    std::vector<unsigned char> rgb(size_t(width) * size_t(height) * 3);
    unsigned noise = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int grain = int(noise >> 27) - 16;
            const int base[3] = {x * 255 / width, y * 255 / height, ((x / 64 + y / 64) % 2) ? 180 : 60};
            for (int c = 0; c < 3; ++c)
                rgb[(size_t(y) * size_t(width) + size_t(x)) * 3 + size_t(c)] =
                    static_cast<unsigned char>(qBound(0, base[c] + grain, 255));
        }
    const QByteArray jpeg = writeRgbJpeg(width, height, rgb);
    QFile file(path);
    return !jpeg.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(jpeg) == jpeg.size();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() == 5 && a[1] == QLatin1String("make-input"))
        return makeInput(a[2], a[3].toInt(), a[4].toInt()) ? 0 : 1;
    if (a.size() == 3 && a[1] == QLatin1String("open")) {
        Image image;
        return image.loadImage(a[2]) == Image::cLoadOk ? 0 : 1;
    }
    if (a.size() == 3 && a[1] == QLatin1String("qt")) {
        QFile file(a[2]);
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        const QByteArray bytes = file.readAll();
        PictureReader reader;
        ImageHeader header;
        RawImage pixels;
        return takeQtPicture(QImage::fromData(bytes, "jpg"), reader, header, pixels) ? 0 : 1;
    }
    std::fprintf(stderr, "usage: jpeg_open_driver make-input|open|qt ...\n");
    return 2;
}
