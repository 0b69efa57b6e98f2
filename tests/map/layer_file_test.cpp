/*
 * Checks the layer file format from both ends: objects and presenters are written to bytes, and
 * the bytes are compared by length or content, or read back and compared with what went in. Layers
 * are built in memory, turned into bytes by LayerFileBytes or saved by SaveLayerAsLYR, and opened
 * again by a TGlobeLYRReader, which hands out its objects by index. Single records go through a
 * stream writer and reader instead, where the size and order of the fields show. Files of older
 * versions are put together by hand, field by field.
 */
#include "map/layer_file.h"
#include "support/test_support.h"
#include "support/work_time.h"

#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Points made here lie exactly on the arc-minute grid, which the compressed coding needs, and have
// height 0, so that no heights are coded. One unit more, as in the second case of
// ChainCodingFollowsThePoints, puts a point off the grid.
TGlobePoint minutes(int lonMinutes, int latMinutes)
{
    return {qint32(lonMinutes * GU_MINUTE), qint32(latMinutes * GU_MINUTE), 0};
}

// A layer of the given objects in memory, with one polygon presenter of ID 1.
TGlobeLayer memoryLayer(std::vector<std::unique_ptr<TGeoDataObject>> objects)
{
    TGlobeLayer layer;
    auto source = std::make_unique<TGlobeMemoryObjectSource>();
    for (auto &o : objects)
        source->Add(std::move(o));
    layer.Objects = std::move(source);
    auto p = std::make_unique<TPolygonPresenter>();
    // The same ID that area() gives its objects, so that they find this presenter.
    p->PresenterID = 1;
    p->Name = QStringLiteral("Land");
    p->PolyBrush = {0x00FF00, 0x112233, 2};
    layer.Presenters.push_back(std::move(p));
    return layer;
}

std::unique_ptr<TGeoDataObject> area(TGlobeChain chain, QString title = QStringLiteral("A"))
{
    auto o = std::make_unique<TGeoDataObject>();
    o->Title = std::move(title);
    o->PresenterID = 1;
    o->Closed = true;
    o->Chains.push_back(std::move(chain));
    return o;
}

// Reads bytes back through the reader.
std::unique_ptr<TGlobeLYRReader> readBack(const QByteArray &bytes)
{
    auto r = std::make_unique<TGlobeLYRReader>();
    // The result is dropped on purpose of the callers: a file cut short still gives a reader with
    // the objects before the break, so they look at Count() instead.
    r->OpenBytes(bytes, QStringLiteral("test.lyr"));
    return r;
}

} // namespace

TEST(LayerFile, ChainCodingFollowsThePoints)
{
    struct Case {
        const char *what;
        TGlobeChain chain;
        bool compressed, delta;
    };
    // Delta coding builds on the compressed one: a single point off the grid turns both off. In
    // the last case each step is at least 300 minutes in some direction, far over the 126 that fit
    // a byte, so the points are compressed but written whole.
    const Case cases[] = {
        {"whole minutes, small steps",
         {minutes(0, 0), minutes(10, 5), minutes(20, -3), minutes(30, 0)},
         true,
         true},
        {"one point off the grid",
         {minutes(0, 0), minutes(10, 5), {qint32(20 * GU_MINUTE + 1), 0, 0}, minutes(30, 0)},
         false,
         false},
        {"whole minutes, large jumps",
         {minutes(0, 0), minutes(500, 0), minutes(1000, 300), minutes(0, 0)},
         true,
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // ChooseChainCoding changes the chain it is given by taking out repeated points, so it
        // gets a copy of the constant case.
        TGlobeChain chain = c.chain;
        const TChainCoding coding = ChooseChainCoding(chain);
        EXPECT_EQ(coding.Compressed, c.compressed);
        EXPECT_EQ(coding.Delta, c.delta);
        EXPECT_FALSE(coding.Heights);
    }
    // a repeated point goes, the first two stay even when equal
    TGlobeChain repeated{minutes(1, 1), minutes(1, 1), minutes(2, 2), minutes(2, 2), minutes(3, 3)};
    ChooseChainCoding(repeated);
    // Five points become four: the equal pair at the front stays, the second (2, 2) goes.
    EXPECT_EQ(repeated, (TGlobeChain{minutes(1, 1), minutes(1, 1), minutes(2, 2), minutes(3, 3)}));
}

TEST(LayerFile, DeltaBytesAndEscapesAreWrittenAndReadBack)
{
    // differences of 126 minutes fit a byte; 127 takes the escape and a full (compressed) point
    TGlobeChain chain{minutes(0, 0), minutes(126, -126), minutes(126, 1), minutes(253, 1), minutes(253, 2)};
    // Twenty steps of one minute each way make small differences the great majority, 22 of 24, so
    // that delta coding is chosen in spite of the two escapes.
    for (int i = 1; i <= 20; ++i)
        chain.push_back(minutes(253 + i, 2 + i));
    // The coding is asked of a copy, so that the chain written and compared below is surely the
    // one built above.
    TGlobeChain copy = chain;
    const TChainCoding coding = ChooseChainCoding(copy);
    ASSERT_TRUE(coding.Compressed);
    ASSERT_TRUE(coding.Delta);
    TGeoDataObject object;
    object.Chains.push_back(chain);
    TGlobeStreamWriter w;
    WriteObjectRecord(w, object);
    // flags, presenter ID, count, first point, a delta, two escapes with their points, 21 deltas
    EXPECT_EQ(w.Data().size(), 2 + 2 + 2 + 4 + 2 + 5 + 5 + 2 + 20 * 2);
    TGlobeStreamReader r(w.Data());
    TGeoDataObject back;
    ReadObjectRecord(r, back);
    ASSERT_EQ(back.Chains.size(), 1u);
    EXPECT_EQ(back.Chains[0], chain);
    // Nothing may be left over: a record does not carry its length here, so a reader that stops
    // early would start the next record in the wrong place.
    EXPECT_TRUE(r.AtEnd());
}

TEST(LayerFile, FullPrecisionChainsWithHeightsAndSeveralChainsRoundTrip)
{
    auto o = std::make_unique<TGeoDataObject>();
    o->Title = QStringLiteral("Island");
    o->ID = 7;
    o->GUID = QStringLiteral("{1234}");
    o->ZoomMin = 10;
    o->ZoomMax = 20;
    o->PresenterID = 1;
    o->Closed = true;
    // The first chain is off the minute grid and has a height at one point only; the zeros of the
    // other two must come back as well. The second chain lies on the grid, so one object holds
    // chains of both kinds.
    o->Chains.push_back({{1, 2, 3}, {40000, -50000, 0}, {1, 2, 0}});
    o->Chains.push_back({minutes(1, 1), minutes(2, 1), minutes(2, 2)});
    auto point = std::make_unique<TGeoDataObject>();
    point->Location = {123456, -654321, 0};
    point->PresenterID = 1;
    std::vector<std::unique_ptr<TGeoDataObject>> list;
    // The layer takes over clones, so that the originals stay here to compare with.
    list.push_back(o->Clone());
    list.push_back(point->Clone());
    TGlobeLayer layer = memoryLayer(std::move(list));
    const auto reader = readBack(LayerFileBytes(layer));
    ASSERT_EQ(reader->Count(), 2);
    const TGeoDataObject *b = reader->Object(0);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Title, o->Title);
    EXPECT_EQ(b->ID, 7);
    EXPECT_EQ(b->GUID, o->GUID);
    EXPECT_EQ(b->ZoomMin, 10);
    EXPECT_EQ(b->ZoomMax, 20);
    EXPECT_TRUE(b->Closed);
    EXPECT_EQ(b->Chains, o->Chains);
    const TGeoDataObject *p = reader->Object(1);
    ASSERT_TRUE(p);
    // Without chains an object is a point, and its Location is what the record carries.
    EXPECT_FALSE(p->HasChains());
    EXPECT_EQ(p->Location, point->Location);
    EXPECT_FALSE(p->Closed);
}

TEST(LayerFile, OptionalFieldsAreLeftOutWhenTheyHaveNothingToSay)
{
    TGeoDataObject bare;
    bare.Location = {1, 2, 0};
    // Equal bounds count as no zoom range, even though they are not zero, so neither of them is
    // written.
    bare.ZoomMin = bare.ZoomMax = 5;
    TGlobeStreamWriter w;
    WriteObjectRecord(w, bare);
    // flags, presenter ID, full point: no title, ID or zoom fields
    EXPECT_EQ(w.Data().size(), 2 + 2 + 8);
    EXPECT_EQ(quint8(w.Data()[0]), 0x20);
}

TEST(LayerFile, PointSizeWithMaximumIsWrittenNegatedAndReadBack)
{
    TPointPresenter p;
    p.PointSize = 12;
    p.MaxPointSize = 20;
    TGlobeStreamWriter w;
    p.WriteRecord(w);
    TGlobeStreamReader r(w.Data());
    // the common part, then type and unit come before the size
    TPolylinePresenter common;
    // The qualified call runs the reader of the base class alone, whatever the polyline presenter
    // does in its own, and so leaves the stream just behind the common part.
    common.TGlobePresenter::ReadRecord(r);
    r.ReadByte();
    r.ReadByte();
    // The minus sign tells the reader that a maximum follows. ReadRecord has to take it off again:
    // -12 and 20 in the file become a size of 12 and a maximum of 20.
    EXPECT_EQ(r.ReadInteger(), -12);
    EXPECT_EQ(r.ReadInteger(), 20);
    TPointPresenter back;
    TGlobeStreamReader again(w.Data());
    back.ReadRecord(again);
    EXPECT_EQ(back.PointSize, 12);
    EXPECT_EQ(back.MaxPointSize, 20);
    EXPECT_TRUE(again.AtEnd());
}

TEST(LayerFile, EmptyLayerIsVersionExtentAndZero)
{
    TGlobeLayer layer = memoryLayer({});
    const QByteArray bytes = LayerFileBytes(layer);
    // Two bytes of version, four 32-bit numbers of the extent and a 32-bit zero make 22. The
    // presenter that memoryLayer adds is not in them: without objects it is not written.
    ASSERT_EQ(bytes.size(), 2 + 16 + 4);
    EXPECT_EQ(bytes.left(2), QByteArray("\x05\x04", 2));
    EXPECT_EQ(bytes.right(4), QByteArray(4, '\0'));
}

TEST(LayerFile, OlderVersionsReadPenWidthsAndBrushesAsTheyWereWritten)
{
    // version $0404: pen width int32 with unit; the brush has no background colour
    TGlobeStreamWriter w;
    w.WriteSmallInt(0x0404);
    w.WriteRect({});
    w.WriteInteger(1);
    // The class name comes first, as the reader has to create the presenter before it can read its
    // fields.
    w.WriteShortString(QStringLiteral("TPolygonPresenter"));
    w.WriteInteger(3); // ID
    w.WriteInteger(0); // title offset
    w.WriteShortString(QStringLiteral("Old"));
    w.WriteByte(0);
    w.WriteFont({});
    w.WriteInteger(0x0000FF); // pen colour
    w.WriteByte(0);
    w.WriteInteger(4);
    w.WriteByte(quint8(TGlobeUnitTypes::Kilometer));
    w.WriteInteger(0x00FF00); // brush colour
    w.WriteByte(0);
    // Ends the file after the brush. A reader that took these four bytes for a background colour
    // would get 0 there, and the last check of this test would fail.
    w.WriteInteger(0);
    TGlobeLayer layer;
    auto reader = readBack(w.Data());
    // Handing the reader to the layer also fills the layer's presenters from the file; the layer
    // had none before.
    layer.SetSource(std::move(reader));
    ASSERT_EQ(layer.Presenters.size(), 1u);
    const auto *p = dynamic_cast<TPolygonPresenter *>(layer.Presenters[0].get());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->PresenterID, 3);
    EXPECT_EQ(p->PolyPen.Width, 4);
    EXPECT_EQ(p->PolyPen.Unit, TGlobeUnitTypes::Kilometer);
    EXPECT_EQ(p->PolyBrush.Color, 0x00FF00u);
    // With no background colour in the record, the brush colour stands in for it.
    EXPECT_EQ(p->PolyBrush.BkColor, 0x00FF00u);
}

TEST(LayerFile, VersionTooOldIsRefusedWithItsNumber)
{
    TGlobeStreamWriter w;
    w.WriteSmallInt(0x02FF);
    w.WriteRect({});
    w.WriteInteger(0);
    TGlobeLYRReader reader;
    EXPECT_FALSE(reader.OpenBytes(w.Data(), QStringLiteral("old.lyr")));
    // The message gives the version in hexadecimal without its leading zero, and the name that was
    // passed to OpenBytes.
    EXPECT_EQ(reader.ErrorString, QStringLiteral("Invalid File Version 2FF in old.lyr"));
    EXPECT_EQ(reader.Count(), 0);
}

TEST(LayerFile, SavedLayerReadsFromItsFileAndProgramFieldsStartAtZero)
{
    tnk::test::TempHome home;
    auto status = std::make_unique<TTNKGeoDataObject>();
    // Status, SLevel and Distance get values other than zero, so that the zeros read below show
    // that these fields are not in the file.
    status->Status = 3;
    status->Location = minutes(600, 3000);
    status->Title = QStringLiteral("DL / Germany");
    auto dx = std::make_unique<TTNKDXDataObject>();
    dx->SLevel = 7;
    dx->Distance = 1234;
    dx->Location = minutes(-600, 100);
    std::vector<std::unique_ptr<TGeoDataObject>> list;
    list.push_back(std::move(status));
    list.push_back(area({minutes(0, 0), minutes(1, 0), minutes(1, 1)}));
    list.push_back(std::move(dx));
    TGlobeLayer layer = memoryLayer(std::move(list));
    QString error;
    ASSERT_TRUE(SaveLayerAsLYR(layer, home.file(QStringLiteral("saved.lyr")), &error)) << error.toStdString();
    // Saving replaces the memory source by a reader of the new file, so what the checks below see
    // comes from the file and not from the objects built above.
    ASSERT_TRUE(dynamic_cast<TGlobeLYRReader *>(layer.Objects.get()));
    ASSERT_EQ(layer.Objects->Count(), 3);
    // grouped by class in the order of first occurrence
    const auto *s = dynamic_cast<TTNKGeoDataObject *>(layer.Objects->Object(0));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Status, 0);
    EXPECT_EQ(s->Title, QStringLiteral("DL / Germany"));
    EXPECT_EQ(layer.Objects->Object(1)->ClassName(), QStringLiteral("TGeoDataObject"));
    const auto *d = dynamic_cast<TTNKDXDataObject *>(layer.Objects->Object(2));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->SLevel, 0);
    EXPECT_EQ(d->Distance, 0);
    // a file that cannot be written leaves the layer as it was
    EXPECT_FALSE(SaveLayerAsLYR(layer, home.file(QStringLiteral("no/such/folder/x.lyr")), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(LayerFile, TruncatedFileKeepsTheObjectsBeforeTheBreak)
{
    std::vector<std::unique_ptr<TGeoDataObject>> list;
    for (int i = 0; i < 5; ++i)
        list.push_back(area({minutes(i, 0), minutes(i + 1, 0), minutes(i + 1, 1)}, QString::number(i)));
    TGlobeLayer layer = memoryLayer(std::move(list));
    const QByteArray bytes = LayerFileBytes(layer);
    int lastSeen = -1;
    // Opens the file cut at each length from 0 up to one byte short of the whole. With more bytes
    // the count may stay or grow, never fall, and an object that is counted must also be readable.
    for (qsizetype cut = 0; cut < bytes.size(); ++cut) {
        const auto reader = readBack(bytes.left(cut));
        EXPECT_LE(reader->Count(), 5);
        EXPECT_GE(reader->Count(), lastSeen);
        lastSeen = reader->Count();
        for (int i = 0; i < reader->Count(); ++i)
            ASSERT_TRUE(reader->Object(i));
    }
    EXPECT_EQ(readBack(bytes)->Count(), 5);
    int mapping = 0, finished = 0;
    TGlobeLYRReader withProgress;
    // Returning false lets the opening run to its end, as the result below shows.
    withProgress.Progress = [&](int kind, const QString &text) {
        mapping += kind == 1 && text == u"Mapping";
        finished += kind == 2 && text == u"Finished";
        return false;
    };
    EXPECT_TRUE(withProgress.OpenBytes(bytes, QStringLiteral("x.lyr")));
    EXPECT_EQ(mapping, 1);
    EXPECT_EQ(finished, 1);
}

// Each object is read from the one buffer of the file: a large layer opens and reads in time that grows
// with its size, not with its size times its objects.
TEST(LayerFile, ALayerOfAHundredThousandObjectsIsReadWithinASecond)
{
    tnk::test::TempHome home;
    constexpr int kObjects = 100000;
    std::vector<std::unique_ptr<TGeoDataObject>> list;
    for (int i = 0; i < kObjects; ++i)
        list.push_back(
            area({minutes(i % 600, i / 600), minutes(i % 600 + 1, i / 600), minutes(i % 600, i / 600 + 1)},
                 QStringLiteral("Area %1").arg(i)));
    TGlobeLayer saved = memoryLayer(std::move(list));
    const QString file = home.file(QStringLiteral("large.lyr"));
    QString error;
    ASSERT_TRUE(SaveLayerAsLYR(saved, file, &error)) << error.toStdString();

    // The clock starts after the save, so only opening and reading count, in processor time of
    // this thread rather than time on the wall.
    const qint64 start = tnk::test::threadCpuMs();
    TGlobeLYRReader reader;
    ASSERT_TRUE(reader.Open(file)) << reader.ErrorString.toStdString();
    ASSERT_EQ(reader.Count(), kObjects);
    qint64 points = 0;
    for (int i = 0; i < kObjects; ++i) {
        const TGeoDataObject *object = reader.Object(i);
        ASSERT_TRUE(object) << i;
        points += qint64(object->Chains.at(0).size());
    }
    EXPECT_LT(tnk::test::threadCpuMs() - start, tnk::test::boundMs(1000));
    // Three points an object: none was lost or taken for a repeated one.
    EXPECT_EQ(points, 3 * qint64(kObjects));
    EXPECT_EQ(reader.Object(kObjects - 1)->Title, QStringLiteral("Area %1").arg(kObjects - 1));
    // The areas lie in rows of 600. The last has i = 99999, so column 399 of row 166, and its
    // second point is at (400, 166).
    EXPECT_EQ(reader.Object(kObjects - 1)->Chains.at(0).at(1),
              minutes((kObjects - 1) % 600 + 1, (kObjects - 1) / 600));
}
