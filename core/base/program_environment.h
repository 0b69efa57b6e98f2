#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

// Where the program keeps its files, the program clock, and the help viewer.

// The folder of the program's working files, always ending in "/": TARNWICK_HOME when set,
// else $XDG_DATA_HOME/tarnwick/, else ~/.local/share/tarnwick/. Created when missing.
// The environment is read on every call, so tests may point it elsewhere at any time.
QString ProgramDir();

// The date and time simulation: while Active, CurrentDateTime returns Value.
struct TDateTimeSimulation {
    bool Active = false;
    QDateTime Value;
};
TDateTimeSimulation &DateTimeSimulation();

// The PSK program chosen for the QSO exchange: "HamScope", "MixW", "TrueTTY" or empty.
QString &PSKProgramName();

// The program clock: the simulated value while the simulation is on, else the local time.
QDateTime CurrentDateTime();

// Shows a help topic such as "Features/Date and Time Simulation.htm" through the help viewer
// that the shell registers; silent while none is registered.
using HelpViewerHook = std::function<void(const QString &topic)>;
void SetHelpViewerHook(HelpViewerHook hook);
void ShowHelpTopic(const QString &topic);
