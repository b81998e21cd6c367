#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <functional>

// One HTTP/1.1 reply read as it arrives on a connection of its own ("Connection: close"). It
// keeps no more of the reply than one line at a time: the status line and header fields of a
// reply together, and each line of a chunked body's framing (a chunk's size, the trailer), are
// held to maxHeadBytes, past which the reply is refused at once. A peer that sends an endless
// header line, endless header lines or an endless chunk-size line costs no more than that.
// The body's bytes are handed on as they arrive, without its framing.
class QvHttpReplyReader
{
public:
    static constexpr int maxHeadBytes = 64 * 1024;
    // The most header fields a reply's head may have; a real one has about ten.
    static constexpr int maxFields = 256;

    enum class Failure
    {
        None,
        HeadTooLarge, // the head (or a line of the body's framing) passed maxHeadBytes or maxFields
        Malformed,    // not an HTTP/1.x reply, or framing that cannot be read
        EndedEarly,   // the connection ended before the whole reply
    };

    // Receives body bytes; returns false to stop reading the reply.
    using BodySink = std::function<bool(const char* data, qint64 size)>;

    // Takes the next bytes of the connection. False once the reply is refused (failure()) or the
    // sink stopped it; nothing more is taken then.
    bool add(const char* data, qint64 size, const BodySink& body);
    // The connection ended: true when the whole reply had arrived, a body without a stated
    // length ending with the connection.
    bool end();

    // The head of the final (not informational) reply has arrived: status() and field() hold.
    bool headComplete() const { return m_part > Part::Fields; }
    bool complete() const { return m_part == Part::Done; }
    Failure failure() const { return m_failure; }
    int status() const { return m_status; }
    // The value of the first header field of that name (not case-sensitive), without the blanks
    // around it; empty when there is none.
    QByteArray field(const QByteArray& name) const;

private:
    enum class Part
    {
        StatusLine,
        Fields,
        Body, // m_left bytes, or up to the connection's end when m_untilClose
        ChunkSize,
        ChunkData, // m_left bytes of a chunk
        ChunkEnd,  // the line break after a chunk's bytes
        Trailer,
        Done,
        Failed,
    };

    bool fail(Failure why);
    // Takes bytes up to a line's end into m_line; true once a line is whole (its break removed).
    bool takeLine(const char*& data, qint64& size, qint64 budget);
    bool lineOfHead();
    bool startBody();
    bool chunkSize();

    Part m_part = Part::StatusLine;
    Failure m_failure = Failure::None;
    QByteArray m_line;
    bool m_lineWhole = false;
    qint64 m_headBytes = 0;  // of the heads so far, informational ones included
    qint64 m_frameBytes = 0; // of the present line of the body's framing, or of the trailer
    int m_status = 0;
    QList<QPair<QByteArray, QByteArray>> m_fields; // lower-case name, value
    qint64 m_left = 0;
    bool m_untilClose = false;
};
