#pragma once

// What a DX spot window does with a spot at the station: tune the transceiver to it and turn the
// antenna towards the spotted country, each with one step back to where they were; and the links
// to the station, the country engine, the QSO entry and the statistics that these steps take.

#include "cluster/dx_spot_table.h"

#include <QString>

#include <functional>
#include <vector>

// The program's transceiver, rotor, country engine, own position, QSO entry and statistics as the spot
// windows reach them; tests replace single members.
struct TDXSpotLinks {
    std::function<bool()> TransceiverConnected;
    std::function<qint32()> GetQRG;
    std::function<QString()> GetModeText;
    std::function<void(qint32 hz, const QString &call, const QString &comment)> TuneToSpot;
    std::function<void(qint32 hz, const QString &mode)> SetModeAndQRG;
    // A rotor type is set in the settings.
    std::function<bool()> RotorConfigured;
    std::function<QString()> GetAzimuth;
    std::function<void(const QString &azimuth, bool longPath)> TurnTo;
    // The position of the call's entity today; false when the call is not resolved.
    std::function<bool(const QString &call, double &latitude, double &longitude)> CountryPosition;
    std::function<void(double &latitude, double &longitude)> OwnPosition;
    // Opens the QSO entry with a new QSO for the call on the frequency (kHz text).
    std::function<void(const QString &call, const QString &frequencyKHz)> NewQSOFromSpot;
    // The STATIDs of the statistics shown when a window has none stored.
    std::function<QString()> DisplayedStatisticIDs;
    // The shown statistics of the comma list, held for the own-QTH list, in list order.
    std::function<std::vector<TSpotStatColumn>(const QString &statIds, const QString &qthIds)>
        PrepareStatistics;
};

TDXSpotLinks &DXSpotLinks();
// Puts back the program's own links (tests).
void ResetDXSpotLinks();

// Hz of a frequency text in kHz ("14025.5" is 14025500), cut to whole Hz; 0 when it is no number or
// beyond what the transceiver interface carries.
qint32 SpotFrequencyHz(const QString &frequencyKHz);

// One level of undo each for the frequency and the antenna.
class TSpotActions {
public:
    qint32 SavedQRG = 0;  // Hz, 0 none
    QString SavedMode;    // at most 15
    QString SavedAzimuth; // at most 10, empty none

    // With a connected transceiver: keeps its frequency and mode, then tunes to the spot when its
    // frequency is above 0.
    void Tune(const QString &frequencyKHz, const QString &call, const QString &comment);
    // Back to the kept frequency and mode, and the antenna to the kept azimuth; each once.
    void Restore();
    // Turns the antenna from the own station towards the call's entity (the long way round when
    // asked); nothing without a rotor type, the entity's or the own coordinates.
    void TurnTo(const QString &call, bool longPath);
};
