// The statistic check's S_KEY of one logged QSO from a key table of 100,000 rows.
#include "stats/stat_check.h"
#include "stats/stats_fixture.h"
#include "stats/variable_stats.h"

#include <benchmark/benchmark.h>

namespace {

// Lets a benchmark use the test fixture outside a test run. The empty TestBody only makes the
// class concrete, and Open and Close call SetUp and TearDown by hand, so they must be paired.
class BenchLog : public tnk::test::StatsTest {
public:
    void TestBody() override {}
    void Open(int keys)
    {
        SetUp();
        FreeVarStatLists();
        AddStat({1, "Castles", "S_Key", "CASTLEKEYS", "", "V"});
        GetVarStatListforStat(MainConnection()); // makes the key table
        auto &jet = MainConnection().Jet();
        jet.beginTransaction();
        // The remainder gives 5,000 different keys, so with 100,000 rows each key occurs 20 times
        // while every QSO number is unique.
        for (int nr = 1; nr <= keys; ++nr)
            MainConnection().Execute("INSERT INTO CASTLEKEYS (S_Key, S_QSONR) VALUES (:k, :nr)",
                                     {{"k", QString("DL-%1").arg(nr % 5000)}, {"nr", nr}});
        jet.commit();
        jet.optimize();
    }
    void Close()
    {
        FreeVarStatLists();
        TearDown();
    }
};

void BM_KeyOfOneQSO(benchmark::State &state)
{
    BenchLog log;
    log.Open(int(state.range(0)));
    TSTCheck check(MainConnection());
    if (!check.FindStatByName("Castles"))
        state.SkipWithError("no statistic");
    qint32 nr = 1;
    for (auto _ : state) {
        check.QSONr = nr;
        if (check.FieldValue("S_KEY").isEmpty())
            state.SkipWithError("no key");
        // Walks from 1 to 99991 and then starts again at 1, so each number looked up has a row in
        // the key table.
        nr = nr % 99991 + 1;
    }
    log.Close();
}
BENCHMARK(BM_KeyOfOneQSO)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace
