#pragma once

// The window "DX-Meldungen": the DX spots that pass the window's band, mode and status filter, with one
// status column per chosen award statistic, and the actions that turn a spot into activity (tune,
// turn the antenna, log a QSO, show it on the map). Several may be open, each with its own settings.

#include "cluster/dx_spot_table.h"
#include "cluster/ui/spot_actions.h"
#include "core/widgets/base_forms.h"

#include <QPointer>

#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QStatusBar;
class QTableView;
class QTimer;
class QToolButton;
class TFormINI;
class TPKLineNrList;

namespace tnk::grid {
class TTNKColHead;
}

class TDXDEForm : public TTNKBaseForm {
    Q_OBJECT
public:
    // The settings are read from the configuration's section (group "PacketMsgs").
    explicit TDXDEForm(const QString &configName, QWidget *parent = nullptr);
    ~TDXDEForm() override;

    TFormINI *Settings() const { return m_ini; }
    TPKLineNrList *Filter() const { return m_filter.get(); }
    TDXSpotTableModel *Model() const { return m_model; }
    QTableView *Grid() const { return m_grid; }
    QAction *Action(const char *name) const;

    QString StatIDs;
    QString OwnQTHs;
    TSpotStatusColors Colors{};
    bool WindowStyle = false; // stand-alone
    bool UpdateQuickInfo = false;
    bool AutoScroll = true;
    int TitleHeight = 0; // 0: follows the longest statistic name
    TSpotActions Spot;

    // The row of the selected cell; -1 when none.
    int SelectedRow() const;
    TPkLine *SelectedLine() const;
    void SelectRow(int row);

    void BuildGrid();
    void SaveSettings();

    void BandAuswahlClick();
    // The filter takes the chosen bands and modes (id characters) and status, and the table follows.
    void ApplySelection(const QString &bandChars, const QString &modeChars, int neededStatus);
    void SelectStatisticsClick();
    void NameBtnClick();
    void RestoreQRGClick();
    void TurnToSpot(bool longPath);
    void TuneAndTurnClick();
    void EditQSOBtnClick();
    void QuickactExecute();
    void ConnectactExecute();
    void DisconnectCluster(bool force);
    void SSInternetExecute();
    void ScrollBtnClick();
    void ColorMnuClick();
    void TitleHtClick();
    void WindowstyleClick();
    void QuickStatUpdateClick();
    void ExportClick();
    void ShowOnMapBtnClick();
    void MapTestStart();
    void MapTestStop();
    bool MapTestRunning() const;
    void TestFunctionClick();
    void SetSoundExecute();
    void CopyCell();
    void ShowInQuickView(TPkLine *line, bool force);
    // The spot last shown in the quick view (its number; -1 none).
    qint32 QuickLine() const { return m_quickLine; }
    // Start or Stop on the web reader's controls.
    void SetInternetText();
    // The link controls and the connected call of the AGW engine.
    void ShowLinkState();
    void ApplyFont();
    // The popup menu at the window's left + 10, top + 105.
    void ShowPopupMenu();

    // Open DX spot windows.
    static int OpenCount();

protected:
    void HandleProgramCommand(tnk::messages::WParam code, tnk::messages::LParam lParam) override;
    void HandleMessage(tnk::messages::MessageEvent &message) override;
    void DeferredInit() override;
    void StoreProperties() override;
    void showEvent(QShowEvent *event) override;
    void ActivationStep() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    QAction *addAction(const char *name, const char *caption, void (TDXDEForm::*slot)(),
                       const QKeySequence &shortcut = QKeySequence());
    void readSettings();
    void spotLine(int kind, int number);
    void applyTitleHeight();
    int placeSpots(int stopAt);
    void mapTestStep();
    void showWebError();

    TFormINI *m_ini = nullptr;
    std::unique_ptr<TPKLineNrList> m_filter;
    TDXSpotTableModel *m_model = nullptr;
    QTableView *m_grid = nullptr;
    tnk::grid::TTNKColHead *m_head = nullptr;
    QMenu *m_popup = nullptr;
    QMenu *m_toolPopup = nullptr;
    QStatusBar *m_status = nullptr;
    QLabel *m_connectLabel = nullptr;
    QLineEdit *m_conStatus = nullptr;
    QAction *m_connectLabelAction = nullptr;
    QAction *m_conStatusAction = nullptr;
    QToolButton *m_internetBtn = nullptr;
    QToolButton *m_scrollBtn = nullptr;
    QTimer *m_mapTest = nullptr;
    int m_mapTestRow = -1;
    qint32 m_quickLine = -1;
    bool m_ready = false;
    bool m_posRestored = false;
};

// Opens a DX spot window with the configuration (asks for one when empty); nullptr when cancelled or
// when the cluster source could not be started.
TDXDEForm *OpenDXSpotWindow(const QString &configName);
// The window created last, while it is open.
TDXDEForm *LastDXSpotWindow();
