#pragma once

// The TCP link under the telnet and IRC clients: connects with a time-out, tells how a link ended
// (a reset by the peer as socket error 10054, as the cluster side's rules expect), and writes what the
// clients send. Everything runs in the thread that owns it; nothing blocks.

#include <QAbstractSocket>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class QTcpSocket;
class TTrafficLog;

class TNetClient : public QObject {
    Q_OBJECT
public:
    // The status codes of the StatusText signal.
    enum Status : int { Connecting = 1, Connected = 2, Disconnecting = 3, Disconnected = 4 };
    // Socket error numbers in the numbering the operator sees with "RACBErrorCode".
    static constexpr int kConnectionReset = 10054;
    static constexpr int kConnectionRefused = 10061;
    static constexpr int kTimedOut = 10060;
    static constexpr int kHostNotFound = 11001;

    explicit TNetClient(QObject *parent = nullptr);
    ~TNetClient() override;

    QString Host;
    quint16 Port = 0;
    // Not owned; receives the traffic while set and active.
    TTrafficLog *Log = nullptr;

    // Starts a connection to Host and Port (an empty host is this machine); LinkUp or ConnectFailed
    // follows, the latter at the latest after timeoutMs. An earlier link or attempt ends first.
    void Connect(int timeoutMs);
    // Ends the link after what was written went out; an attempt under way is given up.
    void Disconnect();
    // Ends the link or the attempt at once.
    void Abort();
    // Writes what is pending into the system at once and ends the link (the object goes away next).
    void FlushAndClose();
    bool IsConnected() const;
    bool IsConnecting() const;
    // False with the cause when there is no link.
    bool WriteBytes(const QByteArray &bytes, QString *error = nullptr);

    // The socket error number of a Qt socket error (reset: the peer reset the link).
    static int ErrorNumber(QAbstractSocket::SocketError error, bool reset);

signals:
    void LinkUp();
    void ConnectFailed(int code, const QString &text);
    // A link that was up broke: reset by the peer (10054) or another socket error. An orderly close by
    // the peer is no failure and only ends the link.
    void LinkFailed(int code, const QString &text);
    // A link that was up has ended, however.
    void LinkDown();
    void StatusText(const QString &text, int status);

protected:
    virtual void BytesReceived(const QByteArray &bytes) = 0;
    // A new link begins: what the protocol kept of the last one goes.
    virtual void StreamStarts() {}

private:
    void onConnected();
    void onError(QAbstractSocket::SocketError error);
    void onState(QAbstractSocket::SocketState state);
    void onTimeout();
    void dropSocket();
    void closeWatch();
    bool peerReset() const;
    void linkEnded();

    std::unique_ptr<QTcpSocket> m_socket;
    QTimer m_timeout;
    bool m_up = false;
    // A second descriptor of the socket, kept to ask the system how the link ended after Qt closed its
    // own (Qt reports a reset and an orderly close alike).
    int m_watchFd = -1;
};
