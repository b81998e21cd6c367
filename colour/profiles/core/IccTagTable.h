#pragma once

#include <QByteArray>
#include <QVector>

#include <cstdint>

// The tag table of an ICC profile held in memory, checked against the real size of the data
// before anything is indexed: every entry lies inside the data, after the table, and two
// entries either share one block exactly or do not overlap.
class IccTagTable
{
public:
    struct Entry
    {
        std::uint32_t signature = 0;
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
    };

    static constexpr int kHeaderSize = 128;
    static constexpr int kTableStart = 132;

    // False when the data is not a well-formed profile; entries then stays empty.
    static bool read(const char* data, std::int64_t size, QVector<Entry>* entries);
    static bool read(const QByteArray& bytes, QVector<Entry>* entries);
    static bool isWellFormed(const QByteArray& bytes);

    static std::uint32_t readBE32(const char* p);
    static void writeBE32(char* p, std::uint32_t value);
};
