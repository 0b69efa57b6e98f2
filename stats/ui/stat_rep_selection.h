#pragma once

// The modal choice of a statistic report or award ("Statistik Auswertungen"): awards, statistics and
// reports in grids grouped by kind (private, standard), and in modes 0 and 2 the definition editor.
// What is picked ends up in the statistic data module's CurrentReport.

#include <QDialog>

class QLabel;
class QModelIndex;
class QStandardItemModel;
class QTabWidget;
class QTreeView;
class QWidget;
class TStatRepDefChildForm;
class TStatisticReportRecord;

class TStatRepEingabe : public QDialog {
    Q_OBJECT
public:
    explicit TStatRepEingabe(QWidget *parent = nullptr);
    ~TStatRepEingabe() override;

    // 0 choose a statistic and report or an award, 1 choose an award, 2 create or change awards.
    void SetUp(int mode);
    TStatRepDefChildForm *Editor() const { return m_editor; }
    // The editor's record, else the data module's CurrentReport.
    TStatisticReportRecord &Record();
    // The editor's lists into its record, and its record into CurrentReport.
    void FormClose();

private:
    void OpenAwards();
    void OpenStatistics();
    void OpenReports();
    void PageChanged();
    // Puts the view on its first data row when nothing is focused there.
    static void FocusFirst(QTreeView *view);
    void RowFocused(QTreeView *view, const QModelIndex &current);
    void Requery();
    // The page shows a chosen award, or a chosen report with a statistic.
    bool Chosen() const;

    QTabWidget *m_pages = nullptr;
    QWidget *m_awardTab = nullptr;
    QWidget *m_statTab = nullptr;
    QWidget *m_left = nullptr;
    QWidget *m_reportPanel = nullptr;
    QTreeView *m_awardView = nullptr;
    QTreeView *m_statView = nullptr;
    QTreeView *m_reportView = nullptr;
    QStandardItemModel *m_awards = nullptr;
    QStandardItemModel *m_stats = nullptr;
    QStandardItemModel *m_reports = nullptr;
    QLabel *m_awardCount = nullptr;
    QLabel *m_statCount = nullptr;
    QLabel *m_reportCount = nullptr;
    TStatRepDefChildForm *m_editor = nullptr;
    bool m_ready = false;
    bool m_closed = false;
};

// Shows the dialog modally in that mode; true unless it was cancelled. While one is open, another
// call brings it forward and returns false.
bool ShowStatRepSelection(int mode);
// The open dialog; null when none.
TStatRepEingabe *StatRepSelectionDialog();
