/*
 * Parses DNG camera profile bytes into a DcpContent by walking the tag directory once and filling
 * the field each known tag names. Each tag's type and count are checked, and a malformed entry
 * leaves its field as it was, or empty where its case clears it first. Unknown tags are skipped.
 * Tables are checked against the dims already read, so a table is kept only when its dims tag
 * comes earlier in the directory, and a later dims tag clears tables read before it.
 */
#include "colour/profiles/dcp/DcpReader.h"

#include "colour/profiles/dcp/DcpDirectory.h"

namespace {

using Entry = DcpDirectory::Entry;

// A text is its Latin-1 bytes up to the first NUL. The count of a text may include the NUL, so
// only the count bytes themselves must lie in the file: a text that ends at the last byte of the
// file is whole.
bool readText(const DcpDirectory& dir, const QByteArray& bytes, const Entry& e, QString& text)
{
    const std::uint64_t at = DcpDirectory::valueOffset(e);
    if (!dir.contains(at, e.count))
        return false;
    const char* p = bytes.constData() + at;
    int n = 0;
    // Reading stops at the first NUL or after count bytes, so an unterminated text is taken whole.
    while (std::uint32_t(n) < e.count && p[n] != '\0')
        ++n;
    text = QString::fromLatin1(p, n);
    return true;
}

bool readMatrix(const DcpDirectory& dir, const Entry& e, double m[3][3])
{
    const std::uint64_t at = DcpDirectory::valueOffset(e);
    // Nine SRATIONALs of 8 bytes each make 72 bytes, which always stand at the offset.
    if (e.type != DcpDirectory::SRational || e.count != 9 || !dir.contains(at, 72))
        return false;
    double read[9];
    for (int i = 0; i < 9; ++i) {
        // Each rational is a signed numerator followed by a signed denominator; 5 and 4 read as
        // 1.25.
        const std::int32_t num = dir.i32(at + 8 * std::uint64_t(i));
        const std::int32_t den = dir.i32(at + 8 * std::uint64_t(i) + 4);
        // A zero denominator is no number; taking it would carry infinities into every conversion.
        if (den == 0)
            return false;
        read[i] = double(num) / double(den);
    }
    // Copied only after all nine are good, so a bad denominator leaves the earlier matrix whole.
    // Storage is row-major, so element 4 goes to m[1][1].
    for (int i = 0; i < 9; ++i)
        m[i / 3][i % 3] = read[i];
    return true;
}

bool readLongTriple(const DcpDirectory& dir, const Entry& e, QVector<int>& dims)
{
    const std::uint64_t at = DcpDirectory::valueOffset(e);
    if (e.type != DcpDirectory::Long || e.count != 3 || !dir.contains(at, 12))
        return false;
    dims.clear();
    for (int i = 0; i < 3; ++i)
        dims.append(int(dir.i32(at + 4 * std::uint64_t(i))));
    return true;
}

// A table of floats whose count must be the product of its three dims times 3.
bool readTable(const DcpDirectory& dir, const Entry& e, const QVector<int>& dims, QVector<double>& table)
{
    const std::uint64_t at = DcpDirectory::valueOffset(e);
    // The count must match the dims exactly: dims 90, 30, 1 need 8100 floats. Empty dims give a
    // tableSize of 0, which no accepted count equals.
    if (e.type != DcpDirectory::Float || e.count == 0 || DcpContent::tableSize(dims) != e.count ||
        !dir.contains(at, 4 * std::uint64_t(e.count)))
        return false;
    table.resize(int(e.count));
    for (std::uint32_t i = 0; i < e.count; ++i)
        table[int(i)] = dir.f32(at + 4 * std::uint64_t(i));
    return true;
}

// A single LONG fits in the value field, so e.value is the number itself.
bool inlineLong(const Entry& e, std::int32_t& value)
{
    if (e.type != DcpDirectory::Long || e.count != 1)
        return false;
    value = std::int32_t(e.value);
    return true;
}

} // namespace

bool DcpReader::read(const QByteArray& bytes, DcpContent& c)
{
    const DcpDirectory dir(bytes);
    if (!dir.isValid())
        return false;
    for (int i = 0; i < dir.entryCount(); ++i) {
        const Entry e = dir.entry(i);
        switch (e.tag) {
        case DcpDirectory::tagUniqueCameraModel:
            if (e.type == DcpDirectory::Ascii)
                readText(dir, bytes, e, c.cameraModel);
            break;
        case DcpDirectory::tagProfileName:
            if (e.type == DcpDirectory::Byte || e.type == DcpDirectory::Ascii)
                readText(dir, bytes, e, c.profileName);
            break;
        case DcpDirectory::tagCopyright:
            if (e.type == DcpDirectory::Byte || e.type == DcpDirectory::Ascii)
                readText(dir, bytes, e, c.copyright);
            break;
        case DcpDirectory::tagColorMatrix1:
            readMatrix(dir, e, c.colorMatrix1);
            break;
        case DcpDirectory::tagColorMatrix2:
            readMatrix(dir, e, c.colorMatrix2);
            break;
        case DcpDirectory::tagForwardMatrix1:
            readMatrix(dir, e, c.forwardMatrix1);
            break;
        case DcpDirectory::tagForwardMatrix2:
            readMatrix(dir, e, c.forwardMatrix2);
            break;
        case DcpDirectory::tagPrivateData:
            // Cleared first, so a malformed later entry leaves no private data rather than an
            // earlier one.
            c.privateData.clear();
            if (e.type == DcpDirectory::Byte && dir.contains(DcpDirectory::valueOffset(e), e.count))
                c.privateData = bytes.mid(int(DcpDirectory::valueOffset(e)), int(e.count));
            break;
        case DcpDirectory::tagCalibrationIlluminant1:
            // The SHORT stands in the first two bytes of the value field, which shortValue holds.
            if (e.type == DcpDirectory::Short && e.count == 1)
                c.lightSource1 = e.shortValue;
            break;
        case DcpDirectory::tagCalibrationIlluminant2:
            if (e.type == DcpDirectory::Short && e.count == 1)
                c.lightSource2 = e.shortValue;
            break;
        case DcpDirectory::tagHueSatMapDims:
            // New dims void any tables read against the old ones.
            c.hueSatDims.clear();
            c.hueSatTable1.clear();
            c.hueSatTable2.clear();
            readLongTriple(dir, e, c.hueSatDims);
            break;
        case DcpDirectory::tagHueSatMapData1:
            c.hueSatTable1.clear();
            // Reads against whatever hueSatDims holds now; with no earlier dims tag the table
            // stays empty.
            readTable(dir, e, c.hueSatDims, c.hueSatTable1);
            break;
        case DcpDirectory::tagHueSatMapData2:
            c.hueSatTable2.clear();
            readTable(dir, e, c.hueSatDims, c.hueSatTable2);
            break;
        case DcpDirectory::tagLookTableDims:
            c.lookDims.clear();
            c.lookTable.clear();
            readLongTriple(dir, e, c.lookDims);
            break;
        case DcpDirectory::tagLookTableData:
            c.lookTable.clear();
            readTable(dir, e, c.lookDims, c.lookTable);
            break;
        case DcpDirectory::tagToneCurve:
            // Two or more floats take 8 bytes or more, so the values always stand at the offset
            // e.value.
            if (e.type == DcpDirectory::Float && e.count >= 2 && dir.contains(e.value, 4 * std::uint64_t(e.count))) {
                QVector<Qv_GradationCurve::Point> points;
                points.reserve(int(e.count / 2));
                // Floats pair up as (x, y), and an odd last float is dropped; count 5 gives two
                // points, from k = 0 and k = 2.
                for (std::uint64_t k = 0; k + 1 < e.count; k += 2)
                    points.append({dir.f32(e.value + 4 * k), dir.f32(e.value + 4 * k + 4)});
                c.toneCurve.addPoints(points);
            }
            break;
        case DcpDirectory::tagEmbedPolicy: {
            std::int32_t v;
            if (inlineLong(e, v))
                c.embedPolicy = (v >= 0 && v <= 3) ? v : 0;
            break;
        }
        case DcpDirectory::tagHueSatMapEncoding: {
            std::int32_t v;
            if (inlineLong(e, v))
                c.hueSatEncoding = (v == 0 || v == 1) ? v : 0;
            break;
        }
        case DcpDirectory::tagLookTableEncoding: {
            std::int32_t v;
            if (inlineLong(e, v))
                c.lookEncoding = (v == 0 || v == 1) ? v : 0;
            break;
        }
        case DcpDirectory::tagDefaultBlackRender: {
            std::int32_t v;
            if (inlineLong(e, v))
                c.defaultBlackRender = (v == 0 || v == 1) ? v : 0;
            break;
        }
        default:
            break;
        }
    }
    // True whenever the header and directory were valid, even if no known tag was read.
    return true;
}
