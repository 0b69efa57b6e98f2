#pragma once

// The result grid of a cross table, shared by the cross-table window and the wizard's result page.

#include <QString>
#include <QStringList>

class QPrinter;
class QWidget;

namespace tnk::dataset {
class TDataSet;
}
namespace tnk::grid {
class TGridModel;
class TGridView;
} // namespace tnk::grid

// Builds the definition's statement (the definition is its own selection), opens it and gives the
// grid one column per result column; with best fit each column fits its values, and none stays wider
// than 400 pixels (those get 100). Throws what opening the statement throws; the grid is then empty.
void OpenCrossTableGrid(const QStringList &definition, tnk::dataset::TDataSet &query,
                        tnk::grid::TGridModel &grid, tnk::grid::TGridView *view, bool bestFit);

// Heads the columns of the definition's grouping and sum fields with their captions in the current
// language; the pivot's columns are values and keep them.
void CaptionCrossTableColumns(const QStringList &definition, tnk::grid::TGridModel &grid);

// The grid's rows in landscape under the title; the number of pages.
int PrintCrossTableGrid(QPrinter &printer, const tnk::grid::TGridModel &grid, const QString &title);
// The modal print preview, landscape first; printing starts from there.
void PreviewCrossTableGrid(QWidget *parent, const tnk::grid::TGridModel &grid, const QString &title);
