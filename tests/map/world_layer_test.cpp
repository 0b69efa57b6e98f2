/*
 * Follows the world layer from its delivered file to a click on the map. The file is read first by
 * a bare TGlobeLYRReader, then by a TGlobe4 that looks for it below the program folder, and once
 * more after the start-up copy has put it there. The last test feeds a small hand-made topology to
 * ReadTopoJsonCountries, so that each decoded corner can be checked by hand. The tests share no
 * state; those that need a program folder make their own temporary home.
 */
#include "core/base/delivered_files.h"
#include "core/base/program_values.h"
#include "map/globe_map.h"
#include "map/layer_file.h"
#include "map/topojson.h"
#include "support/test_support.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// The title of the first object of the layer whose area holds the point; empty over the sea.
QString objectAt(TGlobeObjectSource &source, double lon, double lat)
{
    const TGlobePoint p = PointFromDegrees(lon, lat);
    // The first hit in source order wins, and an entry that yields no object is passed over.
    for (int i = 0; i < source.Count(); ++i)
        if (const TGeoDataObject *o = source.Object(i); o && o->Contains(p))
            return o->Title;
    return {};
}

} // namespace

TEST(WorldLayer, DeliveredLayerHoldsTheCountries)
{
    TGlobeLYRReader reader;
    ASSERT_TRUE(reader.Open(QStringLiteral(TNK_WORLD_LAYER))) << reader.ErrorString.toStdString();
    EXPECT_EQ(reader.Count(), 241);
    EXPECT_EQ(objectAt(reader, 10, 51), QStringLiteral("Germany"));
    EXPECT_EQ(objectAt(reader, 37, 0), QStringLiteral("Kenya"));
    // A point in the Atlantic: no area may hold it.
    EXPECT_EQ(objectAt(reader, -30, 0), QString());
    TGlobeLayer layer;
    // The layer takes ownership of the reader's contents. The local reader is moved from here, so
    // the look-ups on it have to come before.
    layer.SetSource(std::make_unique<TGlobeLYRReader>(std::move(reader)));
    // Nothing here adds a presenter, so the one found must have come with the source.
    ASSERT_EQ(layer.Presenters.size(), 1u);
    EXPECT_EQ(layer.Presenters[0]->ClassName(), QStringLiteral("TPolygonPresenter"));
    for (int i = 0; i < layer.Objects->Count(); ++i) {
        const TGeoDataObject *o = layer.Objects->Object(i);
        ASSERT_TRUE(o);
        EXPECT_TRUE(o->Closed);
        // An object names its presenter by number; one with another number would have no presenter
        // in this layer.
        EXPECT_EQ(o->PresenterID, layer.Presenters[0]->PresenterID);
        EXPECT_FALSE(o->Title.isEmpty());
    }
}

TEST(WorldLayer, TheMapFindsItInTheProgramsMapsFolder)
{
    tnk::test::TempHome home;
    QDir().mkpath(home.file(QStringLiteral("Maps")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TNK_WORLD_LAYER), home.file(QStringLiteral("Maps/TGWorld.lyr"))));
    TGlobe4 map{ProgramValues()};
    map.ProgramFolder = home.path();
    // The name has a backslash although the file was copied with a forward slash, so the map has
    // to translate the separator.
    const int index = map.AddLayerFromFile(QStringLiteral("Maps\\TGWorld.lyr"));
    ASSERT_EQ(index, 0);
    EXPECT_EQ(map.LayerStore().Layer(0)->Name, QStringLiteral("TGWorld"));
    EXPECT_EQ(map.LayerStore().Layer(0)->Objects->Count(), 241);
    // a click on Germany selects it
    map.SetSize(400, 400);
    // The origin is the middle of the 400 by 400 view, so whatever SetCenter names lies under the
    // pixel (200, 200) that is clicked.
    map.Projection.XOrigin = 200;
    map.Projection.YOrigin = 200;
    // One earth radius comes to 180 pixels, within the 200 from the middle to the edge.
    map.Projection.ScaleFactor = 180.0 / GU_EARTH_RADIUS;
    map.Projection.SetCenter(10, 51);
    TGeoDataObject *clicked = nullptr;
    map.OnObjectClick = [&](TGeoDataObject *o) { clicked = o; };
    // A click is a press and a release at the same point; the result is looked at only after both.
    map.MouseDown(Qt::LeftButton, {}, {200, 200});
    map.MouseUp(Qt::LeftButton, {}, {200, 200});
    ASSERT_TRUE(clicked);
    EXPECT_EQ(clicked->Title, QStringLiteral("Germany"));
    EXPECT_EQ(map.LayerStore().Selected(), clicked);
    // a click on the sea selects nothing
    map.Projection.SetCenter(-30, 0);
    // The view moves and the click stays. Germany is still selected at this point, so a null
    // selection afterwards shows that the click cleared it.
    map.MouseDown(Qt::LeftButton, {}, {200, 200});
    map.MouseUp(Qt::LeftButton, {}, {200, 200});
    EXPECT_EQ(map.LayerStore().Selected(), nullptr);
}

TEST(WorldLayer, ProgramStartCopiesItIntoTheProgramFolder)
{
    // The temporary home has to exist before the copy, which is given no target folder.
    tnk::test::TempHome home;
    QStringList failed;
    const QStringList copied = CopyMissingDeliveredFiles(DeliveredDataDirs(), &failed);
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_TRUE(copied.contains(QStringLiteral("Maps/TGWorld.lyr")));
    EXPECT_TRUE(copied.contains(QStringLiteral("Maps/TGWorld-LICENSE.txt")));
    // ProgramFolder is not set here, unlike in the test above: the map's own default must lead to
    // the folder the copy filled.
    TGlobe4 map{ProgramValues()};
    EXPECT_EQ(map.AddLayerFromFile(QStringLiteral("Maps\\TGWorld.lyr")), 0);
}

TEST(WorldLayer, TopoJsonArcsAreDecodedAndJoined)
{
    // two squares sharing the arc 0; the second runs it backwards (~0 = -1)
    const QByteArray json = R"({"type":"Topology",
        "transform":{"scale":[0.5,0.25],"translate":[-10,-20]},
        "arcs":[[[20,80],[0,40]],  [[20,120],[-20,0],[0,-40]],  [[20,80],[20,0],[0,40],[-20,0]]],
        "objects":{"countries":{"type":"GeometryCollection","geometries":[
            {"type":"Polygon","arcs":[[0,1]],"properties":{"name":"West"}},
            {"type":"MultiPolygon","arcs":[[[2,-1]]],"properties":{"name":"East"}},
            {"type":"Point","coordinates":[0,0]}]}}})";
    // The first pair of an arc is absolute, the next ones are steps, and each sum is scaled and
    // shifted. Arc 0 starts at 20 * 0.5 - 10 = 0 and 80 * 0.25 - 20 = 0; the step (0, 40) leads to
    // (20, 120), which is (0, 10).
    std::vector<std::unique_ptr<TGeoDataObject>> objects;
    QString error;
    ASSERT_TRUE(ReadTopoJsonCountries(json, QStringLiteral("countries"), 4, objects, &error))
        << error.toStdString();
    // Three geometries go in and two objects come out, as the Point has no area.
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0]->Title, QStringLiteral("West"));
    EXPECT_EQ(objects[0]->PresenterID, 4);
    EXPECT_TRUE(objects[0]->Closed);
    // arc 0 runs from (0, 0) to (0, 10); arc 1 back round by (-10, 10) and (-10, 0)
    const TGlobeChain west{PointFromDegrees(0, 0), PointFromDegrees(0, 10), PointFromDegrees(-10, 10),
                           PointFromDegrees(-10, 0)};
    ASSERT_EQ(objects[0]->Chains.size(), 1u);
    EXPECT_EQ(objects[0]->Chains[0], west);
    // The point where two arcs meet is kept once, here (0, 10). The closing (0, 0) stays, because
    // the reversed arc 0 ends on it.
    const TGlobeChain east{PointFromDegrees(0, 0), PointFromDegrees(10, 0), PointFromDegrees(10, 10),
                           PointFromDegrees(0, 10), PointFromDegrees(0, 0)};
    EXPECT_EQ(objects[1]->Chains[0], east);
    // Both squares share the edge at longitude 0, but this point belongs to the eastern one alone.
    EXPECT_TRUE(objects[1]->Contains(PointFromDegrees(5, 5)));
    EXPECT_FALSE(objects[0]->Contains(PointFromDegrees(5, 5)));
    // an arc index out of range is refused
    objects.clear();
    QByteArray broken = json;
    // Only arcs 0 to 2 exist. The replaced text is the western ring; the rest of the topology
    // stays valid.
    broken.replace("[[0,1]]", "[[0,7]]");
    EXPECT_FALSE(ReadTopoJsonCountries(broken, QStringLiteral("countries"), 1, objects, &error));
    // Valid JSON without a topology has to be refused as well.
    EXPECT_FALSE(ReadTopoJsonCountries("{}", QStringLiteral("countries"), 1, objects, &error));
}
