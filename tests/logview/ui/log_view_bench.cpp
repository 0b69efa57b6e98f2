// A log of 100,000 QSOs in the table view: opening it to its first screen, re-running it after a
// filter, and reading every row in load-all mode.
//
// The "User" benchmarks do the same on a log like a user's: 30,000 distinct calls with their call-book
// and QTH rows, twenty years, a spread of bands and modes, and no planner statistics beyond those the
// program makes itself. Clearing a filter re-reads the log with a QSO of the filter focused.

#include "core/base/dialog_hooks.h"
#include "core/db/data_module.h"
#include "core/fixtures/log_db_fixture.h"
#include "logview/ui/grid_log_window.h"
#include "support/user_log.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kQsos = 100000;

// The program folder with a log of generated QSOs, made once for all benchmarks.
struct HundredThousandLog : tnk::test::DataModuleTest {
    void TestBody() override {}
    HundredThousandLog()
    {
        SetUp();
        OpenFixtureLog();
        tnk::jet::Connection &db = MainConnection().Jet();
        db.beginTransaction();
        const char *prefixes[] = {"DL", "K", "G", "JA", "VK", "OH", "I", "F", "EA", "W"};
        const int bands[] = {1, 2, 3, 5, 7};
        const int qrgs[] = {1820, 3510, 7010, 14010, 21010};
        for (int i = 1; i <= kQsos; ++i) {
            const int b = i % 5;
            db.execute("INSERT INTO LOGBOOK (L_QSONR, L_CALL, L_CALLID, L_CONDID, L_BANDID, L_MODEID, L_QRG, "
                       "L_DATE, L_TIME, L_QSL_MGR) VALUES (:n, :c, 1, 0, :b, 1, :q, :d, :t, :m)",
                       {{"n", i},
                        {"c", QString("%1%2ABC").arg(prefixes[i % 10]).arg(i % 97)},
                        {"b", bands[b]},
                        {"q", qrgs[b]},
                        {"d", 40000.0 + i / 40},
                        {"t", (i % 1440) / 1440.0},
                        {"m", i % 50 == 0 ? QVariant("DL1MGR") : QVariant()}});
        }
        db.commit();
        DBForm().QSORowCount = kQsos;
    }
    ~HundredThousandLog() override { TearDown(); }
};

HundredThousandLog &Log()
{
    static HundredThousandLog log;
    return log;
}

// A user's log: the window reads it as it reads a log the import wrote.
struct UserLog : tnk::test::DataModuleTest {
    void TestBody() override {}
    QString LateCall; // a call whose only QSO is one of the newest
    UserLog()
    {
        SetUp();
        OpenFixtureLog();
        LateCall = tnk::test::FillUserLog(MainConnection().Jet(), kQsos);
        DBForm().QSORowCount = kQsos;
    }
    ~UserLog() override { TearDown(); }
};

UserLog &TheUserLog()
{
    static UserLog log;
    return log;
}

std::unique_ptr<TDialogHookScope> QuietBoxes()
{
    return std::make_unique<TDialogHookScope>([](const TMessageBoxRequest &) { return TMsgBox::Ok; });
}

void BM_OpenToFirstScreen(benchmark::State &state)
{
    Log();
    auto hooks = QuietBoxes();
    for (auto _ : state) {
        TGridLogWindow *window = OpenGridLogWindow("Bench");
        QCoreApplication::processEvents(); // the deferred initialisation runs the view
        benchmark::DoNotOptimize(window->Grid().TopNodes().size());
        state.PauseTiming();
        if (window->Grid().TopNodes().empty())
            state.SkipWithError("no rows");
        state.counters["rows read"] = window->TabQuery().FetchedCount();
        delete window;
        state.ResumeTiming();
    }
}

void BM_RequeryAfterFilter(benchmark::State &state)
{
    Log();
    auto hooks = QuietBoxes();
    TGridLogWindow *window = OpenGridLogWindow("Bench");
    QCoreApplication::processEvents();
    tnk::grid::TGridModel &g = window->Grid();
    bool on = false;
    for (auto _ : state) {
        g.Filter().Clear();
        on = !on;
        if (on)
            g.Filter().AddCriterion(g.FindColumnByField("L_CALL"), "L_CALL",
                                    tnk::grid::TCriteriaOperator::Equal, "DL7ABC");
        window->FilterChanged();
        benchmark::DoNotOptimize(g.TopNodes().size());
    }
    delete window;
}

// Opens the named view (untimed) and reads every row of the log into it.
void LoadAllRowsOfView(benchmark::State &state, const QString &view)
{
    auto hooks = QuietBoxes();
    for (auto _ : state) {
        state.PauseTiming();
        TGridLogWindow *window = OpenGridLogWindow(view);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        window->LoadAllRecords();
        state.PauseTiming();
        state.counters["rows"] = window->Grid().DataRowCount();
        if (window->Grid().DataRowCount() != kQsos)
            state.SkipWithError("not every row was read");
        delete window;
        state.ResumeTiming();
    }
}

void BM_LoadAllRows(benchmark::State &state)
{
    Log();
    LoadAllRowsOfView(state, "Bench");
}

// A filter on one call, its QSO focused, then the filter cleared: the window reads the whole log again
// and keeps the focused QSO.
void BM_UserClearFilter(benchmark::State &state)
{
    UserLog &log = TheUserLog();
    auto hooks = QuietBoxes();
    TGridLogWindow *window = OpenGridLogWindow("BenchUser");
    window->resize(1000, 700);
    window->show();
    QCoreApplication::processEvents();
    tnk::grid::TGridModel &g = window->Grid();
    for (auto _ : state) {
        state.PauseTiming();
        g.Filter().Clear();
        g.Filter().AddCriterion(g.FindColumnByField("L_CALL"), "L_CALL", tnk::grid::TCriteriaOperator::Equal,
                                log.LateCall);
        window->FilterChanged();
        if (g.TopNodes().empty())
            state.SkipWithError("the filter found nothing");
        else
            g.SetFocusedNode(g.TopNodes().front().get());
        const qint32 focused = window->CurrentQSONr(true);
        state.ResumeTiming();
        g.Filter().Clear();
        window->FilterChanged();
        state.PauseTiming();
        state.counters["rows read"] = window->TabQuery().FetchedCount();
        if (focused < 1 || window->CurrentQSONr(true) != focused)
            state.SkipWithError("the focused QSO was lost");
        state.ResumeTiming();
    }
    delete window;
}

void BM_UserLoadAllRows(benchmark::State &state)
{
    TheUserLog();
    LoadAllRowsOfView(state, "BenchUser");
}

BENCHMARK(BM_OpenToFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RequeryAfterFilter)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_LoadAllRows)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_UserClearFilter)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_UserLoadAllRows)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace
