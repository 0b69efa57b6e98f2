#include "stats/ui/stats_services.h"

#include "core/base/process_exit.h"
#include "core/seams/stats_seam.h"
#include "stats/logging.h"
#include "stats/stat_check.h"
#include "stats/stat_definitions.h"
#include "stats/ui/qso_selection_page.h"

void RegisterStatsServices()
{
    StatsSeam().FreeSTCheckStatList = [] { FreeSTCheckStatList(); };
    StatsSeam().RunQSOSelectionWizard = [](QStringList &values, const QString &title, const QString &info) {
        return RunQSOSelectionWizard(values, title, info);
    };
    StatsSeam().ReloadSTCheckStatList = [] {
        try {
            ReloadSTCheckStatList();
        } catch (const std::exception &e) {
            // The next use of the list loads it again and meets the error there.
            qCWarning(lcStats) << "ReloadSTCheckStatList:" << e.what();
            FreeSTCheckStatList();
        }
    };
    // The checker and the list go before the database connections.
    AtProcessEnd([] {
        FreeSTCheck();
        FreeSTCheckStatList();
    });
}
