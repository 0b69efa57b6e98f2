// Resolves every call of the super-check-partial list through the country-information engine.

#include "core/base/settings_file.h"
#include "country/country_db.h"
#include "country/country_info.h"
#include "support/test_support.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QStringList>
#include <benchmark/benchmark.h>

namespace {

// Blank lines and those starting with '#' are not calls. A file that cannot be opened gives an
// empty list, which the benchmark reports as skipped.
QStringList masterCalls()
{
    QStringList calls;
    QFile f(QStringLiteral(TNK_CTY_DIR "/MASTER.SCP"));
    if (!f.open(QIODevice::ReadOnly))
        return calls;
    while (!f.atEnd()) {
        const QString line = QString::fromLatin1(f.readLine()).trimmed();
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            calls << line;
    }
    return calls;
}

// Opening the database and reading the calls happen before the timed loop. The engine works on a
// copy in a temporary folder, not on the delivered file itself.
void BM_ResolveMasterCalls(benchmark::State &state)
{
    tnk::test::TempHome home;
    ResetSettingsIni();
    const QString copy = home.file("VORAVI.VOZ");
    QFile::copy(QStringLiteral(TNK_COUNTRY_DB), copy);
    if (!GetCtryDBForm().OpenCTRYDB(SettingsIni(), copy, false)) {
        state.SkipWithError("country database not available");
        return;
    }
    const QStringList calls = masterCalls();
    if (calls.isEmpty()) {
        state.SkipWithError("MASTER.SCP not available");
        return;
    }
    TTKCtryInfo &info = GetCtryInfo();
    const QDate date(2023, 6, 1);
    int64_t resolved = 0, found = 0;
    for (auto _ : state) {
        for (const QString &call : calls) {
            found += info.SetCall(call, date) > 0 ? 1 : 0;
            // Reads a result after SetCall and keeps the compiler from dropping that read as
            // unused.
            benchmark::DoNotOptimize(info.GetWAZ());
        }
        // Counted over all iterations, as `found` is, so found_share does not depend on how often
        // the loop ran.
        resolved += calls.size();
    }
    state.SetItemsProcessed(resolved);
    state.counters["calls"] = double(calls.size());
    state.counters["found_share"] = resolved ? double(found) / double(resolved) : 0.0;
    // The database is let go before `home`, which holds the copy, is destroyed at the end of the
    // function.
    DestroyCtryDBForm();
    ResetSettingsIni();
}
BENCHMARK(BM_ResolveMasterCalls)->Unit(benchmark::kMillisecond);

} // namespace
