#pragma once

// The windows of callbook data: the look-up window (a call typed, the callbooks asked, the result
// shown), the editor of one worked station's call-book row (free or embedded in another window), and
// the read-only grid of all call-book rows from which a row is opened in the editor.

#include "core/widgets/base_forms.h"
#include "platform/dataset/dataset.h"
#include "platform/grid/grid_inc_search.h"
#include "platform/grid/grid_model.h"
#include "qso/callbook.h"
#include "qso/callbook_row_editor.h"

#include <QPointer>

class QAction;
class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTextEdit;
class QWidget;

namespace tnk::dataset {
class TDataBinder;
}
namespace tnk::grid {
class TGridControl;
}

// ---- look-up window -----------------------------------------------------------------------------------

class TCDCallBookform : public TTNKBaseForm {
    Q_OBJECT
public:
    explicit TCDCallBookform(const QString &settingsName, QWidget *parent = nullptr);
    ~TCDCallBookform() override;

    TCDCallData &CallData() { return m_callData; }
    bool Busy() const { return m_busy; }
    QString StatusText() const;

    QLineEdit *CallEdit;
    QPushButton *ShowQSLManager;
    QPushButton *StopBtn;
    QPlainTextEdit *QTHName;
    QLineEdit *StateTxt;
    QLineEdit *countytxt;
    QLineEdit *LongitudeTxt;
    QLineEdit *Latitudetxt;
    QLineEdit *GebdatTxt;
    QLineEdit *VorWahlTxt;
    QLineEdit *TimeZoneTxt;
    QLineEdit *DXCCtxt;
    QLineEdit *PostTxt;
    QStatusBar *StatusBar;

    // Looks up the call in the call field (what Enter asks for).
    void LookUpCall();

protected:
    void HandleProgramCommand(tnk::messages::WParam code, tnk::messages::LParam lParam) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FieldsAvailable(TCDCallData *record);
    void UpdateStatusBar(TCDCallBook *sender);
    void Stop();
    void SearchQSLManager();

    TCDCallData m_callData;
    TFormINI *m_ini;
    QLabel *m_panel;
    bool m_busy = false;
};

// ---- row editor ---------------------------------------------------------------------------------------

class TCallBookEditForm : public TChildForm {
    Q_OBJECT
public:
    // free: a window of its own; otherwise the caller embeds BasePanel.
    explicit TCallBookEditForm(bool free, QWidget *parent = nullptr);
    ~TCallBookEditForm() override;

    TCallBookRowEditor &Editor() { return *m_editor; }
    void SetCall(const QString &call) { m_editor->SetCall(call); }
    // Writes what was typed, then saves the row; a failure is shown.
    bool SaveRow();

    QWidget *BasePanel;
    QLineEdit *CallBookCallEdit;
    QLineEdit *CALLBOOKOPNameEdit;
    QComboBox *CallQTHBox;
    QLineEdit *CallBookQSLMgrEdit;
    QComboBox *CBDXCCBOX;
    QCheckBox *QSLMgrCheckBox;
    QPushButton *ShowCallBtn;
    QTabWidget *PageControl;
    QTextEdit *CallBookMemoEdit;
    QLineEdit *CBNameEdit;
    QLineEdit *CBStreetEdit;
    QLineEdit *CBZIPEdit;
    QLineEdit *CBCityEdit;
    QLineEdit *CBCountryEdit;
    QLineEdit *CBRegionEdit;
    QPushButton *GetAddrBtn;
    QWidget *Bottompanel;
    QLabel *StatusPanel;
    QPushButton *SaveBtn;
    QPushButton *ResetBtn;

protected:
    void HandleProgramCommand(tnk::messages::WParam code, tnk::messages::LParam lParam) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void RowShown();
    void FillQthColumn();

    TCallBookRowEditor *m_editor;
    tnk::dataset::TDataBinder *m_binder;
    TFormINI *m_ini;
    bool m_showing = false;
};

// ---- table view ---------------------------------------------------------------------------------------

class TCallBookViewForm : public TTNKBaseForm {
    Q_OBJECT
public:
    explicit TCallBookViewForm(QWidget *parent = nullptr);
    ~TCallBookViewForm() override;

    tnk::dataset::TDataSet &Query() { return m_query; }
    tnk::grid::TGridModel &Grid() { return m_grid; }
    tnk::grid::TGridControl *GridControl() const { return m_control; }
    // The Call of the focused row; empty when a group row or nothing is focused.
    QString FocusedCall() const;

    void EditEntry();
    void RefreshRecord();

    QAction *EditAction;
    QAction *RefreshAction;
    QAction *BestFitAction;
    QAction *ExpandAction;
    QAction *CollapseAction;
    QAction *StyleAction;

    tnk::grid::TGridIncSearch &IncSearch() { return *m_search; }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Load();
    // Typing in the grid searches the focused column (the Call column when that is grouped or hidden).
    bool SearchKey(const QKeyEvent &key);

    tnk::dataset::TDataSet m_query;
    tnk::grid::TGridModel m_grid;
    tnk::grid::TGridControl *m_control;
    tnk::grid::TGridIncSearch *m_search;
    TFormINI *m_ini;
};

// ---- entry points -------------------------------------------------------------------------------------

// The windows that exist at most once, and whether the next editor made is a free one.
struct TCallBookWindows {
    QPointer<TCDCallBookform> LookUp;
    QPointer<TCallBookEditForm> FreeEditor;
    QPointer<TCallBookViewForm> View;
    bool EditStandalone = false;
};
TCallBookWindows &CallBookWindows();

// Shows the look-up window (made when there is none) under its settings name ("Default" when empty).
void OpenCallBookWindow(const QString &settingsName);
// A new editor to be embedded by the caller.
TCallBookEditForm *CreateCallBookEditor(QWidget *parent = nullptr);
// Shows the free editor (made when there is none); the caller then calls SetCall.
TCallBookEditForm *ShowCallBookEditWindow();
void OpenCallBookView();
