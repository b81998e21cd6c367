#include "QvFramework/libQvFramework/QvrSOAPRequest.h"

#include "QvFramework/libQvFramework/QvProxyPassword.h"
#include "QvFramework/libQvFramework/QvReplyBody.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QTimer>
#include <QXmlStreamReader>

namespace {

QUrl& currentEndpoint()
{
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

    void start(const QStringRef& name)
    {
        if (inside)
            ++depth;
        else if (!found && name == tag)
            found = inside = true;
    }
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
            if (xml.isWhitespace() && !xml.isCDATA())
                break;
            for (FirstText* field : {&fields.fileName, &fields.version}) {
                if (field->inside)
                    field->text += xml.text();
            }
            break;
        default:
            break;
        }
    }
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

QvrSOAPRequest::~QvrSOAPRequest() = default;

QvrSOAPRequest::QvrSOAPRequest()
    : QObject(nullptr)
{
    QSettings shared(QSettings::UserScope,
                     styleReader.findStyleElement(QStringLiteral("vendor")) + QLatin1Char('.') +
                         styleReader.findStyleElement(QStringLiteral("prefdomain")),
                     QStringLiteral("QvFramework"));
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
        const QString password = QvProxyPassword::read(shared);
        if (!password.isEmpty())
            proxy.setPassword(password);
    }
    proxy.setType(shared.value(QStringLiteral("ptype")).toString() == QLatin1String("SOCKS5")
                      ? QNetworkProxy::Socks5Proxy
                      : QNetworkProxy::HttpProxy);
}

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
    manager = new QNetworkAccessManager(this);
    connect(manager, &QNetworkAccessManager::finished, this, &QvrSOAPRequest::versionRequestFinished);
    if (useProxy)
        manager->setProxy(proxy);

    QNetworkRequest request(endpoint());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/xml; charset=utf-8"));
    request.setRawHeader("SOAPAction", (serviceNamespace() + QStringLiteral("/GetProductData")).toUtf8());
    // Left to itself the network layer asks for a compressed body and inflates all of it in its
    // own thread before a byte is counted here: a few megabytes from anyone on the path could
    // unpack to gigabytes. Asked for as it is, the body reaches the count as it arrives, and the
    // layer holds no more of it than its read buffer.
    request.setRawHeader("Accept-Encoding", "identity");
    body.reset(new QvReplyBody(maxReplyBytes));
    startedBody = false;
    reply = manager->post(request, envelope(key, proId));
    reply->setReadBufferSize(readBufferBytes);
    connect(reply, &QNetworkReply::readyRead, this, &QvrSOAPRequest::readArrived);

    timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, &QvrSOAPRequest::requestTimedOut);
    timer->start(timeoutMs());
}

bool QvrSOAPRequest::takeArrived(QNetworkReply* from)
{
    // Counted as it arrives, and inflated here when the peer compressed it anyway: a real reply
    // is a few hundred bytes.
    if (!body)
        return false;
    if (!startedBody) {
        startedBody = true;
        if (!body->start(from->rawHeader("Content-Encoding")))
            return false;
    }
    while (from->bytesAvailable() > 0) {
        const QByteArray piece = from->read(body->room());
        if (piece.isEmpty())
            break;
        if (!body->add(piece))
            return false;
    }
    return true;
}

void QvrSOAPRequest::readArrived()
{
    if (reply && !takeArrived(reply))
        reply->abort(); // finishes the reply, which reports it as too large or unreadable
}

void QvrSOAPRequest::requestTimedOut()
{
    if (reply)
        reply->abort();
}

void QvrSOAPRequest::versionRequestFinished(QNetworkReply* finished)
{
    if (!finished || finished != reply)
        return;
    reply = nullptr;
    finished->deleteLater();
    if (timer) {
        timer->stop();
        timer->deleteLater();
        timer = nullptr;
    }

    if (body && body->refused()) {
        emit finishedVersionRequest(NoResult);
        return;
    }
    if (finished->error() != QNetworkReply::NoError) {
        emit finishedVersionRequest(finished->error() == QNetworkReply::OperationCanceledError ? TimedOut
                                                                                                : NetworkError);
        return;
    }

    QByteArray whole;
    if (!takeArrived(finished) || !body->finish(&whole)) { // what is left after the last readyRead
        emit finishedVersionRequest(NoResult);
        return;
    }
    const ReplyFields fields = readFields(whole);
    if (!fields.result) {
        emit finishedVersionRequest(NoResult);
        return;
    }
    if (fields.fileName.found)
        fileName = fields.fileName.text;
    if (fields.version.found) {
        QString latest = fields.version.text;
        const int blank = latest.indexOf(QLatin1Char(' '));
        if (blank > 0)
            latest.truncate(blank);
        version = latest;
    }
    emit finishedVersionRequest(ResultAvailable);
}
