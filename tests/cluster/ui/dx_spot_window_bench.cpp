// A DX spot window over 9,999 spots with three status columns: one more spot arriving (stored, told to
// the window, taken by its filter and shown), and the table filtered again after a band choice.

#include "spot_window_fixture.h"

#include "cluster/spot_filter.h"
#include "cluster/spot_list.h"
#include "cluster/ui/dx_spot_window.h"
#include "country/band_list.h"

#include <QCoreApplication>
#include <QTableView>
#include <benchmark/benchmark.h>

namespace {

constexpr int kSpots = 9999;
const char *const kBands[] = {"1820.0", "3510.0", "7010.0", "14010.0", "21010.0", "28010.0"};

// The program folder with its log, the spot list and one open window, made once for all benchmarks.
struct FullSpotWindow : tnk::test::SpotWindowTest {
    void TestBody() override {}
    FullSpotWindow()
    {
        SetUp();
        mapOpen = false;
        window = Open(QStringLiteral("Bench"));
        window->show();
        GetPKList(SettingsIni())->SetCapacity(kSpots + 1);
        while (next < kSpots)
            addOne();
        Settle();
    }
    ~FullSpotWindow() override { TearDown(); }

    // A spot not seen before (the list frees repeats), on the bands in turn.
    void addOne()
    {
        const int n = next++;
        GetPKList(SettingsIni())->AddLine(
            std::make_unique<TPkLine>(0, QStringLiteral("N0CALL: %1 XX%2AB CQ %3 %4Z")
                                             .arg(QLatin1String(kBands[n % 6]))
                                             .arg(n)
                                             .arg(n)
                                             .arg(n % 1440 / 60 * 100 + n % 60, 4, 10, QLatin1Char('0'))));
    }

    TDXDEForm *window = nullptr;
    int next = 0;
};

FullSpotWindow &Window()
{
    static FullSpotWindow window;
    return window;
}

void BM_AddOneSpot(benchmark::State &state)
{
    FullSpotWindow &w = Window();
    for (auto _ : state) {
        w.addOne();
        QCoreApplication::processEvents(); // the window hears of it and shows it
    }
    const int rows = w.window->Model()->rowCount();
    if (rows < kSpots)
        state.SkipWithError("the window does not hold the spots");
    state.counters["rows"] = rows;
}

void BM_RefilterAfterBandChoice(benchmark::State &state)
{
    FullSpotWindow &w = Window();
    const QString twenty(QChar(char16_t(GetBandList().BandIDOfName(QStringLiteral("20m")))));
    bool all = false;
    int rows = 0;
    for (auto _ : state) {
        // 20m alone, then every band again: each turn walks the whole spot list
        all = !all;
        w.window->ApplySelection(all ? QString() : twenty, QString(), 4);
        w.window->Grid()->viewport()->repaint();
        rows = w.window->Model()->rowCount();
    }
    if (rows == 0)
        state.SkipWithError("the filter let nothing through");
    state.counters["rows"] = rows;
}

} // namespace

BENCHMARK(BM_AddOneSpot)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RefilterAfterBandChoice)->Unit(benchmark::kMillisecond);
