/*
 * A window that loads a cross-table definition, runs it as a query and shows the result in a grid,
 * with a bar for adding the listed QSOs to a group. Loading a file or changing the selection
 * replaces m_definition, and both end in RunCrossTable, which refills m_query and m_grid. The
 * group actions take QSO numbers from the query's current row and add them to m_targetGroup. The
 * constructor leaves the grid hidden and empty; DeferredInit shows it and loads the first
 * definition. Options are read from m_ini at the start and written back on closing.
 */
#include "stats/ui/pivot_window.h"

#include "core/base/dialog_hooks.h"
#include "core/base/help_topics.h"
#include "core/base/program_environment.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/seams/convert_seam.h"
#include "core/shell/main_window.h"
#include "core/widgets/messages.h"
#include "core/widgets/property_sets.h"
#include "core/widgets/window_settings.h"
#include "logview/ui/group_view.h"
#include "logview/ui/qso_group_dialog.h"
#include "platform/grid/widgets/grid_view.h"
#include "qso/qso_groups.h"
#include "stats/cross_table_sql.h"
#include "stats/logging.h"
#include "stats/ui/cross_table_grid.h"
#include "stats/ui/qso_selection_page.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QShowEvent>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace {

// The constructor and OpenPivotWindow both use this group, so the sets offered for choice are
// those the window then reads.
const QString kGroup = QStringLiteral("PIVOTVIEW");

// A function and not a constant, so that the text is translated anew at each call.
QString SelectionInfo()
{
    return TranslateText(
        QStringLiteral("Bitte geben Sie die Auswahlkriterien ein mit welchen die QSO's für die "
                       "Kreuztabellenauswertung ausgewählt werden sollen."));
}

// A title of the word for cross table and a suffix: written anew when the language changes, unless
// something else titled the window since.
void SetCrossTableTitle(QWidget *window, const QString &suffix)
{
    window->setWindowTitle(TranslateText(QStringLiteral("Kreuztabelle")) + suffix);
    window->setProperty("tnkTitleSuffix", suffix);
    // Read back from the window after it was set, so the LanguageChanged handler can compare it
    // directly with the title then shown.
    window->setProperty("tnkTitleShown", window->windowTitle());
}

} // namespace

TPivotWindow::TPivotWindow(const QString &windowName, bool nameChosen, QWidget *parent) : TTNKBaseForm(parent)
{
    setObjectName(QStringLiteral("TPivotWindow"));
    SetWindowHelpKeyword(this, QString::fromUtf8(tnk::help::PivotTables));
    setWindowTitle(QStringLiteral("Kreuz-Tabellen Ansicht"));

    m_query.setObjectName(QStringLiteral("PivotQuery"));
    m_query.SetReadOnly(true);
    if (MainConnection().Connected())
        m_query.SetConnection(&MainConnection().Jet());
    m_grid.SetMode(tnk::grid::TGridMode::LoadAll);

    m_control = new tnk::grid::TGridControl(this);
    m_control->setObjectName(QStringLiteral("TabGrid"));
    m_control->SetGridModel(&m_grid);
    m_control->hide();
    // Makes the view emit customContextMenuRequested, which BuildMenus connects to the popup menu;
    // the control therefore has to exist before BuildMenus runs.
    m_control->View()->setContextMenuPolicy(Qt::CustomContextMenu);

    m_groupBar = new QWidget(this);
    m_groupBar->setObjectName(QStringLiteral("GroupBar"));
    auto *bar = new QHBoxLayout(m_groupBar);
    bar->setContentsMargins(4, 2, 4, 2);
    auto *target = new QLabel(QStringLiteral("Ziel-Gruppe:"), m_groupBar);
    m_groupCombo = new QComboBox(m_groupBar);
    m_groupCombo->setObjectName(QStringLiteral("GroupCombo"));
    m_groupCombo->setMinimumWidth(160);
    target->setBuddy(m_groupCombo);
    auto *nrLabel = new QLabel(QStringLiteral("Nummer:"), m_groupBar);
    m_groupNr = new QLineEdit(m_groupBar);
    m_groupNr->setObjectName(QStringLiteral("GroupNr"));
    m_groupNr->setReadOnly(true);
    m_groupNr->setMaximumWidth(60);
    // Makes a button and appends it to the bar at once, so the order of the calls below is the
    // order on screen.
    const auto tool = [this, bar](const char *name, const QString &text, void (TPivotWindow::*run)()) {
        auto *button = new QToolButton(m_groupBar);
        button->setObjectName(QString::fromLatin1(name));
        button->setText(text);
        connect(button, &QToolButton::clicked, this, run);
        bar->addWidget(button);
    };
    bar->addWidget(target);
    bar->addWidget(m_groupCombo);
    bar->addWidget(nrLabel);
    bar->addWidget(m_groupNr);
    tool("ChooseGroupBtn", QStringLiteral("Wechseln"), &TPivotWindow::ChooseGroup);
    tool("AddSelectedBtn", QStringLiteral("Gruppe"), &TPivotWindow::AddSelectedToGroup);
    tool("AddAllBtn", QStringLiteral("Gruppe"), &TPivotWindow::AddAllToGroup);
    tool("ShowGroupBtn", QStringLiteral("Show Group"), &TPivotWindow::ShowGroup);
    bar->addStretch();
    m_groupBar->hide();
    // Qt emits activated for a choice by the user but not for setCurrentIndex(), which is why
    // FillGroupBar calls GroupChosen itself.
    connect(m_groupCombo, &QComboBox::activated, this, &TPivotWindow::GroupChosen);
    if (TTKDictionary *dictionary = Dictionary())
        connect(dictionary, &TTKDictionary::LanguageChanged, this, [this] {
            // Captions are set again on the existing columns, so a language change does not run
            // the query again.
            CaptionCrossTableColumns(m_definition, m_grid);
            // A title set by other means, such as the one with the set's description in
            // LoadDefinition, differs from the remembered text and is left alone.
            if (property("tnkTitleShown").toString() == windowTitle())
                SetCrossTableTitle(this, property("tnkTitleSuffix").toString());
        });

    // Creates the menu bar and m_toolBar, both of which the layout below takes up, and the
    // checkable actions that SetShowRecordCount sets further down.
    BuildMenus();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(findChild<QMenuBar *>(QStringLiteral("MainMenu")));
    layout->addWidget(m_toolBar);
    layout->addWidget(m_groupBar);
    layout->addWidget(m_control, 1);

    // The chosen section gives the settings; what the window writes goes to its class section.
    m_ini = new TFormINI(this);
    m_ini->SetSection(windowName);
    m_ini->SetGroup(kGroup);
    m_ini->ReadIni();
    m_ini->Setdescription(m_ini->Getdescription());
    SetCrossTableTitle(this, QStringLiteral(": "));
    SetShowRecordCount(m_ini->ReadBool(QStringLiteral("ShowNrOfRecords"), false));
    // Only the value is taken here; DeferredInit passes it to SetBestFit, which also sets the menu
    // marks.
    m_bestFit = m_ini->ReadBool(QStringLiteral("BestFitforGrid"), true);
    // With File_Name emptied, DeferredInit asks for a definition file. A "Default" set picked by
    // the user is treated so, while one named by the caller keeps its stored file.
    if (windowName.isEmpty() || (nameChosen && windowName == QLatin1String("Default")))
        m_ini->SetValue(QStringLiteral("File_Name"), QString());
    m_ini->SetSection(QStringLiteral("Default"));
    // The grid is hidden until the deferred start: without a stored place the window needs a size.
    resize(720, 420);
    m_ini->RestoreWindowPos(this);
    SetFormINI(m_ini);
    SetCapabilities(1 | 2 | 8); // print, preview, open
    // HandleProgramCommand takes codes 1 and 9 itself and hands this code 2 on to the base form.
    tnk::messages::post(this, MsgProgramCommand, 2);
}

TPivotWindow::~TPivotWindow()
{
    // Leaves the grid without a data set while the members are destroyed, whichever of the two
    // goes first.
    m_grid.SetDataSet(nullptr);
}

void TPivotWindow::BuildMenus()
{
    auto *menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("MainMenu"));
    QMenu *functions = menuBar->addMenu(QStringLiteral("&Funktionen"));
    functions->setObjectName(QStringLiteral("Funktionen1"));
    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupMenu1"));
    connect(m_control->View(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_popup->popup(m_control->View()->viewport()->mapToGlobal(at)); });

    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("ToolBar"));
    // Each entry names its action for lookup by object name and runs a callable with the window as
    // context, so the connection ends with the window.
    const auto tool = [this](const char *name, const QString &text, const std::function<void()> &run) {
        m_toolBar->addAction(text, this, run)->setObjectName(QString::fromLatin1(name));
    };
    tool("SelectionBtn", QStringLiteral("&Auswahl ändern"), [this] { ChangeSelection(); });
    tool("RefreshBtn", QStringLiteral("Liste auff&rischen"), [this] { RunCrossTable(true); });
    tool("LoadBtn", QStringLiteral("Neue Definitionen Laden"), [this] { LoadDefinition(QString()); });
    tool("PrintBtn", QStringLiteral("&Drucken"), [this] { PrintPreview(); });
    tool("ExportBtn", QStringLiteral("Export"), [this] { ExportGrid(); });
    tool("GroupBarBtn", QStringLiteral("Gruppen-Leiste anzeigen / verstecken"),
         [this] { ShowGroupBar(!GroupBarVisible()); });
    tool("CloseBtn", QStringLiteral("&Schliessen"), [this] { close(); });

    // Adds the same command to the main menu and the popup and numbers the object names, so
    // "MnuGroup" becomes "MnuGroup1" and "MnuGroup2". The pair is returned for commands whose
    // check marks must stay equal.
    const auto both = [&](const char *name, const QString &text, const std::function<void()> &run) {
        QAction *pair[2] = {};
        int i = 0;
        for (QMenu *menu : {functions, m_popup}) {
            QAction *action = menu->addAction(text, this, run);
            action->setObjectName(QString::fromLatin1(name) + QString::number(i + 1));
            pair[i++] = action;
        }
        return std::pair{pair[0], pair[1]};
    };
    both("MnuGroup", QStringLiteral("QSO-Gruppe erstellen..."), [this] { ChooseGroup(); });
    both("MnuSelection", QStringLiteral("&Auswahl ändern"), [this] { ChangeSelection(); });
    both("MnuRefresh", QStringLiteral("Liste auff&rischen"), [this] { RunCrossTable(true); });
    both("MnuLoad", QStringLiteral("Neue Definitionen Laden"), [this] { LoadDefinition(QString()); });
    functions->addSeparator();
    m_popup->addSeparator();
    both("MnuPrint", QStringLiteral("&Drucken"), [this] { PrintPreview(); });
    both("MnuExport", QStringLiteral("Export"), [this] { ExportGrid(); });
    auto bestFit = both("MnuBestFit", QStringLiteral("Apply Best Fit automatically"),
                        [this] { SetBestFit(!m_bestFit); });
    auto count = both("MnuRecordCount", QStringLiteral("Anzahl Datensätze anzeigen"),
                      [this] { SetShowRecordCount(!m_showRecordCount); });
    m_bestFitActions[0] = bestFit.first;
    m_bestFitActions[1] = bestFit.second;
    m_recordCountActions[0] = count.first;
    m_recordCountActions[1] = count.second;
    // A click changes the mark of one action only; the handler then flips the member and sets both
    // actions to it, so the two menus agree.
    for (QAction *action : {bestFit.first, bestFit.second, count.first, count.second})
        action->setCheckable(true);
    both("MnuGroupBar", QStringLiteral("Gruppen-Leiste anzeigen / verstecken"),
         [this] { ShowGroupBar(!GroupBarVisible()); });
    functions->addSeparator();
    functions->addAction(QStringLiteral("&Schliessen"), this, &QWidget::close)
        ->setObjectName(QStringLiteral("MnuClose"));
}

QString TPivotWindow::FileName() const
{
    return m_ini->GetValue(QStringLiteral("File_Name"));
}

// The constructor may have emptied the file name, in which case LoadDefinition opens the file
// dialog here. SetBestFit comes last and fits the columns again if a result is open.
void TPivotWindow::DeferredInit()
{
    m_control->show();
    LoadDefinition(FileName());
    SetBestFit(m_bestFit);
}

void TPivotWindow::LoadDefinition(const QString &fileName)
{
    QString name = fileName;
    // An empty name means that the user is to choose; cancelling leaves definition, title and
    // result as they were.
    if (name.isEmpty()) {
        name =
            ChooseFileName(this, QString(), TranslateText(QStringLiteral("Kreuztabellen-Definitionen|*.PVT")),
                           false, TranslateText(QStringLiteral("Laden eine Kreuztabellen Definition")),
                           ProgramDir() + QStringLiteral("Reports"), QStringLiteral("PVT"));
        if (name.isEmpty())
            return;
    }
    QString cause;
    if (!ReadCrossTableFile(name, m_definition, &cause)) {
        ShowErrorMessage(
            TranslateText(QStringLiteral("Die Kreuztabellendefinition %s konnte nicht geöffnet werden"))
                    .replace(QLatin1String("%s"), name) +
                QStringLiteral("\n") + cause,
            this);
        return;
    }
    // Brought into the form in which it is stored, so opening the same file in another spelling of
    // upper and lower case changes neither setting nor title.
    name = name.toUpper().left(255);
    if (name != FileName()) {
        m_ini->SetValue(QStringLiteral("File_Name"), name);
        // A set without description still names the window.
        const QString description = m_ini->Getdescription();
        // For "BANDS.PVT" this gives ", [BANDS]"; only the last extension is dropped, so "A.B.PVT"
        // gives ", [A.B]".
        const QString file = QStringLiteral(", [") + QFileInfo(name).completeBaseName() + u']';
        if (description.isEmpty())
            SetCrossTableTitle(this, file);
        else
            setWindowTitle(description + file);
    }
    // Forced even when the name is unchanged, because the file's content was read again and may
    // differ.
    RunCrossTable(true);
}

void TPivotWindow::RunCrossTable(bool forced)
{
    // An unforced call does nothing while a result is open and RefreshNeeded is not set; a closed
    // query is run in any case.
    if (m_query.Active() && !forced && !RefreshNeeded)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Cleared before the attempt, so a statement that fails does not leave the flag set.
    RefreshNeeded = false;
    // Has to be read before OpenCrossTableGrid closes the query. The place is kept by number: row
    // 12 before is row 12 after, even if another record stands there now. With no open query, -1
    // skips the return.
    const int row = m_query.Active() ? m_query.RecNo() : -1;
    try {
        OpenCrossTableGrid(m_definition, m_query, m_grid, m_control->View(), m_bestFit);
        if (row >= 0)
            m_query.MoveTo(row);
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromUtf8(e.what()), this);
    }
    QApplication::restoreOverrideCursor();
}

void TPivotWindow::ChangeSelection()
{
    // The wizard edits a copy, so a result of 2 leaves the definition in use untouched; any other
    // result takes the copy over and runs it.
    QStringList store = m_definition;
    const int result = RunQSOSelectionWizard(
        store, TranslateText(QStringLiteral("Auswahlkriterien für Kreuztabelle")), SelectionInfo());
    if (result == 2)
        return;
    m_definition = store;
    RunCrossTable(true);
}

// ---- group bar -----------------------------------------------------------------------------------

bool TPivotWindow::GroupBarVisible() const
{
    // Asks for the bar's own state; isVisible() would also be false while the window around it is
    // not shown.
    return !m_groupBar->isHidden();
}

void TPivotWindow::ShowGroupBar(bool visible)
{
    m_groupBar->setVisible(visible);
    // Filled at each showing, so groups created or renamed meanwhile appear.
    if (visible)
        FillGroupBar();
}

void TPivotWindow::FillGroupBar()
{
    TGroupList groups;
    QSOGroups().ListGroups(&groups, true);
    m_groupCombo->clear();
    // The first entry stands in when the present target is not in the list. Showing the bar
    // without a target therefore selects the first group, and with no groups at all the target
    // stays as it was.
    int current = 0;
    for (const auto &[name, id] : groups) {
        if (id == m_targetGroup)
            current = m_groupCombo->count();
        m_groupCombo->addItem(name, id);
    }
    if (m_groupCombo->count() > 0) {
        m_groupCombo->setCurrentIndex(current);
        GroupChosen(current);
    }
}

void TPivotWindow::GroupChosen(int index)
{
    // A target of 0 means no group, and the commands that add QSOs or show the group then do
    // nothing.
    m_targetGroup = index >= 0 ? m_groupCombo->itemData(index).toInt() : 0;
    if (m_targetGroup != 0)
        m_groupBar->show();
    m_groupNr->setText(QString::number(m_targetGroup));
}

void TPivotWindow::ChooseGroup()
{
    QString name;
    qint32 id = 0;
    SelectQSOGroup(name, id);
    // An id of 0 or below is taken as no choice, with GroupIdQSLPrint as the one exception.
    if (id <= 0 && id != GroupIdQSLPrint)
        return;
    // Set before the bar is shown, because FillGroupBar selects the entry that matches
    // m_targetGroup.
    m_targetGroup = id;
    ShowGroupBar(true);
}

// Gives -1 after a message when no query is open or the result has no QSO number column, 0 when
// the result is empty, else the number in the current row. Callers act only on values above 0.
qint32 TPivotWindow::CurrentQSONr()
{
    tnk::dataset::TField *field = m_query.Active() ? m_query.FindField(QStringLiteral("QSONR")) : nullptr;
    // A definition grouped by the log's own number shows it under the column's name.
    if (!field && m_query.Active())
        field = m_query.FindField(QStringLiteral("L_QSONR"));
    if (!field) {
        ShowInfoMessage(TranslateText(QStringLiteral("GWnoQSONr")), this);
        return -1;
    }
    return m_query.IsEmpty() ? 0 : qint32(field->AsInteger());
}

void TPivotWindow::AddSelectedToGroup()
{
    // The query is moved to the row focused in the grid before its number is read. A group heading
    // has no record of its own, so it leaves the query where it stands.
    if (m_query.Active())
        if (const tnk::grid::TGridNode *node = m_grid.FocusedNode(); node && !node->IsGroup())
            m_query.MoveTo(node->Row);
    const qint32 nr = CurrentQSONr();
    if (nr > 0 && m_targetGroup != 0)
        QSOGroups().AddQSO(nr, m_targetGroup);
}

void TPivotWindow::AddAllToGroup()
{
    if (!m_query.Active())
        return;
    // The walk below moves the query to its end, so the row is noted here and restored last.
    const int row = m_query.RecNo();
    TQSOGROUP &groups = QSOGroups();
    // Grid updates and group notifications are held back during the walk, so they do not follow
    // each single QSO.
    m_grid.BeginUpdate();
    groups.SetNotifySuspended(true);
    m_query.First();
    // Tested once on the first row, so a result without a number column shows its message once and
    // not for each row. An empty result gives 0 and skips the walk.
    if (CurrentQSONr() > 0 && m_targetGroup != 0) {
        for (; !m_query.Eof(); m_query.Next())
            groups.AddQSO(CurrentQSONr(), m_targetGroup);
    }
    groups.SetNotifySuspended(false);
    m_grid.EndUpdate();
    if (row >= 0)
        m_query.MoveTo(row);
}

void TPivotWindow::ShowGroup()
{
    if (m_targetGroup != 0)
        CreateGroupView(m_targetGroup, true);
}

// ---- print, export, options ----------------------------------------------------------------------

int TPivotWindow::PrintGrid(QPrinter &printer)
{
    return PrintCrossTableGrid(printer, m_grid, windowTitle());
}

void TPivotWindow::PrintPreview()
{
    PreviewCrossTableGrid(this, m_grid, windowTitle());
}

void TPivotWindow::ExportGrid()
{
    ConvertSeam().ExportGrid(m_control);
}

void TPivotWindow::SetBestFit(bool on)
{
    m_bestFit = on;
    // setChecked() does not emit triggered, so marking the actions does not call this method
    // again. Switching the option off leaves the present column widths alone.
    for (QAction *action : m_bestFitActions)
        if (action)
            action->setChecked(on);
    if (on && m_query.Active())
        m_control->View()->BestFitAll();
}

void TPivotWindow::SetShowRecordCount(bool on)
{
    m_showRecordCount = on;
    for (QAction *action : m_recordCountActions)
        if (action)
            action->setChecked(on);
}

void TPivotWindow::StoreProperties()
{
    // The keys are the ones the constructor reads, so both options return when the window is next
    // opened with these settings.
    m_ini->WriteBool(QStringLiteral("ShowNrOfRecords"), m_showRecordCount);
    m_ini->WriteBool(QStringLiteral("BestFitforGrid"), m_bestFit);
}

// ---- messages and life ---------------------------------------------------------------------------

void TPivotWindow::HandleProgramCommand(tnk::messages::WParam code, tnk::messages::LParam lParam)
{
    // Code 1 refreshes only if RunCrossTable finds a need for it, and code 9 opens the popup at a
    // fixed place in the window. The base form gets the rest.
    if (code == 1)
        RunCrossTable(false);
    else if (code == 9)
        m_popup->popup(mapToGlobal(QPoint(10, 105)));
    else
        TTNKBaseForm::HandleProgramCommand(code, lParam);
}

void TPivotWindow::HandleMessage(tnk::messages::MessageEvent &message)
{
    if (message.message() != MsgActiveFormCommand)
        return;
    // Codes 3 and 5 both lead to the preview, from which printing starts; code 4 passes an empty
    // name, so the file dialog opens.
    if (message.wParam() == 3 || message.wParam() == 5)
        PrintPreview();
    else if (message.wParam() == 4)
        LoadDefinition(QString());
}

void TPivotWindow::closeEvent(QCloseEvent *event)
{
    // The options have to be in m_ini before WriteIni() writes it.
    StoreProperties();
    m_ini->WriteIni();
    TTNKBaseForm::closeEvent(event);
}

void TPivotWindow::ActivationStep()
{
    RestoreIfMinimised();
}

void TPivotWindow::DeactivationStep()
{
    // The panel belongs to the shell and may be absent, hence the test.
    if (QLabel *line = ShellState().SecondStatusPanel)
        line->clear();
}

void TPivotWindow::showEvent(QShowEvent *event)
{
    TTNKBaseForm::showEvent(event);
    // Without a stored font the window keeps the one it has; the present font is handed to
    // ReadFont along with the key.
    if (!m_ini->GetValue(QStringLiteral("FormFont")).isEmpty()) {
        QFont font = this->font();
        setFont(m_ini->ReadFont(QStringLiteral("FormFont"), font));
    }
    RestoreIfMinimised();
}

// Asks for a property set only when no name is given and returns null if that is cancelled. The
// window deletes itself on closing, so a caller must not use the pointer after that.
TPivotWindow *OpenPivotWindow(const QString &windowName)
{
    QString name = windowName.left(80);
    bool chosen = false;
    if (name.isEmpty()) {
        name = ChooseWindowPropertySet(kGroup, TranslateText(QStringLiteral("SELFORM"))).left(80);
        // Tells the constructor that the user picked the name, which decides whether "Default"
        // keeps its stored file.
        chosen = true;
    }
    if (name == WindowCancelled)
        return nullptr;
    auto *window = new TPivotWindow(name, chosen);
    window->setAttribute(Qt::WA_DeleteOnClose);
    ShowAsMdiChild(window);
    return window;
}
