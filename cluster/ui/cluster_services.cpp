#include "cluster/ui/cluster_services.h"

#include "cluster/agw_link.h"
#include "cluster/cluster_notices.h"
#include "cluster/spot_sound.h"
#include "cluster/web_spots.h"
#include "core/seams/cluster_seam.h"
#include "core/widgets/form_messages.h"
#include "core/widgets/messages.h"

void RegisterClusterServices()
{
    TClusterSeam &seam = ClusterSeam();
    seam.LoadDXSoundSettings = [] { LoadDXSoundSettings(); };
    seam.StartAGWPacketProgram = [] { StartAGWPacketProgram(); };
    seam.FreeInternetDXSpot = [] { FreeInternetDXSpot(); };

    TClusterNotices &notices = ClusterNotices();
    QObject::connect(&notices, &TClusterNotices::SpotLinePosted, &notices,
                     [](int w, int l) { BroadcastPostMessage(MsgSpotLine, w, l); });
    QObject::connect(&notices, &TClusterNotices::SpotLineSent, &notices,
                     [](int w, int l) { BroadcastSendMessage(MsgSpotLine, w, l); });
    QObject::connect(&notices, &TClusterNotices::ProgramCommand, &notices,
                     [](int w, int l) { BroadcastPostMessage(MsgProgramCommand, w, l); });
}
