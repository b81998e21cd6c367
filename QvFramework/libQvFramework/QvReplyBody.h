#pragma once

#include <QByteArray>

#include <memory>

// The body of one HTTP reply, collected as it arrives and never larger than a cap. The request
// asks for the body as it is ("identity"), so the network layer inflates nothing; a peer that
// compresses it anyway ("gzip" or "deflate") is inflated here, piece by piece, and stopped as
// soon as the inflated body passes the cap. The compressed bytes count against the cap too.
class QvReplyBody
{
public:
    explicit QvReplyBody(int maxBytes);
    ~QvReplyBody();
    QvReplyBody(const QvReplyBody&) = delete;
    QvReplyBody& operator=(const QvReplyBody&) = delete;

    // Starts a body sent with the given Content-Encoding; false for an encoding that cannot be
    // read (the body is then refused whole).
    bool start(const QByteArray& contentEncoding);
    // Adds bytes as they arrived; false once the body passes the cap or cannot be inflated.
    // Nothing more is taken after a false.
    bool add(const QByteArray& bytes);
    // The whole body once every byte arrived; false when it is refused or a compressed body
    // ended early.
    bool finish(QByteArray* body);

    // The body passed the cap or cannot be read: no reply can be made of it.
    bool refused() const { return m_failed; }
    // The most bytes the next add() may usefully take.
    qint64 room() const;

private:
    struct Inflater;

    int m_maxBytes;
    qint64 m_received = 0;
    QByteArray m_body;
    std::unique_ptr<Inflater> m_inflater;
    bool m_started = false;
    bool m_failed = false;
    bool m_ended = false;
};
