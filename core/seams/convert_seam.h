#pragma once

// What core/ (and the subsystems below it) call in import, export and conversion: functions that subsystem
// registers at start; until then each default does nothing, answers no, or says the feature
// is not available.

#include <QString>
#include <functional>

class QWidget;

struct TConvertSeam {
    enum class ImportKind { OldVersion, Adif, Database, Text };
    std::function<void(ImportKind)> RunImportWizard;
    std::function<void()> OpenMergeDBWindow;
    std::function<void(QWidget *grid)> ExportGrid;
};

TConvertSeam &ConvertSeam();
// Puts every function back to its default (tests).
void ResetConvertSeam();
