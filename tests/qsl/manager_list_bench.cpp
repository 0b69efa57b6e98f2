// The dBase manager list: opening a list of 200,000 stations (the call column read into the sorted
// index) and looking up 1,000 calls in it.
#include "core/base/dialog_hooks.h"
#include "core/base/settings_file.h"
#include "qsl/manager_list_source.h"
#include "qsl_manager_fixture.h"
#include "support/test_support.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 200000;

// The whole index is part of the call, so no two rows share one: 197 gives "DL7A197".
QString Call(int i)
{
    return QStringLiteral("DL%1A%2").arg(i % 10).arg(i);
}

// One list for the whole run.
struct ManagerList {
    ManagerList()
    {
        ResetSettingsIni();
        std::vector<tnk::test::ManagerRow> rows;
        rows.reserve(kRows);
        // Rows 0, 5, 10 and so on are stored with "/P", as in "DL0A0/P", so the index holds
        // suffixed calls beside plain ones.
        for (int i = 0; i < kRows; ++i)
            rows.push_back({i % 5 == 0 ? Call(i) + QStringLiteral("/P") : Call(i),
                            QStringLiteral("W%1M%2").arg(i % 7).arg(i / 10 % 1000),
                            QStringLiteral("via bureau"), QStringLiteral("20240101")});
        SettingsIni().WriteString("QSL_Manager", "MGRLS", tnk::test::WriteManagerList(home.path(), rows));
    }
    // Ready before the constructor body runs and kept by the static list, so the list file stays
    // on disk for both benchmarks.
    tnk::test::TempHome home;
};

ManagerList &List()
{
    // Built on the first call. Both benchmarks call List() ahead of their timed loop, so writing
    // the rows is not measured.
    static ManagerList list;
    return list;
}

void BM_OpenManagerList(benchmark::State &state)
{
    List();
    TDialogHookScope quiet([](const TMessageBoxRequest &) { return TMsgBox::Ok; });
    for (auto _ : state) {
        TQSLMGRLS source(SettingsIni());
        if (!source.Open())
            state.SkipWithError("open failed");
    }
}
BENCHMARK(BM_OpenManagerList)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LookUpThousandCalls(benchmark::State &state)
{
    List();
    TQSLMGRLS source(SettingsIni());
    if (!source.Open())
        state.SkipWithError("open failed");
    QStringList calls;
    // 999 * 197 = 196803 stays below kRows, so these are 1,000 different calls spread over the
    // list; one in five is stored only with "/P".
    for (int i = 0; i < 1000; ++i)
        calls << Call((i * 197) % kRows);
    for (auto _ : state) {
        size_t found = 0;
        for (const QString &call : calls) {
            TQSLMGRList list;
            source.LookUp(call, list);
            found += list.size();
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_LookUpThousandCalls)->Unit(benchmark::kMillisecond);

} // namespace
