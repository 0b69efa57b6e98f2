#pragma once

// The award statistic window: one computed statistic report or award in a status grid (one row per
// key, the band groups and mode groups as a two-level header) on the tabs "Worked" and "Needed", and
// a totals grid (band groups by mode group and tier) on "Totals". The report is shared with every
// other window of an equal definition.

#include "core/widgets/base_forms.h"
#include "stats/grid_print.h"
#include "stats/print_presets.h"
#include "stats/report_record.h"
#include "stats/statistics_engine.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QPointer>
#include <QSortFilterProxyModel>

#include <vector>

class QAbstractItemView;
class QLineEdit;
class QMenuBar;
class QPagedPaintDevice;
class QTabBar;
class QTableView;

class TStatRepModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        qint32 bandGroup = 0;
        qint32 modeGroup = 0;
        QString outer;
        QString inner;
    };
    explicit TStatRepModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}

    TInMemoryStatisticReport *Report = nullptr;
    bool UseText = true;
    // The columns after the key and description.
    std::vector<Column> Columns;
    void Rebuild() { beginResetModel(), endResetModel(); }
    void BeginReset() { beginResetModel(); }
    void EndReset() { endResetModel(); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
};

class TStatTotalModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        qint32 modeGroup = 0;
        int tier = 0;
        QString outer;
        QString inner;
    };
    struct Row {
        QString name;
        qint32 bandGroup = 0;
    };
    explicit TStatTotalModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}

    TInMemoryStatisticReport *Report = nullptr;
    // The definition's band groups, then "Total all Bands" with the report's ColumnCount as its id.
    std::vector<Row> Rows;
    std::vector<Column> Columns;
    qint32 SumRowID = 0;
    void Rebuild() { beginResetModel(), endResetModel(); }
    void BeginReset() { beginResetModel(); }
    void EndReset() { endResetModel(); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
};

// Rows of the "Worked" tab or of the "Needed" tab, of those whose key or description holds the
// filter text (any case).
class TStatRowFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit TStatRowFilter(QObject *parent = nullptr) : QSortFilterProxyModel(parent) {}
    TInMemoryStatisticReport *Report = nullptr;
    QString BandIDs;
    QString ModeIDs;
    bool ShowNeeded = false;
    QString FilterText;
    void Refilter() { invalidateFilter(); }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
};

// A header of two lines: the outer group over its columns, the column's own caption below.
class TBandedHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TBandedHeader(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void paintEvent(QPaintEvent *event) override;
};

class TStatisticWinForm : public TChildForm {
    Q_OBJECT
public:
    // Shows the data module's current report; free: a window of its own, else to be embedded.
    explicit TStatisticWinForm(bool standAlone, QWidget *parent = nullptr);
    ~TStatisticWinForm() override;

    TInMemoryStatisticReport *Report() const { return m_report; }
    const TStatisticReportRecord &Definition() const { return m_definition; }
    bool IsAward() const { return m_isAward; }
    bool UsesText() const { return m_useText; }
    QTableView *StatGrid() const { return m_statGrid; }
    QTableView *TotalGrid() const { return m_totalGrid; }
    QTabBar *TabControl() const { return m_tabs; }
    // The grid the current tab shows.
    QTableView *CurrentGrid() const;
    const QStringList &CellSQL() const { return m_cellSQL; }

    void Recalculate();
    // "Statistik auffrischen".
    void RefreshStatistic();
    // "Farben".
    void ChangeColors();
    // Rebuilds both grids when the view properties' text switch changed, keeping the key and
    // description widths.
    void RefreshDisplayMode();
    // Prints the grid of the current tab, as it shows its rows, onto the device with the print
    // style of its link; the number of pages.
    int PrintCurrentTab(QPagedPaintDevice &device);
    // The printout of the current tab: the status grid's for "Worked" and "Needed", else the totals'.
    TPrintLink &CurrentLink();
    // "Style": the style dialog of the current tab's grid.
    void EditGridStyle();
    // "Print Designer": the print style of the current tab's printout.
    void DesignPrint();
    // "Page Setup": the page of the current tab's printout.
    void PageSetup();
    // "Print Styles": the print styles to choose from.
    void EditPrintStyles();
    // The cell-QSO list of a cell of the status grid (view index).
    void ShowCellQSOs(const QModelIndex &index);

protected:
    void closeEvent(QCloseEvent *event) override;
    void ActivationStep() override;
    void StoreProperties() override;

private:
    void BuildTotalGrid();
    void BuildStatusGrid();
    void TabChanged(int tab);
    void Print(bool preview);
    int PrintTab(QPagedPaintDevice &device, const TPrintPreset &preset);

    TStatisticReportRecord m_definition;
    // Gone only when the whole cache is freed (program end, another log).
    QPointer<TInMemoryStatisticReport> m_report;
    QString m_bandIDs;
    QString m_modeIDs;
    QStringList m_cellSQL;
    bool m_useText = true;
    bool m_isAward = false;
    TFormINI *m_settings = nullptr;
    TPrintLink m_statLink;
    TPrintLink m_totalLink;

    QWidget *m_basePanel = nullptr;
    QTabBar *m_tabs = nullptr;
    QMenuBar *m_bar = nullptr;
    QLineEdit *m_filterBar = nullptr;
    QTableView *m_statGrid = nullptr;
    QTableView *m_totalGrid = nullptr;
    TStatRepModel *m_statModel = nullptr;
    TStatRowFilter *m_filter = nullptr;
    TStatTotalModel *m_totalModel = nullptr;
};

// Opens a free window for the report remembered in the settings section (or chosen by the operator).
void OpenStatisticWinForm(const QString &section);
// A window for the award administration to embed.
TStatisticWinForm *CreateAwardStatisticWindow(const TStatisticReportRecord &definition);

// Gives a banded grid its own sheet, as kept under the caption with the view styles; what they do
// not keep comes from the predefined sheet of that name, else from the look the grid shows now.
void LoadGridViewStyle(QAbstractItemView *grid, const QString &caption,
                       const QString &predefinedSheet = QString());
// The style handler for a grid; its sheet is then kept with the view styles.
void EditViewStyle(QAbstractItemView *grid);
