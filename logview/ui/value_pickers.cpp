/*
 * Asks the user for one value in a modal dialog and hands it back as text: a constant, a band or
 * mode, the id of a table row, or a date. The entry functions at file scope build their dialog on
 * the stack and pass it to Run(), which shows it and then reads Result(). That works because
 * accept and reject both end in done(), where the dialogs override Qt and store the answer before
 * they close. The group field chooser at the end differs: its caller fills it with AddField(), may
 * preselect with SelectField(), and reads GroupTags() and FirstChosen() afterwards.
 */
#include "logview/ui/value_pickers.h"

#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/seams/qsl_seam.h"
#include "core/widgets/dialog_presenter.h"
#include "country/band_list.h"
#include "country/mode_list.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/model.h"
#include "qso/qso_entry.h"
#include "qso/qso_entry_services.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

using tnk::dataset::TDataSet;

namespace {

// Longest text a list choice accepts; applied to the line edit, to the value shown at opening and
// again to the result.
constexpr int kListWidth = 40;
constexpr int kNameWidth = 20;

// OK and Cancel under the content; returns the layout the content goes into.
QVBoxLayout *Frame(QDialog *dialog, QPushButton *&ok, QPushButton *&cancel)
{
    // The content layout gets the stretch, so a taller dialog enlarges the list or grid while the
    // buttons keep their height. The two button pointers are set through the references, so a
    // constructor has to call this before it passes them to FocusField().
    auto *layout = new QVBoxLayout(dialog);
    auto *buttons = new QDialogButtonBox(dialog);
    ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OKBtn"));
    cancel = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    auto *content = new QVBoxLayout;
    layout->addLayout(content, 1);
    layout->addWidget(buttons);
    return content;
}

// The dialog opens with the focus in its field: keys typed at once reach it, arrows move its list, and
// Tab goes on to OK and Cancel.
void FocusField(QWidget *field, QPushButton *ok, QPushButton *cancel)
{
    // Both buttons exist before the field is created, so the default tab order, which follows
    // creation, would put them first.
    QWidget::setTabOrder(field, ok);
    QWidget::setTabOrder(ok, cancel);
    field->setFocus(Qt::OtherFocusReason);
}

// The word put in place of %s in the title and the label. Some subjects reuse the caption of a
// form label, so the colon is removed after translation: "QSL-Aktion:" left untranslated gives the
// title "QSL-Aktion auswählen".
QString Subject(TListSelKind kind, const QString &zeroOneName)
{
    switch (kind) {
    case TListSelKind::QSLAction:
        return TranslateText(QStringLiteral("QSL-Aktion:")).remove(u':');
    case TListSelKind::SatMode:
        return TranslateText(QStringLiteral("Prop. Mode:")).remove(u':');
    case TListSelKind::SatName:
        return TranslateText(QStringLiteral("SAT_NAME"));
    case TListSelKind::LoTWStatus:
        return TranslateText(QStringLiteral("L_LOTW_Status"));
    case TListSelKind::EQSLStatus:
        return TranslateText(QStringLiteral("L_eQSL_Status"));
    case TListSelKind::ZeroOne:
        return TranslateText(zeroOneName);
    }
    // Reached by a kind that has no case above; the title and label then lack their subject, but
    // the dialog still works.
    return QString();
}

// The entries the database module keeps under this constant name, handed back as a list of their
// own.
QStringList Constants(const QString &name)
{
    QStringList list;
    DBForm().ReadConstants(name, list);
    return list;
}

// A temporary QSO entry does the loading. Both lists are filled whichever one is wanted, and the
// wanted one is copied out before the entry is destroyed.
QStringList SatelliteList(bool modes)
{
    TQSOEntry entry(MainConnection(), SettingsIni(), LogDBState(), ProgramValues());
    entry.LoadSatelliteLists();
    return modes ? entry.SatModeList : entry.SatNameList;
}

// Suggestions for the drop-down box. They don't limit the answer, as the box is editable and
// done() also takes a text that is not among them.
QStringList ListOf(TListSelKind kind)
{
    switch (kind) {
    case TListSelKind::QSLAction:
        // The service is a callable that may be unset; the box then opens with no entries and a
        // value can still be typed.
        return QsoEntryServices().QSLActionNames ? QsoEntryServices().QSLActionNames() : QStringList();
    case TListSelKind::LoTWStatus:
        return Constants(QStringLiteral("LOTWSTATUS"));
    case TListSelKind::EQSLStatus:
        return Constants(QStringLiteral("eQSLSTATUS"));
    case TListSelKind::SatMode:
        return SatelliteList(true);
    case TListSelKind::SatName:
        return SatelliteList(false);
    case TListSelKind::ZeroOne:
        return {QStringLiteral("0"), QStringLiteral("1")};
    }
    return {};
}

// Return in the box takes the value at once: the box's completer would keep the key for the text
// selected at opening, and OK would need a second Return.
class TReturnTakes : public QObject {
public:
    // Being a child of the box, the filter is deleted with it and needs no owner elsewhere.
    TReturnTakes(QComboBox *box, QPushButton *ok) : QObject(box), m_ok(ok)
    {
        // The box passes its keys to its text straight, past any filter there.
        box->installEventFilter(this);
        box->lineEdit()->installEventFilter(this);
    }

protected:
    // Numpad Enter carries the keypad modifier, so that one is masked out; Ctrl+Return and the
    // like pass on untouched. Returning true stops the key here, after the click has already run
    // the dialog's accept path.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && m_ok->isEnabled()) {
                m_ok->click();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPushButton *m_ok;
};

// Works for a dialog class with a Result() method. The result has to be read after the modal call,
// because done() fills it while the dialog closes.
template <class D> QString Run(D &dialog)
{
    ExecModalDialog(dialog);
    return dialog.Result();
}

// Shared by the list choices. The active window becomes the parent; with no active window the
// dialog simply has none.
QString PickList(TListSelKind kind, const QString &zeroOneName, const QString &current)
{
    TListSelDlgForm dialog(kind, zeroOneName, QApplication::activeWindow(), current);
    return Run(dialog);
}

// Shared by the own-station tables. The statement has to select both the id column, which is
// returned, and the shown column, which the grid displays.
QString PickRow(const QString &caption, const QString &text, const QString &sql, const QString &id,
                const QString &shown)
{
    TTableSelDlg dialog(caption, text, sql, id, shown, QApplication::activeWindow());
    return Run(dialog);
}

} // namespace

// Turns "dd.MM.yy" into "dd.MM.yyyy". The test for four digits comes first because replacing "yy"
// in a pattern that already has "yyyy" would double it to eight letters. A caller reading back a
// date from PickDate() should use this same pattern.
QString ShortDatePattern()
{
    QString pattern = QLocale::system().dateFormat(QLocale::ShortFormat);
    // a two-digit year would read back as one of the last century
    if (!pattern.contains(QLatin1String("yyyy")))
        pattern.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return pattern;
}

// ---- list choice ---------------------------------------------------------------------------------------

TListSelDlgForm::TListSelDlgForm(TListSelKind kind, const QString &zeroOneName, QWidget *parent,
                                 const QString &current)
    : TTNKDialogForm(parent), m_kind(kind)
{
    setObjectName(QStringLiteral("ListSelDlgForm"));
    const QString subject = Subject(kind, zeroOneName);
    setWindowTitle(TranslateText(QStringLiteral("%s auswählen")).replace(QLatin1String("%s"), subject));
    QVBoxLayout *content = Frame(this, OKBtn, CancelBtn);
    SubjectLabel = new QLabel(TranslateText(QStringLiteral("Bitte wählen Sie den Wert für die %s"))
                                  .replace(QLatin1String("%s"), subject),
                              this);
    SubjectLabel->setObjectName(QStringLiteral("SubjectLabel"));
    ValueBox = new QComboBox(this);
    ValueBox->setObjectName(QStringLiteral("ValueBox"));
    ValueBox->setEditable(true);
    // Keeps the entries as they were loaded. done() compares the typed text with them to tell
    // whether a QSL action is new, so a text added by the box itself would no longer count as new.
    ValueBox->setInsertPolicy(QComboBox::NoInsert);
    ValueBox->addItems(ListOf(kind));
    ValueBox->lineEdit()->setMaxLength(kListWidth);
    // Not the list's first entry, which OK would take for every chosen QSO.
    ValueBox->setCurrentIndex(ValueBox->findText(current, Qt::MatchFixedString));
    // The search above ignores case and gives -1 for a value not in the list, which leaves no
    // entry chosen. Setting the text afterwards shows the current value in its own spelling in
    // both cases: "sent" stays "sent" even if the list holds "Sent".
    ValueBox->setEditText(current.left(kListWidth));
    ValueBox->lineEdit()->selectAll();
    new TReturnTakes(ValueBox, OKBtn);
    content->addWidget(SubjectLabel);
    content->addWidget(ValueBox);
    FocusField(ValueBox, OKBtn, CancelBtn);
}

// On Cancel m_result keeps PickCancelled, so the caller can tell it from an empty text confirmed
// with OK.
void TListSelDlgForm::done(int result)
{
    if (result == QDialog::Accepted) {
        m_result = ValueBox->currentText().trimmed().left(kListWidth);
        // An action typed by hand is added to the known actions. The comparison ignores case, so
        // another spelling of a listed action adds nothing, and neither does an empty text.
        if (m_kind == TListSelKind::QSLAction && !m_result.isEmpty() &&
            ValueBox->findText(m_result, Qt::MatchFixedString) < 0)
            QslSeam().AddQSLAction(m_result.left(10));
    }
    // Comes last: the base class closes the dialog, and the result must be in place by then.
    TTNKDialogForm::done(result);
}

// The empty second argument is the subject name, which Subject() reads for the 0/1 kind alone.
QString PickQSLAction(const QString &current)
{
    return PickList(TListSelKind::QSLAction, QString(), current);
}

QString PickLoTWStatus(const QString &current)
{
    return PickList(TListSelKind::LoTWStatus, QString(), current);
}

QString PickEQSLStatus(const QString &current)
{
    return PickList(TListSelKind::EQSLStatus, QString(), current);
}

QString PickSatMode(const QString &current)
{
    return PickList(TListSelKind::SatMode, QString(), current);
}

QString PickSatName(const QString &current)
{
    return PickList(TListSelKind::SatName, QString(), current);
}

// The 0/1 choice serves several columns, so the caller passes the text that names the column; it
// is translated before it is shown.
QString PickZeroOne(const QString &name, const QString &current)
{
    return PickList(TListSelKind::ZeroOne, name, current);
}

// ---- band and mode -------------------------------------------------------------------------------------

TNameListDlg::TNameListDlg(const QString &caption, const QStringList &names, QWidget *parent)
    : TTNKDialogForm(parent)
{
    setObjectName(QStringLiteral("NameListDlg"));
    setWindowTitle(caption);
    QVBoxLayout *content = Frame(this, OKBtn, CancelBtn);
    NameList = new QListWidget(this);
    NameList->setObjectName(QStringLiteral("NameList"));
    NameList->addItems(names);
    // Sorted as text, not by number: a name such as "160m" would stand before "20m".
    NameList->sortItems();
    content->addWidget(NameList);
    FocusField(NameList, OKBtn, CancelBtn);
    // The first press of the double click selects the row, so done() finds a selection.
    connect(NameList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

void TNameListDlg::done(int result)
{
    // The selection counts, not the current row, since a list can have a current row that isn't
    // selected. Cancel and OK without a selection both leave the result empty.
    const QList<QListWidgetItem *> chosen = NameList->selectedItems();
    if (result == QDialog::Accepted && !chosen.isEmpty())
        m_result = chosen.first()->text().left(kNameWidth);
    TTNKDialogForm::done(result);
}

QString PickBand()
{
    // The names are copied in the band list's order, but the dialog sorts them again for display.
    QStringList names;
    const TTKBand &bands = GetBandList();
    for (int i = 0; i < bands.Bands.Count(); ++i)
        names << bands.Bands.Strings(i);
    TNameListDlg dialog(QStringLiteral("Band Auswahl"), names, QApplication::activeWindow());
    return Run(dialog);
}

QString PickMode()
{
    QStringList names;
    const TTKMode &modes = GetModeList();
    for (int i = 0; i < modes.Modes.Count(); ++i)
        names << modes.Modes.Strings(i);
    TNameListDlg dialog(QStringLiteral("Mode Auswahl"), names, QApplication::activeWindow());
    return Run(dialog);
}

// ---- own station -------------------------------------------------------------------------------------

TTableSelDlg::TTableSelDlg(const QString &caption, const QString &text, const QString &sql,
                           const QString &idField, const QString &shownField, QWidget *parent)
    : TTNKDialogForm(parent), m_rows(new TDataSet(this)), m_idField(idField)
{
    setObjectName(QStringLiteral("TableSelDlg"));
    setWindowTitle(caption);
    QVBoxLayout *content = Frame(this, OKBtn, CancelBtn);
    auto *label = new QLabel(text, this);
    label->setWordWrap(true);
    content->addWidget(label);
    // Connection, statement and read-only state are set before Open(), and the fields are gone
    // through after it, as they come from the opened result.
    m_rows->SetConnection(&MainConnection().Jet());
    m_rows->SetSQL(sql);
    m_rows->SetReadOnly(true);
    m_rows->Open();
    // Headed by the columns' captions, not by their names.
    for (int i = 0; i < m_rows->FieldCount(); ++i)
        m_rows->Field(i).SetDisplayLabel(ColumnCaption(m_rows->Field(i).FieldName()));
    auto *model = new tnk::dataset::TDataSetModel(m_rows, this);
    // Limits the grid to the shown column. The id column stays in the dataset, where done() reads
    // it.
    model->SetFieldNames(shownField);
    Grid = new QTableView(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setModel(model);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->horizontalHeader()->setStretchLastSection(true);
    content->addWidget(Grid);
    // Record numbers and grid rows both count from 0, so one serves as the other here and in
    // MoveTo() below. A negative number means there is no row to select.
    if (m_rows->RecNo() >= 0)
        Grid->selectRow(m_rows->RecNo());
    // Keeps the dataset on the row the user stands on, because done() takes the id from the
    // dataset and not from the grid. The connection has to follow setModel(), which gives the view
    // a new selection model. Made after selectRow(), it doesn't move the dataset to a row it is
    // already on.
    connect(Grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid())
                    m_rows->MoveTo(current.row());
            });
    FocusField(Grid, OKBtn, CancelBtn);
    connect(Grid, &QTableView::doubleClicked, this, &QDialog::accept);
}

// Nothing is deleted by hand: the dataset, the model and the grid have the dialog as their parent.
TTableSelDlg::~TTableSelDlg() = default;

void TTableSelDlg::done(int result)
{
    // With no current record the result stays empty, as it does on Cancel. Otherwise the id is
    // returned as digits: picking the row with id 7 gives "7".
    if (result == QDialog::Accepted && m_rows->RecNo() >= 0)
        m_result = QString::number(m_rows->FieldByName(m_idField).AsInteger()).left(kListWidth);
    TTNKDialogForm::done(result);
}

// Shows the stations and returns the MY_QTHID of the chosen one. Without an ORDER BY the rows come
// in whatever order the database delivers.
QString PickOwnQTH()
{
    return PickRow(QStringLiteral("Eigenes QTH wählen"),
                   QStringLiteral("Bitte eigenes QTH mit dem gewünschten Inhalt wählen"),
                   QStringLiteral("SELECT MY_QTHID, MY_STATION FROM MYQTH"), QStringLiteral("MY_QTHID"),
                   QStringLiteral("MY_STATION"));
}

QString PickWorkingConditions()
{
    return PickRow(QStringLiteral("Select the Working-Conditions"),
                   QStringLiteral("Please select the Working-Conditions to be used for the Operation"),
                   QStringLiteral("SELECT MY_WCONDID, MY_Conditions FROM WCONDS"),
                   QStringLiteral("MY_WCONDID"), QStringLiteral("MY_Conditions"));
}

// Sorted by the shown name in the statement itself; the grid does no sorting.
QString PickEvent()
{
    return PickRow(QStringLiteral("Select the actual Event / Contest"),
                   QStringLiteral("Please select the Event / Contest  to be used for the Operation"),
                   QStringLiteral("SELECT MY_EVENTID, MY_EVENT FROM Events ORDER BY MY_EVENT"),
                   QStringLiteral("MY_EVENTID"), QStringLiteral("MY_EVENT"));
}

// ---- calendar ----------------------------------------------------------------------------------------

TCalendarDlg::TCalendarDlg(QWidget *parent) : TTNKDialogForm(parent)
{
    setObjectName(QStringLiteral("CalendarDlg"));
    setWindowTitle(QStringLiteral("Kalender"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    QVBoxLayout *content = Frame(this, OKBtn, CancelBtn);
    Calendar = new QCalendarWidget(this);
    Calendar->setObjectName(QStringLiteral("Calendar"));
    Calendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    Calendar->setSelectedDate(QDate::currentDate());
    auto *today = new QPushButton(QStringLiteral("Heute"), this);
    today->setObjectName(QStringLiteral("TodayBtn"));
    // The date is asked for at the click, so the button is still right when the dialog has been
    // open past midnight.
    connect(today, &QPushButton::clicked, this, [this] { Calendar->setSelectedDate(QDate::currentDate()); });
    content->addWidget(Calendar);
    content->addWidget(today);
    FocusField(Calendar, OKBtn, CancelBtn);
    // Return (which the calendar keeps for itself) and a double click take the date.
    connect(Calendar, &QCalendarWidget::activated, this, &QDialog::accept);
}

void TCalendarDlg::done(int result)
{
    // Written with the system locale and the four-digit-year pattern. The result stays empty on
    // Cancel, which a confirmed date can't be, as the calendar starts with today selected.
    if (result == QDialog::Accepted)
        m_result = QLocale::system().toString(Calendar->selectedDate(), ShortDatePattern()).left(kNameWidth);
    TTNKDialogForm::done(result);
}

QString PickDate()
{
    TCalendarDlg dialog(QApplication::activeWindow());
    return Run(dialog);
}

// ---- group fields ------------------------------------------------------------------------------------

TSelGroupFieldsDialog::TSelGroupFieldsDialog(QWidget *parent) : TTNKDialogForm(parent)
{
    setObjectName(QStringLiteral("SelGroupFieldsDialog"));
    setWindowTitle(QStringLiteral("Select Group Fields"));
    QVBoxLayout *content = Frame(this, OKBtn, CancelBtn);
    auto *text =
        new QLabel(QStringLiteral("Please select the fields on wich you want to group. For example if you "
                                  "want the first QSO for each Mode on each Band you must select Band and "
                                  "Mode"),
                   this);
    text->setWordWrap(true);
    content->addWidget(text);

    const auto list = [this](const QString &name) {
        auto *l = new QListWidget(this);
        l->setObjectName(name);
        // Several rows can be chosen with Ctrl or Shift and moved in one go.
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);
        return l;
    };
    FieldList = list(QStringLiteral("FieldList"));
    // Sorting is on for this list alone. An entry moved back returns to its alphabetical place,
    // while the group list keeps the order of adding that GroupTags() reports.
    FieldList->setSortingEnabled(true);
    GroupList = list(QStringLiteral("GroupList"));
    const auto button = [this](const QString &name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        // A push button in a dialog is auto-default, so Return could otherwise press a move button
        // instead of OK.
        b->setAutoDefault(false);
        return b;
    };
    AddBtn = button(QStringLiteral("AddBtn"), QStringLiteral(">"));
    RemoveBtn = button(QStringLiteral("RemoveBtn"), QStringLiteral("<"));
    AddAllBtn = button(QStringLiteral("AddAllBtn"), QStringLiteral(">>"));
    RemoveAllBtn = button(QStringLiteral("RemoveAllBtn"), QStringLiteral("<<"));

    auto *lists = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Field List:"), this));
    left->addWidget(FieldList);
    auto *middle = new QVBoxLayout;
    for (QPushButton *b : {AddBtn, RemoveBtn, AddAllBtn, RemoveAllBtn})
        middle->addWidget(b);
    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Group Fields:"), this));
    right->addWidget(GroupList);
    lists->addLayout(left);
    lists->addLayout(middle);
    lists->addLayout(right);
    content->addLayout(lists);
    FirstBtn = new QRadioButton(QStringLiteral("First"), this);
    FirstBtn->setObjectName(QStringLiteral("FirstBtn"));
    // Both radio buttons share a parent and so exclude each other; checking one at the start means
    // there is always a choice, and FirstChosen() needs to look at this button alone.
    FirstBtn->setChecked(true);
    LastBtn = new QRadioButton(QStringLiteral("Last"), this);
    LastBtn->setObjectName(QStringLiteral("LastBtn"));
    auto *which = new QHBoxLayout;
    which->addWidget(FirstBtn);
    which->addWidget(LastBtn);
    content->addLayout(which);

    connect(AddBtn, &QPushButton::clicked, this, [this] { Move(FieldList, GroupList, false); });
    connect(RemoveBtn, &QPushButton::clicked, this, [this] { Move(GroupList, FieldList, false); });
    connect(AddAllBtn, &QPushButton::clicked, this, [this] { Move(FieldList, GroupList, true); });
    connect(RemoveAllBtn, &QPushButton::clicked, this, [this] { Move(GroupList, FieldList, true); });
    // Both lists are still empty here, so the four move buttons start disabled until AddField()
    // brings an entry.
    UpdateButtons();
}

// The tag is stored in the item itself and travels with it between the lists, so the caller gets
// its column back whatever the caption says. The list takes ownership of the item.
void TSelGroupFieldsDialog::AddField(const QString &caption, int tag)
{
    auto *item = new QListWidgetItem(caption);
    item->setData(Qt::UserRole, tag);
    FieldList->addItem(item);
    UpdateButtons();
}

// Has to follow the AddField() call for that tag. An unknown tag, or one already among the group
// fields, changes nothing.
void TSelGroupFieldsDialog::SelectField(int tag)
{
    for (int i = 0; i < FieldList->count(); ++i)
        if (FieldList->item(i)->data(Qt::UserRole).toInt() == tag) {
            // takeItem() gives up ownership and the group list takes it over. The rows behind move
            // up by one, so the loop ends here instead of going on with a stale index.
            GroupList->addItem(FieldList->takeItem(i));
            break;
        }
    UpdateButtons();
}

QList<int> TSelGroupFieldsDialog::GroupTags() const
{
    QList<int> tags;
    for (int i = 0; i < GroupList->count(); ++i)
        tags << GroupList->item(i)->data(Qt::UserRole).toInt();
    return tags;
}

bool TSelGroupFieldsDialog::FirstChosen() const
{
    return FirstBtn->isChecked();
}

// Moves the items themselves, not copies. A taken item belongs to no list until it is added again,
// so nothing may leave the method between the two loops.
void TSelGroupFieldsDialog::Move(QListWidget *from, QListWidget *to, bool all)
{
    int firstSelected = -1;
    QList<QListWidgetItem *> moved;
    if (all) {
        while (from->count() > 0)
            moved << from->takeItem(0);
    } else {
        // from the last selected to the first
        for (int row = from->count() - 1; row >= 0; --row)
            if (from->item(row)->isSelected()) {
                // Ends up as the topmost selected row, since the loop runs upwards. Going upwards
                // also keeps the remaining row numbers valid while items are taken out.
                firstSelected = row;
                moved << from->takeItem(row);
            }
    }
    for (QListWidgetItem *item : moved) {
        item->setSelected(false);
        to->addItem(item);
    }
    from->setFocus();
    from->clearSelection();
    if (from->count() > 0) {
        // Selects the entry that moved up into the gap, so repeated clicks work through the list.
        // With rows 1 and 3 of five taken, three remain and row 1, formerly row 2, is selected.
        // With the last of three taken, row 2 is cut to 1. If nothing was selected, -1 becomes 0:
        // the click moves nothing but selects the first row.
        const int row = std::min(std::max(firstSelected, 0), from->count() - 1);
        from->setCurrentRow(row);
        from->item(row)->setSelected(true);
    }
    UpdateButtons();
}

// Goes by the number of entries, not by the selection, and has to run after each change to either
// list.
void TSelGroupFieldsDialog::UpdateButtons()
{
    AddBtn->setEnabled(FieldList->count() > 0);
    AddAllBtn->setEnabled(FieldList->count() > 0);
    RemoveBtn->setEnabled(GroupList->count() > 0);
    RemoveAllBtn->setEnabled(GroupList->count() > 0);
}
