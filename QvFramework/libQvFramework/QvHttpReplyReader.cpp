/*
 * Parses an HTTP/1.x reply as it arrives in pieces of any size. add drives a state machine through
 * the status line, the header fields and a body, which is read by length, by chunks or until the
 * connection closes; body bytes go to the caller's sink as they come. end must be called when the
 * connection closes, to finish a body without a length or to report a cut-off reply. A line may be
 * split across pieces, so takeLine gathers it in m_line and counts its bytes against a bound. Once
 * Failed, the reader stays failed and every later call returns false, with the failure kind
 * recording why.
 */
#include "QvFramework/libQvFramework/QvHttpReplyReader.h"

#include <cstring>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A decimal count of bytes; false for anything else, or one beyond any reply.
bool readCount(const QByteArray& text, qint64* count)
{
    if (text.isEmpty() || text.size() > 18)
        return false;
    qint64 value = 0;
    for (const char c : text) {
        if (!isDigit(c))
            return false;
        value = value * 10 + (c - '0');
    }
    *count = value;
    return true;
}

} // namespace

bool QvHttpReplyReader::fail(Failure why)
{
    // Returns false so that a caller can end with return fail(...).
    m_failure = why;
    m_part = Part::Failed;
    return false;
}

bool QvHttpReplyReader::takeLine(const char*& data, qint64& size, qint64 budget)
{
    // A line finished on the previous call is dropped first; an unfinished one keeps growing with
    // the new bytes.
    if (m_lineWhole) {
        m_line.clear();
        m_lineWhole = false;
    }
    const void* found = std::memchr(data, '\n', std::size_t(size));
    // n counts the line feed too. Example: "HTTP/1.1 200 OK\r\n" gives n = 17 and leaves m_line as
    // "HTTP/1.1 200 OK".
    const qint64 n = found ? static_cast<const char*>(found) - data + 1 : size;
    // The status line and the field lines count against the head total. Later lines count against
    // m_frameBytes, which the body parts reset.
    qint64& used = m_part <= Part::Fields ? m_headBytes : m_frameBytes;
    if (used + n > budget) {
        fail(Failure::HeadTooLarge);
        return false;
    }
    used += n;
    m_line.append(data, int(n));
    data += n;
    size -= n;
    // The bytes are consumed even when the line is not yet whole, so the caller simply waits for
    // the next piece.
    if (!found)
        return false;
    m_line.chop(1);
    if (m_line.endsWith('\r'))
        m_line.chop(1);
    m_lineWhole = true;
    return true;
}

bool QvHttpReplyReader::add(const char* data, qint64 size, const BodySink& body)
{
    while (size > 0) {
        switch (m_part) {
        case Part::StatusLine:
        case Part::Fields:
            if (takeLine(data, size, maxHeadBytes) && !lineOfHead())
                return false;
            break;
        case Part::Body:
        case Part::ChunkData: {
            // A body read until close takes the whole piece. Otherwise no more is taken than the
            // bytes still owed to this body or chunk, so the bytes of the next frame stay in the
            // input.
            const qint64 n = m_part == Part::Body && m_untilClose ? size : qMin(size, m_left);
            if (!body(data, n)) {
                // A refusing sink stops the reader without recording a failure kind.
                m_part = Part::Failed;
                return false;
            }
            data += n;
            size -= n;
            if (m_part == Part::Body && m_untilClose)
                break;
            m_left -= n;
            if (m_left == 0)
                m_part = m_part == Part::Body ? Part::Done : Part::ChunkEnd;
            break;
        }
        case Part::ChunkSize:
            if (takeLine(data, size, maxHeadBytes) && !chunkSize())
                return false;
            break;
        case Part::ChunkEnd:
            if (takeLine(data, size, maxHeadBytes)) {
                if (!m_line.isEmpty())
                    return fail(Failure::Malformed);
                m_frameBytes = 0;
                m_part = Part::ChunkSize;
            }
            break;
        case Part::Trailer:
            // The trailer's fields together are held to the bound; none of them is used.
            if (takeLine(data, size, maxHeadBytes) && m_line.isEmpty())
                m_part = Part::Done;
            break;
        case Part::Done:
            // Whatever follows a whole reply on a closing connection is no part of it.
            return true;
        case Part::Failed:
            return false;
        }
        // takeLine and the helpers set Failed themselves; this check stops the loop before it
        // reads past a failure.
        if (m_part == Part::Failed)
            return false;
    }
    return m_part != Part::Failed;
}

bool QvHttpReplyReader::lineOfHead()
{
    if (m_part == Part::StatusLine) {
        // Blank lines before a status line are passed over, as HTTP asks of a client.
        if (m_line.isEmpty())
            return true;
        // "HTTP/1.x NNN reason"
        if (m_line.size() < 12 || !m_line.startsWith("HTTP/1.") || !isDigit(m_line[7]) || m_line[8] != ' ' ||
            !isDigit(m_line[9]) || !isDigit(m_line[10]) || !isDigit(m_line[11]) ||
            (m_line.size() > 12 && m_line[12] != ' '))
            return fail(Failure::Malformed);
        // Positions 9 to 11 hold the three digits checked above. Example: "HTTP/1.1 404 Not Found"
        // gives 404.
        m_status = (m_line[9] - '0') * 100 + (m_line[10] - '0') * 10 + (m_line[11] - '0');
        // Cleared so that the fields of an informational reply do not mix with those of the final
        // one.
        m_fields.clear();
        m_part = Part::Fields;
        return true;
    }
    if (m_line.isEmpty()) {
        // An informational reply goes before the real one; no upgrade was asked for.
        if (m_status >= 100 && m_status < 200) {
            if (m_status == 101)
                return fail(Failure::Malformed);
            m_part = Part::StatusLine;
            return true;
        }
        return startBody();
    }
    if (isBlank(m_line[0])) {
        // A field folded onto a further line.
        if (m_fields.isEmpty())
            return fail(Failure::Malformed);
        // Appended in place: a head of many folds costs no more than its length.
        QByteArray& value = m_fields.last().second;
        const QByteArray more = m_line.trimmed();
        // Joined with a single space. Example: the value "a" and the folded line "  b" give "a b".
        if (!value.isEmpty() && !more.isEmpty())
            value += ' ';
        value += more;
        return true;
    }
    const int colon = m_line.indexOf(':');
    // Rejects a line without a colon and a line whose name is empty.
    if (colon <= 0)
        return fail(Failure::Malformed);
    // Names are stored in lower case, so field() matches them whatever their case.
    const QByteArray name = m_line.left(colon).toLower();
    for (const char c : name) {
        if (isBlank(c))
            return fail(Failure::Malformed);
    }
    // Checked before appending, so at most maxFields fields are kept.
    if (m_fields.size() >= maxFields)
        return fail(Failure::HeadTooLarge);
    m_fields.append({name, m_line.mid(colon + 1).trimmed()});
    return true;
}

bool QvHttpReplyReader::startBody()
{
    m_frameBytes = 0;
    // These statuses have no body, whatever the fields say.
    if (m_status == 204 || m_status == 304) {
        m_part = Part::Done;
        return true;
    }
    QList<QByteArray> codings;
    QByteArray length;
    bool lengthSeen = false;
    for (const auto& f : qAsConst(m_fields)) {
        // Codings from every transfer-encoding field are gathered in order. Example: "gzip,
        // chunked" gives two codings and fails below.
        if (f.first == "transfer-encoding") {
            for (const QByteArray& coding : f.second.split(','))
                codings.append(coding.trimmed().toLower());
        } else if (f.first == "content-length") {
            // Repeated, it must say the same each time.
            if (lengthSeen && f.second != length)
                return fail(Failure::Malformed);
            length = f.second;
            lengthSeen = true;
        }
    }
    // Transfer-encoding is looked at first, so a content-length beside it is ignored.
    if (!codings.isEmpty()) {
        // Only "chunked" is read; a body coded otherwise in transit cannot be.
        if (codings.size() != 1 || codings.first() != "chunked")
            return fail(Failure::Malformed);
        m_part = Part::ChunkSize;
        return true;
    }
    if (lengthSeen) {
        if (!readCount(length, &m_left))
            return fail(Failure::Malformed);
        // A zero length ends the reply at once, without any call to the sink.
        m_part = m_left == 0 ? Part::Done : Part::Body;
        return true;
    }
    // With neither field present, the body runs until end() is called.
    m_untilClose = true;
    m_part = Part::Body;
    return true;
}

bool QvHttpReplyReader::chunkSize()
{
    // Hexadecimal digits, then perhaps blanks and extensions after ";", which are passed over.
    qint64 value = 0;
    int digits = 0;
    int i = 0;
    for (; i < m_line.size(); ++i) {
        const int v = hexValue(m_line[i]);
        if (v < 0)
            break;
        // Leading zeros do not count against the size a chunk may have.
        if (value != 0 || v != 0)
            ++digits;
        // Fifteen significant hexadecimal digits stay below 2^60, so the value cannot overflow.
        if (digits > 15)
            return fail(Failure::Malformed);
        value = value * 16 + v;
    }
    // Example: "1a;name=v" gives 26 and passes over the extension, while "g" fails here because no
    // digit was read.
    if (i == 0)
        return fail(Failure::Malformed);
    while (i < m_line.size() && isBlank(m_line[i]))
        ++i;
    if (i < m_line.size() && m_line[i] != ';')
        return fail(Failure::Malformed);
    // The lines of each chunk are bounded afresh.
    m_frameBytes = 0;
    // A zero-size chunk is the last one, and the trailer follows it.
    if (value == 0) {
        m_part = Part::Trailer;
        return true;
    }
    m_left = value;
    m_part = Part::ChunkData;
    return true;
}

bool QvHttpReplyReader::end()
{
    // On close, a body without a length is complete; any other part short of Done means the reply
    // was cut off.
    if (m_part == Part::Body && m_untilClose)
        m_part = Part::Done;
    if (m_part == Part::Done)
        return true;
    // An earlier failure kind is kept rather than replaced.
    if (m_part != Part::Failed)
        fail(Failure::EndedEarly);
    return false;
}

QByteArray QvHttpReplyReader::field(const QByteArray& name) const
{
    // Lowered like the stored names. The first matching field wins, and a missing one gives an
    // empty array.
    const QByteArray wanted = name.toLower();
    for (const auto& f : m_fields) {
        if (f.first == wanted)
            return f.second;
    }
    return {};
}
