#include "core/seams/not_yet_built.h"

namespace {

// Grouped by the feature that fills them; the menu path where the operator meets the gap.
constexpr TNotYetBuilt kList[] = {
    // Export and import
    {"FieldAssignmentHook", "assigning fields, bands, modes and QSL values of an import"},
    // LoTW
    {"QslSeam.ShowLOTWOperations", "LoTW synchronisation (Werkzeuge › LOTW Synchronization)"},
    // Propagation prediction
    {"MapSeam.OpenPropagationChart", "the propagation chart (Ansicht › Propagation Prediction)"},
    {"MapSeam.PropagationChartExists", "the propagation chart"},
    {"MapSeam.PropagationDateChanged", "the propagation chart following the simulated date"},
    {"MapSeam.SetPropagationPartner", "the propagation chart following the QSO partner"},
    {"MapSeam.FluxToSSN",
     "the propagation engine's sunspot number of a solar flux (a stand-in formula answers)"},
    {"MapSeam.SetPropagationSunSpotNumber",
     "the propagation chart taking a sunspot number from a solar bulletin"},
    // World map window
    {"MapSeam.OpenMapWindow", "the world map (Ansicht › Landkarte)"},
    {"MapSeam.MapWindowExists", "the world map"},
    {"MapSeam.RedrawGrayLine", "the grey line on the world map"},
    {"MapSeam.ShowQSOOnMap", "a logged QSO shown on the world map"},
    {"MapSeam.ShowStationOnMap", "the own station shown on the world map"},
    {"MapSeam.ShowQSOPathOnMap", "the QSO partner and path shown on the world map"},
    {"MapSeam.AddDXSpot", "DX spots shown on the world map (DX spot window › Show on Map)"},
    {"MapSeam.SetStatusText", "the world map's status line while spots are added"},
    {"MapSeam.ClearDXSpots", "emptying the world map's spot layer"},
    {"MapSeam.NrOfDXStations", "how many spots the world map keeps"},
    // Award administration
    {"StatsSeam.OpenAwardAdministration", "the award administration (New Functions › Award Administration)"},
    {"StatsSeam.AwardAdministrationGrid", "exporting the award administration's QSOs"},
};

} // namespace

std::span<const TNotYetBuilt> NotYetBuilt()
{
    return kList;
}
