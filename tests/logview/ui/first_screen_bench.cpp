// The first screen of the log view a user opens first: Ctrl+L ("Logbuch Ansicht (letzte)") on a log whose
// last view is the delivered default (in date order, newest first), the same window opened on its last
// view and followed through the event loop to its first painted screen, and a click on the header of the
// date, call and band columns in either direction.
//
// The log is the user's log (tests/support/user_log) with the planner statistics the program leaves
// after an import: with them SQLite plans the view's statement differently than on a log without any.
// Beside each, in the same run, the least work for the same screen on SQLite's own handle (no Jet layer,
// no QVariant): the statement the window shows, prepared, stepped to its first 300 rows, each text read.
// Times to compare are CPU times, medians of the repetitions. Every size at 100,000 runs before the
// first at a million (--benchmark_filter=/1000000 by hand: the log is made anew for each size).

#include "core/base/dialog_hooks.h"
#include "core/base/settings_file.h"
#include "core/db/data_module.h"
#include "core/fixtures/log_db_fixture.h"
#include "core/fixtures/user_log_fixture.h"
#include "core/shell/main_window.h"
#include "logview/ui/grid_log_window.h"
#include "logview/ui/logview_services.h"
#include "platform/grid/widgets/grid_view.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QMdiSubWindow>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <stdexcept>

namespace {

constexpr int kFirstScreen = 300;

using tnk::test::TheUserLog;

// The user's log at that size, analysed once as the import leaves it.
void AnalysedUserLog(int qsos)
{
    static int analysed = 0;
    TheUserLog(qsos);
    if (analysed != qsos) {
        MainConnection().Jet().optimize();
        analysed = qsos;
    }
}

// The main window with its menu, made once; the log view's services registered as the program does.
TMainForm &MainWindow()
{
    static TMainForm *form = [] {
        RegisterLogviewServices();
        auto *f = new TMainForm;
        f->resize(1200, 900);
        f->show();
        qAddPostRoutine([] { delete form; });
        return f;
    }();
    return *form;
}

std::unique_ptr<TDialogHookScope> QuietBoxes()
{
    return std::make_unique<TDialogHookScope>([](const TMessageBoxRequest &) { return TMsgBox::Ok; });
}

// What Ctrl+L does: the menu's command, then its deferred initialisation and the first paint.
TGridLogWindow *PressCtrlL()
{
    TMainForm &main = MainWindow();
    QAction *action = main.MenuAction(QStringLiteral("GridWindowMnu"));
    if (!action)
        throw std::runtime_error("no command Logbuch Ansicht (letzte)");
    action->trigger();
    QCoreApplication::processEvents();
    for (QWidget *w : QApplication::topLevelWidgets())
        for (auto *window : w->findChildren<TGridLogWindow *>())
            if (window->isVisible())
                return window;
    throw std::runtime_error("no log view opened");
}

// The delivered default view is the last one; a window opened and closed writes it so.
void DefaultViewIsTheLast(int qsos)
{
    AnalysedUserLog(qsos);
    SettingsIni().WriteString(QStringLiteral("COMMON"), QStringLiteral("Last_Log_View"),
                              QStringLiteral("TGridLogWindow_Default"));
    SettingsIni().EraseSection(QStringLiteral("TGridLogWindow_Default"));
}

void Close(TGridLogWindow *window)
{
    QWidget *frame = window->parentWidget();
    delete window;
    if (qobject_cast<QMdiSubWindow *>(frame))
        delete frame;
}

// The least work for the first screen of a statement: prepared on SQLite's own handle, stepped, each
// text read as the engine holds it. The Jet text is translated before the clock runs.
class BareStatement {
public:
    explicit BareStatement(const QString &jetSql) : m_sql(MainConnection().Jet().translate(jetSql).toUtf8())
    {
    }
    int Run(int rows) const
    {
        sqlite3 *db = MainConnection().Jet().handle();
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, m_sql.constData(), int(m_sql.size()), &statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        const int columns = sqlite3_column_count(statement);
        int read = 0;
        qsizetype bytes = 0;
        while (read < rows && sqlite3_step(statement) == SQLITE_ROW) {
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

void BM_CtrlLFirstScreen(benchmark::State &state)
{
    const int qsos = int(state.range(0));
    DefaultViewIsTheLast(qsos);
    auto hooks = QuietBoxes();
    for (auto _ : state) {
        TGridLogWindow *window = PressCtrlL();
        state.PauseTiming();
        if (window->Grid().TopNodes().empty() || window->RecordCount != qsos)
            state.SkipWithError("the view does not show the log");
        if (!window->ComposedSQL().join(u' ').contains(QStringLiteral("L_DATE  Desc,L_TIME  Desc")))
            state.SkipWithError("not the date order, newest first");
        Close(window);
        state.ResumeTiming();
    }
}

// Paint events of the grid's rows, counted until the first screen has been painted.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget *viewport) { viewport->installEventFilter(this); }
    int Paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++Paints;
        return QObject::eventFilter(watched, event);
    }
};

// Everything the opening leaves to the event loop, up to the first painted screen of rows: the deferred
// initialisation that runs the view, the layout requests, the status line and the paint of the window.
void SettleFirstScreen(TGridLogWindow *window)
{
    QWidget *viewport = window->GridControl()->View()->viewport();
    PaintWatch watch(viewport);
    for (int round = 0; round < 100 && watch.Paints == 0; ++round)
        QCoreApplication::processEvents();
    // what the paint posted in turn
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    if (watch.Paints == 0)
        throw std::runtime_error("the rows were never painted");
}

// The window's own path: OpenGridLogWindow on the last view, as the menu command calls it, and all that
// follows it in the event loop until its first screen is painted.
void BM_LastViewOpenedAndPainted(benchmark::State &state)
{
    const int qsos = int(state.range(0));
    DefaultViewIsTheLast(qsos);
    MainWindow();
    auto hooks = QuietBoxes();
    const QString last = SettingsIni().ReadString(QStringLiteral("COMMON"), QStringLiteral("Last_Log_View"));
    for (auto _ : state) {
        TGridLogWindow *window = OpenGridLogWindow(last);
        SettleFirstScreen(window);
        state.PauseTiming();
        if (window->Grid().TopNodes().empty() || window->RecordCount != qsos)
            state.SkipWithError("the view does not show the log");
        if (!window->ComposedSQL().join(u' ').contains(QStringLiteral("L_DATE  Desc,L_TIME  Desc")))
            state.SkipWithError("not the date order, newest first");
        Close(window);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

// The statement the window runs for its screen, first 300 rows on the bare handle.
void BM_CtrlLStatementBare(benchmark::State &state)
{
    const int qsos = int(state.range(0));
    DefaultViewIsTheLast(qsos);
    auto hooks = QuietBoxes();
    TGridLogWindow *window = PressCtrlL();
    const BareStatement statement(window->ComposedSQL().join(u'\n'));
    Close(window);
    for (auto _ : state)
        if (statement.Run(kFirstScreen) != kFirstScreen)
            state.SkipWithError("the statement gives no first screen");
}

// The view opened by Ctrl+L, its column sorted the other way round (untimed), then one click on its
// header sorts it the wanted way.
struct HeaderClick {
    const char *Field;
    bool Descending;
};

TGridLogWindow *OpenedAndSortedAgainst(int qsos, const HeaderClick &click, int &column)
{
    DefaultViewIsTheLast(qsos);
    TGridLogWindow *window = PressCtrlL();
    column = window->Grid().FindColumnByField(QString::fromLatin1(click.Field));
    if (column < 0)
        throw std::runtime_error("no such column");
    for (int i = 0; i < 3; ++i) {
        const tnk::grid::TGridColumn &c = window->Grid().Column(column);
        const bool sortedAgainst =
            c.SortIndex >= 0 && (c.SortOrder == Qt::DescendingOrder) != click.Descending;
        if (sortedAgainst)
            return window;
        window->ColumnClick(column, Qt::NoModifier);
    }
    throw std::runtime_error("the header does not turn the order round");
}

bool SortedAsWanted(TGridLogWindow *window, int column, const HeaderClick &click)
{
    const tnk::grid::TGridColumn &c = window->Grid().Column(column);
    return c.SortIndex >= 0 && (c.SortOrder == Qt::DescendingOrder) == click.Descending &&
           !window->Grid().TopNodes().empty();
}

void BM_HeaderClick(benchmark::State &state, HeaderClick click)
{
    const int qsos = int(state.range(0));
    auto hooks = QuietBoxes();
    int column = -1;
    TGridLogWindow *window = OpenedAndSortedAgainst(qsos, click, column);
    for (auto _ : state) {
        window->ColumnClick(column, Qt::NoModifier);
        QCoreApplication::processEvents(); // the first paint of the new order
        state.PauseTiming();
        if (!SortedAsWanted(window, column, click) || window->RecordCount != qsos)
            state.SkipWithError("not sorted the wanted way over the log");
        window->ColumnClick(column, Qt::NoModifier);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    Close(window);
}

void BM_HeaderClickStatementBare(benchmark::State &state, HeaderClick click)
{
    const int qsos = int(state.range(0));
    auto hooks = QuietBoxes();
    int column = -1;
    TGridLogWindow *window = OpenedAndSortedAgainst(qsos, click, column);
    window->ColumnClick(column, Qt::NoModifier);
    if (!SortedAsWanted(window, column, click))
        state.SkipWithError("not sorted the wanted way");
    const BareStatement statement(window->ComposedSQL().join(u'\n'));
    Close(window);
    for (auto _ : state)
        if (statement.Run(kFirstScreen) != kFirstScreen)
            state.SkipWithError("the statement gives no first screen");
}

void Register(int qsos, int repetitions)
{
    const auto tuned = [&](benchmark::internal::Benchmark *b, int iterations) {
        b->Arg(qsos)->Unit(benchmark::kMillisecond)->Iterations(iterations)->Repetitions(repetitions);
        b->ReportAggregatesOnly(true);
    };
    tuned(benchmark::RegisterBenchmark("BM_LastViewOpenedAndPainted", BM_LastViewOpenedAndPainted), 5);
    tuned(benchmark::RegisterBenchmark("BM_CtrlLFirstScreen", BM_CtrlLFirstScreen), 1);
    tuned(benchmark::RegisterBenchmark("BM_CtrlLStatementBare", BM_CtrlLStatementBare), 5);
    for (const HeaderClick click :
         {HeaderClick{"L_DATE", false}, HeaderClick{"L_DATE", true}, HeaderClick{"L_CALL", false},
          HeaderClick{"L_CALL", true}, HeaderClick{"BAND", false}, HeaderClick{"BAND", true}}) {
        const std::string name = std::string(click.Field) + (click.Descending ? "_Desc" : "_Asc");
        tuned(benchmark::RegisterBenchmark(("BM_HeaderClick_" + name).c_str(), BM_HeaderClick, click), 1);
        tuned(benchmark::RegisterBenchmark(("BM_HeaderClickStatementBare_" + name).c_str(),
                                           BM_HeaderClickStatementBare, click),
              5);
    }
}

const bool registered = (Register(100000, 5), Register(1000000, 3), true);

} // namespace
