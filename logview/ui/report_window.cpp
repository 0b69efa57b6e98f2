/*
 * Lets the operator pick a data source and a report file, run the report into a preview and a
 * record grid, and then print, edit or export it. The text of m_reportLabel is the file that gets
 * run or edited; the tree, the entry points and the stored last report write to it. Running it
 * goes through m_run, which calls back into the form: AfterReportLoaded narrows the query to the
 * award or data source, BeforeReport asks for the first free label. m_editing switches that
 * narrowing off for the editor, and the buttons do nothing while m_preview is busy. One window is
 * shared through ShowReportForm, while award forms are built separately.
 */
#include "logview/ui/report_window.h"

#include "core/base/dialog_hooks.h"
#include "core/base/program_environment.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/seams/convert_seam.h"
#include "core/widgets/dialog_presenter.h"
#include "core/widgets/job_close_guard.h"
#include "core/widgets/window_pos.h"
#include "logview/query_rewrite.h"
#include "logview/ui/report_dialog.h"
#include "logview/ui/report_preview_view.h"
#include "logview/ui/report_tree.h"
#include "platform/dataset/model.h"
#include "qso/qso_groups.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace tnk::logview;

namespace {

using report_tree::FollowFocus;
using report_tree::KindColumn;
using report_tree::NameColumn;
using report_tree::ShowNodeIcon;

// The QPointer turns null by itself when the closed window is deleted, and that is how
// ShowReportForm knows to build a new one.
QPointer<TTNKReportForm> &SharedForm()
{
    static QPointer<TTNKReportForm> form;
    return form;
}

// Pads a caption with blanks to at least that many pixels in the button's font, less one blank.
void PadCaption(QPushButton *button, int pixels)
{
    const QFontMetrics metrics(button->font());
    QString text = button->text();
    while (metrics.horizontalAdvance(text) < pixels)
        text += u' ';
    // The loop stops one blank past the goal, or exactly on it. With 4-pixel blanks, a 60-pixel
    // caption padded to 100 gets ten blanks and keeps nine. A caption already wide enough loses
    // just its own trailing blank, if it has one.
    if (text.endsWith(u' '))
        text.chop(1);
    button->setText(text);
}

// Folders come before files, and within each kind names are compared without regard to case.
bool Before(const QTreeWidgetItem &a, const QTreeWidgetItem &b)
{
    const bool fa = a.text(KindColumn) == QLatin1String("Folder");
    const bool fb = b.text(KindColumn) == QLatin1String("Folder");
    if (fa != fb)
        return fa;
    return a.text(NameColumn).compare(b.text(NameColumn), Qt::CaseInsensitive) < 0;
}

// QTreeWidget sorts by the items' operator<, so this puts the folders-first order behind both
// sortItems and sortChildren.
class ReportItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem &other) const override { return Before(*this, other); }
};

// Mark kept in the name column's user data of a folder whose entries are already in the tree.
const char *const kRead = "read";

} // namespace

// ---- the start label -------------------------------------------------------------------------------

TLabelselectDlg::TLabelselectDlg(int rows, int columns, QWidget *parent)
    : TTNKDialogForm(parent), m_row(new QSpinBox(this)), m_column(new QSpinBox(this))
{
    setObjectName(QStringLiteral("LabelselectDlg"));
    setWindowTitle(QStringLiteral("Select start Label"));
    m_row->setObjectName(QStringLiteral("RowEdit"));
    m_column->setObjectName(QStringLiteral("ColumnEdit"));
    // A report that gives 0 rows or columns still gets a valid range of 1 to 1. The fields start
    // at 1, so confirming at once means the first label of the sheet.
    m_row->setRange(1, qMax(1, rows));
    m_column->setRange(1, qMax(1, columns));
    auto *text = new QLabel(
        QStringLiteral("Select the first Label which is availabel for printing on the first sheet."), this);
    text->setWordWrap(true);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Row"), m_row);
    form->addRow(QStringLiteral("Column"), m_column);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

int TLabelselectDlg::Row() const
{
    return m_row->value();
}

int TLabelselectDlg::Column() const
{
    return m_column->value();
}

// ---- the window ------------------------------------------------------------------------------------

TTNKReportForm::TTNKReportForm(QWidget *parent)
    : TChildForm(parent), m_reportFolder(ProgramDir() + QStringLiteral("Reports/")),
      m_run(m_report, MainConnection().Jet(), ProgramValues()), m_reportDialog(new TsrwReportDialog(this)),
      m_runGuard(new TJobCloseGuard(this, [this] { m_preview.RequestCancel(); })),
      m_basePanel(new QWidget(this)),
      m_sourceBox(new QGroupBox(QStringLiteral("Select the Data Source"), m_basePanel)),
      m_sources(new QListWidget(m_sourceBox)), m_driveBox(new QComboBox(m_basePanel)),
      m_refresh(new QToolButton(m_basePanel)), m_tree(new QTreeWidget(m_basePanel)),
      m_reportLabel(new QLabel(m_basePanel)), m_groupLabel(new QLabel(m_basePanel)),
      m_notebook(new QTabWidget(m_basePanel)), m_previewView(new TReportPreviewView(&m_preview, m_basePanel)),
      m_records(new QTableView(m_basePanel))
{
    setObjectName(QStringLiteral("TNKReportForm"));
    setWindowTitle(QStringLiteral("Print / View Reports"));
    resize(900, 600);
    m_basePanel->setObjectName(QStringLiteral("BasePanel"));
    m_sources->setObjectName(QStringLiteral("DataSourceList"));
    m_driveBox->setObjectName(QStringLiteral("DriveBox"));
    m_refresh->setObjectName(QStringLiteral("RefreshBtn"));
    m_refresh->setText(QStringLiteral("↻"));
    m_refresh->setToolTip(QStringLiteral("Refresh Report-List"));
    m_tree->setObjectName(QStringLiteral("ReportTree"));
    m_tree->setHeaderLabels({QStringLiteral("Report"), QStringLiteral("Kind")});
    m_tree->setColumnHidden(KindColumn, true);
    m_reportLabel->setObjectName(QStringLiteral("ReportLabel"));
    m_groupLabel->setObjectName(QStringLiteral("GroupLabel"));
    m_notebook->setObjectName(QStringLiteral("Notebook"));
    m_records->setObjectName(QStringLiteral("RecordsGrid"));
    // The grid stays bound to m_data for good; EditWith relies on this when it points the run at
    // m_data2.
    m_records->setModel(new tnk::dataset::TDataSetModel(&m_data, m_records));
    m_notebook->addTab(m_previewView, QStringLiteral("&Preview"));
    m_notebook->addTab(m_records, QStringLiteral("&Records"));

    m_run.DataQuery = &m_data;
    m_run.Preview = &m_preview;
    m_run.DisplayParams = true;
    // The run and the report call back into the form through these two hooks; without them a
    // report would run with the query from its file and without asking for the start label.
    m_report.OnAfterReportLoaded = [this](TsrwReport &r) { AfterReportLoaded(r); };
    m_run.OnBeforeReport = [this](TReportRun &run) { BeforeReport(run); };
    m_reportDialog->Report = &m_run;
    m_reportDialog->setObjectName(QStringLiteral("srwReportDialog"));

    auto *sourceLayout = new QVBoxLayout(m_sourceBox);
    sourceLayout->addWidget(m_sources);
    auto *reportBox = new QGroupBox(QStringLiteral("Select the Report"), m_basePanel);
    auto *driveLine = new QHBoxLayout;
    driveLine->addWidget(m_driveBox, 1);
    driveLine->addWidget(m_refresh);
    auto *reportLayout = new QVBoxLayout(reportBox);
    reportLayout->addLayout(driveLine);
    reportLayout->addWidget(m_tree, 1);
    auto *buttons = new QVBoxLayout;
    const std::pair<const char *, const char *> captions[] = {{"ViewBtn", "View Report"},
                                                              {"PrintBtn", "Print Report"},
                                                              {"EditBtn", "Edit Report "},
                                                              {"CreateBtn", "Create Report "},
                                                              {"ExportBtn", "Export"}};
    // Holds the buttons in the order of captions; the connections below pick them by index, so
    // both must change together.
    std::vector<QPushButton *> b;
    for (const auto &[name, text] : captions) {
        auto *button = new QPushButton(QString::fromUtf8(text), m_basePanel);
        button->setObjectName(QLatin1String(name));
        PadCaption(button, QLatin1String(name) == QLatin1String("PrintBtn") ||
                                   QLatin1String(name) == QLatin1String("ExportBtn")
                               ? 100
                               : 105);
        buttons->addWidget(button);
        b.push_back(button);
    }
    auto *left = new QVBoxLayout;
    left->addWidget(m_sourceBox);
    left->addWidget(reportBox, 1);
    left->addLayout(buttons);
    auto *info = new QFormLayout;
    info->addRow(QStringLiteral("Active Report:"), m_reportLabel);
    info->addRow(QStringLiteral("Active Data Source:"), m_groupLabel);
    auto *right = new QVBoxLayout;
    right->addLayout(info);
    right->addWidget(m_notebook, 1);
    auto *panel = new QHBoxLayout(m_basePanel);
    panel->addLayout(left, 1);
    panel->addLayout(right, 3);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_basePanel);

    connect(b[0], &QPushButton::clicked, this, &TTNKReportForm::cmdViewReportClick);
    connect(b[1], &QPushButton::clicked, this, &TTNKReportForm::PrintButtonClick);
    connect(b[2], &QPushButton::clicked, this, &TTNKReportForm::cmdEditReportClick);
    connect(b[3], &QPushButton::clicked, this, &TTNKReportForm::CreateRepButtonClick);
    connect(b[4], &QPushButton::clicked, this, &TTNKReportForm::ExportBtnClick);
    // The current row is the data source, whether the mouse or the arrow keys moved there.
    connect(m_sources, &QListWidget::currentRowChanged, this, &TTNKReportForm::ChooseDataSource);
    connect(m_refresh, &QToolButton::clicked, this, &TTNKReportForm::ReadDrive);
    connect(m_tree, &QTreeWidget::itemExpanded, this, &TTNKReportForm::NodeExpanded);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &TTNKReportForm::NodeChanged);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &FollowFocus);

    // Filled before the signal is connected: adding the first entries makes one of them current,
    // which would otherwise read the drive once more than the call below. The report folder comes
    // first and so is the one read at the start.
    m_driveBox->addItems(report_tree::DriveList(m_reportFolder));
    connect(m_driveBox, &QComboBox::currentIndexChanged, this, &TTNKReportForm::ReadDrive);
    ReadDrive();
}

TTNKReportForm::~TTNKReportForm()
{
    // Run and preview are both members; taking the pointer out first means the run cannot reach a
    // preview that is destroyed before it.
    m_run.Preview = nullptr;
}

QString TTNKReportForm::ReportLabelText() const
{
    return m_reportLabel->text();
}

void TTNKReportForm::SetReportName(const QString &fileName)
{
    m_reportLabel->setText(fileName);
}

// Has to come before the report is run, since the query is rewritten while the report loads. From
// then on the award takes precedence over the chosen data source.
void TTNKReportForm::SetAwardMode(const QString &awardName, const QString &awardTable, qint32 awardId)
{
    m_awardMode = true;
    m_awardName = awardName;
    m_awardTable = awardTable;
    m_awardId = awardId;
}

void TTNKReportForm::HideDataSources(const QString &groupText)
{
    m_sourceBox->hide();
    m_groupLabel->setText(groupText);
}

// Rebuilds the list from the current groups and selects the top row. Because the later entries are
// put in at row 0, groups A and B end up as: the caller's selection, the entire logbook, A, B.
// Without a caller the entire logbook is on top.
void TTNKReportForm::SetCaller(QWidget *caller)
{
    m_caller = caller;
    m_sources->clear();
    TGroupList groups;
    QSOGroups().ListGroups(&groups, true);
    auto add = [this](const QString &text, qint32 id, int row) {
        auto *item = new QListWidgetItem(text);
        item->setData(Qt::UserRole, id);
        m_sources->insertItem(row, item);
    };
    for (const auto &[name, id] : groups)
        add(name, id, m_sources->count());
    // Id 0 stands for no restriction: AfterReportLoaded then leaves the query as it is.
    add(TranslateText(QStringLiteral("ALL QSO's (entire Logbook)")), 0, 0);
    if (caller) {
        const QString caption = caller->windowTitle();
        add(TranslateText(QStringLiteral("QSO's selected in Window:")) +
                (caption.isNull() ? QStringLiteral("???") : caption),
            GroupIdTempSelection, 0);
    }
    m_sources->setCurrentRow(0);
    // The signal comes only when the current row changes; the direct call sets id and label in
    // either case.
    ChooseDataSource();
}

void TTNKReportForm::ChooseDataSource()
{
    const QListWidgetItem *item = m_sources->currentItem();
    // There is no current item while the list is being cleared; the source chosen before is kept
    // until a new row is selected.
    if (!item)
        return;
    m_dataSourceId = item->data(Qt::UserRole).toInt();
    m_groupLabel->setText(item->text());
}

// Adapts the query in memory after each load, so the file itself keeps its general statement.
void TTNKReportForm::AfterReportLoaded(TsrwReport &report)
{
    // The editor must see the statement as the file holds it; otherwise a save could write one
    // group's or award's restriction into the report.
    if (m_editing)
        return;
    if (m_awardMode) {
        QString table;
        RewriteQueryForAward(report.Query, m_awardId, m_awardTable, table);
    } else if (m_dataSourceId != 0) {
        RewriteQueryForGroup(report.Query, m_dataSourceId);
    }
}

// Reports without active labels pass straight through. For labels, NumberDown limits the row and
// NumberAcross the column of the first label used.
void TTNKReportForm::BeforeReport(TReportRun &run)
{
    const TspqLabels &labels = run.Report().Labels;
    if (!labels.Active)
        return;
    TLabelselectDlg dialog(labels.NumberDown, labels.NumberAcross, this);
    ExecModalDialog(dialog);
    // Closed by its window button, the fields still count.
    run.FirstLabelColumn = dialog.Column();
    run.FirstLabelRow = dialog.Row();
}

void TTNKReportForm::cmdViewReportClick()
{
    // The window answers while a run works: a second run would walk the same rows.
    if (m_preview.Busy())
        return;
    // Makes sure the query is adapted to the data source when the report loads.
    m_editing = false;
    // The record grid rests while the run walks its rows; the preview stays live with its cancel.
    m_records->setUpdatesEnabled(false);
    // Remembered so that PrintButtonClick can tell whether the pages in the preview belong to the
    // report now named in the label.
    m_lastViewed = m_reportLabel->text();
    {
        // The guard's run object lives exactly as long as Execute, hence the inner block. A close
        // asked for in that time makes the guard request a cancel from the preview.
        const TJobCloseGuard::TRun run(*m_runGuard);
        m_run.Execute(m_lastViewed);
    }
    m_records->setUpdatesEnabled(true);
    // The view may still stand on a later page of the previous report; a finished run is shown
    // from its beginning.
    m_previewView->ShowPage(0);
}

void TTNKReportForm::PrintButtonClick()
{
    if (m_preview.Busy())
        return;
    // Pages already made for the same report are printed as they are. An empty preview or another
    // name in the label runs the report first.
    if (m_preview.PageCount() == 0 || m_reportLabel->text() != m_lastViewed)
        cmdViewReportClick();
    // The window answers during that run, so it may have been closed or its close may be waiting;
    // neither the message nor the print should follow then.
    if (m_closing || m_runGuard->CloseHeld())
        return;
    if (m_preview.PageCount() == 0) {
        ShowErrorMessage(TranslateText(QStringLiteral("There are no QSOs to print !")), this);
        return;
    }
    // Keeps the view from painting pages while the same preview serves the printer.
    m_previewView->setUpdatesEnabled(false);
    // Print ranges count from 1, so this covers the whole preview.
    m_run.Print(true, 1, m_preview.PageCount());
    m_previewView->setUpdatesEnabled(true);
}

// Runs the editor with two settings changed: the query is left unadapted, and the run's rows go to
// m_data2, so the grid keeps the rows of the report last viewed. Both are put back as soon as
// Execute returns, and a new early return in between would have to do the same.
void TTNKReportForm::EditWith(const QString &fileName)
{
    m_editing = true;
    m_run.DataQuery = &m_data2;
    m_reportDialog->Execute(fileName);
    m_editing = false;
    m_run.DataQuery = &m_data;
}

void TTNKReportForm::cmdEditReportClick()
{
    // The editor works on the report and query the running run walks.
    if (m_preview.Busy())
        return;
    EditWith(m_reportLabel->text());
}

void TTNKReportForm::CreateRepButtonClick()
{
    if (m_preview.Busy())
        return;
    // A new report starts empty with the default layout: the report last viewed (its query adapted to
    // the data source) is no template for it. Viewing loads its file again anyway.
    m_report.Clear();
    m_report.ClearSections(false);
    m_report.ClearObjects();
    // Otherwise the new report would still carry the file name of the one viewed before.
    m_report.FileName.clear();
    EditWith(QString());
}

void TTNKReportForm::ExportBtnClick()
{
    if (m_preview.Busy())
        return;
    // The rows of the grid are exported, not the preview's pages. Until a run has opened the data
    // set there is nothing to export, and the click passes without a message.
    if (m_data.Active())
        ConvertSeam().ExportGrid(m_records);
}

void TTNKReportForm::closeEvent(QCloseEvent *event)
{
    // Position and report name are stored before the base class decides, so they are kept even
    // when the close is refused.
    SaveFormPos(this);
    SettingsIni().WriteString(QStringLiteral("COMMON"), QStringLiteral("LastReport"), m_reportLabel->text());
    TChildForm::closeEvent(event);
    // Read after the base class, which may have refused the close; m_closing is then false and a
    // print in progress goes on. Reading a member here is fine with delete-on-close too, as Qt
    // deletes the window after this handler.
    m_closing = event->isAccepted();
}

// ---- the report tree -------------------------------------------------------------------------------

void TTNKReportForm::ReadDrive()
{
    // Override cursors stack, so each set needs its restore; a return in between would leave the
    // wait cursor standing.
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    m_tree->clear();
    // Reads the top level alone; NodeExpanded fetches the contents of a folder when it is opened.
    AddEntries(nullptr, m_driveBox->currentText());
    m_tree->sortItems(NameColumn, Qt::AscendingOrder);
    // Making an entry current also writes its path to the label, so a refresh replaces a report
    // name set from outside.
    if (m_tree->topLevelItemCount() > 0)
        m_tree->setCurrentItem(m_tree->topLevelItem(0));
    // On an empty drive there is no current item, and the label keeps its former text.
    NodeChanged();
    QGuiApplication::restoreOverrideCursor();
}

// Adds the folders and report files of one directory, below parent or at the top level when parent
// is null. The order is that of the directory listing, so callers sort afterwards. A path that
// cannot be read gives an empty list and adds nothing.
void TTNKReportForm::AddEntries(QTreeWidgetItem *parent, const QString &path)
{
    const QFileInfoList entries =
        QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &e : entries) {
        // Upper case lets "list.rpt" and "LIST.RPT" pass alike and gives the exact kind text that
        // NodeIcon compares.
        const QString ext = e.suffix().toUpper();
        if (!e.isDir() && ext != QLatin1String("RPT") && ext != QLatin1String("SPQ"))
            continue;
        auto *item = parent ? new ReportItem(parent) : new ReportItem(m_tree);
        item->setText(NameColumn, e.fileName());
        // A folder counts as one whatever its name: "old.rpt" as a directory gets the kind
        // "Folder", which sorting and NodePath depend on.
        item->setText(KindColumn, e.isDir() ? QStringLiteral("Folder") : ext);
        ShowNodeIcon(item);
        // An unread folder has no children yet, and without the forced indicator it could not be
        // expanded and so never be filled.
        if (e.isDir())
            item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
}

void TTNKReportForm::NodeExpanded(QTreeWidgetItem *item)
{
    if (item->data(NameColumn, Qt::UserRole).toString() == QLatin1String(kRead))
        return;
    // Marks empty folders as well, so they are not read again. Files added later appear once
    // ReadDrive has rebuilt the tree.
    item->setData(NameColumn, Qt::UserRole, QLatin1String(kRead));
    AddEntries(item, NodePath(item));
    item->sortChildren(NameColumn, Qt::AscendingOrder);
}

// Joins the names from the root down to the item, with a slash after each folder. With drive
// "/home/", folder "Reports" and file "list.rpt" the result is "/home/Reports/list.rpt". The drive
// text must end in a slash, which DriveList ensures.
QString TTNKReportForm::NodePath(const QTreeWidgetItem *item) const
{
    QStringList names;
    for (const QTreeWidgetItem *i = item; i; i = i->parent())
        names.prepend(i->text(NameColumn) +
                      (i->text(KindColumn) == QLatin1String("Folder") ? QStringLiteral("/") : QString()));
    return m_driveBox->currentText() + names.join(QString());
}

void TTNKReportForm::NodeChanged()
{
    if (const QTreeWidgetItem *item = m_tree->currentItem())
        m_reportLabel->setText(NodePath(item));
}

// ---- entry points ----------------------------------------------------------------------------------

void ShowReportForm(QWidget *caller, const QString &reportFile)
{
    QPointer<TTNKReportForm> &form = SharedForm();
    // Built once and reused while it stands. Delete-on-close ends it and empties the shared
    // pointer.
    if (!form) {
        form = new TTNKReportForm(nullptr);
        form->RunsAsFreeWindow = true;
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->Loaded();
        LoadFormPos(form);
    }
    // Done on each call, so the list shows the present caller and groups, and done before the run,
    // which takes its data source from here.
    form->SetCaller(caller);
    if (!reportFile.isEmpty()) {
        form->SetReportName(reportFile);
        if (!form->ReportLabelText().isEmpty())
            form->cmdViewReportClick();
    } else if (const QString last =
                   SettingsIni().ReadString(QStringLiteral("COMMON"), QStringLiteral("LastReport"));
               !last.isEmpty()) {
        // The report from last time is only named; it runs when the operator asks for it.
        form->SetReportName(last);
    } // else the report chosen in the tree stays the active one
    // Chosen again while it stands behind another window: it comes to the front.
    BringWindowToFront(form);
}

// Null while no shared window exists. Award forms are not found here.
TTNKReportForm *SharedReportForm()
{
    return SharedForm();
}

// Builds a form of its own on each call, outside the shared one, and hands it to the given parent.
// With a report file it is run at once; the form is returned whether or not the run made pages.
TTNKReportForm *CreateAwardReportForm(const QString &reportFile, const QString &awardName,
                                      const QString &awardTable, qint32 awardId, QWidget *parent)
{
    auto *form = new TTNKReportForm(parent);
    form->Loaded();
    // Must precede cmdViewReportClick, because the load inside it already needs the award's id and
    // table.
    form->SetAwardMode(awardName, awardTable, awardId);
    // The operator picks a report in the tree instead, and the award applies to whichever is run.
    if (reportFile.isEmpty())
        return form;
    form->HideDataSources(TranslateText(QStringLiteral("QSO selected for Award: ")) + awardName);
    form->SetReportName(reportFile);
    if (!form->ReportLabelText().isEmpty())
        form->cmdViewReportClick();
    return form;
}
