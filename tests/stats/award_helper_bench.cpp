// Building the working set of a DXCC award (card and LoTW, 11 band groups and 3 mode groups) over a log
// of 100,000 QSOs: the candidate statement, the needs of every key and the award's views.
#include "stats/award_fixture.h"
#include "stats/award_helper.h"

#include "country/band_list.h"
#include "country/mode_list.h"

#include <benchmark/benchmark.h>

namespace {

// The QSOs spread over the entities by remainder, D0 to D339, and the same number serves as the
// least size of a working set.
constexpr int kEntities = 340;

class BenchLog : public tnk::test::AwardTest {
public:
    // The test base class leaves this pure virtual. The empty body lets the benchmark create the
    // fixture as a plain object, with Open and Close in place of the framework's calls.
    void TestBody() override {}
    void Open(int qsos)
    {
        SetUp();
        auto &jet = MainConnection().Jet();
        // One transaction for all inserts, as a commit for each row would dominate the setup.
        jet.beginTransaction();
        // Every entity on every band and mode, some of it already in the award.
        for (int nr = 1; nr <= qsos; ++nr) {
            MainConnection().Execute("INSERT INTO PQTH (P_QTHID, P_CALLID, P_DXCC) VALUES (:nr, :nr, :dxcc)",
                                     {{"nr", nr}, {"dxcc", QString("D%1").arg(nr % kEntities)}});
            // The band changes every 340 QSOs and the mode every 4080, so all combinations repeat
            // after 16320. QSO 5000, for example, gets band 1 + 14 % 12 = 3 and mode 1 + 1 % 4 =
            // 2.
            MainConnection().Execute(
                "INSERT INTO LOGBOOK (L_QSONR, L_CALL, L_CALLID, L_QTHID, L_CONDID, L_BANDID, L_MODEID, "
                "L_MyQTHID, L_Incomplete, L_QSL_RECEIVED, L_LOTW_RECEIVED, L_eQSL_RECEIVED) "
                "VALUES (:nr, 'X', :nr, :nr, 0, :band, :mode, 1, 0, :card, :lotw, 0)",
                {{"nr", nr},
                 {"band", 1 + (nr / kEntities) % 12},
                 {"mode", 1 + (nr / (12 * kEntities)) % 4},
                 {"card", nr % 4 == 0 ? 1 : 0},
                 {"lotw", nr % 7 == 0 ? 1 : 0}});
            // About one QSO in a hundred already has status 10, 11 or 12 in the award.
            if (nr % 97 == 0)
                Control(nr, 10 + nr % 3);
        }
        jet.commit();
        jet.optimize();
    }
    TStatisticReportRecord DXCCAward()
    {
        QStringList bands, modes;
        for (qint32 id = 1; id <= 11; ++id)
            bands << '"' + GetBandList().GroupNameOfRepID(id) + '"';
        for (qint32 id = 1; id <= 3; ++id)
            modes << '"' + GetModeList().GroupNameOfRepID(id) + '"';
        TStatisticReportRecord award = Award(bands.join(','));
        award.Modes = modes.join(',');
        return award;
    }
    void Close() { TearDown(); }
};

void BM_BuildDXCCAwardWorkingSet(benchmark::State &state)
{
    BenchLog log;
    log.Open(int(state.range(0)));
    const TStatisticReportRecord award = log.DXCCAward();
    int rows = 0;
    // Each pass builds a new helper, so its constructor, the masks and the final count are timed
    // along with the table.
    for (auto _ : state) {
        TAwardHelper helper(award, MainConnection());
        helper.LoadGroupMasks();
        helper.BuildQualifyTable();
        rows = MainConnection().Scalar("SELECT Count(*) FROM " + helper.TempTable).toInt();
        // Each entity has confirmed QSOs, so fewer rows than entities means that the build failed
        // and its time is worthless.
        if (rows < kEntities)
            state.SkipWithError("working set not built");
    }
    state.counters["rows"] = rows;
    log.Close();
}
BENCHMARK(BM_BuildDXCCAwardWorkingSet)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
