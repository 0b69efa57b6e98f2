#pragma once

// The statistics window: one statistic report of one statistic in a detail table (a row per key, a
// column per band and mode) and a totals table (worked, confirmed and needed counts per band group and
// mode group). The report list computes everything; the window lays out, answers the tables' cells
// and offers the commands.

#include "core/widgets/base_forms.h"
#include "core/widgets/window_settings.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QWidget>

#include <memory>
#include <vector>

class QLayout;
class QLineEdit;
class QMenu;
class QListWidget;
class QRadioButton;
class TPaneSplitter;
class QTableView;
class TStatReportList;
class TStatwinForm;

// The statistic grid height when both tables show: the saved height, or half the client area when the
// saved one leaves less than 30 pixels.
int StatPaneHeight(int clientHeight, int savedHeight);

// A bar of group titles over a table's columns, following its scrolling.
class TGroupHeaderBar : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    struct Section {
        QString title;
        int width = 0;
    };
    std::vector<Section> Sections;
    int FirstWidth = 0;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

class TStatDetailModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TStatDetailModel(TStatwinForm *form) : QAbstractTableModel(nullptr), m_form(form) {}
    void Reset() { beginResetModel(), endResetModel(); }
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    TStatwinForm *m_form;
};

class TStatTotalsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TStatTotalsModel(TStatwinForm *form) : QAbstractTableModel(nullptr), m_form(form) {}
    void Reset() { beginResetModel(), endResetModel(); }
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    TStatwinForm *m_form;
};

// "Ansicht Optionen": changes the layout word at each click; OK also builds the own-QTH list anew.
class TStatWinOptDlg : public TTNKDialogForm {
    Q_OBJECT
public:
    TStatWinOptDlg(qint32 layout, const QString &qthIDs, QWidget *parent = nullptr);
    qint32 Layout() const { return m_layout; }
    // The checked own QTHs, joined by ",".
    QString QTHs() const;
    QCheckBox *Box(const char *name) const { return findChild<QCheckBox *>(QString::fromLatin1(name)); }
    QRadioButton *BandMode() const { return m_bandMode; }
    QRadioButton *ModeBand() const { return m_modeBand; }
    QListWidget *QTHBox() const { return m_qthBox; }

private:
    void Bit(QCheckBox *box, qint32 bit);
    qint32 m_layout;
    QRadioButton *m_bandMode = nullptr;
    QRadioButton *m_modeBand = nullptr;
    QListWidget *m_qthBox = nullptr;
};

class TStatwinForm : public TTNKBaseForm {
    Q_OBJECT
public:
    explicit TStatwinForm(const QString &windowName, QWidget *parent = nullptr);
    ~TStatwinForm() override;

    TStatReportList &Report() const { return *m_report; }
    bool Ready() const { return m_ready; }
    TFormINI *Settings() const { return m_ini; }
    TStatusColors &Colors() { return m_colors; }
    QTableView *StatTable() const { return m_statTable; }
    QTableView *TotalGrid() const { return m_totalGrid; }
    QWidget *StatPanel() const { return m_statPanel; }
    QWidget *TotPanel() const { return m_totPanel; }
    QLineEdit *SearchEdit() const { return m_search; }
    TGroupHeaderBar *MainHdr() const { return m_mainHdr; }
    TGroupHeaderBar *TotalRowHdr() const { return m_totHdr; }
    // 3 when the needed counts show (layout bit 128), else 2.
    int TotalsPerGroup() const;

    // Loads the data module's current report (the window's deferred start).
    void LoadCurrentReport();
    // "Statistik auffrischen" and after every change: false (the window closes) when the data failed.
    bool Rebuild();
    void ArrangePanes();

    // Cell texts as the tables ask for them (row 0 and column 0 are the headings).
    QString DetailText(int r, int c) const;
    QString TotalText(int r, int c) const;
    // The group title of a column, handed only when its group differs from that of the previous request.
    QString DetailGroupTitle(int c);
    QString TotalGroupTitle(int c);
    void ResetGroupTitles() { m_lastGroupStart = -1; }

    // Incremental search: the first row from where the search starts whose key begins with the text
    // becomes the top row.
    void Search(const QString &text);
    int TopRow() const;
    // A double click on a detail cell (1-based row and column).
    void CellDoubleClicked(int r, int c);
    // The QSOs of a cell with the kind (-1 needed, 1 confirmed, 0 other).
    void ShowCellQSOs(int r, int c, int kind);
    void HeadingClicked() { m_headingClick = true; }

    void OptionsClick();
    void ChangeStatisticClick();
    bool PrintDetail();
    bool PrintTotals();
    void ExportDetails();
    void ExportTotals();
    void ColorsClick();
    void FillHeadingBars();

protected:
    void DeferredInit() override;
    void StoreProperties() override;
    void HandleProgramCommand(tnk::messages::WParam code, tnk::messages::LParam lParam) override;
    void HandleMessage(tnk::messages::MessageEvent &message) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void ActivationStep() override { RestoreIfMinimised(); }
    void showEvent(QShowEvent *event) override;

private:
    void BuildControls();
    void SizeTables();
    void ApplyFont();
    void MeasureReport();
    // The window's commands: its pop-up menu, the same items under "&Funktionen".
    void BuildCommands(QLayout *layout);
    void PopupMenu(const QPoint &globalPos);

    std::unique_ptr<TStatReportList> m_report;
    TFormINI *m_ini = nullptr;
    TStatusColors m_colors;
    bool m_ready = false;
    bool m_headingClick = false;
    int m_lastGroupStart = -1;
    int m_lastTotalGroup = -1;
    TPaneSplitter *m_splitter = nullptr;
    QWidget *m_statPanel = nullptr;
    QWidget *m_totPanel = nullptr;
    TGroupHeaderBar *m_mainHdr = nullptr;
    TGroupHeaderBar *m_totHdr = nullptr;
    QTableView *m_statTable = nullptr;
    QTableView *m_totalGrid = nullptr;
    QLineEdit *m_search = nullptr;
    QMenu *m_popup = nullptr;
    TStatDetailModel *m_detailModel = nullptr;
    TStatTotalsModel *m_totalsModel = nullptr;
};

// The statistic and report remembered under the name (or chosen by the operator) in a new window.
TStatwinForm *OpenStatWinForm(const QString &windowName);
