#include "core/seams/stats_seam.h"

#include "core/seams/seam_defaults.h"

namespace {

TStatsSeam statsSeamDefaults()
{
    TStatsSeam s;
    const auto nothing = [] {};
    using S = const QString &;

    s.ShowStatImportDialog = notAvailable("Import Statistik");
    s.ShowStatExportDialog = notAvailable("Export Statistik");
    s.ShowStatDefinitionEditor = notAvailableAnswer("Statistik-Definitionen", false);
    s.OpenStatWinForm = notAvailable<S>("Statistik");
    s.OpenStatisticWinForm = notAvailable<S>("Statistik");
    s.OpenQuickInfoWindow = notAvailable<S>("Schnell-Info");
    s.ShowQuickView = notAvailable<S>("Statistik-Schnellansicht");
    s.OpenStatQuickView = notAvailable<S>("Statistik-Schnellansicht");
    s.OpenPivotWindow = notAvailable<S>("Kreuztabelle");
    s.ShowActiveStatisticsDialog = notAvailable("Aktive Statistiken");
    s.ShowStatConflictsDialog = notAvailable("Resolve Statistic Field Conflicts");
    s.StatConflictsPending = answer(false);
    s.OpenAwardAdministration = notAvailable("Diplom-Verwaltung");
    s.AwardAdministrationGrid = answer<QWidget *>(nullptr);
    s.ShowStatRepSelection = notAvailableAnswer<bool, int>("Statistik-Auswahl", false);
    s.ShowStatisticColorDialog = notAvailable("Statistik-Farben");
    s.FreeSTCheckStatList = nothing;
    s.ReloadSTCheckStatList = nothing;
    s.RunPivotWizard = notAvailable("Kreuztabellen-Assistent");
    s.FreeInMemoryStatisticController = nothing;
    s.MoveStandardStatisticTables = answer(false);
    s.RepairStandardStatisticField = answer(false);
    s.ResolveStatConflictsFromFile = answer(false);
    s.LoadQuickViewQSO = [](qint32) {};
    s.RunQSOSelectionWizard = notAvailableAnswer<int, QStringList &, S, S>("QSO-Auswahl", 2);
    s.ShowStatCellQSOs = notAvailable<S, const TStatReportList &, S, int, S, S, S>("Statistik-QSOs");
    s.ShowCellQSOList = notAvailable<const QStringList &, S>("Statistik-QSOs");
    // no quick view is open to follow the spot
    s.CheckSpot = [](S, qint32, qint32) {};
    s.EditStatusColors = notAvailableAnswer<bool, TStatusColors &, int>("Statistik-Farben", false);
    s.SelectStatistics = notAvailableAnswer<bool, QString &, QString &>("Statistik-Auswahl", false);
    return s;
}

} // namespace

TStatsSeam &StatsSeam()
{
    static TStatsSeam seam = statsSeamDefaults();
    return seam;
}

void ResetStatsSeam()
{
    StatsSeam() = statsSeamDefaults();
}
