// The DXCC search arguments page on the delivered country database: opening it, moving through the
// entity list, and choosing an entity with thousands of arguments.

#include "core/base/dialog_hooks.h"
#include "core/base/settings_file.h"
#include "country/country_db.h"
#include "country/ui/country_table_window.h"
#include "support/test_support.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Holds a temporary copy of the database and the window on it for one benchmark. `home` is
// declared first and therefore destroyed last, after the window and database are gone. The hook
// answers No to message boxes, so none waits for a user during a run.
struct TDeliveredWindow {
    tnk::test::TempHome home;
    TDialogHookScope quiet{[](const TMessageBoxRequest &) { return TMsgBox::No; }};
    TCtryTabForm *window = nullptr;

    bool Open()
    {
        ResetSettingsIni();
        const QString copy = home.file("VORAVI.VOZ");
        QFile::copy(QStringLiteral(TNK_COUNTRY_DB), copy);
        // A copy takes over the permissions of its source, which may be read-only, so writing is
        // allowed explicitly.
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        CtryLanguageID() = 2;
        if (!GetCtryDBForm().OpenCTRYDB(SettingsIni(), copy, false))
            return false;
        window = OpenCountryTableWindow();
        window->resize(1000, 700);
        return true;
    }
    // The window goes first, then the database it shows. After a failed Open() the pointer is
    // still null and deleting it does nothing.
    ~TDeliveredWindow()
    {
        delete window;
        DestroyCtryDBForm();
        ResetSettingsIni();
    }
};

void BM_OpenArgumentsPage(benchmark::State &state)
{
    TDeliveredWindow w;
    if (!w.Open()) {
        state.SkipWithError("country database not available");
        return;
    }
    // Page 4 is shown in between so that page 1 is entered anew in each iteration; the time covers
    // both changes.
    for (auto _ : state) {
        w.window->ShowPage(4);
        w.window->ShowPage(1);
    }
    state.counters["arguments"] = w.window->Table().AllDXPRXStrQUery.RecordCount();
}
BENCHMARK(BM_OpenArgumentsPage)->Unit(benchmark::kMillisecond);

void BM_MoveThroughEntities(benchmark::State &state)
{
    TDeliveredWindow w;
    if (!w.Open()) {
        state.SkipWithError("country database not available");
        return;
    }
    w.window->ShowPage(1);
    auto *grid = w.window->findChild<QTableView *>("DXprxDXGrid");
    // At most 50 steps, and none for an empty grid, which also keeps the modulo below from
    // dividing by zero.
    const int rows = std::min(50, grid->model()->rowCount());
    for (auto _ : state) {
        // one step each
        for (int row = 0; row < rows; ++row)
            grid->setCurrentIndex(grid->model()->index((row * 7) % grid->model()->rowCount(), 0));
    }
    // Steps per iteration, needed to turn the measured time into time per step.
    state.counters["steps"] = rows;
}
BENCHMARK(BM_MoveThroughEntities)->Unit(benchmark::kMillisecond);

void BM_ChooseK(benchmark::State &state)
{
    TDeliveredWindow w;
    if (!w.Open()) {
        state.SkipWithError("country database not available");
        return;
    }
    w.window->ShowPage(1);
    // Set once before the loop, so the search itself is not part of the measured time.
    w.window->findChild<QLineEdit *>("DXCCSearch1")->setText("K");
    auto *include = w.window->findChild<QPushButton *>("IncludeoneBtndx");
    auto *removeAll = w.window->findChild<QPushButton *>("RemAllBtndx");
    int listed = 0;
    for (auto _ : state) {
        include->click();
        // Counting and emptying the list are left out of the measurement. Emptying it is needed so
        // that the next click again has all arguments to add.
        state.PauseTiming();
        listed = w.window->findChild<QListWidget *>("DXprxSelStrBox")->count();
        removeAll->click();
        state.ResumeTiming();
    }
    state.counters["listed"] = listed;
}
BENCHMARK(BM_ChooseK)->Unit(benchmark::kMillisecond);

} // namespace
