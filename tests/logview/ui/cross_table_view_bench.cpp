// The cross-table view on a log of 100,000 QSOs: opening it to its first screen, and reaching the
// last row from there.

#include "core/base/dialog_hooks.h"
#include "core/db/data_module.h"
#include "core/fixtures/log_db_fixture.h"
#include "logview/ui/cross_table_view.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Times the cross-table view on one shared log: opening a window until its first rows are placed,
// and the same followed by a jump to the last row. Both benchmarks call Log() ahead of their timed
// loop, and its first call fills the log, so inserting the rows is not measured. Each iteration
// builds its own window, and the checks and counters run while timing is paused.
constexpr int kQsos = 100000;

// A test fixture used outside a test: the constructor and destructor call SetUp and TearDown
// themselves, and the empty TestBody makes the class concrete.
struct HundredThousandLog : tnk::test::DataModuleTest {
    void TestBody() override {}
    HundredThousandLog()
    {
        SetUp();
        OpenFixtureLog();
        tnk::jet::Connection &db = MainConnection().Jet();
        db.beginTransaction();
        // i % 5 picks the band, so ids 2 and 3 get a fifth of the QSOs each: 40,000 of the 100,000
        // together, the count BM_FirstScreenThenLastRow checks.
        const int bands[] = {1, 2, 3, 5, 7};
        for (int i = 1; i <= kQsos; ++i)
            db.execute("INSERT INTO LOGBOOK (L_QSONR, L_CALL, L_CALLID, L_CONDID, L_BANDID, L_MODEID, L_QRG, "
                       "L_DATE, L_TIME) VALUES (:n, :c, 1, 0, :b, 1, 7000, :d, :t)",
                       {{"n", i},
                        {"c", QString("DL%1ABC").arg(i % 97)},
                        {"b", bands[i % 5]},
                        {"d", 40000.0 + i / 40},
                        {"t", (i % 1440) / 1440.0}});
        db.commit();
    }
    ~HundredThousandLog() override { TearDown(); }
};

HundredThousandLog &Log()
{
    static HundredThousandLog log;
    return log;
}

std::unique_ptr<TDialogHookScope> QuietBoxes()
{
    // Answers Ok to a message box so that none waits for input; callers hold the scope in a local
    // for the whole run.
    return std::make_unique<TDialogHookScope>([](const TMessageBoxRequest &) { return TMsgBox::Ok; });
}

void BM_OpenToFirstScreen(benchmark::State &state)
{
    Log();
    auto hooks = QuietBoxes();
    for (auto _ : state) {
        TTestWindowForm window("Bench");
        window.resize(1000, 700);
        window.show();
        QCoreApplication::processEvents(); // the view asks for its first screen
        benchmark::DoNotOptimize(window.Grid().TopNodes().size());
        state.PauseTiming();
        if (window.Grid().TopNodes().empty())
            state.SkipWithError("no rows");
        state.counters["rows read"] = window.Query().FetchedCount();
        state.ResumeTiming();
    }
}

void BM_FirstScreenThenLastRow(benchmark::State &state)
{
    Log();
    auto hooks = QuietBoxes();
    for (auto _ : state) {
        TTestWindowForm window("Bench");
        window.resize(1000, 700);
        window.show();
        QCoreApplication::processEvents();
        window.Query().Last();
        benchmark::DoNotOptimize(window.Query().RecNo());
        state.PauseTiming();
        state.counters["rows read"] = window.Query().FetchedCount();
        if (window.Query().FetchedCount() != kQsos * 2 / 5)
            state.SkipWithError("not every 80 m and 40 m row was read");
        state.ResumeTiming();
    }
}

BENCHMARK(BM_OpenToFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FirstScreenThenLastRow)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
