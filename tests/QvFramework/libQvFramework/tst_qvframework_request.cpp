#include "LoopbackServer.h"

#include "QvFramework/libQvFramework/QvProxyPassword.h"
#include "QvFramework/libQvFramework/QvrSOAPRequest.h"
#include "tests/support/WorkDeadline.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <memory>

#include <zlib.h>

namespace {

QByteArray soapReply(const QByteArray& result)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
           "<GetProductDataResponse xmlns=\"urn:x\">" + result + "</GetProductDataResponse></soap:Body></soap:Envelope>";
}

QByteArray resultWith(const QByteArray& version)
{
    return "<GetProductDataResult><ProVersion>" + version + "</ProVersion></GetProductDataResult>";
}

// A reply of exactly `size` bytes: a result, then a comment that fills the rest.
QByteArray soapReplyOfSize(int size)
{
    const QByteArray bare = soapReply(resultWith("7.0") + "<!---->");
    return soapReply(resultWith("7.0") + "<!--" + QByteArray(size - bare.size(), 'x') + "-->");
}

QByteArray gzipped(const QByteArray& data)
{
    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return QByteArray();
    QByteArray out(int(deflateBound(&stream, uLong(data.size()))) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int state = deflate(&stream, Z_FINISH);
    out.resize(int(stream.total_out));
    deflateEnd(&stream);
    return state == Z_STREAM_END ? out : QByteArray();
}

QByteArray gzipReply(const QByteArray& body)
{
    const QByteArray packed = gzipped(body);
    return "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Encoding: gzip\r\n"
           "Content-Length: " + QByteArray::number(packed.size()) + "\r\nConnection: close\r\n\r\n" + packed;
}

// A compressed body of `mebibytes` MiB of zeros in a few bytes per MiB: one independent block of
// a MiB, repeated, then an empty last block. `gzip` gives the gzip form, else the zlib form.
QByteArray zeroBomb(int mebibytes, bool gzip)
{
    const QByteArray zeros(1 << 20, '\0');
    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return QByteArray();
    QByteArray block(int(deflateBound(&stream, uLong(zeros.size()))) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    stream.avail_in = uInt(zeros.size());
    stream.next_out = reinterpret_cast<Bytef*>(block.data());
    stream.avail_out = uInt(block.size());
    const int state = deflate(&stream, Z_FULL_FLUSH);
    block.resize(int(stream.total_out));
    deflateEnd(&stream);
    if (state != Z_OK)
        return QByteArray();

    uLong crc = crc32(0L, Z_NULL, 0);
    uLong adler = adler32(0L, Z_NULL, 0);
    const uLong crcOfBlock = crc32(crc, reinterpret_cast<const Bytef*>(zeros.constData()), uInt(zeros.size()));
    const uLong adlerOfBlock = adler32(adler, reinterpret_cast<const Bytef*>(zeros.constData()), uInt(zeros.size()));
    for (int i = 0; i < mebibytes; ++i) {
        crc = crc32_combine(crc, crcOfBlock, zeros.size());
        adler = adler32_combine(adler, adlerOfBlock, zeros.size());
    }
    QByteArray out = gzip ? QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10) : QByteArray("\x78\x9c", 2);
    out += block.repeated(mebibytes);
    out += QByteArray("\x03\x00", 2); // an empty last block
    const auto littleEndian = [&out](quint32 v) {
        for (int i = 0; i < 4; ++i)
            out += char((v >> (8 * i)) & 0xff);
    };
    if (gzip) {
        littleEndian(quint32(crc));
        littleEndian(quint32(quint64(mebibytes) << 20)); // the size modulo 2^32
    } else {
        for (int i = 3; i >= 0; --i)
            out += char((adler >> (8 * i)) & 0xff);
    }
    return out;
}

QByteArray encodedReply(const QByteArray& encoding, const QByteArray& packed)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\n" +
           (encoding.isEmpty() ? QByteArray() : "Content-Encoding: " + encoding + "\r\n") +
           "Content-Length: " + QByteArray::number(packed.size()) + "\r\nConnection: close\r\n\r\n" + packed;
}

// A field of /proc/self/status in kB, or -1.
qint64 statusKb(const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

QByteArray scrambled(const QByteArray& utf8)
{
    QByteArray bytes = utf8;
    const char* key = QvProxyPassword::scrambleKey();
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(bytes.at(i) ^ key[i % 8]);
    return bytes.toBase64();
}

// A peer on 127.0.0.1 that answers every request with `head`, then `filler` over and over for
// as long as the connection stays open (up to `cap` bytes), keeping a few of them in flight.
class EndlessServer : public QTcpServer
{
public:
    EndlessServer(const QByteArray& head, const QByteArray& filler, qint64 cap)
        : m_head(head), m_filler(filler.repeated(qMax(1, (64 * 1024) / qMax(1, filler.size())))), m_cap(cap)
    {
        listen(QHostAddress(QHostAddress::LocalHost), 0);
    }

    qint64 sent = 0;
    bool closedByPeer = false;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
        auto* started = new bool(false);
        const auto more = [this, socket] {
            while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 256 * 1024 &&
                   sent < m_cap)
                sent += socket->write(m_filler);
        };
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, started, more, this] {
            socket->readAll();
            if (*started)
                return;
            *started = true;
            sent += socket->write(m_head);
            more();
        });
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket, started] {
            closedByPeer = true;
            delete started;
            socket->deleteLater();
        });
    }

private:
    QByteArray m_head;
    QByteArray m_filler;
    qint64 m_cap;
};

QByteArray chunked(const QByteArray& framed)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nTransfer-Encoding: chunked\r\n"
           "Connection: close\r\n\r\n" + framed;
}

// The reply in chunks of `size` bytes, each size line with an extension, and a trailer.
QByteArray inChunks(const QByteArray& body, int size)
{
    QByteArray out;
    for (int at = 0; at < body.size(); at += size) {
        const QByteArray piece = body.mid(at, size);
        out += QByteArray::number(piece.size(), 16) + ";x=\"y\"\r\n" + piece + "\r\n";
    }
    return out + "0\r\nX-Trailer: t\r\n\r\n";
}

// A SOCKS 5 proxy on 127.0.0.1 that takes the greeting without a login and answers every
// connect request with `reply` (RFC 1928: 3 network unreachable, 4 host unreachable, 5 refused),
// so that what a proxy meets on the way to the service is played without leaving the machine.
class Socks5Refuser : public QTcpServer
{
public:
    explicit Socks5Refuser(char reply) : m_reply(reply) { listen(QHostAddress(QHostAddress::LocalHost), 0); }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
        auto* greeted = new bool(false);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, greeted] {
            socket->readAll();
            if (!*greeted) {
                *greeted = true;
                socket->write(QByteArray("\x05\x00", 2));
            } else {
                socket->write(QByteArray("\x05", 1) + m_reply + QByteArray("\x00\x01\x00\x00\x00\x00\x00\x00", 8));
            }
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket, greeted] {
            delete greeted;
            socket->deleteLater();
        });
    }

private:
    char m_reply;
};

} // namespace

class TestQvrSOAPRequest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void replies_data();
    void replies();
    void requestOnTheWire();
    void timeOut();
    void earlyReplyStopsTheTimer();
    void refusedConnection();
    void failureReasons_data();
    void failureReasons();
    void compressionBombs_data();
    void compressionBombs();
    void endlessHeads_data();
    void endlessHeads();
    void proxyPreparation_data();
    void proxyPreparation();
    void throughTheProxy();
    void throughTheProxyWithLogin();
    void storedPassword();

private:
    QSettings* shared() { return sharedStore.get(); }
    int run(QvrSOAPRequest& request, const QUrl& url, const QString& key = QStringLiteral("k"),
            const QString& proId = QStringLiteral("P1"));
    // A timer of the request runs; the request has settled when that is not so and its reply
    // is gone.
    static bool runningTimer(QvrSOAPRequest& request);
    static bool settled(QvrSOAPRequest& request);

    QTemporaryDir resources;
    std::unique_ptr<QSettings> sharedStore;
};

void TestQvrSOAPRequest::initTestCase()
{
    QFile style(resources.path() + QStringLiteral("/style.xml"));
    QVERIFY(style.open(QIODevice::WriteOnly));
    style.write("<s><vendor>V</vendor><product>P</product><prefdomain>test</prefdomain></s>");
    style.close();
    qputenv("TARVIK_RESOURCES", resources.path().toUtf8());
    sharedStore.reset(new QSettings(QSettings::UserScope, QStringLiteral("V.test"), QStringLiteral("QvFramework")));
}

void TestQvrSOAPRequest::init()
{
    QvrSOAPRequest::setTimeoutMs(QvrSOAPRequest::defaultTimeoutMs);
    shared()->clear();
    shared()->sync();
    QvProxyPassword::forget();
}

int TestQvrSOAPRequest::run(QvrSOAPRequest& request, const QUrl& url, const QString& key, const QString& proId)
{
    QSignalSpy spy(&request, &QvrSOAPRequest::finishedVersionRequest);
    QvrSOAPRequest::setEndpoint(url);
    request.VersionRequest(key, proId);
    if (!spy.wait(workdeadline::ms()))
        return -1;
    // Exactly one report per request, whatever arrives later: once the reply is gone and no
    // timer runs, nothing is left that could report again.
    if (!QTest::qWaitFor([&] { return settled(request); }, workdeadline::ms()))
        return -3;
    if (spy.count() != 1)
        return -2;
    return spy.at(0).at(0).toInt();
}

bool TestQvrSOAPRequest::runningTimer(QvrSOAPRequest& request)
{
    const QList<QTimer*> timers = request.findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
    return std::any_of(timers.cbegin(), timers.cend(), [](const QTimer* t) { return t->isActive(); });
}

bool TestQvrSOAPRequest::settled(QvrSOAPRequest& request)
{
    return request.findChildren<QTcpSocket*>().isEmpty() && !runningTimer(request);
}

void TestQvrSOAPRequest::replies_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("fileName");

    QTest::newRow("current version")
        << LoopbackServer::httpReply(200, soapReply("<GetProductDataResult><ProVersion>2.1.0</ProVersion>"
                                                    "<ProFilename>Tarvik-2.1.0.tar.gz</ProFilename>"
                                                    "<ProDate>2026-01-01</ProDate></GetProductDataResult>"))
        << 0 << "2.1.0" << "Tarvik-2.1.0.tar.gz";
    QTest::newRow("build after a blank is cut")
        << LoopbackServer::httpReply(200, soapReply("<GetProductDataResult><ProVersion>3.1.2 build 7</ProVersion>"
                                                    "<ProFilename>f</ProFilename></GetProductDataResult>"))
        << 0 << "3.1.2" << "f";
    QTest::newRow("leading blank stays")
        << LoopbackServer::httpReply(200, soapReply("<GetProductDataResult><ProVersion> 3.1</ProVersion>"
                                                    "</GetProductDataResult>"))
        << 0 << " 3.1" << "";
    QTest::newRow("result without version")
        << LoopbackServer::httpReply(200, soapReply("<GetProductDataResult/>")) << 0 << "" << "";
    QTest::newRow("prefixed elements do not match")
        << LoopbackServer::httpReply(200, soapReply("<GetProductDataResult><x:ProVersion xmlns:x=\"urn:y\">4"
                                                    "</x:ProVersion></GetProductDataResult>"))
        << 0 << "" << "";
    QTest::newRow("no result element")
        << LoopbackServer::httpReply(200, soapReply("<Other><ProVersion>9</ProVersion></Other>")) << 2 << "" << "";
    QTest::newRow("not XML") << LoopbackServer::httpReply(200, "version 9 is out") << 2 << "" << "";
    QTest::newRow("empty body") << LoopbackServer::httpReply(200, QByteArray()) << 2 << "" << "";
    QTest::newRow("SOAP fault with status 500")
        << LoopbackServer::httpReply(500, soapReply("<soap:Fault><faultstring>no</faultstring></soap:Fault>")) << 9
        << "" << "";
    QTest::newRow("not found") << LoopbackServer::httpReply(404, QByteArray("none")) << 9 << "" << "";
    const QByteArray current = soapReply(resultWith("7.5"));
    QTest::newRow("chunked, with extensions and a trailer") << chunked(inChunks(current, 100)) << 0 << "7.5" << "";
    QTest::newRow("chunked, one byte a chunk") << chunked(inChunks(current, 1)) << 0 << "7.5" << "";
    QTest::newRow("chunked, cut off before the last chunk")
        << chunked(inChunks(current, 100).left(150)) << 9 << "" << "";
    QTest::newRow("chunked, a size that is no number") << chunked("zz\r\n" + current) << 9 << "" << "";
    QTest::newRow("chunked, a size beyond any reply")
        << chunked("1000000000000000\r\n" + current) << 9 << "" << "";
    QTest::newRow("chunked over the limit")
        << chunked(inChunks(soapReplyOfSize(QvrSOAPRequest::maxReplyBytes + 1), 4096)) << 2 << "" << "";
    QTest::newRow("a body ended by the connection")
        << "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + current << 0 << "7.5" << "";
    QTest::newRow("a body shorter than its length")
        << "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(current.size() + 10) + "\r\n\r\n" + current
        << 9 << "" << "";
    QTest::newRow("an informational reply first, folded and bare line breaks")
        << "HTTP/1.1 100 Continue\n\nHTTP/1.1 200 OK\nX-Folded: a\n b\nContent-Length: " +
               QByteArray::number(current.size()) + "\n\n" + current
        << 0 << "7.5" << "";
    QTest::newRow("two lengths that differ")
        << "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n" + current << 9 << "" << "";
    QTest::newRow("not an HTTP reply") << "SSH-2.0-OpenSSH\r\n\r\n" + current << 9 << "" << "";

    // Replies no real service sends: each ends in a code within the deadline, without a crash
    // and without holding more than the limit.
    const int limit = QvrSOAPRequest::maxReplyBytes;
    QTest::newRow("reply at the size limit") << LoopbackServer::httpReply(200, soapReplyOfSize(limit)) << 0 << "7.0"
                                             << "";
    QTest::newRow("reply one byte over the limit")
        << LoopbackServer::httpReply(200, soapReplyOfSize(limit + 1)) << 2 << "" << "";
    QTest::newRow("oversized reply") << LoopbackServer::httpReply(200, soapReplyOfSize(8 << 20)) << 2 << "" << "";
    QTest::newRow("compressed reply") << gzipReply(soapReply(resultWith("7.1"))) << 0 << "7.1" << "";
    // 8 MB of markup in a few kilobytes: the limit counts what the network layer inflated.
    QTest::newRow("compressed reply over the limit once inflated")
        << gzipReply(soapReplyOfSize(8 << 20)) << 2 << "" << "";
    const int levels = (limit - soapReply(resultWith("7.2")).size()) / 7;
    QTest::newRow("deeply nested within the limit")
        << LoopbackServer::httpReply(200, soapReply(QByteArray("<a>").repeated(levels) + resultWith("7.2") +
                                                    QByteArray("</a>").repeated(levels)))
        << 0 << "7.2" << "";
    QTest::newRow("deeply nested over the limit")
        << LoopbackServer::httpReply(200, soapReply(resultWith("7.3") + QByteArray("<a>").repeated(50000) +
                                                    QByteArray("</a>").repeated(50000)))
        << 2 << "" << "";
    QTest::newRow("nesting left open")
        << LoopbackServer::httpReply(200, soapReply(resultWith("7.4") + QByteArray("<a>").repeated(20000)).left(limit))
        << 2 << "" << "";
    QByteArray entities = "<!ENTITY e0 \"0123456789\">";
    for (int i = 1; i < 10; ++i)
        entities += "<!ENTITY e" + QByteArray::number(i) + " \"" +
                    QByteArray("&e" + QByteArray::number(i - 1) + ";").repeated(10) + "\">";
    QTest::newRow("entity expansion")
        << LoopbackServer::httpReply(200, "<?xml version=\"1.0\"?><!DOCTYPE r [" + entities + "]><r>" +
                                              resultWith("&e9;") + "</r>")
        << 2 << "" << "";
}

void TestQvrSOAPRequest::replies()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, code);
    QFETCH(QString, version);
    QFETCH(QString, fileName);

    LoopbackServer server;
    QVERIFY(server.isListening());
    server.reply = reply;
    QvrSOAPRequest request;
    QCOMPARE(run(request, QUrl(QStringLiteral("http://127.0.0.1:%1/ProductData.asmx").arg(server.serverPort()))), code);
    QCOMPARE(request.version, version);
    QCOMPARE(request.fileName, fileName);
}

void TestQvrSOAPRequest::requestOnTheWire()
{
    LoopbackServer server;
    server.reply = LoopbackServer::httpReply(200, soapReply("<GetProductDataResult/>"));
    QvrSOAPRequest request;
    QCOMPARE(run(request, QUrl(QStringLiteral("http://127.0.0.1:%1/svc/ProductData.asmx").arg(server.serverPort())),
                 QStringLiteral("a&b<c"), QStringLiteral("id\"1")),
             0);
    QCOMPARE(server.requests.size(), 1);
    const QByteArray wire = server.requests.at(0);
    const int headerEnd = wire.indexOf("\r\n\r\n");
    const QList<QByteArray> head = wire.left(headerEnd).split('\n');
    QCOMPARE(head.at(0).trimmed(), QByteArray("POST /svc/ProductData.asmx HTTP/1.1"));
    QVERIFY(head.contains("Content-Type: text/xml; charset=utf-8\r"));
    QVERIFY(head.contains("SOAPAction: " + QvrSOAPRequest::serviceNamespace().toUtf8() + "/GetProductData\r"));

    const QByteArray body = wire.mid(headerEnd + 4);
    QCOMPARE(body, QvrSOAPRequest::envelope(QStringLiteral("a&b<c"), QStringLiteral("id\"1")));
    const QByteArray expected =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<soap:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">\n"
        "<soap:Body>\n<GetProductData xmlns=\"" + QvrSOAPRequest::serviceNamespace().toUtf8() + "\">\n"
        "<key>a&amp;b&lt;c</key>\n<proId>id&quot;1</proId>\n</GetProductData>\n</soap:Body>\n</soap:Envelope>\n";
    QCOMPARE(body, expected);
    QDomDocument parsed;
    QVERIFY(parsed.setContent(body, true));
    QCOMPARE(parsed.elementsByTagNameNS(QvrSOAPRequest::serviceNamespace(), QStringLiteral("key")).at(0).toElement().text(),
             QStringLiteral("a&b<c"));
}

void TestQvrSOAPRequest::timeOut()
{
    LoopbackServer server; // never answers
    QvrSOAPRequest request;
    // Meant to run out, yet scaled for the build: the request must reach the server before it.
    QvrSOAPRequest::setTimeoutMs(workdeadline::ms(500));
    QCOMPARE(run(request, QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort()))), 8);
    QVERIFY(request.version.isEmpty());
    QCOMPARE(server.requests.size(), 1);
}

void TestQvrSOAPRequest::earlyReplyStopsTheTimer()
{
    LoopbackServer server;
    server.reply = LoopbackServer::httpReply(200, soapReply("<GetProductDataResult><ProVersion>1</ProVersion>"
                                                            "</GetProductDataResult>"));
    QvrSOAPRequest request;
    // Far longer than the reply takes, even on a busy machine: a timer that outlived the reply
    // is then still running when it is looked at.
    QvrSOAPRequest::setTimeoutMs(workdeadline::ms());
    QSignalSpy spy(&request, &QvrSOAPRequest::finishedVersionRequest);
    QvrSOAPRequest::setEndpoint(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort())));
    request.VersionRequest(QStringLiteral("k"), QStringLiteral("p"));
    QVERIFY2(spy.wait(workdeadline::ms()), "the request did not finish");
    // The timer stopped with the report, before its time was up.
    QVERIFY2(!runningTimer(request), "the time-out still runs after the reply");
    TARVIK_TRY_VERIFY(settled(request), "the reply was not released");
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 0);
}

void TestQvrSOAPRequest::refusedConnection()
{
    quint16 port = 0;
    {
        LoopbackServer closed;
        port = closed.serverPort();
    }
    QvrSOAPRequest request;
    QCOMPARE(run(request, QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port))), 9);
}

void TestQvrSOAPRequest::failureReasons_data()
{
    QTest::addColumn<QString>("peer");   // "closed" port, "server" (an HTTP peer), "socks" (a SOCKS 5
                                         // proxy that refuses), "silent" (a peer that never answers)
    QTest::addColumn<QString>("proxy");  // the proxy's type, or empty for none
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("reason"); // %1: the peer's port
    const QString service = QStringLiteral("update.invalid");
    QTest::newRow("connection refused") << "closed" << "" << QByteArray() << 9
                                        << "127.0.0.1:%1 refused the connection";
    QTest::newRow("HTTP proxy refuses") << "closed" << "HTTP" << QByteArray() << 9
                                        << "the proxy 127.0.0.1:%1 refused the connection";
    QTest::newRow("SOCKS proxy refuses") << "closed" << "SOCKS5" << QByteArray() << 9
                                         << "the proxy 127.0.0.1:%1 refused the connection";
    QTest::newRow("proxy that does not answer") << "silent" << "SOCKS5" << QByteArray() << 8
                                                << "the proxy 127.0.0.1:%1 did not answer";
    QTest::newRow("host not found") << "socks" << "SOCKS5" << QByteArray(1, '\x04') << 9
                                    << "the host " + service + " was not found";
    QTest::newRow("no route") << "socks" << "SOCKS5" << QByteArray(1, '\x03') << 9
                              << "the network has no route to " + service;
    QTest::newRow("refused on the way") << "socks" << "SOCKS5" << QByteArray(1, '\x05') << 9
                                        << service + " refused the connection";
    QTest::newRow("HTTP error") << "server" << "" << LoopbackServer::httpReply(404, "none") << 9
                                << "the server answered with HTTP status 404";
    QTest::newRow("not HTTP") << "server" << "" << QByteArray("SSH-2.0-OpenSSH\r\n\r\n") << 9
                              << "the answer is not HTTP";
    QTest::newRow("answer cut short")
        << "server" << "" << LoopbackServer::httpReply(200, "<a>").replace("Length: 3", "Length: 90") << 9
        << "the connection ended before the whole answer";
}

// A request that fails says what the network said, naming the peer it concerns; nothing leaves
// the loopback address (a name is only ever handed to the proxy there).
void TestQvrSOAPRequest::failureReasons()
{
    QFETCH(QString, peer);
    QFETCH(QString, proxy);
    QFETCH(QByteArray, reply);
    QFETCH(int, code);
    QFETCH(QString, reason);

    LoopbackServer server;
    server.reply = reply;
    Socks5Refuser socks(reply.isEmpty() ? '\x05' : reply.at(0));
    quint16 port = peer == QLatin1String("socks") ? socks.serverPort() : server.serverPort();
    if (peer == QLatin1String("closed")) {
        LoopbackServer closed;
        port = closed.serverPort();
    }
    if (!proxy.isEmpty()) {
        shared()->setValue(QStringLiteral("puseproxy"), true);
        shared()->setValue(QStringLiteral("phost"), QStringLiteral("127.0.0.1"));
        shared()->setValue(QStringLiteral("pport"), QString::number(port));
        shared()->setValue(QStringLiteral("ptype"), proxy);
        shared()->sync();
    }
    if (peer == QLatin1String("silent"))
        QvrSOAPRequest::setTimeoutMs(workdeadline::ms(500));
    QvrSOAPRequest request;
    const QString host = proxy.isEmpty() ? QStringLiteral("127.0.0.1:%1").arg(port) : QStringLiteral("update.invalid");
    QCOMPARE(run(request, QUrl(QStringLiteral("http://%1/ProductData.asmx").arg(host))), code);
    QCOMPARE(request.failure(), reason.contains(QLatin1String("%1")) ? reason.arg(port) : reason);
}

void TestQvrSOAPRequest::compressionBombs_data()
{
    QTest::addColumn<QByteArray>("reply");
    // A GiB of zeros in about a MB; the program asks for the body uncompressed, and a peer that
    // compresses it anyway is stopped past the size limit.
    const QByteArray gzipBomb = zeroBomb(1024, true);
    const QByteArray zlibBomb = zeroBomb(1024, false);
    QVERIFY(gzipBomb.size() > 0 && gzipBomb.size() < 2 << 20 && zlibBomb.size() > 0);
    QTest::newRow("gzip bomb") << encodedReply("gzip", gzipBomb);
    QTest::newRow("deflate bomb") << encodedReply("deflate", zlibBomb);
    QTest::newRow("gzip bomb, encoding not declared") << encodedReply(QByteArray(), gzipBomb);
    QTest::newRow("unknown encoding") << encodedReply("br", gzipBomb.left(1000));
    QTest::newRow("damaged gzip") << encodedReply("gzip", gzipBomb.left(10) + QByteArray(100, '\xff'));
    QTest::newRow("gzip cut short") << encodedReply("gzip", gzipped(soapReply(resultWith("7.1"))).left(40));
}

void TestQvrSOAPRequest::compressionBombs()
{
    QFETCH(QByteArray, reply);
    LoopbackServer server;
    server.reply = reply;

    // The peak resident size is reset to the present one where the kernel allows it, so that
    // the growth measured is this request's.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) {
        clear.write("5");
        clear.close();
    }
    const qint64 before = qMax(statusKb("VmRSS"), statusKb("VmHWM"));
    QVERIFY(before > 0);
    QvrSOAPRequest request;
    QCOMPARE(run(request, QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort()))),
             int(QvrSOAPRequest::NoResult));
    const qint64 growthKb = statusKb("VmHWM") - before;
    QVERIFY2(growthKb < 200 * 1024, qPrintable(QStringLiteral("peak memory grew by %1 MB").arg(growthKb / 1024)));
    QVERIFY(request.version.isEmpty());
    QCOMPARE(server.requests.size(), 1);
    QVERIFY(server.requests.at(0).contains("\r\nAccept-Encoding: identity\r\n"));
}

void TestQvrSOAPRequest::endlessHeads_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("filler");
    QTest::addColumn<int>("code");
    const QByteArray ok = "HTTP/1.1 200 OK\r\n";
    QTest::newRow("an endless status line") << QByteArray("HTTP/1.1 200 ") << QByteArray("O") << 2;
    QTest::newRow("an endless header line") << ok + "X-Long: " << QByteArray("a") << 2;
    QTest::newRow("endless header lines") << ok << QByteArray("X-A: b\r\n") << 2;
    QTest::newRow("endless folded lines") << ok + "X-A: b\r\n" << QByteArray(" c\r\n") << 2;
    QTest::newRow("endless informational replies")
        << QByteArray() << QByteArray("HTTP/1.1 100 Continue\r\n\r\n") << 2;
    QTest::newRow("an endless chunk-size line")
        << chunked("1;ext=") << QByteArray("x") << 2;
    QTest::newRow("an endless chunk size of zeros") << chunked(QByteArray()) << QByteArray("0") << 2;
    QTest::newRow("an endless trailer") << chunked("0\r\n") << QByteArray("X-T: t\r\n") << 2;
    // The body's own cap, as before.
    QTest::newRow("an endless body") << ok + "\r\n" << QByteArray("<a>") << 2;
}

// A peer that never ends a reply's head (or a chunked body's framing) is cut off at the bound,
// at once: the report comes long before the time-out, and memory stays flat.
void TestQvrSOAPRequest::endlessHeads()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, filler);
    QFETCH(int, code);
    EndlessServer server(head, filler, qint64(1) << 30);
    QVERIFY(server.isListening());
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) {
        clear.write("5");
        clear.close();
    }
    const qint64 before = qMax(statusKb("VmRSS"), statusKb("VmHWM"));
    QVERIFY(before > 0);
    // Long enough to tell a report at the bound from one at the time-out; both scaled for the build.
    QvrSOAPRequest::setTimeoutMs(workdeadline::ms(8000));
    QvrSOAPRequest request;
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(run(request, QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort()))), code);
    const qint64 took = clock.elapsed();
    QVERIFY2(took < workdeadline::ms(3000), qPrintable(QStringLiteral("the report came after %1 ms").arg(took)));
    const qint64 growthKb = statusKb("VmHWM") - before;
    QVERIFY2(growthKb < 32 * 1024, qPrintable(QStringLiteral("peak memory grew by %1 MB").arg(growthKb / 1024)));
    // The connection was closed by the program, not by the peer running out of bytes.
    TARVIK_TRY_VERIFY(server.closedByPeer, "the connection stays open");
    QVERIFY2(server.sent < (qint64(64) << 20), qPrintable(QStringLiteral("%1 bytes were sent").arg(server.sent)));
    QVERIFY(request.version.isEmpty());
}

void TestQvrSOAPRequest::proxyPreparation_data()
{
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<bool>("useProxy");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");

    const QVariantMap full{{"puseproxy", true},     {"phost", "proxy.lan"}, {"pport", "40000"},
                           {"ptype", "SOCKS5"},     {"plogin", true},       {"puser", "ann"},
                           {"ppassword", scrambled("s\xc3\xa9same")}};
    const int http = QNetworkProxy::HttpProxy;
    QTest::newRow("SOCKS 5 with login") << full << true << int(QNetworkProxy::Socks5Proxy) << "proxy.lan" << 40000
                                        << "ann" << QString::fromUtf8("s\xc3\xa9same");
    QVariantMap lower = full;
    lower["ptype"] = "socks5";
    QTest::newRow("lower-case type is HTTP") << lower << true << http << "proxy.lan" << 40000 << "ann"
                                             << QString::fromUtf8("s\xc3\xa9same");
    QVariantMap letters = full;
    letters["pport"] = "eighty";
    letters.remove("ptype");
    QTest::newRow("port of letters") << letters << true << http << "proxy.lan" << 0 << "ann"
                                     << QString::fromUtf8("s\xc3\xa9same");
    QVariantMap noLogin = full;
    noLogin["plogin"] = false;
    QTest::newRow("no login, no credentials") << noLogin << true << int(QNetworkProxy::Socks5Proxy) << "proxy.lan"
                                              << 40000 << "" << "";
    QVariantMap off = full;
    off["puseproxy"] = false;
    QTest::newRow("proxy off") << off << false << int(QNetworkProxy::DefaultProxy) << "" << 0 << "" << "";
    QTest::newRow("nothing stored") << QVariantMap() << false << int(QNetworkProxy::DefaultProxy) << "" << 0 << ""
                                    << "";
}

void TestQvrSOAPRequest::proxyPreparation()
{
    QFETCH(QVariantMap, stored);
    QFETCH(bool, useProxy);
    QFETCH(int, type);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, user);
    QFETCH(QString, password);

    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        shared()->setValue(it.key(), it.value());
    shared()->sync();

    QvrSOAPRequest request;
    QCOMPARE(request.usesProxy(), useProxy);
    QCOMPARE(int(request.preparedProxy().type()), type);
    QCOMPARE(request.preparedProxy().hostName(), host);
    QCOMPARE(int(request.preparedProxy().port()), port);
    QCOMPARE(request.preparedProxy().user(), user);
    QCOMPARE(request.preparedProxy().password(), password);
}

void TestQvrSOAPRequest::throughTheProxy()
{
    LoopbackServer proxy;
    proxy.reply = LoopbackServer::httpReply(200, soapReply("<GetProductDataResult><ProVersion>5.0</ProVersion>"
                                                           "</GetProductDataResult>"));
    shared()->setValue(QStringLiteral("puseproxy"), true);
    shared()->setValue(QStringLiteral("phost"), QStringLiteral("127.0.0.1"));
    shared()->setValue(QStringLiteral("pport"), QString::number(proxy.serverPort()));
    shared()->setValue(QStringLiteral("ptype"), QStringLiteral("HTTP"));
    shared()->sync();

    QvrSOAPRequest request;
    // The service's host is never resolved: only the proxy on the loopback address is reached.
    QCOMPARE(run(request, QUrl(QStringLiteral("http://productdata.invalid/ProductData.asmx"))), 0);
    QCOMPARE(request.version, QStringLiteral("5.0"));
    QCOMPARE(proxy.requests.size(), 1);
    QVERIFY(proxy.requests.at(0).startsWith("POST http://productdata.invalid/ProductData.asmx HTTP/1.1\r\n"));
}

// A login stored for an HTTP proxy goes with the request, in the Basic scheme.
void TestQvrSOAPRequest::throughTheProxyWithLogin()
{
    LoopbackServer proxy;
    proxy.reply = LoopbackServer::httpReply(200, soapReply(resultWith("5.1")));
    shared()->setValue(QStringLiteral("puseproxy"), true);
    shared()->setValue(QStringLiteral("phost"), QStringLiteral("127.0.0.1"));
    shared()->setValue(QStringLiteral("pport"), QString::number(proxy.serverPort()));
    shared()->setValue(QStringLiteral("ptype"), QStringLiteral("HTTP"));
    shared()->setValue(QStringLiteral("plogin"), true);
    shared()->setValue(QStringLiteral("puser"), QStringLiteral("ann"));
    shared()->sync();
    QvProxyPassword::keep(*shared(), QStringLiteral("s\u00e9cret"));

    QvrSOAPRequest request;
    QCOMPARE(run(request, QUrl(QStringLiteral("http://productdata.invalid:8080/ProductData.asmx?x=1"))), 0);
    QCOMPARE(request.version, QStringLiteral("5.1"));
    QCOMPARE(proxy.requests.size(), 1);
    const QByteArray wire = proxy.requests.at(0);
    QVERIFY(wire.startsWith("POST http://productdata.invalid:8080/ProductData.asmx?x=1 HTTP/1.1\r\n"));
    QVERIFY(wire.contains("\r\nHost: productdata.invalid:8080\r\n"));
    QVERIFY(wire.contains("\r\nProxy-Authorization: Basic " + QByteArray("ann:s\xc3\xa9" "cret").toBase64() + "\r\n"));
}

void TestQvrSOAPRequest::storedPassword()
{
    shared()->setValue(QStringLiteral("puseproxy"), true);
    shared()->setValue(QStringLiteral("plogin"), true);
    shared()->setValue(QStringLiteral("ppassword"), scrambled(QByteArray("pw\0ignored", 10)));
    shared()->sync();
    QCOMPARE(QvrSOAPRequest().preparedProxy().password(), QStringLiteral("pw"));
    // The first read took the stored copy into the session and removed it from the store, on
    // disk too; the session still has it.
    QVERIFY(!shared()->contains(QStringLiteral("ppassword")));
    QVERIFY(!QSettings(shared()->fileName(), QSettings::NativeFormat).contains(QStringLiteral("ppassword")));
    QCOMPARE(QvrSOAPRequest().preparedProxy().password(), QStringLiteral("pw"));

    // A password entered in this session wins.
    QvProxyPassword::keep(*shared(), QStringLiteral("fresh"));
    QVERIFY(!shared()->contains(QStringLiteral("ppassword")));
    QCOMPARE(QvrSOAPRequest().preparedProxy().password(), QStringLiteral("fresh"));
}

QTEST_GUILESS_MAIN(TestQvrSOAPRequest)
#include "tst_qvframework_request.moc"
