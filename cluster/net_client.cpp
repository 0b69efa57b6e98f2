#include "cluster/net_client.h"

#include "cluster/traffic_log.h"

#include <QTcpSocket>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

TNetClient::TNetClient(QObject *parent) : QObject(parent)
{
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, &TNetClient::onTimeout);
}

TNetClient::~TNetClient()
{
    blockSignals(true);
    dropSocket();
}

void TNetClient::Connect(int timeoutMs)
{
    Abort();
    m_socket = std::make_unique<QTcpSocket>();
    QTcpSocket *s = m_socket.get();
    connect(s, &QTcpSocket::connected, this, &TNetClient::onConnected);
    connect(s, &QTcpSocket::errorOccurred, this, &TNetClient::onError);
    connect(s, &QTcpSocket::stateChanged, this, &TNetClient::onState);
    connect(s, &QTcpSocket::readyRead, this, [this, s] {
        if (s == m_socket.get())
            BytesReceived(s->readAll());
    });
    const QString host = Host.trimmed().isEmpty() ? QStringLiteral("localhost") : Host.trimmed();
    emit StatusText(QStringLiteral("Connecting to %1.").arg(host), Connecting);
    if (Log)
        Log->Note(QStringLiteral("Connecting to %1:%2").arg(host).arg(Port));
    StreamStarts();
    m_timeout.start(timeoutMs);
    s->connectToHost(host, Port);
}

void TNetClient::Disconnect()
{
    if (!m_socket)
        return;
    if (!m_up) {
        Abort();
        return;
    }
    if (m_socket->state() == QAbstractSocket::ConnectedState) {
        emit StatusText(QStringLiteral("Disconnecting."), Disconnecting);
        m_socket->disconnectFromHost(); // LinkDown follows when the socket is closed
    }
}

void TNetClient::Abort()
{
    const bool wasUp = m_up;
    dropSocket();
    if (wasUp)
        linkEnded();
}

void TNetClient::FlushAndClose()
{
    if (m_socket && m_up)
        m_socket->flush();
    Abort();
}

bool TNetClient::IsConnected() const
{
    return m_up && m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

bool TNetClient::IsConnecting() const
{
    return m_socket && !m_up;
}

bool TNetClient::WriteBytes(const QByteArray &bytes, QString *error)
{
    if (!IsConnected()) {
        if (error)
            *error = QStringLiteral("Not Connected");
        return false;
    }
    if (m_socket->write(bytes) != bytes.size()) {
        if (error)
            *error = m_socket->errorString();
        return false;
    }
    return true;
}

int TNetClient::ErrorNumber(QAbstractSocket::SocketError error, bool reset)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return kConnectionRefused;
    case QAbstractSocket::RemoteHostClosedError:
        return reset ? kConnectionReset : 0;
    case QAbstractSocket::HostNotFoundError:
        return kHostNotFound;
    case QAbstractSocket::SocketTimeoutError:
        return kTimedOut;
    case QAbstractSocket::SocketAccessError:
        return 10013;
    case QAbstractSocket::SocketResourceError:
        return 10055;
    case QAbstractSocket::NetworkError:
        return 10050;
    case QAbstractSocket::TemporaryError:
        return 10035;
    default:
        return 0;
    }
}

void TNetClient::onConnected()
{
    m_timeout.stop();
    m_up = true;
    closeWatch();
    if (m_socket && m_socket->socketDescriptor() >= 0)
        m_watchFd = ::dup(int(m_socket->socketDescriptor()));
    if (Log)
        Log->Note(QStringLiteral("Connected"));
    emit StatusText(QStringLiteral("Connected."), Connected);
    emit LinkUp();
}

void TNetClient::onError(QAbstractSocket::SocketError error)
{
    if (!m_socket)
        return;
    const QString text = m_socket->errorString();
    if (!m_up) {
        m_timeout.stop();
        const int code = ErrorNumber(error, false);
        if (Log)
            Log->Note(QStringLiteral("Connect failed: ") + text);
        dropSocket();
        emit ConnectFailed(code, text);
        return;
    }
    const bool reset = error == QAbstractSocket::RemoteHostClosedError && peerReset();
    if (error == QAbstractSocket::RemoteHostClosedError && !reset)
        return; // an orderly close: the state change ends the link
    const int code = ErrorNumber(error, reset);
    if (Log)
        Log->Note(QStringLiteral("Link failed: ") + text);
    emit LinkFailed(code, reset ? QStringLiteral("Connection reset by peer.") : text);
}

void TNetClient::onState(QAbstractSocket::SocketState state)
{
    if (state == QAbstractSocket::UnconnectedState && m_up) {
        dropSocket();
        linkEnded();
    }
}

void TNetClient::onTimeout()
{
    if (!m_socket || m_up)
        return;
    if (Log)
        Log->Note(QStringLiteral("Connect timed out"));
    dropSocket();
    emit ConnectFailed(kTimedOut, QStringLiteral("Connection timed out."));
}

void TNetClient::dropSocket()
{
    m_timeout.stop();
    m_up = false;
    if (m_socket) {
        QTcpSocket *s = m_socket.release();
        s->disconnect(this);
        s->abort();
        // possibly inside one of its own signals: it goes when the event loop comes back
        s->deleteLater();
    }
    closeWatch();
}

void TNetClient::closeWatch()
{
    if (m_watchFd >= 0)
        ::close(m_watchFd);
    m_watchFd = -1;
}

bool TNetClient::peerReset() const
{
    if (m_watchFd < 0)
        return false;
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(m_watchFd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0)
        return false;
    // an orderly close leaves the link half open (CLOSE_WAIT); a reset closes it at once
    return info.tcpi_state == TCP_CLOSE;
}

void TNetClient::linkEnded()
{
    if (Log)
        Log->Note(QStringLiteral("Disconnected"));
    emit StatusText(QStringLiteral("Disconnected."), Disconnected);
    emit LinkDown();
}
