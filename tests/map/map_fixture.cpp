/*
 * Sets up a map with one pixel per degree and counts the pixels that a given condition accepts.
 */
#include "map_fixture.h"

#include <gtest/gtest.h>

namespace tnk::test {

void FlatWorldMap(TGlobe4 &map)
{
    map.SetSize(360, 180);
    EXPECT_TRUE(map.Projection.SetProjectionModel(QStringLiteral("TCartesianPrj")));
    // The scale times the earth's radius is 180 ÷ π, about 57.3 pixels per radian, which is one
    // per degree.
    map.Projection.ScaleFactor = 180.0 / M_PI / GU_EARTH_RADIUS;
    map.Projection.XOrigin = 180;
    map.Projection.YOrigin = 90;
    map.Projection.SetCenter(0, 0);
}

int CountPixels(const QImage &image, const std::function<bool(QRgb)> &match)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += match(image.pixel(x, y));
    return n;
}

} // namespace tnk::test
