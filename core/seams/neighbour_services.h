#pragma once

#include <QDate>
#include <QString>
#include <functional>

class QWidget;

// What the shell and the other windows of the core call in the subsystems built on top of it. Each call
// is a function that the subsystem registers when the program starts; until then the default does
// nothing, answers false, or reports that the feature is not available.
struct TNeighbourServices {
    // QSO entry and call look-up
    std::function<void(const QString &configName)> OpenQSOEntryWindow;
    std::function<void()> ShowQSORoundWindow;
    std::function<void(const QString &configName)> OpenCallBookWindow;
    std::function<void()> OpenCallBookView;
    std::function<int()> ShowCallBookOptions; // modal result
    std::function<void()> EditOwnStationConditions;

    // Log views, reports and printing
    std::function<void()> CreateStyledefDM;
    std::function<QWidget *(const QString &windowName)> OpenGridLogWindow;
    std::function<void(QWidget *caller, const QString &reportFile)> ShowReportForm;
    std::function<void(const QString &windowName)> OpenGroupView;
    // Empty name and -1 when cancelled.
    std::function<void(QString &groupName, int &groupId)> SelectQSOGroup;
    std::function<void()> ShowPrintZeroDialog;
    std::function<void(const QString &windowName)> OpenCrossTableView;
    std::function<void(const QString &tableName)> AddTableToQueryModel;
    std::function<void()> ShowDataModelDialog; // the query builder's data model
    // Set once when the database data module is made: the folder the query builder's data model
    // offers first and the further date formats it reads (the short date format, then "dd.mm.yyyy,...").
    std::function<void(const QString &defaultFolder, const QString &dateFormats)> SetupQueryModel;

    // Award statistics
    std::function<void()> ShowStatImportDialog;
    std::function<void()> ShowStatExportDialog;
    std::function<bool()> ShowStatDefinitionEditor;
    std::function<void(const QString &windowName)> OpenStatWinForm;
    std::function<void(const QString &windowName)> OpenStatisticWinForm;
    std::function<void(const QString &layoutName)> OpenQuickInfoWindow;
    std::function<void(const QString &windowName)> ShowQuickView;
    std::function<void(const QString &windowName)> OpenStatQuickView;
    std::function<void(const QString &definitionName)> OpenPivotWindow;
    std::function<void()> ShowActiveStatisticsDialog;
    std::function<void()> ShowStatConflictsDialog;
    std::function<bool()> StatConflictsPending;
    std::function<void()> OpenAwardAdministration;
    std::function<QWidget *()> AwardAdministrationGrid; // its QSO grid; nullptr while it is closed
    std::function<bool(int mode)> ShowStatRepSelection;
    std::function<void()> ShowStatisticColorDialog;
    std::function<void()> FreeSTCheckStatList;
    std::function<void()> ReloadSTCheckStatList;
    std::function<void()> RunPivotWizard;
    std::function<void()> FreeInMemoryStatisticController;
    std::function<void()> MoveStandardStatisticTables;
    std::function<void()> RepairStandardStatisticField;
    std::function<void()> ResolveStatConflictsFromFile;

    // QSL management and LoTW
    std::function<void()> CreateQSLInfo;
    std::function<void()> FreeQSLAction; // saves the QSL action rules on its way
    std::function<void(const QString &configName)> ShowQSLManagerWindow;
    std::function<int()> ShowQSLManagerOptions;
    std::function<void(const QString &configName)> ShowQSLReceivedWindow;
    std::function<void()> ShowLOTWOperations;
    std::function<void()> RunQSLPrintWizard;
    std::function<void()> OpenSortRuleEditor;
    std::function<void()> ShowQSLTextDialog;

    // Import, export and conversion
    enum class ImportKind { OldVersion, Adif, Database, Text };
    std::function<void(ImportKind)> RunImportWizard;
    std::function<void()> OpenMergeDBWindow;
    std::function<void(QWidget *grid)> ExportGrid;

    // Station control
    std::function<void()> EnsureRotorControl; // creates the rotor control from [Rotor] Rotor_Type
    std::function<bool()> RotorIsConnected;
    std::function<void()> RotorStart;
    std::function<void(const QString &azimuth)> RotorTurnTo;
    std::function<void(QChar direction)> RotorTurnManual; // 'L' or 'R'
    std::function<bool()> TransControlExists;
    std::function<bool()> TransControlStart;
    std::function<bool()> IsICOMControl;
    std::function<void()> TransExecuteNextFunction;
    std::function<void()> FreeTransControl;
    std::function<void()> CloseTransceiverTrace;
    std::function<bool()> DetectPSKProgram; // sets PSKProgramName when it finds one
    std::function<bool(int program)> ShowCWInterfaceDialog;
    std::function<void(int preselected)> ShowPSKSelectDialog;
    std::function<bool()> ShowRotorSettingsDialog;
    std::function<bool()> ShowTransceiverSettingsDialog;
    std::function<void()> CreateRotorDisplay;
    std::function<void()> OpenTransceiverWindow;
    std::function<void()> OpenRelayWindow;

    // DX cluster and spots
    std::function<void()> LoadDXSoundSettings;
    std::function<bool()> TCPControllerExists;
    std::function<void()> TCPStartAutostartServers; // creates the controller when none exists
    std::function<void()> TCPStopAllConnections;
    std::function<void(const QString &configName)> OpenScheduleWindow;
    std::function<void(const QString &configName)> OpenDXSpotWindow;
    std::function<void()> OpenTelnetControlWindow;
    std::function<void()> OpenPacketWindow;
    std::function<void(const QString &name)> OpenPacketWindowNamed;
    std::function<bool(bool soundOnly)> ShowPacketSettingsDialog;
    std::function<void()> StartAGWPacketProgram;
    std::function<void()> FreeInternetDXSpot;

    // Band and mode lists of country resolution: rebuild the report groups and their cross table
    // (BandXREF, ModeXREF); crossTableMissing when the log database has none yet.
    std::function<void(bool crossTableMissing)> RebuildBandGroups;
    std::function<void(bool crossTableMissing)> RebuildModeGroups;
    // What the log database's upgrade asks of them: whether the country database knows the entity
    // abbreviation KC4, and the name of a report band or mode group by its id (empty when none).
    std::function<bool()> CountryHasKC4;
    std::function<QString(int repId)> BandGroupNameOfRepID;
    std::function<QString(int repId)> ModeGroupNameOfRepID;
    // Editors of the reference tables.
    std::function<void()> ShowBandEditor;
    std::function<void()> ShowBandPlanEditor;
    std::function<void()> ShowModeEditor;
    std::function<void()> OpenCountryTableWindow; // brings an existing one to the front
    std::function<void()> ShowInfoTableCreate;
    std::function<void()> ShowInfoTableEdit;
    std::function<void()> ShowInfoFieldsDialog;
    std::function<void()> ShowUpdateFromInfoDialog;

    // Country resolution for the call-book upkeep: the DXCC abbreviation of a call on a date (empty
    // when unknown), the digits of the call's prefix, and the country database's file (empty when
    // none is open).
    std::function<QString(const QString &call, const QDate &date)> DXCCAbbrOfCall;
    std::function<QString(const QString &call)> PrefixDigitsOfCall;
    std::function<QString()> CountryDatabaseFile;

    // World map and propagation
    std::function<void(const QString &configName)> OpenMapWindow;
    std::function<bool()> MapWindowExists;
    std::function<void()> RedrawGrayLine;
    std::function<void(const QString &configName)> OpenPropagationChart;
    std::function<bool()> PropagationChartExists;
    // The chart takes CurrentDateTime as its date and recomputes.
    std::function<void()> PropagationDateChanged;
};

// The registered services; every member is set (to its default when no subsystem registered one).
TNeighbourServices &NeighbourServices();
// Puts every service back to its default (tests).
void ResetNeighbourServices();
// The default of a window or dialog that is not built in: says so to the operator (in a message box,
// or where the reporter hook shows it instead).
void ReportNotAvailable(const QString &feature);
std::function<void(const QString &text)> &NotAvailableReporter();
