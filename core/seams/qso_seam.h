#pragma once

// What core/ (and the subsystems below it) call in QSO entry and call look-up: functions that subsystem
// registers at start; until then each default does nothing, answers no, or says the feature
// is not available.

#include <QString>
#include <functional>

struct TQsoSeam {
    std::function<void(const QString &configName)> OpenQSOEntryWindow;
    std::function<void()> ShowQSORoundWindow;
    std::function<void(const QString &configName)> OpenCallBookWindow;
    std::function<void()> OpenCallBookView;
    std::function<int()> ShowCallBookOptions; // modal result
    std::function<void()> EditOwnStationConditions;
};

TQsoSeam &QsoSeam();
// Puts every function back to its default (tests).
void ResetQsoSeam();
