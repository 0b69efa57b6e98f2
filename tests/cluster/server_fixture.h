#pragma once

// What the telnet and IRC tests share: a loopback peer that the test starts and scripts, a window that
// records what a connection shows, and a fixture with the controller, an injected clock, a set internet
// state and recorded message boxes.

#include "cluster/server_views.h"
#include "cluster_fixture.h"
#include "core/base/dialog_hooks.h"

#include <QDateTime>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <memory>
#include <vector>

class TTCPConnectionControler;
class TServerConnection;

namespace tnk::test {

// A server on a loopback address: accepts connections, collects the lines they send (at line feeds,
// a carriage return before it dropped) and answers what its script says.
class TFakePeer : public QObject {
    Q_OBJECT
public:
    explicit TFakePeer(const QHostAddress &address = QHostAddress::LocalHost);
    quint16 port() const { return m_server.serverPort(); }
    int clientCount() const { return int(m_clients.size()); }
    QTcpSocket *client(int i = -1) const;
    bool waitForClients(int n);
    bool waitForLine(const QByteArray &line, int client = -1);
    std::vector<QByteArray> lines(int client = -1) const;
    void send(const QByteArray &bytes, int client = -1);
    // Ends the connection with a reset (no orderly close).
    void reset(int client = -1);
    // Called for each received line.
    std::function<void(QTcpSocket *client, const QByteArray &line)> onLine;
    // Raw bytes as received, per client.
    std::vector<QByteArray> raw;

private:
    QTcpServer m_server;
    std::vector<QTcpSocket *> m_clients;
    std::vector<std::vector<QByteArray>> m_lines;
    std::vector<QByteArray> m_partial;
};

// A port on which nobody listens (a connection there is refused).
quint16 ClosedPort();

struct TShownLine {
    QString text;
    QString sender;
    int code;
};

class TRecordingView : public QObject, public TServerView {
public:
    QObject *AsObject() override { return this; }
    void ShowLine(const QString &text, const QString &sender, int code) override
    {
        shown.push_back({text, sender, code});
    }
    void AddLine(const QString &text, int code) override { added.push_back({text, QString(), code}); }
    void ShowStatus(const QString &text, int state) override { status.push_back({text, QString(), state}); }
    void ReleaseView() override { released = true; }
    std::vector<TShownLine> shown, added, status;
    bool released = false;
    // The texts shown with the sender "> " (received lines).
    QStringList received() const;
};

class TRecordingChannelView : public QObject, public TChannelView {
public:
    QObject *AsObject() override { return this; }
    void AddChannelLine(const QString &text, const QString &sender, int code) override
    {
        lines.push_back({text, sender, code});
    }
    void ShowChannelStatus(const QString &text, int state) override
    {
        status.push_back({text, QString(), state});
    }
    void RefreshUsers() override { ++userRefreshes; }
    void SetTitle(const QString &caption) override { title = caption; }
    void SetServerAndChannel(const QString &server, const QString &channel) override
    {
        serverName = server;
        channelName = channel;
    }
    void RestoreChannelLayout() override { restored = true; }
    void ShowView() override { shownView = true; }
    void ReleaseView() override { deleteLater(); }
    std::vector<TShownLine> lines, status;
    QString title, serverName, channelName;
    int userRefreshes = 0;
    bool restored = false, shownView = false;
};

class ServerTest : public ClusterTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Internet state as the check reports it (the probe answers so, and the last answer is that).
    void SetOnline(bool online);
    TTCPConnectionControler &Controller();
    // A row of the server list, made current.
    void AddServer(const QString &name, const QString &host, quint16 port, const QString &type,
                   const QString &script = QString(), const QString &altHost = QString(),
                   bool autostart = false);
    // The clock the connections read; the test moves it.
    QDateTime now = QDateTime(QDate(2026, 12, 13), QTime(12, 0));
    QStringList boxes; // texts of the message boxes
    TMsgBox::StandardButton answer = TMsgBox::Yes;
    std::vector<QPointer<TRecordingChannelView>> channelViews;

private:
    std::unique_ptr<TDialogHookScope> m_boxHook;
};

} // namespace tnk::test
