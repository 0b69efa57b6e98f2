#include "core/seams/map_seam.h"

#include "core/seams/seam_defaults.h"

#include <algorithm>
#include <cmath>

namespace {

TMapSeam mapSeamDefaults()
{
    TMapSeam s;
    const auto nothing = [] {};
    using S = const QString &;

    s.OpenMapWindow = notAvailable<S>("Weltkarte");
    s.MapWindowExists = answer(false);
    s.RedrawGrayLine = nothing;
    s.OpenPropagationChart = notAvailable<S>("Ausbreitung");
    s.PropagationChartExists = answer(false);
    s.PropagationDateChanged = nothing;
    s.ShowQSOOnMap = [](qint32) {};
    s.ShowStationOnMap = [](const QString &, int, double, double) {};
    s.ShowQSOPathOnMap = [](const QString &, double, double, double, double) {};
    s.SetPropagationPartner = [](const QString &, int, double, double, double) {};
    s.FluxToSSN = DefaultFluxToSSN;
    // without the propagation engine there is nobody to take the number; the settings keep it
    s.SetPropagationSunSpotNumber = [](double) {};
    // without the map there is no spot layer: nothing is placed, and it keeps no station
    s.AddDXSpot = answer<bool, S, S, bool, S, S>(false);
    s.SetStatusText = [](S) {};
    s.ClearDXSpots = nothing;
    s.NrOfDXStations = answer(0);
    return s;
}

} // namespace

int DefaultFluxToSSN(double flux)
{
    // below this flux the root has no value; the formula's lowest sunspot number stands for it
    const double radicand = std::max(0.0, 0.5625 - (66.0 - flux) * 0.0028);
    const double ssn = (std::sqrt(radicand) - 0.75) / 0.0014;
    return int(std::lround(std::min(ssn, 1e9)));
}

TMapSeam &MapSeam()
{
    static TMapSeam seam = mapSeamDefaults();
    return seam;
}

void ResetMapSeam()
{
    MapSeam() = mapSeamDefaults();
}
