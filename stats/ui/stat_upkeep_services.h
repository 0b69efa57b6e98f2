#pragma once

// Registers the upkeep of the statistic definitions: the definition editor, the exchange-file dialogs,
// the active statistics, the conflicts window with the upgrade's key moves, and the variable statistics
// of the QSO entry. Called by RegisterStatsServices.
void RegisterStatUpkeepServices();
