#include "logview/ui/report_dialog.h"

#include "core/base/dialog_hooks.h"
#include "core/base/program_environment.h"
#include "core/base/program_values.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/shell/main_window.h"
#include "core/widgets/dialog_presenter.h"
#include "core/widgets/job_close_guard.h"
#include "core/widgets/window_pos.h"
#include "logview/report_layout.h"
#include "logview/report_query.h"
#include "logview/ui/query_dialog.h"
#include "logview/ui/report_designer.h"
#include "logview/ui/report_preview_view.h"
#include "platform/dataset/model.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

using namespace tnk::logview;

namespace {

QPushButton *Button(const QString &name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

tnk::jet::Connection &LogOf(const TReportRun &run)
{
    return run.Connection ? *run.Connection : MainConnection().Jet();
}

} // namespace

// ---- the editing window ----------------------------------------------------------------------------

TsrwReportWindow::TsrwReportWindow(TReportRun &bound, TReportRun &copy, QWidget *parent)
    : TTNKBaseForm(parent), m_bound(bound), m_copy(copy), m_pages(new QTabWidget(this)),
      m_builder(new TQueryDialog(copy.Report(), LogOf(bound), this)),
      m_designer(new TReportDesigner(copy.Report(), this)), m_sql(new QPlainTextEdit(this)),
      m_sqlGrid(new QTableView(this)), m_records(new QTableView(this)),
      m_previewView(new TReportPreviewView(&m_preview, this)),
      m_runGuard(new TJobCloseGuard(this, [this] { m_preview.RequestCancel(); }))
{
    setObjectName(QStringLiteral("srwReportWindow"));
    m_pages->setObjectName(QStringLiteral("Pages"));
    m_builder->SetEmbedded();
    m_sql->setObjectName(QStringLiteral("SQLEdit"));
    m_sqlGrid->setObjectName(QStringLiteral("SQLGrid"));
    m_records->setObjectName(QStringLiteral("RecordGrid"));
    m_copy.Preview = &m_preview;

    auto *sqlPage = new QWidget(this);
    auto *sqlLayout = new QVBoxLayout(sqlPage);
    auto *runSql = Button(QStringLiteral("RunSQLBtn"), QStringLiteral("Run SQL"), sqlPage);
    sqlLayout->addWidget(m_sql, 1);
    sqlLayout->addWidget(runSql, 0, Qt::AlignLeft);
    sqlLayout->addWidget(m_sqlGrid, 1);
    m_sqlGrid->setModel(new tnk::dataset::TDataSetModel(&m_sqlData, m_sqlGrid));

    auto *previewPage = new QWidget(this);
    auto *buttons = new QHBoxLayout;
    auto *execute = Button(QStringLiteral("ExecuteBtn"), QStringLiteral("Run"), previewPage);
    auto *print = Button(QStringLiteral("PrintBtn"), QStringLiteral("Print"), previewPage);
    auto *exportBtn = Button(QStringLiteral("ExportBtn"), QStringLiteral("Export"), previewPage);
    m_printBtn = print, m_exportBtn = exportBtn;
    for (QPushButton *b : {execute, print, exportBtn})
        buttons->addWidget(b);
    buttons->addStretch();
    auto *split = new QSplitter(Qt::Vertical, previewPage);
    split->addWidget(m_previewView);
    split->addWidget(m_records);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    auto *previewLayout = new QVBoxLayout(previewPage);
    previewLayout->addLayout(buttons);
    previewLayout->addWidget(split, 1);
    if (bound.DataQuery)
        m_records->setModel(new tnk::dataset::TDataSetModel(bound.DataQuery, m_records));

    m_pages->addTab(m_builder, QStringLiteral("&Query"));
    m_pages->addTab(m_designer, QStringLiteral("&Layout"));
    m_pages->addTab(sqlPage, QStringLiteral("&SQL"));
    m_pages->addTab(previewPage, QStringLiteral("&Preview"));

    auto *save = Button(QStringLiteral("SaveBtn"), QStringLiteral("Save"), this);
    auto *saveAs = Button(QStringLiteral("SaveAsBtn"), QStringLiteral("Save As..."), this);
    auto *close = Button(QStringLiteral("CloseBtn"), QStringLiteral("Close"), this);
    m_saveBtn = save, m_saveAsBtn = saveAs;
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(save);
    bottom->addWidget(saveAs);
    bottom->addStretch();
    bottom->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages, 1);
    layout->addLayout(bottom);

    connect(m_builder, &TQueryDialog::QueryEdited, this, [this] {
        m_copy.Report().Query = m_builder->Editor().Query();
        CopyChanged();
    });
    connect(m_designer, &TReportDesigner::Changed, this, &TsrwReportWindow::CopyChanged);
    connect(m_pages, &QTabWidget::currentChanged, this, &TsrwReportWindow::PageChanged);
    connect(runSql, &QPushButton::clicked, this, &TsrwReportWindow::RunSQL);
    connect(execute, &QPushButton::clicked, this, &TsrwReportWindow::ExecuteCopy);
    connect(print, &QPushButton::clicked, this, [this] {
        if (m_preview.Busy())
            return;
        if (m_runLines != m_copy.Report().SaveToLines()) {
            ExecuteCopy();
            // closed during that run
            if (m_runGuard->CloseHeld())
                return;
        }
        m_copy.Print(true, 1, m_preview.PageCount());
    });
    connect(exportBtn, &QPushButton::clicked, this, [this] {
        if (!m_preview.Busy())
            m_copy.Export(QString(), 0);
    });
    connect(&m_preview, &TsrwPreview::BusyChanged, this, &TsrwReportWindow::RunBusy);
    connect(save, &QPushButton::clicked, this, &TsrwReportWindow::Save);
    connect(saveAs, &QPushButton::clicked, this, &TsrwReportWindow::SaveAs);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // Escape closes the window as its Close button does, asking first about changes; from every page,
    // the query builder's too.
    SetEscapeStep([this] { reject(); });
}

// The working copy may be gone by now: the component frees it when the window closes.
TsrwReportWindow::~TsrwReportWindow() = default;

void TsrwReportWindow::SetSQLReadOnly(bool readOnly)
{
    m_sql->setReadOnly(readOnly);
}

void TsrwReportWindow::SetSwitches(bool exportOn, bool printOn, bool saveOn)
{
    m_exportBtn->setEnabled(exportOn);
    m_printBtn->setEnabled(printOn);
    m_saveBtn->setEnabled(saveOn);
    m_saveAsBtn->setEnabled(saveOn);
}

void TsrwReportWindow::Refresh()
{
    m_builder->Reload();
    m_designer->Refresh();
    ShowSQLText();
    m_savedLines = m_copy.Report().SaveToLines();
    m_runLines.clear();
    m_closeConfirmed = false;
    m_page = m_pages->currentIndex();
}

void TsrwReportWindow::ShowSQLText()
{
    QString sql;
    try {
        sql = BuildQuerySQL(m_copy.Report().Query, LogOf(m_bound));
    } catch (const std::exception &e) {
        sql = QString::fromUtf8(e.what());
    }
    m_sql->setPlainText(sql);
    m_shownSQL = sql;
}

void TsrwReportWindow::CopyChanged()
{
    // The preview follows every change as soon as it is looked at.
    if (m_pages->currentIndex() == PreviewPage)
        ExecuteCopy();
}

void TsrwReportWindow::PageChanged(int page)
{
    const int left = m_page;
    m_page = page;
    if (left == SQLPage && m_sql->toPlainText() != m_shownSQL)
        ApplySQL();
    // Values chosen for a layout without items preview as columns, not as empty pages.
    if (page == PreviewPage)
        tnk::logview::TReportLayoutEditor(m_copy.Report()).AddDefaultItems();
    switch (page) {
    case QueryPage:
        m_builder->Reload();
        break;
    case LayoutPage:
        m_designer->Refresh();
        break;
    case SQLPage:
        ShowSQLText();
        break;
    case PreviewPage:
        if (m_runLines != m_copy.Report().SaveToLines())
            ExecuteCopy();
        break;
    default:
        break;
    }
}

bool TsrwReportWindow::ApplySQL()
{
    tnk::jet::Connection &log = LogOf(m_bound);
    const QString sql = m_sql->toPlainText().trimmed();
    TspqQuery &query = m_copy.Report().Query;
    if (m_sql->isReadOnly() || sql == m_shownSQL.trimmed()) {
        // Nothing was written here: what is shown still has to be a statement that only reads.
        if (const QString problem = sql.isEmpty() ? QString() : PlainSelectProblem(log, sql);
            !problem.isEmpty()) {
            ShowErrorMessage(QStringLiteral("Error: ") + problem, this);
            return false;
        }
        return true;
    }
    if (!sql.isEmpty()) {
        if (const QString problem = PlainSelectProblem(log, sql); !problem.isEmpty()) {
            ShowErrorMessage(QStringLiteral("Error: ") + problem + QStringLiteral(": ") + sql, this);
            return false;
        }
    }
    // Written back to what the builder gives, or emptied: the builder's statement again.
    TspqQuery built = query;
    built.SQL.clear();
    QString generated;
    try {
        generated = BuildQuerySQL(built, log);
    } catch (const std::exception &) {
        generated.clear(); // the builder gives none: the text written here is the statement
    }
    query.SQL = sql.isEmpty() || sql == generated ? QStringList() : sql.split(u'\n');
    m_shownSQL = m_sql->toPlainText();
    m_builder->Reload();
    CopyChanged();
    return true;
}

bool TsrwReportWindow::RunSQL()
{
    if (!ApplySQL())
        return false;
    tnk::jet::Connection &log = LogOf(m_bound);
    try {
        m_sqlData.Close();
        m_sqlData.SetConnection(&log);
        m_sqlData.SetSQL(BuildQuerySQL(m_copy.Report().Query, log));
        m_sqlData.SetReadOnly(true);
        m_sqlData.SetBounded(TranslateText(QStringLiteral("Die Abfrage wird ausgeführt")));
        m_sqlData.Open();
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromUtf8(e.what()), this);
        return false;
    }
    return true;
}

void TsrwReportWindow::RunBusy(bool busy)
{
    // The run reads the copy and walks the rows of the record grid: the other pages, which change the
    // copy, wait, and the grid rests.
    for (int page = 0; page < m_pages->count(); ++page)
        if (page != PreviewPage)
            m_pages->setTabEnabled(page, !busy);
    m_records->setUpdatesEnabled(!busy);
}

bool TsrwReportWindow::ExecuteCopy()
{
    // A run started inside a run would walk the same rows.
    if (m_preview.Busy())
        return false;
    m_runLines = m_copy.Report().SaveToLines();
    bool ok = false;
    {
        const TJobCloseGuard::TRun run(*m_runGuard);
        ok = m_copy.Execute(QString());
    }
    m_previewView->ShowPage(0);
    return ok;
}

bool TsrwReportWindow::Modified() const
{
    return m_copy.Report().SaveToLines() != m_savedLines;
}

bool TsrwReportWindow::SaveTo(QString file)
{
    if (file.isEmpty())
        return false;
    // The save dialog's default extension.
    if (!QFileInfo(file).fileName().contains(u'.'))
        file += QStringLiteral(".RPT");
    if (!m_copy.Report().SaveToFile(file))
        return false;
    m_fileName = m_copy.Report().FileName;
    m_savedLines = m_copy.Report().SaveToLines();
    return true;
}

bool TsrwReportWindow::TakeTypedSQL()
{
    // What was typed on the SQL page belongs to what is saved.
    return m_pages->currentIndex() != SQLPage || m_sql->toPlainText() == m_shownSQL || ApplySQL();
}

bool TsrwReportWindow::Save()
{
    if (!TakeTypedSQL())
        return false;
    return m_fileName.isEmpty() ? SaveAs() : SaveTo(m_fileName);
}

bool TsrwReportWindow::SaveAs()
{
    if (!TakeTypedSQL())
        return false;
    const QString folder = m_fileName.isEmpty() ? ProgramDir() + QStringLiteral("Reports/") : QString();
    return SaveTo(ChooseFileName(this, m_fileName, QStringLiteral("Reports (*.RPT)|*.RPT"), true,
                                 QStringLiteral("Save Report"), folder));
}

bool TsrwReportWindow::MayClose()
{
    if (m_closeConfirmed || !m_saveBtn->isEnabled() || !Modified())
        return true;
    TMessageBoxRequest ask;
    ask.icon = TMsgBox::Question;
    ask.title = windowTitle();
    ask.text = QStringLiteral("The report has been changed. Save the changes?");
    ask.buttons = TMsgBox::Yes | TMsgBox::No | TMsgBox::Cancel;
    ask.defaultButton = TMsgBox::Yes;
    switch (ShowMessageBox(this, ask)) {
    case TMsgBox::Yes:
        if (!Save())
            return false;
        break;
    case TMsgBox::No:
        break;
    default:
        return false;
    }
    m_closeConfirmed = true;
    return true;
}

void TsrwReportWindow::reject()
{
    // Escape during a preview run stops the run; the window closes once it has.
    if (m_runGuard->HoldClose())
        return;
    if (MayClose())
        TTNKBaseForm::reject();
}

void TsrwReportWindow::closeEvent(QCloseEvent *event)
{
    if (!MayClose()) {
        event->ignore();
        return;
    }
    if (OnClose)
        OnClose();
    TTNKBaseForm::closeEvent(event);
}

// ---- the component ---------------------------------------------------------------------------------

namespace {

// Holds a closed window's working copy until the window is deleted: a child of the window, made last,
// it goes after the window's pages.
class TWorkingCopyKeeper : public QObject {
public:
    TWorkingCopyKeeper(std::unique_ptr<TsrwReport> copy, std::unique_ptr<TReportRun> run, QObject *window)
        : QObject(window), m_copy(std::move(copy)), m_run(std::move(run))
    {
    }

private:
    std::unique_ptr<TsrwReport> m_copy;
    std::unique_ptr<TReportRun> m_run; // refers to the copy: goes first
};

} // namespace

TsrwReportDialog::TsrwReportDialog(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("srwReportDialog"));
}

TsrwReportDialog::~TsrwReportDialog()
{
    if (m_open)
        CloseDialog();
    delete m_window.data();
    // It works on the bound report, which goes with the component's owner.
    delete m_closedWindow.data();
}

void TsrwReportDialog::SetWindowState(Qt::WindowState state)
{
    m_windowState = state;
    if (state == Qt::WindowMinimized || state == Qt::WindowMaximized)
        WindowTop = WindowLeft = WindowWidth = WindowHeight = -1;
}

bool TsrwReportDialog::Execute(const QString &fileName)
{
    QStringList errors;
    if (!Report)
        errors << QStringLiteral("Error 1: The Report property of ") + objectName() +
                      QStringLiteral(" has not been assigned");
    if (!fileName.trimmed().isEmpty() && !QFileInfo::exists(fileName))
        errors << QStringLiteral("Error: File ") + fileName + QStringLiteral(" does not exist");
    if (!ShowQuery && !ShowLayout && !ShowCode && !ShowPreview)
        errors << QStringLiteral(
            "Error: At least one of the tabs (Query, Layout, SQL, Preview) must be visible");
    if (!errors.isEmpty()) {
        ShowReportMessages(QStringLiteral("TsrwReportDialog") + QStringLiteral(" Messages"), errors);
        return false;
    }
    if (!Report->DataQuery) {
        ShowErrorMessage(
            QStringLiteral("Error: The TsrwReport.DataQuery property must be assigned to execute a report."));
        return false;
    }
    if (OnBeforeExecute)
        OnBeforeExecute();
    if (!m_open) {
        m_copy = std::make_unique<TsrwReport>();
        m_copyRun = std::make_unique<TReportRun>(*m_copy, LogOf(*Report), ProgramValues());
    }
    TReportRun &bound = *Report;
    m_copyRun->DataQuery = bound.DataQuery;
    m_copyRun->Connection = bound.Connection;
    m_copyRun->DisplayParams = bound.DisplayParams;
    m_copyRun->ParamValues = bound.ParamValues;
    m_copyRun->OnBeforeParams = bound.OnBeforeParams;
    m_copyRun->OnAfterParams = bound.OnAfterParams;
    m_copyRun->OnAfterQuery = bound.OnAfterQuery;
    m_copyRun->OnBeforeReport = bound.OnBeforeReport;
    m_copyRun->OnAfterReport = bound.OnAfterReport;
    m_copyRun->OnBeforePage = bound.OnBeforePage;
    m_copyRun->OnAfterPage = bound.OnAfterPage;
    m_copyRun->OnBeforeSection = bound.OnBeforeSection;
    m_copyRun->OnAfterSection = bound.OnAfterSection;
    m_copy->OnAfterReportLoaded = bound.Report().OnAfterReportLoaded;
    if (fileName.trimmed().isEmpty()) {
        m_copy->Assign(bound.Report());
        m_copy->Kind = bound.Report().Kind;
    } else {
        m_copy->LoadFromFile(fileName);
    }
    bool anyActive = false;
    for (int s = 0; s < m_copy->SectionCount(); ++s)
        anyActive = anyActive || m_copy->Sections(s)->Active;
    if (!anyActive && !m_copy->Labels.Active)
        m_copy->ClearSections(true);

    try {
        if (!m_window)
            m_window = new TsrwReportWindow(bound, *m_copyRun);
        m_window->SetSwitches(EnableExport, EnablePrint, EnableSave);
        m_window->SetFileName(fileName);
        m_window->setWindowTitle(WindowCaption);
        m_window->SetSQLReadOnly(!EditSQL);
        m_window->Refresh();
        QTabWidget *pages = m_window->Pages();
        const bool visible[] = {ShowQuery, ShowLayout, ShowCode, ShowPreview};
        for (int i = 0; i < 4; ++i)
            pages->setTabVisible(i, visible[i]);
        if (m_open) {
            BringWindowToFront(m_window);
            return true;
        }
        const int tab = WindowTab <= srwTabCode ? int(WindowTab) : 3;
        pages->setCurrentIndex(visible[tab] ? tab : 0);
        m_window->OnClose = [this] { CloseDialog(); };
        connect(m_window, &TTNKFormBase::activated, this, [this] {
            if (OnWindowActivate)
                OnWindowActivate();
        });
        connect(m_window, &TTNKFormBase::deactivated, this, [this] {
            if (OnWindowDeactivate)
                OnWindowDeactivate();
        });
        m_window->setWindowState(m_windowState);
        if (WindowLeft != -1 && WindowTop != -1)
            m_window->move(WindowLeft, WindowTop);
        if (WindowWidth != -1 && WindowHeight != -1)
            // The designer's pages need more room than the wizard's stored default.
            m_window->resize(QSize(WindowWidth, WindowHeight).expandedTo(m_window->minimumSizeHint()));
        m_open = true;
        if (WindowStyle == srwStyleModal) {
            ExecModalDialog(*m_window);
            if (m_open)
                CloseDialog();
        } else if (TMainForm *main = MainForm(); WindowStyle == srwStyleChild && main) {
            // Qt has no menu merging: the child keeps its commands on its own pages.
            main->AddMdiChild(m_window);
        } else {
            m_window->show();
        }
        return true;
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromUtf8(e.what()));
        if (m_window)
            m_window->close();
        CloseDialog();
        return false;
    }
}

void TsrwReportDialog::CloseDialog()
{
    if (m_window && m_open) {
        WindowTop = m_window->y();
        WindowLeft = m_window->x();
        WindowWidth = m_window->width();
        WindowHeight = m_window->height();
        m_lastCaption = m_window->windowTitle();
        m_windowState = Qt::WindowState(int(m_window->windowState()) & 0xF);
        m_lastFileName = m_window->FileName();
        m_open = false;
        if (OnAfterExecute)
            OnAfterExecute();
    }
    m_open = false;
    if (m_copyRun)
        m_copyRun->Preview = nullptr;
    if (m_window) {
        m_window->OnClose = nullptr;
        disconnect(m_window, &TTNKFormBase::activated, this, nullptr);
        disconnect(m_window, &TTNKFormBase::deactivated, this, nullptr);
        m_window->Finished();
        m_window->hide();
        // Its pages show the working copy, and a step of the window may still be to come (a close
        // held back during a preview run): the copy goes with the window, not before it.
        new TWorkingCopyKeeper(std::move(m_copy), std::move(m_copyRun), m_window);
        // An MDI child goes with its frame.
        if (auto *frame = qobject_cast<QMdiSubWindow *>(m_window->parentWidget()))
            frame->deleteLater();
        else
            m_window->deleteLater();
        m_closedWindow = m_window;
        m_window = nullptr;
    }
    m_copyRun.reset();
    m_copy.reset();
}
