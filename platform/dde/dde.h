#pragma once

// DDE conversations between programs of one user, over local sockets that only this user can open.
// A program serves a service name with topics (server conversations) and items (server items);
// a client links to (service, topic), executes macros, pokes items and is advised of item changes.
// No outside program is started: a service without a peer fails to open. Frames are bounded;
// a peer that announces a bigger one loses its link.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class QLocalServer;
class QLocalSocket;

namespace tnk::dde {

constexpr int kMaxFrame = 64 * 1024;

// The folder of this user's sockets, made with mode 0700 (the session's runtime folder, else the
// temporary folder); empty when it cannot be had for this user alone.
QString SocketFolder();
// The socket path of a service (per user, without regard to case); empty without a socket folder.
QString SocketName(const QString &service);
// Whether the process at the other end of a connected local socket runs as this user.
bool PeerIsThisUser(qintptr socketDescriptor);

// The frames local-socket peers exchange: a 32-bit length, then the payload.
QByteArray FrameBytes(const QByteArray &payload);
// Moves the complete frames out of what the socket received; false when the peer announced one
// over kMaxFrame (its link is to be dropped).
bool TakeFrames(QLocalSocket &socket, QByteArray &buffer, QList<QByteArray> &frames);

class TDdeServer;

class TDdeServerConv : public QObject {
    Q_OBJECT
public:
    // Registers the topic with the server.
    TDdeServerConv(TDdeServer &server, const QString &topic, QObject *parent = nullptr);
    ~TDdeServerConv() override;
    QString Topic() const { return m_topic; }
    TDdeServer *Server() const { return m_server; }

signals:
    void ExecuteMacro(const QStringList &lines);

private:
    QPointer<TDdeServer> m_server;
    QString m_topic;
};

class TDdeServerItem : public QObject {
    Q_OBJECT
public:
    TDdeServerItem(TDdeServerConv &conv, const QString &name, QObject *parent = nullptr);
    ~TDdeServerItem() override;
    QString Name() const { return m_name; }
    TDdeServerConv *Conversation() const { return m_conv; }
    QStringList Lines;
    QString Text() const { return Lines.join(QStringLiteral("\r\n")); }
    // Sets the lines and advises every linked client.
    void SetLines(const QStringList &lines);

signals:
    // A client poked new lines into Lines.
    void PokeData();

private:
    QPointer<TDdeServerConv> m_conv;
    QString m_name;
};

class TDdeServer : public QObject {
    Q_OBJECT
public:
    explicit TDdeServer(const QString &service, QObject *parent = nullptr);
    ~TDdeServer() override;
    QString Service() const { return m_service; }
    // Listens when not yet listening; false when the name is taken by a running peer.
    bool Listen();
    bool IsListening() const;
    // Sends the lines of an item to every client that asked to be advised of it, reported under topic.
    void Advise(const QString &topic, const QString &item, const QStringList &lines);

private:
    friend class TDdeServerConv;
    friend class TDdeServerItem;
    struct Client;
    void onConnection();
    void onFrame(Client &client, const QByteArray &frame);
    TDdeServerConv *findConv(const QString &topic) const;
    TDdeServerItem *findItem(const QString &topic, const QString &item) const;

    QString m_service;
    std::unique_ptr<QLocalServer> m_server;
    QList<QPointer<TDdeServerConv>> m_convs;
    QList<QPointer<TDdeServerItem>> m_items;
    std::vector<std::unique_ptr<Client>> m_clients;
};

// The program's own service (its name without extension); made on first use.
TDdeServer &AppServer();
void SetAppServerName(const QString &service);
void ResetAppServer();

class TDdeClientItem;

class TDdeClientConv : public QObject {
    Q_OBJECT
public:
    explicit TDdeClientConv(QObject *parent = nullptr);
    ~TDdeClientConv() override;

    bool ManualConnect = true;
    bool FormatChars = false;
    // The program the platform would start; kept, never started here.
    QString ServiceApplication;

    QString Service() const { return m_service; }
    QString Topic() const { return m_topic; }
    // Accepts the names; the link opens with OpenLink.
    bool SetLink(const QString &service, const QString &topic);
    bool OpenLink();
    void CloseLink();
    bool IsOpen() const;
    bool ExecuteMacro(const QString &text, bool wait);
    bool ExecuteMacroLines(const QStringList &lines, bool wait);
    bool PokeData(const QString &item, const QString &text);
    // How long a request waits for its answer.
    int TimeoutMs = 3000;

signals:
    void Closed();

private:
    friend class TDdeClientItem;
    bool request(quint8 op, const QString &item, const QString &data);
    void onReadyRead();
    void deliver(const QString &topic, const QString &item, const QString &data);
    void adviseAll();

    QString m_service;
    QString m_topic;
    std::unique_ptr<QLocalSocket> m_socket;
    QByteArray m_buffer;
    int m_answer = -1;
    QList<QPointer<TDdeClientItem>> m_items;
};

class TDdeClientItem : public QObject {
    Q_OBJECT
public:
    explicit TDdeClientItem(QObject *parent = nullptr);
    ~TDdeClientItem() override;
    void SetConversation(TDdeClientConv *conv);
    // Asks to be advised of the item when the link is open (again when it opens).
    void SetItemName(const QString &name);
    QString ItemName() const { return m_name; }
    QStringList Lines;
    QString Text() const { return Lines.join(QStringLiteral("\r\n")); }

signals:
    void Changed();

private:
    friend class TDdeClientConv;
    QPointer<TDdeClientConv> m_conv;
    QString m_name;
};

// Advise data on this conversation's link reaches its items even under another topic.
void SetFallbackConversation(TDdeClientConv *conv);
TDdeClientConv *FallbackConversation();

} // namespace tnk::dde
