#pragma once

#include "image/core/FileWindow.h"

#include <QtGlobal>

#include <algorithm>
#include <cstring>

// The chunks of a PNG file one after the other, read as the file's headers say, through a
// FileWindow: each step reads one chunk's 8-byte header and moves on by its declared length,
// so a chunk that claims a gigabyte costs no more than one that claims a byte until its data
// are asked for. Every reader of a PNG's structure walks it here: the check of its layout, the
// colour chunks, the count of its metadata.
class PngChunks
{
public:
    struct Chunk
    {
        quint64 at = 0;     // of its length field
        quint32 length = 0; // of its data, as declared; it may reach past the end of the file
        char type[4] = {};

        bool is(const char* name) const { return std::memcmp(type, name, 4) == 0; }
        quint64 dataAt() const { return at + 8; }
        // Just after its checksum.
        quint64 end() const { return at + 12 + quint64(length); }
    };

    // The walk starts after the 8-byte signature, which it does not check (isPng() does).
    explicit PngChunks(FileWindow& file) : m_file(file) {}

    bool isPng() const;
    // The next chunk's header; false where no 8 header bytes lie inside the file from where the
    // walk stands (position() says where), or the file shrank.
    bool next(Chunk* chunk);
    quint64 position() const { return m_at; }
    // Whether the chunk, its checksum included, lies inside the file.
    bool whole(const Chunk& chunk) const { return m_file.contains(chunk.at, 12 + quint64(chunk.length)); }

    // Hands the chunk's data to `take` in pieces of at most FileWindow::cWindow bytes, and tells
    // whether its checksum holds (`intact`). False, with nothing said of the checksum, where the
    // chunk does not lie inside the file, the file shrank, or `take` answered false.
    template <class Take> bool readData(const Chunk& chunk, Take take, bool* intact);

    FileWindow& file() { return m_file; }

private:
    // The checksum of the type, to be continued over the data.
    static quint32 startChecksum(const Chunk& chunk);
    static quint32 continueChecksum(quint32 crc, const unsigned char* data, std::size_t bytes);
    bool storedChecksum(const Chunk& chunk, quint32* crc);

    FileWindow& m_file;
    quint64 m_at = 8;
};

template <class Take> bool PngChunks::readData(const Chunk& chunk, Take take, bool* intact)
{
    if (!whole(chunk))
        return false;
    quint32 crc = startChecksum(chunk);
    unsigned char piece[4096];
    for (quint64 done = 0; done < chunk.length;) {
        const std::size_t bytes = std::size_t(std::min<quint64>(sizeof piece, chunk.length - done));
        if (!m_file.read(chunk.dataAt() + done, piece, bytes) || !take(piece, bytes))
            return false;
        crc = continueChecksum(crc, piece, bytes);
        done += bytes;
    }
    quint32 stored = 0;
    if (!storedChecksum(chunk, &stored))
        return false;
    *intact = crc == stored;
    return true;
}
