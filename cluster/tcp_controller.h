#pragma once

// The controller of the outgoing telnet and IRC links: the server list, the open connections, the
// cluster log the classifier writes, and the supervision every 30 seconds that sends keep-alives,
// flushes unterminated lines and reconnects links that went silent or dropped.

#include "cluster/server_connection.h"
#include "cluster/server_list.h"

#include <QFile>
#include <QObject>
#include <QPointer>

class TTimerPool;

class TTCPConnectionControler : public QObject {
    Q_OBJECT
public:
    static constexpr int kSupervisionMs = 30000;

    // Creates the cluster log (emptied), loads the server list and starts the supervision; throws
    // TNKException when the cluster log cannot be created.
    explicit TTCPConnectionControler(TTNKINI &ini, QObject *owner = nullptr);
    ~TTCPConnectionControler() override;

    TServerList ServerList;
    TServerCollection Servers;
    int &SSIDCounter() { return Servers.SSIDCounter; }
    static QString ClusterLogName(); // <program folder>DxDEMessag_Log.txt

    // Connects the server of the list's current row (its connection when one of that name exists).
    TServerConnection *DoConnect(bool createChannelWindow);
    void StartAutostartServers();
    // Disconnects every connection with force; they stay in the collection.
    void StopAllConnections();
    // One pass of the supervision (the timer's work).
    void Supervise();

    static bool IsLocalHost(const QString &host);
    // The settings list a row's connection is made from.
    static QStringList SettingsOf(const TServerRow &row, bool createChannelWindow);

private:
    void superviseOne(TServerConnection &c, bool online, const QDateTime &now);
    void appendClusterLog(const QString &line);

    QFile m_clusterLog;
    QPointer<TTimerPool> m_pool;
    int m_timer = 0;
};

// Whether the last internet-status check said "connected" (starting the next check); before the first
// check has answered the state is unknown and counts as connected, so that nothing waits for it.
bool InternetConnectedForServers();

// The process-wide controller, created on first use (owned by the application when there is one).
TTCPConnectionControler &GetTCPConnectionControler(TTNKINI &ini);
bool TCPControllerExists();
void FreeTCPConnectionControler();
