#pragma once

// The rotor controller: one process-wide object that turns the station's antenna, whatever
// controller or outside program reaches it. Azimuths and elevations cross its interface as short
// texts of whole degrees. Without a rotor it is the no-rotor controller, which does nothing.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class TTNKINI;

class TTKRotorControl : public QObject {
    Q_OBJECT
public:
    // Reads ShowonToolbar and AutoStart of [Rotor]; shows the toolbar's azimuth panel exactly when
    // ShowOnToolbar is set. The settings file is the one the controller keeps its settings in.
    explicit TTKRotorControl(TTNKINI &ini, QObject *parent = nullptr);
    ~TTKRotorControl() override;

    bool ShowOnToolbar = false;
    bool AutoStart = false;

    virtual void SetProgramPath(const QString &path) { Q_UNUSED(path); }
    virtual QString GetProgramPath() { return QString(); }
    virtual bool IsConnected() { return false; }
    virtual void TurnTo(const QString &azimuth, bool longPath)
    {
        Q_UNUSED(azimuth);
        Q_UNUSED(longPath);
    }
    // 'L' counter-clockwise, 'R' clockwise, 'U' up, 'D' down.
    virtual void TurnManual(QChar direction) { Q_UNUSED(direction); }
    virtual void SetElevation(const QString &elevation) { Q_UNUSED(elevation); }
    virtual void TurnToAzEl(const QString &azimuth, const QString &elevation);
    virtual void Stop() {}
    // The last known or last commanded azimuth.
    virtual QString GetAzimuth() { return QString(); }
    virtual QString GetElevation() { return QString(); }
    // Opens the link; true when it is established.
    virtual bool Start() { return false; }
    virtual bool CanTurnManually() { return false; }
    virtual bool HasElevation() { return false; }
    virtual void Disconnect() {}
    virtual void SaveSettings() {}
    virtual void ShowPortDialog() {}
    // A speed, or the send delay of the paced controllers.
    virtual void SetSpeed(const QString &speed) { Q_UNUSED(speed); }
    // The reply line being handled.
    virtual QString GetReplyText() { return QString(); }
    virtual void SendCommand(const QString &command) { Q_UNUSED(command); }

    // Writes the azimuth into the toolbar field when it is shown there.
    void ShowAzimuthOnToolbar(int azimuth);
    // Start without questions to the operator (a missing serial device offers no port dialog).
    bool StartQuietly();
    TTNKINI &Ini() const { return m_ini; }

protected:
    bool QuietStart() const { return m_quiet; }
    // The toolbar shows the azimuth, then the windows are told (code 21) while this call runs.
    void ReportPosition(int azimuth, bool activeFormFirst);

private:
    TTNKINI &m_ini;
    bool m_quiet = false;
};

class TTKNoRotor : public TTKRotorControl {
    Q_OBJECT
public:
    using TTKRotorControl::TTKRotorControl;
};

// The main window's toolbar field for the azimuth; filled by the windows library. Without a main
// window Exists answers false.
struct TRotorToolbar {
    std::function<bool()> Exists;
    std::function<void(bool visible)> ShowPanel;
    std::function<void(const QString &text)> SetText;
};
TRotorToolbar &RotorToolbar();

// Carries the position reports of the current controller to the windows (connected directly: the
// receivers read further values from the controller while the report runs).
class TRotorNotices : public QObject {
    Q_OBJECT
signals:
    // A new azimuth (whole degrees); activeFormFirst: the screen's active form hears it first.
    void Position(int azimuth, bool activeFormFirst);
};
TRotorNotices &RotorNotices();

// The process-wide controller, created first when there is none. Never nullptr.
TTKRotorControl *GetRotorControl(TTNKINI &ini);
// Frees the controller and creates the one [Rotor] Rotor_Type names; always true.
bool CreateRotorControl(TTNKINI &ini);
bool RotorControlExists();
void FreeRotorControl();
// The controller class of a Rotor_Type value (matched without regard to case); nullptr for none.
std::unique_ptr<TTKRotorControl> CreateRotorFor(const QString &type, TTNKINI &ini);

// The serial controllers' long-path rule: out of 1..359 counts as 0, then 180 is added below 181
// and taken away above.
int SerialLongPath(int azimuth);
// The program links' long-path rule: 180 added below 181, taken away above.
int ProgramLongPath(int azimuth);
