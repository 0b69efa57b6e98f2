// Computing a DXCC report (entities by band and mode group, card and LoTW, with descriptions) over a
// log of 100,000 QSOs.
#include "stats/report_record.h"
#include "stats/statistics_engine.h"
#include "stats/stats_fixture.h"

#include "country/band_list.h"
#include "country/mode_list.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kEntities = 340;

// Runs the test fixture outside GoogleTest: Open and Close call SetUp and TearDown by hand, and
// the empty TestBody is there because the class could not be created without one.
class BenchLog : public tnk::test::StatsTest {
public:
    void TestBody() override {}
    void Open(int qsos)
    {
        SetUp();
        FreeStatisticController();
        FreeBandList();
        FreeModeList();
        GetBandList().RebuildGroups(false);
        GetModeList().RebuildGroups(false);
        AddStat({1, "DXCC", "P_DXCC", "PQTH", "", "M", 0, 0, 1});
        Exec("CREATE TABLE DXDESC (DKEY VARCHAR(10), DTEXT VARCHAR(40), DELETED VARCHAR(1))");
        Exec("UPDATE PRIV_STAT SET DESCTABLE = 'DXDESC', DESCKEY = 'DKEY', DESCFIELD = 'DTEXT' WHERE STATID "
             "= 1");
        auto &jet = MainConnection().Jet();
        // One transaction holds all the inserts; otherwise SQLite would commit each of them on its
        // own and filling the log would take far longer.
        jet.beginTransaction();
        // More entities described than worked, so that the needed keys are read too.
        for (int e = 0; e < kEntities + 60; ++e)
            MainConnection().Execute("INSERT INTO DXDESC (DKEY, DTEXT, DELETED) VALUES (:k, :t, :d)",
                                     {{"k", QString("D%1").arg(e)},
                                      {"t", QString("Entity %1").arg(e)},
                                      {"d", e % 50 == 0 ? "Y" : "N"}});
        // Every entity on every band and mode, as on a log of years.
        for (int nr = 1; nr <= qsos; ++nr) {
            MainConnection().Execute("INSERT INTO PQTH (P_QTHID, P_CALLID, P_DXCC) VALUES (:nr, :nr, :dxcc)",
                                     {{"nr", nr}, {"dxcc", QString("D%1").arg(nr % kEntities)}});
            // For nr 3401 the key is D1, the band 1 + 10 % 10 = 1 and the mode 1 + 1 % 6 = 2; a
            // full round takes 340 * 10 * 6 = 20400 QSOs. As 4 divides 340, cards fall on the same
            // quarter of the entities in every round, while LoTW marks wander over all of them.
            // Another kEntities can change that.
            MainConnection().Execute(
                "INSERT INTO LOGBOOK (L_QSONR, L_CALL, L_CALLID, L_QTHID, L_CONDID, L_BANDID, L_MODEID, "
                "L_MyQTHID, L_Incomplete, L_QSL_RECEIVED, L_LOTW_RECEIVED, L_eQSL_RECEIVED) "
                "VALUES (:nr, 'X', :nr, :nr, 0, :band, :mode, 1, 0, :card, :lotw, 0)",
                {{"nr", nr},
                 {"band", 1 + (nr / kEntities) % 10},
                 {"mode", 1 + (nr / (10 * kEntities)) % 6},
                 {"card", nr % 4 == 0 ? 1 : 0},
                 {"lotw", nr % 7 == 0 ? 1 : 0}});
        }
        jet.commit();
        jet.optimize();
    }
    void Close()
    {
        FreeStatisticController();
        FreeBandList();
        FreeModeList();
        TearDown();
    }
};

void BM_CalculateDXCCReport(benchmark::State &state)
{
    BenchLog log;
    log.Open(int(state.range(0)));
    TStatisticReportRecord definition;
    definition.CurrentStatID = 1;
    TInMemoryStatisticReport report(MainConnection(), definition);
    for (auto _ : state) {
        // Of the 400 described keys 8 are marked deleted, which leaves 392 rows. The worked ones
        // among them are 333, so a report that lost the needed keys falls below 340 and fails too.
        if (!report.Calculate() || report.Count() < kEntities)
            state.SkipWithError("report not computed");
    }
    state.counters["keys"] = report.Count();
    log.Close();
}
BENCHMARK(BM_CalculateDXCCReport)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
