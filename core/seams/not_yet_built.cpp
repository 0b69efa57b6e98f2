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
    // Award administration
    {"StatsSeam.OpenAwardAdministration", "the award administration (New Functions › Award Administration)"},
    {"StatsSeam.AwardAdministrationGrid", "exporting the award administration's QSOs"},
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
