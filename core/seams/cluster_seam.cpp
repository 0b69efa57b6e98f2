#include "core/seams/cluster_seam.h"

#include "core/seams/seam_defaults.h"

namespace {

TClusterSeam clusterSeamDefaults()
{
    TClusterSeam s;
    const auto nothing = [] {};
    using S = const QString &;

    s.LoadDXSoundSettings = nothing;
    s.TCPControllerExists = answer(false);
    s.TCPStartAutostartServers = nothing;
    s.TCPStopAllConnections = nothing;
    s.OpenScheduleWindow = notAvailable<S>("Termine");
    s.OpenDXSpotWindow = notAvailable<S>("DX-Spots");
    s.OpenTelnetControlWindow = notAvailable("Telnet");
    s.OpenPacketWindow = notAvailable("Packet");
    s.OpenPacketWindowNamed = notAvailable<S>("Packet");
    s.ShowPacketSettingsDialog = notAvailableAnswer<bool, bool>("Packet", false);
    s.StartAGWPacketProgram = notAvailable("Packet-Programm");
    s.FreeInternetDXSpot = nothing;
    s.ShowDXAnnounceDialog = notAvailable<S, S>("DX-Announcement");
    return s;
}

} // namespace

TClusterSeam &ClusterSeam()
{
    static TClusterSeam seam = clusterSeamDefaults();
    return seam;
}

void ResetClusterSeam()
{
    ClusterSeam() = clusterSeamDefaults();
}
