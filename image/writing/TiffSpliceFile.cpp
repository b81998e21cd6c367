/*
 * Builds an uncompressed classic TIFF by writing image rows into a pending file at m_base, behind
 * room kept for a carrier that another program produced, then rewriting four of the carrier's
 * directory entries so they describe the full image. There are two ways in: begin() takes a
 * carrier already written through descriptor() and reserves exactly its room, while reserve() lets
 * rows arrive first and place() later writes the carrier, moving the rows if the room was a poor
 * guess. writeRows() records bands in m_written as merged runs, and readRows(), moveRows() and
 * missingRows() all rely on those runs. commit() writes the strip tables, patches the entries,
 * stops the background syncer and only then renames the file into place; discard() drops
 * everything.
 */
#include "image/writing/TiffSpliceFile.h"

#include "image/writing/FileSyncer.h"
#include "image/tiff/TiffOpen.h"

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <vector>

#include <tiff.h>

#include <unistd.h>

namespace {

// Largest offset the 32-bit fields of a classic TIFF can hold; placeStrips() keeps every byte of
// the file at or below it.
constexpr quint64 kClassicLimit = 0xFFFFFFFFu;

// The rows' 16-bit samples are appended as they stand, so the file must be in this machine's
// byte order; its numbers are then read and written as they stand too.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
const char kOrder[2] = {'I', 'I'};
#else
const char kOrder[2] = {'M', 'M'};
#endif

// Reads a value from a spot in a byte buffer that may be unaligned; memcpy avoids the alignment
// and aliasing rules a pointer cast would break. Values come out in this machine's order, which
// kOrder makes the file's order too.
template <typename T> T load(const char* at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// Rounds value up to a multiple of step, which must be nonzero: roundUp(5000, 16) = 5008 and
// roundUp(5008, 4096) = 8192.
quint64 roundUp(quint64 value, quint64 step)
{
    return (value + step - 1) / step * step;
}

} // namespace

// The pending file is opened at construction; when that fails its descriptor is negative, and
// begin() and reserve() then refuse.
TiffSpliceFile::TiffSpliceFile(const QString& targetPath) : m_file(targetPath, Qv_SaveFile::Place::NewOnly) {}

// A file that was never committed is dropped here, so an object destroyed midway leaves nothing in
// place.
TiffSpliceFile::~TiffSpliceFile()
{
    discard();
}

bool TiffSpliceFile::begin(const Layout& layout, quint32 carrierRows, QString* why)
{
    // Only one of begin() or reserve() may run on a file, and only when the file was created.
    if (m_begun || m_file.descriptor() < 0) {
        *why = QStringLiteral("there is no new file to write the carrier into");
        return false;
    }
    // The carrier as written, placed in front of rows that follow it at once.
    const QByteArray carrier = readWholeFileBytes(m_file.descriptor(), cMaxCarrierBytes);
    // Eight bytes is the TIFF header alone; anything shorter cannot be a carrier.
    if (carrier.size() < 8) {
        *why = QStringLiteral("the carrier is empty or larger than %1 bytes").arg(cMaxCarrierBytes);
        return false;
    }
    // The room is the carrier's size rounded up to 16, which reserve() rounds up to a page, so
    // place() finds the carrier fits with less than a page spare and moves no rows. Example: 5000
    // bytes gives room 5008 and base 8192; fits is 5008, leaving 3184 bytes, well under
    // cSpareRoom.
    if (!reserve(layout, roundUp(quint64(carrier.size()), 16), why))
        return false;
    // place() writes the same bytes back at offset 0 and then parses the directory from the file.
    if (place(carrier, carrierRows, why))
        return true;
    // Unlike a failed place() after reserve(), a carrier rejected here ends the attempt: with
    // m_begun cleared, writeRows() refuses every band.
    m_begun = false;
    return false;
}

bool TiffSpliceFile::placeStrips(const Layout& layout, quint64 base, QString* why)
{
    // The strips follow the carrier, each band written once where it belongs; the tables of
    // more than one strip follow them. All of it must lie within reach of 32-bit offsets.
    const quint64 strips = (quint64(layout.height) + layout.rowsPerStrip - 1) / layout.rowsPerStrip;
    // The strip count is height over rowsPerStrip, rounded up. The tables start on a 4-byte
    // boundary after the last row and take 8 bytes per strip (a LONG offset and a LONG count); a
    // single strip needs no table because its entries hold the values inline. Example: height
    // 1000, rowsPerStrip 64, rowBytes 6000 and base 8192 give 16 strips, tables at 6008192 and an
    // end of 6008320.
    const quint64 tables = roundUp(base + quint64(layout.height) * layout.rowBytes, 4);
    const quint64 end = tables + (strips > 1 ? 8 * strips : 0);
    // The check runs before any member changes, so a refusal leaves the earlier placement in
    // force; place() relies on this when a carrier grows too large.
    if (layout.rowBytes > kClassicLimit || end > kClassicLimit) {
        *why = QStringLiteral("the image is too large for a classic TIFF (%1 bytes)").arg(end);
        return false;
    }
    m_layout = layout;
    m_base = base;
    m_tables = tables;
    return true;
}

bool TiffSpliceFile::reserve(const Layout& layout, quint64 room, QString* why)
{
    if (m_begun || m_file.descriptor() < 0) {
        *why = QStringLiteral("there is no new file to write the rows into");
        return false;
    }
    // A zero in any field would leave no strip to write, and rowsPerStrip is a divisor in
    // placeStrips().
    if (layout.width == 0 || layout.height == 0 || layout.rowsPerStrip == 0 || layout.rowBytes == 0) {
        *why = QStringLiteral("the image has no rows or strips");
        return false;
    }
    // Rows start on a page of their own: what lies before them is the carrier's, and the room
    // it leaves stays a hole in the file.
    if (!placeStrips(layout, roundUp(std::max<quint64>(std::min(room, cMaxCarrierBytes), 8), 4096), why))
        return false;
    // Starts fresh: no runs written, no reason recorded, carrier not yet placed. Above, the room
    // is clamped to between 8 and cMaxCarrierBytes before being rounded to a page, so a room of 0
    // still gives base 4096.
    m_written.clear();
    m_why.clear();
    m_begun = true;
    m_placed = false;
    return true;
}

bool TiffSpliceFile::place(const QByteArray& carrier, quint32 carrierRows, QString* why)
{
    // Only one carrier is placed per reserve(), and a recorded refusal is final, so placing after
    // one would serve nothing.
    if (!m_begun || m_placed || !m_why.isEmpty()) {
        *why = QStringLiteral("there are no rows waiting for a carrier");
        return false;
    }
    const quint64 size = quint64(carrier.size());
    // A carrier the rows cannot follow leaves them as they are, to be read back (readRows());
    // only a failed write leaves the file unfit for anything.
    if (carrierRows == 0 || carrierRows > m_layout.rowsPerStrip) {
        *why = QStringLiteral("the image has no rows or strips for a carrier");
        return false;
    }
    // Failures up to this point return without refuse(), so m_why stays empty and a later place()
    // with another carrier can still succeed.
    if (size < 8 || size > cMaxCarrierBytes) {
        *why = QStringLiteral("the carrier is empty or larger than %1 bytes").arg(cMaxCarrierBytes);
        return false;
    }
    // A carrier larger than the room left for it pushes the rows on behind it; one that leaves
    // more than cSpareRoom of it unused (exiftool copied less than the source held, or failed)
    // draws them forward, so that no run of unused bytes stays in the result.
    const quint64 before = m_base;
    // fits is where rows could start right behind the carrier, on a 16-byte boundary.
    const quint64 fits = roundUp(size, 16);
    // Three cases. If the carrier overruns the room, rows start at fits. If the room exceeds fits
    // by more than cSpareRoom, rows move forward to the first page after the carrier. Otherwise
    // they stay. Example: before 8192 and a 200000-byte carrier give base 200000; before 1048576
    // and a 5000-byte carrier leave 1043568 spare, so base becomes 8192.
    const quint64 base = fits > before ? fits : before - fits > cSpareRoom ? roundUp(size, 4096) : before;
    // placeStrips() checks the new end against the 32-bit limit before anything moves, and a
    // refusal leaves the rows and m_base untouched. m_layout is passed as a copy because
    // placeStrips() assigns it.
    if (base != before && !placeStrips(Layout(m_layout), base, why))
        return false;
    // Padding from the carrier's end up to fits, at most 15 bytes; taking the minimum with m_base
    // keeps it from running into the rows.
    const char zeros[16] = {};
    // Rows move before the carrier is written: when the carrier grows past the old base, writing
    // it first would overwrite rows not yet moved.
    if ((base != before && !moveRows(before, base)) || !writeAt(0, carrier.constData(), size) ||
        !writeAt(size, zeros, std::min<quint64>(fits, m_base) - size)) {
        *why = QStringLiteral("the file could not be written");
        // A write failure is recorded as a refusal, so commit() will not put this file in place.
        return refuse(*why);
    }
    // The directory is parsed from the file after the write, not from the QByteArray; a failure
    // here returns without refuse().
    if (!readEntries(m_layout, carrierRows, size, why))
        return false;
    m_placed = true;
    return true;
}

bool TiffSpliceFile::readRows(quint32 startY, quint32 rows, void* into) const
{
    // writeRows() merges runs that touch, so a fully written band lies inside a single run: the
    // one starting at or before startY, found just before upper_bound. Example: with runs {0→10,
    // 20→30}, startY 22 and 5 rows use run 20→30 and pass, since 30 ≥ 27.
    const auto run = m_written.upper_bound(startY);
    if (!m_begun || rows == 0 || run == m_written.begin() || std::prev(run)->second < quint64(startY) + rows)
        return false;
    // Rows lie back to back from m_base, rowBytes each, so the whole band is one read.
    return readFileBytes(m_file.descriptor(), static_cast<uchar*>(into), quint64(rows) * m_layout.rowBytes,
                         m_base + quint64(startY) * m_layout.rowBytes);
}

bool TiffSpliceFile::readEntries(const Layout& layout, quint32 carrierRows, quint64 size, QString* why)
{
    const int fd = m_file.descriptor();
    char header[8];
    // A classic header is two order bytes, the 16-bit number 42, then the 32-bit offset of the
    // first directory.
    if (!readFileBytes(fd, reinterpret_cast<uchar*>(header), sizeof header, 0)) {
        *why = QStringLiteral("the carrier's header could not be read");
        return false;
    }
    if (std::memcmp(header, kOrder, 2) != 0) {
        *why = QStringLiteral("the carrier is not a TIFF in this machine's byte order");
        return false;
    }
    if (load<quint16>(header + 2) != 42) {
        *why = QStringLiteral("the carrier is not a classic TIFF");
        return false;
    }
    const quint64 ifd = load<quint32>(header + 4);
    // A directory starts on an even offset past the header, and its 2-byte entry count must lie
    // inside the carrier.
    if (ifd < 8 || ifd % 2 != 0 || ifd + 2 > size) {
        *why = QStringLiteral("the carrier's first directory lies outside it (at %1 of %2 bytes)")
                   .arg(ifd)
                   .arg(size);
        return false;
    }
    char countBytes[2];
    if (!readFileBytes(fd, reinterpret_cast<uchar*>(countBytes), 2, ifd)) {
        *why = QStringLiteral("the carrier's first directory could not be read");
        return false;
    }
    const quint64 count = load<quint16>(countBytes);
    // The count, 12 bytes per entry and the 4-byte offset of the next directory must all lie
    // within the carrier. Example: ifd 8 with 15 entries needs 8 + 2 + 180 + 4 = 194 bytes.
    if (count == 0 || ifd + 2 + 12 * count + 4 > size) {
        *why = QStringLiteral("the carrier's first directory of %1 entries does not fit in it").arg(count);
        return false;
    }
    QByteArray entries(int(12 * count), '\0');
    if (!readFileBytes(fd, reinterpret_cast<uchar*>(entries.data()), quint64(entries.size()), ifd + 2)) {
        *why = QStringLiteral("the carrier's first directory could not be read");
        return false;
    }
    Entry width, compression, planar;
    // Members are reset so entries from an earlier carrier do not linger when this one lacks them.
    m_length = m_rowsPerStrip = m_offsets = m_counts = Entry();
    // Starting at -1 lets tag 0 pass; a tag equal to or below the one before is refused, so each
    // tag appears once.
    int previous = -1;
    for (quint64 i = 0; i < count; ++i) {
        const char* at = entries.constData() + 12 * i;
        const quint16 tag = load<quint16>(at);
        if (int(tag) <= previous) {
            *why = QStringLiteral("the carrier's entries are not in ascending order of their tags");
            return false;
        }
        previous = tag;
        // Any tag from TileWidth to TileByteCounts means a tiled layout, which the strips written
        // here cannot replace.
        if (tag >= TIFFTAG_TILEWIDTH && tag <= TIFFTAG_TILEBYTECOUNTS) {
            *why = QStringLiteral("the carrier is tiled");
            return false;
        }
        // Only these seven tags are kept; every other entry, metadata included, stays untouched in
        // the file.
        Entry* entry = tag == TIFFTAG_IMAGEWIDTH        ? &width
                       : tag == TIFFTAG_IMAGELENGTH     ? &m_length
                       : tag == TIFFTAG_COMPRESSION     ? &compression
                       : tag == TIFFTAG_STRIPOFFSETS    ? &m_offsets
                       : tag == TIFFTAG_ROWSPERSTRIP    ? &m_rowsPerStrip
                       : tag == TIFFTAG_STRIPBYTECOUNTS ? &m_counts
                       : tag == TIFFTAG_PLANARCONFIG    ? &planar
                                                 : nullptr;
        if (!entry)
            continue;
        entry->found = true;
        // at is the entry's offset in the file, which patch() later overwrites in place.
        entry->at = ifd + 2 + 12 * i;
        entry->type = load<quint16>(at + 2);
        entry->count = load<quint32>(at + 4);
        // A SHORT sits in the first two bytes of the 4-byte value field, while other types are
        // read as four bytes; any type but SHORT or LONG is rejected below before its value is
        // used.
        entry->value = entry->type == TIFF_SHORT ? load<quint16>(at + 8) : load<quint32>(at + 8);
    }
    // Each entry holds one SHORT or LONG, the value the carrier was made with.
    struct Expected
    {
        const Entry& entry;
        const char* name;
        quint64 value;
    };
    // The carrier's one uncompressed strip holds carrierRows rows, so its byte count must equal
    // carrierRows times rowBytes.
    const quint64 carrierBytes = quint64(carrierRows) * layout.rowBytes;
    const Expected expected[] = {{width, "ImageWidth", layout.width},
                                 {m_length, "ImageLength", carrierRows},
                                 {compression, "Compression", 1},
                                 {m_rowsPerStrip, "RowsPerStrip", layout.rowsPerStrip},
                                 {m_counts, "StripByteCounts", carrierBytes}};
    // Each expected entry must exist, be a single SHORT or LONG, and match the value the carrier
    // was made with.
    for (const Expected& e : expected) {
        if (!e.entry.found) {
            *why = QStringLiteral("the carrier has no %1").arg(QLatin1String(e.name));
            return false;
        }
        if ((e.entry.type != TIFF_SHORT && e.entry.type != TIFF_LONG) || e.entry.count != 1) {
            *why = QStringLiteral("the carrier's %1 is of type %2 and count %3, not one SHORT or LONG")
                       .arg(QLatin1String(e.name))
                       .arg(e.entry.type)
                       .arg(e.entry.count);
            return false;
        }
        if (e.entry.value != e.value) {
            *why = QStringLiteral("the carrier's %1 is %2, not %3")
                       .arg(QLatin1String(e.name))
                       .arg(e.entry.value)
                       .arg(e.value);
            return false;
        }
    }
    // PlanarConfiguration may be absent, since the TIFF default is contiguous samples; if present
    // it must be 1.
    if (planar.found && (planar.type != TIFF_SHORT || planar.count != 1 || planar.value != 1)) {
        *why = QStringLiteral("the carrier's samples are not stored pixel by pixel");
        return false;
    }
    // StripOffsets has no expected value: it must only be single and point at carrierBytes that
    // end within the carrier. Those bytes stay in the file, but commit() repoints the entry at the
    // appended strips.
    if (!m_offsets.found || (m_offsets.type != TIFF_SHORT && m_offsets.type != TIFF_LONG) || m_offsets.count != 1) {
        *why = QStringLiteral("the carrier's StripOffsets are not one SHORT or LONG");
        return false;
    }
    if (m_offsets.value < 8 || quint64(m_offsets.value) + carrierBytes > size) {
        *why = QStringLiteral("the carrier's strip lies outside it");
        return false;
    }
    return true;
}

bool TiffSpliceFile::moveRows(quint64 from, quint64 to)
{
    // Further on from the last bytes back to the first, back from the first bytes on, so that
    // nothing is overwritten before it is moved.
    constexpr quint64 chunk = quint64(4) << 20;
    // The buffer grows to the largest piece, at most 4 MiB, and is reused for every read and
    // write.
    std::vector<uchar> buffer;
    // at is relative to the strip start, so a piece read at from + at lands at to + at.
    auto move = [&](quint64 at, quint64 bytes) {
        if (buffer.size() < bytes)
            buffer.resize(size_t(bytes));
        return readFileBytes(m_file.descriptor(), buffer.data(), bytes, from + at) &&
               writeAt(to + at, buffer.data(), bytes);
    };
    // When moving further on, runs go from last to first and each from its end back, so any source
    // bytes that overlap the destination are read before they are overwritten.
    if (to > from) {
        for (auto run = m_written.rbegin(); run != m_written.rend(); ++run) {
            const quint64 first = quint64(run->first) * m_layout.rowBytes;
            for (quint64 end = quint64(run->second) * m_layout.rowBytes; end > first;) {
                const quint64 bytes = std::min(chunk, end - first);
                end -= bytes;
                if (!move(end, bytes))
                    return false;
            }
        }
        return true;
    }
    // last ends as the byte end of the final run, because m_written iterates in ascending order.
    quint64 last = 0;
    for (const auto& run : m_written) {
        last = quint64(run.second) * m_layout.rowBytes;
        for (quint64 at = quint64(run.first) * m_layout.rowBytes; at < last;) {
            const quint64 bytes = std::min(chunk, last - at);
            if (!move(at, bytes))
                return false;
            at += bytes;
        }
    }
    // What lay behind the last row moved is no part of the file any more.
    if (::ftruncate(m_file.descriptor(), off_t(to + last)) == 0)
        return true;
    // Only the first failure's errno is kept, as in writeAt().
    if (m_error == 0)
        m_error = errno;
    return false;
}

bool TiffSpliceFile::writeRows(quint32 startY, quint32 rows, const void* data)
{
    // Once a band has been refused every later one is too, so a file with a gap or a duplicate
    // cannot be committed.
    if (!m_begun || !m_why.isEmpty())
        return false;
    // The bound is checked in 64 bits so startY + rows cannot wrap.
    if (quint64(startY) + rows > m_layout.height)
        return refuse(QStringLiteral("rows %1 to %2 lie beyond the image's %3 rows")
                          .arg(startY)
                          .arg(quint64(startY) + rows - 1)
                          .arg(m_layout.height));
    if (rows == 0)
        return true;
    // end fits in 32 bits because startY + rows ≤ height was just checked.
    const quint32 end = startY + rows;
    // The run after the band and the one before it are the only ones it could overlap or touch.
    auto next = m_written.upper_bound(startY);
    // previous is the run starting at or before startY, or end() when there is none.
    auto previous = next == m_written.begin() ? m_written.end() : std::prev(next);
    const bool overNext = next != m_written.end() && next->first < end;
    const bool overPrevious = previous != m_written.end() && previous->second > startY;
    // Example: with runs {0→10}, band 5..12 overlaps the previous run, which ends at 10 > 5, and
    // is refused as rows 5 to 9, the overlapping part.
    if (overNext || overPrevious) {
        const auto& run = overPrevious ? *previous : *next;
        return refuse(QStringLiteral("rows %1 to %2 came a second time")
                          .arg(std::max(startY, run.first))
                          .arg(std::min(end, run.second) - 1));
    }
    // Data is written before the runs change, so a failed write leaves m_written describing only
    // rows that reached the file.
    if (!writeAt(m_base + quint64(startY) * m_layout.rowBytes, data, quint64(rows) * m_layout.rowBytes))
        return refuse(QStringLiteral("rows %1 to %2 could not be written").arg(startY).arg(end - 1));
    // A run ending exactly at startY or starting exactly at end merges with the band, so runs
    // never touch. Example: runs {0→10, 20→30} and band 10..20 become the single run 0→30.
    quint32 first = startY, last = end;
    if (previous != m_written.end() && previous->second == startY) {
        first = previous->first;
        m_written.erase(previous);
    }
    if (next != m_written.end() && next->first == end) {
        last = next->second;
        m_written.erase(next);
    }
    m_written.emplace(first, last);
    return true;
}

bool TiffSpliceFile::refuse(const QString& why)
{
    // Only the first reason is kept; it always returns false so callers can return its result
    // directly.
    if (m_why.isEmpty())
        m_why = why;
    return false;
}

// The first rows not written, in words; empty when every row was.
QString TiffSpliceFile::missingRows() const
{
    // Runs never touch and come in ascending order, so a run starting past from marks a gap.
    // Example: runs {0→10, 20→30} with height 40 report rows 10 to 19 first.
    quint32 from = 0;
    for (const auto& run : m_written) {
        if (run.first > from)
            return QStringLiteral("rows %1 to %2 were never written").arg(from).arg(run.first - 1);
        from = run.second;
    }
    if (from < m_layout.height)
        return QStringLiteral("rows %1 to %2 were never written").arg(from).arg(m_layout.height - 1);
    return QString();
}

void TiffSpliceFile::wrote(quint64 bytes)
{
    // Nothing is counted before rows may be written, or after commit() or discard() cleared
    // m_begun.
    if (m_begun)
        FileSyncer::wrote(m_syncer, m_file.descriptor(), m_unsent, bytes);
}

void TiffSpliceFile::syncWhileWriting()
{
    if (m_begun)
        FileSyncer::requestOn(m_syncer, m_file.descriptor());
}

bool TiffSpliceFile::commit(const std::function<bool()>& lastCheck)
{
    // A reserve() whose carrier never came is recorded as a refusal first, so why() explains the
    // failure.
    if (m_begun && !m_placed)
        refuse(QStringLiteral("the rows were never given their carrier"));
    if (!m_begun || !m_placed) {
        discard();
        return false;
    }
    // missingRows() is consulted only when nothing was refused, which keeps the first reason.
    if (m_why.isEmpty())
        m_why = missingRows();
    if (!m_why.isEmpty()) {
        discard();
        return false;
    }
    bool ok = true;
    const quint32 height = m_layout.height;
    const quint32 perStrip = m_layout.rowsPerStrip;
    // The same strip count placeStrips() used when it proved the tables and end fit in 32 bits, so
    // the quint32 casts below cannot cut values.
    const quint32 strips = quint32((quint64(height) + perStrip - 1) / perStrip);
    if (strips > 1) {
        // The table holds all the offsets, then all the byte counts. Example: height 1000 with
        // rowsPerStrip 64 gives 16 strips; the last starts at row 960 and holds 40 rows.
        std::vector<quint32> tables(size_t(strips) * 2);
        for (quint32 s = 0; s < strips; ++s) {
            const quint64 first = quint64(s) * perStrip;
            const quint64 rows = std::min<quint64>(perStrip, height - first);
            tables[s] = quint32(m_base + first * m_layout.rowBytes);
            tables[strips + s] = quint32(rows * m_layout.rowBytes);
        }
        ok = writeAt(m_tables, tables.data(), quint64(tables.size()) * 4);
    }
    // Used only for a single strip, whose entries hold the offset and count inline.
    const quint32 pixelBytes = quint32(quint64(height) * m_layout.rowBytes);
    // ImageLength and RowsPerStrip may stay SHORT; the strip entries are always written as LONG.
    // With more than one strip their values are the tables' offsets, and the counts begin 4 ×
    // strips bytes after the offsets.
    ok = ok && patch(m_length, TIFFTAG_IMAGELENGTH, 1, height, true) &&
         patch(m_rowsPerStrip, TIFFTAG_ROWSPERSTRIP, 1, perStrip, true) &&
         patch(m_offsets, TIFFTAG_STRIPOFFSETS, strips, strips > 1 ? quint32(m_tables) : quint32(m_base), false) &&
         patch(m_counts, TIFFTAG_STRIPBYTECOUNTS, strips,
               strips > 1 ? quint32(m_tables + 4 * quint64(strips)) : pixelBytes, false);
    // The background syncer is stopped before the rename, and a failure it saw counts as this
    // file's error.
    if (m_syncer) {
        if (!m_syncer->stop() && m_error == 0)
            m_error = m_syncer->error();
        ok = ok && m_error == 0;
        m_syncer.reset();
    }
    // The rename follows a full sync of the file.
    ok = ok && m_file.commit(lastCheck);
    if (!ok) {
        refuse(QStringLiteral("the file could not be completed, synced or put in place"));
        discard();
    }
    // Cleared on both paths, so a second commit() or writeRows() is refused.
    m_begun = false;
    m_placed = false;
    return ok;
}

bool TiffSpliceFile::patch(const Entry& entry, quint16 tag, quint32 count, quint32 value, bool keepShort)
{
    // A SHORT stays a SHORT where the value fits; anything else becomes a LONG.
    const bool isShort = keepShort && entry.type == TIFF_SHORT && count == 1 && value <= 0xFFFF;
    // An entry is tag, type, count, then a 4-byte value field; a SHORT fills the field's first two
    // bytes and the rest stay zero, all in machine order, which matches the file. Example: an
    // ImageLength of 70000 from a SHORT entry exceeds 0xFFFF and is written as a LONG.
    char bytes[12] = {};
    const quint16 type = isShort ? TIFF_SHORT : TIFF_LONG;
    std::memcpy(bytes, &tag, 2);
    std::memcpy(bytes + 2, &type, 2);
    std::memcpy(bytes + 4, &count, 4);
    if (isShort) {
        const quint16 small = quint16(value);
        std::memcpy(bytes + 8, &small, 2);
    } else {
        std::memcpy(bytes + 8, &value, 4);
    }
    return writeAt(entry.at, bytes, sizeof bytes);
}

bool TiffSpliceFile::writeAt(quint64 offset, const void* data, quint64 bytes)
{
    // Only the first errno is kept, so error() reports the first failure rather than a later one
    // it caused.
    if (writeFileBytes(m_file.descriptor(), data, bytes, offset))
        return true;
    if (m_error == 0)
        m_error = errno;
    return false;
}

void TiffSpliceFile::discard()
{
    // The syncer is stopped and released before the file is dropped.
    if (m_syncer) {
        m_syncer->stop();
        m_syncer.reset();
    }
    m_begun = false;
    m_placed = false;
    m_file.discard();
}
