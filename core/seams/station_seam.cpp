#include "core/seams/station_seam.h"

#include "core/seams/seam_defaults.h"

namespace {

TStationSeam stationSeamDefaults()
{
    TStationSeam s;
    const auto nothing = [] {};
    using S = const QString &;

    s.EnsureRotorControl = nothing;
    s.RotorIsConnected = answer(false);
    s.RotorStart = nothing;
    // Turning the antenna is the operator's request: without a rotor control he hears so.
    s.RotorTurnTo = notAvailable<S>("Rotor");
    s.RotorTurnManual = notAvailable<QChar>("Rotor");
    s.TransControlExists = answer(false);
    s.TransControlStart = answer(false);
    s.IsICOMControl = answer(false);
    s.TransExecuteNextFunction = nothing;
    s.FreeTransControl = nothing;
    s.CloseTransceiverTrace = nothing;
    s.DetectPSKProgram = answer(false);
    s.ShowCWInterfaceDialog = notAvailableAnswer<bool, int>("CW-Programm", false);
    s.ShowPSKSelectDialog = notAvailable<int>("PSK-Programm");
    s.ShowRotorSettingsDialog = notAvailableAnswer("Rotor", false);
    s.ShowTransceiverSettingsDialog = notAvailableAnswer("Transceiver", false);
    s.CreateRotorDisplay = notAvailable("Rotor");
    s.OpenTransceiverWindow = notAvailable("Transceiver");
    s.OpenRelayWindow = notAvailable("Relais-Transceiver");
    s.TransEnsureStarted = answer(false);
    s.TransGetQRG = answer<qint32>(0);
    s.TransGetLogMode = answer(QString());
    s.IsTRXManagerControl = answer(false);
    s.PSKGetFrequency = answer<double, QString *>(0.0);
    s.PSKCheckConnected = answer(false);
    s.PSKClientExists = answer(false);
    s.PSKSendCall = [](S) {};
    s.PSKSendName = [](S) {};
    s.TransGetRemoteCall = answer(QString());
    s.RotorTurnHeading = notAvailable<S, bool>("Rotor");
    return s;
}

} // namespace

TStationSeam &StationSeam()
{
    static TStationSeam seam = stationSeamDefaults();
    return seam;
}

void ResetStationSeam()
{
    StationSeam() = stationSeamDefaults();
}
