/*
 * HTTP test server bound to the loopback address on a port the system picks. Each connection gets
 * its own buffer, which collects bytes until the headers and the Content-Length body are complete.
 * The whole request is then appended to requests, and if reply is set it is sent and the
 * connection closed; with reply empty, the client hears nothing.
 */
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

// A tiny HTTP peer on 127.0.0.1 that records each whole request and answers it with a canned
// reply, or not at all when the reply is empty.
class LoopbackServer : public QTcpServer
{
public:
    // Port 0 lets the system choose a free port; serverPort() tells tests which one.
    LoopbackServer() { listen(QHostAddress(QHostAddress::LocalHost), 0); }

    static QByteArray httpReply(int status, const QByteArray& body)
    {
        return "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Error") +
               "\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " + QByteArray::number(body.size()) +
               "\r\nConnection: close\r\n\r\n" + body;
    }

    QByteArray reply;
    QList<QByteArray> requests;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
        auto* buffer = new QByteArray;
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const int headerEnd = buffer->indexOf("\r\n\r\n");
            if (headerEnd < 0)
                return;
            // Fifteen is the length of "content-length:"; with no such header the body is taken as
            // empty.
            int length = 0;
            for (const QByteArray& line : buffer->left(headerEnd).split('\n')) {
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toInt();
            }
            if (buffer->size() < headerEnd + 4 + length)
                return;
            requests << *buffer;
            buffer->clear();
            if (!reply.isEmpty()) {
                socket->write(reply);
                socket->disconnectFromHost();
            }
        });
        // The buffer is freed when the peer disconnects, whichever side closed.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
            delete buffer;
            socket->deleteLater();
        });
    }
};
