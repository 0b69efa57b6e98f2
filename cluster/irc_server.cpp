#include "cluster/irc_server.h"

#include "cluster/spot_check.h"
#include "core/base/product_name.h"
#include "core/base/translate.h"

namespace {

TChannelViewFactory &factoryCell()
{
    static TChannelViewFactory factory;
    return factory;
}

const QString kCQDX = QStringLiteral("#CQDX");
constexpr QChar kColour(3);

} // namespace

void SetChannelViewFactory(TChannelViewFactory factory)
{
    factoryCell() = std::move(factory);
}

TChannelView *MakeChannelView()
{
    return factoryCell() ? factoryCell()() : nullptr;
}

TIRCServer::TIRCServer(TTNKINI &ini, TServerCollection *collection, const QStringList &settings)
    : TServerConnection(ini, collection, settings, std::make_unique<TIRCClient>())
{
    Kind = 2;
    TIRCClient *c = IRCClient();
    const QString call = OwnCall().trimmed();
    c->Nick = call;
    c->AltNick = call + QLatin1Char('1');
    c->Username = call;
    c->RealName = (call + QStringLiteral(" using ") + ProductName()).left(33);
    c->Password = call;
    c->FingerReply = QStringLiteral("Using %1 by %2").arg(ProductName(), call);
    c->ClientInfoReply = c->FingerReply;
    c->VersionReply = ProductName() + QStringLiteral(" Client");
    c->OnNickInUse = [this](const QString &nick, QString &alt) { NickInUse(nick, alt); };
    if (c->Host.isEmpty())
        c->Host = QStringLiteral("localhost");
    if (c->Port == 0)
        c->Port = 6667;
    m_createChannelWindow = SettingValue(QStringLiteral("CreateChannelWindow"))
                                .trimmed()
                                .compare(QLatin1String("N"), Qt::CaseInsensitive) != 0;

    connect(c, &TIRCClient::RawLine, this, [this] {
        LastReceived = TCPNow();
        Connecting = false;
    });
    connect(c, &TIRCClient::PingPong, this, [this] {
        LastReceived = TCPNow();
        LastErrorCode = 0;
        LastErrorText.clear();
    });
    connect(c, &TIRCClient::MessageReceived, this, &TIRCServer::MessageReceived);
    connect(c, &TIRCClient::NoticeReceived, this,
            [this](const TIRCMessage &m, const QString &channel, const QString &text) {
                ShowInChannel(channel, text, LineCode::Notice, m.Nick);
            });
    connect(c, &TIRCClient::StateChanged, this, &TIRCServer::stateChanged);
    connect(c, &TIRCClient::UserJoined, this, [this](const QString &channel, const QString &nick) {
        ShowInChannel(channel, QStringLiteral(" Just joined ") + channel, LineCode::UserJoined, nick);
    });
    connect(c, &TIRCClient::SelfJoined, this, [this](const QString &channel) {
        OpenChannelWindow(channel);
        requestRefresh(false, true);
    });
    connect(c, &TIRCClient::UserParted, this,
            [this](const QString &channel, const QString &nick, const QString &reason) {
                ShowInChannel(channel,
                              nick + QStringLiteral(" Just left ") + channel + QLatin1Char('(') + reason +
                                  QLatin1Char(')'),
                              LineCode::PartMessage, QStringLiteral("<----"));
            });
    connect(c, &TIRCClient::SelfParted, this, [this](const QString &channel) {
        showLine(QStringLiteral("You parted from Channel: ") + channel, QStringLiteral(">>> "),
                 LineCode::PartMessage);
        leftChannel(channel);
        if (TChannelView *view = FindChannelWindow(channel))
            view->ShowChannelStatus(TranslateText(QStringLiteral("Not connected to the Channel")),
                                    LineCode::ChannelNote);
        requestRefresh(false, true);
    });
    connect(c, &TIRCClient::UserKicked, this,
            [this](const QString &channel, const QString &victim, const QString &kicker, const QString &) {
                ShowInChannel(channel,
                              victim + QStringLiteral(" has been kicked of channel ") + channel +
                                  QStringLiteral(" by ") + kicker,
                              LineCode::UserKicked, QStringLiteral("---->"));
            });
    connect(c, &TIRCClient::SelfKicked, this,
            [this](const QString &channel, const QString &kicker, const QString &reason) {
                ShowInChannel(channel,
                              kicker + QStringLiteral(" has been kicked off channel ") + channel +
                                  QStringLiteral(" because ") + reason,
                              LineCode::KickedOff, QStringLiteral("---->"));
                leftChannel(channel);
            });
    connect(c, &TIRCClient::NamesChanged, this, [this](const QString &channel) {
        if (TChannelView *view = FindChannelWindow(channel))
            view->RefreshUsers();
    });
    connect(c, &TIRCClient::TopicChanged, this, [this](const QString &channel) {
        if (TChannelView *view = FindChannelWindow(channel))
            view->SetTitle(ChannelTitle(channel));
    });
    connect(c, &TIRCClient::ServerError, this, [this](const QString &sender, int code, const QString &text) {
        if (Window())
            showLine(QStringLiteral("Error:") + text + QStringLiteral(", ") + QString::number(code), sender,
                     LineCode::Notice);
    });
}

TIRCServer::~TIRCServer()
{
    Client()->blockSignals(true);
    LeaveChannels();
    if (IsConnected())
        IRCClient()->SendRaw(QStringLiteral("QUIT :") + closingReason());
    for (const Registered &r : std::exchange(m_windows, {}))
        if (r.Object)
            r.View->ReleaseView();
}

TIRCClient *TIRCServer::IRCClient() const
{
    return static_cast<TIRCClient *>(Client());
}

QString TIRCServer::closingReason() const
{
    return (OwnCall().trimmed() + QStringLiteral(" is Closing ") + ProductName()).left(37);
}

void TIRCServer::stateChanged(int state)
{
    const QString host = ClientHost();
    switch (state) {
    case TIRCClient::StDisconnecting:
        ShowStatusMessage(TranslateText(QStringLiteral("Disconnecting")), LineCode::Disconnecting);
        break;
    case TIRCClient::StDisconnected:
        ShowStatusMessage(TranslateText(QStringLiteral("Disconnected")), LineCode::Disconnected);
        break;
    case TIRCClient::StConnecting:
        ShowStatusMessage(TranslateText(QStringLiteral("Connecting")), LineCode::Connecting);
        break;
    case TIRCClient::StLoggingOn:
        ShowStatusMessage(TranslateText(QStringLiteral("Loging on to: ")) + host, LineCode::LoggingOn);
        break;
    case TIRCClient::StConnected: {
        ShowStatusMessage(TranslateText(QStringLiteral("Connected to: ")) + host, LineCode::Connected);
        const QPointer<TIRCServer> alive(this);
        for (const QString &entry : SettingValue(QStringLiteral("Join")).split(u';')) {
            const QString channel = entry.trimmed();
            if (channel.isEmpty() || !alive)
                break;
            JoinChannel(channel);
        }
        break;
    }
    default:
        break;
    }
}

void TIRCServer::LinkEnded()
{
    CQDXChannel.clear(); // the state change tells the operator
}

void TIRCServer::leftChannel(const QString &channel)
{
    if (channel.compare(kCQDX, Qt::CaseInsensitive) == 0 ||
        channel.compare(CQDXChannel, Qt::CaseInsensitive) == 0)
        CQDXChannel.clear();
}

void TIRCServer::StartClient(int timeoutMs)
{
    IRCClient()->ConnectAndLogOn(timeoutMs);
}

void TIRCServer::CloseLink(bool force)
{
    IRCClient()->Quit(closingReason(), force);
}

bool TIRCServer::SendText(const QString &text, bool secret)
{
    if (Connecting)
        return true;
    QString error;
    if (!IRCClient()->SendRaw(text, &error, secret)) {
        HandleError(0, error);
        return false;
    }
    return true;
}

bool TIRCServer::SendKeepAlive()
{
    // a server answers a ping; an empty line it would ignore
    return SendLine(KeepAliveText.isEmpty() ? QStringLiteral("PING :") + ClientHost() : KeepAliveText);
}

void TIRCServer::ShowStatusMessage(const QString &text, int state)
{
    showLine(text, QStringLiteral(">>> "), LineCode::Status);
    if (state != 0)
        UpdateStatus(QString(), state);
}

void TIRCServer::UpdateStatus(const QString &text, int state)
{
    TServerConnection::UpdateStatus(text, state);
    for (const TIRCChannel &channel : IRCClient()->Channels())
        if (TChannelView *view = FindChannelWindow(channel.Name))
            view->ShowChannelStatus(text, state);
}

void TIRCServer::LeaveChannels()
{
    const QString reason = closingReason();
    std::vector<QString> names;
    for (const TIRCChannel &channel : IRCClient()->Channels())
        names.push_back(channel.Name);
    for (const QString &name : names) {
        IRCClient()->Part(name, reason);
        CloseChannelWindow(name);
    }
}

void TIRCServer::JoinChannel(const QString &channel)
{
    QString error;
    if (!IRCClient()->Join(channel, &error))
        HandleError(0, error);
}

QString TIRCServer::GetCaption() const
{
    return QStringLiteral("IRC ") + TranslateText(QStringLiteral("Server")) + QLatin1Char(' ') + Name;
}

TChannelView *TIRCServer::FindChannelWindow(const QString &channel) const
{
    if (channel.isEmpty())
        return nullptr;
    for (const Registered &r : m_windows)
        if (r.Channel.compare(channel, Qt::CaseInsensitive) == 0)
            return r.Object ? r.View : nullptr;
    return nullptr;
}

void TIRCServer::RegisterChannelWindow(const QString &channel, TChannelView *view)
{
    UnregisterChannelWindow(channel);
    if (view)
        m_windows.push_back({channel, view->AsObject(), view});
    requestRefresh(false);
}

void TIRCServer::UnregisterChannelWindow(const QString &channel)
{
    std::erase_if(m_windows, [&channel](const Registered &r) {
        return r.Channel.compare(channel, Qt::CaseInsensitive) == 0 || !r.Object;
    });
}

void TIRCServer::CloseChannelWindow(const QString &channel)
{
    TChannelView *view = FindChannelWindow(channel);
    UnregisterChannelWindow(channel);
    if (view)
        view->ReleaseView();
}

QString TIRCServer::ChannelTitle(const QString &channel) const
{
    QString title = QStringLiteral("IRC ") + TranslateText(QStringLiteral("Server")) + QLatin1Char(':') +
                    Name + QStringLiteral(", ") + TranslateText(QStringLiteral("Channel: ")) + channel;
    title += QStringLiteral("/Nick=") + IRCClient()->CurrentNick();
    const TIRCChannel *c = IRCClient()->FindChannel(channel);
    title += QStringLiteral(", ") + (c ? c->Topic : QString());
    return title;
}

QString TIRCServer::FindChannelOfUser(const QString &nick) const
{
    for (const TIRCChannel &channel : IRCClient()->Channels())
        if (channel.HasUser(nick))
            return channel.Name;
    return QString();
}

void TIRCServer::ShowInChannel(const QString &channel, const QString &text, int code, const QString &sender)
{
    if (TChannelView *view = FindChannelWindow(channel))
        view->AddChannelLine(text, sender, code);
    else
        showLine(text, sender, code);
}

void TIRCServer::OpenChannelWindow(const QString &channel)
{
    TChannelView *view = FindChannelWindow(channel);
    const bool made = !view && m_createChannelWindow;
    if (made)
        view = MakeChannelView();
    // only the first channel of a server started at program start goes without a window
    m_createChannelWindow = true;
    if (channel.toUpper().contains(QLatin1String("CQDX"))) {
        Kind = 4;
        CQDXChannel = channel;
    }
    if (!view)
        return;
    RegisterChannelWindow(channel, view);
    view->SetTitle(ChannelTitle(channel));
    view->SetServerAndChannel(Name, channel);
    if (made)
        view->RestoreChannelLayout();
    UpdateStatus(QString(), LineCode::NoState);
    view->ShowView();
}

void TIRCServer::NickInUse(const QString &nick, QString &altNick) const
{
    if (nick.isEmpty() || nick.compare(OwnCall().trimmed(), Qt::CaseInsensitive) == 0)
        return; // the client falls back to the alternative nick
    altNick = nick.left(nick.size() - 1) + QChar(nick.back().unicode() + 1);
}

void TIRCServer::MessageReceived(const TIRCMessage &m, const QString &channelIn, const QString &text)
{
    QString channel = channelIn;
    QString shown = text;
    int code = LineCode::IRCMessage;
    if (!channel.isEmpty()) {
        code = LineCode::ChannelMessage;
        if (channel.compare(kCQDX, Qt::CaseInsensitive) == 0) {
            QString colour;
            if (shown.startsWith(kColour)) {
                const qsizetype blank = shown.indexOf(u' ');
                colour = (blank < 0 ? shown : shown.left(blank)).trimmed();
                shown = blank < 0 ? QString() : shown.mid(blank + 1).trimmed();
            }
            const auto nickIs = [&m](const char *name) {
                return m.Nick.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
            };
            if (colour == kColour + QStringLiteral("1,15") || nickIs("dxs") || nickIs("ddx")) {
                if (shown.contains(u':')) {
                    code = LineCode::ChannelAnnouncement;
                } else {
                    code = LineCode::DXSpot;
                    // the time "1234Z" at the end stands as a word of its own
                    if (shown.size() >= 6 && shown[shown.size() - 6] != u' ')
                        shown.insert(shown.size() - 5, u' ');
                }
            } else if (colour == kColour + QStringLiteral("0,6") || nickIs("SolarMonitor")) {
                code = LineCode::SolarReport;
                shown = StripColourCodes(shown);
            }
            code = ClassifyLine(shown, code);
        }
    } else {
        TIRCClient *c = IRCClient();
        if (c->LoggedOn() && m.Param(0).compare(c->CurrentNick(), Qt::CaseInsensitive) == 0) {
            channel = FindChannelOfUser(m.Nick);
            const QString params = m.Params.join(u' ').toUpper();
            const QString allowed = SettingValue(QStringLiteral("SpotService")).trimmed();
            if (params.contains(QLatin1String("DX SUMMIT")) &&
                (allowed.isEmpty() || allowed.compare(m.Nick, Qt::CaseInsensitive) == 0)) {
                SpotServiceNick = m.Nick;
                return;
            }
            if (SpotServiceNick.isEmpty() || m.Nick.compare(SpotServiceNick, Qt::CaseInsensitive) != 0) {
                code = LineCode::PrivateTalk;
            } else {
                if (params.contains(QLatin1String(": "))) {
                    code = LineCode::Announcement;
                } else if (params.contains(QLatin1String("I="))) {
                    code = LineCode::WWVLine;
                    shown = StripColourCodes(shown);
                } else {
                    code = LineCode::ServiceSpot;
                }
                if (!CQDXChannel.isEmpty())
                    channel = CQDXChannel;
                QString line = shown;
                code = ClassifyLine(line, code);
            }
        }
    }
    ShowInChannel(channel, shown, code, m.Nick);
}
