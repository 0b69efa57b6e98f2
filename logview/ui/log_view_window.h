#pragma once

// The base of the windows that show QSOs of the log as a list: a report or query definition run into
// a grid, re-run with the view's own conditions, filter, grouping and order (TViewQuery), following
// QSOs saved elsewhere, and the row actions of its toolbar.
//
// The grid runs in partial mode (rows read as it scrolls; sort and filter go to SQL) or in load-all
// mode (every row read; the grid groups, sorts and filters itself).

#include "core/widgets/base_forms.h"
#include "logview/field_formats.h"
#include "logview/grid_loading.h"
#include "logview/view_query.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <memory>
#include <vector>

namespace tnk::files {
class BackgroundFileWriter;
}

class QComboBox;
class TJobCloseGuard;
class QDialog;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QToolBar;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace tnk::grid {
class TGridControl;
}

class TLogViewWindow : public TTNKBaseForm {
    Q_OBJECT
public:
    explicit TLogViewWindow(QWidget *parent = nullptr);
    ~TLogViewWindow() override;

    // Set by the creator before Create().
    QString SectionName;
    QString SettingsGroup;
    bool OwnSection = false;
    qint32 SourceGroupID = 0;
    // The creation code: settings, the definition, then code 2 is posted to the window.
    void Create();

    bool Initialising = true;
    bool RefreshNeeded = false;
    bool Loading = false;
    bool AutoQuickInfo = true;
    bool AutoRefresh = false;
    bool AutoBestFit = true;
    bool CancelLoad = false;
    qint32 TargetGroupID = 0;
    qint32 RecordCount = 0;
    QString ReportFileName;
    QString Description;
    QString WizardReportName;

    virtual void SaveSettings();
    // 0 run the stored file, 1 let the operator choose one, 2 edit it in the query dialog.
    virtual void LoadView(int mode);
    virtual void BeforeRequery();
    virtual void HandleCommandMessage(tnk::messages::WParam code);
    virtual void DeleteQSOs(qint32 qsoNr, const QList<qint32> *numbers);
    virtual void AfterViewLoaded() {}
    virtual QString GetWindowKindName() const;
    virtual void LoadAllRecords();
    virtual void Requery(bool force);

    // Composes the statement from the query parts and runs it when a part changed.
    void RebuildQuery();
    void SetRefreshNeeded(bool needed);
    // QSOs of the log were saved, changed or deleted: requeried at once with automatic refresh,
    // else marked stale.
    // An import's QSOs are shown at once; a single change only when the view refreshes automatically.
    void QSOsChanged(int kind = 0);
    // The QSO number of the focused row; negative (after a message unless quiet) when there is none.
    qint32 CurrentQSONr(bool quiet = false);
    void UpdateStatusText();
    QString StatusText() const { return m_statusText; }
    void UpdateCaption();
    void SetFileName(const QString &name);
    QString GetFileName() const { return ReportFileName; }
    // 0 first, 1 previous, 2 next, 3 last.
    void MoveFocus(int kind);
    void UpdateQuickInfo(bool force);
    void UpdateFilterStatus();
    QString FilterBarText() const;

    // A header click in partial mode: the order follows the sorted columns (Shift adds a column,
    // Ctrl removes one).
    void ColumnClick(int column, Qt::KeyboardModifiers modifiers);
    // The grid sorted by a column: the year column sorts month, day and time with it (posted).
    void ColumnSorting(int column);
    // The year, month, day and time columns of the view sort together, in the direction of the column
    // being sorted (else of the year column). With reset the other columns lose their sorting.
    void DateTimeSort(bool reset);
    // The column whose header was clicked or is being sorted; -1 none.
    int SortColumn = -1;
    // The window's popup menu at a point of the screen.
    void ShowPopupMenu(const QPoint &globalPos);
    QMenu *PopupMenu() const { return m_popup; }
    // The window's menu "&Funktionen" offers the pop-up menu's items; one of them may be left out of
    // either.
    void ShowOnlyInPopup(QAction *item);
    void ShowOnlyInMainMenu(QAction *item);

    // The grid's filter changed: in partial mode the statement takes it, in load-all mode the grid
    // filters its rows (reading them again when an earlier filter of the statement left some out).
    void FilterChanged();
    // The grid's filter as the statement's condition; empty while it is switched off.
    QString FilterSQL() const;
    // The operator grouped the grid by these columns (outermost first); a partial grid reads every row
    // first, Cancel ends the grouping.
    void GroupingChanged(const QList<int> &columns);
    // The values a column's filter drop-down offers: the distinct values within the current
    // conditions; empty for an expression whose table the log does not have.
    QVariantList FilterValues(int column);
    // Shows the first (or last) QSO of each group of the columns (by tag, in order); an empty list
    // ends it. The label beside the button shows what was built.
    void SetFirstOfGroup(const QList<int> &tags, bool first);

    // ---- the chosen QSOs: the selected rows (else the focused one) or all rows ---------------------
    // The chosen QSO numbers, sorted, each once; false when nothing is selected and no QSO is focused.
    bool FillTempList(QStringList &list, bool all);
    // The same into the temporary selection (GRPTemp).
    bool FillTempGroup(bool all);
    // One column (the focused one) of the chosen QSOs set to one value.
    void BulkChange(bool all);
    void DeleteSelection(bool all);
    void SetQSLSent(bool all);
    // Each QSO of the list into the target group, one notification at the end; stops at the first
    // entry that fails.
    void AddListToGroup(const QStringList &list);
    void AddGrpBtnClick();
    void AddAllGrpBtnClick();
    // The view shows the whole log / the group the operator chooses (Cancel keeps what it shows).
    void LogbooksrcClick();
    void HMnuGroupSrcClick();
    // Every row loaded, the chosen ones selected, then the grid goes to the export.
    void MnuExportClick();
    // The refresh dialog over the QSO (when not 0), else the selected or all QSOs.
    void RefreshFromCountryTable(bool selected, qint32 qsoNr);
    // The print preview of the grid (modal); unless always, not while one is open.
    void MnuPrtTabClick(bool always = false);
    // The report window over the chosen QSOs.
    void PrintReport(bool all);

    // ---- the group bar ------------------------------------------------------------------------------
    // The target group is chosen in the group dialog; the bar shows when it is not 0.
    void ChangeDestGrpClick();
    void GroupButtonClick();
    // The bar's combo lists the groups (with the QSL print selection) and selects the target group.
    void FillGroupList();
    // The operator picked an entry of the bar's combo.
    virtual void GrpNameChange();
    void ShowGroupButtonClick();
    QWidget *GroupBar() const { return m_groupBar; }

    tnk::logview::TViewQuery &Query() { return m_query; }
    tnk::grid::TGridModel &Grid() { return m_grid; }
    tnk::dataset::TDataSet &TabQuery() { return m_definition.DataSet; }
    tnk::logview::TGridDefinition &Definition() { return m_definition; }
    TFormINI *Settings() const { return m_ini; }
    tnk::grid::TGridControl *GridControl() const { return m_control; }
    // Each field's caption and display format from the definition, else by its kind.
    void ApplyFieldFormats();
    // The text the grid shows for a value of the column, and the value a typed text stands for.
    QString ShownText(int column, const QVariant &value) const;
    QVariant ParsedText(int column, const QString &text) const;
    // The statement last composed.
    QStringList ComposedSQL() const { return m_composed; }
    int QueryRuns() const { return m_runs; }

signals:
    // Rows read while loading all (the test and the progress bar follow it).
    void LoadProgress(int rows);

protected:
    void HandleProgramCommand(tnk::messages::WParam code, tnk::messages::LParam lParam) override;
    // Lays out what a load left to the event loop, before the window is painted.
    void SettleLayout();
    void HandleMessage(tnk::messages::MessageEvent &message) override;
    void closeEvent(QCloseEvent *event) override;
    // The view became, or stopped being, the one the operator works in.
    void ActivationStep() override;
    void DeactivationStep() override;

    // Where a subclass puts rows under the grid.
    QVBoxLayout *BottomLayout() const { return m_bottom; }
    QToolBar *ToolBar() const { return m_toolBar; }
    QPushButton *GroupBarButton() const { return m_groupBarBtn; }
    QComboBox *GroupCombo() const { return m_grpName; }
    QLabel *GroupIdLabel() const { return m_grpId; }
    // The group id of the combo's selected entry; 0 when none.
    qint32 SelectedGroupId() const;
    void ShowGroupId(qint32 id);
    bool FillingGroupList = false;

private:
    // Opens the view's statement: at the QSO of that number when one is given (its rows around it, not
    // the first ones), else at its first rows.
    void ReopenQuery(qint32 atQSO = -1);
    void AfterQuery();
    void FillFieldExprs();
    // The definition's sorted values become the grid's column sorting and the view's order.
    void TakeDefinitionOrder();
    bool m_takeDefinitionOrder = false;
    void StartLoadProgress(int maximum);
    // Reads every row of the result with the load panel's progress and puts the grid in load-all mode
    // (its caller builds the rows); false when the operator cancelled: the grid stays partial and the
    // cancelled load's re-run is posted.
    bool ReadAllRows();
    void ComposeStatement();
    // The statement carries the grid's filter exactly when the grid will read in batches.
    void ComposeFilterForMode();
    void TakeRowCount();
    void UpdateLoadAllButton();
    void FindCallField();
    void FocusQSO(qint32 qsoNr);
    bool HasDateColumns(const QString &table);
    void ShowNote();
    void EditClick();
    void MapClick();
    void QuickInfoClick();
    void CallbookClick();
    void FirstOfGroupClick(bool down);
    void BuildPopupMenu();
    void AddChosenQSOsMenus();
    void BuildGroupBar();
    void SetSourceGroup(qint32 groupId);
    // The texts the window composes itself (caption, column titles, the load button) from their
    // native parts: the translator would give them back as they were when it first saw them.
    void RetranslateOwnTexts(bool newColumns);
    // Partial mode: the statement's order follows the grid's sorted columns.
    void OrderBySortedColumns();
    int CompareColumn(int column, const QVariant &a, const QVariant &b) const;
    // The field map of the view's base statement, made again only when that statement changes: every
    // header click asks for it.
    const QStringList &BaseFieldMap();
    QString m_fieldMapSql;
    QStringList m_fieldMap;

    bool IsCurrentView() const;

    tnk::logview::TGridDefinition m_definition;
    tnk::grid::TGridModel m_grid;
    tnk::logview::TViewQuery m_query;
    TFormINI *m_ini = nullptr;
    tnk::grid::TGridControl *m_control = nullptr;
    QToolBar *m_toolBar = nullptr;
    QVBoxLayout *m_bottom = nullptr;
    QWidget *m_loadPanel = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_loadAllBtn = nullptr;
    QPushButton *m_cancelLoadBtn = nullptr;
    // Closed while all rows are read: the reading stops and the window closes then.
    TJobCloseGuard *m_loadGuard = nullptr;
    QPushButton *m_groupBarBtn = nullptr;
    QWidget *m_groupBar = nullptr;
    QPointer<QDialog> m_printPreview;
    QComboBox *m_grpName = nullptr;
    QLabel *m_grpId = nullptr;
    QToolButton *m_callbookBtn = nullptr;
    QMenu *m_popup = nullptr;
    QList<QPointer<QAction>> m_popupOnly;
    QList<QPointer<QAction>> m_mainMenuOnly;
    QToolButton *m_noteBtn = nullptr;
    QToolButton *m_firstBtn = nullptr;
    QLabel *m_firstInfoLab = nullptr;
    QHash<QString, tnk::logview::TFieldFormat> m_fieldFormats; // by upper-case field name
    // Per grid column its format as last looked up: a long list asks for the same column's texts row
    // after row. Emptied whenever m_fieldFormats is filled again.
    struct TShownColumn {
        QString FieldName;
        const tnk::logview::TFieldFormat *Format = nullptr;
    };
    mutable std::vector<TShownColumn> m_shownColumns;
    const tnk::logview::TFieldFormat *ShownFormat(int column) const;
    tnk::logview::TDisplayFormats m_displayFormats;
    QHash<QString, QString> m_nativeCaptions; // column titles by field name, as the view gave them
    QString m_callField;
    QString m_statusText;
    QStringList m_composed;
    // "Tabedsql.sql", rewritten on each composed statement without the operator waiting for it.
    std::unique_ptr<tnk::files::BackgroundFileWriter> m_statementFile;
    int m_runs = 0;
    // Statement texts checked as plain selects, and lean key statements checked as taken by the engine.
    QList<std::pair<QString, bool>> m_plainChecked;
    QList<std::pair<QString, bool>> m_leanChecked;
    // Whether each term of the order is a plain column of LOGBOOK (its columns read once per open).
    bool OrderOfLogbookColumns(const tnk::dataset::TLeanOrder &order);
    QSet<QString> m_logbookColumns;
    quint64 m_logbookColumnsOpen = 0;
    int m_progressMax = 100;
};
