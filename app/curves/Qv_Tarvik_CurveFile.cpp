#include "app/curves/Qv_Tarvik_CurveFile.h"
#include "colour/framework/io/OpenedFileNames.h"
#include "colour/framework/io/Qv_SaveFile.h"
#include "colour/maths/files/FirstWord.h"
#include "colour/maths/files/OpenedFile.h"

#include <QCoreApplication>
#include <QStringList>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Fixed point in a field of five, always with a decimal point and at least two decimals, and
// with as many more as the value needs to be read back as the same float: points closer than a
// hundredth apart stay apart, and a curve reads back as it was written. Values of two decimals
// are written as files always had them ("128.00").
QByteArray number(float value)
{
    // The longest fixed form of a float (3.4e38 written out, with sign) takes 40 characters.
    char digits[64];
    const std::to_chars_result written =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed);
    QByteArray out(digits, written.ec == std::errc() ? int(written.ptr - digits) : 0);
    if (std::isfinite(value)) {
        const int point = out.indexOf('.');
        if (point < 0)
            out += ".00";
        else if (out.size() - point - 1 < 2)
            out += QByteArray(2 - (out.size() - point - 1), '0');
    }
    if (out.size() < 5)
        out.prepend(QByteArray(5 - out.size(), ' '));
    return out;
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

    // An integer; beyond an int it reads as the nearest int, and *written (when given) keeps it
    // as the file has it, for a reason to quote.
    bool readInt(int* value, QByteArray* written = nullptr)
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
        if (written)
            *written = QByteArray(m_at, int(p - m_at));
        m_at = p;
        return true;
    }

    // True when only white space is left.
    bool atEnd()
    {
        skipSpace();
        return m_at >= m_end;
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

// A number of a record as the user reads it in a reason.
QString shown(double value)
{
    return QString::number(value, 'g', 6);
}

enum class Record { Absent, Read, Refused };

// Where the record named `name` lies: from just after its '(' up to its ';' (or the end of the
// text). Records follow the header line, each ended by ';', with the name before its '(' after
// any white space; a name is compared whole, so that a record of "XRGB" is none of "RGB".
// Absent, Read (found once) or Refused (found more than once: which one was meant cannot be told).
Record findRecord(const QByteArray& text, const QByteArray& name, const char** begin, const char** end)
{
    const char* const textEnd = text.constData() + text.size();
    const char* at = find(text.constData(), textEnd, '\n');
    Record found = Record::Absent;
    while (at < textEnd) {
        const char* const recordEnd = find(at, textEnd, ';');
        const char* first = at;
        while (first < recordEnd && isSpace(*first))
            ++first;
        const char* const open = find(first, recordEnd, '(');
        if (open < recordEnd && open - first == name.size() &&
            std::memcmp(first, name.constData(), std::size_t(name.size())) == 0) {
            if (found == Record::Read)
                return Record::Refused;
            found = Record::Read;
            *begin = open + 1;
            *end = recordEnd;
        }
        at = recordEnd < textEnd ? recordEnd + 1 : textEnd;
    }
    return found;
}

// Reads the record of `spline`'s curve into *read (a copy of spline with the record's bounds
// and points). The record is used as written or not at all: four bounds, a count and exactly
// that many points, at least two, in order of strictly increasing x, every one within the
// bounds. Out-of-order points are refused rather than sorted: a hand-edited file whose x went
// wrong would otherwise become another curve without a word.
Record parseRecord(const QByteArray& text, const aaAaa::aaSpline& spline, aaAaa::aaSpline* read, QString* why)
{
    const QString name = QString::fromLatin1(spline.name.c_str());
    const char* afterKey = nullptr;
    const char* recordEnd = nullptr;
    const auto refuse = [why](const QString& reason) {
        *why = reason;
        return Record::Refused;
    };
    switch (findRecord(text, QByteArray(spline.name.c_str()), &afterKey, &recordEnd)) {
    case Record::Absent:
        return Record::Absent;
    case Record::Refused:
        return refuse(
            QCoreApplication::translate("Qv_Tarvik_CurveFile", "it holds curve %1 more than once").arg(name));
    case Record::Read:
        break;
    }
    *read = spline;

    // Bounds, in the file's order bottom, left, top, right.
    Scanner s(afterKey, recordEnd);
    if (!(s.readFloat(&read->minY) && s.literal(',') && s.readFloat(&read->minX) && s.literal('-') &&
          s.readFloat(&read->maxY) && s.literal(',') && s.readFloat(&read->maxX) && s.literal(')') &&
          s.literal(':')))
        return refuse(
            QCoreApplication::translate("Qv_Tarvik_CurveFile", "the bounds of curve %1 cannot be read")
                .arg(name));
    if (!std::isfinite(read->minX) || !std::isfinite(read->maxX) || !std::isfinite(read->minY) ||
        !std::isfinite(read->maxY) || !(read->minX < read->maxX) || !(read->minY < read->maxY))
        return refuse(
            QCoreApplication::translate("Qv_Tarvik_CurveFile", "the bounds of curve %1 enclose nothing")
                .arg(name));
    int count = 0;
    QByteArray countWritten;
    if (!s.readInt(&count, &countWritten) || !s.literal(':') || count < 0)
        return refuse(QCoreApplication::translate("Qv_Tarvik_CurveFile",
                                                  "the number of points of curve %1 cannot be read")
                          .arg(name));
    if (count < 2)
        return refuse(QCoreApplication::translate("Qv_Tarvik_CurveFile", "curve %1 has fewer than two points")
                          .arg(name));

    // Points are kept as they are read, never reserved by the count: a count is only a claim
    // of the file.
    read->points.clear();
    for (int i = 0; i < count; ++i) {
        if (s.atEnd())
            return refuse(QCoreApplication::translate("Qv_Tarvik_CurveFile",
                                                      "curve %1 announces %2 points but holds %3")
                              .arg(name, QString::fromLatin1(countWritten))
                              .arg(i));
        aaAaa::aaPoint p;
        if (!((i == 0 || s.literal(',')) && s.readFloat(&p.x) && s.literal(',') && s.readFloat(&p.y)) ||
            !std::isfinite(p.x) || !std::isfinite(p.y))
            return refuse(
                QCoreApplication::translate("Qv_Tarvik_CurveFile", "point %1 of curve %2 cannot be read")
                    .arg(i + 1)
                    .arg(name));
        if (p.x < read->minX || p.x > read->maxX || p.y < read->minY || p.y > read->maxY)
            return refuse(QCoreApplication::translate(
                              "Qv_Tarvik_CurveFile",
                              "point %1 of curve %2 (%3, %4) lies outside its bounds (%5 to %6, %7 to %8)")
                              .arg(i + 1)
                              .arg(name, shown(p.x), shown(p.y), shown(read->minX), shown(read->maxX),
                                   shown(read->minY), shown(read->maxY)));
        if (!read->points.empty()) {
            const float before = read->points.back().x;
            if (p.x == before)
                return refuse(
                    QCoreApplication::translate("Qv_Tarvik_CurveFile", "curve %1 has two points at x %2")
                        .arg(name, shown(p.x)));
            if (p.x < before)
                return refuse(QCoreApplication::translate(
                                  "Qv_Tarvik_CurveFile",
                                  "the points of curve %1 are not in order of increasing x (%2 follows %3)")
                                  .arg(name, shown(p.x), shown(before)));
        }
        read->points.push_back(p);
    }
    if (!s.atEnd())
        return refuse(QCoreApplication::translate("Qv_Tarvik_CurveFile",
                                                  "curve %1 holds more than the %2 points it announces")
                          .arg(name, QString::fromLatin1(countWritten)));
    return Record::Read;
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

bool Qv_Tarvik_CurveFile::parse(const QByteArray& text, std::vector<aaAaa::aaSpline>& splines, QString* why)
{
    QString reason;
    if (!why)
        why = &reason;
    // As an editor may save a copy: after a byte-order mark and blank lines.
    const std::string_view first = fromFirstWord(std::string_view(text.constData(), std::size_t(text.size())));
    const QByteArray body = QByteArray::fromRawData(first.data(), int(first.size()));
    if (!body.startsWith(header())) {
        *why = QCoreApplication::translate("Qv_Tarvik_CurveFile", "it is not a curve file");
        return false;
    }
    std::vector<aaAaa::aaSpline> read(splines);
    bool any = false;
    QStringList names;
    for (std::size_t i = 0; i < splines.size(); ++i) {
        names << QString::fromLatin1(splines[i].name.c_str());
        switch (parseRecord(body, splines[i], &read[i], why)) {
        case Record::Refused:
            return false;
        case Record::Read:
            any = true;
            break;
        case Record::Absent:
            break;
        }
    }
    if (!any) {
        *why = QCoreApplication::translate("Qv_Tarvik_CurveFile", "it holds no curve named %1")
                   .arg(names.join(QStringLiteral(", ")));
        return false;
    }
    // In place: whoever shows a curve may hold its address.
    for (std::size_t i = 0; i < splines.size(); ++i)
        splines[i] = read[i];
    return true;
}
