#pragma once

// "Print / View Reports": a report or query file from a folder tree, the QSOs it runs on (the whole
// log, the selection of the calling window, a group), its preview and records, printing, export,
// and editing or creating a report in the report dialog.

#include "core/widgets/base_forms.h"
#include "logview/report_run.h"

#include <QPointer>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;
class QToolButton;
class TReportPreviewView;
class TJobCloseGuard;
class TsrwReportDialog;

class TTNKReportForm : public TChildForm {
    Q_OBJECT
public:
    explicit TTNKReportForm(QWidget *parent = nullptr);
    ~TTNKReportForm() override;

    // Rebinds the window to a caller and fills the data-source list.
    void SetCaller(QWidget *caller);
    void SetReportName(const QString &fileName);
    void SetAwardMode(const QString &awardName, const QString &awardTable, qint32 awardId);
    // The award's window shows no data-source choice, only what it runs on.
    void HideDataSources(const QString &groupText);

    void cmdViewReportClick();
    void PrintButtonClick();
    void cmdEditReportClick();
    void CreateRepButtonClick();
    void ExportBtnClick();
    void ChooseDataSource();

    qint32 DataSourceId() const { return m_dataSourceId; }
    QString ReportLabelText() const;
    tnk::logview::TsrwReport &Report() { return m_report; }
    tnk::logview::TsrwPreview &Preview() { return m_preview; }
    TsrwReportDialog &ReportDialog() const { return *m_reportDialog; }
    QWidget *BasePanel() const { return m_basePanel; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void ReadDrive();
    void AddEntries(QTreeWidgetItem *parent, const QString &path);
    void NodeExpanded(QTreeWidgetItem *item);
    void NodeChanged();
    QString NodePath(const QTreeWidgetItem *item) const;
    void EditWith(const QString &fileName);
    void AfterReportLoaded(tnk::logview::TsrwReport &report);
    void BeforeReport(tnk::logview::TReportRun &run);

    QPointer<QWidget> m_caller;
    QString m_reportFolder;
    QString m_lastViewed;
    qint32 m_dataSourceId = 0;
    bool m_editing = false;
    bool m_closing = false;
    bool m_awardMode = false;
    QString m_awardName, m_awardTable;
    qint32 m_awardId = 0;

    tnk::dataset::TDataSet m_data;
    tnk::dataset::TDataSet m_data2;
    tnk::logview::TsrwReport m_report;
    tnk::logview::TsrwPreview m_preview;
    tnk::logview::TReportRun m_run;
    TsrwReportDialog *m_reportDialog;
    // Closed during a run: the run stops and the window closes then.
    TJobCloseGuard *m_runGuard;

    QWidget *m_basePanel;
    QWidget *m_sourceBox;
    QListWidget *m_sources;
    QComboBox *m_driveBox;
    QToolButton *m_refresh;
    QTreeWidget *m_tree;
    QLabel *m_reportLabel;
    QLabel *m_groupLabel;
    QTabWidget *m_notebook;
    TReportPreviewView *m_previewView;
    QTableView *m_records;
};

// The shared report window for the caller, with the report viewed at once when named.
void ShowReportForm(QWidget *caller, const QString &reportFile);
// The shared window while it exists.
TTNKReportForm *SharedReportForm();
// A report window of its own in award mode, embedded in its caller's page.
TTNKReportForm *CreateAwardReportForm(const QString &reportFile, const QString &awardName,
                                      const QString &awardTable, qint32 awardId, QWidget *parent = nullptr);

// The start label of a label sheet: row and column from 1.
class TLabelselectDlg : public TTNKDialogForm {
    Q_OBJECT
public:
    TLabelselectDlg(int rows, int columns, QWidget *parent = nullptr);
    int Row() const;
    int Column() const;

private:
    class QSpinBox *m_row;
    class QSpinBox *m_column;
};
