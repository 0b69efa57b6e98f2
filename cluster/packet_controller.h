#pragma once

// The sources of cluster text from outside programs: one controller is current at a time. The base
// hands received text to the spot list; the DDE links talk to packet terminal programs (a generic
// one, WinPack, WinPR) and to a telnet program that is a client of the program's own DDE server.

#include "platform/dde/dde.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TPkLine;
class TTNKINI;

class TAPacketControler : public QObject {
    Q_OBJECT
public:
    // Keeps the settings it reads and writes: it is to be freed before they are.
    explicit TAPacketControler(TTNKINI &ini, QObject *owner = nullptr);
    ~TAPacketControler() override;

    QString INISection; // at most 80
    bool Started = false;
    int NrOfLines = 0;
    bool ListReady = false;

    virtual QString GetMyCall() const { return m_myCall; }
    virtual void SetMyCall(const QString &call) { m_myCall = call.left(16); }
    virtual void SetINISection(const QString &name) { INISection = name.left(80); }
    virtual bool Connect() { return true; }
    virtual void Disconnect() {}
    virtual void SaveSettings() {}
    virtual void SendFrame(QChar kind, const QString &text);
    // Received text of any length, split into lines for the spot list.
    virtual TPkLine *ReceiveText(const QString &text);
    virtual bool InitPacket() { return true; }

protected:
    TTNKINI &m_ini;
    QString m_myCall;
};

// The settings section of the packet controllers.
inline const QString kPacketSection = QStringLiteral("Packet");

// The current packet controller; setting one frees the one before.
TAPacketControler *CurrentPacketController();
void SetCurrentPacketController(std::unique_ptr<TAPacketControler> controller);
void FreeCurrentPacketController();

// Whether the main settings file exists (a client then keeps its DDE names in its section).
bool SettingsFileExists(const TTNKINI &ini);

class TTKDDEClient : public TAPacketControler {
    Q_OBJECT
public:
    explicit TTKDDEClient(TTNKINI &ini, QObject *owner = nullptr);
    ~TTKDDEClient() override;

    void SetINISection(const QString &name) override;
    bool Connect() override;
    void Disconnect() override;
    void SaveSettings() override;

    void LoadDDENames();
    QString GetServiceName() const;
    void SetServiceName(const QString &path);
    bool ExecuteMacro(const QString &text, bool wait);
    bool ExecuteMacroLines(const QStringList &lines, bool wait);
    bool PokeData(const QString &text);

    std::function<void(TTKDDEClient *sender, const QStringList &lines)> OnDataChange;
    QString DDEService, DDETopic, DDEItem; // at most 80 each

    tnk::dde::TDdeClientConv *Conversation() const { return m_conv.get(); }

protected:
    virtual void DataChanged();
    void ConversationClosed() { Started = false; }
    // Replaces the conversation by a new one in manual connect mode.
    void NewConversation();

    std::unique_ptr<tnk::dde::TDdeClientConv> m_conv;
    std::unique_ptr<tnk::dde::TDdeClientItem> m_item;
};

class TDDEWINGeneric : public TTKDDEClient {
    Q_OBJECT
public:
    explicit TDDEWINGeneric(TTNKINI &ini, QObject *owner = nullptr);
    ~TDDEWINGeneric() override;
    bool InitPacket() override;
    void GenericDataChanged(const QStringList &lines);

    QString LastFirstLine;

protected:
    void ProcessQueue();
    QStringList m_queue;
    bool m_busy = false;
};

class TDDEWINPC : public TDDEWINGeneric {
    Q_OBJECT
public:
    using TDDEWINGeneric::TDDEWINGeneric;
    ~TDDEWINPC() override;
    bool InitPacket() override;
    void DDEDataChanged(const QStringList &lines);
    static bool StartPACKET(TTNKINI &ini);
};

class TDDEWINPR : public TDDEWINGeneric {
    Q_OBJECT
public:
    explicit TDDEWINPR(TTNKINI &ini, QObject *owner = nullptr);
    ~TDDEWINPR() override;
    bool InitPacket() override;
    void Disconnect() override;
    QString ChannelFlag(int n) const;
    bool SendChannelCommand(int n, const QString &command);
    bool ConnectChannels();
    void ProcessWinPRLines(const QStringList &lines);

    QString Channels; // at most 20

private:
    std::unique_ptr<tnk::dde::TDdeServerConv> m_serverConv;
    std::unique_ptr<tnk::dde::TDdeServerItem> m_serverItem;
};

class TTKDDEServer : public TTKDDEClient {
    Q_OBJECT
public:
    explicit TTKDDEServer(TTNKINI &ini, QObject *owner = nullptr);
    ~TTKDDEServer() override;
    bool InitPacket() override;
    void PokeReceived();

private:
    std::unique_ptr<tnk::dde::TDdeServerConv> m_serverConv;
    std::unique_ptr<tnk::dde::TDdeServerItem> m_serverItem;
};

bool StartGenericDDE(TTNKINI &ini);
bool StartWinPR(TTNKINI &ini);
void StartDDEServer(TTNKINI &ini);
TTKDDEServer *GetDDEServerControl();
