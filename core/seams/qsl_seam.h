#pragma once

// What core/ (and the subsystems below it) call in QSL management and LoTW: functions that subsystem
// registers at start; until then each default does nothing, answers no, or says the feature
// is not available.

#include <QString>
#include <functional>

struct TQslSeam {
    std::function<void()> CreateQSLInfo;
    std::function<void()> FreeQSLAction; // saves the QSL action rules on its way
    std::function<void(const QString &configName)> ShowQSLManagerWindow;
    std::function<int()> ShowQSLManagerOptions;
    std::function<void(const QString &configName)> ShowQSLReceivedWindow;
    std::function<void()> ShowLOTWOperations;
    std::function<void()> RunQSLPrintWizard;
    std::function<void()> OpenSortRuleEditor;
    std::function<void()> ShowQSLTextDialog;
    // The open QSL-manager window searches the call; nothing while it is not open.
    std::function<void(const QString &call)> SearchQSLManagerCall;
    // The calls whose QSL manager the call is.
    std::function<void(const QString &call)> ShowQSLManagerCalls;
    // Adds an action (at most 10 characters) to the QSL actions and saves them.
    std::function<void(const QString &action)> AddQSLAction;
};

TQslSeam &QslSeam();
// Puts every function back to its default (tests).
void ResetQslSeam();
