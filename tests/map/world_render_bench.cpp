// Drawing the delivered world into a full-HD picture, and shading its grey line.
#include "core/base/program_values.h"
#include "map/globe_map.h"
#include "map/grey_line.h"

#include <QFileInfo>
#include <benchmark/benchmark.h>

namespace {

// The whole earth filling a 1920 × 1080 picture round Europe, as the map window shows it.
bool setUp(TGlobe4 &map, const QString &model)
{
    map.SetSize(1920, 1080);
    map.Projection.SetProjectionModel(model);
    map.Projection.XOrigin = 960;
    map.Projection.YOrigin = 540;
    map.Projection.ScaleFactor = 520.0 / GU_EARTH_RADIUS;
    map.Projection.SetCenter(10, 30);
    map.SetDataDirectory(QFileInfo(QStringLiteral(TNK_WORLD_LAYER)).absolutePath());
    return map.AddLayerFromFile(QStringLiteral("TGWorld.lyr")) == 0;
}

void BM_DrawWorld(benchmark::State &state, const char *model)
{
    TGlobe4 map{ProgramValues()};
    if (!setUp(map, QString::fromLatin1(model))) {
        state.SkipWithError("no world layer");
        return;
    }
    map.Picture(); // the objects are read from the file once
    for (auto _ : state) {
        map.RequestRedraw();
        benchmark::DoNotOptimize(map.Picture().constBits());
    }
}
BENCHMARK_CAPTURE(BM_DrawWorld, spherical, "TSphericalPrj")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DrawWorld, mercator, "TMercatorPrj")->Unit(benchmark::kMillisecond);

void BM_ShadeGreyLine(benchmark::State &state)
{
    TGlobe4 map{ProgramValues()};
    if (!setUp(map, QStringLiteral("TSphericalPrj"))) {
        state.SkipWithError("no world layer");
        return;
    }
    const QImage picture = map.Picture();
    const TGreyLineSun sun = GreyLineSun(QDateTime(QDate(2026, 12, 21), QTime(15, 0), Qt::UTC));
    for (auto _ : state) {
        state.PauseTiming();
        QImage image = picture.copy();
        state.ResumeTiming();
        ShadeGreyLine(image, map.Projection, sun, 0x400000, 0);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ShadeGreyLine)->Unit(benchmark::kMillisecond);

} // namespace
