// Loads 100,000 QSOs into the grid in load-all mode, grouped by band and mode.
#include "grid_fixture.h"
#include "platform/grid/grid_model.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Only the loop over state is timed; writing the log beforehand is not. Data set and model are
// made anew in each round, so no round profits from rows already loaded.
void LoadAllGrouped(benchmark::State &state)
{
    QTemporaryDir dir;
    tnk::jet::Connection db;
    const char *bands[] = {"160M", "80M", "40M", "30M", "20M", "17M", "15M", "12M", "10M", "6M"};
    const char *modes[] = {"CW", "SSB", "FM", "RTTY", "FT8", "PSK31"};
    QStringList rows;
    // The numbers follow from i alone: i = 1 gives "1,DL1AB,12M,SSB,1". Band and mode together
    // repeat after 30 rows.
    for (int i = 1; i <= 100000; ++i)
        rows << QStringLiteral("%1,DL%2AB,%3,%4,%5")
                    .arg(i)
                    .arg(i % 9973)
                    .arg(bands[(i * 7) % 10])
                    .arg(modes[(i * 13) % 6])
                    .arg(i % 2);
    tnk::test::CreateGridLog(db, dir.filePath("b.mdb"), rows);
    for (auto _ : state) {
        tnk::dataset::TDataSet ds;
        tnk::test::OpenGridLog(ds, db);
        tnk::grid::TGridModel model;
        model.SetKeyFieldName("NR");
        model.SetDataSet(&ds);
        model.CreateDefaultColumns();
        model.SetGrouping({model.FindColumnByField("BAND"), model.FindColumnByField("MODE")});
        model.Footer().push_back({0, tnk::grid::TSummaryKind::Count, {}, {}, 0});
        model.Rebuild();
        benchmark::DoNotOptimize(model.DataRowCount());
        // A load that loses rows would look fast, so a wrong count is reported as an error instead
        // of a time.
        if (model.DataRowCount() != 100000)
            state.SkipWithError("rows missing");
    }
}
BENCHMARK(LoadAllGrouped)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
