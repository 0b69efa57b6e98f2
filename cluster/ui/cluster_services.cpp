#include "cluster/ui/cluster_services.h"

#include "cluster/agw_link.h"
#include "cluster/cluster_notices.h"
#include "cluster/packet_controller.h"
#include "cluster/spot_check.h"
#include "cluster/spot_list.h"
#include "cluster/spot_sound.h"
#include "cluster/stat_spot_check.h"
#include "cluster/tcp_controller.h"
#include "cluster/ui/agw_init_msg.h"
#include "cluster/ui/dx_announce_dialog.h"
#include "cluster/ui/dx_spot_window.h"
#include "cluster/ui/irc_channel_window.h"
#include "cluster/ui/packet_settings_dialog.h"
#include "cluster/ui/packet_window.h"
#include "cluster/ui/schedule_window.h"
#include "cluster/ui/telnet_control_window.h"
#include "cluster/web_spots.h"
#include "core/base/dialog_hooks.h"
#include "core/base/process_exit.h"
#include "core/base/settings_file.h"
#include "core/db/data_module.h"
#include "core/seams/cluster_seam.h"
#include "core/widgets/form_messages.h"
#include "core/widgets/messages.h"
#include "core/widgets/splash_screen.h"

#include <memory>

namespace {

// Holds the connections to the notices; a second registration replaces them instead of doubling
// every message.
std::unique_ptr<QObject> &relay()
{
    static std::unique_ptr<QObject> r;
    return r;
}

} // namespace

void RegisterClusterServices()
{
    // The connections first, as they feed the spot list; the list's checks go before the statistics'
    // checker rows they hold.
    AtProcessEnd([] {
        FreeTCPConnectionControler();
        FreeCurrentPacketController();
        FreePKList();
        FreeInternetDXSpot();
        ResetSound();
        relay().reset();
    });
    TClusterSeam &seam = ClusterSeam();
    seam.LoadDXSoundSettings = [] { LoadDXSoundSettings(SettingsIni()); };
    seam.StartAGWPacketProgram = [] { StartAGWPacketProgram(SettingsIni()); };
    seam.FreeInternetDXSpot = [] { FreeInternetDXSpot(); };
    // Every spot is checked against the award statistics.
    SetSpotCheckFactory([] { return MakeStatSpotCheck(MainConnection()); });
    SetOwnCallSource([] { return OwnCallOf(LogDBState()); });
    SetOwnStationKeySource([] { return OwnStationKeyOf(LogDBState()); });
    seam.OpenDXSpotWindow = [](const QString &configName) { OpenDXSpotWindow(configName); };
    seam.ShowPacketSettingsDialog = [](bool soundOnly) { return ShowPacketSettingsDialog(soundOnly); };
    seam.OpenPacketWindow = [] { OpenPacketWindow(); };
    seam.OpenPacketWindowNamed = [](const QString &configName) { OpenPacketWindowNamed(configName); };
    seam.OpenScheduleWindow = [](const QString &configName) { OpenScheduleWindow(configName); };
    seam.TCPControllerExists = [] { return TCPControllerExists(); };
    seam.TCPStartAutostartServers = [] {
        try {
            GetTCPConnectionControler(SettingsIni()).StartAutostartServers();
        } catch (const std::exception &e) {
            // the cluster log could not be made: the program goes on without its servers
            ShowErrorMessage(QString::fromStdString(e.what()));
        }
    };
    seam.TCPStopAllConnections = [] {
        if (TCPControllerExists())
            GetTCPConnectionControler(SettingsIni()).StopAllConnections();
    };
    // telnet and IRC windows
    seam.OpenTelnetControlWindow = [] { OpenTelnetControlWindow(); };
    seam.ShowDXAnnounceDialog = [](const QString &call, const QString &kHz) {
        ShowDXAnnounceDialog(call, kHz);
    };
    SetChannelViewFactory([]() -> TChannelView * { return new TIRCdxChannelForm; });

    relay() = std::make_unique<QObject>();
    QObject *context = relay().get();
    TClusterNotices &notices = ClusterNotices();
    QObject::connect(&notices, &TClusterNotices::SpotLinePosted, context,
                     [](int w, int l) { BroadcastPostMessage(MsgSpotLine, w, l); });
    QObject::connect(&notices, &TClusterNotices::SpotLineSent, context,
                     [](int w, int l) { BroadcastSendMessage(MsgSpotLine, w, l); });
    QObject::connect(&notices, &TClusterNotices::ProgramCommand, context,
                     [](int w, int l) { BroadcastPostMessage(MsgProgramCommand, w, l); });
    QObject::connect(&notices, &TClusterNotices::EngineWaitStarted, context,
                     [](TPKAGW *link) { TAGWInitMsg::ShowFor(link); });
    QObject::connect(&notices, &TClusterNotices::ServerConnectText, context,
                     [](const QString &text) { SplashProgressText(text); });
}
