// A log of 100,000 QSOs in the table view: opening it to its first screen, re-running it after a
// filter, reading every row in load-all mode, grouping it by band and filtering it by two columns.
//
// The "User" benchmarks do the same on a log like a user's: 30 % distinct calls with their call-book
// and QTH rows, twenty years, a spread of bands and modes, and no planner statistics beyond those the
// program makes itself. Clearing a filter re-reads the log with a QSO of the filter focused; sorting by
// call re-reads it in call order with a QSO focused. Beside each, in the same run, the least work for
// the same result: the view's statement run by the engine alone (its count and its first screen of
// rows, or every row for load-all), with no window. Load-all also reports the process's resident
// memory. The "1000000" arguments do the same on a log of a million QSOs (run by hand:
// --benchmark_filter=/1000000).

#include "core/base/dialog_hooks.h"
#include "core/db/data_module.h"
#include "core/fixtures/log_db_fixture.h"
#include "core/fixtures/user_log_fixture.h"
#include "logview/ui/grid_log_window.h"
#include "platform/grid/widgets/grid_view.h"

#include <QCoreApplication>
#include <QFile>
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <map>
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

using tnk::test::TheUserLog;
using tnk::test::UserLog;

double ResidentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// The process's own memory, without the pages of files it maps (the log, read mapped, is the system's file
// cache and counts in the resident size above).
double AnonymousMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

int RowsRead(tnk::dataset::TDataSet &ds)
{
    int read = 0;
    for (int r = 0; r < ds.FetchedCount(); ++r)
        read += ds.RowRead(r) ? 1 : 0;
    return read;
}

// The engine's own work for a statement: its count, then its first rows (all when rows < 0).
int RunStatement(const QString &sql, int rows)
{
    tnk::jet::Connection &db = MainConnection().Jet();
    // Counted as cheaply as the engine can: no order, no column of the joined tables.
    const int count = db.scalar(QStringLiteral("SELECT Count(*) FROM (SELECT 1 AS [One] FROM (") + sql +
                                QStringLiteral(") LIMIT -1 OFFSET 0)"))
                          .toInt();
    tnk::jet::Query q = db.query(sql);
    // Each value looked at as the engine gives it, no value made of it: what reading the rows takes at
    // the least.
    int read = 0;
    qsizetype bytes = 0;
    while ((rows < 0 || read < rows) && q.advance()) {
        for (int c = 0; c < q.columnCount(); ++c)
            if (q.rawKind(c) == tnk::jet::Query::RawKind::Text)
                bytes += q.rawBytes(c).size();
        ++read;
    }
    benchmark::DoNotOptimize(read);
    benchmark::DoNotOptimize(bytes);
    return count;
}

// The log view on the user's log, at its size, shown.
TGridLogWindow *OpenUserView(int qsos)
{
    TheUserLog(qsos);
    TGridLogWindow *window = OpenGridLogWindow("BenchUser");
    window->resize(1000, 700);
    window->show();
    QCoreApplication::processEvents();
    return window;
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
    const int qsos = int(state.range(0));
    auto hooks = QuietBoxes();
    TGridLogWindow *window = OpenUserView(qsos);
    UserLog &log = TheUserLog(qsos);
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
        state.counters["rows read"] = RowsRead(window->TabQuery());
        state.counters["rows"] = window->RecordCount;
        if (focused < 1 || window->CurrentQSONr(true) != focused)
            state.SkipWithError("the focused QSO was lost");
        if (window->RecordCount != qsos)
            state.SkipWithError("the footer does not count every QSO");
        state.ResumeTiming();
    }
    delete window;
}

// The reference: the unfiltered statement counted and run to its first screen by the engine alone.
void BM_UserClearFilterStatementOnly(benchmark::State &state)
{
    const int qsos = int(state.range(0));
    auto hooks = QuietBoxes();
    TGridLogWindow *window = OpenUserView(qsos);
    const QString sql = window->ComposedSQL().join(u'\n');
    for (auto _ : state)
        if (RunStatement(sql, 50) != qsos)
            state.SkipWithError("the statement does not give every QSO");
    delete window;
}

void BM_UserLoadAllRows(benchmark::State &state)
{
    const int qsos = int(state.range(0));
    auto hooks = QuietBoxes();
    for (auto _ : state) {
        state.PauseTiming();
        TGridLogWindow *window = OpenUserView(qsos);
        const double before = ResidentMegabytes();
        const double anonymousBefore = AnonymousMegabytes();
        state.ResumeTiming();
        window->LoadAllRecords();
        state.PauseTiming();
        state.counters["rows"] = window->Grid().DataRowCount();
        state.counters["RSS MB"] = ResidentMegabytes();
        state.counters["RSS growth MB"] = ResidentMegabytes() - before;
        state.counters["anon MB"] = AnonymousMegabytes();
        state.counters["anon growth MB"] = AnonymousMegabytes() - anonymousBefore;
        if (window->Grid().DataRowCount() != qsos)
            state.SkipWithError("not every row was read");
        delete window;
        state.ResumeTiming();
    }
}

// The reference: every row of the view's statement read by the engine alone.
void BM_UserLoadAllRowsStatementOnly(benchmark::State &state)
{
    const int qsos = int(state.range(0));
    auto hooks = QuietBoxes();
    TGridLogWindow *window = OpenUserView(qsos);
    const QString sql = window->ComposedSQL().join(u'\n');
    for (auto _ : state)
        RunStatement(sql, -1);
    delete window;
}

// A QSO in the middle of the log focused, then a click on the call column's header: the log in call
// order, the QSO still focused.
void BM_UserSortByCall(benchmark::State &state)
{
    const int qsos = int(state.range(0));
    auto hooks = QuietBoxes();
    TGridLogWindow *window = OpenUserView(qsos);
    const int column = window->Grid().FindColumnByField("L_CALL");
    for (auto _ : state) {
        state.PauseTiming();
        window->MoveFocus(0);
        window->TabQuery().SeekKey("L_QSONR", qlonglong(qsos / 2));
        window->Grid().SetFocusedNode(window->Grid().FindNodeByKey(qlonglong(qsos / 2)));
        const qint32 focused = window->CurrentQSONr(true);
        state.ResumeTiming();
        window->ColumnClick(column, Qt::NoModifier);
        state.PauseTiming();
        state.counters["rows read"] = RowsRead(window->TabQuery());
        if (focused != qsos / 2 || window->CurrentQSONr(true) != focused)
            state.SkipWithError("the focused QSO was lost");
        if (!window->ComposedSQL().join(u' ').contains(QStringLiteral("L_CALL"), Qt::CaseInsensitive))
            state.SkipWithError("not sorted by call");
        state.ResumeTiming();
    }
    delete window;
}

// The reference: the statement in call order counted and run to its first screen by the engine alone.
void BM_UserSortByCallStatementOnly(benchmark::State &state)
{
    const int qsos = int(state.range(0));
    auto hooks = QuietBoxes();
    TGridLogWindow *window = OpenUserView(qsos);
    window->ColumnClick(window->Grid().FindColumnByField("L_CALL"), Qt::NoModifier);
    const QString sql = window->ComposedSQL().join(u'\n');
    for (auto _ : state)
        RunStatement(sql, 50);
    delete window;
}

// Grouping by band: the header dropped on the group panel makes the view read every row and group it.
// Measured beside BM_UserLoadAllRows, which reads every row alone.
void BM_UserGroupByBand(benchmark::State &state)
{
    const int qsos = int(state.range(0));
    auto hooks = QuietBoxes();
    for (auto _ : state) {
        state.PauseTiming();
        TGridLogWindow *window = OpenUserView(qsos);
        const int band = window->Grid().FindColumnByField("BAND");
        state.ResumeTiming();
        window->GroupingChanged({band});
        state.PauseTiming();
        tnk::grid::TGridModel &g = window->Grid();
        state.counters["groups"] = double(g.TopNodes().size());
        if (g.Mode() != tnk::grid::TGridMode::LoadAll || g.DataRowCount() != qsos || g.TopNodes().size() < 2)
            state.SkipWithError("not grouped over every row");
        delete window;
        state.ResumeTiming();
    }
}

// The view filtered by band, then a mode picked in the mode column's drop-down: the statement with both
// conditions re-run to its first screen.
void BM_UserTwoColumnFilter(benchmark::State &state)
{
    const int qsos = int(state.range(0));
    auto hooks = QuietBoxes();
    TGridLogWindow *window = OpenUserView(qsos);
    tnk::grid::TGridModel &g = window->Grid();
    tnk::grid::TGridControl *control = window->GridControl();
    const int band = g.FindColumnByField("BAND"), mode = g.FindColumnByField("MODE");
    const QVariant cw = window->FilterValues(mode).value(0);
    for (auto _ : state) {
        state.PauseTiming();
        g.ClearFilter();
        control->FilterColumnByValue(band, "20m");
        state.ResumeTiming();
        control->FilterColumnByValue(mode, cw);
        state.PauseTiming();
        state.counters["rows read"] = RowsRead(window->TabQuery());
        state.counters["rows"] = window->RecordCount;
        if (g.Mode() != tnk::grid::TGridMode::Partial || window->RecordCount <= 0 ||
            window->RecordCount >= qsos / 10 || window->Query().AppliedFilterCond.isEmpty())
            state.SkipWithError("not filtered by both columns");
        state.ResumeTiming();
    }
    delete window;
}

// The reference: the two-column statement counted and run to its first screen by the engine alone.
void BM_UserTwoColumnFilterStatementOnly(benchmark::State &state)
{
    const int qsos = int(state.range(0));
    auto hooks = QuietBoxes();
    TGridLogWindow *window = OpenUserView(qsos);
    tnk::grid::TGridModel &g = window->Grid();
    const int band = g.FindColumnByField("BAND"), mode = g.FindColumnByField("MODE");
    window->GridControl()->FilterColumnByValue(band, "20m");
    window->GridControl()->FilterColumnByValue(mode, window->FilterValues(mode).value(0));
    const QString sql = window->ComposedSQL().join(u'\n');
    for (auto _ : state)
        if (RunStatement(sql, 50) <= 0)
            state.SkipWithError("the statement gives no QSO");
    delete window;
}

BENCHMARK(BM_OpenToFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RequeryAfterFilter)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_LoadAllRows)->Unit(benchmark::kMillisecond)->Iterations(2);
#define USER_BENCHMARK(name, iterations)                                                                     \
    BENCHMARK(name)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(iterations)->UseRealTime();      \
    BENCHMARK(name)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime()

USER_BENCHMARK(BM_UserClearFilter, 3);
USER_BENCHMARK(BM_UserClearFilterStatementOnly, 3);
USER_BENCHMARK(BM_UserSortByCall, 3);
USER_BENCHMARK(BM_UserSortByCallStatementOnly, 3);
USER_BENCHMARK(BM_UserLoadAllRows, 1);
USER_BENCHMARK(BM_UserLoadAllRowsStatementOnly, 1);
USER_BENCHMARK(BM_UserGroupByBand, 1);
USER_BENCHMARK(BM_UserTwoColumnFilter, 3);
USER_BENCHMARK(BM_UserTwoColumnFilterStatementOnly, 3);

} // namespace
