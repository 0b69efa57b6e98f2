/*
 * Fills two shared tables of callbacks, the QSL seam and the QSO entry services, and sets the
 * action source and the LoTW question hook. The callbacks fetch their objects when they are
 * called, so registering them opens no window and asks for no connection. Teardown is handed to
 * AtProcessEnd here as well, which keeps setup and release in one place.
 */
#include "qsl/ui/qsl_services.h"

#include "core/base/process_exit.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/db/data_module.h"
#include "core/seams/qsl_seam.h"
#include "qsl/entry_qsl_actions.h"
#include "qsl/lotw_helper.h"
#include "qsl/qsl_action.h"
#include "qsl/qsl_info.h"
#include "qsl/qsl_manager_controller.h"
#include "qsl/qsl_proposal.h"
#include "qsl/ui/qsl_manager_calls_view.h"
#include "qsl/ui/qsl_manager_options.h"
#include "qsl/ui/qsl_manager_window.h"
#include "qsl/ui/lotw_operations_window.h"
#include "qsl/ui/lotw_value_dialog.h"
#include "qsl/ui/qsl_print_wizard.h"
#include "qsl/ui/qsl_received_window.h"
#include "qsl/ui/qsl_text_dialog.h"
#include "qsl/ui/sort_rule_editor.h"
#include "qso/qso_entry_services.h"

void RegisterQslServices()
{
    // Passed as a function so that the settings, the connection and the program values are fetched
    // when the source is asked, not at registration.
    SetQSLActionSource([] { return TQSLActionState{SettingsIni(), MainConnection(), ProgramValues()}; });
    TQslSeam &seam = QslSeam();
    seam.CreateQSLInfo = [] { CreateQSLInfo(); };
    seam.FreeQSLAction = [] { FreeQSLAction(); };
    seam.AddQSLAction = [](const QString &action) { GetQSLAction().AddAction(action); };
    seam.ShowQSLTextDialog = [] { ShowQSLTextDialog(); };
    seam.OpenSortRuleEditor = [] { OpenSortRuleEditor(); };
    seam.RunQSLPrintWizard = [] { RunQSLPrintWizard(); };
    seam.ShowQSLReceivedWindow = [](const QString &configName) { ShowQSLReceivedWindow(configName); };
    seam.ShowQSLManagerWindow = [](const QString &configName) { ShowQSLManagerWindow(configName); };
    seam.ShowQSLManagerOptions = [] { return ShowQSLManagerOptions(); };
    // Searches only in a manager window that is already open; with none open the call is dropped
    // and no window is created.
    seam.SearchQSLManagerCall = [](const QString &call) {
        if (TQSLManagerform *window = QSLManagerWindow())
            window->SearchCall(call);
    };
    seam.ShowQSLManagerCalls = [](const QString &call) { ShowQSLManagerCalls(call); };
    RegisterQslSources();
    seam.ShowLOTWOperations = [] { ShowLOTWOperations(); };
    LotwQuestionHook() = [](const TLotwQuestion &question) { return AskLOTWValue(question); };

    TQsoEntryServices &entry = QsoEntryServices();
    // The lambda returns the list by value, so changing the result leaves the actions alone;
    // additions go through AddQSLAction.
    entry.QSLActionNames = [] { return GetQSLAction().Actions; };
    entry.SaveQSLRules = [] { GetQSLAction().SaveRules(); };
    entry.AddQSLAction = [](const QString &action) { GetQSLAction().AddAction(action); };
    // Each call builds a new proposer, which the caller owns.
    entry.MakeQSLProposer = [] { return std::make_unique<TQSLActionProposal>(MainConnection()); };
    entry.QSLGridRows = [](qint32 callId, const QString &dxcc) {
        return QSLInfo().FillQSLGrid(MainConnection(), callId, dxcc).Cells;
    };
    // Static because a reference is returned: the object must outlive the call, and all callers
    // share it.
    entry.QSLActions = []() -> TEntryQSLActions & {
        static TQSLActionRules rules; // a view of GetQSLAction(), which it reaches anew at every call
        return rules;
    };

    // The actions and rules are saved before the database connections go.
    AtProcessEnd([] {
        FreeLOTWHelper();
        ResetQSLAction();
        ResetQSLInfo();
    });
}
