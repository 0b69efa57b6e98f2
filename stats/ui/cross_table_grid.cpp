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

void OpenCrossTableGrid(const QStringList &definition, tnk::dataset::TDataSet &query,
                        tnk::grid::TGridModel &grid, tnk::grid::TGridView *view, bool bestFit)
{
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
        grid.SetDataSet(&query);
        grid.Rebuild();
        throw;
    }
    grid.SetDataSet(&query);
    grid.CreateDefaultColumns();
    grid.Rebuild();
    if (!view)
        return;
    if (bestFit)
        view->BestFitAll();
    for (int i = 0; i < grid.ColumnCount(); ++i) {
        if (view->columnWidth(i) > 400) {
            grid.Column(i).Width = 100;
            view->setColumnWidth(i, 100);
        }
    }
}

int PrintCrossTableGrid(QPrinter &printer, const tnk::grid::TGridModel &grid, const QString &title)
{
    TGridPrintSettings settings = LoadGridPrintSettings(GridPrintStylesFile());
    settings.CurrentStyle = QStringLiteral("Landscape");
    settings.Title = title;
    SetupPrinter(printer, settings);
    printer.setPageOrientation(QPageLayout::Landscape);
    return PrintGrid(printer, grid, settings);
}

void PreviewCrossTableGrid(QWidget *parent, const tnk::grid::TGridModel &grid, const QString &title)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setObjectName(QStringLiteral("PivotPrintPreview"));
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&grid, &title](QPrinter *target) { PrintCrossTableGrid(*target, grid, title); });
    ExecModalDialog(preview);
}
