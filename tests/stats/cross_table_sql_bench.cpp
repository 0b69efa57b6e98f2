// Building and opening the cross table of entities by band over a log of 100,000 QSOs, counting QSO
// numbers and, in the second case, taking each cell's first date in date and time order.
#include "core/base/program_values.h"
#include "stats/cross_table_sql.h"
#include "stats/stats_fixture.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kEntities = 340;

class BenchLog : public tnk::test::StatsTest {
public:
    void TestBody() override {}
    void Open(int qsos)
    {
        SetUp();
        auto &jet = MainConnection().Jet();
        jet.beginTransaction();
        for (int nr = 1; nr <= qsos; ++nr) {
            MainConnection().Execute("INSERT INTO PQTH (P_QTHID, P_CALLID, P_DXCC) VALUES (:nr, :nr, :dxcc)",
                                     {{"nr", nr}, {"dxcc", QString("D%1").arg(nr % kEntities)}});
            // Dates run against the QSO numbers, so that the insertion order is not the time order.
            MainConnection().Execute(
                "INSERT INTO LOGBOOK (L_QSONR, L_CALL, L_CALLID, L_QTHID, L_CONDID, L_BANDID, L_MODEID, "
                "L_MyQTHID, L_Incomplete, L_DATE, L_TIME) VALUES (:nr, 'X', :nr, :nr, 0, :band, 1, 1, 0, "
                ":date, "
                ":time)",
                {{"nr", nr},
                 {"band", 1 + (nr / kEntities) % 10},
                 {"date", 45000 - nr / 50},
                 {"time", double(nr % 50) / 50}});
        }
        jet.commit();
        jet.optimize();
    }
    void Close() { TearDown(); }
};

void Run(benchmark::State &state, const QString &function)
{
    BenchLog log;
    log.Open(int(state.range(0)));
    const QStringList definition{"FieldCount=1", "Field1=P_DXCC", "PivotField=Band", "CalcField=L_DATE",
                                 "CalcFunction=" + function};
    int rows = 0;
    for (auto _ : state) {
        QStringList statement;
        BuildCrossTableSQL(MainConnection(), ProgramValues(), &definition, definition, statement);
        tnk::jet::Query q = MainConnection().OpenQuery(statement.join(u'\n'));
        rows = q.fetchAll();
        if (rows != kEntities || q.columnCount() != 11)
            state.SkipWithError("cross table not built");
    }
    state.counters["rows"] = rows;
    log.Close();
}

void BM_EntitiesByBandCount(benchmark::State &state)
{
    Run(state, "0");
}
BENCHMARK(BM_EntitiesByBandCount)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_EntitiesByBandFirstDate(benchmark::State &state)
{
    Run(state, "1");
}
BENCHMARK(BM_EntitiesByBandFirstDate)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
