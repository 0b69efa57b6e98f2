/*
 * Checks that objects read from MapInfo text and from shapefiles keep their titles, coordinates
 * and rings. The MapInfo tests pass byte arrays for the geometry and the attribute rows straight
 * to Parse and then look at the reader's objects. The shapefile test writes its files with
 * shapelib into a temporary home and loads them through the map, so the name lookup and the layer
 * store take part as well. Geometry and attributes are joined by position alone, so both sides
 * must be written in the same order.
 */
#include "core/base/program_values.h"
#include "map/globe_map.h"
#include "map/shape_readers.h"
#include "support/test_support.h"
#include "support/work_time.h"

#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>
#include <shapefil.h>

TEST(MapInfoReader, ReadsPointsLinesAndRegionsWithTheirTitles)
{
    // Each of the five shapes makes one object, Pline Multiple included. The Symbol, Pen and Brush
    // lines between them must count neither as shapes nor as coordinates, or the titles would
    // shift.
    const QByteArray mif =
        "Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\nColumns 2\n  Name Char(20)\n"
        "  Code Integer\nData\n\n"
        "Point 13.4 52.5\n    Symbol (35,0,12)\n"
        "Line -1 -2 3 4\n"
        "Pline 3\n0 0\n1 1\n2 0\n    Pen (1,2,0)\n"
        "Region 2\n  4\n0 0\n10 0\n10 10\n0 10\n  3\n2 2\n4 2\n3 4\n    Brush (2,16777215)\n"
        "Pline Multiple 2\n  2\n0 0\n1 0\n  2\n5 5\n6 6\n";
    // The first title holds the delimiter inside its quotes, so a plain split at commas would cut
    // it to "Berlin".
    const QByteArray mid = "\"Berlin, Mitte\",1\n\"Road\",2\n\"River\",3\n\"Lake\",4\n\"Rails\",5\n";
    TGlobeMIFReader reader;
    ASSERT_TRUE(reader.Parse(mif, mid)) << reader.ErrorString.toStdString();
    ASSERT_EQ(reader.Count(), 5);
    EXPECT_EQ(reader.Object(0)->Title, QStringLiteral("Berlin, Mitte"));
    EXPECT_EQ(reader.Object(0)->Location, PointFromDegrees(13.4, 52.5));
    EXPECT_EQ(reader.Object(1)->Chains[0], (TGlobeChain{PointFromDegrees(-1, -2), PointFromDegrees(3, 4)}));
    EXPECT_EQ(reader.Object(2)->Chains[0].size(), 3u);
    EXPECT_FALSE(reader.Object(2)->Closed);
    const TGeoDataObject *lake = reader.Object(3);
    EXPECT_EQ(lake->Title, QStringLiteral("Lake"));
    EXPECT_TRUE(lake->Closed);
    ASSERT_EQ(lake->Chains.size(), 2u);
    // the second ring is a hole
    EXPECT_TRUE(lake->Contains(PointFromDegrees(8, 8)));
    // At latitude 2.5 the triangle 2 2, 4 2, 3 4 spans longitudes 2.25 to 3.75, so this point is
    // in the hole though the outer square surrounds it.
    EXPECT_FALSE(lake->Contains(PointFromDegrees(3, 2.5)));
    EXPECT_EQ(reader.Object(4)->Chains.size(), 2u);
}

// A file at its size limit, millions of coordinate lines, reads in time a map window can wait for (a
// match of a pattern per line took 4.6 s).
TEST(MapInfoReader, AFileAtItsSizeLimitIsReadWithinTwoSeconds)
{
    QByteArray mif = "Version 300\nDelimiter \",\"\nColumns 1\n  Name Char(20)\nData\n";
    QByteArray mid;
    int regions = 0;
    qint64 points = 0;
    while (mif.size() < kMaxMIFFileSize - 20000) {
        mif += "Region 1\n  1000\n";
        for (int k = 0; k < 1000; ++k)
            mif += QByteArray::number(10.0 + k * 0.001, 'f', 6) + ' ' +
                   QByteArray::number(-45.5 + regions * 0.01, 'f', 6) + '\n';
        // The count goes up only after the coordinates used it: object 0 lies at latitude -45.5
        // and is titled "Area 1", and the last title carries the full count.
        mid += "\"Area " + QByteArray::number(++regions) + "\"\n";
        points += 1000;
    }
    ASSERT_LE(mif.size(), kMaxMIFFileSize);
    // The clock starts once the text is built, so only the reader and Parse count toward the
    // bound.
    const qint64 start = tnk::test::threadCpuMs();
    TGlobeMIFReader reader;
    ASSERT_TRUE(reader.Parse(mif, mid)) << reader.ErrorString.toStdString();
    EXPECT_LT(tnk::test::threadCpuMs() - start, tnk::test::boundMs(2000));
    ASSERT_EQ(reader.Count(), regions);
    EXPECT_EQ(qint64(reader.Object(regions - 1)->Chains.at(0).size()) * regions, points);
    EXPECT_EQ(reader.Object(regions - 1)->Title, QStringLiteral("Area %1").arg(regions));
    EXPECT_EQ(reader.Object(0)->Chains.at(0).at(999), PointFromDegrees(10.999, -45.5));
}

TEST(MapInfoReader, BrokenFilesAreRefused)
{
    TGlobeMIFReader reader;
    EXPECT_FALSE(reader.Parse("Version 300\nColumns 1\n", ""));
    // The second coordinate is not a number, and the next case announces four points but gives
    // two. The first case ends before any Data line.
    EXPECT_FALSE(reader.Parse("Data\nRegion 1\n 3\n0 0\n1 x\n", ""));
    EXPECT_FALSE(reader.Parse("Data\nPline 4\n0 0\n1 1\n", ""));
}

TEST(ShapefileReader, ReadsPolygonsWithTitlesFromTheDbf)
{
    tnk::test::TempHome home;
    const QByteArray base = QFile::encodeName(home.file(QStringLiteral("lakes")));
    SHPHandle shp = SHPCreate(base.constData(), SHPT_POLYGON);
    ASSERT_TRUE(shp);
    double x[] = {0, 0, 10, 10, 0}, y[] = {0, 10, 10, 0, 0};
    SHPObject *o = SHPCreateSimpleObject(SHPT_POLYGON, 5, x, y, nullptr);
    // Index -1 appends, so the shapes become 0 and 1, the record numbers the DBF rows below are
    // written under.
    SHPWriteObject(shp, -1, o);
    SHPDestroyObject(o);
    double px[] = {20, 21, 22}, py[] = {1, 2, 3};
    o = SHPCreateSimpleObject(SHPT_POLYGON, 3, px, py, nullptr);
    SHPWriteObject(shp, -1, o);
    SHPDestroyObject(o);
    SHPClose(shp);
    DBFHandle dbf = DBFCreate(base.constData());
    ASSERT_TRUE(dbf);
    // The number field comes first, so a reader that took the first column as title would fail
    // here.
    DBFAddField(dbf, "AREA", FTDouble, 10, 2);
    DBFAddField(dbf, "NAME", FTString, 20, 0);
    DBFWriteDoubleAttribute(dbf, 0, 0, 1.5);
    DBFWriteStringAttribute(dbf, 0, 1, "Square Lake");
    DBFWriteDoubleAttribute(dbf, 1, 0, 2.5);
    DBFWriteStringAttribute(dbf, 1, 1, "Pond");
    DBFClose(dbf);

    TGlobe4 map{ProgramValues()};
    map.SetDataDirectory(home.path());
    // The file was created as "lakes", so the name must be found without regard to case, also
    // where the file system tells cases apart.
    const int index = map.AddLayerFromFile(QStringLiteral("LAKES.SHP"));
    ASSERT_EQ(index, 0);
    TGlobeObjectSource &source = *map.LayerStore().Layer(0)->Objects;
    ASSERT_EQ(source.Count(), 2);
    EXPECT_EQ(source.Object(0)->Title, QStringLiteral("Square Lake"));
    EXPECT_TRUE(source.Object(0)->Closed);
    EXPECT_TRUE(source.Object(0)->Contains(PointFromDegrees(5, 5)));
    EXPECT_EQ(source.Object(1)->Title, QStringLiteral("Pond"));
    // a file of another kind gives a layer without objects
    home.writeFile(QStringLiteral("notes.txt"), "x");
    const int other = map.AddLayerFromFile(QStringLiteral("notes.txt"));
    ASSERT_EQ(other, 1);
    EXPECT_EQ(map.LayerStore().Layer(1)->Objects->Count(), 0);
}
