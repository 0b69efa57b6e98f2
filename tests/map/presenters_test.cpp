/*
 * Draws small maps without a window and judges the presenters by the pixels of the picture. setUp
 * gives a flat map with white earth, addLayer puts in a layer with one presenter, objects() gives
 * its source for adding objects, and Picture() draws. An object is drawn by the presenter whose
 * PresenterID it carries, so the two must agree. Map colours have red in the lowest byte, so
 * 0x0000FF is red, while picture pixels are compared as qRgb(255, 0, 0). Picture positions count
 * from the point (0, 0) of the globe, which lies at x, y = 100.
 */
#include "core/base/program_values.h"
#include "map/globe_map.h"
#include "map_fixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A flat map, one pixel per arc-minute near the centre, white earth.
void setUp(TGlobe4 &map)
{
    map.SetSize(200, 200);
    ASSERT_TRUE(map.Projection.SetProjectionModel(QStringLiteral("TCartesianPrj")));
    // The bracket is the length of one arc-minute in globe units, so its inverse makes that one
    // pixel. The picture of 200 pixels then shows about 100 minutes each way from the centre.
    map.Projection.ScaleFactor = 1.0 / (GU_EARTH_RADIUS * M_PI / 180.0 / 60.0);
    map.Projection.XOrigin = 100;
    map.Projection.YOrigin = 100;
    map.SurfaceColor = 0xFFFFFF;
    // In picture colours: worked is red, needed is green and confirmed is blue.
    map.WorkedLineColor = 0x0000FF;
    map.NeededLineColor = 0x00FF00;
    map.ConfirmedLineColor = 0xFF0000;
    // Lets titles of any height through, so that only a test that sets a minimum loses them.
    map.SetMinTextHeight(0);
}

// Returns a reference to a layer that the store owns, good as long as the layer stays there.
TGlobeLayer &addLayer(TGlobe4 &map, std::unique_ptr<TGlobePresenter> presenter)
{
    auto layer = std::make_unique<TGlobeLayer>();
    layer->SetSource(std::make_unique<TGlobeMemoryObjectSource>());
    layer->Presenters.push_back(std::move(presenter));
    TGlobeLayer &l = *layer;
    map.LayerStore().Add(std::move(layer));
    return l;
}

TGlobeMemoryObjectSource &objects(TGlobeLayer &layer)
{
    // Right only for layers made by addLayer, which gives them a memory source; the cast itself
    // checks nothing.
    return static_cast<TGlobeMemoryObjectSource &>(*layer.Objects);
}

// A square outline of 40 arc-minutes round the centre.
std::unique_ptr<TTNKGeoDataObject> square(int status)
{
    auto o = std::make_unique<TTNKGeoDataObject>();
    o->Status = status;
    o->PresenterID = 5;
    o->Closed = true;
    // 20 minutes each way, so at one pixel per minute the outline has four sides of 40 pixels.
    const qint32 m = qint32(GU_MINUTE) * 20;
    o->Chains.push_back({{-m, -m, 0}, {m, -m, 0}, {m, m, 0}, {-m, m, 0}});
    return o;
}

} // namespace

TEST(Presenters, SLevelColoursRunFromWhiteToRed)
{
    EXPECT_EQ(SLevelColor(0), 0xFFFFFFu);
    EXPECT_EQ(SLevelColor(9), 0x0000FFu);
    // 255 - round(5 × 255 ÷ 9) = 255 - 142 = 113 for green and blue, red stays
    EXPECT_EQ(ToQColor(SLevelColor(5)), QColor(255, 113, 113));
}

TEST(Presenters, TitleKeyIsThePartBeforeTheSeparator)
{
    EXPECT_EQ(TitleKey(QStringLiteral("DL / Germany")), QStringLiteral("DL"));
    EXPECT_EQ(TitleKey(QStringLiteral("Germany")), QStringLiteral("Germany"));
    // Only a slash with spaces round it separates: the one inside 3D2/R stays, and the space at
    // the front is cut off. A title without a separator is its own key.
    EXPECT_EQ(TitleKey(QStringLiteral(" 3D2/R / Rotuma")), QStringLiteral("3D2/R"));
}

TEST(Presenters, StatusColoursTheOutlineOnlyForAKnownStatus)
{
    struct Case {
        int status;
        QRgb expected;
    };
    // Status 3 takes the worked colour, 2 the needed and 4 the confirmed one. For 0 and 7 the
    // outline stays in the black of the presenter's pen.
    const Case cases[] = {{0, qRgb(0, 0, 0)},
                          {3, qRgb(255, 0, 0)},
                          {2, qRgb(0, 255, 0)},
                          {4, qRgb(0, 0, 255)},
                          {7, qRgb(0, 0, 0)}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        // A new map for each case, so that no pixel of an earlier one is counted.
        TGlobe4 map{ProgramValues()};
        setUp(map);
        auto presenter = std::make_unique<TTNKPointPresenter>();
        presenter->PresenterID = 5;
        presenter->PointPen = {0x000000, 0, 1, TGlobeUnitTypes::Pixel};
        presenter->PointBrush = {0xFFFFFF, 0xFFFFFF, 1};
        presenter->TitleFont.Size = 12;
        TGlobeLayer &layer = addLayer(map, std::move(presenter));
        objects(layer).Add(square(c.status));
        const QImage image = map.Picture();
        // The outline is about 160 pixels long; 100 leaves room for how the corners and edges
        // fall.
        EXPECT_GT(tnk::test::CountPixels(image, c.expected), 100);
        // the outline drew; the standard title is not skipped
        EXPECT_FALSE(layer.Presenters[0]->SkipStandardTitle());
    }
}

TEST(Presenters, PointObjectShowsItsKeyInsteadOfTheTitle)
{
    TGlobe4 map{ProgramValues()};
    setUp(map);
    auto presenter = std::make_unique<TTNKPointPresenter>();
    presenter->PresenterID = 5;
    presenter->TitleFont = {0x000000, TGlobeUnitTypes::Pixel, 14, 0, 0, QStringLiteral("DejaVu Sans")};
    TGlobeLayer &layer = addLayer(map, std::move(presenter));
    // Titles are on, so the standard title would be drawn too if the presenter did not ask to skip
    // it.
    layer.ShowTitles = true;
    auto point = std::make_unique<TTNKGeoDataObject>();
    point->PresenterID = 5;
    point->Title = QStringLiteral("DL / Germany");
    point->Status = 3;
    objects(layer).Add(std::move(point));
    const QImage image = map.Picture();
    // Asked after drawing: the answer depends on what was drawn, and for the outline in the test
    // above it is false.
    EXPECT_TRUE(layer.Presenters[0]->SkipStandardTitle());
    // "DL" in the worked colour, narrow round the point; no black title beside it
    int left = 200, right = 0;
    // Finds the leftmost and rightmost drawn column. The start values are the wrong way round, so
    // an empty picture fails the check that right is greater than left.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    // The key alone fits in 30 pixels at this font size, while the whole title would be wider.
    EXPECT_LT(right - left, 30);
    EXPECT_GT(right, left);
    EXPECT_LT(std::abs((left + right) / 2 - 100), 6);
    // below the minimum text height nothing is drawn
    map.SetMinTextHeight(20);
    // The font is 14 pixels high and the minimum now 20, so all 40,000 pixels stay white.
    EXPECT_EQ(tnk::test::CountPixels(map.Picture(), qRgb(255, 255, 255)), 200 * 200);
}

TEST(Presenters, AnnouncedStationIsADiamondInItsLevelColour)
{
    TGlobe4 map{ProgramValues()};
    setUp(map);
    auto presenter = std::make_unique<TTNKDXAnnouncePresenter>();
    EXPECT_EQ(presenter->Name, QStringLiteral("TNKDXAnnouncePresenter"));
    presenter->PresenterID = 5;
    // The presenter's own look is a green square. The station must appear as a red diamond
    // instead, so any green pixel shows that the own look was used.
    presenter->PointType = TGlobePointType::Square;
    presenter->PointSize = 11;
    presenter->PointPen.Style = quint8(TGlobePenStyle::Clear);
    presenter->PointBrush.Color = 0x00FF00;
    presenter->LinePen = {0xFF0000, 0, 1, TGlobeUnitTypes::Pixel};
    // The layer takes over the presenter, so a plain pointer is kept to look at it after drawing.
    TGlobePresenter *kept = presenter.get();
    TGlobeLayer &layer = addLayer(map, std::move(presenter));
    auto dx = std::make_unique<TTNKDXDataObject>();
    dx->ID = 2;
    dx->SLevel = 9;
    dx->PresenterID = 5;
    objects(layer).Add(std::move(dx));
    auto hidden = std::make_unique<TGeoDataObject>();
    hidden->ID = 3;
    hidden->PresenterID = 5;
    // 50 minutes east, at x = 150: inside the picture and well away from the diamond, so it would
    // be seen if it were drawn.
    hidden->Location = {qint32(GU_MINUTE * 50), 0, 0};
    objects(layer).Add(std::move(hidden));
    // Runs 3° north, straight up from the centre and out of the picture, so about 100 of its 180
    // pixels can be seen.
    auto path = BuildGreatCirclePath({0, 0, 0}, PointFromDegrees(0, 3), 0);
    // A new path carries presenter ID 52, which this layer does not have.
    path->PresenterID = 5;
    objects(layer).Add(std::move(path));
    const QImage image = map.Picture();
    // a diamond of 11 pixels has about 60, a square would have 121
    const int red = tnk::test::CountPixels(image, qRgb(255, 0, 0));
    EXPECT_GT(red, 40);
    EXPECT_LT(red, 90);
    // the ID-3 spotter is not drawn, the presenter's own look stays
    EXPECT_EQ(tnk::test::CountPixels(image, qRgb(0, 255, 0)), 0);
    EXPECT_GT(tnk::test::CountPixels(image, qRgb(0, 0, 255)), 60);
    const auto *announce = static_cast<TTNKDXAnnouncePresenter *>(kept);
    // The diamond and level colour hold only while drawing; afterwards type and brush are as they
    // were set.
    EXPECT_EQ(announce->PointType, TGlobePointType::Square);
    EXPECT_EQ(announce->PointBrush.Color, 0x00FF00u);
}

TEST(Presenters, GreatCirclePathOfAboutADegreeAStep)
{
    const TGlobePoint a = PointFromDegrees(10, 50), b = PointFromDegrees(-74, 40.7);
    // The last argument picks the way: 0 the short arc, 1 the long one and 2 the full circle.
    const auto shortPath = BuildGreatCirclePath(a, b, 0);
    ASSERT_EQ(shortPath->Chains.size(), 1u);
    const TGlobeChain &c = shortPath->Chains[0];
    // Whole degrees of the arc, rounded down, give the number of steps. Here about 56.6° make 56
    // steps and 57 points, each step slightly over a degree so that the last one ends at b.
    const int n = int(CentralAngle(a, b) * 180.0 / M_PI);
    EXPECT_EQ(int(c.size()), n + 1);
    EXPECT_EQ(shortPath->PresenterID, 52);
    EXPECT_FALSE(shortPath->Closed);
    // The first point is the given one exactly, while the last is calculated and so only near its
    // target.
    EXPECT_EQ(c.front(), a);
    EXPECT_NEAR(GUToDeg(c.back().Lon), -74, 1e-4);
    EXPECT_NEAR(GUToDeg(c.back().Lat), 40.7, 1e-4);
    // the long path starts at the far end and comes round the other way
    const auto longPath = BuildGreatCirclePath(a, b, 1);
    const TGlobeChain &l = longPath->Chains[0];
    // The rest of the circle, about 303.4°, makes 303 steps and 304 points.
    EXPECT_EQ(int(l.size()), int((2 * M_PI - CentralAngle(a, b)) * 180.0 / M_PI) + 1);
    EXPECT_EQ(l.front(), b);
    EXPECT_NEAR(GUToDeg(l.back().Lon), 10, 1e-4);
    // The steps are equal: the first is the whole arc divided by their number.
    EXPECT_NEAR(CentralAngle(l[1], l[0]) * 180.0 / M_PI,
                (360.0 - CentralAngle(a, b) * 180.0 / M_PI) / (l.size() - 1), 1e-6);
    // under a degree: no points
    EXPECT_FALSE(BuildGreatCirclePath(a, a, 0)->HasChains());
    // Half a degree of longitude at 50° north is only about 0.32° of arc, which rounds down to no
    // steps.
    EXPECT_FALSE(BuildGreatCirclePath(a, PointFromDegrees(10.5, 50), 0)->HasChains());
    // the full circle
    EXPECT_EQ(BuildGreatCirclePath(a, b, 2)->Chains[0].size(), 361u);
}

namespace {

struct Extent {
    // The start values lie outside the picture on the wrong sides, so the first pixel found sets
    // all four. With nothing drawn they stay, left at 1000 and right at -1, and count tells that
    // case apart.
    int count = 0, left = 1000, right = -1, top = 1000, bottom = -1;
};

// Where the pixels other than the white earth lie.
Extent DrawnExtent(const QImage &image)
{
    Extent e;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                ++e.count;
                e.left = std::min(e.left, x);
                e.right = std::max(e.right, x);
                e.top = std::min(e.top, y);
                e.bottom = std::max(e.bottom, y);
            }
    return e;
}

} // namespace

TEST(Presenters, EachPointTypeDrawsItsShape)
{
    QTemporaryDir dir;
    // 5 × 7 = 35 pixels in a colour no brush here uses, so they can be counted exactly; the
    // unequal sides show a picture that was turned.
    QImage picture(5, 7, QImage::Format_RGB32);
    picture.fill(qRgb(255, 0, 0));
    ASSERT_TRUE(picture.save(dir.filePath("mark.bmp")));

    // counts of the pixels above, below, left and right of the point (x, y = 100)
    struct Case {
        TGlobePointType type;
        const char *name;
    };
    const Case cases[] = {{TGlobePointType::None, "none"},           {TGlobePointType::TriangleUp, "up"},
                          {TGlobePointType::TriangleDown, "down"},   {TGlobePointType::TriangleLeft, "left"},
                          {TGlobePointType::TriangleRight, "right"}, {TGlobePointType::Square, "square"},
                          {TGlobePointType::Image, "image"},         {TGlobePointType::FontSymbol, "symbol"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TGlobe4 map{ProgramValues()};
        setUp(map);
        auto presenter = std::make_unique<TPointPresenter>();
        presenter->PresenterID = 5;
        presenter->PointType = c.type;
        presenter->PointSize = 21;
        // Without a pen only the filled area is counted. Image, symbol and font are set for each
        // case, so the point type alone decides which of them is drawn.
        presenter->PointPen.Style = quint8(TGlobePenStyle::Clear);
        presenter->PointBrush = {0x00FF00, 0x00FF00, quint8(TGlobeBrushStyle::Solid)};
        presenter->ImageName = dir.filePath("mark.bmp");
        presenter->SymbolIndex = 'W';
        presenter->PointFont = {0x0000FF, TGlobeUnitTypes::Pixel, 20, 0, 0, QStringLiteral("DejaVu Sans")};
        TGlobeLayer &layer = addLayer(map, std::move(presenter));
        auto point = std::make_unique<TGeoDataObject>();
        point->PresenterID = 5;
        objects(layer).Add(std::move(point));
        const QImage image = map.Picture();
        const Extent e = DrawnExtent(image);
        int above = 0, below = 0, left = 0, right = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                    // Row and column 100 belong to neither side, so a shape centred on the point
                    // does not lean to one of them.
                    above += y < 100;
                    below += y > 100;
                    left += x < 100;
                    right += x > 100;
                }
        switch (c.type) {
        case TGlobePointType::None:
            EXPECT_EQ(e.count, 0);
            break;
        case TGlobePointType::TriangleUp:
            // Cut at half its height, a triangle has a quarter of its area on the side of the tip
            // and three quarters at the base. A factor of 2 tells the direction safely from uneven
            // edges.
            EXPECT_LT(above * 2, below);
            EXPECT_NEAR(left, right, (left + right) / 5);
            break;
        case TGlobePointType::TriangleDown:
            EXPECT_LT(below * 2, above);
            EXPECT_NEAR(left, right, (left + right) / 5);
            break;
        case TGlobePointType::TriangleLeft:
            EXPECT_LT(left * 2, right);
            EXPECT_NEAR(above, below, (above + below) / 5);
            break;
        case TGlobePointType::TriangleRight:
            EXPECT_LT(right * 2, left);
            EXPECT_NEAR(above, below, (above + below) / 5);
            break;
        case TGlobePointType::Square:
            // 441 pixels, give or take one on the side: 20 × 20 = 400 and 22 × 22 = 484 both lie
            // within 45.
            EXPECT_NEAR(e.count, 21 * 21, 45);
            break;
        case TGlobePointType::Image:
            // the picture at its own size, centred on the point
            EXPECT_EQ(tnk::test::CountPixels(image, qRgb(255, 0, 0)), 35);
            // The picture keeps its 5 by 7 pixels although the point size is 21.
            EXPECT_EQ(e.right - e.left + 1, 5);
            EXPECT_EQ(e.bottom - e.top + 1, 7);
            EXPECT_NEAR((e.left + e.right) / 2.0, 100, 1.5);
            break;
        // The font symbol comes here. Edges of a letter may blend with the white earth, so pixels
        // that are nearly red count too.
        default:
            // the symbol in the point font's colour, round the point
            EXPECT_GT(tnk::test::CountPixels(image, [](QRgb p) { return qRed(p) > 200 && qGreen(p) < 100; }),
                      20);
            EXPECT_LT(e.left, 100);
            EXPECT_GT(e.right, 100);
            EXPECT_LT(e.top, 100);
            EXPECT_GT(e.bottom, 100);
            break;
        }
    }
}

TEST(Presenters, TitleSitsWhereItsAlignmentSays)
{
    struct Case {
        quint8 alignment;
        const char *name;
        int side; // 0 left of the point, 1 right, 2 above, 3 below, 4 round it, 5 nowhere
    };
    // Bottom right counts as right, with one more check below that it also lies under the point.
    const Case cases[] = {{taLeft, "left", 0},
                          {taRight, "right", 1},
                          {taTop, "top", 2},
                          {taBottom, "bottom", 3},
                          {taCenter, "centre", 4},
                          {taNone, "none", 5},
                          {taBottomRight, "bottom right", 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TGlobe4 map{ProgramValues()};
        setUp(map);
        auto presenter = std::make_unique<TPointPresenter>();
        presenter->PresenterID = 5;
        // No point is drawn, so each pixel that is not white belongs to the title.
        presenter->PointType = TGlobePointType::None;
        presenter->TitleAlignment = c.alignment;
        // Puts the near edge of the title about 4 pixels from the point at 100, so near 96 or 104;
        // the limits of 97 and 103 leave a pixel of play.
        presenter->TitleOffset = 4;
        presenter->TitleFont = {0x000000, TGlobeUnitTypes::Pixel, 14, 0, 0, QStringLiteral("DejaVu Sans")};
        TGlobeLayer &layer = addLayer(map, std::move(presenter));
        layer.ShowTitles = true;
        auto point = std::make_unique<TGeoDataObject>();
        point->PresenterID = 5;
        point->Title = QStringLiteral("MMM");
        objects(layer).Add(std::move(point));
        const Extent e = DrawnExtent(map.Picture());
        switch (c.side) {
        case 0:
            EXPECT_LE(e.right, 97);
            break;
        case 1:
            EXPECT_GE(e.left, 103);
            if (c.alignment == taBottomRight) {
                EXPECT_GE(e.top, 103);
            }
            break;
        case 2:
            EXPECT_LE(e.bottom, 97);
            EXPECT_LT(e.left, 100);
            EXPECT_GT(e.right, 100);
            break;
        case 3:
            EXPECT_GE(e.top, 103);
            break;
        case 4:
            EXPECT_LT(e.left, 100);
            EXPECT_GT(e.right, 100);
            EXPECT_LT(e.top, 100);
            EXPECT_GT(e.bottom, 100);
            break;
        default:
            EXPECT_EQ(e.count, 0);
            break;
        }
        // Needed as the side checks pass on an empty picture: its right of -1 is under 97 and its
        // left of 1000 over 103.
        if (c.side != 5) {
            EXPECT_GT(e.count, 30);
        }
    }
}
