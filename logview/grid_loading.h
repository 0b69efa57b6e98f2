#pragma once

// Loading a report or query definition into a log grid: run (or choose) the definition, rebuild the
// grid's columns from the result, status flags as check boxes, the QSO count in the footer, and one
// layout file per definition and window class.

#include "logview/report.h"
#include "platform/grid/grid_model.h"

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace tnk::logview {

// What a log view shows: the definition, the data set it runs into, the class of its window.
struct TGridDefinition {
    explicit TGridDefinition(jet::Connection &log) : Connection(&log) {}
    TsrwReport Report;
    dataset::TDataSet DataSet;
    QString OwnerClassName = QStringLiteral("TGridLogWindow");
    jet::Connection *Connection; // the log
    // The values of the definition's ":Name" parameters as last given: every re-run binds them again.
    QVariantMap ParamValues;
    // A file the operator chose before the window opened: the next choice takes it without asking.
    QString ChosenFile;
};

enum TLoadMode { lmRunStored = 0, lmChooseFile = 1, lmEditInDialog = 2 };

// The windows the loaders open, set by the log views' windows library.
struct TGridLoadingHooks {
    // The report or query file the operator opens, starting in folder (with a trailing "/"); empty
    // when cancelled. Unset: the plain file dialog.
    std::function<QString(const QString &folder)> ChooseDefinitionFile;
    // Edits the definition in the query dialog over the log; true when the operator accepted the
    // edits. "Save As" there saves the definition and gives it the new file name. Unset: says the
    // dialog is not available.
    std::function<bool(TsrwReport &definition, jet::Connection &log)> EditQuery;
};
TGridLoadingHooks &GridLoadingHooks();
void ResetGridLoadingHooks();

// <folder>/<name up to the first ".">_<window class>.RPL; ProgramDir + "Default" without a file.
QString GridLayoutFileName(const TGridDefinition &definition);
// Clears the ungrouped columns' sorting and the filter, then writes the layout; errors are dropped.
void SaveGridLayout(grid::TGridModel &grid, const TGridDefinition &definition);
// Loads the definition's file when given (an empty name keeps the definition) and runs its query
// into the data set. A query with parameters asks for their values first (QueryParamsPrompt, showing
// the values last given); cancelling runs nothing. False after a message when it cannot.
bool ExecuteDefinition(TGridDefinition &definition, const QString &fileName);
// The definition's parameters bound to their kept values (a value not given is Null).
jet::Params DefinitionParams(const TGridDefinition &definition);
// Rebuilds the grid from the definition's result; fieldMap (when given) gets "FIELD=TABLE.COLUMN".
bool LoadReportIntoGrid(grid::TGridModel &grid, TGridDefinition &definition, int mode,
                        QStringList *fieldMap = nullptr);
// The folder a definition of that kind is chosen from: Queries/ for a query (kind 0), else Reports/.
QString DefinitionFolder(int kind);
// Lets the operator choose a report or query file, starting in folder; empty when cancelled.
QString ChooseDefinitionFile(const QString &folder, const QString &current = QString());
// Lets the operator choose a file (the Queries folder for a query, Reports for a report; the chosen file
// when one is waiting) and runs it; cancelling runs the current definition. A report file in an older
// format is converted when read.
bool ChooseAndLoadQueryFile(TGridDefinition &definition);
// Edits the definition in the query dialog and runs it. A query file is edited as it is stored and
// written back when the edits are accepted; a report is edited as it is loaded and keeps its file.
bool EditQueryInDialog(TGridDefinition &definition);
// Asks for a file name (a query in the Queries folder, a report in the model's folder) and saves the
// definition under it; false when cancelled or not written.
bool SaveQueryAs(TsrwReport &definition, QWidget *parent = nullptr);
void MakeStatusCheckColumn(const QString &sourceName, grid::TGridModel &grid, TGridDefinition &definition);

int CountNodeLeaves(const grid::TGridNode *node);
int CountGridRecords(const grid::TGridModel &grid);
// The next data row from the node in display order (neighbourStep) or through the whole tree.
grid::TGridNode *FindEdgeLeaf(const grid::TGridModel &grid, grid::TGridNode *node, bool backwards,
                              bool neighbourStep);

} // namespace tnk::logview
