// Builds the delivered world layer from a TopoJSON file of the countries:
//   tnk_worldgen <countries.json> <out.lyr>
#include "map/layer_file.h"
#include "map/topojson.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: tnk_worldgen <countries.json> <out.lyr>\n");
        return 2;
    }
    QFile in(args[1]);
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(args[1]), qPrintable(in.errorString()));
        return 1;
    }
    TGlobeLayer layer;
    layer.Name = QStringLiteral("TGWorld");
    auto presenter = std::make_unique<TPolygonPresenter>();
    presenter->PresenterID = 1;
    presenter->Name = QStringLiteral("Countries");
    presenter->PolyPen = {0x404040, 0, 1, TGlobeUnitTypes::Pixel};
    presenter->PolyBrush = {0x8CC8A0, 0x8CC8A0, 0};
    layer.Presenters.push_back(std::move(presenter));
    auto source = std::make_unique<TGlobeMemoryObjectSource>();
    std::vector<std::unique_ptr<TGeoDataObject>> objects;
    QString error;
    if (!ReadTopoJsonCountries(in.readAll(), QStringLiteral("countries"), 1, objects, &error)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(args[1]), qPrintable(error));
        return 1;
    }
    for (auto &o : objects)
        source->Add(std::move(o));
    layer.Objects = std::move(source);
    if (!SaveLayerAsLYR(layer, args[2], &error)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(args[2]), qPrintable(error));
        return 1;
    }
    return 0;
}
