#pragma once

#include "core/base/process_exit.h"

#include <QString>
#include <exception>
#include <functional>
#include <memory>

namespace tnk::instance {
class SingleInstance;
}
class TMainForm;

// What the start-up calls in the database data module and the country database. The data module
// and the country data module register their own functions; until then the databases count as
// opened (there is nothing to open) and the rest does nothing.
struct TStartupServices {
    std::function<bool(const QString &name, bool ask)> OpenStatDB;
    std::function<bool(const QString &name, bool ask)> OpenCtryDB;
    std::function<void()> DisconnectLogDB;
    std::function<bool(const QString &name, bool ask)> OpenLogDB;
    std::function<void(const QString &languageName)> SetCtryLanguage;
    // False when the log database has no current own station.
    std::function<bool()> LoadCurrentMyQTH;
    std::function<QString()> LogConnectionString;
    // Frees the band and mode lists and creates them anew for another log database.
    std::function<void()> RecreateBandModeLists;
    // Frees the band, mode and continent lists at the end of the program.
    std::function<void()> FreeReferenceLists;
    std::function<void()> StartInternetStatusCheck;
    // MsgProgramCommand code 29 to the main window: the wizard whose controller is in lParam goes on.
    std::function<void(qintptr controller)> ContinueWizard;
    // Shows the fatal message and ends the process with exit code 999.
    std::function<void(const QString &detail)> FatalError;
};
TStartupServices &StartupServices();
void ResetStartupServices();

// The application's exception hook: shows the exception in the standard error box; the program goes on.
// A database's failure names its file, and the step when one is given ("Log-Datenbank öffnen").
void ShowProgramException(std::exception_ptr error, const QString &step = QString());

// Run after the log database was (re)connected: another database rebuilds the band, mode and
// statistic lists and asks for the own station when it has none.
void CheckDatabaseChanged();
// Forgets the remembered database (tests).
void ResetCheckDatabaseChanged();

// The program's web address, shown where language files are missing.
inline const QString ProgramWebAddress = QStringLiteral("https://tarnwick.example.org/");

// One start of the program up to its message loop.
struct TProgramStart {
    std::unique_ptr<tnk::instance::SingleInstance> instance;
    TMainForm *mainForm = nullptr; // none when another instance runs
    bool anotherInstanceRuns = false;
    bool folderUnusable = false; // the program folder cannot be written; the fatal message was shown
    TProgramStart();
    ~TProgramStart();
    TProgramStart(TProgramStart &&) noexcept;
};
// Single-instance rule, main window, styles, splash screen, QSL information, and the deferred
// start-up posted to the main window. instanceKey: the mutex name (empty: the program's own).
TProgramStart StartProgram(const QString &instanceKey = QString());

// The program entry: the application object, StartProgram and the message loop.
int RunTarnwick(int argc, char **argv);
