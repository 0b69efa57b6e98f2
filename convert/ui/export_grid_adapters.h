#pragma once

// The export of what a list window shows: a table view (the program's data-aware grid, any table
// view over a data set, or a plain table) and the log views' grid control. Columns are the visible
// columns in the order shown; rows are read from the view's model, so the data set behind it keeps
// its current record.

#include "convert/export_component.h"

#include "platform/grid/widgets/grid_view.h"

#include <QPointer>
#include <QSet>
#include <QTableView>

#include <memory>
#include <vector>

class QAbstractItemModel;
class QWidget;

namespace tnk::dataset {
class TDataSet;
class TField;
} // namespace tnk::dataset

// A table view. Over a data set (through any proxies) its fields give the column kinds and a closed
// or empty data set is refused; over a plain model every column is text.
class TExportDBGrid : public TExportXComponent {
public:
    explicit TExportDBGrid(QTableView *grid = nullptr);
    void SetDBGrid(QTableView *grid);
    QTableView *DBGrid() const { return m_grid; }
    // Set by the plain-table entry point: the header row is exported as captions.
    bool HeaderFlag = false;

    QString GetColumnTitle(int column) override;
    int GetColumnWidth(int column) override;
    void PrepareExport() override;
    bool IsRowSelected() override;
    void FillColumns(TExportColumns &list) override;
    void WriteRowCells(TExportRow &row) override;
    bool CanExport() override;
    int GetRowCount() override;

private:
    // The logical columns shown, in the order shown.
    std::vector<int> ExportedColumns() const;
    const tnk::dataset::TField *FieldOfColumn(int column) const;
    QString DisplayFormatOf(int column) const;
    void FetchAll();
    QSet<int> SelectedRows() const;

    QPointer<QTableView> m_grid;
    tnk::dataset::TDataSet *m_dataSet = nullptr;
    bool m_overDataSet = false;
    int m_averageCharWidth = 7;
    std::vector<int> m_columns;                         // logical columns exported
    std::vector<const tnk::dataset::TField *> m_fields; // their fields (null over a plain model)
    std::vector<bool> m_formatted;                      // whether the grid shows them in a format of its own
    QSet<int> m_selected;
};

// The log views' grid: its visible columns (text), its data rows through the groups, or the selected
// rows.
class TExportdxDBGrid : public TExportXComponent {
public:
    explicit TExportdxDBGrid(tnk::grid::TGridControl *grid = nullptr);
    ~TExportdxDBGrid() override;
    void SetGrid(tnk::grid::TGridControl *grid);

    QString GetColumnTitle(int column) override;
    int GetColumnWidth(int column) override;
    void PrepareExport() override;
    void FillColumns(TExportColumns &list) override;
    void WriteRowCells(TExportRow &row) override;
    bool CanExport() override;
    int GetRowCount() override;
    // The chosen rows' keys, when the grid is keyed by the QSO number.
    std::vector<qint32> SelectedQSONumbers() override;

private:
    tnk::grid::TGridModel *Model() const;
    std::vector<int> VisibleColumns() const;
    std::vector<tnk::grid::TGridNode *> SelectedLeaves() const;
    struct TColumnReader;
    // The value of a data row's cell and the text the grid shows for it.
    void ReadCell(TColumnReader &reader, const tnk::grid::TGridNode &node, QVariant &value, QString &text);

    QPointer<tnk::grid::TGridControl> m_grid;
    int m_averageCharWidth = 7;
    tnk::grid::TGridNode *m_current = nullptr;
    std::vector<tnk::grid::TGridNode *> m_selectedNodes;
    // Taken once an export: how each visible column is read, and the data set's column of the key.
    std::vector<std::unique_ptr<TColumnReader>> m_readers;
    int m_keyColumn = -1;
    int m_keyReader = -1; // the reader of the key's column when the grid shows it
    // The grid's model and data set while the export runs.
    tnk::grid::TGridModel *m_model = nullptr;
    const tnk::dataset::TDataSet *m_dataSet = nullptr;
};

// One export of a list through the choice dialog; nothing for a missing list.
void ExportDBGrid(QTableView *grid);
void ExportdxDBGrid(tnk::grid::TGridControl *grid);
void ExportOvcTable(QTableView *table, bool headerFlag);
// The one entry point of the program's lists: a grid control or a table view.
void ExportGrid(QWidget *grid);
// Writes the rows of a list (a table, or a tree's top-level rows) as fixed text into "Exporttest.txt"
// of the program folder.
bool ExportcxGrid(QAbstractItemView *grid);

// Fills the export's desktop hooks: program look-up, viewer, progress window, choice dialog.
void InstallExportEnvironment();
