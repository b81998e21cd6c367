#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <cstdint>

// A spectral ICC profile held as its 128-byte header and its tags, for the few tags and header
// fields the spectral CMM reads and rewrites. Little CMS neither writes a header illuminant
// other than D50 nor keeps the spectral header fields, so the bytes are written here.
//
// Spectral header fields: spectral PCS signature at byte 100 ('rs' and the channel count for
// reflectance), spectral PCS range at 104 (start, end as half floats in nm, step count u16).
class SpectralProfileBytes
{
public:
    static constexpr int kRenderingIntent = 64;
    static constexpr int kIlluminant = 68;
    static constexpr int kProfileId = 84;
    static constexpr int kSpectralPcs = 100;
    static constexpr int kSpectralRange = 104;

    // False, out untouched, unless the bytes are a well-formed profile: its size field within
    // the data, the 'acsp' signature, and a tag table whose entries lie inside the data.
    static bool parse(const QByteArray& bytes, SpectralProfileBytes* out);
    // The file's bytes, empty when it cannot be read whole (ProfileFile: a regular file within
    // the profile limit).
    static QByteArray readFile(const QString& path);

    std::uint32_t headerU32(int offset) const;
    std::uint16_t headerU16(int offset) const;
    void setHeaderU32(int offset, std::uint32_t value);

    bool hasTag(std::uint32_t sig) const;
    QByteArray tag(std::uint32_t sig) const; // empty when missing
    void setTag(std::uint32_t sig, const QByteArray& bytes);
    void removeTag(std::uint32_t sig); // every entry of the signature

    // The profile with its size field set and its profile identifier zeroed; tags in table
    // order, each on a 4-byte boundary.
    QByteArray serialise() const;

private:
    QByteArray m_header = QByteArray(128, '\0');
    QVector<std::uint32_t> m_signatures;
    QVector<QByteArray> m_tags;
};
