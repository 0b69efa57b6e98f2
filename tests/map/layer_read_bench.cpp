// Opening a layer file and reading each of its objects, for layers of 10,000 to 160,000 objects: the
// time per object stays the same as the layer grows (the fitted complexity is linear).

#include "map/layer_file.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <map>

namespace {

TGlobePoint minutes(int lonMinutes, int latMinutes)
{
    return {qint32(lonMinutes * GU_MINUTE), qint32(latMinutes * GU_MINUTE), 0};
}

// The layer file of `count` small areas, saved once per size.
QString layerFile(int count)
{
    static QTemporaryDir dir;
    static std::map<int, QString> files;
    if (const auto it = files.find(count); it != files.end())
        return it->second;
    TGlobeLayer layer;
    auto source = std::make_unique<TGlobeMemoryObjectSource>();
    for (int i = 0; i < count; ++i) {
        auto o = std::make_unique<TGeoDataObject>();
        o->Title = QStringLiteral("Area %1").arg(i);
        o->PresenterID = 1;
        o->Closed = true;
        o->Chains.push_back({minutes(i % 600, i / 600), minutes(i % 600 + 1, i / 600),
                             minutes(i % 600 + 1, i / 600 + 1), minutes(i % 600, i / 600 + 1)});
        source->Add(std::move(o));
    }
    layer.Objects = std::move(source);
    auto presenter = std::make_unique<TPolygonPresenter>();
    presenter->PresenterID = 1;
    layer.Presenters.push_back(std::move(presenter));
    const QString file = dir.filePath(QStringLiteral("layer%1.lyr").arg(count));
    QString error;
    if (!SaveLayerAsLYR(layer, file, &error))
        qFatal("layer not saved: %s", qPrintable(error));
    return files[count] = file;
}

void BM_ReadLayer(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QString file = layerFile(count);
    for (auto _ : state) {
        TGlobeLYRReader reader;
        if (!reader.Open(file) || reader.Count() != count) {
            state.SkipWithError("layer not read");
            break;
        }
        qint64 points = 0;
        for (int i = 0; i < count; ++i)
            points += qint64(reader.Object(i)->Chains.at(0).size());
        benchmark::DoNotOptimize(points);
    }
    state.SetComplexityN(count);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ReadLayer)
    ->RangeMultiplier(2)
    ->Range(10000, 160000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace
