#pragma once

#include <QByteArray>
#include <QVector>

#include <cmath>
#include <cstdint>
#include <cstring>

// Builds DNG camera profile bytes for the tests, in either byte order: the header, the
// directory at offset 8 and then the values of more than 4 bytes in entry order, with no padding
// after the last one (so the last value ends exactly at the last byte); smaller values stand in
// their entry. Entries may lie: raw() writes any type, count and value field.
class DcpTestFile
{
public:
    // `magic` replaces the standard one ("IIRC", "MMCR"), as earlier files or lying ones have it.
    explicit DcpTestFile(bool bigEndian = false, const char* magic = nullptr)
        : m_big(bigEndian), m_magic(magic ? magic : bigEndian ? "MMCR" : "IIRC")
    {
    }

    void raw(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t valueField)
    {
        m_entries.append({tag, type, count, valueField, QByteArray(), false});
    }
    void data(std::uint16_t tag, std::uint16_t type, std::uint32_t count, const QByteArray& values)
    {
        m_entries.append({tag, type, count, 0, values, true});
    }
    void text(std::uint16_t tag, const QByteArray& text, std::uint16_t type = 2)
    {
        data(tag, type, std::uint32_t(text.size() + 1), text + QByteArray(1, '\0'));
    }
    void shortValue(std::uint16_t tag, std::uint16_t v)
    {
        raw(tag, 3, 1, m_big ? std::uint32_t(v) << 16 : v);
    }
    void longValue(std::uint16_t tag, std::uint32_t v) { raw(tag, 4, 1, v); }
    void longs(std::uint16_t tag, const QVector<std::uint32_t>& v)
    {
        QByteArray b;
        for (std::uint32_t x : v)
            b += u32(x);
        data(tag, 4, std::uint32_t(v.size()), b);
    }
    void floats(std::uint16_t tag, const QVector<float>& v)
    {
        QByteArray b;
        for (float f : v) {
            std::uint32_t bits;
            std::memcpy(&bits, &f, 4);
            b += u32(bits);
        }
        data(tag, 11, std::uint32_t(v.size()), b);
    }
    void matrix(std::uint16_t tag, const double m[3][3], std::int32_t denominator = 10000)
    {
        QByteArray b;
        for (int i = 0; i < 9; ++i) {
            b += u32(std::uint32_t(std::int32_t(std::lround(m[i / 3][i % 3] * denominator))));
            b += u32(std::uint32_t(denominator));
        }
        data(tag, 10, 9, b);
    }

    QByteArray bytes() const
    {
        QByteArray out = m_magic;
        out += u32(8);
        const std::uint32_t dataStart = 8 + 2 + 12 * std::uint32_t(m_entries.size());
        out += u16(std::uint16_t(m_entries.size()));
        std::uint32_t d = dataStart;
        for (const E& e : m_entries) {
            out += u16(e.tag);
            out += u16(e.type);
            out += u32(e.count);
            if (e.hasData && e.values.size() <= 4) {
                out += e.values + QByteArray(4 - e.values.size(), '\0');
            } else if (e.hasData) {
                out += u32(d);
                d += std::uint32_t(e.values.size());
            } else {
                out += u32(e.value);
            }
        }
        for (const E& e : m_entries) {
            if (e.values.size() > 4)
                out += e.values;
        }
        return out;
    }

    QByteArray u16(std::uint16_t v) const
    {
        const char b[2] = {char(m_big ? v >> 8 : v & 0xff), char(m_big ? v & 0xff : v >> 8)};
        return QByteArray(b, 2);
    }
    QByteArray u32(std::uint32_t v) const
    {
        char b[4];
        for (int i = 0; i < 4; ++i)
            b[m_big ? 3 - i : i] = char((v >> (8 * i)) & 0xff);
        return QByteArray(b, 4);
    }

private:
    struct E
    {
        std::uint16_t tag;
        std::uint16_t type;
        std::uint32_t count;
        std::uint32_t value;
        QByteArray values;
        bool hasData;
    };
    bool m_big;
    QByteArray m_magic;
    QVector<E> m_entries;
};

// A copy of bytes in a heap block of exactly their size, so that AddressSanitizer sees any read
// past the end (a QByteArray's own block carries a terminating NUL beyond its size).
class ExactBytes
{
public:
    explicit ExactBytes(const QByteArray& b) : m_block(new char[b.size() > 0 ? b.size() : 1]), m_size(b.size())
    {
        std::memcpy(m_block, b.constData(), std::size_t(b.size()));
    }
    ~ExactBytes() { delete[] m_block; }
    ExactBytes(const ExactBytes&) = delete;
    ExactBytes& operator=(const ExactBytes&) = delete;
    QByteArray view() const { return QByteArray::fromRawData(m_block, m_size); }

private:
    char* m_block;
    int m_size;
};
