/*
 * Reads values out of raw ICC tag bytes, whose first 4 bytes are a big-endian type signature and
 * whose payload starts at byte 8. Each reader checks the signature and enough bytes for what it
 * reads before touching the payload. Each returns false on any mismatch and writes to out only on
 * success, when out is given. withFirstXYZ goes the other way, returning a copy of an XYZ tag with
 * its first triple replaced.
 */
#include "colour/profiles/lcms/IccTagParse.h"

#include "colour/maths/FourCC.h"
#include "colour/profiles/core/IccTagTable.h"

#include <cmath>

std::uint32_t IccTagParse::typeOf(const QByteArray& tag)
{
    // A tag shorter than 4 bytes gives 0, which matches no signature checked here.
    return tag.size() >= 4 ? IccTagTable::readBE32(tag.constData()) : 0u;
}

// Stops at the first zero byte or after n bytes, whichever comes first.
static QString utf8UpToZero(const char* p, std::int64_t n)
{
    std::int64_t len = 0;
    while (len < n && p[len] != '\0')
        ++len;
    return QString::fromUtf8(p, int(len));
}

bool IccTagParse::text(const QByteArray& tag, QString* out)
{
    if (typeOf(tag) != fourcc("text") || tag.size() < 8)
        return false;
    if (out)
        *out = utf8UpToZero(tag.constData() + 8, tag.size() - 8);
    return true;
}

bool IccTagParse::textDescription(const QByteArray& tag, QString* out)
{
    if (typeOf(tag) != fourcc("desc") || tag.size() < 12)
        return false;
    const std::int64_t count = IccTagTable::readBE32(tag.constData() + 8);
    // The count comes from 32 bits and is added in 64 bits, so the bound check cannot overflow.
    if (12 + count > tag.size())
        return false;
    if (out)
        *out = utf8UpToZero(tag.constData() + 12, count);
    return true;
}

bool IccTagParse::localizedText(const QByteArray& tag, const char language[2], const char region[2], QString* out)
{
    if (typeOf(tag) != fourcc("mluc") || tag.size() < 16)
        return false;
    const char* d = tag.constData();
    const std::int64_t count = IccTagTable::readBE32(d + 8);
    const std::int64_t recordSize = IccTagTable::readBE32(d + 12);
    // The record table starts at byte 16. Each record holds language and region codes (2 bytes
    // each), then a length at +4 and an offset from the tag's start at +8, so a record needs at
    // least 12 bytes.
    if (count == 0 || recordSize < 12 || 16 + count * recordSize > tag.size())
        return false;
    // Preference runs from an exact language and region match, to the first record of the same
    // language, to record 0. For example, asking for en-GB among de-DE and en-US picks en-US.
    std::int64_t chosen = -1, sameLanguage = -1;
    for (std::int64_t i = 0; i < count; ++i) {
        const char* r = d + 16 + i * recordSize;
        if (r[0] == language[0] && r[1] == language[1]) {
            if (r[2] == region[0] && r[3] == region[1]) {
                chosen = i;
                break;
            }
            if (sameLanguage < 0)
                sameLanguage = i;
        }
    }
    if (chosen < 0)
        chosen = sameLanguage >= 0 ? sameLanguage : 0;
    const char* r = d + 16 + chosen * recordSize;
    const std::int64_t length = IccTagTable::readBE32(r + 4);
    const std::int64_t offset = IccTagTable::readBE32(r + 8);
    if (offset + length > tag.size())
        return false;
    if (out) {
        QString s;
        s.reserve(int(length / 2));
        // Text is UTF-16 big-endian, two bytes per unit; a trailing odd byte is ignored.
        for (std::int64_t k = 0; k + 1 < length; k += 2) {
            const auto hi = std::uint8_t(d[offset + k]);
            const auto lo = std::uint8_t(d[offset + k + 1]);
            s.append(QChar(char16_t((hi << 8) | lo)));
        }
        // Many writers count the terminating zero into the record; it is no part of the name.
        while (s.endsWith(QChar(0)))
            s.chop(1);
        *out = s;
    }
    return true;
}

static double s15Fixed16(const char* p)
{
    // For example, 0x00010000 reads as 1.0 and 0xFFFF0000 as -1.0.
    return double(std::int32_t(IccTagTable::readBE32(p))) / 65536.0;
}

bool IccTagParse::xyz(const QByteArray& tag, double out[3])
{
    // This reads 8 header bytes plus one triple of three 4-byte values; any further triples in the
    // tag are not read.
    if (typeOf(tag) != fourcc("XYZ ") || tag.size() < 20)
        return false;
    for (int i = 0; i < 3; ++i)
        out[i] = s15Fixed16(tag.constData() + 8 + 4 * i);
    return true;
}

bool IccTagParse::s15Fixed16Array(const QByteArray& tag, int n, double* out)
{
    if (typeOf(tag) != fourcc("sf32") || n < 0 || tag.size() < 8 + 4 * std::int64_t(n))
        return false;
    for (int i = 0; i < n; ++i)
        out[i] = s15Fixed16(tag.constData() + 8 + 4 * i);
    return true;
}

QByteArray IccTagParse::withFirstXYZ(const QByteArray& tag, const double value[3])
{
    if (typeOf(tag) != fourcc("XYZ ") || tag.size() < 20)
        return {};
    // The copy keeps every byte of the tag beyond the first triple.
    QByteArray out = tag;
    for (int i = 0; i < 3; ++i) {
        // For example, 0.9642 scales to 63190.9 and is stored as 63191. Values are clamped to the
        // signed 32-bit range first.
        const double scaled = std::round(value[i] * 65536.0); // halves away from zero
        const double clamped = std::fmax(-2147483648.0, std::fmin(2147483647.0, scaled));
        IccTagTable::writeBE32(out.data() + 8 + 4 * i, std::uint32_t(std::int32_t(clamped)));
    }
    return out;
}
