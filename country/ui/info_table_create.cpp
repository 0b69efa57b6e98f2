/*
 * Turns a delimited text file into an INF_ database table. The operator picks the file, describes
 * its fields in a grid and starts creating, extending or removing the table. The window holds the
 * entries; m_util carries the source file, table name, layout lines and errors and does the
 * database work. DataFileChosen brings a stored layout into the grid, and SaveLayoutFromWindow
 * takes the grid back into m_util before a table is created or extended. TableNameLeft sets
 * m_util's table name, so it must have run before a button acts on a table.
 */
#include "country/ui/info_table_create.h"

#include "core/base/dialog_hooks.h"
#include "core/base/help_topics.h"
#include "core/base/settings_file.h"
#include "core/base/text_fields.h"
#include "core/base/text_patterns.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/db/field_map.h"
#include "core/shell/main_window.h"
#include "core/widgets/base_controls.h"
#include "platform/dataset/widgets/picture_edit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyleOptionHeader>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The rows of a new window; with the header row the twenty of the layout grid.
constexpr int fieldRows = 19;

QPointer<TInfoTableCreate> &tableCreateCell()
{
    static QPointer<TInfoTableCreate> cell;
    return cell;
}

// A QTableWidget cell that was never set has no item; it reads as empty text here.
QString cellText(QTableWidget *grid, int row, int column)
{
    const QTableWidgetItem *item = grid->item(row, column);
    return item ? item->text() : QString();
}

void setCell(QTableWidget *grid, int row, int column, const QString &text)
{
    QTableWidgetItem *item = grid->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        grid->setItem(row, column, item);
    }
    item->setText(text);
}

} // namespace

TInfoTableCreate::TInfoTableCreate(QWidget *parent) : TTNKBaseForm(parent), m_util(DBForm())
{
    setObjectName(QStringLiteral("InfoTableCreate"));
    setWindowTitle(QStringLiteral("Informations Tabelle Erstellen"));
    SetWindowHelpKeyword(this, tnk::help::At(tnk::help::InformationTable, "Create"));
    resize(594, 389);

    const auto button = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    const auto label = [this](const char *name, const QString &caption) {
        auto *l = new QLabel(caption, this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    QPushButton *layoutBtn = button("LayoutBtn", QStringLiteral("Definitionen"));
    QPushButton *sqlBtn = button("SQLBtn", QStringLiteral("SQL"));
    QPushButton *errorBtn = button("ErrorBtn", QStringLiteral("Fehler"));
    m_std = new QCheckBox(QStringLiteral("Standard Table"), this);
    m_std->setObjectName(QStringLiteral("StdCheckBox"));
    m_source = new QLineEdit(this);
    m_source->setObjectName(QStringLiteral("SourceEdt"));
    QPushButton *search = button("SearchBt", QStringLiteral("Suchen..."));
    m_table = new QComboBox(this);
    m_table->setObjectName(QStringLiteral("TabnameBox"));
    m_table->setEditable(true);
    m_table->setInsertPolicy(QComboBox::NoInsert);
    m_keys = new QLineEdit(this);
    m_keys->setObjectName(QStringLiteral("KeyFldEdt"));
    m_delimiter = new QComboBox(this);
    m_delimiter->setObjectName(QStringLiteral("DelCharBox"));
    m_delimiter->setEditable(true);
    m_delimiter->setInsertPolicy(QComboBox::NoInsert);
    QStringList delimiters = {"-", "#", ",", ".", "/", ":", ";", "_", "~", "¦", "=", "Tab"};
    delimiters.sort();
    m_delimiter->addItems(delimiters);
    m_delimiter->setEditText(QStringLiteral(","));
    m_delimiter->setToolTip(QStringLiteral("Zeichen, welches die einzelnen Felder trennt"));

    // The headers are the fixed row and column: the row's number is the field's, and a row is moved by
    // dragging its number.
    m_grid = new QTableWidget(fieldRows, 4, this);
    m_grid->setObjectName(QStringLiteral("FldGrid"));
    m_grid->setHorizontalHeaderLabels({"Feldname", "Datentyp", "Feldlänge:", "Nachkomma-Stellen"});
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_grid->verticalHeader()->setSectionsMovable(true);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setMinimumWidth(32);
    m_grid->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    const int widths[] = {164, 103, 47, 125};
    for (int c = 0; c < 4; ++c)
        m_grid->setColumnWidth(c, widths[c]);
    // Length and decimals take up to three digits.
    m_grid->setItemDelegateForColumn(2, new tnk::dataset::TPictureDelegate(QStringLiteral("999"), m_grid));
    m_grid->setItemDelegateForColumn(3, new tnk::dataset::TPictureDelegate(QStringLiteral("999"), m_grid));
    // QTableView has no accessor for its corner button, so it is looked up as a child; if none is
    // found, the heading is left out.
    if (auto *corner = m_grid->findChild<QAbstractButton *>()) {
        corner->setObjectName(QStringLiteral("FldGridCorner"));
        // a text of the window's own, so that it is translated with the others
        corner->setText(QStringLiteral("Nr."));
        corner->installEventFilter(this);
    }
    m_typeBox = new TCellChoiceBox(this);
    m_typeBox->setObjectName(QStringLiteral("FldTypBox1"));
    m_typeBox->addItems({"Char", "Date", "Integer", "Varchar"});
    // A type is one of the list's; the first stands for an empty or unknown one.
    m_typeBox->AttachToGrid(m_grid, 1, 0);
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("MemoView"));
    m_memo->setReadOnly(true);
    // Grid and memo share one place in the window; ShowGrid and ShowMemo show one and hide the
    // other.
    m_memo->hide();

    m_delete = button("DeleteTabBtn", QStringLiteral("Entfernen"));
    QPushButton *add = button("AddBtn", QStringLiteral("Erweitern"));
    QPushButton *create = button("CreateBtn", QStringLiteral("Erstellen"));
    QPushButton *test = button("BitBtn1", QStringLiteral("Test"));

    auto *top = new QHBoxLayout;
    top->addWidget(layoutBtn);
    top->addWidget(sqlBtn);
    top->addWidget(errorBtn);
    top->addStretch();
    top->addWidget(m_std);
    auto *form = new QGridLayout;
    form->addWidget(label("SourceLab", QStringLiteral("Quelle:")), 0, 0);
    form->addWidget(m_source, 0, 1, 1, 3);
    form->addWidget(search, 0, 4);
    form->addWidget(label("TabNameLab", QStringLiteral("Tabellenname:")), 1, 0);
    form->addWidget(m_table, 1, 1);
    form->addWidget(label("KeyFldLab", QStringLiteral("Schlüsselfeld:")), 1, 2);
    form->addWidget(m_keys, 1, 3);
    form->addWidget(label("DelFldLab", QStringLiteral("Trennzeichen:")), 2, 0);
    form->addWidget(m_delimiter, 2, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_delete);
    bottom->addStretch();
    bottom->addWidget(add);
    bottom->addWidget(create);
    bottom->addWidget(test);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(form);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_memo, 1);
    layout->addLayout(bottom);

    QStringList names;
    GetTableNames(MainConnection(), names, true);
    for (const QString &name : names)
        if (name.startsWith(QLatin1String("INF_"), Qt::CaseInsensitive))
            m_table->addItem(name);
    m_table->setCurrentIndex(-1);
    m_table->setEditText(QString());
    m_std->setVisible(
        SettingsIni().ReadBool(QStringLiteral("COMMON"), QStringLiteral("AllowStandardTableUpdate")));
    ClearGrid();
    m_grid->setCurrentCell(0, 0);

    // The boxes have the focus while their text fields take the typing, so their keys reach them first.
    for (QWidget *w : {static_cast<QWidget *>(m_source), static_cast<QWidget *>(m_table),
                       static_cast<QWidget *>(m_keys), static_cast<QWidget *>(m_delimiter)})
        w->installEventFilter(this);
    connect(m_source, &QLineEdit::editingFinished, this, [this] {
        // editingFinished also comes when the field is left without typing. The modified flag is
        // set by typing but not by setText, so a name put in by the search button isn't loaded a
        // second time here, and clearing the flag stops a reload on the next leave.
        if (!m_source->isModified())
            return;
        m_source->setModified(false);
        m_util.SourceFile = m_source->text().trimmed();
        if (!m_util.SourceFile.isEmpty())
            DataFileChosen();
    });
    connect(search, &QPushButton::clicked, this, [this] {
        // The file already chosen is read again too: its layout may have changed since.
        const std::optional<QString> chosen = ChooseFileNameOrCancel(
            this, m_source->text(), QStringLiteral("ASCII (*.TXT *.txt);;ALL (*)"), false);
        if (!chosen || chosen->isEmpty())
            return;
        m_source->setText(*chosen);
        m_util.SourceFile = *chosen;
        DataFileChosen();
    });
    // Steps within one row don't count; a row is completed when the current cell moves to another
    // row. previousRow is -1 when there was no current cell.
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int row, int, int previousRow, int) {
        if (previousRow >= 0 && previousRow != row)
            RowLeft(previousRow);
    });
    connect(m_grid->verticalHeader(), &QHeaderView::sectionMoved, this, &TInfoTableCreate::NumberRows);
    connect(layoutBtn, &QPushButton::clicked, this, &TInfoTableCreate::ShowGrid);
    connect(sqlBtn, &QPushButton::clicked, this, [this] {
        SaveLayoutFromWindow();
        m_util.BuildCreateSQL();
        ShowMemo(m_util.SQLList);
    });
    connect(errorBtn, &QPushButton::clicked, this, &TInfoTableCreate::ShowErrors);
    connect(create, &QPushButton::clicked, this, &TInfoTableCreate::CreateTable);
    connect(add, &QPushButton::clicked, this, &TInfoTableCreate::ExtendTable);
    connect(m_delete, &QPushButton::clicked, this, &TInfoTableCreate::DeleteTable);
    connect(test, &QPushButton::clicked, this, [this] {
        m_util.SetUseStatDB(m_std->isChecked());
        int rows = 0;
        m_util.TableExists(rows);
    });
}

TInfoTableCreate::~TInfoTableCreate()
{
    if (tableCreateCell() == this)
        tableCreateCell() = nullptr;
}

// Serves the corner button and the four input fields from one place. Returning true stops the
// event: for the corner that replaces the button's own painting, for Enter it keeps the key from
// the field.
bool TInfoTableCreate::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && watched->objectName() == QLatin1String("FldGridCorner")) {
        // The corner heads the column of numbers.
        auto *corner = static_cast<QAbstractButton *>(watched);
        QStyleOptionHeader option;
        option.initFrom(corner);
        option.state |= QStyle::State_Enabled;
        option.text = corner->text();
        option.textAlignment = Qt::AlignCenter;
        option.position = QStyleOptionHeader::OnlyOneSection;
        QPainter painter(corner);
        corner->style()->drawControl(QStyle::CE_Header, &option, &painter, corner);
        return true;
    }
    // Each time the name is left, also unchanged: the table may have been made or removed since.
    if (watched == m_table && event->type() == QEvent::FocusOut) {
        // Opening the drop-down list and switching to another window take the focus too, but the
        // name isn't finished then, so these two reasons don't start the lookup.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            TableNameLeft();
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter moves on as Tab does; the fields' own handling runs as the focus leaves.
            focusNextChild();
            return true;
        }
    }
    return TTNKBaseForm::eventFilter(watched, event);
}

void TInfoTableCreate::ClearGrid()
{
    // Rows moved before go back to their places, so that row n is field n again.
    QHeaderView *rows = m_grid->verticalHeader();
    // Works because rows are placed from the top: each move goes from a later position up to r and
    // shifts just the rows between, so those already placed stay. A shown order of 2,0,1 becomes
    // 0,2,1 and then 0,1,2.
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        if (rows->visualIndex(r) != r)
            rows->moveSection(rows->visualIndex(r), r);
        for (int c = 0; c < 4; ++c)
            setCell(m_grid, r, c, QString());
    }
    NumberRows();
}

// Grows the grid and never shrinks it. With 19 rows, a request for 25 adds rows 19 to 24, counted
// from zero, with empty cells; rows already filled keep their text.
void TInfoTableCreate::SetGridRows(int rows)
{
    const int old = m_grid->rowCount();
    if (rows <= old)
        return;
    m_grid->setRowCount(rows);
    for (int r = old; r < rows; ++r)
        for (int c = 0; c < 4; ++c)
            setCell(m_grid, r, c, QString());
    NumberRows();
}

// Header labels belong to the logical row, which keeps its index when dragged, so the number has
// to come from the visual index. With logical row 4 dragged to the top of an unmoved grid, that
// row shows 1 and logical row 0 shows 2.
void TInfoTableCreate::NumberRows()
{
    QStringList numbers;
    for (int r = 0; r < m_grid->rowCount(); ++r)
        numbers.append(QString::number(m_grid->verticalHeader()->visualIndex(r) + 1));
    m_grid->setVerticalHeaderLabels(numbers);
}

// Completes a row with defaults, length 0, decimals 0 and the first type, Char, and then
// normalises the name. A row without a name gets the defaults as well; SaveLayoutFromWindow goes
// by the name and leaves such a row out.
void TInfoTableCreate::RowLeft(int row)
{
    if (cellText(m_grid, row, 2).isEmpty())
        setCell(m_grid, row, 2, QStringLiteral("0"));
    if (cellText(m_grid, row, 3).isEmpty())
        setCell(m_grid, row, 3, QStringLiteral("0"));
    if (cellText(m_grid, row, 1).isEmpty())
        setCell(m_grid, row, 1, m_typeBox->itemText(0));
    setCell(m_grid, row, 0, NormalizeInfoFieldName(cellText(m_grid, row, 0)));
}

// Loads the layout for SourceFile, which the caller has set. The early returns leave the grid as
// it was: the file isn't there, the reload is refused, or LoadLayout fails. After a refusal the
// entries already in the grid stand beside the newly chosen file.
void TInfoTableCreate::DataFileChosen()
{
    if (!QFileInfo::exists(m_util.SourceFile)) {
        ShowMessageBox(this, {TMsgBox::Information, QString(),
                              FormatWithText(TranslateText(QStringLiteral("NOINPFILE")), m_util.SourceFile),
                              TMsgBox::Ok, TMsgBox::Ok});
        return;
    }
    if (!m_util.LayoutList.isEmpty() && !AskYesNo(TranslateText(QStringLiteral("INFORELOAD")), this))
        return;
    if (!m_util.LoadLayout(false))
        return;
    ClearGrid();
    QString key, value;
    // A copy, because TableNameLeft is called inside the loop and works on m_util; a change to its
    // list then can't disturb the loop.
    const QStringList layout = m_util.LayoutList;
    for (const QString &line : layout) {
        SplitKeyValue(line, key, value);
        if (key.compare(QLatin1String("KeyField"), Qt::CaseInsensitive) == 0) {
            m_keys->setText(value);
        } else if (key.compare(QLatin1String("Table"), Qt::CaseInsensitive) == 0) {
            m_table->setCurrentIndex(m_table->findText(value));
            m_table->setEditText(value);
            // Setting the text from code causes no focus change, so the lookup that normally
            // follows one is called here.
            TableNameLeft();
        } else if (key.compare(QLatin1String("DelChar"), Qt::CaseInsensitive) == 0) {
            m_delimiter->setCurrentIndex(m_delimiter->findText(value));
            m_delimiter->setEditText(value);
        } else if (key.left(5).compare(QLatin1String("FIELD"), Qt::CaseInsensitive) == 0) {
            // The digits of the key give the field number: Field12 goes to row index 11. A number
            // of 0 names no row and is skipped.
            QString digits;
            for (const QChar c : key)
                if (c.isDigit())
                    digits.append(c);
            const int n = StrToIntLoose(digits);
            if (n == 0)
                continue;
            // The row must exist before it is written. CsvGetField is asked for parts 1 to 4:
            // Field3=NAME,Varchar,30,0 puts NAME in column 0 of row index 2 and 30 in column 2.
            SetGridRows(n);
            for (int c = 0; c < 4; ++c)
                setCell(m_grid, n - 1, c, CsvGetField(c + 1, value));
        }
    }
}

// Completes the name and looks it up: DOK becomes INF_DOK, while inf_dok is kept as typed and an
// empty name stays empty. m_util gets the name before the lookups, since they are passed none of
// their own.
void TInfoTableCreate::TableNameLeft()
{
    QString name = m_table->currentText().trimmed();
    if (!name.isEmpty() && !name.startsWith(QLatin1String("INF_"), Qt::CaseInsensitive)) {
        name = QStringLiteral("INF_") + name;
        m_table->setEditText(name);
    }
    m_util.TableName = name;
    const bool inStat = m_util.ExistsInStatDB();
    m_util.SetUseStatDB(inStat);
    // Own tables of the log can be removed here as well as standard ones.
    int rows = 0;
    m_delete->setEnabled(inStat || m_util.TableExists(rows));
}

// Rebuilds LayoutList from the window and saves it. The current row is completed first, because
// RowLeft otherwise runs only on a change of row. Without a source file the list stays as it is
// and nothing is saved. The table name goes into the Table line, but m_util.TableName is left to
// TableNameLeft.
void TInfoTableCreate::SaveLayoutFromWindow()
{
    if (m_grid->currentRow() >= 0)
        RowLeft(m_grid->currentRow());
    if (m_util.SourceFile.trimmed().isEmpty())
        return;
    m_util.LayoutList.clear();
    // A head line without a value is left out.
    const auto head = [this](const char *key, const QString &value) {
        if (!value.isEmpty())
            m_util.LayoutList.append(QString::fromLatin1(key) + u'=' + value);
    };
    head("Table", m_table->currentText().trimmed());
    head("KeyField", m_keys->text().trimmed());
    head("DelChar", m_delimiter->currentText());
    // Field n is the row shown n-th, wherever the operator moved it.
    for (int n = 1; n <= m_grid->rowCount(); ++n) {
        // With the third row dragged to the top, n = 1 gives logical row 2, which is saved as
        // Field1.
        const int row = m_grid->verticalHeader()->logicalIndex(n - 1);
        const QString name = NormalizeInfoFieldName(cellText(m_grid, row, 0));
        setCell(m_grid, row, 0, name);
        // A nameless row is skipped but its number isn't reused: with rows 1 and 3 filled, Field1
        // and Field3 are written, and loading puts them back in the same places.
        if (name.isEmpty())
            continue;
        QStringList cells;
        for (int c = 0; c < 4; ++c)
            cells.append(cellText(m_grid, row, c).trimmed());
        m_util.LayoutList.append(QStringLiteral("Field") + QString::number(n) + u'=' + cells.join(u','));
    }
    m_util.SaveLayout();
}

void TInfoTableCreate::ShowGrid()
{
    m_memo->hide();
    m_grid->show();
}

void TInfoTableCreate::ShowMemo(const QStringList &lines)
{
    m_grid->hide();
    m_memo->setPlainText(lines.join(u'\n'));
    m_memo->show();
}

void TInfoTableCreate::ShowErrors()
{
    ShowMemo(m_util.ErrorList);
}

// Runs in a fixed order: set the database choice, confirm, save the layout, drop an existing table
// after a Yes, create, load the rows. A refused question ends the run quietly; a failed step ends
// it with the error list in view.
void TInfoTableCreate::CreateTable()
{
    m_util.SetUseStatDB(m_std->isChecked());
    if (!m_util.ConfirmStandardTableChange())
        return;
    SaveLayoutFromWindow();
    m_util.ErrorList.clear();
    int rows = 0;
    if (m_util.TableExists(rows)) {
        // No is the default button, so Enter alone doesn't drop the table. The row count filled in
        // by TableExists tells the operator how much would go.
        const TMsgBox::StandardButton answer =
            ShowMessageBox(this, {TMsgBox::Question, QString(),
                                  FormatPattern(TranslateText(QStringLiteral("INFOEXIST")),
                                                {m_util.TableName, QString::number(rows)}),
                                  TMsgBox::Yes | TMsgBox::No, TMsgBox::No});
        if (answer != TMsgBox::Yes)
            return;
        // Nothing further down brings the old table back if creating or loading fails.
        if (!m_util.DropTable()) {
            ShowErrors();
            return;
        }
    }
    if (!m_util.ExecuteCreate()) {
        ShowMessageBox(this,
                       {TMsgBox::Critical, QString(),
                        FormatWithText(TranslateText(QStringLiteral("ERRCREATEINFOTAB")), m_util.TableName),
                        TMsgBox::Ok, TMsgBox::Ok});
        ShowErrors();
        return;
    }
    // Success is reported only when LoadRows returns true and ErrorList, emptied above, is still
    // empty; otherwise the list is shown.
    if (m_util.LoadRows() && m_util.ErrorList.isEmpty())
        ShowInfoMessage(
            FormatWithText(TranslateText(QStringLiteral("INFOLOADOK")), m_util.TableName) + u'\n' +
                TranslateText(QStringLiteral("Um die Tabelle sichtbar zu machen, müssen Sie \"Datei  DB "
                                             "Verbindung auffrischen\" wählen")),
            this);
    else
        ShowErrors();
}

// Like CreateTable but without drop and create: the rows are loaded into the table that is there,
// and a missing table ends the run. The layout is saved before that check, so changes in the grid
// are stored even then if a source file is named.
void TInfoTableCreate::ExtendTable()
{
    m_util.SetUseStatDB(m_std->isChecked());
    if (!m_util.ConfirmStandardTableChange())
        return;
    SaveLayoutFromWindow();
    m_util.ErrorList.clear();
    int rows = 0;
    if (!m_util.TableExists(rows)) {
        ShowInfoMessage(QStringLiteral("Die Tabelle %1 existiert nicht !").arg(m_util.TableName), this);
        return;
    }
    if (m_util.LoadRows() && m_util.ErrorList.isEmpty())
        ShowInfoMessage(FormatWithText(TranslateText(QStringLiteral("INFOLOADOK")), m_util.TableName), this);
    else
        ShowErrors();
}

// Leaves grid, layout and source file alone, so the same entries can be used to create the table
// again. The button's enabled state is worked out anew when the name field is left.
void TInfoTableCreate::DeleteTable()
{
    m_util.SetUseStatDB(m_std->isChecked());
    m_util.ErrorList.clear();
    int rows = 0;
    if (!m_util.TableExists(rows)) {
        ShowInfoMessage(QStringLiteral("Die Tabelle %1 existiert nicht !").arg(m_util.TableName), this);
        return;
    }
    if (!m_util.DropTable())
        ShowErrors();
}

// The window deletes itself on closing and its destructor empties the cell, so the next call
// builds a new window with an empty grid.
TInfoTableCreate *ShowInfoTableCreate()
{
    // Chosen again while it is open: it comes to the front.
    if (TInfoTableCreate *open = tableCreateCell()) {
        ShowAsMdiChild(open);
        return open;
    }
    auto *window = new TInfoTableCreate;
    window->setAttribute(Qt::WA_DeleteOnClose);
    tableCreateCell() = window;
    ShowAsMdiChild(window);
    return window;
}
