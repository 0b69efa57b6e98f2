// The log view's operations on the chosen QSOs: bulk change, delete, QSL sent, groups, export, report.

#include "core/base/dialog_hooks.h"
#include "core/base/text_patterns.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/seams/convert_seam.h"
#include "core/seams/not_available.h"
#include "core/widgets/dialog_presenter.h"
#include "core/widgets/window_settings.h"
#include "logview/chosen_qsos.h"
#include "logview/default_view.h"
#include "logview/logging.h"
#include "logview/ui/grid_printing.h"
#include "logview/ui/group_view.h"
#include "logview/ui/log_view_window.h"
#include "logview/ui/qso_group_dialog.h"
#include "logview/ui/refresh_dialog.h"
#include "logview/ui/report_window.h"
#include "logview/ui/value_pickers.h"
#include "platform/grid/widgets/grid_view.h"
#include "qso/qso_groups.h"
#include "qso/ui/qso_edit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <set>

using namespace tnk::logview;

namespace {

// For pickers where an empty result means that nothing was chosen; nullopt passes that on as "no
// value".
std::optional<QString> UnlessEmpty(const QString &value)
{
    return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
}

// For pickers where the empty string is a possible choice: only the PickCancelled marker becomes
// nullopt, and an empty pick goes through as a value.
std::optional<QString> UnlessCancelled(const QString &value)
{
    return value == PickCancelled ? std::nullopt : std::optional<QString>(value);
}

// The pickers of the log view, else an input box; current: the focused QSO's value of the column.
std::optional<QString> AskBulkValue(QWidget *parent, const TBulkTarget &target, const QString &caption,
                                    const QVariant &current)
{
    const QString shown = current.isNull() ? QString() : current.toString();
    switch (target.source) {
    case TValueSource::Band:
        return UnlessEmpty(PickBand());
    case TValueSource::Mode:
        return UnlessEmpty(PickMode());
    case TValueSource::OwnQTH:
        return UnlessEmpty(PickOwnQTH());
    case TValueSource::WorkingConditions:
        return UnlessEmpty(PickWorkingConditions());
    case TValueSource::Event:
        return UnlessEmpty(PickEvent());
    case TValueSource::QSLAction:
        return UnlessCancelled(PickQSLAction(shown));
    case TValueSource::Date:
        return UnlessEmpty(PickDate());
    case TValueSource::SatMode:
        return UnlessCancelled(PickSatMode(shown));
    case TValueSource::SatName:
        return UnlessCancelled(PickSatName(shown));
    case TValueSource::ZeroOne: {
        // a flag read as a number (Jet's true is -1) is offered as the list's 0 or 1
        const QString flag = current.isNull() ? QString() : QString::number(current.toInt() != 0 ? 1 : 0);
        return UnlessCancelled(PickZeroOne(target.zeroOneName, flag));
    }
    case TValueSource::LoTWStatus:
        return UnlessCancelled(PickLoTWStatus(shown));
    case TValueSource::EQSLStatus:
        return UnlessCancelled(PickEQSLStatus(shown));
    case TValueSource::Text:
        break;
    }
    QInputDialog box(parent);
    box.setObjectName(QStringLiteral("BulkValueBox"));
    box.setWindowTitle(FormatWithText(TranslateText(QStringLiteral("UPFIELD")), caption));
    box.setLabelText(caption + u':');
    // The box opens empty and does not offer the current value. Accepting it empty returns an
    // empty string, which is a value; only leaving it without accepting returns nullopt.
    box.setTextValue(QString());
    if (ExecModalDialog(box) != QDialog::Accepted)
        return std::nullopt;
    return box.textValue();
}

} // namespace

// Collects the QSO numbers an operation works on: all rows of the table, else the selected rows,
// else the current QSO. The old content of the list is replaced in each case. False comes back
// only when nothing is selected and there is no current QSO; true can still go with an empty list,
// for instance when only group rows are selected, so callers that need rows must look at the list.
bool TLogViewWindow::FillTempList(QStringList &list, bool all)
{
    // The set drops duplicates and puts the numbers in ascending order, whatever the order in the
    // grid.
    std::set<qint64> numbers;
    tnk::dataset::TDataSet &ds = TabQuery();
    if (all) {
        if (ds.Active() && ds.FindField(QStringLiteral("L_QSONR"))) {
            // The walk moves the data set's own cursor, so the controls are detached meanwhile and
            // the old record is restored before they are attached again. FetchAll comes first so
            // that the loop covers the rows not yet loaded.
            ds.DisableControls();
            const int keep = ds.RecNo();
            ds.FetchAll();
            for (ds.First(); !ds.Eof(); ds.Next())
                numbers.insert(ds.FieldByName(QStringLiteral("L_QSONR")).AsInteger());
            if (keep >= 0)
                ds.MoveTo(keep);
            ds.EnableControls();
        }
    } else if (!Grid().SelectedNodes().empty()) {
        // Group rows stand for no single QSO and are passed over.
        for (const tnk::grid::TGridNode *node : Grid().SelectedNodes())
            if (!node->IsGroup())
                numbers.insert(Grid().KeyValue(node).toLongLong());
    } else {
        const qint32 nr = CurrentQSONr();
        if (nr <= 0) {
            list.clear();
            return false;
        }
        numbers.insert(nr);
    }
    list.clear();
    for (qint64 nr : numbers)
        list << QString::number(nr);
    return true;
}

// The list is handed to FillTempSelection even if nothing was chosen, then as an empty one. The
// return value tells the caller whether to go on with the temporary group.
bool TLogViewWindow::FillTempGroup(bool all)
{
    QStringList list;
    const bool taken = FillTempList(list, all);
    FillTempSelection(list);
    return taken;
}

// Changes the column that has the focus, in the chosen QSOs. The new value is asked for through
// the callback, which offers the focused row's value to those pickers that can show one.
void TLogViewWindow::BulkChange(bool all)
{
    const int column = Grid().FocusedColumn();
    if (column < 0 || column >= Grid().ColumnCount())
        return;
    const tnk::grid::TGridColumn &c = Grid().Column(column);
    // The query's expression for the column's tag comes first; the plain field name serves only
    // where the query has none.
    QString expression = Query().FieldExprOfTag(c.Tag);
    if (expression.isEmpty())
        expression = c.FieldName;
    QStringList chosen;
    // Nothing chosen: the bulk change finds no rows and says so; the view is stale either way.
    FillTempList(chosen, all);
    // A focused group row has no value of its own, so the pickers then start from a null value.
    const QVariant current = Grid().FocusedNode() && !Grid().FocusedNode()->IsGroup()
                                 ? Grid().NodeValue(Grid().FocusedNode(), column)
                                 : QVariant();
    const TBulkResult result =
        BulkChangeQSOs(MainConnection().Jet(), c.Caption, expression, chosen,
                       [this, &current](const TBulkTarget &target, const QString &caption) {
                           return AskBulkValue(this, target, caption, current);
                       });
    if (result != TBulkResult::Nothing && result != TBulkResult::Cancelled)
        SetRefreshNeeded(true);
}

// The result of FillTempList is not enough here, because it can be true with no rows; the list
// itself decides whether anything is deleted.
void TLogViewWindow::DeleteSelection(bool all)
{
    QStringList list;
    FillTempList(list, all);
    if (list.isEmpty())
        return;
    QList<qint32> numbers;
    for (const QString &nr : list)
        numbers << nr.toInt();
    DeleteQSOs(0, &numbers);
}

// Deletes either the one QSO given by number or those in the list; with a null pointer the list
// stays empty and qsoNr alone is passed on. The caller keeps ownership of the numbers.
void TLogViewWindow::DeleteQSOs(qint32 qsoNr, const QList<qint32> *numbers)
{
    QStringList list;
    if (numbers)
        for (qint32 nr : *numbers)
            list << QString::number(nr);
    // Painting and the data set's controls are stopped as a pair around the deletion. Each needs
    // its counterpart below, or the grid would stay frozen.
    GridControl()->setUpdatesEnabled(false);
    TabQuery().DisableControls();
    // The scope operator is needed: the member of the same name hides the free function. An
    // exception is caught here so that the lines below still run, and the view is read again after
    // a failure too, since some rows may already be gone.
    try {
        ::DeleteQSOs(qsoNr, list);
    } catch (const std::exception &error) {
        qCWarning(lcLogview, "deleting QSOs failed: %s", error.what());
        ShowErrorMessage(QString::fromUtf8(error.what()), this);
    }
    TabQuery().EnableControls();
    SetRefreshNeeded(true);
    Requery(false);
    GridControl()->setUpdatesEnabled(true);
}

void TLogViewWindow::SetQSLSent(bool all)
{
    // The box opens on the focused QSO's action where the view shows that column.
    QString current;
    const int column = Grid().FindColumnByField(QStringLiteral("L_QSL_ACTION"));
    // The column is negative when the view does not show the field, and a group row has no action;
    // in both cases the picker gets an empty string.
    if (const tnk::grid::TGridNode *node = Grid().FocusedNode(); column >= 0 && node && !node->IsGroup())
        current = Grid().NodeValue(node, column).toString();
    const QString action = PickQSLAction(current);
    // Compared with the marker and not with an empty string, so an empty action is still carried
    // out.
    if (action == PickCancelled)
        return;
    if (FillTempGroup(all))
        QSOGroups().MarkQSLSent(GroupIdTempSelection, action);
    Requery(true);
}

// Adds the QSOs to the group in TargetGroupID. Notifications and controls are held back around the
// whole loop, so a long list does not trigger them for each entry.
void TLogViewWindow::AddListToGroup(const QStringList &list)
{
    QSOGroups().SetNotifySuspended(true);
    TabQuery().DisableControls();
    for (const QString &entry : list) {
        bool ok = false;
        const qint32 nr = entry.trimmed().toInt(&ok);
        // The first entry that is no positive number ends the loop: those before it stay added,
        // those after it are not looked at.
        if (!ok || nr <= 0)
            break;
        QSOGroups().AddQSO(nr, TargetGroupID);
    }
    TabQuery().EnableControls();
    QSOGroups().SetNotifySuspended(false);
}

void TLogViewWindow::AddGrpBtnClick()
{
    QStringList list;
    if (FillTempList(list, false))
        AddListToGroup(list);
}

void TLogViewWindow::AddAllGrpBtnClick()
{
    QStringList list;
    if (FillTempList(list, true))
        AddListToGroup(list);
}

// Switches the view between the logbook (0) and a group. The choice is written to the settings at
// once, and the caption is renewed only after the view has been loaded from the new source.
void TLogViewWindow::SetSourceGroup(qint32 groupId)
{
    SourceGroupID = groupId;
    Settings()->WriteInteger(QStringLiteral("QSOGroup_ID"), groupId);
    Settings()->WriteIni();
    LoadView(0);
    UpdateCaption();
}

void TLogViewWindow::LogbooksrcClick()
{
    // Without a report file the default report definition is put back, and this happens before
    // SetSourceGroup loads the view.
    if (ReportFileName.isEmpty())
        Definition().Report.Assign(DefaultLogViewDefinition());
    SetSourceGroup(0);
}

void TLogViewWindow::HMnuGroupSrcClick()
{
    QString name;
    // Starts at -1 so that a dialog which leaves it untouched is caught by the test below.
    qint32 id = -1;
    SelectQSOGroup(name, id);
    // A cancelled choice keeps what the view shows; an unsaved group shows nothing.
    if (id <= 0 || QSOGroups().GetGroupName(id).isEmpty())
        return;
    SetSourceGroup(id);
}

// Brings the grid into the state the export expects: all records loaded and just the chosen QSOs
// selected. A failure on the way is logged, and the export is still started with whatever is
// selected by then.
void TLogViewWindow::MnuExportClick()
{
    QStringList list;
    TabQuery().DisableControls();
    try {
        // The numbers must be taken before the records are loaded and the selection is cleared,
        // because the selection is rebuilt from them. Numbers without a row in the grid are left
        // out, and the last one found keeps the focus.
        FillTempList(list, false);
        LoadAllRecords();
        Grid().ClearSelection();
        for (const QString &nr : list) {
            if (tnk::grid::TGridNode *node = Grid().FindNodeByKey(QVariant(nr.toLongLong()))) {
                Grid().SetFocusedNode(node);
                Grid().SetSelected(node, true);
            }
        }
    } catch (const std::exception &error) {
        qCWarning(lcLogview, "preparing the export failed: %s", error.what());
    }
    TabQuery().EnableControls();
    // The export is a hook that may be unset; the user is then told that the function is not
    // available.
    if (ConvertSeam().ExportGrid)
        ConvertSeam().ExportGrid(GridControl());
    else
        ReportNotAvailable(QStringLiteral("Export"));
}

void TLogViewWindow::RefreshFromCountryTable(bool selected, qint32 qsoNr)
{
    QStringList list;
    // A given number takes precedence over the selected flag, which counts only when qsoNr is 0.
    if (qsoNr != 0)
        list << QString::number(qsoNr);
    else
        FillTempList(list, !selected);
    RefreshQSOs(list, this);
}

// A preview already noted in m_printPreview blocks a second one unless always is set.
void TLogViewWindow::MnuPrtTabClick(bool always)
{
    if (m_printPreview && !always)
        return;
    const QString file = GridPrintStylesFile();
    const TGridPrintSettings settings = LoadGridPrintSettings(file);
    SaveGridPrintSettings(settings, file);
    QPrinter printer(QPrinter::HighResolution);
    SetupPrinter(printer, settings);
    QPrintPreviewDialog preview(&printer, this);
    preview.setObjectName(QStringLiteral("GridPrintPreview"));
    // The preview asks for its pages through this signal and may do so more than once, for example
    // after a change of page format, so each call must draw the complete table. The settings are
    // captured by reference, which holds because the dialog runs before this function returns.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this, &settings](QPrinter *target) { PrintGrid(*target, Grid(), settings); });
    m_printPreview = &preview;
    ExecModalDialog(preview);
}

void TLogViewWindow::PrintReport(bool all)
{
    if (FillTempGroup(all))
        ShowReportForm(this, WizardReportName);
}

// Appends the operations on chosen QSOs to the popup menu. Most come in pairs that call the same
// method with a flag for the selected or for all QSOs. Mind that RefreshFromCountryTable takes the
// flag the other way round: true means the selected ones.
void TLogViewWindow::AddChosenQSOsMenus()
{
    QMenu *menu = PopupMenu();
    // The object name identifies an entry independently of its visible text. The action is
    // returned so that the caller can add a shortcut.
    auto add = [this](QMenu *into, const char *name, const QString &text, const std::function<void()> &run) {
        QAction *a = into->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, run);
        return a;
    };
    menu->addSeparator();
    QMenu *source = menu->addMenu(QStringLiteral("QSO-Quelle..."));
    source->menuAction()->setObjectName(QStringLiteral("SourceMnu"));
    add(source, "LogbooksrcMnu", QStringLiteral("Logbuch"), [this] { LogbooksrcClick(); });
    add(source, "GroupSrcMnu", QStringLiteral("Gruppe ..."), [this] { HMnuGroupSrcClick(); });
    add(menu, "ChangeDestGrpMnu", QStringLiteral("QSO-Gruppe erstellen..."),
        [this] { ChangeDestGrpClick(); });
    add(menu, "ExportMnu", QStringLiteral("Daten e&xportieren..."), [this] { MnuExportClick(); });
    QMenu *print = menu->addMenu(QStringLiteral("&Bericht drucken"));
    add(print, "PrintSelectedMnu", QStringLiteral("Ausgewählte QSO's drucken"), [this] {
        PrintReport(false);
    })->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    add(print, "PrintAllMnu", QStringLiteral("Alle QSO's drucken"), [this] {
        PrintReport(true);
    })->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
    add(menu, "PrintTableMnu", QStringLiteral("&Tabelle Drucken"), [this] { MnuPrtTabClick(); });
    QMenu *del = menu->addMenu(QStringLiteral("Löschen"));
    del->setObjectName(QStringLiteral("DeleteMenu"));
    add(del, "DeleteSelectedMnu", QStringLiteral("Ausgewählte QSO's löschen"),
        [this] { DeleteSelection(false); });
    add(del, "DeleteAllMnu", QStringLiteral("Alle QSO's löschen"), [this] { DeleteSelection(true); });
    QMenu *change = menu->addMenu(QStringLiteral("Ändern"));
    add(change, "ChangeSelectedMnu", QStringLiteral("Ausgewählte QSO's ändern"),
        [this] { BulkChange(false); });
    add(change, "ChangeAllMnu", QStringLiteral("Alle QSO's ändern"), [this] { BulkChange(true); });
    QMenu *qsl = menu->addMenu(QStringLiteral("QSL-Send Indikator setzen"));
    add(qsl, "QSLSelectedMnu", QStringLiteral("QSL-Send Indikator für ausgewählte QSO's setzen"),
        [this] { SetQSLSent(false); });
    QMenu *refresh = menu->addMenu(QStringLiteral("QSO's von Ländertabelle / Callbuch CD nachführen"));
    refresh->menuAction()->setObjectName(QStringLiteral("RefreshCountryMnu"));
    add(refresh, "RefreshSelectedMnu", QStringLiteral("Ausgewählte QSO's nachführen"),
        [this] { RefreshFromCountryTable(true, 0); });
    add(refresh, "RefreshAllMnu", QStringLiteral("Alle QSO's nachführen"),
        [this] { RefreshFromCountryTable(false, 0); });
    // Added after the refresh entries but into the QSL submenu, so it still appears there as the
    // second entry.
    add(qsl, "QSLAllMnu", QStringLiteral("QSL-Send Indikator für alle QSO's setzen"),
        [this] { SetQSLSent(true); });
}

// ---- the group bar --------------------------------------------------------------------------------

void TLogViewWindow::BuildGroupBar()
{
    // The bar and its widgets are owned by the window through their parents, so nothing here needs
    // deleting.
    m_groupBar = new QWidget(this);
    m_groupBar->setObjectName(QStringLiteral("GroupBar"));
    auto *row = new QHBoxLayout(m_groupBar);
    row->setContentsMargins(2, 2, 2, 2);
    auto *label = new QLabel(QStringLiteral("Ziel-Gruppe:"), m_groupBar);
    label->setObjectName(QStringLiteral("GroupLabel"));
    m_grpName = new QComboBox(m_groupBar);
    m_grpName->setObjectName(QStringLiteral("GrpName"));
    m_grpName->setMinimumContentsLength(20);
    m_grpId = new QLabel(m_groupBar);
    m_grpId->setObjectName(QStringLiteral("GrpID"));
    // Each call also appends the button to the row, so the order of the connect calls below is the
    // order on screen. That is why the label, the box and the id are added first.
    auto button = [this, row](const char *name, const QString &text, const QString &hint) {
        auto *b = new QPushButton(text, m_groupBar);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(hint);
        row->addWidget(b);
        return b;
    };
    row->addWidget(label);
    row->addWidget(m_grpName);
    row->addWidget(m_grpId);
    connect(button("AddGrpBtn", QStringLiteral("Gruppe"),
                   QStringLiteral("Selektiertes QSO zur Ziel-Gruppe addieren")),
            &QPushButton::clicked, this, [this] { AddGrpBtnClick(); });
    connect(button("AddAllGrpBtn", QStringLiteral("Gruppe"),
                   QStringLiteral("Alle QSO's zur Ziel-Gruppe addieren")),
            &QPushButton::clicked, this, [this] { AddAllGrpBtnClick(); });
    connect(button("ChangeDestGrpBtn", QStringLiteral("Neue Gr."), QStringLiteral("QSO-Gruppe erstellen...")),
            &QPushButton::clicked, this, [this] { ChangeDestGrpClick(); });
    connect(button("ShowGroupButton", QStringLiteral("Show Group"), QString()), &QPushButton::clicked, this,
            [this] { ShowGroupButtonClick(); });
    row->addStretch(1);
    // The activated signal comes from a choice by the user and not from setCurrentIndex;
    // FillGroupList therefore calls GrpNameChange itself.
    connect(m_grpName, &QComboBox::activated, this, [this] { GrpNameChange(); });
    m_groupBar->setVisible(false);
}

// Group names and ids are data: the window's translation must find them as they are now.
void TLogViewWindow::ShowGroupId(qint32 id)
{
    m_grpId->setText(QString::number(id));
    // The property repeats the label's text and has to be set again whenever the text changes.
    m_grpId->setProperty("tnkNative_text", m_grpId->text());
}

qint32 TLogViewWindow::SelectedGroupId() const
{
    // The id travels as the item's data, so groups with equal names stay distinct. Without a
    // current entry the result is 0, the value for no target group.
    return m_grpName->currentIndex() >= 0 ? m_grpName->currentData().toInt() : 0;
}

void TLogViewWindow::ChangeDestGrpClick()
{
    QString name;
    qint32 id = -1;
    SelectQSOGroup(name, id);
    // Only a saved group takes QSOs: an id the dialog did not store has no name row.
    if (id <= 0 || QSOGroups().GetGroupName(id).isEmpty())
        return;
    // The order matters: FillGroupList returns at once while the bar is hidden, and it needs the
    // new target to select the right entry.
    TargetGroupID = id;
    m_groupBar->setVisible(TargetGroupID != 0);
    FillGroupList();
}

void TLogViewWindow::GroupButtonClick()
{
    // isVisibleTo asks whether the bar would show together with the window, so the toggle also
    // works while the window itself is not on screen. After hiding, the call below does nothing.
    m_groupBar->setVisible(!m_groupBar->isVisibleTo(this));
    FillGroupList();
}

// Rebuilds the box and keeps the target group selected if it still exists, otherwise the first
// entry. With groups 3, 7 and 9, target 7 selects index 1; target 12 is not found, so index 0 is
// selected and group 3 becomes the new target through GrpNameChange.
void TLogViewWindow::FillGroupList()
{
    if (!m_groupBar->isVisibleTo(this))
        return;
    TGroupList groups;
    QSOGroups().ListGroups(&groups, true);
    FillingGroupList = true;
    m_grpName->clear();
    int selected = groups.empty() ? -1 : 0;
    for (const auto &[name, id] : groups) {
        // The count is read before addItem, so it is the index the new entry is about to get.
        if (id == TargetGroupID)
            selected = m_grpName->count();
        m_grpName->addItem(name, id);
    }
    m_grpName->setCurrentIndex(selected);
    QStringList names;
    for (int i = 0; i < m_grpName->count(); ++i)
        names << m_grpName->itemText(i);
    m_grpName->setProperty("tnkNative_items", names);
    // Cleared before GrpNameChange runs, so that this call counts as a real change and not as part
    // of the filling.
    FillingGroupList = false;
    GrpNameChange();
}

void TLogViewWindow::GrpNameChange()
{
    // With an empty box the old target and the bar stay as they are.
    if (m_grpName->currentIndex() < 0)
        return;
    TargetGroupID = SelectedGroupId();
    m_groupBar->setVisible(TargetGroupID != 0);
    ShowGroupId(TargetGroupID);
}

void TLogViewWindow::ShowGroupButtonClick()
{
    if (TargetGroupID != 0)
        CreateGroupView(TargetGroupID, true);
}
