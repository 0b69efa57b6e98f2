// The program's own registration against every hook through which a lower layer reaches a higher one:
// each member is filled by the registration or its feature is on the not-yet-built list beside the
// seams, and nothing on that list is filled. A member added to a seam without a line here fails too.
//
// To extend: a new member of a described struct needs one line in its describe block below; a new
// struct of hooks needs a block (and, when it is made of functions only, AllDescribed()).

#include "app/program_services.h"
#include "cluster/spot_check.h"
#include "convert/conv_data.h"
#include "core/base/dialog_hooks.h"
#include "core/base/program_values.h"
#include "core/base/progress.h"
#include "core/base/settings_file.h"
#include "core/db/data_module.h"
#include "core/db/db_upgrade.h"
#include "core/fixtures/log_db_fixture.h"
#include "core/outside/serial_port.h"
#include "core/seams/cluster_seam.h"
#include "core/seams/convert_seam.h"
#include "core/seams/country_seam.h"
#include "core/seams/logview_seam.h"
#include "core/seams/map_seam.h"
#include "core/seams/not_yet_built.h"
#include "core/seams/qsl_seam.h"
#include "core/seams/qso_seam.h"
#include "core/seams/station_seam.h"
#include "core/seams/stats_seam.h"
#include "core/shell/startup.h"
#include "core/widgets/form_messages.h"
#include "country/country_db.h"
#include "logview/grid_loading.h"
#include "logview/report_preview.h"
#include "logview/report_run.h"
#include "platform/dataset/widgets/date_typing.h"
#include "platform/grid/widgets/db_grid.h"
#include "platform/jet/bounded_statements.h"
#include "qso/qsl_manager_sources.h"
#include "qso/qso_entry.h"
#include "qso/qso_entry_services.h"
#include "qso/qso_groups.h"
#include "qso/ui/qso_edit.h"
#include "stats/status_line.h"

#include <QMap>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Whether `now` holds something else than `before`: another callable, or another function.
template <class F> bool Filled(const std::function<F> &now, const std::function<F> &before)
{
    // An empty hook counts as not filled, whatever it held before, so a registration that cleared
    // a hook would show up as one that failed to fill it.
    if (!now)
        return false;
    // A callable where there was none, or one of another type, is new. The stored types differ
    // when, say, a default lambda gives way to a plain function or to another lambda, since each
    // lambda expression has a type of its own.
    if (!before || now.target_type() != before.target_type())
        return true;
    // Two plain functions of signature F share the stored type F *, so the type alone can't tell
    // them apart and the addresses decide. The types are known to be equal here, so target() on
    // `before` finds a pointer as well and may be dereferenced.
    if (const auto *function = now.template target<F *>())
        return *function != *before.template target<F *>();
    // The same type and no plain F *: both hold a callable from the same lambda or functor class,
    // which counts as unchanged even if the captured values differ. A default that registration
    // leaves in place therefore comes out as not filled.
    return false;
}

// Member name ("LogviewSeam.RunLogViewCommand") to filled.
using THookStates = QMap<QString, bool>;

// Describes the function members of one struct, comparing the registered instance with the one
// before registration.
template <class S> class TMembers {
public:
    // The structs and the state map are held by reference and not copied, so they must outlive
    // this object. Describe() uses it as a temporary within one statement, while its own
    // parameters and map live on.
    TMembers(const char *owner, const S &now, const S &before, THookStates &states)
        : m_owner(QString::fromLatin1(owner)), m_now(now), m_before(before), m_states(states)
    {
    }
    // F is deduced from the member pointer at each call, so hooks of different signatures go
    // through the same chain, and a member that is no std::function doesn't compile here.
    // Returning the object itself is what lets the next pair of brackets follow directly.
    template <class F> TMembers &operator()(const char *name, std::function<F> S::*member)
    {
        // The owner in front keeps equal member names apart: QslSeam and QsoEntryServices both
        // have AddQSLAction, and ProgressDisplay and LongStatementProgress both have Begin and
        // End. Without it the later insert would replace the earlier state in the map, and one
        // hook would go unchecked.
        m_states.insert(m_owner + u'.' + QString::fromLatin1(name), Filled(m_now.*member, m_before.*member));
        // Counts calls, not distinct names, so a member is to be described once: a repeated line
        // would make up for a missing one in the size check.
        ++m_count;
        return *this;
    }
    // The struct holds functions only: one it has but the description lacks makes it larger.
    void AllDescribed() const
    {
        // Compares the struct's size with the number of described members. With a std::function of
        // 32 bytes, the four members of TProgressDisplay give 4 * 32 = 128; a fifth one without a
        // line makes the struct 160 bytes and the check fails. This works just for structs without
        // other data, which would add to the size too. Being an EXPECT, it lets the remaining
        // structs be described in the same run.
        EXPECT_EQ(sizeof(S), m_count * sizeof(std::function<void()>))
            << m_owner.toStdString() << " has a member the wiring test does not describe";
    }

private:
    QString m_owner;
    // References into the two snapshots given to Describe(); the member pointers are applied to
    // both, so the same member is compared on each side.
    const S &m_now;
    const S &m_before;
    THookStates &m_states;
    // Number of described members, complete only at the end of the chain, which is why
    // AllDescribed() comes last.
    size_t m_count = 0;
};
// AllDescribed() measures in units of std::function<void()>, which holds only if the signature has
// no influence on the size. A library where it had would stop the build here instead of giving
// wrong counts.
static_assert(sizeof(std::function<void()>) == sizeof(std::function<QString(const QString &, int, double)>));

// Every process-wide hook, copied.
struct THooks {
    // The order of the members is the order of the values in Take(), which fills them by position.
    // A new hook goes to the same place in both, and gets its comparison in Describe().
    TQsoSeam qso;
    TLogviewSeam logview;
    TStatsSeam stats;
    TQslSeam qsl;
    TConvertSeam convert;
    TStationSeam station;
    TClusterSeam cluster;
    TCountrySeam country;
    TMapSeam map;
    TStartupServices startup;
    TCallbookUpkeepHooks upkeep;
    TQsoEntryServices entry;
    tnk::logview::TGridLoadingHooks gridLoading;
    tnk::grid::TDBGridEnvironment grid;
    tnk::dataset::TDateTypingEnvironment dateTyping;
    TDialogPresenter presenter;
    TProgressDisplay progress;
    tnk::jet::LongStatementHooks longStatement;
    TStatStatusLine statusLine;
    // The type is taken from the state's member itself, so it follows when the signature changes
    // there. Just these two function members of the state are copied, not the state as a whole.
    decltype(TQSLManagerState::MakeSource) qslManagerSource;
    decltype(TQSLManagerState::MakeIndexProgress) qslManagerIndexProgress;
    // The accessor's return type may be a reference; stripped of it, the member is a copy. A
    // reference kept here would show the later registration in the earlier snapshot too, and the
    // comparison would find no difference.
    std::remove_reference_t<decltype(CompactWizardHook())> compactWizard;
    std::remove_reference_t<decltype(FieldAssignmentHook())> fieldAssignment;
    TGroupMessageSender groupMessages;
    DataSourceEditHook dataSourceEdit;
    std::remove_reference_t<decltype(CtryMainInitializedHook())> mainInitialized;
    tnk::logview::TPreviewPrinter previewPrinter;
    tnk::logview::TReportMessageWindow reportMessages;
    tnk::logview::TQueryParamsPrompt queryParams;
    TComPortSettingsEditor comPortEditor;
    // For the spot check the snapshot keeps whether a factory is installed, not the factory, so
    // there is no callable to compare.
    bool spotCheck = false;

    // Reads the hooks at the moment of the call. It is called twice: once before the tests for the
    // state to compare with, and once after registration.
    static THooks Take()
    {
        // Aggregate initialisation by position, with nothing naming the members. A value of an
        // unrelated type in the wrong place is refused by the compiler, but two of the same or of
        // convertible types could be swapped unnoticed, and their states would be reported under
        // each other's names.
        return {QsoSeam(),
                LogviewSeam(),
                StatsSeam(),
                QslSeam(),
                ConvertSeam(),
                StationSeam(),
                ClusterSeam(),
                CountrySeam(),
                MapSeam(),
                StartupServices(),
                CallbookUpkeepHooks(),
                QsoEntryServices(),
                tnk::logview::GridLoadingHooks(),
                tnk::grid::DBGridEnvironment(),
                tnk::dataset::DateTypingEnvironment(),
                DialogPresenter(),
                ProgressDisplay(),
                tnk::jet::LongStatementProgress(),
                StatStatusLine(),
                QSLManagerState().MakeSource,
                QSLManagerState().MakeIndexProgress,
                CompactWizardHook(),
                FieldAssignmentHook(),
                QSOGroupMessageSender(),
                ControlDataSourceEditHook(),
                CtryMainInitializedHook(),
                tnk::logview::PreviewPrinter(),
                tnk::logview::ReportMessageWindow(),
                tnk::logview::QueryParamsPrompt(),
                ComPortSettingsEditor(),
                SpotCheckFactoryInstalled()};
    }
};

// The hooks as the process starts, before anything registered.
std::unique_ptr<THooks> &Unregistered()
{
    // A local static is made at the first call, so it is there in time whatever the order in which
    // the globals of the program are initialised. It stays null until the environment below has
    // run, which the test asserts before using it.
    static std::unique_ptr<THooks> hooks;
    return hooks;
}

// GoogleTest runs the set-up of its global environments before the first test. The snapshot needs
// that moment: the hooks are process-wide, so a test of the same program that registers services
// would otherwise already have changed them when a fixture took its copy.
class UnregisteredSnapshot : public ::testing::Environment {
public:
    // The copies are made here, after main has started the run, and not while globals are being
    // initialised, when hooks that are globals themselves might not exist yet.
    void SetUp() override { Unregistered() = std::make_unique<THooks>(THooks::Take()); }
};
// The variable exists for its initialiser, which adds the environment before main runs. GoogleTest
// takes over the object and deletes it, so nothing here may do so.
[[maybe_unused]] ::testing::Environment *const kSnapshot =
    ::testing::AddGlobalTestEnvironment(new UnregisteredSnapshot);

// Turns two snapshots into one map from hook name to filled or not. The structs come first, each
// with its member count checked, then the hooks that stand alone. The names built here are the
// ones the not-yet-built list has to use.
THookStates Describe(const THooks &now, const THooks &before)
{
    THookStates s;
    {
        using T = TQsoSeam;
        // The first brackets construct a temporary TMembers, and each further pair, a name with a
        // member pointer, is a call of its operator(). The temporary lives to the end of the
        // statement, so the closing AllDescribed() sees the full count. The other blocks work the
        // same way.
        TMembers<T>("QsoSeam", now.qso, before.qso, s)("OpenQSOEntryWindow", &T::OpenQSOEntryWindow)(
            "ShowQSORoundWindow", &T::ShowQSORoundWindow)("OpenCallBookWindow", &T::OpenCallBookWindow)(
            "OpenCallBookView", &T::OpenCallBookView)("ShowCallBookOptions", &T::ShowCallBookOptions)(
            "EditOwnStationConditions", &T::EditOwnStationConditions)
            .AllDescribed();
    }
    {
        using T = TLogviewSeam;
        TMembers<T>("LogviewSeam", now.logview, before.logview, s)("CreateStyledefDM", &T::CreateStyledefDM)(
            "OpenGridLogWindow", &T::OpenGridLogWindow)("ShowReportForm", &T::ShowReportForm)(
            "OpenGroupView", &T::OpenGroupView)("SelectQSOGroup", &T::SelectQSOGroup)(
            "ShowPrintZeroDialog", &T::ShowPrintZeroDialog)("OpenCrossTableView", &T::OpenCrossTableView)(
            "AddTableToQueryModel", &T::AddTableToQueryModel)("ShowDataModelDialog", &T::ShowDataModelDialog)(
            "SetupQueryModel", &T::SetupQueryModel)("EditGridStyles", &T::EditGridStyles)(
            "LoadGridStyles", &T::LoadGridStyles)("CreateNumberedGroupView", &T::CreateNumberedGroupView)(
            "RunLogViewCommand", &T::RunLogViewCommand)
            .AllDescribed();
    }
    {
        using T = TStatsSeam;
        // Nothing ties the text to the member pointer beside it. A pointer paired with another
        // member's name would pass the size check and report the state under the wrong hook, so
        // both halves of a pair change together when a member is renamed.
        TMembers<T>("StatsSeam", now.stats, before.stats,
                    s)("ShowStatImportDialog", &T::ShowStatImportDialog)("ShowStatExportDialog",
                                                                         &T::ShowStatExportDialog)(
            "ShowStatDefinitionEditor", &T::ShowStatDefinitionEditor)("OpenStatWinForm", &T::OpenStatWinForm)(
            "OpenStatisticWinForm", &T::OpenStatisticWinForm)("OpenQuickInfoWindow", &T::OpenQuickInfoWindow)(
            "ShowQuickView", &T::ShowQuickView)("OpenStatQuickView", &T::OpenStatQuickView)(
            "OpenPivotWindow", &T::OpenPivotWindow)(
            "ShowActiveStatisticsDialog", &T::ShowActiveStatisticsDialog)("ShowStatConflictsDialog",
                                                                          &T::ShowStatConflictsDialog)(
            "StatConflictsPending", &T::StatConflictsPending)("OpenAwardAdministration",
                                                              &T::OpenAwardAdministration)(
            "AwardAdministrationGrid", &T::AwardAdministrationGrid)("ShowStatRepSelection",
                                                                    &T::ShowStatRepSelection)(
            "ShowStatisticColorDialog", &T::ShowStatisticColorDialog)("FreeSTCheckStatList",
                                                                      &T::FreeSTCheckStatList)(
            "ReloadSTCheckStatList", &T::ReloadSTCheckStatList)("RunPivotWizard", &T::RunPivotWizard)(
            "FreeInMemoryStatisticController", &T::FreeInMemoryStatisticController)(
            "MoveStandardStatisticTables", &T::MoveStandardStatisticTables)("RepairStandardStatisticField",
                                                                            &T::RepairStandardStatisticField)(
            "ResolveStatConflictsFromFile", &T::ResolveStatConflictsFromFile)(
            "LoadQuickViewQSO", &T::LoadQuickViewQSO)("RunQSOSelectionWizard", &T::RunQSOSelectionWizard)(
            "ShowStatCellQSOs", &T::ShowStatCellQSOs)("ShowCellQSOList", &T::ShowCellQSOList)(
            "CheckSpot", &T::CheckSpot)("EditStatusColors", &T::EditStatusColors)("SelectStatistics",
                                                                                  &T::SelectStatistics)
            .AllDescribed();
    }
    {
        using T = TQslSeam;
        TMembers<T>("QslSeam", now.qsl, before.qsl, s)("CreateQSLInfo", &T::CreateQSLInfo)(
            "FreeQSLAction", &T::FreeQSLAction)("ShowQSLManagerWindow", &T::ShowQSLManagerWindow)(
            "ShowQSLManagerOptions", &T::ShowQSLManagerOptions)(
            "ShowQSLReceivedWindow", &T::ShowQSLReceivedWindow)("ShowLOTWOperations", &T::ShowLOTWOperations)(
            "RunQSLPrintWizard", &T::RunQSLPrintWizard)("OpenSortRuleEditor", &T::OpenSortRuleEditor)(
            "ShowQSLTextDialog", &T::ShowQSLTextDialog)("SearchQSLManagerCall", &T::SearchQSLManagerCall)(
            "ShowQSLManagerCalls", &T::ShowQSLManagerCalls)("AddQSLAction", &T::AddQSLAction)
            .AllDescribed();
    }
    {
        using T = TConvertSeam;
        TMembers<T>("ConvertSeam", now.convert, before.convert, s)("RunImportWizard", &T::RunImportWizard)(
            "OpenMergeDBWindow", &T::OpenMergeDBWindow)("ExportGrid", &T::ExportGrid)(
            "ExportcxGrid", &T::ExportcxGrid)("ExportLotwFile", &T::ExportLotwFile)(
            "ImportLotwReport", &T::ImportLotwReport)("UpdateLotwSendStatus", &T::UpdateLotwSendStatus)
            .AllDescribed();
    }
    {
        using T = TStationSeam;
        // The order within a chain is free, since the states go into a map sorted by name and the
        // size check looks at the number alone.
        TMembers<T>("StationSeam", now.station, before.station, s)(
            "EnsureRotorControl", &T::EnsureRotorControl)("RotorIsConnected", &T::RotorIsConnected)(
            "RotorStart", &T::RotorStart)("RotorTurnTo", &T::RotorTurnTo)("RotorTurnManual",
                                                                          &T::RotorTurnManual)(
            "TransControlExists", &T::TransControlExists)("TransControlStart", &T::TransControlStart)(
            "IsICOMControl", &T::IsICOMControl)("TransExecuteNextFunction", &T::TransExecuteNextFunction)(
            "FreeTransControl", &T::FreeTransControl)("CloseTransceiverTrace", &T::CloseTransceiverTrace)(
            "DetectPSKProgram", &T::DetectPSKProgram)("ShowCWInterfaceDialog", &T::ShowCWInterfaceDialog)(
            "ShowPSKSelectDialog", &T::ShowPSKSelectDialog)(
            "ShowRotorSettingsDialog", &T::ShowRotorSettingsDialog)("ShowTransceiverSettingsDialog",
                                                                    &T::ShowTransceiverSettingsDialog)(
            "CreateRotorDisplay", &T::CreateRotorDisplay)("OpenTransceiverWindow", &T::OpenTransceiverWindow)(
            "OpenRelayWindow", &T::OpenRelayWindow)("TransEnsureStarted", &T::TransEnsureStarted)(
            "TransGetQRG", &T::TransGetQRG)("TransGetLogMode", &T::TransGetLogMode)(
            "IsTRXManagerControl", &T::IsTRXManagerControl)("PSKGetFrequency", &T::PSKGetFrequency)(
            "PSKCheckConnected", &T::PSKCheckConnected)("PSKClientExists", &T::PSKClientExists)(
            "PSKSendCall", &T::PSKSendCall)("PSKSendName", &T::PSKSendName)(
            "TransGetRemoteCall", &T::TransGetRemoteCall)("RotorTurnHeading", &T::RotorTurnHeading)
            .AllDescribed();
    }
    {
        using T = TClusterSeam;
        TMembers<T>("ClusterSeam", now.cluster, before.cluster, s)(
            "LoadDXSoundSettings", &T::LoadDXSoundSettings)("TCPControllerExists", &T::TCPControllerExists)(
            "TCPStartAutostartServers", &T::TCPStartAutostartServers)(
            "TCPStopAllConnections", &T::TCPStopAllConnections)("OpenScheduleWindow", &T::OpenScheduleWindow)(
            "OpenDXSpotWindow", &T::OpenDXSpotWindow)("OpenTelnetControlWindow", &T::OpenTelnetControlWindow)(
            "OpenPacketWindow", &T::OpenPacketWindow)("OpenPacketWindowNamed", &T::OpenPacketWindowNamed)(
            "ShowPacketSettingsDialog", &T::ShowPacketSettingsDialog)("StartAGWPacketProgram",
                                                                      &T::StartAGWPacketProgram)(
            "FreeInternetDXSpot", &T::FreeInternetDXSpot)("ShowDXAnnounceDialog", &T::ShowDXAnnounceDialog)
            .AllDescribed();
    }
    {
        using T = TCountrySeam;
        TMembers<T>("CountrySeam", now.country, before.country, s)(
            "RebuildBandGroups", &T::RebuildBandGroups)("RebuildModeGroups", &T::RebuildModeGroups)(
            "CountryHasKC4", &T::CountryHasKC4)("BandGroupNameOfRepID", &T::BandGroupNameOfRepID)(
            "ModeGroupNameOfRepID", &T::ModeGroupNameOfRepID)("ShowBandEditor", &T::ShowBandEditor)(
            "ShowBandPlanEditor", &T::ShowBandPlanEditor)("ShowModeEditor", &T::ShowModeEditor)(
            "OpenCountryTableWindow", &T::OpenCountryTableWindow)("ShowInfoTableCreate",
                                                                  &T::ShowInfoTableCreate)(
            "ShowInfoTableEdit", &T::ShowInfoTableEdit)("ShowInfoFieldsDialog", &T::ShowInfoFieldsDialog)(
            "ShowUpdateFromInfoDialog", &T::ShowUpdateFromInfoDialog)("DXCCAbbrOfCall", &T::DXCCAbbrOfCall)(
            "PrefixDigitsOfCall", &T::PrefixDigitsOfCall)("CountryDatabaseFile", &T::CountryDatabaseFile)
            .AllDescribed();
    }
    {
        using T = TMapSeam;
        TMembers<T>("MapSeam", now.map, before.map, s)("OpenMapWindow", &T::OpenMapWindow)(
            "MapWindowExists", &T::MapWindowExists)("RedrawGrayLine", &T::RedrawGrayLine)(
            "OpenPropagationChart", &T::OpenPropagationChart)("PropagationChartExists",
                                                              &T::PropagationChartExists)(
            "PropagationDateChanged", &T::PropagationDateChanged)("ShowQSOOnMap", &T::ShowQSOOnMap)(
            "ShowStationOnMap", &T::ShowStationOnMap)("ShowQSOPathOnMap", &T::ShowQSOPathOnMap)(
            "SetPropagationPartner", &T::SetPropagationPartner)("FluxToSSN", &T::FluxToSSN)(
            "SetPropagationSunSpotNumber", &T::SetPropagationSunSpotNumber)("AddDXSpot", &T::AddDXSpot)(
            "SetStatusText", &T::SetStatusText)("ClearDXSpots", &T::ClearDXSpots)("NrOfDXStations",
                                                                                  &T::NrOfDXStations)
            .AllDescribed();
    }
    {
        using T = TStartupServices;
        TMembers<T>("StartupServices", now.startup, before.startup, s)("OpenStatDB", &T::OpenStatDB)(
            "OpenCtryDB", &T::OpenCtryDB)("DisconnectLogDB", &T::DisconnectLogDB)("OpenLogDB", &T::OpenLogDB)(
            "SetCtryLanguage", &T::SetCtryLanguage)("LoadCurrentMyQTH", &T::LoadCurrentMyQTH)(
            "LogConnectionString", &T::LogConnectionString)(
            "RecreateBandModeLists", &T::RecreateBandModeLists)("FreeReferenceLists", &T::FreeReferenceLists)(
            "StartInternetStatusCheck",
            &T::StartInternetStatusCheck)("ContinueWizard", &T::ContinueWizard)("FatalError", &T::FatalError)
            .AllDescribed();
    }
    {
        using T = TCallbookUpkeepHooks;
        TMembers<T>("CallbookUpkeepHooks", now.upkeep, before.upkeep, s)("LinkCountryTables",
                                                                         &T::LinkCountryTables)(
            "AddQSLManagerEntries", &T::AddQSLManagerEntries)("AddDXCCToCallbook", &T::AddDXCCToCallbook)
            .AllDescribed();
    }
    {
        using T = TQsoEntryServices;
        TMembers<T>("QsoEntryServices", now.entry, before.entry, s)("MakeStatCheck", &T::MakeStatCheck)(
            "RefreshQuickViews", &T::RefreshQuickViews)("ProgramStatCheck", &T::ProgramStatCheck)(
            "QuickViewFieldChanged", &T::QuickViewFieldChanged)("QSLActionNames", &T::QSLActionNames)(
            "SaveQSLRules", &T::SaveQSLRules)("MakeQSLProposer", &T::MakeQSLProposer)(
            "AddQSLAction", &T::AddQSLAction)("QSLGridRows", &T::QSLGridRows)(
            "VarStatDeleteQSO", &T::VarStatDeleteQSO)("VarStatListClear", &T::VarStatListClear)(
            "VarStatListAdd", &T::VarStatListAdd)("VarStatNames", &T::VarStatNames)(
            "VarStatKeyOfQSO", &T::VarStatKeyOfQSO)("VarStatSetKey", &T::VarStatSetKey)(
            "VarStatKeyByCall", &T::VarStatKeyByCall)("VarStatDescription",
                                                      &T::VarStatDescription)("QSLActions", &T::QSLActions)
            .AllDescribed();
    }
    {
        using T = tnk::logview::TGridLoadingHooks;
        TMembers<T>("GridLoadingHooks", now.gridLoading, before.gridLoading,
                    s)("ChooseDefinitionFile", &T::ChooseDefinitionFile)("EditQuery", &T::EditQuery)
            .AllDescribed();
    }
    {
        using T = tnk::grid::TDBGridEnvironment;
        TMembers<T>("DBGridEnvironment", now.grid, before.grid, s)("LanguageName", &T::LanguageName)(
            "LayoutFolder", &T::LayoutFolder)("FontText", &T::FontText)("ReadFontText", &T::ReadFontText)(
            "ShowHelp", &T::ShowHelp)("RunDialog", &T::RunDialog)("TranslateText", &T::TranslateText)
            .AllDescribed();
    }
    {
        using T = tnk::dataset::TDateTypingEnvironment;
        // The smallest case of the size check: one described member, so the struct must be exactly
        // as large as one std::function.
        TMembers<T>("DateTypingEnvironment", now.dateTyping, before.dateTyping, s)("ShowInvalidDate",
                                                                                   &T::ShowInvalidDate)
            .AllDescribed();
    }
    {
        using T = TDialogPresenter;
        TMembers<T>("DialogPresenter", now.presenter, before.presenter,
                    s)("ShowMessageBox", &T::ShowMessageBox)("ChooseFileName", &T::ChooseFileName)
            .AllDescribed();
    }
    {
        using T = TProgressDisplay;
        TMembers<T>("ProgressDisplay", now.progress, before.progress,
                    s)("Begin", &T::Begin)("SetValue", &T::SetValue)("End", &T::End)("Text", &T::Text)
            .AllDescribed();
    }
    {
        using T = tnk::jet::LongStatementHooks;
        // The owner's text is the accessor's name, LongStatementProgress, and not that of the
        // struct, TLongStatementHooks. An entry on the not-yet-built list has to read
        // "LongStatementProgress.Tick" to be matched.
        TMembers<T>("LongStatementProgress", now.longStatement, before.longStatement, s)("Begin", &T::Begin)(
            "Tick", &T::Tick)("End", &T::End)("CancelledText", &T::CancelledText)("TooLargeText",
                                                                                  &T::TooLargeText)
            .AllDescribed();
    }
    {
        using T = TStatStatusLine;
        TMembers<T>("StatStatusLine", now.statusLine, before.statusLine, s)("Show", &T::Show)("Restore",
                                                                                              &T::Restore)
            .AllDescribed();
    }
    // For hooks that are no member of a described struct. No size check covers these: a new one
    // that isn't added to THooks, Take() and the lines below goes unnoticed by this test.
    const auto single = [&s](const char *name, bool filled) { s.insert(QString::fromLatin1(name), filled); };
    single("QSLManagerState.MakeSource", Filled(now.qslManagerSource, before.qslManagerSource));
    single("QSLManagerState.MakeIndexProgress",
           Filled(now.qslManagerIndexProgress, before.qslManagerIndexProgress));
    single("CompactWizardHook", Filled(now.compactWizard, before.compactWizard));
    single("FieldAssignmentHook", Filled(now.fieldAssignment, before.fieldAssignment));
    single("QSOGroupMessageSender", Filled(now.groupMessages, before.groupMessages));
    single("ControlDataSourceEditHook", Filled(now.dataSourceEdit, before.dataSourceEdit));
    single("CtryMainInitializedHook", Filled(now.mainInitialized, before.mainInitialized));
    single("PreviewPrinter", Filled(now.previewPrinter, before.previewPrinter));
    single("ReportMessageWindow", Filled(now.reportMessages, before.reportMessages));
    single("QueryParamsPrompt", Filled(now.queryParams, before.queryParams));
    single("ComPortSettingsEditor", Filled(now.comPortEditor, before.comPortEditor));
    // Filled means installed now and not installed at the start. A factory already there before
    // registration gives false, in line with Filled() for a callable that didn't change.
    single("SpotCheckFactory", now.spotCheck && !before.spotCheck);
    return s;
}

// The hooks of the QSO entry that its window fills, against an entry made without a window. The
// entry's own reactions (call change, save, band check, country engine, QTH question) are set when it
// is made and only replaced by tests; they are not described.
void DescribeEntry(const TQSOEntry &now, const TQSOEntry &before, THookStates &s)
{
    // The generic parameters let one lambda take hooks of different signatures; the signature is
    // deduced again in Filled(), which requires both sides to have the same one.
    const auto member = [&](const char *name, const auto &a, const auto &b) {
        s.insert(QStringLiteral("TQSOEntry.") + QString::fromLatin1(name), Filled(a, b));
    };
    // The entry also holds hooks left out on purpose, so its size can't be checked as with the
    // structs. A new hook that the window is to fill needs a line here by hand, or its absence
    // stays unseen.
    member("AskUnsavedQSO", now.AskUnsavedQSO, before.AskUnsavedQSO);
    member("AskBandQRGConflict", now.AskBandQRGConflict, before.AskBandQRGConflict);
    member("Beep", now.Beep, before.Beep);
    member("SaveQSLManagerRow", now.SaveQSLManagerRow, before.SaveQSLManagerRow);
    member("EditOwnStationConditions", now.EditOwnStationConditions, before.EditOwnStationConditions);
    member("StartCWProgram", now.StartCWProgram, before.StartCWProgram);
    member("CheckSchedules", now.CheckSchedules, before.CheckSchedules);
    member("CallbookFieldsArrived", now.CallbookFieldsArrived, before.CallbookFieldsArrived);
    member("ShowCallbookStatus", now.ShowCallbookStatus, before.ShowCallbookStatus);
    member("ActiveDataField", now.ActiveDataField, before.ActiveDataField);
}

class Wiring : public tnk::test::DataModuleTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, as the log opened next and the tables made in it build on
        // what it sets up.
        DataModuleTest::SetUp();
        OpenFixtureLog();
        CreateQSOListTables();
        // Written before the test makes the entry without a window and opens the window, so both
        // come into being under the same callbook setting.
        SettingsIni().WriteString("Callbook-CD", "CDType", "None");
    }
    void TearDown() override
    {
        // The window goes before the base fixture takes down what the window was opened on. If the
        // test stopped before the window was there, the pointer is null and the delete does
        // nothing.
        delete QSOEditWindow();
        DataModuleTest::TearDown();
    }
};

TEST_F(Wiring, EveryHookIsFilledByTheProgramOrListedAsNotYetBuilt)
{
    // An ASSERT, since the snapshot is dereferenced two lines on; going on without it would crash
    // the run instead of failing this test.
    ASSERT_TRUE(Unregistered());
    // The order matters: the first snapshot is older than this call, the second is taken after it,
    // so the difference between the two is what registration did.
    RegisterProgramServices();
    THookStates states = Describe(THooks::Take(), *Unregistered());

    // The entry's hooks as the program's QSO window leaves them.
    const TQSOEntry headless(MainConnection(), SettingsIni(), LogDBState(), ProgramValues());
    // Goes through the seam just registered, the way other layers open the window. Called before
    // the registration, an empty hook would throw std::bad_function_call. The entry used for
    // comparison is a separate object, so the window's filling of its own hooks leaves it as it
    // was.
    QsoSeam().OpenQSOEntryWindow(QString());
    // The next line needs the window, so the test ends here without it and shows the texts of the
    // message boxes that came up, which may tell why it didn't open.
    ASSERT_NE(QSOEditWindow(), nullptr) << boxTexts().join(" | ").toStdString();
    // Adds the entry's hooks to the same map, so the comparison with the list below treats them
    // like the process-wide ones. These hooks belong to one entry and not to the process, hence an
    // entry of the same kind as the `before` side instead of the snapshot.
    DescribeEntry(QSOEditWindow()->Entry(), headless, states);

    // Hook name to the feature it waits for; the feature is kept for the message about hooks that
    // are both filled and listed.
    QMap<QString, QString> listed;
    for (const TNotYetBuilt &entry : NotYetBuilt()) {
        const QString member = QString::fromLatin1(entry.Member);
        // Asked before the insert, which would silently replace the earlier entry of the same
        // name.
        EXPECT_FALSE(listed.contains(member)) << "listed twice: " << entry.Member;
        // Trimmed first, so a text of blanks alone counts as missing too.
        EXPECT_FALSE(QString::fromUtf8(entry.Feature).trimmed().isEmpty())
            << "no feature named: " << entry.Member;
        listed.insert(member, QString::fromUtf8(entry.Feature));
        // A misspelt or outdated name would excuse no hook and otherwise stay on the list
        // unnoticed. The check needs the complete map, so it comes after the entry's hooks were
        // added.
        EXPECT_TRUE(states.contains(member)) << "the not-yet-built list names no such hook: " << entry.Member;
    }
    // A hook must be either filled or listed. Filled and unlisted is right, as is unfilled and
    // listed; the two other combinations are collected here, each in its own list.
    QStringList unreached, builtButListed;
    // QMap runs in the order of its keys, so the messages list the hooks sorted by owner and then
    // by member.
    for (auto it = states.cbegin(); it != states.cend(); ++it) {
        if (!it.value() && !listed.contains(it.key()))
            unreached << it.key();
        // Keeps the list from outliving its purpose: once a feature's registration fills the hook,
        // its entry has to go. The message shows the hook with the feature in brackets.
        if (it.value() && listed.contains(it.key()))
            builtButListed << it.key() + QStringLiteral(" (") + listed.value(it.key()) + u')';
    }
    // Both results are EXPECTs on collected names, so one run reports all the hooks concerned, of
    // both kinds, and not just the first.
    EXPECT_TRUE(unreached.isEmpty())
        << "neither filled by the program's registration nor on the not-yet-built "
           "list (core/seams/not_yet_built.cpp):\n  "
        << unreached.join(QStringLiteral("\n  ")).toStdString();
    EXPECT_TRUE(builtButListed.isEmpty()) << "filled by the program's registration, so take it off the "
                                             "not-yet-built list:\n  "
                                          << builtButListed.join(QStringLiteral("\n  ")).toStdString();
}

} // namespace
