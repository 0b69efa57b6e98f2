// A log of 100,000 QSOs in the table view: opening it to its first screen, re-running it after a
// filter, reading every row in load-all mode, grouping it by band and filtering it by two columns.
//
// The "User" benchmarks do the same on a log like a user's (tests/support/user_log): 30 % distinct calls
// with their call-book and QTH rows, twenty years, a spread of bands and modes, and no planner statistics
// beyond those the program makes itself. Opening shows the first screen; clearing a filter re-reads the
// log with a QSO of the filter focused, in the default order and in a view sorted by call; a click on
// the call header re-reads it in call order with a QSO focused. Beside each, in the same run, the least
// work for the same result on SQLite's own handle (no Jet layer, no QVariant): the view's statement
// prepared and stepped to its first screen of rows, each text read (for the call order also the bare
// ORDER BY L_CALL), or stepped through every row for load-all, which also reports the process's memory.
// Every size at 100,000 runs before the first at a million (--benchmark_filter=/1000000, by hand: the
// log is made anew for each size and the million takes minutes).

#include "core/base/dialog_hooks.h"
#include "core/db/data_module.h"
#include "core/fixtures/log_db_fixture.h"
#include "core/fixtures/user_log_fixture.h"
#include "logview/ui/grid_log_window.h"
#include "platform/grid/widgets/grid_view.h"

#include <QCoreApplication>
#include <QFile>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <sys/resource.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <stdexcept>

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

// Page faults, user and system time of a stretch of work: a page touched first costs tens of microseconds
// on a virtual machine, so a load that takes new memory shows it here while its reference, warm, does not.
class FaultsAndTimes {
public:
    FaultsAndTimes() { getrusage(RUSAGE_SELF, &m_start); }
    void Count(benchmark::State &state) const
    {
        rusage now{};
        getrusage(RUSAGE_SELF, &now);
        const auto ms = [](const timeval &a, const timeval &b) {
            return double(b.tv_sec - a.tv_sec) * 1e3 + double(b.tv_usec - a.tv_usec) / 1e3;
        };
        state.counters["faults"] = double(now.ru_minflt - m_start.ru_minflt);
        state.counters["user ms"] = ms(m_start.ru_utime, now.ru_utime);
        state.counters["sys ms"] = ms(m_start.ru_stime, now.ru_stime);
    }

private:
    rusage m_start{};
};

int RowsRead(tnk::dataset::TDataSet &ds)
{
    int read = 0;
    for (int r = 0; r < ds.FetchedCount(); ++r)
        read += ds.RowRead(r) ? 1 : 0;
    return read;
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

// ---- the user's log ---------------------------------------------------------------------------------

constexpr int kFirstScreen = 300;

// The least work for rows of a statement: prepared on SQLite's own handle, stepped, each text read as the
// engine holds it; every row when rows < 0. The Jet text is translated before the clock runs.
class BareStatement {
public:
    explicit BareStatement(const QString &jetSql) : m_sql(MainConnection().Jet().translate(jetSql).toUtf8()) {}
    int Run(int rows) const
    {
        sqlite3 *db = MainConnection().Jet().handle();
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, m_sql.constData(), int(m_sql.size()), &statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        const int columns = sqlite3_column_count(statement);
        int read = 0;
        qsizetype bytes = 0;
        while ((rows < 0 || read < rows) && sqlite3_step(statement) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c)
                if (sqlite3_column_type(statement, c) == SQLITE_TEXT) {
                    benchmark::DoNotOptimize(sqlite3_column_text(statement, c));
                    bytes += sqlite3_column_bytes(statement, c);
                }
            ++read;
        }
        sqlite3_finalize(statement);
        benchmark::DoNotOptimize(bytes);
        return read;
    }

private:
    QByteArray m_sql;
};

// The view's statement with its order replaced.
QString WithOrder(const QStringList &composed, const QString &order)
{
    QStringList lines = composed;
    if (!lines.isEmpty() && lines.last().startsWith(QStringLiteral("Order by"), Qt::CaseInsensitive))
        lines.removeLast();
    return (lines << order).join(u'\n');
}

void SortByCall(TGridLogWindow *window)
{
    window->ColumnClick(window->Grid().FindColumnByField("L_CALL"), Qt::NoModifier);
    if (!window->ComposedSQL().join(u' ').contains(QStringLiteral("Order by L_CALL"), Qt::CaseInsensitive))
        throw std::runtime_error("not sorted by call");
}

void BM_UserOpenToFirstScreen(benchmark::State &state)
{
    const int qsos = int(state.range(0));
    TheUserLog(qsos);
    auto hooks = QuietBoxes();
    for (auto _ : state) {
        TGridLogWindow *window = OpenGridLogWindow("BenchUser");
        window->resize(1000, 700);
        window->show();
        QCoreApplication::processEvents(); // the deferred initialisation runs the view and paints it
        state.PauseTiming();
        state.counters["rows read"] = RowsRead(window->TabQuery());
        if (window->Grid().TopNodes().empty() || window->RecordCount != qsos)
            state.SkipWithError("the view does not show the log");
        delete window;
        state.ResumeTiming();
    }
}

// The reference of opening and of clearing a filter: the view's statement to its first screen.
void BM_UserFirstScreenBare(benchmark::State &state)
{
    const int qsos = int(state.range(0));
    auto hooks = QuietBoxes();
    TGridLogWindow *window = OpenUserView(qsos);
    const BareStatement statement(window->TabQuery().SQL());
    delete window;
    for (auto _ : state)
        if (statement.Run(kFirstScreen) != kFirstScreen)
            state.SkipWithError("the statement gives no first screen");
}

// A filter on one call, its QSO focused, then the filter cleared: the window reads the whole log again
// and keeps the focused QSO.
void ClearFilter(benchmark::State &state, bool byCall)
{
    const int qsos = int(state.range(0));
    auto hooks = QuietBoxes();
    TGridLogWindow *window = OpenUserView(qsos);
    if (byCall)
        SortByCall(window);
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

void BM_UserClearFilter(benchmark::State &state)
{
    ClearFilter(state, false);
}

void BM_UserClearFilterSortedByCall(benchmark::State &state)
{
    ClearFilter(state, true);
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
        // Back to the date order, untimed.
        window->ColumnClick(window->Grid().FindColumnByField("L_DATE"), Qt::NoModifier);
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
        if (!window->ComposedSQL().join(u' ').contains(QStringLiteral("Order by L_CALL"), Qt::CaseInsensitive))
            state.SkipWithError("not sorted by call");
        state.ResumeTiming();
    }
    delete window;
}

// The references of the call order: the window's statement in call order to its first screen, and the
// bare ORDER BY L_CALL.
void CallOrderFirstScreen(benchmark::State &state, bool windowsOrder)
{
    const int qsos = int(state.range(0));
    auto hooks = QuietBoxes();
    TGridLogWindow *window = OpenUserView(qsos);
    SortByCall(window);
    const BareStatement statement(windowsOrder ? window->TabQuery().SQL()
                                               : WithOrder(window->ComposedSQL(), QStringLiteral("ORDER BY L_CALL")));
    delete window;
    for (auto _ : state)
        if (statement.Run(kFirstScreen) != kFirstScreen)
            state.SkipWithError("the statement gives no first screen");
}

void BM_UserSortByCallStatementBare(benchmark::State &state)
{
    CallOrderFirstScreen(state, true);
}

void BM_UserOrderByCallBare(benchmark::State &state)
{
    CallOrderFirstScreen(state, false);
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
        const FaultsAndTimes used;
        state.ResumeTiming();
        window->LoadAllRecords();
        state.PauseTiming();
        used.Count(state);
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

// The reference: every row of the view's statement stepped, each text read.
void BM_UserLoadAllRowsBare(benchmark::State &state)
{
    const int qsos = int(state.range(0));
    auto hooks = QuietBoxes();
    TGridLogWindow *window = OpenUserView(qsos);
    const BareStatement statement(window->TabQuery().SQL());
    delete window;
    for (auto _ : state) {
        const FaultsAndTimes used;
        if (statement.Run(-1) != qsos)
            state.SkipWithError("the statement does not give every QSO");
        used.Count(state);
    }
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

// The reference: the two-column statement run to its first screen by the engine alone.
void BM_UserTwoColumnFilterStatementOnly(benchmark::State &state)
{
    const int qsos = int(state.range(0));
    auto hooks = QuietBoxes();
    TGridLogWindow *window = OpenUserView(qsos);
    tnk::grid::TGridModel &g = window->Grid();
    const int band = g.FindColumnByField("BAND"), mode = g.FindColumnByField("MODE");
    window->GridControl()->FilterColumnByValue(band, "20m");
    window->GridControl()->FilterColumnByValue(mode, window->FilterValues(mode).value(0));
    const BareStatement statement(window->TabQuery().SQL());
    delete window;
    for (auto _ : state)
        if (statement.Run(kFirstScreen) <= 0)
            state.SkipWithError("the statement gives no QSO");
}

BENCHMARK(BM_OpenToFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RequeryAfterFilter)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_LoadAllRows)->Unit(benchmark::kMillisecond)->Iterations(2);

// Each pair beside its reference; the times to compare are CPU times (the machine may be shared).
void UserBenchmarks(int qsos, int iterations)
{
    const auto add = [&](const char *name, void (*function)(benchmark::State &), int times) {
        benchmark::RegisterBenchmark(name, function)->Arg(qsos)->Unit(benchmark::kMillisecond)->Iterations(times);
    };
    add("BM_UserOpenToFirstScreen", BM_UserOpenToFirstScreen, iterations);
    add("BM_UserFirstScreenBare", BM_UserFirstScreenBare, 10 * iterations);
    add("BM_UserClearFilter", BM_UserClearFilter, iterations);
    add("BM_UserClearFilterSortedByCall", BM_UserClearFilterSortedByCall, iterations);
    add("BM_UserSortByCall", BM_UserSortByCall, iterations);
    add("BM_UserSortByCallStatementBare", BM_UserSortByCallStatementBare, iterations);
    add("BM_UserOrderByCallBare", BM_UserOrderByCallBare, 10 * iterations);
    add("BM_UserLoadAllRows", BM_UserLoadAllRows, 1);
    add("BM_UserLoadAllRowsBare", BM_UserLoadAllRowsBare, 1);
    add("BM_UserGroupByBand", BM_UserGroupByBand, 1);
    add("BM_UserTwoColumnFilter", BM_UserTwoColumnFilter, iterations);
    add("BM_UserTwoColumnFilterStatementOnly", BM_UserTwoColumnFilterStatementOnly, iterations);
}

const bool registered = (UserBenchmarks(100000, 3), UserBenchmarks(1000000, 1), true);

} // namespace
