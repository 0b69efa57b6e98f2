#include "app/program_services.h"

#include "cluster/ui/cluster_services.h"
#include "convert/ui/convert_services.h"
#include "core/shell/core_services.h"
#include "country/ui/country_services.h"
#include "logview/ui/logview_services.h"
#include "map/ui/map_window.h"
#include "map/ui/propagation_services.h"
#include "qsl/ui/qsl_services.h"
#include "qso/ui/qso_services.h"
#include "station/ui/station_services.h"
#include "stats/ui/stats_services.h"

void RegisterProgramServices()
{
    RegisterCoreServices();
    RegisterCountryServices();
    RegisterQsoServices();
    RegisterLogviewServices();
    RegisterStatsServices();
    RegisterQslServices();
    RegisterConvertServices();
    RegisterStationServices();
    RegisterClusterServices();
    RegisterWorldMapServices();
    RegisterPropagationServices();
}
