/*
 * Writes a content record as the bytes of a DNG camera profile in TIFF structure, little-endian
 * throughout. Each present field first becomes a pending entry holding its tag, type, count and
 * value bytes. write then lays out the header, one directory of 12-byte entries, a next-directory
 * offset of 0, and a data area. The data area holds each value too long for the four-byte value
 * field, padded to an even size. Empty texts, absent matrices and tables that do not match their
 * dims produce no entry.
 */
#include "colour/profiles/dcp/DcpWriter.h"

#include "colour/framework/colorimetry/Qv_ColorimetryIF.h"
#include "colour/profiles/dcp/DcpDirectory.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// The entries are gathered before layout, because the offsets of out-of-line values are known only
// once every entry's size is fixed.
struct PendingEntry
{
    std::uint16_t tag;
    std::uint16_t type;
    std::uint32_t count;
    QByteArray data; // the values, little-endian

    // Values of 4 bytes or less stand in the value field, as every TIFF reader expects.
    bool isInline() const { return data.size() <= 4; }
    // What the value takes in the data area: an even number of bytes.
    int areaSize() const { return isInline() ? 0 : data.size() + data.size() % 2; }
};

// Built byte by byte, so the order is little-endian whatever the host's order.
void appendU32(QByteArray& out, std::uint32_t v)
{
    const char b[4] = {char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char(v >> 24)};
    out.append(b, 4);
}

// Narrowed to single precision and written as its bit pattern: 0.5 gives bits 0x3F000000, written
// as 00 00 00 3F.
void appendFloat(QByteArray& out, double v)
{
    const float f = float(v);
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    appendU32(out, bits);
}

void addText(std::vector<PendingEntry>& entries, std::uint16_t tag, const QString& text)
{
    if (text.isEmpty())
        return;
    // The count includes the terminating zero, so a 3-character text takes 4 bytes and stands
    // inline, while a 4-character one takes 5 and goes to the data area.
    QByteArray data = text.toLatin1();
    data.append('\0');
    entries.push_back({tag, DcpDirectory::Ascii, std::uint32_t(data.size()), data});
}

void addMatrix(std::vector<PendingEntry>& entries, std::uint16_t tag, const double m[3][3])
{
    QByteArray data;
    for (int i = 0; i < 9; ++i) {
        // Each element becomes a numerator over 10000. The cast keeps a negative numerator's
        // two's-complement bits, which the SRational type reads back as signed.
        appendU32(data, std::uint32_t(DcpWriter::matrixNumerator(m[i / 3][i % 3])));
        appendU32(data, 10000u);
    }
    entries.push_back({tag, DcpDirectory::SRational, 9, data});
}

void addLongs(std::vector<PendingEntry>& entries, std::uint16_t tag, const QVector<int>& values)
{
    QByteArray data;
    for (int v : values)
        appendU32(data, std::uint32_t(v));
    entries.push_back({tag, DcpDirectory::Long, std::uint32_t(values.size()), data});
}

void addFloats(std::vector<PendingEntry>& entries, std::uint16_t tag, const QVector<double>& values)
{
    QByteArray data;
    data.reserve(values.size() * 4);
    for (double v : values)
        appendFloat(data, v);
    entries.push_back({tag, DcpDirectory::Float, std::uint32_t(values.size()), data});
}

void addShort(std::vector<PendingEntry>& entries, std::uint16_t tag, std::uint16_t value)
{
    const char b[2] = {char(value & 0xff), char(value >> 8)};
    entries.push_back({tag, DcpDirectory::Short, 1, QByteArray(b, 2)});
}

void addLong(std::vector<PendingEntry>& entries, std::uint16_t tag, std::uint32_t value)
{
    QByteArray data;
    appendU32(data, value);
    entries.push_back({tag, DcpDirectory::Long, 1, data});
}

// A table is written only with dims it matches, so that it reads back.
bool tableFits(const QVector<int>& dims, const QVector<double>& table)
{
    return !table.isEmpty() && DcpContent::tableSize(dims) == std::uint64_t(table.size());
}

bool isAbsent(const double m[3][3])
{
    return Qv_ColorimetryIF::isNull(m);
}

} // namespace

std::int32_t DcpWriter::matrixNumerator(double element)
{
    // Rounds half up to four decimals: 0.73456 gives floor(7345.6 + 0.5) = 7346. NaN gives 0, and
    // results beyond the int32 range are clamped, so 1e6 gives 1e10, which becomes 2147483647.
    const double n = std::floor(element * 10000.0 + 0.5);
    if (std::isnan(n))
        return 0;
    if (n >= double(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (n <= double(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return std::int32_t(n);
}

QByteArray DcpWriter::write(const DcpContent& c)
{
    std::vector<PendingEntry> entries;
    addText(entries, DcpDirectory::tagUniqueCameraModel, c.cameraModel);
    addText(entries, DcpDirectory::tagProfileName, c.profileName);
    addText(entries, DcpDirectory::tagCopyright, c.copyright);
    if (!isAbsent(c.colorMatrix1)) {
        addMatrix(entries, DcpDirectory::tagColorMatrix1, c.colorMatrix1);
        // The illuminant is written only alongside its matrix.
        addShort(entries, DcpDirectory::tagCalibrationIlluminant1, std::uint16_t(c.lightSource1));
    }
    if (!isAbsent(c.colorMatrix2)) {
        addMatrix(entries, DcpDirectory::tagColorMatrix2, c.colorMatrix2);
        addShort(entries, DcpDirectory::tagCalibrationIlluminant2, std::uint16_t(c.lightSource2));
    }
    if (!c.privateData.isEmpty())
        entries.push_back({DcpDirectory::tagPrivateData, DcpDirectory::Byte, std::uint32_t(c.privateData.size()),
                           c.privateData});
    // Always written, as 1 or 0, even when no other field is.
    addLong(entries, DcpDirectory::tagDefaultBlackRender, c.defaultBlackRender == 1 ? 1 : 0);
    // A curve of fewer than two points writes nothing. The points go out as alternating x and y
    // floats, so the count is twice the number of points.
    if (c.toneCurve.size() >= 2) {
        QVector<double> xy;
        xy.reserve(2 * c.toneCurve.size());
        for (const auto& p : c.toneCurve.points())
            xy << p.first << p.second;
        addFloats(entries, DcpDirectory::tagToneCurve, xy);
    }
    const bool table1 = tableFits(c.hueSatDims, c.hueSatTable1);
    const bool table2 = tableFits(c.hueSatDims, c.hueSatTable2);
    // A table whose size does not match the dims is dropped on its own, without its partner. The
    // dims are written only when they are usable and at least one table fits them.
    if (DcpContent::usableHueSatDims(c.hueSatDims) && (table1 || table2)) {
        addLongs(entries, DcpDirectory::tagHueSatMapDims, c.hueSatDims);
        if (table1)
            addFloats(entries, DcpDirectory::tagHueSatMapData1, c.hueSatTable1);
        if (table2)
            addFloats(entries, DcpDirectory::tagHueSatMapData2, c.hueSatTable2);
        if (c.hueSatEncoding == 1)
            addLong(entries, DcpDirectory::tagHueSatMapEncoding, 1);
    }
    if (!isAbsent(c.forwardMatrix1))
        addMatrix(entries, DcpDirectory::tagForwardMatrix1, c.forwardMatrix1);
    if (!isAbsent(c.forwardMatrix2))
        addMatrix(entries, DcpDirectory::tagForwardMatrix2, c.forwardMatrix2);
    if (c.embedPolicy >= 1 && c.embedPolicy <= 3)
        addLong(entries, DcpDirectory::tagEmbedPolicy, std::uint32_t(c.embedPolicy));
    // Unlike the hue/sat map, only the size match is checked here.
    if (tableFits(c.lookDims, c.lookTable)) {
        addLongs(entries, DcpDirectory::tagLookTableDims, c.lookDims);
        addFloats(entries, DcpDirectory::tagLookTableData, c.lookTable);
        if (c.lookEncoding == 1)
            addLong(entries, DcpDirectory::tagLookTableEncoding, 1);
    }

    // The directory ends with a next-directory offset of 0, as TIFF structure requires: without
    // it, readers that follow the chain take the first data bytes for a second directory.
    const std::uint64_t n = entries.size();
    // The data area starts after 8 header bytes, a 2-byte entry count, 12 bytes per entry and the
    // 4-byte next offset. With 5 entries it starts at 10 + 60 + 4 = 74.
    const std::uint64_t dataStart = 10 + 12 * n + 4;
    std::uint64_t total = dataStart;
    for (const PendingEntry& e : entries)
        total += std::uint64_t(e.areaSize());
    // The whole must fit a QByteArray's int size; otherwise the result is empty.
    if (total > std::uint64_t(std::numeric_limits<int>::max()))
        return QByteArray();

    QByteArray out;
    out.reserve(int(total));
    // The first two bytes mark little-endian order. The 4-byte offset that follows them puts the
    // directory right after these 8 bytes.
    out.append("IIRC", 4);
    appendU32(out, 8);
    out.append(char(n & 0xff));
    out.append(char(n >> 8));
    std::uint64_t d = 0;
    for (const PendingEntry& e : entries) {
        out.append(char(e.tag & 0xff));
        out.append(char(e.tag >> 8));
        out.append(char(e.type & 0xff));
        out.append(char(e.type >> 8));
        appendU32(out, e.count);
        if (e.isInline()) {
            out.append(e.data);
            // An inline value is padded with zeros to the four-byte field: one Short takes two
            // bytes plus two.
            out.append(4 - e.data.size(), '\0');
        } else {
            // The offsets are handed out in entry order, and the data loop below appends values in
            // that same order, so the two loops must visit the entries alike.
            appendU32(out, std::uint32_t(dataStart + d));
            d += std::uint64_t(e.areaSize());
        }
    }
    appendU32(out, 0);
    for (const PendingEntry& e : entries) {
        if (!e.isInline()) {
            out.append(e.data);
            // This padding matches areaSize, so every later value starts at the even offset given
            // to it above.
            out.append(e.areaSize() - e.data.size(), '\0');
        }
    }
    return out;
}
