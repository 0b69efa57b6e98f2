#pragma once

// The report dialog: edits a working copy of a bound report in the window "Report Wizard" (the query
// builder, the layout designer, the SQL page, the preview with the record grid, save), never the bound
// report.

#include "core/widgets/base_forms.h"
#include "logview/report_run.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QPlainTextEdit;
class TJobCloseGuard;
class QTabWidget;
class QTableView;
class TQueryDialog;
class TReportDesigner;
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

// The editing window: pages "&Query" (the query builder), "&Layout" (the layout designer), "&SQL" and
// "&Preview", with save and close below them.
class TsrwReportWindow : public TTNKBaseForm {
    Q_OBJECT
public:
    TsrwReportWindow(tnk::logview::TReportRun &bound, tnk::logview::TReportRun &copy,
                     QWidget *parent = nullptr);
    ~TsrwReportWindow() override;

    enum Page { QueryPage, LayoutPage, SQLPage, PreviewPage };

    QTabWidget *Pages() const { return m_pages; }
    tnk::logview::TsrwReport &Copy() const { return m_copy.Report(); }
    TQueryDialog *QueryBuilder() const { return m_builder; }
    TReportDesigner *Designer() const { return m_designer; }
    void SetSQLReadOnly(bool readOnly);
    void SetSwitches(bool exportOn, bool printOn, bool saveOn);
    void SetFileName(const QString &fileName) { m_fileName = fileName; }
    QString FileName() const { return m_fileName; }
    // Shows the working copy on every page again; what it holds now counts as saved.
    void Refresh();
    // The SQL page's text becomes the copy's statement when the engine judges it to read and change
    // nothing; false after a box that says why not.
    bool ApplySQL();
    // Takes the SQL page's text (ApplySQL) and shows its rows below it.
    bool RunSQL();
    bool ExecuteCopy();
    // Writes the copy to its file (asking for one when it has none), or to a new one.
    bool Save();
    bool SaveAs();
    // The copy differs from what was last opened or saved.
    bool Modified() const;
    // The component is done with the window: a close still to come asks nothing.
    void Finished() { m_closeConfirmed = true; }

    std::function<void()> OnClose;

    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void PageChanged(int page);
    void RunBusy(bool busy);
    void CopyChanged();
    void ShowSQLText();
    bool SaveTo(QString file);
    bool TakeTypedSQL();
    // Unsaved changes: asks whether to save them; false keeps the window open.
    bool MayClose();

    tnk::logview::TReportRun &m_bound;
    tnk::logview::TReportRun &m_copy;
    QString m_fileName;
    tnk::logview::TsrwPreview m_preview;
    tnk::dataset::TDataSet m_sqlData;
    QStringList m_savedLines;
    QStringList m_runLines;
    QString m_shownSQL;
    int m_page = -1;
    bool m_closeConfirmed = false;
    QTabWidget *m_pages;
    TQueryDialog *m_builder;
    TReportDesigner *m_designer;
    QPlainTextEdit *m_sql;
    QTableView *m_sqlGrid;
    QTableView *m_records;
    TReportPreviewView *m_previewView;
    QWidget *m_exportBtn;
    QWidget *m_printBtn;
    QWidget *m_saveBtn;
    QWidget *m_saveAsBtn;
    // Closed during a preview run: the run stops and the window closes then.
    TJobCloseGuard *m_runGuard;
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
    // A window closed by the component and not deleted yet: it goes with the component at the latest.
    QPointer<TsrwReportWindow> m_closedWindow;
    std::unique_ptr<tnk::logview::TsrwReport> m_copy;
    std::unique_ptr<tnk::logview::TReportRun> m_copyRun;
    bool m_open = false;
    QString m_lastFileName;
    QString m_lastCaption;
};
