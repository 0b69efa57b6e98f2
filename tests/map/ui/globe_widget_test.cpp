/*
 * Drives the globe widget with made-up mouse events and scroll bar actions, and checks the
 * projection, the signals and single pixels of the picture. Each test first calls showWorld, which
 * sets the size, layer, projection and colours that the expected numbers rest on. Places are
 * turned into pixels with GlobeToScreen, so the colour checks follow the projection in use. Map
 * colours keep red in the lowest byte: 0xFFCC66 appears as qRgb(0x66, 0xCC, 0xFF).
 */
#include "map/ui/globe_widget.h"
#include "support/test_support.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace {

// Sends one event directly, so the widget has handled it when this returns. The button is that of
// the whole gesture: a move reports it as held but not as its cause, a release as its cause but no
// longer held.
void mouse(QWidget &w, QEvent::Type type, Qt::MouseButton button, const QPoint &at)
{
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(at), w.mapToGlobal(QPointF(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}

// The single move jumps straight to the end point. With both points equal this is a plain click.
void drag(QWidget &w, Qt::MouseButton button, const QPoint &from, const QPoint &to)
{
    mouse(w, QEvent::MouseButtonPress, button, from);
    mouse(w, QEvent::MouseMove, button, to);
    mouse(w, QEvent::MouseButtonRelease, button, to);
}

// The widget on the delivered world, the earth filling 600 × 400 pixels round Europe.
void showWorld(TGlobeWidget &widget)
{
    widget.resize(600, 400);
    TGlobe4 &map = widget.Map();
    map.SetDataDirectory(QFileInfo(QStringLiteral(TNK_WORLD_LAYER)).absolutePath());
    ASSERT_EQ(map.AddLayerFromFile(QStringLiteral("Maps\\TGWorld.lyr")), 0);
    map.Projection.XOrigin = 300;
    map.Projection.YOrigin = 200;
    // Gives the earth a radius of 190 pixels, 10 less than the 200 from the centre to the upper
    // edge, so the corners show background.
    map.Projection.ScaleFactor = 190.0 / GU_EARTH_RADIUS;
    map.Projection.SetCenter(15, 35);
    map.Color = 0x202020;
    map.SurfaceColor = 0xFFCC66;
    widget.show();
}

} // namespace

TEST(GlobeWidget, ScreenshotOfTheWorldWithLocatorGridAndGreyLine)
{
    TGlobeWidget widget;
    showWorld(widget);
    TGlobe4 &map = widget.Map();
    map.DrawQTHLocatorLines = true;
    map.DrawGeoCoordinates = true;
    map.ShowGrayLine = true;
    map.ShowScale = true;
    map.NightColor = 0x400000;
    map.GreyLineColor = 0x000000;
    // A fixed time keeps the shading the same on every run. At 15:00 UTC the sun stands near 45 W,
    // and in late December far south: India is in the dark, while Germany still has it just above
    // the horizon.
    map.UtcClock = [] { return QDateTime(QDate(2026, 12, 21), QTime(15, 0), Qt::UTC); };
    map.RequestRedraw();
    const QImage shot = widget.grab().toImage();
    const QString folder = QStringLiteral(TNK_TEST_BINARY_DIR) + "/map";
    QDir().mkpath(folder);
    const QString png = folder + "/world_grid_grey_line.png";
    EXPECT_TRUE(shot.save(png));
    EXPECT_GT(QFileInfo(png).size(), 10000);
    // Germany in the countries' colour, the Atlantic in the surface colour, the east shaded by the night
    const auto at = [&](double lon, double lat) {
        QPointF p;
        EXPECT_TRUE(map.Projection.GlobeToScreen(PointFromDegrees(lon, lat), p));
        return shot.pixel(p.toPoint());
    };
    // The points sampled lie slightly off round degrees. 80 E 20 N, for one, is a corner of a
    // locator field, where a grid line would cover the ground colour.
    EXPECT_EQ(at(10.4, 51.3), qRgb(0xA0, 0xC8, 0x8C));
    EXPECT_EQ(at(-20.3, 30.3), qRgb(0x66, 0xCC, 0xFF));
    // India at night: the land colour halfway toward the night colour
    EXPECT_EQ(at(80.3, 20.3), qRgb(0xA0 / 2, 0xC8 / 2, 0x8C - (0x8C - 0x40) / 2));
}

TEST(GlobeWidget, RightButtonDragZoomsAndAShortOneDoesNot)
{
    TGlobeWidget widget;
    showWorld(widget);
    TGlobe4 &map = widget.Map();
    const double before = map.Projection.ScaleFactor;
    int zoomed = 0;
    QObject::connect(&widget, &TGlobeWidget::Zoomed, [&] { ++zoomed; });
    // Five pixels each way must count as an unsteady click, leaving the scale exactly as it was.
    drag(widget, Qt::RightButton, QPoint(100, 100), QPoint(105, 105));
    EXPECT_EQ(zoomed, 0);
    EXPECT_EQ(map.Projection.ScaleFactor, before);
    // Sent one by one instead of through drag, because the rectangle can only be seen open while
    // the button is down.
    mouse(widget, QEvent::MouseButtonPress, Qt::RightButton, QPoint(250, 150));
    mouse(widget, QEvent::MouseMove, Qt::RightButton, QPoint(310, 190));
    EXPECT_TRUE(map.ZoomRectangleOpen());
    mouse(widget, QEvent::MouseButtonRelease, Qt::RightButton, QPoint(310, 190));
    EXPECT_EQ(zoomed, 1);
    // The rectangle of 60 by 40 pixels is a tenth of the widget each way, so fitting it to the
    // view enlarges about ten times. The bound of five leaves room for the scroll bars and for
    // rounding.
    EXPECT_GT(map.Projection.ScaleFactor, 5 * before);
}

TEST(GlobeWidget, ClickSelectsTheCountryUnderTheMouse)
{
    TGlobeWidget widget;
    showWorld(widget);
    TGlobe4 &map = widget.Map();
    QPointF germany;
    ASSERT_TRUE(map.Projection.GlobeToScreen(PointFromDegrees(10, 51), germany));
    TGeoDataObject *clicked = nullptr;
    QObject::connect(&widget, &TGlobeWidget::ObjectClicked, [&](TGeoDataObject *o) { clicked = o; });
    // Press and release at the same point, so the gesture selects and does not pan.
    drag(widget, Qt::LeftButton, germany.toPoint(), germany.toPoint());
    ASSERT_TRUE(clicked);
    EXPECT_EQ(clicked->Title, QStringLiteral("Germany"));
    // drawn in the selection colours
    const QImage shot = widget.grab().toImage();
    EXPECT_EQ(shot.pixel(germany.toPoint()), qRgb(255, 255, 0));
}

TEST(GlobeWidget, EveryProjectionDrawsTheCountriesWhereTheyAre)
{
    const QString folder = QStringLiteral(TNK_TEST_BINARY_DIR) + "/map";
    QDir().mkpath(folder);
    for (const QString &model : ProjectionClassNames()) {
        SCOPED_TRACE(model.toStdString());
        // A new widget for each projection, so no scale, centre or selection carries over from the
        // one before.
        TGlobeWidget widget;
        showWorld(widget);
        TGlobe4 &map = widget.Map();
        ASSERT_TRUE(map.Projection.SetProjectionModel(model));
        // At 95 pixels to the earth's radius a cylindrical map is 2π × 95, about 597 pixels wide,
        // just within the 600. An azimuthal equidistant map reaches π × 60, about 188 pixels from
        // its centre, within the 200 to the upper edge.
        map.Projection.ScaleFactor = (model == u"TAzimuthal2EquidistantPrj" ? 60.0 : 95.0) / GU_EARTH_RADIUS;
        // off the Greenwich meridian, so that countries cross the map's edge
        map.Projection.SetCenter(100, model == u"TSphericalPrj" ? 20 : 0);
        map.RequestRedraw();
        const QImage shot = widget.grab().toImage();
        shot.save(folder + "/world_" + model + ".png");
        const auto at = [&](double lon, double lat) {
            QPointF p;
            EXPECT_TRUE(map.Projection.GlobeToScreen(PointFromDegrees(lon, lat), p)) << lon << "," << lat;
            return shot.pixel(p.toPoint());
        };
        const QRgb land = qRgb(0xA0, 0xC8, 0x8C), sea = qRgb(0x66, 0xCC, 0xFF);
        EXPECT_EQ(at(105, 35), land);  // China
        EXPECT_EQ(at(135, -25), land); // Australia
        EXPECT_EQ(at(80, -20), sea);   // Indian Ocean
        // The sphere shows only the half facing the viewer. Brazil at 60 W is 160 degrees of
        // longitude from the centre at 100 E, so it has no pixel to sample there.
        if (model != u"TSphericalPrj") {
            EXPECT_EQ(at(-60, -10), land); // Brazil, across the seam
            EXPECT_EQ(at(-30, 0), sea);
            EXPECT_EQ(at(170, 65), land); // Chukotka, beside the seam
        }
    }
}

TEST(GlobeWidget, ScrollBarsPanTheMapAndLeaveItTheRestOfTheWidget)
{
    TGlobeWidget widget;
    showWorld(widget);
    TGlobe4 &map = widget.Map();
    auto *horz = widget.findChild<QScrollBar *>(QStringLiteral("HorzScrollBar"));
    auto *vert = widget.findChild<QScrollBar *>(QStringLiteral("VertScrollBar"));
    ASSERT_TRUE(horz && vert);
    EXPECT_TRUE(horz->isVisible());
    // The bars take their thickness from the map's area instead of lying over it.
    EXPECT_EQ(map.Width(), 600 - vert->width());
    EXPECT_EQ(map.Height(), 400 - horz->height());
    map.UpdateScrollBars();
    // A bar's value is the origin negated, here -300 for an XOrigin of 300. Stepping forward
    // therefore lowers the origin and stepping back raises it, which gives the opposite signs
    // below.
    EXPECT_EQ(horz->value(), -300);
    const double x = map.Projection.XOrigin;
    horz->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_NEAR(map.Projection.XOrigin, x - map.Width() / 20, 1e-6);
    EXPECT_EQ(horz->value(), map.HorzScrollBar().Position);
    const double y = map.Projection.YOrigin;
    vert->triggerAction(QAbstractSlider::SliderPageStepSub);
    // A page is half the visible height, while a single step above is a twentieth of the width.
    EXPECT_NEAR(map.Projection.YOrigin, y + map.Height() / 2, 1e-6);
    map.SetScrollBars(TScrollStyle::ssNone);
    EXPECT_FALSE(horz->isVisible());
    EXPECT_FALSE(vert->isVisible());
    EXPECT_EQ(map.Width(), 600);
    EXPECT_EQ(map.Height(), 400);
}

TEST(GlobeWidget, ATransparentBackgroundLetsWhatLiesUnderneathShow)
{
    TGlobeWidget widget;
    showWorld(widget);
    TGlobe4 &map = widget.Map();
    const QPoint corner(2, 2), centre(300, 200);
    // The corner is about 358 pixels from the earth's centre, well outside its radius of 190, so
    // it shows pure background.
    ASSERT_EQ(QColor(map.Picture().pixel(corner)), QColor(0x20, 0x20, 0x20));
    EXPECT_TRUE(widget.testAttribute(Qt::WA_OpaquePaintEvent));

    map.SetGlobeOptions(map.GlobeOptions | goTransparentBackground);
    // The attribute promises Qt that the widget paints every pixel itself. With a see-through
    // background it must be off, or Qt would not draw what lies behind first.
    EXPECT_FALSE(widget.testAttribute(Qt::WA_OpaquePaintEvent));
    EXPECT_EQ(qAlpha(map.Picture().pixel(corner)), 0);
    EXPECT_EQ(qAlpha(map.Picture().pixel(centre)), 255); // the earth itself stays solid

    // Only this flag is cleared and the other options stay. The attribute and the solid corner
    // must both come back.
    map.SetGlobeOptions(map.GlobeOptions & ~goTransparentBackground);
    EXPECT_TRUE(widget.testAttribute(Qt::WA_OpaquePaintEvent));
    EXPECT_EQ(map.Picture().pixel(corner), qRgb(0x20, 0x20, 0x20));
}
