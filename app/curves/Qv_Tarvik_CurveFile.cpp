#include "app/curves/Qv_Tarvik_CurveFile.h"
#include "colour/framework/io/Qv_SaveFile.h"

#include <QFile>

#include <charconv>
#include <climits>

namespace {

// Fixed point with two decimals in a field of five, always with a decimal point.
QByteArray number(float value)
{
    return QString::asprintf("%5.2f", double(value)).toLatin1();
}

// A small reader in the manner of sscanf: numbers skip leading white space, literals must match.
class Scanner
{
public:
    explicit Scanner(const QByteArray& text, int at = 0) : m_text(text), m_at(at) {}

    // Only white space from here on.
    bool atEnd()
    {
        skipSpace();
        return m_at >= m_text.size();
    }

    bool readFloat(float* value)
    {
        skipSpace();
        const char* begin = m_text.constData() + m_at;
        const char* end = m_text.constData() + m_text.size();
        const char* start = begin;
        if (start < end && *start == '+')
            ++start;
        float parsed = 0.0f;
        const auto result = std::from_chars(start, end, parsed, std::chars_format::general);
        // A leading '+' may not be followed by a second sign.
        if (result.ec == std::errc::invalid_argument || (start != begin && start < end && *start == '-'))
            return false;
        if (result.ec == std::errc::result_out_of_range)
            return false;
        *value = parsed;
        m_at = int(result.ptr - m_text.constData());
        return true;
    }

    bool readInt(int* value)
    {
        skipSpace();
        const char* p = m_text.constData() + m_at;
        const char* end = m_text.constData() + m_text.size();
        bool negative = false;
        if (p < end && (*p == '+' || *p == '-')) {
            negative = *p == '-';
            ++p;
        }
        if (p >= end || *p < '0' || *p > '9')
            return false;
        long long v = 0;
        while (p < end && *p >= '0' && *p <= '9') {
            if (v < INT_MAX)
                v = v * 10 + (*p - '0');
            ++p;
        }
        v = negative ? -v : v;
        *value = v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : int(v));
        m_at = int(p - m_text.constData());
        return true;
    }

    bool literal(char c)
    {
        if (m_at < m_text.size() && m_text.at(m_at) == c) {
            ++m_at;
            return true;
        }
        return false;
    }

private:
    void skipSpace()
    {
        while (m_at < m_text.size()) {
            const char c = m_text.at(m_at);
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f')
                break;
            ++m_at;
        }
    }

    const QByteArray& m_text;
    int m_at;
};

void parseRecord(const QByteArray& text, aaAaa::aaSpline& spline)
{
    const QByteArray key = QByteArray(spline.name.c_str()) + '(';
    const int keyAt = text.indexOf(key);
    if (keyAt < 0)
        return;
    const int afterKey = keyAt + key.size();

    // Bounds, in the file's order bottom, left, top, right; reading stops at the first mismatch.
    {
        const QByteArray head = text.mid(afterKey);
        Scanner s(head);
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

    const int colon = text.indexOf(':', afterKey);
    int semicolon = text.indexOf(';', afterKey);
    if (semicolon < 0)
        semicolon = text.size();
    if (colon < 0 || colon >= semicolon)
        return;
    const QByteArray rest = text.mid(colon + 1, semicolon - colon - 1);
    int count = 0;
    {
        Scanner s(rest);
        if (!s.readInt(&count))
            return;
    }
    const int pointsColon = rest.indexOf(':');
    const QByteArray points = pointsColon < 0 ? QByteArray() : rest.mid(pointsColon + 1);

    // Pairs are read while the record has text left: a count larger than the pairs present
    // does not make up points from nothing. The pairs are walked by position; cutting the
    // text after each pair would copy a megabyte file once per point.
    std::vector<aaAaa::aaPoint> read;
    aaAaa::aaPoint previous;
    int at = 0;
    for (int i = 0; i < count && !Scanner(points, at).atEnd(); ++i) {
        aaAaa::aaPoint p = previous;
        Scanner s(points, at);
        float v = 0.0f;
        if (s.readFloat(&v)) {
            p.x = v;
            if (s.literal(',') && s.readFloat(&v))
                p.y = v;
        }
        read.push_back(p);
        previous = p;
        for (int skip = 0; skip < 2 && at < points.size(); ++skip) {
            const int comma = points.indexOf(',', at);
            at = comma < 0 ? points.size() : comma + 1;
        }
    }
    spline.points = read;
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

bool Qv_Tarvik_CurveFile::write(const QString& path, const std::vector<aaAaa::aaSpline>& splines)
{
    return Qv_SaveFile::write(path, format(splines));
}

bool Qv_Tarvik_CurveFile::readText(const QString& path, QByteArray* text, bool* opened)
{
    QFile file(path);
    *opened = file.open(QIODevice::ReadOnly);
    if (!*opened)
        return false;
    const qint64 size = file.size();
    if (size <= 0 || size > maxFileSize)
        return false;
    QByteArray bytes = file.read(size);
    if (bytes.isEmpty())
        return false;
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
