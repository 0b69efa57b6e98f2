// Colouring the worked locator squares and entities of a 100,000-QSO log, each band choice.

#include "core/base/program_values.h"
#include "country/locator.h"
#include "map/world_map.h"
#include "platform/jet/connection.h"

#include <benchmark/benchmark.h>

#include <QRandomGenerator>
#include <QTemporaryDir>

#include <map>

namespace {

// Builds both databases in a temporary directory once, so the benchmarks measure only the
// colouring. Members are destroyed in reverse order: the two connections go before dir, which then
// removes the files beneath them.
struct Log {
    QTemporaryDir dir;
    tnk::jet::Connection log, country;
    Log()
    {
        log.open(dir.filePath("log.db"), tnk::jet::OpenMode::CreateNew);
        log.executeNative(
            "CREATE TABLE LOGBOOK (L_QSONR INTEGER PRIMARY KEY, L_QTHID INTEGER, L_BANDID INTEGER, "
            "L_QSL_RECEIVED INTEGER, L_LOTW_RECEIVED INTEGER, L_INCOMPLETE INTEGER)");
        log.executeNative("CREATE TABLE PQTH (P_QTHID INTEGER PRIMARY KEY, P_QTHLOCATOR TEXT, P_DXCC TEXT)");
        country.open(dir.filePath("ctry.db"), tnk::jet::OpenMode::CreateNew);
        country.executeNative(
            "CREATE TABLE DXCC_TAB (DXCC_ABBR TEXT, CTRYINFOID INTEGER, DELETED TEXT, DXCC_NAME INTEGER)");
        country.executeNative(
            "CREATE TABLE CTRY_INFO_TAB (CTRYINFOID INTEGER, LONGITUDE REAL, LATITUDE REAL)");
        country.executeNative("CREATE TABLE CTRY_STR_TAB (STRID INTEGER, LANGUAGEID INTEGER, STR TEXT)");
        country.beginTransaction();
        for (int e = 0; e < 340; ++e) {
            // One number serves as abbreviation, info id and name id: e = 7 gives E007 with both
            // ids 7. Longitudes run from -170 to 169 and latitudes from -70 to 69.
            country.execute("INSERT INTO DXCC_TAB VALUES (:a, :e, '', :e)",
                            {{"a", QString("E%1").arg(e, 3, 10, QChar('0'))}, {"e", e}});
            country.execute("INSERT INTO CTRY_INFO_TAB VALUES (:e, :lon, :lat)",
                            {{"e", e}, {"lon", e - 170.0}, {"lat", (e % 140) - 70.0}});
            country.execute("INSERT INTO CTRY_STR_TAB VALUES (:e, 1, 'Entity')", {{"e", e}});
        }
        country.commit();
        // The fixed seed gives the same log on each run, so timings can be compared. An extra draw
        // anywhere in the loop would shift all values after it.
        QRandomGenerator random(64);
        log.beginTransaction();
        for (int i = 0; i < 100000; ++i) {
            // Two letters from A to R and two digits give 18 * 18 * 100 = 32,400 possible squares,
            // so a square gets about three QSOs on average.
            const QString loc = QString("%1%2%3%4")
                                    .arg(QChar('A' + random.bounded(18)))
                                    .arg(QChar('A' + random.bounded(18)))
                                    .arg(random.bounded(10))
                                    .arg(random.bounded(10));
            // The draw reaches E359 while the country list ends at E339, so about one QSO in
            // eighteen belongs to an entity the list does not hold.
            log.execute("INSERT INTO PQTH VALUES (:i, :loc, :dxcc)",
                        {{"i", i},
                         {"loc", loc},
                         {"dxcc", QString("E%1").arg(random.bounded(360), 3, 10, QChar('0'))}});
            // A received card is stored as -1, so a sum over cards turns negative; readers must
            // test for non-zero, not for greater than zero.
            log.execute("INSERT INTO LOGBOOK VALUES (:i, :i, :band, :card, :lotw, 0)",
                        {{"i", i},
                         {"band", 1 + random.bounded(12)},
                         {"card", random.bounded(4) == 0 ? -1 : 0},
                         {"lotw", random.bounded(5) == 0 ? 1 : 0}});
        }
        log.commit();
    }
};

Log &SharedLog()
{
    // Built on the first call only, which comes before a benchmark's timing loop, and then shared
    // by all benchmarks.
    static Log log;
    return log;
}

void BM_ColourGridSquares(benchmark::State &state)
{
    Log &l = SharedLog();
    TGlobe4 map{ProgramValues()};
    TWorldMap world(map);
    world.SetupLayers();
    int band = 0;
    for (auto _ : state) {
        // every band choice recolours: all bands, then one band after another
        world.ColourGridSquares(&l.log, 1, band == 0 ? -1 : band);
        // Runs through 0 to 12, where 0 is passed on as -1 for all bands and 1 to 12 are the band
        // ids in the log.
        band = (band + 1) % 13;
    }
    // Read once after the loop, so it counts the squares of the last band choice: band 12 after 13
    // iterations, all bands again after 14.
    state.counters["squares"] = double(map.LayerStore().LayerByName(GridSquareLayerName)->Objects->Count());
}
BENCHMARK(BM_ColourGridSquares)->Unit(benchmark::kMillisecond);

// The heaviest choice on its own: every band, so the whole log is grouped.
void BM_ColourGridSquaresAllBands(benchmark::State &state)
{
    Log &l = SharedLog();
    TGlobe4 map{ProgramValues()};
    TWorldMap world(map);
    world.SetupLayers();
    for (auto _ : state)
        world.ColourGridSquares(&l.log, 1, -1);
    state.counters["squares"] = double(map.LayerStore().LayerByName(GridSquareLayerName)->Objects->Count());
}
BENCHMARK(BM_ColourGridSquaresAllBands)->Unit(benchmark::kMillisecond);

// The former way, kept beside it for the comparison: the database groups the QSOs by square.
void ColourGroupedInDatabase(tnk::jet::Connection &log, qint32 bandId, TGlobeMemoryObjectSource &src)
{
    src.Clear();
    QStringList sql{
        QStringLiteral("Select Mid(PQTH.P_QTHLOCATOR,1,4),sum(LOGBOOK.L_QSL_RECEIVED),Count(*) from PQTH"),
        QStringLiteral(" PQTH,LOGBOOK LOGBOOK Where (PQTH.P_QTHLOCATOR is not NULL) and"),
        QStringLiteral(
            " (PQTH.P_QTHLOCATOR <> '') and (PQTH.P_QTHID = LogBook.L_QTHID) and (L_Incomplete < 1 )")};
    tnk::jet::Params params;
    // A negative band leaves the condition and its parameter out, so all bands are grouped.
    if (bandId >= 0) {
        sql << QStringLiteral("and LOGBOOK.L_BandID = :BANDID");
        params.bind(QStringLiteral("BANDID"), bandId);
    }
    sql << QStringLiteral(" group by Mid(PQTH.P_QTHLOCATOR,1,4)");
    std::map<QString, qint32> worked;
    auto q = log.query(sql.join(QStringLiteral("\r\n")), params);
    // Cards of -1, -1 and 0 sum to -2 and give status 4; a group without any card sums to 0 and
    // gives 3.
    while (q.next())
        worked[q.value(0).toString().toUpper()] =
            q.value(1).toDouble() != 0 ? 4 : (q.value(2).toLongLong() != 0 ? 3 : 2);
    QString locator;
    // Walks 180 columns of 2 degrees by 180 rows of 1 degree, the whole grid of 32,400 squares,
    // and keeps those found in the map.
    for (int lon = -180; lon <= 178; lon += 2)
        for (int lat = -90; lat <= 89; ++lat) {
            // Asks for a point just inside the square, half a degree east and one arc second north
            // of its corner, so that rounding cannot yield the neighbour's locator.
            LocatorOfPosition(locator, lon + 0.5, lat + 1.0 / 3600.0);
            const auto it = worked.find(locator.left(4).toUpper());
            if (it == worked.end())
                continue;
            auto square = std::make_unique<TTNKGeoDataObject>();
            square->Title = it->first;
            square->PresenterID = 56;
            square->Status = it->second;
            square->Closed = true;
            // Four corners from the south-west one round by the north; the first is not repeated,
            // as Closed joins the ends.
            square->Chains.push_back({PointFromDegrees(lon, lat), PointFromDegrees(lon, lat + 1),
                                      PointFromDegrees(lon + 2, lat + 1), PointFromDegrees(lon + 2, lat)});
            src.Add(std::move(square));
        }
}

void BM_ColourGridSquaresGroupedInDatabase(benchmark::State &state)
{
    Log &l = SharedLog();
    // The objects go into a source without map or layer. It is reused, since each call clears it
    // first.
    TGlobeMemoryObjectSource src;
    int band = 0;
    for (auto _ : state) {
        ColourGroupedInDatabase(l.log, band == 0 ? -1 : band, src);
        band = (band + 1) % 13;
    }
    state.counters["squares"] = double(src.Count());
}
BENCHMARK(BM_ColourGridSquaresGroupedInDatabase)->Unit(benchmark::kMillisecond);

void BM_ColourCountries(benchmark::State &state)
{
    Log &l = SharedLog();
    TGlobe4 map{ProgramValues()};
    TWorldMap world(map);
    world.SetupLayers();
    // One call ahead of the loop keeps any cost that only the first colouring has out of the
    // timing.
    world.ColourCountries(l.log, &l.country, 1, -1);
    int band = 0;
    for (auto _ : state) {
        world.ColourCountries(l.log, &l.country, 1, band == 0 ? -1 : band);
        band = (band + 1) % 13;
    }
}
BENCHMARK(BM_ColourCountries)->Unit(benchmark::kMillisecond);

} // namespace
