/*
 * Plays the LoTW web service on this machine, so that tests can run real HTTPS requests without a
 * network. LoopbackService collects the bytes of a connection until a request is complete, stores
 * it in requests, and sends what the answer function returns. Page and ReportPage build such
 * answers, complete with status line and headers. A client accepts the server only while a
 * TrustedTestServer lives, since that object adds the test certificate to the process-wide TLS
 * settings.
 */
#pragma once

// A loopback HTTPS server standing in for the LoTW service, with the fixture pages it answers, and the
// trust in its certificate that only the test gives.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QString>
#include <QTcpSocket>

#include <functional>
#include <memory>

struct HttpRequest {
    QByteArray Method, Target, Headers, Body;
};

// One request a connection; the answer closes it.
class LoopbackService : public QObject {
public:
    // Loads the certificate and key that share the given base name, so a test can pick a server
    // whose certificate the client does or does not accept.
    explicit LoopbackService(const QString &name)
    {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(
            QSslCertificate::fromPath(QStringLiteral(LOTW_TEST_DATA "/") + name + ".crt").value(0));
        QFile key(QStringLiteral(LOTW_TEST_DATA "/") + name + ".key");
        key.open(QIODevice::ReadOnly);
        config.setPrivateKey(QSslKey(key.readAll(), QSsl::Rsa));
        // The server asks clients for no certificate of their own.
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        server.setSslConfiguration(config);
        // No port is given, so the system picks a free one; tests have to ask Port() for it.
        server.listen(QHostAddress::LocalHost);
        connect(&server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket *socket = server.nextPendingConnection())
                Serve(socket);
        });
    }
    quint16 Port() const { return server.serverPort(); }

    QList<HttpRequest> requests;
    // Has to return the whole response with its status line and headers, as Page does. Without a
    // function the connection is closed with no reply.
    std::function<QByteArray(const HttpRequest &)> answer;

private:
    // A request may arrive in several pieces, so each readyRead adds to a buffer that lives as
    // long as the handler. Nothing is answered before the headers and the full body are there.
    void Serve(QTcpSocket *socket)
    {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            HttpRequest r;
            r.Headers = buffer->left(end);
            const QList<QByteArray> first = r.Headers.left(r.Headers.indexOf("\r\n")).split(' ');
            r.Method = first.value(0);
            r.Target = first.value(1);
            qsizetype length = 0;
            // Splitting at the line feed leaves a carriage return, which trimmed() removes. The 15
            // characters skipped are the header name with its colon; without this header the body
            // counts as empty.
            for (const QByteArray &line : r.Headers.split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            // The 4 stands for the blank line that separates headers and body.
            if (buffer->size() < end + 4 + length)
                return;
            r.Body = buffer->mid(end + 4, length);
            buffer->clear();
            requests << r;
            const QByteArray body = answer ? answer(r) : QByteArray();
            socket->write(body);
            // Bytes still waiting are sent before the connection closes.
            socket->disconnectFromHost();
        });
    }
    QSslServer server;
};

// Content-Length is taken from the body, so each extra header has to end with its own line break
// to stay apart from it.
inline QByteArray Page(const QByteArray &body, const QByteArray &extraHeaders = {})
{
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n" + extraHeaders +
           "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// The header gives the count a length of 1, so records has to be between 0 and 9. The records are
// all alike.
inline QByteArray ReportPage(int records)
{
    QByteArray adif =
        "ARRL Logbook of the World Status Report\r\n<APP_LoTW_LASTQSORX:19>2024-04-01 12:00:00\r\n"
        "<APP_LoTW_NUMREC:1>" +
        QByteArray::number(records) + "\r\n<eoh>\r\n";
    for (int i = 0; i < records; ++i)
        adif +=
            "<CALL:4>DL1A<BAND:3>20M<MODE:2>CW<QSO_DATE:8>20240305<TIME_ON:6>100000<QSL_RCVD:1>N<eor>\r\n";
    return Page(adif);
}

// The test's server certificate trusted while the object lives.
class TrustedTestServer {
public:
    // Connections that already exist keep their settings, so the object has to be made before the
    // client connects.
    TrustedTestServer() : m_saved(QSslConfiguration::defaultConfiguration())
    {
        QSslConfiguration trusting = m_saved;
        trusting.addCaCertificates(QSslCertificate::fromPath(QStringLiteral(LOTW_TEST_DATA "/server.crt")));
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    ~TrustedTestServer() { QSslConfiguration::setDefaultConfiguration(m_saved); }
    // A copy would put the saved settings back a second time when it is destroyed.
    TrustedTestServer(const TrustedTestServer &) = delete;
    TrustedTestServer &operator=(const TrustedTestServer &) = delete;

private:
    QSslConfiguration m_saved;
};
