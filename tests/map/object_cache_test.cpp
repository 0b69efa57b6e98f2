/*
 * Opens the world layer, or puts small layers built in memory into a map, and checks which objects
 * stay in the cache and which callbacks the map makes. Asking a source for an object both reads it
 * and marks it as used, so the order of the Object() calls decides what is dropped first. The
 * notification tests collect the callbacks in a list, which checks their order as well as their
 * number. Their handlers have to be set before the step they watch.
 */
#include "core/base/program_values.h"
#include "map/globe_map.h"
#include "map/layer_file.h"
#include "support/test_support.h"

#include <QFileInfo>
#include <gtest/gtest.h>

#include <set>

namespace {

// Expects an empty map, as the new layer must get index 0. A failed assertion leaves only this
// function and not the test that called it.
void openWorld(TGlobe4 &map)
{
    map.SetDataDirectory(QFileInfo(QStringLiteral(TNK_WORLD_LAYER)).absolutePath());
    ASSERT_EQ(map.AddLayerFromFile(QStringLiteral("Maps\\TGWorld.lyr")), 0);
}

// Lists what the source holds at this moment. A set lets the tests ask for an index without
// relying on the order in which CollectCached gives the objects.
std::set<int> cachedIndexes(TGlobeObjectSource &source)
{
    std::vector<TGlobeObjectSource::TCachedObject> cached;
    source.CollectCached(cached);
    std::set<int> out;
    for (const auto &c : cached)
        out.insert(c.Index);
    return out;
}

} // namespace

TEST(ObjectCache, ObjectsBeyondTheCapacityAreDroppedOldestFirstAndReadAgain)
{
    TGlobe4 map{ProgramValues()};
    map.CacheCapacity = 64; // KB
    int reductions = 0;
    map.OnReduceCacheMemory = [&] { ++reductions; };
    openWorld(map);
    TGlobeObjectSource &source = *map.LayerStore().Layer(0)->Objects;
    ASSERT_EQ(source.Count(), 241);
    // Title and point count are copied, since the object itself may be dropped and read again
    // later.
    const QString firstTitle = source.Object(0)->Title;
    const size_t firstPoints = source.Object(0)->Chains.at(0).size();
    qint64 read = 0;
    for (int i = 1; i < source.Count(); ++i) {
        read += ObjectMemory(*source.Object(i));
        // After this call object 0 is the one used last, so the object to go is the oldest of the
        // others.
        source.Object(0); // kept in use
        // Checked after each read, not just at the end: the limit of 65,536 bytes holds all the
        // way through.
        EXPECT_LE(map.CacheMemory(), 64 * 1024) << i;
    }
    ASSERT_GT(read, 64 * 1024) << "the world must not fit the capacity for this test";
    EXPECT_GT(reductions, 0);
    // There is only one source in the map, so its size is the whole of the map's cache.
    EXPECT_EQ(map.CacheMemory(), source.CacheSize());
    const std::set<int> cached = cachedIndexes(source);
    // Object 0 was used after each read and 240 was read last, while object 1 has gone unused the
    // longest and must be out.
    EXPECT_TRUE(cached.count(0));
    EXPECT_TRUE(cached.count(240));
    EXPECT_FALSE(cached.count(1));
    // a dropped object is read again, whole
    const TGeoDataObject *again = source.Object(1);
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->Title.isEmpty());
    EXPECT_TRUE(cachedIndexes(source).count(1));
    // Reading object 1 again may have dropped others, but what object 0 gives is the same, whether
    // kept or read anew.
    EXPECT_EQ(source.Object(0)->Title, firstTitle);
    EXPECT_EQ(source.Object(0)->Chains.at(0).size(), firstPoints);
}

TEST(ObjectCache, NoCapacityKeepsEverythingAndReduceTrimsToTheTarget)
{
    TGlobe4 map{ProgramValues()};
    // A capacity of 0 means no limit, so all 241 objects stay until ReduceCacheMemory is called.
    map.CacheCapacity = 0;
    openWorld(map);
    TGlobeObjectSource &source = *map.LayerStore().Layer(0)->Objects;
    for (int i = 0; i < source.Count(); ++i)
        source.Object(i);
    EXPECT_EQ(cachedIndexes(source).size(), 241u);
    EXPECT_EQ(map.CacheMemory(), source.CacheSize());
    const qint64 target = source.CacheSize() / 2;
    // Returns the memory still in use after dropping, which ends up below the target and not just
    // at it.
    const qint64 left = map.ReduceCacheMemory(target);
    EXPECT_LT(left, target);
    EXPECT_EQ(left, source.CacheSize());
    // the newest are kept
    EXPECT_TRUE(cachedIndexes(source).count(240));
    // Object 0 was read first and not used since, so it is among the first to go.
    EXPECT_FALSE(cachedIndexes(source).count(0));
}

TEST(ObjectCache, TheSelectedObjectIsNeverDropped)
{
    TGlobe4 map{ProgramValues()};
    map.CacheCapacity = 0;
    openWorld(map);
    TGlobeObjectSource &source = *map.LayerStore().Layer(0)->Objects;
    // Object 0 is the oldest once the loop has read the others. Without the selection it would be
    // dropped first.
    map.LayerStore().SetSelected(source.Object(0));
    for (int i = 1; i < source.Count(); ++i)
        source.Object(i);
    // A target of one byte asks for practically everything to go, so only the selection can hold
    // object 0.
    map.ReduceCacheMemory(1);
    EXPECT_TRUE(cachedIndexes(source).count(0));
}

TEST(MapNotifications, LayersAndSourcesAreAnnouncedWhenAddedAndFreed)
{
    TGlobe4 map{ProgramValues()};
    QStringList events;
    map.OnLayerCreate = [&](TGlobeLayer *l) { events << "layer+" + l->Name; };
    map.OnObjectSourceCreate = [&](TGlobeObjectSource *s) { events << "source+" + s->ClassName(); };
    // The handlers read the name of the layer and the class of the source, so both must still be
    // whole when their freeing is announced.
    map.OnLayerFree = [&](TGlobeLayer *l) { events << "layer-" + l->Name; };
    map.OnObjectSourceFree = [&](TGlobeObjectSource *s) { events << "source-" + s->ClassName(); };
    int redraws = 0;
    map.OnRedrawRequested = [&] { ++redraws; };
    openWorld(map);
    EXPECT_GT(redraws, 0);
    map.ClearEnvironment();
    // The layer comes before its source both ways, when added and when freed.
    EXPECT_EQ(events, (QStringList{"layer+TGWorld", "source+TGlobeLYRReader", "layer-TGWorld",
                                   "source-TGlobeLYRReader"}));
    EXPECT_EQ(map.LayerStore().Count(), 0);
    EXPECT_EQ(map.CacheMemory(), 0);
}

TEST(MapNotifications, ASourceSwitchedOffIsAnnouncedOnceAndNeitherDrawnNorHit)
{
    TGlobe4 map{ProgramValues()};
    QStringList events;
    map.OnObjectSourceCreate = [&](TGlobeObjectSource *s) { events << "source+" + s->ClassName(); };
    map.OnObjectSourceActiveChange = [&](TGlobeObjectSource *s) {
        events << QStringLiteral("active=%1").arg(s->Active());
    };
    openWorld(map);
    // a reader from a file is announced, then activated
    EXPECT_EQ(events, (QStringList{"source+TGlobeLYRReader", "active=1"}));
    TGlobeObjectSource &source = *map.LayerStore().Layer(0)->Objects;
    // Brings the point at 10° east, 51° north to the middle, so that it is on the picture and its
    // pixel can be read.
    map.SetCenterPoint(PointFromDegrees(10, 51).Lon, PointFromDegrees(10, 51).Lat);
    QPointF germany;
    ASSERT_TRUE(map.Projection.GlobeToScreen(PointFromDegrees(10, 51), germany));
    const QPoint px = germany.toPoint();
    const QRgb drawn = map.Picture().pixel(px);
    ASSERT_TRUE(map.ObjectAt(germany));
    EXPECT_EQ(map.ObjectAt(germany)->Title, QStringLiteral("Germany"));

    events.clear();
    source.SetActive(true); // unchanged: no event, no redraw
    EXPECT_TRUE(events.isEmpty());
    // The picture was drawn for the pixel above, so the map is up to date, and an unchanged
    // setting must leave it so.
    EXPECT_FALSE(map.Stale());

    source.SetActive(false);
    EXPECT_EQ(events, QStringList{"active=0"});
    EXPECT_TRUE(map.Stale());
    // Picture() draws again as the map is stale. Without the layer the pixel has another colour.
    EXPECT_NE(map.Picture().pixel(px), drawn);
    EXPECT_EQ(map.ObjectAt(germany), nullptr);
    source.SetActive(false);
    // Switching off twice gives one event.
    EXPECT_EQ(events.size(), 1);

    source.SetActive(true);
    EXPECT_EQ(events, (QStringList{"active=0", "active=1"}));
    EXPECT_EQ(map.Picture().pixel(px), drawn);
    ASSERT_TRUE(map.ObjectAt(germany));
}

TEST(MapNotifications, LayersPutStraightIntoTheStoreAreAnnouncedToo)
{
    TGlobe4 map{ProgramValues()};
    QStringList events;
    map.OnLayerCreate = [&](TGlobeLayer *l) { events << "layer+" + l->Name; };
    map.OnObjectSourceCreate = [&](TGlobeObjectSource *s) { events << "source+" + s->ClassName(); };
    map.OnLayerFree = [&](TGlobeLayer *l) { events << "layer-" + l->Name; };
    map.OnObjectSourceFree = [&](TGlobeObjectSource *s) { events << "source-" + s->ClassName(); };
    map.OnObjectFree = [&](TGeoDataObject *o) { events << "object-" + o->Title; };
    auto layer = std::make_unique<TGlobeLayer>();
    layer->Name = QStringLiteral("Direct");
    auto source = std::make_unique<TGlobeMemoryObjectSource>();
    auto object = std::make_unique<TGeoDataObject>();
    object->Title = QStringLiteral("A");
    // The source owns the object; the pointer is good until Clear() below frees it.
    TGeoDataObject *kept = source->Add(std::move(object));
    layer->SetSource(std::move(source));
    // Taken before the layer is moved into the store. The source stays at the same address, as
    // only its owner changes.
    TGlobeMemoryObjectSource *src = static_cast<TGlobeMemoryObjectSource *>(layer->Objects.get());
    // The layer goes to the store without AddLayer of the map, yet both creation events must come.
    map.LayerStore().Add(std::move(layer));
    map.LayerStore().SetSelected(kept);
    // the store's source now reports to the map: a freed object leaves the selection
    src->Clear();
    EXPECT_EQ(map.LayerStore().Selected(), nullptr);
    map.LayerStore().Clear();
    // The object was freed by the first Clear(), so the second one announces just the layer and
    // its source.
    EXPECT_EQ(events, (QStringList{"layer+Direct", "source+TGlobeMemoryObjectSource", "object-A",
                                   "layer-Direct", "source-TGlobeMemoryObjectSource"}));
}

TEST(MapNotifications, TurningTheTransparentBackgroundOffEmptiesItsImage)
{
    TGlobe4 map{ProgramValues()};
    int recreated = 0;
    map.OnRecreateWindow = [&] { ++recreated; };
    map.BackgroundImage = QImage(4, 4, QImage::Format_RGB32);
    // Another option changes here, which must neither recreate the window nor touch the image.
    map.SetGlobeOptions(map.GlobeOptions | goInterruptable);
    EXPECT_EQ(recreated, 0);
    EXPECT_FALSE(map.BackgroundImage.isNull());
    map.SetGlobeOptions(map.GlobeOptions | goTransparentBackground);
    EXPECT_EQ(recreated, 1);
    EXPECT_FALSE(map.BackgroundImage.isNull()); // turned on: kept
    // The window is recreated on each change of this option, in both directions, but only turning
    // it off empties the image.
    map.SetGlobeOptions(map.GlobeOptions & ~goTransparentBackground);
    EXPECT_EQ(recreated, 2);
    EXPECT_TRUE(map.BackgroundImage.isNull());
}

TEST(MapNotifications, AFreedObjectIsAnnouncedAndLeavesTheSelection)
{
    TGlobe4 map{ProgramValues()};
    auto layer = std::make_unique<TGlobeLayer>();
    auto source = std::make_unique<TGlobeMemoryObjectSource>();
    TGlobeMemoryObjectSource *objects = source.get();
    TGeoDataObject *first = objects->Add(std::make_unique<TGeoDataObject>());
    TGeoDataObject *second = objects->Add(std::make_unique<TGeoDataObject>());
    layer->SetSource(std::move(source));
    map.AddLayer(std::move(layer));
    std::vector<TGeoDataObject *> freed;
    map.OnObjectFree = [&](TGeoDataObject *o) { freed.push_back(o); };
    map.LayerStore().SetSelected(first);
    // Drawing clears the stale mark, so that the mark checked below can only come from Remove().
    map.Picture();
    ASSERT_FALSE(map.Stale());
    objects->Remove(0);
    // The pointer is compared by address only: the object behind it is gone by now.
    EXPECT_EQ(freed, std::vector<TGeoDataObject *>{first});
    EXPECT_EQ(map.LayerStore().Selected(), nullptr);
    EXPECT_TRUE(map.Stale());
    objects->Clear();
    // Clear() announces just the object that was left, so first is not in the list twice.
    EXPECT_EQ(freed, (std::vector<TGeoDataObject *>{first, second}));
}

// A layer larger than the cache is written whole: the objects read for the file may drop those read
// before them, which are read again as they are written.
TEST(ObjectCache, ALayerLargerThanTheCacheIsSavedWhole)
{
    tnk::test::TempHome home;
    TGlobe4 map{ProgramValues()};
    map.CacheCapacity = 64; // KB
    openWorld(map);
    TGlobeLayer &layer = *map.LayerStore().Layer(0);
    const QString file = home.file(QStringLiteral("world.lyr"));
    ASSERT_TRUE(SaveLayerAsLYR(layer, file));
    TGlobeLYRReader back;
    ASSERT_TRUE(back.Open(file));
    ASSERT_EQ(back.Count(), 241);
    // Taken after the save, which may put a new reader into the layer; a reference from before
    // could point to a freed source.
    TGlobeObjectSource &source = *layer.Objects;
    // The first, a middle and the last object stand for the whole file.
    for (int i : {0, 120, 240}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back.Object(i)->Title, source.Object(i)->Title);
        EXPECT_EQ(back.Object(i)->Chains, source.Object(i)->Chains);
    }
}
