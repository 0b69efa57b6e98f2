/*
 * Fills five entries of the statistics seam with functions that open the statistic dialogs, so
 * callers reach them through the seam without including the dialog headers.
 */
#include "stats/ui/stat_upkeep_services.h"

#include "core/seams/stats_seam.h"
#include "stats/stat_conflicts.h"
#include "stats/ui/active_statistics_dialog.h"
#include "stats/ui/stat_conflicts_dialog.h"
#include "stats/ui/stat_definition_editor.h"
#include "stats/ui/stat_exchange_dialogs.h"

void RegisterStatUpkeepServices()
{
    RegisterStatUpkeepHooks();
    // The only entry here that hands the dialog's result back.
    StatsSeam().ShowStatDefinitionEditor = [] { return ShowStatDefinitionEditor(); };
    StatsSeam().ShowStatImportDialog = [] { ShowStatImportDialog(); };
    StatsSeam().ShowStatExportDialog = [] { ShowStatExportDialog(); };
    StatsSeam().ShowActiveStatisticsDialog = [] { ShowActiveStatisticsDialog(); };
    StatsSeam().ShowStatConflictsDialog = [] { ShowStatConflictsDialog(); };
}
