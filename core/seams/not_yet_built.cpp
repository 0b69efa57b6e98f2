#include "core/seams/not_yet_built.h"

namespace {

// Grouped by the feature that fills them; the menu path where the operator meets the gap.
constexpr TNotYetBuilt kList[] = {
    // Export and import
    {"FieldAssignmentHook", "assigning fields, bands, modes and QSL values of an import"},
    // LoTW
    {"QslSeam.ShowLOTWOperations", "LoTW synchronisation (Werkzeuge › LOTW Synchronization)"},
    // QSL-manager look-up
    {"QSLManagerState.MakeSource", "the QSL-manager sources: manager list, GoList and the web services"},
    {"QslSeam.ShowQSLManagerWindow", "the QSL-manager window (Ansicht › QSL Manager)"},
    {"QslSeam.ShowQSLManagerOptions", "the QSL-manager settings (Optionen › QSL-Manager Angaben)"},
    {"QslSeam.SearchQSLManagerCall", "a call handed to the open QSL-manager window"},
    {"QslSeam.ShowQSLManagerCalls", "the calls whose QSL manager a call is"},
    // Propagation prediction
    {"MapSeam.OpenPropagationChart", "the propagation chart (Ansicht › Propagation Prediction)"},
    {"MapSeam.PropagationChartExists", "the propagation chart"},
    {"MapSeam.PropagationDateChanged", "the propagation chart following the simulated date"},
    {"MapSeam.SetPropagationPartner", "the propagation chart following the QSO partner"},
    {"MapSeam.FluxToSSN",
     "the propagation engine's sunspot number of a solar flux (a stand-in formula answers)"},
    {"MapSeam.SetPropagationSunSpotNumber",
     "the propagation chart taking a sunspot number from a solar bulletin"},
    // World map window
    {"MapSeam.OpenMapWindow", "the world map (Ansicht › Landkarte)"},
    {"MapSeam.MapWindowExists", "the world map"},
    {"MapSeam.RedrawGrayLine", "the grey line on the world map"},
    {"MapSeam.ShowQSOOnMap", "a logged QSO shown on the world map"},
    {"MapSeam.ShowStationOnMap", "the own station shown on the world map"},
    {"MapSeam.ShowQSOPathOnMap", "the QSO partner and path shown on the world map"},
    {"MapSeam.AddDXSpot", "DX spots shown on the world map (DX spot window › Show on Map)"},
    {"MapSeam.SetStatusText", "the world map's status line while spots are added"},
    {"MapSeam.ClearDXSpots", "emptying the world map's spot layer"},
    {"MapSeam.NrOfDXStations", "how many spots the world map keeps"},
    // Statistic definition upkeep
    {"StatsSeam.ShowStatDefinitionEditor",
     "the statistic definition editor (Bearbeiten › Statistiken definieren)"},
    {"StatsSeam.ShowStatImportDialog",
     "importing statistic definitions (Datei › Statistik Import / Export › Import Statistik)"},
    {"StatsSeam.ShowStatExportDialog",
     "exporting statistic definitions (Datei › Statistik Import / Export › Export Statistik)"},
    {"StatsSeam.ShowActiveStatisticsDialog",
     "switching statistics on and off (Optionen › Active Statistics)"},
    {"StatsSeam.ShowStatConflictsDialog",
     "resolving statistic field conflicts (Werkzeuge › Resolve Statistic Field Conflicts)"},
    {"StatsSeam.StatConflictsPending", "resolving statistic field conflicts after an upgrade"},
    {"StatsSeam.MoveStandardStatisticTables", "moving the keys of an upgraded log's standard statistics"},
    {"StatsSeam.RepairStandardStatisticField", "moving a standard statistic to its new field"},
    {"StatsSeam.ResolveStatConflictsFromFile", "resolving an upgraded log's statistic field conflicts"},
    {"QsoEntryServices.VarStatDeleteQSO", "the keys of variable statistics (the QSO window's page)"},
    {"QsoEntryServices.VarStatListClear", "the keys of variable statistics (the QSO window's page)"},
    {"QsoEntryServices.VarStatListAdd", "the keys of variable statistics (the QSO window's page)"},
    {"QsoEntryServices.VarStatNames", "the keys of variable statistics (the QSO window's page)"},
    {"QsoEntryServices.VarStatKeyOfQSO", "the keys of variable statistics (the QSO window's page)"},
    {"QsoEntryServices.VarStatSetKey", "the keys of variable statistics (the QSO window's page)"},
    {"QsoEntryServices.VarStatKeyByCall", "the keys of variable statistics (the QSO window's page)"},
};

} // namespace

std::span<const TNotYetBuilt> NotYetBuilt()
{
    return kList;
}
