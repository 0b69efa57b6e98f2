#pragma once

// The least of automation that a rig program's link needs: a client creates the object of a class
// id asking for an interface, calls methods and reads and writes properties by dispatch id (late
// binding), takes the interface the first operation returns, and receives the events of an event
// interface as their dispatch ids. Carried over a local socket that only this user can open; a
// class without a serving program cannot be created.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;

namespace tnk::automation {

enum class TInvokeKind : quint8 { Method = 1, PropertyGet = 2, PropertyPut = 3 };

// The socket name of a class id (per user, without regard to case).
QString SocketName(const QString &classId);

// The program that serves a class (its objects answer by id; object 1 is the created one).
class TAutomationServer : public QObject {
    Q_OBJECT
public:
    TAutomationServer(const QString &classId, QObject *parent = nullptr);
    ~TAutomationServer() override;

    // The interfaces a client may ask for at creation, and the event interfaces it may connect to.
    QStringList Interfaces;
    QStringList EventInterfaces;
    // The object id the first operation of object 1 returns (0: none).
    int FirstObjectId = 2;
    // A call: (object id, dispatch id, kind, arguments) -> result; an invalid result fails the call.
    std::function<QVariant(int objectId, int dispId, TInvokeKind kind, const QVariantList &args)> OnInvoke;

    bool Listen();
    // Sends the event to every connected sink.
    void FireEvent(int dispId);

private:
    struct Client;
    void onConnection();
    void onFrame(Client &client, const QByteArray &frame);

    QString m_classId;
    std::unique_ptr<QLocalServer> m_server;
    std::vector<std::unique_ptr<Client>> m_clients;
};

class TAutomationConnection;

// One interface of an object of the serving program.
class TAutomationObject : public QObject {
    Q_OBJECT
public:
    ~TAutomationObject() override;

    // Creates the object of the class for the interface; nullptr when no program serves it or it
    // refuses the interface.
    static std::unique_ptr<TAutomationObject> Create(const QString &classId, const QString &interfaceId);

    // The interface the first operation of this one returns; nullptr on failure.
    std::unique_ptr<TAutomationObject> FirstInterface();
    // Late-bound calls; ok tells whether the program answered.
    QVariant Invoke(int dispId, TInvokeKind kind, const QVariantList &args = {}, bool *ok = nullptr);
    QVariant Call(int dispId, const QVariantList &args = {}, bool *ok = nullptr)
    {
        return Invoke(dispId, TInvokeKind::Method, args, ok);
    }
    QVariant Get(int dispId, bool *ok = nullptr) { return Invoke(dispId, TInvokeKind::PropertyGet, {}, ok); }
    bool Put(int dispId, const QVariant &value);
    // Connects this client as the sink of the event interface; Event carries each event.
    bool Advise(const QString &eventInterfaceId);
    bool IsConnected() const;
    int TimeoutMs = 3000;

signals:
    void Event(int dispId);
    void Closed();

private:
    TAutomationObject(std::shared_ptr<TAutomationConnection> connection, int objectId);
    std::shared_ptr<TAutomationConnection> m_connection;
    int m_objectId = 0;
};

} // namespace tnk::automation
