#pragma once

#include <QByteArray>

#include <cstdint>

// The header and tag directory of DNG camera profile bytes: "IIRC" or "MMCR" (or "MMRC", which
// earlier files of this program have), then the offset of the one directory. Every number in the
// file is in the byte order of its first two bytes. Only whole entries that lie within the bytes
// are offered, and every range asked for is checked against the size in 64-bit arithmetic, so
// nothing past the end is ever read.
class DcpDirectory
{
public:
    enum FieldType : std::uint16_t {
        Byte = 1,
        Ascii = 2,
        Short = 3,
        Long = 4,
        SRational = 10,
        Float = 11,
    };

    struct Entry
    {
        std::uint16_t tag = 0;
        std::uint16_t type = 0;
        std::uint32_t count = 0;
        std::uint32_t value = 0;        // the value field read as a LONG: an offset, or a LONG
        std::uint16_t shortValue = 0;   // the first two bytes of the value field as a SHORT
        std::uint64_t entryOffset = 0;  // where the 12-byte entry starts in the bytes
    };

    explicit DcpDirectory(const QByteArray& bytes);

    // The header is one of those magics, and the directory offset leaves room for the
    // entry count and one entry.
    bool isValid() const { return m_valid; }
    bool bigEndian() const { return m_bigEndian; }
    // Declared entries that lie wholly within the bytes (a directory running past the end is
    // cut at its last whole entry).
    int entryCount() const { return m_entryCount; }
    Entry entry(int i) const;

    // Where the values of an entry start. As in every TIFF structure, values of 4 bytes or less
    // stand in the entry's value field itself (short texts written by other tools do so);
    // larger ones stand at the offset the value field holds.
    static std::uint64_t valueOffset(const Entry& e);
    // The size of one value of a field type; 0 for a type this format does not use.
    static std::uint64_t typeSize(std::uint16_t type);

    // offset + length lies within the bytes.
    bool contains(std::uint64_t offset, std::uint64_t length) const;

    std::uint16_t u16(std::uint64_t offset) const;
    std::uint32_t u32(std::uint64_t offset) const;
    std::int32_t i32(std::uint64_t offset) const { return std::int32_t(u32(offset)); }
    float f32(std::uint64_t offset) const;

    // Writes a number in the byte order of the bytes (into a caller's array of the same size).
    void putU32(QByteArray& bytes, std::uint64_t offset, std::uint32_t value) const;

    static constexpr std::uint16_t tagUniqueCameraModel = 50708;
    static constexpr std::uint16_t tagColorMatrix1 = 50721;
    static constexpr std::uint16_t tagColorMatrix2 = 50722;
    static constexpr std::uint16_t tagPrivateData = 50740;
    static constexpr std::uint16_t tagCalibrationIlluminant1 = 50778;
    static constexpr std::uint16_t tagCalibrationIlluminant2 = 50779;
    static constexpr std::uint16_t tagProfileName = 50936;
    static constexpr std::uint16_t tagHueSatMapDims = 50937;
    static constexpr std::uint16_t tagHueSatMapData1 = 50938;
    static constexpr std::uint16_t tagHueSatMapData2 = 50939;
    static constexpr std::uint16_t tagToneCurve = 50940;
    static constexpr std::uint16_t tagEmbedPolicy = 50941;
    static constexpr std::uint16_t tagCopyright = 50942;
    static constexpr std::uint16_t tagForwardMatrix1 = 50964;
    static constexpr std::uint16_t tagForwardMatrix2 = 50965;
    static constexpr std::uint16_t tagLookTableDims = 50981;
    static constexpr std::uint16_t tagLookTableData = 50982;
    static constexpr std::uint16_t tagHueSatMapEncoding = 51107;
    static constexpr std::uint16_t tagLookTableEncoding = 51108;
    static constexpr std::uint16_t tagDefaultBlackRender = 51110;

private:
    const unsigned char* m_data = nullptr;
    std::uint64_t m_size = 0;
    bool m_valid = false;
    bool m_bigEndian = false;
    std::uint64_t m_directory = 0;
    int m_entryCount = 0;
};
