#include "core/seams/neighbour_services.h"

#include "core/base/dialog_hooks.h"

namespace {

template <class... A> std::function<void(A...)> notAvailable(const char *feature)
{
    const QString name = QString::fromUtf8(feature);
    return [name](A...) { ReportNotAvailable(name); };
}

template <class R, class... A> std::function<R(A...)> answer(R value)
{
    return [value](A...) { return value; };
}

template <class R, class... A> std::function<R(A...)> notAvailableAnswer(const char *feature, R value)
{
    const QString name = QString::fromUtf8(feature);
    return [name, value](A...) {
        ReportNotAvailable(name);
        return value;
    };
}

TNeighbourServices defaults()
{
    TNeighbourServices s;
    const auto nothing = [] {};
    using S = const QString &;

    s.OpenQSOEntryWindow = notAvailable<S>("QSO-Eingabe");
    s.ShowQSORoundWindow = notAvailable("QSO-Runde");
    s.OpenCallBookWindow = notAvailable<S>("Callbook");
    s.OpenCallBookView = notAvailable("Callbook-Tabelle");
    s.ShowCallBookOptions = notAvailableAnswer("Callbook-CD Angaben", 0);
    s.EditOwnStationConditions = notAvailable("Eigene Station");

    s.CreateStyledefDM = nothing;
    s.OpenGridLogWindow = notAvailableAnswer<QWidget *, S>("Logbuch-Ansicht", nullptr);
    s.ShowReportForm = notAvailable<QWidget *, S>("Berichte");
    s.OpenGroupView = notAvailable<S>("Gruppen-Ansicht");
    s.SelectQSOGroup = [](QString &name, int &id) {
        ReportNotAvailable(QStringLiteral("QSO-Gruppen"));
        name.clear();
        id = -1;
    };
    s.ShowPrintZeroDialog = notAvailable("Null-Druck");
    s.OpenCrossTableView = notAvailable<S>("Kreuztabelle");
    s.AddTableToQueryModel = [](S) {};
    s.ShowDataModelDialog = notAvailable("Datenmodell");
    s.SetupQueryModel = [](S, S) {};

    s.RebuildBandGroups = [](bool) {};
    s.RebuildModeGroups = [](bool) {};
    s.CountryHasKC4 = answer(false);
    s.BandGroupNameOfRepID = [](int) { return QString(); };
    s.ModeGroupNameOfRepID = [](int) { return QString(); };
    s.ShowBandEditor = notAvailable("Bänder");
    s.ShowBandPlanEditor = notAvailable("Bandplan");
    s.ShowModeEditor = notAvailable("Modes");
    s.OpenCountryTableWindow = notAvailable("Länderdatenbank");
    s.ShowInfoTableCreate = notAvailable("Informations-Tabellen");
    s.ShowInfoTableEdit = notAvailable("Informations-Tabellen");
    s.ShowInfoFieldsDialog = notAvailable("Info-Tabellen zuweisen");
    s.ShowUpdateFromInfoDialog = notAvailable("Update QSO's");
    s.DXCCAbbrOfCall = [](S, const QDate &) { return QString(); };
    s.PrefixDigitsOfCall = [](S) { return QString(); };
    s.CountryDatabaseFile = [] { return QString(); };

    s.ShowStatImportDialog = notAvailable("Import Statistik");
    s.ShowStatExportDialog = notAvailable("Export Statistik");
    s.ShowStatDefinitionEditor = notAvailableAnswer("Statistik-Definitionen", false);
    s.OpenStatWinForm = notAvailable<S>("Statistik");
    s.OpenStatisticWinForm = notAvailable<S>("Statistik");
    s.OpenQuickInfoWindow = notAvailable<S>("Schnell-Info");
    s.ShowQuickView = notAvailable<S>("Statistik-Schnellansicht");
    s.OpenStatQuickView = notAvailable<S>("Statistik-Schnellansicht");
    s.OpenPivotWindow = notAvailable<S>("Kreuztabelle");
    s.ShowActiveStatisticsDialog = notAvailable("Aktive Statistiken");
    s.ShowStatConflictsDialog = notAvailable("Resolve Statistic Field Conflicts");
    s.StatConflictsPending = answer(false);
    s.OpenAwardAdministration = notAvailable("Diplom-Verwaltung");
    s.AwardAdministrationGrid = answer<QWidget *>(nullptr);
    s.ShowStatRepSelection = notAvailableAnswer<bool, int>("Statistik-Auswahl", false);
    s.ShowStatisticColorDialog = notAvailable("Statistik-Farben");
    s.FreeSTCheckStatList = nothing;
    s.ReloadSTCheckStatList = nothing;
    s.RunPivotWizard = notAvailable("Kreuztabellen-Assistent");
    s.FreeInMemoryStatisticController = nothing;
    s.MoveStandardStatisticTables = nothing;
    s.RepairStandardStatisticField = nothing;
    s.ResolveStatConflictsFromFile = nothing;

    s.CreateQSLInfo = nothing;
    s.FreeQSLAction = nothing;
    s.ShowQSLManagerWindow = notAvailable<S>("QSL-Manager");
    s.ShowQSLManagerOptions = notAvailableAnswer("QSL-Manager", 0);
    s.ShowQSLReceivedWindow = notAvailable<S>("QSL-Eingang");
    s.ShowLOTWOperations = notAvailable("LOTW Operations");
    s.RunQSLPrintWizard = notAvailable("QSL-Druck");
    s.OpenSortRuleEditor = notAvailable("Sortierregeln");
    s.ShowQSLTextDialog = notAvailable("QSL-Texte");

    s.RunImportWizard = notAvailable<TNeighbourServices::ImportKind>("Import");
    s.OpenMergeDBWindow = notAvailable("Datenbanken zusammenführen");
    s.ExportGrid = notAvailable<QWidget *>("Export");

    s.EnsureRotorControl = nothing;
    s.RotorIsConnected = answer(false);
    s.RotorStart = nothing;
    s.RotorTurnTo = [](S) {};
    s.RotorTurnManual = [](QChar) {};
    s.TransControlExists = answer(false);
    s.TransControlStart = answer(false);
    s.IsICOMControl = answer(false);
    s.TransExecuteNextFunction = nothing;
    s.FreeTransControl = nothing;
    s.CloseTransceiverTrace = nothing;
    s.DetectPSKProgram = answer(false);
    s.ShowCWInterfaceDialog = notAvailableAnswer<bool, int>("CW-Programm", false);
    s.ShowPSKSelectDialog = notAvailable<int>("PSK-Programm");
    s.ShowRotorSettingsDialog = notAvailableAnswer("Rotor", false);
    s.ShowTransceiverSettingsDialog = notAvailableAnswer("Transceiver", false);
    s.CreateRotorDisplay = notAvailable("Rotor");
    s.OpenTransceiverWindow = notAvailable("Transceiver");
    s.OpenRelayWindow = notAvailable("Relais-Transceiver");

    s.LoadDXSoundSettings = nothing;
    s.TCPControllerExists = answer(false);
    s.TCPStartAutostartServers = nothing;
    s.TCPStopAllConnections = nothing;
    s.OpenScheduleWindow = notAvailable<S>("Termine");
    s.OpenDXSpotWindow = notAvailable<S>("DX-Spots");
    s.OpenTelnetControlWindow = notAvailable("Telnet");
    s.OpenPacketWindow = notAvailable("Packet");
    s.OpenPacketWindowNamed = notAvailable<S>("Packet");
    s.ShowPacketSettingsDialog = notAvailableAnswer<bool, bool>("Packet", false);
    s.StartAGWPacketProgram = notAvailable("Packet-Programm");
    s.FreeInternetDXSpot = nothing;

    s.OpenMapWindow = notAvailable<S>("Weltkarte");
    s.MapWindowExists = answer(false);
    s.RedrawGrayLine = nothing;
    s.OpenPropagationChart = notAvailable<S>("Ausbreitung");
    s.PropagationChartExists = answer(false);
    s.PropagationDateChanged = nothing;
    return s;
}

} // namespace

TNeighbourServices &NeighbourServices()
{
    static TNeighbourServices services = defaults();
    return services;
}

void ResetNeighbourServices()
{
    NeighbourServices() = defaults();
}

std::function<void(const QString &text)> &NotAvailableReporter()
{
    static std::function<void(const QString &)> reporter;
    return reporter;
}

void ReportNotAvailable(const QString &feature)
{
    const QString text =
        QStringLiteral("%1: diese Funktion ist in dieser Ausgabe nicht verfügbar.").arg(feature);
    if (const auto &reporter = NotAvailableReporter())
        reporter(text);
    else
        ShowInfoMessage(text);
}
