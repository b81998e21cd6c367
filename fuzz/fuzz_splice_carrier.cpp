// The splice writer's reading of a carrier exiftool made: a header and a first directory for an
// image of a few rows, whose entries the writer finds and rewrites in place for the full image.
// An input is a layout and a carrier: width, height and rows per strip (16 bits each, little
// end first), the bytes of a pixel and the rows of the carrier (8 bits each), then the carrier's
// bytes. The carrier goes both ways into a new file: written first, behind which the rows follow
// (begin), and placed in front of rows already written, behind room for a carrier of half its
// size, so that the rows move on behind it (reserve, place).
#include "FuzzSupport.h"

#include "image/writing/TiffSpliceFile.h"

#include <QFile>

#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t cLayoutBytes = 8;
// Images of at most this many bytes: the rows are written for every input that passes.
constexpr quint64 cMaxImageBytes = quint64(4) << 20;

quint16 u16(const std::uint8_t* at)
{
    return quint16(at[0] | (at[1] << 8));
}

void writtenFirst(const QString& target, const TiffSpliceFile::Layout& layout, quint32 carrierRows,
                  const QByteArray& carrier, const std::vector<uchar>& rows)
{
    TiffSpliceFile file(target);
    if (file.descriptor() < 0 || ::write(file.descriptor(), carrier.constData(),
                                         std::size_t(carrier.size())) != ssize_t(carrier.size()))
        return;
    QString why;
    if (!file.begin(layout, carrierRows, &why))
        return;
    if (file.writeRows(0, layout.height, rows.data()) && file.commit())
        QFile::remove(target);
}

void placedLater(const QString& target, const TiffSpliceFile::Layout& layout, quint32 carrierRows,
                 const QByteArray& carrier, const std::vector<uchar>& rows)
{
    TiffSpliceFile file(target);
    QString why;
    if (file.descriptor() < 0 || !file.reserve(layout, quint64(carrier.size()) / 2, &why))
        return;
    const quint32 half = layout.height / 2;
    const bool wrote = file.writeRows(0, half, rows.data());
    if (!file.place(carrier, carrierRows, &why))
        return;
    std::vector<uchar> back(rows.size());
    if (wrote && half > 0 &&
        (!file.readRows(0, half, back.data()) ||
         std::memcmp(back.data(), rows.data(), std::size_t(half * layout.rowBytes)) != 0))
        std::abort(); // rows moved behind the carrier must come back as they were written
    if (file.writeRows(half, layout.height - half, rows.data() + half * layout.rowBytes) && file.commit())
        QFile::remove(target);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < cLayoutBytes || !FuzzSupport::folder().isValid())
        return 0;
    TiffSpliceFile::Layout layout;
    layout.width = u16(data);
    layout.height = u16(data + 2);
    layout.rowsPerStrip = u16(data + 4);
    layout.rowBytes = quint64(layout.width) * data[6];
    const quint32 carrierRows = data[7];
    if (layout.rowBytes * layout.height > cMaxImageBytes)
        return 0;
    const QByteArray carrier = FuzzSupport::bytes(data + cLayoutBytes, size - cLayoutBytes);
    std::vector<uchar> rows(std::size_t(layout.rowBytes * layout.height));
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = uchar(i * 7 + i / 251);
    const QString target = FuzzSupport::folder().filePath(QStringLiteral("spliced.tif"));
    writtenFirst(target, layout, carrierRows, carrier, rows);
    placedLater(target, layout, carrierRows, carrier, rows);
    return 0;
}
