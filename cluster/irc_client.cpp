#include "cluster/irc_client.h"

#include "cluster/traffic_log.h"

namespace {

QString withoutModes(QString nick)
{
    while (!nick.isEmpty() && QStringLiteral("@+%&~").contains(nick[0]))
        nick.remove(0, 1);
    return nick;
}

// CTCP answers at most this often, so that strangers cannot make the server drop us for flooding.
constexpr qint64 kCTCPReplyGapMs = 2000;

} // namespace

bool TIRCChannel::HasUser(const QString &nick) const
{
    return Users.contains(nick, Qt::CaseInsensitive);
}

TIRCClient::TIRCClient(QObject *parent) : TNetClient(parent)
{
    connect(this, &TNetClient::LinkUp, this, [this] {
        setState(StLoggingOn);
        m_triedNick = Nick;
        m_nickTries = 0;
        if (!Password.isEmpty())
            SendRaw(QStringLiteral("PASS ") + Password, nullptr, true);
        SendRaw(QStringLiteral("NICK ") + Nick);
        SendRaw(QStringLiteral("USER %1 0 * :%2").arg(Username.isEmpty() ? Nick : Username, RealName));
    });
    connect(this, &TNetClient::LinkDown, this, [this] {
        m_channels.clear();
        setState(StDisconnected);
    });
    connect(this, &TNetClient::ConnectFailed, this, [this] { setState(StDisconnected); });
}

const TIRCChannel *TIRCClient::FindChannel(const QString &name) const
{
    for (const TIRCChannel &c : m_channels)
        if (c.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

TIRCChannel *TIRCClient::channel(const QString &name)
{
    return const_cast<TIRCChannel *>(FindChannel(name));
}

void TIRCClient::ConnectAndLogOn(int timeoutMs)
{
    setState(StConnecting);
    Connect(timeoutMs);
}

void TIRCClient::Quit(const QString &reason, bool force)
{
    if (m_state == StDisconnected && !IsConnecting())
        return;
    setState(StDisconnecting);
    if (IsConnected())
        SendRaw(QStringLiteral("QUIT :") + reason);
    if (force)
        FlushAndClose();
    else
        Disconnect();
    if (!IsConnected())
        setState(StDisconnected);
}

bool TIRCClient::SendRaw(const QString &lineIn, QString *error, bool secret)
{
    const QString line = SafeIRCLine(lineIn);
    if (!WriteBytes(line.toUtf8() + "\r\n", error))
        return false;
    if (Log)
        Log->Sent(line, secret);
    return true;
}

bool TIRCClient::Join(const QString &name, QString *error)
{
    return SendRaw(QStringLiteral("JOIN ") + name.trimmed(), error);
}

bool TIRCClient::Part(const QString &name, const QString &reason, QString *error)
{
    return SendRaw(QStringLiteral("PART %1 :%2").arg(name, reason), error);
}

bool TIRCClient::Say(const QString &target, const QString &text, QString *error)
{
    return SendRaw(QStringLiteral("PRIVMSG %1 :%2").arg(target, text), error);
}

void TIRCClient::StreamStarts()
{
    m_splitter.Clear();
    m_channels.clear();
    m_addresses.clear();
    m_currentNick.clear();
}

void TIRCClient::BytesReceived(const QByteArray &bytes)
{
    m_splitter.Feed(bytes, [this](const QByteArray &line) {
        TIRCMessage m;
        const bool parsed = TIRCMessage::Parse(line, m);
        const QString text = QString::fromUtf8(line);
        if (Log)
            Log->Received(text);
        emit RawLine(text);
        if (parsed)
            handle(m);
    });
}

void TIRCClient::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit StateChanged(state);
}

bool TIRCClient::isMe(const QString &nick) const
{
    return !nick.isEmpty() &&
           nick.compare(m_currentNick.isEmpty() ? m_triedNick : m_currentNick, Qt::CaseInsensitive) == 0;
}

bool TIRCClient::isChannelName(const QString &name) const
{
    return !name.isEmpty() && QStringLiteral("#&+!").contains(name[0]);
}

void TIRCClient::addUser(TIRCChannel &c, const QString &nickIn)
{
    const QString nick = withoutModes(nickIn);
    if (!nick.isEmpty() && !c.HasUser(nick) && c.Users.size() < kMaxUsers)
        c.Users << nick;
}

void TIRCClient::nickInUse(const QString &nick)
{
    if (m_state != StLoggingOn || ++m_nickTries > kMaxNickTries)
        return;
    QString alt = AltNick;
    if (OnNickInUse)
        OnNickInUse(nick, alt);
    AltNick = alt;
    if (alt.isEmpty() || alt.compare(nick, Qt::CaseInsensitive) == 0)
        return; // nothing else to try
    m_triedNick = alt;
    SendRaw(QStringLiteral("NICK ") + alt);
}

QString TIRCClient::AddressOf(const QString &nick) const
{
    return m_addresses.value(nick.toLower());
}

void TIRCClient::handle(const TIRCMessage &m)
{
    const QString &cmd = m.Command;
    if (!m.Nick.isEmpty() && (!m.User.isEmpty() || !m.Host.isEmpty())) {
        const QString key = m.Nick.toLower();
        if (m_addresses.contains(key) || m_addresses.size() < kMaxUsers)
            m_addresses.insert(key, m.User + u'@' + m.Host);
    }
    const int numeric = m.Numeric();
    if (cmd == QLatin1String("PING")) {
        SendRaw(QStringLiteral("PONG :") + m.Param(int(m.Params.size()) - 1));
        emit PingPong();
    } else if (cmd == QLatin1String("PONG")) {
        emit PingPong();
    } else if (numeric == 1) {
        m_currentNick = m.Param(0).isEmpty() ? m_triedNick : m.Param(0);
        setState(StConnected);
    } else if (numeric == 433 || numeric == 436) {
        if (m_state == StLoggingOn)
            nickInUse(m.Param(1));
        else
            emit ServerError(m.Nick.isEmpty() ? QStringLiteral("Server") : m.Nick, numeric,
                             m.Params.mid(1).join(u' '));
    } else if (cmd == QLatin1String("JOIN")) {
        const QString name = m.Param(0);
        if (isMe(m.Nick)) {
            if (!channel(name) && int(m_channels.size()) < kMaxChannels) {
                m_channels.push_back({name, QString(), {}});
                addUser(m_channels.back(), m.Nick);
                emit SelfJoined(name);
            }
        } else if (TIRCChannel *c = channel(name)) {
            addUser(*c, m.Nick);
            emit UserJoined(c->Name, m.Nick);
        }
    } else if (cmd == QLatin1String("PART")) {
        const QString name = m.Param(0);
        if (isMe(m.Nick)) {
            const auto it = std::find_if(m_channels.begin(), m_channels.end(), [&name](const TIRCChannel &c) {
                return c.Name.compare(name, Qt::CaseInsensitive) == 0;
            });
            if (it != m_channels.end()) {
                const QString kept = it->Name;
                m_channels.erase(it);
                emit SelfParted(kept);
            }
        } else if (TIRCChannel *c = channel(name)) {
            c->Users.removeIf([&m](const QString &u) { return u.compare(m.Nick, Qt::CaseInsensitive) == 0; });
            emit UserParted(c->Name, m.Nick, m.Param(1));
        }
    } else if (cmd == QLatin1String("KICK")) {
        const QString name = m.Param(0), victim = m.Param(1);
        TIRCChannel *c = channel(name);
        if (!c)
            return;
        const QString kept = c->Name;
        if (isMe(victim)) {
            m_channels.erase(m_channels.begin() + (c - m_channels.data()));
            emit SelfKicked(kept, m.Nick, m.Param(2));
        } else {
            c->Users.removeIf(
                [&victim](const QString &u) { return u.compare(victim, Qt::CaseInsensitive) == 0; });
            emit UserKicked(kept, victim, m.Nick, m.Param(2));
        }
    } else if (cmd == QLatin1String("QUIT")) {
        for (TIRCChannel &c : m_channels)
            if (c.Users.removeIf(
                    [&m](const QString &u) { return u.compare(m.Nick, Qt::CaseInsensitive) == 0; }))
                emit NamesChanged(c.Name);
    } else if (cmd == QLatin1String("NICK")) {
        const QString now = m.Param(0);
        if (isMe(m.Nick))
            m_currentNick = now;
        for (TIRCChannel &c : m_channels) {
            for (QString &u : c.Users)
                if (u.compare(m.Nick, Qt::CaseInsensitive) == 0)
                    u = now;
            emit NamesChanged(c.Name);
        }
    } else if (numeric == 353) {
        // "= #channel :nick @nick +nick"
        if (TIRCChannel *c = channel(m.Param(2))) {
            for (const QString &nick : m.Param(3).split(u' ', Qt::SkipEmptyParts))
                addUser(*c, nick);
        }
    } else if (numeric == 366) {
        if (const TIRCChannel *c = FindChannel(m.Param(1)))
            emit NamesChanged(c->Name);
    } else if (numeric == 332 || cmd == QLatin1String("TOPIC")) {
        const QString name = numeric == 332 ? m.Param(1) : m.Param(0);
        if (TIRCChannel *c = channel(name)) {
            c->Topic = numeric == 332 ? m.Param(2) : m.Param(1);
            emit TopicChanged(c->Name);
        }
    } else if (cmd == QLatin1String("PRIVMSG") || cmd == QLatin1String("NOTICE")) {
        const QString target = m.Param(0);
        const QString text = m.Param(1);
        QString ctcp, argument;
        if (SplitCTCP(text, ctcp, argument)) {
            if (cmd == QLatin1String("PRIVMSG"))
                handleCTCP(m, ctcp, argument);
            return;
        }
        const TIRCChannel *c = isChannelName(target) ? FindChannel(target) : nullptr;
        const QString channelName = c ? c->Name : isChannelName(target) ? target : QString();
        if (cmd == QLatin1String("PRIVMSG"))
            emit MessageReceived(m, channelName, text);
        else
            emit NoticeReceived(m, channelName, text);
    } else if (cmd == QLatin1String("ERROR")) {
        emit ServerError(QStringLiteral("Server"), 0, m.Param(0));
    } else if (numeric >= 400 && numeric < 600) {
        emit ServerError(m.Nick.isEmpty() ? QStringLiteral("Server") : m.Nick, numeric,
                         m.Params.mid(1).join(u' '));
    }
}

void TIRCClient::handleCTCP(const TIRCMessage &m, const QString &command, const QString &argument)
{
    QString answer;
    if (command == QLatin1String("VERSION"))
        answer = VersionReply;
    else if (command == QLatin1String("FINGER"))
        answer = FingerReply;
    else if (command == QLatin1String("CLIENTINFO"))
        answer = ClientInfoReply;
    else if (command == QLatin1String("PING"))
        answer = argument.left(64);
    if ((answer.isEmpty() && command != QLatin1String("PING")) || m.Nick.isEmpty())
        return;
    if (m_lastCTCPReply.isValid() && m_lastCTCPReply.elapsed() < kCTCPReplyGapMs)
        return;
    m_lastCTCPReply.start();
    SendRaw(QStringLiteral("NOTICE %1 :%2").arg(m.Nick, MakeCTCP(command, answer)));
}
