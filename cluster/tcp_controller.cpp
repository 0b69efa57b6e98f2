/*
 * Builds connections from the server list and keeps them alive. DoConnect turns the current row
 * into settings lines, and the collection makes a telnet or IRC connection of them. A pooled timer
 * then runs Supervise, which decides for each connection by online state, flags and idle time
 * whether to wait, probe or reconnect. The single controller belongs to the application object.
 */
#include "cluster/tcp_controller.h"

#include "cluster/cluster_notices.h"
#include "cluster/irc_server.h"
#include "cluster/logging.h"
#include "cluster/traffic_log.h"
#include "core/base/dialog_hooks.h"
#include "core/base/exceptions.h"
#include "core/base/program_environment.h"
#include "core/base/timer_pool.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/outside/internet_status.h"

#include <QCoreApplication>

namespace {

// A QPointer, so the cell turns null by itself when the application object deletes the controller.
QPointer<TTCPConnectionControler> &controllerCell()
{
    static QPointer<TTCPConnectionControler> cell;
    return cell;
}

const QString kNotStarted =
    QStringLiteral("ERROR: Server could not be started !\r\n\r\nPlease check the Server - Script.");

} // namespace

bool InternetConnectedForServers()
{
    // Read before the check starts, as the check may change it: a state of 0 beforehand counts as
    // connected whatever the check returns.
    const int before = InternetStatus().State.load();
    const bool connected = StartInternetStatusCheck();
    return connected || before == 0;
}

TServerConnection *TServerCollection::AddFromSettings(const QStringList &settings)
{
    const QString name = SettingsValue(settings, QStringLiteral("Name")).trimmed();
    if (settings.isEmpty() || name.isEmpty()) {
        ShowErrorMessage(TranslateText(kNotStarted));
        return nullptr;
    }
    // Names are unique in the collection, so a connection of the same name makes room first.
    RemoveByName(name);
    const QString type = SettingsValue(settings, QStringLiteral("Type")).trimmed();
    if (type.isEmpty()) {
        ShowErrorMessage(TranslateText(kNotStarted));
        return nullptr;
    }
    if (type.compare(QLatin1String("IRC"), Qt::CaseInsensitive) == 0)
        return new TIRCServer(m_ini, this, settings);
    // Any type other than "IRC" makes a telnet connection, "Std" from SettingsOf included.
    return new TTelnetserver(m_ini, this, settings);
}

TTCPConnectionControler::TTCPConnectionControler(TTNKINI &ini, QObject *owner) : QObject(owner), Servers(ini)
{
    QString error;
    // The log is opened before the timer is added, so a failure here throws with no callback
    // registered yet.
    if (!OpenOwnerOnly(m_clusterLog, ClusterLogName(), true, &error))
        throw TNKException(QStringLiteral("Cannot create file \"%1\". %2").arg(ClusterLogName(), error));
    Servers.ClusterLog = [this](const QString &line) { appendClusterLog(line); };
    ServerList.Load();
    m_pool = &CommonTimerPool();
    m_timer = m_pool->Add([this] { Supervise(); }, kSupervisionMs);
}

TTCPConnectionControler::~TTCPConnectionControler()
{
    // The timer and the log callback both capture this and have to go before the members do.
    if (m_pool)
        m_pool->Remove(m_timer);
    Servers.ClusterLog = nullptr;
}

QString TTCPConnectionControler::ClusterLogName()
{
    return ProgramDir() + QStringLiteral("DxDEMessag_Log.txt");
}

void TTCPConnectionControler::appendClusterLog(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    // Flushed line by line, so each line is handed to the system before the call returns.
    if (m_clusterLog.write(bytes) != bytes.size() || !m_clusterLog.flush())
        throw TNKException(
            QStringLiteral("Cannot write to \"%1\". %2").arg(ClusterLogName(), m_clusterLog.errorString()));
}

bool TTCPConnectionControler::IsLocalHost(const QString &host)
{
    // Only these two spellings count as local; a server under any other name waits for the
    // internet.
    return host.compare(QLatin1String("Localhost"), Qt::CaseInsensitive) == 0 ||
           host == QLatin1String("127.0.0.1");
}

QStringList TTCPConnectionControler::SettingsOf(const TServerRow &row, bool createChannelWindow)
{
    QStringList settings;
    if (!createChannelWindow)
        settings << QStringLiteral("CreateChannelWindow=N");
    // Each list entry is one setting, so line breaks within the alternative hosts would not fit.
    QString altHost = row.AltHost;
    altHost.remove(u'\r').remove(u'\n');
    settings << QStringLiteral("Name=") + row.Name
             << QStringLiteral("Type=") + (row.Type.trimmed().isEmpty() ? QStringLiteral("Std") : row.Type)
             << QStringLiteral("Host=") + row.Host << QStringLiteral("AltHost=") + altHost
             << QStringLiteral("Port=") + row.Port << QStringLiteral("Script=Start");
    if (!row.Script.isEmpty()) {
        // The script lines follow "Script=Start" and so come last. "\r\n" is replaced before a
        // lone "\r"; the other way round each line end would become two and add empty lines.
        QString script = row.Script;
        script.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
        settings << script.split(u'\n');
    }
    return settings;
}

TServerConnection *TTCPConnectionControler::DoConnect(bool createChannelWindow)
{
    const TServerRow *row = ServerList.CurrentRow();
    if (!row)
        return nullptr;
    TServerConnection *c = Servers.FindByName(row->Name);
    // A connection already there is used again with the settings it was made with.
    if (!c)
        c = Servers.AddFromSettings(SettingsOf(*row, createChannelWindow));
    if (!c)
        return nullptr;
    if (InternetConnectedForServers() || IsLocalHost(c->ClientHost())) {
        try {
            c->Connect();
        } catch (const std::exception &e) {
            // the connection shows its own errors; nothing more to tell here
            qCWarning(lcCluster) << "connect" << c->Name << e.what();
        }
    } else {
        // Supervise picks this up and connects once the internet is there.
        c->WaitingForInternet = true;
    }
    return c;
}

void TTCPConnectionControler::StartAutostartServers()
{
    for (size_t i = 0; i < ServerList.Rows.size(); ++i) {
        if (!ServerList.Rows[i].Autostart)
            continue;
        // DoConnect works on the current row, so the row is selected first; the last one started
        // stays selected.
        ServerList.Current = int(i);
        emit ClusterNotices().ServerConnectText(TranslateText(QStringLiteral("Connect to Server")) +
                                                QLatin1Char(' ') + ServerList.Rows[i].Host);
        try {
            DoConnect(false);
        } catch (const std::exception &e) {
            qCWarning(lcCluster) << "auto start" << ServerList.Rows[i].Name << e.what();
        }
    }
    emit ClusterNotices().TelnetRefreshRequested(false, false);
}

void TTCPConnectionControler::StopAllConnections()
{
    for (int i = 0; i < Servers.Count(); ++i)
        Servers.At(i)->Disconnect(true);
}

void TTCPConnectionControler::Supervise()
{
    const bool online = InternetConnectedForServers();
    emit ClusterNotices().TelnetRefreshRequested(false, false);
    // Supervising a connection may remove it or others, so the pass runs over guarded pointers
    // instead of indexes.
    std::vector<QPointer<TServerConnection>> snapshot;
    for (int i = 0; i < Servers.Count(); ++i)
        snapshot.emplace_back(Servers.At(i));
    for (const QPointer<TServerConnection> &c : snapshot) {
        // one removed during the pass is skipped
        if (c && Servers.Contains(c.data()))
            superviseOne(*c, online, TCPNow());
    }
}

void TTCPConnectionControler::superviseOne(TServerConnection &c, bool online, const QDateTime &now)
{
    if (!IsLocalHost(c.ClientHost()) && !online) {
        c.WaitingForInternet = true;
        c.UpdateStatus(QString(), LineCode::NoState);
        return;
    }
    if (c.AfterConnectAttempt) {
        // Copied because the handler may replace or clear the member while it runs. It takes the
        // whole pass, even for a connection with NoAutoReconnect.
        const auto after = c.AfterConnectAttempt;
        after(&c);
        return;
    }
    if (c.NoAutoReconnect)
        return;
    // Until something is received, idle time counts from creation. The absolute value keeps a
    // clock set back from giving negative idle time; 125 seconds make 2 whole minutes.
    const QDateTime last = c.LastReceived.isValid() ? c.LastReceived : c.Created;
    const qint64 idleSeconds = std::abs(last.secsTo(now));
    const qint64 idleMinutes = idleSeconds / 60;
    // Text left without a line end is passed on after more than 2 idle seconds.
    if (!c.PendingLine.isEmpty() && idleSeconds > 2)
        c.FlushPendingLine();
    const bool silent = idleMinutes >= c.KeepAliveMinutes;
    if (c.ReconnectNextSSID) {
        c.AutoReconnect();
    } else if (c.WaitingForInternet && !c.ConnectLoopRunning) {
        c.Connecting = false;
        if (c.IsIRC()) {
            c.Disconnect(true);
            // Only disconnects in this pass; the flag is tested first in the next one, which then
            // reconnects.
            c.ReconnectNextSSID = true;
        } else if (c.IsConnected()) {
            // Noting the last reception marks this keep-alive as unanswered until something new
            // arrives.
            c.AliveSent = c.LastReceived;
            if (!c.SendKeepAlive())
                c.AutoReconnect();
        } else {
            c.AutoReconnect();
        }
    } else if (!c.IsConnected() && !c.ConnectLoopRunning) {
        if (silent) {
            c.Connecting = false;
            c.AutoReconnect();
        }
    } else if (silent && !c.ConnectLoopRunning) {
        c.Connecting = false;
        // a keep-alive went out and nothing came back since: the link is dead
        if (c.AliveSent == c.LastReceived) {
            c.AutoReconnect();
        } else {
            // With KeepAliveMinutes 5 and the last text at 10:00, the first pass from 10:05 on
            // sends a keep-alive and notes 10:00. If the next pass still finds 10:00, it
            // reconnects; an answer at 10:06 starts the count again.
            c.AliveSent = c.LastReceived;
            c.SendKeepAlive();
        }
    }
}

TTCPConnectionControler &GetTCPConnectionControler(TTNKINI &ini)
{
    QPointer<TTCPConnectionControler> &cell = controllerCell();
    // Only the call that creates the controller uses ini; later calls get the existing one.
    if (!cell)
        cell = new TTCPConnectionControler(ini, QCoreApplication::instance());
    return *cell;
}

bool TCPControllerExists()
{
    return !controllerCell().isNull();
}

void FreeTCPConnectionControler()
{
    delete controllerCell().data();
    controllerCell() = nullptr;
}
