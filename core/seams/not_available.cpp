#include "core/seams/not_available.h"

#include "core/base/dialog_hooks.h"
#include "core/base/text_patterns.h"
#include "core/base/translate.h"
#include "core/seams/cluster_seam.h"
#include "core/seams/convert_seam.h"
#include "core/seams/country_seam.h"
#include "core/seams/logview_seam.h"
#include "core/seams/map_seam.h"
#include "core/seams/qsl_seam.h"
#include "core/seams/qso_seam.h"
#include "core/seams/station_seam.h"
#include "core/seams/stats_seam.h"

void ReportNotAvailable(const QString &feature)
{
    ShowInfoMessage(FormatWithText(TranslateText(QStringLiteral("NOTAVAILABLE")), TranslateText(feature)));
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
