#pragma once

// The QSO entry window: a thin form over TQSOEntry (qso/qso_entry.h), which holds the rules. At most
// one window exists; it is made by the entry points below and freed when it closes.

#include "core/widgets/base_forms.h"
#include "qso/qso_entry.h"

#include <QHash>
#include <QPointer>

#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTableWidget;
class QTimeEdit;
class QTreeWidget;
class QTreeWidgetItem;
class TCallBookEditForm;
class TFormINI;
class TMyCondselectForm;
class TVarStatInfoPanel;
class TQSOLinks;

namespace tnk::dataset {
class TDataBinder;
}

class TQSOEdit : public TTNKBaseForm {
    Q_OBJECT
public:
    explicit TQSOEdit(QWidget *parent = nullptr);
    ~TQSOEdit() override;

    TQSOEntry &Entry() { return *m_entry; }
    TQSOLinks &Links() { return *m_links; }
    // The entry of the PSK programs: a value (at most 255 characters) by its field code.
    void AddlogField(const QString &value, int code);
    // The QSL-manager window's manager into the QSO.
    void SetQSLManager(const QString &managerCall);
    TFormINI *FormSettings() const { return m_settings; }
    // The entry field first in the operator's order.
    QWidget *FirstEntryControl() const;
    // The entry fields by number (1 call, 2 name, 3 QTH, 4 mode, 5 band, 6 RST received, 7 its number,
    // 8 RST sent, 9 its number, 10 locator, 11 start, 12 QRG, 13 end, 14 date): none for a number
    // outside 1..14 or a field this window does not have.
    QWidget *EntryFieldControl(int n) const;
    QString EntryFieldCaption(int n) const;
    int TabPosition(QWidget *control) const;
    // The existing entry fields as caption and number, in the order of their tab positions.
    QList<QPair<QString, int>> ListTabOrder() const;
    // The numbers in the operator's order become tab positions 0, 1, ...
    void ApplyEntryOrder(const QList<int> &numbers);
    // "TABORDER" of the window's settings: one position per field number, comma-separated.
    void ReadTabOrder();
    void SaveTabOrder();
    void FocusFirstEntry();
    // The band and mode boxes select the entries of L_BANDID and L_MODEID.
    void ShowBandAndMode();
    // Refills the boxes when the band or mode list changed size.
    void RefreshBandModeLists();
    // The data field of a bound control (empty for any other); the control's data set goes into edit
    // state, as asking a control for its field always did.
    QString ControlDataField(QWidget *control);
    // The information table of the statistic that counts the active control's field.
    QString InfoTableOfActiveField();

    // Not built here: the information window of the active control's award field (Ctrl+I) and the
    // options of the entry (the main menu's window options). Each does nothing until it is set.
    std::function<void()> ShowInfoForActiveControl;
    std::function<void()> ShowOptions;

    // The notebook's page change (tab row and notebook); RefreshCurrentPage runs it even when the page
    // is shown already.
    void NoteBookPageChanged();
    void RefreshCurrentPage();
    // Brings a page to the front (a hidden or unknown one is not shown).
    void ShowPage(int page);
    // The QSL page's controls show the entry's QSL state.
    void ShowQSLPanel();
    // The QSL-action box shows what L_QSL_ACTION holds (a proposal, a band change, another QSO).
    void ShowQSLAction();
    // The QSL-action box's entries from the list, then the QSO's action.
    void ShowQSLActions();
    // The QSL-manager tab shows while the QSO has a manager; its editor holds the manager's call-book
    // row (made on first use; none before).
    void ShowQSLManagerPage();
    TCallBookEditForm *QSLManagerEditor() const;
    // The QTH page's boxes show the country lists; the award trees and labels their prompts.
    void ShowCountryLists();
    void ShowStatTrees();
    void ShowStatLabels();
    // The QTH box lists the station's QTHs.
    void ShowQTHBox();
    // The station page's DXCC choice of the call-book row.
    void ShowCallBookDXCCList();
    // The variable-statistics tab and its grid follow the entry's rows.
    void ShowVarStats(bool shown);
    // A double click on a node of a tree (0 the station's, 1 the QTH's): its information table, then its
    // value into its row.
    void StatTreeDoubleClicked(int tree, QTreeWidgetItem *item);
    // The information table of the focused field or tree node (Ctrl+I, the page's button).
    void ShowInfoForFocusedControl();

    // ---- panels below the notebook, satellite fields, round actions, print and export --------------
    // Shows or hides the satellite panel by the satellite option; with it off, a QSO being entered or
    // edited loses its satellite values.
    void ApplySatMode();
    // Shows the round panel and the CW panel as their flags say (the CW panel's flag is the links'),
    // and fits the window's height.
    void ArrangePanels();
    // The place the window was left at, once it sits in its MDI frame: the panels it shows add to it.
    void RestorePlace();
    // Once the window sits in its MDI frame: what the frame does with the focus (a click on its title
    // bar, maximising and restoring) leaves no field.
    void KeepFocusThroughFrame();
    bool RoundPanelShown = false;
    // F4: round support on or off; switching it on opens the round window unless it is open.
    void SwapRoundSupport();
    // F7 "Join Round", F6 "Next Station", F5 "Previous Station": nothing without the round window.
    void AddToRound();
    void NextRoundStation();
    void PreviousRoundStation();
    // The report window on the temporary selection: the QSO being edited; a list's marked rows (its
    // current row when fewer than two are marked); every row of a list. Export hands a list's grid on.
    void PrintQSO();
    // "QSO Drucken" is enabled in edit mode only.
    void ShowModeCommands();
    void PrintSelectedOfList(bool newList);
    void PrintAllOfList(bool newList);
    void ExportList(bool newList);

protected:
    // What activating the window does: the TRX-Manager button, the band and mode lists, the statistic
    // check, the tab row and the internet-callbook call.
    void ActivationStep() override;
    void HandleProgramCommand(tnk::messages::WParam code, tnk::messages::LParam lParam) override;
    void HandleMessage(tnk::messages::MessageEvent &message) override;
    void StoreProperties() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void BuildControls();
    // The satellite panel above the notebook and the round panel below it.
    void BuildPanels(class QBoxLayout *column);
    // A satellite field was written: its trimmed value joins the box's list.
    void SatFieldChanged(const char *field);
    // The CW and PSK buttons, the CW/RTTY panel, the TRX-Manager and QSL-manager buttons.
    void BuildLinkControls(QFormLayout *grid);
    // The focus chain follows the tab positions.
    void ApplyTabPositions();
    // A key of the window's preview; true when handled.
    bool PreviewKey(QKeyEvent *event);
    // Escape: a new QSO in place of the one being entered or edited.
    void EscapeStep();
    // The operator's Tab, Backtab or Return: the next (or previous) field, a box entered so drops its
    // list. Only these moves count as his entering a box.
    void MoveFocusForOperator(bool next);
    bool m_operatorMoving = false;
    // The MDI frame's change of state (maximised, normal, minimised) is under way: the field that had
    // the focus before gets it back afterwards.
    void FrameStateChanged();
    bool m_frameChanging = false;
    QPointer<QWidget> m_focusBeforeFrameChange;
    class TFocusKeeper : public QObject {
    public:
        explicit TFocusKeeper(TQSOEdit *window) : QObject(window), m_window(window) {}

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override;

    private:
        TQSOEdit *m_window;
    };
    // Gone before the fields, whose focus-outs it reads the window for while they are deleted.
    TFocusKeeper *m_focusKeeper = nullptr;
    // Ctrl+I from a dropped list, which takes the keys while it is open, and from the boxes of the forms
    // embedded on the pages, which keep the key to themselves: the window's information command, as
    // from every other field.
    class TInfoKeyWatcher : public QObject {
    public:
        explicit TInfoKeyWatcher(TQSOEdit *window) : QObject(window), m_window(window) {}
        // The lists of the boxes in form; with boxes, the boxes too.
        void Watch(QWidget *form, bool boxes);

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override;

    private:
        TQSOEdit *m_window;
    };
    TInfoKeyWatcher *m_infoKeys = nullptr;
    // "Speichern" or F10 came while the call's question was up: the save follows its answer.
    bool m_saveAfterCallReaction = false;
    // The press of "Speichern" asked for the save already (it left a call still to react): its click
    // asks for none.
    bool m_saveAskedByPress = false;
    // A key to the dropped list of the band, mode or home-QTH box: Tab takes the entry shown chosen and
    // moves on, F10 takes it and saves, F8, F9 and Ctrl+I do what they do in the box.
    bool ListKey(QComboBox *box, QKeyEvent *event);
    // A press beside the dropped list of the band or mode box, on another control of the window: the
    // list closes and the press acts where it landed (a button is clicked, a field takes the focus).
    bool PressBesideList(QComboBox *box, QMouseEvent *event);
    // The frames of the band and mode boxes' dropped lists.
    QWidget *m_bandList = nullptr;
    QWidget *m_modeList = nullptr;
    // Whether the band or mode the box shows is to become the QSO's.
    bool TakesBoxPick(QComboBox *box);
    bool m_forwardingListKey = false;
    void ShowTimeEditing();
    void WritePending();
    // The text typed into the DXCC or region box becomes the worked QTH's, as leaving the box does.
    void TakeTypedBoxText(QComboBox *box);
    void BuildPages();
    void ShowCallColor(qint32 color);
    void FocusDataField(const QString &field);
    void BuildQTHPage(QWidget *page);
    void BuildStationPage(QWidget *page);
    QTreeWidget *MakeStatTree(QWidget *page, const char *name, int tree);
    void BuildVarStatPage(QWidget *page);
    // The previous-QSO and new-QSO pages: a grid and the buttons Edit, Delete and Note.
    void BuildListPage(QWidget *page, bool newList);
    // The callbook page: what the callbook knows about the station, and its four buttons.
    void BuildCallbookPage(QWidget *page);
    void BuildQSLManagerPage(QWidget *page);
    void CDCallBookPanelEnter();
    void FillCDCallBookPanelFields();
    void StartCallbookAccess();
    void ListButton(bool newList, int action);
    void ShowNewQSOCount();
    // The note of a list's current row in the memo dialog.
    void ShowQSONote(tnk::dataset::TDataSet &list);
    // The worked QTH's locator as it is left: false (the error shown) when it is no position.
    bool LocatorLeft();
    // The locator field's text is no position.
    bool LocatorIsNoPosition() const;
    // The locator text the field refused last, so that a save stopped by it does not say so twice.
    QString m_refusedLocator;

    TQSOEntry *m_entry;
    TQSOLinks *m_links = nullptr;
    TFormINI *m_settings;
    tnk::dataset::TDataBinder *m_logBinder = nullptr;
    tnk::dataset::TDataBinder *m_qthBinder = nullptr;
    tnk::dataset::TDataBinder *m_callBookBinder = nullptr;
    QComboBox *m_callBookDXCCBox = nullptr;
    QLineEdit *m_call = nullptr;
    QComboBox *m_band = nullptr;
    QComboBox *m_mode = nullptr;
    QLineEdit *m_rstr = nullptr;
    QLineEdit *m_rsts = nullptr;
    // The serial numbers received and sent, beside their reports.
    QLineEdit *m_rstrNr = nullptr;
    QLineEdit *m_rstsNr = nullptr;
    // The entry fields with their labels.
    QFormLayout *m_fieldsForm = nullptr;
    QLineEdit *m_qrg = nullptr;
    QDateEdit *m_date = nullptr;
    QTimeEdit *m_start = nullptr;
    QTimeEdit *m_end = nullptr;
    QPushButton *m_save = nullptr;
    QLineEdit *m_azimuth = nullptr;
    QLineEdit *m_locator = nullptr;
    QTabWidget *m_notebook = nullptr;
    QCheckBox *m_qslBoxes[4] = {};
    QComboBox *m_qslAction = nullptr;
    QTableWidget *m_qslGrid = nullptr;
    QLabel *m_qslHeader = nullptr;
    QLabel *m_prevCount = nullptr;
    QLabel *m_locTime = nullptr;
    QWidget *m_ownPanel = nullptr;
    QPointer<TMyCondselectForm> m_ownConditions;
    QComboBox *m_dxccBox = nullptr;
    QComboBox *m_regionBox = nullptr;
    QLabel *m_countryName = nullptr;
    QLabel *m_statLabels[4] = {};
    QLabel *m_longPath = nullptr;
    QTreeWidget *m_statTrees[2] = {};
    QTableWidget *m_varStatGrid = nullptr;
    TVarStatInfoPanel *m_varStatInfo = nullptr;
    bool m_showingVarStats = false;
    // The entry field last entered: a page change gives it the focus back.
    QPointer<QWidget> m_focusAfterPageChange;
    QComboBox *m_qthBox = nullptr;
    QComboBox *m_qthNameBox = nullptr;
    // The station's QTHs on the station page, to choose its home QTH from.
    QComboBox *m_callQTHBox = nullptr;
    // The entry fields whose entering is remembered for the page change.
    QList<QWidget *> m_entryFields;
    QMetaObject::Connection m_focusLink;
    bool m_showingTrees = false;
    int m_shownPage = 0;
    // The band the list took while the box had the focus (see the box's focus-out).
    QString m_bandTaken;
    bool m_tabSyncing = false;
    bool m_forcePageRefresh = false;
    int m_bandListCount = 0;
    int m_modeListCount = 0;
    QHash<QWidget *, int> m_tabPositions;
    QTableView *m_listGrids[2] = {};
    QDateEdit *m_newFrom = nullptr;
    QDateEdit *m_newTo = nullptr;
    QLabel *m_newCount = nullptr;
    QWidget *m_callbookPage = nullptr;
    QWidget *m_qslManagerPage = nullptr;
    QPointer<TCallBookEditForm> m_qslManagerEditor;
    QPointer<QWidget> m_firstEntry;
    bool m_firstShowDone = false;
    QWidget *m_satPanel = nullptr;
    QWidget *m_roundPanel = nullptr;
    QWidget *m_cwPanel = nullptr;
    QComboBox *m_satMode = nullptr;
    QComboBox *m_satName = nullptr;
    QCheckBox *m_incomplete = nullptr;
    bool m_arrangingPanels = false;
    // What the shown optional panels took of the window's normal height when they were last arranged.
    int m_arrangedPanelsHeight = 0;
    // The window was given a stored place: that of the window without its optional panels.
    bool m_placeStored = false;
    int PanelsHeight() const;
    // The window stands at its place: the panels it shows are fitted to it from now on.
    void PlaceTaken();
    bool m_satFieldGuard = false;
};

// The section the next window reads its settings from ("QSO_Edit" when empty; at most 80 characters).
QString &QSOEditSectionName();
// The open window, or none.
TQSOEdit *QSOEditWindow();
// True when the window exists; otherwise makes it (as an MDI child of the main window when there is
// one) in new mode. "EQCreatWnd" and false when that fails.
bool CreateQSOEditForm();
// CreateQSOEditForm, then the window (none when it could not be made).
TQSOEdit *QSOEditForm();
// The main menu and the desktop: the window on an empty new QSO; false when it could not be made.
bool OpenQSOEntryWindow(const QString &sectionName);
// The DX spot window: a new QSO with the spot's call and frequency (kHz text).
bool NewQSOFromSpot(const QString &call, const QString &frequencyText);
// Log views and statistics windows: the stored QSO in edit mode. On failure a window that existed
// returns to an empty new QSO, one made for this call is freed, and the previously active MDI child
// comes back.
bool EditQSO(qint32 qsoNr);
// Log views and statistics windows: deletes one QSO (list empty) or the listed QSO numbers after a
// Yes/No warning, through the QSO entry window (made when needed), and tells every form once with the
// first number. False when the operator said No or the window could not be made.
bool DeleteQSOs(qint32 qsoNr, const QStringList &list = QStringList());
// The round window: a new QSO of the call (qsoNr 0 or less) or the stored QSO, the end time following
// the clock.
bool OpenQSOFromRound(const QString &call, qint32 qsoNr);
