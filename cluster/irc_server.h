#pragma once

// An IRC server as a cluster source: logs on as the own call, joins the channels of its settings, and
// sorts the traffic. Messages of the DX channel "#CQDX" and of the private spot service go to the line
// classifier as cluster traffic; everything else is chat for the windows.

#include "cluster/irc_client.h"
#include "cluster/server_connection.h"

#include <utility>
#include <vector>

class TIRCServer : public TServerConnection {
    Q_OBJECT
public:
    TIRCServer(TTNKINI &ini, TServerCollection *collection, const QStringList &settings);
    ~TIRCServer() override;

    TIRCClient *IRCClient() const;
    // The nick of the private spot service; learnt from a private message naming "DX SUMMIT" (only
    // from the nick the settings value "SpotService" names, when it names one).
    QString SpotServiceNick;
    // The joined channel whose name holds "CQDX"; empty when none.
    QString CQDXChannel;

    TChannelView *FindChannelWindow(const QString &channel) const;
    void RegisterChannelWindow(const QString &channel, TChannelView *view);
    void UnregisterChannelWindow(const QString &channel);
    void CloseChannelWindow(const QString &channel);
    int ChannelWindowCount() const { return int(m_windows.size()); }
    QString ChannelTitle(const QString &channel) const;
    // The first joined channel whose users include the nick; empty when none.
    QString FindChannelOfUser(const QString &nick) const;
    void ShowInChannel(const QString &channel, const QString &text, int code, const QString &sender);
    void OpenChannelWindow(const QString &channel);
    void MessageReceived(const TIRCMessage &message, const QString &channel, const QString &text);
    void NickInUse(const QString &nick, QString &altNick) const;

    void ShowStatusMessage(const QString &text, int state) override;
    void UpdateStatus(const QString &text, int state) override;
    void LeaveChannels() override;
    void JoinChannel(const QString &channel) override;
    QString GetCaption() const override;
    void ClientConnected() override { NotifyConnecting(); }
    void LinkEnded() override;
    bool SendKeepAlive() override;

protected:
    bool SendText(const QString &text, bool secret) override;
    int ConnectTimeoutMs() const override { return 30000; }
    void StartClient(int timeoutMs) override;
    void CloseLink(bool force) override;

private:
    void stateChanged(int state);
    QString closingReason() const;
    void leftChannel(const QString &channel);

    struct Registered {
        QString Channel;
        QPointer<QObject> Object;
        TChannelView *View = nullptr;
    };
    std::vector<Registered> m_windows;
    bool m_createChannelWindow = true;
};
