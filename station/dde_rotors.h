#pragma once

// Rotor controllers reached through an outside rotor program over DDE: QRXTX and LP-Rotor
// (command and reply over one item), SARTek (azimuth poked, the program started on demand),
// WinRotor (the program reads the azimuth from our own DDE server) and Hallo (macros both ways).

#include "station/rotor_control.h"

#include <QStringList>
#include <memory>

class TTKDDELink;
namespace tnk::dde {
class TDdeClientConv;
class TDdeServerConv;
class TDdeServerItem;
} // namespace tnk::dde

class TTKQRXTXRotorControl : public TTKRotorControl {
    Q_OBJECT
public:
    explicit TTKQRXTXRotorControl(TTNKINI &ini, QObject *parent = nullptr);
    ~TTKQRXTXRotorControl() override;

    TTKDDELink &Link() { return *m_link; }
    void SetProgramPath(const QString &path) override;
    QString GetProgramPath() override;
    bool IsConnected() override;
    bool Start() override;
    void TurnTo(const QString &azimuth, bool longPath) override;
    void TurnManual(QChar direction) override;
    void Stop() override;
    // Asks for a fresh value; the stored one is answered now, the reply reports later.
    QString GetAzimuth() override;
    QString GetElevation() override;
    void Disconnect() override;
    void SaveSettings() override;
    bool CanTurnManually() override { return true; }
    bool HasElevation() override { return true; }

    QString StoredAzimuth() const { return m_azimuth; }
    QString StoredElevation() const { return m_elevation; }

    // The program's reply (the item's lines).
    void Reply(const QStringList &lines);

protected:
    void ensureConnected();

    std::unique_ptr<TTKDDELink> m_link;
    QString m_azimuth, m_elevation; // at most 20
    QString m_kind = QStringLiteral("RA");
    bool m_replied = false;
    bool m_reporting = false;
    int m_stopTimer = -1;
};

class TTKLPRotorControl : public TTKQRXTXRotorControl {
    Q_OBJECT
public:
    explicit TTKLPRotorControl(TTNKINI &ini, QObject *parent = nullptr);
};

class TTKStaTXRotorControl : public TTKRotorControl {
    Q_OBJECT
public:
    explicit TTKStaTXRotorControl(TTNKINI &ini, QObject *parent = nullptr);
    ~TTKStaTXRotorControl() override;

    TTKDDELink &Link() { return *m_link; }
    void SetProgramPath(const QString &path) override;
    QString GetProgramPath() override;
    bool IsConnected() override;
    void TurnTo(const QString &azimuth, bool longPath) override;
    void Disconnect() override;
    void SaveSettings() override;

    // How long a started program is given to answer.
    static constexpr int kStartWaitMs = 3000;

private:
    void poke();
    void retryConnect();

    std::unique_ptr<TTKDDELink> m_link;
    QString m_pending; // the azimuth waiting for the started program
    bool m_pendingLong = false;
    int m_retryTimer = -1;
    int m_retries = 0;
};

class TTKWinRotorControl : public TTKRotorControl {
    Q_OBJECT
public:
    explicit TTKWinRotorControl(TTNKINI &ini, QObject *parent = nullptr);
    ~TTKWinRotorControl() override;

    bool IsConnected() override { return true; }
    void TurnTo(const QString &azimuth, bool longPath) override;
    QString PublishedAzimuth() const;

private:
    std::unique_ptr<tnk::dde::TDdeServerConv> m_conv;
    std::unique_ptr<tnk::dde::TDdeServerItem> m_item;
};

class THalloRotor : public TTKRotorControl {
    Q_OBJECT
public:
    explicit THalloRotor(TTNKINI &ini, QObject *parent = nullptr);
    ~THalloRotor() override;

    static constexpr int kHelloDelayMs = 1500;

    QString GetProgramPath() override { return m_programPath; }
    void SetProgramPath(const QString &path) override;
    bool IsConnected() override { return m_connected; }
    bool Start() override;
    void TurnTo(const QString &azimuth, bool longPath) override;
    void TurnToAzEl(const QString &azimuth, const QString &elevation) override;
    void TurnManual(QChar direction) override;
    void Stop() override;
    QString GetAzimuth() override { return QString::number(m_azimuth); }
    QString GetElevation() override { return QString::number(m_elevation); }
    bool HasElevation() override { return m_elevationRange > 0; }
    bool CanTurnManually() override { return true; }
    void Disconnect() override;

    // The program's position macro (more than 6 lines).
    void DataReceived(const QStringList &lines);
    int Azimuth() const { return m_azimuth; }
    int Elevation() const { return m_elevation; }
    int TargetAzimuth() const { return m_targetAzimuth; }
    int TargetElevation() const { return m_targetElevation; }
    tnk::dde::TDdeClientConv &Conversation() { return *m_client; }

private:
    void sendTarget(bool forced);

    std::unique_ptr<tnk::dde::TDdeClientConv> m_client;
    std::unique_ptr<tnk::dde::TDdeServerConv> m_server;
    QString m_programPath;
    int m_azimuth = 0, m_elevation = 0;
    int m_targetAzimuth = -1000, m_targetElevation = 0;
    bool m_azMoving = false, m_elMoving = false;
    int m_azSteps = 0, m_elSteps = 0;
    int m_elevationRange = 0;
    bool m_flagLine = false; // line 9 of the last macro was "1"
    bool m_connected = false;
    int m_helloTimer = -1;
};
