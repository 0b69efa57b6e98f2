#include "logview/ui/report_dialog.h"

#include "core/base/dialog_hooks.h"
#include "core/base/program_values.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/shell/main_window.h"
#include "core/widgets/dialog_presenter.h"
#include "logview/report_query.h"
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

const char *const kSlotNames[] = {"Report Header", "Page Header",   "Group Header", "Detail",
                                  "Group Footer",  "Report Footer", "Page Footer"};

const char *SlotName(int slot)
{
    if (slot == 0)
        return kSlotNames[0];
    if (slot == 1)
        return kSlotNames[1];
    if (slot <= 11)
        return kSlotNames[2];
    if (slot <= 16)
        return kSlotNames[3];
    if (slot <= 26)
        return kSlotNames[4];
    return slot == 27 ? kSlotNames[5] : kSlotNames[6];
}

QString QueryText(const TspqQuery &q)
{
    QStringList lines;
    for (const TspqQueryTable &t : q.Tables)
        lines << QStringLiteral("Table %1 (%2)").arg(t.TableName, t.TableAlias);
    for (const TspqJoin &j : q.Joins)
        lines << QStringLiteral("Join %1 - %2 (%3)").arg(j.LeftTableAlias, j.RightTableAlias, j.JoinType);
    for (const TspqQueryValue &v : q.Values) {
        QString line = QStringLiteral("Value %1 = %2.%3  %4 %5")
                           .arg(v.ValueAlias, v.TableAlias, v.Expression, v.Show, v.Sort);
        for (const TspqQueryFilter &f : v.Filters)
            line += QStringLiteral("  [%1] %2 %3").arg(f.Position).arg(f.Operator, f.Filter);
        lines << line;
    }
    return lines.join(u'\n');
}

QString LayoutText(const TsrwReport &r)
{
    QStringList lines;
    for (int s = 0; s < r.SectionCount(); ++s) {
        const TspqSection &sec = *r.Sections(s);
        if (sec.Active)
            lines << QStringLiteral("%1 %2 %3 at %4")
                         .arg(s)
                         .arg(QLatin1String(SlotName(s)), sec.GroupField)
                         .arg(sec.Position);
    }
    for (int i = 0; i < r.ObjectCount(); ++i) {
        const TspqObject &o = *r.Objects(i);
        lines << QStringLiteral("%1 %2 (%3, %4, %5 x %6) %7")
                     .arg(o.ClassName(), o.Name)
                     .arg(o.Left)
                     .arg(o.Top)
                     .arg(o.Width)
                     .arg(o.Height)
                     .arg(o.Type == spqObjectMemo ? o.Memo.join(QStringLiteral(" / ")) : o.Caption);
    }
    if (r.Labels.Active)
        lines << QStringLiteral("Labels %1 x %2").arg(r.Labels.NumberAcross).arg(r.Labels.NumberDown);
    return lines.join(u'\n');
}

QPlainTextEdit *ReadOnlyText(const QString &name, QWidget *parent)
{
    auto *edit = new QPlainTextEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    return edit;
}

QPushButton *Button(const QString &name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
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
      m_queryText(ReadOnlyText(QStringLiteral("QueryText"), this)),
      m_layoutText(ReadOnlyText(QStringLiteral("LayoutText"), this)), m_sql(new QPlainTextEdit(this)),
      m_sqlGrid(new QTableView(this)), m_records(new QTableView(this)),
      m_previewView(new TReportPreviewView(&m_preview, this))
{
    setObjectName(QStringLiteral("srwReportWindow"));
    m_pages->setObjectName(QStringLiteral("Pages"));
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
    auto *save = Button(QStringLiteral("SaveBtn"), QStringLiteral("Save"), previewPage);
    m_printBtn = print, m_exportBtn = exportBtn, m_saveBtn = save;
    for (QPushButton *b : {execute, print, exportBtn, save})
        buttons->addWidget(b);
    buttons->addStretch();
    auto *split = new QSplitter(Qt::Vertical, previewPage);
    split->addWidget(m_previewView);
    split->addWidget(m_records);
    auto *previewLayout = new QVBoxLayout(previewPage);
    previewLayout->addLayout(buttons);
    previewLayout->addWidget(split, 1);
    if (bound.DataQuery)
        m_records->setModel(new tnk::dataset::TDataSetModel(bound.DataQuery, m_records));

    m_pages->addTab(m_queryText, QStringLiteral("&Query"));
    m_pages->addTab(m_layoutText, QStringLiteral("&Layout"));
    m_pages->addTab(sqlPage, QStringLiteral("&SQL"));
    m_pages->addTab(previewPage, QStringLiteral("&Preview"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);

    connect(runSql, &QPushButton::clicked, this, &TsrwReportWindow::RunSQL);
    connect(execute, &QPushButton::clicked, this, &TsrwReportWindow::ExecuteCopy);
    connect(print, &QPushButton::clicked, this, [this] { m_copy.Print(true, 1, m_preview.PageCount()); });
    connect(exportBtn, &QPushButton::clicked, this, [this] { m_copy.Export(QString(), 0); });
    connect(save, &QPushButton::clicked, this, &TsrwReportWindow::Save);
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
}

void TsrwReportWindow::Refresh()
{
    const TsrwReport &r = m_copy.Report();
    m_queryText->setPlainText(QueryText(r.Query));
    m_layoutText->setPlainText(LayoutText(r));
    QString sql;
    try {
        sql = BuildQuerySQL(r.Query, LogOf(m_bound));
    } catch (const std::exception &e) {
        sql = QString::fromUtf8(e.what());
    }
    m_sql->setPlainText(sql);
}

bool TsrwReportWindow::RunSQL()
{
    tnk::jet::Connection &log = LogOf(m_bound);
    const QString sql = m_sql->toPlainText();
    // The page takes any text: only what the engine judges to read and change nothing is run.
    if (!IsReadOnlyStatement(log, sql)) {
        ShowErrorMessage(QStringLiteral("Error: Only a statement that reads the log can be run here."), this);
        return false;
    }
    try {
        m_sqlData.Close();
        m_sqlData.SetConnection(&log);
        m_sqlData.SetSQL(sql);
        m_sqlData.SetReadOnly(true);
        m_sqlData.SetBounded(TranslateText(QStringLiteral("Die Abfrage wird ausgeführt")));
        m_sqlData.Open();
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromUtf8(e.what()), this);
        return false;
    }
    return true;
}

bool TsrwReportWindow::ExecuteCopy()
{
    const bool ok = m_copy.Execute(QString());
    m_previewView->ShowPage(0);
    return ok;
}

bool TsrwReportWindow::Save()
{
    QString file = m_fileName;
    if (file.isEmpty())
        file = ChooseFileName(this, QString(), QStringLiteral("Reports (*.RPT)|*.RPT"), true,
                              QStringLiteral("Save Report"));
    if (file.isEmpty() || !m_copy.Report().SaveToFile(file))
        return false;
    m_fileName = m_copy.Report().FileName;
    return true;
}

bool TsrwReportWindow::event(QEvent *event)
{
    // An MDI child hears of its activation from its frame's state instead.
    if (isWindow()) {
        if (event->type() == QEvent::WindowActivate && OnActivate)
            OnActivate();
        else if (event->type() == QEvent::WindowDeactivate && OnDeactivate)
            OnDeactivate();
    }
    return TTNKBaseForm::event(event);
}

void TsrwReportWindow::closeEvent(QCloseEvent *event)
{
    if (OnClose)
        OnClose();
    TTNKBaseForm::closeEvent(event);
}

// ---- the component ---------------------------------------------------------------------------------

TsrwReportDialog::TsrwReportDialog(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("srwReportDialog"));
}

TsrwReportDialog::~TsrwReportDialog()
{
    if (m_open)
        CloseDialog();
    delete m_window.data();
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
            m_window->show();
            if (auto *frame = qobject_cast<QMdiSubWindow *>(m_window->parentWidget()))
                frame->mdiArea()->setActiveSubWindow(frame);
            else
                m_window->raise();
            return true;
        }
        const int tab = WindowTab <= srwTabCode ? int(WindowTab) : 3;
        pages->setCurrentIndex(visible[tab] ? tab : 0);
        m_window->OnClose = [this] { CloseDialog(); };
        m_window->OnActivate = [this] {
            if (OnWindowActivate)
                OnWindowActivate();
        };
        m_window->OnDeactivate = [this] {
            if (OnWindowDeactivate)
                OnWindowDeactivate();
        };
        m_window->setWindowState(m_windowState);
        if (WindowLeft != -1 && WindowTop != -1)
            m_window->move(WindowLeft, WindowTop);
        if (WindowWidth != -1 && WindowHeight != -1)
            m_window->resize(WindowWidth, WindowHeight);
        m_open = true;
        if (WindowStyle == srwStyleModal) {
            ExecModalDialog(*m_window);
            if (m_open)
                CloseDialog();
        } else if (TMainForm *main = MainForm(); WindowStyle == srwStyleChild && main) {
            // Qt has no menu merging: the child keeps its commands on its own pages.
            main->AddMdiChild(m_window);
            if (auto *frame = qobject_cast<QMdiSubWindow *>(m_window->parentWidget()))
                connect(frame, &QMdiSubWindow::windowStateChanged, m_window,
                        [window = m_window](Qt::WindowStates before, Qt::WindowStates now) {
                            const bool was = before & Qt::WindowActive, is = now & Qt::WindowActive;
                            if (!was && is && window->OnActivate)
                                window->OnActivate();
                            else if (was && !is && window->OnDeactivate)
                                window->OnDeactivate();
                        });
            // Adding it made it the active child before anyone listened.
            if (m_window->OnActivate && main->MdiArea()->activeSubWindow() == m_window->parentWidget())
                m_window->OnActivate();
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
    if (m_window) {
        m_window->OnClose = nullptr;
        m_window->OnActivate = nullptr;
        m_window->OnDeactivate = nullptr;
        m_window->hide();
        // An MDI child goes with its frame.
        if (auto *frame = qobject_cast<QMdiSubWindow *>(m_window->parentWidget()))
            frame->deleteLater();
        else
            m_window->deleteLater();
        m_window = nullptr;
    }
    if (m_copyRun)
        m_copyRun->Preview = nullptr;
    m_copyRun.reset();
    m_copy.reset();
}
