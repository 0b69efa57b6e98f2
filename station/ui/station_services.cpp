#include "station/ui/station_services.h"

#include "core/base/process_exit.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/seams/station_seam.h"
#include "core/shell/main_window.h"
#include "core/widgets/form_messages.h"
#include "core/widgets/form_registry.h"
#include "core/widgets/messages.h"
#include "platform/dde/dde.h"
#include "qso/ui/qso_edit.h"
#include "station/psk_clients.h"
#include "station/rotor_control.h"
#include "station/station_time.h"
#include "station/trace_log.h"
#include "station/trans_control.h"
#include "station/ui/cw_psk_dialogs.h"
#include "station/ui/relay_window.h"
#include "station/ui/rotor_dialog.h"
#include "station/ui/rotor_window.h"
#include "station/ui/trace_window.h"
#include "station/ui/transceiver_dialog.h"
#include "station/ui/transceiver_window.h"

#include <QLineEdit>

void RegisterStationServices()
{
    // The drivers go before the clock and timers they run on.
    AtProcessEnd([] {
        FreePSKClient();
        FreeRotorControl();
        FreeTransControl();
        ResetTraceLog();
        SetStationTime(nullptr);
    });
    TStationSeam &seam = StationSeam();
    // The controller is made on first use (the base one at worst), so that the start-up's
    // automatic start finds the driver the settings name.
    seam.TransControlExists = [] { return GetTransControl(SettingsIni(), ProgramValues()) != nullptr; };
    // The start at start-up is the operator's: a missing port may offer the port dialog.
    seam.TransControlStart = [] { return GetTransControl(SettingsIni(), ProgramValues())->Start(); };
    seam.IsICOMControl = [] { return IsICOMControl(); };
    seam.TransExecuteNextFunction = [] {
        if (TransControlExists())
            GetTransControl(SettingsIni(), ProgramValues())->ExecuteNextFunction();
    };
    seam.FreeTransControl = [] { FreeTransControl(); };
    seam.CloseTransceiverTrace = [] { CloseTraceWindow(); };
    seam.OpenRelayWindow = [] { OpenRelayWindow(); };
    seam.TransEnsureStarted = [] { return GetTransControl(SettingsIni(), ProgramValues())->EnsureStarted(); };
    seam.TransGetQRG = [] { return GetTransControl(SettingsIni(), ProgramValues())->GetQRG(); };
    seam.TransGetLogMode = [] {
        return GetTransControl(SettingsIni(), ProgramValues())->GetLogMode().left(20);
    };
    seam.IsTRXManagerControl = [] { return IsTRXManagerControl(); };
    seam.TransGetRemoteCall = [] { return GetTransControl(SettingsIni(), ProgramValues())->GetRemoteCall(); };
    seam.ShowTransceiverSettingsDialog = [] { return ShowTransceiverSettingsDialog(); };
    seam.OpenTransceiverWindow = [] { OpenTransceiverWindow(); };
    ConnectTraceWindow();

    // The rotor
    seam.EnsureRotorControl = [] { GetRotorControl(SettingsIni()); };
    seam.RotorIsConnected = [] { return GetRotorControl(SettingsIni())->IsConnected(); };
    seam.RotorStart = [] { GetRotorControl(SettingsIni())->Start(); };
    seam.RotorTurnTo = [](const QString &azimuth) { GetRotorControl(SettingsIni())->TurnTo(azimuth, false); };
    seam.RotorTurnManual = [](QChar direction) { GetRotorControl(SettingsIni())->TurnManual(direction); };
    seam.RotorTurnHeading = [](const QString &heading, bool longPath) {
        GetRotorControl(SettingsIni())->TurnTo(heading, longPath);
    };
    seam.ShowRotorSettingsDialog = [] { return ShowRotorSettingsDialog(); };
    seam.CreateRotorDisplay = [] { CreateRotorDisplay(); };
    RotorToolbar().Exists = [] { return !ShellState().RotorAzimuthEdit.isNull(); };
    RotorToolbar().ShowPanel = [](bool visible) {
        if (QLineEdit *edit = ShellState().RotorAzimuthEdit)
            if (QWidget *panel = edit->parentWidget())
                panel->setVisible(visible);
    };
    RotorToolbar().SetText = [](const QString &text) {
        if (QLineEdit *edit = ShellState().RotorAzimuthEdit)
            edit->setText(text);
    };
    // Receivers read further values from the controller while they handle the report.
    QObject::connect(&RotorNotices(), &TRotorNotices::Position, &RotorNotices(),
                     [](int azimuth, bool activeFormFirst) {
                         if (activeFormFirst)
                             if (QWidget *active = FormRegistry().ActiveForm())
                                 tnk::messages::send(active, MsgProgramCommand, 21, azimuth);
                         BroadcastSendMessage(MsgProgramCommand, 21, azimuth);
                     });

    // The CW, RTTY and PSK programs
    seam.ShowCWInterfaceDialog = [](int kind) { return ShowCWInterfaceDialog(kind); };
    seam.ShowPSKSelectDialog = [](int mode) { ShowPSKSelectDialog(mode); };
    seam.DetectPSKProgram = [] { return DetectPSKProgram(SettingsIni(), ProgramValues()); };
    seam.PSKCheckConnected = [] {
        TPSKClient *client = GetPSKClient(SettingsIni(), ProgramValues());
        return client && client->CheckConnected();
    };
    seam.PSKClientExists = [] { return ExistingPSKClient() != nullptr; };
    seam.PSKSendCall = [](const QString &call) {
        if (TPSKClient *client = GetPSKClient(SettingsIni(), ProgramValues()))
            client->SendCall(call);
    };
    seam.PSKSendName = [](const QString &name) {
        if (TPSKClient *client = GetPSKClient(SettingsIni(), ProgramValues()))
            client->SendName(name);
    };
    seam.PSKGetFrequency = [](QString *mode) -> double {
        TPSKClient *client = GetPSKClient(SettingsIni(), ProgramValues());
        if (!client || !client->Conversation().IsOpen())
            return 0.0;
        if (mode)
            *mode = client->GetModeText();
        return client->GetFrequency();
    };
    PSKFieldSink() = [](const QString &text, int code) {
        if (TQSOEdit *entry = QSOEditForm())
            entry->AddlogField(text, code);
    };

    TTransControlNotices &notices = TransControlNotices();
    QObject::connect(&notices, &TTransControlNotices::Changed, &notices,
                     [] { BroadcastPostMessage(MsgProgramCommand, 23, 0); });
    QObject::connect(&notices, &TTransControlNotices::QueueStepWanted, &notices, [] {
        if (QWidget *main = ProgramValues().MainWindowHandle)
            tnk::messages::post(main, MsgProgramCommand, 31, 0);
    });
}
