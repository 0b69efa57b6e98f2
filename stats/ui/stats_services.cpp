/*
 * Connects the statistics windows, dialogs and checkers to the service tables through which other
 * code calls them. RegisterStatsServices fills the slots, mostly with small forwarding lambdas, so
 * a caller needs none of the form headers included here. Entry code can get either a checker of
 * its own or an adapter over the process-wide one. The two status-line hooks share one wait-cursor
 * flag, and a callback for the process end frees the statistic objects in a fixed order.
 */
#include "stats/ui/stats_services.h"

#include "core/base/process_exit.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/db/data_module.h"
#include "core/seams/stats_seam.h"
#include "core/shell/main_window.h"
#include "qso/qso_entry_services.h"
#include "stats/entry_stat_check.h"
#include "stats/in_memory_statistics.h"
#include "stats/logging.h"
#include "stats/print_presets.h"
#include "stats/report_record.h"
#include "stats/stat_check.h"
#include "stats/stat_definitions.h"
#include "stats/statistics_engine.h"
#include "stats/status_line.h"
#include "stats/ui/award_admin_form.h"
#include "stats/ui/pivot_window.h"
#include "stats/ui/pivot_wizard.h"
#include "stats/ui/qso_selection_page.h"
#include "stats/ui/quick_info_window.h"
#include "stats/ui/quick_view_window.h"
#include "stats/ui/quick_views.h"
#include "stats/ui/stat_cell_qsos.h"
#include "stats/ui/stat_rep_selection.h"
#include "stats/ui/stat_upkeep_services.h"
#include "stats/ui/stat_win_form.h"
#include "stats/ui/statistic_color_dialog.h"
#include "stats/ui/statistic_window.h"
#include "stats/ui/status_colors_dialog.h"
#include "stats/variable_stats.h"

#include <QGuiApplication>

#include <memory>

namespace {

// The entry's view of the process-wide checker, made again when that checker was replaced.
TEntryStatCheck *ProgramEntryCheck()
{
    static TSTCheck *target = nullptr;
    static std::unique_ptr<TEntrySTCheck> adapter;
    TSTCheck &check = GetSTCheck(MainConnection());
    // The adapter was built on the checker whose address is kept in target, so another address
    // means it must be rebuilt before use. The assignment destroys the old adapter, and with it
    // the target of any pointer returned earlier: callers fetch the pointer anew and never delete
    // it.
    if (!adapter || target != &check) {
        adapter = std::make_unique<TEntrySTCheck>(MainConnection(), &check);
        target = &check;
    }
    return adapter.get();
}

} // namespace

// The slots are plain assignments, but FollowQSOChanges and AtProcessEnd are handed callbacks, so
// a second call would hand these over twice. The lambdas here ask for MainConnection() when they
// run, not while they are registered.
void RegisterStatsServices()
{
    StatsSeam().FreeInMemoryStatisticController = [] { FreeInMemoryStatisticController(); };
    StatsSeam().ShowStatisticColorDialog = [] { ShowStatisticColorDialog(); };
    StatsSeam().ShowStatRepSelection = [](int mode) { return ShowStatRepSelection(mode); };
    StatsSeam().OpenAwardAdministration = [] { OpenAwardAdministration(); };
    StatsSeam().AwardAdministrationGrid = [] { return AwardAdministrationGrid(); };
    // Each call makes a new checker that the caller owns, unlike ProgramStatCheck below, which
    // lends out the one shared adapter.
    QsoEntryServices().MakeStatCheck = []() -> std::unique_ptr<TEntryStatCheck> {
        return std::make_unique<TEntrySTCheck>(MainConnection());
    };
    QsoEntryServices().ProgramStatCheck = [] { return ProgramEntryCheck(); };
    StatsSeam().FreeSTCheckStatList = [] {
        FreeVarStatLists();
        FreeSTCheckStatList();
    };
    RegisterStatUpkeepServices();
    StatsSeam().ShowStatCellQSOs = ShowStatCellQSOs;
    StatsSeam().ShowCellQSOList = ShowCellQSOList;
    StatsSeam().RunQSOSelectionWizard = [](QStringList &values, const QString &title, const QString &info) {
        return RunQSOSelectionWizard(values, title, info);
    };
    StatsSeam().ReloadSTCheckStatList = [] {
        try {
            ReloadSTCheckStatList(MainConnection());
        } catch (const std::exception &e) {
            // The next use of the list loads it again and meets the error there.
            qCWarning(lcStats) << "ReloadSTCheckStatList:" << e.what();
            // Drops whatever the failed load left behind, so that no partly filled list is taken
            // for a complete one.
            FreeSTCheckStatList();
        }
    };
    // Qt stacks override cursors, so each set needs exactly one restore. The flag makes three Show
    // calls followed by one Restore push and pop a single cursor. It is held by shared_ptr because
    // both lambdas outlive this function and must see the same value.
    auto waitCursor = std::make_shared<bool>(false);
    StatStatusLine().Show = [waitCursor](const QString &text) {
        if (!*waitCursor)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        *waitCursor = true;
        if (TMainForm *main = MainForm()) {
            main->ShowHint(text);
            // repaint() draws at once; an ordinary update would wait for the event loop, which a
            // long calculation does not reach.
            main->StatusLine()->repaint();
        }
    };
    StatStatusLine().Restore = [waitCursor] {
        // A Restore without a preceding Show must pop nothing, or it would take away a cursor set
        // by other code.
        if (*waitCursor)
            QGuiApplication::restoreOverrideCursor();
        *waitCursor = false;
        if (TMainForm *main = MainForm())
            main->ShowHint();
    };
    StatsSeam().OpenStatisticWinForm = [](const QString &section) { OpenStatisticWinForm(section); };
    StatsSeam().OpenPivotWindow = [](const QString &windowName) { OpenPivotWindow(windowName); };
    StatsSeam().RunPivotWizard = [] { RunPivotWizard(); };
    // The windows that follow the current QSO, spot or logged QSO.
    StatsSeam().OpenStatWinForm = [](const QString &name) { OpenStatWinForm(name); };
    StatsSeam().OpenQuickInfoWindow = [](const QString &name) { OpenQuickInfoWindow(name); };
    StatsSeam().ShowQuickView = [](const QString &name) { ShowQuickView(name); };
    StatsSeam().OpenStatQuickView = [](const QString &name) { OpenStatQuickView(name); };
    StatsSeam().CheckSpot = [](const QString &call, qint32 modeID, qint32 bandID) {
        CheckSpot(call, modeID, bandID);
    };
    StatsSeam().LoadQuickViewQSO = [](qint32 nr) { LoadQSO(nr); };
    StatsSeam().EditStatusColors = [](TStatusColors &colors, int mode) {
        return EditStatusColors(colors, mode);
    };
    StatsSeam().SelectStatistics = [](QString &statIDs, QString &qthIDs) {
        return SelectStatistics(statIDs, qthIDs);
    };
    QsoEntryServices().RefreshQuickViews = [] { RefreshAll(); };
    QsoEntryServices().QuickViewFieldChanged = [](const QString &field) { QSOFieldChanged(field); };
    // The held reports follow every announced change of stored QSOs, and the quick views and the
    // quick-information window show the figures that follow from it.
    FollowQSOChanges([]() -> TZDQ_ADOConnection & { return MainConnection(); },
                     [] { return ProgramValues().MainWindowHandle; }, [] { RefreshAll(); });
    // The checker and the list go before the database connections.
    AtProcessEnd([] {
        // The in-memory statistics go first, while the data module, the checker and the definition
        // lists still exist.
        FreeInMemoryStatisticController();
        // Its view properties are written back while the settings file is still there.
        FreeStatisticDataModule(SettingsIni());
        FreeStatisticController();
        FreeSTCheck();
        // given back by every checker by now
        ResetSTCheckRows();
        FreeVarStatLists();
        FreeSTCheckStatList();
        FreePrintStyleDM();
    });
}
