#pragma once

// The award administration window: on "Select QSOs for Award" the award's working set (the QSOs
// proposed or selected, with their status boxes) and below each key the other QSOs that qualify; on
// "Organize QSOs for Award" the QSOs of the award control table with the status commands and below
// each key the qualifying QSOs without a control row; the award's statistic and its report list on
// the two further pages. One window at a time.

#include "core/widgets/base_forms.h"
#include "stats/award_helper.h"
#include "stats/print_presets.h"
#include "stats/ui/award_list_model.h"

#include <QPointer>
#include <QSet>

#include <memory>
#include <vector>

class QLabel;
class QPagedPaintDevice;
class QTabWidget;
class QToolBar;
class QTreeView;
class TStatisticWinForm;
class TTNKReportForm;

// Lines up the visible bars of a top dock row side by side from the left.
void PackTopDockBars(QWidget *dockRow, const std::vector<QToolBar *> &bars);

class TAwardAdminForm : public TTNKBaseForm {
    Q_OBJECT
public:
    enum Page { SelectPage = 0, OrganizePage = 1, StatisticPage = 2, ReportsPage = 3 };
    // Builds the working set and the lists of the award. Throws when they cannot be built.
    explicit TAwardAdminForm(const TStatisticReportRecord &award, QWidget *parent = nullptr);
    ~TAwardAdminForm() override;

    TAwardHelper &Helper() { return *m_helper; }
    QTabWidget *Pages() const { return m_pages; }
    QTreeView *SelectGrid() const { return m_selectGrid; }
    QTreeView *OrganizeGrid() const { return m_organizeGrid; }
    TAwardListModel *SelectModel() const { return m_selectModel; }
    TAwardListModel *OrganizeModel() const { return m_organizeModel; }
    // The grid of the list page shown; null on the other pages.
    QTreeView *CurrentGrid() const;
    TStatisticWinForm *StatisticWindow() const;
    TTNKReportForm *ReportWindow() const;

    // The model column of a field or check column by its caption (object name of the column); -1 none.
    int ColumnOf(const QAbstractItemModel *model, const QString &name) const;
    // The top-level row of a QSO; -1 none.
    int RowOfQSO(const QAbstractItemModel *model, qint32 qsoNr) const;

    // "&Save Selection"; false when the save failed (the change flags stay).
    bool SaveSelection();
    // "&Accept Proposed".
    void AcceptProposed();
    // The status boxes into the working set.
    bool StoreStatusBoxes();
    // "S&ubmitted" 11, "&Credited" 12, "Rejected" 8, "Delete" -1 for the checked QSOs of the organize page.
    bool SetStatusOfChecked(int status);
    // Opens the detail rows of one top-level row (taking in the checked rows of the open one first).
    void OpenDetail(QTreeView *grid, int row);
    // Takes in the checked detail rows of the open row and closes it.
    void CloseDetail(QTreeView *grid);
    // Reloads the lists of a page; the other QSOs below the keys are read again when a key is opened.
    void ReloadSelectPage();
    void ReloadOrganizePage(bool withDetail = true);
    // The organize page is filled when the operator first turns to it.
    bool OrganizePageFilled() const { return m_organizeFilled; }
    // The save question; false when cancelled.
    bool AskSave(bool closing);
    bool ProposedPending() const { return m_proposed; }
    bool Changed() const { return m_workingSetChanged || m_boxesChanged; }
    // Prints the list of the page shown; the number of pages.
    int PrintCurrentList(QPagedPaintDevice &device);

protected:
    void closeEvent(QCloseEvent *event) override;
    void HandleProgramCommand(tnk::messages::WParam code, tnk::messages::LParam lParam) override;

private:
    using Column = TAwardListModel::Column;
    void BuildToolBars();
    // The model's columns headed in the current language.
    static void HeadColumns(TAwardListModel *model);
    void Fill(QTreeView *grid, TAwardListModel *&model, const QStringList &sql, bool selectMaster,
              const QString &caption);
    void LoadDetails(std::vector<QVariantList> &rows, QStringList &fields, const QStringList &sql);
    // The other QSOs of the page's keys, read at the first key opened since the page was filled.
    void EnsureDetails(bool select);
    void SetStatusBoxes(int row, int status);
    void CheckChanged(const QModelIndex &index);
    // A click on a column's caption sorts the list by it; a second click turns the order round.
    void SortBy(QTreeView *grid, int column);
    void PageChanged(int page);
    void ArrangeBars();
    void Print(bool preview);
    TPrintLink &CurrentLink();
    // A model of its own for the grid, filled before the grid shows it.
    TAwardListModel *AttachModel(QTreeView *grid, TAwardListModel *model);
    std::vector<Column> ColumnsOf(const QStringList &fields, bool selectMaster, bool organizeMaster) const;
    void TakeIn(QTreeView *grid, int row);
    TAwardListModel *ModelOf(const QTreeView *grid) const;

    std::unique_ptr<TAwardHelper> m_helper;
    QString m_columnList; // C of the lists
    QString m_qslList;    // Q of the lists
    QTabWidget *m_pages = nullptr;
    QWidget *m_dockRow = nullptr;
    QToolBar *m_mainBar = nullptr;
    QToolBar *m_markBar = nullptr;
    QToolBar *m_printBar = nullptr;
    std::vector<QAction *> m_selectActions;
    std::vector<QAction *> m_awardActions;
    QTreeView *m_selectGrid = nullptr;
    QTreeView *m_organizeGrid = nullptr;
    TAwardListModel *m_selectModel = nullptr;
    TAwardListModel *m_organizeModel = nullptr;
    QStringList m_selectDetailFields;
    QStringList m_organizeDetailFields;
    std::vector<QVariantList> m_selectDetails;
    std::vector<QVariantList> m_organizeDetails;
    QWidget *m_statPage = nullptr;
    QWidget *m_reportPage = nullptr;
    QLabel *m_calculating = nullptr;
    QPointer<TStatisticWinForm> m_statWindow;
    QPointer<TTNKReportForm> m_reportWindow;
    TPrintLink m_selectLink;
    TPrintLink m_organizeLink;

    int m_boxColumns[4] = {-1, -1, -1, -1}; // of the status boxes on the select page
    struct SortState {
        int column = -1; // none: the statement's order
        Qt::SortOrder order = Qt::AscendingOrder;
    };
    SortState m_selectSort;
    SortState m_organizeSort;
    bool m_loading = false;
    bool m_workingSetChanged = false;
    bool m_boxesChanged = false;
    bool m_proposed = false;
    bool m_controlRowsChanged = false;
    bool m_savedSinceOrganizeFilled = false;
    bool m_statisticOutOfDate = false;
    bool m_organizeFilled = false;
    bool m_selectDetailsRead = false;
    bool m_organizeDetailsRead = false;
    qint32 m_lastTakenIn = 0;
    qint32 m_organizeFocus = 0;
    QSet<qint32> m_organizeChecked;
    int m_page = 0;
};

// Closes an open window (asking its question), then lets the operator pick an award and opens it.
void OpenAwardAdministration();
// The open window; null when none.
TAwardAdminForm *AwardAdminForm();
// The list the open window shows; null while it is closed.
QWidget *AwardAdministrationGrid();
