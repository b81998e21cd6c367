#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// Readers of the few ICC tag types the profile layer interprets itself, working on a tag's
// raw bytes (type signature first). Each checks the tag's length before reading and returns
// false for a tag of another type or one too short for what it claims.
class IccTagParse
{
public:
    static std::uint32_t typeOf(const QByteArray& tag);
    // 'text': the text up to the first zero byte, as UTF-8.
    static bool text(const QByteArray& tag, QString* out);
    // 'desc' (v2 text description): its ASCII part up to the first zero byte, as UTF-8.
    static bool textDescription(const QByteArray& tag, QString* out);
    // 'mluc': the entry for language/region (exact match, else the first entry of the
    // language, else the first entry), without trailing zero characters; false when the tag
    // has no entry.
    static bool localizedText(const QByteArray& tag, const char language[2], const char region[2], QString* out);
    // 'XYZ ': the first XYZ number, each value divided by 65536.
    static bool xyz(const QByteArray& tag, double out[3]);
    // 'sf32': the first n numbers.
    static bool s15Fixed16Array(const QByteArray& tag, int n, double* out);
    // The tag with its first XYZ number replaced (rounded to the nearest 1/65536, halves away
    // from zero); the rest of the tag is kept.
    static QByteArray withFirstXYZ(const QByteArray& tag, const double value[3]);
};
