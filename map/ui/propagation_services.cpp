#include "map/ui/propagation_services.h"

#include "core/base/process_exit.h"
#include "core/db/data_module.h"
#include "core/seams/map_seam.h"
#include "core/widgets/form_messages.h"
#include "core/widgets/messages.h"
#include "map/propagation.h"
#include "map/ui/propagation_chart.h"

void RegisterPropagationServices()
{
    // its settings are written while the settings file is still there
    AtProcessEnd([] { FreePropEngine(); });
    SetPropChangedNotice([] { BroadcastPostMessage(MsgPropChanged, MsgPropChanged, 0); });
    TMapSeam &seam = MapSeam();
    seam.OpenPropagationChart = [](const QString &name) { OpenPropagationChart(name); };
    seam.PropagationChartExists = [] { return PropagationChart() != nullptr; };
    seam.PropagationDateChanged = [] {
        if (TPPChartForm *chart = PropagationChart())
            chart->TakeClockDate();
    };
    // the entry and statistics windows follow the engine only while it exists; they never create it
    seam.SetPropagationPartner = [](const QString &call, int timeDiff, double date, double latitude,
                                    double longitude) {
        if (PropEngineExists())
            GetPropEngine(SettingsIni(), LogDBState(), ProgramValues())
                .SetPartnerStation(call, timeDiff, date, latitude, longitude);
    };
    seam.FluxToSSN = [](double flux) { return FluxToSSN(flux); };
    seam.SetPropagationSunSpotNumber = [](double ssn) {
        if (!PropEngineExists())
            return;
        TtnkProp &engine = GetPropEngine(SettingsIni(), LogDBState(), ProgramValues());
        engine.SunSpotNumber = ssn;
        // the chart shows the new flux at its next rebuild
        engine.FetchSucceeded = true;
    };
}
