#include "QvFramework/libQvFramework/QvrSOAPRequest.h"

#include "QvFramework/libQvFramework/QvProxyPassword.h"

#include <QDomDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QTimer>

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

QString firstText(const QDomDocument& document, const QString& tag, bool* found)
{
    const QDomNodeList nodes = document.elementsByTagName(tag);
    *found = !nodes.isEmpty();
    return *found ? nodes.at(0).toElement().text() : QString();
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
    reply = manager->post(request, envelope(key, proId));

    timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, &QvrSOAPRequest::requestTimedOut);
    timer->start(timeoutMs());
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

    if (finished->error() != QNetworkReply::NoError) {
        emit finishedVersionRequest(finished->error() == QNetworkReply::OperationCanceledError ? TimedOut
                                                                                                : NetworkError);
        return;
    }

    QDomDocument document;
    document.setContent(finished->readAll(), false); // a body that is no XML finds nothing below
    bool found = false;
    firstText(document, QStringLiteral("GetProductDataResult"), &found);
    if (!found) {
        emit finishedVersionRequest(NoResult);
        return;
    }
    const QString name = firstText(document, QStringLiteral("ProFilename"), &found);
    if (found)
        fileName = name;
    QString latest = firstText(document, QStringLiteral("ProVersion"), &found);
    if (found) {
        const int blank = latest.indexOf(QLatin1Char(' '));
        if (blank > 0)
            latest.truncate(blank);
        version = latest;
    }
    emit finishedVersionRequest(ResultAvailable);
}
