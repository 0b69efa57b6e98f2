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
};

TQslSeam &QslSeam();
// Puts every function back to its default (tests).
void ResetQslSeam();
