/*
 * Runs a wizard that edits a cross-table definition page by page and shows the resulting table in
 * a grid. The field pages fill their lists from the key/value lines in Controller->Store when
 * activated and write their own keys back in FormCloseQuery, so a definition loaded from a *.PVT
 * file reaches them the same way as one entered by hand. Fields move as list items between a
 * source and a target list. The result page hands the Store to OpenCrossTableGrid when its grid
 * tab is opened. Jumps between pages go through ForcedIndex and NextPageIndex.
 */
#include "stats/ui/pivot_wizard.h"

#include "core/base/dialog_hooks.h"
#include "core/base/program_environment.h"
#include "core/base/text_fields.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/db/field_map.h"
#include "platform/grid/widgets/grid_view.h"
#include "stats/cross_table_sql.h"
#include "stats/logging.h"
#include "stats/ui/cross_table_grid.h"
#include "stats/ui/qso_selection_page.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kCaption = QStringLiteral("Kreuztabellen erstellen");
const QString kHelp = QStringLiteral("Pivot Tables.htm");
// Page numbers as CreatePage knows them; the jumps rely on them, so they must change together with
// the switch there.
constexpr int kSelectionPage = 5;
constexpr int kResultPage = 4;

QString FileFilter()
{
    return TranslateText(QStringLiteral("Kreuztabellen-Definitionen|*.PVT"));
}

QString LoadTitle()
{
    return TranslateText(QStringLiteral("Laden eine Kreuztabellen Definition"));
}

// Replaces the store with the file's lines; false when the operator cancelled or it cannot be read.
bool LoadStore(QWidget *page, TAbstractWizardCtrl *controller, const QString &folder)
{
    // A cancelled dialog and a missing controller end silently with false; only a failed read
    // shows a message.
    const QString file =
        ChooseFileName(page, QString(), FileFilter(), false, LoadTitle(), folder, QStringLiteral("PVT"));
    if (file.isEmpty() || !controller)
        return false;
    // Read into a local list first, so a failed read leaves the Store, and with it the definition
    // being edited, as it was.
    QStringList lines;
    QString cause;
    if (!ReadCrossTableFile(file, lines, &cause)) {
        ShowErrorMessage(
            TranslateText(QStringLiteral("Die Kreuztabellendefinition %s konnte nicht geöffnet werden"))
                    .replace(QLatin1String("%s"), file) +
                QStringLiteral("\n") + cause,
            page);
        return false;
    }
    controller->Store = lines;
    return true;
}

QListWidget *FunctionList(QWidget *parent)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(QStringLiteral("FuncList"));
    // The row of an entry is the number stored in CalcFunction and SumFieldN: 0 is Anzahl, 3 is
    // Summe, 5 is Maximum. Reordering the texts would change the meaning of saved definitions, and
    // the range checks 0 to 5 on the pages depend on the length of the list.
    for (const char *text : {"Anzahl", "Erster Wert", "Letzter Wert", "Summe", "Minimum", "Maximum"})
        list->addItem(QString::fromUtf8(text));
    // The current row is the choice, however it became current (a click, the arrow keys, or focus arriving
    // on an empty list), so it is always shown selected.
    QObject::connect(list, &QListWidget::currentRowChanged, list, [list](int row) {
        // Setting the row that is already current does not emit currentRowChanged again, so this
        // ends after one step.
        if (row < 0)
            list->clearSelection();
        else if (!list->item(row)->isSelected())
            list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    });
    return list;
}

QPushButton *Button(QWidget *parent, const char *name, const QString &text)
{
    auto *button = new QPushButton(text, parent);
    // UpdateButtons finds the buttons by this object name; one under another name would be passed
    // over without an error.
    button->setObjectName(QString::fromLatin1(name));
    button->setMaximumWidth(40);
    return button;
}

QString ColumnOf(const QString &field)
{
    QString column, alias;
    LookupFieldMapping(field, column, alias);
    return column;
}

} // namespace

// ---- the two lists --------------------------------------------------------------------------------

TPivotFieldPage::TPivotFieldPage(QWidget *parent) : TWizardForm(parent)
{
    SetHelpKeyword(kHelp);
    m_src = new QListWidget(Content());
    m_src->setObjectName(QStringLiteral("SrcList"));
    // The source list sorts itself, so entries moved back land in their alphabetical place. The
    // target stays unsorted, because its order is part of the definition and the up and down
    // buttons change it.
    m_src->setSortingEnabled(true);
    m_dst = new QListWidget(Content());
    m_dst->setObjectName(QStringLiteral("DstList"));
    connect(m_src, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(m_dst, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
}

QStringList TPivotFieldPage::Entries(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

QListWidgetItem *TPivotFieldPage::FindEntry(QListWidget *list, const QString &text, bool add)
{
    // Looks for the text as given and then for the column it maps to. MatchFixedString ignores
    // case, so "dxcc" finds "DXCC". An empty text gives null even with `add` set.
    if (text.isEmpty())
        return nullptr;
    for (const QString &name : {text, ColumnOf(text)}) {
        const QList<QListWidgetItem *> found = list->findItems(name, Qt::MatchFixedString);
        if (!found.isEmpty())
            return found.first();
    }
    if (!add)
        return nullptr;
    // The list parent inserts the item at once. In the sorted source list it can land anywhere, so
    // callers ask row() for its position.
    auto *item = new QListWidgetItem(text, list);
    return item;
}

void TPivotFieldPage::MoveSelected(QListWidget *from, QListWidget *to)
{
    QList<int> rows;
    for (QListWidgetItem *item : from->selectedItems())
        rows << from->row(item);
    if (rows.isEmpty())
        return;
    // selectedItems promises no order; sorting makes `first` the topmost selected row and lets the
    // loop below run from the bottom up.
    std::sort(rows.begin(), rows.end());
    const int first = rows.first();
    to->clearSelection();
    // Taking from the bottom keeps the smaller row numbers valid: with rows 1, 3 and 4 the loop
    // takes 4, 3, 1, and an unsorted target receives them in that order. takeItem gives up
    // ownership and addItem hands the same object to the other list, so its data moves along.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        QListWidgetItem *item = from->takeItem(*it);
        to->addItem(item);
        item->setSelected(true);
    }
    from->clearSelection();
    if (from->count() > 0) {
        // The entry that moved up into the gap becomes the selection, so repeated clicks walk down
        // the list. With 5 entries and rows 3 and 4 taken, `first` is 3 but only rows 0 to 2
        // remain, so min picks row 2.
        QListWidgetItem *next = from->item(std::min(first, from->count() - 1));
        next->setSelected(true);
        from->setCurrentItem(next);
    }
    UpdateButtons();
}

void TPivotFieldPage::MoveAll(QListWidget *from, QListWidget *to)
{
    // Taking row 0 until the list is empty keeps the order of the entries in an unsorted target.
    while (from->count() > 0)
        to->addItem(from->takeItem(0));
    UpdateButtons();
}

void TPivotFieldPage::MoveEntry(QListWidget *list, int by)
{
    // Works on the current row, not on the selection, and does nothing at either end: row 0 with
    // by = -1 gives -1 and returns.
    const int row = list->currentRow();
    if (row < 0 || row + by < 0 || row + by >= list->count())
        return;
    QListWidgetItem *item = list->takeItem(row);
    list->insertItem(row + by, item);
    // Taking the item out made a neighbour current; setting it back lets the next click move the
    // same entry on.
    list->setCurrentItem(item);
}

QGridLayout *TPivotFieldPage::LayOutLists(QWidget *on, const QString &targetCaption)
{
    auto *add = Button(on, "AddBtn", QStringLiteral(">"));
    auto *addAll = Button(on, "AddAllBtn", QStringLiteral(">>"));
    auto *remove = Button(on, "RemoveBtn", QStringLiteral("<"));
    auto *removeAll = Button(on, "RemoveAllBtn", QStringLiteral("<<"));
    auto *up = Button(on, "UpBtn", QStringLiteral("▲"));
    auto *down = Button(on, "DownBtn", QStringLiteral("▼"));
    connect(add, &QPushButton::clicked, this, [this] {
        // New entries are appended to the unsorted target, so they are the rows from the old count
        // on: with 2 before and 5 after, AddedToTarget(2) covers rows 2 to 4.
        const int before = m_dst->count();
        // The target's current row may move while entries arrive; they are told what they carry after.
        const QSignalBlocker quiet(m_dst);
        // The blocker lasts to the end of the lambda and so covers AddedToTarget too. On the sum
        // page an early currentItemChanged would run ShowFunction, which could replace the chosen
        // function before AddedToTarget has read it.
        MoveSelected(m_src, m_dst);
        AddedToTarget(before);
    });
    connect(addAll, &QPushButton::clicked, this, [this] {
        const int before = m_dst->count();
        const QSignalBlocker quiet(m_dst);
        MoveAll(m_src, m_dst);
        AddedToTarget(before);
    });
    connect(remove, &QPushButton::clicked, this, [this] { MoveSelected(m_dst, m_src); });
    connect(removeAll, &QPushButton::clicked, this, [this] { MoveAll(m_dst, m_src); });
    connect(up, &QPushButton::clicked, this, [this] {
        MoveEntry(m_dst, -1);
        TargetMoved();
    });
    connect(down, &QPushButton::clicked, this, [this] {
        MoveEntry(m_dst, 1);
        TargetMoved();
    });
    auto *grid = new QGridLayout(on);
    grid->addWidget(new QLabel(QStringLiteral("Verfügbare Felder:"), on), 0, 0);
    grid->addWidget(new QLabel(targetCaption, on), 0, 2);
    // The lists fill rows 1 to 6. Rows from 7 and columns from 4 stay free for the caller, which
    // puts its own widgets into the returned grid.
    grid->addWidget(m_src, 1, 0, 6, 1);
    grid->addWidget(add, 1, 1);
    grid->addWidget(addAll, 2, 1);
    grid->addWidget(remove, 3, 1);
    grid->addWidget(removeAll, 4, 1);
    grid->addWidget(m_dst, 1, 2, 6, 1);
    grid->addWidget(up, 2, 3);
    grid->addWidget(down, 3, 3);
    return grid;
}

void TPivotFieldPage::UpdateButtons()
{
    // Only the number of entries counts here, not the selection; with nothing selected
    // MoveSelected returns without a change.
    for (const char *name : {"AddBtn", "AddAllBtn"})
        if (auto *b = findChild<QPushButton *>(QString::fromLatin1(name)))
            b->setEnabled(m_src->count() > 0);
    for (const char *name : {"RemoveBtn", "RemoveAllBtn"})
        if (auto *b = findChild<QPushButton *>(QString::fromLatin1(name)))
            b->setEnabled(m_dst->count() > 0);
}

// ---- page 0: grouping fields --------------------------------------------------------------------

TWIZPIVOT1Form::TWIZPIVOT1Form(QWidget *parent) : TPivotFieldPage(parent)
{
    setWindowTitle(TranslateText(kCaption) + u' ' +
                   TranslateText(QStringLiteral("Auswahl der Gruppierungsfelder")));
    BackBtn()->hide();
    m_src->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_dst->setSelectionMode(QAbstractItemView::ExtendedSelection);

    auto *tabs = new QTabWidget(Content());
    auto *fields = new QWidget;
    tabs->addTab(fields, QStringLiteral("Felddefinitionen"));
    auto *info = new QPlainTextEdit(TranslateText(QStringLiteral("PIVOTINFO")));
    info->setObjectName(QStringLiteral("InfoMemo"));
    info->setReadOnly(true);
    tabs->addTab(info, QStringLiteral("Informationen"));

    // The base class made the lists on Content(); they move into the tab, where LayOutLists puts
    // its grid.
    m_src->setParent(fields);
    m_dst->setParent(fields);
    m_stats = new QComboBox(fields);
    m_stats->setObjectName(QStringLiteral("StatCombo"));
    // activated comes only from the operator, unlike currentIndexChanged. Filling the box and the
    // setCurrentIndex calls therefore do not run StatisticChosen, which would write to the Store.
    connect(m_stats, &QComboBox::activated, this, &TWIZPIVOT1Form::StatisticChosen);
    auto *load = new QPushButton(QStringLiteral("Definitionen Laden"), fields);
    load->setObjectName(QStringLiteral("LoadBtn"));
    connect(load, &QPushButton::clicked, this, &TWIZPIVOT1Form::LoadDefinition);

    QGridLayout *grid = LayOutLists(fields, QStringLiteral("Gruppierungsfelder:"));
    auto *statLabel = new QLabel(QStringLiteral("Statistik als Vorlage:"), fields);
    statLabel->setBuddy(m_stats);
    grid->addWidget(statLabel, 7, 0);
    grid->addWidget(m_stats, 7, 1, 1, 2);
    grid->addWidget(load, 8, 0);
    auto *layout = new QVBoxLayout(Content());
    layout->addWidget(tabs);
}

void TWIZPIVOT1Form::FormActivate()
{
    // The order matters: fields and statistics must be listed before LoadFromStore, which looks
    // both up by their text.
    m_src->clear();
    m_dst->clear();
    m_src->addItems(ListCrossTableFields(MainConnection()));
    m_stats->clear();
    // Runs parallel to the combo box without its first entry: box index 1 belongs to
    // m_statFields[0].
    m_statFields.clear();
    m_stats->addItem(TranslateText(QStringLiteral("keine")));
    try {
        tnk::jet::Query q = MainConnection().OpenQuery(
            QStringLiteral("select Name,Field from STAT where StatType <> 'V' order by Name"));
        while (q.next()) {
            m_stats->addItem(q.value(0).toString());
            m_statFields << q.value(1).toString().trimmed();
        }
    } catch (const std::exception &e) {
        // The page still offers the fields; only the templates are missing.
        qCWarning(lcStats) << "cross-table wizard: statistics not listed:" << e.what();
    }
    m_stats->setCurrentIndex(0);
    LoadFromStore();
    UpdateButtons();
}

void TWIZPIVOT1Form::LoadFromStore()
{
    if (!Controller)
        return;
    // All entries go back first, because LoadDefinition calls this on a page that may already show
    // grouping fields.
    MoveAll(m_dst, m_src);
    // The grouping order is the definition's, so that a loaded definition gives the same table.
    const int count = StrToIntLoose(Controller->GetValue(QStringLiteral("FieldCount")));
    // Keys count from 1: FieldCount 2 reads Field1 and Field2 into target rows 0 and 1. A field
    // the source list does not know is created there and then moved; otherwise it would be lost
    // when FormCloseQuery writes the target back.
    for (int i = 1; i <= count; ++i) {
        QListWidgetItem *item =
            FindEntry(m_src, Controller->GetValue(QStringLiteral("Field") + QString::number(i)), true);
        if (item)
            m_dst->addItem(m_src->takeItem(m_src->row(item)));
    }
    const int stat =
        m_stats->findText(Controller->GetValue(QStringLiteral("Statistic")), Qt::MatchFixedString);
    // findText gives -1 for a statistic that is not listed; max turns this into 0, the entry
    // "keine".
    m_stats->setCurrentIndex(std::max(stat, 0));
}

void TWIZPIVOT1Form::StatisticChosen(int index)
{
    // "keine" leaves a statistic chosen before as it was.
    if (!Controller || index < 1 || index > m_statFields.size())
        return;
    const QString field = m_statFields[index - 1];
    // Statistic keeps the displayed name, by which LoadFromStore finds the entry again, and
    // StatisticField the mapped column. Both are written here because FormCloseQuery handles only
    // the grouping fields.
    Controller->SetValue(QStringLiteral("Statistic"), m_stats->itemText(index));
    Controller->SetValue(QStringLiteral("StatisticField"), ColumnOf(field));
    if (FindEntry(m_dst, field, false))
        return;
    QListWidgetItem *item = FindEntry(m_src, field, true);
    m_dst->addItem(m_src->takeItem(m_src->row(item)));
    UpdateButtons();
}

void TWIZPIVOT1Form::LoadDefinition()
{
    // On false neither the page nor ForcedIndex changes. LoadStore also refuses a null controller,
    // so the code below needs no check of its own.
    if (!LoadStore(this, Controller, ProgramDir() + QStringLiteral("Reports/Pivot Tables")))
        return;
    // The lists must follow the new Store: FormCloseQuery writes them back on wrOK and would
    // otherwise replace the loaded grouping fields with the old ones.
    LoadFromStore();
    UpdateButtons();
    // Makes NextPageIndex lead straight to the result, past pages 1 to 3, whose values come from
    // the file.
    Controller->ForcedIndex = kResultPage;
}

bool TWIZPIVOT1Form::FormCloseQuery(int result)
{
    if (result != wrOK || !Controller)
        return true;
    const QStringList fields = Entries(m_dst);
    // Keys of a longer earlier list are not removed here: going from 3 fields to 2 leaves Field3
    // in the Store. FieldCount is the limit LoadFromStore obeys, so it must match the number of
    // fields written.
    Controller->SetValue(QStringLiteral("FieldCount"), QString::number(fields.size()));
    for (int i = 0; i < fields.size(); ++i)
        Controller->SetValue(QStringLiteral("Field") + QString::number(i + 1), fields[i]);
    return true;
}

// ---- pages 1 and 2: one field -------------------------------------------------------------------

TPivotOneFieldPage::TPivotOneFieldPage(bool withFunction, QWidget *parent)
    : TPivotFieldPage(parent), m_withFunction(withFunction)
{
    // One class serves two kinds of page. With `withFunction` it edits CalcField and CalcFunction;
    // without it, it edits PivotField and makes no function list, which the other methods test
    // through m_functions.
    setWindowTitle(TranslateText(kCaption) + u' ' +
                   TranslateText(withFunction ? QStringLiteral("Auswahl des Berechnungsfeldes")
                                              : QStringLiteral("Auswahl des Auswertungsfeldes")));
    auto *text = new QLabel(
        withFunction
            ? QStringLiteral("Das Berechnungsfeld wird für die Berechnung des Wertes verwendet, welcher an "
                             "den Kreuzpunkten zwischen den  Gruppierungsfeld-Zeilen und den "
                             "Auswertungsfeld-Kolonnen angezeigt wird.")
            : QStringLiteral("Mit dem Auswertungsfeld wird bestimmt welche  Kolonnen  angezeigt werden.\n"
                             "Wenn Sie z.B. Band angeben und als Gruppierungsfeld DXCC angegeben haben, so "
                             "wird pro DXCC eine Zeile mit Kolonnen für alle Bänder angezeigt."),
        Content());
    text->setWordWrap(true);
    auto *add = Button(Content(), "AddBtn", QStringLiteral(">"));
    auto *remove = Button(Content(), "RemoveBtn", QStringLiteral("<"));
    connect(add, &QPushButton::clicked, this, [this] { MoveSelected(m_src, m_dst); });
    connect(remove, &QPushButton::clicked, this, [this] {
        // The target holds at most one entry, so it is selected here and the operator need not
        // click it before removing it.
        if (m_dst->count() == 0)
            return;
        m_dst->setCurrentRow(0);
        m_dst->item(0)->setSelected(true);
        MoveSelected(m_dst, m_src);
    });
    auto *grid = new QGridLayout(Content());
    grid->addWidget(text, 0, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Verfügbare Felder:"), Content()), 1, 0);
    grid->addWidget(
        new QLabel(withFunction ? QStringLiteral("Berechnungsfeld:") : QStringLiteral("Auswertungsfeld:"),
                   Content()),
        1, 2);
    grid->addWidget(m_src, 2, 0, 3, 1);
    grid->addWidget(add, 2, 1);
    grid->addWidget(remove, 3, 1);
    grid->addWidget(m_dst, 2, 2);
    if (withFunction) {
        m_functions = FunctionList(Content());
        grid->addWidget(new QLabel(QStringLiteral("Funktion:"), Content()), 3, 2);
        grid->addWidget(m_functions, 4, 2);
    }
}

void TPivotOneFieldPage::FormActivate()
{
    m_src->clear();
    m_dst->clear();
    m_src->addItems(ListCrossTableFields(MainConnection()));
    if (Controller) {
        const QString key = m_withFunction ? QStringLiteral("CalcField") : QStringLiteral("PivotField");
        // Unlike on page 0, a stored field the list does not offer is not created. The target
        // stays empty, and FormCloseQuery asks for a choice on wrOK.
        if (QListWidgetItem *item = FindEntry(m_src, Controller->GetValue(key), false))
            m_dst->addItem(m_src->takeItem(m_src->row(item)));
        if (m_functions) {
            const QString function = Controller->GetValue(QStringLiteral("CalcFunction"));
            bool ok = false;
            const int index = function.toInt(&ok);
            // A missing or non-numeric value fails toInt and a stored -1 fails the range, so in
            // both cases no row is set.
            if (ok && index >= 0 && index <= 5)
                m_functions->setCurrentRow(index);
        }
    }
    UpdateButtons();
}

void TPivotOneFieldPage::UpdateButtons()
{
    // Adding is possible only while the target is empty. This keeps it at one field, and
    // FormCloseQuery reads item 0 alone.
    if (auto *b = findChild<QPushButton *>(QStringLiteral("AddBtn")))
        b->setEnabled(m_dst->count() == 0 && m_src->count() > 0);
    if (auto *b = findChild<QPushButton *>(QStringLiteral("RemoveBtn")))
        b->setEnabled(m_dst->count() > 0);
}

bool TPivotOneFieldPage::FormCloseQuery(int result)
{
    // wrOK demands a complete page, wrRetry stores what is there without asking, and any other
    // result stores nothing.
    if ((result != wrOK && result != wrRetry) || !Controller)
        return true;
    const QString field = m_dst->count() > 0 ? m_dst->item(0)->text() : QString();
    const int function = m_functions ? m_functions->currentRow() : -1;
    if (result == wrOK) {
        if (field.isEmpty()) {
            ShowErrorMessage(
                TranslateText(m_withFunction
                                  ? QStringLiteral("Sie haben kein Berechnungsungsfeld selektiert!")
                                  : QStringLiteral("Sie haben kein Auswertungsfeld selektiert!")),
                this);
            return false;
        }
        if (m_withFunction && function < 0) {
            ShowErrorMessage(TranslateText(QStringLiteral("Sie haben keine Funktion selektiert!")), this);
            return false;
        }
    }
    // An empty field gets this far only with wrRetry; the field stored earlier then stays instead
    // of being blanked.
    if (field.isEmpty())
        return true;
    if (!m_withFunction) {
        Controller->SetValue(QStringLiteral("PivotField"), field);
        return true;
    }
    Controller->SetValue(QStringLiteral("CalcField"), field);
    // With wrRetry the function can be -1. It is stored like that, and FormActivate then sets no
    // row.
    Controller->SetValue(QStringLiteral("CalcFunction"), QString::number(function));
    return true;
}

// ---- page 3: sum fields --------------------------------------------------------------------------

TWIZPIVOT4Form::TWIZPIVOT4Form(QWidget *parent) : TPivotFieldPage(parent)
{
    setWindowTitle(TranslateText(kCaption) + u' ' +
                   TranslateText(QStringLiteral("Auswahl der Summenfelder")));
    m_functions = FunctionList(Content());
    // `current` is null when the list has lost its last entry; the function list then keeps its
    // row for the next field moved in.
    connect(m_dst, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *current) {
        if (current)
            ShowFunction();
    });
    // This fires for row changes made by the code as well; m_showing tells those apart from a
    // choice by the operator.
    connect(m_functions, &QListWidget::currentRowChanged, this, [this] { FunctionChosen(); });

    QGridLayout *grid = LayOutLists(Content(), QStringLiteral("Summenfelder:"));
    grid->addWidget(new QLabel(QStringLiteral("Funktion:"), Content()), 0, 4);
    grid->addWidget(m_functions, 1, 4, 6, 1);
}

// A field moved in takes the function chosen at that moment (-1 when none).
void TWIZPIVOT4Form::AddedToTarget(int first)
{
    // Also overwrites a function the item kept from an earlier stay in the target. The caller
    // still blocks the signals of m_dst, so the setCurrentRow below does not run ShowFunction; the
    // function list already shows the value stored here.
    for (int i = first; i < m_dst->count(); ++i)
        m_dst->item(i)->setData(Qt::UserRole, m_functions->currentRow());
    // The last one in is the chosen sum field, so that the function shown is the one it carries.
    if (first < m_dst->count())
        m_dst->setCurrentRow(m_dst->count() - 1, QItemSelectionModel::ClearAndSelect);
}

void TWIZPIVOT4Form::FormActivate()
{
    // Without the flag, each setCurrentRow on the function list below would run FunctionChosen and
    // write one field's function into whichever target item is current.
    const QScopedValueRollback quiet(m_showing, true);
    m_src->clear();
    m_dst->clear();
    try {
        // The condition is false for every row, so the query delivers no data, only the column
        // names of QSO.
        tnk::jet::Query q = MainConnection().OpenQuery(QStringLiteral("select * from QSO where 1 = 0"));
        for (int c = 0; c < q.columnCount(); ++c)
            m_src->addItem(q.columnName(c));
    } catch (const std::exception &e) {
        qCWarning(lcStats) << "cross-table wizard: no QSO columns:" << e.what();
    }
    if (Controller) {
        const int count = StrToIntLoose(Controller->GetValue(QStringLiteral("SumCount")));
        for (int j = 1; j <= count; ++j) {
            // A line holds the column and the function number, so "COL,3" means Summe over COL.
            // CsvGetField counts its parts from 1.
            const QString line = Controller->GetValue(QStringLiteral("SumField") + QString::number(j));
            // A column that QSO does not have is skipped, so it is no longer among the sum fields
            // that FormCloseQuery writes.
            QListWidgetItem *item = FindEntry(m_src, CsvGetField(1, line), false);
            if (!item)
                continue;
            m_dst->addItem(m_src->takeItem(m_src->row(item)));
            bool ok = false;
            const int function = CsvGetField(2, line).trimmed().toInt(&ok);
            // `item` is still valid after the move, because both lists handle the same object.
            // Anything but a number from 0 to 5 becomes -1, no function.
            item->setData(Qt::UserRole, ok && function >= 0 && function <= 5 ? function : -1);
            if (ok && function >= 0 && function <= 5)
                m_functions->setCurrentRow(function);
        }
    }
    UpdateButtons();
}

void TWIZPIVOT4Form::ShowFunction()
{
    // The rollback restores the former value, not simply false, so a call that happens during
    // FormActivate leaves the flag set there.
    const QScopedValueRollback quiet(m_showing, true);
    QListWidgetItem *item = m_dst->currentItem();
    const QVariant data = item ? item->data(Qt::UserRole) : QVariant();
    // An invalid QVariant would convert to 0 and so pass for Anzahl; the check makes it -1
    // instead.
    const int function = data.isValid() ? data.toInt() : -1;
    m_functions->setCurrentRow(function >= 0 && function <= 5 ? function : -1);
}

void TWIZPIVOT4Form::FunctionChosen()
{
    if (m_showing)
        return;
    // Without a current target item the choice is not stored yet; AddedToTarget reads it from the
    // function list when fields arrive.
    if (QListWidgetItem *item = m_dst->currentItem())
        item->setData(Qt::UserRole, m_functions->currentRow());
}

bool TWIZPIVOT4Form::FormCloseQuery(int result)
{
    if ((result != wrOK && result != wrRetry) || !Controller)
        return true;
    // Nothing is demanded here: an empty list is stored as SumCount 0 and a field without a
    // function as -1, and FormActivate reads both back the same way.
    Controller->SetValue(QStringLiteral("SumCount"), QString::number(m_dst->count()));
    for (int j = 0; j < m_dst->count(); ++j) {
        const QVariant function = m_dst->item(j)->data(Qt::UserRole);
        Controller->SetValue(QStringLiteral("SumField") + QString::number(j + 1),
                             m_dst->item(j)->text() + u',' +
                                 QString::number(function.isValid() ? function.toInt() : -1));
    }
    return true;
}

// ---- page 4: the result --------------------------------------------------------------------------

TWIZPIVOT5Form::TWIZPIVOT5Form(QWidget *parent) : TWizardForm(parent)
{
    SetHelpKeyword(kHelp);
    setSizeGripEnabled(true);
    m_baseCaption = TranslateText(kCaption);
    FwdBtn()->setText(QStringLiteral("&Ende"));
    m_query.setObjectName(QStringLiteral("ResultQuery"));
    m_query.SetReadOnly(true);
    if (MainConnection().Connected())
        m_query.SetConnection(&MainConnection().Jet());
    m_grid.SetMode(tnk::grid::TGridMode::LoadAll);

    m_tabs = new QTabWidget(Content());
    m_tabs->setObjectName(QStringLiteral("PageControl"));
    auto *functions = new QWidget;
    functions->setObjectName(QStringLiteral("FunctionsTab"));
    m_sqlLabel = new QLabel(functions);
    m_sqlLabel->setObjectName(QStringLiteral("DefSQLLabel"));
    m_sqlLabel->setWordWrap(true);
    const auto button = [this, functions](const char *name, const QString &text,
                                          void (TWIZPIVOT5Form::*run)()) {
        auto *b = new QPushButton(text, functions);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, run);
        return b;
    };
    auto *box = new QVBoxLayout(functions);
    box->addWidget(m_sqlLabel);
    box->addWidget(button("LoadBtn", QStringLiteral("Definitionen Laden"), &TWIZPIVOT5Form::LoadDefinition));
    box->addWidget(
        button("SaveBtn", QStringLiteral("Definitionen Speichern"), &TWIZPIVOT5Form::SaveDefinition));
    box->addWidget(
        button("SelectionBtn", QStringLiteral("QSO-Auswahl definieren"), &TWIZPIVOT5Form::DefineSelection));
    box->addStretch();
    m_tabs->addTab(functions, QStringLiteral("Funktionen"));

    m_control = new tnk::grid::TGridControl;
    m_control->setObjectName(QStringLiteral("ResultGrid"));
    m_control->SetGridModel(&m_grid);
    m_tabs->addTab(m_control, QStringLiteral("Kreuztabelle"));
    // The grid is index 1 because its tab is added second; a tab put in front of it would shift
    // the number. The table is built only when this tab is opened.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 1)
            ShowResult();
    });

    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("ResultMenu"));
    m_popup
        ->addAction(QStringLiteral("&Drucken"), this,
                    [this] { PreviewCrossTableGrid(this, m_grid, windowTitle()); })
        ->setObjectName(QStringLiteral("MnuPrint"));
    QAction *bestFit = m_popup->addAction(QStringLiteral("Apply Best Fit automatically"));
    bestFit->setObjectName(QStringLiteral("MnuBestFit"));
    bestFit->setCheckable(true);
    bestFit->setChecked(m_bestFit);
    // Connected after setChecked, so the initial state does not run the handler. Switching off
    // leaves the present column widths alone; the value counts again at the next
    // OpenCrossTableGrid.
    connect(bestFit, &QAction::toggled, this, [this](bool on) {
        m_bestFit = on;
        if (on && m_query.Active())
            m_control->View()->BestFitAll();
    });
    m_control->View()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_control->View(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_popup->popup(m_control->View()->viewport()->mapToGlobal(at)); });

    auto *layout = new QVBoxLayout(Content());
    layout->addWidget(m_tabs);
    resize(760, 480);
}

TWIZPIVOT5Form::~TWIZPIVOT5Form()
{
    // Takes the data set away from the grid model while both members still exist; after this body
    // they are destroyed one after the other.
    m_grid.SetDataSet(nullptr);
}

void TWIZPIVOT5Form::FormActivate()
{
    // Closing forces a new table: ShowResult returns at once while the query is open, and the
    // Store may have changed on other pages since.
    m_query.Close();
    const QString caption =
        m_baseCaption + QStringLiteral(": ") + TranslateText(QStringLiteral("Anzeige und Selektion"));
    setWindowTitle(caption);
    m_sqlLabel->setText(QStringLiteral("- ") + TranslateText(QStringLiteral("WIZPIVOT5DefSQL")));
    if (Controller) {
        Controller->PageCaption.SetText(caption);
        Controller->PageInfo.SetText(TranslateText(
            QStringLiteral("Bitte geben Sie die Auswahlkriterien ein mit welchen die QSO's für die "
                           "Kreuztabellenauswertung ausgewählt werden sollen.")));
    }
}

void TWIZPIVOT5Form::LoadDefinition()
{
    // Drops the table of the former definition, so the next switch to the grid tab builds the new
    // one. After a cancel or a failed read the old table stays.
    if (LoadStore(this, Controller, ProgramDir() + QStringLiteral("Reports")))
        m_query.Close();
}

void TWIZPIVOT5Form::SaveDefinition()
{
    if (!Controller)
        return;
    QString file = ChooseFileName(this, QString(), FileFilter(), true,
                                  QStringLiteral("Kreuztabellendefinitionen speichern"),
                                  ProgramDir() + QStringLiteral("Reports"), QStringLiteral("PVT"));
    if (file.isEmpty())
        return;
    // A name without a suffix gets one: "bands" becomes "bands.PVT", while "bands.txt" stays as
    // chosen.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".PVT");
    QString error;
    if (!WriteCrossTableFile(file, Controller->Store, &error))
        ShowErrorMessage(file + QStringLiteral(": ") + error, this);
}

void TWIZPIVOT5Form::DefineSelection()
{
    // Has to be set before done ends the page: NextPageIndex(4) then returns 5, and from page 5
    // the way leads back to 4.
    if (Controller)
        Controller->ForcedIndex = kSelectionPage;
    done(wrOK);
}

void TWIZPIVOT5Form::ShowResult()
{
    // An open query means the table is already built, so switching between the tabs does not
    // compute it again.
    if (m_query.Active() || !Controller)
        return;
    try {
        // An error ends in a message here. As long as the query is not open, the next switch to
        // the tab tries again.
        OpenCrossTableGrid(Controller->Store, m_query, m_grid, m_control->View(), m_bestFit);
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromUtf8(e.what()), this);
    }
}

// ---- the controller ------------------------------------------------------------------------------

void TQSLPivotWizardController::CreatePage(int index)
{
    // The base class goes first, so that the form assigned below is the one that stays in Page. An
    // index outside 0 to 5 leaves Page as the base call left it.
    TAbstractWizardCtrl::CreatePage(index);
    switch (index) {
    case 0:
        Page = new TWIZPIVOT1Form;
        break;
    case 1:
        Page = new TWIZPIVOT2Form;
        break;
    case 2:
        Page = new TWIZPIVOT3Form;
        break;
    case 3:
        Page = new TWIZPIVOT4Form;
        break;
    case kResultPage:
        Page = new TWIZPIVOT5Form;
        break;
    case kSelectionPage:
        Page = new TWIZQSLPrt1Form;
        Page->SetHelpKeyword(kHelp);
        break;
    default:
        break;
    }
}

int TQSLPivotWizardController::NextPageIndex(int index)
{
    // The selection page leads back to the result whatever ForcedIndex holds. It may still be 5
    // from DefineSelection, which would open the selection again.
    if (index == kSelectionPage)
        return kResultPage;
    return ForcedIndex;
}

void RunPivotWizard()
{
    // The definition lives in the Store of this local controller, so it ends with the call unless
    // SaveDefinition has written it to a file.
    TQSLPivotWizardController wizard;
    wizard.Run(0);
}
