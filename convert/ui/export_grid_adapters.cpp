#include "convert/ui/export_grid_adapters.h"

#include "convert/export_dataset.h"
#include "convert/logging.h"
#include "convert/ui/export_choice_dialog.h"
#include "convert/ui/export_progress_window.h"
#include "core/base/dialog_hooks.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/text_patterns.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/widgets/base_forms.h"
#include "core/widgets/dialog_presenter.h"
#include "logview/grid_loading.h"
#include "platform/dataset/model.h"
#include "platform/grid/widgets/db_grid.h"
#include "platform/grid/widgets/grid_view.h"

#include <QAbstractProxyModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTreeView>

#include <array>
#include <cstring>
#include <memory>
#include <unordered_map>

using tnk::dataset::TDataSet;
using tnk::dataset::TDataSetModel;
using tnk::dataset::TField;
using tnk::grid::TGridControl;
using tnk::grid::TGridModel;
using tnk::grid::TGridNode;

namespace {

QString ListChanged()
{
    return TranslateText(QStringLiteral("The list changed while it was exported."));
}

QString MustAssign(const char *what)
{
    return FormatPattern(
        TranslateText(QStringLiteral("You must assign a %s before attempting to Export/Print.")),
        {QString::fromLatin1(what)});
}

int AverageCharWidth(const QWidget *widget)
{
    return std::max(1, QFontMetrics(widget->font()).averageCharWidth());
}

// The form a list sits on (an MDI child's own form, not the main window).
QWidget *OwnerFormOf(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->parentWidget())
        if (qobject_cast<TTNKFormBase *>(w) || w->isWindow())
            return w;
    return nullptr;
}

TDataSetModel *DataSetModelOf(QAbstractItemModel *model)
{
    while (model) {
        if (auto *m = qobject_cast<TDataSetModel *>(model))
            return m;
        auto *proxy = qobject_cast<QAbstractProxyModel *>(model);
        model = proxy ? proxy->sourceModel() : nullptr;
    }
    return nullptr;
}

// The next data row after the node through the groups; null after the last.
TGridNode *NextLeaf(const TGridModel &model, TGridNode *node)
{
    TGridNode *next = tnk::logview::FindEdgeLeaf(model, node, false, false);
    while (next && next->IsGroup())
        next = tnk::logview::FindEdgeLeaf(model, next, false, false);
    return next;
}

TGridNode *FirstLeaf(const TGridModel &model)
{
    if (model.TopNodes().empty())
        return nullptr;
    TGridNode *first = model.TopNodes().front().get();
    return first->IsGroup() ? NextLeaf(model, first) : first;
}

// The cells of a row are filled over those of the row before, which often hold the same text (a band,
// a mode, a day): that is kept without the count of its users going up and down.
void AssignText(QString &cell, const QString &text)
{
    if (cell.constData() != text.constData() || cell.size() != text.size() || cell.isNull() != text.isNull())
        cell = text;
}

// A cell of the text a list shows.
TExportCell ShownCell(QString text, QVariant value, const TField *field, qint32 rowKey)
{
    TExportCell cell;
    cell.Text = text;
    cell.HasInfo = true;
    cell.Info.HasDisplayText = true;
    cell.Info.DisplayText = std::move(text);
    cell.Info.Field = field;
    cell.Info.RowKey = rowKey;
    cell.Info.Value = std::move(value);
    return cell;
}

void RunWithChoice(TExportXComponent &component)
{
    component.Log = &MainConnection();
    component.ProgramVersion = ProgramValues().ProgramVersion;
    try {
        component.ExecuteWithChoice();
    } catch (const TExportError &error) {
        ShowErrorMessage(error.Message(), component.OwnerWindow);
    } catch (const std::exception &error) {
        ShowErrorMessage(QString::fromUtf8(error.what()), component.OwnerWindow);
    }
}

} // namespace

// ---- table views ----------------------------------------------------------------------------------

TExportDBGrid::TExportDBGrid(QTableView *grid)
{
    SetDBGrid(grid);
}

void TExportDBGrid::SetDBGrid(QTableView *grid)
{
    m_grid = grid;
    if (!grid)
        return;
    m_averageCharWidth = AverageCharWidth(grid->horizontalHeader());
    OwnerWindow = OwnerFormOf(grid);
}

const TField *TExportDBGrid::FieldOfColumn(int column) const
{
    if (!m_overDataSet || !m_dataSet || !m_grid)
        return nullptr;
    const TDataSetModel *source = DataSetModelOf(m_grid->model());
    const int field = source ? source->FieldOfColumn(column) : -1;
    return field >= 0 && field < m_dataSet->FieldCount() ? &m_dataSet->Field(field) : nullptr;
}

QString TExportDBGrid::DisplayFormatOf(int column) const
{
    const auto *grid = qobject_cast<const tnk::grid::TTKDBGrid *>(m_grid.data());
    const TField *field = FieldOfColumn(column);
    if (!grid || !field)
        return QString();
    const int position = grid->PositionOfField(field->FieldName());
    return position >= 0 ? grid->ColumnAt(position).DisplayFormat : QString();
}

std::vector<int> TExportDBGrid::ExportedColumns() const
{
    std::vector<int> columns;
    if (!m_grid || !m_grid->model())
        return columns;
    const QHeaderView *header = m_grid->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical < 0 ||
            (m_grid->isColumnHidden(logical) && !HasOption(TExportOption::ExportInvisibleCols)))
            continue;
        const TField *field = FieldOfColumn(logical);
        if (field && !IsExportableField(*field))
            continue;
        columns.push_back(logical);
    }
    return columns;
}

QString TExportDBGrid::GetColumnTitle(int column)
{
    if (!m_grid || !m_grid->model() || column < 0 || column >= int(m_columns.size()))
        return QString();
    return m_grid->model()->headerData(m_columns[size_t(column)], Qt::Horizontal).toString();
}

int TExportDBGrid::GetColumnWidth(int column)
{
    if (!m_grid || column < 0 || column >= int(m_columns.size()))
        return 0;
    const int logical = m_columns[size_t(column)];
    if (const TField *field = FieldOfColumn(logical))
        return FieldDisplayWidth(*field);
    return (m_grid->columnWidth(logical) + m_averageCharWidth / 2) / m_averageCharWidth;
}

void TExportDBGrid::FillColumns(TExportColumns &list)
{
    list.clear();
    m_columns = ExportedColumns();
    m_fields.clear();
    m_formatted.clear();
    for (int k = 0; k < int(m_columns.size()); ++k) {
        const TField *field = FieldOfColumn(m_columns[size_t(k)]);
        const QString format = DisplayFormatOf(m_columns[size_t(k)]);
        m_fields.push_back(field);
        m_formatted.push_back(!format.isEmpty());
        list.push_back(TExportColumn{ColumnCaption(k),
                                     field ? ExportKindOfField(*field, format) : ExportColumnKind::Text});
    }
}

void TExportDBGrid::FetchAll()
{
    QAbstractItemModel *model = m_grid ? m_grid->model() : nullptr;
    while (model && model->canFetchMore(QModelIndex()))
        model->fetchMore(QModelIndex());
}

QSet<int> TExportDBGrid::SelectedRows() const
{
    QSet<int> rows;
    if (!m_grid)
        return rows;
    if (const QItemSelectionModel *selection = m_grid->selectionModel())
        for (const QModelIndex &index : selection->selectedIndexes())
            rows.insert(index.row());
    // Nothing selected: the current row is the selection.
    if (rows.isEmpty() && m_grid->currentIndex().isValid())
        rows.insert(m_grid->currentIndex().row());
    return rows;
}

bool TExportDBGrid::CanExport()
{
    if (!m_grid)
        throw TExportError(MustAssign("TDBGrid"));
    QAbstractItemModel *model = m_grid->model();
    if (!model)
        throw TExportError(FormatPattern(TranslateText(QStringLiteral("%s has no assigned DataSource")),
                                         {m_grid->objectName()}));
    const TDataSetModel *source = DataSetModelOf(model);
    m_overDataSet = source != nullptr;
    m_dataSet = source ? source->DataSet() : nullptr;
    if (m_overDataSet) {
        if (!m_dataSet)
            throw TExportError(FormatPattern(TranslateText(QStringLiteral("%s has no assigned DataSet")),
                                             {QString::fromLatin1(source->metaObject()->className())}));
        if (!m_dataSet->Active())
            throw TExportError(
                TranslateText(QStringLiteral("Assigned DataSet not Active. Please set the Active "
                                             "property to True before attempting to Export/Print.")));
        FetchAll();
        if (model->rowCount() == 0) {
            WarnNoDataToExport(OwnerWindow);
            return false;
        }
        return HasExportableColumns();
    }
    FetchAll();
    return true;
}

int TExportDBGrid::GetRowCount()
{
    if (!m_grid || !m_grid->model())
        return 0;
    if (HasOption(TExportOption::SelectedRowsOnly))
        return std::max(1, int(SelectedRows().size()));
    return m_grid->model()->rowCount();
}

void TExportDBGrid::PrepareExport()
{
    FetchAll();
    m_selected = SelectedRows();
    SelectionCount = GetRowCount();
}

bool TExportDBGrid::IsRowSelected()
{
    // Past the last row the search for the next selected one ends; WriteRowCells then says so.
    return !m_grid || !m_grid->model() || RowCursor >= m_grid->model()->rowCount() ||
           m_selected.contains(RowCursor);
}

void TExportDBGrid::WriteRowCells(TExportRow &row)
{
    QAbstractItemModel *model = m_grid ? m_grid->model() : nullptr;
    const int r = RowCursor;
    if (!model || r >= model->rowCount())
        throw TExportError(ListChanged());
    for (size_t k = 0; k < m_columns.size(); ++k) {
        const QModelIndex index = model->index(r, m_columns[k]);
        const QString shown = model->data(index, Qt::DisplayRole).toString();
        const QVariant value = model->data(index, Qt::EditRole);
        if (const TField *field = m_fields[k]) {
            // The grid's own display format wins; otherwise the value as the export writes values.
            TExportCell cell = ExportCellOf(value, field, QString(), r);
            if (m_formatted[k] && cell.Info.HasDisplayText)
                cell.Info.DisplayText = shown;
            row.push_back(cell);
        } else {
            row.push_back(ShownCell(shown, value, nullptr, r));
        }
    }
}

// ---- the log views' grid --------------------------------------------------------------------------

TExportdxDBGrid::TExportdxDBGrid(TGridControl *grid)
{
    SetGrid(grid);
}

void TExportdxDBGrid::SetGrid(TGridControl *grid)
{
    m_grid = grid;
    if (!grid)
        return;
    m_averageCharWidth = AverageCharWidth(grid->View()->header());
    OwnerWindow = OwnerFormOf(grid);
}

TGridModel *TExportdxDBGrid::Model() const
{
    return m_grid ? m_grid->View()->GridModel() : nullptr;
}

std::vector<int> TExportdxDBGrid::VisibleColumns() const
{
    std::vector<int> columns;
    if (const TGridModel *model = Model())
        for (int i = 0; i < model->ColumnCount(); ++i)
            if (model->Column(i).Visible)
                columns.push_back(i);
    return columns;
}

QString TExportdxDBGrid::GetColumnTitle(int column)
{
    const std::vector<int> columns = VisibleColumns();
    return column >= 0 && column < int(columns.size()) ? Model()->Column(columns[size_t(column)]).Caption
                                                       : QString();
}

int TExportdxDBGrid::GetColumnWidth(int column)
{
    const std::vector<int> columns = VisibleColumns();
    if (column < 0 || column >= int(columns.size()))
        return 0;
    const int pixels = m_grid->View()->columnWidth(columns[size_t(column)]);
    return (pixels + m_averageCharWidth / 2) / m_averageCharWidth;
}

void TExportdxDBGrid::FillColumns(TExportColumns &list)
{
    list.clear();
    const std::vector<int> columns = VisibleColumns();
    for (int k = 0; k < int(columns.size()); ++k)
        list.push_back(TExportColumn{ColumnCaption(k), ExportColumnKind::Text});
}

std::vector<TGridNode *> TExportdxDBGrid::SelectedLeaves() const
{
    std::vector<TGridNode *> leaves;
    const TGridModel *model = Model();
    if (!model)
        return leaves;
    std::vector<TGridNode *> selected = model->SelectedNodes();
    std::erase_if(selected, [](const TGridNode *n) { return n->IsGroup(); });
    if (selected.size() <= 1)
        return selected;
    // In the order the grid shows them.
    std::unordered_map<const TGridNode *, int> order;
    int at = 0;
    for (TGridNode *n = FirstLeaf(*model); n; n = NextLeaf(*model, n))
        order[n] = at++;
    std::sort(selected.begin(), selected.end(),
              [&](const TGridNode *a, const TGridNode *b) { return order[a] < order[b]; });
    return selected;
}

int TExportdxDBGrid::GetRowCount()
{
    const TGridModel *model = Model();
    if (!model)
        return 0;
    if (HasOption(TExportOption::SelectedRowsOnly))
        return int(SelectedLeaves().size());
    return tnk::logview::CountGridRecords(*model);
}

std::vector<qint32> TExportdxDBGrid::SelectedQSONumbers()
{
    std::vector<qint32> numbers;
    const TGridModel *model = Model();
    if (!model || model->KeyFieldName().compare(QLatin1String("L_QSONR"), Qt::CaseInsensitive) != 0)
        return numbers;
    for (const TGridNode *node : SelectedLeaves()) {
        bool ok = false;
        const qint32 nr = qint32(model->KeyValue(node).toLongLong(&ok));
        if (ok && nr > 0)
            numbers.push_back(nr);
    }
    return numbers;
}

bool TExportdxDBGrid::CanExport()
{
    if (!Model())
        throw TExportError(MustAssign("TdxDBGrid"));
    return true;
}

// How one column of the log views' grid is read: its field, and the texts it shows for the values met
// so far. A long log repeats its calls, bands, modes, dates and times in many rows; the grid's text of a
// value is asked once, not for every cell.
struct TExportdxDBGrid::TColumnReader {
    int Column = -1; // of the grid
    int Field = -1;  // of the data set; -1 when the grid reads it itself
    const TField *FieldPtr = nullptr;
    bool Check = false; // a check box: its value as text
    bool Date = false;  // its values are local times, not the key
    struct TShown {
        QVariant Value;
        QString Text;
    };
    // By the kind of the stored cell (whole number, floating point, text), keyed by what it stores.
    std::array<QHash<quint64, TShown>, 3> Known;
    bool Remember = true;
    int Asked = 0;
    // The key whose value and text the column's cell holds from the row before (None: not known).
    tnk::dataset::TRowStore::CellKey::Kind LastKind = tnk::dataset::TRowStore::CellKey::None;
    quint64 LastBits = 0;
    QString LastText;

    // Values that seldom repeat (QSO numbers) are not remembered.
    void Count()
    {
        constexpr int kTrial = 4096;
        if (++Asked != kTrial)
            return;
        qsizetype kept = 0;
        for (const auto &known : Known)
            kept += known.size();
        if (kept > kTrial / 2) {
            Remember = false;
            for (auto &known : Known)
                known.clear();
        }
    }
};

TExportdxDBGrid::~TExportdxDBGrid() = default;

void TExportdxDBGrid::PrepareExport()
{
    TGridModel *model = Model();
    m_current = FirstLeaf(*model);
    // The chosen rows are found only for an export of them.
    const bool selectedOnly = HasOption(TExportOption::SelectedRowsOnly);
    m_selectedNodes = selectedOnly ? SelectedLeaves() : std::vector<TGridNode *>();
    SelectionCount = selectedOnly ? int(m_selectedNodes.size()) : tnk::logview::CountGridRecords(*model);
    // The columns stay as they are while the export runs: looked up once, not for every cell.
    const TDataSet *dataSet = model->DataSet();
    m_model = model;
    m_dataSet = dataSet;
    // The row's cells are filled in place, each over the same cell of the row before.
    RowsInPlace = true;
    m_readers.clear();
    for (const int column : VisibleColumns()) {
        auto reader = std::make_unique<TColumnReader>();
        const tnk::grid::TGridColumn &c = model->Column(column);
        reader->Column = column;
        reader->FieldPtr = dataSet ? dataSet->FindField(c.FieldName) : nullptr;
        reader->Check = c.Kind == tnk::grid::TColumnKind::Check;
        // A field the grid shows is read straight from its data set; a lookup field through the grid.
        if (reader->FieldPtr && reader->FieldPtr->Kind() == tnk::dataset::FieldKind::Data &&
            dataSet->Active()) {
            reader->Field = reader->FieldPtr->Index();
            reader->Date = reader->FieldPtr->DataType() == tnk::jet::JetType::DateTime;
        }
        m_readers.push_back(std::move(reader));
    }
    const TField *key = dataSet ? dataSet->FindField(model->KeyFieldName()) : nullptr;
    m_keyColumn = key ? key->Index() : -1;
    // A key the grid shows is taken from its cell, not read a second time.
    m_keyReader = -1;
    for (size_t k = 0; k < m_readers.size() && m_keyColumn >= 0; ++k)
        if (m_readers[k]->Field == m_keyColumn && !m_readers[k]->Date && !m_readers[k]->Check) {
            m_keyReader = int(k);
            break;
        }
}

void TExportdxDBGrid::ReadCell(TColumnReader &reader, const TGridNode &node, QVariant &value, QString &text)
{
    TGridModel *model = m_model;
    const TDataSet *dataSet = m_dataSet;
    const auto shownOf = [&](const QVariant &v) {
        if (model->DisplayTextHook)
            return model->DisplayText(reader.Column, v);
        return ExportValueText(v, reader.FieldPtr ? reader.FieldPtr->DataType() : tnk::jet::JetType::Unknown);
    };
    if (reader.Field < 0 || node.IsGroup() || !dataSet) {
        value = model->NodeValue(&node, reader.Column);
        text = reader.Check || value.isNull() ? value.toString() : shownOf(value);
        return;
    }
    // The stored cell stands for its value: a value and its text are made only for a cell not met yet.
    using TCellKey = tnk::dataset::TRowStore::CellKey;
    const TCellKey key = dataSet->RowCellKey(node.Row, reader.Field);
    // The cell still holds the column's value of the row before: a run of equal cells (a day's QSOs, a
    // band, a report) stands as it is.
    if (key.kind != TCellKey::None && key.kind == reader.LastKind && key.bits == reader.LastBits &&
        text.constData() == reader.LastText.constData() && text.size() == reader.LastText.size()) {
        reader.Count();
        return;
    }
    reader.LastKind = TCellKey::None;
    if (key.kind == TCellKey::None && dataSet->RowRead(node.Row)) {
        // A null of a row read: what RowValue gives for it, and its text also in a check box column.
        value = QVariant();
        AssignText(text, QString());
        return;
    }
    if (!reader.Remember ||
        (key.kind != TCellKey::Integer && key.kind != TCellKey::Real && key.kind != TCellKey::Text)) {
        value = dataSet->RowValue(node.Row, reader.Field);
        // A null value shows nothing (its text is the null text, as toString gives it).
        if (!value.isValid() && !reader.Check)
            AssignText(text, QString());
        else
            text = reader.Check || value.isNull() ? value.toString() : shownOf(value);
        if (key.kind != TCellKey::None) {
            reader.LastKind = key.kind;
            reader.LastBits = key.bits;
            AssignText(reader.LastText, text);
        }
        return;
    }
    auto &known = reader.Known[size_t(key.kind - TCellKey::Integer)];
    auto it = known.constFind(key.bits);
    if (it == known.constEnd()) {
        TColumnReader::TShown shown;
        shown.Value = dataSet->RowValue(node.Row, reader.Field);
        shown.Text = reader.Check || shown.Value.isNull() ? shown.Value.toString() : shownOf(shown.Value);
        it = known.insert(key.bits, std::move(shown));
    }
    value = it->Value;
    AssignText(text, it->Text);
    reader.LastKind = key.kind;
    reader.LastBits = key.bits;
    AssignText(reader.LastText, it->Text);
    reader.Count();
}

void TExportdxDBGrid::WriteRowCells(TExportRow &row)
{
    TGridModel *model = m_model;
    const bool selectedOnly = HasOption(TExportOption::SelectedRowsOnly);
    TGridNode *node = nullptr;
    if (selectedOnly)
        node = RowCursor < int(m_selectedNodes.size()) ? m_selectedNodes[size_t(RowCursor)] : nullptr;
    else
        node = m_current;
    if (!model || !node)
        throw TExportError(ListChanged());
    const TDataSet *dataSet = m_dataSet;
    row.resize(m_readers.size());
    for (size_t k = 0; k < m_readers.size(); ++k) {
        TColumnReader &reader = *m_readers[k];
        TExportCell &cell = row[k];
        ReadCell(reader, *node, cell.Info.Value, cell.Text);
        cell.HasInfo = true;
        cell.Info.HasDisplayText = true;
        AssignText(cell.Info.DisplayText, cell.Text);
        cell.Info.Field = reader.FieldPtr;
    }
    qint32 key = 0;
    if (dataSet && m_keyColumn >= 0 && !node->IsGroup())
        key = qint32((m_keyReader >= 0 ? row[size_t(m_keyReader)].Info.Value
                                       : dataSet->RowValue(node->Row, m_keyColumn))
                         .toLongLong());
    else
        key = qint32(model->KeyValue(node).toLongLong());
    for (TExportCell &cell : row)
        cell.Info.RowKey = key;
    if (!selectedOnly)
        m_current = NextLeaf(*model, node);
}

// ---- entry points ---------------------------------------------------------------------------------

void ExportDBGrid(QTableView *grid)
{
    if (!grid)
        return;
    TExportDBGrid component(grid);
    component.HTML_Template = THTML_Template::htClassic;
    RunWithChoice(component);
}

void ExportdxDBGrid(TGridControl *grid)
{
    if (!grid)
        return;
    TExportdxDBGrid component(grid);
    component.HTML_Template = THTML_Template::htClassic;
    RunWithChoice(component);
}

void ExportOvcTable(QTableView *table, bool headerFlag)
{
    if (!table)
        return;
    TExportDBGrid component(table);
    component.HTML_Template = THTML_Template::htClassic;
    component.HeaderFlag = headerFlag;
    if (headerFlag)
        component.SetOptions(component.Options() | TExportOption::ShowColHeaders);
    RunWithChoice(component);
}

void ExportGrid(QWidget *grid)
{
    for (QWidget *w = grid; w; w = w->parentWidget())
        if (auto *control = qobject_cast<TGridControl *>(w))
            return ExportdxDBGrid(control);
    auto *table = qobject_cast<QTableView *>(grid);
    if (!table) {
        if (grid)
            ShowErrorMessage(TranslateText(QStringLiteral("This list cannot be exported.")), grid);
        return;
    }
    if (DataSetModelOf(table->model()))
        ExportDBGrid(table);
    else
        ExportOvcTable(table, true);
}

bool ExportcxGrid(QAbstractItemView *grid)
{
    auto *table = qobject_cast<QTableView *>(grid);
    // A tree is written as a table of its top-level rows in the columns it shows: groups stay closed.
    std::unique_ptr<QTableView> flat;
    if (!table) {
        auto *tree = qobject_cast<QTreeView *>(grid);
        if (!tree || !tree->model())
            return false;
        flat = std::make_unique<QTableView>(tree->parentWidget());
        flat->hide();
        flat->setObjectName(tree->objectName());
        flat->setModel(tree->model());
        const QHeaderView *from = tree->header();
        QHeaderView *to = flat->horizontalHeader();
        for (int column = 0; column < from->count(); ++column) {
            flat->setColumnHidden(column, tree->isColumnHidden(column));
            to->resizeSection(column, from->sectionSize(column));
        }
        for (int visual = 0; visual < from->count(); ++visual)
            to->moveSection(to->visualIndex(from->logicalIndex(visual)), visual);
        table = flat.get();
    }
    if (!table)
        return false;
    TExportDBGrid component(table);
    component.ExportType = TExportType::xText;
    component.ViewOnly = false;
    component.SetOptions(TExportOption::ShowColHeaders);
    component.ExportFile = ProgramDirectory() + QStringLiteral("Exporttest.txt");
    try {
        return component.Execute();
    } catch (const TExportError &error) {
        ShowErrorMessage(error.Message(), component.OwnerWindow);
        return false;
    }
}

void InstallExportEnvironment()
{
    TExportEnvironment &env = ExportEnvironment();
    env.ViewerExists = DesktopHasProgramFor;
    env.CreateProgress = CreateProgressWindow;
    env.ChooseExport = [](TExportXComponent &component, TExportChoice &choice) {
        TExportChoiceForm dialog(component, component.OwnerWindow);
        if (ExecModalDialog(dialog) != QDialog::Accepted)
            return false;
        choice = dialog.Choice();
        return true;
    };
    env.EnableWindow = [](QWidget *window, bool enabled) {
        if (window)
            window->setEnabled(enabled);
    };
}
