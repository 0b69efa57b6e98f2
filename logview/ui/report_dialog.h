#pragma once

// The report dialog: edits a working copy of a bound report in the window "Report Wizard" (its query
// and layout shown, the SQL page, the preview with the record grid, save), never the bound report.

#include "core/widgets/base_forms.h"
#include "logview/report_run.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QPlainTextEdit;
class QTabWidget;
class QTableView;
class TReportPreviewView;

namespace tnk::dataset {
class TDataSetModel;
}

enum TsrwWindowStyle { srwStyleNormal, srwStyleModal, srwStyleChild };
enum TsrwWindowTab {
    srwTabQuery,
    srwTabLayout,
    srwTabCode,
    srwTabPreview,
    srwTabPreviewPrint,
    srwTabRecord,
    srwTabRecordPrint
};

// The editing window: pages "&Query", "&Layout", "&SQL", "&Preview".
class TsrwReportWindow : public TTNKBaseForm {
    Q_OBJECT
public:
    TsrwReportWindow(tnk::logview::TReportRun &bound, tnk::logview::TReportRun &copy,
                     QWidget *parent = nullptr);
    ~TsrwReportWindow() override;

    QTabWidget *Pages() const { return m_pages; }
    void SetSQLReadOnly(bool readOnly);
    void SetSwitches(bool exportOn, bool printOn, bool saveOn);
    void SetFileName(const QString &fileName) { m_fileName = fileName; }
    QString FileName() const { return m_fileName; }
    // Shows the working copy's query, layout and SQL again.
    void Refresh();
    // Runs the SQL page's statement when the engine calls it read-only.
    bool RunSQL();
    bool ExecuteCopy();
    bool Save();

    std::function<void()> OnClose;
    // The window (or its MDI frame) became the active window, or stopped being it.
    std::function<void()> OnActivate, OnDeactivate;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;

private:
    tnk::logview::TReportRun &m_bound;
    tnk::logview::TReportRun &m_copy;
    QString m_fileName;
    tnk::logview::TsrwPreview m_preview;
    tnk::dataset::TDataSet m_sqlData;
    QTabWidget *m_pages;
    QPlainTextEdit *m_queryText;
    QPlainTextEdit *m_layoutText;
    QPlainTextEdit *m_sql;
    QTableView *m_sqlGrid;
    QTableView *m_records;
    TReportPreviewView *m_previewView;
    QWidget *m_exportBtn;
    QWidget *m_printBtn;
    QWidget *m_saveBtn;
};

class TsrwReportDialog : public QObject {
    Q_OBJECT
public:
    explicit TsrwReportDialog(QObject *parent = nullptr);
    ~TsrwReportDialog() override;

    tnk::logview::TReportRun *Report = nullptr;
    bool EditSQL = true;
    bool EnableExport = true, EnablePrint = true, EnableSave = true;
    bool ShowQuery = true, ShowLayout = true, ShowCode = true, ShowPreview = true;
    QString WindowCaption = QStringLiteral("Report Wizard");
    int WindowTop = -1, WindowLeft = -1, WindowWidth = 740, WindowHeight = 480;
    TsrwWindowStyle WindowStyle = srwStyleModal;
    TsrwWindowTab WindowTab = srwTabQuery;
    std::function<void()> OnBeforeExecute, OnAfterExecute, OnWindowActivate, OnWindowDeactivate;

    Qt::WindowState WindowState() const { return m_windowState; }
    // Minimised or maximised forgets the stored position and size.
    void SetWindowState(Qt::WindowState state);

    bool Execute(const QString &fileName);
    void CloseDialog();

    bool IsOpen() const { return m_open; }
    TsrwReportWindow *Window() const { return m_window; }
    tnk::logview::TsrwReport *WorkingCopy() const { return m_copy.get(); }
    QString LastFileName() const { return m_lastFileName; }

private:
    Qt::WindowState m_windowState = Qt::WindowNoState;
    QPointer<TsrwReportWindow> m_window;
    std::unique_ptr<tnk::logview::TsrwReport> m_copy;
    std::unique_ptr<tnk::logview::TReportRun> m_copyRun;
    bool m_open = false;
    QString m_lastFileName;
    QString m_lastCaption;
};
