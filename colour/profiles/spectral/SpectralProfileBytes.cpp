/*
 * Holds a profile as its header bytes plus parallel lists of tag signatures and tag contents,
 * taken apart by parse() and put back together by serialise(). Entries keep table order, and a
 * signature may appear more than once; tag() reads the first such entry, while setTag() and
 * removeTag() act on all of them. serialise() lays the tags out afresh, so entries that shared
 * data in the source come out as separate copies.
 */
#include "colour/profiles/spectral/SpectralProfileBytes.h"

#include "colour/maths/FourCC.h"
#include "colour/profiles/core/IccTagTable.h"
#include "colour/profiles/core/ProfileFile.h"
#include "colour/profiles/spectral/IccFields.h"

#include <cstring>

bool SpectralProfileBytes::parse(const QByteArray& bytes, SpectralProfileBytes* out)
{
    QVector<IccTagTable::Entry> entries;
    // Bytes 36 to 39 of the header hold the 'acsp' file signature.
    if (!IccTagTable::read(bytes, &entries) || IccFields::readU32(bytes.constData() + 36) != fourcc("acsp"))
        return false;
    SpectralProfileBytes r;
    r.m_header = bytes.left(IccTagTable::kHeaderSize);
    for (const IccTagTable::Entry& e : entries) {
        r.m_signatures.append(e.signature);
        r.m_tags.append(bytes.mid(int(e.offset), int(e.size)));
    }
    // r is copied to out only here, so out is left as it was on any failure.
    if (out)
        *out = r;
    return true;
}

QByteArray SpectralProfileBytes::readFile(const QString& path)
{
    QByteArray bytes;
    ProfileFile::read(path, &bytes);
    return bytes;
}

std::uint32_t SpectralProfileBytes::headerU32(int offset) const
{
    // The caller keeps offset + 4 within the header bytes; headerU16 and setHeaderU32 need the
    // same.
    return IccFields::readU32(m_header.constData() + offset);
}

std::uint16_t SpectralProfileBytes::headerU16(int offset) const
{
    return IccFields::readU16(m_header.constData() + offset);
}

void SpectralProfileBytes::setHeaderU32(int offset, std::uint32_t value)
{
    IccFields::writeU32(m_header.data() + offset, value);
}

bool SpectralProfileBytes::hasTag(std::uint32_t sig) const
{
    return m_signatures.contains(sig);
}

QByteArray SpectralProfileBytes::tag(std::uint32_t sig) const
{
    const int i = m_signatures.indexOf(sig);
    return i < 0 ? QByteArray() : m_tags[i];
}

void SpectralProfileBytes::setTag(std::uint32_t sig, const QByteArray& bytes)
{
    const int i = m_signatures.indexOf(sig);
    // A signature not yet present goes to the end of the table.
    if (i < 0) {
        m_signatures.append(sig);
        m_tags.append(bytes);
        return;
    }
    // Every entry of the signature gets the new content.
    for (int k = i; k < m_signatures.size(); ++k)
        if (m_signatures[k] == sig)
            m_tags[k] = bytes;
}

void SpectralProfileBytes::removeTag(std::uint32_t sig)
{
    // Walking backwards keeps the indices still to be visited valid after each removal.
    for (int k = m_signatures.size() - 1; k >= 0; --k) {
        if (m_signatures[k] == sig) {
            m_signatures.remove(k);
            m_tags.remove(k);
        }
    }
}

QByteArray SpectralProfileBytes::serialise() const
{
    QByteArray out = m_header;
    out.resize(IccTagTable::kHeaderSize);
    // Bytes 84 to 99, the profile identifier, are zeroed, so a rewritten profile carries no
    // identifier.
    std::memset(out.data() + kProfileId, 0, 16);
    IccFields::appendU32(out, std::uint32_t(m_signatures.size()));
    // Offset of the first tag's data, past the table of 12-byte entries; each later tag's offset
    // adds the padded sizes of the tags before it.
    std::uint32_t offset = std::uint32_t(IccTagTable::kTableStart + 12 * m_signatures.size());
    QByteArray data;
    for (int i = 0; i < m_signatures.size(); ++i) {
        IccFields::appendU32(out, m_signatures[i]);
        IccFields::appendU32(out, offset + std::uint32_t(data.size()));
        IccFields::appendU32(out, std::uint32_t(m_tags[i].size()));
        data.append(m_tags[i]);
        // Pads each tag to a 4-byte boundary: a 10-byte tag gets (4 - 2) % 4 = 2 zero bytes, and a
        // 12-byte tag gets none.
        data.append(QByteArray((4 - m_tags[i].size() % 4) % 4, '\0'));
    }
    out.append(data);
    // The size field at byte 0 is written last, once the total length is known.
    IccFields::writeU32(out.data(), std::uint32_t(out.size()));
    return out;
}
