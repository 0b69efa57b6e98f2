#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

class QLabel;
class QLineEdit;
class QWidget;

// Process-wide values of the program shell, set while the main window is created and started.

inline QWidget *MainWindowHandle = nullptr;
inline QString ProgramVersion;      // at most 4 characters
inline QString LanguageName;        // at most 15 characters
inline QString ShortDateFormatCopy; // at most 20 characters
inline bool PrintSlashedZero = false;
inline int SlashedZeroChar = 0; // a character code
inline QString CWProgramFolder;
inline QString TrueTTYProgramFolder;
inline bool ProgramClosing = false;
inline QLabel *SecondStatusPanel = nullptr;
inline QLineEdit *RotorAzimuthEdit = nullptr;
inline QString CurrentCallSign; // at most 10 characters

// The switches of the QSO exchange with the PSK program.
struct TPSKExchange {
    bool WarnforCall = true;
    bool SetName = true;
    bool SetCall = true;
    bool GetTXFromPSK = true;
};
inline TPSKExchange PSKExchange;

// The ids of the registered messages of the CW and RTTY programs; 0 until registered.
inline int VUZCWMessageId = 0;
inline int CwTypeMessageId = 0;

// What the active window can do (bit 0 print, 1 preview, 2 new, 3 open, 5 save, 6 save as, 7 options).
inline quint16 ActiveFormCapabilities = 0;
enum TFormCapability : quint16 {
    fcPrint = 1 << 0,
    fcPreview = 1 << 1,
    fcNew = 1 << 2,
    fcOpen = 1 << 3,
    fcSave = 1 << 5,
    fcSaveAs = 1 << 6,
    fcOptions = 1 << 7,
};

// Called whenever the active window changed and has set ActiveFormCapabilities; the main window
// installs its menu enabling here.
std::function<void()> &ActiveFormChangeHook();
