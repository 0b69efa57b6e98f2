#pragma once

// The IRC client of the cluster side: logs on with a nick, user name and password, answers the
// server's pings and the CTCP questions it was given answers for, keeps the joined channels with their
// users and topics, and reports what happens as signals. Channel and user lists are bounded, so that a
// server cannot make them grow without end.

#include "cluster/irc_message.h"
#include "cluster/net_client.h"

#include <QElapsedTimer>
#include <QHash>

#include <functional>
#include <vector>

struct TIRCChannel {
    QString Name;
    QString Topic;
    QStringList Users; // nicks without their mode characters
    bool HasUser(const QString &nick) const;
};

class TIRCClient : public TNetClient {
    Q_OBJECT
public:
    enum State : int { StDisconnected, StConnecting, StLoggingOn, StConnected, StDisconnecting };
    static constexpr int kMaxChannels = 64;
    static constexpr int kMaxUsers = 5000;
    static constexpr int kMaxNickTries = 30;

    explicit TIRCClient(QObject *parent = nullptr);

    QString Nick;
    QString AltNick;
    QString Username;
    QString RealName;
    QString Password;
    // CTCP answers; an empty one is not answered.
    QString FingerReply;
    QString ClientInfoReply;
    QString VersionReply;
    // A nick was refused as in use: the handler may change the alternative nick tried next.
    std::function<void(const QString &nickInUse, QString &altNick)> OnNickInUse;

    State ClientState() const { return m_state; }
    // Logged on: the server accepted the nick.
    bool LoggedOn() const { return m_state == StConnected; }
    // The nick the server knows us by.
    QString CurrentNick() const { return m_currentNick; }
    const std::vector<TIRCChannel> &Channels() const { return m_channels; }
    const TIRCChannel *FindChannel(const QString &name) const;
    // "user@host" of a nick as its last message told; empty when unknown.
    QString AddressOf(const QString &nick) const;

    // Connects and logs on; the time-out covers the connection.
    void ConnectAndLogOn(int timeoutMs);
    // Sends QUIT with the reason and ends the link; forced: ends it at once.
    void Quit(const QString &reason, bool force);
    // A secret line (a login script's, the PASS line) is masked in the traffic log.
    bool SendRaw(const QString &line, QString *error = nullptr, bool secret = false);
    bool Join(const QString &channel, QString *error = nullptr);
    bool Part(const QString &channel, const QString &reason, QString *error = nullptr);
    bool Say(const QString &target, const QString &text, QString *error = nullptr);

signals:
    void RawLine(const QString &line);
    void PingPong();
    void StateChanged(int state);
    // channel is empty for a message to us (or to anyone not a channel)
    void MessageReceived(const TIRCMessage &message, const QString &channel, const QString &text);
    void NoticeReceived(const TIRCMessage &message, const QString &channel, const QString &text);
    void SelfJoined(const QString &channel);
    void UserJoined(const QString &channel, const QString &nick);
    void SelfParted(const QString &channel);
    void UserParted(const QString &channel, const QString &nick, const QString &reason);
    void SelfKicked(const QString &channel, const QString &kicker, const QString &reason);
    void UserKicked(const QString &channel, const QString &victim, const QString &kicker,
                    const QString &reason);
    void NamesChanged(const QString &channel);
    void TopicChanged(const QString &channel);
    void ServerError(const QString &sender, int code, const QString &text);

protected:
    void BytesReceived(const QByteArray &bytes) override;
    void StreamStarts() override;

private:
    void setState(State state);
    void handle(const TIRCMessage &m);
    void handleCTCP(const TIRCMessage &m, const QString &command, const QString &argument);
    void nickInUse(const QString &nick);
    TIRCChannel *channel(const QString &name);
    void addUser(TIRCChannel &c, const QString &nick);
    bool isMe(const QString &nick) const;
    bool isChannelName(const QString &name) const;

    State m_state = StDisconnected;
    QString m_currentNick;
    QString m_triedNick;
    int m_nickTries = 0;
    std::vector<TIRCChannel> m_channels;
    QHash<QString, QString> m_addresses; // by nick in lower case, at most kMaxUsers
    TIRCLineSplitter m_splitter;
    QElapsedTimer m_lastCTCPReply;
};
