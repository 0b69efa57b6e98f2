#pragma once

// What core/ (and the subsystems below it) call in the world map and propagation: functions that subsystem
// registers at start; until then each default does nothing, answers no, or says the feature
// is not available.

#include <QString>
#include <functional>

struct TMapSeam {
    std::function<void(const QString &configName)> OpenMapWindow;
    std::function<bool()> MapWindowExists;
    std::function<void()> RedrawGrayLine;
    std::function<void(const QString &configName)> OpenPropagationChart;
    std::function<bool()> PropagationChartExists;
    // The chart takes CurrentDateTime as its date and recomputes.
    std::function<void()> PropagationDateChanged;
    // Shows one logged QSO on the open map: the own station, the partner and the path.
    std::function<void(qint32 qsoNr)> ShowQSOOnMap;
    // A station marker (kind 51: the own station) and a QSO's partner with the path to the own station;
    // both do nothing while the map window is closed.
    std::function<void(const QString &call, int kind, double longitude, double latitude)> ShowStationOnMap;
    std::function<void(const QString &call, double longitude, double latitude, double ownLongitude,
                       double ownLatitude)>
        ShowQSOPathOnMap;
    // The propagation prediction's partner station: call, time difference in whole hours, date (0: now),
    // latitude and longitude.
    std::function<void(const QString &call, int timeDiff, double date, double latitude, double longitude)>
        SetPropagationPartner;
    // The sunspot number of a 10.7 cm solar flux.
    std::function<int(double flux)> FluxToSSN;
    // A sunspot number read from a solar bulletin; the propagation engine takes it when it exists.
    std::function<void(double sunspotNumber)> SetPropagationSunSpotNumber;
};

// The conversion of the propagation prediction: round((sqrt(0.5625 - (66 - flux) * 0.0028) - 0.75) / 0.0014).
int DefaultFluxToSSN(double flux);

TMapSeam &MapSeam();
// Puts every function back to its default (tests).
void ResetMapSeam();
