#pragma once

// What core/ (and the subsystems below it) call in station control: functions that subsystem
// registers at start; until then each default does nothing, answers no, or says the feature
// is not available.

#include <QString>
#include <functional>

struct TStationSeam {
    std::function<void()> EnsureRotorControl; // creates the rotor control from [Rotor] Rotor_Type
    std::function<bool()> RotorIsConnected;
    std::function<void()> RotorStart;
    std::function<void(const QString &azimuth)> RotorTurnTo;
    std::function<void(QChar direction)> RotorTurnManual; // 'L' or 'R'
    std::function<bool()> TransControlExists;
    std::function<bool()> TransControlStart;
    std::function<bool()> IsICOMControl;
    std::function<void()> TransExecuteNextFunction;
    std::function<void()> FreeTransControl;
    std::function<void()> CloseTransceiverTrace;
    std::function<bool()> DetectPSKProgram; // sets PSKProgramName when it finds one
    std::function<bool(int program)> ShowCWInterfaceDialog;
    std::function<void(int preselected)> ShowPSKSelectDialog;
    std::function<bool()> ShowRotorSettingsDialog;
    std::function<bool()> ShowTransceiverSettingsDialog;
    std::function<void()> CreateRotorDisplay;
    std::function<void()> OpenTransceiverWindow;
    std::function<void()> OpenRelayWindow;
    // What the QSO entry takes from the station: the transceiver's frequency (Hz, 0 unknown) and log
    // mode once its link runs, and the PSK program's frequency (kHz, 0 unknown) with its mode.
    std::function<bool()> TransEnsureStarted;
    std::function<qint32()> TransGetQRG;
    std::function<QString()> TransGetLogMode;
    std::function<bool()> IsTRXManagerControl;
    std::function<double(QString *mode)> PSKGetFrequency;
    // The PSK program's link (connected when needed), and the call and name handed to it; the call
    // shown in TRX-Manager.
    std::function<bool()> PSKCheckConnected;
    // Whether the PSK program's client has been made (the program was linked before).
    std::function<bool()> PSKClientExists;
    std::function<void(const QString &call)> PSKSendCall;
    std::function<void(const QString &name)> PSKSendName;
    std::function<QString()> TransGetRemoteCall;
    // Turns the antenna to a heading (whole degrees as decimal text), the long way round when asked.
    std::function<void(const QString &heading, bool longPath)> RotorTurnHeading;
};

TStationSeam &StationSeam();
// Puts every function back to its default (tests).
void ResetStationSeam();
