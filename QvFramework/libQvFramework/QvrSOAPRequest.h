#pragma once

#include "QvFramework/libQvFramework/XMLController.h"

#include <QNetworkProxy>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;
class QvReplyBody;

// One GetProductData call to the product-data web service (SOAP 1.1 over HTTP), through the
// proxy of the shared store when one is set. The outcome comes once, by finishedVersionRequest:
// 0 result available (read version and fileName), 2 no result in the reply (also a reply larger
// than maxReplyBytes, which is cut off as it arrives, and one compressed in a way that cannot be
// read), 8 time-out, 9 any other network or HTTP error.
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
    // The most of a reply the network layer holds before it is read here.
    static constexpr int readBufferBytes = 16 * 1024;
    static QUrl endpoint();
    static void setEndpoint(const QUrl& url);
    static int timeoutMs();
    static void setTimeoutMs(int milliseconds);

    // The SOAP envelope sent for a key and a product id.
    static QByteArray envelope(const QString& key, const QString& proId);

    bool usesProxy() const { return useProxy; }
    const QNetworkProxy& preparedProxy() const { return proxy; }

    QString version;
    QString fileName;

signals:
    void finishedVersionRequest(int code);

public slots:
    void versionRequestFinished(QNetworkReply* reply);
    void requestTimedOut();

private:
    void readArrived();
    bool takeArrived(QNetworkReply* from);

    QNetworkAccessManager* manager = nullptr;
    QNetworkReply* reply = nullptr;
    bool useProxy = false;
    QNetworkProxy proxy;
    XMLController styleReader;
    QTimer* timer = nullptr;
    std::unique_ptr<QvReplyBody> body;
    bool startedBody = false;
};
