/*
 * Lets the operator build a query from tables, joins and values, and shows the resulting statement
 * and a preview of its rows. The edits are made on the query held by m_editor; accept() and
 * SaveAsClick() write it into the definition, and Reload() reads it back from there. A change goes
 * into the editor first, then the Show methods redraw what it touches, and Edited() renews the
 * statement and emits QueryEdited. Rows of the lists and of the values grid serve as indices into
 * the vectors of the query, so they must be refilled whenever entries are added, removed or moved.
 */
#include "logview/ui/query_dialog.h"

#include "core/base/dialog_hooks.h"
#include "core/base/help_topics.h"
#include "core/base/translate.h"
#include "core/base/utf8_text.h"
#include "core/widgets/dialog_presenter.h"
#include "logview/grid_loading.h"
#include "logview/report_run.h"
#include "platform/grid/widgets/db_grid.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace tnk::logview;

namespace {

using tnk::S;

// Auto-default is off so that Enter goes to OK, not to whichever button has the focus.
QPushButton *Button(const char *name, const char *caption, QWidget *parent)
{
    auto *b = new QPushButton(S(caption), parent);
    b->setObjectName(S(name));
    b->setAutoDefault(false);
    return b;
}

QListWidget *List(const char *name, QWidget *parent)
{
    auto *l = new QListWidget(parent);
    l->setObjectName(S(name));
    return l;
}

// Runs parallel to kSortValues: the caption at position 1, Aufsteigend, belongs to
// spqSortAscending. Both arrays must keep the same order and length, and the loop in ShowValues()
// counts on three entries.
const char *const kSortTexts[] = {"", "Aufsteigend", "Absteigend"};
const char *const kSortValues[] = {"spqSortNone", "spqSortAscending", "spqSortDescending"};

// The name under which the editor is asked for a table's fields and under which values and joins
// are added: the alias, or the table name where there is none.
QString TableAliasOf(const TspqQueryTable &t)
{
    return t.TableAlias.isEmpty() ? t.TableName : t.TableAlias;
}

} // namespace

// m_definition refers to the caller's object, which accept() writes into, so that object has to
// outlive the dialog.
TQueryDialog::TQueryDialog(TsrwReport &definition, tnk::jet::Connection &log, QWidget *parent)
    : TTNKDialogForm(parent), m_definition(definition), m_log(log),
      m_editor(definition.Query, TNKDataModel(), &log)
{
    setObjectName(S("QueryDialog"));
    SetWindowHelpKeyword(this, QString::fromUtf8(tnk::help::QueryDialog));
    BuildControls();
    // Has to be set before ShowValues(), which makes one column for each criteria row. A query
    // with one row still gets three columns, a query with five gets five.
    m_criteriaRows = std::max(3, m_editor.CriteriaRows());
    ShowCaption();
    ShowTables();
    ShowJoins();
    ShowValues();
    ShowSQL();
    resize(960, 720);
}

TQueryDialog::~TQueryDialog() = default;

void TQueryDialog::BuildControls()
{
    // ---- the tables of the model, those of the query and their fields, the joins -----------------
    auto *model = new QGroupBox(S("Datenmodell"), this);
    m_modelTables = List("TablesList", model);
    for (const TModelTable &t : TNKDataModel().Tables()) {
        // Shown texts may be translated: the data keeps the names.
        auto *item = new QListWidgetItem(t.Alias.isEmpty() ? t.TableName : t.Alias, m_modelTables);
        item->setData(Qt::UserRole, item->text());
        item->setToolTip(t.TableName);
    }
    auto *addTable = Button("AddTableBtn", "Tabelle hinzufügen", model);
    auto *modelLayout = new QVBoxLayout(model);
    modelLayout->addWidget(m_modelTables, 1);
    modelLayout->addWidget(addTable);

    auto *tables = new QGroupBox(S("Tabellen der Abfrage"), this);
    m_queryTables = List("QueryTablesList", tables);
    auto *removeTable = Button("RemoveTableBtn", "Tabelle entfernen", tables);
    m_fields = List("FieldsList", tables);
    auto *addField = Button("AddFieldBtn", "Feld hinzufügen", tables);
    auto *tablesLayout = new QVBoxLayout(tables);
    tablesLayout->addWidget(m_queryTables, 1);
    tablesLayout->addWidget(removeTable);
    tablesLayout->addWidget(new QLabel(S("Felder:"), tables));
    tablesLayout->addWidget(m_fields, 2);
    tablesLayout->addWidget(addField);

    auto *joins = new QGroupBox(S("Verknüpfungen"), this);
    m_joins = List("JoinsList", joins);
    auto *removeJoin = Button("RemoveJoinBtn", "Verknüpfung entfernen", joins);
    m_joinLeft = new QComboBox(joins);
    m_joinLeft->setObjectName(S("JoinLeftBox"));
    m_joinRight = new QComboBox(joins);
    m_joinRight->setObjectName(S("JoinRightBox"));
    m_joinType = new QComboBox(joins);
    m_joinType->setObjectName(S("JoinTypeBox"));
    // The caption is for the operator; AddJoinClick() hands the item data to the editor.
    m_joinType->addItem(S("alle gleichen"), S("spqJoinInner"));
    m_joinType->addItem(S("alle links"), S("spqJoinLeft"));
    auto *addJoin = Button("AddJoinBtn", "Verknüpfen", joins);
    auto *joinsLayout = new QVBoxLayout(joins);
    joinsLayout->addWidget(m_joins, 1);
    joinsLayout->addWidget(removeJoin);
    joinsLayout->addWidget(m_joinLeft);
    joinsLayout->addWidget(new QLabel(S("="), joins));
    joinsLayout->addWidget(m_joinRight);
    joinsLayout->addWidget(m_joinType);
    joinsLayout->addWidget(addJoin);

    auto *top = new QHBoxLayout;
    top->addWidget(model, 1);
    top->addWidget(tables, 1);
    top->addWidget(joins, 1);

    // ---- the values with name, display, aggregate, sort and criteria rows ---------------------------
    m_values = new QTableWidget(this);
    m_values->setObjectName(S("ValuesGrid"));
    m_values->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_values->setSelectionMode(QAbstractItemView::SingleSelection);
    m_values->verticalHeader()->hide();
    auto *valueButtons = new QHBoxLayout;
    for (const auto &[name, caption, step] :
         {std::tuple{"ValueUpBtn", "Nach oben", -1}, std::tuple{"ValueDownBtn", "Nach unten", 1}}) {
        QPushButton *b = Button(name, caption, this);
        // step is -1 for up and 1 for down. It is copied by an init capture because C++17 does not
        // allow a lambda to capture a structured binding directly.
        connect(b, &QPushButton::clicked, this, [this, step = step] { MoveValueClick(step); });
        valueButtons->addWidget(b);
    }
    auto *removeValue = Button("RemoveValueBtn", "Feld entfernen", this);
    auto *orRow = Button("OrRowBtn", "Weitere oder-Zeile", this);
    m_distinct = new QCheckBox(S("Keine doppelten Zeilen"), this);
    m_distinct->setObjectName(S("DistinctBox"));
    // Set before toggled is connected further down, so this first state does not count as an edit.
    m_distinct->setChecked(m_editor.Query().IsDistinct);
    valueButtons->addWidget(removeValue);
    valueButtons->addWidget(orRow);
    valueButtons->addStretch(1);
    valueButtons->addWidget(m_distinct);

    // ---- the statement and a preview of its rows -------------------------------------------------
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(S("ResultPages"));
    m_sql = new QPlainTextEdit(m_pages);
    m_sql->setObjectName(S("SQLText"));
    m_sql->setReadOnly(true);
    m_pages->addTab(m_sql, S("SQL"));
    auto *previewPage = new QWidget(m_pages);
    m_previewGrid = new tnk::grid::TTKDBGrid(previewPage);
    m_previewGrid->setObjectName(S("PreviewGrid"));
    // The grid is tied to m_preview once; the rows come when PreviewClick() runs the query.
    m_previewGrid->SetDataSet(&m_preview);
    m_previewGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *preview = Button("PreviewBtn", "Ausführen", previewPage);
    auto *previewLayout = new QVBoxLayout(previewPage);
    previewLayout->addWidget(preview, 0, Qt::AlignLeft);
    previewLayout->addWidget(m_previewGrid, 1);
    m_pages->addTab(previewPage, S("Vorschau"));

    auto *saveAs = Button("SaveAsBtn", "Speichern unter...", this);
    auto *ok = Button("OKBtn", "OK", this);
    ok->setDefault(true);
    auto *cancel = Button("CancelBtn", "Abbrechen", this);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(saveAs);
    bottom->addStretch(1);
    bottom->addWidget(ok);
    bottom->addWidget(cancel);

    auto *split = new QSplitter(Qt::Vertical, this);
    auto *upper = new QWidget(split);
    auto *upperLayout = new QVBoxLayout(upper);
    upperLayout->setContentsMargins(0, 0, 0, 0);
    upperLayout->addLayout(top, 2);
    upperLayout->addWidget(m_values, 3);
    upperLayout->addLayout(valueButtons);
    split->addWidget(upper);
    split->addWidget(m_pages);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    m_pages->setMinimumHeight(180); // a few rows of the preview
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(split, 1);
    layout->addLayout(bottom);

    connect(addTable, &QPushButton::clicked, this, &TQueryDialog::AddTableClick);
    // The press has already made the item current when the double-click is reported, so the slot
    // can use currentItem() for the button and the double-click alike.
    connect(m_modelTables, &QListWidget::itemDoubleClicked, this, &TQueryDialog::AddTableClick);
    // Joins and values can refer to the removed table, so they are redrawn along with the table
    // list.
    connect(removeTable, &QPushButton::clicked, this, [this] {
        m_editor.RemoveTable(m_queryTables->currentRow());
        ShowTables();
        ShowJoins();
        ShowValues();
        Edited();
    });
    connect(m_queryTables, &QListWidget::currentRowChanged, this, &TQueryDialog::ShowFields);
    connect(addField, &QPushButton::clicked, this, &TQueryDialog::AddFieldClick);
    connect(m_fields, &QListWidget::itemDoubleClicked, this, &TQueryDialog::AddFieldClick);
    connect(removeJoin, &QPushButton::clicked, this, [this] {
        m_editor.RemoveJoin(m_joins->currentRow());
        ShowJoins();
        Edited();
    });
    connect(addJoin, &QPushButton::clicked, this, &TQueryDialog::AddJoinClick);
    connect(m_values, &QTableWidget::cellChanged, this, &TQueryDialog::ValueCellChanged);
    connect(removeValue, &QPushButton::clicked, this, [this] {
        m_editor.RemoveValue(CurrentValue());
        ShowValues();
        Edited();
    });
    // Adds just an empty column to the grid. The query stays as it is until a criterion is typed,
    // so Edited() is not called.
    connect(orRow, &QPushButton::clicked, this, [this] {
        ++m_criteriaRows;
        ShowValues();
    });
    connect(m_distinct, &QCheckBox::toggled, this, [this](bool on) {
        m_editor.Query().IsDistinct = on;
        Edited();
    });
    connect(preview, &QPushButton::clicked, this, &TQueryDialog::PreviewClick);
    connect(saveAs, &QPushButton::clicked, this, &TQueryDialog::SaveAsClick);
    connect(ok, &QPushButton::clicked, this, &TQueryDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &TQueryDialog::reject);
    SetEscapeButton(cancel);
}

// A definition without a file name appears as (neu). Kind 0 is titled as a query, any other kind
// as a report.
void TQueryDialog::ShowCaption()
{
    const QString file =
        m_definition.FileName.isEmpty() ? S("(neu)") : QFileInfo(m_definition.FileName).fileName();
    setWindowTitle(TranslateText(m_definition.Kind == 0 ? S("Query") : S("Report")) + S(": ") + file);
}

void TQueryDialog::ShowTables()
{
    const int current = m_queryTables->currentRow();
    {
        // Without the blocker, changes of the current row during the refill would run ShowFields()
        // on a half-built list.
        const QSignalBlocker quiet(m_queryTables);
        m_queryTables->clear();
        for (const TspqQueryTable &t : m_editor.Query().Tables) {
            QString text = TableAliasOf(t);
            if (text.compare(t.TableName, Qt::CaseInsensitive) != 0)
                text += S(" (") + t.TableName + u')';
            m_queryTables->addItem(text);
        }
    }
    m_queryTables->setCurrentRow(std::clamp(current, 0, m_queryTables->count() - 1));
    // setCurrentRow() emits nothing when the current row stays the same, so the fields are also
    // refreshed by a direct call.
    ShowFields();
    // Both sides of a new join offer every field of every table.
    const QString left = m_joinLeft->currentData().toString(), right = m_joinRight->currentData().toString();
    m_joinLeft->clear();
    m_joinRight->clear();
    for (const TspqQueryTable &t : m_editor.Query().Tables)
        for (const QString &f : m_editor.FieldsOf(TableAliasOf(t))) {
            // The data has the form alias.field, which AddJoinClick() takes apart again.
            m_joinLeft->addItem(TableAliasOf(t) + u'.' + f, TableAliasOf(t) + u'.' + f);
            m_joinRight->addItem(TableAliasOf(t) + u'.' + f, TableAliasOf(t) + u'.' + f);
        }
    // Puts back the side chosen before the refill. If its table is gone, findData() gives -1 and
    // the first entry is taken.
    m_joinLeft->setCurrentIndex(std::max(0, m_joinLeft->findData(left)));
    m_joinRight->setCurrentIndex(std::max(0, m_joinRight->findData(right)));
}

void TQueryDialog::ShowFields()
{
    m_fields->clear();
    const int row = m_queryTables->currentRow();
    // With no current table the field list stays empty.
    if (row < 0 || row >= int(m_editor.Query().Tables.size()))
        return;
    for (const QString &field : m_editor.FieldsOf(TableAliasOf(m_editor.Query().Tables[size_t(row)])))
        (new QListWidgetItem(field, m_fields))->setData(Qt::UserRole, field);
}

void TQueryDialog::ShowJoins()
{
    // List row i is join i of the query, which lets the remove button pass currentRow() on as the
    // index.
    m_joins->clear();
    for (int i = 0; i < int(m_editor.Query().Joins.size()); ++i)
        m_joins->addItem(m_editor.JoinText(i));
}

// Refills the grid with one row for each value, in the order of Query().Values. The combo boxes
// are made anew, and their handlers keep the row number they were made with. After a value is
// added, removed or moved this must run again, or a box would write into the wrong value.
void TQueryDialog::ShowValues()
{
    // Filling the cells emits cellChanged. While the flag is set, ValueCellChanged() ignores it;
    // otherwise the fill would be taken for typing and reported as an edit.
    m_filling = true;
    const int current = CurrentValue();
    const std::vector<TspqQueryValue> &values = m_editor.Query().Values;
    QStringList heads{S("Tabelle"), S("Feld"), S("Name"), S("Anzeigen"), S("Funktion"), S("Sortierung")};
    // With three criteria rows the grid has nine columns: the six fixed ones, one headed Kriterium
    // and two headed oder.
    for (int r = 1; r <= m_criteriaRows; ++r)
        heads << (r == 1 ? S("Kriterium") : S("oder"));
    m_values->clear();
    m_values->setColumnCount(int(heads.size()));
    m_values->setHorizontalHeaderLabels(heads);
    m_values->setRowCount(int(values.size()));
    for (int row = 0; row < int(values.size()); ++row) {
        const TspqQueryValue &v = values[size_t(row)];
        // Makes a cell that cannot be typed into. The display column uses it too and adds a check
        // box, so that the box can be switched but no text entered.
        auto fixed = [](const QString &text) {
            auto *item = new QTableWidgetItem(text);
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            return item;
        };
        m_values->setItem(row, TableColumn, fixed(v.TableAlias));
        m_values->setItem(row, FieldColumn, fixed(v.Expression));
        m_values->setItem(row, NameColumn, new QTableWidgetItem(v.ValueAlias));
        auto *shown = fixed(QString());
        shown->setFlags(shown->flags() | Qt::ItemIsUserCheckable);
        shown->setCheckState(v.Hidden() ? Qt::Unchecked : Qt::Checked);
        m_values->setItem(row, ShowColumn, shown);
        auto *function = new QComboBox(m_values);
        function->setObjectName(S("FunctionBox%1").arg(row));
        for (const QString &f : ValueFunctions())
            function->addItem(f.isEmpty() ? QString() : TranslateText(f), f);
        // A function that is not in the list gives -1, and the box shows the first entry. The
        // value itself keeps its function until the operator picks another.
        function->setCurrentIndex(std::max(0, int(ValueFunctions().indexOf(ValueFunction(v)))));
        // activated is emitted for a choice by the operator and not for setCurrentIndex(), so
        // filling the box changes nothing in the query.
        connect(function, &QComboBox::activated, this, [this, row, function] {
            SetValueFunction(m_editor.Query().Values[size_t(row)], function->currentData().toString());
            Edited();
        });
        m_values->setCellWidget(row, FunctionColumn, function);
        auto *sort = new QComboBox(m_values);
        sort->setObjectName(S("SortBox%1").arg(row));
        for (int s = 0; s < 3; ++s)
            sort->addItem(S(kSortTexts[s]), S(kSortValues[s]));
        sort->setCurrentIndex(std::max(0, sort->findData(v.Sort)));
        connect(sort, &QComboBox::activated, this, [this, row, sort] {
            m_editor.Query().Values[size_t(row)].Sort = sort->currentData().toString();
            Edited();
        });
        m_values->setCellWidget(row, SortColumn, sort);
        // Criteria rows count from 1: row 1 stands in CriteriaColumn itself, row 3 two columns
        // further right.
        for (int r = 1; r <= m_criteriaRows; ++r)
            m_values->setItem(row, CriteriaColumn + r - 1, new QTableWidgetItem(m_editor.Criterion(row, r)));
    }
    m_values->resizeColumnsToContents();
    // Room to type a criterion.
    for (int c = CriteriaColumn; c < m_values->columnCount(); ++c)
        m_values->setColumnWidth(c, std::max(m_values->columnWidth(c), 110));
    // Selects the row that was current before the refill, unless the grid is now too short for it.
    if (current >= 0 && current < m_values->rowCount())
        m_values->selectRow(current);
    m_filling = false;
}

// Takes what the operator typed or ticked into the value with the same index. Function and sort do
// not pass through here: they are cell widgets without items and write through their own handlers.
void TQueryDialog::ValueCellChanged(int row, int column)
{
    if (m_filling || row < 0 || row >= int(m_editor.Query().Values.size()))
        return;
    TspqQueryValue &v = m_editor.Query().Values[size_t(row)];
    const QTableWidgetItem *item = m_values->item(row, column);
    if (!item)
        return;
    // A ticked box means shown, thus the opposite of hidden. For criteria the column is turned
    // back into a row counted from 1: CriteriaColumn + 1 gives row 2, the first one headed oder.
    if (column == NameColumn)
        v.ValueAlias = item->text().trimmed();
    else if (column == ShowColumn)
        v.SetHidden(item->checkState() != Qt::Checked);
    else if (column >= CriteriaColumn)
        m_editor.SetCriterion(row, column - CriteriaColumn + 1, item->text());
    Edited();
}

// Gives -1 while no row is current.
int TQueryDialog::CurrentValue() const
{
    return m_values->currentRow();
}

// Makes the dialog a plain page inside another window, and from then on reject() is passed to that
// window. setWindowFlags() hides a widget that is already visible, so this belongs before the page
// is shown.
void TQueryDialog::SetEmbedded()
{
    m_embedded = true;
    setWindowFlags(Qt::Widget);
    for (const char *name : {"OKBtn", "CancelBtn", "SaveAsBtn"})
        findChild<QPushButton *>(S(name))->hide();
}

// Starts again from the definition and drops edits that were not written into it. ShowSQL() is
// called directly, not through Edited(), because that would clear the query's stored SQL and
// report an edit.
void TQueryDialog::Reload()
{
    m_editor.Query() = m_definition.Query;
    // Columns the operator has added stay: with five shown and a query that needs four, there are
    // still five.
    m_criteriaRows = std::max({3, m_criteriaRows, m_editor.CriteriaRows()});
    {
        // Without the blocker a changed box would emit toggled and so call Edited() in the middle
        // of the reload.
        const QSignalBlocker quiet(m_distinct);
        m_distinct->setChecked(m_editor.Query().IsDistinct);
    }
    ShowTables();
    ShowJoins();
    ShowValues();
    ShowSQL();
}

// Has to follow each change to the query. The SQL text stored in it belongs to the state before
// the change, so it is cleared before the statement is asked for again.
void TQueryDialog::Edited()
{
    m_editor.Query().SQL.clear();
    ShowSQL();
    emit QueryEdited();
}

// When the editor gives no statement, its error text takes the place of the SQL, so the operator
// can read the reason while still building the query.
void TQueryDialog::ShowSQL()
{
    QString error;
    const QString sql = m_editor.SQL(&error);
    m_sql->setPlainText(sql.isEmpty() ? error : sql);
}

void TQueryDialog::AddTableClick()
{
    const QListWidgetItem *item = m_modelTables->currentItem();
    // An empty result of AddTable() means that no table came in, so nothing is redrawn or
    // reported.
    if (!item || m_editor.AddTable(item->data(Qt::UserRole).toString()).isEmpty())
        return;
    ShowTables();
    // ShowTables() keeps the earlier row, so the last one is selected here, and its fields appear
    // at once through currentRowChanged.
    m_queryTables->setCurrentRow(m_queryTables->count() - 1);
    ShowJoins();
    Edited();
}

void TQueryDialog::AddFieldClick()
{
    const int table = m_queryTables->currentRow();
    const QListWidgetItem *field = m_fields->currentItem();
    if (!field || table < 0 || table >= int(m_editor.Query().Tables.size()))
        return;
    const int added = m_editor.AddValue(TableAliasOf(m_editor.Query().Tables[size_t(table)]),
                                        field->data(Qt::UserRole).toString());
    // The new row must exist in the grid before it can be selected. A negative index from
    // AddValue() selects nothing.
    ShowValues();
    if (added >= 0)
        m_values->selectRow(added);
    Edited();
}

void TQueryDialog::AddJoinClick()
{
    const QString left = m_joinLeft->currentData().toString(), right = m_joinRight->currentData().toString();
    // Each side is split at its first dot: A.B gives the table A and the field B, and A.B.C gives
    // A and B.C. An empty side gives empty parts.
    const bool ok =
        m_editor.AddJoin(left.section(u'.', 0, 0), left.section(u'.', 1), right.section(u'.', 0, 0),
                         right.section(u'.', 1), m_joinType->currentData().toString());
    if (!ok) {
        ShowErrorMessage(S("Error: A join needs a field of two different tables"), this);
        return;
    }
    ShowJoins();
    Edited();
}

void TQueryDialog::MoveValueClick(int step)
{
    const int from = CurrentValue();
    const int to = from + step;
    // The first row moved up gives -1 and the last moved down gives the number of values; both
    // stop here. from needs its own test, since -1 with a step of 1 would give 0, a valid row.
    if (from < 0 || to < 0 || to >= int(m_editor.Query().Values.size()))
        return;
    m_editor.MoveValue(from, to);
    ShowValues();
    // ShowValues() has selected the old row number, where another value now stands. This follows
    // the moved value, so that repeated clicks carry it on.
    m_values->selectRow(to);
    Edited();
}

void TQueryDialog::SaveAsClick()
{
    // What is saved is the definition: the edits become part of it.
    m_definition.Query = m_editor.Query();
    // The title contains the file name, so it is renewed once the save has succeeded.
    if (SaveQueryAs(m_definition, this))
        ShowCaption();
}

void TQueryDialog::PreviewClick()
{
    try {
        const QStringList names = m_editor.ParameterNames();
        // The prompt appears just for a query with parameters. If no prompt is installed or the
        // operator cancels it, the query is not run. The values are kept in a member and handed to
        // the prompt again the next time.
        if (!names.isEmpty() && (!QueryParamsPrompt() || !QueryParamsPrompt()(names, m_paramValues)))
            return;
        // Runs the query as it stands in the editor, so the preview includes edits that have not
        // been accepted yet.
        RunQuery(m_editor.Query(), m_log, m_preview, m_paramValues);
        m_previewGrid->resizeColumnsToContents();
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromUtf8(e.what()), this);
    }
}

void TQueryDialog::accept()
{
    // A query that gives no statement would only fail in the view: it stays here to be corrected.
    QString error;
    if (m_editor.SQL(&error).isEmpty()) {
        ShowErrorMessage(error, this);
        return;
    }
    // The definition is written before the dialog ends, so the caller finds the new query in it as
    // soon as the modal call returns.
    m_definition.Query = m_editor.Query();
    TTNKDialogForm::accept();
}

void TQueryDialog::reject()
{
    // Inside another window a reject is that window's: the page itself never goes away.
    if (m_embedded) {
        // Looks up the chain of parents for the nearest dialog and rejects that one. The base
        // class would hide just this page and leave a gap in the window around it. If no parent is
        // a dialog, nothing happens.
        for (QWidget *w = parentWidget(); w; w = w->parentWidget())
            if (auto *outer = qobject_cast<QDialog *>(w)) {
                outer->reject();
                return;
            }
        return;
    }
    TTNKDialogForm::reject();
}

// True means that the definition now holds the edited query. After false it is as it was, unless
// the operator used Save As in the dialog.
bool EditQueryDefinition(TsrwReport &definition, tnk::jet::Connection &log)
{
    TQueryDialog dialog(definition, log, QApplication::activeWindow());
    return ExecModalDialog(dialog) == QDialog::Accepted;
}
