/*
 * Checks the conversion between globe units and named units, the folding of longitudes at the date
 * line and the range check on graticule steps. The factors are globe units per unit, so leaving
 * globe units divides by the factor and entering them multiplies.
 */
#include "core/base/program_values.h"
#include "map/globe_map.h"
#include "map/globe_units.h"

#include <gtest/gtest.h>

TEST(GlobeUnits, ShortNamesGiveTheirUnitAndFactor)
{
    struct Case {
        const char *name;
        TGlobeUnitTypes unit;
        double factor;
    };
    const Case cases[] = {
        {"s3", TGlobeUnitTypes::tnk3, 640000.0},   {"km", TGlobeUnitTypes::Kilometer, 48596.112311},
        {"D", TGlobeUnitTypes::Degree, 5400000.0}, {"mn", TGlobeUnitTypes::Minute, 90000.0},
        {"S8", TGlobeUnitTypes::tnk8, 20000.0},    {"in", TGlobeUnitTypes::Inch, 1.233553},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StrToUnits(QString::fromLatin1(c.name)), c.unit);
        EXPECT_DOUBLE_EQ(UnitFactor(c.unit), c.factor);
        // The round trip compares units, not text, so UnitsToStr may spell a name differently from
        // the table.
        EXPECT_EQ(StrToUnits(UnitsToStr(c.unit)), c.unit);
    }
}

TEST(GlobeUnits, UnknownNameIsRefusedWithItsName)
{
    try {
        StrToUnits(QStringLiteral("XX"));
        FAIL() << "no error";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "StrToUnits: Unknown Unit XX");
    }
}

TEST(GlobeUnits, ConversionsAndFolding)
{
    EXPECT_DOUBLE_EQ(GlobeUnitsToUnit(5400000, TGlobeUnitTypes::Minute, 1.0), 60.0);
    // pixels depend on the scale: 2 pixels at half a pixel per globe unit are 4 globe units
    EXPECT_DOUBLE_EQ(UnitToGlobeUnits(2, TGlobeUnitTypes::Pixel, 0.5), 4.0);
    EXPECT_DOUBLE_EQ(GlobeUnitsToUnit(4, TGlobeUnitTypes::Pixel, 0.5), 2.0);
    // A half turn is 180 × 5,400,000 = 972,000,000 units and a full turn is 1,944,000,000, so
    // 972,000,002 becomes -971,999,998. One unit past the half turn is still left alone.
    EXPECT_EQ(FoldLongitude(972000002), -971999998);
    EXPECT_EQ(FoldLongitude(-972000002), 971999998);
    EXPECT_EQ(FoldLongitude(972000001), 972000001);
    const TGlobeVector v = GlobeVector(PointFromDegrees(90, 0));
    EXPECT_DOUBLE_EQ(v.X, 309397230.0);
    EXPECT_DOUBLE_EQ(v.Z, 0.0);
}

TEST(GlobeUnits, GridStepsOutsideTheirRangeAreIgnored)
{
    TGlobe4 map{ProgramValues()};
    // Refused values leave the default of 15 in place; 89 and 179 are the largest accepted steps
    // tried here.
    map.SetGraticuleLatitudeStep(95);
    map.SetGraticuleLongitudeStep(180);
    EXPECT_EQ(map.GraticuleLatitudeStep(), 15);
    EXPECT_EQ(map.GraticuleLongitudeStep(), 15);
    map.SetGraticuleLatitudeStep(89);
    map.SetGraticuleLongitudeStep(179);
    EXPECT_EQ(map.GraticuleLatitudeStep(), 89);
    EXPECT_EQ(map.GraticuleLongitudeStep(), 179);
}
