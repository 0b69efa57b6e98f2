/*
 * Checks the locator and geographic grids, the scale bar and printing by counting exact colours in
 * rendered pictures. A shared set-up fixes the scale in kilometres per inch, which selects the
 * locator level: fields, squares or subsquares. Display flags are set before a picture is taken,
 * and a flag changed afterwards needs a redraw request before the next one.
 */
#include "core/base/program_values.h"
#include "map/globe_map.h"
#include "map_fixture.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

constexpr QRgb kGray = 0xFF808080;
constexpr QRgb kSilver = 0xFFC0C0C0;

// A black map with a white earth, silver grid pen, at a given number of kilometres per inch.
void setUp(TGlobe4 &map, double kmPerInch)
{
    map.SetSize(300, 300);
    map.PixelsPerInch = 96;
    map.Color = 0;
    map.SurfaceColor = 0xFFFFFF;
    map.Projection.XOrigin = 150;
    map.Projection.YOrigin = 150;
    // One inch is 96 pixels and must cover kmPerInch kilometres, so the scale is 96 divided by
    // that distance in globe units.
    map.Projection.ScaleFactor = 96.0 / (kmPerInch * UnitFactor(TGlobeUnitTypes::Kilometer));
    map.Projection.SetCenter(10.3, 50.2);
}

struct Counts {
    int gray = 0, silver = 0;
};

// Only exact matches count, so a pixel blended between grid and earth colours is in neither total.
Counts countGrid(const QImage &image)
{
    return {tnk::test::CountPixels(image, kGray), tnk::test::CountPixels(image, kSilver)};
}

} // namespace

TEST(LocatorGrid, StepsFollowTheScale)
{
    struct Case {
        double km;
        qint64 lat, lon;
    };
    // The steps change at 1000 and at 50 kilometres per inch, and both limits belong to the
    // coarser level. The finest step, 225,000 by 450,000 units, is 2.5 by 5 minutes at 90,000
    // units a minute.
    const Case cases[] = {{2000, 10 * GU_DEGREE, 20 * GU_DEGREE},
                          {1000, 10 * GU_DEGREE, 20 * GU_DEGREE},
                          {999, GU_DEGREE, 2 * GU_DEGREE},
                          {50, GU_DEGREE, 2 * GU_DEGREE},
                          {49, 225000, 450000}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.km);
        TGlobe4 map{ProgramValues()};
        // The extra half kilometre keeps the whole-number result at c.km; without it a rounding
        // error could turn 1000 into 999 and select the next level.
        setUp(map, c.km + 0.5);
        map.DrawQTHLocatorLines = true;
        EXPECT_EQ(map.KilometersPerInch(), qint64(c.km));
        map.UpdateGridSteps();
        EXPECT_EQ(map.GridLatitudeStep, c.lat);
        EXPECT_EQ(map.GridLongitudeStep, c.lon);
    }
    // With the locator lines off, the steps come from the graticule: the 5° just set and the
    // default of 15°.
    TGlobe4 plain{ProgramValues()};
    plain.SetGraticuleLatitudeStep(5);
    plain.UpdateGridSteps();
    EXPECT_EQ(plain.GridLatitudeStep, 5 * GU_DEGREE);
    EXPECT_EQ(plain.GridLongitudeStep, 15 * GU_DEGREE);
}

TEST(LocatorGrid, FieldLevelDrawsOnlyWithTheGeographicGridAndThenGray)
{
    TGlobe4 map{ProgramValues()};
    setUp(map, 2000);
    map.DrawQTHLocatorLines = true;
    Counts c = countGrid(map.Picture());
    EXPECT_EQ(c.gray + c.silver, 0);
    map.DrawGeoCoordinates = true;
    map.RequestRedraw();
    c = countGrid(map.Picture());
    EXPECT_GT(c.gray, 300);
    EXPECT_EQ(c.silver, 0);
}

TEST(LocatorGrid, SquareLevelIsAllGray)
{
    TGlobe4 map{ProgramValues()};
    setUp(map, 300);
    map.DrawQTHLocatorLines = true;
    const Counts c = countGrid(map.Picture());
    EXPECT_GT(c.gray, 300);
    EXPECT_EQ(c.silver, 0);
}

TEST(LocatorGrid, SubsquaresInThePenColourBetweenGraySquareLines)
{
    TGlobe4 map{ProgramValues()};
    setUp(map, 20);
    // a square corner in the middle: 10° E 50° N
    map.Projection.SetCenter(10.0, 50.0);
    map.DrawQTHLocatorLines = true;
    const Counts c = countGrid(map.Picture());
    EXPECT_GT(c.gray, 100);
    // At 20 km per inch the 300 pixels show about 62 km, just over half a degree of latitude, so
    // square lines are in view because the centre lies on a corner. Subsquares divide each square
    // 24 times each way, so their lines outnumber the gray ones.
    EXPECT_GT(c.silver, c.gray);
    // with the geographic grid on, the same lines are all gray
    map.DrawGeoCoordinates = true;
    map.RequestRedraw();
    const Counts geo = countGrid(map.Picture());
    EXPECT_EQ(geo.silver, 0);
    EXPECT_GT(geo.gray, c.gray);
}

TEST(LocatorGrid, GeographicGridAloneUsesTheGraticuleSteps)
{
    TGlobe4 map{ProgramValues()};
    setUp(map, 2000);
    map.DrawGeoCoordinates = true;
    map.SetGraticuleLatitudeStep(30);
    map.SetGraticuleLongitudeStep(30);
    map.UpdateGridSteps();
    EXPECT_EQ(map.GridLongitudeStep, 30 * GU_DEGREE);
    const Counts coarse = countGrid(map.Picture());
    // No redraw is requested here: the step setters themselves must make the next picture a new
    // one.
    map.SetGraticuleLatitudeStep(5);
    map.SetGraticuleLongitudeStep(5);
    const Counts fine = countGrid(map.Picture());
    // Steps of 5° give about six times as many lines as steps of 30°; the test asks for only more
    // than double.
    EXPECT_GT(fine.gray, 2 * coarse.gray);
}

TEST(ScaleBar, ShowsKilometresPerInchInRed)
{
    TGlobe4 map{ProgramValues()};
    setUp(map, 2000);
    map.SetSize(400, 300);
    map.ShowScale = true;
    const QImage image = map.Picture();
    // the bar: 96 pixels along y + 20, from x = 250
    for (int x = 250; x <= 346; x += 8)
        EXPECT_EQ(image.pixel(x, 270), qRgb(255, 0, 0)) << x;
    // These two samples lie above the bar at its ends, 346 - 250 = 96 pixels or one inch apart,
    // and check the end marks.
    EXPECT_EQ(image.pixel(250, 267), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(346, 266), qRgb(255, 0, 0));
}

TEST(RenderToCanvas, DrawsTheMapWithoutScaleBarOrGreyLine)
{
    TGlobe4 map{ProgramValues()};
    setUp(map, 2000);
    map.SetSize(400, 300);
    map.ShowScale = true;
    map.ShowGrayLine = true;
    map.NightColor = 0x0000FF;
    map.GreyLineColor = 0x0000FF;
    // A fixed clock keeps the shaded part of the earth the same on every run.
    map.UtcClock = [] { return QDateTime(QDate(2026, 6, 21), QTime(0, 0), Qt::UTC); };
    // the screen's picture has both
    const QImage shown = map.Picture();
    // White blended halfway or a quarter of the way to red keeps red at 255 and lowers blue to 127
    // or 191, so the condition catches both kinds of shading as well as the red bar.
    EXPECT_GT(tnk::test::CountPixels(shown, [](QRgb p) { return qRed(p) > 200 && qBlue(p) < 200; }), 100);
    // a print of the same map has neither: white earth on black, nothing red
    QImage print(800, 600, QImage::Format_RGB32);
    print.fill(Qt::blue);
    {
        // The inner block ends the painter before the image is read.
        QPainter painter(&print);
        map.RenderToCanvas(painter, QRect(0, 0, 800, 600), true);
    }
    EXPECT_EQ(
        tnk::test::CountPixels(print, [](QRgb p) { return qRed(p) > 0 && qBlue(p) == 0 && qGreen(p) == 0; }),
        0);
    EXPECT_GT(tnk::test::CountPixels(print, qRgb(255, 255, 255)), 100000);
    // and the map's own view is as it was
    EXPECT_EQ(map.Projection.XOrigin, 150);
    // The print used another size, so the map's own origin and width must have been kept or put
    // back.
    EXPECT_EQ(map.Width(), 400);
}
