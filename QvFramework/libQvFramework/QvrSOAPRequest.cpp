/*
 * Sends one GetProductData SOAP call over a plain TCP socket and reads the HTTP reply by hand
 * under size bounds. VersionRequest() builds the request text, opens the socket (directly, through
 * SOCKS, or to an HTTP proxy) and starts a single-shot timer. readArrived() feeds the socket's
 * bytes to QvHttpReplyReader, which passes body bytes to QvReplyBody. Every outcome goes through
 * finish(), which nulls the socket so that exactly one signal is emitted, then reads the version
 * and file name from the XML with readFields(). The endpoint and the time-out are process-wide
 * statics, read when a request is sent.
 */
#include "QvFramework/libQvFramework/QvrSOAPRequest.h"

#include "QvFramework/libQvFramework/QvHttpReplyReader.h"
#include "QvFramework/libQvFramework/QvProxyPassword.h"
#include "QvFramework/libQvFramework/QvReplyBody.h"

#include <QSettings>
#include <QTcpSocket>
#include <QTimer>
#include <QXmlStreamReader>

namespace {

QUrl& currentEndpoint()
{
    // Starts as the default on first use. setEndpoint() replaces it for every later request in the
    // process.
    static QUrl url = QvrSOAPRequest::defaultEndpoint();
    return url;
}

int& currentTimeoutMs()
{
    static int milliseconds = QvrSOAPRequest::defaultTimeoutMs;
    return milliseconds;
}

// The text of the first element of one literal tag name, as a document tree would give it:
// all text below the element, whitespace-only text left out.
struct FirstText
{
    explicit FirstText(QLatin1String tagName) : tag(tagName) {}

    // depth counts the elements opened inside the matched one, so that end() closes the match only
    // at the match's own end tag. Once found is set, no later element of the same name is matched.
    void start(const QStringRef& name)
    {
        if (inside)
            ++depth;
        else if (!found && name == tag)
            found = inside = true;
    }
    // For example, <ProVersion><b>1</b></ProVersion>: the start tag of ProVersion sets inside with
    // depth 0, b raises depth to 1, the end tag of b lowers it to 0, and the end tag of ProVersion
    // clears inside, leaving text "1".
    void end()
    {
        if (!inside)
            return;
        if (depth == 0)
            inside = false;
        else
            --depth;
    }

    QLatin1String tag;
    QString text;
    bool found = false;
    bool inside = false;
    int depth = 0;
};

struct ReplyFields
{
    // Set when a GetProductDataResult element appears at any depth. Without it, finish() reports
    // NoResult even if the other two fields were found.
    bool result = false;
    FirstText fileName{QLatin1String("ProFilename")};
    FirstText version{QLatin1String("ProVersion")};
};

// Reads the reply as a stream, without namespace processing, so that prefixed names do not
// match. The reader keeps no call per level: no nesting can exhaust the stack. A reply that is
// not well-formed gives nothing, since a field cut by the error could be taken for a whole one.
ReplyFields readFields(const QByteArray& body)
{
    ReplyFields fields;
    QXmlStreamReader xml(body);
    xml.setNamespaceProcessing(false);
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            // qualifiedName keeps any prefix, so "ns:GetProductDataResult" does not match.
            if (xml.qualifiedName() == QLatin1String("GetProductDataResult"))
                fields.result = true;
            fields.fileName.start(xml.qualifiedName());
            fields.version.start(xml.qualifiedName());
            break;
        case QXmlStreamReader::EndElement:
            fields.fileName.end();
            fields.version.end();
            break;
        case QXmlStreamReader::Characters:
            // Whitespace-only text is skipped, but CDATA is kept even when blank. For example,
            // "<ProVersion> 1.2 </ProVersion>" keeps " 1.2 " because that text is not
            // whitespace-only.
            if (xml.isWhitespace() && !xml.isCDATA())
                break;
            // The text goes to every field that is currently inside a match, so nested fields can
            // both collect it.
            for (FirstText* field : {&fields.fileName, &fields.version}) {
                if (field->inside)
                    field->text += xml.text();
            }
            break;
        default:
            break;
        }
    }
    // On a parse error everything is discarded, including result, so finish() reports NoResult.
    return xml.hasError() ? ReplyFields() : fields;
}

} // namespace

QUrl QvrSOAPRequest::defaultEndpoint()
{
    return QUrl(QStringLiteral("http://productdata.quorvel.com:80/ProductData.asmx"));
}

QString QvrSOAPRequest::serviceNamespace()
{
    return QStringLiteral("http://quorvel.com/productdata");
}

QUrl QvrSOAPRequest::endpoint()
{
    return currentEndpoint();
}

void QvrSOAPRequest::setEndpoint(const QUrl& url)
{
    currentEndpoint() = url;
}

int QvrSOAPRequest::timeoutMs()
{
    return currentTimeoutMs();
}

void QvrSOAPRequest::setTimeoutMs(int milliseconds)
{
    currentTimeoutMs() = milliseconds;
}

QvrSOAPRequest::~QvrSOAPRequest()
{
    // The connection goes with this object, and reports nothing to it on the way.
    if (socket)
        socket->disconnect(this);
}

QvrSOAPRequest::QvrSOAPRequest()
    : QObject(nullptr)
{
    // The store's organization name joins two style entries with a dot: entries "a" and "b" give
    // "a.b".
    QSettings shared(QSettings::UserScope,
                     styleReader.findStyleElement(QStringLiteral("vendor")) + QLatin1Char('.') +
                         styleReader.findStyleElement(QStringLiteral("prefdomain")),
                     QStringLiteral("QvFramework"));
    // Without puseproxy nothing more is read, so useProxy stays false and the proxy keeps its
    // default values.
    useProxy = shared.value(QStringLiteral("puseproxy")).toBool();
    if (!useProxy)
        return;

    const QString host = shared.value(QStringLiteral("phost")).toString();
    if (!host.isEmpty())
        proxy.setHostName(host);
    const QString portText = shared.value(QStringLiteral("pport")).toString();
    if (!portText.isEmpty())
        proxy.setPort(portText.toUShort()); // a text that is no port gives 0
    if (shared.value(QStringLiteral("plogin")).toBool()) {
        const QString user = shared.value(QStringLiteral("puser")).toString();
        if (!user.isEmpty())
            proxy.setUser(user);
        // This read may also remove a scrambled password from this store and sync it.
        const QString password = QvProxyPassword::read(shared);
        if (!password.isEmpty())
            proxy.setPassword(password);
    }
    // Any ptype other than exactly "SOCKS5" gives an HTTP proxy, including an empty one.
    proxy.setType(shared.value(QStringLiteral("ptype")).toString() == QLatin1String("SOCKS5")
                      ? QNetworkProxy::Socks5Proxy
                      : QNetworkProxy::HttpProxy);
}

// All three values are filled in by one arg() call, so a "%2" inside the key is not substituted
// again. Escaping turns "a<b" into "a&lt;b".
QByteArray QvrSOAPRequest::envelope(const QString& key, const QString& proId)
{
    // Key and product id are text content: escaped, so that no value can break the envelope.
    const QString text =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                       "<soap:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                       "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                       "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">\n"
                       "<soap:Body>\n"
                       "<GetProductData xmlns=\"%1\">\n"
                       "<key>%2</key>\n"
                       "<proId>%3</proId>\n"
                       "</GetProductData>\n"
                       "</soap:Body>\n"
                       "</soap:Envelope>\n")
            .arg(serviceNamespace(), key.toHtmlEscaped(), proId.toHtmlEscaped());
    return text.toUtf8();
}

void QvrSOAPRequest::VersionRequest(const QString& key, const QString& proId)
{
    const QUrl url = endpoint();
    // Only an HTTP proxy changes the request text. A SOCKS proxy is set on the socket, and the
    // request then reads as a direct one.
    const bool throughHttpProxy = useProxy && proxy.type() == QNetworkProxy::HttpProxy;
    const QByteArray content = envelope(key, proId);
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    // An IPv6 literal gets brackets and a port other than 80 is appended: host "::1" on port 8080
    // gives "[::1]:8080".
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url.port() != -1 && url.port() != 80)
        host += ':' + QByteArray::number(url.port());
    QByteArray target = throughHttpProxy ? url.toEncoded(QUrl::RemoveUserInfo | QUrl::RemoveFragment)
                                         : url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority |
                                                         QUrl::RemoveFragment);
    if (target.isEmpty())
        target = "/";
    // "Connection: close" lets the reply end with the connection, so a body of unstated length can
    // be read to that end.
    outgoing = "POST " + target + " HTTP/1.1\r\nHost: " + host +
               "\r\nContent-Type: text/xml; charset=utf-8\r\nSOAPAction: " +
               (serviceNamespace() + QStringLiteral("/GetProductData")).toUtf8() +
               // Asked for as it is, the body arrives as it is counted; a peer that compresses it
               // anyway is inflated piece by piece under the same cap.
               "\r\nAccept-Encoding: identity\r\nContent-Length: " + QByteArray::number(content.size()) +
               "\r\nConnection: close\r\n";
    // Sent only when a user name is stored; the password may be empty. User "u" with password "p"
    // sends the base64 of "u:p".
    if (throughHttpProxy && !proxy.user().isEmpty())
        outgoing += "Proxy-Authorization: Basic " +
                    (proxy.user() + QLatin1Char(':') + proxy.password()).toUtf8().toBase64() + "\r\n";
    outgoing += "\r\n" + content;

    // Each call starts with a new reader and a new body, and no body has been started yet.
    replyReader.reset(new QvHttpReplyReader);
    body.reset(new QvReplyBody(maxReplyBytes));
    startedBody = false;
    // The socket is a child of this object. Its read buffer is bounded, so the connection holds at
    // most readBufferBytes that have not been read here.
    socket = new QTcpSocket(this);
    socket->setReadBufferSize(readBufferBytes);
    // The request is written once the connection is made; outgoing keeps the text until then.
    connect(socket, &QTcpSocket::connected, this, [this] { socket->write(outgoing); });
    connect(socket, &QTcpSocket::readyRead, this, &QvrSOAPRequest::readArrived);
    connect(socket, &QTcpSocket::disconnected, this, &QvrSOAPRequest::connectionEnded);
    // A remote close is the normal end of a "Connection: close" reply. It goes to
    // connectionEnded(), which decides whether the reply was whole.
    connect(socket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::RemoteHostClosedError)
            connectionEnded();
        else
            fail(socketFailure(error));
    });

    // One budget covers connecting, sending and reading alike.
    timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, &QvrSOAPRequest::requestTimedOut);
    timer->start(timeoutMs());

    failureReason.clear();
    // This check runs after the socket and the timer exist, because fail() and finish() do nothing
    // while socket is null.
    if (url.scheme() != QLatin1String("http") || url.host().isEmpty()) {
        // Reported as any outcome is, once the caller is back in its event loop.
        QMetaObject::invokeMethod(
            this, [this] { fail(tr("the address %1 is not an HTTP address").arg(endpoint().toDisplayString())); },
            Qt::QueuedConnection);
        return;
    }
    if (throughHttpProxy) {
        // NoProxy keeps the application's proxy setting from being applied, so the socket goes
        // straight to the proxy host named here.
        socket->setProxy(QNetworkProxy::NoProxy);
        socket->connectToHost(proxy.hostName(), proxy.port());
    } else {
        if (useProxy)
            socket->setProxy(proxy);
        // port(80) gives 80 when the address states no port.
        socket->connectToHost(url.host(), quint16(url.port(80)));
    }
}

void QvrSOAPRequest::readArrived()
{
    // The body is started on its first bytes, when the head, and so Content-Encoding, is known. An
    // encoding that cannot be read returns false, which stops the reader.
    const auto toBody = [this](const char* data, qint64 size) {
        if (!startedBody) {
            startedBody = true;
            if (!body->start(replyReader->field("Content-Encoding")))
                return false;
        }
        return body->add(QByteArray(data, int(size)));
    };
    char piece[4096];
    // socket is checked on every pass because finish() nulls it. Bytes are read 4 KiB at a time.
    while (socket && socket->bytesAvailable() > 0) {
        const qint64 n = socket->read(piece, sizeof piece);
        if (n <= 0)
            break;
        const bool goesOn = replyReader->add(piece, n, toBody);
        // An HTTP error says all there is to say: its body is not waited for.
        if (replyReader->headComplete() && replyReader->status() >= 400) {
            fail(tr("the server answered with HTTP status %1").arg(replyReader->status()));
            return;
        }
        if (!goesOn) {
            switch (replyReader->failure()) {
            // None with false means the body sink refused: the body passed its cap or its encoding
            // cannot be read. Like a head past its bound, that reply counts as NoResult.
            case QvHttpReplyReader::Failure::None:         // the body refused more
            case QvHttpReplyReader::Failure::HeadTooLarge: // cut off at the bound
                finish(NoResult);
                break;
            case QvHttpReplyReader::Failure::EndedEarly:
                fail(tr("the connection ended before the whole answer"));
                break;
            case QvHttpReplyReader::Failure::Malformed:
                fail(tr("the answer is not HTTP"));
                break;
            }
            return;
        }
        // A reply of stated length finishes here, without waiting for the connection to close.
        if (replyReader->complete()) {
            finish(ResultAvailable);
            return;
        }
    }
}

void QvrSOAPRequest::connectionEnded()
{
    // This may itself finish the request; socket is then null and nothing more is done.
    readArrived(); // what arrived before the end
    if (!socket)
        return;
    // end() also accepts a body without a stated length that ended with the connection.
    if (replyReader->end())
        finish(ResultAvailable);
    else if (replyReader->failure() == QvHttpReplyReader::Failure::Malformed)
        fail(tr("the answer is not HTTP"));
    else
        fail(tr("the connection ended before the whole answer"));
}

void QvrSOAPRequest::requestTimedOut()
{
    // A connection that was never made did not fail for the service's slowness: the peer
    // connected to (the proxy, where one is set) did not answer.
    if (socket && socket->state() != QAbstractSocket::ConnectedState)
        failureReason = useProxy ? tr("the proxy %1 did not answer").arg(proxyName())
                                 : tr("%1 did not answer").arg(serviceName());
    finish(TimedOut);
}

void QvrSOAPRequest::fail(const QString& reason)
{
    // After finish() later failures are ignored, so the first reason stands.
    if (!socket)
        return;
    failureReason = reason;
    finish(NetworkError);
}

QString QvrSOAPRequest::serviceName() const
{
    const QUrl url = endpoint();
    // A port of -1 means none was stated. For example, this gives "host" alone, or "host:8080".
    return url.port() == -1 ? url.host() : url.host() + QLatin1Char(':') + QString::number(url.port());
}

QString QvrSOAPRequest::proxyName() const
{
    // The proxy's port is always shown, e.g. "proxy:3128".
    return proxy.hostName() + QLatin1Char(':') + QString::number(proxy.port());
}

QString QvrSOAPRequest::socketFailure(QAbstractSocket::SocketError error) const
{
    // Through an HTTP proxy the connection is the proxy's: what it meets is the proxy's. A SOCKS
    // proxy reports what it met on the way to the service as the service's.
    const bool toProxy = useProxy && proxy.type() == QNetworkProxy::HttpProxy;
    switch (error) {
    case QAbstractSocket::HostNotFoundError:
        return toProxy ? tr("the proxy %1 was not found").arg(proxy.hostName())
                       : tr("the host %1 was not found").arg(endpoint().host());
    case QAbstractSocket::ConnectionRefusedError:
        return toProxy ? tr("the proxy %1 refused the connection").arg(proxyName())
                       : tr("%1 refused the connection").arg(serviceName());
    case QAbstractSocket::NetworkError:
        return toProxy ? tr("the network has no route to the proxy %1").arg(proxyName())
                       : tr("the network has no route to %1").arg(serviceName());
    case QAbstractSocket::SocketTimeoutError:
        return toProxy ? tr("the proxy %1 did not answer").arg(proxyName())
                       : tr("%1 did not answer").arg(serviceName());
    case QAbstractSocket::ProxyNotFoundError:
        return tr("the proxy %1 was not found").arg(proxy.hostName());
    case QAbstractSocket::ProxyConnectionRefusedError:
        return tr("the proxy %1 refused the connection").arg(proxyName());
    case QAbstractSocket::ProxyConnectionTimeoutError:
        return tr("the proxy %1 did not answer").arg(proxyName());
    case QAbstractSocket::ProxyConnectionClosedError:
        return tr("the proxy %1 closed the connection").arg(proxyName());
    case QAbstractSocket::ProxyAuthenticationRequiredError:
        return tr("the proxy %1 asks for a login").arg(proxyName());
    case QAbstractSocket::ProxyProtocolError:
        return tr("the proxy %1 answered in a way that could not be read").arg(proxyName());
    default:
        break;
    }
    // Any other failure in the words of the network layer.
    return socket ? socket->errorString() : QString();
}

void QvrSOAPRequest::finish(int code)
{
    if (!socket)
        return;
    // The socket is detached and nulled first, so any signal or call that comes while ending
    // returns at the guards. abort() drops the connection at once, and deleteLater() is used
    // because this may run inside one of the socket's own signals.
    QTcpSocket* ended = socket;
    socket = nullptr;
    ended->disconnect(this);
    ended->abort();
    ended->deleteLater();
    if (timer) {
        timer->stop();
        timer->deleteLater();
        timer = nullptr;
    }
    // Every other code is emitted at once; the body is not looked at.
    if (code != ResultAvailable) {
        emit finishedVersionRequest(code);
        return;
    }

    QByteArray whole;
    // A reply whose body never arrived (Content-Length 0, say) is started here so its encoding is
    // still checked. A gzip body with no bytes never reaches its stream's end and gives NoResult.
    if (!startedBody && !body->start(replyReader->field("Content-Encoding"))) {
        emit finishedVersionRequest(NoResult);
        return;
    }
    if (!body->finish(&whole)) {
        emit finishedVersionRequest(NoResult);
        return;
    }
    const ReplyFields fields = readFields(whole);
    if (!fields.result) {
        emit finishedVersionRequest(NoResult);
        return;
    }
    // A field that is missing from the reply leaves the earlier value of that member as it was.
    if (fields.fileName.found)
        fileName = fields.fileName.text;
    if (fields.version.found) {
        QString latest = fields.version.text;
        // The version is cut at its first blank, so "2.4.1 build 7" gives "2.4.1". A blank at
        // index 0 leaves the text whole.
        const int blank = latest.indexOf(QLatin1Char(' '));
        if (blank > 0)
            latest.truncate(blank);
        version = latest;
    }
    emit finishedVersionRequest(ResultAvailable);
}
