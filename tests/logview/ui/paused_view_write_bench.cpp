// A schema change of the program beside a log view that reads as it scrolls, on the user's log of
// 100,000 and of a million QSOs (tests/support/user_log): the view opened to its first screen stands
// with its statement between two rows, and a table dropped on the log connection makes the view let go
// of it. Measured: the drop with the delivered view open (its statement reads the keys of the QSOs), with
// a view whose statement reads whole rows, and beside them the same drop with no view open, on SQLite's
// own handle; each with the memory the process took for it. Then the cost that the let-go moves to the
// reader: the rows of a whole-row view past what it read ahead, read from its statement started again,
// beside the same rows read with no let-go.
// Every size at 100,000 runs before the first at a million (--benchmark_filter=/1000000, by hand: the
// log is made anew for each size and the million takes minutes).

#include "core/base/dialog_hooks.h"
#include "core/db/data_module.h"
#include "core/fixtures/log_db_fixture.h"
#include "core/fixtures/user_log_fixture.h"
#include "logview/ui/grid_log_window.h"

#include <QCoreApplication>
#include <QFile>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <sys/resource.h>

#include <algorithm>
#include <memory>

namespace {

using tnk::test::TheUserLog;

// The process's own memory (without the mapped pages of the log file).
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

int PausedStatements(sqlite3 *db)
{
    int paused = 0;
    for (sqlite3_stmt *s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s))
        paused += sqlite3_stmt_busy(s) ? 1 : 0;
    return paused;
}

std::unique_ptr<TDialogHookScope> QuietBoxes()
{
    return std::make_unique<TDialogHookScope>([](const TMessageBoxRequest &) { return TMsgBox::Ok; });
}

const QString kScratch = QStringLiteral("CREATE TABLE TNK_BENCH (A SMALLINT)");
const QString kDrop = QStringLiteral("DROP TABLE TNK_BENCH");

// What a reader that stands on the log connection is: the delivered view, or whole rows of the QSOs in
// date order read by a data set as a view without the lean statements reads them.
enum class Reader { View, WholeRows };

struct PausedReader {
    std::unique_ptr<TGridLogWindow> window;
    std::unique_ptr<tnk::dataset::TDataSet> rows;
    PausedReader(Reader kind)
    {
        if (kind == Reader::View) {
            window.reset(OpenGridLogWindow("BenchPaused"));
            window->resize(1000, 700);
            window->show();
            QCoreApplication::processEvents();
            return;
        }
        rows = std::make_unique<tnk::dataset::TDataSet>();
        rows->SetConnection(&MainConnection().Jet());
        rows->SetSQL(QStringLiteral("SELECT * FROM QSO ORDER BY L_DATE, L_TIME, L_QSONR"));
        rows->SetBatchSize(100);
        rows->Open();
    }
    tnk::dataset::TDataSet &DataSet() { return window ? window->TabQuery() : *rows; }
};

void DropBeside(benchmark::State &state, Reader kind)
{
    const int qsos = int(state.range(0));
    TheUserLog(qsos);
    auto hooks = QuietBoxes();
    TZDQ_ADOConnection &log = MainConnection();
    double megabytes = 0;
    rusage start{}, end{};
    double userMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        log.Execute(kScratch);
        PausedReader reader(kind);
        if (PausedStatements(log.Jet().handle()) == 0)
            state.SkipWithError("no statement stands between two rows");
        const double before = AnonymousMegabytes();
        getrusage(RUSAGE_SELF, &start);
        state.ResumeTiming();
        log.Execute(kDrop);
        state.PauseTiming();
        getrusage(RUSAGE_SELF, &end);
        megabytes = std::max(megabytes, AnonymousMegabytes() - before);
        userMs = double(end.ru_utime.tv_sec - start.ru_utime.tv_sec) * 1e3 +
                 double(end.ru_utime.tv_usec - start.ru_utime.tv_usec) / 1e3;
        if (PausedStatements(log.Jet().handle()) != 0)
            state.SkipWithError("the reader still holds its statement");
        state.ResumeTiming();
    }
    state.counters["MB taken"] = megabytes;
    state.counters["user ms"] = userMs;
}

void BM_DropBesideTheView(benchmark::State &state)
{
    DropBeside(state, Reader::View);
}

void BM_DropBesideWholeRows(benchmark::State &state)
{
    DropBeside(state, Reader::WholeRows);
}

// The least work: the same drop on SQLite's own handle of the log, nothing reading.
void BM_DropBare(benchmark::State &state)
{
    const int qsos = int(state.range(0));
    const QByteArray file = MainConnection().Jet().fileName().toUtf8();
    (void)TheUserLog(qsos);
    MainConnection().Close();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3_exec(db, "CREATE TABLE TNK_BENCH (A SMALLINT)", nullptr, nullptr, nullptr);
        state.ResumeTiming();
        if (sqlite3_exec(db, "DROP TABLE TNK_BENCH", nullptr, nullptr, nullptr) != SQLITE_OK)
            state.SkipWithError(sqlite3_errmsg(db));
    }
    sqlite3_close(db);
    MainConnection().Open();
}

// The whole-row reader reads 100,000 rows on from its first screen: after a let-go (the rows read ahead,
// then the statement started again over the rows it gave), or without one.
void ReadOn(benchmark::State &state, bool letGo)
{
    const int qsos = int(state.range(0));
    TheUserLog(qsos);
    auto hooks = QuietBoxes();
    TZDQ_ADOConnection &log = MainConnection();
    const int onward = std::min(100000, qsos - 200);
    for (auto _ : state) {
        state.PauseTiming();
        PausedReader reader(Reader::WholeRows);
        if (letGo) {
            log.Execute(kScratch);
            log.Execute(kDrop);
        }
        tnk::dataset::TDataSet &rows = reader.DataSet();
        const int first = rows.FetchedCount();
        state.ResumeTiming();
        while (rows.FetchedCount() < first + onward && rows.FetchMore(1000) > 0) {
        }
        state.PauseTiming();
        if (rows.FetchedCount() < first + onward)
            state.SkipWithError("the rows ended early");
        state.ResumeTiming();
    }
}

void BM_ReadOnAfterTheLetGo(benchmark::State &state)
{
    ReadOn(state, true);
}

void BM_ReadOnWithoutALetGo(benchmark::State &state)
{
    ReadOn(state, false);
}

void Register(int qsos)
{
    const auto add = [&](const char *name, void (*function)(benchmark::State &), int times) {
        benchmark::RegisterBenchmark(name, function)
            ->Arg(qsos)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(times);
    };
    add("BM_DropBesideTheView", BM_DropBesideTheView, 3);
    add("BM_DropBesideWholeRows", BM_DropBesideWholeRows, 3);
    add("BM_DropBare", BM_DropBare, 10);
    add("BM_ReadOnAfterTheLetGo", BM_ReadOnAfterTheLetGo, 2);
    add("BM_ReadOnWithoutALetGo", BM_ReadOnWithoutALetGo, 2);
}

const bool registered = (Register(100000), Register(1000000), true);

} // namespace
