#include "core/seams/map_seam.h"

#include "core/seams/seam_defaults.h"

namespace {

TMapSeam defaults()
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
    return s;
}

} // namespace

TMapSeam &MapSeam()
{
    static TMapSeam seam = defaults();
    return seam;
}

void ResetMapSeam()
{
    MapSeam() = defaults();
}
