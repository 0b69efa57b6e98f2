#pragma once

// Rig drivers that reach the transceiver through an outside rig program: TRX-Manager over
// automation, any rig program that offers frequency and mode as DDE items, and Ham Radio Deluxe's
// DDE service.

#include "station/trans_control.h"

#include <QStringList>
#include <functional>
#include <memory>

namespace tnk::automation {
class TAutomationObject;
}
namespace tnk::dde {
class TDdeClientConv;
class TDdeClientItem;
} // namespace tnk::dde

// The position (from 1) of the mode in the comma-separated list: each entry, cut to 10 characters
// and then to the mode's length, compared with the upper-cased mode; 0 when none (or no mode).
int ProgramModeIndex(const QString &list, const QString &mode);
// A typed frequency without its "'", "," and "." separators, rounded to Hz; false when it is no number.
bool ParseTypedHz(const QString &text, qint32 &hz);
// "14025000" -> "14.025.000": a "." before the last six digits when longer than 6, then before the
// last three.
QString DottedHz(const QString &digits);

// The link to TRX-Manager's automation object and its events.
class TTRXManOLEConnector {
public:
    static const QString ClassId;     // the program's automation class
    static const QString InterfaceId; // asked for at creation
    static const QString EventId;     // the event interface the connector sinks
    static const QString EventAltId;  // the same events, as the program may also ask for them
    enum DispId : int {
        Prepare = 0x600300DB,
        Mode2 = 0x680300A2,
        Frequency = 0x68030092,
        ModeNumber = 0x68030093,
        RemoteCall = 0x68030095,
        SetFrequency = 0x600300E6,
        SetModeNumber = 0x600300E5,
        Apply = 0x600300DA,
        TuneSpot = 0x600300DF,
    };

    // Creates the object, takes its rig interface and connects the event sink; throws
    // std::runtime_error when the program cannot be reached.
    explicit TTRXManOLEConnector(std::function<void(int dispId)> onEvent);
    ~TTRXManOLEConnector();
    tnk::automation::TAutomationObject &Rig() { return *m_rig; }

private:
    std::unique_ptr<tnk::automation::TAutomationObject> m_object;
    std::unique_ptr<tnk::automation::TAutomationObject> m_rig;
};

class TTRXManControler : public TTKTransControl {
    Q_OBJECT
public:
    // Throws when TRX-Manager cannot be reached (the factory then keeps the base controller).
    explicit TTRXManControler(TTNKINI &ini, QObject *parent = nullptr);
    ~TTRXManControler() override;

    QString LogModeList;

    bool Start() override;
    qint32 GetQRG() override;
    QString GetQRGText() override;
    void SetQRG(qint32 hz) override;
    void SetQRGText(const QString &text) override;
    int ModeIndex(const QString &list, const QString &mode) override { return ProgramModeIndex(list, mode); }
    QString GetModeText() override;
    QString GetLogMode() override;
    void SetMode(const QString &mode) override;
    void SetLogMode(const QString &mode) override;
    QString GetRemoteCall() override;
    void TuneToSpot(qint32 hz, const QString &call, const QString &comment) override;

private:
    void event(int dispId);
    double frequencyMHz();
    void setModeFrom(const QString &list, const QString &mode);

    std::unique_ptr<TTRXManOLEConnector> m_connector;
    int m_pollTimer = -1;
};

class TTXDDE : public TTKTransControl {
    Q_OBJECT
public:
    explicit TTXDDE(TTNKINI &ini, QObject *parent = nullptr);
    ~TTXDDE() override;

    QString LogModeList;
    QString ModeItemName, QRGItemName, TopicName, ServiceName; // at most 40 each
    QString ProgramPath;

    virtual bool ExecuteMacro(const QString &text, bool wait);
    virtual bool ExecuteMacroLines(const QStringList &lines, bool wait);
    virtual void SetDDEParams();

    bool Start() override;
    QString GetQRGText() override;
    qint32 GetQRG() override;
    void SetQRG(qint32 hz) override;
    void SetQRGText(const QString &text) override;
    int ModeIndex(const QString &list, const QString &mode) override { return ProgramModeIndex(list, mode); }
    QString GetModeText() override;
    void SetMode(const QString &mode) override;
    QString GetLogMode() override;

    tnk::dde::TDdeClientConv &Conversation() { return *m_conv; }

protected:
    // The link is opened again when it went away (the conversation connects when used).
    bool linkUp();

    std::unique_ptr<tnk::dde::TDdeClientConv> m_conv;
    std::unique_ptr<tnk::dde::TDdeClientItem> m_qrgItem;
    std::unique_ptr<tnk::dde::TDdeClientItem> m_modeItem;
};

class TTXHRD : public TTXDDE {
    Q_OBJECT
public:
    using TTXDDE::TTXDDE;
    void SetDDEParams() override;
    void SetQRG(qint32 hz) override;
    void SetMode(const QString &mode) override;
};
