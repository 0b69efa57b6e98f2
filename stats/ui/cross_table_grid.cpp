/*
 * Runs a cross-table definition as a statement and shows, captions, prints or previews its result
 * in a grid. OpenCrossTableGrid does the loading and calls CaptionCrossTableColumns before the
 * rebuild; the caption step can also be repeated alone. The preview draws its pages through
 * PrintCrossTableGrid. Query and grid belong to the caller.
 */
#include "stats/ui/cross_table_grid.h"

#include "core/base/program_values.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/widgets/dialog_presenter.h"
#include "logview/ui/grid_printing.h"
#include "platform/dataset/dataset.h"
#include "platform/grid/grid_model.h"
#include "platform/grid/widgets/grid_view.h"
#include "stats/cross_table_sql.h"

#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QSet>

void OpenCrossTableGrid(const QStringList &definition, tnk::dataset::TDataSet &query,
                        tnk::grid::TGridModel &grid, tnk::grid::TGridView *view, bool bestFit)
{
    // The grid lets go of the query before it closes, so it does not read from a result that is
    // being replaced.
    grid.SetDataSet(nullptr);
    grid.ClearColumns();
    query.Close();
    QStringList statement;
    BuildCrossTableSQL(MainConnection(), ProgramValues(), &definition, definition, statement);
    query.SetSQL(statement.join(u'\n'));
    query.SetBounded(TranslateText(QStringLiteral("Die Abfrage wird ausgeführt")));
    try {
        query.Open();
    } catch (...) {
        // The columns are already cleared, so rebuilding leaves an empty grid still tied to the
        // query; the caller gets the exception.
        grid.SetDataSet(&query);
        grid.Rebuild();
        throw;
    }
    grid.SetDataSet(&query);
    grid.CreateDefaultColumns();
    CaptionCrossTableColumns(definition, grid);
    grid.Rebuild();
    if (!view)
        return;
    if (bestFit)
        view->BestFitAll();
    // Runs with or without best fit: a width of 400 stays, 401 becomes 100, in both the column and
    // the view.
    for (int i = 0; i < grid.ColumnCount(); ++i) {
        if (view->columnWidth(i) > 400) {
            grid.Column(i).Width = 100;
            view->setColumnWidth(i, 100);
        }
    }
}

void CaptionCrossTableColumns(const QStringList &definition, tnk::grid::TGridModel &grid)
{
    static const QRegularExpression named(QStringLiteral("^\\s*(Sum)?Field\\d+\\s*=(.*)$"),
                                          QRegularExpression::CaseInsensitiveOption);
    QSet<QString> fields;
    // From "Field1= Call, x" the part before the first comma is kept, trimmed and in upper case:
    // "CALL".
    for (const QString &line : definition)
        if (const QRegularExpressionMatch m = named.match(line); m.hasMatch())
            fields << m.captured(2).section(u',', 0, 0).trimmed().toUpper();
    for (int i = 0; i < grid.ColumnCount(); ++i) {
        tnk::grid::TGridColumn &c = grid.Column(i);
        if (fields.contains(c.FieldName.toUpper()))
            c.Caption = ColumnCaption(c.FieldName);
    }
    // Without columns the last section would be -1.
    if (grid.ColumnCount() > 0)
        emit grid.headerDataChanged(Qt::Horizontal, 0, grid.ColumnCount() - 1);
}

int PrintCrossTableGrid(QPrinter &printer, const tnk::grid::TGridModel &grid, const QString &title)
{
    TGridPrintSettings settings = LoadGridPrintSettings(GridPrintStylesFile());
    settings.CurrentStyle = QStringLiteral("Landscape");
    settings.Title = title;
    SetupPrinter(printer, settings);
    // Set after SetupPrinter, so landscape has the last word.
    printer.setPageOrientation(QPageLayout::Landscape);
    return PrintGrid(printer, grid, settings);
}

void PreviewCrossTableGrid(QWidget *parent, const tnk::grid::TGridModel &grid, const QString &title)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setObjectName(QStringLiteral("PivotPrintPreview"));
    // Grid and title are held by reference and the dialog is a local, so ExecModalDialog must not
    // return before the dialog is finished.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&grid, &title](QPrinter *target) { PrintCrossTableGrid(*target, grid, title); });
    ExecModalDialog(preview);
}
