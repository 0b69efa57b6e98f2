#include "station/ui/station_services.h"

#include "core/base/program_values.h"
#include "core/seams/station_seam.h"
#include "core/widgets/form_messages.h"
#include "core/widgets/messages.h"
#include "station/trans_control.h"
#include "station/ui/relay_window.h"
#include "station/ui/trace_window.h"

void RegisterStationServices()
{
    TStationSeam &seam = StationSeam();
    // The controller is made on first use (the base one at worst), so that the start-up's
    // automatic start finds the driver the settings name.
    seam.TransControlExists = [] { return GetTransControl() != nullptr; };
    // The start at start-up is the operator's: a missing port may offer the port dialog.
    seam.TransControlStart = [] { return GetTransControl()->Start(); };
    seam.IsICOMControl = [] { return IsICOMControl(); };
    seam.TransExecuteNextFunction = [] {
        if (TransControlExists())
            GetTransControl()->ExecuteNextFunction();
    };
    seam.FreeTransControl = [] { FreeTransControl(); };
    seam.CloseTransceiverTrace = [] { CloseTraceWindow(); };
    seam.OpenRelayWindow = [] { OpenRelayWindow(); };
    seam.TransEnsureStarted = [] { return GetTransControl()->EnsureStarted(); };
    seam.TransGetQRG = [] { return GetTransControl()->GetQRG(); };
    seam.TransGetLogMode = [] { return GetTransControl()->GetLogMode().left(20); };
    seam.IsTRXManagerControl = [] { return IsTRXManagerControl(); };
    ConnectTraceWindow();

    TTransControlNotices &notices = TransControlNotices();
    QObject::connect(&notices, &TTransControlNotices::Changed, &notices,
                     [] { BroadcastPostMessage(MsgProgramCommand, 23, 0); });
    QObject::connect(&notices, &TTransControlNotices::QueueStepWanted, &notices, [] {
        if (QWidget *main = ProgramValues().MainWindowHandle)
            tnk::messages::post(main, MsgProgramCommand, 31, 0);
    });
}
