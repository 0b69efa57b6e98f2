#pragma once

// Rotor controllers on a serial line: Yaesu GS-232, hy-gain DCU-1, RC2800, OR2800 PDC, Prosistel
// and BigBoy. Each owns its port; the port's settings live in the driver's section.

#include "station/rotor_control.h"

#include <QByteArray>
#include <memory>

class TTKComBase;

class TTKSerialRotor : public TTKRotorControl {
    Q_OBJECT
public:
    TTKSerialRotor(TTNKINI &ini, const QString &portSection, int baudRate, QObject *parent = nullptr);
    ~TTKSerialRotor() override;

    TTKComBase &Port() { return *m_port; }
    bool IsConnected() override;
    void Disconnect() override;
    void ShowPortDialog() override;
    void SaveSettings() override;
    QString GetAzimuth() override { return m_azimuth; }
    QString GetElevation() override { return m_elevation; }
    QString GetReplyText() override { return m_buffer; }

    // One character from the controller; a carriage return completes the reply line.
    void ReceiveChar(char c);

    // "005" for 5.
    static QString ThreeDigits(int azimuth);
    // Only the digits of the text, in order, cut to 5.
    static QString DigitsOf(const QString &text);

protected:
    // Opens the port when it is closed; true when it is open.
    bool OpenPort();
    // Open and not failed.
    bool PortUsable() const;
    void Send(const QByteArray &bytes);
    // Reads the waiting characters into lines; a carriage return completes one (ParseReply sees it
    // in the buffer).
    void ReceiveData(int count);
    virtual bool SkipsChar(char c) const { return c == '\n'; }
    virtual void ParseReply() {}
    // The azimuth text's number to the toolbar and the windows, the active form first.
    void ReportAzimuth();
    // Paced sending: one character per send delay; commands given meanwhile join the queue.
    void SendPaced(const QByteArray &bytes);
    int SendDelay = 50;
    int MaxQueue = -1; // -1: unbounded

    QString m_azimuth, m_elevation; // at most 5
    QString m_buffer, m_lastLine;   // at most 100
    int m_pollTimer = -1;

private:
    void paceTick();

    std::unique_ptr<TTKComBase> m_port;
    QByteArray m_queue;
    int m_paceTimer = -1;
    bool m_busy = false;
};

class TTKYAERotorControl : public TTKSerialRotor {
    Q_OBJECT
public:
    enum Expect { NoReply, Azimuth, Elevation, Both, Calibration };

    explicit TTKYAERotorControl(TTNKINI &ini, QObject *parent = nullptr);
    ~TTKYAERotorControl() override;

    void SendCommand(const QString &command) override;
    void TurnTo(const QString &azimuth, bool longPath) override;
    void TurnToAzEl(const QString &azimuth, const QString &elevation) override;
    void SetElevation(const QString &elevation) override;
    void TurnManual(QChar direction) override;
    void Stop() override;
    bool Start() override;
    void SetSpeed(const QString &speed) override;
    void SaveSettings() override;
    bool CanTurnManually() override { return true; }
    bool HasElevation() override { return true; }

    Expect Expected() const { return m_expect; }
    void PollTick();

protected:
    void ParseReply() override;

private:
    QChar m_speed;
    Expect m_expect = NoReply;
    int m_pollCount = 0;
};

class TTKDCURotorControl : public TTKSerialRotor {
    Q_OBJECT
public:
    explicit TTKDCURotorControl(TTNKINI &ini, QObject *parent = nullptr);
    void SendCommand(const QString &command) override;
    void TurnTo(const QString &azimuth, bool longPath) override;
    void Stop() override;
    bool Start() override;
    QString GetReplyText() override { return QString(); }
};

class TDC2800RotorControl : public TTKSerialRotor {
    Q_OBJECT
public:
    explicit TDC2800RotorControl(TTNKINI &ini, QObject *parent = nullptr);
    ~TDC2800RotorControl() override;

    void SendCommand(const QString &command) override;
    void TurnTo(const QString &azimuth, bool longPath) override;
    void TurnToAzEl(const QString &azimuth, const QString &elevation) override;
    void SetElevation(const QString &elevation) override;
    void TurnManual(QChar direction) override;
    void Stop() override;
    bool Start() override;
    void SetSpeed(const QString &speed) override;
    bool CanTurnManually() override { return true; }
    bool HasElevation() override { return true; }

    virtual void ParseReply() override;
    virtual void PollPosition();

protected:
    // Builds without the poll (the OR2800 driver does not poll).
    TDC2800RotorControl(TTNKINI &ini, QObject *parent, bool polls);
    QChar m_speed = QLatin1Char('9');
};

class TDCOR2800PDCRotorControl : public TDC2800RotorControl {
    Q_OBJECT
public:
    explicit TDCOR2800PDCRotorControl(TTNKINI &ini, QObject *parent = nullptr);
    void SendCommand(const QString &command) override;
    void ParseReply() override;
    void PollPosition() override {}
    // The send delay in ms (0 or less: 50).
    void SetSendDelay(int ms) { SendDelay = ms > 0 ? ms : 50; }
    int GetSendDelay() const { return SendDelay; }
};

class TProsistelRotorControl : public TTKSerialRotor {
    Q_OBJECT
public:
    explicit TProsistelRotorControl(TTNKINI &ini, QObject *parent = nullptr);
    ~TProsistelRotorControl() override;

    void SendCommand(const QString &command) override;
    void TurnTo(const QString &azimuth, bool longPath) override;
    void Stop() override;
    bool Start() override;
    bool CanTurnManually() override { return true; }

protected:
    bool SkipsChar(char c) const override { return c == '\x02'; }
    void ParseReply() override;
};

class TBigBoyRotorControl : public TTKSerialRotor {
    Q_OBJECT
public:
    explicit TBigBoyRotorControl(TTNKINI &ini, QObject *parent = nullptr);

    void SendCommand(const QString &command) override;
    void TurnTo(const QString &azimuth, bool longPath) override;
    void Stop() override;
    bool Start() override;
    void SetSpeed(const QString &speed) override;
    void SaveSettings() override;
    QString GetReplyText() override { return QString(); }

protected:
    void ParseReply() override {}
};
