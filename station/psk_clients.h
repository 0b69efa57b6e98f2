#pragma once

// The QSO exchange with an outside PSK program over DDE: the call and name go to the program, every
// QSO field it reports goes to the QSO entry; with MixW also frequency and mode. One client exists
// per process, chosen by PSKProgramName. The rig driver "PSK-TX" reaches the rig through it.

#include "station/trans_control.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace tnk::dde {
class TDdeClientConv;
class TDdeClientItem;
} // namespace tnk::dde

class TPSKClient : public QObject {
    Q_OBJECT
public:
    // The program paths come from the settings file, what is sent to the program from the program
    // values' PSK exchange switches.
    TPSKClient(TTNKINI &ini, const TProgramValues &values, QObject *parent = nullptr);
    ~TPSKClient() override;

    bool RigLink = false;

    virtual bool Connect(bool startProgram)
    {
        Q_UNUSED(startProgram);
        return false;
    }
    virtual void Disconnect();
    virtual void SendCall(const QString &call) { Q_UNUSED(call); }
    virtual void SendName(const QString &name) { Q_UNUSED(name); }
    virtual void ItemChanged(tnk::dde::TDdeClientItem *item) { Q_UNUSED(item); }
    virtual void SetFrequency(const QString &kHz) { Q_UNUSED(kHz); }
    virtual void SetMode(const QString &mode) { Q_UNUSED(mode); }
    virtual qint32 GetQRG() { return 0; }
    virtual QString GetProgramName() { return QString(); }
    virtual double GetFrequency() { return 0.0; }
    virtual QString GetModeText() { return QString(); }

    // True when the link is open, else Connect with starting the program.
    bool CheckConnected();
    tnk::dde::TDdeClientConv &Conversation() { return *m_conv; }
    // The item of that name (as bound now), or nullptr.
    tnk::dde::TDdeClientItem *Item(const QString &name) const;

protected:
    // An item bound to the conversation; its tag is the QSO field code.
    tnk::dde::TDdeClientItem *AddItem(tnk::dde::TDdeClientConv &conv, const QString &name, int tag,
                                      bool handler);
    static int Tag(const tnk::dde::TDdeClientItem *item);
    QString ItemText(const QString &name) const;
    // Into the item of the conversation, only while it is open; a failed poke is told.
    void Poke(tnk::dde::TDdeClientConv &conv, const QString &item, const QString &text);
    void Forward(const QString &text, int tag);
    // The program folder path of the section's "PogramPath" less its extension; empty when none.
    QString ProgramOf(const QString &section) const;
    // Starts the program when the link failed (at most once in ten seconds).
    void StartProgram(const QString &path);

    TTNKINI &m_ini;
    const TProgramValues &m_values;
    std::unique_ptr<tnk::dde::TDdeClientConv> m_conv;
    QList<tnk::dde::TDdeClientItem *> m_items;
    qint64 m_programStarted = 0; // on the station clock; 0 never
};

class THamScopeClient : public TPSKClient {
    Q_OBJECT
public:
    THamScopeClient(TTNKINI &ini, const TProgramValues &values, QObject *parent = nullptr);
    bool Connect(bool startProgram) override;
    void SendCall(const QString &call) override;
    void SendName(const QString &name) override;
    void ItemChanged(tnk::dde::TDdeClientItem *item) override;
    double GetFrequency() override;
    QString GetModeText() override;
    QString GetProgramName() override { return QStringLiteral("HamScope"); }
};

class TMixWClient : public TPSKClient {
    Q_OBJECT
public:
    TMixWClient(TTNKINI &ini, const TProgramValues &values, QObject *parent = nullptr);
    ~TMixWClient() override;
    bool Connect(bool startProgram) override;
    void Disconnect() override;
    void SetFrequency(const QString &kHz) override;
    void SetMode(const QString &mode) override;
    void ItemChanged(tnk::dde::TDdeClientItem *item) override;
    double GetFrequency() override;
    qint32 GetQRG() override;
    QString GetModeText() override;
    QString GetProgramName() override { return QStringLiteral("MixW"); }
    tnk::dde::TDdeClientConv &CATConversation() { return *m_cat; }

private:
    std::unique_ptr<tnk::dde::TDdeClientConv> m_cat;
};

// Where the PSK program's fields go (the QSO entry window's AddlogField); set by the windows
// library.
std::function<void(const QString &text, int code)> &PSKFieldSink();

// The client of PSKProgramName (made when missing, replaced when another program is chosen); nullptr
// for no program.
TPSKClient *GetPSKClient(TTNKINI &ini, const TProgramValues &values);
void FreePSKClient();
// The client made by GetPSKClient, or nullptr; makes none.
TPSKClient *ExistingPSKClient();
// Looks for a running HamScope, then MixW; sets PSKProgramName to the one that answers.
bool DetectPSKProgram(TTNKINI &ini, const TProgramValues &values);

class TTXMIXW : public TTKTransControl {
    Q_OBJECT
public:
    TTXMIXW(TTNKINI &ini, const TProgramValues &values, QObject *parent = nullptr);
    ~TTXMIXW() override;

    bool Start() override;
    qint32 GetQRG() override;
    QString GetQRGText() override;
    void SetQRG(qint32 hz) override;
    void SetQRGText(const QString &text) override;
    QString GetModeText() override;
    void SetMode(const QString &mode) override;

private:
    TPSKClient *pskClient();
    const TProgramValues &m_values;
};
