/*
 * Implements the chunk walk's file reads: the signature check, each 8-byte big-endian header, and
 * zlib's CRC-32, taken over the type and then the data, against the four stored bytes.
 */
#include "image/png/PngChunks.h"

#include <QtEndian>

#include <zlib.h>

bool PngChunks::isPng() const
{
    unsigned char head[8];
    return m_file.read(0, head, 8) && std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0;
}

bool PngChunks::next(Chunk* chunk)
{
    unsigned char head[8];
    if (!m_file.read(m_at, head, 8))
        return false;
    chunk->at = m_at;
    chunk->length = qFromBigEndian<quint32>(head);
    std::memcpy(chunk->type, head + 4, 4);
    // This moves past the declared data and checksum even when they lie beyond the file: a chunk
    // at 8 of length 13 leaves the walk at 33.
    m_at = chunk->end();
    return true;
}

quint32 PngChunks::startChecksum(const Chunk& chunk)
{
    return quint32(crc32(0L, reinterpret_cast<const Bytef*>(chunk.type), 4));
}

quint32 PngChunks::continueChecksum(quint32 crc, const unsigned char* data, std::size_t bytes)
{
    return quint32(crc32(uLong(crc), data, uInt(bytes)));
}

bool PngChunks::storedChecksum(const Chunk& chunk, quint32* crc)
{
    unsigned char stored[4];
    if (!m_file.read(chunk.end() - 4, stored, 4))
        return false;
    *crc = qFromBigEndian<quint32>(stored);
    return true;
}
