/*
 * Collects one reply body under a byte cap and inflates it through zlib when the Content-Encoding
 * names gzip or deflate. start() chooses plain or inflated mode; add() and finish() call it with
 * no encoding when nobody has. add() counts the raw bytes against the cap, then appends them or
 * inflates them in 16 KiB steps, with the cap checked again on the output. finish() hands over the
 * body only when nothing failed and a compressed stream reached its end.
 */
#include "QvFramework/libQvFramework/QvReplyBody.h"

#include <zlib.h>

// Owns the zlib stream. inflateEnd runs only when inflateInit2 succeeded.
struct QvReplyBody::Inflater
{
    z_stream stream{};
    bool ready = false;
    ~Inflater()
    {
        if (ready)
            inflateEnd(&stream);
    }
};

QvReplyBody::QvReplyBody(int maxBytes)
    : m_maxBytes(maxBytes)
{
}

QvReplyBody::~QvReplyBody() = default;

bool QvReplyBody::start(const QByteArray& contentEncoding)
{
    m_started = true;
    const QByteArray encoding = contentEncoding.trimmed().toLower();
    if (encoding.isEmpty() || encoding == "identity")
        return true;
    if (encoding != "gzip" && encoding != "x-gzip" && encoding != "deflate") {
        m_failed = true;
        return false;
    }
    m_inflater.reset(new Inflater);
    // 15 + 32: a gzip or a zlib stream, told apart by its header.
    m_inflater->ready = inflateInit2(&m_inflater->stream, 15 + 32) == Z_OK;
    if (!m_inflater->ready)
        m_failed = true;
    return m_inflater->ready;
}

qint64 QvReplyBody::room() const
{
    if (m_failed)
        return 0;
    // One byte past the cap, so that a body just over it is noticed.
    return qMax<qint64>(1, qint64(m_maxBytes) + 1 - m_received);
}

bool QvReplyBody::add(const QByteArray& bytes)
{
    if (!m_started)
        start(QByteArray());
    if (m_failed)
        return false;
    if (bytes.isEmpty())
        return true;
    m_received += bytes.size();
    if (m_received > m_maxBytes) {
        m_failed = true;
        m_body.clear();
        return false;
    }
    if (!m_inflater) {
        m_body += bytes;
        return true;
    }
    if (m_ended) { // bytes after the end of the compressed stream
        m_failed = true;
        return false;
    }

    z_stream& z = m_inflater->stream;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    z.avail_in = uInt(bytes.size());
    char out[16384];
    while (z.avail_in > 0) {
        z.next_out = reinterpret_cast<Bytef*>(out);
        z.avail_out = sizeof out;
        const int state = inflate(&z, Z_NO_FLUSH);
        const int produced = int(sizeof out - z.avail_out);
        // The cap also applies to what inflating yields, since a few compressed bytes can inflate
        // to far more than the cap.
        if (m_body.size() + produced > m_maxBytes) {
            m_failed = true;
            m_body.clear();
            return false;
        }
        m_body.append(out, produced);
        if (state == Z_STREAM_END) {
            m_ended = true;
            // Input left over after the stream's end is refused, just like bytes in a later add().
            if (z.avail_in > 0) {
                m_failed = true;
                return false;
            }
            break;
        }
        if (state != Z_OK) { // a damaged stream, or one that needs a dictionary
            m_failed = true;
            m_body.clear();
            return false;
        }
    }
    return true;
}

bool QvReplyBody::finish(QByteArray* body)
{
    if (!m_started)
        start(QByteArray());
    // A compressed body whose stream never reached Z_STREAM_END was cut short and is refused.
    if (m_failed || (m_inflater && !m_ended))
        return false;
    *body = m_body;
    m_body.clear();
    return true;
}
