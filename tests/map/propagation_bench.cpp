// One full prediction with eleven slots that share nothing (the chart reruns it on every change), and
// the signal expected now on one frequency (the map asks it for every spot).
#include "core/base/settings_file.h"
#include "core/db/data_module.h"
#include "map/propagation.h"
#include "platform/jet/jet_types.h"
#include "support/test_support.h"

#include <benchmark/benchmark.h>

namespace {

struct TBenchEngine {
    tnk::test::TempHome home;
    std::unique_ptr<TtnkProp> engine;
    TBenchEngine()
    {
        ResetSettingsIni();
        LogDBState().MyLatitude = 50.10;
        LogDBState().MyLongitude = 8.70;
        engine = std::make_unique<TtnkProp>(SettingsIni(), LogDBState(), ProgramValues());
        engine->SunSpotNumber = 100;
        engine->PartnerLatitude = 6.5;
        engine->PartnerLongitude = 3.4;
        engine->Date = tnk::jet::toJetDate(QDateTime(QDate(2026, 3, 15), QTime(0, 0)));
    }
    ~TBenchEngine()
    {
        engine.reset();
        ResetSettingsIni();
    }
};

void BM_CalculateElevenUnsharedSlots(benchmark::State &state)
{
    TBenchEngine b;
    TtnkProp &e = *b.engine;
    // a different gain on every slot: eleven path calculations for each path
    for (int n = 2; n <= 12; ++n)
        e.Slots[n].Gain = n;
    e.ShareEqualSettings();
    for (auto _ : state) {
        e.Calculate();
        benchmark::DoNotOptimize(e.Results(false).MUF[1][12]);
    }
    if (e.PathCalculations() != 22)
        state.SkipWithError("slots were shared");
}
BENCHMARK(BM_CalculateElevenUnsharedSlots)->Unit(benchmark::kMillisecond);

void BM_PredictSignalNow(benchmark::State &state)
{
    TBenchEngine b;
    TtnkProp &e = *b.engine;
    double lat = -30;
    for (auto _ : state) {
        benchmark::DoNotOptimize(e.PredictSignalNow(false, lat, 140.0, 14.025));
        lat = lat > 60 ? -30 : lat + 7;
    }
}
BENCHMARK(BM_PredictSignalNow)->Unit(benchmark::kMicrosecond);

} // namespace
