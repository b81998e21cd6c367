#include "app/curves/Qv_Tarvik_CurveFile.h"
#include "colour/framework/io/OpenedFileNames.h"
#include "colour/framework/io/Qv_SaveFile.h"
#include "colour/maths/files/OpenedFile.h"

#include <QCoreApplication>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Fixed point with two decimals in a field of five, always with a decimal point.
QByteArray number(float value)
{
    return QString::asprintf("%5.2f", double(value)).toLatin1();
}

// A small reader in the manner of sscanf over a part of a text: numbers skip leading white space,
// literals must match. It never reads past the end it was given.
class Scanner
{
public:
    Scanner(const char* begin, const char* end) : m_at(begin), m_end(end) {}

    const char* position() const { return m_at; }

    bool readFloat(float* value)
    {
        skipSpace();
        const char* start = m_at;
        if (start < m_end && *start == '+')
            ++start;
        float parsed = 0.0f;
        const auto result = std::from_chars(start, m_end, parsed, std::chars_format::general);
        // A leading '+' may not be followed by a second sign.
        if (result.ec == std::errc::invalid_argument || (start != m_at && start < m_end && *start == '-'))
            return false;
        if (result.ec == std::errc::result_out_of_range)
            return false;
        *value = parsed;
        m_at = result.ptr;
        return true;
    }

    bool readInt(int* value)
    {
        skipSpace();
        const char* p = m_at;
        bool negative = false;
        if (p < m_end && (*p == '+' || *p == '-')) {
            negative = *p == '-';
            ++p;
        }
        if (p >= m_end || *p < '0' || *p > '9')
            return false;
        long long v = 0;
        while (p < m_end && *p >= '0' && *p <= '9') {
            if (v < INT_MAX)
                v = v * 10 + (*p - '0');
            ++p;
        }
        v = negative ? -v : v;
        *value = v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : int(v));
        m_at = p;
        return true;
    }

    bool literal(char c)
    {
        if (m_at < m_end && *m_at == c) {
            ++m_at;
            return true;
        }
        return false;
    }

private:
    void skipSpace()
    {
        while (m_at < m_end && isSpace(*m_at))
            ++m_at;
    }

    const char* m_at;
    const char* m_end;
};

// The first c in [from, end), or end.
const char* find(const char* from, const char* end, char c)
{
    const void* hit = std::memchr(from, c, std::size_t(end - from));
    return hit ? static_cast<const char*>(hit) : end;
}

void parseRecord(const QByteArray& text, aaAaa::aaSpline& spline)
{
    const QByteArray key = QByteArray(spline.name.c_str()) + '(';
    const int keyAt = text.indexOf(key);
    if (keyAt < 0)
        return;
    const char* const textEnd = text.constData() + text.size();
    const char* const afterKey = text.constData() + keyAt + key.size();

    // Bounds, in the file's order bottom, left, top, right; reading stops at the first mismatch.
    {
        Scanner s(afterKey, textEnd);
        float v = 0.0f;
        if (s.readFloat(&v)) {
            spline.minY = v;
            if (s.literal(',') && s.readFloat(&v)) {
                spline.minX = v;
                if (s.literal('-') && s.readFloat(&v)) {
                    spline.maxY = v;
                    if (s.literal(',') && s.readFloat(&v))
                        spline.maxX = v;
                }
            }
        }
    }

    const char* const colon = find(afterKey, textEnd, ':');
    const char* const recordEnd = find(afterKey, textEnd, ';');
    if (colon >= recordEnd)
        return;
    const char* const rest = colon + 1;
    int count = 0;
    {
        Scanner s(rest, recordEnd);
        if (!s.readInt(&count))
            return;
    }
    const char* const pointsColon = find(rest, recordEnd, ':');
    const char* at = pointsColon == recordEnd ? recordEnd : pointsColon + 1;
    // The record has text left while `at` lies before the end of its last non-blank character.
    const char* textLeftEnd = recordEnd;
    while (textLeftEnd > at && isSpace(textLeftEnd[-1]))
        --textLeftEnd;

    // Pairs are read while the record has text left: a count larger than the pairs present
    // does not make up points from nothing. Each pair is read where the one before began, past
    // two commas, so the walk through the record is one pass.
    std::vector<aaAaa::aaPoint> read;
    aaAaa::aaPoint previous;
    for (int i = 0; i < count && at < textLeftEnd; ++i) {
        aaAaa::aaPoint p = previous;
        Scanner s(at, recordEnd);
        float v = 0.0f;
        if (s.readFloat(&v)) {
            p.x = v;
            if (s.literal(',') && s.readFloat(&v))
                p.y = v;
        }
        read.push_back(p);
        previous = p;
        for (int skip = 0; skip < 2 && at < recordEnd; ++skip) {
            const char* comma = find(at, recordEnd, ',');
            at = comma == recordEnd ? recordEnd : comma + 1;
        }
    }
    spline.points = std::move(read);
}

// Why a curve file could not be read, in words for the user.
QString readFailure(const OpenedFile& file)
{
    switch (file.fault()) {
    case OpenedFile::Fault::CannotOpen:
        return QString::fromLocal8Bit(std::strerror(file.error()));
    case OpenedFile::Fault::NotRegular:
        return QCoreApplication::translate("Qv_Tarvik_CurveFile",
                                           "it is not a regular file (a pipe, a device or a folder)");
    case OpenedFile::Fault::TooLarge:
        return QCoreApplication::translate("Qv_Tarvik_CurveFile", "it is larger than any curve file (%1 KB)")
            .arg(Qv_Tarvik_CurveFile::maxFileSize / 1024);
    case OpenedFile::Fault::Shortened:
        return QCoreApplication::translate("Qv_Tarvik_CurveFile", "it became shorter while it was read");
    case OpenedFile::Fault::OutOfMemory:
        return QCoreApplication::translate("Qv_Tarvik_CurveFile", "there is not enough memory to read it");
    case OpenedFile::Fault::None:
        break;
    }
    return QCoreApplication::translate("Qv_Tarvik_CurveFile", "it is empty");
}

} // namespace

QByteArray Qv_Tarvik_CurveFile::header()
{
    return QByteArrayLiteral("Quorvel Tarvik curve");
}

QByteArray Qv_Tarvik_CurveFile::format(const std::vector<aaAaa::aaSpline>& splines)
{
    QByteArray out = header() + "\n\n";
    for (const aaAaa::aaSpline& s : splines) {
        out += QByteArray(s.name.c_str()) + '(' + number(s.minY) + ',' + number(s.minX) + '-' + number(s.maxY) +
               ',' + number(s.maxX) + "):" + QByteArray::number(qulonglong(s.points.size())) + ':';
        for (std::size_t i = 0; i < s.points.size(); ++i) {
            out += number(s.points[i].x) + ',' + number(s.points[i].y);
            out += i + 1 < s.points.size() ? "," : ";\n";
        }
    }
    return out;
}

bool Qv_Tarvik_CurveFile::write(const QString& path, const std::vector<aaAaa::aaSpline>& splines, QString* why)
{
    return Qv_SaveFile::write(path, format(splines), why);
}

bool Qv_Tarvik_CurveFile::readText(const QString& path, QByteArray* text, QString* why)
{
    OpenedFile file = openForReading(path);
    std::string read;
    if (!file.isOpen() || file.size() == 0 || !file.readAll(&read, std::uint64_t(maxFileSize))) {
        *why = readFailure(file);
        return false;
    }
    QByteArray bytes = QByteArray::fromStdString(read);
    // The text ends at the first NUL, as a C string would.
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    *text = bytes;
    return true;
}

bool Qv_Tarvik_CurveFile::parse(const QByteArray& text, std::vector<aaAaa::aaSpline>& splines)
{
    if (!text.startsWith(header()))
        return false;
    for (aaAaa::aaSpline& s : splines)
        parseRecord(text, s);
    return true;
}
