#pragma once

// The desk for the cards that arrive in the mail: a log view ordered by call in which the operator types
// the call of a card, checks and corrects the QSO it jumps to, and confirms the card with one key (F5,
// or F6 for a card sent). The marks, the reply-card rules and the statistic update are those of
// TQSLReceivedMarks; the window adds the search, the edit fields and the refocus after each step.

#include "logview/report.h"
#include "logview/ui/log_view_window.h"
#include "platform/dataset/dataset.h"
#include "qsl/ui/qsl_received_marks.h"

#include <QPointer>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTableView;
class QTimeEdit;

namespace tnk::grid {
class TTKDBGrid;
}

namespace tnk::dataset {
class TDataBinder;
}

// The window's own query: the columns of a card check over the QSO view.
tnk::logview::TsrwReport QSLReceivedViewDefinition();

class TQSLEINGANG_New : public TLogViewWindow {
    Q_OBJECT
public:
    explicit TQSLEINGANG_New(QWidget *parent = nullptr);
    ~TQSLEINGANG_New() override;

    // Settings section and kind name, the base creation over the built-in definition, the settings.
    void CreateWindow(const QString &settingsName);

    void SaveSettings() override;
    void HandleCommandMessage(tnk::messages::WParam code) override;
    QString GetWindowKindName() const override;
    void Requery(bool force) override;

    // ---- state ----------------------------------------------------------------------------------------
    int SearchColumn = 0;
    QString SearchFieldName;
    qint32 ChosenGroupID = 1;
    int ShownReceived = 0; // the received mark as last displayed
    bool UpdatingBoxes = false;
    bool SettingSearch = false;
    bool SelectAllOnRefocus = false;
    bool FilterDropDownUsed = false;

    tnk::dataset::TDataSet &CurrentQSO() { return m_qso; }
    tnk::dataset::TDataSet &PartnerQTH() { return m_partner; }
    tnk::dataset::TDataSet &OwnStation() { return m_own; }
    tnk::dataset::TDataSet &DetailQuery() { return m_detail; }
    TQSLReceivedRules Rules() const;

    // The focused grid column becomes the search column.
    void SetSearchColumn(int column);
    // The first row (in the view's order) whose search column starts with the text, any case.
    void Search(const QString &text);
    // Writes a pending edit of the QSO and of its partner's QTH; false after the error message.
    bool SaveCurrentQSO();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // F5 and F6 from whatever field of the window has the focus.
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Ticks the received (F5) or sent (F6) box, once.
    void MarkByKey(int key);
    void BuildPages();
    void ReadOwnSettings();
    void OpenDetailQueries(qint32 qsoNr);
    void CurrentQSOChanged();
    void ShowCurrentQSO();
    void BoxToggled(bool received, bool on);
    void AfterQSOSaved();
    void Refocus(tnk::messages::WParam code);
    void BandOrModePicked(bool band, const QString &name);
    void FillGroupPickList();
    void UpdateSearchMenuText();
    // The grid's group panel shows while the grid is grouped.
    void ShowGroupPanel();
    void MarkFocusedRow();

    tnk::dataset::TDataSet m_qso;
    tnk::dataset::TDataSet m_partner;
    tnk::dataset::TDataSet m_own;
    tnk::dataset::TDataSet m_detail;
    tnk::dataset::TDataBinder *m_qsoBinder = nullptr;
    tnk::dataset::TDataBinder *m_partnerBinder = nullptr;
    tnk::dataset::TDataBinder *m_ownBinder = nullptr;
    TQSLReceivedMarks m_marks;
    qint32 m_currentNr = -1;
    int m_pendingKey = 0; // the arrow key behind code 1004

    QTabWidget *m_pages = nullptr;
    QLineEdit *m_search = nullptr;
    QLabel *m_searchLabel = nullptr;
    QCheckBox *m_received = nullptr;
    QCheckBox *m_sent = nullptr;
    QComboBox *m_band = nullptr;
    QComboBox *m_mode = nullptr;
    QComboBox *m_action = nullptr;
    QCheckBox *m_confirm = nullptr;
    QComboBox *m_confirmAction = nullptr;
    QCheckBox *m_addToGroup = nullptr;
    QComboBox *m_group = nullptr;
    QCheckBox *m_autoRefresh = nullptr;
    tnk::grid::TTKDBGrid *m_detailGrid = nullptr;
    QAction *m_searchMenu = nullptr;
};

// Shows the one window (creating it under the settings name, "RegisterQSL_New" when empty).
TQSLEINGANG_New *ShowQSLReceivedWindow(const QString &settingsName);
// The open window; null when none.
TQSLEINGANG_New *QSLReceivedWindow();
