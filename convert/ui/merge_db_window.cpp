/*
 * Builds the window that merges another log database into the open log, and passes the operator's
 * choices to TMergeDB, which does the reading and importing. The source edit is the one way to
 * open a source here: a change of its text closes the old source, tries the new name and refills
 * the three check lists. Reading and importing both need an open source and first copy the
 * controls into the merge's Selection. The merge answers through two callbacks, which move the
 * gauge and add lines to the error list. A guarded static pointer lets OpenMergeDBWindow reuse the
 * open window.
 */
#include "convert/ui/merge_db_window.h"

#include "convert/ui/import_window.h"
#include "core/base/dialog_hooks.h"
#include "core/base/help_topics.h"
#include "core/base/program_values.h"
#include "core/base/text_patterns.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/shell/main_window.h"
#include "core/widgets/window_pos.h"
#include "platform/dataset/widgets/date_typing.h"

#include <QDateEdit>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// Hands out the slot by reference, so that the constructor and destructor can set it. QPointer
// turns null by itself when the form is destroyed, so the slot never dangles.
QPointer<TMergeDBForm> &OpenMergeForm()
{
    static QPointer<TMergeDBForm> instance;
    return instance;
}

QListWidget *CheckList(const QString &name, QWidget *parent)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(name);
    return list;
}

// Each entry is appended to the box as it is made, so row i belongs to items[i]. Take depends on
// this order: the boxes must not be sorted or have rows removed.
void Fill(QListWidget *box, const std::vector<TMergeItem> &items)
{
    box->clear();
    for (const TMergeItem &item : items) {
        auto *entry = new QListWidgetItem(item.Name, box);
        entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
        entry->setCheckState(item.Checked ? Qt::Checked : Qt::Unchecked);
    }
}

// Writes the check marks back by position and leaves the names alone. The loop stops at the
// shorter of the two: with 5 rows and 3 items only items 0 to 2 are written.
void Take(const QListWidget *box, std::vector<TMergeItem> &items)
{
    for (int i = 0; i < box->count() && i < int(items.size()); ++i)
        items[size_t(i)].Checked = box->item(i)->checkState() == Qt::Checked;
}

// Date and time edits that may stay empty.
QDateEdit *OptionalDate(const QString &name, QWidget *parent)
{
    auto *edit = new QDateEdit(parent);
    edit->setObjectName(name);
    // 30 December 1899 is day 0 of the Jet date count, so the edit accepts no date that would
    // become negative there.
    edit->setMinimumDate(QDate(1899, 12, 30));
    edit->setDisplayFormat(ShortDateFormat(ProgramValues()));
    // A QDateEdit has no empty state of its own; the attached typing object adds it. That is why
    // TakeSelection reads these edits through ShownDate and ShownTime and not through date() and
    // time().
    tnk::dataset::TDateTimeTyping::Attach(edit)->Clear();
    return edit;
}

QTimeEdit *OptionalTime(const QString &name, QWidget *parent)
{
    auto *edit = new QTimeEdit(parent);
    edit->setObjectName(name);
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    tnk::dataset::TDateTimeTyping::Attach(edit)->Clear();
    return edit;
}

} // namespace

// Null when no window is open, so callers have to test the result.
TMergeDBForm *MergeDBForm()
{
    return OpenMergeForm().data();
}

// Creates the controls first and connects them afterwards, so no handler can run while a control
// it uses is still missing. All controls have a Qt parent, which frees them; the public pointers
// own nothing.
TMergeDBForm::TMergeDBForm(QWidget *parent) : TTNKBaseForm(parent), m_merge(MainConnection(), LogDBState())
{
    setObjectName(QStringLiteral("MergeDBForm"));
    setWindowTitle(QStringLiteral("QSO's aus anderer TARNWICK Datenbank importieren"));
    SetWindowHelpKeyword(this, QString::fromUtf8(tnk::help::ImportQSOs));
    // Closing must destroy the form, not just hide it: the destructor stores the position and
    // empties the slot. A merely hidden form would still be found by MergeDBForm.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Quellen Datenbank :"), this));
    srcEdit = new QLineEdit(this);
    srcEdit->setObjectName(QStringLiteral("srcEdit"));
    srcEdit->setToolTip(QStringLiteral("Datenbank, aus welcher QS's importiert werden sollen"));
    BrowseBtn = new QPushButton(QStringLiteral("durchsuchen..."), this);
    BrowseBtn->setObjectName(QStringLiteral("BrowseBtn"));
    BrowseBtn->setToolTip(QStringLiteral("Datenbank suchen"));
    ExitBtn = new QPushButton(QStringLiteral("Beenden"), this);
    ExitBtn->setObjectName(QStringLiteral("ExitBtn"));
    // Of the hint "Beenden|" the part before the bar.
    ExitBtn->setToolTip(QStringLiteral("Beenden"));
    top->addWidget(srcEdit, 1);
    top->addWidget(BrowseBtn);
    top->addWidget(ExitBtn);
    layout->addLayout(top);

    Notebook = new QTabWidget(this);
    Notebook->setObjectName(QStringLiteral("Notebook"));
    auto *params = new QWidget(Notebook);
    auto *grid = new QGridLayout(params);
    grid->addWidget(new QLabel(QStringLiteral("QSO Auswahl-Parameter"), params), 0, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("QSO's"), params), 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("von:"), params), 1, 1);
    QSOFROM = OptionalDate(QStringLiteral("QSOFROM"), params);
    QSOFromTime = OptionalTime(QStringLiteral("QSOFromTime"), params);
    grid->addWidget(QSOFROM, 1, 2);
    grid->addWidget(QSOFromTime, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("bis:"), params), 2, 1);
    QSOto = OptionalDate(QStringLiteral("QSOto"), params);
    QSOtoTime = OptionalTime(QStringLiteral("QSOtoTime"), params);
    grid->addWidget(QSOto, 2, 2);
    grid->addWidget(QSOtoTime, 2, 3);
    BandBox = CheckList(QStringLiteral("BandBox"), params);
    ModeBox = CheckList(QStringLiteral("ModeBox"), params);
    MyQTHBox = CheckList(QStringLiteral("MyQTHBox"), params);
    grid->addWidget(new QLabel(QStringLiteral("Bänder:"), params), 3, 0);
    grid->addWidget(new QLabel(QStringLiteral("Modes:"), params), 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Eigene QTH's:"), params), 3, 2, 1, 2);
    grid->addWidget(BandBox, 4, 0);
    grid->addWidget(ModeBox, 4, 1);
    grid->addWidget(MyQTHBox, 4, 2, 1, 2);
    grid->setRowStretch(4, 1);
    Notebook->addTab(params, QStringLiteral("&Auswahl Parameter"));

    // Makes a tab page with a heading above a read-only table and returns the table through the
    // reference argument. The table's parent is the page itself, which SelectBtnClick uses to find
    // the tab again.
    const auto gridPage = [this](const QString &header, const QString &name, QTableWidget *&table) {
        auto *page = new QWidget(Notebook);
        auto *v = new QVBoxLayout(page);
        v->addWidget(new QLabel(header, page));
        table = new QTableWidget(page);
        table->setObjectName(name);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        v->addWidget(table, 1);
        return page;
    };
    Notebook->addTab(gridPage(QStringLiteral("QSO's, welche zum importieren ausgwählt sind "),
                              QStringLiteral("SourceGrid"), SourceGrid),
                     QStringLiteral("Zu importierende QSO's in Quellen-DB"));
    Notebook->addTab(
        gridPage(QStringLiteral("QSO's in der Ziel-Datenbank, welche der Auswahl entsprechen (Kontrolle "
                                "ob bereits importiert)"),
                 QStringLiteral("TargetGrid"), TargetGrid),
        QStringLiteral("Zu importierende QSO's in &Ziel-DB (Kontrolle)"));
    auto *errors = new QWidget(Notebook);
    auto *ev = new QVBoxLayout(errors);
    ev->addWidget(new QLabel(QStringLiteral("Liste der QSO's, welche nicht importiert wurden"), errors));
    Memo1 = new QPlainTextEdit(errors);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    ev->addWidget(Memo1, 1);
    ErrorSaveBtn = new QPushButton(QStringLiteral("Fehlerlog speichern"), errors);
    ErrorSaveBtn->setObjectName(QStringLiteral("ErrorSaveBtn"));
    ev->addWidget(ErrorSaveBtn, 0, Qt::AlignLeft);
    Notebook->addTab(errors, QStringLiteral("Fehlerliste"));
    layout->addWidget(Notebook, 1);

    auto *bottom = new QHBoxLayout;
    SelectBtn = new QPushButton(QStringLiteral("Lesen"), this);
    SelectBtn->setObjectName(QStringLiteral("SelectBtn"));
    SelectBtn->setToolTip(QStringLiteral("ausgewählte QSO's von Quellen- und  Ziel-DB lesen"));
    ImportBtn = new QPushButton(QStringLiteral("Importieren"), this);
    ImportBtn->setObjectName(QStringLiteral("ImportBtn"));
    ImportBtn->setToolTip(QStringLiteral("Import starten"));
    Meter = new QProgressBar(this);
    Meter->setObjectName(QStringLiteral("Meter"));
    Meter->setRange(0, 100);
    Meter->setValue(0);
    ReadCountLabel = new QLabel(this);
    ReadCountLabel->setObjectName(QStringLiteral("ReadCountLabel"));
    bottom->addWidget(SelectBtn);
    bottom->addWidget(ReadCountLabel);
    bottom->addWidget(ImportBtn);
    bottom->addWidget(new QLabel(QStringLiteral("Fortschritt:"), this));
    bottom->addWidget(Meter, 1);
    layout->addLayout(bottom);
    resize(640, 480);

    connect(BrowseBtn, &QPushButton::clicked, this, &TMergeDBForm::SourceBrowseBtnClick);
    connect(ExitBtn, &QPushButton::clicked, this, &QWidget::close);
    // textChanged also fires for setText, so a browsed name and a typed one take the same path. It
    // fires on each keystroke too, so a typed source opens as soon as the text names an existing
    // file.
    connect(srcEdit, &QLineEdit::textChanged, this, &TMergeDBForm::srcEditChange);
    connect(SelectBtn, &QPushButton::clicked, this, &TMergeDBForm::SelectBtnClick);
    connect(ImportBtn, &QPushButton::clicked, this, &TMergeDBForm::ImportBtnClick);
    connect(ErrorSaveBtn, &QPushButton::clicked, this, &TMergeDBForm::ErrorSaveBtnClick);
    // Both callbacks capture this. They are held by m_merge, a member of the form, and so go away
    // together with it.
    m_merge.OnProgress = [this](int percent) { Meter->setValue(percent); };
    m_merge.OnErrorLine = [this](const QString &line) { Memo1->appendPlainText(line); };
    LoadFormPos(this);
    OpenMergeForm() = this;
}

// The position is stored while the form is still whole and in its frame. The frame goes by
// deleteLater and not by delete, because it still has this form as its child here and would
// destroy it a second time.
TMergeDBForm::~TMergeDBForm()
{
    SaveFormPos(this);
    // Shown in the main window, the window leaves no empty frame behind.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->deleteLater();
    // Only the form's own entry is cleared: a form constructed later has taken the slot over, and
    // its entry must stay.
    if (OpenMergeForm() == this)
        OpenMergeForm() = nullptr;
}

// A name that no longer exists is not offered again, but its directory still is: with
// D:/Logs/old.mdb gone, the dialog gets an empty name and the directory D:/Logs. A cancelled
// dialog gives an empty name and leaves the source as it was.
void TMergeDBForm::SourceBrowseBtnClick()
{
    QString current = srcEdit->text();
    if (!QFileInfo::exists(current))
        current.clear();
    const QString file = ChooseFileName(this, current, QStringLiteral("TARNWICK-DB (*.mdb *.MDB)"), false,
                                        QString(), QFileInfo(srcEdit->text()).path());
    if (file.isEmpty() || file == srcEdit->text())
        return;
    srcEdit->setText(file); // opens the source through the edit's change
}

void TMergeDBForm::srcEditChange()
{
    OpenSource();
}

// Closes the old source even when the new text names no file, so the merge never goes on with a
// database that the edit no longer shows. The lists are refilled in both cases, to match what
// Selection holds now.
void TMergeDBForm::OpenSource()
{
    m_merge.CloseSource();
    const QString file = srcEdit->text().trimmed();
    // isFile also turns directories away: while D:/Logs/log.mdb is being typed, the text passes
    // through D:/Logs, which exists but is no database.
    if (!file.isEmpty() && QFileInfo(file).isFile())
        m_merge.OpenSource(file);
    FillLists();
}

void TMergeDBForm::FillLists()
{
    Fill(BandBox, m_merge.Selection.Bands);
    Fill(ModeBox, m_merge.Selection.Modes);
    Fill(MyQTHBox, m_merge.Selection.OwnQTHs);
}

// The controls are not tracked while they are edited; their state reaches the merge only here. Any
// action that uses Selection has to call this first.
void TMergeDBForm::TakeSelection()
{
    TMergeSelection &s = m_merge.Selection;
    s.From = tnk::dataset::ShownDate(QSOFROM);
    s.To = tnk::dataset::ShownDate(QSOto);
    s.FromTime = tnk::dataset::ShownTime(QSOFromTime);
    s.ToTime = tnk::dataset::ShownTime(QSOtoTime);
    Take(BandBox, s.Bands);
    Take(ModeBox, s.Modes);
    Take(MyQTHBox, s.OwnQTHs);
}

// Runs the display query on the given connection and copies its whole result into the grid as
// text. The connection and inLog have to match, since inLog picks the SQL that is run on it.
void TMergeDBForm::ShowSelection(tnk::jet::Connection &connection, QTableWidget *grid, bool inLog)
{
    // clear() empties cells and headers but keeps the dimensions, so the rows are removed
    // separately; the column count follows from the new query.
    grid->clear();
    grid->setRowCount(0);
    try {
        tnk::jet::Params params;
        // The call that builds the SQL also fills params, so the two belong together and must go
        // into the same query.
        const QString sql = inLog ? m_merge.LogDisplaySQL(params) : m_merge.DisplaySQL(params);
        tnk::jet::Query query = connection.query(sql, params);
        grid->setColumnCount(query.columnCount());
        // The raw column names are kept beside the translated captions, because the date and time
        // columns are recognised below by their raw names, whatever the language.
        QStringList headers, captions;
        for (int c = 0; c < query.columnCount(); ++c) {
            headers << query.columnName(c);
            captions << TranslateFieldName(headers.last());
        }
        grid->setHorizontalHeaderLabels(captions);
        while (query.next()) {
            const int row = grid->rowCount();
            grid->insertRow(row);
            for (int c = 0; c < query.columnCount(); ++c) {
                QString text = query.value(c).toString();
                const QString name = headers[c].toUpper();
                // A Jet date is a count of days with the time of day as its fraction: 45292.5 is 1
                // January 2024, 12:00. Shown as plain text these two columns would be bare
                // numbers, so each takes its own part of the value.
                if (name == QLatin1String("L_DATE"))
                    text = tnk::jet::jetDateToDate(query.value(c).toDouble())
                               .toString(ShortDateFormat(ProgramValues()));
                else if (name == QLatin1String("L_TIME"))
                    text =
                        tnk::jet::jetDateToTime(query.value(c).toDouble()).toString(QStringLiteral("HH:mm"));
                grid->setItem(row, c, new QTableWidgetItem(text));
            }
        }
    } catch (const std::exception &error) {
        // The error ends here, so when the source query fails SelectBtnClick still goes on to read
        // the log. Rows read before the error stay in the grid.
        ShowErrorMessage(QString::fromUtf8(error.what()), this);
    }
}

void TMergeDBForm::SelectBtnClick()
{
    if (!m_merge.SourceOpen())
        return;
    TakeSelection();
    // The SourceOpen test above has to come before this, as the pointer to the source is
    // dereferenced here.
    ShowSelection(*m_merge.Source(), SourceGrid, false);
    ShowSelection(MainConnection().Jet(), TargetGrid, true);
    // The counts are the rows in the grids, so after a failed query they cover only what was read.
    ReadCountLabel->setText(TranslateText(QStringLiteral("%1 QSOs in der Quelle, %2 passende im Log"))
                                .arg(SourceGrid->rowCount())
                                .arg(TargetGrid->rowCount()));
    // The tab is found through the grid's page and not by a fixed index, so tabs can be added or
    // moved without a change here.
    Notebook->setCurrentIndex(Notebook->indexOf(SourceGrid->parentWidget()));
}

// Takes the controls afresh, so the import follows what they show at the click, even if the grids
// were read with another selection or not at all.
void TMergeDBForm::ImportBtnClick()
{
    if (!m_merge.SourceOpen())
        return;
    TakeSelection();
    // Has to come before Import, which adds its lines through OnErrorLine while it runs; the list
    // then holds the errors of the latest run only.
    Memo1->clear();
    setCursor(Qt::WaitCursor);
    m_merge.Import();
    unsetCursor();
}

void TMergeDBForm::ErrorSaveBtnClick()
{
    SaveErrorList(this, Memo1->toPlainText());
}

// A second call brings the open window to the front and keeps its source and selection. The form
// deletes itself on closing, so the caller must not delete the returned pointer, nor keep it
// beyond that.
TMergeDBForm *OpenMergeDBWindow()
{
    if (TMergeDBForm *window = MergeDBForm()) {
        BringWindowToFront(window);
        return window;
    }
    auto *window = new TMergeDBForm;
    ShowAsMdiChild(window);
    return window;
}
