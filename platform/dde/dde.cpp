/*
 * Carries conversations between programs as length-prefixed frames over local sockets, with a
 * server half and a client half. A client request runs a local event loop until the answer frame
 * arrives; the server handles the request in onFrame() and answers "1" or "0". Item data goes from
 * server to client as frames of its own, which may arrive at any time, also between a request and
 * its answer. Server conversations and items register themselves with their server, and client
 * requests need an open link.
 */
#include "platform/dde/dde.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <cerrno>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tnk::dde {

namespace {

// These values go over the socket, so both ends must agree on them. The first four are requests
// from a client; OpData and OpAnswer come from the server.
enum Op : quint8 { OpConnect = 1, OpExecute = 2, OpPoke = 3, OpAdvise = 4, OpData = 5, OpAnswer = 0x80 };

struct Frame {
    quint8 op = 0;
    QString topic;
    QString item;
    QString data;
};

QByteArray encode(const Frame &f)
{
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        out << f.op << f.topic << f.item << f.data;
    }
    return FrameBytes(payload);
}

// A payload that ends before its fourth field leaves the stream in an error state and is refused.
// Bytes after that field are ignored.
bool decode(const QByteArray &payload, Frame &f)
{
    QDataStream in(payload);
    in >> f.op >> f.topic >> f.item >> f.data;
    return in.status() == QDataStream::Ok;
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// One closing line break does not count as a further line: "a\r\nb\r\n" gives "a" and "b", and an
// empty text gives no lines at all.
QStringList splitLines(const QString &text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = t.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Held weakly, so the entry turns null by itself when the conversation is destroyed.
QPointer<TDdeClientConv> &fallback()
{
    static QPointer<TDdeClientConv> conv;
    return conv;
}

std::unique_ptr<TDdeServer> &appServer()
{
    static std::unique_ptr<TDdeServer> server;
    return server;
}

QString &appServerName()
{
    // the program file's name without extension
    static QString name = QCoreApplication::applicationName();
    return name;
}

} // namespace

// The stream writes the length as four big-endian bytes, so a payload of 10 bytes becomes a frame
// of 14.
QByteArray FrameBytes(const QByteArray &payload)
{
    QByteArray frame;
    QDataStream head(&frame, QIODevice::WriteOnly);
    head << quint32(payload.size());
    return frame + payload;
}

// The buffer belongs to one link and keeps an unfinished frame from call to call. With 20 bytes
// waiting and a first length of 10, 14 bytes leave as one frame and 6 stay for the next call.
bool TakeFrames(QLocalSocket &socket, QByteArray &buffer, QList<QByteArray> &frames)
{
    buffer += socket.readAll();
    while (buffer.size() >= 4) {
        QDataStream head(buffer.left(4));
        quint32 len = 0;
        head >> len;
        // Checked before the payload is waited for, so an oversized frame is refused on its length
        // alone. Frames already taken out stay in the list.
        if (len > quint32(kMaxFrame))
            return false;
        if (buffer.size() < qsizetype(4 + len))
            break;
        frames.append(buffer.mid(4, len));
        buffer.remove(0, 4 + len);
    }
    return buffer.size() <= kMaxFrame + 4;
}

QString SocketFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QString folder = runtime.isEmpty()
                               ? QDir::tempPath() + QStringLiteral("/tarnwick-dde-%1").arg(uint(getuid()))
                               : QFile::decodeName(runtime) + QStringLiteral("/tarnwick-dde");
    const QByteArray path = QFile::encodeName(folder);
    // An existing folder is no failure here; the checks below decide whether it can be used.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    // a folder someone else made or linked in its place is not used: whoever can enter it could
    // replace the sockets
    struct stat st {};
    // lstat() does not follow a link, so a symbolic link fails the directory test even when it
    // points to a proper folder.
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid())
        return {};
    if ((st.st_mode & 0777) != 0700 && ::chmod(path.constData(), 0700) != 0)
        return {};
    return folder;
}

// Upper-cases the name and drops everything but A-Z, 0-9, "_" and "-", so "My App.1" and "myapp1"
// lead to the same socket. The cut to 64 characters helps keep the path within the short limit for
// local socket addresses.
QString SocketName(const QString &service)
{
    QString clean;
    for (const QChar c : service.toUpper())
        if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-')
            clean += c;
    const QString folder = SocketFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/dde-") + clean.left(64);
}

// Compares the user id that the kernel holds for the peer, not anything the peer sends. A socket
// without a descriptor counts as foreign.
bool PeerIsThisUser(qintptr socketDescriptor)
{
    struct ucred peer {};
    socklen_t size = sizeof peer;
    return socketDescriptor >= 0 &&
           ::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           size == sizeof peer && peer.uid == getuid();
}

// ---------------------------------------------------------------------------
// Server

struct TDdeServer::Client {
    std::unique_ptr<QLocalSocket> socket;
    QByteArray buffer;
    // Empty until a connect request names a topic that is registered; later requests are looked up
    // under it.
    QString topic;
    // Item names alone, without a topic, held once each without regard to case.
    QStringList advised;
};

TDdeServer::TDdeServer(const QString &service, QObject *parent) : QObject(parent), m_service(service) {}

TDdeServer::~TDdeServer()
{
    // The sockets close while the members are being destroyed. Without this, their disconnected
    // signal would run the handler that erases from m_clients in the middle of that.
    for (auto &c : m_clients)
        c->socket->disconnect(this);
}

bool TDdeServer::IsListening() const
{
    return m_server && m_server->isListening();
}

bool TDdeServer::Listen()
{
    if (IsListening())
        return true;
    const QString name = SocketName(m_service);
    if (name.isEmpty())
        return false;
    {
        // A successful connection tells a running peer from a socket file left behind by a program
        // that ended.
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(200))
            return false; // a running peer serves this name
    }
    // A left-over file would make listen() fail. This must stay after the probe, or it would take
    // the name away from a running peer.
    QLocalServer::removeServer(name);
    m_server = std::make_unique<QLocalServer>();
    // Has to be set before listen(), which applies it when it creates the socket.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server.get(), &QLocalServer::newConnection, this, &TDdeServer::onConnection);
    return m_server->listen(name);
}

void TDdeServer::onConnection()
{
    while (QLocalSocket *s = m_server->nextPendingConnection()) {
        if (!PeerIsThisUser(s->socketDescriptor())) {
            s->abort();
            s->deleteLater();
            continue;
        }
        auto client = std::make_unique<Client>();
        client->socket.reset(s);
        // The server object is the parent of its pending sockets; taking the socket out leaves the
        // client entry as its only owner.
        s->setParent(nullptr);
        // The plain pointer stays valid as the vector grows, because only the owning pointers
        // move, not the Client itself.
        Client *c = client.get();
        m_clients.push_back(std::move(client));
        connect(s, &QLocalSocket::readyRead, this, [this, c] {
            QList<QByteArray> frames;
            const bool ok = TakeFrames(*c->socket, c->buffer, frames);
            for (const QByteArray &f : frames)
                onFrame(*c, f);
            if (!ok)
                c->socket->abort();
        });
        connect(s, &QLocalSocket::disconnected, this, [this, c] {
            for (auto it = m_clients.begin(); it != m_clients.end(); ++it) {
                if (it->get() == c) {
                    // The socket is still emitting this signal, so it is released and deleted
                    // later instead of being destroyed along with the entry.
                    it->get()->socket.release()->deleteLater();
                    m_clients.erase(it);
                    break;
                }
            }
        });
    }
}

TDdeServerConv *TDdeServer::findConv(const QString &topic) const
{
    for (const auto &c : m_convs)
        if (c && sameName(c->Topic(), topic))
            return c;
    return nullptr;
}

// Entries may be null, and an item may have outlived its conversation; both are passed over. Among
// items of the same name and topic, the one registered first is found.
TDdeServerItem *TDdeServer::findItem(const QString &topic, const QString &item) const
{
    for (const auto &i : m_items)
        if (i && i->Conversation() && sameName(i->Conversation()->Topic(), topic) &&
            sameName(i->Name(), item))
            return i;
    return nullptr;
}

// Runs one request and then answers it, so directly connected handlers have finished before the
// client gets its answer. Unreadable frames and ops that are not requests get no answer.
void TDdeServer::onFrame(Client &client, const QByteArray &payload)
{
    Frame f;
    if (!decode(payload, f))
        return;
    bool ok = false;
    switch (f.op) {
    case OpConnect:
        ok = findConv(f.topic) != nullptr;
        if (ok)
            client.topic = f.topic;
        break;
    case OpExecute:
        if (TDdeServerConv *conv = findConv(client.topic)) {
            // Success means that the topic exists, not that a handler did anything with the macro.
            ok = true;
            emit conv->ExecuteMacro(splitLines(f.data));
        }
        break;
    case OpPoke:
        if (TDdeServerItem *item = findItem(client.topic, f.item)) {
            ok = true;
            // Set before the signal, so the handler reads the new lines. Other clients are not
            // advised of a poke unless the handler calls SetLines().
            item->Lines = splitLines(f.data);
            emit item->PokeData();
        }
        break;
    case OpAdvise:
        // Accepted even when no such item exists, since the wish is kept by name and an item made
        // later can still serve it.
        ok = true;
        if (!client.advised.contains(f.item, Qt::CaseInsensitive))
            client.advised.append(f.item);
        break;
    default:
        return;
    }
    Frame answer;
    answer.op = OpAnswer;
    answer.data = ok ? QStringLiteral("1") : QStringLiteral("0");
    // the client may have gone inside a handler
    for (auto &c : m_clients) {
        if (c.get() != &client)
            continue;
        client.socket->write(encode(answer));
        // A hot link starts with the item's current value, as a linked item asks for it first.
        if (f.op == OpAdvise) {
            const TDdeServerItem *item = findItem(client.topic, f.item);
            if (item && !item->Lines.isEmpty()) {
                Frame data;
                data.op = OpData;
                data.topic = client.topic;
                data.item = item->Name();
                data.data = item->Lines.join(QStringLiteral("\r\n"));
                const QByteArray bytes = encode(data);
                // A current value that is too big is left out, because the client would drop the
                // link over it.
                if (bytes.size() <= kMaxFrame + 4)
                    client.socket->write(bytes);
            }
        }
        break;
    }
}

// Encodes once and sends the same bytes to each client that asked for the item name. The client's
// topic is not compared here: a client linked to "A" also receives the item under "B", and
// deliver() at its end sorts that out.
void TDdeServer::Advise(const QString &topic, const QString &item, const QStringList &lines)
{
    Frame f;
    f.op = OpData;
    f.topic = topic;
    f.item = item;
    f.data = lines.join(QStringLiteral("\r\n"));
    const QByteArray bytes = encode(f);
    if (bytes.size() > kMaxFrame + 4)
        return;
    for (auto &c : m_clients)
        if (c->advised.contains(item, Qt::CaseInsensitive))
            c->socket->write(bytes);
}

TDdeServerConv::TDdeServerConv(TDdeServer &server, const QString &topic, QObject *parent)
    : QObject(parent), m_server(&server), m_topic(topic)
{
    server.m_convs.append(this);
    // Each new conversation tries to listen, so a name that was taken before gets another try
    // here. It does nothing when the server already listens.
    server.Listen();
}

TDdeServerConv::~TDdeServerConv()
{
    // The server may have been destroyed first, which leaves the pointer null.
    if (m_server)
        m_server->m_convs.removeAll(this);
}

TDdeServerItem::TDdeServerItem(TDdeServerConv &conv, const QString &name, QObject *parent)
    : QObject(parent), m_conv(&conv), m_name(name)
{
    if (conv.Server())
        conv.Server()->m_items.append(this);
}

TDdeServerItem::~TDdeServerItem()
{
    if (m_conv && m_conv->Server())
        m_conv->Server()->m_items.removeAll(this);
}

void TDdeServerItem::SetLines(const QStringList &lines)
{
    // Stored before sending, so a client that asks to be advised later starts with this value.
    Lines = lines;
    if (m_conv && m_conv->Server())
        m_conv->Server()->Advise(m_conv->Topic(), m_name, lines);
}

TDdeServer &AppServer()
{
    if (!appServer())
        appServer() = std::make_unique<TDdeServer>(appServerName());
    return *appServer();
}

// Takes effect for the next server AppServer() makes; an existing one keeps its name until
// ResetAppServer().
void SetAppServerName(const QString &service)
{
    appServerName() = service;
}

// Conversations of the old server keep a null server pointer and are not registered with the one
// AppServer() makes next.
void ResetAppServer()
{
    appServer().reset();
}

// ---------------------------------------------------------------------------
// Client

TDdeClientConv::TDdeClientConv(QObject *parent) : QObject(parent) {}

TDdeClientConv::~TDdeClientConv()
{
    if (fallback() == this)
        fallback() = nullptr;
    // Keeps the socket's closing from emitting Closed on an object that is already partly
    // destroyed.
    if (m_socket)
        m_socket->disconnect(this);
}

// Closes the old link first, as it was opened under the old names. The new names are stored even
// when one is empty and the result is false.
bool TDdeClientConv::SetLink(const QString &service, const QString &topic)
{
    CloseLink();
    m_service = service.trimmed();
    m_topic = topic.trimmed();
    return !m_service.isEmpty() && !m_topic.isEmpty();
}

bool TDdeClientConv::IsOpen() const
{
    return m_socket && m_socket->state() == QLocalSocket::ConnectedState;
}

bool TDdeClientConv::OpenLink()
{
    if (IsOpen())
        return true;
    if (m_service.isEmpty() || m_topic.isEmpty())
        return false;
    m_socket = std::make_unique<QLocalSocket>();
    m_buffer.clear();
    connect(m_socket.get(), &QLocalSocket::readyRead, this, &TDdeClientConv::onReadyRead);
    connect(m_socket.get(), &QLocalSocket::disconnected, this, [this] { emit Closed(); });
    m_socket->connectToServer(SocketName(m_service));
    // A local connection is often made at once, so the wait is only for one still pending. The
    // peer's user is checked before anything is sent.
    if ((m_socket->state() != QLocalSocket::ConnectedState && !m_socket->waitForConnected(TimeoutMs)) ||
        !PeerIsThisUser(m_socket->socketDescriptor())) {
        m_socket->disconnect(this);
        m_socket.reset();
        return false;
    }
    if (!request(OpConnect, QString(), QString())) {
        CloseLink();
        return false;
    }
    // Comes after the topic was accepted, because the server looks up an item's first value under
    // that topic.
    adviseAll();
    return true;
}

// The signals are cut first, so closing from this side does not emit Closed. The socket is deleted
// later because onReadyRead() can call this while the socket is still emitting.
void TDdeClientConv::CloseLink()
{
    if (!m_socket)
        return;
    m_socket->disconnect(this);
    m_socket->abort();
    m_socket.release()->deleteLater();
}

// Sends one request and waits for its answer in a local event loop. m_answer holds the state: -1
// idle, -2 waiting, 0 refused, 1 accepted. Other events, including advise data, are handled during
// the wait, so handlers can run before this returns.
bool TDdeClientConv::request(quint8 op, const QString &item, const QString &data)
{
    if (!IsOpen() || m_answer == -2)
        return false; // no nested request while one waits
    Frame f;
    f.op = op;
    f.topic = m_topic;
    f.item = item;
    f.data = data;
    const QByteArray bytes = encode(f);
    // Refused here, since the server would drop the link over a frame of this size.
    if (bytes.size() > kMaxFrame + 4)
        return false;
    m_answer = -2;
    m_socket->write(bytes);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &TDdeClientConv::Closed, &loop, &QEventLoop::quit);
    // Connected after onReadyRead(), so that slot has already read the answer when this one looks
    // at it.
    const auto answered = connect(m_socket.get(), &QLocalSocket::readyRead, &loop, [this, &loop] {
        if (m_answer >= 0)
            loop.quit();
    });
    // A request made while an advise is being handled waits inside that socket's readyRead, which the
    // socket does not signal again: the answer is looked for here as well.
    QTimer look;
    connect(&look, &QTimer::timeout, &loop, [this, &loop] {
        if (m_socket && m_socket->bytesAvailable() > 0)
            onReadyRead();
        if (m_answer >= 0)
            loop.quit();
    });
    look.start(5);
    timer.start(TimeoutMs);
    // User input is held back during the wait, so a click or key cannot start another action in
    // the middle of a request.
    while (m_answer == -2 && timer.isActive() && IsOpen())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (m_socket)
        disconnect(answered);
    // After a timeout or a lost link the state is still -2, which counts as failure. Going back to
    // -1 lets the next request start.
    const bool ok = m_answer == 1;
    m_answer = -1;
    return ok;
}

void TDdeClientConv::onReadyRead()
{
    QList<QByteArray> frames;
    const bool ok = TakeFrames(*m_socket, m_buffer, frames);
    for (const QByteArray &payload : frames) {
        Frame f;
        if (!decode(payload, f))
            continue;
        // An answer counts only while a request waits; at other times it is dropped.
        if (f.op == OpAnswer && m_answer == -2)
            m_answer = f.data == QLatin1String("1") ? 1 : 0;
        else if (f.op == OpData)
            deliver(f.topic, f.item, f.data);
    }
    // Done last, so the complete frames that came before the oversized one are still handled.
    if (!ok)
        CloseLink();
}

void TDdeClientConv::deliver(const QString &topic, const QString &item, const QString &data)
{
    // the normal look-up matches the link and the topic; the fallback link takes any topic
    if (!sameName(topic, m_topic) && fallback() != this)
        return;
    // Works on a copy, because a Changed handler may add or remove items. Items destroyed
    // meanwhile show up as null and are skipped.
    const QList<QPointer<TDdeClientItem>> items = m_items;
    for (const auto &i : items) {
        if (i && sameName(i->ItemName(), item)) {
            i->Lines = splitLines(data);
            emit i->Changed();
        }
    }
}

void TDdeClientConv::adviseAll()
{
    for (const auto &i : m_items)
        if (i && !i->ItemName().isEmpty())
            request(OpAdvise, i->ItemName(), QString());
}

// The wait flag changes nothing: request() waits for the answer either way.
bool TDdeClientConv::ExecuteMacro(const QString &text, bool)
{
    return request(OpExecute, QString(), text);
}

bool TDdeClientConv::ExecuteMacroLines(const QStringList &lines, bool wait)
{
    return ExecuteMacro(lines.join(QStringLiteral("\r\n")), wait);
}

// True when the server has the item under the linked topic, which means its lines were replaced.
bool TDdeClientConv::PokeData(const QString &item, const QString &text)
{
    return request(OpPoke, item, text);
}

TDdeClientItem::TDdeClientItem(QObject *parent) : QObject(parent) {}

TDdeClientItem::~TDdeClientItem()
{
    if (m_conv)
        m_conv->m_items.removeAll(this);
}

// Sends no advise request, even on an open link. The item is asked for by a later SetItemName() or
// the next OpenLink(), so set the conversation before the name.
void TDdeClientItem::SetConversation(TDdeClientConv *conv)
{
    if (m_conv)
        m_conv->m_items.removeAll(this);
    m_conv = conv;
    if (conv)
        conv->m_items.append(this);
}

// The server is not told to forget the old name; its data still arrives, and deliver() drops it
// when no item bears that name.
void TDdeClientItem::SetItemName(const QString &name)
{
    m_name = name;
    if (m_conv && m_conv->IsOpen() && !name.isEmpty())
        m_conv->request(OpAdvise, name, QString());
}

// There is one fallback at a time: a new one replaces the last, and null clears it.
void SetFallbackConversation(TDdeClientConv *conv)
{
    fallback() = conv;
}

TDdeClientConv *FallbackConversation()
{
    return fallback();
}

} // namespace tnk::dde
