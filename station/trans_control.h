#pragma once

// The transceiver controller: one process-wide object that reads and sets frequency (integer Hz)
// and mode of the station's rig, whatever driver reaches it. Without a usable driver it is the
// plain base controller, which answers empty or 0 and does nothing.

#include <QObject>
#include <QString>
#include <memory>

class TTKComBase;
class TTNKINI;
struct TProgramValues;

// While set, the transceiver controller is the do-nothing base controller. It is the serial layer's
// error flag: a failing port sets it, the transceiver settings set and clear it.
bool ComStopped();
void SetComStopped(bool stopped);

class TTKTransControl : public QObject {
    Q_OBJECT
public:
    // Reads ShowonToolbar, AutoStart and Option of [Transceiver] when withSettings is set; the
    // settings file is the one the controller reads and writes for its whole life.
    explicit TTKTransControl(TTNKINI &ini, QObject *parent = nullptr, bool withSettings = true);
    ~TTKTransControl() override;

    bool ShowonToolbar = false;
    bool AutoStart = false;
    bool Started = false;
    bool Starting = false;
    QString Option; // at most 10 characters
    bool TraceOn = false;
    QString ModeList;
    QString TypeName;

    virtual void SetProgramPath(const QString &path) { Q_UNUSED(path); }
    virtual QString GetProgramPath() { return QString(); }
    virtual bool IsConnected() { return EnsureStarted(); }
    virtual QString GetQRGText() { return QString(); }
    virtual void SetQRGText(const QString &text) { Q_UNUSED(text); }
    virtual qint32 GetQRG() { return 0; }
    virtual void SetQRG(qint32 hz) { Q_UNUSED(hz); }
    virtual QString GetModeText() { return QString(); }
    virtual void SetMode(const QString &mode) { Q_UNUSED(mode); }
    virtual QString GetLogMode() { return QString(); }
    virtual QString GetRemoteCall() { return QString(); }
    virtual void SetLogMode(const QString &mode) { Q_UNUSED(mode); }
    // Position (from 1) of the mode in the comma-separated list, 0 when not found; "CW" also
    // matches entries that begin with it.
    virtual int ModeIndex(const QString &list, const QString &mode);
    // The entry at the position the digit names ('1' the first); empty when there is none.
    virtual QString ModeListItem(QChar digit, const QString &list);
    // Starts the link when it is down (quietly: no port dialog); true when it is up.
    virtual bool EnsureStarted();
    // The operator's start (or the start-up's): a missing port may offer the port dialog.
    virtual bool Start() { return false; }
    virtual void Stop() {}
    virtual void ExecuteNextFunction() {}
    virtual void SaveSettings();
    virtual void ShowPortDialog() {}
    virtual void TuneToSpot(qint32 hz, const QString &call, const QString &comment);
    virtual void SetModeAndQRG(qint32 hz, const QString &mode);

    TTNKINI &Ini() const { return m_ini; }

signals:
    // A new frequency or mode is known; every window re-reads what it shows.
    void Changed();
    // The driver wants its next queued command run (ExecuteNextFunction) from the event loop.
    void QueueStepWanted();

protected:
    // True while EnsureStarted runs Start: the port must then open without a dialog.
    bool QuietStart() const { return m_quietStart; }
    void ReportChange() { emit Changed(); }

private:
    TTNKINI &m_ini;
    bool m_quietStart = false;
};

// A driver on a serial line.
class TTKTransComControl : public TTKTransControl {
    Q_OBJECT
public:
    TTKTransComControl(TTNKINI &ini, const QString &portSection, QObject *parent, bool withSettings = true);
    ~TTKTransComControl() override;

    TTKComBase &Port() { return *m_port; }
    const TTKComBase &Port() const { return *m_port; }
    bool IsConnected() override;
    void ShowPortDialog() override;
    // After a failed send or read, or a vanished device: port closed, stopped; the next use
    // reopens it.
    virtual void StopLink();

protected:
    // Opens the port when closed (with the port dialog for a missing device only on a start that
    // is not quiet); true when it is open.
    bool OpenPort();

private:
    static constexpr int kReopenMs = 1000;
    static constexpr int kHoldOffMs = 500;
    // The device went away: the link is down, the windows are told, and the port is tried again
    // until the radio is back.
    void deviceVanished();
    void reopenTick();

    std::unique_ptr<TTKComBase> m_port;
    qint64 m_vanishedAt = 0; // 0: never
    int m_reopenTimer = -1;
};

// The band-plan mode of a frequency; empty when the mode table cannot be had.
QString BandPlanModeOf(qint32 hz);

// The process-wide controller; runs the factory when there is none. Never nullptr.
TTKTransControl *GetTransControl(TTNKINI &ini, TProgramValues &values);
// Re-creates the controller for [Transceiver] "Transceiver_Type" when the type changed or
// ComStopped is set; true when a controller exists afterwards. A new controller keeps the settings
// file and the program values it is given.
bool RunTransControlFactory(TTNKINI &ini, TProgramValues &values);
bool TransControlExists();
void FreeTransControl();
bool IsICOMControl();
// The controller talks to TRX-Manager.
bool IsTRXManagerControl();

// Carries the current controller's notices to whoever listens (the windows library).
class TTransControlNotices : public QObject {
    Q_OBJECT
signals:
    void Changed();
    void QueueStepWanted();
};
TTransControlNotices &TransControlNotices();
