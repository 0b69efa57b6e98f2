#include "logview/ui/data_model_dialog.h"

#include "core/base/dialog_hooks.h"
#include "core/base/help_topics.h"
#include "core/base/utf8_text.h"
#include "core/widgets/dialog_presenter.h"
#include "logview/query_model.h"
#include "platform/grid/widgets/db_grid.h"
#include "platform/jet/jet_types.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace tnk::logview;

namespace {

using tnk::S;

const char *const kTypeNames[] = {"",         "Text",     "Memo",   "Byte",   "SmallInt",
                                  "Integer",  "Counter",  "Single", "Double", "Numeric",
                                  "Currency", "DateTime", "YesNo",  "Binary", "Guid"};

QString JoinText(const TModelJoin &j)
{
    return j.LeftTable + u'.' + j.LeftField + S(" = ") + j.RightTable + u'.' + j.RightField;
}

// The column behind a model field of that name (the field itself when it is no expression).
QString ColumnOf(const TModelTable &table, const QString &field)
{
    for (const TModelField &f : table.Fields)
        if (f.Alias.compare(field, Qt::CaseInsensitive) == 0 && !f.Expression.startsWith(u'$'))
            return f.Expression;
    return field;
}

} // namespace

TDataModelDialog::TDataModelDialog(QWidget *parent) : TTNKDialogForm(parent)
{
    setObjectName(S("DataModelDialog"));
    setWindowTitle(S("Data Model"));
    SetWindowHelpKeyword(this, QString::fromUtf8(tnk::help::DataModel));
    auto *pages = new QTabWidget(this);
    pages->setObjectName(S("DataModelPages"));

    // ---- the model's tables, fields and joins; tables added from a database -----------------------
    auto *tablesPage = new QWidget(pages);
    m_tables = new QListWidget(tablesPage);
    m_tables->setObjectName(S("ModelTablesList"));
    m_fields = new QTreeWidget(tablesPage);
    m_fields->setObjectName(S("ModelFieldsList"));
    m_fields->setRootIsDecorated(false);
    m_fields->setHeaderLabels({S("Feld"), S("Spalte / Ausdruck"), S("Typ"), S("Größe")});
    m_joins = new QListWidget(tablesPage);
    m_joins->setObjectName(S("ModelJoinsList"));
    auto *database = new QGroupBox(S("Tabelle aus einer Datenbank hinzufügen"), tablesPage);
    m_databases = new QComboBox(database);
    m_databases->setObjectName(S("DatabaseBox"));
    m_systemTables = new QCheckBox(S("Systemtabellen"), database);
    m_systemTables->setObjectName(S("SystemTablesBox"));
    m_databaseTables = new QListWidget(database);
    m_databaseTables->setObjectName(S("DbTablesList"));
    auto *add = new QPushButton(S("Hinzufügen"), database);
    add->setObjectName(S("AddTableBtn"));
    auto *databaseLayout = new QVBoxLayout(database);
    databaseLayout->addWidget(m_databases);
    databaseLayout->addWidget(m_systemTables);
    databaseLayout->addWidget(m_databaseTables, 1);
    databaseLayout->addWidget(add);
    auto *tablesLayout = new QGridLayout(tablesPage);
    tablesLayout->addWidget(new QLabel(S("Tabellen:"), tablesPage), 0, 0);
    tablesLayout->addWidget(m_tables, 1, 0, 3, 1);
    tablesLayout->addWidget(new QLabel(S("Felder:"), tablesPage), 0, 1);
    tablesLayout->addWidget(m_fields, 1, 1);
    tablesLayout->addWidget(new QLabel(S("Verknüpfungen:"), tablesPage), 2, 1);
    tablesLayout->addWidget(m_joins, 3, 1);
    tablesLayout->addWidget(database, 0, 2, 4, 1);
    tablesLayout->setColumnStretch(1, 2);
    tablesLayout->setRowStretch(1, 3);
    tablesLayout->setRowStretch(3, 1);
    pages->addTab(tablesPage, S("Tabellen"));

    // ---- master and detail ----------------------------------------------------------------------
    auto *dataPage = new QWidget(pages);
    m_master = new QComboBox(dataPage);
    m_master->setObjectName(S("MasterTableBox"));
    m_detail = new QComboBox(dataPage);
    m_detail->setObjectName(S("DetailTableBox"));
    auto *show = new QPushButton(S("Anzeigen"), dataPage);
    show->setObjectName(S("ShowDetailBtn"));
    m_masterGrid = new tnk::grid::TTKDBGrid(dataPage);
    m_masterGrid->setObjectName(S("MasterGrid"));
    m_masterGrid->SetDataSet(&TNKDataModel().GetDetailQuery());
    m_detailGrid = new tnk::grid::TTKDBGrid(dataPage);
    m_detailGrid->setObjectName(S("DetailGrid"));
    m_detailGrid->SetDataSet(&TNKDataModel().GetDetailTable());
    for (tnk::grid::TTKDBGrid *g : {m_masterGrid, m_detailGrid}) {
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
    }
    auto *choice = new QHBoxLayout;
    choice->addWidget(new QLabel(S("Master:"), dataPage));
    choice->addWidget(m_master, 1);
    choice->addWidget(new QLabel(S("Detail:"), dataPage));
    choice->addWidget(m_detail, 2);
    choice->addWidget(show);
    auto *split = new QSplitter(Qt::Vertical, dataPage);
    split->addWidget(m_masterGrid);
    split->addWidget(m_detailGrid);
    auto *dataLayout = new QVBoxLayout(dataPage);
    dataLayout->addLayout(choice);
    dataLayout->addWidget(split, 1);
    pages->addTab(dataPage, S("Master / Detail"));

    auto *close = new QPushButton(S("Schliessen"), this);
    close->setObjectName(S("CloseBtn"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pages, 1);
    layout->addWidget(close, 0, Qt::AlignRight);
    resize(860, 560);

    connect(m_tables, &QListWidget::currentRowChanged, this, &TDataModelDialog::ShowTable);
    connect(m_databases, &QComboBox::currentIndexChanged, this, &TDataModelDialog::ShowDatabaseTables);
    connect(m_systemTables, &QCheckBox::toggled, this, &TDataModelDialog::ShowDatabaseTables);
    connect(add, &QPushButton::clicked, this, &TDataModelDialog::AddTableClick);
    connect(m_databaseTables, &QListWidget::itemDoubleClicked, this, &TDataModelDialog::AddTableClick);
    connect(m_master, &QComboBox::currentIndexChanged, this, &TDataModelDialog::ShowDetailChoices);
    connect(show, &QPushButton::clicked, this, &TDataModelDialog::ShowMasterDetail);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    QStringList databases;
    TNKDataModel().ListDatabases(databases);
    // Shown texts may be translated: the data keeps the names.
    for (const QString &database : databases)
        m_databases->addItem(database, database);
    ShowModelTables();
}

TDataModelDialog::~TDataModelDialog()
{
    // The model keeps its master and detail for the next time; the rows shown here go.
    TNKDataModel().SetDetailLink(0);
    TNKDataModel().GetDetailTable().Close();
    TNKDataModel().GetDetailQuery().Close();
}

void TDataModelDialog::ShowModelTables()
{
    const QString master = m_master->currentData().toString();
    m_tables->clear();
    m_master->clear();
    for (const TModelTable &t : TNKDataModel().Tables()) {
        auto *item = new QListWidgetItem(t.Alias, m_tables);
        item->setToolTip(t.TableName + S(" (") + t.Database + u')');
        if (!TNKDataModel().JoinsOf(t.Alias).empty())
            m_master->addItem(t.Alias, t.Alias);
    }
    if (!master.isEmpty())
        m_master->setCurrentIndex(std::max(0, m_master->findData(master)));
    m_tables->setCurrentRow(0);
    ShowDetailChoices();
}

void TDataModelDialog::ShowTable()
{
    m_fields->clear();
    m_joins->clear();
    const int row = m_tables->currentRow();
    if (row < 0 || row >= int(TNKDataModel().Tables().size()))
        return;
    const TModelTable &t = TNKDataModel().Tables()[size_t(row)];
    for (const TModelField &f : t.Fields) {
        const int type = int(f.DataType);
        new QTreeWidgetItem(m_fields,
                            {f.Alias, f.Expression, type > 0 && type < 15 ? S(kTypeNames[type]) : QString(),
                             f.Size > 0 ? QString::number(f.Size) : QString()});
    }
    for (const TModelJoin &j : TNKDataModel().JoinsOf(t.Alias))
        m_joins->addItem(JoinText(j));
}

void TDataModelDialog::ShowDatabaseTables()
{
    m_databaseTables->clear();
    const QString database = m_databases->currentData().toString();
    if (database.isEmpty())
        return;
    QStringList tables;
    TNKDataModel().ListTables(database, tables, m_systemTables->isChecked());
    for (const QString &table : tables)
        (new QListWidgetItem(table, m_databaseTables))->setData(Qt::UserRole, table);
}

void TDataModelDialog::AddTableClick()
{
    const QListWidgetItem *item = m_databaseTables->currentItem();
    if (!item)
        return;
    const QString table = item->data(Qt::UserRole).toString();
    const int index = TNKDataModel().AddTableColumns(m_databases->currentData().toString(), table);
    if (index < 0) {
        ShowErrorMessage(S("Error: The table ") + table + S(" was not added. ") + TNKDataModel().LastError,
                         this);
        return;
    }
    ShowModelTables();
    m_tables->setCurrentRow(index);
}

void TDataModelDialog::ShowDetailChoices()
{
    m_detail->clear();
    const QString master = m_master->currentData().toString();
    for (const TModelJoin &j : TNKDataModel().JoinsOf(master)) {
        const bool left = j.LeftTable.compare(master, Qt::CaseInsensitive) == 0;
        // Shown as master field = detail field; the data carry the join.
        m_detail->addItem((left ? j.RightTable : j.LeftTable) + S(" (") +
                              (left ? j.LeftField : j.RightField) + S(" = ") +
                              (left ? j.RightField : j.LeftField) + u')',
                          QStringList{left ? j.RightTable : j.LeftTable, left ? j.LeftField : j.RightField,
                                      left ? j.RightField : j.LeftField});
    }
}

bool TDataModelDialog::ShowMasterDetail()
{
    TspqTNKDataModel &model = TNKDataModel();
    const TModelTable *master = model.FindTable(m_master->currentData().toString());
    const QStringList join = m_detail->currentData().toStringList();
    const TModelTable *detail = join.size() == 3 ? model.FindTable(join[0]) : nullptr;
    if (!master || !detail)
        return false;
    if (!model.PrepareDetail(detail->Database, detail->TableName, ColumnOf(*detail, join[2])))
        return false;
    // The master's rows carry the join's key as ITEM_ID; the detail table follows it.
    model.GetDetailQuery().SetSQL(S("SELECT ") + tnk::jet::quotedName(ColumnOf(*master, join[1])) +
                                  S(" AS ITEM_ID, * FROM ") + tnk::jet::quotedName(master->TableName));
    if (!model.ExecDetailSQL())
        return false;
    m_masterGrid->resizeColumnsToContents();
    m_detailGrid->resizeColumnsToContents();
    return true;
}

void ShowDataModelDialog()
{
    TDataModelDialog dialog(QApplication::activeWindow());
    ExecModalDialog(dialog);
}
