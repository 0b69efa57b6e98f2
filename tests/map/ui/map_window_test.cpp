/*
 * Exercises the world map window as other parts of the program reach it, mostly through the map
 * seam. The fixture puts a world layer into a temporary home, registers the map services and opens
 * the window at a known size. Tests then turn longitude and latitude into pixels through the
 * projection, send mouse events there and check the status bar, layers, menus or rendered picture.
 * The seam, the propagation hooks and the operator's position are shared by the whole process, so
 * they are reset around the tests. Two tests fill small databases and compare the drawn map with
 * their rows.
 */
#include "core/base/dialog_hooks.h"
#include "core/base/program_environment.h"
#include "core/base/settings_file.h"
#include "core/db/data_module.h"
#include "core/seams/map_seam.h"
#include "core/widgets/window_pos.h"
#include "core/widgets/window_settings.h"
#include "map/ui/globe_widget.h"
#include "map/ui/map_window.h"
#include "platform/jet/connection.h"
#include "platform/jet/jet_types.h"
#include "support/test_support.h"
#include "support/widget_probe.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPrinter>
#include <QSet>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using tnk::test::control;

namespace {

// Holds the temporary home and the helpers for opening the window and addressing places on the
// map. The window itself is reached through MapWindow and is not a member.
class MapWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder has to exist first, because QFile::copy does not create missing directories
        // and reports failure through its return value alone.
        QDir().mkpath(home.file("Maps"));
        QFile::copy(QStringLiteral(TNK_WORLD_LAYER), home.file("Maps/TGWorld.lyr"));
        // Reset comes before registration; in the other order it would throw away the services
        // that have just been registered.
        ResetMapSeam();
        RegisterWorldMapServices();
        MapPropagationHooks() = {};
    }
    void TearDown() override
    {
        // A test may end without a window, so the pointer is checked. The window is deleted while
        // the seam and hooks are still in place, and they are reset after it.
        if (TMapForm *w = MapWindow())
            delete w;
        ResetMapSeam();
        MapPropagationHooks() = {};
        // Zero for both means that no own position is known. A test that sets one would otherwise
        // change the opening centre for the tests that follow.
        LogDBState().MyLongitude = LogDBState().MyLatitude = 0;
    }
    // Opens the window through the seam and returns it, or null if none came up, which is why
    // callers assert on the result. An already open window is returned again.
    TMapForm *Open(const QString &name = QString())
    {
        MapSeam().OpenMapWindow(name);
        TMapForm *w = MapWindow();
        if (w) {
            w->resize(800, 500);
            w->Globe()->resize(700, 400);
            // Lets queued resize and layout work run, so that the projection matches the globe's
            // new size before a test converts coordinates.
            QCoreApplication::processEvents();
        }
        return w;
    }
    // Converts longitude and latitude, in that order, to the nearest pixel of the globe. A place
    // that the current view cannot show fails the check, but the test carries on with the returned
    // point.
    QPoint ScreenOf(TMapForm &w, double lon, double lat)
    {
        QPointF at;
        EXPECT_TRUE(w.Map().Projection.GlobeToScreen(PointFromDegrees(lon, lat), at));
        return at.toPoint();
    }
    void Mouse(QWidget *target, QEvent::Type type, const QPoint &at)
    {
        // Qt separates the button that caused an event from those held down. A move has no cause
        // but left is held, a press has both, and a release has left as the cause with nothing
        // held any more.
        QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }

    tnk::test::TempHome home;
};

} // namespace

TEST_F(MapWindowTest, OneWindowWithTheDefaultLayers)
{
    EXPECT_FALSE(MapSeam().MapWindowExists());
    TMapForm *w = Open("Evening");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(MapSeam().MapWindowExists());
    // The settings section is fixed: neither "Evening" nor "Another" given to the seam changes it.
    EXPECT_EQ(w->Ini()->Section(), "WorldMap");
    Open("Another");
    // The second call must find the existing window instead of building another, and counting the
    // globes confirms that no second map was put inside it.
    EXPECT_EQ(MapWindow(), w);
    EXPECT_EQ(w->findChildren<TGlobeWidget *>().size(), 1);
    EXPECT_EQ(w->Ini()->Section(), "WorldMap");

    // no environment: the world layer and the program's six layers
    TGlobeLayerStore &store = w->Map().LayerStore();
    ASSERT_NE(store.LayerByName("TGWorld"), nullptr);
    for (const QString &name : {PartnerLayerName, WorkedLayerName, SignalPathLayerName, GridSquareLayerName,
                                DXCCLayerName, DXLayerName})
        EXPECT_NE(store.LayerByName(name), nullptr) << name.toStdString();
    EXPECT_EQ(w->Map().EnvironmentFile, QString());
    EXPECT_EQ(control<QComboBox>(w, "cbGridBand")->itemText(0), "None");
    EXPECT_EQ(control<QComboBox>(w, "cbDXCCBand")->itemText(0), "All");
}

TEST_F(MapWindowTest, StatusBarFollowsTheMouse)
{
    // Set before the window opens; the distance in the status bar is measured from this position
    // to the mouse.
    LogDBState().MyLongitude = 13.4;
    LogDBState().MyLatitude = 52.5;
    TMapForm *w = Open();
    ASSERT_NE(w, nullptr);
    // close enough that a pixel lies well inside one subsquare
    w->Map().Projection.SetCenter(8.7, 50.1);
    // At the opening scale one pixel covers so much ground that rounding to a pixel could land in
    // a neighbouring subsquare.
    w->Map().Projection.ScaleFactor *= 400;
    Mouse(w->Globe(), QEvent::MouseMove, ScreenOf(*w, 8.7, 50.1));
    // Longitude 8.7 plus 180 is 188.7: nine fields of 20 give J, then four squares of 2 leave 0.7,
    // which is the ninth subsquare, I. Latitude 50.1 plus 90 is 140.1: fourteen fields of 10 give
    // O, then square 0, and 0.1 falls in the third subsquare, C.
    EXPECT_EQ(w->StatusText(2), "JO40IC");
    EXPECT_TRUE(w->StatusText(0).endsWith("E ")) << w->StatusText(0).toStdString();
    EXPECT_TRUE(w->StatusText(1).startsWith("50.0")) << w->StatusText(1).toStdString();
    // From 13.4 east, 52.5 north to the mouse is a little over 420 kilometres, so a leading 4 is
    // enough and leaves room for rounding.
    EXPECT_TRUE(w->StatusText(5).startsWith("Distanz: 4")) << w->StatusText(5).toStdString();
    EXPECT_TRUE(w->PositionText.startsWith("8.7")) << w->PositionText.toStdString();
    w->SetStatusText("Adding DX Spots to the Map");
    EXPECT_EQ(control<QLabel>(w, "StatusPanel6")->text(), "Adding DX Spots to the Map");
}

// A click on a country names it and the layer it belongs to in the status bar.
TEST_F(MapWindowTest, AClickedObjectIsNamedWithItsLayer)
{
    TMapForm *w = Open();
    ASSERT_NE(w, nullptr);
    w->Map().Projection.SetCenter(10, 51);
    // The centre is set first, since the pixel is valid just for the view it was computed from.
    const QPoint germany = ScreenOf(*w, 10, 51);
    // Press and release fall on the same pixel with no move between them, so this counts as a
    // click and not as a drag of the map.
    Mouse(w->Globe(), QEvent::MouseButtonPress, germany);
    Mouse(w->Globe(), QEvent::MouseButtonRelease, germany);
    EXPECT_EQ(w->StatusText(3), "Germany");
    EXPECT_EQ(w->StatusText(6), "TGWorld");
}

TEST_F(MapWindowTest, PressSetsThePropagationPartnerOnlyWhileTheEngineExists)
{
    TMapForm *w = Open();
    ASSERT_NE(w, nullptr);
    // The hook reads this flag by reference, so the same window can be tried first without and
    // then with an engine.
    bool exists = false;
    QStringList partners;
    MapPropagationHooks().EngineExists = [&] { return exists; };
    QList<double> dates;
    MapPropagationHooks().SetPartnerStation = [&](const QString &call, int diff, double date, double lat,
                                                  double lon) {
        partners << call;
        dates << date;
        EXPECT_EQ(diff, 99);
        // The position went to a whole pixel and back, and at this zoom a pixel spans a noticeable
        // part of a degree. Hence the tolerance of 0.2.
        EXPECT_NEAR(lat, 50.1, 0.2);
        EXPECT_NEAR(lon, 8.7, 0.2);
    };
    const QPoint at = ScreenOf(*w, 8.7, 50.1);
    Mouse(w->Globe(), QEvent::MouseButtonPress, at);
    Mouse(w->Globe(), QEvent::MouseButtonRelease, at);
    // The first click found no engine, so the partner hook must not have run. After the flag
    // changes, the same click gives exactly one entry.
    EXPECT_TRUE(partners.isEmpty());
    exists = true;
    Mouse(w->Globe(), QEvent::MouseButtonPress, at);
    Mouse(w->Globe(), QEvent::MouseButtonRelease, at);
    ASSERT_EQ(partners.size(), 1);
    EXPECT_TRUE(partners[0].contains("N/")) << partners[0].toStdString();
    // the date is the program clock's day, as the database counts days
    EXPECT_EQ(tnk::jet::fromJetDate(dates[0]).date(), CurrentDateTime().date());
    // Noon is chosen on purpose: if the time of day were passed along, the recorded value would
    // carry half a day and differ from the whole day expected below.
    DateTimeSimulation() = {true, QDateTime(QDate(2024, 7, 1), QTime(12, 0))};
    Mouse(w->Globe(), QEvent::MouseButtonPress, at);
    Mouse(w->Globe(), QEvent::MouseButtonRelease, at);
    // The clock is put back before the assertion that follows, because a failing ASSERT leaves the
    // test at once and would pass the simulated time on to later tests.
    DateTimeSimulation() = {};
    ASSERT_EQ(dates.size(), 2);
    EXPECT_EQ(dates[1], tnk::jet::toJetDate(QDate(2024, 7, 1)));
}

TEST_F(MapWindowTest, SeamShowsPartnerAndSpots)
{
    TMapForm *w = Open();
    ASSERT_NE(w, nullptr);
    MapSeam().ShowStationOnMap("DL1AA", 51, 8.7, 50.1);
    // The longitude is given as 287.3, past 180 degrees. Taking off a full turn gives -72.7, and
    // that is the position the object must have.
    MapSeam().ShowQSOPathOnMap("W1AW", 287.3, 41.7, 8.7, 50.1);
    TGlobeLayer *partner = w->Map().LayerStore().LayerByName(PartnerLayerName);
    // Both calls add to the partner layer, one object each, and the assertion protects the access
    // to index 1 that follows.
    ASSERT_EQ(partner->Objects->Count(), 2);
    EXPECT_EQ(partner->Objects->Object(1)->Location, PointFromDegrees(-72.7, 41.7));
    EXPECT_EQ(MapSeam().NrOfDXStations(), 10);
    MapSeam().ClearDXSpots();
    EXPECT_EQ(w->Map().LayerStore().LayerByName(DXLayerName)->Objects->Count(), 0);
}

TEST_F(MapWindowTest, PrintingRendersTheAskedSize)
{
    TMapForm *w = Open();
    ASSERT_NE(w, nullptr);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setResolution(300);
    printer.setOutputFileName(home.file("cancel.pdf"));
    // Returning false is the user's Cancel. PrintMap must ask before it starts painting, since
    // starting a PDF print would already create the file.
    w->AskPrintSize = [](int &, int &) { return false; };
    EXPECT_EQ(w->PrintMap(printer), QRect());
    EXPECT_FALSE(QFile::exists(home.file("cancel.pdf")));

    printer.setOutputFileName(home.file("map.pdf"));
    w->AskPrintSize = [](int &width, int &height) {
        width = height = 100;
        return true;
    };
    w->Map().ShowGrayLine = true;
    // The size is in millimetres: 100 / 25.4 inches at 300 dots per inch is 1181.1, cut to 1181
    // dots. The gray line is switched on so that it passes through printing as well.
    EXPECT_EQ(w->PrintMap(printer), QRect(0, 0, 1181, 1181));
    EXPECT_GT(QFileInfo(home.file("map.pdf")).size(), 1000);
}

TEST_F(MapWindowTest, TheViewCentreStaysInTheMiddleOfTheMap)
{
    // Measures how far the projection's centre lies from the middle of the map in pixels. Halving
    // whole numbers and rounding to a pixel can each shift the result slightly, so the checks
    // allow a total of 2.
    const auto centreOffset = [this](TMapForm &w) {
        const TGlobeProjection &p = w.Map().Projection;
        const QPoint at = ScreenOf(w, p.CenterLongitude(), p.CenterLatitude());
        return at - QPoint(w.Map().Width() / 2, w.Map().Height() / 2);
    };
    // the first opening, with no environment yet
    MapSeam().OpenMapWindow(QString());
    // Open is not used here because it forces sizes of its own, and the point is the centre in the
    // size the window chooses for itself.
    TMapForm *w = MapWindow();
    ASSERT_NE(w, nullptr);
    QCoreApplication::processEvents();
    ASSERT_GT(w->Map().Width(), 300);
    EXPECT_LE(centreOffset(*w).manhattanLength(), 2) << centreOffset(*w).x() << "," << centreOffset(*w).y();
    // the next opening reads this view back, in a window of the same size
    ASSERT_TRUE(w->Map().SaveEnvironment(home.file("Maps/TARNWICK.env")));
    // The view was saved before this change of size. Growing the window must keep the same place
    // in the middle, not the same corner.
    w->resize(w->width() + 200, w->height() + 120);
    QCoreApplication::processEvents();
    EXPECT_LE(centreOffset(*w).manhattanLength(), 2) << centreOffset(*w).x() << "," << centreOffset(*w).y();
    // Without the delete the seam would hand back the open window, and the saved environment would
    // not be read.
    delete w;
    MapSeam().OpenMapWindow(QString());
    w = MapWindow();
    ASSERT_NE(w, nullptr);
    QCoreApplication::processEvents();
    // Shows that the new window did pick up the file saved in the Maps folder; otherwise the
    // centre check below would just repeat the first opening.
    EXPECT_FALSE(w->Map().EnvironmentFile.isEmpty());
    EXPECT_LE(centreOffset(*w).manhattanLength(), 2) << centreOffset(*w).x() << "," << centreOffset(*w).y();
}

TEST_F(MapWindowTest, ReadsItsFontAndNamesItsDescriptionSection)
{
    QWidget probe;
    QFont saved = probe.font();
    saved.setPixelSize(19);
    probe.setFont(saved);
    // Stored before the window is opened, as the font is read while it is being set up. The size
    // of 19 pixels was put on a plain widget so that FontToString can write it in the program's
    // own format.
    SettingsIni().WriteString("WorldMap", "FormFont", FontToString(&probe));
    TMapForm *w = Open();
    ASSERT_NE(w, nullptr);
    // The group that names the description differs from the "WorldMap" section that holds the
    // settings, so the two must not be swapped.
    EXPECT_EQ(w->Ini()->Group(), "WorldMapWindow");
    EXPECT_EQ(w->font().pixelSize(), 19);
}

TEST_F(MapWindowTest, MenuActionsToggleTheMap)
{
    TMapForm *w = Open();
    ASSERT_NE(w, nullptr);
    TGlobe4 &map = w->Map();
    control<QAction>(w, "acQTHLGrid")->trigger();
    EXPECT_TRUE(map.DrawQTHLocatorLines);
    control<QAction>(w, "acGeoGrid")->trigger();
    EXPECT_TRUE(map.DrawGeoCoordinates);
    // The two grids exclude each other: switching on the geographic one clears the locator flag,
    // and the check marks of both actions have to follow.
    EXPECT_FALSE(map.DrawQTHLocatorLines);
    EXPECT_TRUE(control<QAction>(w, "acGeoGrid")->isChecked());
    EXPECT_FALSE(control<QAction>(w, "acQTHLGrid")->isChecked());
    control<QAction>(w, "acSignalPath")->trigger();
    // The signal path is on when the window opens, so a single trigger switches it off.
    EXPECT_FALSE(w->World().SignalPathVisible());
    EXPECT_FALSE(map.ShowGrayLine);
    MapSeam().RedrawGrayLine();
    // Redrawing through the seam also switches the gray line on, and the menu action must then
    // appear checked although nobody clicked it.
    EXPECT_TRUE(map.ShowGrayLine);
    EXPECT_TRUE(control<QAction>(w, "acGrayLine")->isChecked());
}

// The six switches show their short names, also once clicked (a switch's state change renames a tool
// button after its action), and the tool panel fits a narrow window: the menu items keep the long names.
TEST_F(MapWindowTest, TheSwitchesKeepTheirShortNamesAndTheWindowCanBeNarrow)
{
    // In the program's own font, whatever an earlier test stored.
    SettingsIni().WriteString("WorldMap", "FormFont", QString());
    TMapForm *w = Open();
    ASSERT_NE(w, nullptr);
    w->show();
    // QTest clicks need a window that is really on screen, and show returns before that is
    // certain.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    const std::pair<const char *, const char *> switches[] = {
        {"sbPartner", "Partner"}, {"sbGrayLine", "Gray Line"}, {"sbDXStations", "DX"},
        {"sbGeoGrid", "Geo"},     {"sbQTHLGrid", "QTH-L"},     {"sbSignalPath", "Path"}};
    for (const auto &[name, text] : switches) {
        SCOPED_TRACE(name);
        auto *button = control<QToolButton>(w, name);
        ASSERT_NE(button, nullptr);
        // Two clicks take a switch to the other state and back, so the text is checked after both
        // changes and the map ends as it began.
        for (int click = 0; click < 2; ++click) {
            QTest::mouseClick(button, Qt::LeftButton);
            EXPECT_EQ(button->text(), QString::fromLatin1(text));
        }
    }
    // The action keeps its long text, where the ampersand marks the shortcut letter. The short
    // names belong to the tool buttons alone.
    EXPECT_EQ(control<QAction>(w, "acGrayLine")->text(), "&Gray Line anzeigen");
    EXPECT_LE(w->minimumSizeHint().width(), 1000);
}

// A right press that becomes a drag zooms and opens no menu, also where the platform asks for the menu
// on the press (as X11 does); a right click without a drag opens the menu.
TEST_F(MapWindowTest, RightDragZoomsWithoutTheMenuAndARightClickOpensIt)
{
    TMapForm *w = Open();
    ASSERT_NE(w, nullptr);
    w->show();
    QWidget *globe = w->Globe();
    auto *menu = control<QMenu>(w, "KarteMenu");
    // Sends right-button events to the globe with the same rule as Mouse: the cause is absent on a
    // move, and nothing is held after the release.
    const auto right = [&](QEvent::Type type, const QPoint &at) {
        QMouseEvent event(type, QPointF(at), globe->mapToGlobal(QPointF(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::RightButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::RightButton,
                          Qt::NoModifier);
        QApplication::sendEvent(globe, &event);
    };
    const auto platformAsksForMenu = [&](const QPoint &at) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, globe->mapToGlobal(at));
        QApplication::sendEvent(globe, &event);
    };
    const double before = w->Map().Projection.ScaleFactor;
    const QPoint from(250, 150);
    right(QEvent::MouseButtonPress, from);
    // The menu request arrives between press and first move, when it is not yet known whether a
    // drag will follow. The window has to hold it back until then.
    platformAsksForMenu(from);
    // The steps grow from a tiny shift to a clear drag, so the change from possible click to zoom
    // happens on the way, as it does with a real mouse.
    for (const QPoint step : {QPoint(2, 1), QPoint(20, 12), QPoint(80, 50)})
        right(QEvent::MouseMove, from + step);
    right(QEvent::MouseButtonRelease, from + QPoint(80, 50));
    // Gives a menu that was merely queued the chance to appear, so that the check for a hidden
    // menu means something.
    QCoreApplication::processEvents();
    EXPECT_FALSE(menu->isVisible());
    EXPECT_GT(w->Map().Projection.ScaleFactor, 2 * before);

    const double zoomed = w->Map().Projection.ScaleFactor;
    const QPoint at(300, 200);
    right(QEvent::MouseButtonPress, at);
    platformAsksForMenu(at);
    EXPECT_FALSE(menu->isVisible()); // not yet: the press may still become a drag
    // One pixel of movement is hand tremor and must still count as a click. The scale is compared
    // exactly afterwards to show that no zoom began.
    right(QEvent::MouseMove, at + QPoint(1, 1));
    right(QEvent::MouseButtonRelease, at + QPoint(1, 1));
    // The menu may open from the event loop after the release, so the test waits for up to two
    // seconds instead of checking at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000));
    EXPECT_EQ(w->Map().Projection.ScaleFactor, zoomed);
    // Hidden again, otherwise the wait after the menu key would succeed because of the menu that
    // is still open.
    menu->hide();

    // The menu key opens it too.
    QContextMenuEvent key(QContextMenuEvent::Keyboard, at, globe->mapToGlobal(at));
    QApplication::sendEvent(globe, &key);
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000));
    menu->hide();
}

TEST_F(MapWindowTest, Screenshot)
{
    LogDBState().MyLongitude = 8.7;
    LogDBState().MyLatitude = 50.1;
    TMapForm *w = Open();
    ASSERT_NE(w, nullptr);
    tnk::jet::Connection log;
    log.open(home.file("log.db"), tnk::jet::OpenMode::CreateNew);
    log.executeNative("CREATE TABLE LOGBOOK (L_QSONR INTEGER, L_QTHID INTEGER, L_BANDID INTEGER, "
                      "L_QSL_RECEIVED INTEGER, L_LOTW_RECEIVED INTEGER, L_INCOMPLETE INTEGER)");
    log.executeNative("CREATE TABLE PQTH (P_QTHID INTEGER, P_QTHLOCATOR TEXT, P_DXCC TEXT)");
    const char *squares[] = {"JO40", "JO50", "JN49", "JO31", "IO91", "JN18", "KN34", "FN31"};
    // Eight contacts, one for each square. The received card follows i % 2, so the squares
    // alternate between worked (0, 2, 4, 6) and confirmed (1, 3, 5, 7).
    for (int i = 0; i < int(std::size(squares)); ++i) {
        log.execute("INSERT INTO PQTH VALUES (:i, :loc, 'DL')", {{"i", i}, {"loc", squares[i]}});
        log.execute("INSERT INTO LOGBOOK VALUES (:i, :i, 1, :card, 0, 0)", {{"i", i}, {"card", i % 2}});
    }
    TWorldMap &world = w->World();
    world.ColourGridSquares(&log, 1, -1);
    // Supplies fixed positions in place of a country lookup. A call that is not listed gets 0/0;
    // the four calls used in the spots below are all listed.
    world.CallCoordinates = [](const QString &call, double &lon, double &lat) {
        const std::map<QString, std::pair<double, double>> where{
            {"W1AW", {-72.7, 41.7}}, {"VK2XX", {151.2, -33.9}}, {"JA1XX", {139.7, 35.7}}, {"G4XX", {-1, 52}}};
        const auto it = where.find(call);
        lon = it == where.end() ? 0 : it->second.first;
        lat = it == where.end() ? 0 : it->second.second;
    };
    // A constant prediction lets the spots be added without a propagation engine.
    world.PredictSignal = [](bool, double, double, double) -> std::optional<double> { return 7; };
    ASSERT_TRUE(MapSeam().AddDXSpot("W1AW", "VK2XX", true, "1200", "14025"));
    ASSERT_TRUE(MapSeam().AddDXSpot("G4XX", "JA1XX", true, "1201", "21074"));
    MapSeam().ShowStationOnMap("DL1AA", 51, 8.7, 50.1);
    MapSeam().ShowQSOPathOnMap("W1AW", -72.7, 41.7, 8.7, 50.1);
    w->Map().Projection.SetProjectionModel("TCartesianPrj");
    w->Map().Projection.SetAltitude(0);
    w->Map().Projection.SetCenter(10, 30);
    w->resize(1000, 640);
    w->show();
    QCoreApplication::processEvents();
    EXPECT_GT(w->Map().LayerStore().LayerByName(GridSquareLayerName)->Objects->Count(), 4);
    // Two spots were added and the layer holds six objects, so a spot stands for three of them.
    EXPECT_EQ(w->Map().LayerStore().LayerByName(DXLayerName)->Objects->Count(), 6);
    const QString folder = QStringLiteral(TNK_TEST_BINARY_DIR) + "/map";
    QDir().mkpath(folder);
    const QImage shot = w->grab().toImage();
    ASSERT_TRUE(shot.save(folder + "/map_window.png"));
    // the map shows more than its background: land, squares, paths
    QSet<QRgb> colours;
    // Sampling every fourth pixel in both directions looks at about a sixteenth of the picture,
    // which is plenty for counting distinct colours and much quicker. A map that failed to draw
    // would give a few colours at most.
    for (int y = 0; y < shot.height(); y += 4)
        for (int x = 0; x < shot.width(); x += 4)
            colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 20);
}

namespace {

// Within `reach` pixels of `at`, a pixel close to `colour`.
bool ColourNear(const QImage &image, const QPoint &at, int reach, const QColor &colour)
{
    // Searches a square around the point, not a circle: a reach of 12 covers 25 by 25 pixels.
    for (int y = at.y() - reach; y <= at.y() + reach; ++y)
        for (int x = at.x() - reach; x <= at.x() + reach; ++x) {
            // A point near the edge has neighbours outside the picture, and these have no colour
            // to read.
            if (!image.rect().contains(x, y))
                continue;
            const QColor c = image.pixelColor(x, y);
            // The differences of the three channels are added up and must stay below 60. Being off
            // by 19 in every channel gives 57 and passes; 20 in every channel gives 60 and does
            // not. This allows for smoothed edges.
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                    std::abs(c.blue() - colour.blue()) <
                60)
                return true;
        }
    return false;
}

} // namespace

TEST_F(MapWindowTest, ANewFolderShowsTheLogsEntitiesInTheirColoursAndTheOwnStation)
{
    // Set before opening, because a window without a saved environment takes its centre from this
    // position.
    LogDBState().MyLongitude = 8.7;
    LogDBState().MyLatitude = 50.1;
    TMapForm *w = Open();
    ASSERT_NE(w, nullptr);
    TGlobe4 &map = w->Map();
    EXPECT_EQ(map.NeededLineColor, DefaultNeededColor);
    EXPECT_EQ(map.WorkedLineColor, DefaultWorkedColor);
    EXPECT_EQ(map.ConfirmedLineColor, DefaultConfirmedColor);
    EXPECT_DOUBLE_EQ(map.CenterLongitude, 8.7);
    EXPECT_DOUBLE_EQ(map.CenterLatitude, 50.1);

    // a confirmed and a worked entity; the third has no QSO
    tnk::jet::Connection log;
    log.open(home.file("log.db"), tnk::jet::OpenMode::CreateNew);
    log.executeNative("CREATE TABLE LOGBOOK (L_QSONR INTEGER, L_QTHID INTEGER, L_BANDID INTEGER, "
                      "L_QSL_RECEIVED INTEGER, L_LOTW_RECEIVED INTEGER, L_INCOMPLETE INTEGER)");
    log.executeNative("CREATE TABLE PQTH (P_QTHID INTEGER, P_QTHLOCATOR TEXT, P_DXCC TEXT)");
    // The place rows tie contacts to entities: place 1 belongs to DL, places 2 and 3 both to F. OE
    // has no place and no contact at all.
    log.executeNative("INSERT INTO PQTH VALUES (1, 'JO62', 'DL'), (2, 'JN18', 'F'), (3, 'JN19', 'F')");
    log.executeNative(
        "INSERT INTO LOGBOOK VALUES (1, 1, 6, 1, 0, 0), (2, 2, 6, 0, 0, 0), (3, 3, 4, 0, 0, 0)");
    tnk::jet::Connection country;
    country.open(home.file("ctry.db"), tnk::jet::OpenMode::CreateNew);
    country.executeNative(
        "CREATE TABLE DXCC_TAB (DXCC_ABBR TEXT, CTRYINFOID INTEGER, DELETED TEXT, DXCC_NAME INTEGER)");
    country.executeNative("CREATE TABLE CTRY_INFO_TAB (CTRYINFOID INTEGER, LONGITUDE REAL, LATITUDE REAL)");
    country.executeNative("CREATE TABLE CTRY_STR_TAB (STRID INTEGER, LANGUAGEID INTEGER, STR TEXT)");
    // The name column holds a number that points into the string table, and the second column
    // points to the row with the entity's coordinates.
    country.executeNative("INSERT INTO DXCC_TAB VALUES ('DL', 1, '', 1), ('F', 2, '', 2), ('OE', 3, '', 3)");
    country.executeNative(
        "INSERT INTO CTRY_INFO_TAB VALUES (1, 13.4, 52.5), (2, 2.3, 48.9), (3, 16.4, 48.2)");
    country.executeNative(
        "INSERT INTO CTRY_STR_TAB VALUES (1, 1, 'Germany'), (2, 1, 'France'), (3, 1, 'Austria')");
    w->World().ColourCountries(log, &country, 1, -1);
    w->show();
    QCoreApplication::processEvents();

    // The globe is grabbed and not the whole window, so that the pixels from ScreenOf can be used
    // directly in the picture.
    const QImage shot = w->Globe()->grab().toImage();
    ASSERT_TRUE(shot.save(QStringLiteral(TNK_SCREENSHOT_DIR) + "/map_new_folder.png"));
    struct Expected {
        double lon, lat;
        TColorValue colour;
    };
    // DL has a received card and counts as confirmed, F has two contacts without one and counts as
    // worked, and OE has none and is still needed.
    const Expected entities[] = {{13.4, 52.5, DefaultConfirmedColor},
                                 {2.3, 48.9, DefaultWorkedColor},
                                 {16.4, 48.2, DefaultNeededColor}};
    // The points are the coordinates stored for the entities, searched with a reach of 12 for
    // their colour. The own marker further down gets a reach of 4; its 0x0080FF has red in the
    // lowest byte, so it is orange: red 255, green 128, blue 0.
    for (const Expected &e : entities)
        EXPECT_TRUE(ColourNear(shot, ScreenOf(*w, e.lon, e.lat), 12, ToQColor(e.colour)))
            << e.lon << " " << e.lat;
    // the confirmed entity is not drawn in the worked colour
    EXPECT_FALSE(ColourNear(shot, ScreenOf(*w, 13.4, 52.5), 12, ToQColor(DefaultWorkedColor)));
    // the own station's marker
    EXPECT_TRUE(ColourNear(shot, ScreenOf(*w, 8.7, 50.1), 4, ToQColor(0x0080FF)));
}

TEST_F(MapWindowTest, WithoutAnOwnPositionANewFolderLooksAtTheDefaultCentre)
{
    // No position is set here, so longitude and latitude are both 0, which the window treats as
    // unknown. It has to fall back to the default centre and not look at 0/0.
    TMapForm *w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_DOUBLE_EQ(w->Map().CenterLongitude, DefaultCenterLongitude);
    EXPECT_DOUBLE_EQ(w->Map().CenterLatitude, DefaultCenterLatitude);
    EXPECT_NE(w->Map().WorkedLineColor, 0u);
    // no own-station marker at 0/0
    const TGlobeLayer *partner = w->Map().LayerStore().LayerByName(PartnerLayerName);
    // The layer itself must exist even without a position; just its marker is left out, so the
    // count is 0.
    ASSERT_NE(partner, nullptr);
    EXPECT_EQ(partner->Objects->Count(), 0);
}
