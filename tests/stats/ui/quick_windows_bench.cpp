// On a log of 100,000 QSOs with five displayed statistics: one refresh of the quick-information window
// for a call with 50 earlier QSOs, and one key shown in a quick view.
#include "stat_windows_fixture.h"

#include "core/base/settings_file.h"
#include "core/seams/stats_seam.h"
#include "platform/grid/widgets/db_grid.h"
#include "stats/in_memory_statistics.h"
#include "stats/stat_check.h"
#include "stats/ui/quick_info_window.h"
#include "stats/ui/quick_view_window.h"
#include "stats/ui/quick_views.h"

#include <QTableView>

#include <benchmark/benchmark.h>

namespace {

// Uses the test fixture outside a test run: TestBody is there only because the base class requires
// it, and SetUp and TearDown are called by hand. Open and Close must therefore be paired on every
// way out of a benchmark.
class BenchLog : public tnk::test::StatWindowsTest {
public:
    void TestBody() override {}
    void Open(int qsos)
    {
        SetUp();
        Exec("DELETE FROM LOGBOOK");
        Exec("DELETE FROM PQTH");
        Exec("DELETE FROM CALLBOOK");
        Exec("DELETE FROM STD_STAT");
        Exec("DELETE FROM PRIV_STAT");
        // Five statistics of type "D", which the window shows without a saved choice. The refresh
        // benchmark relies on that number.
        AddStat({1, "DXCC", "P_DXCC", "PQTH", "", "D"});
        AddStat({2, "WAZ", "P_WAZ", "PQTH", "", "D"});
        AddStat({3, "ITU", "P_ITU", "PQTH", "", "D"});
        AddStat({4, "WPX", "P_WPX", "PQTH", "", "D"});
        AddStat({5, "Continents", "P_CONTINENT", "PQTH", "", "D"});
        static const char *continents[] = {"EU", "AS", "AF", "NA", "SA", "OC"};
        auto &jet = MainConnection().Jet();
        // One transaction around all inserts; committing each of the several hundred thousand rows
        // by itself would make the setup far slower.
        jet.beginTransaction();
        Exec("INSERT INTO CALLBOOK (C_CALLID, C_CALL) VALUES (1, 'DL1ABC')");
        // QSOs 1 to 50 share callbook entry 1 and the entity DL; later ones have a call and an
        // entry of their own. QSO 51, for example, gets call X51, entity D51, zone 12, band 2,
        // mode 1 and no card.
        for (int nr = 1; nr <= qsos; ++nr) {
            MainConnection().Execute(
                "INSERT INTO PQTH (P_QTHID, P_CALLID, P_DXCC, P_WAZ, P_ITU, P_WPX, P_CONTINENT) "
                "VALUES (:nr, :call, :dxcc, :waz, :itu, :wpx, :cont)",
                {{"nr", nr},
                 {"call", nr <= 50 ? 1 : nr},
                 {"dxcc", nr <= 50 ? QString("DL") : QString("D%1").arg(nr % 340)},
                 {"waz", 1 + nr % 40},
                 {"itu", 1 + nr % 90},
                 {"wpx", QString("P%1").arg(nr % 3000)},
                 {"cont", continents[nr % 6]}});
            // Entry 1 was inserted before the loop, so the first 50 QSOs must not add another.
            if (nr > 50)
                MainConnection().Execute("INSERT INTO CALLBOOK (C_CALLID, C_CALL) VALUES (:nr, :call)",
                                         {{"nr", nr}, {"call", QString("X%1").arg(nr)}});
            MainConnection().Execute(
                "INSERT INTO LOGBOOK (L_QSONR, L_CALL, L_CALLID, L_QTHID, L_CONDID, L_BANDID, L_MODEID, "
                "L_MyQTHID, L_Incomplete, L_QSL_RECEIVED, L_LOTW_RECEIVED, L_eQSL_RECEIVED) "
                "VALUES (:nr, :c, :call, :nr, 0, :band, :mode, 1, 0, :card, 0, 0)",
                {{"nr", nr},
                 {"c", nr <= 50 ? QString("DL1ABC") : QString("X%1").arg(nr)},
                 {"call", nr <= 50 ? 1 : nr},
                 {"band", 1 + nr % 10},
                 {"mode", 1 + nr % 3},
                 {"card", nr % 4 == 0 ? 1 : 0}});
        }
        jet.commit();
    }
    void Close() { TearDown(); }
};

void BM_QuickInfoRefresh(benchmark::State &state)
{
    BenchLog log;
    log.Open(100000);
    if (!OpenQuickInfoWindow(QString()) || !QuickInfoWindow()) {
        state.SkipWithError("no window");
        log.Close();
        return;
    }
    TQuickIForm *window = QuickInfoWindow();
    // Sets the call once, outside the measurement, so the loop repeats only the refresh.
    CheckSpot("DL1ABC", 2, 5);
    for (auto _ : state) {
        window->UpdateInfo();
        const int qsos = window->QSOGrid()->model()->rowCount();
        // Makes sure that the time belongs to a full refresh: an empty window would be fast and
        // meaningless. After the error the loop is left, and the log is still closed below.
        if (window->ShownStatistics().split(u',').size() != 5 || qsos != 50) {
            const std::string what =
                (window->ShownStatistics() + " / " + QString::number(qsos)).toStdString();
            state.SkipWithError(what.c_str());
            break;
        }
    }
    log.Close();
}
// A fixed count keeps the library from calling the function repeatedly to find one, which would
// build the whole log again each time.
BENCHMARK(BM_QuickInfoRefresh)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_QuickViewShowKey(benchmark::State &state)
{
    BenchLog log;
    log.Open(100000);
    StatsSeam().ShowStatRepSelection = [&log](int) {
        log.MakeCurrent(1);
        return true;
    };
    ShowQuickView(QString());
    tnk::test::StatWindowsTest::RunPosted();
    TStQuickViewController &views = GetStQuickViewController();
    // Exactly one view is expected; any other count ends in the error branch below.
    auto *view = views.Count() == 1 ? qobject_cast<TQuickViewForm *>(
                                          static_cast<TStQuickViewWindowItem &>(views.Item(0)).Window.data())
                                    : nullptr;
    if (!view) {
        state.SkipWithError("no quick view");
        log.Close();
        return;
    }
    int n = 0;
    for (auto _ : state) {
        // Walks through D0 to D339 and starts over, so two calls in a row never show the same key
        // and the work for a new key is part of the time.
        view->ShowKey(QString("D%1").arg(n++ % 340), 5, 3);
        benchmark::DoNotOptimize(view->ShownKey());
    }
    log.Close();
}
BENCHMARK(BM_QuickViewShowKey)->Unit(benchmark::kMicrosecond);

} // namespace
