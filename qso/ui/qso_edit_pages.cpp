// The QTH and station pages of the QSO entry window: the worked QTH's country, region and coordinate
// fields with their boxes, the labels the award statistics name, and the two award reference trees.

#include "core/base/dialog_hooks.h"
#include "core/base/translate.h"
#include "core/base/utf8_text.h"
#include "core/db/data_module.h"
#include "country/ui/info_viewer.h"
#include "platform/dataset/widgets/binder.h"
#include "qso/ui/qso_edit.h"
#include "qso/ui/var_stat_info_panel.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace {

using tnk::S;

// A tree row sorted as the entry orders prompts: statistics' prompts first, the default ones by number.
class TStatTreeItem : public QTreeWidgetItem {
public:
    // Passing the tree to the base constructor inserts the row at once, and the tree then owns it.
    // The entry is held by reference, so it must outlive the tree's rows.
    TStatTreeItem(QTreeWidget *tree, const TQSOEntry &entry) : QTreeWidgetItem(tree), m_entry(entry) {}
    // The tree's sort column is ignored: prompts in column 0 are compared even when the operator
    // clicks the Value header, so a click there can only turn the direction.
    bool operator<(const QTreeWidgetItem &other) const override
    {
        return m_entry.CompareStatPrompts(text(0), other.text(0)) < 0;
    }

private:
    const TQSOEntry &m_entry;
};

// The index is shared by these names, m_statLabels and StatPanel().Labels. BuildQTHPage places
// label 0 beside the region box, 1 beside P_SUB_REGION, 2 beside P_IOTA and 3 beside L_SPEZ, so
// the order must not change on one side alone.
const char *const kLabelNames[4] = {"Region", "Sub_region", "IOTA", "Spez"};

} // namespace

// Makes one row for each node of the given tree but leaves the texts blank; ShowStatTrees fills
// them in. The rows are made only here, so the node list must have its full size before the page
// is built and must keep it.
QTreeWidget *TQSOEdit::MakeStatTree(QWidget *page, const char *name, int tree)
{
    auto *view = new QTreeWidget(page);
    view->setObjectName(S(name));
    view->setColumnCount(2);
    view->setHeaderLabels({S("Statistic"), S("Value")});
    view->setRootIsDecorated(false);
    view->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    view->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    for (int i = 0; i < int(m_entry->StatPanel().Nodes[tree].size()); ++i) {
        auto *item = new TStatTreeItem(view, *m_entry);
        // Sorting moves the rows, so a row's position says nothing about its node. The node's
        // index travels with the item instead, and every later access to Nodes goes through it.
        item->setData(0, Qt::UserRole, i);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    view->setSortingEnabled(true);
    view->sortItems(0, Qt::AscendingOrder);
    connect(view, &QTreeWidget::itemChanged, this, [this, tree](QTreeWidgetItem *item, int column) {
        // Texts set by the program raise itemChanged too. Without the flag, filling the trees
        // would apply each value as if the operator had entered it. Column 0 holds the prompt,
        // which is not part of the node's value.
        if (m_showingTrees || column != 1)
            return;
        const int index = item->data(0, Qt::UserRole).toInt();
        // ApplyStatNode receives only the tree and the index, so the new value has to be in the
        // node before the call.
        m_entry->StatPanel().Nodes[tree][size_t(index)].Value = item->text(1);
        m_entry->ApplyStatNode(tree, index);
    });
    connect(view, &QTreeWidget::itemDoubleClicked, this,
            [this, tree](QTreeWidgetItem *item) { StatTreeDoubleClicked(tree, item); });
    // ShowStatTrees skips an entry that is still null, so one page's tree can be filled before the
    // other page exists.
    m_statTrees[tree] = view;
    return view;
}

// Lays out the worked QTH's page. The plain fields write through a binder straight into their data
// set, while the DXCC and region boxes have no binding: a pick in them goes to the entry, and
// ShowCountryLists brings the result back.
void TQSOEdit::BuildQTHPage(QWidget *page)
{
    auto *grid = new QGridLayout(page);
    const auto label = [page](const char *text) { return new QLabel(S(text), page); };
    // The binder has to match the field: the P_ fields belong to m_qthBinder, and L_SPEZ and
    // L_DISTANZ to m_logBinder. Only the two coordinates ask for a number of decimals.
    const auto edit = [this, page](const char *name, tnk::dataset::TDataBinder *binder, const char *field,
                                   bool upper = false, int decimals = -1) {
        auto *e = new QLineEdit(page);
        e->setObjectName(S(name));
        e->installEventFilter(this);
        binder->BindEdit(e, S(field), upper, decimals);
        return e;
    };
    m_dxccBox = new QComboBox(page);
    m_dxccBox->setObjectName(S("PDXCCBox"));
    m_dxccBox->setEditable(true);
    // Enter must not add the typed text to the list, because the list mirrors the entry's DXCCList
    // and DXCCIndex counts in it.
    m_dxccBox->setInsertPolicy(QComboBox::NoInsert);
    m_dxccBox->installEventFilter(this);
    // The line edit exists only once the box is editable, so this must come after setEditable. A
    // filter on the box does not see events sent to its line edit, hence the second one.
    m_dxccBox->lineEdit()->installEventFilter(this);
    m_regionBox = new QComboBox(page);
    m_regionBox->setObjectName(S("PregBox"));
    m_regionBox->setEditable(true);
    m_regionBox->setInsertPolicy(QComboBox::NoInsert);
    m_regionBox->installEventFilter(this);
    m_regionBox->lineEdit()->installEventFilter(this);
    // The box keeps its narrow place; its list opens wide enough for "abbreviation=name".
    m_regionBox->setMaximumWidth(114);
    m_regionBox->view()->setMinimumWidth(213);
    m_countryName = new QLabel(page);
    m_countryName->setObjectName(S("CountryNameLabel"));
    for (int i = 0; i < 4; ++i) {
        m_statLabels[i] = new QLabel(page);
        m_statLabels[i]->setObjectName(S(kLabelNames[i]));
    }
    // The last widget of each line advances the counter with row++, so the order of these calls
    // matters. DXCC lands on row 0, region on 1, the coordinates on 6, the distance on 7, the tree
    // on 8 and the button on 9.
    int row = 0;
    grid->addWidget(label("DXCC:"), row, 0);
    grid->addWidget(m_dxccBox, row, 1);
    grid->addWidget(m_countryName, row++, 2, 1, 2);
    grid->addWidget(m_statLabels[0], row, 0);
    grid->addWidget(m_regionBox, row, 1);
    grid->addWidget(m_statLabels[1], row, 2);
    grid->addWidget(edit("PSubRegionEdit", m_qthBinder, "P_SUB_REGION", true), row++, 3);
    grid->addWidget(m_statLabels[2], row, 0);
    grid->addWidget(edit("PIOTAEdit", m_qthBinder, "P_IOTA", true), row, 1);
    grid->addWidget(m_statLabels[3], row, 2);
    grid->addWidget(edit("LSpezEdit", m_logBinder, "L_SPEZ"), row++, 3);
    grid->addWidget(label("Kontinent:"), row, 0);
    grid->addWidget(edit("PContinentEdit", m_qthBinder, "P_CONTINENT", true), row, 1);
    grid->addWidget(label("WPX:"), row, 2);
    grid->addWidget(edit("PWPXEdit", m_qthBinder, "P_WPX", true), row++, 3);
    grid->addWidget(label("WAZ:"), row, 0);
    grid->addWidget(edit("PWAZEdit", m_qthBinder, "P_WAZ"), row, 1);
    grid->addWidget(label("ITU:"), row, 2);
    grid->addWidget(edit("PITUEdit", m_qthBinder, "P_ITU"), row++, 3);
    grid->addWidget(label("WAE:"), row, 0);
    grid->addWidget(edit("PWAEEdit", m_qthBinder, "P_WAE", true), row, 1);
    grid->addWidget(label("Zeitdiff.:"), row, 2);
    grid->addWidget(edit("PTimeDiffEdit", m_qthBinder, "P_TIMEDIFF"), row++, 3);
    grid->addWidget(label("Länge:"), row, 0);
    grid->addWidget(edit("PLongitudeEdit", m_qthBinder, "P_LONGITUDE", false, 2), row, 1);
    grid->addWidget(label("Breite:"), row, 2);
    grid->addWidget(edit("PLatitudeEdit", m_qthBinder, "P_LATITUDE", false, 2), row++, 3);
    grid->addWidget(label("Distanz:"), row, 0);
    grid->addWidget(edit("LDistanzEdit", m_logBinder, "L_DISTANZ"), row, 1);
    m_longPath = new QLabel(page);
    m_longPath->setObjectName(S("LongPathLabel"));
    grid->addWidget(m_longPath, row++, 2, 1, 2);
    grid->addWidget(MakeStatTree(page, "QTHStatTree", TQSOEntry::QTHTree), row++, 0, 1, 4);
    auto *info = new QPushButton(S("Informations-Tabelle anzeigen"), page);
    info->setObjectName(S("InfoTabBtn"));
    // A click must not take the focus, since ShowInfoForFocusedControl chooses the table by the
    // widget that has it.
    info->setFocusPolicy(Qt::NoFocus);
    connect(info, &QPushButton::clicked, this, &TQSOEdit::ShowInfoForFocusedControl);
    grid->addWidget(info, row++, 0, 1, 4);

    // The signal activated comes only from the operator's choice. ShowCountryLists can therefore
    // set the index by program without the entry taking it for a new pick.
    connect(m_dxccBox, &QComboBox::activated, this, [this](int index) {
        m_entry->EditPQTH();
        m_entry->DXCCBoxChanged(m_dxccBox->itemText(index));
    });
    // Typed text is turned to upper case at once. setText raises no textEdited, so this does not
    // call itself, and text already in upper case is left alone together with its cursor.
    connect(m_dxccBox->lineEdit(), &QLineEdit::textEdited, this, [this](const QString &text) {
        if (text != text.toUpper())
            m_dxccBox->lineEdit()->setText(text.toUpper());
    });
    connect(m_regionBox, &QComboBox::activated, this,
            [this](int index) { m_entry->RegionBoxChanged(m_regionBox->itemText(index)); });
    connect(m_regionBox->lineEdit(), &QLineEdit::textEdited, this, [this](const QString &text) {
        if (text != text.toUpper())
            m_regionBox->lineEdit()->setText(text.toUpper());
    });
}

// Stacks the home QTH box, the call-book form and the station tree. The form has a binder of its
// own, made here, because its fields live in the entry's CallBook data set and not in the log or
// QTH record.
void TQSOEdit::BuildStationPage(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    auto *home = new QHBoxLayout;
    home->addWidget(new QLabel(S("Heim-QTH: "), page));
    m_callQTHBox = new QComboBox(page);
    m_callQTHBox->setObjectName(S("CallQTHBox"));
    m_callQTHBox->installEventFilter(this);
    // The opened list is a widget of its own, so its events reach the window only through this
    // second filter.
    m_callQTHBox->view()->installEventFilter(this);
    home->addWidget(m_callQTHBox, 1);
    layout->addLayout(home);

    // The worked station's call-book row: what every QSO with this base call shares.
    m_callBookBinder = new tnk::dataset::TDataBinder(&m_entry->CallBook(), this);
    m_callBookBinder->OnError = [](const QString &message) { ShowErrorMessage(message); };
    auto *fields = new QGridLayout;
    const auto edit = [this, page](const char *name, const char *field, bool upper = false) {
        auto *e = new QLineEdit(page);
        e->setObjectName(S(name));
        e->installEventFilter(this);
        m_callBookBinder->BindEdit(e, S(field), upper);
        return e;
    };
    // The base call keys the row for all its QSOs: it follows the call field, never typed here.
    QLineEdit *call = edit("CallBookCallEdit", "C_CALL", true);
    m_callBookBinder->SetControlReadOnly(call, true);
    // Tab passes over the field, but a click still gives it the focus, for instance to mark and
    // copy the call.
    call->setFocusPolicy(Qt::ClickFocus);
    m_callBookDXCCBox = new QComboBox(page);
    m_callBookDXCCBox->setObjectName(S("CallBookDXCCBox"));
    m_callBookDXCCBox->setEditable(true);
    m_callBookDXCCBox->setInsertPolicy(QComboBox::NoInsert);
    m_callBookDXCCBox->lineEdit()->setObjectName(S("CallBookDXCCEdit"));
    m_callBookBinder->BindEdit(m_callBookDXCCBox->lineEdit(), S("C_DXCC"), true);
    // The binding is on the line edit, and a pick changes its text by program, which raises
    // neither signal. Both are sent by hand, in the order typing and then leaving the field would
    // give them.
    connect(m_callBookDXCCBox, &QComboBox::activated, this, [this] {
        // A pick is stored as a typed text would be.
        emit m_callBookDXCCBox->lineEdit()->textEdited(m_callBookDXCCBox->currentText());
        emit m_callBookDXCCBox->lineEdit()->editingFinished();
    });
    // Each line gives a label, an object name, a field of the call-book row and whether the input
    // is turned to upper case. The order decides the place on the page, two fields to a grid line.
    const struct {
        const char *label, *name, *field;
        bool upper;
    } rows[] = {{"Name:", "CallBookNameEdit", "C_OP_NAME", false},
                {"QSL-Manager:", "CallBookQSLMgrEdit", "C_QSL_MGR", true},
                {"Adressat:", "CallBookAddrNameEdit", "C_AddrName", false},
                {"Straße:", "CallBookStreetEdit", "C_STREET", false},
                {"PLZ:", "CallBookZIPEdit", "C_ZIP", false},
                {"Ort:", "CallBookCityEdit", "C_City", false},
                {"Region:", "CallBookRegionEdit", "C_REGION", false},
                {"Land:", "CallBookCountryEdit", "C_Country", false}};
    int row = 0;
    fields->addWidget(new QLabel(S("Rufzeichen:"), page), row, 0);
    fields->addWidget(call, row, 1);
    fields->addWidget(new QLabel(S("DXCC:"), page), row, 2);
    fields->addWidget(m_callBookDXCCBox, row++, 3);
    for (int i = 0; i < int(std::size(rows)); ++i) {
        const int r = row + i / 2, c = (i % 2) * 2;
        fields->addWidget(new QLabel(QString::fromUtf8(rows[i].label), page), r, c);
        fields->addWidget(edit(rows[i].name, rows[i].field, rows[i].upper), r, c + 1);
    }
    row += int(std::size(rows) + 1) / 2;
    fields->addWidget(new QLabel(S("Notiz:"), page), row, 0, Qt::AlignTop);
    auto *note = new QPlainTextEdit(page);
    note->setObjectName(S("CallBookNoteEdit"));
    // Room for three lines of text plus 12 pixels: a line spacing of 16 gives 60. The remaining
    // height of the page goes to the tree, the only widget added with a stretch.
    note->setMaximumHeight(note->fontMetrics().lineSpacing() * 3 + 12);
    m_callBookBinder->BindMemo(note, S("C_NOTE"));
    fields->addWidget(note, row, 1, 1, 3);
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 1);
    layout->addLayout(fields);
    layout->addWidget(MakeStatTree(page, "StationStatTree", TQSOEntry::StationTree), 1);
    // Any of these three signals can bring a new list or another call-book row.
    // ShowCallBookDXCCList may run as often as they come, because it keeps a text that is still
    // being typed.
    connect(m_entry, &TQSOEntry::QTHListsChanged, this, &TQSOEdit::ShowCallBookDXCCList);
    connect(m_entry, &TQSOEntry::EntryReloaded, this, &TQSOEdit::ShowCallBookDXCCList);
    connect(m_entry, &TQSOEntry::EntryShown, this, &TQSOEdit::ShowCallBookDXCCList);
}

// Rebuilds the list of the call-book DXCC box without losing the operator's input. The text is the
// unfinished input if there is one, otherwise the stored C_DXCC, and it stays as it was while no
// call-book row is open.
void TQSOEdit::ShowCallBookDXCCList()
{
    const TQSOEntryCallbook &panel = m_entry->CallbookPanel();
    const QSignalBlocker block(m_callBookDXCCBox);
    QLineEdit *edit = m_callBookDXCCBox->lineEdit();
    // Text and modified flag have to be read before clear, which empties the line edit and resets
    // the flag.
    const QString shown = edit->text();
    const bool typing = edit->isModified();
    m_callBookDXCCBox->clear();
    m_callBookDXCCBox->addItems(panel.DXCCList);
    // Filling an empty box makes its first item current. Index -1 undoes that, so that the text
    // set next is the only thing shown.
    m_callBookDXCCBox->setCurrentIndex(-1);
    m_callBookDXCCBox->setEditText(typing || !m_entry->CallBook().Active()
                                       ? shown
                                       : m_entry->CallBook().FieldByName(S("C_DXCC")).AsString());
    // Setting the text by program has just reset the flag. Without this line the next refresh
    // would take the unfinished input for a stored value and overwrite it.
    edit->setModified(typing);
}

// Copies the entry's DXCC and region lists, the chosen indexes and the country name into the page.
// It only shows what the entry holds and writes nothing back.
void TQSOEdit::ShowCountryLists()
{
    TQSOEntry &e = *m_entry;
    const auto fill = [](QComboBox *box, const QStringList &items, int index, const QString &text) {
        const QSignalBlocker block(box);
        box->clear();
        box->addItems(items);
        box->setCurrentIndex(index);
        // With a valid index the chosen item supplies the text. An index of -1 means the value is
        // not an item of the list, and its text must follow setCurrentIndex, which empties the
        // line edit for -1.
        if (index < 0)
            box->setEditText(text);
    };
    fill(m_dxccBox, e.DXCCList, e.DXCCIndex, e.DXCCBoxText());
    fill(m_regionBox, e.RegionList, e.RegionIndex, e.RegionBoxText());
    m_countryName->setText(e.CountryName);
}

// Fills the rows made by MakeStatTree with the current prompts and values of their nodes and sorts
// them again, since a new prompt can change a row's place.
void TQSOEdit::ShowStatTrees()
{
    m_showingTrees = true;
    for (int tree = 0; tree < 2; ++tree) {
        QTreeWidget *view = m_statTrees[tree];
        if (!view)
            continue;
        // Sorting waits until every row has its prompt.
        view->setSortingEnabled(false);
        // The loop goes by position. If sorting were still on, setting a prompt could move the
        // row, and some rows would be met twice and others not at all.
        for (int i = 0; i < view->topLevelItemCount(); ++i) {
            QTreeWidgetItem *item = view->topLevelItem(i);
            const TStatNode &node =
                m_entry->StatPanel().Nodes[tree][size_t(item->data(0, Qt::UserRole).toInt())];
            item->setText(0, node.Prompt);
            item->setText(1, node.Value);
        }
        view->setSortingEnabled(true);
        // Goes back to ascending prompts even if the operator had turned the order by a click on a
        // header.
        view->sortItems(0, Qt::AscendingOrder);
    }
    m_showingTrees = false;
}

void TQSOEdit::ShowStatLabels()
{
    for (int i = 0; i < 4; ++i)
        m_statLabels[i]->setText(m_entry->StatPanel().Labels[i]);
}

// Lets the operator choose a node's value from its information table. The table works on the
// item's column 1; the text found there afterwards goes into the node and is applied, even if it
// has not changed.
void TQSOEdit::StatTreeDoubleClicked(int tree, QTreeWidgetItem *item)
{
    // The information button passes the tree's current item, which is null when no row is current.
    if (!item)
        return;
    const int index = item->data(0, Qt::UserRole).toInt();
    // The reference is used again after the table has closed, so Nodes must not be resized while
    // it is open.
    TStatNode &node = m_entry->StatPanel().Nodes[tree][size_t(index)];
    // Holds back the itemChanged handler while the table writes into the item. The value is then
    // applied once, below, and not a second time by the handler.
    m_showingTrees = true;
    ShowInfoTableForNode(m_entry->InfoTableOfNode(tree, index), item, 1, m_entry->BaseCall, node.DescKey);
    m_showingTrees = false;
    node.Value = item->text(1);
    m_entry->ApplyStatNode(tree, index);
}

// Serves the information button. A focused statistics tree is handled first, because its table
// depends on the current row; for other controls the table follows from the active field.
void TQSOEdit::ShowInfoForFocusedControl()
{
    QWidget *focused = QApplication::focusWidget();
    for (int tree = 0; tree < 2; ++tree)
        if (focused && focused == m_statTrees[tree]) {
            StatTreeDoubleClicked(tree, m_statTrees[tree]->currentItem());
            return;
        }
    // Nothing happens without a focus or when it is in another window, since there is no field
    // here to take the value.
    if (!focused || !isAncestorOf(focused))
        return;
    ShowInfoTableForControl(InfoTableOfActiveField(), focused);
    // A DXCC picked from the table takes effect.
    if (focused == m_dxccBox || focused == m_dxccBox->lineEdit()) {
        // These are the steps of a pick from the box's own list. The text put in by the table
        // raises no activated signal, so they are repeated here, whether or not the text has
        // changed.
        m_entry->EditPQTH();
        m_entry->DXCCBoxChanged(m_dxccBox->currentText());
    }
}

// The quiet form of the check in LocatorLeft: it asks the entry for the same error text but shows
// no message, moves no focus and leaves m_refusedLocator alone.
bool TQSOEdit::LocatorIsNoPosition() const
{
    int code = 0;
    return !m_entry->LocatorInputError(m_locator->text(), code).isEmpty();
}

// Returns true when the locator may be left. Otherwise it shows the error, puts the focus back
// into the field and returns false.
bool TQSOEdit::LocatorLeft()
{
    int code = 0;
    const QString error = m_entry->LocatorInputError(m_locator->text(), code);
    // Set before the message opens, so that whatever runs while the message is up already finds
    // the refused text. An accepted locator clears it.
    m_refusedLocator = error.isEmpty() ? QString() : m_locator->text();
    if (error.isEmpty())
        return true;
    ShowErrorMessage(error, this);
    m_locator->setFocus();
    return false;
}

// Builds the grid of names and values with its description panel beside it. The grid starts with
// no rows; ShowVarStats fills it.
void TQSOEdit::BuildVarStatPage(QWidget *page)
{
    auto *layout = new QHBoxLayout(page);
    m_varStatGrid = new QTableWidget(0, 2, page);
    m_varStatGrid->setObjectName(S("StatGrid"));
    // Headed by the keys: the window's translator heads them in its language, and anew at a change.
    m_varStatGrid->setHorizontalHeaderLabels({S("STATNAME"), S("VALUE")});
    m_varStatGrid->verticalHeader()->hide();
    m_varStatGrid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    m_varStatGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(m_varStatGrid, 1);
    m_varStatInfo = new TVarStatInfoPanel(
        m_varStatGrid, &MainConnection().Jet(),
        [this] {
            // Asked anew at each call and not stored, because VarStats can be null. The panel then
            // gets an empty call.
            const TVarStatPage *stats = m_entry->StatPanel().VarStats.get();
            return stats ? stats->Call() : QString();
        },
        page);
    layout->addWidget(m_varStatInfo, 1);
    // Passes the operator's values on to the statistics. The grid's row number is used directly as
    // the index, so the grid must stay in the order of Rows() and must not be sorted.
    connect(m_varStatGrid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        TVarStatPage *stats = m_entry->StatPanel().VarStats.get();
        if (m_showingVarStats || item->column() != 1 || !stats)
            return;
        stats->SetValue(item->row(), item->text());
    });
}

// Shows or hides the statistics tab and refills its grid. The rows are replaced even when the tab
// is being hidden; only the column widths and the choice of a row wait for a visible page.
void TQSOEdit::ShowVarStats(bool shown)
{
    // The tab is addressed by its fixed position, so adding or moving a page before it means
    // changing this number.
    m_notebook->setTabVisible(8, shown);
    m_showingVarStats = true;
    const TVarStatPage *stats = m_entry->StatPanel().VarStats.get();
    const std::vector<TVarStatPage::TRow> rows = stats ? stats->Rows() : std::vector<TVarStatPage::TRow>();
    m_varStatGrid->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        auto *name = new QTableWidgetItem(rows[size_t(r)].Name);
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        // The grid owns its items and deletes the one that was in the cell, so nothing has to be
        // freed on a refill.
        m_varStatGrid->setItem(r, 0, name);
        m_varStatGrid->setItem(r, 1, new QTableWidgetItem(rows[size_t(r)].Value));
    }
    m_showingVarStats = false;
    if (!shown)
        return;
    // Two nearly equal columns: a viewport of 500 gives 240 and 235. The lower limit of 200 keeps
    // the widths at 90 and 85 when the grid has no proper size yet; a width of 0 would otherwise
    // give -10.
    const int nameWidth = std::max(m_varStatGrid->viewport()->width(), 200) / 2 - 10;
    m_varStatGrid->setColumnWidth(0, nameWidth);
    m_varStatGrid->setColumnWidth(1, nameWidth - 5);
    // The description table follows the row that stays current.
    if (m_varStatGrid->currentRow() < 0 && !rows.empty())
        m_varStatGrid->setCurrentCell(0, 1); // selects the row's statistic itself
    else
        m_varStatInfo->SelectRow(m_varStatGrid->currentRow());
}

// Refreshes the two boxes of the worked QTH and the home QTH box from the entry's lists. Like
// ShowCallBookDXCCList, it reads text and modified flag before clearing and puts them back
// afterwards.
void TQSOEdit::ShowQTHBox()
{
    TQSOEntry &e = *m_entry;
    // The id finds the worked QTH in both lists. Without an open QTH record it is 0, and the
    // record's fields are not touched.
    const qint32 id = e.PQTH().Active() ? qint32(e.PQTH().FieldByName(S("P_QTHID")).AsInteger()) : 0;
    // The boxes of the worked QTH's name and QTH: what the operator is typing stays; otherwise each
    // shows the worked QTH's value.
    const auto show = [&e, id](QComboBox *box, const std::vector<TListEntry> &list, const char *field) {
        const QSignalBlocker block(box);
        QLineEdit *edit = box->lineEdit();
        const bool typing = edit->isModified();
        const QString text =
            typing || !e.PQTH().Active() ? edit->text() : e.PQTH().FieldByName(S(field)).AsString();
        box->clear();
        for (const TListEntry &item : list)
            box->addItem(item.Text, item.Id);
        // During typing no item is current, so the input is not tied to a QTH of the list. The
        // text is set after the index because a change of index replaces it.
        box->setCurrentIndex(typing ? -1 : box->findData(id));
        box->setEditText(text);
        edit->setModified(typing);
    };
    show(m_qthBox, e.QTHList, "P_QTH");
    show(m_qthNameBox, e.QTHNameList, "P_QTHNAME");

    const QSignalBlocker block(m_callQTHBox);
    m_callQTHBox->clear();
    QStringList names;
    for (const TListEntry &item : e.CallQTHList) {
        m_callQTHBox->addItem(item.Text, item.Id);
        names << item.Text;
    }
    // A change of language starts from this station's names, not from those of an earlier one.
    m_callQTHBox->setProperty("tnkNative_items", names);
    // Comes last, because clearing and refilling the box has changed its current item.
    m_callQTHBox->setCurrentIndex(e.CallQTHIndex);
}
