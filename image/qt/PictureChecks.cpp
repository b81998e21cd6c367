#include "image/qt/PictureChecks.h"

#include "image/core/ByteView.h"
#include "image/core/FileWindow.h"
#include "image/png/PngChunks.h"

#include <QFile>

#include <algorithm>

namespace {

// Every chunk up to IEND, read by its header alone.
PictureLayout checkPng(PngChunks& walk)
{
    PngChunks::Chunk chunk;
    for (;;) {
        if (!walk.next(&chunk))
            return PictureLayout::Cut;
        if (chunk.is("IEND"))
            return PictureLayout::Whole;
        if (!walk.whole(chunk))
            return PictureLayout::Cut;
    }
}

// The header fields as Qt's reader takes them: the Windows headers of 40, 64, 108 and 124 bytes
// hold 32-bit sizes and a compression; any other header size is read as the old 12-byte one with
// 16-bit sizes and no compression. Rows are padded to 4 bytes; the rows start at the declared
// offset, or right after the header and bit masks when the offset points inside them. `bytes`
// holds the start of the file, whose whole size is `fileSize`.
PictureLayout checkBmp(const ByteView& bytes, quint64 fileSize)
{
    quint32 dataOffset = 0, headerSize = 0;
    if (!bytes.u32(10, &dataOffset) || !bytes.u32(14, &headerSize))
        return PictureLayout::Unchecked;
    const bool windows = headerSize == 40 || headerSize == 64 || headerSize == 108 || headerSize == 124;
    qint64 width = 0, height = 0;
    quint16 planes = 0, bits = 0;
    quint32 compression = 0;
    if (windows) {
        quint32 w = 0, h = 0;
        if (!bytes.u32(18, &w) || !bytes.u32(22, &h) || !bytes.u16(26, &planes) || !bytes.u16(28, &bits) ||
            !bytes.u32(30, &compression))
            return PictureLayout::Unchecked;
        width = qint32(w);
        height = qint32(h);
    } else {
        quint16 w = 0, h = 0;
        if (!bytes.u16(18, &w) || !bytes.u16(20, &h) || !bytes.u16(22, &planes) || !bytes.u16(24, &bits))
            return PictureLayout::Unchecked;
        width = qint16(w);
        height = qint16(h);
    }
    const quint32 cRgb = 0, cBitFields = 3;
    if (width <= 0 || height == 0 || planes != 1 || (bits != 16 && bits != 24 && bits != 32) ||
        (compression != cRgb && compression != cBitFields))
        return PictureLayout::Unchecked;
    quint64 headerEnd = 14 + quint64(windows ? headerSize : 12);
    if (compression == cBitFields && headerSize < 108)
        headerEnd += 12;
    const quint64 start = qMax(quint64(dataOffset), headerEnd);
    const quint64 rowBytes = (quint64(width) * bits + 31) / 32 * 4;
    const quint64 rows = quint64(height < 0 ? -height : height);
    if (rows > fileSize / rowBytes)
        return PictureLayout::Cut;
    const quint64 need = rowBytes * rows;
    return start <= fileSize && need <= fileSize - start ? PictureLayout::Whole : PictureLayout::Cut;
}

} // namespace

PictureLayout checkPictureLayout(QFile& file)
{
    FileWindow window(file.handle());
    if (window.size() < 8)
        return PictureLayout::Unchecked;
    // The fields a BMP's header holds lie in its first 34 bytes.
    unsigned char head[34] = {};
    const std::size_t headBytes = std::size_t(std::min<quint64>(sizeof head, window.size()));
    if (!window.read(0, head, headBytes))
        return window.shrank() ? PictureLayout::Cut : PictureLayout::Unchecked;
    const ByteView bigEndian(head, headBytes, true);
    const ByteView littleEndian(head, headBytes, false);
    PictureLayout layout = PictureLayout::Unchecked;
    if (bigEndian.bytesEqual(0, "\x89PNG\r\n\x1a\n", 8)) {
        PngChunks walk(window);
        layout = checkPng(walk);
    } else if (littleEndian.bytesEqual(0, "BM", 2)) {
        layout = checkBmp(littleEndian, window.size());
    }
    // A file that became shorter while it was read ends early, whatever was found before.
    return window.shrank() ? PictureLayout::Cut : layout;
}
