/*
 * Creates the empty country tables and their indexes on an open database, then adds the language
 * rows. The statements run one by one in list order, without a transaction of their own, so a
 * failure can leave the tables made so far. WriteCountryData needs all this done before it starts;
 * it fills the name, continent, entity, argument and information tables and puts nothing into
 * Region_Info_Tab, Ctry_Prefix_Tab and RegionREF.
 */
#include "tools/country_schema.h"

#include "platform/jet/connection.h"

#include <QStringList>

namespace tnk::ctygen {

void CreateCountryTables(tnk::jet::Connection &db)
{
    // Each index stands after its table, which must exist first. The writer cuts its texts to
    // these widths: 80 characters for names and masks, 10 for the entity abbreviation, 8 for the
    // WAE code. Change both together, or longer values no longer fit.
    const QStringList ddl = {
        QStringLiteral(
            "CREATE TABLE Language_Tab (ID INTEGER NOT NULL PRIMARY KEY, [Language] TEXT(20) NOT NULL)"),
        QStringLiteral("CREATE TABLE Ctry_Str_Tab (StrID INTEGER, LanguageID INTEGER, Str TEXT(80))"),
        QStringLiteral("CREATE INDEX Ctry_Str_Tab_StrID ON Ctry_Str_Tab (StrID, LanguageID)"),
        QStringLiteral("CREATE TABLE Continent_Tab (ContinentID INTEGER, Continent_Abbr TEXT(10), "
                       "Continent_Name INTEGER)"),
        QStringLiteral("CREATE TABLE DXCC_Tab (DXCCID INTEGER NOT NULL PRIMARY KEY, DXCC_Abbr TEXT(10), "
                       "DXCC_Name INTEGER, Country_Name INTEGER, Deleted TEXT(1), CtryInfoID INTEGER, "
                       "DXCC_Code SMALLINT)"),
        QStringLiteral("CREATE INDEX DXCC_Tab_Abbr ON DXCC_Tab (DXCC_Abbr)"),
        QStringLiteral(
            "CREATE TABLE DXCC_Prefix_Tab (DXCCRefID INTEGER NOT NULL PRIMARY KEY, CtryInfoID INTEGER, "
            "DXCC_Pref_Str TEXT(80) NOT NULL, First_Char TEXT(1) NOT NULL, "
            "From_date DATETIME NOT NULL, To_date DATETIME NOT NULL)"),
        QStringLiteral("CREATE INDEX DXCC_Prefix_Tab_First ON DXCC_Prefix_Tab (First_Char, DXCC_Pref_Str)"),
        QStringLiteral("CREATE TABLE DXCCREF (DXCCRefID INTEGER, DXCCID INTEGER)"),
        QStringLiteral("CREATE INDEX DXCCREF_Ref ON DXCCREF (DXCCRefID)"),
        QStringLiteral(
            "CREATE TABLE Region_Info_Tab (RegionID INTEGER NOT NULL PRIMARY KEY, Region_Abbr TEXT(10), "
            "RegionNr INTEGER, Region_Name INTEGER, RegionType INTEGER, DXCCID INTEGER, "
            "CtryInfoID INTEGER)"),
        QStringLiteral("CREATE TABLE Ctry_Prefix_Tab (CountryRefID INTEGER NOT NULL PRIMARY KEY, "
                       "DXCCID INTEGER NOT NULL, Ctry_Pref_Str TEXT(80), First_Char TEXT(1) NOT NULL)"),
        QStringLiteral("CREATE TABLE RegionREF (CountryRefID INTEGER, RegionID INTEGER)"),
        QStringLiteral("CREATE TABLE Ctry_Info_Tab (CtryInfoID INTEGER NOT NULL CONSTRAINT CTRY_INFO_TAB_PK "
                       "PRIMARY KEY, ContinentID INTEGER, ITU SMALLINT, WAE TEXT(8), WAZ SMALLINT, "
                       "Longitude DOUBLE, Latitude DOUBLE, TimeDiff DOUBLE)"),
    };
    for (const QString &statement : ddl)
        db.execute(statement);
    const QString insert = QStringLiteral("INSERT INTO Language_Tab (ID, [Language]) VALUES (:id, :name)");
    // The name in row 0 is not a language name but the id of one written as text: here 2, for
    // German.
    db.execute(insert, {{"id", 0}, {"name", QString::number(GermanLanguageID)}});
    db.execute(insert, {{"id", EnglishLanguageID}, {"name", "English"}});
    db.execute(insert, {{"id", GermanLanguageID}, {"name", "Deutsch"}});
}

} // namespace tnk::ctygen
