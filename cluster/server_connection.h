#pragma once

// One configured telnet or IRC server while the program talks to it: the connect loop over the
// alternate hosts, the login script, received lines through the classifier to the windows, sending,
// disconnecting, errors and the state the supervision uses to reconnect. The connect loop does not
// block: each attempt's outcome arrives as an event in the main thread.

#include "cluster/line_classifier.h"
#include "cluster/line_codes.h"
#include "cluster/server_views.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TNetClient;
class TTrafficLog;
class TServerConnection;

// The value of the first "name=value" line for the name (names without regard to case); empty when none.
QString SettingsValue(const QStringList &settings, const QString &name);

// The clock of the connections' time stamps; tests set their own (an empty function: the real time).
void SetTCPClock(std::function<QDateTime()> clock);
QDateTime TCPNow();

// The open connections, found by name without regard to case. Owns them.
class TServerCollection {
public:
    // The settings are handed to every connection it makes.
    explicit TServerCollection(TTNKINI &ini) : m_ini(ini) {}
    // Every connection is freed, which says goodbye to its server and ends the link.
    ~TServerCollection();
    TServerCollection(const TServerCollection &) = delete;
    TServerCollection &operator=(const TServerCollection &) = delete;

    int Count() const { return int(m_items.size()); }
    TServerConnection *At(int i) const { return m_items[size_t(i)]; }
    bool Contains(const TServerConnection *c) const;
    int IndexOfName(const QString &name) const;
    TServerConnection *FindByName(const QString &name) const;
    // Disconnects and frees the connection of that name (the freeing waits for the event loop, so
    // that a connection may ask for its own removal).
    void RemoveByName(const QString &name);
    // A telnet or IRC connection from a settings list (name=value lines, then the script); nullptr
    // with the error box when the list names no server or type.
    TServerConnection *AddFromSettings(const QStringList &settings);

    // Shared by all connections: the SSID the next login script gives the own call (0 to 9).
    int SSIDCounter = 0;
    // The controller's cluster log; none: nothing logged.
    std::function<void(const QString &line)> ClusterLog;

private:
    friend class TServerConnection;
    TTNKINI &m_ini;
    std::vector<TServerConnection *> m_items;
};

class TServerConnection : public QObject {
    Q_OBJECT
public:
    // Joins the collection (when given) and takes its settings; the client is owned.
    TServerConnection(TTNKINI &ini, TServerCollection *collection, const QStringList &settings,
                      std::unique_ptr<TNetClient> client);
    ~TServerConnection() override;

    TNetClient *Client() const { return m_client.get(); }
    TTrafficLog *LogFile() const { return m_log.get(); }
    int Kind = 0; // 0 telnet host, 1 cluster node, 2 IRC server, 4 IRC server in a CQDX channel
    QString Name;
    QStringList Settings;
    int ScriptLine = -1;
    int AltHostIndex = 1;
    int KeepAliveMinutes = 2;
    QString KeepAliveText;
    TTelnetLineClassifier Classifier; // also holds ToAllContinued and ForecastSeen
    QDateTime LastReceived;           // invalid until the first data
    QDateTime Created;
    QDateTime AliveSent;
    int Reconnects = 0;
    int LastErrorCode = 0;
    QString LastErrorText;
    QString PendingLine;
    bool UserDisconnect = false;
    bool Connecting = false;
    bool ConnectLoopRunning = false;
    bool WaitingForInternet = false;
    bool NoAutoReconnect = false;
    bool ReconnectNextSSID = false;
    int SSID = 0;
    QString CallUsed;
    // When set, called at the end of every connect loop and by the supervision instead of its work.
    std::function<void(TServerConnection *)> AfterConnectAttempt;

    // The terminal window; not owned, forgotten when it goes.
    TServerView *Window() const;
    void SetWindow(TServerView *view);

    // The first "name=value" line's value for the name (names without regard to case).
    QString SettingValue(const QString &name) const;
    QString ClientHost() const;
    quint16 ClientPort() const;
    bool IsIRC() const { return Kind == 2 || Kind == 4; }
    bool ScriptRunning() const { return ScriptLine >= 0 && ScriptLine < Settings.size(); }

    virtual void NotifyConnecting();
    virtual void NotifyConnected();
    // The client's link is up / has ended.
    virtual void ClientConnected() { NotifyConnected(); }
    virtual void LinkEnded();
    void RunLoginScript(const QString &line, int code);
    virtual void ShowStatusMessage(const QString &text, int state);
    virtual void UpdateStatus(const QString &text, int state);
    virtual void Connect();
    virtual void LeaveChannels() {}
    virtual void Disconnect(bool force);
    virtual void JoinChannel(const QString &) {}
    // False when it could not be sent (the error is handled); a line while connecting or without a
    // link is dropped without a word.
    bool SendLine(const QString &text) { return SendText(text, false); }
    virtual bool IsConnected() const;
    virtual QString GetCaption() const;
    void HandleError(int code, const QString &text);
    void AutoReconnect();
    // The next script command (upper case, without "/") and its argument; empty at the end.
    QString NextScriptCommand(QString &argument);
    int ClassifyLine(QString &line, int code);
    // Classifies and shows the pending unterminated line (the supervision after silence).
    void FlushPendingLine();
    // The keep-alive of a silent link.
    virtual bool SendKeepAlive();

protected:
    // A secret line (what a login script sends) is masked in the traffic log and the echo.
    virtual bool SendText(const QString &text, bool secret);
    virtual int ConnectTimeoutMs() const { return 120000; }
    virtual void StartClient(int timeoutMs);
    virtual void StopClient(bool force);
    // Says goodbye to the server and ends the link (a telnet node gets "Bye" and a moment for it).
    virtual void CloseLink(bool force);
    void showLine(const QString &text, const QString &sender, int code);
    void requestRefresh(bool clearStatus, bool rebuildButtons = false);
    // "Bye" to the node, once per link.
    void sayBye();

private:
    friend class TServerCollection;
    void connectLoop();
    void attempt();
    void attemptFailed(int code, const QString &text);
    void loopEnded();
    QString substituteCall(const QString &argument);
    static bool isRefusal(const QString &upper);
    void refused();

    TServerCollection *m_collection = nullptr;
    std::unique_ptr<TNetClient> m_client;
    std::unique_ptr<TTrafficLog> m_log;
    QPointer<QObject> m_windowObject;
    TServerView *m_window = nullptr;
    int m_scriptStart = -1;
    bool m_callChosen = false;
    bool m_byeSent = false;
    quint64 m_attempt = 0; // counts the attempts, so that a late event of an old one is ignored
};

class TTelnetClient;

class TTelnetserver : public TServerConnection {
    Q_OBJECT
public:
    // Unterminated text is classified as it stands once it reaches this length.
    static constexpr int kMaxPending = 4096;

    TTelnetserver(TTNKINI &ini, TServerCollection *collection, const QStringList &settings);
    ~TTelnetserver() override;

    TTelnetClient *TelnetClient() const;
    // Received text: split into lines, each classified and shown.
    void DataAvailable(const QString &text);

protected:
    bool SendText(const QString &text, bool secret) override;

private:
    void lineEnded();
    bool m_afterBreak = false; // the last character was a carriage return or a line feed
    QChar m_lastBreak;
};
