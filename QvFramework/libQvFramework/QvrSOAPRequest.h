#pragma once

#include "QvFramework/libQvFramework/XMLController.h"

#include <QAbstractSocket>
#include <QNetworkProxy>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class QTcpSocket;
class QTimer;
class QvHttpReplyReader;
class QvReplyBody;

// One GetProductData call to the product-data web service (SOAP 1.1 over HTTP/1.1 on a
// connection of its own), through the proxy of the shared store when one is set: a SOCKS 5
// proxy carries the connection, an HTTP proxy is handed the request with the service's whole
// address (with its login, where one is stored, in the Basic scheme). The reply is read as it
// arrives and held to bounds throughout: its head and each line of a chunked body's framing
// (QvHttpReplyReader::maxHeadBytes) and its body (maxReplyBytes); a reply that passes one is
// cut off there. The outcome comes once, by finishedVersionRequest: 0 result available (read
// version and fileName), 2 no result in the reply (also a reply past a bound, and one
// compressed in a way that cannot be read), 8 time-out, 9 any other network or HTTP error (a
// reply that is not HTTP, or ends early, among them).
class QvrSOAPRequest : public QObject
{
    Q_OBJECT

public:
    enum Code { ResultAvailable = 0, NoResult = 2, TimedOut = 8, NetworkError = 9 };

    // Reads the proxy preferences of the shared store; later changes do not reach this object.
    QvrSOAPRequest();
    ~QvrSOAPRequest() override;

    void VersionRequest(const QString& key, const QString& proId);

    // The service's address and namespace, and the time allowed for its answer. Address and
    // time can be changed for the whole process (a test points them at a local peer); a request
    // takes them when it is sent.
    static QUrl defaultEndpoint();
    static QString serviceNamespace();
    static constexpr int defaultTimeoutMs = 15000;
    // The most a reply may hold once inflated; a real one holds a few hundred bytes.
    static constexpr int maxReplyBytes = 64 * 1024;
    // The most of a reply the connection holds before it is read here.
    static constexpr int readBufferBytes = 16 * 1024;
    static QUrl endpoint();
    static void setEndpoint(const QUrl& url);
    static int timeoutMs();
    static void setTimeoutMs(int milliseconds);

    // The SOAP envelope sent for a key and a product id.
    static QByteArray envelope(const QString& key, const QString& proId);

    bool usesProxy() const { return useProxy; }
    // Why the request failed, in the user's language, once it has reported NetworkError or
    // TimedOut: what the network said (a host not found, no route, a refused connection, a
    // proxy that does not answer) or what the service answered. Empty when nothing more is
    // known than the code.
    QString failure() const { return failureReason; }
    const QNetworkProxy& preparedProxy() const { return proxy; }

    QString version;
    QString fileName;

signals:
    void finishedVersionRequest(int code);

public slots:
    void requestTimedOut();

private:
    void readArrived();
    void connectionEnded();
    // Ends the request with `code` (for a result, read from the body), once.
    void finish(int code);
    // Ends it with NetworkError and the reason.
    void fail(const QString& reason);
    // The reason a connection error gives, naming the peer it concerns.
    QString socketFailure(QAbstractSocket::SocketError error) const;
    // The service's and the proxy's address as the user reads them.
    QString serviceName() const;
    QString proxyName() const;

    QTcpSocket* socket = nullptr;
    bool useProxy = false;
    QNetworkProxy proxy;
    XMLController styleReader;
    QTimer* timer = nullptr;
    std::unique_ptr<QvHttpReplyReader> replyReader;
    std::unique_ptr<QvReplyBody> body;
    QByteArray outgoing;
    bool startedBody = false;
    QString failureReason;
};
