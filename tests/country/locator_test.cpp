/*
 * Checks the conversions between positions in degrees and the two locator systems, Maidenhead
 * (JN47GM) and the older QRA form (EK80A), then distance, heading and the parsing of typed
 * positions. Results come back through reference arguments, so several tests preset these with
 * values that a correct call must overwrite. Expected numbers are often written as sums that show
 * how a square's position is built up.
 */
#include "country/locator.h"

#include <gtest/gtest.h>

namespace {

TEST(Locator, PositionAndMaidenheadRoundTrip)
{
    QString loc;
    // Longitude 188.5 from the date line is field J (180), square 4 (8) and subsquare G (0.5 * 12
    // = 6). Latitude 137.5 from the pole is N, 7 and M. The way back gives the subsquare's centre,
    // half a step further: 8.5 + 1/24 and 47.5 + 1/48.
    PositionToLocator(loc, 8.5, 47.5);
    EXPECT_EQ(loc, "JN47GM");
    double lon = 0, lat = 0;
    MaidenheadToPosition("JN47GM", lon, lat);
    EXPECT_NEAR(lon, 8.5416666, 1e-6);
    EXPECT_NEAR(lat, 47.5208333, 1e-6);
    PositionToLocator(loc, lon, lat);
    EXPECT_EQ(loc, "JN47GM");
    PositionToLocator(loc, 360 - 71.5, 41.7); // above 180 counts as west
    EXPECT_EQ(loc, "FN41GQ");

    // The two functions differ in range: MaidenheadToPosition counts west longitudes up to 360,
    // LocatorToPosition returns them negative.
    MaidenheadToPosition("FN31PR", lon, lat);
    double lon2 = 0, lat2 = 0;
    LocatorToPosition("FN31PR", lon2, lat2);
    EXPECT_LT(lon2, 0);
    EXPECT_NEAR(lon, lon2 + 360, 1e-9);
    EXPECT_NEAR(lat, lat2, 1e-9);
    // An invalid locator sets both outputs to 0; they still held the previous position here.
    LocatorToPosition("XX99", lon, lat);
    EXPECT_EQ(lon, 0);
    EXPECT_EQ(lat, 0);
    // Longer locators are placed by their first six; a longer text of another kind is none.
    for (const char *longer : {"FN31PR12", "fn31pr12ab"}) {
        LocatorToPosition(longer, lon, lat);
        EXPECT_NEAR(lon, lon2, 1e-9) << longer;
        EXPECT_NEAR(lat, lat2, 1e-9) << longer;
    }
    for (const char *wrong : {"FN31PRAB", "FN31PR1", "ZZ31PR12"}) {
        LocatorToPosition(wrong, lon, lat);
        EXPECT_EQ(lon, 0) << wrong;
        EXPECT_EQ(lat, 0) << wrong;
    }
}

TEST(Locator, Validation)
{
    EXPECT_TRUE(IsValidMaidenhead("jn47gm"));
    EXPECT_FALSE(IsValidMaidenhead("JS47GM"));
    EXPECT_FALSE(IsValidMaidenhead("JN47GY"));
    EXPECT_TRUE(IsValidQRA("EK80A"));
    EXPECT_FALSE(IsValidQRA("EK00A"));
    EXPECT_FALSE(IsValidQRA("EK81A"));
    EXPECT_FALSE(IsValidQRA("EK12I"));
    EXPECT_TRUE(IsValidQRA("EK12J/3"));
    EXPECT_FALSE(IsValidQRA("EK12J/5"));
    QString loc;
    EXPECT_EQ(NormaliseLocator("jn47gm", loc), 6);
    EXPECT_EQ(loc, "JN47GM");
    EXPECT_EQ(NormaliseLocator("JN4", loc), 0);
}

TEST(Locator, Completion)
{
    // The length decides the system: up to five characters with a missing end become QRA (square
    // digits 4 and 5, letter B), while four or six become Maidenhead with 45 and LL. Texts without
    // a gap to fill, such as JN4, are only put in capitals.
    const std::pair<const char *, const char *> cases[] = {
        {"JN", "JN45B"}, {"JN47", "JN47LL"}, {"JN4???", "JN45LL"}, {"AB1??", "AB15B"},
        {"JN4", "JN4"},  {"jn47g", "JN47G"}, {"JN????", "JN55LL"}, {"JN47?", "JN47B"},
    };
    for (const auto &[in, out] : cases) {
        QString loc;
        CompleteLocator(in, loc);
        EXPECT_EQ(loc, out) << in;
    }
}

TEST(Locator, QRACentre)
{
    double lon = 0, lat = 0;
    // Region 2, letters A/A, square 11, small square A.
    QRAToPosition("AA11A", lon, lat);
    // Small square A is the top middle of a 3 by 3 grid: 1.5 columns of 1/15 degree east. Square
    // 11 opens the second row, so its top lies 0.125 below 41, and the centre another 1/48.
    EXPECT_NEAR(lon, 0 + 0 + 0 + 3.0 / 30, 1e-9);
    EXPECT_NEAR(lat, 40 + 0 + 1 - 0.125 - 1.0 / 48, 1e-9);
    // Tenth square of a row moves one step on.
    QRAToPosition("AA10A", lon, lat);
    EXPECT_NEAR(lon, -0.2 + 0.1 + 360 + 2 - 360, 1e-9);
    EXPECT_NEAR(lat, 41 - 0.125 - 1.0 / 48 + 0.125, 1e-9);
}

TEST(Locator, DistanceAndHeading)
{
    struct Case {
        double lonTo, latTo, lonFrom, latFrom;
        int km;
        double heading;
    };
    // The destination comes first. A quarter of the equator is 10008 km, 10 degrees a ninth of
    // that. Equal points give distance 0 and heading 90.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 90},    {90, 0, 0, 0, 10008, 90},  {-90, 0, 0, 0, 10008, 270},
        {0, 10, 0, 0, 1112, 0}, {0, -10, 0, 0, 1112, 180},
    };
    for (const auto &c : cases) {
        int km = -1;
        double heading = -1;
        DistanceAndBearing(km, heading, c.lonTo, c.latTo, c.lonFrom, c.latFrom);
        EXPECT_EQ(km, c.km) << c.lonTo << "/" << c.latTo;
        EXPECT_NEAR(heading, c.heading, 0.01) << c.lonTo << "/" << c.latTo;
    }
}

TEST(Locator, ParsingPositions)
{
    struct Case {
        const char *text;
        bool ok;
        double lon, lat;
    };
    // Longitudes above 180 wrap to the west, latitudes above 90 are refused. ZZ is completed to
    // ZZ45B: four squares east (0.8), four rows down (0.5), and 5/30 for small square B.
    const Case cases[] = {
        {"8.5/47.5", true, 8.5, 47.5},
        {"8:30/47:30", true, 8.5, 47.5},
        {"-8:30/47", true, -8.5, 47},
        {"200/10", true, -160, 10},
        {"10/95", false, 0, 0},
        {"+10:10:10/+47:10:1011", false, 0, 0}, // 21 characters
        {"8.5", false, 0, 0},
        {"8.5/abc", false, 0, 0},
        {"10:x/20", false, 0, 0},
        {"JN47GM", true, 8.5416666, 47.5208333},
        {"Z", false, 0, 0},
        {"ZZ", true, 50 + 0.8 + 5.0 / 30 + 308, 40 + 25 + 1 - 0.5 - 1.0 / 48},
    };
    for (const auto &c : cases) {
        double lon = 0, lat = 0;
        // Starts as the opposite of the expected value, so a flag left unset fails.
        bool ok = !c.ok;
        ParsePosition(c.text, lon, lat, ok);
        EXPECT_EQ(ok, c.ok) << c.text;
        if (c.ok && ok) {
            EXPECT_NEAR(lon, c.lon, 1e-6) << c.text;
            EXPECT_NEAR(lat, c.lat, 1e-6) << c.text;
        }
    }
    // The sign covers minutes and seconds too: -(8 + 30/60 + 36/3600).
    EXPECT_NEAR(ParseDMS("-8:30:36"), -8.51, 1e-9);
}

} // namespace
