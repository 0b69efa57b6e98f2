// Traces a call with thousands of candidate masks through the country table window's test page.

#include "core/base/settings_file.h"
#include "country/country_db.h"
#include "country/ui/country_table_window.h"
#include "support/test_support.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTableWidget>
#include <benchmark/benchmark.h>

namespace {

void BM_TraceK1ABC(benchmark::State &state)
{
    tnk::test::TempHome home;
    ResetSettingsIni();
    const QString copy = home.file("VORAVI.VOZ");
    QFile::copy(QStringLiteral(TNK_COUNTRY_DB), copy);
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    if (!GetCtryDBForm().OpenCTRYDB(SettingsIni(), copy, false)) {
        state.SkipWithError("country database not available");
        return;
    }
    auto *window = OpenCountryTableWindow();
    auto *call = window->findChild<QLineEdit *>("TRCalledit");
    int rows = 0;
    for (auto _ : state) {
        // each round a fresh scan, as after opening the page
        window->ShowPage(0);
        window->ShowPage(4);
        call->setText("K1ABC");
        window->RunTrace();
        rows = window->findChild<QTableWidget *>("DXCCTraceGrid")->rowCount();
    }
    state.counters["trace_rows"] = rows;
    delete window;
    DestroyCtryDBForm();
    ResetSettingsIni();
}
BENCHMARK(BM_TraceK1ABC)->Unit(benchmark::kMillisecond);

} // namespace
