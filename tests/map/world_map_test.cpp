/*
 * Drives TWorldMap with small logs and reads the outcome back from the object sources of its
 * layers. The fixture gives each of its tests a fresh map with its layers and a log holding only
 * the own station; a test adds QSOs or installs the position and prediction callbacks, calls one
 * of the show, spot or colouring methods, and checks titles, statuses and places. Status 2 stands
 * for needed, 3 for worked and 4 for confirmed. The last test needs no map and checks which
 * environment file is chosen.
 */
#include "core/base/program_values.h"
#include "country/locator.h"
#include "map/world_map.h"
#include "platform/jet/connection.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSet>

using tnk::jet::Connection;
using tnk::jet::OpenMode;

namespace {

// The columns of the log the map reads, and nothing else.
void CreateMapTables(Connection &db)
{
    // AddQso leaves L_INCOMPLETE out, so its default of 0 applies to all QSOs of these tests.
    db.executeNative("CREATE TABLE LOGBOOK (L_QSONR INTEGER PRIMARY KEY, L_CALL TEXT, L_MYQTHID INTEGER, "
                     "L_QTHID INTEGER, L_BANDID INTEGER, L_QSL_RECEIVED INTEGER DEFAULT 0, "
                     "L_LOTW_RECEIVED INTEGER DEFAULT 0, L_INCOMPLETE INTEGER DEFAULT 0)");
    db.executeNative("CREATE TABLE MYQTH (MY_QTHID INTEGER PRIMARY KEY, MY_CALL TEXT, MY_LONGITUDE REAL, "
                     "MY_LATITUDE REAL)");
    db.executeNative("CREATE TABLE PQTH (P_QTHID INTEGER PRIMARY KEY, P_LONGITUDE REAL, P_LATITUDE REAL, "
                     "P_QTHLOCATOR TEXT, P_DXCC TEXT)");
}

// One QSO together with its partner's place. Initialisers may stop after lotw, which leaves the
// position at 0/0. The text pointers are not owned and must live until AddQso returns; a
// qPrintable in the same call expression does.
struct Qso {
    int nr;
    const char *call;
    int band;
    const char *locator;
    const char *dxcc;
    int card, lotw;
    double lon = 0, lat = 0;
};

void AddQso(Connection &db, const Qso &q)
{
    // The QSO number is also the id of its PQTH row, so each QSO has a place of its own and a
    // number may be used only once per log.
    db.execute("INSERT INTO PQTH (P_QTHID, P_LONGITUDE, P_LATITUDE, P_QTHLOCATOR, P_DXCC) VALUES (:n, :lon, "
               ":lat, :loc, :dxcc)",
               {{"n", q.nr}, {"lon", q.lon}, {"lat", q.lat}, {"loc", q.locator}, {"dxcc", q.dxcc}});
    // L_MYQTHID is always 1, the station that SetUp inserts.
    db.execute("INSERT INTO LOGBOOK (L_QSONR, L_CALL, L_MYQTHID, L_QTHID, L_BANDID, L_QSL_RECEIVED, "
               "L_LOTW_RECEIVED) "
               "VALUES (:n, :call, 1, :n, :band, :card, :lotw)",
               {{"n", q.nr}, {"call", q.call}, {"band", q.band}, {"card", q.card}, {"lotw", q.lotw}});
}

// Fresh map, layers and log for each test, with helpers that read a layer's objects back.
class WorldMapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        map.SetSize(720, 360);
        // Must come before any use of Source, which dereferences the layer it looks up.
        world.SetupLayers();
        log.open(home.file("log.db"), OpenMode::CreateNew);
        CreateMapTables(log);
        log.execute("INSERT INTO MYQTH VALUES (1, 'DL1AA', 8.7, 50.1)");
    }
    TGlobeMemoryObjectSource &Source(const QString &layer)
    {
        // The cast to a reference throws if the layer has another kind of source. Tests keep the
        // returned reference across several calls, so they rely on the source being refilled, not
        // replaced.
        return dynamic_cast<TGlobeMemoryObjectSource &>(*world.Layer(layer)->Objects);
    }
    std::map<QString, int> Statuses(const QString &layer)
    {
        // Keyed by TitleKey, so "DL / Germany" is found under "DL". Titles with the same key would
        // overwrite each other, the last one staying.
        std::map<QString, int> out;
        TGlobeMemoryObjectSource &src = Source(layer);
        for (int i = 0; i < src.Count(); ++i)
            out[TitleKey(src.Object(i)->Title)] = dynamic_cast<TTNKGeoDataObject &>(*src.Object(i)).Status;
        return out;
    }

    // The order matters: world refers to map and so comes after it, and log is destroyed before
    // the home that holds its file.
    tnk::test::TempHome home;
    TGlobe4 map{ProgramValues()};
    TWorldMap world{map};
    Connection log;
};

} // namespace

TEST_F(WorldMapTest, SixLayersWithTheirPresenters)
{
    const std::pair<QString, int> expected[] = {{PartnerLayerName, 51},    {WorkedLayerName, 53},
                                                {SignalPathLayerName, 52}, {GridSquareLayerName, 56},
                                                {DXCCLayerName, 55},       {DXLayerName, 57}};
    for (const auto &[name, id] : expected) {
        TGlobeLayer *layer = world.Layer(name);
        ASSERT_NE(layer, nullptr) << name.toStdString();
        EXPECT_NE(FindPresenter(layer->Presenters, id), nullptr) << name.toStdString();
    }
    EXPECT_EQ(FindPresenter(world.Layer(DXLayerName)->Presenters, 57)->ClassName(),
              "TTNKDXAnnouncePresenter");
    // a layer that already has its presenter keeps it and gets no second one
    FindPresenter(world.Layer(DXCCLayerName)->Presenters, 55)->Name = "mine";
    // SetUp has already called this once, so this is the repeated call.
    world.SetupLayers();
    EXPECT_EQ(map.LayerStore().Count(), 6);
    EXPECT_EQ(world.Layer(DXCCLayerName)->Presenters.size(), 1u);
    EXPECT_EQ(FindPresenter(world.Layer(DXCCLayerName)->Presenters, 55)->Name, "mine");
}

TEST_F(WorldMapTest, ShowQSOTakesTheLocatorBeforeTheStoredPosition)
{
    // The first QSO has no locator and must use its stored position. The second has both, and they
    // disagree on purpose: 10/10 is far from QF56.
    AddQso(log, {1, "W1AW", 5, "", "W", 0, 0, -72.7, 41.7});
    AddQso(log, {2, "VK2XX", 5, "QF56", "VK", 0, 0, 10, 10});
    ASSERT_TRUE(world.ShowQSO(log, 1));
    TGlobeMemoryObjectSource &markers = Source(PartnerLayerName);
    ASSERT_EQ(markers.Count(), 2);
    EXPECT_EQ(markers.Object(0)->Title, "DL1AA");
    EXPECT_EQ(markers.Object(0)->ID, OwnStationMarkerID);
    EXPECT_EQ(markers.Object(1)->Title, "W1AW");
    EXPECT_EQ(markers.Object(1)->Location, PointFromDegrees(-72.7, 41.7));
    ASSERT_NE(world.SignalPath(), nullptr);
    // The path is a curve of many points, not a line between its two ends.
    EXPECT_GT(world.SignalPath()->Chains.front().size(), 10u);

    ASSERT_TRUE(world.ShowQSO(log, 2));
    double lon = 0, lat = 0;
    LocatorToPosition("QF56", lon, lat);
    // Still two: showing another QSO replaces the former partner's marker.
    ASSERT_EQ(markers.Count(), 2);
    EXPECT_EQ(markers.Object(1)->Location, PointFromDegrees(lon, lat));
    EXPECT_FALSE(world.ShowQSO(log, 99));
}

TEST_F(WorldMapTest, DXSpotsKeepTheirDistanceAndNumber)
{
    // the own station at 0/0; each call sits east of it as far as its number says (km ≈ 111.2 per degree)
    world.OwnPosition = [](double &lon, double &lat) { lon = lat = 0; };
    // K1001 lies 1001 / 111.195, about 9 degrees, east; a call without the K, such as a spotter's,
    // is at 0/0.
    world.CallCoordinates = [](const QString &call, double &lon, double &lat) {
        lat = 0;
        lon = call.startsWith("K") ? call.mid(1).toDouble() / 111.195 : 0;
    };
    double predicted = 5;
    // Captures predicted by reference, so the level can be changed later without installing the
    // callback again.
    world.PredictSignal = [&](bool, double, double, double) -> std::optional<double> { return predicted; };

    // 999 km is refused and 1001 km accepted, so the limit of a new TWorldMap lies between them.
    // LoadSettings with an empty environment sets 500 instead.
    EXPECT_FALSE(world.AddDXSpot("DL1AA", "K999", false, "", "14025"));
    EXPECT_EQ(Source(DXLayerName).Count(), 0);
    ASSERT_TRUE(world.AddDXSpot("DL1AA", "K1001", false, "", "14025"));
    TGlobeMemoryObjectSource &spots = Source(DXLayerName);
    // Each spot adds three objects in a fixed order: the spotter, the announced station and the
    // path between them.
    ASSERT_EQ(spots.Count(), 3);
    auto &dx = dynamic_cast<TTNKDXDataObject &>(*spots.Object(1));
    // The frequency arrives in kHz and is shown in MHz without trailing zeros: 14025 becomes
    // 14.025, and 7010 below becomes 7.01.
    EXPECT_EQ(dx.Title, "K1001 / 14.025 / S5");
    EXPECT_EQ(dx.SLevel, 5);
    EXPECT_NEAR(dx.Distance, 1001, 1);
    EXPECT_EQ(spots.Object(0)->Title, "DL1AA");
    EXPECT_EQ(spots.Object(2)->ID, SpotPathID);

    // Levels outside 0 to 9 are limited: 12 is stored as 9 and shown as S9+, -3 is stored as 0 and
    // shown as S0.
    const std::pair<double, const char *> levels[] = {{12, "K2000 / 7.01 / S9+"}, {-3, "K2000 / 7.01 / S0"}};
    for (const auto &[level, title] : levels) {
        predicted = level;
        // Without clearing, index 1 would still be the station of the spot before.
        world.ClearDXSpots();
        ASSERT_TRUE(world.AddDXSpot("DL1AA", "K2000", false, "", "7010"));
        EXPECT_EQ(spots.Object(1)->Title, title);
        EXPECT_EQ(dynamic_cast<TTNKDXDataObject &>(*spots.Object(1)).SLevel, level > 9 ? 9 : 0);
    }

    // the eleventh spot pushes the first one out whole
    world.ClearDXSpots();
    for (int i = 1; i <= 10; ++i)
        ASSERT_TRUE(
            world.AddDXSpot(QString("SP%1").arg(i), QString("K%1").arg(2000 + i), false, "", "14000"));
    // The result is false although the spot is taken in: ten spots of three objects remain, and
    // the list now begins with SP2.
    EXPECT_FALSE(world.AddDXSpot("SP11", "K2011", false, "", "14000"));
    ASSERT_EQ(spots.Count(), 30);
    EXPECT_EQ(spots.Object(0)->Title, "SP2");
    EXPECT_TRUE(spots.Object(1)->Title.startsWith("K2002"));

    // hidden announced stations are placed only when forced
    world.ShowDXStation = false;
    EXPECT_FALSE(world.AddDXSpot("SP12", "K3000", false, "", "14000"));
    EXPECT_EQ(spots.Count(), 30);
}

TEST_F(WorldMapTest, SpotsWithoutPositionStandAtZeroAndWithoutPredictionShowNoLevel)
{
    // The own station is about 5,600 km from 0/0, so a spot whose calls have no known position
    // still passes the distance limit.
    world.OwnPosition = [](double &lon, double &lat) {
        lon = 8.7;
        lat = 50.1;
    };
    world.CallCoordinates = [](const QString &, double &lon, double &lat) { lon = lat = 0; };
    ASSERT_TRUE(world.AddDXSpot("XX1XX", "XX9XX", false, "", "abc"));
    TGlobeMemoryObjectSource &spots = Source(DXLayerName);
    EXPECT_EQ(spots.Object(0)->Location, (TGlobePoint{}));
    EXPECT_EQ(spots.Object(1)->Location, (TGlobePoint{}));
    // Text that is no number gives the frequency 0, and without a PredictSignal callback the title
    // has no level part.
    EXPECT_EQ(spots.Object(1)->Title, "XX9XX / 0");
}

TEST_F(WorldMapTest, DXVisibilityAndTheEnvironmentDefaults)
{
    world.OwnPosition = [](double &lon, double &lat) { lon = lat = 0; };
    // 20 degrees are about 2,200 km, beyond the distance limit.
    world.CallCoordinates = [](const QString &call, double &lon, double &lat) {
        lat = 0;
        lon = call == "DX" ? 20 : 0;
    };
    world.ShowDXAnnouncer = false;
    ASSERT_TRUE(world.AddDXSpot("SP", "DX", false, "", "14000"));
    TGlobeMemoryObjectSource &spots = Source(DXLayerName);
    EXPECT_TRUE(spots.Object(0)->Hidden);
    // Adding a spot hides only the spotter itself; its path follows when ApplyDXVisibility runs.
    EXPECT_FALSE(spots.Object(2)->Hidden);
    world.ApplyDXVisibility();
    EXPECT_TRUE(spots.Object(2)->Hidden) << "a path without its spotter is hidden too";

    TEnvElement root("Root");
    // Differs from the default, so a value that was really loaded can be told from one that was
    // not.
    world.MinDXDistance = 1234;
    world.SaveSettings(root, "20m", "All");
    TWorldMap other(map);
    QString grid, dxcc;
    other.LoadSettings(root, grid, dxcc);
    EXPECT_EQ(other.MinDXDistance, 1234);
    EXPECT_EQ(grid, "20m");
    // The strings still hold the values of the load before, so this also shows that missing
    // entries empty them.
    other.LoadSettings(TEnvElement("Root"), grid, dxcc);
    EXPECT_EQ(other.MinDXDistance, 500);
    EXPECT_TRUE(grid.isEmpty());
}

TEST_F(WorldMapTest, ColouringASeededLog)
{
    const int m40 = 4, m20 = 6;
    // The five cover a card, no confirmation, LoTW only, a missing locator and a plain QSO on the
    // other band.
    AddQso(log, {1, "DL2AA", m20, "JN47aa", "DL", 1, 0});
    AddQso(log, {2, "DL3AA", m20, "JN48bb", "DL", 0, 0});
    AddQso(log, {3, "F1AA", m40, "JN18", "F", 0, 1});
    AddQso(log, {4, "ZZ1AA", m20, "", "ZZ", 1, 1}); // an entity the list no longer has
    AddQso(log, {5, "G1AA", m40, "IO91", "G", 0, 0});

    // entry 0: no squares
    world.ColourGridSquares(&log, 0, -1);
    EXPECT_EQ(Source(GridSquareLayerName).Count(), 0);
    world.ColourGridSquares(&log, 1, -1);
    // JN18 stays at 3, since its only confirmation is by LoTW and the squares count the card here.
    // The QSO without a locator gives no square.
    const std::map<QString, int> allBands{{"IO91", 3}, {"JN18", 3}, {"JN47", 4}, {"JN48", 3}};
    EXPECT_EQ(Statuses(GridSquareLayerName), allBands);
    world.ColourGridSquares(&log, 2, m20);
    const std::map<QString, int> only20{{"JN47", 4}, {"JN48", 3}};
    EXPECT_EQ(Statuses(GridSquareLayerName), only20);
    // the square lies where its locator says
    const TGeoDataObject *jn47 = Source(GridSquareLayerName).Object(0);
    // J and N start at 0 and 40 degrees; the digits 4 and 7 add 4 * 2 and 7 * 1, which makes 8
    // east and 47 north, the south-west corner.
    EXPECT_EQ(jn47->Chains.front().front(), PointFromDegrees(8, 47));

    Connection country;
    country.open(home.file("ctry.db"), OpenMode::CreateNew);
    country.executeNative(
        "CREATE TABLE DXCC_TAB (DXCC_ABBR TEXT, CTRYINFOID INTEGER, DELETED TEXT, DXCC_NAME INTEGER)");
    country.executeNative("CREATE TABLE CTRY_INFO_TAB (CTRYINFOID INTEGER, LONGITUDE REAL, LATITUDE REAL)");
    country.executeNative("CREATE TABLE CTRY_STR_TAB (STRID INTEGER, LANGUAGEID INTEGER, STR TEXT)");
    const char *entities[][2] = {
        {"DL", "Germany"}, {"F", "France"}, {"G", "England"}, {"I", "Italy"}, {"OE", "Austria"}};
    // Links the three tables: the same number is the info id and the name id of an entity.
    int id = 0;
    for (const auto &e : entities) {
        ++id;
        country.execute("INSERT INTO DXCC_TAB VALUES (:a, :id, '', :id)", {{"a", e[0]}, {"id", id}});
        country.execute("INSERT INTO CTRY_INFO_TAB VALUES (:id, :lon, 45)", {{"id", id}, {"lon", id * 5.0}});
        country.execute("INSERT INTO CTRY_STR_TAB VALUES (:id, 1, :n)", {{"id", id}, {"n", e[1]}});
    }
    // Marked as deleted, so it must not appear even though the log has a confirmed QSO with it.
    country.execute("INSERT INTO DXCC_TAB VALUES ('ZZ', 9, 'D', 9)");

    world.ColourCountries(log, &country, 1, -1);
    const std::map<QString, int> entitiesAll{{"DL", 4}, {"F", 4}, {"G", 3}, {"I", 2}, {"OE", 2}};
    EXPECT_EQ(Statuses(DXCCLayerName), entitiesAll);
    EXPECT_EQ(Source(DXCCLayerName).Object(0)->Title, "DL / Germany");
    world.ColourCountries(log, &country, 1, m20);
    // F and G were worked on the other band only, so for this band they are needed again.
    const std::map<QString, int> entities20{{"DL", 4}, {"F", 2}, {"G", 2}, {"I", 2}, {"OE", 2}};
    EXPECT_EQ(Statuses(DXCCLayerName), entities20);
}

TEST_F(WorldMapTest, EntitiesWithASlashInTheirAbbreviationTakeTheirOwnStatus)
{
    Connection country;
    // The delivered country list rather than a seeded one, opened for reading only.
    country.open(TNK_COUNTRY_DB, OpenMode::ReadOnly);
    QStringList slashed;
    for (auto q =
             country.query("SELECT DXCC_ABBR FROM DXCC_TAB WHERE DXCC_ABBR LIKE '%/%' AND DELETED <> 'D'");
         q.next();)
        slashed << q.value(0).toString();
    // With an empty or shorter list the loops below would pass while checking little or nothing.
    ASSERT_EQ(slashed.size(), 27) << slashed.join(' ').toStdString();

    // each one needed, worked or confirmed (by card or by LoTW) in turn; the part before its slash,
    // whether an entity of its own (SV, VP8) or not (FT, 3Y), confirmed
    std::map<QString, int> wanted;
    QSet<QString> parents;
    int nr = 0;
    for (int i = 0; i < slashed.size(); ++i) {
        const QString abbr = slashed[i];
        // Cycles through 2, 3, 4. Of those with 4, an odd i is confirmed by card and an even one
        // by LoTW: i = 2 by LoTW, i = 5 by card.
        const int status = 2 + i % 3;
        wanted[abbr] = status;
        if (status > 2)
            AddQso(log,
                   {++nr, "X1X", 6, "", qPrintable(abbr), status == 4 && i % 2, status == 4 && !(i % 2)});
        // Were an abbreviation cut at its slash, the entity would take this parent's confirmed QSO
        // and show 4 where 2 or 3 is wanted. The set adds each parent once.
        const QString parent = abbr.section('/', 0, 0);
        if (!parents.contains(parent))
            AddQso(log, {++nr, "X1Y", 6, "", qPrintable(parent), 1, 0});
        parents.insert(parent);
    }
    world.ColourCountries(log, &country, 2, -1);

    std::map<QString, int> shown;
    // Titles are cut at the slash with blanks around it, so a slash inside the abbreviation stays
    // in the key.
    TGlobeMemoryObjectSource &src = Source(DXCCLayerName);
    for (int i = 0; i < src.Count(); ++i)
        shown[src.Object(i)->Title.section(" / ", 0, 0)] =
            dynamic_cast<TTNKGeoDataObject &>(*src.Object(i)).Status;
    ASSERT_GT(shown.size(), 300u);
    for (const QString &abbr : slashed) {
        ASSERT_TRUE(shown.count(abbr)) << abbr.toStdString();
        EXPECT_EQ(shown[abbr], wanted[abbr]) << abbr.toStdString();
    }
    int ownEntities = 0;
    // Parents that are no entity are skipped, so the count below proves that enough of them were
    // really compared.
    for (const QString &parent : parents)
        if (shown.count(parent)) {
            ++ownEntities;
            EXPECT_EQ(shown[parent], 4) << parent.toStdString();
        }
    EXPECT_GE(ownEntities, 5); // SV, 3D2, FK, FO, VP8, ...
}

TEST(WorldMapEnvironment, EmptyNameIsTheDeliveredFileElseTheProgramsNameInTheProgramFolder)
{
    tnk::test::TempHome home;
    const QString dir = home.path() + "/";
    // installed elsewhere: nothing may be written beside the executable
    const QString program = "/usr/lib/tarnwick/TARNWIK5";
    // Nothing exists yet: the name comes from the program's path, the folder from dir.
    EXPECT_EQ(ResolveEnvFileName(QString(), dir, program), dir + "TARNWIK5.ENV");
    home.writeFile("Maps/TARNWICK.ENV", "x");
    EXPECT_EQ(ResolveEnvFileName(QString(), dir, program), dir + "Maps/TARNWICK.ENV");
    home.writeFile("mine.ENV", "x");
    // Asked for as mine.env, found as mine.ENV: the look-up ignores case and returns the spelling
    // on disk.
    EXPECT_EQ(ResolveEnvFileName(dir + "mine.env", dir, program), dir + "mine.ENV");
    // A named file that is missing leads to the program's name, not to the delivered file, which
    // still exists at this point.
    EXPECT_EQ(ResolveEnvFileName(dir + "gone.env", dir, program), dir + "TARNWIK5.ENV");
}
