/*
 * Fills the function tables, hooks and signal connections through which other parts of the program
 * reach the database module, the wizards and the main window. The stored lambdas capture nothing
 * and look up their objects when they are called, so none of them holds a pointer to a form that
 * may be gone by then. InstallDateTypingMessage is one step of RegisterCoreServices and does not
 * depend on the others.
 */
#include "core/shell/core_services.h"

#include "core/base/dialog_hooks.h"
#include "core/base/translate.h"
#include "core/db/data_module.h"
#include "core/db/db_upgrade.h"
#include "core/maintenance/callbook_upkeep.h"
#include "core/maintenance/ui/log_compact_dialog.h"
#include "core/outside/internet_status.h"
#include "core/shell/main_window.h"
#include "core/shell/startup.h"
#include "core/widgets/dialog_presenter.h"
#include "core/widgets/wizard.h"
#include "platform/dataset/widgets/date_typing.h"

#include <QWidget>

void InstallDateTypingMessage()
{
    tnk::dataset::DateTypingEnvironment().ShowInvalidDate = [](QWidget *box, const QString &typed) {
        // The typed text goes in after the translation, so a translated message has to keep the
        // %s.
        ShowErrorMessage(
            TranslateText(QStringLiteral("'%s' is not a valid date")).replace(QStringLiteral("%s"), typed),
            box->window());
    };
}

void RegisterCoreServices()
{
    InstallWidgetPresenters();
    InstallDateTypingMessage();

    TStartupServices &services = StartupServices();
    services.OpenStatDB = [](const QString &name, bool ask) {
        return DBForm().OpenStatDB(SettingsIni(), name, ask);
    };
    services.DisconnectLogDB = [] { DBForm().MTNKDB->Close(); };
    services.OpenLogDB = [](const QString &name, bool ask) {
        return DBForm().OpenLogDB(SettingsIni(), name, ask);
    };
    services.LoadCurrentMyQTH = [] { return DBForm().LoadCurrentMyQTH(SettingsIni()); };
    services.LogConnectionString = [] { return DBForm().MTNKDB->ConnectionString(); };
    services.FatalError = [](const QString &detail) { FatalError(LogDBState(), ProgramValues(), detail); };
    services.ContinueWizard = [](qintptr controller) { TAbstractWizardCtrl::ContinueWizard(controller); };
    services.StartInternetStatusCheck = [] { StartInternetStatusCheck(); };

    CompactWizardHook() = [](TdbformP &) { ShowCompactWizard(); };
    TCallbookUpkeepHooks &upkeep = CallbookUpkeepHooks();
    upkeep.LinkCountryTables = LinkCountryTables;
    upkeep.AddQSLManagerEntries = AddQSLManagerEntries;
    upkeep.AddDXCCToCallbook = AddDXCCToCallbook;

    TDatabaseNotifier &notifier = DatabaseNotifier();
    // Drops every connection of the notifier, including those made elsewhere, so that a second
    // call does not run the handlers twice. Anything else that listens to it must connect after
    // this.
    QObject::disconnect(&notifier, nullptr, nullptr, nullptr);
    const auto showHint = [] {
        // A change may be signalled while no main window exists; there is then no hint to show.
        if (TMainForm *form = MainForm())
            form->ShowHint();
    };
    QObject::connect(&notifier, &TDatabaseNotifier::HintChanged, showHint);
    // The status line counts the QSOs: every save and deletion changes the count.
    QObject::connect(&notifier, &TDatabaseNotifier::QSOsChanged, showHint);
    QObject::connect(&notifier, &TDatabaseNotifier::LogReconnected, [] { CheckDatabaseChanged(); });
}
