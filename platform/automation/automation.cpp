#include "platform/automation/automation.h"

#include "platform/dde/dde.h"

#include <QDataStream>
#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <unistd.h>

namespace tnk::automation {

namespace {

using tnk::dde::kMaxFrame;

enum Op : quint8 { OpCreate = 1, OpFirst = 2, OpInvoke = 3, OpAdvise = 4, OpEvent = 5, OpAnswer = 0x80 };

struct Frame {
    quint8 op = 0;
    qint32 objectId = 0;
    qint32 dispId = 0;
    quint8 kind = 0;
    QString name;
    QVariantList args; // the answer's result is args[0]
    bool ok = false;
};

QByteArray encode(const Frame &f)
{
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        out << f.op << f.objectId << f.dispId << f.kind << f.name << f.args << f.ok;
    }
    return tnk::dde::FrameBytes(payload);
}

bool decode(const QByteArray &payload, Frame &f)
{
    QDataStream in(payload);
    in >> f.op >> f.objectId >> f.dispId >> f.kind >> f.name >> f.args >> f.ok;
    return in.status() == QDataStream::Ok;
}

bool listed(const QStringList &list, const QString &id)
{
    return list.contains(id.trimmed(), Qt::CaseInsensitive);
}

} // namespace

QString SocketName(const QString &classId)
{
    QString clean;
    for (const QChar c : classId.toUpper())
        if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-')
            clean += c;
    return QStringLiteral("tnk-ole-%1-%2").arg(uint(getuid())).arg(clean.left(64));
}

// ---------------------------------------------------------------------------
// Server

struct TAutomationServer::Client {
    std::unique_ptr<QLocalSocket> socket;
    QByteArray buffer;
    bool sink = false;
};

TAutomationServer::TAutomationServer(const QString &classId, QObject *parent)
    : QObject(parent), m_classId(classId)
{
}

TAutomationServer::~TAutomationServer()
{
    for (auto &c : m_clients)
        c->socket->disconnect(this);
}

bool TAutomationServer::Listen()
{
    if (m_server && m_server->isListening())
        return true;
    const QString name = SocketName(m_classId);
    QLocalServer::removeServer(name);
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server.get(), &QLocalServer::newConnection, this, &TAutomationServer::onConnection);
    return m_server->listen(name);
}

void TAutomationServer::onConnection()
{
    while (QLocalSocket *s = m_server->nextPendingConnection()) {
        auto client = std::make_unique<Client>();
        client->socket.reset(s);
        s->setParent(nullptr);
        Client *c = client.get();
        m_clients.push_back(std::move(client));
        connect(s, &QLocalSocket::readyRead, this, [this, c] {
            QList<QByteArray> frames;
            const bool ok = tnk::dde::TakeFrames(*c->socket, c->buffer, frames);
            for (const QByteArray &f : frames)
                onFrame(*c, f);
            if (!ok)
                c->socket->abort();
        });
        connect(s, &QLocalSocket::disconnected, this, [this, c] {
            for (auto it = m_clients.begin(); it != m_clients.end(); ++it) {
                if (it->get() == c) {
                    it->get()->socket.release()->deleteLater();
                    m_clients.erase(it);
                    break;
                }
            }
        });
    }
}

void TAutomationServer::onFrame(Client &client, const QByteArray &payload)
{
    Frame f;
    if (!decode(payload, f))
        return;
    Frame answer;
    answer.op = OpAnswer;
    switch (f.op) {
    case OpCreate:
        answer.ok = listed(Interfaces, f.name);
        answer.args = {1};
        break;
    case OpFirst:
        answer.ok = f.objectId == 1 && FirstObjectId > 0;
        answer.args = {FirstObjectId};
        break;
    case OpInvoke:
        if (OnInvoke) {
            const QVariant result = OnInvoke(f.objectId, f.dispId, TInvokeKind(f.kind), f.args);
            answer.ok = result.isValid();
            answer.args = {result};
        }
        break;
    case OpAdvise:
        answer.ok = listed(EventInterfaces, f.name);
        client.sink = client.sink || answer.ok;
        break;
    default:
        return;
    }
    for (auto &c : m_clients)
        if (c.get() == &client)
            client.socket->write(encode(answer));
}

void TAutomationServer::FireEvent(int dispId)
{
    Frame f;
    f.op = OpEvent;
    f.dispId = dispId;
    const QByteArray bytes = encode(f);
    for (auto &c : m_clients)
        if (c->sink)
            c->socket->write(bytes);
}

// ---------------------------------------------------------------------------
// Client

class TAutomationConnection : public QObject {
public:
    QLocalSocket socket;
    QByteArray buffer;
    bool waiting = false;
    bool answered = false;
    Frame answer;
    QList<QPointer<TAutomationObject>> sinks;

    bool request(Frame &f, int timeoutMs)
    {
        if (socket.state() != QLocalSocket::ConnectedState || waiting)
            return false; // no nested request while one waits
        const QByteArray bytes = encode(f);
        if (bytes.size() > kMaxFrame + 4)
            return false;
        waiting = true;
        answered = false;
        socket.write(bytes);
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(&socket, &QLocalSocket::disconnected, &loop, &QEventLoop::quit);
        const auto c = QObject::connect(&socket, &QLocalSocket::readyRead, &loop, [this, &loop] {
            if (answered)
                loop.quit();
        });
        // Asked while an event is being handled, the socket does not signal the answer again.
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, &loop, [this, &loop] {
            if (socket.bytesAvailable() > 0)
                onReadyRead();
            if (answered)
                loop.quit();
        });
        look.start(5);
        timer.start(timeoutMs);
        while (!answered && timer.isActive() && socket.state() == QLocalSocket::ConnectedState)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        QObject::disconnect(c);
        waiting = false;
        if (!answered)
            return false;
        f = answer;
        return f.ok;
    }

    void onReadyRead()
    {
        QList<QByteArray> frames;
        const bool ok = tnk::dde::TakeFrames(socket, buffer, frames);
        for (const QByteArray &payload : frames) {
            Frame f;
            if (!decode(payload, f))
                continue;
            if (f.op == OpAnswer && waiting) {
                answer = f;
                answered = true;
            } else if (f.op == OpEvent) {
                const auto targets = sinks;
                for (const auto &t : targets)
                    if (t)
                        emit t->Event(f.dispId);
            }
        }
        if (!ok)
            socket.abort();
    }
};

TAutomationObject::TAutomationObject(std::shared_ptr<TAutomationConnection> connection, int objectId)
    : m_connection(std::move(connection)), m_objectId(objectId)
{
    connect(&m_connection->socket, &QLocalSocket::disconnected, this, &TAutomationObject::Closed);
}

TAutomationObject::~TAutomationObject()
{
    m_connection->sinks.removeAll(this);
}

std::unique_ptr<TAutomationObject> TAutomationObject::Create(const QString &classId,
                                                             const QString &interfaceId)
{
    auto connection = std::make_shared<TAutomationConnection>();
    QObject::connect(&connection->socket, &QLocalSocket::readyRead, connection.get(),
                     [c = connection.get()] { c->onReadyRead(); });
    connection->socket.connectToServer(SocketName(classId));
    if (connection->socket.state() != QLocalSocket::ConnectedState &&
        !connection->socket.waitForConnected(1000))
        return nullptr;
    Frame f;
    f.op = OpCreate;
    f.name = interfaceId;
    if (!connection->request(f, 3000))
        return nullptr;
    const int id = f.args.isEmpty() ? 1 : f.args.first().toInt();
    return std::unique_ptr<TAutomationObject>(new TAutomationObject(connection, id));
}

std::unique_ptr<TAutomationObject> TAutomationObject::FirstInterface()
{
    Frame f;
    f.op = OpFirst;
    f.objectId = m_objectId;
    if (!m_connection->request(f, TimeoutMs) || f.args.isEmpty())
        return nullptr;
    return std::unique_ptr<TAutomationObject>(new TAutomationObject(m_connection, f.args.first().toInt()));
}

QVariant TAutomationObject::Invoke(int dispId, TInvokeKind kind, const QVariantList &args, bool *ok)
{
    Frame f;
    f.op = OpInvoke;
    f.objectId = m_objectId;
    f.dispId = dispId;
    f.kind = quint8(kind);
    f.args = args;
    const bool done = m_connection->request(f, TimeoutMs);
    if (ok)
        *ok = done;
    return done && !f.args.isEmpty() ? f.args.first() : QVariant();
}

bool TAutomationObject::Put(int dispId, const QVariant &value)
{
    bool ok = false;
    Invoke(dispId, TInvokeKind::PropertyPut, {value}, &ok);
    return ok;
}

bool TAutomationObject::Advise(const QString &eventInterfaceId)
{
    Frame f;
    f.op = OpAdvise;
    f.objectId = m_objectId;
    f.name = eventInterfaceId;
    if (!m_connection->request(f, TimeoutMs))
        return false;
    if (!m_connection->sinks.contains(this))
        m_connection->sinks.append(this);
    return true;
}

bool TAutomationObject::IsConnected() const
{
    return m_connection->socket.state() == QLocalSocket::ConnectedState;
}

} // namespace tnk::automation
