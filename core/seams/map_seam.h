#pragma once

// What core/ (and the subsystems below it) call in the world map and propagation: functions that subsystem
// registers at start; until then each default does nothing, answers no, or says the feature
// is not available.

#include <QString>
#include <functional>

struct TMapSeam {
    std::function<void(const QString &configName)> OpenMapWindow;
    std::function<bool()> MapWindowExists;
    std::function<void()> RedrawGrayLine;
    std::function<void(const QString &configName)> OpenPropagationChart;
    std::function<bool()> PropagationChartExists;
    // The chart takes CurrentDateTime as its date and recomputes.
    std::function<void()> PropagationDateChanged;
    // Shows one logged QSO on the open map: the own station, the partner and the path.
    std::function<void(qint32 qsoNr)> ShowQSOOnMap;
};

TMapSeam &MapSeam();
// Puts every function back to its default (tests).
void ResetMapSeam();
