/*
 * Drives a map through its projection, mouse, scroll bar, layer and painting interfaces and checks
 * the resulting state or the pixels of its picture. Most tests start from one shared view whose
 * origin, scale and centre are known, so expected pixel positions can be worked out by hand.
 * Screen points go through the projection to globe points and back, while gestures and scrolling
 * change the projection's origin, scale or centre. Painting tests set colours and layers first and
 * then count or sample exact pixel colours.
 */
#include "core/base/program_values.h"
#include "map/globe_map.h"
#include "map_fixture.h"
#include "support/test_support.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A 400 × 300 map showing the whole earth, the view centred on 10° E 40° N.
void setUp(TGlobe4 &map, const QString &model)
{
    map.SetSize(400, 300);
    // A failed assertion leaves only this helper, not the calling test, which would then run on
    // with the rest of the view unset.
    ASSERT_TRUE(map.Projection.SetProjectionModel(model));
    map.Projection.XOrigin = 200;
    map.Projection.YOrigin = 150;
    // The scale is in pixels per globe unit, so the earth's radius becomes 100 pixels. The sphere
    // then spans x 100 to 300 and y 50 to 250 and fits inside the picture.
    map.Projection.ScaleFactor = 100.0 / GU_EARTH_RADIUS;
    map.Projection.SetCenter(10, 40);
}

} // namespace

TEST(GlobeView, EveryProjectionTurnsScreenPointsToTheGlobeAndBack)
{
    for (const QString &model : ProjectionClassNames()) {
        SCOPED_TRACE(model.toStdString());
        TGlobe4 map{ProgramValues()};
        setUp(map, model);
        EXPECT_EQ(map.Projection.ProjectionModel(), model);
        // The loops try 6 × 5 = 30 screen points. A projection may refuse some of them, but at
        // least 21 must convert, or the test would pass by skipping nearly everything.
        int tried = 0;
        for (int x = 150; x <= 250; x += 20)
            for (int y = 110; y <= 190; y += 20) {
                TGlobePoint p;
                if (!map.Projection.ScreenToGlobe(QPointF(x, y), p))
                    continue;
                ++tried;
                QPointF back;
                // A point that came from the screen must be visible on the way back, and it may
                // land up to one pixel away.
                ASSERT_TRUE(map.Projection.GlobeToScreen(p, back)) << x << "," << y;
                EXPECT_NEAR(back.x(), x, 1.0) << x << "," << y;
                EXPECT_NEAR(back.y(), y, 1.0) << x << "," << y;
            }
        EXPECT_GT(tried, 20);
        // the centre of the view is the centre point
        TGlobePoint centre;
        ASSERT_TRUE(map.Projection.ScreenToGlobe(QPointF(200, 150), centre));
        EXPECT_NEAR(GUToDeg(centre.Lon), 10, 0.01);
        EXPECT_NEAR(GUToDeg(centre.Lat), 40, 0.01);
    }
    EXPECT_FALSE(TGlobeProjection().SetProjectionModel(QStringLiteral("TConicPrj")));
}

TEST(GlobeView, TheSphereHidesTheFarSide)
{
    TGlobe4 map{ProgramValues()};
    setUp(map, QStringLiteral("TSphericalPrj"));
    QPointF at;
    // 170° W 40° S is exactly opposite the view centre of 10° E 40° N, so it is as far behind the
    // globe as a point can be.
    EXPECT_FALSE(map.Projection.GlobeToScreen(PointFromDegrees(-170, -40), at));
    TGlobePoint p;
    // The corner point is 195 pixels left of and 145 above the origin, about 243 pixels away and
    // far outside the 100 pixel disc.
    EXPECT_FALSE(map.Projection.ScreenToGlobe(QPointF(5, 5), p));
}

TEST(GlobeView, ZoomRectangleDraggedLeftwardsUpwardsOrSmallDoesNotZoom)
{
    struct Case {
        QPoint from, to;
    };
    // The cases are a drag to the left, a drag upwards, a rectangle 9 pixels wide and one 9 pixels
    // high. One bad direction or one short side is enough to refuse the zoom.
    const Case cases[] = {{{200, 100}, {100, 200}},
                          {{100, 200}, {200, 100}},
                          {{100, 100}, {109, 200}},
                          {{100, 100}, {200, 109}}};
    for (const auto &c : cases) {
        TGlobe4 map{ProgramValues()};
        setUp(map, QStringLiteral("TSphericalPrj"));
        const double before = map.Projection.ScaleFactor;
        map.MouseDown(Qt::RightButton, {}, c.from);
        // The rectangle opens on the button press, before any movement, and must close on release
        // even when no zoom follows.
        EXPECT_TRUE(map.ZoomRectangleOpen());
        map.MouseMove(c.to);
        map.MouseUp(Qt::RightButton, {}, c.to);
        EXPECT_FALSE(map.ZoomRectangleOpen());
        // Exact equality is meant here: a refused rectangle must not touch the scale at all, not
        // even by rounding.
        EXPECT_EQ(map.Projection.ScaleFactor, before);
    }
}

TEST(GlobeView, ZoomRectangleZoomsOntoItsMiddle)
{
    TGlobe4 map{ProgramValues()};
    setUp(map, QStringLiteral("TSphericalPrj"));
    // The globe point in the middle of the coming rectangle, x (200 + 260) / 2 = 230 and y (120 +
    // 160) / 2 = 140, has to be read before the zoom changes the projection.
    TGlobePoint middle;
    ASSERT_TRUE(map.Projection.ScreenToGlobe(QPointF(230, 140), middle));
    int zoomed = 0;
    map.OnZoomed = [&] { ++zoomed; };
    map.MouseDown(Qt::RightButton, {}, {200, 120});
    map.MouseMove({260, 160});
    map.MouseUp(Qt::RightButton, {}, {260, 160});
    // The whole gesture reports one zoom, not one for each mouse event.
    EXPECT_EQ(zoomed, 1);
    // 60 × 40 pixels fill the 400 × 300 map: the width decides
    EXPECT_NEAR(map.Projection.ScaleFactor, 100.0 / GU_EARTH_RADIUS * 400.0 / 60.0, 1e-12);
    // The width allows a factor of 400 / 60 ≈ 6.67 and the height 300 / 40 = 7.5. Taking the
    // smaller keeps the whole rectangle in view, and its middle must now sit at the centre of the
    // picture.
    QPointF at;
    ASSERT_TRUE(map.Projection.GlobeToScreen(middle, at));
    EXPECT_NEAR(at.x(), 200, 1.0);
    EXPECT_NEAR(at.y(), 150, 1.0);
}

TEST(GlobeView, ZoomToAreaOfNoWidthSetsOnlyTheScale)
{
    TGlobe4 map{ProgramValues()};
    setUp(map, QStringLiteral("TSphericalPrj"));
    bool zoomed = false;
    map.OnZoomed = [&] { zoomed = true; };
    // The width of 0 gives a scale of 0, and the call ends there: the origin stays and OnZoomed is
    // not called.
    map.ZoomToArea(10, 10, 0, 50);
    EXPECT_EQ(map.Projection.ScaleFactor, 0.0);
    EXPECT_EQ(map.Projection.XOrigin, 200);
    EXPECT_FALSE(zoomed);
    // a map without scale paints its background and nothing breaks
    EXPECT_FALSE(map.Picture().isNull());
}

TEST(GlobeView, DraggingRotatesTheGlobeUnderTheMouse)
{
    TGlobe4 map{ProgramValues()};
    setUp(map, QStringLiteral("TSphericalPrj"));
    // Remembers which globe point lies under the mouse at the press, since the drag should carry
    // that same point along.
    TGlobePoint grabbed;
    ASSERT_TRUE(map.Projection.ScreenToGlobe(QPointF(200, 150), grabbed));
    map.MouseDown(Qt::LeftButton, {}, {200, 150});
    EXPECT_TRUE(map.Rotating());
    // Ten moves of 3 pixels right and 2 down add up to 30 and 20, ending at the release position
    // (230, 170).
    for (int i = 1; i <= 10; ++i)
        map.MouseMove({200 + 3 * i, 150 + 2 * i});
    map.MouseUp(Qt::LeftButton, {}, {230, 170});
    EXPECT_FALSE(map.Rotating());
    QPointF at;
    ASSERT_TRUE(map.Projection.GlobeToScreen(grabbed, at));
    // The rotation is built up from separate steps, so the grabbed point may end up to 3 pixels
    // from the mouse.
    EXPECT_NEAR(at.x(), 230, 3.0);
    EXPECT_NEAR(at.y(), 170, 3.0);
}

TEST(GlobeView, PanMovesTheOriginByTheScaledDistance)
{
    TGlobe4 map{ProgramValues()};
    setUp(map, QStringLiteral("TCartesianPrj"));
    int panned = 0;
    map.OnPanned = [&] { ++panned; };
    // A pan by nothing must not raise OnPanned, so listeners are not told of a move that did not
    // happen.
    map.PanBy(0, 0);
    EXPECT_EQ(panned, 0);
    // The distances are in globe units. One radius is 100 pixels, so the x origin goes from 200 to
    // 100; minus half a radius moves the y origin the other way, from 150 to 200.
    map.PanBy(GU_EARTH_RADIUS, -GU_EARTH_RADIUS / 2);
    EXPECT_EQ(panned, 1);
    EXPECT_NEAR(map.Projection.XOrigin, 100, 1e-9);
    EXPECT_NEAR(map.Projection.YOrigin, 200, 1e-9);
}

TEST(GlobeView, DataFilesAreFoundByTheirWindowsNamesWithoutRegardToCase)
{
    // The files on disk differ in letter case from the names asked for below, so an exact match
    // would fail on a file system that respects case.
    tnk::test::TempHome home;
    home.writeFile(QStringLiteral("data/TGWORLD.LYR"), "x");
    home.writeFile(QStringLiteral("prog/Maps/cities.lyr"), "y");
    TGlobe4 map{ProgramValues()};
    map.ProgramFolder = home.file(QStringLiteral("prog"));
    QString path;
    // the MAPS rule: the data directory followed by what comes after "Maps\"
    map.SetDataDirectory(home.file(QStringLiteral("data")));
    // SetDataDirectory adds the closing slash itself, which lets file names be appended directly.
    EXPECT_TRUE(map.DataDirectory().endsWith(QLatin1Char('/')));
    ASSERT_TRUE(map.FindDataFile(QStringLiteral("Maps\\TGWorld.lyr"), path));
    EXPECT_EQ(path, home.file(QStringLiteral("data/TGWORLD.LYR")));
    // beside the program, in its Maps folder
    ASSERT_TRUE(map.FindDataFile(QStringLiteral("C:\\old\\Cities.LYR"), path));
    EXPECT_EQ(path, home.file(QStringLiteral("prog/Maps/cities.lyr")));
    // nowhere: empty, unless the owner names another file
    EXPECT_FALSE(map.FindDataFile(QStringLiteral("Maps\\none.lyr"), path));
    EXPECT_TRUE(path.isEmpty());
    // The handler gets the name as it was asked for, may replace it, and sets retry to have the
    // search run again with the new one. Here the second search finds the file in the program's
    // Maps folder.
    map.OnFileNotFound = [&](QString &name, bool &retry) {
        EXPECT_EQ(name, QStringLiteral("Maps\\none.lyr"));
        name = QStringLiteral("cities.lyr");
        retry = true;
    };
    EXPECT_TRUE(map.FindDataFile(QStringLiteral("Maps\\none.lyr"), path));
    map.OnFileNotFound = nullptr;
    // Without a handler the missing file gives -1 and must leave no empty layer behind in the
    // store.
    EXPECT_EQ(map.AddLayerFromFile(QStringLiteral("Maps\\none.lyr")), -1);
    EXPECT_EQ(map.LayerStore().Count(), 0);
}

TEST(GlobeView, LayersShowOnlyWithinTheirZoomLimits)
{
    struct Case {
        qint32 min, max;
        qint64 altitude;
        bool shown;
    };
    // limits in kilometres: 48,596 globe units each
    // a minimum hides the layer when zoomed in closer, a maximum when zoomed out farther
    const Case cases[] = {{0, 0, 100000000, true},  {10, 0, 100000, false},  {10, 0, 485961, false},
                          {10, 0, 485962, true},    {0, 100, 4859611, true}, {0, 100, 4859612, false},
                          {10, 100, 1000000, true}, {-5, 0, 1, true}};
    for (const auto &c : cases) {
        TGlobeLayer layer;
        // 10 km is 485,961.12 globe units, so an altitude of 485,961 is still too close and
        // 485,962 is shown. 100 km is 4,859,611.23 units, which puts the upper change between
        // 4,859,611 and 4,859,612. A limit of 0 does not bind, and neither does a negative
        // minimum.
        layer.ZoomMin = c.min;
        layer.ZoomMax = c.max;
        EXPECT_EQ(layer.ShownAt(c.altitude), c.shown) << c.min << " " << c.max << " " << c.altitude;
    }
    TGlobeLayer hidden;
    // Visible overrules the limits: with both at their defaults the layer is still hidden.
    hidden.Visible = false;
    EXPECT_FALSE(hidden.ShownAt(1000));
}

TEST(GlobeView, LinesAcrossTheDateLineTakeTheShortWay)
{
    TGlobe4 map{ProgramValues()};
    tnk::test::FlatWorldMap(map);
    map.Projection.SetCenter(180, 0);
    // Background and earth are both black, so the red pixels counted below can come only from the
    // two lines.
    map.Color = 0;
    map.SurfaceColor = 0;
    // The handler runs while Picture paints, so the projection and colours must be set before that
    // call.
    map.OnRender = [&](QPainter &p) {
        p.setPen(QColor(255, 0, 0));
        map.DrawLine(PointFromDegrees(170, 10), PointFromDegrees(-170, 10), 4);
        map.DrawGreatCircle(PointFromDegrees(170, -10), PointFromDegrees(-170, -10), 0);
    };
    const QImage image = map.Picture();
    int red = 0, left = 360, right = 0;
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 360; ++x)
            if (image.pixel(x, y) == qRgb(255, 0, 0)) {
                ++red;
                left = std::min(left, x);
                right = std::max(right, x);
            }
    // two lines of 20 degrees round the middle, none across the whole map
    EXPECT_GE(red, 38);
    // A line of 20 degrees covers about 20 pixels here, so the two make about 40. One drawn the
    // long way round would cover about 340 and break this bound.
    EXPECT_LE(red, 50);
    // The lines should run from about x = 170 to x = 190 around the middle at 180; two pixels are
    // allowed on either side.
    EXPECT_GE(left, 168);
    EXPECT_LE(right, 192);
}

TEST(GlobeView, ScrollBarsFollowTheViewAndStepByLineOrPage)
{
    TGlobe4 map{ProgramValues()};
    setUp(map, QStringLiteral("TCartesianPrj"));
    map.UpdateScrollBars();
    const TScrollBarState &h = map.HorzScrollBar();
    const TScrollBarState &v = map.VertScrollBar();
    // the world is 2π·100 pixels wide and π·100 high; the view starts at -origin
    EXPECT_TRUE(h.Visible);
    // The position is the negated origin: with the origin at 200 the view begins 200 pixels left
    // of the world's middle.
    EXPECT_EQ(h.Position, -200);
    EXPECT_EQ(h.Page, 400);
    // The range is centred on the middle of the world, so it starts at minus half its size: 628 /
    // 2 = 314 across and 314 / 2 = 157 down.
    EXPECT_EQ(h.Min, -314);
    EXPECT_EQ(v.Position, -150);
    EXPECT_EQ(v.Min, -157);
    struct Case {
        Qt::Orientation bar;
        TScrollCode code;
        int track;
        double xOrigin, yOrigin;
    };
    // Moving down or right lowers the origin and moving up or left raises it: a line down takes
    // 200 to 180, a page up takes it to 400. A thumb position of -100 puts the origin at 100, and
    // a code of no known meaning changes nothing.
    const Case cases[] = {
        {Qt::Horizontal, TScrollCode::LineDown, 0, 180, 150}, // 1/20 of 400
        {Qt::Horizontal, TScrollCode::PageUp, 0, 400, 150},   // half of 400
        {Qt::Vertical, TScrollCode::LineUp, 0, 200, 165},     // 1/20 of 300
        {Qt::Vertical, TScrollCode::ThumbTrack, -100, 200, 100},
        {Qt::Horizontal, TScrollCode::Other, 0, 200, 150},
    };
    for (const Case &c : cases) {
        // Scroll moves the origin, so each case starts again from the same view.
        setUp(map, QStringLiteral("TCartesianPrj"));
        map.UpdateScrollBars();
        map.Scroll(c.bar, c.code, c.track);
        EXPECT_NEAR(map.Projection.XOrigin, c.xOrigin, 1e-6) << int(c.code);
        EXPECT_NEAR(map.Projection.YOrigin, c.yOrigin, 1e-6) << int(c.code);
        // The bar follows within Scroll itself; no further call to UpdateScrollBars is needed.
        EXPECT_EQ(map.HorzScrollBar().Position, -qRound(map.Projection.XOrigin));
    }
    map.SetScrollBars(TScrollStyle::ssVertical);
    EXPECT_FALSE(map.HorzScrollBar().Visible);
    EXPECT_TRUE(map.VertScrollBar().Visible);
}

TEST(GlobeView, MinMaxLimitsZoomAViewLargerThanThemToFit)
{
    TGlobe4 map{ProgramValues()};
    setUp(map, QStringLiteral("TCartesianPrj"));
    // The limits are in degrees and have no effect until UseMinMaxLimits is set.
    map.Projection.MinLongitude = -10;
    map.Projection.MaxLongitude = 10;
    map.Projection.MinLatitude = -10;
    map.Projection.MaxLatitude = 10;
    const double before = map.Projection.ScaleFactor;
    map.UpdateScrollBars();
    EXPECT_EQ(map.Projection.ScaleFactor, before); // limits not used
    map.Projection.UseMinMaxLimits = true;
    map.UpdateScrollBars();
    // 20° of the plane's 180° per π·R fill the wider side, 400 pixels
    const double fit = 400 / (20.0 / 180 * M_PI * GU_EARTH_RADIUS);
    // The fitted scale makes the radius about 1,146 pixels where it was 100, so the view is zoomed
    // in more than eleven times. The ratio is compared because the scales themselves are tiny.
    EXPECT_NEAR(map.Projection.ScaleFactor / fit, 1, 1e-9);
    // the middle of the view stays where it was
    EXPECT_NEAR(map.Projection.XOrigin, 200, 1e-6);
    EXPECT_NEAR(map.Projection.YOrigin, 150, 1e-6);
    EXPECT_EQ(map.HorzScrollBar().Page, 400);
    // At the fitted scale the limits are exactly one page wide, which leaves nothing to scroll.
    EXPECT_EQ(map.HorzScrollBar().Max - map.HorzScrollBar().Min, 0);
    // a view inside the limits is left alone
    map.Projection.ScaleFactor = fit * 2;
    // At twice the fitted scale the picture is only 10° wide, inside the 20° limits, so the scale
    // must come back unchanged.
    map.UpdateScrollBars();
    EXPECT_EQ(map.Projection.ScaleFactor, fit * 2);
}

TEST(GlobeView, TextHeightsAreReadInPixelsOfTheDeviceDrawnOn)
{
    TGlobe4 map{ProgramValues()};
    map.SetMinTextHeight(5);
    map.SetMaxTextHeight(12);
    // At 100 pixels the font is well above both limits, so its drawn height shows the maximum in
    // force.
    const TGlobeFont big{0, TGlobeUnitTypes::Pixel, 100, 0, 0, QStringLiteral("Arial")};
    EXPECT_EQ(map.MinTextHeight(), 5);
    EXPECT_EQ(map.FontPixelHeight(big), 12);
    // a 600 dpi printer: the screen's limits grow with the device
    map.PixelsPerInch = 600;
    // The limits grow by 600 / 96 = 6.25: 5 becomes 31.25, given as 31, and 12 becomes 75.
    EXPECT_EQ(map.MinTextHeight(), 31);
    EXPECT_EQ(map.MaxTextHeight(), 75);
    EXPECT_EQ(map.FontPixelHeight(big), 75);
    // the stored values stay in screen pixels
    EXPECT_EQ(
        map.EnvironmentDocument().Child(QStringLiteral("TGlobe"))->GetInt(QStringLiteral("MinTextHeight"), 0),
        5);
}

TEST(GlobeView, SurfaceTextureCoversTheEarthOrIsDropped)
{
    QTemporaryDir dir;
    // west half red, east half blue
    QImage texture(4, 2, QImage::Format_RGB32);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 2; ++y)
            texture.setPixel(x, y, x < 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    ASSERT_TRUE(texture.save(dir.filePath("earth.bmp")));
    TGlobe4 map{ProgramValues()};
    tnk::test::FlatWorldMap(map);
    map.SurfaceColor = 0x00FF00;
    map.SurfaceTextureName = dir.filePath("earth.bmp");
    QImage picture = map.Picture();
    // The samples lie on opposite sides of the map's middle at x = 180, so a texture that was
    // mirrored or shifted by half a turn would swap their colours.
    EXPECT_EQ(picture.pixel(97, 47), qRgb(255, 0, 0));
    EXPECT_EQ(picture.pixel(263, 133), qRgb(0, 0, 255));
    EXPECT_EQ(map.SurfaceTextureName, dir.filePath("earth.bmp"));

    map.SurfaceTextureName = dir.filePath("missing.bmp");
    // The texture name is a plain field, so changing it must be followed by a request to redraw
    // before the next picture is taken.
    map.RequestRedraw();
    picture = map.Picture();
    // Without a texture the earth falls back to its surface colour, the green set above.
    EXPECT_EQ(picture.pixel(97, 47), qRgb(0, 255, 0));
    EXPECT_EQ(map.SurfaceTextureName, QString()) << "a texture that does not load is not kept";
}

TEST(GlobeView, FarSideOfATransparentGlobeUsesTheTransparentPenAndBrush)
{
    TGlobe4 map{ProgramValues()};
    setUp(map, QStringLiteral("TSphericalPrj"));
    // The graticule is switched off so that its lines cannot add to the pixel counts.
    map.GraticuleDrawMode = TGraticuleDraw::gdNone;
    map.TransparentPen = {0x808080, 0, 1, TGlobeUnitTypes::Pixel};
    map.TransparentBrush = {0xC0C0C0, 0xC0C0C0, 0};
    auto layer = std::make_unique<TGlobeLayer>();
    auto presenter = std::make_unique<TPolygonPresenter>();
    presenter->PresenterID = 1;
    // Colour values hold red in the lowest byte, so 0x0000FF is red and matches qRgb(255, 0, 0)
    // below.
    presenter->PolyPen = {0x0000FF, 0, 1, TGlobeUnitTypes::Pixel};
    presenter->PolyBrush = {0x0000FF, 0x0000FF, 0};
    layer->Presenters.push_back(std::move(presenter));
    auto source = std::make_unique<TGlobeMemoryObjectSource>();
    // an area on the far side of the view centred on 10° E 40° N
    auto area = std::make_unique<TGeoDataObject>();
    // The number ties the area to the presenter with the same PresenterID, which supplies its pen
    // and brush.
    area->PresenterID = 1;
    area->Closed = true;
    // The area spans 20° each way around 170° W 40° S, the point exactly opposite the view centre.
    area->Chains.push_back({PointFromDegrees(-180, -50), PointFromDegrees(-160, -50),
                            PointFromDegrees(-160, -30), PointFromDegrees(-180, -30)});
    source->Add(std::move(area));
    // Ownership passes along the chain: the area to the source, the source to the layer and the
    // layer to the map's store, so the local pointers are empty afterwards.
    layer->SetSource(std::move(source));
    map.LayerStore().Add(std::move(layer));

    const QImage opaque = map.Picture();
    EXPECT_EQ(tnk::test::CountPixels(opaque, qRgb(192, 192, 192)), 0) << "an opaque globe hides it";
    EXPECT_EQ(tnk::test::CountPixels(opaque, qRgb(255, 0, 0)), 0) << "an opaque globe hides it";
    map.SetGlobeOptions(map.GlobeOptions | goTransparentGlobe);
    const QImage picture = map.Picture();
    // Seen through the globe, the area is filled with the transparent brush, 0xC0C0C0 or 192 in
    // each channel. Its own red must not appear anywhere.
    EXPECT_GT(tnk::test::CountPixels(picture, qRgb(192, 192, 192)), 50);
    EXPECT_EQ(tnk::test::CountPixels(picture, qRgb(255, 0, 0)), 0);
}
