#include "image/swatch/SwatchReader.h"

#include "image/core/ContainerLimits.h"
#include "image/core/RawImage.h"
#include "image/readers/BinaryReaderSupport.h"
#include "image/swatch/CBinaryFileASE.h"

#include <QCoreApplication>
#include <QVector>
#include <cmath>
#include <memory>

using namespace BinaryReaders;

namespace {

// Swatch values to the 16-bit Lab encoding the program's Lab images hold (L* 100 at 0xFF00,
// a* and b* 0 at 0x8000): L on 0..1, a and b on -128..127. Values outside are limited to the
// 16-bit range rather than wrapped round.
quint16 limited16(double value)
{
    if (!(value > 0.0))
        return 0;
    if (value >= 65535.0)
        return 65535;
    return quint16(value);
}

quint16 encodeL(float L)
{
    return limited16(std::floor(double(L) * 65280.0 + 0.5));
}

quint16 encodeAb(float v)
{
    return limited16(std::floor(double(v) * 32767.0 / 128.0 + 0.5) + 32768.0);
}

} // namespace

bool SwatchReader::sniff(const QByteArray& head) const
{
    return head.startsWith("ASEF");
}

bool SwatchReader::readImage(const QString&, ImageHeader& header, RawImage& pixels)
{
    return guarded(*this, pixels, [&]() -> bool {
        // The checked file, by its descriptor's name.
        const QByteArray native = nativePath(openName());
        // Neither cancelled nor reported: swatch files are small.
        CBinaryFileASE reader;
        if (!reader.open(native.constData()))
            return fail(QCoreApplication::translate("Image", "the file cannot be opened for reading"));
        if (!reader.readHeader())
            return fail(QCoreApplication::translate("Image", "not a readable swatch file"));
        if (reader._blockCount < 1)
            return fail(QCoreApplication::translate("Image", "the swatch file holds no colours"));
        // Each block takes more than 16 bytes: a count the file cannot hold is refused at once.
        if (quint64(reader._blockCount) > reader.fileSize() / 16)
            return fail(QCoreApplication::translate("Image", "the file ends before its colours"));
        // The swatches are laid out in a square: its pixels, and the values collected for
        // them, must fit before the first block is read.
        const int n = reader._blockCount;
        int columns = 1;
        while (qint64(columns) * columns < n)
            ++columns;
        const int rows = (n + columns - 1) / columns;
        if (RawImage::bufferBytes(2, quint64(columns), quint64(rows), 3) == 0 ||
            !fitsQtContainer(3 * quint64(n), sizeof(float)))
            return fail(tooLargeReason());
        QVector<float> lab;
        lab.reserve(3 * n);
        for (int b = 0; b < n; ++b) {
            int model = -1, count = 0;
            float* values = nullptr;
            const bool ok = reader.readBlock(nullptr, &model, nullptr, &values, &count);
            std::unique_ptr<float[]> owner(values);
            if (!ok)
                return fail(QCoreApplication::translate("Image", "the swatch file is damaged"));
            if (model != CBinaryFileASE::cLab || count != 3)
                return fail(
                    QCoreApplication::translate("Image", "only swatch files of Lab colours can be shown"));
            lab.append(values[0]);
            lab.append(values[1]);
            lab.append(values[2]);
        }
        reader.close();

        if (!allocatePixels(pixels, columns, rows, 3, 16))
            return fail(tooLargeReason());
        quint16* out = reinterpret_cast<quint16*>(pixels._data);
        for (int k = 0; k < columns * rows; ++k) {
            const float* swatch = lab.constData() + 3 * qMin(k, n - 1);
            *out++ = encodeL(swatch[0]);
            *out++ = encodeAb(swatch[1]);
            *out++ = encodeAb(swatch[2]);
        }
        header.kind = ImageKind::Lab;
        return true;
    });
}
