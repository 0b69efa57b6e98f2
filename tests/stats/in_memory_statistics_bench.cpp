// Reading a DXCC report from a log of 100,000 QSOs, the quick status of one spot over five held
// reports, and a QSO's change followed by the five held reports beside reading them anew.
#include "stats/in_memory_statistics.h"
#include "stats/report_record.h"
#include "stats/stat_check.h"
#include "stats/stats_fixture.h"

#include "core/db/data_module.h"
#include "country/band_list.h"
#include "country/mode_list.h"

#include <benchmark/benchmark.h>

namespace {

// GoogleTest's Test class leaves TestBody pure virtual, so the empty override is what lets a
// benchmark create the fixture as a plain object. No test runner calls SetUp or TearDown here, so
// Open and Close have to be called as a pair.
class BenchLog : public tnk::test::StatsTest {
public:
    void TestBody() override {}
    // Builds the whole log before anything is timed. The held reports and the band and mode lists
    // are freed first because they outlive a single benchmark, and the groups are then built anew.
    void Open(int qsos)
    {
        SetUp();
        FreeInMemoryStatisticController();
        FreeBandList();
        FreeModeList();
        GetBandList().RebuildGroups(false);
        GetModeList().RebuildGroups(false);
        AddStat({1, "DXCC", "P_DXCC", "PQTH", ""});
        AddStat({2, "WAZ", "P_WAZ", "PQTH", ""});
        AddStat({3, "ITU", "P_ITU", "PQTH", ""});
        AddStat({4, "WPX", "P_WPX", "PQTH", ""});
        AddStat({5, "Continents", "P_CONTINENT", "PQTH", ""});
        static const char *continents[] = {"EU", "AS", "AF", "NA", "SA", "OC"};
        auto &jet = MainConnection().Jet();
        // One transaction holds two inserts for each QSO, 200,000 statements for 100,000 QSOs,
        // instead of a commit for each of them.
        jet.beginTransaction();
        for (int nr = 1; nr <= qsos; ++nr) {
            // Each QSO gets a worked QTH of its own under the same number. The remainders fix the
            // number of keys: nr % 340 gives D0 to D339, so a log of at least 340 QSOs has 340
            // entities.
            MainConnection().Execute(
                "INSERT INTO PQTH (P_QTHID, P_CALLID, P_DXCC, P_WAZ, P_ITU, P_WPX, P_CONTINENT) "
                "VALUES (:nr, :nr, :dxcc, :waz, :itu, :wpx, :cont)",
                {{"nr", nr},
                 {"dxcc", QString("D%1").arg(nr % 340)},
                 {"waz", 1 + nr % 40},
                 {"itu", 1 + nr % 90},
                 {"wpx", QString("P%1").arg(nr % 3000)},
                 {"cont", continents[nr % 6]}});
            // 340 is a multiple of both 10 and 4, so an entity keeps one band and is either carded
            // throughout or not at all. D17 has remainders 7 and 1: band 8, no card.
            MainConnection().Execute(
                "INSERT INTO LOGBOOK (L_QSONR, L_CALL, L_CALLID, L_QTHID, L_CONDID, L_BANDID, L_MODEID, "
                "L_MyQTHID, L_Incomplete, L_QSL_RECEIVED, L_LOTW_RECEIVED, L_eQSL_RECEIVED) "
                "VALUES (:nr, 'X', :nr, :nr, 0, :band, :mode, 1, 0, :card, 0, 0)",
                {{"nr", nr}, {"band", 1 + nr % 10}, {"mode", 1 + nr % 3}, {"card", nr % 4 == 0 ? 1 : 0}});
        }
        jet.commit();
    }
    void Close()
    {
        FreeInMemoryStatisticController();
        FreeStatisticDataModule(SettingsIni());
        FreeBandList();
        FreeModeList();
        TearDown();
    }
};

void BM_PrepareDXCCReport(benchmark::State &state)
{
    BenchLog log;
    log.Open(int(state.range(0)));
    for (auto _ : state) {
        // Freed inside the timed loop, since Prepare keeps a report it already holds and later
        // rounds would then read nothing.
        FreeInMemoryStatisticController();
        GetInMemoryStatisticController().Prepare(MainConnection(), "1", "", nullptr);
        if (GetInMemoryStatisticController().Count() != 1 ||
            GetInMemoryStatisticController().Report(0)->KeyCount() != 340)
            state.SkipWithError("report not read");
    }
    log.Close();
}
BENCHMARK(BM_PrepareDXCCReport)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_QuickStatusOfASpot(benchmark::State &state)
{
    BenchLog log;
    log.Open(int(state.range(0)));
    GetInMemoryStatisticController().Prepare(MainConnection(), "1,2,3,4,5", "", nullptr);
    TSTCheck &check = GetSTCheck(MainConnection());
    check.Clear();
    // The five keys need not meet in one QSO: D17 means nr % 20 is 17, zone 12 means it is 11.
    // Each report looks up its own key.
    check.SetDXCC("D17");
    check.SetWAZ(12);
    check.SetITU(33);
    check.SetWPX("P123");
    check.SetContinent("EU");
    check.SetBandID(8); // D17 was worked on band 8 only
    check.SetModeID(2);
    check.SetMyQTHID(1);
    for (auto _ : state) {
        const auto block = QuickStatusList(check);
        // One status is expected for each prepared statistic; QSO 697 puts D17 on band 8 in mode
        // 2.
        if (block.size() != 5 || block.front().Status < TCellStatus::Worked)
            state.SkipWithError("wrong quick status");
        benchmark::DoNotOptimize(block.data());
    }
    log.Close();
}
BENCHMARK(BM_QuickStatusOfASpot)->Arg(100000)->Unit(benchmark::kMicrosecond);

// A stored QSO's card ticked: the held reports read it before and after the write and take the difference.
void BM_ACardTickedFollowedByTheHeldReports(benchmark::State &state)
{
    BenchLog log;
    log.Open(int(state.range(0)));
    GetInMemoryStatisticController().Prepare(MainConnection(), "1,2,3,4,5", "", nullptr);
    int card = 0;
    for (auto _ : state) {
        // QSO 4242 is stored without a card (4242 % 4 is 2), so the first round sets it and each
        // later one flips it. No round writes an unchanged value.
        card = 1 - card;
        NoteQSOsAboutToChange(MainConnection(), {4242});
        MainConnection().Execute("UPDATE LOGBOOK SET L_QSL_RECEIVED = :c WHERE L_QSONR = 4242",
                                 {{"c", card}});
        FollowQSOsChanged(MainConnection(), QSOEditedSaved, 4242, nullptr);
    }
    // Ticking a card adds and removes no entity, so the 340 keys must survive; checked after the
    // loop to stay out of the timing.
    if (GetInMemoryStatisticController().Report(0)->KeyCount() != 340)
        state.SkipWithError("report lost its keys");
    log.Close();
}
BENCHMARK(BM_ACardTickedFollowedByTheHeldReports)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same change with the five reports read from the log again.
void BM_ACardTickedWithTheHeldReportsReadAgain(benchmark::State &state)
{
    BenchLog log;
    log.Open(int(state.range(0)));
    GetInMemoryStatisticController().Prepare(MainConnection(), "1,2,3,4,5", "", nullptr);
    int card = 0;
    for (auto _ : state) {
        card = 1 - card;
        MainConnection().Execute("UPDATE LOGBOOK SET L_QSL_RECEIVED = :c WHERE L_QSONR = 4242",
                                 {{"c", card}});
        // No note precedes the write here, because a full read needs no earlier figures.
        GetInMemoryStatisticController().ReloadReports(MainConnection(), nullptr);
    }
    log.Close();
}
BENCHMARK(BM_ACardTickedWithTheHeldReportsReadAgain)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
