/*
 * Edits statistic definitions, kept in Priv_Stat or STD_Stat, on two tab pages: a grid of the
 * stored rows and a form for one definition. m_rec holds the definition being worked on: ShowRow
 * reads it from the database, ShowRecord puts it into the widgets, and the widgets' signals send
 * edits back through Changed. m_loading marks the times when code fills the widgets, so that those
 * signals change nothing. m_state leaves Browse for Edit or Insert and returns there once the
 * change is saved or dropped. Save writes the row and changes the key table in one transaction.
 */
#include "stats/ui/stat_definition_editor.h"

#include "core/base/dialog_hooks.h"
#include "core/base/program_environment.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/widgets/confirm_dialogs.h"
#include "core/widgets/dialog_presenter.h"
#include "core/widgets/window_pos.h"
#include "logview/object_text.h"
#include "logview/report.h"
#include "logview/ui/query_dialog.h"
#include "platform/files/whole_file.h"
#include "stats/logging.h"
#include "stats/report_record.h"
#include "stats/stat_definitions.h"
#include "stats/stat_sql.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Operators write LIKE patterns with "*"; SQLite wants "%". Only quoted text is a pattern: the "*"
// of "SELECT *" or of "Count(*)" must stay.
QString StarsInLiteralsToPercent(QString sql)
{
    // Holds the quote character that opened the current literal, null outside one. With select *
    // from LOGBOOK where CALL like 'DL*' the first star stays and the second becomes a percent
    // sign. A doubled quote inside a literal closes it and opens it again at once, so a star after
    // it is still converted.
    QChar quote;
    for (QChar &c : sql) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else if (c == u'*')
                c = u'%';
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        }
    }
    return sql;
}

// One list serves the grid columns, the fields read into m_rec and the columns Save writes. STATID
// must stay first: Reopen and ShowRow read the id from grid column 0. The names go straight into
// the SQL text and also serve as parameter names, so a new entry needs a column of that name in
// both definition tables.
const QStringList &OverviewColumns()
{
    static const QStringList columns = {"STATID",     "NAME",      "STATTYPE",    "DBTABLE",   "FIELD",
                                        "PROMPT",     "STATTABLE", "DESCDB",      "DESCTABLE", "DESCKEY",
                                        "DESCFIELD",  "KEYLENGTH", "KEYSTART",    "CHECKSQL",  "REPORTSRC",
                                        "STATSTATUS", "DESCCALL",  "Description", "LOTW",      "eQSL"};
    return columns;
}

// Returns the widget with its own type, so that creating, naming and assigning fit in one
// expression.
template <class W> W *Named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The captions contain umlauts, so the bytes are read as UTF-8 before they are translated.
QPushButton *Button(const char *text, const char *name)
{
    return Named(new QPushButton(TranslateText(QString::fromUtf8(text))), name);
}

// A column missing from the record, or null in it, reads as an empty string, so callers need no
// test for an empty record.
QString Text(const QVariantMap &rec, const char *column)
{
    return rec.value(QLatin1String(column)).toString();
}

} // namespace

// Builds both pages, then connects the signals, and only at the end loads the private definitions.
// That order matters: the first load runs through ShowRecord, which writes to nearly every widget
// made here.
TStatEingabe::TStatEingabe(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("StatEingabe"));
    setWindowTitle(TranslateText(QStringLiteral("Statistiken erstellen / ändern")));
    auto *layout = new QVBoxLayout(this);
    m_pages = Named(new QTabWidget, "PageControl");
    layout->addWidget(m_pages);

    // Overview.
    auto *overview = Named(new QWidget, "OverviewPage");
    auto *ol = new QVBoxLayout(overview);
    auto *splitter = new QSplitter(Qt::Vertical);
    m_grid = Named(new QTableWidget(0, int(OverviewColumns().size())), "StatGrid");
    QStringList headings;
    for (const QString &column : OverviewColumns())
        headings << ColumnCaption(column);
    m_grid->setHorizontalHeaderLabels(headings);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    splitter->addWidget(m_grid);
    auto *lower = new QWidget;
    auto *ll = new QVBoxLayout(lower);
    auto *head = new QGroupBox(
        TranslateText(QStringLiteral("Anzeige der Basistabelle für die Statistik (Anzeigen drücken)")));
    auto *hl = new QVBoxLayout(head);
    m_result = Named(new QTableWidget, "ResultGrid");
    m_result->setEditTriggers(QAbstractItemView::NoEditTriggers);
    hl->addWidget(m_result);
    ll->addWidget(head);
    splitter->addWidget(lower);
    ol->addWidget(splitter, 1);
    auto *ob = new QHBoxLayout;
    auto *close = Button("&Schliessen", "CloseBtn");
    m_delete = Button("&Löschen", "DeleteBtn");
    m_new = Button("&Neu", "NewBtn");
    auto *show = Button("&Anzeigen", "ShowBtn");
    m_standardCheck =
        Named(new QCheckBox(TranslateText(QStringLiteral("Standard Statistics"))), "StandardCheck");
    for (QWidget *w : std::initializer_list<QWidget *>{close, m_delete, m_new, show, m_standardCheck})
        ob->addWidget(w);
    ob->addStretch();
    ol->addLayout(ob);
    m_pages->addTab(overview, TranslateText(QStringLiteral("Uebersicht")));

    // One definition.
    auto *page = Named(new QWidget, "DefinitionPage");
    auto *pl = new QHBoxLayout(page);
    auto *left = new QFormLayout;
    m_name = Named(new QLineEdit, "NameEdit");
    m_name->setMaxLength(30);
    left->addRow(TranslateText(QStringLiteral("Name:")), m_name);
    m_dbTable = Named(new QComboBox, "DBTableCombo");
    m_dbTable->setEditable(true);
    // The empty entry is needed for variable statistics, whose DBTABLE is empty. The box is
    // editable, so another table or view can be typed in.
    m_dbTable->addItems({QString(), "CALLBOOK", "LOGBOOK", "PQTH", "V_SPFLDS"});
    left->addRow(TranslateText(QStringLiteral("Log-Tabelle: ")), m_dbTable);
    m_field = Named(new QComboBox, "FieldCombo");
    left->addRow(TranslateText(QStringLiteral("Feld: ")), m_field);
    m_keyStart = Named(new QSpinBox, "KeyStartEdit");
    m_keyStart->setRange(0, 255);
    left->addRow(TranslateText(QStringLiteral("Start in Feld:")), m_keyStart);
    m_keyLength = Named(new QSpinBox, "KeyLengthEdit");
    m_keyLength->setRange(0, 255);
    left->addRow(TranslateText(QStringLiteral("Feldlänge:")), m_keyLength);
    m_variable = Named(new QCheckBox(TranslateText(QStringLiteral("&Zusatzstatistik"))), "VarStatCheck");
    m_sub = Named(new QCheckBox(TranslateText(QStringLiteral("Sub-Statistic"))), "SubStatCheck");
    auto *types = new QHBoxLayout;
    types->addWidget(m_variable);
    types->addWidget(m_sub);
    left->addRow(QString(), types);
    m_statTable = Named(new QLineEdit, "StatTableEdit");
    m_statTable->setMaxLength(32);
    left->addRow(TranslateText(QStringLiteral("Statistik-Tabelle: ")), m_statTable);
    m_prompt = Named(new QLineEdit, "PromptEdit");
    left->addRow(TranslateText(QStringLiteral("Beschriftung: ")), m_prompt);
    m_lotw = Named(new QCheckBox(QStringLiteral("LOTW")), "LotwCheck");
    m_eqsl = Named(new QCheckBox(QStringLiteral("eSQL")), "EqslCheck");
    auto *qsl = new QHBoxLayout;
    qsl->addWidget(m_lotw);
    qsl->addWidget(m_eqsl);
    left->addRow(TranslateText(QStringLiteral("QSL Accepted:")), qsl);
    m_description = Named(new QPlainTextEdit, "DescriptionMemo");
    left->addRow(TranslateText(QStringLiteral("Description")), m_description);
    pl->addLayout(left, 1);
    auto *right = new QVBoxLayout;
    auto *sqlRow = new QHBoxLayout;
    m_checkSQL = Named(new QPlainTextEdit, "CheckSQLMemo");
    auto *create = Button("&Erstellen", "CreateBtn");
    sqlRow->addWidget(m_checkSQL, 1);
    sqlRow->addWidget(create, 0, Qt::AlignTop);
    auto *sqlBox = new QGroupBox(TranslateText(QStringLiteral("Prüf-SQL: ")));
    sqlBox->setLayout(sqlRow);
    right->addWidget(sqlBox, 1);
    auto *desc = new QGroupBox(TranslateText(QStringLiteral("Beschreibungs Informationen")));
    auto *dl = new QFormLayout(desc);
    m_descTable = Named(new QComboBox, "DescTableCombo");
    m_descKey = Named(new QComboBox, "DescKeyCombo");
    m_descField = Named(new QComboBox, "DescFieldCombo");
    m_descCall = Named(new QComboBox, "DescCallCombo");
    dl->addRow(TranslateText(QStringLiteral("Tabelle: ")), m_descTable);
    dl->addRow(TranslateText(QStringLiteral("Schlüsselfeld: ")), m_descKey);
    dl->addRow(TranslateText(QStringLiteral("Beschreibung:")), m_descField);
    dl->addRow(TranslateText(QStringLiteral("Rufzeichenfeld:")), m_descCall);
    m_callSearch =
        Named(new QCheckBox(TranslateText(QStringLiteral("Suche mit Rufzeichen"))), "CallSearchCheck");
    dl->addRow(QString(), m_callSearch);
    right->addWidget(desc);
    m_save = Button("&Speichern", "SaveBtn");
    right->addWidget(m_save, 0, Qt::AlignRight);
    pl->addLayout(right, 1);
    m_pages->addTab(page, TranslateText(QStringLiteral("Definition für")));

    try {
        // A failure here is only logged, so the window still opens for the private statistics,
        // which need no edit right from the data module.
        GetStatisticDataModule(SettingsIni()); // the edit right is read there
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "statistic data module:" << e.what();
    }

    // Edits of the definition page go into the record.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &t) { Changed("NAME", t); });
    connect(m_dbTable, &QComboBox::currentTextChanged, this, [this](const QString &t) {
        // The record is updated first, then the field list is read for the new table. The FIELD
        // kept so far stays in the record until the operator picks another.
        Changed("DBTABLE", t);
        if (!m_loading)
            FillFieldChoices();
    });
    connect(m_field, &QComboBox::currentTextChanged, this, [this](const QString &t) {
        // The box goes empty while its list is rebuilt; that must not wipe FIELD.
        if (!t.isEmpty())
            Changed("FIELD", t);
    });
    connect(m_keyStart, &QSpinBox::valueChanged, this, [this](int v) { Changed("KEYSTART", v); });
    connect(m_keyLength, &QSpinBox::valueChanged, this, [this](int v) { Changed("KEYLENGTH", v); });
    connect(m_statTable, &QLineEdit::textEdited, this, [this](const QString &t) { Changed("STATTABLE", t); });
    connect(m_prompt, &QLineEdit::textEdited, this, [this](const QString &t) { Changed("PROMPT", t); });
    connect(m_checkSQL, &QPlainTextEdit::textChanged, this,
            [this] { Changed("CHECKSQL", m_checkSQL->toPlainText()); });
    // The memo has no length limit of its own, so the record takes the first 200 characters: of
    // 230 typed, the last 30 are not stored.
    connect(m_description, &QPlainTextEdit::textChanged, this,
            [this] { Changed("Description", m_description->toPlainText().left(200)); });
    connect(m_lotw, &QCheckBox::clicked, this, [this](bool on) { Changed("LOTW", on ? 1 : 0); });
    connect(m_eqsl, &QCheckBox::clicked, this, [this](bool on) { Changed("eQSL", on ? 1 : 0); });
    // STATSTATUS is passed on unchanged, just to put the row into edit state. Save reads the check
    // box itself and sets the bit.
    connect(m_callSearch, &QCheckBox::clicked, this,
            [this] { Changed("STATSTATUS", m_rec.value("STATSTATUS")); });
    connect(m_variable, &QCheckBox::clicked, this, [this] { TypeClicked(true); });
    connect(m_sub, &QCheckBox::clicked, this, [this] { TypeClicked(false); });
    connect(m_descTable, &QComboBox::currentTextChanged, this, [this](const QString &t) {
        // FillDescChoices takes the table name from the record, so the record has to be updated
        // before the column boxes are filled.
        Changed("DESCTABLE", t);
        if (!m_loading)
            FillDescChoices();
    });
    connect(m_descKey, &QComboBox::currentTextChanged, this,
            [this](const QString &t) { Changed("DESCKEY", t); });
    connect(m_descField, &QComboBox::currentTextChanged, this,
            [this](const QString &t) { Changed("DESCFIELD", t); });
    connect(m_descCall, &QComboBox::currentTextChanged, this,
            [this](const QString &t) { Changed("DESCCALL", t); });

    connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int row) {
        // While a definition is being edited or inserted, moving in the grid loads nothing;
        // otherwise the row clicked would replace the unsaved record.
        if (m_state == TState::Browse)
            ShowRow(row);
    });
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
        // Page 1 is the definition page; New and the tab captions rely on the same index.
        if (index == 1)
            ShowDefinitionPage();
        else
            ShowOverviewPage();
    });
    connect(close, &QPushButton::clicked, this, &TStatEingabe::reject);
    connect(m_delete, &QPushButton::clicked, this, [this] { Delete(); });
    connect(m_new, &QPushButton::clicked, this, [this] { New(); });
    connect(show, &QPushButton::clicked, this, [this] { ShowBaseTable(); });
    connect(m_save, &QPushButton::clicked, this, [this] { Save(); });
    connect(create, &QPushButton::clicked, this, [this] { EditCheckSQL(); });
    connect(m_standardCheck, &QCheckBox::clicked, this, [this](bool on) { SetStandardMode(on); });

    resize(900, 640);
    // Comes last because it reads the table and fills the widgets built above.
    SetStandardMode(false);
}

// The name is put into SQL text unquoted and unbound, which works because it is one of these two
// constants.
QString TStatEingabe::TableName() const
{
    return m_standard ? QStringLiteral("STD_Stat") : QStringLiteral("Priv_Stat");
}

// Switches between the private and the standard table. Private definitions may be edited in any
// case; for the standard ones the data module's setting decides, and it is asked for only then.
// Setting the state to Browse gives up any change still open, since Reopen loads a stored row over
// it.
void TStatEingabe::SetStandardMode(bool standard)
{
    m_standard = standard;
    m_standardCheck->setChecked(standard);
    m_allow = !standard || GetStatisticDataModule(SettingsIni()).AllowStandardTableUpdate;
    m_state = TState::Browse;
    Reopen();
}

// Reads the grid again and then loads the row with keepID through ShowRow. If that id is not in
// the table, the first row is taken; if the table is empty, ShowRow gets -1 and clears the form.
void TStatEingabe::Reopen(qint32 keepID)
{
    m_loading = true;
    m_grid->setRowCount(0);
    int keepRow = 0;
    try {
        tnk::jet::Query q = MainConnection().OpenQuery(QStringLiteral("select * from ") + TableName() +
                                                       QStringLiteral(" order by StatID"));
        while (q.next()) {
            const int row = m_grid->rowCount();
            m_grid->insertRow(row);
            for (int c = 0; c < OverviewColumns().size(); ++c) {
                QString text = q.value(OverviewColumns().at(c)).toString();
                // Shortened for the grid only. ShowRow reads the full text from the database, so a
                // later save does not cut it to 40 characters.
                if (OverviewColumns().at(c) == QLatin1String("Description"))
                    text = text.left(40);
                m_grid->setItem(row, c, new QTableWidgetItem(text));
            }
            if (m_grid->item(row, 0)->text().toInt() == keepID)
                keepRow = row;
        }
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "statistic definitions:" << e.what();
    }
    m_loading = false;
    ShowRow(m_grid->rowCount() > 0 ? keepRow : -1);
}

// Loads one stored definition into m_rec and drops any unsaved change. A row outside the grid,
// such as -1, leaves the record empty, and EnableButtons then locks the form. The record comes
// from its own query and not from the grid cells, which hold shortened text.
void TStatEingabe::ShowRow(int row)
{
    m_rec.clear();
    m_state = TState::Browse;
    if (row >= 0 && row < m_grid->rowCount()) {
        if (m_grid->currentRow() != row) {
            // Without the block, setCurrentCell would raise currentCellChanged and call this
            // method a second time.
            const QSignalBlocker block(m_grid);
            m_grid->setCurrentCell(row, 0);
        }
        try {
            tnk::jet::Query q = MainConnection().OpenQuery(
                QStringLiteral("select * from ") + TableName() + QStringLiteral(" where StatID = :I"),
                {{QStringLiteral("I"), m_grid->item(row, 0)->text().toInt()}});
            if (q.next())
                for (const QString &column : OverviewColumns())
                    m_rec.insert(column, q.value(column));
        } catch (const std::exception &e) {
            qCWarning(lcStats) << "statistic definition:" << e.what();
        }
    }
    m_result->clear();
    m_result->setRowCount(0);
    // Remembers the key table and field as stored. KeyTableStep compares against the table name to
    // notice a renaming, and TypeClicked puts the values back when the operator changes the kind
    // of statistic. The cut to 32 matches the length limit of the table name edit.
    m_prevTable = Text(m_rec, "STATTABLE").trimmed().left(32);
    m_prevField = Text(m_rec, "FIELD").trimmed().left(32);
    ShowRecord();
}

// Writes m_rec into the widgets without changing it, because m_loading makes Changed return at
// once. The log table is set before FillFieldChoices, which reads that box to know whose columns
// to list.
void TStatEingabe::ShowRecord()
{
    m_loading = true;
    m_name->setText(Text(m_rec, "NAME"));
    m_dbTable->setCurrentText(Text(m_rec, "DBTABLE"));
    FillFieldChoices();
    m_keyStart->setValue(m_rec.value("KEYSTART").toInt());
    m_keyLength->setValue(m_rec.value("KEYLENGTH").toInt());
    // V ticks the variable box and S the sub-statistic box. Any other type, such as the M that New
    // sets, leaves both unticked.
    const QString type = Text(m_rec, "STATTYPE").trimmed().toUpper();
    m_variable->setChecked(type == QLatin1String("V"));
    m_sub->setChecked(type == QLatin1String("S"));
    m_statTable->setText(Text(m_rec, "STATTABLE"));
    m_prompt->setText(Text(m_rec, "PROMPT"));
    m_lotw->setChecked(m_rec.value("LOTW").toInt() == 1);
    m_eqsl->setChecked(m_rec.value("eQSL").toInt() == 1);
    m_checkSQL->setPlainText(Text(m_rec, "CHECKSQL"));
    m_description->setPlainText(Text(m_rec, "Description"));
    // The lowest bit of STATSTATUS stands for the search by call sign: 5 ticks the box, 4 does
    // not.
    m_callSearch->setChecked((m_rec.value("STATSTATUS").toInt() & 1) != 0);
    FillDescChoices();
    m_pages->setTabText(1, Text(m_rec, "NAME").isEmpty() ? TranslateText(QStringLiteral("Definition für"))
                                                         : Text(m_rec, "NAME"));
    m_loading = false;
    // This order is needed: EnableForType switches the table and field boxes by type, and
    // EnableButtons may then switch them off again for want of a record or the edit right.
    EnableForType();
    EnableButtons();
}

// The one way from the widgets into m_rec. The first edit turns Browse into Edit and so enables
// the save button; a new record stays in Insert, which Save needs to choose between insert and
// update.
void TStatEingabe::Changed(const QString &column, const QVariant &value)
{
    // Without the edit right a row is never put into edit state, so nothing is written.
    if (m_loading || !m_allow)
        return;
    m_rec.insert(column, value);
    if (m_state == TState::Browse)
        m_state = TState::Edit;
    if (column == QLatin1String("NAME"))
        m_pages->setTabText(1, value.toString());
    EnableButtons();
}

// Adapts the record to the kind just ticked. A variable statistic keeps its keys in a table of its
// own, so FIELD becomes S_Key, DBTABLE is emptied and the stored table name returns. Otherwise the
// table name is emptied and the stored field returns: a definition of type M on field X shows
// S_Key after ticking the variable box and X again after unticking it.
void TStatEingabe::TypeClicked(bool variable)
{
    if (m_loading)
        return;
    // The two kinds exclude each other.
    if (variable && m_variable->isChecked())
        m_sub->setChecked(false);
    if (!variable && m_sub->isChecked())
        m_variable->setChecked(false);
    const QString type = Text(m_rec, "STATTYPE").trimmed().toUpper();
    if (m_variable->isChecked()) {
        if (type != QLatin1String("V")) {
            Changed("STATTYPE", QStringLiteral("V"));
            Changed("FIELD", QStringLiteral("S_Key"));
            Changed("DBTABLE", QString());
            Changed("STATTABLE", m_prevTable);
        }
    } else {
        const QString wanted = m_sub->isChecked() ? QStringLiteral("S") : QStringLiteral("M");
        if (type != wanted)
            Changed("STATTYPE", wanted);
        Changed("STATTABLE", QString());
        Changed("FIELD", m_prevField);
    }
    const TState state = m_state;
    // Shows the columns changed here in the widgets, and switches the table and field boxes to
    // suit the new kind.
    ShowRecord();
    m_state = state;
    EnableButtons();
}

// A variable statistic takes a key table in place of a log table and field, so just one side of
// these boxes is open at a time.
void TStatEingabe::EnableForType()
{
    const bool variable = Text(m_rec, "STATTYPE").trimmed().toUpper() == QLatin1String("V");
    m_dbTable->setEnabled(!variable);
    m_field->setEnabled(!variable);
    m_statTable->setEnabled(variable);
}

// Saving needs an open change, deleting needs a record, and both need the edit right. The table,
// field and key table boxes are only switched off here, never on; after a change of type or record
// EnableForType has to run first.
void TStatEingabe::EnableButtons()
{
    m_new->setEnabled(m_allow);
    m_delete->setEnabled(m_allow && !m_rec.isEmpty());
    m_save->setEnabled(m_allow && m_state != TState::Browse);
    for (QWidget *w : std::initializer_list<QWidget *>{
             m_name, m_keyStart, m_keyLength, m_variable, m_sub, m_prompt, m_lotw, m_eqsl, m_checkSQL,
             m_description, m_descTable, m_descKey, m_descField, m_descCall, m_callSearch})
        w->setEnabled(m_allow && !m_rec.isEmpty());
    if (!m_allow || m_rec.isEmpty()) {
        m_dbTable->setEnabled(false);
        m_field->setEnabled(false);
        m_statTable->setEnabled(false);
    }
}

void TStatEingabe::FillFieldChoices()
{
    // The flag is put back to its former value, not to false: ShowRecord calls this while it is
    // still loading, and its later widget writes must stay silent too.
    const bool loading = m_loading;
    m_loading = true;
    const QString field = Text(m_rec, "FIELD");
    const QString table = m_dbTable->currentText().trimmed();
    m_field->clear();
    QStringList names;
    // The name may be typed by hand, so it is checked as a plain SQL name before the database is
    // asked. An unknown table just gives an empty list.
    if (IsPlainSqlName(table) && MainConnection().TableOrViewExists(table))
        MainConnection().GetColumnNames(table, names);
    names.sort(Qt::CaseInsensitive);
    m_field->addItems(names);
    m_field->setCurrentIndex(m_field->findText(field, Qt::MatchFixedString));
    if (m_field->currentIndex() < 0 && !field.isEmpty()) {
        m_field->addItem(field); // S_Key of a variable statistic, or a column the table lost
        m_field->setCurrentIndex(m_field->count() - 1);
    }
    m_loading = loading;
}

// Fills the description table box with local tables, linked tables and views, and the three column
// boxes with the columns of the table named in the record. The table name comes from m_rec, not
// from the box, so the record must be up to date before the call.
void TStatEingabe::FillDescChoices()
{
    const bool loading = m_loading;
    m_loading = true;
    tnk::jet::Connection &jet = MainConnection().Jet();
    QStringList tables = jet.localTableNames() + jet.linkedTableNames() + jet.viewNames();
    tables.sort(Qt::CaseInsensitive);
    const QString desc = Text(m_rec, "DESCTABLE");
    m_descTable->clear();
    m_descTable->addItem(QString());
    m_descTable->addItems(tables);
    // findText gives -1 for a name that is not there, which max turns into 0, the empty entry. The
    // record itself keeps the stored name until the operator picks something.
    m_descTable->setCurrentIndex(std::max(0, m_descTable->findText(desc, Qt::MatchFixedString)));
    QStringList columns;
    if (IsPlainSqlName(desc) && MainConnection().TableOrViewExists(desc))
        MainConnection().GetColumnNames(desc, columns);
    for (auto [box, column] :
         {std::pair{m_descKey, "DESCKEY"}, {m_descField, "DESCFIELD"}, {m_descCall, "DESCCALL"}}) {
        box->clear();
        box->addItem(QString());
        box->addItems(columns);
        box->setCurrentIndex(std::max(0, box->findText(Text(m_rec, column), Qt::MatchFixedString)));
    }
    m_loading = loading;
}

// Starts an unsaved definition of type M. It has no STATID yet; Save assigns one. The remembered
// table and field are cleared, so that KeyTableStep does not take the key table of the row shown
// before for the former name of this one.
bool TStatEingabe::New()
{
    if (!m_allow)
        return false;
    m_rec.clear();
    m_rec.insert("NAME", TranslateText(QStringLiteral("new")));
    m_rec.insert("STATTYPE", QStringLiteral("M"));
    m_rec.insert("STATSTATUS", 0);
    m_prevTable.clear();
    m_prevField.clear();
    ShowRecord();
    m_state = TState::Insert;
    EnableButtons();
    // ShowRecord has already filled the choices, so the page change need not run
    // ShowDefinitionPage as well.
    const QSignalBlocker block(m_pages);
    m_pages->setCurrentIndex(1);
    return true;
}

// Brings the key table in line with the record; Save calls it inside its transaction. A definition
// that is not variable needs no key table, so one still named in STATTABLE is dropped. False means
// that the key table could not be created.
bool TStatEingabe::KeyTableStep()
{
    const QString name = Text(m_rec, "STATTABLE").trimmed().left(32);
    if (Text(m_rec, "STATTYPE").trimmed().toUpper() != QLatin1String("V")) {
        if (!name.isEmpty())
            DropStatKeyTable(MainConnection(), name);
        return true;
    }
    QString table = name;
    // Only a real renaming asks, and a change of case does not count. From OLD_K to NEW_K, Yes
    // drops OLD_K and goes on with NEW_K, while No writes OLD_K back into the record and keeps
    // that table. A new definition has no former name and is not asked about.
    if (!m_prevTable.isEmpty() && m_prevTable.compare(name, Qt::CaseInsensitive) != 0) {
        const TMsgBox::StandardButton answer =
            ShowMessageBox(this, {TMsgBox::Question, QString(),
                                  TranslateText(QStringLiteral("scTabChg1")) + u' ' + m_prevTable + u' ' +
                                      TranslateText(QStringLiteral("scTabChg2")),
                                  TMsgBox::Yes | TMsgBox::No, TMsgBox::Yes});
        if (answer == TMsgBox::Yes) {
            DropStatKeyTable(MainConnection(), m_prevTable);
            m_prevTable = name;
        } else {
            table = m_prevTable;
            m_rec.insert("STATTABLE", table);
        }
    }
    return CreateStatKeyTable(MainConnection(), table, false);
}

// Writes the record as a new row or over the stored one. On failure the transaction is rolled back
// and false is returned; the state stays as it was, so the operator's entries are still open and
// can be saved again. ShowOverviewPage and reject call this too, after the operator has agreed.
bool TStatEingabe::Save()
{
    if (!m_allow || m_rec.isEmpty())
        return false;
    const bool variable = Text(m_rec, "STATTYPE").trimmed().toUpper() == QLatin1String("V");
    // Checked before the transaction begins, since a variable statistic cannot have its key table
    // created without a name.
    if (variable && Text(m_rec, "STATTABLE").trimmed().isEmpty()) {
        ShowMessageBox(this, {TMsgBox::Warning, QString(),
                              TranslateText(QStringLiteral("Name der Datanbank-Tabelle für die Statistik")) +
                                  QStringLiteral(": \r\n") +
                                  TranslateText(QStringLiteral("Dieses Feld darf nicht leer bleiben !")),
                              TMsgBox::Ok, TMsgBox::Ok});
        return false;
    }
    // The state alone is not enough: a record without a STATID has no row that an update could
    // find.
    const bool insert =
        m_state == TState::Insert || !m_rec.contains("STATID") || m_rec.value("STATID").isNull();
    // The key table's change and the definition row go together: a row that cannot be written must not
    // leave the old key table dropped.
    const QString prevTable = m_prevTable;
    DBBeginTrans(MainConnection(), LogDBState());
    try {
        if (insert)
            m_rec.insert("STATID", NextStatID(MainConnection(), TableName()));
        m_rec.insert("CHECKSQL", StarsInLiteralsToPercent(Text(m_rec, "CHECKSQL")));
        // A key table that cannot be created brings a warning, but the definition is still
        // written.
        if (!KeyTableStep())
            ShowMessageBox(this, {TMsgBox::Warning, QString(), TranslateText(QStringLiteral("CRSTATERR")),
                                  TMsgBox::Ok, TMsgBox::Ok});
        // Replaces only the lowest bit and keeps the others: 4 with the box ticked becomes 5, and
        // 5 with it unticked becomes 4.
        m_rec.insert("STATSTATUS",
                     (m_rec.value("STATSTATUS").toInt() & ~1) | (m_callSearch->isChecked() ? 1 : 0));
        tnk::jet::Params params;
        QStringList columns, values, sets;
        // Collects the pieces for both statements in one pass, for instance NAME, :NAME and
        // NAME=:NAME. STATID is bound like the rest but left out of the set list, because the
        // update uses it to find the row.
        for (const QString &column : OverviewColumns()) {
            QVariant value = m_rec.value(column);
            params.bind(column, value);
            columns << column;
            values << u':' + column;
            if (column != QLatin1String("STATID"))
                sets << column + QStringLiteral("=:") + column;
        }
        if (insert)
            MainConnection().Execute(QStringLiteral("insert into ") + TableName() + QStringLiteral(" (") +
                                         columns.join(u',') + QStringLiteral(") values (") +
                                         values.join(u',') + u')',
                                     params);
        else
            MainConnection().Execute(QStringLiteral("update ") + TableName() + QStringLiteral(" set ") +
                                         sets.join(u',') + QStringLiteral(" where STATID=:STATID"),
                                     params);
        DBCommitTrans(MainConnection(), LogDBState());
    } catch (const std::exception &e) {
        DBRollbackTrans(MainConnection(), LogDBState());
        // KeyTableStep may have taken over the new name already. After the rollback the old table
        // is the current one again, and the next attempt must compare against it.
        m_prevTable = prevTable;
        ShowMessageBox(this,
                       {TMsgBox::Critical, QString(), QString::fromUtf8(e.what()), TMsgBox::Ok, TMsgBox::Ok});
        return false;
    }
    // The row is committed at this point, so a failed reload of the shared definitions is only
    // logged and the save still counts as done.
    m_state = TState::Browse;
    try {
        ReloadSTCheckStatList(MainConnection());
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "definitions not reloaded:" << e.what();
    }
    // Reads the table again and returns to the row just written, which for a new definition is the
    // one with the id assigned above.
    Reopen(m_rec.value("STATID").toInt());
    return true;
}

// Removes the definition and its key table once the operator has confirmed. Returns false when
// there is no record or no edit right, when the operator declines, or when the row cannot be
// deleted. The shared definitions are reloaded in any case once the question has been asked.
bool TStatEingabe::Delete()
{
    if (!m_allow || m_rec.isEmpty())
        return false;
    bool deleted = false;
    if (ConfirmDelete(TranslateText(QStringLiteral("scstat1")) + u' ' + Text(m_rec, "NAME"))) {
        const QString table = Text(m_rec, "STATTABLE").trimmed();
        if (!table.isEmpty())
            DropStatKeyTable(MainConnection(), table); // refuses the log's own tables
        try {
            MainConnection().Execute(QStringLiteral("delete from ") + TableName() +
                                         QStringLiteral(" where STATID = :I"),
                                     {{QStringLiteral("I"), m_rec.value("STATID")}});
            deleted = true;
        } catch (const std::exception &e) {
            ShowMessageBox(
                this, {TMsgBox::Critical, QString(), QString::fromUtf8(e.what()), TMsgBox::Ok, TMsgBox::Ok});
        }
        Reopen();
    }
    try {
        ReloadSTCheckStatList(MainConnection());
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "definitions not reloaded:" << e.what();
    }
    return deleted;
}

// Runs the statement of the statistic and shows its rows below the overview. Only the STATID is
// handed to BuildStatisticSQL, so edits that are still in m_rec do not reach it by this call.
bool TStatEingabe::ShowBaseTable()
{
    m_result->clear();
    m_result->setRowCount(0);
    QStringList sql;
    try {
        // A missing record and a statement that cannot be built are turned into an exception, so
        // they end in the same warning as a failing query.
        if (m_rec.isEmpty() || !BuildStatisticSQL(MainConnection(), m_rec.value("STATID").toInt(), sql))
            throw std::runtime_error("no statement");
        tnk::jet::Query q = MainConnection().OpenQuery(sql.join(u'\n'));
        const int columns = q.columnCount();
        m_result->setColumnCount(columns);
        const char *heads[] = {"scDispl1", "scDispl2", "scDispl3", "scDispl4", "scDisplb5"};
        // The first five columns get translated headings, and those from index 5 on carry the name
        // the query gives them. The query may also return fewer than five.
        for (int c = 0; c < columns; ++c)
            m_result->setHorizontalHeaderItem(
                c, new QTableWidgetItem(c < 5 ? TranslateText(QLatin1String(heads[c])) : q.columnName(c)));
        while (q.next()) {
            const int row = m_result->rowCount();
            m_result->insertRow(row);
            for (int c = 0; c < columns; ++c)
                m_result->setItem(row, c, new QTableWidgetItem(q.value(c).toString()));
        }
        return true;
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "base table of the statistic:" << e.what();
        ShowMessageBox(
            this, {TMsgBox::Warning, QString(),
                   (TranslateText(QStringLiteral("scnoTab1")) + TranslateText(QStringLiteral("scchktab")))
                       .left(255),
                   TMsgBox::Ok, TMsgBox::Ok});
        return false;
    }
}

void TStatEingabe::ShowDefinitionPage()
{
    // The list of tables is read afresh when the page is opened, so a table added or dropped since
    // the record was loaded is taken into account.
    FillDescChoices();
    EnableButtons();
}

// Settles an open change when the operator returns to the grid. Yes saves it; if that fails, the
// change stays open. Any other answer reloads the current grid row from the database, which also
// discards a new definition.
void TStatEingabe::ShowOverviewPage()
{
    if (m_state == TState::Browse || !m_allow)
        return;
    if (ConfirmChange(TranslateText(QStringLiteral("scStatDef"))))
        Save();
    else
        ShowRow(m_grid->currentRow());
}

void TStatEingabe::showEvent(QShowEvent *event)
{
    // The stored position is applied only the first time, so a window that is hidden and shown
    // again stays where the operator put it.
    if (!m_placed) {
        m_placed = true;
        LoadFormPos(this);
    }
    QDialog::showEvent(event);
}

// The close button, Escape and the window's own close box all arrive here, so none of them can
// bypass the question about an open change. A save that fails keeps the window open as well.
void TStatEingabe::reject()
{
    // the place is kept even when the operator then stays
    SaveFormPos(this);
    if (m_state != TState::Browse && m_allow) {
        // Yes keeps the change; any other answer keeps the window open.
        if (!ConfirmSave(TranslateText(QStringLiteral("scStatDef"))) || !Save())
            return;
    }
    QDialog::reject();
}

namespace {

// The template of a definition: a report or query definition kept in REPORTSRC. What cannot be read
// leaves the query empty, without a word to the operator.
tnk::logview::TspqQuery TemplateQuery(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = tnk::logview::DecodeAnsi(file.readAll());
    // The first line must name one of the two known classes. Empty or foreign text is turned away
    // here, before the parser sees it.
    const QString first = text.section(u'\n', 0, 0);
    if (!first.contains(QLatin1String("TsrwReport")) && !first.contains(QLatin1String("TspqPowerQuery")))
        return {};
    try {
        tnk::logview::TsrwReport model;
        model.FromObjectText(tnk::logview::ParseObjectText(text));
        return model.Query;
    } catch (const std::exception &e) {
        qCDebug(lcStats) << "statistic query template not read:" << e.what();
        return {};
    }
}

} // namespace

// Lets the operator build the check SQL in the query dialog. REPORTSRC goes out to a work file, is
// read from there as the starting query, and comes back from the same file after the dialog is
// accepted. The record is touched only at the end, so cancelling, a query that gives no SQL
// because of an error, or a failed save leaves it as it was. The result still has to be stored
// with Save.
void TStatEingabe::EditCheckSQL()
{
    if (m_rec.isEmpty() || !m_allow)
        return;
    try {
        const QString templateFile = ProgramDir() + QStringLiteral("$$Stat$$.RPT");
        // The work file has a fixed name and is overwritten on each call. The text is written with
        // EncodeAnsi and read back with DecodeAnsi; both directions must use the same encoding.
        QString error;
        if (!tnk::files::WriteFileWhole(templateFile, tnk::logview::EncodeAnsi(Text(m_rec, "REPORTSRC")),
                                        &error))
            throw std::runtime_error(error.toStdString());
        tnk::logview::TsrwReport query;
        query.Kind = 0;
        query.Name = QStringLiteral("spqQuery");
        query.Query = TemplateQuery(templateFile);
        query.FileName = QFileInfo(templateFile).path() + QStringLiteral("/$$Stat$$.SPQ");
        tnk::jet::Connection &log = MainConnection().Jet();
        TQueryDialog dialog(query, log, this);
        dialog.setWindowTitle(TranslateText(QStringLiteral("Query for Statistic")));
        if (ExecModalDialog(dialog) != QDialog::Accepted)
            return; // cancelled: the row keeps what it had
        // The SQL is built before anything is saved, so an error here leaves both the work file
        // and the record alone.
        const QStringList sql = tnk::logview::BuildPlainQueryLines(query.Query, log);
        if (!query.SaveToFile(templateFile))
            return; // the save said why
        QFile saved(templateFile);
        if (!saved.open(QIODevice::ReadOnly))
            throw std::runtime_error(saved.errorString().toStdString());
        // Stores the query definition itself next to the SQL made from it, so that the next call
        // can open the dialog with the same query.
        Changed("REPORTSRC", tnk::logview::DecodeAnsi(saved.readAll()));
        m_checkSQL->setPlainText(sql.join(QStringLiteral("\r\n"))); // goes into CHECKSQL through the memo
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromUtf8(e.what()), this);
    }
}

// Runs the editor as a modal dialog. True means that the window could be opened, not that anything
// was changed; an exception while it is built or run is logged, shown as a message and returned as
// false.
bool ShowStatDefinitionEditor()
{
    try {
        TStatEingabe editor;
        ExecModalDialog(editor);
        return true;
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "statistic definition editor:" << e.what();
        ShowMessageBox(nullptr, {TMsgBox::Critical, QString(), TranslateText(QStringLiteral("SCCreatWnd")),
                                 TMsgBox::Ok, TMsgBox::Ok});
        return false;
    }
}
