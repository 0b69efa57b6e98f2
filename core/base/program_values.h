#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

class QWidget;

// The switches of the QSO exchange with the PSK program.
struct TPSKExchange {
    bool WarnforCall = true;
    bool SetName = true;
    bool SetCall = true;
    bool GetTXFromPSK = true;
};

// What the active window can do (bit 0 print, 1 preview, 2 new, 3 open, 5 save, 6 save as, 7 options).
enum TFormCapability : quint16 {
    fcPrint = 1 << 0,
    fcPreview = 1 << 1,
    fcNew = 1 << 2,
    fcOpen = 1 << 3,
    fcSave = 1 << 5,
    fcSaveAs = 1 << 6,
    fcOptions = 1 << 7,
};

// Process-wide values of the program, set while the main window is created and started.
struct TProgramValues {
    // The main window, the parent of the program's boxes; the main window clears it when it goes.
    QWidget *MainWindowHandle = nullptr;
    QString ProgramVersion;      // at most 4 characters
    QString LanguageName;        // at most 15 characters
    QString ShortDateFormatCopy; // at most 20 characters
    bool PrintSlashedZero = false;
    int SlashedZeroChar = 216; // a character code (Ø)
    QString CWProgramFolder;
    QString TrueTTYProgramFolder;
    bool ProgramClosing = false;
    QString CurrentCallSign; // at most 10 characters
    TPSKExchange PSKExchange;
    // The ids of the registered messages of the CW and RTTY programs; 0 until registered.
    int VUZCWMessageId = 0;
    int CwTypeMessageId = 0;
    quint16 ActiveFormCapabilities = 0; // TFormCapability bits
    // The UTC offset (hours) of the program's local-time displays; set by CheckQthUtcOffset.
    double ProgramUtcOffset = 0.0;
    // Set by "DB-Zähler neu setzen": the counters are recomputed at the next start.
    bool DBCounterResetRequested = false;
};
TProgramValues &ProgramValues();
// Forgets every value (tests).
void ResetProgramValues();

// The one short date format the windows show dates in: the user's, as found at start.
QString ShortDateFormat(const TProgramValues &values);
// The one format the windows show a time of day in (a Qt pattern): hours of the day, minutes and,
// when asked, seconds, joined by the user's time separator (":" unless the locale writes another).
QString TimeOfDayFormat(bool seconds = true);

// Called whenever the active window changed and has set ActiveFormCapabilities; the main window
// installs its menu enabling here.
std::function<void()> &ActiveFormChangeHook();
