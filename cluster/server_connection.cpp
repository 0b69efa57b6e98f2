#include "cluster/server_connection.h"

#include "cluster/cluster_notices.h"
#include "cluster/logging.h"
#include "cluster/spot_check.h"
#include "cluster/telnet_client.h"
#include "cluster/traffic_log.h"
#include "core/base/dialog_hooks.h"
#include "core/base/text_fields.h"
#include "core/base/text_patterns.h"
#include "core/base/translate.h"

#include <QTimer>

namespace {

std::function<QDateTime()> &clockCell()
{
    static std::function<QDateTime()> clock;
    return clock;
}

// The node gets this long for the farewell before the link ends.
constexpr int kByeMs = 200;

QString nameOf(const QString &line)
{
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? line.trimmed() : line.left(eq).trimmed();
}

} // namespace

QString SettingsValue(const QStringList &settings, const QString &name)
{
    for (const QString &line : settings) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0 && line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return QString();
}

void SetTCPClock(std::function<QDateTime()> clock)
{
    clockCell() = std::move(clock);
}

QDateTime TCPNow()
{
    return clockCell() ? clockCell()() : QDateTime::currentDateTime();
}

// ---------------------------------------------------------------------------
// TServerCollection

TServerCollection::~TServerCollection()
{
    const std::vector<TServerConnection *> items = std::move(m_items);
    m_items.clear();
    // each connection says goodbye and ends its link as it goes (no timer: the program may be ending)
    for (TServerConnection *c : items) {
        c->m_collection = nullptr;
        c->UserDisconnect = true;
        delete c;
    }
}

bool TServerCollection::Contains(const TServerConnection *c) const
{
    return std::find(m_items.begin(), m_items.end(), c) != m_items.end();
}

int TServerCollection::IndexOfName(const QString &name) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->Name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

TServerConnection *TServerCollection::FindByName(const QString &name) const
{
    const int i = IndexOfName(name);
    return i < 0 ? nullptr : m_items[size_t(i)];
}

void TServerCollection::RemoveByName(const QString &name)
{
    const int i = IndexOfName(name);
    if (i < 0)
        return;
    TServerConnection *c = m_items[size_t(i)];
    m_items.erase(m_items.begin() + i);
    c->m_collection = nullptr;
    c->Disconnect(true);
    c->deleteLater();
}

// ---------------------------------------------------------------------------
// TServerConnection

TServerConnection::TServerConnection(TTNKINI &ini, TServerCollection *collection, const QStringList &settings,
                                     std::unique_ptr<TNetClient> client)
    : Classifier(ini), m_collection(collection), m_client(std::move(client))
{
    Created = TCPNow();
    if (m_collection)
        m_collection->m_items.push_back(this);
    KeepAliveMinutes = 2;
    if (!settings.isEmpty()) {
        Settings = settings;
        Name = SettingValue(QStringLiteral("Name"));
        for (qsizetype i = 0; i < Settings.size(); ++i) {
            if (nameOf(Settings[i]).compare(QLatin1String("Script"), Qt::CaseInsensitive) == 0) {
                m_scriptStart = int(i) + 1;
                break;
            }
        }
        ScriptLine = m_scriptStart;
        AltHostIndex = 1;
    }
    m_log = std::make_unique<TTrafficLog>(Name);
    if (!Settings.isEmpty()) {
        m_client->Host = SettingValue(QStringLiteral("Host")).trimmed();
        bool ok = false;
        const uint port = SettingValue(QStringLiteral("Port")).trimmed().toUInt(&ok);
        m_client->Port = ok && port <= 65535 ? quint16(port) : 0;
    }
    m_client->Log = m_log.get();
    Classifier.ClusterLog = [this](const QString &line) {
        if (m_collection && m_collection->ClusterLog)
            m_collection->ClusterLog(line);
    };

    TNetClient *c = m_client.get();
    connect(c, &TNetClient::LinkUp, this, [this] {
        ClientConnected();
        if (ConnectLoopRunning) {
            ConnectLoopRunning = false;
            loopEnded();
        }
    });
    connect(c, &TNetClient::StatusText, this,
            [this](const QString &text, int state) { UpdateStatus(text, state); });
    connect(c, &TNetClient::LinkDown, this, [this] { LinkEnded(); });
    connect(c, &TNetClient::ConnectFailed, this, [this](int code, const QString &text) {
        if (ConnectLoopRunning)
            attemptFailed(code, text);
        else
            HandleError(code, text);
    });
    connect(c, &TNetClient::LinkFailed, this,
            [this](int code, const QString &text) { HandleError(code, text); });
}

TServerConnection::~TServerConnection()
{
    if (m_collection) {
        auto &items = m_collection->m_items;
        items.erase(std::remove(items.begin(), items.end(), this), items.end());
    }
    if (m_client) {
        m_client->blockSignals(true);
        m_client->FlushAndClose();
    }
    if (TServerView *w = Window())
        w->ReleaseView();
}

TServerView *TServerConnection::Window() const
{
    return m_windowObject ? m_window : nullptr;
}

void TServerConnection::SetWindow(TServerView *view)
{
    m_window = view;
    m_windowObject = view ? view->AsObject() : nullptr;
}

QString TServerConnection::SettingValue(const QString &name) const
{
    return SettingsValue(Settings, name);
}

QString TServerConnection::ClientHost() const
{
    return m_client->Host;
}

quint16 TServerConnection::ClientPort() const
{
    return m_client->Port;
}

void TServerConnection::NotifyConnecting()
{
    ShowStatusMessage(TranslateText(QStringLiteral("Connecting")), LineCode::Connecting);
}

void TServerConnection::NotifyConnected()
{
    ShowStatusMessage(TranslateText(QStringLiteral("Connected")), LineCode::Connected);
}

void TServerConnection::LinkEnded()
{
    ShowStatusMessage(TranslateText(QStringLiteral("Disconnected")), LineCode::Disconnected);
}

void TServerConnection::showLine(const QString &text, const QString &sender, int code)
{
    if (TServerView *w = Window())
        w->ShowLine(text, sender, code);
}

void TServerConnection::requestRefresh(bool clearStatus, bool rebuildButtons)
{
    emit ClusterNotices().TelnetRefreshRequested(clearStatus, rebuildButtons);
}

void TServerConnection::ShowStatusMessage(const QString &text, int state)
{
    if (!Window())
        return;
    showLine(text, QStringLiteral(">>> "), LineCode::Status);
    if (state != 0)
        UpdateStatus(QString(), state);
}

void TServerConnection::UpdateStatus(const QString &text, int state)
{
    if (TServerView *w = Window())
        w->ShowStatus(text, state);
    requestRefresh(false);
}

void TServerConnection::Connect()
{
    UserDisconnect = false;
    WaitingForInternet = false;
    NoAutoReconnect = false;
    LastErrorCode = 0;
    LastErrorText.clear();
    connectLoop();
}

void TServerConnection::connectLoop()
{
    ConnectLoopRunning = true;
    attempt();
}

void TServerConnection::attempt()
{
    ++m_attempt;
    Connecting = true;
    m_byeSent = false;
    // every attempt runs the whole script
    ScriptLine = m_scriptStart;
    StartClient(ConnectTimeoutMs());
}

void TServerConnection::StartClient(int timeoutMs)
{
    m_client->Connect(timeoutMs);
}

void TServerConnection::StopClient(bool force)
{
    if (force)
        m_client->FlushAndClose();
    else
        m_client->Disconnect();
}

void TServerConnection::attemptFailed(int code, const QString &text)
{
    HandleError(code, text);
    const QPointer<TServerConnection> alive(this);
    if (Settings.isEmpty()) {
        ConnectLoopRunning = false;
    } else {
        const QStringList alternates = SettingValue(QStringLiteral("AltHost")).split(u';');
        const QString alternate = AltHostIndex >= 1 && AltHostIndex <= alternates.size()
                                      ? alternates[AltHostIndex - 1].trimmed()
                                      : QString();
        if (UserDisconnect || alternate.isEmpty()) {
            ConnectLoopRunning = false;
            AltHostIndex = 1;
        } else {
            ++AltHostIndex;
            TMessageBoxRequest box;
            box.icon = TMsgBox::Warning;
            box.title = GetCaption();
            box.text = FormatWithTexts(
                TranslateText(QStringLiteral(
                    "Error  %s while connecting to %s\r\nWould you like to try the alternate Host %s ?")),
                {LastErrorText, ClientHost(), alternate});
            box.buttons = TMsgBox::Yes | TMsgBox::No;
            box.defaultButton = TMsgBox::Yes;
            const bool yes = ShowMessageBox(nullptr, box) == TMsgBox::Yes;
            if (!alive)
                return; // removed while the question was open
            if (!yes) {
                ConnectLoopRunning = false;
                AltHostIndex = 1;
                NoAutoReconnect = true;
            }
            m_client->Host = alternate;
        }
    }
    if (!ConnectLoopRunning) {
        loopEnded();
        return;
    }
    // the next attempt starts from the event loop, not inside the failed socket's signal
    const quint64 failed = m_attempt;
    QTimer::singleShot(0, this, [this, failed] {
        if (ConnectLoopRunning && m_attempt == failed)
            attempt();
    });
}

void TServerConnection::loopEnded()
{
    requestRefresh(true);
    if (AfterConnectAttempt) {
        const auto after = AfterConnectAttempt;
        after(this); // may remove this connection
    }
}

void TServerConnection::Disconnect(bool force)
{
    UserDisconnect = true;
    if (ConnectLoopRunning) {
        // an attempt under way is given up; the loop ends here
        ConnectLoopRunning = false;
        ++m_attempt;
        Connecting = false;
        m_client->Abort();
        loopEnded();
    } else {
        CloseLink(force);
    }
    requestRefresh(true);
}

void TServerConnection::CloseLink(bool)
{
    sayBye();
    const quint64 current = m_attempt;
    QTimer::singleShot(kByeMs, this, [this, current] {
        if (m_attempt == current && UserDisconnect)
            m_client->Disconnect();
    });
}

void TServerConnection::sayBye()
{
    if (!m_byeSent && !Connecting && IsConnected()) {
        m_byeSent = true;
        SendLine(QStringLiteral("Bye"));
    }
}

bool TServerConnection::SendText(const QString &, bool)
{
    return false;
}

bool TServerConnection::IsConnected() const
{
    return m_client->IsConnected();
}

QString TServerConnection::GetCaption() const
{
    return TranslateText(QStringLiteral("Server")) + QLatin1Char(' ') + Name;
}

void TServerConnection::HandleError(int code, const QString &text)
{
    Connecting = false;
    LastErrorCode = code;
    if (code == TNetClient::kConnectionReset) {
        ++SSID;
        ReconnectNextSSID = true;
    }
    LastErrorText = text;
    QString shown = TranslateText(text);
    if (code != 0)
        shown += QLatin1Char(' ') + TranslateText(QStringLiteral("RACBErrorCode")) + QLatin1Char(' ') +
                 QString::number(code);
    if (!shown.isEmpty())
        ShowStatusMessage(shown, LineCode::NoState);
}

void TServerConnection::AutoReconnect()
{
    if (Connecting || NoAutoReconnect)
        return;
    ReconnectNextSSID = false;
    ++Reconnects;
    LastReceived = TCPNow();
    Connect();
}

QString TServerConnection::NextScriptCommand(QString &argument)
{
    argument.clear();
    if (ScriptLine < 0)
        return QString();
    while (ScriptLine < Settings.size()) {
        const QString line = Settings[ScriptLine].trimmed();
        if (line.isEmpty() || !line.startsWith(u'/')) {
            ++ScriptLine;
            continue;
        }
        const qsizetype blank = line.indexOf(u' ');
        QString command = (blank < 0 ? line : line.left(blank)).toUpper();
        command.remove(u'\r').remove(u'\n').remove(u' ').remove(u'/');
        if (blank >= 0)
            argument = line.mid(blank + 1).trimmed();
        return command;
    }
    return QString();
}

QString TServerConnection::substituteCall(const QString &argumentIn)
{
    QString argument = argumentIn;
    const qsizetype at = argument.indexOf(QLatin1String("$$$$"));
    if (at >= 0) {
        const qsizetype ownSSID = argument.indexOf(QLatin1String("$$$$-"));
        if (!m_callChosen) {
            m_callChosen = true;
            CallUsed = OwnCall().trimmed();
            if (ownSSID >= 0) {
                SSID = StrToIntLoose(argument.mid(ownSSID + 5, 1));
            } else {
                int counter = 0;
                int &shared = m_collection ? m_collection->SSIDCounter : counter;
                if (shared >= 10)
                    shared = 0;
                SSID = shared++;
            }
        }
        const QString call =
            ownSSID >= 0 || SSID <= 0 ? CallUsed : CallUsed + QLatin1Char('-') + QString::number(SSID);
        argument.insert(at, call);
    }
    argument.remove(u'!').remove(u'$');
    return argument;
}

void TServerConnection::RunLoginScript(const QString &line, int code)
{
    Q_UNUSED(code)
    const QString upper = line.toUpper();
    if (!ScriptRunning())
        return;
    if (isRefusal(upper)) {
        refused();
        return;
    }
    while (true) {
        QString argument;
        const QString command = NextScriptCommand(argument);
        if (command.isEmpty())
            return;
        switch (command[0].unicode()) {
        case u'K':
            KeepAliveText = argument;
            break;
        case u'S':
            SendText(substituteCall(argument), true);
            break;
        case u'T':
            KeepAliveMinutes = StrToIntLoose(argument);
            if (KeepAliveMinutes < 1)
                KeepAliveMinutes = 2;
            break;
        case u'W': {
            const QString wanted = argument.toUpper();
            const bool seen = upper.contains(wanted) ||
                              (wanted == QLatin1String("LOGIN") && upper.contains(QLatin1String("CALL")));
            if (!seen)
                return; // tried again on the next line
            break;
        }
        default: // P and unknown commands: nothing to do
            break;
        }
        ++ScriptLine;
    }
}

bool TServerConnection::isRefusal(const QString &upper)
{
    return upper.contains(QLatin1String("SORRY")) && upper.contains(QLatin1String("ON ANOTHER PORT"));
}

void TServerConnection::refused()
{
    // the next supervision tick reconnects; the script then sends the call with the next SSID
    ++SSID;
    ReconnectNextSSID = true;
}

int TServerConnection::ClassifyLine(QString &line, int codeIn)
{
    const bool scriptRan = ScriptRunning();
    if (scriptRan)
        RunLoginScript(line, codeIn);
    int code = codeIn;
    try {
        code = Classifier.ClassifyLine(line, codeIn);
    } catch (const std::exception &e) {
        // the line is still shown; only its entry in the cluster log or the settings is missing
        qCWarning(lcCluster) << "cluster line not kept:" << e.what();
        code = codeIn == LineCode::Unclassified ? LineCode::Status : codeIn;
    }
    // a node refuses the call after the script sent it, when the script has ended: its own message
    // (no spot, announcement or talk) counts then too
    if (!scriptRan && codeIn == LineCode::Unclassified && code == LineCode::Status &&
        isRefusal(line.toUpper()))
        refused();
    return code;
}

void TServerConnection::FlushPendingLine()
{
    if (PendingLine.isEmpty())
        return;
    QString line = std::exchange(PendingLine, QString());
    const int code = ClassifyLine(line, LineCode::Unclassified);
    showLine(line, QStringLiteral("> "), code);
}

bool TServerConnection::SendKeepAlive()
{
    return SendLine(KeepAliveText);
}

// ---------------------------------------------------------------------------
// TTelnetserver

TTelnetserver::TTelnetserver(TTNKINI &ini, TServerCollection *collection, const QStringList &settings)
    : TServerConnection(ini, collection, settings, std::make_unique<TTelnetClient>())
{
    Kind =
        SettingValue(QStringLiteral("Type")).trimmed().compare(QLatin1String("DXC"), Qt::CaseInsensitive) == 0
            ? 1
            : 0;
    if (Client()->Host.isEmpty())
        Client()->Host = QStringLiteral("LOCALHOST");
    if (Client()->Port == 0)
        Client()->Port = 23;
    connect(TelnetClient(), &TTelnetClient::DataAvailable, this, &TTelnetserver::DataAvailable);
}

TTelnetserver::~TTelnetserver()
{
    Client()->blockSignals(true);
    sayBye();
}

TTelnetClient *TTelnetserver::TelnetClient() const
{
    return static_cast<TTelnetClient *>(Client());
}

bool TTelnetserver::SendText(const QString &text, bool secret)
{
    if (Connecting || !IsConnected())
        return true; // dropped without a word, as while a connect is under way
    QString error;
    if (!TelnetClient()->SendText(text, secret, &error)) {
        HandleError(0, error);
        return false;
    }
    if (TServerView *w = Window())
        w->AddLine(secret ? TTrafficLog::Masked() : text, LineCode::SentLine);
    return true;
}

void TTelnetserver::lineEnded()
{
    QString line = std::exchange(PendingLine, QString());
    const int code = ClassifyLine(line, LineCode::Unclassified);
    showLine(line, QStringLiteral("> "), code);
}

void TTelnetserver::DataAvailable(const QString &text)
{
    Connecting = false;
    LastReceived = TCPNow();
    const QPointer<TTelnetserver> alive(this);
    qsizetype i = 0;
    while (i < text.size() && alive) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            // a carriage return, a line feed or either pair of them ends one line
            if (m_afterBreak && c != m_lastBreak) {
                m_afterBreak = false;
            } else {
                m_afterBreak = true;
                m_lastBreak = c;
                lineEnded();
            }
            ++i;
            continue;
        }
        m_afterBreak = false;
        qsizetype end = i;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n' &&
               end - i < kMaxPending - PendingLine.size())
            ++end;
        PendingLine += QStringView(text).mid(i, end - i);
        i = end;
        if (PendingLine.size() >= kMaxPending)
            lineEnded(); // no line end in sight: classified as it stands
    }
    // a prompt without line end must reach the login script
    if (alive && !PendingLine.isEmpty() && ScriptRunning())
        lineEnded();
}
