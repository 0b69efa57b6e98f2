/*
 * Builds the small country database of the tests and opens it through the program's own form.
 * Tables come first, then texts, continents, information rows, entities, arguments and one region,
 * with small local helpers that write through one shared connection. Rows refer to each other by
 * literal ids, and the tests expect these ids and the next free ones. Opening sets the global
 * language first and then hands the finished file to the form.
 */
#include "country_fixture.h"

#include "core/base/settings_file.h"
#include "country/country_db.h"
#include "platform/jet/connection.h"
#include "tools/country_schema.h"

#include <QDate>

namespace tnk::test {

// Adding a row can shift expected numbers: the highest text id is 21, entity 41, argument 8 and
// information row 7, and tests count on from these.
void WriteCountryFixture(const QString &fileName, bool withLanguageRow0)
{
    tnk::jet::Connection db;
    db.open(fileName, tnk::jet::OpenMode::CreateNew);
    tnk::ctygen::CreateCountryTables(db);
    // Table creation leaves a row 0 behind; deleting it produces the state in which opening has to
    // add the row itself.
    if (!withLanguageRow0)
        db.execute("DELETE FROM Language_Tab WHERE ID = 0");

    // Stores a text for German and English. The suffix shows which language was read: id 11 gives
    // "Deutschland" or "Deutschland (en)".
    const auto str = [&](int id, const QString &text) {
        db.execute("INSERT INTO Ctry_Str_Tab (StrID, LanguageID, Str) VALUES (:i, 2, :s)",
                   {{"i", id}, {"s", text}});
        db.execute("INSERT INTO Ctry_Str_Tab (StrID, LanguageID, Str) VALUES (:i, 1, :s)",
                   {{"i", id}, {"s", text + " (en)"}});
    };
    str(1, "Europa");
    str(2, "Nordamerika");
    str(3, "Ozeanien");
    db.execute("INSERT INTO Continent_Tab VALUES (1, 'EU', 1)");
    db.execute("INSERT INTO Continent_Tab VALUES (2, 'NA', 2)");
    db.execute("INSERT INTO Continent_Tab VALUES (3, 'OC', 3)");

    const auto info = [&](int id, int continent, int itu, int waz, double lon, double lat, double tz,
                          const QString &wae) {
        db.execute("INSERT INTO Ctry_Info_Tab VALUES (:id, :c, :itu, :wae, :waz, :lon, :lat, :tz)",
                   {{"id", id},
                    {"c", continent},
                    {"itu", itu},
                    {"wae", wae},
                    {"waz", waz},
                    {"lon", lon},
                    {"lat", lat},
                    {"tz", tz}});
    };
    // Rows 1, 2, 3, 5 and 6 belong to entities, row 4 to the argument "DL#@@@" and row 7 to the
    // region. Differing WAZ and longitude values reveal which row a lookup used.
    info(1, 1, 28, 14, 10.0, 51.0, 1.0, "DL");
    info(2, 2, 8, 5, -90.0, 40.0, -5.0, "");
    info(3, 3, 61, 31, -157.0, 21.0, -10.0, "");
    info(4, 1, 28, 15, 9.0, 50.0, 1.0, "DL");
    info(5, 1, 1, 1, 0, 0, 5.5, "");
    info(6, 1, 2, 2, 0, 0, 4.5, "");
    info(7, 1, 28, 14, 7.0, 51.5, 1.0, "DL");

    // Both name columns get the same text id, so the two names of an entity share one designation.
    const auto entity = [&](int id, const QString &abbr, int strID, const QString &name, int infoID) {
        str(strID, name);
        db.execute("INSERT INTO DXCC_Tab VALUES (:id, :abbr, :s, :s, 'N', :info, :code)",
                   {{"id", id}, {"abbr", abbr}, {"s", strID}, {"info", infoID}, {"code", id * 10}});
    };
    entity(1, "DL", 11, "Deutschland", 1);
    entity(2, "K", 12, "Vereinigte Staaten", 2);
    entity(3, "KH6", 13, "Hawaii", 3);
    entity(4, "OLDLAND", 14, "Altland", 5);
    // The gap after 4 makes the next id 42 provable as maximum plus one; counting the rows would
    // give 6.
    entity(41, "OTHER", 15, "Anderland", 6);

    int ref = 0;
    // Numbers the arguments in call order and writes one link per target. Information id 0 means
    // that the argument has no row of its own.
    const auto argument = [&](const QString &mask, int infoID, QList<int> targets,
                              QDate to = QDate(2999, 12, 31)) {
        ++ref;
        db.execute("INSERT INTO DXCC_Prefix_Tab VALUES (:id, :info, :mask, :first, :from, :to)",
                   {{"id", ref},
                    {"info", infoID},
                    {"mask", mask},
                    {"first", mask.left(1)},
                    {"from", QDate(1900, 1, 1)},
                    {"to", to}});
        for (int target : targets)
            db.execute("INSERT INTO DXCCREF VALUES (:ref, :dxcc)", {{"ref", ref}, {"dxcc", target}});
    };
    argument("DL*", 0, {1});
    argument("DL#@@@", 4, {1});
    argument("K*", 0, {2});
    argument("KH6*", 0, {3});
    argument("W1ABC/KH6", 0, {3});
    argument("OLD*", 0, {4}, QDate(2000, 12, 31));
    argument("O*", 0, {41});
    argument("XX*", 0, {4, 41});

    str(20, "Nordrhein-Westfalen");
    str(21, "Bundesland");
    // Ties the region to entity 1 and information row 7, with 20 and 21 as its name and type.
    db.execute("INSERT INTO Region_Info_Tab VALUES (1, 'NRW', 5, 20, 21, 1, 7)");
    db.execute("INSERT INTO Ctry_Prefix_Tab VALUES (1, 1, 'DL1*', 'D')");
    db.execute("INSERT INTO RegionREF VALUES (1, 1)");
    // Closed here because the form opens the same file next.
    db.close();
}

bool OpenCountryFixture(const QString &fileName, bool withLanguageRow0)
{
    WriteCountryFixture(fileName, withLanguageRow0);
    // Has to precede the opening, which writes this language into a missing row 0.
    CtryLanguageID() = 2;
    return GetCtryDBForm().OpenCTRYDB(SettingsIni(), fileName, false);
}

} // namespace tnk::test
