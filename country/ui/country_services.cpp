/*
 * Hands the core's start-up, its windows and the process end the functions by which they reach
 * country resolution. RegisterCountryServices itself only stores callbacks; the work happens
 * later, when the core calls one and it fetches the database form, the engine, or the band or mode
 * list through its accessor. Those objects are shared between the callbacks, so a call set in the
 * engine by one of them stays there for the next user. The callback for the process end tears the
 * same objects down.
 */
#include "country/ui/country_services.h"

#include "core/base/process_exit.h"
#include "core/base/program_environment.h"
#include "core/db/data_module.h"
#include "core/seams/country_seam.h"
#include "core/shell/main_window.h"
#include "core/shell/startup.h"
#include "country/band_list.h"
#include "country/callsign_analyser.h"
#include "country/country_db.h"

#include "country/country_info.h"
#include "country/mode_list.h"
#include "country/ui/band_mode_editor_form.h"
#include "country/ui/band_plan_form.h"
#include "country/ui/country_table_window.h"
#include "country/ui/info_fields_dialog.h"
#include "country/ui/info_table_create.h"
#include "country/ui/info_table_editor.h"
#include "country/ui/info_update_dialog.h"
#include <QFileInfo>

void RegisterCountryServices()
{
    TStartupServices &services = StartupServices();
    services.OpenCtryDB = [](const QString &name, bool ask) {
        // A first start has no choice stored yet: take the delivered database instead of asking.
        QString file = name;
        // A name that is passed in wins. Should the delivered file be missing as well, the empty
        // name goes on to OpenCTRYDB together with the caller's ask flag.
        if (file.isEmpty() && QFileInfo::exists(ProgramDir() + DeliveredCountryDBName))
            file = ProgramDir() + DeliveredCountryDBName;
        return GetCtryDBForm().OpenCTRYDB(SettingsIni(), file, ask);
    };
    services.SetCtryLanguage = [](const QString &language) { GetCtryDBForm().SetCtryLanguage(language); };
    services.RecreateBandModeLists = [] {
        FreeBandList();
        FreeModeList();
        GetBandList();
        GetModeList();
    };
    services.FreeReferenceLists = [] {
        FreeBandList();
        FreeModeList();
    };
    // Before the data module and the settings file go: the lists read the log, the engine the
    // country database.
    AtProcessEnd([] {
        DestroyCtryInfo();
        FreeBandList();
        FreeModeList();
        DestroyCtryDBForm();
    });
    CtryMainInitializedHook() = [] {
        TMainForm *main = MainForm();
        // Without a main window the answer is true, so code running with no window at all is not
        // held back.
        return main == nullptr || main->Initialized || main->DatabasesOpened();
    };

    // The creation of a log database and the preparation at connect mark the cross table missing.
    CountrySeam().RebuildBandGroups = [](bool crossTableMissing) {
        TTKBand &bands = GetBandList();
        // The mark is raised here but not lowered: a call with true followed by one with false
        // still rebuilds with the mark set.
        bands.CrossTableDirty = bands.CrossTableDirty || crossTableMissing;
        bands.RebuildGroups(true);
    };
    CountrySeam().RebuildModeGroups = [](bool crossTableMissing) {
        TTKMode &modes = GetModeList();
        modes.CrossTableDirty = modes.CrossTableDirty || crossTableMissing;
        modes.RebuildGroups(true);
    };
    CountrySeam().BandGroupNameOfRepID = [](int repId) { return GetBandList().GroupNameOfRepID(repId); };
    CountrySeam().ModeGroupNameOfRepID = [](int repId) { return GetModeList().GroupNameOfRepID(repId); };
    CountrySeam().OpenCountryTableWindow = [] { OpenCountryTableWindow(); };
    CountrySeam().ShowBandEditor = ShowBandEditor;
    CountrySeam().ShowModeEditor = ShowModeEditor;
    CountrySeam().ShowBandPlanEditor = ShowBandPlanEditor;
    CountrySeam().ShowInfoTableCreate = [] { ShowInfoTableCreate(); };
    CountrySeam().ShowInfoTableEdit = [] { ShowInfoTableEdit(); };
    CountrySeam().ShowInfoFieldsDialog = [] { ShowInfoFieldsDialog(); };
    CountrySeam().ShowUpdateFromInfoDialog = [] { ShowUpdateFromInfoDialog(); };
    CountrySeam().CountryHasKC4 = [] { return GetCtryDBForm().HasKC4(); };
    CountrySeam().DXCCAbbrOfCall = [](const QString &call, const QDate &date) {
        TTKCtryInfo &info = GetCtryInfo();
        // SetCall has to come first, because the abbreviation is read from the state it leaves in
        // the engine.
        info.SetCall(call, date);
        return info.GetDXCCAbbr();
    };
    CountrySeam().PrefixDigitsOfCall = [](const QString &call) {
        TTKLogKey &key = LogKey();
        // PrefixNr is likewise a result of the SetCall before it.
        key.SetCall(call);
        return key.PrefixNr;
    };
    CountrySeam().CountryDatabaseFile = [] {
        TZDQ_ADOConnection &connection = GetCtryDBConnection();
        // A closed connection gives an empty name, so a caller does not take a file that is not
        // open for the current one.
        return connection.Connected() ? connection.Database() : QString();
    };
}
