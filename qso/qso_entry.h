#pragma once

// The rules of the QSO entry window, apart from its form so that they run headless: the data sets of
// the QSO being entered or edited, its call-book row and its worked QTH; the mode of the entry; the
// options from the window's settings; the defaults of a new QSO; the hand-over of the transceiver's
// frequency and mode; the input rules of call, band, mode and reports; and the choice of the worked
// QTH. The form binds its controls to the data sets and shows the lists kept here. The window's parts
// keep their own state in qso/qso_entry_*.h: the callbook panel, the statistic panel, the transceiver
// link, the QSL page and the field reactions.

#include "platform/dataset/dataset.h"
#include "qso/qso_entry_callbook.h"
#include "qso/qso_entry_field_reactions.h"
#include "qso/qso_entry_qsl.h"
#include "qso/qso_entry_rig.h"
#include "qso/qso_entry_services.h"
#include "qso/qso_entry_stats.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TCDCallBook;
class TCDCallData;
class TTKCtryInfo;
class TTNKINI;
class TZDQ_ADOConnection;
struct TLogDBState;
struct TProgramValues;

enum TQSOEntryMode : quint8 { QSOModeNone = 0, QSOModeNew = 1, QSOModeEdit = 2, QSOModeDelete = 3 };

// How a worked QTH comes to be chosen; 0 and 1 make an empty new QTH, 2 to 4 a copy of the current.
enum TQTHChoice : int {
    QTHByProgram = 0,
    QTHForNewCall = 1,
    QTHNameTyped = 2,
    QTHForChangedValues = 3,
    QTHForCorrectedCall = 4
};

// Bits of P_SOURCEIND: the country values the operator overrode.
enum TQTHOverride : qint32 {
    OverRegion = 1,
    OverDXCC = 2,
    OverContinent = 4,
    OverWAE = 8,
    OverWAZ = 16,
    OverITU = 32,
    OverTimeDiff = 64,
    OverLongitude = 128,
    OverLatitude = 256
};

// The worked QTH's values when it was last chosen; the save compares against them.
struct TQTHSnapshot {
    QString IOTA;
    QString DXCC;
    QString Region;
    QString SubRegion;
    QString Locator;       // upper case, for the change test
    QString LocatorShown;  // the value last shown
    QString LocatorStored; // as the chosen QTH row holds it
    double Longitude = 0;
    double Latitude = 0;
    QString QTH;
};

// An entry of a list the form shows, with the row id it stands for.
struct TListEntry {
    QString Text;
    qint32 Id = 0;
};

// The options of the window, each under its settings key.
struct TQSOEntryOptions {
    bool DupCheck = false;
    bool ModeMakesQSODup = false;
    bool DupCheckMsg = true;
    bool RealTime = true;
    bool AutoNumberRSTS = false;
    bool AutoUpdateMap = false;
    bool AccessCD = true;
    bool UTCTime = true;
    bool NoTXMode = false;
    bool AutoMode = false;
    bool SATMode = false;
    bool WarnOnNewQTHNeeded = false;
    qint32 ColorofFirstQSO = 0;
};

class TQSOEntry : public QObject {
    Q_OBJECT
    // What the entry works on, handed in by its window: the log, the settings file, the log's state
    // and the program values.
    TZDQ_ADOConnection &m_log;
    TTNKINI &m_settings;
    TLogDBState &m_logState;
    TProgramValues &m_program;
    // The window's parts, each with its own state.
    TQSOEntryCallbook m_callbookPanel;
    TQSOEntryStats m_statPanel;
    TQSOEntryRigLink m_rigLink;
    TQSOEntryQSLPage m_qslPage;
    TQSOEntryFieldReactions m_reactions;

public:
    // The data sets on the log connection; nothing is opened yet.
    TQSOEntry(TZDQ_ADOConnection &log, TTNKINI &settings, TLogDBState &logState, TProgramValues &values,
              QObject *parent = nullptr);
    ~TQSOEntry() override;

    TZDQ_ADOConnection &Log() { return m_log; }
    TTNKINI &Settings() { return m_settings; }
    TLogDBState &LogState() { return m_logState; }
    TProgramValues &Program() { return m_program; }
    TQSOEntryCallbook &CallbookPanel() { return m_callbookPanel; }
    TQSOEntryStats &StatPanel() { return m_statPanel; }
    TQSOEntryRigLink &RigLink() { return m_rigLink; }
    TQSOEntryQSLPage &QSLPage() { return m_qslPage; }
    TQSOEntryFieldReactions &FieldReactions() { return m_reactions; }

    tnk::dataset::TDataSet &LogBook() { return *m_logBook; }
    tnk::dataset::TDataSet &CallBook() { return *m_callBook; }
    tnk::dataset::TDataSet &PQTH() { return *m_pqth; }
    tnk::dataset::TDataSet &PQTHLIST() { return *m_pqthList; }
    tnk::dataset::TDataSet &PrevQSO() { return *m_prevQSO; }
    // The QSOs entered between NewQSOFromDate and NewQSOToDate, newest first.
    tnk::dataset::TDataSet &NewQSOQuery() { return *m_newQSOQuery; }
    // Runs the new-QSO query for the date range (not while it runs already).
    void FillNewQSOList();
    // Entering the list's page and after a save: runs it when the log changed or it is closed.
    void RefreshNewQSOList();
    bool NewQSOListFilling = false;
    int NewQSOCount = 0;
    // The call id of a base call (rows with an id of 0 or less are never found).
    tnk::dataset::TDataSet &CallBookIDQuery() { return *m_callBookIDQuery; }

    // ---- settings ---------------------------------------------------------------------------
    // The section's name=value lines: the form hands in its window settings' lines, so that one
    // store is written; without them the entry keeps its own, read from and written to the settings
    // file.
    void UseSettingsValues(QStringList *values) { m_values = values ? values : &m_ownValues; }
    // Reads the section (empty: "QSO_Edit") into the entry's own lines; the section is "QSO_Edit"
    // afterwards.
    void LoadSettingsSection(const QString &section);
    // Reads the options and values of the window, as creating it does.
    void ReadSettings();
    // Stores the options and values into the lines (command 100 and closing).
    void SaveWindowSettings();
    // Writes the lines of the entry's own store to the settings file's section "QSO_Edit".
    void WriteSettingsSection();
    QString SettingsValue(const QString &name) const;
    void SetSettingsValue(const QString &name, const QString &value);
    QString Section() const { return m_section; }

    // The satellite mode and name lists: the files "SatModes.Txt" and "SatNames.Txt" of the program
    // folder (found without regard to case), then the values of the log not in them yet.
    void LoadSatelliteLists();
    // Writes both lists back (to the file found, else under its own name) once they were loaded.
    void SaveSatelliteLists();
    // The LoTW and eQSL status lists (log constants "LOTWSTATUS", "eQSLSTATUS") and the callbook
    // fill mask ([QSL_Manager] "QSOFields"), read as the window is made.
    void ReadStartValues();
    QStringList SatModeList;
    QStringList SatNameList;
    bool SatListsLoaded = false;

    // ---- mode and data sets -----------------------------------------------------------------
    void SetQSOMode(TQSOEntryMode mode);
    // With on set each first offers to save unsaved changes; a save offered and refused or failed keeps
    // the entry as it is (no switch).
    void EnterNewMode(bool on);
    void EnterEditMode(bool on);
    // AskSaveChanges; false when it ran a save that did not complete.
    bool OfferToSaveFirst();
    // The last save ended before its rows were written (refused, cancelled or failed).
    bool SaveLeftUnfinished = false;
    void EnterDeleteMode(bool on);
    bool IsNewMode() const { return QSOMode == QSOModeNew; }
    bool IsEditMode() const { return QSOMode == QSOModeEdit; }
    bool IsDeleteMode() const { return QSOMode == QSOModeDelete; }
    void EditLogBook();
    void EditCallBook();
    void EditPQTH();
    // Keeps every edit away from the QSO's three data sets while it lives.
    class TEditHold {
    public:
        explicit TEditHold(TQSOEntry &entry);
        ~TEditHold();
        TEditHold(const TEditHold &) = delete;
        TEditHold &operator=(const TEditHold &) = delete;

    private:
        TQSOEntry &m_entry;
    };

    // The deferred start, run by the first mode switch; returns the notebook page to show first.
    int InitializeForm();
    void ApplyQSOMode();
    // Back to an empty entry (in new mode, or with force).
    void ResetEntry(bool force);
    // False (after "EQnoQSO", LogBook closed) when the QSO is gone; throws TNKException when its
    // call-book row is missing outside delete mode.
    bool LoadQSO(qint32 qsoNr);
    void RememberLoadedQSO();
    void ApplyNewQSODefaults();
    // The caption from the own station, the mode and an extra text.
    QString Caption(const QString &extra = QString());
    void UpdateCaption(const QString &extra = QString());

    void SetRealTime(bool on);
    void SetEndTimeRunning(bool on);
    // Local time, or with UTCTime the computer clock less ProgramUtcOffset (never the simulated clock).
    void CurrentQSODateTime(QDate &date, QTime &time) const;
    void TakeCurrentTime();
    // The one-second tick: the end time follows the clock for a round QSO, or a new QSO in real time
    // whose end time runs, once a call is typed.
    void Tick();
    void StopTickTimer();
    // The transceiver's (or the PSK program's) frequency and mode into a new QSO; the frequency in Hz,
    // 0 when none was taken.
    qint32 TakeRigFrequency();
    // A spot's call and frequency text (kHz) into the new QSO.
    void TakeSpot(const QString &call, const QString &frequencyText);

    // ---- input rules ------------------------------------------------------------------------
    // Throws TNKInputError "QSOEING: Call is not valid" when the call is not accepted.
    void ValidateCall(const QString &call);
    // Both report fields fitted to the mode; a field named in skipField (L_RSTR or L_RSTS, the one
    // the operator is in) is left alone.
    void NormalizeRSTs(const QString &modeName, const QString &skipField = QString());
    // Leaving the band box on the entry of that name (empty: nothing chosen).
    void BandBoxLeft(const QString &bandName);
    // Leaving the mode box on the entry of that name.
    void ModeBoxLeft(const QString &modeName);
    // The band id of L_QRG, or L_BANDID when the QRG lies in no band.
    qint32 BandOfQRG();
    void AnalyseCall(const QString &call);
    // The number of candidate entities of CurrentCall on L_DATE (0 without country engine).
    int CountryLookup();

    // ---- worked QTH -------------------------------------------------------------------------
    void ReloadStationQTHs();
    void FillQTHLists();
    // The callbook panel's choice of the station's home QTH: the station's stored QTHs, the one of
    // C_QTHID chosen.
    void FillCallQTHList();
    // Leaving that choice on an entry (the first when none is chosen) makes it the home QTH.
    void CallQTHListLeft(int index);
    // A pick in the QTH-name list: the station's QTH of that name, or a new one.
    void QTHNameListClicked(int index);
    void ChooseQTH(const QString &name, int kind);
    void ChooseQTHByName(const QString &name, int kind);
    void SelectQTH(qint32 qthId);
    void CreateQTH(const QString &name, int kind);
    qint32 FindSameQTH();
    void TakeQTHSnapshot();
    void FillDXCCList(const QString &dxccToSelect);
    void FillRegionList();
    qint32 UpdateOverrideBits(qint32 bits);
    void UpdateSourceInd();
    void StoreRegionAbbr(const QString &text);
    // Writes the engine's values into the columns whose override bit is clear, each only when it
    // differs.
    void ApplyCountryValues(qint32 overrideBits);
    // The reaction to a changed P_QTHNAME (the name typed); the QTH-name list's pick is ChooseQTH
    // with kind 0.
    void QTHNameChanged();
    static bool TextsDiffer(const QString &a, const QString &b);
    static int IndexOfRegionKey(const QString &text, const QStringList &list);
    // What the region and DXCC boxes show: the chosen list entry, else the worked QTH's value.
    QString RegionBoxText();
    QString DXCCBoxText();

    // ---- call handling ----------------------------------------------------------------------
    // The reaction to a changed call (the default of CallChanged).
    void ReactToCallChange();
    // CallChanged, with CallReacting set while it runs.
    void RunCallReaction();
    // The reaction a written call posted, now rather than later (once).
    void RunPendingCallReaction();
    // A written call's reaction is posted and has not run yet; it runs (with its questions).
    bool CallReactionPending = false;
    bool CallReacting = false;
    // The defaults a typed call brings: kind 1 a new call, 4 a corrected call.
    void NewCallDefaults(int kind);
    // Finds the call-book row of BaseCall or starts a new one.
    void PrepareCallBookRow();
    // Marks the call red when the station was worked on the band (and mode) within the current event.
    void DuplicateCheck();
    // Fills the DXCC choice of the call-book row.
    void FillCallbookDXCCList();
    void ClearInfoBoxes();
    void RefreshPrevQSOs();
    void RefreshInfoPanes();
    // The statistic check and the quick views take the QSO as it stands (not while Updating).
    void RefreshStatCheck();
    // Counts of the log; 0 on any error.
    qint32 CountQSOsOfCall(qint32 callId);
    qint32 CountQSOsOfCallAtQTH(qint32 callId, qint32 qthId);
    qint32 CountUsesOfQTH(qint32 callId, qint32 qthId);
    // The id of a base call's call-book row, -1 when it has none.
    qint32 LookUpCallId(const QString &baseCall);

    // ---- saving and deleting ----------------------------------------------------------------
    // The save (the default of SaveQSO): the call-book, QTH and QSO rows are written in one
    // transaction; a failure rolls all three back and leaves the entry as it was.
    void SaveEntry();
    // The offer to save unsaved changes (the default of AskSaveChanges).
    void OfferToSaveChanges();
    // True when the entry has a call and anything not yet written.
    bool HasUnsavedChanges();
    // The band/QRG check (the default of BandQRGCheck); raises TNKInputError when asked and refused.
    void CheckBandAndQRG(bool raiseWhenInvalid);
    // Deletes the call-book row and the QTH when no QSO uses them any more.
    void RemoveOrphanRows(qint32 callId, qint32 qthId, bool ownTransaction);
    // One QSO in a transaction of its own; false (after "EQDFail") when it could not be deleted.
    bool DeleteOneQSO(qint32 qsoNr);

    // ---- QSL page, own conditions and the tick ----------------------------------------------
    // A click on one of the QSL boxes: 0 paper QSL received, 1 paper QSL sent, 2 LoTW received,
    // 3 eQSL received.
    void QSLBoxClicked(int box, bool checked);
    // The state of the four boxes as the QSO holds it.
    bool QSLBoxChecked(int box);
    void ProposeQSLAction();
    // A value the QSL rules depend on changed (band, mode).
    void QSLActionBaseChanged();
    // The operator chose an action in the QSL-action box.
    void QSLActionChosen(const QString &action);
    // The header text and rows of the QSL page.
    void FillQSLInfoPanel();
    // Aligns the QSO's own ids and the current own station: from the current selection, or from the
    // QSO's ids.
    enum TOwnStationSource { FromCurrentSelection, FromQSO };
    // Without an own station the operator is asked for one (NEEDMYCONDS and the own-station dialog)
    // unless askWhenMissing is false.
    void SyncOwnStation(TOwnStationSource source, bool askWhenMissing = true);
    // Page 5 entered and left.
    void OwnConditionsPageEntered();
    void OwnConditionsPageLeft();
    // The partner's local time while a call is entered, the own local time otherwise.
    QString LocalTimeText();

    // ---- statistics, information tables, rotor ----------------------------------------------
    // Hands the QSO being entered to a statistic check; nothing without one or while posting.
    void LoadStatCheck(TEntryStatCheck *check);
    // The QSO and call-book values; the worked QTH's values.
    void LoadStatCheckQSO(TEntryStatCheck &check);
    void LoadStatCheckQTH(TEntryStatCheck &check);
    // After the QSO row was written: the quick views show it.
    void UpdateStatisticsAfterSave();
    // The information table of the first statistic that counts the QSO and whose field is that data
    // field (any case); empty when none.
    QString InfoTableOfField(const QString &dataField);
    // The same for the data field of the window's active control.
    QString InfoTableOfActiveField();
    // Turns the antenna to the QSO's heading, when a rotor is configured and the heading is known.
    void TurnRotor(bool longPath);

    // ---- field reactions ------------------------------------------------------------------------
    // A stored QSO whose key data changed loses its LoTW and eQSL states (nothing in new mode).
    void ResetConfirmations();
    // The long-path values from L_DISTANZ and L_AZIMUTH.
    void UpdateLongPath();
    // True for an empty text or a readable position; otherwise InvalidLocator is sent.
    bool CheckLocatorText(const QString &text);
    // The error of a locator typed into the worked QTH's locator field and its code; empty when it gives
    // a position or is the QTH row's own locator, untouched.
    QString LocatorInputError(const QString &text, int &code);
    // Leaving the start time: an untouched end time takes it.
    void StartTimeLeft();
    // The start time a new QSO gets without the clock: the last end time, else the last start time.
    QTime DefaultStartTime() const;
    // A pick in the QTH box (QTHList's index).
    void QTHBoxClicked(int index);
    // The incomplete box was clicked.
    void IncompleteBoxClicked(bool checked);
    // A key in the DXCC box: its change compares against the DXCC as it was before.
    void DXCCBoxKeyPressed();
    // A field of one of the three rows changed (the quick views, the statistic check, the
    // confirmations of a stored QSO).
    void DataChanged(const QString &field);

    // ---- country, region and coordinates ----------------------------------------------------------
    // Copies the engine's values into the worked QTH for every field whose override bit is clear.
    void ApplyCountryData(qint32 overrideBits);
    // L_DISTANZ, L_AZIMUTH and the propagation partner from the partner's and the own position.
    void ComputeDistanceAndHeading();
    // Makes coordinates and locator agree; answers 0 ask (or the policy), 1 the locator follows, 2 the
    // coordinates follow. False when the locator is unreadable or the operator cancelled.
    bool CheckCoordinates(int defaultAnswer);
    bool CheckCoordinatesByPolicy();
    // Coordinates or locator of the worked QTH changed.
    void DistBaseChanged();
    // The DXCC box was chosen or left with this text.
    void DXCCBoxChanged(const QString &text);
    // The region box was chosen or left with this text.
    void RegionBoxChanged(const QString &text);
    // The locator of the worked QTH's coordinates.
    void LocatorFromCoordinates();
    int QTHIndex = -1; // the QTH box's choice in QTHList

    // ---- award reference trees and statistic prompts ----------------------------------------------
    enum TStatTreeKind { StationTree = 0, QTHTree = 1 };
    void InitStatTrees();
    void FillStatTrees(bool clear);
    // The node of a field code (station tree first); none when no node has it.
    TStatNode *FindStatNode(int code, int *tree = nullptr);
    // The row and field a field code stands for; false for a code without field.
    bool FieldOfStatCode(int code, tnk::dataset::TDataSet *&dataSet, QString &field);
    // Fills an empty reference from a description table (a row whose key column holds the key value).
    void SetStatValue(const QString &table, int code, const QString &keyValue, const QString &keyColumn,
                      const QString &resultColumn);
    void StoreStatTrees();
    // One node's changed value into its row, then the data-change reaction for its field.
    void ApplyStatNode(int tree, int index);
    // The first QTH reference changed from a value it had; its value.
    bool ChangedQTHStatValue(QString &value);
    // The information table of a node: its statistic's, else the "InfoTables" entry of its field.
    QString InfoTableOfNode(int tree, int index);
    // The order of two prompts: statistics' prompts alphabetically, then the default prompts by number.
    int CompareStatPrompts(const QString &a, const QString &b) const;
    void ResetStatPrompts();
    void RefreshStatPrompts();
    // The own station and the path to the partner on the world map.
    void UpdateMap(bool force);
    // The variable-statistics page: hidden while no variable statistic applies; otherwise made on
    // first use, with the rows of BaseCall and the keys of the QSO.
    void ShowVariableStatistics(qint32 qsoNr);

    // ---- state --------------------------------------------------------------------------------
    TQSOEntryMode QSOMode = QSOModeNone;
    qint32 QSONrToLoad = 0;
    QString CurrentCall;
    QString BaseCall;
    qint16 CtryCandidates = 0;
    QDateTime CtryLookupDate;
    bool BaseCallIsCountryCall = false;
    qint32 CallPrefixNr = 0;
    qint32 LastBandID = 1;
    qint32 LastModeID = 9;
    QDate LastQSODate;
    QTime LastQSOTime;
    QTime LastEndTime; // invalid: none yet
    QString SatModeUsed;
    QString SatName;
    QString LastRSTR = QStringLiteral("59");
    QString LastRSTS = QStringLiteral("59");
    QString DefaultRSTR = QStringLiteral("599");
    QString DefaultRSTS = QStringLiteral("599");
    qint32 LastRSTSNr = 0;
    qint32 LastQRG = 0;
    qint32 AcceptedQRG = 0;
    qint32 AcceptedBandID = 0;
    qint32 OldCallID = 0;
    qint32 OldQTHID = 0;
    qint32 OldMyQTHID = 0; // the own QTH the stored QSO was made from
    qint32 OldQSLReceived = 0;
    qint32 OldIncomplete = 0; // an incomplete QSO was never counted in the statistics
    qint32 OldQSLSent = 0;
    qint32 OldBandID = 0;
    qint32 OldModeID = 0;
    QDateTime OldDate;
    QDateTime OldTime;
    QString OldDXCC;
    TQTHSnapshot QTHSnapshot;
    // The frequency a spot of this station is announced on (kHz, one decimal, always "."): the rig's,
    // else the PSK program's, else the QSO's, else the low end of its band.
    QString DXAnnounceFrequency();
    // The cluster's announcement dialog with the call field and that frequency.
    void AnnounceDX();
    // Looks L_CALL up in the callbook; its result arrives through CallbookFieldsAvailable.
    void StartCallbookLookUp(bool overwrite);
    // The look-up's result: taken over at once when the fill mask says so.
    void CallbookFieldsAvailable();
    // Copies the callbook's result into the call-book row, the QSO and the worked QTH. A result of
    // another call than BaseCall counts only when the callbook panel overwrites.
    void FillFromCallbook();
    // "Ergänzen" (empty fields only) and "Übernehmen" (overwrite).
    void CompleteFromCallbook();
    void OverwriteFromCallbook();
    qint32 TickTimer = -1;
    QDate LastTickDate;
    bool InputRejected = false;
    bool LogChanged = false;
    bool FirstQSO = false;
    bool FromRound = false;
    bool RoundEntry = false;
    bool EndTimeRunning = false;
    int PrevQSOCount = 0;
    // The date range of the new-QSO list.
    QDate NewQSOFromDate;
    QDate NewQSOToDate;
    int NotebookPage = 0;
    TQSOEntryOptions Options;

    // Re-entry and phase flags.
    bool Initialized = false;
    bool Closing = false;
    bool ReloadPending = false;
    bool DataReady = false;
    bool Updating = false;
    bool Posting = false;
    bool SettingDefaults = false;
    bool QRGChecking = false;
    bool QTHChoosing = false;
    bool QTHCreating = false;
    bool QTHCopying = false;
    bool QTHNameChanging = false;
    bool QTHNameClicking = false;
    bool OpeningOwnStation = false;
    // Set while the entry leaves its rows for new ones (or for the loaded QSO's): the window's reactions
    // to a field left meanwhile belong to the abandoned QSO and are not run.
    bool Resetting = false;
    // Set while the entry looks again after the own-station dialog: a dialog closed without a station
    // is not shown again at once.
    bool OwnStationAsked = false;

    // The call field's font colour (a Windows colour value): ColorofFirstQSO, red for a duplicate.
    qint32 CallFontColor = 0;

    // The lists the form shows.
    std::vector<TListEntry> QTHNameList; // P_QTHNAME of the station's QTHs
    std::vector<TListEntry> QTHList;     // P_QTH of the same rows
    std::vector<TListEntry> CallQTHList; // the stored QTHs of the station, for its home QTH
    int CallQTHIndex = -1;
    QStringList DXCCList;
    int DXCCIndex = -1;
    QStringList RegionList; // "abbreviation=name"
    int RegionIndex = -1;
    QString CountryName;
    QStringList ContinentList;

    // The call-changed reaction (posted after L_CALL changed outside Updating), the offer to save
    // unsaved changes, the save, and the band/QRG check; each starts as the method of this class.
    std::function<void()> CallChanged;
    std::function<void()> AskSaveChanges;
    std::function<void()> SaveQSO;
    std::function<void(bool raiseWhenInvalid)> BandQRGCheck;
    // The unsaved-QSO dialog: 4 save the previous QSO, 6 new QSO with empty fields, 1 new QSO keeping
    // the typed fields, 5 correct the call (unset: 1).
    std::function<int()> AskUnsavedQSO;
    // The band/QRG conflict dialog: 1 the band follows the QRG, 4 the QRG follows the band, anything
    // else cancels (unset: cancel).
    std::function<int()> AskBandQRGConflict;
    // The warning sound of a duplicate.
    std::function<void()> Beep;
    // The QSL-manager editor saves its row when it shows a call other than the one given.
    std::function<void(const QString &callBookCall)> SaveQSLManagerRow;
    // The own-station dialog, when no own station exists yet.
    std::function<void()> EditOwnStationConditions;
    // Starts the CW program once its link stayed silent; the daily schedule check.
    std::function<void()> StartCWProgram;
    std::function<void()> CheckSchedules;
    // The callbook panel's reaction to a look-up's fields, and the look-up's status line (which the
    // caption shows too).
    std::function<void(TCDCallData *record)> CallbookFieldsArrived;
    std::function<void(const QString &status)> ShowCallbookStatus;
    // The country engine, or none (the default takes the program's engine once the country database
    // is open).
    std::function<TTKCtryInfo *()> CountryEngine;
    // The operator's answer to the QTH-name question (default: the dialog hooks' Yes/No box).
    std::function<bool(const QString &text)> Confirm;
    // The data field of the window's active control (empty headless, or for a control without one).
    std::function<QString()> ActiveDataField;

signals:
    void CaptionChanged(const QString &caption);
    // A call's reaction, and every question it asked, has ended.
    void CallReactionEnded();
    // The form moves the focus to its first entry field.
    void FocusFirstEntry();
    // The form focuses the call field (the entry is being reset).
    void FocusCallField();
    // A call was refused: the form focuses the field it is corrected in.
    void CallRefused();
    // The read-only and colour state of the date and time fields may have changed.
    void TimeEditingChanged();
    // The entry was reset or loaded: the form shows band, mode and the lists again.
    void EntryReloaded();
    // A loaded QSO or a typed call has been taken in whole: the page in front shows it.
    void EntryShown();
    // The mode's data sets are in place (new, edit or none; not in delete mode): the commands that
    // belong to a mode follow it.
    void ModeApplied();
    // The form brings that notebook page to the front.
    void PageWanted(int page);
    void QTHListsChanged();
    void SaveEnabled(bool on);
    // The new-QSO list's date range moved; the list is read again.
    void NewQSOListChanged();
    // The new-QSO query was run.
    void NewQSOListFilled();
    // One QSO of a deletion is gone.
    void QSODeleted(qint32 qsoNr);
    void CallColorChanged(qint32 color);
    // The form focuses the control of that data field.
    void FocusField(const QString &field);
    // The previous QSOs were read again; the QSL page was filled.
    void PrevQSOsChanged();
    void QSLPanelChanged();
    // An action the operator gave joined the QSL-action list; the box offers it from now on.
    void QSLActionsChanged();
    // The own-conditions page shows these ids (QTH, working conditions, event).
    void OwnStationIdsShown(qint32 qthId, qint32 condId, qint32 eventId);
    // A new QSO took the current own station: its MYQTH and WCONDS rows.
    void OwnStationTaken(const QVariantMap &qth, const QVariantMap &conditions);
    // The local-time panel's text, every second.
    void LocalTimeChanged(const QString &text);
    // The form reports an unreadable locator (command 1006).
    void InvalidLocator();
    void LongPathChanged();
    // The incomplete box shows this state.
    void IncompleteShown(bool checked);
    // The QSL-manager page follows L_QSL_MGR.
    void QSLManagerChanged();
    // Prompts, labels or values of the award trees changed.
    void StatTreesChanged();
    void StatLabelsChanged();
    // The variable-statistics page is shown (with the rows of the statistic panel's VarStats) or hidden.
    void VarStatsChanged(bool shown);

private:
    // Drops a deleted QSO from the QSO groups and the QSL-print selection.
    void ForgetQSOInGroups(qint32 qsoNr);
    void BuildDataSets();
    void NewLogBookRow(tnk::dataset::TDataSet &ds);
    void CallFieldChanged();
    void ModeFieldChanged();
    void QRGFieldChanged();
    void BandFieldChanged();
    void DateFieldChanged();
    void TimeFieldChanged();
    void QSLManagerFieldChanged();
    void CallBookManagerChanged();
    void IncompleteFieldChanged();
    void QTHTextFieldChanged();
    void DXCCFieldChanged();
    void RegionFieldChanged();
    void UpperCaseField(tnk::dataset::TDataSet &ds, const char *field);
    // Runs the band/QRG check and drops its refusal: the save checks again.
    void CheckBandAndQRGQuietly(const char *where);
    // MY_CALL, MY_LONGITUDE and MY_LATITUDE of the current own QTH.
    void OwnPosition(QString &call, double &longitude, double &latitude);
    void PQTHBeforePost(tnk::dataset::TDataSet &ds);
    void LogBookBeforePost(tnk::dataset::TDataSet &ds);
    void LogBookAfterPost(tnk::dataset::TDataSet &ds);
    void CallBookBeforePost(tnk::dataset::TDataSet &ds);
    void ChangeCallOfStoredQSO();
    void TellPSKProgram();
    // False when the operator cancelled the save at the QTH question.
    bool ResolveChangedQTH();
    void QSLActionFieldChanged();
    void SetCallFontColor(qint32 color);
    void QTHNameFieldChanged();
    TTKCtryInfo *Engine();
    bool ReadBool(const QString &name, bool def) const;
    qint32 ReadInteger(const QString &name, qint32 def) const;
    void WriteBool(const QString &name, bool value);
    void WriteInteger(const QString &name, qint32 value);
    QVariant Value(tnk::dataset::TDataSet &ds, const char *field) const;
    void Set(tnk::dataset::TDataSet &ds, const char *field, const QVariant &value);

    tnk::dataset::TDataSet *m_logBook;
    tnk::dataset::TDataSet *m_callBook;
    tnk::dataset::TDataSet *m_pqth;
    tnk::dataset::TDataSet *m_pqthList;
    tnk::dataset::TDataSet *m_prevQSO;
    tnk::dataset::TDataSet *m_newQSOQuery;
    tnk::dataset::TDataSet *m_callBookIDQuery;
    QStringList m_ownValues;
    QStringList *m_values = &m_ownValues;
    QString m_section = QStringLiteral("QSO_Edit");
};

// The QSO list select over the stored query QSO (the previous QSOs and the new-QSO list use it).
QString BuildQSOListSelect();
// The QSO number of a list's current row ("L_QSONR", else "QSONR"); -1 when there is none.
qint32 QSONumberOfRow(tnk::dataset::TDataSet &list);
