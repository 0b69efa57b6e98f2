#pragma once

// The quick-information window: for the call the program-wide statistic check holds, its candidate
// entities and regions with their details, one row per chosen statistic with the key's status on every
// band, and the earlier QSOs with the same base call. At most one is open; it follows the check.

#include "core/widgets/base_forms.h"
#include "core/widgets/window_settings.h"
#include "platform/dataset/dataset.h"

#include <QAbstractTableModel>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TPaneSplitter;
class QTableView;
class TStatReportList;

namespace tnk::grid {
class TTKDBGrid;
}

// One shown statistic: its name and the status of the key per band. The statuses are copied: the reports
// are shared with the DX spot window, which evaluates other keys in them.
struct TQuickInfoRow {
    QString name;
    std::vector<int> cells;
};

// Status grid rows: the shown statistics; columns: the bands of the first one's report.
class TQuickInfoModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    QStringList Titles;
    std::vector<TQuickInfoRow> Rows;
    const TStatusColors *Colors = nullptr;
    void Reset() { beginResetModel(), endResetModel(); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
};

// The statistic grid's height when the QSO list is shown, from the pane height and the saved height.
int QuickInfoGridHeight(int paneHeight, int savedHeight);

class TQuickIForm : public TTNKBaseForm {
    Q_OBJECT
public:
    explicit TQuickIForm(const QString &windowName, QWidget *parent = nullptr);
    ~TQuickIForm() override;

    bool Ready() const { return m_ready; }
    TFormINI *Settings() const { return m_ini; }
    TStatusColors &Colors() { return m_colors; }
    QString DisplayedStatistics() const { return m_statIDs; }
    QString OwnQTHs() const { return m_qthIDs; }
    QString ShownStatistics() const { return m_shown; }
    // Shown rows + 1, at least 2 (the heading row and one empty row).
    int RowLimit() const { return std::max(int(m_model->Rows.size()) + 1, 2); }
    QLineEdit *CallEdit() const { return m_callEdit; }
    QComboBox *DXCCBox() const { return m_dxccBox; }
    QComboBox *RegBox() const { return m_regBox; }
    QPlainTextEdit *CountryMemo() const { return m_countryMemo; }
    QPlainTextEdit *RegionMemo() const { return m_regionMemo; }
    QTableView *Grid() const { return m_grid; }
    tnk::grid::TTKDBGrid *QSOGrid() const { return m_qsoGrid; }
    QPushButton *QSOButton() const { return m_qsoBtn; }
    QLineEdit *InfoField(const QString &name) const;
    bool ShowQSOs() const { return m_showQSOs; }

    // The controller's refresh: the manual choice ends.
    void UpdateInfo();
    void Refresh();
    void ChooseDXCC(int index);
    void ChooseRegion(int index);
    void SetShowQSOs(bool on);
    void ChangeColors();
    void SelectStatisticsClick();
    void ExportQSOs();

protected:
    void StoreProperties() override;
    void HandleMessage(tnk::messages::MessageEvent &message) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void ActivationStep() override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildControls();
    void RebuildDXCCList();
    void RebuildRegionList();
    void FillInfoFields();
    void RefreshQSOs();
    // Heads the earlier QSOs' columns with their captions in the current language.
    void TitleQSOColumns();
    void RefreshRows();
    void PlaceQSOButton();
    void ReadFormFont();
    void ApplyFont();
    void SizeColumns();
    void PopupMenu(const QPoint &globalPos);
    void CallEntered();

    TFormINI *m_ini = nullptr;
    TStatusColors m_colors;
    QString m_statIDs;
    QString m_qthIDs;
    QString m_shown;
    bool m_showQSOs = true;
    int m_savedGridHeight = 0;
    int m_candidates = 0;
    bool m_manual = false;
    bool m_pending = false;
    bool m_ready = false;
    bool m_gridReady = false;
    bool m_placed = false; // the stored place is taken at the first show only

    QLineEdit *m_callEdit = nullptr;
    QComboBox *m_dxccBox = nullptr;
    QComboBox *m_regBox = nullptr;
    QPlainTextEdit *m_countryMemo = nullptr;
    QPlainTextEdit *m_regionMemo = nullptr;
    QList<QLineEdit *> m_fields;
    TPaneSplitter *m_splitter = nullptr;
    QWidget *m_info = nullptr;
    QTableView *m_grid = nullptr;
    TQuickInfoModel *m_model = nullptr;
    QPushButton *m_qsoBtn = nullptr;
    tnk::grid::TTKDBGrid *m_qsoGrid = nullptr;
    tnk::dataset::TDataSet m_qsoQuery;
};

// The open window, or none.
TQuickIForm *QuickInfoWindow();
// Brings the window to the front or opens it; false when it could not be created.
bool OpenQuickInfoWindow(const QString &windowName);
