#pragma once

// What core/ (and the subsystems below it) call in log views, reports and printing: functions that subsystem
// registers at start; until then each default does nothing, answers no, or says the feature
// is not available.

#include <QString>
#include <functional>

class QWidget;

struct TLogviewSeam {
    std::function<void()> CreateStyledefDM;
    std::function<QWidget *(const QString &windowName)> OpenGridLogWindow;
    std::function<void(QWidget *caller, const QString &reportFile)> ShowReportForm;
    std::function<void(const QString &windowName)> OpenGroupView;
    // Empty name and -1 when cancelled.
    std::function<void(QString &groupName, int &groupId)> SelectQSOGroup;
    std::function<void()> ShowPrintZeroDialog;
    std::function<void(const QString &windowName)> OpenCrossTableView;
    std::function<void(const QString &tableName)> AddTableToQueryModel;
    std::function<void()> ShowDataModelDialog; // the query builder's data model
    // Set once when the database data module is made: the folder the query builder's data model
    // offers first and the further date formats it reads (the short date format, then "dd.mm.yyyy,...").
    std::function<void(const QString &defaultFolder, const QString &dateFormats)> SetupQueryModel;
    // The style dialog of the log views for a grid, then the view style file is written.
    std::function<void(QWidget *grid)> EditGridStyles;
    // A new window's grid takes back the styles last kept for it in the view style file.
    std::function<void(QWidget *grid)> LoadGridStyles;
    // A group view over the QSOs of a group (settings section "Groupview" + id); nullptr when none.
    std::function<QWidget *(int groupId, bool groupChoice)> CreateNumberedGroupView;
    // A command of a log view with a report file: 3 print all, 26 print the selected QSOs, 24 QSL sent
    // for all, 25 for the selected QSOs.
    std::function<void(QWidget *view, int command, const QString &reportFile)> RunLogViewCommand;
};

TLogviewSeam &LogviewSeam();
// Puts every function back to its default (tests).
void ResetLogviewSeam();
