/*
 * Shows the QSOs a definition's query selects in a grid, and rebuilds the statement as the
 * operator filters, sorts or regroups. Create reads the settings and posts a command that loads
 * the definition; AfterQuery takes its statement as the base in m_query, and RebuildQuery,
 * ComposeStatement, Requery and ReopenQuery then turn it into rows. The grid has two modes:
 * partial, with rows read in batches and the statement filtering and sorting, and load-all, with
 * the rows held and handled by the grid itself. Loading marks a run in progress, during which
 * handlers that would start another return at once. Until a statement has been composed, Requery
 * does nothing.
 */
#include "logview/ui/log_view_window.h"

#include "core/base/dialog_hooks.h"
#include "core/base/help_topics.h"
#include "core/base/program_environment.h"
#include "core/base/text_patterns.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/db/field_map.h"
#include "core/seams/map_seam.h"
#include "core/seams/not_available.h"
#include "core/seams/stats_seam.h"
#include "core/shell/main_window.h"
#include "core/widgets/dialog_presenter.h"
#include "core/widgets/form_messages.h"
#include "core/widgets/job_close_guard.h"
#include "core/widgets/memo_dialog.h"
#include "core/widgets/messages.h"
#include "core/widgets/window_settings.h"
#include "logview/default_view.h"
#include "logview/filter_sql.h"
#include "logview/grid_state_keeper.h"
#include "logview/logging.h"
#include "logview/query_model.h"
#include "logview/query_rewrite.h"
#include "logview/ui/filter_values.h"
#include "logview/ui/value_pickers.h"
#include "platform/files/whole_file.h"
#include "platform/grid/widgets/grid_view.h"
#include "platform/jet/jet_types.h"
#include "qso/qso_groups.h"
#include "qso/ui/callbook_windows.h"
#include "qso/ui/qso_edit.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace tnk::logview;
using tnk::grid::TGridMode;
using tnk::grid::TGridNode;

namespace {

// A check's answer on a statement text, the last few kept: the same text gives the same answer, so a
// click back to an order seen prepares nothing to check it again. A check that throws keeps nothing.
template <typename Check>
bool CheckedStatement(QList<std::pair<QString, bool>> &kept, const QString &text, Check check)
{
    for (const auto &[seen, answer] : kept)
        if (seen == text)
            return answer;
    // Runs before the list is touched, so a check that throws leaves the kept answers as they
    // were.
    const bool answer = check();
    // With eight kept, the oldest goes before the new one is added. A hit does not move its entry,
    // so the order of leaving is the order of arrival, not of last use.
    if (kept.size() >= 8)
        kept.removeFirst();
    kept.append({text, answer});
    return answer;
}

// Codes for HandleCommandMessage. The window posts 2, 1001 and 1002 to itself, so that their work
// starts from the event loop once the call that posted them has returned.
enum Command : tnk::messages::WParam {
    CmdDeferredInit = 2,
    CmdPopupMenu = 9,
    CmdStoreProperties = 100,
    CmdCancelledLoad = 1001,
    CmdDateTimeSort = 1002,
};

// Makes a tool button owned by the bar, with an object name, and hands it back so that the caller
// can connect it.
QToolButton *AddButton(QToolBar *bar, const char *name, const QString &text, const QString &hint)
{
    auto *b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    // The bar wraps the widget in an action of its own. A button is shown or hidden through that
    // action and not by its own setVisible, which is why other methods search the bar's actions
    // with widgetForAction.
    bar->addWidget(b);
    return b;
}

} // namespace

// Builds the widgets and connects them, but reads no settings and runs no query: that is left to
// Create and the command it posts. The hooks given to the grid capture this window, so the
// destructor takes those of the model back.
TLogViewWindow::TLogViewWindow(QWidget *parent) : TTNKBaseForm(parent), m_definition(MainConnection().Jet())
{
    setObjectName(QStringLiteral("TLogViewWindow"));
    setWindowTitle(QStringLiteral("Base Log View"));
    SetWindowHelpKeyword(this, QString::fromUtf8(tnk::help::LogbookView));
    resize(760, 480);

    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("ToolBar"));
    connect(AddButton(m_toolBar, "CloseBtn", QStringLiteral("X"), QStringLiteral("Fenster schliessen")),
            &QToolButton::clicked, this, &QWidget::close);
    connect(AddButton(m_toolBar, "NewDefBtn", QStringLiteral("Neu"),
                      QStringLiteral("Neue Definitionen für die Auswahl und Anzeige aus einer Datei laden")),
            &QToolButton::clicked, this, [this] { LoadView(lmChooseFile); });
    connect(AddButton(m_toolBar, "ChangeDefBtn", QStringLiteral("Def"),
                      QStringLiteral("Definitionen für die Auswahl und Anzeige ändern")),
            &QToolButton::clicked, this, [this] { LoadView(lmEditInDialog); });
    connect(AddButton(m_toolBar, "RefreshBtn", QStringLiteral("R"), QStringLiteral("Liste auffrischen")),
            &QToolButton::clicked, this, [this] { Requery(true); });
    connect(AddButton(m_toolBar, "ExportBtn", QStringLiteral("Exp"),
                      QStringLiteral("Daten in eine externe Datei exportieren")),
            &QToolButton::clicked, this, &TLogViewWindow::MnuExportClick);
    connect(AddButton(m_toolBar, "EditBtn", QStringLiteral("Ed"), QStringLiteral("Gewählten Eintrag ändern")),
            &QToolButton::clicked, this, &TLogViewWindow::EditClick);
    connect(
        AddButton(m_toolBar, "DeleteBtn", QStringLiteral("Del"), QStringLiteral("Gewählten Eintrag löschen")),
        &QToolButton::clicked, this, [this] {
            // CurrentQSONr tells the operator itself when no QSO is focused and returns -1, so
            // here the number is only tested.
            const qint32 nr = CurrentQSONr();
            if (nr > 0)
                DeleteQSOs(nr, nullptr);
        });
    connect(AddButton(m_toolBar, "PrintBtn", QStringLiteral("Pr"), QStringLiteral("Rapport drucken")),
            &QToolButton::clicked, this, [this] { MnuPrtTabClick(); });
    connect(AddButton(m_toolBar, "QuickInfoBtn", QStringLiteral("QI"),
                      QStringLiteral("Statistik Quickinformationen anzeigen (Ctrl-V)")),
            &QToolButton::clicked, this, &TLogViewWindow::QuickInfoClick);
    // Ctrl+V is a command of the window, so that it wins over the main menu's same key.
    auto *quickInfo = new QAction(QStringLiteral("Statistik Quickinformationen anzeigen (Ctrl-V)"), this);
    quickInfo->setObjectName(QStringLiteral("QuickInfoAct"));
    quickInfo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    quickInfo->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(quickInfo, &QAction::triggered, this, &TLogViewWindow::QuickInfoClick);
    // A shortcut with a widget context needs a widget the action was added to; being a child of
    // the window is not enough for the key to work.
    addAction(quickInfo);
    connect(AddButton(m_toolBar, "MapBtn", QStringLiteral("Map"), QStringLiteral("Landkarte anzeigen")),
            &QToolButton::clicked, this, &TLogViewWindow::MapClick);
    connect(AddButton(m_toolBar, "ExpandBtn", QStringLiteral("+"), QStringLiteral("Expand all Nodes")),
            &QToolButton::clicked, this, [this] { m_grid.ExpandAll(); });
    connect(AddButton(m_toolBar, "CollapseBtn", QStringLiteral("-"), QStringLiteral("Collaps All Nodes")),
            &QToolButton::clicked, this, [this] { m_grid.CollapseAll(); });
    m_firstBtn = AddButton(m_toolBar, "FindfirstBtn", QStringLiteral("1st"),
                           QStringLiteral("Select First / Last QSO of a Group"));
    // A click has switched the checked state before the slot runs. FirstOfGroupClick therefore
    // gets the new state and must take it back itself when the choice is cancelled.
    m_firstBtn->setCheckable(true);
    connect(m_firstBtn, &QToolButton::clicked, this, &TLogViewWindow::FirstOfGroupClick);
    m_firstInfoLab = new QLabel(m_toolBar);
    m_firstInfoLab->setObjectName(QStringLiteral("FirstInfoLab"));
    // addWidget returns the wrapping action, so the label can be hidden at once; SetFirstOfGroup
    // shows it and AfterQuery hides it again.
    m_toolBar->addWidget(m_firstInfoLab)->setVisible(false);
    m_callbookBtn =
        AddButton(m_toolBar, "CallbookBtn", QStringLiteral("CB"), QStringLiteral("Edit Callbook Entry"));
    connect(m_callbookBtn, &QToolButton::clicked, this, &TLogViewWindow::CallbookClick);
    m_noteBtn = AddButton(m_toolBar, "NoteBtn", QStringLiteral("Note"),
                          QStringLiteral("Bemerkung (Notize) anzeigen "));
    connect(m_noteBtn, &QToolButton::clicked, this, &TLogViewWindow::ShowNote);
    auto *spacer = new QWidget(m_toolBar);
    // The expanding spacer takes the free width and so pushes the two navigation buttons to the
    // right end of the bar.
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_toolBar->addWidget(spacer);
    // The numbers are MoveFocus kinds: 0 goes to the first QSO, 3 to the last.
    connect(AddButton(m_toolBar, "NavFirst", QStringLiteral("|<"), QString()), &QToolButton::clicked, this,
            [this] { MoveFocus(0); });
    connect(AddButton(m_toolBar, "NavLast", QStringLiteral(">|"), QString()), &QToolButton::clicked, this,
            [this] { MoveFocus(3); });
    // The note button starts hidden. The ViewStateChanged handler below shows it while the focused
    // cell holds memo text.
    for (QAction *a : m_toolBar->actions())
        if (auto *w = m_toolBar->widgetForAction(a); w == m_noteBtn)
            a->setVisible(false);

    m_groupBarBtn = new QPushButton(QStringLiteral("Gruppe"), this);
    m_groupBarBtn->setObjectName(QStringLiteral("GroupBarBtn"));
    m_groupBarBtn->setToolTip(QStringLiteral("Gruppen-Leiste anzeigen / verstecken"));
    m_groupBarBtn->setVisible(false);
    connect(m_groupBarBtn, &QPushButton::clicked, this, [this] { GroupButtonClick(); });
    BuildGroupBar();

    m_control = new tnk::grid::TGridControl(this);
    m_control->setObjectName(QStringLiteral("TabGrid"));
    m_control->SetGridModel(&m_grid);
    tnk::grid::TGridView *view = m_control->View();
    // Sorting by a header is the view's: in partial mode it becomes the statement's order.
    disconnect(view->header(), &QHeaderView::sectionClicked, view, nullptr);
    // The modifier keys are read at the moment of the click: in ColumnClick Shift keeps the other
    // sorted columns and Ctrl takes the clicked one out of the sorting.
    connect(view->header(), &QHeaderView::sectionClicked, this,
            [this](int section) { ColumnClick(section, QApplication::keyboardModifiers()); });
    // A double click on a group row opens or closes it; on a QSO it edits the QSO.
    connect(view, &QTreeView::doubleClicked, this, [this](const QModelIndex &index) {
        // An index without a node also leads to EditClick, which goes by the focused row and not
        // by the index clicked.
        if (const TGridNode *node = m_grid.NodeOf(index); !node || !node->IsGroup())
            EditClick();
    });
    // A right click on the rows: the window's menu (the header has the filter's own).
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area gives this position relative to its viewport. Mapping it from the view instead
    // would open the menu too high by the height of the header.
    connect(view, &QWidget::customContextMenuRequested, this,
            [this, view](const QPoint &at) { ShowPopupMenu(view->viewport()->mapToGlobal(at)); });
    // The columns' drop-downs offer the values within the view's conditions; a filter or a grouping the
    // operator makes runs through the view.
    m_control->SetFilterDropDowns(true);
    m_control->FilterValuesHook = [this](int column) { return FilterValues(column); };
    m_control->ApplyFilter = [this] { FilterChanged(); };
    m_control->ApplyGrouping = [this](const QList<int> &columns) { GroupingChanged(columns); };
    m_control->GroupPanel()->SetPrompt(
        TranslateText(QStringLiteral("Drag a column header here to group by that column")));
    m_control->GroupPanel()->setVisible(true);
    m_control->FilterBar()->TextHook = [this](const QString &) { return FilterBarText(); };
    // The bar shows while a condition limits the rows, also one the grid knows nothing of: the
    // definition's own WHERE, a selection, an additional condition, or a filter already carried by
    // the statement.
    m_control->FilterBar()->ShowHook = [this] {
        return !m_query.AppliedSelectionCond.isEmpty() || !m_query.AppliedAdditionalCond.isEmpty() ||
               !m_query.BaseWhere.isEmpty() || !m_query.AppliedFilterCond.isEmpty() ||
               !m_grid.Filter().IsEmpty();
    };
    m_grid.ParseTextHook = [this](int column, const QString &text) { return ParsedText(column, text); };
    connect(&m_grid, &QAbstractItemModel::modelReset, this, &TLogViewWindow::UpdateFilterStatus);
    // Follows the focus: the quick info is brought up to date if that is switched on, and the note
    // button appears or goes.
    connect(&m_grid, &tnk::grid::TGridModel::ViewStateChanged, this, [this] {
        if (m_grid.FocusedNode())
            UpdateQuickInfo(false);
        const int column = m_grid.FocusedColumn();
        const TGridNode *node = m_grid.FocusedNode();
        // Stays false on a group row, without a valid focused column, for a field that is not a
        // memo and for a memo holding only blanks.
        bool note = false;
        if (node && !node->IsGroup() && column >= 0 && column < m_grid.ColumnCount())
            if (const auto *f = TabQuery().FindField(m_grid.Column(column).FieldName))
                note = f->DataType() == tnk::jet::JetType::Memo &&
                       !m_grid.NodeValue(node, column).toString().trimmed().isEmpty();
        for (QAction *a : m_toolBar->actions())
            if (m_toolBar->widgetForAction(a) == m_noteBtn)
                a->setVisible(note);
    });
    // The grid calls this when it sorts the rows itself; CompareColumn puts bands in the order of
    // their numbers.
    m_grid.CompareHook = [this](int column, const QVariant &a, const QVariant &b) {
        return CompareColumn(column, a, b);
    };
    m_grid.DisplayTextHook = [this](int column, const QVariant &value) { return ShownText(column, value); };

    m_loadPanel = new QWidget(this);
    m_loadPanel->setObjectName(QStringLiteral("LoadPanel"));
    m_progress = new QProgressBar(m_loadPanel);
    m_progress->setObjectName(QStringLiteral("LoadProgress"));
    m_loadAllBtn = new QPushButton(QStringLiteral("Load all Records"), m_loadPanel);
    m_loadAllBtn->setObjectName(QStringLiteral("LoadAllBtn"));
    m_cancelLoadBtn = new QPushButton(QStringLiteral("Cancel Load"), m_loadPanel);
    m_cancelLoadBtn->setObjectName(QStringLiteral("CancelLoadbtn"));
    auto *load = new QHBoxLayout(m_loadPanel);
    load->setContentsMargins(2, 1, 2, 1);
    load->addWidget(m_progress, 1);
    load->addWidget(m_loadAllBtn);
    load->addWidget(m_cancelLoadBtn);
    connect(m_loadAllBtn, &QPushButton::clicked, this, [this] { LoadAllRecords(); });
    // This only sets a flag. ReadAllRows looks at it after handling events, so the load stops
    // between two batches and not inside one.
    connect(m_cancelLoadBtn, &QPushButton::clicked, this, [this] { CancelLoad = true; });
    // The guard gets the same cancel flag as the button; ReadAllRows registers its run with this
    // guard for as long as it reads.
    m_loadGuard = new TJobCloseGuard(this, [this] { CancelLoad = true; });
    // "Cancel Load" is the window's Cancel button: Escape presses it while a load shows it.
    SetEscapeButton(m_cancelLoadBtn);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *top = new QHBoxLayout;
    top->addWidget(m_toolBar, 1);
    top->addWidget(m_groupBarBtn);
    layout->addLayout(top);
    layout->addWidget(m_groupBar);
    layout->addWidget(m_control, 1);
    // Empty here: a place kept between the grid and the load panel.
    m_bottom = new QVBoxLayout;
    m_bottom->setSpacing(0);
    layout->addLayout(m_bottom);
    layout->addWidget(m_loadPanel);
    m_loadPanel->setVisible(false);
    SetCapabilities(11);
    BuildPopupMenu();
    // The window's menu "&Funktionen" offers the pop-up menu's commands, also those a kind of view
    // adds to it later.
    auto *menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("MainMenu"));
    QMenu *functions = menuBar->addMenu(QStringLiteral("&Funktionen"));
    functions->setObjectName(QStringLiteral("FunctionsMenu"));
    // Fills the menu anew at each opening. The pop-up's own aboutToShow is emitted first because
    // its handler sets the check marks and the visibility for the pop-up; the two loops then turn
    // the visibility round for this menu. In the other order the pop-up's settings would win.
    connect(functions, &QMenu::aboutToShow, this, [this, functions] {
        // Clearing takes the actions out of this menu without deleting them, since they belong to
        // the pop-up.
        functions->clear();
        emit m_popup->aboutToShow();
        // The items are the pop-up's own: shown in one menu at a time, each shows what that menu offers.
        for (const QPointer<QAction> &a : std::as_const(m_popupOnly))
            if (a)
                a->setVisible(false);
        for (const QPointer<QAction> &a : std::as_const(m_mainMenuOnly))
            if (a)
                a->setVisible(true);
        functions->addActions(m_popup->actions());
    });
    layout->setMenuBar(menuBar);
    // False keeps the native captions, so a new language translates the original headings and not
    // the ones already translated. Without a dictionary the headings stay as they are.
    if (TTKDictionary *dictionary = Dictionary())
        connect(dictionary, &TTKDictionary::LanguageChanged, this, [this] { RetranslateOwnTexts(false); });
    // Rows read as the grid scrolls move the load progress on.
    connect(&TabQuery(), &tnk::dataset::TDataSet::RowsFetched, this, [this] {
        // During a run the bar is moved by ReadAllRows and set finally by TakeRowCount.
        if (Loading)
            return;
        // Painted with the next paint of the window, not at once: a repaint here would paint the grid
        // (and lay out its rows) while the data set is still placing them.
        m_progress->setUpdatesEnabled(false);
        m_progress->setValue(qMin(m_progress->maximum(), TabQuery().FetchedCount()));
        m_progress->setUpdatesEnabled(true);
    });
}

// Translates the column headings, the window title and the load button. The untranslated heading
// of each field is kept in m_nativeCaptions, so that the method can run again for another
// language; newColumns drops them after a definition was loaded.
void TLogViewWindow::RetranslateOwnTexts(bool newColumns)
{
    if (newColumns)
        m_nativeCaptions.clear();
    for (int i = 0; i < m_grid.ColumnCount(); ++i) {
        tnk::grid::TGridColumn &c = m_grid.Column(i);
        auto it = m_nativeCaptions.find(c.FieldName);
        if (it == m_nativeCaptions.end()) {
            // The definition names the column; a layout file keeps the heading of the language it
            // was saved in.
            const tnk::dataset::TField *f = TabQuery().FindField(c.FieldName);
            // The field's display label counts as the native heading. The column's own caption is
            // taken only when the data set has no such field.
            it = m_nativeCaptions.insert(c.FieldName, f ? f->DisplayLabel() : c.Caption);
        }
        c.Caption = ColumnCaption(*it, m_query.FieldExprOfTag(c.Tag));
    }
    // Without columns the last index would be -1, so the signal is sent only when there is a
    // heading to repaint.
    if (m_grid.ColumnCount() > 0)
        emit m_grid.headerDataChanged(Qt::Horizontal, 0, m_grid.ColumnCount() - 1);
    UpdateCaption();
    UpdateLoadAllButton();
}

// Builds the menu opened by a right click. The window's function menu offers the same actions, so
// an item added here appears in both unless it is registered with ShowOnlyInPopup or
// ShowOnlyInMainMenu.
void TLogViewWindow::BuildPopupMenu()
{
    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupMenu"));
    m_popup->setToolTipsVisible(true);
    // Adds one item, names it and connects it; the bool passed to run is the new checked state,
    // which means something only for the checkable items.
    auto add = [this](const char *name, const QString &text, const std::function<void(bool)> &run) {
        QAction *a = m_popup->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, run);
        return a;
    };
    add("EditMnu", QStringLiteral("Gewählten Eintrag ändern"), [this](bool) { EditClick(); });
    add("RefreshMnu", QStringLiteral("Liste auffrischen"), [this](bool) { Requery(true); });
    add("ChangeDefMnu", QStringLiteral("&Auswahl/Definitionen ändern"),
        [this](bool) { LoadView(lmEditInDialog); });
    add("NewDefMnu", QStringLiteral("Neue Definitionen Laden"), [this](bool) { LoadView(lmChooseFile); });
    m_popup->addSeparator();
    add("ExpandMnu", QStringLiteral("Expand all Nodes"), [this](bool) { m_grid.ExpandAll(); });
    add("CollapseMnu", QStringLiteral("Collaps All Nodes"), [this](bool) { m_grid.CollapseAll(); });
    m_popup->addSeparator();
    // Switching this on fits the columns at once; switching it off leaves the widths as they are.
    QAction *bestFit = add("BestFitMnu", QStringLiteral("Apply Best Fit automatically"), [this](bool on) {
        AutoBestFit = on;
        if (on)
            m_control->View()->BestFitAll();
    });
    QAction *quickInfo = add("QuickInfoMnu", QStringLiteral("Quick-Stati. automatisch nachführen"),
                             [this](bool on) { AutoQuickInfo = on; });
    QAction *refresh = add("AutoRefreshMnu", QStringLiteral("Refresh View automatically"),
                           [this](bool on) { AutoRefresh = on; });
    refresh->setToolTip(
        QStringLiteral("Refresh the view if a QSO is changed. Attention! may degrade the performance"));
    // Being checkable makes triggered carry the new state, which the three switches above store.
    for (QAction *a : {bestFit, quickInfo, refresh})
        a->setCheckable(true);
    // Called before the separator and the close item are added, so that closing stays below
    // whatever this adds.
    AddChosenQSOsMenus();
    m_popup->addSeparator();
    add("CloseMnu", QStringLiteral("Fenster schliessen"), [this](bool) { close(); });
    // The switches are members a caller may set: the items show them as they are.
    connect(m_popup, &QMenu::aboutToShow, this, [this, bestFit, quickInfo, refresh] {
        bestFit->setChecked(AutoBestFit);
        quickInfo->setChecked(AutoQuickInfo);
        refresh->setChecked(AutoRefresh);
        for (const QPointer<QAction> &a : std::as_const(m_popupOnly))
            if (a)
                a->setVisible(true);
        for (const QPointer<QAction> &a : std::as_const(m_mainMenuOnly))
            if (a)
                a->setVisible(false);
    });
}

// Registers an item that the function menu hides. Null and an item already listed are ignored, and
// the list holds guarded pointers, so an item deleted later is skipped when a menu opens.
void TLogViewWindow::ShowOnlyInPopup(QAction *item)
{
    if (item && !m_popupOnly.contains(item))
        m_popupOnly << item;
}

// The counterpart of ShowOnlyInPopup: the item is hidden whenever the pop-up opens and shown in
// the function menu.
void TLogViewWindow::ShowOnlyInMainMenu(QAction *item)
{
    if (item && !m_mainMenuOnly.contains(item))
        m_mainMenuOnly << item;
}

void TLogViewWindow::ShowPopupMenu(const QPoint &globalPos)
{
    // popup returns at once and does not wait for a choice; the chosen action runs later through
    // its own signal.
    m_popup->popup(globalPos);
}

TLogViewWindow::~TLogViewWindow()
{
    // The hooks read members of this window, so they are taken off before the members are
    // destroyed.
    m_grid.CompareHook = nullptr;
    m_grid.DisplayTextHook = nullptr;
    m_grid.ParseTextHook = nullptr;
    TdxDBGridRefresher &keeper = TdxDBGridRefresher::Instance();
    // The keeper is one instance shared by the views. It is released only if it still holds this
    // window's grid, because another view may have put its own there since.
    if (keeper.Grid() == &m_grid) {
        keeper.SetGrid(nullptr);
        keeper.OnRefresh = nullptr;
    }
}

// Reads the settings and prepares the definition, but loads no rows. Values a caller wants to
// count, such as SectionName, SettingsGroup, OwnSection or SourceGroupID, must be set before this
// call.
void TLogViewWindow::Create()
{
    // Stays true until the deferred command starts to load the view.
    Initialising = true;
    m_ini = new TFormINI(this);
    // Section and group must be set before ReadIni, which reads by them.
    m_ini->SetSection(SectionName);
    m_ini->SetGroup(SettingsGroup);
    m_ini->ReadIni();
    Description = m_ini->Getdescription();
    m_ini->RestoreWindowPos(this);
    SetFormINI(m_ini);
    // The named section is read; what the window writes goes to its class's default section.
    if (!OwnSection)
        m_ini->SetSection(QStringLiteral("Default"));
    // A group set by the caller wins; the stored one is read only when none was given.
    if (SourceGroupID == 0)
        SourceGroupID = m_ini->ReadInteger(QStringLiteral("QSOGroup_ID"), 0);
    // Cut to 80 characters, the same limit used wherever OrderSetting is set.
    m_query.OrderSetting = m_ini->ReadString(QStringLiteral("Orderby"), QString()).left(80);
    // SetFileName also writes the name through m_ini, so it comes after the settings object exists
    // and has its writing section.
    SetFileName(m_ini->ReadString(QStringLiteral("File_Name"), QString()));
    UpdateCaption();
    AutoRefresh = m_ini->ReadBool(QStringLiteral("RefreshAutomatic"), false);
    AutoBestFit = m_ini->ReadBool(QStringLiteral("BestFitforGrid"), true);
    // The key is spelled as SaveSettings writes it. Changing it in one place alone would lose the
    // stored switch.
    AutoQuickInfo = m_ini->ReadBool(QStringLiteral("UpadteQuickInfo"), true);

    // The default definition is the starting point; the deferred command loads the stored or
    // chosen one over it.
    m_definition.Report.Assign(DefaultLogViewDefinition());
    // The view's definition is a query: a report file loaded into it gives its query.
    m_definition.Report.Kind = 0;
    // Runs after each report loaded into the definition. SourceGroupID is read at that moment, so
    // a group changed later takes effect with the next load.
    m_definition.Report.OnAfterReportLoaded = [this](TsrwReport &report) {
        RewriteQueryForGroup(report.Query, SourceGroupID);
        EnsureQSONumberColumn(report.Query);
    };
    // Posted, not called: Create returns first, and the caller can finish setting up the window
    // before the load begins.
    tnk::messages::post(this, MsgProgramCommand, CmdDeferredInit);
}

QString TLogViewWindow::GetWindowKindName() const
{
    return TranslateText(QStringLiteral("View"));
}

// The layout is settled after HandleCommandMessage, which derived views override, so that whatever
// their handling of the deferred command changed is laid out too.
void TLogViewWindow::HandleProgramCommand(tnk::messages::WParam code, tnk::messages::LParam lParam)
{
    Q_UNUSED(lParam);
    HandleCommandMessage(code);
    if (code == CmdDeferredInit)
        SettleLayout();
}

void TLogViewWindow::SettleLayout()
{
    // Loading the view showed the rows, the footer, the tab rows and the scroll bars: their layout is
    // done now, before the window is first painted, and not after it with a second painting of all.
    QWidget *view = m_control->View();
    // Two rounds, because showing a scroll bar changes the room left for the rows and the layout
    // can post further events; the second round takes those.
    for (int round = 0; round < 2; ++round) {
        QCoreApplication::sendPostedEvents(view, QEvent::MetaCall); // the scroll bars shown or hidden
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    // Comes last, when the geometry is settled, so that the pending updates refer to the final
    // places.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
}

void TLogViewWindow::HandleCommandMessage(tnk::messages::WParam code)
{
    switch (code) {
    case CmdDeferredInit:
        // Cleared before the load, so the window no longer counts as initialising while its view
        // is read.
        Initialising = false;
        // The standard view has no definition of its own to run, so the operator chooses a file;
        // any other section runs the one it has stored.
        if (SectionName.compare(QLatin1String("Standard_LogView"), Qt::CaseInsensitive) == 0) {
            LoadView(lmChooseFile);
        } else {
            // The stored name must be in the report before the load, since lmRunStored is not
            // given it in any other way.
            m_definition.Report.FileName = ReportFileName;
            LoadView(lmRunStored);
        }
        // SetFileName writes only a changed name; here the name is stored even when the load left
        // it as it was.
        m_ini->WriteString(QStringLiteral("File_Name"), ReportFileName);
        // The font is set only when one is stored; the present font serves as the default for
        // reading it.
        if (m_ini->GetValue(QStringLiteral("FormFont")).size() > 0) {
            QFont font = this->font();
            setFont(m_ini->ReadFont(QStringLiteral("FormFont"), font));
        }
        break;
    case CmdPopupMenu:
        ShowPopupMenu(mapToGlobal(QPoint(10, 105)));
        break;
    case CmdStoreProperties:
        SaveSettings();
        break;
    case CmdCancelledLoad:
        // Follows a cancelled load. The grouping must go before the query runs again, because
        // ReopenQuery reads every row for a grouped grid and the operator would be back in the
        // load just cancelled.
        m_grid.ClearGrouping();
        Requery(true);
        break;
    case CmdDateTimeSort:
        DateTimeSort(true);
        break;
    default:
        break;
    }
}

// An import reads the list again even when automatic refresh is off. Any other change then only
// marks the view as out of date, and the status line says so until the next run.
void TLogViewWindow::QSOsChanged(int kind)
{
    if (AutoRefresh || kind == QSOsImported)
        Requery(true);
    else
        SetRefreshNeeded(true);
}

void TLogViewWindow::HandleMessage(tnk::messages::MessageEvent &message)
{
    // Takes the commands sent to the active window: 4 chooses another definition, 3 and 5 print.
    // Other codes do nothing here.
    if (message.message() == MsgActiveFormCommand) {
        if (message.wParam() == 4)
            LoadView(lmChooseFile);
        else if (message.wParam() == 3)
            PrintReport(true);
        else if (message.wParam() == 5)
            MnuPrtTabClick(true);
    }
}

// ---- loading ---------------------------------------------------------------------------------------

void TLogViewWindow::LoadView(int mode)
{
    // How many rows the result has is not known yet, so the size of the whole log serves as the
    // bar's maximum until TakeRowCount sets the real one.
    StartLoadProgress(DBForm().QSORowCount);
    // The same condition guards EnableControls below. The two must stay paired, or the data set
    // would remain silent towards the grid.
    if (mode != lmEditInDialog)
        TabQuery().DisableControls();
    // Keeps the handlers that the load sets off from starting a run of their own.
    Loading = true;
    BeforeRequery();
    bool ok = false;
    try {
        ok = LoadReportIntoGrid(m_grid, m_definition, mode);
    } catch (const std::exception &e) {
        // A failed load is logged and ok stays false, so AfterQuery is skipped and the statement
        // composed earlier remains. The steps below still run and bring controls, titles and
        // status back in order.
        qCWarning(lcLogview) << "view not loaded:" << e.what();
    }
    // Must be cleared before AfterQuery, which ends in Requery, and that returns at once while
    // Loading is set.
    Loading = false;
    if (mode != lmEditInDialog)
        TabQuery().EnableControls();
    SetFileName(m_definition.Report.FileName);
    // The sort chosen in the query dialog, or that of a definition in a view without an order of its
    // own, becomes the view's column sorting (the view writes the order itself).
    m_takeDefinitionOrder = mode == lmEditInDialog || m_query.OrderSetting.isEmpty();
    if (ok)
        AfterQuery();
    m_takeDefinitionOrder = false;
    if (!m_grid.TopNodes().empty())
        MoveFocus(0);
    AfterViewLoaded();
    // New column titles are translated too; meanwhile the grid neither reads nor paints.
    TabQuery().DisableControls();
    if (m_grid.RedrawHook)
        m_grid.RedrawHook(false);
    // The general translation runs first; RetranslateOwnTexts then sets the column headings, title
    // and load button from their own sources and has the last word on them.
    Translate();
    RetranslateOwnTexts(true);
    if (m_grid.RedrawHook)
        m_grid.RedrawHook(true);
    TabQuery().EnableControls();
    // Counts after the new rows are open; the status text below shows this number.
    TakeRowCount();
    UpdateStatusText();
    SetRefreshNeeded(false);
    if (AutoBestFit)
        m_control->View()->BestFitAll();
    // ReopenQuery has looked for the call column already, but the search also compares captions,
    // and those have changed since.
    FindCallField();
}

// The definition wrote its statement: it becomes the base of the view's own.
void TLogViewWindow::AfterQuery()
{
    // A new definition starts without the first or last QSO of a group, so the label goes and the
    // button comes up.
    for (QAction *a : m_toolBar->actions())
        if (m_toolBar->widgetForAction(a) == m_firstInfoLab)
            a->setVisible(false);
    m_firstBtn->setChecked(false);
    // The order matters: the base statement comes first, then the expressions of the columns,
    // because TakeDefinitionOrder builds its terms from those expressions.
    m_query.SetBase(TabQuery().SQL());
    FillFieldExprs();
    if (m_takeDefinitionOrder)
        TakeDefinitionOrder();
    // The definition's own run stands for nothing applied yet.
    TabQuery().Close();
    // With the data set closed, this composes the view's own statement and runs it through
    // Requery.
    RebuildQuery();
}

// Carries the sorting written in the definition over to the grid columns and to the statement's
// order, so that both show the same. If no sorted value matches a column, the present sorting is
// kept.
void TLogViewWindow::TakeDefinitionOrder()
{
    std::vector<std::pair<QString, bool>> terms;
    std::vector<std::pair<int, Qt::SortOrder>> columns;
    for (const TspqQueryValue &v : m_definition.Report.Query.Values) {
        // Hidden values have no column to sort by, and a value without a sort direction does not
        // count.
        if (v.Hidden() ||
            (v.Sort != QLatin1String("spqSortAscending") && v.Sort != QLatin1String("spqSortDescending")))
            continue;
        // A value is found under its alias, or under its expression when it has none.
        const int column = m_grid.FindColumnByField(v.ValueAlias.isEmpty() ? v.Expression : v.ValueAlias);
        if (column < 0)
            continue;
        const bool descending = v.Sort == QLatin1String("spqSortDescending");
        columns.emplace_back(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        terms.emplace_back(m_query.FieldExprOfTag(m_grid.Column(column).Tag), descending);
    }
    if (columns.empty())
        return;
    m_grid.ClearSorting();
    // The last argument keeps the columns sorted before it, so the first sorted value of the
    // definition ranks first.
    for (const auto &[column, order] : columns)
        m_grid.SortBy(column, order, true);
    m_query.OrderBy = m_query.OrderOfSortedColumns(terms);
    m_query.OrderSetting = m_query.OrderBy.left(80);
}

// Builds the list that leads from a column's tag to the expression behind it; filter, order and
// grouping all take their SQL terms from it. Tag n stands at index n - 1: with only the tags 1 and
// 3 in use the list has three entries, the second one empty.
void TLogViewWindow::FillFieldExprs()
{
    QStringList exprs;
    for (int i = 0; i < m_grid.ColumnCount(); ++i) {
        const tnk::grid::TGridColumn &c = m_grid.Column(i);
        // Columns without a positive tag have no place in the list; FilterSQL likewise uses tag 0
        // for a column that does not exist.
        if (c.Tag <= 0)
            continue;
        while (exprs.size() < c.Tag)
            exprs << QString();
        QString expr;
        for (const TspqQueryValue &v : m_definition.Report.Query.Values) {
            if (v.Hidden())
                continue;
            const bool named = v.ValueAlias.isEmpty()
                                   ? v.Expression.compare(c.FieldName, Qt::CaseInsensitive) == 0
                                   : v.ValueAlias.compare(c.FieldName, Qt::CaseInsensitive) == 0;
            if (!named)
                continue;
            // A leading "$" marks a finished expression: the sign is cut off and no table alias is
            // put before it. So "$Left(X,2)" becomes "LEFT(X,2)", while L_CALL with the alias QSO
            // becomes "QSO.L_CALL".
            const QString column =
                v.Expression.startsWith(u'$') ? v.Expression.mid(1).trimmed() : v.Expression;
            expr =
                (v.TableAlias.isEmpty() || v.Expression.startsWith(u'$') ? QString() : v.TableAlias + u'.') +
                column;
            // The first value that matches counts; later ones of the same name are not looked at.
            break;
        }
        // A column the definition does not name falls back on its field name. Upper case is needed
        // because other methods compare parts of these expressions with names such as "BAND" or
        // "L_CALL" exactly.
        exprs[c.Tag - 1] = (expr.isEmpty() ? c.FieldName : expr).toUpper();
    }
    m_query.FieldExprs = exprs;
}

// Tells the composing of the statement whether a table has both L_DATE and L_TIME; one of them
// alone is not enough. Without a connection, or for an unknown table, the answer is false.
bool TLogViewWindow::HasDateColumns(const QString &table)
{
    tnk::jet::Connection *db = TabQuery().Connection();
    if (!db || !db->tableOrViewExists(table))
        return false;
    bool date = false, time = false;
    for (const tnk::jet::ColumnInfo &c : db->columns(table)) {
        date = date || c.name.compare(QLatin1String("L_DATE"), Qt::CaseInsensitive) == 0;
        time = time || c.name.compare(QLatin1String("L_TIME"), Qt::CaseInsensitive) == 0;
    }
    return date && time;
}

// The way by which a change of filter, order or grouping takes effect: the caller sets the parts
// in m_query and calls this. If the parts are the ones already applied and the data set is open,
// nothing needs to run.
void TLogViewWindow::RebuildQuery()
{
    if (!m_query.NeedsRebuild(TabQuery().Active()))
        return;
    ComposeStatement();
    // Forced, because the data set may still be open and not marked as out of date although its
    // statement has just changed.
    Requery(true);
}

// Joins the parts in m_query into m_composed but does not run it; ReopenQuery does that. A copy of
// the statement goes to a file in the program's directory.
void TLogViewWindow::ComposeStatement()
{
    // Without expressions neither order nor filter could be turned into SQL, so a missing list is
    // made up for here.
    if (m_query.FieldExprs.isEmpty())
        FillFieldExprs();
    m_composed = m_query.Compose([this](const QString &table) { return HasDateColumns(table); });
    UpdateFilterStatus();
    // The writer is kept between calls and replaced only when the directory, and with it the file
    // name, has changed. A write that fails is logged and does not disturb the query.
    const QString file = ProgramDir() + QStringLiteral("Tabedsql.sql");
    if (!m_statementFile || m_statementFile->FileName() != file)
        m_statementFile = std::make_unique<tnk::files::BackgroundFileWriter>(file, [](const QString &error) {
            qCWarning(lcLogview) << "statement not written:" << error;
        });
    m_statementFile->Write(m_composed.join(QStringLiteral("\r\n")).toUtf8());
}

// Called by Requery just before the run, so that the statement fits the grid's present grouping
// even if that changed since it was composed.
void TLogViewWindow::ComposeFilterForMode()
{
    // A grouped grid reads every row and filters them itself; otherwise the statement carries the filter.
    m_query.FilterCond = m_grid.Grouping().isEmpty() ? FilterSQL() : QString();
    // Asked as if the data set were open: only a change of the parts matters here, since Requery
    // runs the statement in any case.
    if (!m_query.BaseSQL.isEmpty() && m_query.NeedsRebuild(true))
        ComposeStatement();
}

// Closes the data set, picks and checks the statement, and opens it, at the given QSO when there
// is one. A missing database or a refused statement throws; Requery shows the message.
void TLogViewWindow::ReopenQuery(qint32 atQSO)
{
    tnk::dataset::TDataSet &ds = TabQuery();
    ds.Close();
    // On the QSO view the count and the keys are read on LOGBOOK alone.
    TLeanStatements lean = LeanStatements(m_composed, m_grid.KeyFieldName());
    // On LOGBOOK alone a column of the view (the band of a band filter) is unknown: then the view's
    // statement counts and places its rows itself.
    if (!lean.Keys.isEmpty() && ds.Connection()) {
        // The keys statement reads the count's rows in the order's terms: with every term a column of
        // LOGBOOK the check of the count, the same text for every order, stands for it.
        const QString &checked = OrderOfLogbookColumns(lean.Order) ? lean.Count : lean.Keys;
        // If the check fails, only the lean statement itself is kept. Count, keys, unordered text
        // and order are dropped together, because they describe the same reading of the rows.
        if (!CheckedStatement(m_leanChecked, checked,
                              [&] { return IsReadOnlyStatement(*ds.Connection(), checked); }))
            lean = {lean.Statement, {}, {}, {}, {}};
    }
    const QString sql = lean.Statement.isEmpty() ? m_composed.join(u'\n') : lean.Statement;
    tnk::jet::Connection *db = ds.Connection();
    // The statement holds the operator's filter and selection: it runs only as one plain select.
    if (!db)
        throw QueryError(QStringLiteral("Error: no database: ") + sql);
    // The answer is not used: a statement that is refused throws out of the check. So only
    // accepted texts are kept, and a refused one is checked again next time.
    CheckedStatement(m_plainChecked, sql, [&] {
        RequirePlainSelect(*db, sql);
        return true;
    });
    // The data set does not give its parameters back: the definition keeps their values.
    ds.SetSQL(sql, DefinitionParams(m_definition));
    // The lean texts, read-only state and bounds must all be set while the data set is closed,
    // since the opening below goes by them.
    ds.SetLeanSQL(lean.Count, lean.Keys, lean.Unordered);
    ds.SetLeanOrder(lean.Order);
    ds.SetReadOnly(true);
    ds.SetBounded(TranslateText(QStringLiteral("Die Abfrage wird ausgeführt")));
    // Counts the statements given to the data set.
    ++m_runs;
    // A grouped or loaded grid reads every row anyway.
    if (atQSO >= 1 && !m_grid.KeyFieldName().isEmpty() && m_grid.Grouping().isEmpty() &&
        m_grid.Mode() == TGridMode::Partial)
        ds.OpenAt(m_grid.KeyFieldName(), atQSO);
    else
        ds.Open();
    // The formats go by the fields of the result, which are there only after the opening.
    ApplyFieldFormats();
    // A grouped grid needs every row: it reads them (Cancel ends the grouping) and groups them itself.
    if (!m_grid.Grouping().isEmpty())
        ReadAllRows();
    // ReadAllRows switches to load-all when it has finished. After a cancel the grid is partial,
    // and no groups are built from half the rows.
    if (m_grid.Mode() == TGridMode::LoadAll)
        m_grid.Rebuild();
    FindCallField();
}

// True when each order term is a plain column of LOGBOOK, so that the check of the count statement
// can stand for the keys statement too. An empty order or a missing connection gives false, and
// the keys statement is then checked itself.
bool TLogViewWindow::OrderOfLogbookColumns(const tnk::dataset::TLeanOrder &order)
{
    tnk::jet::Connection *db = TabQuery().Connection();
    if (order.IsEmpty() || !db)
        return false;
    // The column names are read once for each opening of the database; a new open serial means
    // they may have changed.
    if (m_logbookColumnsOpen != db->openSerial()) {
        m_logbookColumns.clear();
        for (const tnk::jet::ColumnInfo &c : db->columns(QStringLiteral("LOGBOOK")))
            m_logbookColumns.insert(c.name.toUpper());
        m_logbookColumnsOpen = db->openSerial();
    }
    // Takes an optional QSO prefix and optional brackets and captures the bare name: "QSO.L_DATE",
    // "[QSO].[L_CALL]" and "L_TIME" match. "Year(QSO.L_DATE)" or a column with another alias does
    // not.
    static const QRegularExpression column(QStringLiteral("^(?:\\[?QSO\\]?\\.)?\\[?([A-Za-z_][A-Za-z0-9_]*)\\]?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    for (const auto &term : order.Terms) {
        const QRegularExpressionMatch m = column.match(term.first);
        if (!m.hasMatch() || !m_logbookColumns.contains(m.captured(1).toUpper()))
            return false;
    }
    return true;
}

// Works out for each field of the open result how its values are shown and read back. ShownText
// and ParsedText use what is stored here, so this must run after every opening.
void TLogViewWindow::ApplyFieldFormats()
{
    tnk::dataset::TDataSet &ds = TabQuery();
    ds.DisableControls();
    m_displayFormats = ResolvedDisplayFormats(TNKDataModel().DisplayFormats, ProgramValues());
    m_fieldFormats.clear();
    // The entries of this cache point into m_fieldFormats. They must go together with it, or
    // ShownFormat would follow pointers to formats that no longer exist.
    m_shownColumns.clear();
    for (int i = 0; i < ds.FieldCount(); ++i) {
        tnk::dataset::TField &f = ds.Field(i);
        const TFieldFormat format =
            ResolveFieldFormat(m_definition.Report.Query, f.FieldName(), f.DataType(), m_displayFormats);
        // A field the definition gives no caption keeps the label it has.
        if (!format.Caption.isEmpty())
            f.SetDisplayLabel(format.Caption);
        // Stored under the upper-case name, which is how ShownFormat and ParsedText look it up.
        m_fieldFormats.insert(f.FieldName().toUpper(), format);
    }
    ds.EnableControls();
}

// Finds a column's format without searching by name for each cell painted. The pointer holds until
// ApplyFieldFormats runs again; null means the column has no format. The caller must pass a valid
// column.
const tnk::logview::TFieldFormat *TLogViewWindow::ShownFormat(int column) const
{
    const QString &name = m_grid.Column(column).FieldName;
    // Grows with the highest column asked for; new entries have a null name, which marks them as
    // not looked up yet.
    if (size_t(column) >= m_shownColumns.size())
        m_shownColumns.resize(size_t(column) + 1);
    TShownColumn &shown = m_shownColumns[size_t(column)];
    // A column keeps its field while rows are read; a changed one is looked up again.
    if (shown.FieldName.isNull() || shown.FieldName != name) {
        const auto it = m_fieldFormats.constFind(name.toUpper());
        shown.FieldName = name;
        // That a field has no format is remembered as well, so it is not searched for again with
        // each cell.
        shown.Format = it == m_fieldFormats.constEnd() ? nullptr : &*it;
    }
    return shown.Format;
}

// The text of a cell. A column out of range or without a format shows its value as plain text.
QString TLogViewWindow::ShownText(int column, const QVariant &value) const
{
    if (column < 0 || column >= m_grid.ColumnCount())
        return value.toString();
    const tnk::logview::TFieldFormat *format = ShownFormat(column);
    return format ? FormatFieldText(value, *format, m_displayFormats) : value.toString();
}

// The way back from ShownText: turns a typed text into a value. When the definition has no format
// for the field, the field's data type alone decides how the text is read.
QVariant TLogViewWindow::ParsedText(int column, const QString &text) const
{
    if (column < 0 || column >= m_grid.ColumnCount())
        return text;
    auto it = m_fieldFormats.constFind(m_grid.Column(column).FieldName.toUpper());
    TFieldFormat format;
    if (it != m_fieldFormats.constEnd())
        format = *it;
    else if (const auto *f = m_definition.DataSet.FindField(m_grid.Column(column).FieldName))
        format.Type = f->DataType();
    return ParseFieldText(text, format, m_displayFormats);
}

// Runs the composed statement again and puts the focus and the scroll position back on the same
// QSO. It returns at once while a run is in progress, before a statement exists, or when the open
// rows are up to date and force is false.
void TLogViewWindow::Requery(bool force)
{
    tnk::dataset::TDataSet &ds = TabQuery();
    if (Loading || m_composed.isEmpty())
        return;
    if (ds.Active() && !force && !RefreshNeeded)
        return;
    // Asked quietly, since a list without a focused QSO is no error here. The value -1 leads to
    // the first row at the end.
    const qint32 focused = ds.Active() ? CurrentQSONr(true) : -1;
    // Where the focused QSO stood on screen: it stands there again once placed in the new rows. One
    // scrolled off the screen comes back at its top.
    int offset = -1;
    int top = m_grid.TopRow();
    // Not written since the rows were built (not scrolled by the operator): the view's own top row.
    if (const QModelIndex shown = m_control->View()->indexAt(QPoint(1, 1)); top < 0 && shown.isValid())
        top = m_grid.AbsoluteVisibleIndex(m_grid.NodeOf(shown));
    if (focused >= 1 && m_grid.FocusedNode() && top >= 0) {
        // The number of rows between the top of the screen and the focused QSO: with the top row
        // at 110 and the focus on row 120 it is 10.
        offset = m_grid.AbsoluteVisibleIndex(m_grid.FocusedNode()) - top;
        if (offset < 0 || offset >= m_control->View()->RowsOnScreen())
            offset = 0;
    }
    Loading = true;
    StartLoadProgress(DBForm().QSORowCount);
    // Back to partial first: ReopenQuery opens at the focused QSO only in that mode, and a grid
    // left in load-all would be rebuilt from the first batch alone.
    BeforeRequery();
    ComposeFilterForMode();
    UpdateFilterStatus();
    try {
        TdxDBGridRefresher &keeper = TdxDBGridRefresher::Instance();
        // The keeper is shared, so its callback is set anew for each run, with this window and the
        // QSO to return to.
        keeper.OnRefresh = [this, focused](TdxDBGridRefresher &) { ReopenQuery(focused); };
        keeper.Refresh(&m_grid);
        // If the refresh through the keeper left the data set closed, the statement is run
        // directly.
        if (!ds.Active())
            ReopenQuery(focused);
        TakeRowCount();
        UpdateLoadAllButton();
        SetRefreshNeeded(false);
        UpdateStatusText();
    } catch (const std::exception &e) {
        // The error is shown and not passed on, so that Loading is cleared below and the window
        // can be used again.
        TMessageBoxRequest request;
        request.icon = TMsgBox::Critical;
        request.text = QString::fromUtf8(e.what());
        ShowMessageBox(this, request);
    }
    // Cleared before the focus is set: the focus change may update the quick info, which is
    // skipped while Loading is true.
    Loading = false;
    if (focused < 1)
        MoveFocus(0);
    else
        FocusQSO(focused);
    // Only when the same QSO was found again. With an offset of 10, a QSO now on row 95 gives the
    // top row 85; on row 4 the result would be -6, and the list starts at 0.
    if (offset >= 0 && m_grid.FocusedNode() && CurrentQSONr(true) == focused)
        m_grid.SetTopRow(std::max(0, m_grid.AbsoluteVisibleIndex(m_grid.FocusedNode()) - offset));

    if (AutoBestFit)
        m_control->View()->BestFitAll(true);
}

// Focuses the QSO with this number. If the result does not contain it, the focus stays where it
// is.
void TLogViewWindow::FocusQSO(qint32 qsoNr)
{
    TGridNode *node = m_grid.FindNodeByKey(QVariant(qlonglong(qsoNr)));
    // Not among the rows read: the data set finds its place by the key and reads the rows around it,
    // not every row before it.
    if (!node && TabQuery().Active() && !m_grid.KeyFieldName().isEmpty() &&
        TabQuery().SeekKey(m_grid.KeyFieldName(), qlonglong(qsoNr)))
        node = m_grid.FindNodeByKey(QVariant(qlonglong(qsoNr)));
    if (node)
        m_grid.SetFocusedNode(node);
}

// Rows are read in batches again. ReadAllRows also calls this after a cancel.
void TLogViewWindow::BeforeRequery()
{
    m_grid.SetMode(TGridMode::Partial);
}

void TLogViewWindow::StartLoadProgress(int maximum)
{
    // The maximum is at least 1, because a bar with the range 0 to 0 shows endless motion instead
    // of progress. A negative number stands for an unknown size and gives 100.
    m_progressMax = maximum < 0 ? 100 : qMax(1, maximum);
    // A cancel left over from an earlier load must not stop the new one.
    CancelLoad = false;
    m_progress->setRange(0, m_progressMax);
    m_progress->setValue(1);
}

// Reads the rest of the result into the data set and switches the grid to load-all; the caller
// then rebuilds the grid. False means cancelled: the grid is partial again and a posted command
// drops the grouping and reads the list anew. Callers hold Loading true meanwhile, since events
// are handled in between.
bool TLogViewWindow::ReadAllRows()
{
    // Lives until the method returns, by either way out, and marks the load as running for the
    // close guard.
    const TJobCloseGuard::TRun run(*m_loadGuard);
    tnk::dataset::TDataSet &ds = TabQuery();
    // The count of the last result is the better maximum; without one the size of the log is
    // taken.
    StartLoadProgress(RecordCount > 0 ? RecordCount : DBForm().QSORowCount);
    m_loadPanel->setVisible(true);
    ds.DisableControls();
    ds.ReserveRows(RecordCount);
    ds.ReadOnByStatement();
    // About fifty batches, but none under 50 rows: 20000 rows are read 400 at a time, 1000 rows 50
    // at a time and not 20.
    const int step = qMax(50, m_progressMax / 50);
    // A repaint per batch cost a tenth of the load: the bar moves and the window answers a few times a
    // second, which is all the eye and the cancel button need.
    constexpr qint64 kShowEveryMs = 100;
    QElapsedTimer shown;
    while (!ds.AllFetched()) {
        ds.FetchMore(step);
        // The timer is not valid before the first batch, so that one is shown at once. The last
        // batch is shown too, however soon it comes, so the bar ends on the full count.
        if (shown.isValid() && shown.elapsed() < kShowEveryMs && !ds.AllFetched())
            continue;
        shown.start();
        m_progress->setValue(qMin(m_progressMax, ds.FetchedCount()));
        emit LoadProgress(ds.FetchedCount());
        // Lets the window paint and take clicks and Escape; this is the only place where
        // CancelLoad can change during the loop.
        QApplication::processEvents();
        if (CancelLoad) {
            // The grid stays partial; the grouping goes and the list is read again.
            CancelLoad = false;
            // The controls were switched off above and must come on again on this way out too.
            ds.EnableControls();
            BeforeRequery();
            // Posted, because the caller still has Loading set and a direct Requery would return
            // at once. When the command arrives, the caller has finished and cleared it.
            tnk::messages::post(this, MsgProgramCommand, CmdCancelledLoad);
            UpdateLoadAllButton();
            return false;
        }
    }
    // Load-all before the data set tells its rows: the grid builds them once, by its caller's Rebuild.
    m_grid.SetMode(TGridMode::LoadAll);
    ds.EnableControls();
    return true;
}

// Reads every row at the operator's wish or because a grouping needs them, then builds the grid
// and returns to the QSO that was focused.
void TLogViewWindow::LoadAllRecords()
{
    tnk::dataset::TDataSet &ds = TabQuery();
    if (!ds.Active() || Loading)
        return;
    const qint32 focused = CurrentQSONr(true);
    Loading = true;
    // After a cancel Loading must still be cleared, or the posted command could not read the list
    // again.
    if (!ReadAllRows()) {
        Loading = false;
        return;
    }
    // ReadAllRows has only switched the mode; the grid's rows come from this call.
    m_grid.Rebuild();
    Loading = false;
    // the rebuilt rows are new to the view: without this it shows no current row
    if (focused > 0)
        FocusQSO(focused);
    // Count, button and status follow the mode, so they come after the rebuild.
    TakeRowCount();
    UpdateLoadAllButton();
    UpdateStatusText();
}

// Takes over the grouping the operator made with the column headers. An empty list ends the
// grouping; the rows already read are then only arranged anew.
void TLogViewWindow::GroupingChanged(const QList<int> &columns)
{
    if (Loading)
        return;
    m_grid.SetGrouping(columns);
    // Groups need every row: a grid that reads in batches reads them all first.
    if (m_grid.Mode() == TGridMode::Partial && !columns.isEmpty() && TabQuery().Active()) {
        // This also rebuilds the grid. If the operator cancels, the mode stays partial and the
        // part below for the groups is skipped.
        LoadAllRecords();
    } else {
        const qint32 focused = CurrentQSONr(true);
        m_grid.Rebuild();
        if (focused > 0)
            FocusQSO(focused);
    }
    // New groups start closed, on the first of them; for the best fit the first group's QSOs are open.
    TGridNode *first = nullptr;
    if (m_grid.Mode() == TGridMode::LoadAll && !m_grid.Grouping().isEmpty() && !m_grid.TopNodes().empty() &&
        TabQuery().Active())
        first = m_grid.TopNodes().front().get();
    TGridNode *row = first;
    if (first) {
        m_grid.CollapseAll();
        // Opens the first group on each level down to the first QSO. Grouped by band and mode,
        // that is the first band, then its first mode, and row ends on the first QSO inside.
        while (row->IsGroup() && !row->Children.empty()) {
            m_grid.SetExpanded(row, true);
            row = row->Children.front().get();
        }
        m_grid.SetFocusedNode(first);
    }
    // The first column makes room for the groups' indentation.
    if (AutoBestFit)
        m_control->View()->BestFitAll(true);
    if (first) {
        // The data set stands on the first QSO inside it.
        if (!row->IsGroup() && !m_grid.KeyFieldName().isEmpty())
            TabQuery().SeekKey(m_grid.KeyFieldName(), m_grid.KeyValue(row));
        // The groups were open only for measuring the columns and for finding the first QSO; now
        // all are closed and the focus returns to the first group.
        m_grid.CollapseAll();
        m_grid.SetFocusedNode(first);
    }
}

void TLogViewWindow::TakeRowCount()
{
    // Footer, status line and load progress tell one count: the rows of the whole result, which the
    // engine counts without the window reading them.
    tnk::dataset::TDataSet &ds = TabQuery();
    // A closed data set counts as no rows, which also clears the count from the status line.
    RecordCount = ds.Active() ? ds.CountAllRows() : 0;
    m_grid.SetTotalRows(RecordCount);
    // At least 1, so that an empty result does not put the bar into endless motion.
    m_progressMax = qMax(1, RecordCount);
    m_progress->setRange(0, m_progressMax);
    m_progress->setValue(qMin(m_progressMax, ds.FetchedCount()));
}

// Keeps the button and the load panel in step with the mode. The panel goes once the grid holds
// everything and otherwise shows only while an open result still has unread rows.
void TLogViewWindow::UpdateLoadAllButton()
{
    if (m_grid.Mode() == TGridMode::LoadAll) {
        m_loadAllBtn->setText(TranslateText(QStringLiteral("All loaded")));
        m_progress->setValue(m_progress->maximum());
        m_loadPanel->setVisible(false);
    } else {
        m_loadAllBtn->setText(TranslateText(QStringLiteral("Load all Records")));
        m_loadPanel->setVisible(TabQuery().Active() && !TabQuery().AllFetched());
    }
}

// ---- state -----------------------------------------------------------------------------------------

void TLogViewWindow::SetRefreshNeeded(bool needed)
{
    // Besides informing the operator, the flag lets the next Requery run without being forced.
    RefreshNeeded = needed;
    UpdateStatusText();
}

// The hint that the list is out of date goes before the count, and a count of zero leaves the line
// empty. The text is kept in m_statusText even if this view may not write it now, so that
// ActivationStep can show it.
void TLogViewWindow::UpdateStatusText()
{
    if (RefreshNeeded)
        m_statusText = TranslateText(QStringLiteral("TQRefresh"));
    else if (RecordCount != 0) {
        m_statusText =
            FormatPattern(TranslateText(QStringLiteral("NROFSELREC")), {QString::number(RecordCount)});
    } else
        m_statusText.clear();
    if (IsCurrentView())
        if (QLabel *line = ShellState().SecondStatusPanel)
            line->setText(m_statusText);
}

// The main window's current child owns the line, also while a dialog it opened (a custom filter) is
// closing and the activation has not come back yet; every other child leaves it alone.
bool TLogViewWindow::IsCurrentView() const
{
    // Inside the main window the area decides which child is current; a view standing alone goes
    // by whether its window is active.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()); sub && sub->mdiArea())
        return sub->mdiArea()->currentSubWindow() == sub;
    return isActiveWindow();
}

// Puts the title together from the kind of view, its source, the file and the description. Of the
// file only the part after the last slash is shown: "views/dx.def" gives "[dx.def]".
void TLogViewWindow::UpdateCaption()
{
    QString source;
    if (SourceGroupID != 0) {
        const QString name = QSOGroups().GetGroupName(SourceGroupID);
        // A group without a name is taken as no longer there, and the view falls back on the whole
        // log.
        if (name.isEmpty())
            SourceGroupID = 0;
        else
            source = TranslateText(QStringLiteral("QSOGROUP")) + u' ' + name;
    }
    // Tested again and not as an else, because the block above may just have set the number to 0.
    if (SourceGroupID == 0)
        source = TranslateText(QStringLiteral("LOGDB"));
    QString caption = GetWindowKindName() + QStringLiteral(": ") + source + QStringLiteral(", [") +
                      ReportFileName.section(u'/', -1) + QStringLiteral("] ");
    if (!Description.isEmpty())
        caption += QStringLiteral("/ ") + Description;
    setWindowTitle(caption);
}

void TLogViewWindow::SetFileName(const QString &name)
{
    // Kept as written: file names on this system are case-sensitive.
    if (name.compare(ReportFileName, Qt::CaseInsensitive) == 0 && name.size() == ReportFileName.size())
        return;
    ReportFileName = name;
    // Before Create there are no settings to write to, so only the name and the title change.
    if (m_ini)
        m_ini->WriteString(QStringLiteral("File_Name"), name);
    UpdateCaption();
}

// The number of the focused QSO, or -1 for none. Unless quiet is set, none is also told to the
// operator in a message, so callers that run without being asked must pass true.
qint32 TLogViewWindow::CurrentQSONr(bool quiet)
{
    qint32 nr = -1;
    const TGridNode *node = m_grid.FocusedNode();
    if (node && !node->IsGroup())
        nr = qint32(m_grid.KeyValue(node).toLongLong());
    // The grid's key gave nothing: it may have no key field, or a group row is focused. Then the
    // L_QSONR field is asked, for the focused row or, without a focused QSO row, for the data
    // set's current record.
    if (nr <= 0 && TabQuery().Active()) {
        if (const auto *f = TabQuery().FindField(QStringLiteral("L_QSONR"))) {
            // The focused row's own QSO, never that of the row the data set read last: a row whose QSO
            // was deleted meanwhile (shown empty) names none.
            if (node && !node->IsGroup())
                nr = node->Row >= 0 && node->Row < TabQuery().FetchedCount()
                         ? qint32(TabQuery().RowValue(node->Row, f->Index()).toLongLong())
                         : -1;
            else if (TabQuery().RecNo() >= 0)
                nr = qint32(f->AsInteger());
        }
    }
    // Zero and negative numbers name no QSO; all of them become -1, so callers can test for a
    // positive number.
    if (nr <= 0)
        nr = -1;
    if (nr < 0 && !quiet) {
        TMessageBoxRequest request;
        request.text = TranslateText(QStringLiteral("GWnoQSONr"));
        ShowMessageBox(this, request);
    }
    return nr;
}

// Moves the focus by kind: 0 first QSO, 1 previous, 2 next, 3 last. If there is no such row, the
// focus stays.
void TLogViewWindow::MoveFocus(int kind)
{
    TGridNode *node = nullptr;
    // With every row in the grid, the way goes through its nodes, groups included; in partial mode
    // it goes by row numbers and reads rows as needed.
    if (m_grid.Mode() == TGridMode::LoadAll || !TabQuery().Active()) {
        const auto &top = m_grid.TopNodes();
        if (top.empty())
            return;
        if (kind == 0 || kind == 3) {
            node = (kind == 0 ? top.front() : top.back()).get();
            // Goes down through the groups to a QSO: the first child each time for the first one,
            // the last child for the last one.
            while (node->HasChildren())
                node = (kind == 0 ? node->Children.front() : node->Children.back()).get();
        } else if (m_grid.FocusedNode()) {
            node = FindEdgeLeaf(m_grid, m_grid.FocusedNode(), kind == 1, false);
        }
    } else {
        tnk::dataset::TDataSet &ds = TabQuery();
        // The first QSO, or one before the first placed: the rows before those placed come first.
        if (kind == 0)
            m_grid.PlaceToStart();
        else if (kind == 1 && (!m_grid.FocusedNode() || m_grid.FocusedNode()->Row <= 0))
            m_grid.PlaceBefore(1);
        // Read after the placing above, which can put rows in front of the focused one and so
        // change its number.
        const int current = m_grid.FocusedNode() ? m_grid.FocusedNode()->Row : -1;
        int row = 0;
        if (kind == 3) {
            // The last QSO placed, without the rows between when they are many (read when shown).
            m_grid.PlaceToEnd();
            // An empty list gives -1 here, which the range test below turns away.
            row = m_grid.VisibleCount() - 1;
        } else if (kind == 1) {
            row = qMax(0, current - 1);
        } else if (kind == 2) {
            row = current + 1;
            // Stepping past the rows read so far brings in the next batch; at the true end nothing
            // more comes and the range test fails.
            if (row >= ds.FetchedCount() && m_grid.canFetchMore({}))
                m_grid.fetchMore({});
        }
        if (row >= 0 && row < m_grid.VisibleCount())
            node = m_grid.TopNode(row);
    }
    // The keyboard goes to the grid as well, so that the arrow keys work after a click on a
    // navigation button.
    if (node) {
        m_grid.SetFocusedNode(node);
        m_control->View()->setFocus();
    }
}

// Finds the column that holds the call for the callbook button. L_CALL is looked for in all
// columns before C_CALL is tried, so it wins wherever it stands.
void TLogViewWindow::FindCallField()
{
    m_callField.clear();
    for (const char *name : {"L_CALL", "C_CALL"}) {
        for (int i = 0; i < m_grid.ColumnCount() && m_callField.isEmpty(); ++i) {
            const tnk::grid::TGridColumn &c = m_grid.Column(i);
            // A column matches by its field name, by its caption, or by the field behind its
            // expression, so a renamed column is found too.
            if (c.FieldName.compare(QLatin1String(name), Qt::CaseInsensitive) == 0 ||
                c.Caption.compare(QLatin1String(name), Qt::CaseInsensitive) == 0 ||
                TViewQuery::FieldNameOfExpr(m_query.FieldExprOfTag(c.Tag)) == QLatin1String(name))
                m_callField = c.FieldName;
        }
        if (!m_callField.isEmpty())
            break;
    }
    // Without a call column the button could look up nothing, so it is hidden.
    for (QAction *a : m_toolBar->actions())
        if (m_toolBar->widgetForAction(a) == m_callbookBtn)
            a->setVisible(!m_callField.isEmpty());
}

void TLogViewWindow::UpdateQuickInfo(bool force)
{
    // Nothing is sent during a load, when the focus moves without the operator. Force overrides
    // only the switch for automatic updating, not this.
    if (Loading || !(AutoQuickInfo || force))
        return;
    // Asked quietly, because this runs with each change of focus.
    const qint32 nr = CurrentQSONr(true);
    if (nr > 0)
        StatsSeam().LoadQuickViewQSO(nr);
}

// Writes the switches and the order under the keys Create reads. It needs the settings object that
// Create makes.
void TLogViewWindow::SaveSettings()
{
    m_ini->WriteBool(QStringLiteral("UpadteQuickInfo"), AutoQuickInfo);
    m_ini->WriteBool(QStringLiteral("BestFitforGrid"), AutoBestFit);
    m_ini->WriteBool(QStringLiteral("RefreshAutomatic"), AutoRefresh);
    m_ini->WriteString(QStringLiteral("Orderby"), m_query.OrderSetting);
    m_ini->WriteIni();
}

// ---- filter ----------------------------------------------------------------------------------------

QString TLogViewWindow::FilterBarText() const
{
    // The grid's own filter comes as readable text with its words translated; the other conditions
    // are shown as SQL.
    QString text = m_grid.FilterText([](const QString &native) { return TranslateText(native); });
    // Tracks whether something stands before the next part. With base condition A, filter F and
    // selection S the text is "A and F and S"; without a filter it is "A and S", with no stray
    // "and".
    QString separator = text.isEmpty() ? QString() : QStringLiteral(" and ");
    if (!m_query.BaseWhere.isEmpty()) {
        text = m_query.BaseWhere + separator + text;
        separator = QStringLiteral(" and ");
    }
    if (!m_query.AppliedSelectionCond.isEmpty()) {
        text += separator + m_query.AppliedSelectionCond;
        separator = QStringLiteral(" and ");
    }
    if (!m_query.AppliedAdditionalCond.isEmpty())
        text += separator + m_query.AppliedAdditionalCond;
    return text.trimmed();
}

void TLogViewWindow::UpdateFilterStatus()
{
    m_control->FilterBar()->Refresh();
}

// The grid's filter as an SQL condition, or an empty text when nothing is filtered.
QString TLogViewWindow::FilterSQL() const
{
    if (!m_grid.Filtering())
        return {};
    TFilterColumns columns;
    columns.FieldExprs = m_query.FieldExprs;
    // The filter knows columns by index, the expressions are found by tag; 0 tells that there is
    // no such column.
    columns.TagOf = [this](int column) {
        return column >= 0 && column < m_grid.ColumnCount() ? m_grid.Column(column).Tag : 0;
    };
    return FilterToSQL(m_grid.Filter(), columns);
}

void TLogViewWindow::FilterChanged()
{
    // A filter change during a load, after a cancel or before a definition is loaded must not
    // start a run.
    if (Loading || CancelLoad || m_query.BaseSQL.isEmpty())
        return;
    if (m_grid.Mode() == TGridMode::LoadAll) {
        // The grid holds the rows and filters them itself, so the statement must not filter as
        // well.
        m_query.FilterCond.clear();
        // Rows an earlier filter left out of the statement are read again; otherwise the grid filters
        // the rows it holds.
        const bool rerun = !m_query.AppliedFilterCond.isEmpty() ||
                           (!m_grid.Filtering() && !m_query.AppliedSelectionCond.isEmpty());
        // If the statement's parts turn out unchanged in spite of this, the rows held are arranged
        // anew below.
        if (rerun && m_query.NeedsRebuild(true)) {
            RebuildQuery();
            return;
        }
        const qint32 focused = CurrentQSONr(true);
        m_grid.Rebuild();
        if (focused > 0)
            FocusQSO(focused);
        UpdateFilterStatus();
        return;
    }
    // In partial mode the grid does not have all rows, so only the statement can filter them.
    m_query.FilterCond = FilterSQL();
    RebuildQuery();
    UpdateFilterStatus();
}

QVariantList TLogViewWindow::FilterValues(int column)
{
    if (column < 0 || column >= m_grid.ColumnCount())
        return {};
    const QString expression = m_query.FieldExprOfTag(m_grid.Column(column).Tag);
    tnk::jet::Connection *db = TabQuery().Connection();
    // A column without an expression has nothing to ask the database for, so its list stays empty.
    if (expression.isEmpty() || !db)
        return {};
    QString table, field;
    TViewQuery::SplitFieldExpr(expression, table, field);
    // The table name is needed bare: "[LOGBOOK]" becomes "LOGBOOK".
    table.remove(u'[').remove(u']');
    // Limited by the view's present conditions, so the list offers only values that can occur in
    // it.
    return ColumnFilterValues(*db, table, field, m_query.CurrentWhere);
}

// ---- order -----------------------------------------------------------------------------------------

void TLogViewWindow::ColumnClick(int column, Qt::KeyboardModifiers modifiers)
{
    if (column < 0 || column >= m_grid.ColumnCount())
        return;
    tnk::grid::TGridColumn &c = m_grid.Column(column);
    const bool multi = modifiers.testFlag(Qt::ShiftModifier);
    const bool remove = modifiers.testFlag(Qt::ControlModifier);
    // With all rows held, the grid sorts by itself and no statement runs.
    if (m_grid.Mode() == TGridMode::LoadAll) {
        // A column sorted ascending turns to descending; a column sorted descending or not at all
        // becomes ascending.
        const Qt::SortOrder order =
            c.SortIndex >= 0 && c.SortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        m_grid.SortBy(column, order, multi);
        m_grid.Rebuild();
        ColumnSorting(column);
        return;
    }
    m_query.OrderBy.clear();
    // Lookup, memo and binary fields are not used as an order of the statement; a click on them
    // leaves the sorted columns as they are.
    if (const auto *f = TabQuery().FindField(c.FieldName))
        if (f->Kind() == tnk::dataset::FieldKind::Lookup || f->DataType() == tnk::jet::JetType::Memo ||
            f->DataType() == tnk::jet::JetType::Binary)
            return;
    const bool wasAscending = c.SortIndex >= 0 && c.SortOrder == Qt::AscendingOrder;
    // Without Shift the other columns leave the sorting. The clicked one keeps its state, so a
    // second click can turn its direction.
    if (!multi)
        for (int i = 0; i < m_grid.ColumnCount(); ++i)
            if (i != column)
                m_grid.Column(i).SortIndex = -1;
    // Ctrl takes the clicked column out. Without Shift the others are out already, so nothing
    // stays sorted.
    if (remove)
        c.SortIndex = -1;
    else
        m_grid.SortBy(column, wasAscending ? Qt::DescendingOrder : Qt::AscendingOrder, true);
    SortColumn = column;
    OrderBySortedColumns();
    ColumnSorting(column);
}

// Turns the sorting marked in the grid's columns into the order of the statement and runs it. Used
// in partial mode, where the rows on hand are only part of the result.
void TLogViewWindow::OrderBySortedColumns()
{
    std::vector<std::pair<int, int>> sorted;
    for (int i = 0; i < m_grid.ColumnCount(); ++i)
        if (m_grid.Column(i).SortIndex >= 0)
            sorted.emplace_back(m_grid.Column(i).SortIndex, i);
    // Sorting the pairs by their first number gives the rank, not the place on screen: column 4
    // with SortIndex 0 comes before column 1 with SortIndex 1.
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::pair<QString, bool>> terms;
    for (const auto &[index, i] : sorted)
        terms.emplace_back(m_query.FieldExprOfTag(m_grid.Column(i).Tag),
                           m_grid.Column(i).SortOrder == Qt::DescendingOrder);
    m_query.OrderBy = m_query.OrderOfSortedColumns(terms);
    m_query.OrderSetting = m_query.OrderBy.left(80);
    // With no sorted column OrderBy becomes "$" and is not left empty, while OrderSetting, the
    // text that is stored, stays empty.
    if (m_query.OrderBy.isEmpty())
        m_query.OrderBy = QStringLiteral("$");
    RebuildQuery();
}

// Called after a column was sorted. If it is the one the field map lists under YEAR, month, day
// and time are to follow it, since a year alone leaves the QSOs within it unordered.
void TLogViewWindow::ColumnSorting(int column)
{
    SortColumn = column;
    if (column < 0 || column >= m_grid.ColumnCount())
        return;
    // The entries have the form KEY=field; the key is compared exactly, the field without regard
    // to case.
    for (const QString &entry : BaseFieldMap())
        if (entry.section(u'=', 0, 0) == QLatin1String("YEAR") &&
            entry.section(u'=', 1).compare(m_grid.Column(column).FieldName, Qt::CaseInsensitive) == 0) {
            // After the grid has finished its own sorting.
            tnk::messages::post(this, MsgProgramCommand, CmdDateTimeSort);
            return;
        }
}

// Maps parts of the base statement to its fields. It is worked out again only when the base
// statement has changed, as it is asked for with each sorting.
const QStringList &TLogViewWindow::BaseFieldMap()
{
    const QString sql = m_query.BaseSQL.join(u' ');
    if (sql != m_fieldMapSql) {
        m_fieldMap.clear();
        BuildQueryFieldMap(sql, 0, m_fieldMap);
        m_fieldMapSql = sql;
    }
    return m_fieldMap;
}

// Sorts by year, month, day and time in one direction. With reset the other sorted columns are
// dropped first and the focus goes to the first row afterwards; without it these columns join the
// present sorting.
void TLogViewWindow::DateTimeSort(bool reset)
{
    const QStringList map = BaseFieldMap();
    // Looks up the grid column for a key of the map; -1 when the statement or the grid does not
    // have it.
    auto columnOf = [&](const char *key) {
        for (const QString &entry : map)
            if (entry.section(u'=', 0, 0) == QLatin1String(key))
                return m_grid.FindColumnByField(entry.section(u'=', 1));
        return -1;
    };
    const int year = columnOf("YEAR");
    if (reset)
        m_grid.BeginUpdate();
    // The state of the column being sorted, else of the year column: an unsorted one unsorts them all.
    const int from = SortColumn >= 0 && SortColumn < m_grid.ColumnCount() ? SortColumn : year;
    // State and direction must be read before ClearSorting below wipes them. With neither a sorted
    // nor a year column the result is sorted ascending.
    const bool sorted = from < 0 || m_grid.Column(from).SortIndex >= 0;
    const Qt::SortOrder direction = from < 0 ? Qt::AscendingOrder : m_grid.Column(from).SortOrder;
    if (reset)
        m_grid.ClearSorting();
    // The order of this list is the rank: each SortBy keeps the ones before it. Missing columns
    // are passed over.
    for (const int c : {year, columnOf("MONTH"), columnOf("DAY"), columnOf("L_TIME")}) {
        if (c < 0)
            continue;
        if (sorted)
            m_grid.SortBy(c, direction, true);
        else
            m_grid.Column(c).SortIndex = -1;
    }
    if (reset)
        m_grid.EndUpdate();
    // A grid holding all rows only arranges them anew; in partial mode the new order goes into the
    // statement.
    if (m_grid.Mode() == TGridMode::LoadAll)
        m_grid.Rebuild();
    else
        OrderBySortedColumns();
    if (reset) {
        MoveFocus(0);
        // Forgotten after use, so that the next call goes by the year column unless another was
        // sorted meanwhile.
        SortColumn = -1;
    }
}

// Compares two cells when the grid sorts. Bands go by the number at their start, so "80m" comes
// before "160m"; compared as text it would be the other way round.
int TLogViewWindow::CompareColumn(int column, const QVariant &a, const QVariant &b) const
{
    if (column >= 0 && column < m_grid.ColumnCount() &&
        TViewQuery::FieldNameOfExpr(m_query.FieldExprOfTag(m_grid.Column(column).Tag)) ==
            QLatin1String("BAND")) {
        const double x = LeadingNumber(a.toString()), y = LeadingNumber(b.toString());
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return tnk::grid::CompareGridValues(a, b);
}

// Reduces the list to the first or last QSO of each group of equal values in the given columns. No
// tags at all ends this and brings the full list back.
void TLogViewWindow::SetFirstOfGroup(const QList<int> &tags, bool first)
{
    QStringList list;
    // Turns false if a column has no expression; a grouping over only some of the chosen columns
    // would give another result than the one asked for.
    bool complete = !tags.isEmpty();
    for (int tag : tags) {
        const QString expr = m_query.FieldExprOfTag(tag).trimmed();
        if (expr.isEmpty()) {
            complete = false;
            break;
        }
        // Quoted, because a field may bear a name that is a reserved word in SQL.
        list << QuoteReservedFieldName(expr);
    }
    for (QAction *a : m_toolBar->actions())
        if (m_toolBar->widgetForAction(a) == m_firstInfoLab)
            a->setVisible(!tags.isEmpty());
    // All three parts must be cleared together: an aggregate without its group clause would not
    // make a valid statement.
    if (tags.isEmpty()) {
        m_query.OrderBy.clear();
        m_query.GroupAggregate.clear();
        m_query.GroupByClause.clear();
        m_firstBtn->setChecked(false);
        RebuildQuery();
        return;
    }
    m_firstInfoLab->setText(TranslateText(QStringLiteral("First by : ")) + list.join(u','));
    if (!complete)
        return;
    m_firstBtn->setChecked(true);
    m_query.GroupAggregate = first ? QStringLiteral("First") : QStringLiteral("Last");
    // Two columns QSO.L_CALL and QSO.L_MODE give " group by QSO.L_CALL,QSO.L_MODE ". The blanks at
    // both ends keep it apart from what is joined to it.
    m_query.GroupByClause = QStringLiteral(" group by ") + list.join(u',') + u' ';
    // The list is ordered by the first grouping column, so the sort marks in the grid no longer
    // hold and are cleared below.
    m_query.OrderBy = list.first();
    // Carries the selection in force over into the new statement.
    m_query.SelectionCond = m_query.AppliedSelectionCond;
    m_grid.ClearSorting();
    RebuildQuery();
}

void TLogViewWindow::FirstOfGroupClick(bool down)
{
    // The button has come up: the grouping ends. The second argument does not matter without tags.
    if (!down) {
        SetFirstOfGroup({}, true);
        return;
    }
    const int focused = m_grid.FocusedColumn();
    // The choice starts from the focused column, so without one that has an expression there is
    // nothing to offer. The click has already pressed the button, so it is released.
    if (focused < 0 || focused >= m_grid.ColumnCount() ||
        m_query.FieldExprOfTag(m_grid.Column(focused).Tag).isEmpty()) {
        m_firstBtn->setChecked(false);
        return;
    }
    TSelGroupFieldsDialog dialog(this);
    for (int i = 0; i < m_grid.ColumnCount(); ++i)
        dialog.AddField(m_grid.Column(i).Caption, m_grid.Column(i).Tag);
    // The focused column is suggested as the first to group by.
    dialog.SelectField(m_grid.Column(focused).Tag);
    if (ExecModalDialog(dialog) == QDialog::Accepted) {
        SetFirstOfGroup(dialog.GroupTags(), dialog.FirstChosen());
    } else {
        // Cancelled: the button pressed by the click comes up again, and the statement stays as it
        // was.
        m_firstBtn->setChecked(false);
        m_firstInfoLab->setText(TranslateText(QStringLiteral("First by : ")));
    }
}

// ---- row actions -----------------------------------------------------------------------------------

void TLogViewWindow::EditClick()
{
    const qint32 nr = CurrentQSONr();
    if (nr > 0)
        EditQSO(nr);
}

void TLogViewWindow::MapClick()
{
    const qint32 nr = CurrentQSONr();
    if (nr <= 0)
        return;
    MapSeam().OpenMapWindow(QString());
    // Opening may leave no window behind, so this is asked before the QSO is sent to it.
    if (MapSeam().MapWindowExists())
        MapSeam().ShowQSOOnMap(nr);
}

void TLogViewWindow::QuickInfoClick()
{
    // The window is opened first, so that the values loaded next have a place to appear. Forced,
    // since the operator asked for it even if automatic updating is off.
    StatsSeam().OpenQuickInfoWindow(QString());
    UpdateQuickInfo(true);
}

void TLogViewWindow::CallbookClick()
{
    if (m_callField.isEmpty() || !TabQuery().Active())
        return;
    const TGridNode *node = m_grid.FocusedNode();
    // Looked up by field name at each click, as the index of the column may have changed since
    // FindCallField ran.
    const int column = m_grid.FindColumnByField(m_callField);
    if (!node || node->IsGroup() || column < 0)
        return;
    // Null means there is no callbook window to fill, and the click does nothing.
    if (TCallBookEditForm *form = ShowCallBookEditWindow())
        form->SetCall(m_grid.NodeValue(node, column).toString());
}

void TLogViewWindow::ShowNote()
{
    const TGridNode *node = m_grid.FocusedNode();
    const int column = m_grid.FocusedColumn();
    // Group rows have no field values, and the focus may stand on no column at all.
    if (!node || node->IsGroup() || column < 0 || column >= m_grid.ColumnCount())
        return;
    TMemoDlg dialog(this);
    dialog.SetLines(m_grid.NodeValue(node, column).toString().split(u'\n'));
    dialog.setWindowTitle(TranslateText(QStringLiteral("L_NOTE")) + QStringLiteral(": ") +
                          m_grid.Column(column).Caption);
    ExecModalDialog(dialog);
}

// ---- window events ---------------------------------------------------------------------------------

void TLogViewWindow::closeEvent(QCloseEvent *event)
{
    // Saved while the grid still has its columns and the definition its file; the settings follow,
    // and the base class closes last.
    SaveGridLayout(m_grid, m_definition);
    SaveSettings();
    TTNKBaseForm::closeEvent(event);
}

// Steps taken when the view becomes the current one: its status text, the quick info of its
// focused QSO and its size.
void TLogViewWindow::ActivationStep()
{
    UpdateStatusText();
    // Written here without asking whether the view is current, as UpdateStatusText does, because
    // that answer may still lag behind during the activation.
    if (QLabel *line = ShellState().SecondStatusPanel)
        line->setText(m_statusText);
    UpdateQuickInfo(false);
    RestoreIfMinimised();
}

// Only the shared line is cleared. m_statusText keeps the text for the next activation.
void TLogViewWindow::DeactivationStep()
{
    // The child taking over writes its own line after this; a window of another kind finds it empty.
    if (QLabel *line = ShellState().SecondStatusPanel)
        line->clear();
}
