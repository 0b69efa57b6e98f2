/*
 * Connects the startup services with the country database form and supplies its hooks for fatal
 * errors and the main form's state. The lambdas fetch the forms when called; without a main form,
 * the state counts as initialized.
 */
#include "country/country_services.h"

#include "core/data_module.h"
#include "core/main_window.h"
#include "core/startup.h"
#include "country/country_db.h"

void RegisterCountryServices()
{
    TStartupServices &services = StartupServices();
    services.OpenCtryDB = [](const QString &name, bool ask) { return GetCtryDBForm().OpenCTRYDB(name, ask); };
    services.SetCtryLanguage = [](const QString &language) { GetCtryDBForm().SetCtryLanguage(language); };
    CtryFatalErrorHook() = [](const QString &detail) { FatalError(detail); };
    CtryMainInitializedHook() = [] {
        TMainForm *main = MainForm();
        return main == nullptr || main->Initialized;
    };
}
