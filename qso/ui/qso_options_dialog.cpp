/*
 * Lets the user edit the QSO entry options, default reports, QSL rules, action names and field
 * order in one modal dialog with four pages. EditQSOEntryOptions fills the dialog from the entry,
 * runs it, and copies the values back only after OK. The QSL pages work differently: their edits
 * go into m_actions while the dialog is open, and done() saves the rules after Cancel as well.
 * Each change to the action names must be followed by a refill of the rule boxes and the action
 * list, which keeps the choices already made in the boxes.
 */
#include "qso/ui/qso_options_dialog.h"

#include "core/base/dialog_hooks.h"
#include "core/base/help_topics.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/base/utf8_text.h"
#include "core/widgets/dialog_presenter.h"
#include "qso/qso_entry.h"
#include "qso/qso_entry_services.h"
#include "qso/qso_input_rules.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

using tnk::S;

// The index is the row r of m_rules, so this order must match kRuleCaptions. The strings are also
// the keys passed to Rule() and SetRule(); a changed key would address a different rule.
const char *const kRuleKeys[4] = {"First", "Band", "Mode", "normal"};
const char *const kRuleCaptions[4] = {"erstes QSO", "erstes QSO pro Band", "erstes QSO pro Mode für das Band",
                                      "übrige QSO's"};

} // namespace

// ---- entry-order list -------------------------------------------------------------------------

TTabOrderList::TTabOrderList(QWidget *parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // InternalMove lets the view start drags of its own rows; where a drop is allowed and what it
    // does is decided by the event handlers below.
    setDragDropMode(QAbstractItemView::InternalMove);
}

// Moves the current item so that it ends at index row. A row outside the list is ignored, which
// lets the Up and Down buttons ask for -1 or count() at the ends without a check of their own.
void TTabOrderList::MoveSelectedTo(int row)
{
    QListWidgetItem *item = currentItem();
    if (!item || row < 0 || row >= count())
        return;
    // A sorting list would place the inserted item by its text and ignore the row asked for.
    setSortingEnabled(false);
    const int from = this->row(item);
    if (from == row)
        return;
    // takeItem hands the item to this code until insertItem gives it back. The row counts after
    // the removal: in A B C D, moving A to 2 gives B C A D, and moving D to 1 gives A D B C.
    takeItem(from);
    insertItem(row, item);
    // Taking the item out made another one current; selecting it again lets repeated clicks on Up
    // or Down carry the same field further.
    setCurrentItem(item);
}

// Drags from other widgets are refused here, since a drop moves this list's own current item and
// never reads the dragged data.
void TTabOrderList::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->source() == this)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TTabOrderList::dragMoveEvent(QDragMoveEvent *event)
{
    // Only within the list and only over an item.
    if (event->source() == this && itemAt(event->position().toPoint()))
        event->acceptProposedAction();
    else
        event->ignore();
}

// Puts the current item on the row of the item under position: after that item when dragged down,
// before it when dragged up. Returns false over empty space. Dropping an item on itself returns
// true and changes nothing.
bool TTabOrderList::DropAt(const QPoint &position)
{
    QListWidgetItem *target = itemAt(position);
    if (!target)
        return false;
    MoveSelectedTo(row(target));
    return true;
}

void TTabOrderList::dropEvent(QDropEvent *event)
{
    if (!DropAt(event->position().toPoint())) {
        // A drop below the last item leaves the order as it was.
        event->ignore();
        return;
    }
    // The move is done here; the view must not remove the dragged row afterwards.
    event->setDropAction(Qt::CopyAction);
    // acceptProposedAction() would put the proposed action back in place of the copy action set
    // above, so plain accept() is needed.
    event->accept();
}

// ---- dialog -------------------------------------------------------------------------------------

TEditQSOOptionDlg::TEditQSOOptionDlg(QWidget *parent)
    : TBtnBottomDlg(parent), m_actions(QsoEntryServices().QSLActions())
{
    setObjectName(S("EditQSOOptionDlg"));
    setWindowTitle(S("Optionen für die QSO-Erfassung"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setSizeGripEnabled(true);
    SetHelpKeyword(QString::fromUtf8(tnk::help::QSOEntryOptions));
    Build();
    // Build() must have run by now, because the lines below use its widgets. Setting the check box
    // from code emits no clicked signal, so loading the value does not count as a change.
    m_changed = false;
    m_byQTH->setChecked(m_actions.QSLbyQTH());
    FillQSLRuleLists();
}

QCheckBox *TEditQSOOptionDlg::Check(QWidget *page, const char *name, const char *text)
{
    auto *box = new QCheckBox(S(text), page);
    box->setObjectName(S(name));
    return box;
}

void TEditQSOOptionDlg::Build()
{
    auto *layout = new QVBoxLayout(Content());
    m_pages = new QTabWidget(Content());
    m_pages->setObjectName(S("PageControl"));
    layout->addWidget(m_pages);

    auto *entry = new QWidget(m_pages);
    entry->setObjectName(S("EntryPage"));
    auto *grid = new QGridLayout(entry);
    m_utc = Check(entry, "UTCTimeCheck", "UTC-Zeit in Logbuch");
    m_realTime = Check(entry, "RealTimeCheck", "Echtzeit-Erfassung");
    m_autoNumber = Check(entry, "AutoNumberRSTSCheck", "RSTS-Nummer automatisch erhöhen");
    m_autoMap = Check(entry, "AutoUpdateMapCheck", "Karte automatisch nachführen");
    m_noTXMode = Check(entry, "NoTXModeCheck", "Mode NICHT automatisch von TX übernehmen");
    m_autoMode = Check(entry, "AutoModeCheck", "Set Mode based on QRG");
    m_satMode = Check(entry, "SATModeCheck", "Spezial und Satelliten-Felder anzeigen");
    m_warnNewQTH = Check(entry, "WarnOnNewQTHCheck", "Issue Warning if a new QSO is needed");
    int row = 0;
    for (QCheckBox *box :
         {m_utc, m_realTime, m_autoNumber, m_autoMap, m_noTXMode, m_autoMode, m_satMode, m_warnNewQTH})
        grid->addWidget(box, row++, 0, 1, 2);
    auto *dup = new QGroupBox(entry);
    dup->setObjectName(S("DupGroup"));
    auto *dupLayout = new QVBoxLayout(dup);
    m_dupCheck = Check(dup, "DupCheckBox", "Warnug bei Doppel-QSO");
    m_modeDup = Check(dup, "ModeMakesQSODupCheck", "Mode bei Prüfung berücksichtigen");
    // Both radio buttons have the group box as parent, which makes them exclude each other without
    // a button group.
    m_dupMsg = new QRadioButton(S("Bei doppeltem QSO eine Meldung ausgeben"), dup);
    m_dupMsg->setObjectName(S("DupMsgRadio"));
    m_dupColor = new QRadioButton(S("Bei doppeltem QSO Farbe des Rufzeichens ändern"), dup);
    m_dupColor->setObjectName(S("DupColorRadio"));
    for (QWidget *w : std::initializer_list<QWidget *>{m_dupCheck, m_modeDup, m_dupMsg, m_dupColor})
        dupLayout->addWidget(w);
    grid->addWidget(dup, row++, 0, 1, 2);
    // clicked comes only from the user; SetDupCheck() updates the dependent controls itself.
    connect(m_dupCheck, &QCheckBox::clicked, this, [this] { UpdateDupControls(); });

    grid->addWidget(new QLabel(S("Color of Call if first QSO with Station"), entry), row, 0);
    m_colorBtn = new QPushButton(entry);
    m_colorBtn->setObjectName(S("ColorBtn"));
    grid->addWidget(m_colorBtn, row++, 1);
    connect(m_colorBtn, &QPushButton::clicked, this, [this] {
        QColorDialog picker(TColorToQColor(m_color), this);
        if (ExecModalDialog(picker) == QDialog::Accepted)
            SetColorofFirstQSO(QColorToTColor(picker.currentColor()));
    });
    grid->addWidget(new QLabel(S("Standard RST:"), entry), row++, 0);
    m_rstsEdit = new QLineEdit(entry);
    m_rstsEdit->setObjectName(S("RSTSEdit"));
    m_rstsEdit->setMaxLength(255);
    m_rstrEdit = new QLineEdit(entry);
    m_rstrEdit->setObjectName(S("RSTREdit"));
    m_rstrEdit->setMaxLength(255);
    grid->addWidget(new QLabel(S("Send:"), entry), row, 0);
    grid->addWidget(m_rstsEdit, row++, 1);
    grid->addWidget(new QLabel(S("Receive:"), entry), row, 0);
    grid->addWidget(m_rstrEdit, row++, 1);
    m_pages->addTab(entry, S("&QSO Eingabe"));

    auto *rules = new QWidget(m_pages);
    rules->setObjectName(S("RulesPage"));
    auto *ruleGrid = new QGridLayout(rules);
    m_byQTH = Check(rules, "QSLbyQTHBox", "Apply QSL Rules for each of my QTHs");
    ruleGrid->addWidget(m_byQTH, 0, 0, 1, 3);
    ruleGrid->addWidget(new QLabel(S("Status pro Rufzeichen"), rules), 1, 0);
    ruleGrid->addWidget(new QLabel(S("Aktion ohne QSL-Mgr."), rules), 1, 1);
    ruleGrid->addWidget(new QLabel(S("Aktion mit QSL-Mgr."), rules), 1, 2);
    // Column m is 0 without and 1 with a QSL manager. Grid rows 0 and 1 hold the check box and the
    // headings, hence r + 2. The box for "Band" with a manager is named "RuleBand1" and sits in
    // row 3, column 2.
    for (int r = 0; r < 4; ++r) {
        ruleGrid->addWidget(new QLabel(S(kRuleCaptions[r]), rules), r + 2, 0);
        for (int m = 0; m < 2; ++m) {
            auto *box = new QComboBox(rules);
            box->setObjectName(S("Rule%1%2").arg(S(kRuleKeys[r])).arg(m));
            ruleGrid->addWidget(box, r + 2, m + 1);
            m_rules[r][m] = box;
        }
    }
    // The setting reaches m_actions at once; m_changed makes done() save even when no rule box was
    // altered.
    connect(m_byQTH, &QCheckBox::clicked, this, [this](bool on) {
        m_actions.SetQSLbyQTH(on);
        m_changed = true;
    });
    m_pages->addTab(rules, S("QSL &Regeln"));

    auto *actions = new QWidget(m_pages);
    actions->setObjectName(S("ActionsPage"));
    auto *actionGrid = new QGridLayout(actions);
    m_actionList = new QListWidget(actions);
    m_actionList->setObjectName(S("ActionList"));
    // The list sorts its rows, so a row number says nothing about the position in Actions(). The
    // handlers therefore identify an action by its text.
    m_actionList->setSortingEnabled(true);
    actionGrid->addWidget(m_actionList, 0, 0, 4, 1);
    actionGrid->addWidget(new QLabel(S("Aktion:"), actions), 0, 1);
    m_actionEdit = new QLineEdit(actions);
    m_actionEdit->setObjectName(S("ActionEdit"));
    // Ten characters is also the length to which AddTypedAction() and done() cut the names.
    m_actionEdit->setMaxLength(10);
    actionGrid->addWidget(m_actionEdit, 1, 1);
    auto *buttons = new QHBoxLayout;
    const auto button = [&](const char *name, const char *text) {
        auto *b = new QPushButton(S(text), actions);
        b->setObjectName(S(name));
        buttons->addWidget(b);
        return b;
    };
    QPushButton *newBtn = button("NewBtn", "Neu");
    QPushButton *deleteBtn = button("DeleteBtn", "Löschen");
    QPushButton *editBtn = button("EditBtn", "Ändern");
    actionGrid->addLayout(buttons, 2, 1);
    connect(m_actionList, &QListWidget::itemClicked, this, [this] {
        QListWidgetItem *item = m_actionList->currentItem();
        m_actionEdit->setText(item ? item->text() : QString());
    });
    connect(newBtn, &QPushButton::clicked, this, [this] { AddTypedAction(); });
    // Renaming is a delete followed by an add of the typed text; the old name is passed on so that
    // rule boxes showing it can follow. With no current item this acts like the New button, and
    // with an empty text only the deletion remains.
    connect(editBtn, &QPushButton::clicked, this, [this] {
        QString replaced;
        if (QListWidgetItem *item = m_actionList->currentItem()) {
            // The text is copied because the refill clears the list and destroys the item.
            replaced = item->text();
            m_actions.DeleteAction(replaced);
            m_changed = true;
        }
        AddTypedAction(replaced);
    });
    connect(deleteBtn, &QPushButton::clicked, this, [this] { DeleteSelectedAction(); });
    m_pages->addTab(actions, S("QSL &Aktionen"));

    auto *order = new QWidget(m_pages);
    order->setObjectName(S("OrderPage"));
    auto *orderGrid = new QGridLayout(order);
    m_tabOrder = new TTabOrderList(order);
    m_tabOrder->setObjectName(S("TabOrderBox"));
    orderGrid->addWidget(m_tabOrder, 0, 0, 2, 1);
    auto *up = new QPushButton(S("Auf"), order);
    up->setObjectName(S("TabUpBtn"));
    auto *down = new QPushButton(S("Ab"), order);
    down->setObjectName(S("TabDnBtn"));
    orderGrid->addWidget(up, 0, 1);
    orderGrid->addWidget(down, 1, 1);
    connect(up, &QPushButton::clicked, this, [this] {
        if (QListWidgetItem *item = m_tabOrder->currentItem())
            m_tabOrder->MoveSelectedTo(m_tabOrder->row(item) - 1);
    });
    connect(down, &QPushButton::clicked, this, [this] {
        if (QListWidgetItem *item = m_tabOrder->currentItem())
            m_tabOrder->MoveSelectedTo(m_tabOrder->row(item) + 1);
    });
    m_pages->addTab(order, S("Eingabe-Reihenfolge"));
    // F1 on a page shows that page's part of the options' help.
    const char *const pageHelp[] = {"AddOSOs", "QSLRules", "QSLAction", "InputSequence"};
    // pageHelp is indexed by page position, so it needs one entry per tab in the order of the
    // addTab calls. A new tab without an entry would read past the array.
    for (int i = 0; i < m_pages->count(); ++i)
        SetWindowHelpKeyword(m_pages->widget(i), tnk::help::At(tnk::help::QSOEntryOptions, pageHelp[i]));
    // Gives the duplicate controls and m_color a defined state before a caller sets its own
    // values.
    SetDupCheck(false);
    SetColorofFirstQSO(0);
}

// Takes the choices from the stored rules, not from the boxes, so calling it later would drop
// choices the user has made since opening.
void TEditQSOOptionDlg::FillQSLRuleLists()
{
    m_actions.LoadActions();
    QString chosen[4][2];
    for (int r = 0; r < 4; ++r)
        for (int m = 0; m < 2; ++m)
            chosen[r][m] = m_actions.Rule(S(kRuleKeys[r]), m == 1);
    FillRuleBoxes(chosen);
}

// Refills after a change of the action names while keeping what the boxes show. With a new name,
// boxes showing gone switch to renamedTo. Without one they become empty, unless the reloaded list
// still has the name.
void TEditQSOOptionDlg::RefillKeepingRuleChoices(const QString &gone, const QString &renamedTo)
{
    // The boxes must be read before the refill, which clears them.
    QString chosen[4][2];
    for (int r = 0; r < 4; ++r)
        for (int m = 0; m < 2; ++m) {
            chosen[r][m] = m_rules[r][m]->currentText();
            if (!gone.isEmpty() && !renamedTo.isEmpty() && chosen[r][m] == gone)
                chosen[r][m] = renamedTo;
        }
    m_actions.LoadActions();
    FillRuleBoxes(chosen, gone);
}

// Rebuilds the eight rule boxes and the action list from the names in m_actions, then selects
// chosen[r][m] in each box regardless of case. An empty choice leaves the box without a selection.
void TEditQSOOptionDlg::FillRuleBoxes(const QString (&chosen)[4][2], const QString &gone)
{
    const QStringList names = m_actions.Actions();
    for (int r = 0; r < 4; ++r)
        for (int m = 0; m < 2; ++m) {
            QComboBox *box = m_rules[r][m];
            const QString &choice = chosen[r][m];
            box->clear();
            box->addItems(names);
            int index = choice.isEmpty() ? -1 : box->findText(choice, Qt::MatchFixedString);
            // A rule naming an action the list lacks (another language's list, a name the log no
            // longer uses) stays offered in its own box, so that closing the dialog keeps it.
            if (index < 0 && !choice.isEmpty() && choice.compare(gone, Qt::CaseInsensitive) != 0) {
                // Looks for the first entry not below the choice, which keeps sorted names sorted:
                // "Direct" goes to index 1 between "Buro" and "Mail".
                index = 0;
                while (index < box->count() && box->itemText(index).compare(choice, Qt::CaseInsensitive) < 0)
                    ++index;
                box->insertItem(index, choice);
            }
            // Filling an empty combo box selects its first entry, so -1 has to be set explicitly,
            // or a rule without an action would show one and done() would store it.
            box->setCurrentIndex(index);
        }
    m_actionList->clear();
    m_actionList->addItems(names);
}

// Adds the text of the edit field as an action. When replaced is given, the caller has already
// deleted that name.
void TEditQSOOptionDlg::AddTypedAction(const QString &replaced)
{
    const QString action = m_actionEdit->text().left(10);
    if (action.isEmpty()) {
        // Nothing is added, but the deleted name must still leave the boxes and the list.
        if (!replaced.isEmpty())
            RefillKeepingRuleChoices(replaced);
        return;
    }
    m_actions.AddAction(action);
    RefillKeepingRuleChoices(replaced, action);
    m_changed = true;
}

void TEditQSOOptionDlg::DeleteSelectedAction()
{
    QListWidgetItem *item = m_actionList->currentItem();
    if (!item)
        return;
    // A copy is needed, as the refill destroys the item before the name is used for the last time.
    const QString action = item->text();
    m_actions.DeleteAction(action);
    m_changed = true;
    m_actionEdit->clear();
    RefillKeepingRuleChoices(action);
    // QSOs of the log that carry it bring the name back.
    if (m_actions.Actions().contains(action))
        ShowInfoMessage(TranslateText(S("QSODelete")), this);
}

// Disabled controls keep their checked state, so their getters still return the earlier choice
// while the duplicate check is off.
void TEditQSOOptionDlg::UpdateDupControls()
{
    const bool on = m_dupCheck->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{m_modeDup, m_dupMsg, m_dupColor})
        w->setEnabled(on);
}

// The edit fields are loaded from m_rsts and m_rstr on each show; done() copies them back.
void TEditQSOOptionDlg::showEvent(QShowEvent *event)
{
    m_rstsEdit->setText(m_rsts);
    m_rstrEdit->setText(m_rstr);
    TBtnBottomDlg::showEvent(event);
}

void TEditQSOOptionDlg::done(int result)
{
    // OK and Cancel alike: the QSL rules follow the lists.
    bool same = !m_changed;
    // Stops at the first box that differs from its stored rule. A difference in case alone does
    // not count.
    for (int r = 0; r < 4 && same; ++r)
        for (int m = 0; m < 2 && same; ++m)
            same = m_rules[r][m]->currentText().compare(m_actions.Rule(S(kRuleKeys[r]), m == 1),
                                                        Qt::CaseInsensitive) == 0;
    if (!same) {
        // One difference is enough to write all eight rules. A box without a selection stores an
        // empty name.
        for (int r = 0; r < 4; ++r)
            for (int m = 0; m < 2; ++m)
                m_actions.SetRule(S(kRuleKeys[r]), m == 1, m_rules[r][m]->currentText().left(10));
        m_actions.SaveRules();
    }
    // Copied after Cancel too; EditQSOEntryOptions uses the reports only when the dialog was
    // accepted.
    m_rsts = m_rstsEdit->text();
    m_rstr = m_rstrEdit->text();
    TBtnBottomDlg::done(result);
}

bool TEditQSOOptionDlg::UTCTime() const
{
    return m_utc->isChecked();
}
void TEditQSOOptionDlg::SetUTCTime(bool on)
{
    m_utc->setChecked(on);
}
bool TEditQSOOptionDlg::RealTime() const
{
    return m_realTime->isChecked();
}
void TEditQSOOptionDlg::SetRealTime(bool on)
{
    m_realTime->setChecked(on);
}
bool TEditQSOOptionDlg::AutoNumberRSTS() const
{
    return m_autoNumber->isChecked();
}
void TEditQSOOptionDlg::SetAutoNumberRSTS(bool on)
{
    m_autoNumber->setChecked(on);
}
bool TEditQSOOptionDlg::AutoUpdateMap() const
{
    return m_autoMap->isChecked();
}
void TEditQSOOptionDlg::SetAutoUpdateMap(bool on)
{
    m_autoMap->setChecked(on);
}
// Not const, because it also brings the dependent controls in line with the check box.
bool TEditQSOOptionDlg::DupCheck()
{
    UpdateDupControls();
    return m_dupCheck->isChecked();
}
void TEditQSOOptionDlg::SetDupCheck(bool on)
{
    m_dupCheck->setChecked(on);
    UpdateDupControls();
}
bool TEditQSOOptionDlg::ModeMakesQSODup() const
{
    return m_modeDup->isChecked();
}
void TEditQSOOptionDlg::SetModeMakesQSODup(bool on)
{
    m_modeDup->setChecked(on);
}
bool TEditQSOOptionDlg::DupCheckMsg() const
{
    return m_dupMsg->isChecked();
}
// Checks one button of the pair and lets the exclusion clear the other. Unchecking m_dupMsg
// directly would have no effect, since an exclusive button stays checked until another one is
// chosen.
void TEditQSOOptionDlg::SetDupCheckMsg(bool on)
{
    (on ? m_dupMsg : m_dupColor)->setChecked(true);
}
bool TEditQSOOptionDlg::NoTXMode() const
{
    return m_noTXMode->isChecked();
}
void TEditQSOOptionDlg::SetNoTXMode(bool on)
{
    m_noTXMode->setChecked(on);
}
bool TEditQSOOptionDlg::AutoMode() const
{
    return m_autoMode->isChecked();
}
void TEditQSOOptionDlg::SetAutoMode(bool on)
{
    m_autoMode->setChecked(on);
}
bool TEditQSOOptionDlg::SATMode() const
{
    return m_satMode->isChecked();
}
void TEditQSOOptionDlg::SetSATMode(bool on)
{
    m_satMode->setChecked(on);
}
bool TEditQSOOptionDlg::WarnOnNewQTHNeeded() const
{
    return m_warnNewQTH->isChecked();
}
void TEditQSOOptionDlg::SetWarnOnNewQTHNeeded(bool on)
{
    m_warnNewQTH->setChecked(on);
}

// m_color keeps the number in the form the options use; only the button's background needs the
// conversion to a Qt colour.
void TEditQSOOptionDlg::SetColorofFirstQSO(qint32 color)
{
    m_color = color;
    m_colorBtn->setStyleSheet(S("background: %1").arg(TColorToQColor(color).name()));
}

// Both the strings and the edit fields are set, because showEvent() overwrites the fields from the
// strings.
void TEditQSOOptionDlg::SetReports(const QString &rsts, const QString &rstr)
{
    m_rsts = rsts;
    m_rstr = rstr;
    m_rstsEdit->setText(rsts);
    m_rstrEdit->setText(rstr);
}

// The row order stands for the entry order. Each number is stored in its item and travels with it
// when the row is moved.
void TEditQSOOptionDlg::SetEntryOrder(const QList<QPair<QString, int>> &fields)
{
    m_tabOrder->clear();
    for (const auto &[caption, number] : fields) {
        auto *item = new QListWidgetItem(caption, m_tabOrder);
        item->setData(Qt::UserRole, number);
    }
}

// Returns the numbers from top to bottom: fields numbered 1, 2, 3 give 1, 3, 2 after the last one
// is moved up once.
QList<int> TEditQSOOptionDlg::EntryOrder() const
{
    QList<int> numbers;
    for (int i = 0; i < m_tabOrder->count(); ++i)
        numbers.append(m_tabOrder->item(i)->data(Qt::UserRole).toInt());
    return numbers;
}

// ---- the window's options command ---------------------------------------------------------------

bool EditQSOEntryOptions(TQSOEntry &entry, QWidget *parent, const QList<QPair<QString, int>> &entryOrder,
                         QList<int> *newOrder)
{
    // A reference, so the assignments below change the entry's own options.
    TQSOEntryOptions &o = entry.Options;
    bool accepted = false;
    {
        // The inner block destroys the dialog before the signal at the end is emitted.
        TEditQSOOptionDlg dialog(parent);
        dialog.SetUTCTime(o.UTCTime);
        dialog.SetRealTime(o.RealTime);
        dialog.SetAutoNumberRSTS(o.AutoNumberRSTS);
        dialog.SetAutoUpdateMap(o.AutoUpdateMap);
        dialog.SetDupCheck(o.DupCheck);
        dialog.SetModeMakesQSODup(o.ModeMakesQSODup);
        dialog.SetDupCheckMsg(o.DupCheckMsg);
        dialog.SetNoTXMode(o.NoTXMode);
        dialog.SetAutoMode(o.AutoMode);
        dialog.SetSATMode(o.SATMode);
        dialog.SetWarnOnNewQTHNeeded(o.WarnOnNewQTHNeeded);
        dialog.SetReports(entry.DefaultRSTS, entry.DefaultRSTR);
        dialog.SetColorofFirstQSO(o.ColorofFirstQSO);
        dialog.SetEntryOrder(entryOrder);
        if (ExecModalDialog(dialog) == QDialog::Accepted) {
            accepted = true;
            // newOrder may be null, and after Cancel the caller's list is left untouched.
            if (newOrder)
                *newOrder = dialog.EntryOrder();
            // Real time goes through the entry's setter, while the other options are assigned
            // directly.
            entry.SetRealTime(dialog.RealTime());
            o.WarnOnNewQTHNeeded = dialog.WarnOnNewQTHNeeded();
            o.UTCTime = dialog.UTCTime();
            o.AutoNumberRSTS = dialog.AutoNumberRSTS();
            o.AutoUpdateMap = dialog.AutoUpdateMap();
            o.DupCheck = dialog.DupCheck();
            o.ModeMakesQSODup = dialog.ModeMakesQSODup();
            o.DupCheckMsg = dialog.DupCheckMsg();
            o.NoTXMode = dialog.NoTXMode();
            o.AutoMode = dialog.AutoMode();
            // The edit fields accept up to 255 characters, but only the first ten are passed to
            // CompleteRST().
            entry.DefaultRSTR = CompleteRST(dialog.RSTR().left(10));
            entry.DefaultRSTS = CompleteRST(dialog.RSTS().left(10));
            o.SATMode = dialog.SATMode();
            o.ColorofFirstQSO = dialog.ColorofFirstQSO();
        }
    }
    // The start field's colour follows the real-time option, also after Cancel.
    emit entry.TimeEditingChanged();
    // False means only that the entry's options and reports were not taken over; changed QSL rules
    // have been saved by done() even then.
    return accepted;
}
