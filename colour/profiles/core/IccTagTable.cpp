/*
 * Parses and validates the tag table of an ICC profile held in memory, and converts 32-bit
 * big-endian values. read checks the declared size, the entry count and each entry against the
 * real length. It then looks for overlapping blocks on a sorted copy. The QByteArray overload and
 * isWellFormed only forward to it.
 */
#include "colour/profiles/core/IccTagTable.h"

#include <algorithm>

std::uint32_t IccTagTable::readBE32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    // Bytes go through unsigned char so that no sign bit spreads into the high bits.
    return (std::uint32_t(u[0]) << 24) | (std::uint32_t(u[1]) << 16) | (std::uint32_t(u[2]) << 8) | u[3];
}

void IccTagTable::writeBE32(char* p, std::uint32_t value)
{
    p[0] = char(value >> 24);
    p[1] = char((value >> 16) & 0xff);
    p[2] = char((value >> 8) & 0xff);
    p[3] = char(value & 0xff);
}

bool IccTagTable::read(const char* data, std::int64_t size, QVector<Entry>* entries)
{
    if (entries)
        entries->clear();
    if (!data || size < kTableStart)
        return false;
    // The declared size may be smaller than the data, with the trailing bytes ignored, but not
    // larger.
    const std::int64_t declared = readBE32(data);
    // A header that claims more than there is means a truncated file.
    if (declared < kTableStart || declared > size)
        return false;
    const std::int64_t count = readBE32(data + kHeaderSize);
    // 64-bit, so even 2^32 - 1 entries times 12 cannot overflow before the comparison with size.
    const std::int64_t tableEnd = kTableStart + 12 * count;
    if (tableEnd > size)
        return false;

    QVector<Entry> table;
    table.reserve(int(count));
    for (std::int64_t i = 0; i < count; ++i) {
        const char* e = data + kTableStart + 12 * i;
        Entry entry{readBE32(e), readBE32(e + 4), readBE32(e + 8)};
        const std::int64_t begin = entry.offset;
        const std::int64_t end = begin + std::int64_t(entry.size);
        // Each block must start after the table and end inside the data.
        if (begin < tableEnd || end > size)
            return false;
        table.append(entry);
    }

    QVector<Entry> sorted = table;
    // Sorted by offset, then size, so only neighbours need comparing: (200, 40) followed by (220,
    // 10) fails because 220 < 240.
    std::sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) {
        return a.offset != b.offset ? a.offset < b.offset : a.size < b.size;
    });
    for (int i = 1; i < sorted.size(); ++i) {
        const Entry& prev = sorted[i - 1];
        const Entry& cur = sorted[i];
        if (cur.offset == prev.offset && cur.size == prev.size)
            continue; // one block shared by several tags
        if (std::int64_t(cur.offset) < std::int64_t(prev.offset) + std::int64_t(prev.size))
            return false;
    }
    // entries is filled only on success; it was cleared at the start, so any failure leaves it
    // empty.
    if (entries)
        *entries = table;
    return true;
}

bool IccTagTable::read(const QByteArray& bytes, QVector<Entry>* entries)
{
    return read(bytes.constData(), bytes.size(), entries);
}

bool IccTagTable::isWellFormed(const QByteArray& bytes)
{
    return read(bytes, nullptr);
}
