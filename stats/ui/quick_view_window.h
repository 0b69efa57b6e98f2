#pragma once

// The statistic quick view: for one statistic report and one key, the key's status on every band and
// mode of the report, with the cell of the current QSO's band and mode marked. The quick-view
// controller hands it the key whenever the held QSO changes.

#include "core/widgets/base_forms.h"
#include "core/widgets/window_settings.h"

#include <QAbstractTableModel>
#include <QPointer>

class QLabel;
class QTableView;
class TFormINI;
class TStatReportList;

class TQuickViewModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    TStatReportList *Report = nullptr;
    const TStatusColors *Colors = nullptr;
    int CurrentRow = -1;    // 1-based inner entry of the held mode (band), -1 none
    int CurrentColumn = -1; // 1-based group of the held band (mode), -1 none
    void Reset() { beginResetModel(), endResetModel(); }
    void Repaint();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
};

class TQuickViewForm : public TTNKBaseForm {
    Q_OBJECT
public:
    explicit TQuickViewForm(const QString &windowName, QWidget *parent = nullptr);
    ~TQuickViewForm() override;

    // Held by the quick-view controller once the window registered.
    TStatReportList *Report() const { return m_report; }
    QTableView *Table() const { return m_table; }
    QLabel *KeyLabel() const { return m_keyLabel; }
    TStatusColors &Colors() { return m_colors; }
    TFormINI *Settings() const { return m_ini; }
    QString ShownKey() const { return m_shownKey; }
    int DescriptionLookups() const { return m_lookups; }

    void ShowKey(const QString &key, qint32 bandID, qint32 modeID);
    // "Statistikwerte auffrischen".
    void RefreshValues();
    // "Layout ändern".
    void ChangeReport();
    // "&Farben".
    void ChangeColors();
    // The QSOs of a cell (view index); kind: -1 needed, 1 confirmed, 0 other.
    void ShowCellQSOs(const QModelIndex &index, int kind);
    // The key pattern handed to the QSO list.
    QString KeyPattern() const;
    // The text of the key panel.
    QString KeyText() const;

protected:
    void DeferredInit() override;
    void StoreProperties() override;
    void HandleMessage(tnk::messages::MessageEvent &message) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void LoadReport();
    void LayoutTable();
    void PopupMenu(const QPoint &globalPos);

    TFormINI *m_ini = nullptr;
    TStatusColors m_colors;
    QString m_statName;
    QString m_reportName;
    TStatReportList *m_report = nullptr;
    std::unique_ptr<TStatReportList> m_ownReport; // until the controller takes it
    QString m_descSQL;
    QString m_shownKey;
    QString m_lastKey;
    QString m_description;
    qint32 m_bandID = 0;
    qint32 m_modeID = 0;
    int m_lookups = 0;
    bool m_ready = false;
    // Given the place and size it was left at: its first layout keeps them.
    bool m_placeRestored = false;
    QLabel *m_keyLabel = nullptr;
    QTableView *m_table = nullptr;
    TQuickViewModel *m_model = nullptr;
};

// Creates and shows a quick view for the data module's current report; a failure leaves no window.
TQuickViewForm *CreateStatQuickView(const QString &windowName);
// The quick view of the statistic remembered under the name (or chosen): brought to the front when
// one is open, else a new one.
void ShowQuickView(const QString &windowName);
void OpenStatQuickView(const QString &windowName);
