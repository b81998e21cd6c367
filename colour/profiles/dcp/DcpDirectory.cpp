/*
 * Parses the header and entry table of DNG camera profile bytes and reads numbers from them in the
 * file's byte order. The constructor sets the byte order, directory position and entry count that
 * every later read depends on. Each reader goes through contains(), so a range beyond the bytes
 * yields 0 instead of a read. entry() and valueOffset() together locate a field's values for the
 * reader.
 */
#include "colour/profiles/dcp/DcpDirectory.h"

#include "colour/profiles/core/Qv_ColorProfileIF.h"

#include <cstring>

DcpDirectory::DcpDirectory(const QByteArray& bytes)
    : m_data(reinterpret_cast<const unsigned char*>(bytes.constData())), m_size(std::uint64_t(bytes.size()))
{
    // Eight bytes are the least that hold the magic and the 4-byte directory offset.
    if (m_size < 8 || !Qv_ColorProfileIF::isDcpHeader(bytes, &m_bigEndian))
        return;
    m_directory = u32(4);
    // 14 is the 2-byte entry count plus one 12-byte entry.
    if (m_directory + 14 > m_size)
        return;
    const std::uint64_t declared = u16(m_directory);
    // For example, 100 bytes with the directory at 8 leave (100 - 8 - 2) / 12 = 7 whole entries,
    // so a declared count of 20 is cut to 7.
    const std::uint64_t whole = (m_size - m_directory - 2) / 12;
    m_entryCount = int(declared < whole ? declared : whole);
    m_valid = m_entryCount > 0;
}

bool DcpDirectory::contains(std::uint64_t offset, std::uint64_t length) const
{
    // Both operands come from 32-bit fields or products of them, so the sum cannot wrap.
    return offset <= m_size && length <= m_size - offset;
}

std::uint16_t DcpDirectory::u16(std::uint64_t offset) const
{
    if (!contains(offset, 2))
        return 0;
    const unsigned char* p = m_data + offset;
    return m_bigEndian ? std::uint16_t((p[0] << 8) | p[1]) : std::uint16_t((p[1] << 8) | p[0]);
}

std::uint32_t DcpDirectory::u32(std::uint64_t offset) const
{
    if (!contains(offset, 4))
        return 0;
    const unsigned char* p = m_data + offset;
    if (m_bigEndian)
        return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
    return (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
}

float DcpDirectory::f32(std::uint64_t offset) const
{
    const std::uint32_t bits = u32(offset);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

DcpDirectory::Entry DcpDirectory::entry(int i) const
{
    Entry e;
    if (i < 0 || i >= m_entryCount)
        return e;
    // Entries follow the 2-byte count at 12 bytes each, so entry 3 of a directory at 8 starts at 8
    // + 2 + 36 = 46.
    const std::uint64_t at = m_directory + 2 + 12 * std::uint64_t(i);
    e.entryOffset = at;
    e.tag = u16(at);
    e.type = u16(at + 2);
    e.count = u32(at + 4);
    e.value = u32(at + 8);
    // Read on its own because a SHORT occupies the first two bytes of the field in either byte
    // order, and `value` does not give those as its low 16 bits in a big-endian file.
    e.shortValue = u16(at + 8);
    return e;
}

void DcpDirectory::putU32(QByteArray& bytes, std::uint64_t offset, std::uint32_t value) const
{
    // The range is checked against the caller's array, not m_data, and a write that would pass its
    // end is skipped.
    if (offset > std::uint64_t(bytes.size()) || 4 > std::uint64_t(bytes.size()) - offset)
        return;
    unsigned char b[4];
    if (m_bigEndian) {
        b[0] = value >> 24, b[1] = (value >> 16) & 0xff, b[2] = (value >> 8) & 0xff, b[3] = value & 0xff;
    } else {
        b[3] = value >> 24, b[2] = (value >> 16) & 0xff, b[1] = (value >> 8) & 0xff, b[0] = value & 0xff;
    }
    std::memcpy(bytes.data() + offset, b, 4);
}

std::uint64_t DcpDirectory::typeSize(std::uint16_t type)
{
    switch (type) {
    case Byte:
    case Ascii:
        return 1;
    case Short:
        return 2;
    case Long:
    case Float:
        return 4;
    case SRational:
        return 8;
    default:
        return 0;
    }
}

std::uint64_t DcpDirectory::valueOffset(const Entry& e)
{
    const std::uint64_t size = typeSize(e.type) * e.count;
    // For example, a SHORT with count 2 is 4 bytes and sits in the entry at +8; a type of unknown
    // size always takes the offset.
    return (typeSize(e.type) != 0 && size <= 4) ? e.entryOffset + 8 : e.value;
}
