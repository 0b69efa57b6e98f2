#include "core/base/program_environment.h"
#include "core/base/program_values.h"
#include "map/globe_map.h"
#include "map/grey_line.h"
#include "map_fixture.h"

#include <gtest/gtest.h>

namespace {

QDateTime utc(int y, int m, int d, int h, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC);
}

} // namespace

TEST(GreyLine, SubSolarPointAtTheWinterSolstice)
{
    const TGreyLineSun noon = GreyLineSun(utc(2026, 12, 21, 12));
    EXPECT_NEAR(GUToDeg(noon.SubSolar.Lat), -23.43, 0.01);
    EXPECT_NEAR(GUToDeg(noon.SubSolar.Lon), 0, 1e-9);
    const TGreyLineSun midnight = GreyLineSun(utc(2026, 12, 21, 0));
    EXPECT_NEAR(std::abs(GUToDeg(midnight.SubSolar.Lon)), 180, 1e-9);
    // six hours later the sun stands 90° further west
    EXPECT_NEAR(GUToDeg(GreyLineSun(utc(2026, 12, 21, 18)).SubSolar.Lon), -90, 1e-9);
    // at the equinox it is near the equator
    EXPECT_NEAR(GUToDeg(GreyLineSun(utc(2026, 3, 21, 12)).SubSolar.Lat), 0, 1.0);
}

TEST(GreyLine, DayTwilightAndNight)
{
    const TGreyLineSun sun = GreyLineSun(utc(2026, 3, 20, 12));
    // a sun vector along z: d is twice the point's z
    TGreyLineSun onZ;
    onZ.Vector = {0, 0, 2.0};
    EXPECT_EQ(ClassifyDayState(PointFromDegrees(0, 0), onZ), TDayState::Day);
    // at 90° east d is exactly 0: twilight
    EXPECT_EQ(ClassifyDayState(PointFromDegrees(90, 0), onZ), TDayState::Twilight);
    EXPECT_EQ(ClassifyDayState(PointFromDegrees(95, 0), onZ), TDayState::Twilight);
    EXPECT_EQ(ClassifyDayState(PointFromDegrees(97, 0), onZ), TDayState::Night);
    EXPECT_EQ(ClassifyDayState(PointFromDegrees(180, 0), onZ), TDayState::Night);
    EXPECT_EQ(ClassifyDayState(sun.SubSolar, sun), TDayState::Day);
}

TEST(GreyLine, PixelsMoveTowardTheirColour)
{
    const QRgb pixel = qRgb(200, 100, 0);
    EXPECT_EQ(BlendToward(pixel, 0, 2), qRgb(100, 50, 0));
    EXPECT_EQ(BlendToward(pixel, 0, 4), qRgb(150, 75, 0));
    // halves away from zero: (1 - 0) / 2 rounds to 1, (0 - 1) / 2 to -1
    EXPECT_EQ(BlendToward(qRgb(0, 1, 0), 0x000001, 2), qRgb(1, 0, 0));
}

TEST(GreyLine, ShadingFollowsTheClock)
{
    TGlobe4 map{ProgramValues()};
    tnk::test::FlatWorldMap(map);
    map.SurfaceColor = 0xFFFFFF;
    map.NightColor = 0;
    map.GreyLineColor = 0;
    map.ShowGrayLine = true;
    DateTimeSimulation().Active = true;
    ProgramValues().ProgramUtcOffset = 2;
    // local 14:00 with an offset of two hours: 12:00 UTC, the sun over 0°
    DateTimeSimulation().Value = QDateTime(QDate(2026, 3, 20), QTime(14, 0));
    QImage noon = map.Picture();
    EXPECT_EQ(noon.pixel(180, 90), qRgb(255, 255, 255));
    EXPECT_EQ(noon.pixel(355, 90), qRgb(127, 127, 127));
    // seven hours later the day has gone west: 0° is in the dark
    DateTimeSimulation().Value = QDateTime(QDate(2026, 3, 20), QTime(21, 0));
    map.RequestRedraw();
    const QImage evening = map.Picture();
    EXPECT_EQ(evening.pixel(180, 90), qRgb(127, 127, 127));
    EXPECT_EQ(evening.pixel(90, 90), qRgb(255, 255, 255));
    // a pixel near the line is twilight: a quarter of the way
    EXPECT_GT(tnk::test::CountPixels(evening, qRgb(191, 191, 191)), 0);
    DateTimeSimulation() = {};
    ProgramValues().ProgramUtcOffset = 0;
}

TEST(GreyLine, RunsOfSamplesShadeLikeEveryPixelClassified)
{
    TGlobe4 map{ProgramValues()};
    map.SetSize(333, 201);
    map.Projection.ScaleFactor = 90.0 / GU_EARTH_RADIUS;
    map.Projection.XOrigin = 160;
    map.Projection.YOrigin = 100;
    map.Projection.SetCenter(20, 30);
    const TGreyLineSun sun = GreyLineSun(utc(2026, 6, 1, 7, 30));
    QImage walked(333, 201, QImage::Format_RGB32);
    walked.fill(qRgb(200, 180, 160));
    QImage each = walked;
    ShadeGreyLine(walked, map.Projection, sun, 0x000040, 0x404000);
    for (int y = 0; y < each.height(); ++y)
        for (int x = 0; x < each.width(); ++x) {
            TGlobePoint p;
            if (!map.Projection.ScreenToGlobe(QPointF(x, y), p))
                continue;
            const TDayState s = ClassifyDayState(p, sun);
            if (s == TDayState::Night)
                each.setPixel(x, y, BlendToward(each.pixel(x, y), 0x000040, 2));
            else if (s == TDayState::Twilight)
                each.setPixel(x, y, BlendToward(each.pixel(x, y), 0x404000, 4));
        }
    int differing = 0;
    for (int y = 0; y < each.height(); ++y)
        for (int x = 0; x < each.width(); ++x)
            differing += walked.pixel(x, y) != each.pixel(x, y);
    // only thin slivers between two equal samples may differ
    EXPECT_LT(differing, 40);
}
