// The QSO entry window's panels below its notebook (satellite fields, round support), the round
// actions, printing and export of the QSO and its lists, the map and quick-information buttons, the
// page tabs' marks, and what activating the window does.

#include "core/base/dialog_hooks.h"
#include "core/base/help_topics.h"
#include "core/base/program_environment.h"
#include "core/base/program_values.h"
#include "core/base/translate.h"
#include "core/base/utf8_text.h"
#include "core/seams/convert_seam.h"
#include "core/seams/logview_seam.h"
#include "core/seams/map_seam.h"
#include "core/seams/qso_seam.h"
#include "core/seams/station_seam.h"
#include "core/seams/stats_seam.h"
#include "core/widgets/window_pos.h"
#include "core/widgets/window_settings.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/widgets/binder.h"
#include "platform/grid/widgets/db_grid.h"
#include "qso/logging.h"
#include "qso/outside_links.h"
#include "qso/qso_groups.h"
#include "qso/ui/qso_edit.h"
#include "qso/ui/qso_round_window.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>

#include <algorithm>

using tnk::dataset::TDataSet;

namespace {

using tnk::S;

} // namespace

// Fills the window's column from top to bottom: satellite panel, notebook, round panel, CW panel
// if there is one, tool buttons. The notebook, the log binder, both list grids and the window's
// layout must exist before the call.
void TQSOEdit::BuildPanels(QBoxLayout *column)
{
    TQSOEntry &e = *m_entry;
    // Satellite mode and name, and the incomplete mark, above the notebook.
    m_satPanel = new QWidget(this);
    m_satPanel->setObjectName(S("SatPanel"));
    auto *sat = new QHBoxLayout(m_satPanel);
    sat->setContentsMargins(0, 0, 0, 0);
    const auto satBox = [this](const char *name) {
        auto *box = new QComboBox(m_satPanel);
        box->setObjectName(S(name));
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        // The line edit gets a name derived from its box, for example LSatModeEditText.
        box->lineEdit()->setObjectName(S(name) + S("Text"));
        box->installEventFilter(this);
        return box;
    };
    m_satMode = satBox("LSatModeEdit");
    m_satName = satBox("LSatNameEdit");
    m_satMode->addItems(e.SatModeList.isEmpty()
                            ? QStringList{S("Mode A"), S("Mode B"), S("Mode J"), S("Mode K"), S("Mode L"),
                                          S("Mode S"), S("Mode T")}
                            : e.SatModeList);
    // The standard modes go into the entry's list as well. SatFieldChanged looks in that list to
    // decide whether a value is new; if it stayed empty, a stored "Mode B" would be added to the
    // box a second time.
    if (e.SatModeList.isEmpty())
        for (int i = 0; i < m_satMode->count(); ++i)
            e.SatModeList.append(m_satMode->itemText(i));
    m_satName->addItems(e.SatNameList);
    m_incomplete = new QCheckBox(S("Incomplete"), m_satPanel);
    m_incomplete->setObjectName(S("IncompleteCheck"));
    m_incomplete->setToolTip(S("Check if the QSO could not be completed"));
    sat->addWidget(new QLabel(S("Sat-Mode"), m_satPanel));
    sat->addWidget(m_satMode, 1);
    sat->addWidget(new QLabel(S("Satellit"), m_satPanel));
    sat->addWidget(m_satName, 1);
    sat->addWidget(m_incomplete);
    m_logBinder->BindEdit(m_satMode->lineEdit(), S("L_SAT_Mode"));
    m_logBinder->BindEdit(m_satName->lineEdit(), S("L_SAT_NAME"));
    // A pick is written at once and does not wait until the operator leaves the box.
    for (QComboBox *box : {m_satMode, m_satName})
        connect(box, &QComboBox::activated, this, [this] { WritePending(); });
    // The signal clicked comes only from the operator. IncompleteShown sets the mark by program
    // and so does not come back here as a click.
    connect(m_incomplete, &QCheckBox::clicked, this,
            [this](bool checked) { m_entry->IncompleteBoxClicked(checked); });
    connect(&e, &TQSOEntry::IncompleteShown, m_incomplete, &QCheckBox::setChecked);
    // Field names are compared without regard to case, but SatFieldChanged compares exactly. That
    // is why the fixed spelling is passed on and not the data set's own.
    connect(&e.LogBook(), &TDataSet::FieldChanged, this, [this](int field) {
        const QString name = m_entry->LogBook().Field(field).FieldName();
        if (name.compare(S("L_SAT_Mode"), Qt::CaseInsensitive) == 0)
            SatFieldChanged("L_SAT_Mode");
        else if (name.compare(S("L_SAT_NAME"), Qt::CaseInsensitive) == 0)
            SatFieldChanged("L_SAT_NAME");
    });
    column->addWidget(m_satPanel);
    column->addWidget(m_notebook, 1);

    // Round support: the turn is passed from here while the round window runs the net.
    m_roundPanel = new QWidget(this);
    m_roundPanel->setObjectName(S("RoundQSOPanel"));
    SetWindowHelpKeyword(m_roundPanel, QString::fromUtf8(tnk::help::RoundTableQSO));
    auto *round = new QHBoxLayout(m_roundPanel);
    round->setContentsMargins(0, 0, 0, 0);
    round->addWidget(new QLabel(S("QSO Round T"), m_roundPanel));
    // Makes an action whose key works wherever the focus is inside the window. Adding it to the
    // window is what arms the key, and it also brings the action into the menu "Funktionen", which
    // is filled from actions().
    const auto roundAction = [this](const char *name, const char *caption, const char *hint, Qt::Key key,
                                    void (TQSOEdit::*slot)()) {
        auto *action = new QAction(S(caption), this);
        action->setObjectName(S(name));
        action->setToolTip(S(hint));
        action->setShortcut(QKeySequence(key));
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this, slot);
        addAction(action);
        return action;
    };
    // This action has no button in the panel: it is what brings the panel up, so it must be
    // reachable while the panel is hidden.
    roundAction("SwapRoundSupAct", "Round QSO Support", "Activate / deactivate Round QSO Support (F4)",
                Qt::Key_F4, &TQSOEdit::SwapRoundSupport);
    const struct {
        const char *action, *button, *caption, *hint;
        Qt::Key key;
        void (TQSOEdit::*slot)();
    } buttons[] = {
        {"AddToRoundAct", "JoinRoundBtn", "Join Round", "Add Station to the current Round (F7)", Qt::Key_F7,
         &TQSOEdit::AddToRound},
        {"NextStationAct", "NextStationBtn", "Next Station", "Next Station (F6)", Qt::Key_F6,
         &TQSOEdit::NextRoundStation},
        {"PreviousStationAct", "PrevStationBtn", "Previous Station", "Previous Station (F5)", Qt::Key_F5,
         &TQSOEdit::PreviousRoundStation},
    };
    for (const auto &b : buttons) {
        QAction *action = roundAction(b.action, b.caption, b.hint, b.key, b.slot);
        auto *button = new QPushButton(S(b.caption), m_roundPanel);
        button->setObjectName(S(b.button));
        button->setToolTip(action->toolTip());
        // The button triggers the action and does not call the slot itself, so key, menu and
        // button all take the same path.
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        round->addWidget(button);
    }
    auto *help = new QPushButton(S("Hilfe"), m_roundPanel);
    help->setObjectName(S("RoundHelpBtn"));
    connect(help, &QPushButton::clicked, this,
            [] { ShowHelpTopic(QString::fromUtf8(tnk::help::RoundTableQSO)); });
    round->addWidget(help);
    column->addWidget(m_roundPanel);
    if (m_cwPanel)
        column->addWidget(m_cwPanel);

    // The tool buttons of the map and the quick information.
    auto *tools = new QHBoxLayout;
    auto *map = new QPushButton(S("Weltkarte anzeigen"), this);
    map->setObjectName(S("Mapbtn"));
    // The window is opened first, so that it is there when the QSO is drawn. If no map window has
    // been registered, only the opening is left out.
    connect(map, &QPushButton::clicked, this, [this] {
        if (MapSeam().OpenMapWindow)
            MapSeam().OpenMapWindow(QString());
        m_entry->UpdateMap(true);
    });
    auto *quick = new QPushButton(S("Statistik Quickinformationen anzeigen / auffrischen (Ctrl-V)"), this);
    quick->setObjectName(S("QuickIbtn"));
    // Works like the map button: open the window if one is registered, then have the entry compute
    // its content anew.
    connect(quick, &QPushButton::clicked, this, [this] {
        if (StatsSeam().OpenQuickInfoWindow)
            StatsSeam().OpenQuickInfoWindow(QString());
        m_entry->RefreshStatCheck();
    });
    tools->addWidget(map);
    tools->addWidget(quick);
    column->addLayout(tools);

    // Printing the QSO, and the lists' own commands.
    auto *print = new QAction(S("QSO Drucken"), this);
    print->setObjectName(S("MnuQSOPrt"));
    print->setToolTip(S("aktuelles QSO drucken"));
    print->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    print->setShortcutContext(Qt::WidgetShortcut);
    connect(print, &QAction::triggered, this, &TQSOEdit::PrintQSO);
    addAction(print);
    // Only a stored QSO can be printed.
    print->setEnabled(m_entry->IsEditMode());
    connect(m_entry, &TQSOEntry::ModeApplied, this, &TQSOEdit::ShowModeCommands);
    // The window's menu "Funktionen" offers the commands of its pop-up menu, printing first; its letter
    // is one the window's pages and buttons leave free.
    auto *menuBar = new QMenuBar(this);
    menuBar->setObjectName(S("MainMenu"));
    QMenu *functions = menuBar->addMenu(S("Fun&ktionen"));
    functions->setObjectName(S("FunctionsMenu"));
    // Refilled at each opening, so commands added to the window later appear as well. Clearing the
    // menu does not delete them, because they belong to the window and not to the menu.
    const auto fillFunctions = [this, functions, print] {
        functions->clear();
        functions->addAction(print);
        for (QAction *action : actions())
            if (action != print)
                functions->addAction(action);
    };
    fillFunctions();
    connect(functions, &QMenu::aboutToShow, this, fillFunctions);
    layout()->setMenuBar(menuBar);
    // Both lists get the same commands. False stands for the earlier QSOs in grid 0, true for the
    // new ones in grid 1, and the print and export methods use the same rule.
    for (bool newList : {false, true}) {
        QTableView *grid = m_listGrids[newList ? 1 : 0];
        grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // The grid's pop-up menu consists of the actions added to it, so each addAction below both
        // offers the command and arms its key.
        grid->setContextMenuPolicy(Qt::ActionsContextMenu);
        const struct {
            const char *prevName, *newName, *caption;
            void (TQSOEdit::*run)(bool);
            QKeyCombination key;
        } items[] = {{"MnuQSOPrtPrev", "MnuQSOPrtNew", "Ausgewählte QSO's drucken",
                      &TQSOEdit::PrintSelectedOfList, Qt::CTRL | Qt::Key_Q},
                     {"MnuPrtRepPrev", "MnuPrtRepNew", "Alle QSO's drucken", &TQSOEdit::PrintAllOfList,
                      Qt::CTRL | Qt::Key_P},
                     {"PrevExportMnu", "NewExportMnu", "Export", &TQSOEdit::ExportList, {}}};
        for (const auto &item : items) {
            auto *action = new QAction(QString::fromUtf8(item.caption), grid);
            action->setObjectName(S(newList ? item.newName : item.prevName));
            // Export has an empty key combination and therefore gets no shortcut.
            if (item.key != QKeyCombination()) {
                // In its list only: the window's own Ctrl+Q prints the QSO being entered.
                action->setShortcut(QKeySequence(item.key));
                action->setShortcutContext(Qt::WidgetShortcut);
            }
            // The lambda runs long after the table of items is gone, so it needs its own copy of
            // the method pointer.
            const auto run = item.run;
            connect(action, &QAction::triggered, this, [this, run, newList] { (this->*run)(newList); });
            grid->addAction(action);
        }
        // Only this grid class has a layout to customize; another table view does without the
        // command.
        if (auto *dbGrid = qobject_cast<tnk::grid::TTKDBGrid *>(grid)) {
            auto *layout = new QAction(S("Layout anpassen"), grid);
            layout->setObjectName(S(newList ? "MenuItem1" : "prevgridlayoutmnu"));
            connect(layout, &QAction::triggered, dbGrid, &tnk::grid::TTKDBGrid::CustomizeLayout);
            grid->addAction(layout);
        }
    }

    // The earlier-QSO and note tabs are marked while they hold something.
    const auto markTabs = [this] {
        QTabBar *tabs = m_notebook->tabBar();
        const bool note =
            m_entry->LogBook().Active() && !m_entry->LogBook().FieldByName(S("L_NOTE")).AsString().isEmpty();
        const bool earlier = m_entry->PrevQSOCount > 0;
        // An invalid colour makes the tab bar fall back to its normal text colour, which removes
        // the mark.
        tabs->setTabTextColor(2, earlier ? QColor(Qt::red) : QColor());
        tabs->setTabTextColor(4, note ? QColor(Qt::red) : QColor());
        // bold as well, drawn so by the tab row
        tabs->setTabData(2, earlier);
        tabs->setTabData(4, note);
        // A change of the tab data alone does not make the tab bar paint itself again.
        tabs->update();
    };
    connect(&e, &TQSOEntry::PrevQSOsChanged, this, markTabs);
    connect(&e, &TQSOEntry::EntryReloaded, this, markTabs);
    // The note can change while the QSO stays the same, so the marks also follow this one field.
    connect(&e.LogBook(), &TDataSet::FieldChanged, this, [this, markTabs](int field) {
        if (m_entry->LogBook().Field(field).FieldName().compare(S("L_NOTE"), Qt::CaseInsensitive) == 0)
            markTabs();
    });

    // Has to come last: it shows or hides the satellite panel and then calls ArrangePanels, which
    // needs the round panel too.
    ApplySatMode();
}

// Makes a satellite value that reaches the log record known to its box. The field must be one of
// the two names exactly as written here, since anything but L_SAT_Mode is treated as the satellite
// name.
void TQSOEdit::SatFieldChanged(const char *field)
{
    // Altering the box can lead to another field change while this one is still being handled. The
    // guard ends such a nested call at once.
    if (m_satFieldGuard)
        return;
    m_satFieldGuard = true;
    const bool modeField = qstrcmp(field, "L_SAT_Mode") == 0;
    QComboBox *box = modeField ? m_satMode : m_satName;
    QStringList &list = modeField ? m_entry->SatModeList : m_entry->SatNameList;
    const QString value = m_entry->LogBook().FieldByName(S(field)).AsString().trimmed();
    // An empty value only clears the shown text and keeps the list. A new value is added to list
    // and box together, so that the two stay alike; case is ignored, so "mode b" adds nothing
    // beside "Mode B".
    if (value.isEmpty()) {
        box->setEditText(QString());
    } else if (!list.contains(value, Qt::CaseInsensitive)) {
        list.append(value);
        box->addItem(value);
    }
    m_satFieldGuard = false;
}

// Brings panel, entry and record into line with the option SATMode. Switched on, it takes the last
// mode and name from the settings, at most 40 characters each; switched off, it forgets both.
void TQSOEdit::ApplySatMode()
{
    TQSOEntry &e = *m_entry;
    const bool on = e.Options.SATMode;
    m_satMode->setEnabled(on);
    m_satName->setEnabled(on);
    m_satPanel->setVisible(on);
    if (on) {
        e.SatModeUsed = e.SettingsValue(S("SatModeUsed")).left(40);
        e.SatName = e.SettingsValue(S("SatName")).left(40);
    } else {
        e.SatModeUsed.clear();
        e.SatName.clear();
        // Only a record that is being edited loses its satellite fields. A QSO that is merely
        // shown keeps them when the option is switched off.
        if (e.LogBook().Active() && e.LogBook().IsEditing()) {
            e.LogBook().FieldByName(S("L_SAT_Mode")).SetValue(QString());
            e.LogBook().FieldByName(S("L_SAT_NAME")).SetValue(QString());
            m_logBinder->Refresh();
        }
    }
    // The satellite panel has just appeared or gone, so the window's height has to follow.
    ArrangePanels();
}

// Adds up the preferred heights of the shown panels, each with one layout spacing: panels of 30
// and 40 with a spacing of 6 give 82. A negative spacing counts as 0.
int TQSOEdit::PanelsHeight() const
{
    const int spacing = layout() ? std::max(0, layout()->spacing()) : 0;
    int height = 0;
    // Asks isHidden and not isVisible, because in a window not yet shown no panel is visible,
    // though it will take up room.
    for (QWidget *panel : {m_satPanel, m_roundPanel, m_cwPanel})
        if (panel && !panel->isHidden())
            height += panel->sizeHint().height() + spacing;
    return height;
}

// Shows the panels that are wanted and changes the window's height by the difference to the last
// arrangement. It may be called at any time after BuildPanels; without a change the height stays
// as it is.
void TQSOEdit::ArrangePanels()
{
    m_arrangingPanels = true;
    m_roundPanel->setVisible(RoundPanelShown);
    if (m_cwPanel)
        m_cwPanel->setVisible(m_links && m_links->CWPanelShown);
    // The window grows and shrinks by the panels; the notebook keeps the height the operator gave it.
    // A window not shown yet takes its height when it stands at its place; a maximised or minimised one
    // when it stands normal again.
    QWidget *frame = parentWidget() && !isWindow() ? parentWidget() : this;
    if (m_firstShowDone && isVisible() &&
        !(frame->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))) {
        // The window's minimum follows the panels now, not those shown before.
        if (layout())
            layout()->activate();
        const int panels = PanelsHeight();
        // Only the difference is applied. If the panels took 36 before and take 82 now, the frame
        // grows by 46, and it shrinks by 46 when they go back to 36.
        if (panels != m_arrangedPanelsHeight)
            frame->resize(frame->width(), frame->height() + panels - m_arrangedPanelsHeight);
        // Updated only together with the resize. While the window is hidden, minimised or
        // maximised the old value stays, so the difference is still there to be made up by a later
        // call.
        m_arrangedPanelsHeight = panels;
    }
    // The stored place is that of the window without them.
    SetOptionalPanelsHeight(this, m_arrangedPanelsHeight);
    m_arrangingPanels = false;
}

// Restores the stored position and notes whether there was one, which PlaceTaken needs to choose
// its starting height.
void TQSOEdit::RestorePlace()
{
    m_settings->RestoreWindowPos(this);
    m_placeStored = HasRestoredPlace(this);
    // A window of its own takes the place when it is shown.
    if (m_firstShowDone && isVisible())
        PlaceTaken();
}

void TQSOEdit::PlaceTaken()
{
    // Without a stored place the window was sized with the panels it shows.
    m_arrangedPanelsHeight = m_placeStored ? 0 : PanelsHeight();
    ArrangePanels();
}

// ---- round support --------------------------------------------------------------------------------

void TQSOEdit::SwapRoundSupport()
{
    // Turns the panel on or off. The round window is opened only when the panel appears and no
    // such window exists; hiding the panel does not close it.
    RoundPanelShown = !RoundPanelShown;
    if (RoundPanelShown && !RoundWindow() && QsoSeam().ShowQSORoundWindow)
        QsoSeam().ShowQSORoundWindow();
    ArrangePanels();
}

void TQSOEdit::AddToRound()
{
    if (!RoundWindow())
        return;
    // Input still held in a field must be in the record before it is saved, and FromRound must be
    // set before SaveQSO runs, so that the saving code finds it.
    WritePending();
    m_entry->FromRound = true;
    if (m_entry->SaveQSO)
        m_entry->SaveQSO();
}

void TQSOEdit::NextRoundStation()
{
    // The order of the turn is kept by the round window, so without one the key does nothing.
    if (TRoundQSO *round = RoundWindow())
        round->Round().NextStation();
}

void TQSOEdit::PreviousRoundStation()
{
    if (TRoundQSO *round = RoundWindow())
        round->Round().PreviousStation();
}

// ---- printing and export --------------------------------------------------------------------------

namespace {

// The report is told nothing about which QSOs to print. Each caller must first have put them into
// the temporary selection of QSOGroups().
void ShowReport(QWidget *caller)
{
    if (LogviewSeam().ShowReportForm)
        LogviewSeam().ShowReportForm(caller, QString());
}

} // namespace

void TQSOEdit::ShowModeCommands()
{
    // The action is looked up by its object name, so that name must stay the same here and in
    // BuildPanels.
    if (auto *print = findChild<QAction *>(S("MnuQSOPrt")))
        print->setEnabled(m_entry->IsEditMode());
}

void TQSOEdit::PrintQSO()
{
    // Asked again here although the action is disabled outside edit mode, because the QSO also
    // needs a valid number: 0 or less means there is no stored one to select.
    if (!m_entry->IsEditMode() || m_entry->QSONrToLoad <= 0)
        return;
    try {
        QSOGroups().SetTempSelectionToQSO(m_entry->QSONrToLoad);
    } catch (const std::exception &ex) {
        // After a failure the report is not opened, since the temporary selection might not hold
        // this QSO.
        ShowErrorMessage(QString::fromUtf8(ex.what()), this);
        return;
    }
    ShowReport(this);
}

// Puts the marked QSOs of a list into the temporary selection and opens the report. Up to one
// marked row is handled by QSO number, two or more by bookmarks.
void TQSOEdit::PrintSelectedOfList(bool newList)
{
    TDataSet &list = newList ? m_entry->NewQSOQuery() : m_entry->PrevQSO();
    QTableView *grid = m_listGrids[newList ? 1 : 0];
    if (!list.Active())
        return;
    const QModelIndexList marked = grid->selectionModel()->selectedRows();
    try {
        // This covers no marked row as well. If the grid has no current cell either, the QSO is
        // taken from the row on which the list already stands.
        if (marked.size() < 2) {
            // With one row marked the focused row is printed.
            if (grid->currentIndex().isValid())
                list.MoveTo(grid->currentIndex().row());
            const qint32 nr = QSONumberOfRow(list);
            if (nr <= 0)
                return;
            QSOGroups().SetTempSelectionToQSO(nr);
        } else {
            // The grid follows the list's row; the operator's marks are put back afterwards.
            QList<int> rows;
            std::vector<tnk::dataset::TBookmark> bookmarks;
            for (const QModelIndex &index : marked) {
                rows.append(index.row());
                // A bookmark is taken from the list's current row, so the list has to be moved to
                // each marked row in turn. The row numbers are collected for restoring the marks.
                list.MoveTo(index.row());
                bookmarks.push_back(list.GetBookmark());
            }
            QSOGroups().SelectBookmarksToTemp(bookmarks, list, S("L_qsonr"));
            // Select without Clear adds each row to the selection, so the marks put back earlier
            // in the loop stay.
            for (int row : rows)
                grid->selectionModel()->select(grid->model()->index(row, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    } catch (const std::exception &ex) {
        ShowErrorMessage(QString::fromUtf8(ex.what()), this);
        return;
    }
    ShowReport(this);
}

// Takes the whole list into the temporary selection, whatever rows are marked, and does not need
// the grid for it.
void TQSOEdit::PrintAllOfList(bool newList)
{
    TDataSet &list = newList ? m_entry->NewQSOQuery() : m_entry->PrevQSO();
    if (!list.Active())
        return;
    try {
        QSOGroups().SelectAllToTemp(list, S("L_qsonr"));
    } catch (const std::exception &ex) {
        ShowErrorMessage(QString::fromUtf8(ex.what()), this);
        return;
    }
    ShowReport(this);
}

void TQSOEdit::ExportList(bool newList)
{
    // The export receives the grid and not the data set behind it. Nothing happens while no export
    // has been registered.
    if (ConvertSeam().ExportGrid)
        ConvertSeam().ExportGrid(m_listGrids[newList ? 1 : 0]);
}

// ---- activation -----------------------------------------------------------------------------------

void TQSOEdit::ActivationStep()
{
    // The window can be activated before its pages are built, and there is nothing to refresh
    // then.
    if (!m_notebook)
        return;
    TQSOEntry &e = *m_entry;
    e.RigLink().TRXManagerButtonVisible = StationSeam().IsTRXManagerControl();
    // The button is optional: the flag in the entry is set in any case, and the button follows it
    // if the window has one.
    if (auto *trx = findChild<QPushButton *>(QStringLiteral("TRXMgrCallBtn")))
        trx->setVisible(e.RigLink().TRXManagerButtonVisible);
    RefreshBandModeLists();
    // The quick views show this window's QSO again, whatever another window showed meanwhile.
    if (!m_call->text().trimmed().isEmpty())
        e.RefreshStatCheck();
    // Falls back to the first page when the notebook has no valid current one, for example index
    // -1.
    const int page = m_notebook->currentIndex();
    if (page < 0 || page >= m_notebook->count())
        m_notebook->setCurrentIndex(0);
    m_links->UpdatePSKButton();
    // Makes this window's base call the program's current one, cut to 10 characters.
    ProgramValues().CurrentCallSign = e.BaseCall.left(10);
}
