#include "cluster/ui/cluster_services.h"
#include "convert/ui/convert_services.h"
#include "core/shell/core_services.h"
#include "core/shell/startup.h"
#include "country/ui/country_services.h"
#include "logview/ui/logview_services.h"
#include "qsl/ui/qsl_services.h"
#include "qso/ui/qso_services.h"
#include "station/ui/station_services.h"
#include "stats/ui/stats_services.h"

int main(int argc, char **argv)
{
    // The one place where the subsystems are wired to each other, lowest first.
    RegisterCoreServices();
    RegisterCountryServices();
    RegisterQsoServices();
    RegisterLogviewServices();
    RegisterStatsServices();
    RegisterQslServices();
    RegisterConvertServices();
    RegisterStationServices();
    RegisterClusterServices();
    return RunTarnwick(argc, argv);
}
