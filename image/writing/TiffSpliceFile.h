#pragma once

#include "colour/framework/io/Qv_SaveFile.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class FileSyncer;

// A new uncompressed TIFF made of a small carrier, byte for byte as another program wrote it (a
// header and a first directory for an image of a few rows in one strip, with whatever metadata
// that program put around them), followed by the strips of the full image. Only the carrier's
// entries for the image length, the rows per strip and the strips' offsets and byte counts are
// written anew, in place, so that every offset the carrier holds (maker notes included) stays
// valid and the image's data reach the disk once. The file becomes a new file under the target's
// own name once complete and synced; destroyed before, it leaves nothing behind.
class TiffSpliceFile
{
public:
    // The strips appended: height rows of rowBytes each, rowsPerStrip rows to a strip.
    struct Layout
    {
        quint32 width = 0;
        quint32 height = 0;
        quint32 rowsPerStrip = 0;
        quint64 rowBytes = 0;
    };
    // The most a carrier may hold: its metadata and a few rows.
    static constexpr quint64 cMaxCarrierBytes = quint64(64) << 20;
    // The most room left for the carrier that may stay unused in the file once it is placed.
    static constexpr quint64 cSpareRoom = quint64(64) << 10;

    explicit TiffSpliceFile(const QString& targetPath);
    ~TiffSpliceFile();
    TiffSpliceFile(const TiffSpliceFile&) = delete;
    TiffSpliceFile& operator=(const TiffSpliceFile&) = delete;

    // The new file, open and empty, for the carrier to be written into; -1 when it could not be
    // created.
    int descriptor() const { return m_file.descriptor(); }
    // Checks the carrier written to descriptor() before any row is appended: a classic TIFF in
    // this machine's byte order whose first directory describes an uncompressed image in strips,
    // layout.width wide and carrierRows high, in one strip that lies in the file, and whose
    // entries can take the full image's values; the full file must stay within the 4 GB a
    // classic TIFF can address. False, with why in plain words for the log, when anything is
    // otherwise: the carrier is then not used.
    bool begin(const Layout& layout, quint32 carrierRows, QString* why);
    // The rows before the carrier: they are placed after `room` bytes (rounded up to a page) for
    // the carrier, and may be written at once, while the carrier is still being made; place()
    // then puts it in front of them. A carrier larger than the room moves the rows written so far
    // on behind it, and one that leaves more than cSpareRoom of it unused moves them forward, so
    // that the room only needs to be a good guess. False, with why, when the image does not fit a
    // classic TIFF.
    bool reserve(const Layout& layout, quint64 room, QString* why);
    // Writes the carrier's bytes at the file's start and checks them as begin() checks a carrier
    // written to descriptor(). False, with why, when it cannot be taken: the rows written stay
    // as they are, to be read back, and more may be written, but none is put in place without a
    // carrier.
    bool place(const QByteArray& carrier, quint32 carrierRows, QString* why);
    // Reads back rows [startY, startY + rows), which must have been written.
    bool readRows(quint32 startY, quint32 rows, void* into) const;
    // Writes rows [startY, startY + rows) of the image; bands may come in any order, but each row
    // once. A band that reaches past the image or over rows already written is refused, and so
    // is everything after it: the file is then never put in place (see why()).
    bool writeRows(quint32 startY, quint32 rows, const void* data);
    // Sends what is written so far on to the disk in the background (see FileSyncer).
    void syncWhileWriting();
    // Counts rows' bytes the caller wrote, and sends them on with syncWhileWriting() every
    // FileSyncer::cRequestEveryBytes.
    void wrote(quint64 bytes);
    // Writes the strip tables and the carrier's new entries, and puts the file in place once it
    // reached the disk; false (and nothing in place) when a row is missing, a band was refused or
    // anything fails, or when lastCheck, asked once the file is synced and right before the
    // rename, answers false (error() ECANCELED).
    bool commit(const std::function<bool()>& lastCheck = {});
    // Why the rows were refused or the file not put in place, in plain words for the log; empty
    // while nothing was refused.
    QString why() const { return m_why; }
    // The system's error number of the first failure to create, write, sync or place the file
    // (ENOSPC or EDQUOT when there was no room); 0 while none failed.
    int error() const { return m_error ? m_error : m_file.error(); }
    void discard();

private:
    struct Entry
    {
        quint64 at = 0; // where the 12 bytes of the entry lie in the file
        quint16 type = 0;
        quint32 count = 0;
        quint32 value = 0; // a SHORT or LONG held in the entry
        bool found = false;
    };
    bool readEntries(const Layout& layout, quint32 carrierRows, quint64 size, QString* why);
    // The strips' place after a carrier of `room` bytes and their tables' after them; false,
    // with why, when they do not fit a classic TIFF.
    bool placeStrips(const Layout& layout, quint64 base, QString* why);
    // Moves the rows written so far from behind `from` to behind `to`, further on or back.
    bool moveRows(quint64 from, quint64 to);
    bool writeAt(quint64 offset, const void* data, quint64 bytes);
    bool patch(const Entry& entry, quint16 tag, quint32 count, quint32 value, bool keepShort);
    bool refuse(const QString& why);
    QString missingRows() const;

    Qv_SaveFile::Pending m_file;
    std::unique_ptr<FileSyncer> m_syncer;
    Layout m_layout;
    Entry m_length, m_rowsPerStrip, m_offsets, m_counts;
    quint64 m_base = 0;   // where the first strip starts
    quint64 m_tables = 0; // where the strip tables start
    // The rows written, as runs first -> end that neither touch nor overlap: a count alone would
    // take a band written twice for one never written.
    std::map<quint32, quint32> m_written;
    QString m_why;
    bool m_begun = false;  // rows may be written
    bool m_placed = false; // the carrier is in front of them
    std::uint64_t m_unsent = 0; // written since the last sync was asked for
    int m_error = 0;
};
