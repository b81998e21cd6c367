#include "image/qt/PngResolution.h"

#include "image/core/RawImage.h"

#include <QIODevice>
#include <QtEndian>

#include <cstring>

void readPngResolution(QIODevice& file, RawImage& image)
{
    image.setResolution(0.0, 0.0, 0);
    if (!file.seek(0))
        return;
    char signature[8];
    if (file.read(signature, 8) != 8 || std::memcmp(signature, "\x89PNG\r\n\x1a\n", 8) != 0)
        return;
    // pHYs comes before the first IDAT; the walk reads only the chunk headers up to there, and a
    // file of endless small chunks is given up after a bounded number.
    const qint64 size = file.size();
    qint64 at = 8;
    for (int chunk = 0; chunk < 4096 && at + 12 <= size; ++chunk) {
        uchar head[8];
        if (!file.seek(at) || file.read(reinterpret_cast<char*>(head), 8) != 8)
            return;
        const quint32 length = qFromBigEndian<quint32>(head);
        if (std::memcmp(head + 4, "IDAT", 4) == 0 || std::memcmp(head + 4, "IEND", 4) == 0)
            return;
        if (std::memcmp(head + 4, "pHYs", 4) == 0) {
            uchar data[9];
            if (length != 9 || file.read(reinterpret_cast<char*>(data), 9) != 9)
                return;
            const double x = qFromBigEndian<quint32>(data);
            const double y = qFromBigEndian<quint32>(data + 4);
            if (data[8] == 1)
                image.setResolution(x / 100.0, y / 100.0, 3);
            else if (data[8] == 0)
                image.setResolution(x, y, 1);
            return;
        }
        at += 12 + qint64(length);
    }
}
