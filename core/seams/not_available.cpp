#include "core/seams/not_available.h"

#include "core/base/dialog_hooks.h"
#include "core/seams/cluster_seam.h"
#include "core/seams/convert_seam.h"
#include "core/seams/country_seam.h"
#include "core/seams/logview_seam.h"
#include "core/seams/map_seam.h"
#include "core/seams/qsl_seam.h"
#include "core/seams/qso_seam.h"
#include "core/seams/station_seam.h"
#include "core/seams/stats_seam.h"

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

void ResetSeams()
{
    ResetQsoSeam();
    ResetLogviewSeam();
    ResetStatsSeam();
    ResetQslSeam();
    ResetConvertSeam();
    ResetStationSeam();
    ResetClusterSeam();
    ResetCountrySeam();
    ResetMapSeam();
}
