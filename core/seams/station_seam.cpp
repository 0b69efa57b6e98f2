#include "core/seams/station_seam.h"

#include "core/seams/seam_defaults.h"

namespace {

TStationSeam defaults()
{
    TStationSeam s;
    const auto nothing = [] {};
    using S = const QString &;

    s.EnsureRotorControl = nothing;
    s.RotorIsConnected = answer(false);
    s.RotorStart = nothing;
    s.RotorTurnTo = [](S) {};
    s.RotorTurnManual = [](QChar) {};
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
    s.PSKSendCall = [](S) {};
    s.PSKSendName = [](S) {};
    s.TransGetRemoteCall = answer(QString());
    s.RotorTurnHeading = [](S, bool) {};
    return s;
}

} // namespace

TStationSeam &StationSeam()
{
    static TStationSeam seam = defaults();
    return seam;
}

void ResetStationSeam()
{
    StationSeam() = defaults();
}
