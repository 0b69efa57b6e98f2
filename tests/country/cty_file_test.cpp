/*
 * Checks how country files are read and how the country tables are filled from them. One sample
 * text goes through parseCtyDat and its entities are compared field by field, broken texts must
 * end in CtyFileError, and the ADIF numbers come from the CSV form through a parser of its own.
 * The last test takes parsed entities on into a new database file: it sets their ADIF numbers by
 * hand, creates the tables, writes the data and joins the tables again to see which entity and
 * information each mask reaches.
 */
#include "platform/jet/connection.h"
#include "support/test_support.h"
#include "tools/country_db_writer.h"
#include "tools/country_schema.h"
#include "tools/cty_file.h"

#include <gtest/gtest.h>

using namespace tnk::ctygen;

namespace {

// A record is a header of eight fields, each closed by a colon, and a prefix list that runs to the
// semicolon. DR carries all five overrides at once: (15) CQ zone, [29] ITU zone, <48.5/-9.5>
// position, {AS} continent and ~-2.0~ time offset. "=" marks an exact call, the star before IT9 a
// WAE-only area.
const char *sample = "Fed. Rep. of Germany:     14:  28:  EU:   51.00:   -10.00:    -1.0:  DL:\n"
                     "    DA,DB,DC,=DL1ABC/P,\n"
                     "    DR(15)[29]<48.5/-9.5>{AS}~-2.0~,=DF0XX[27];\n"
                     "Sicily:                   15:  28:  EU:   37.50:   -14.00:    -1.0:  *IT9:\n"
                     "    IT9,IB9;\n"
                     "Hawaii:                   31:  61:  OC:   21.12:   157.48:    10.0:  KH6:\n"
                     "    AH6,=KH7X;\n";

TEST(CtyFile, ParsesEntitiesPrefixesAndOverrides)
{
    const QList<CtyEntity> entities = parseCtyDat(QString::fromLatin1(sample));
    ASSERT_EQ(entities.size(), 3);
    const CtyEntity &dl = entities[0];
    EXPECT_EQ(dl.name, "Fed. Rep. of Germany");
    EXPECT_EQ(dl.primaryPrefix, "DL");
    EXPECT_EQ(dl.cqZone, 14);
    EXPECT_EQ(dl.ituZone, 28);
    EXPECT_EQ(dl.continent, "EU");
    // The file counts west as positive; we count east.
    EXPECT_DOUBLE_EQ(dl.longitude, 10.0);
    EXPECT_DOUBLE_EQ(dl.latitude, 51.0);
    EXPECT_DOUBLE_EQ(dl.timeOffset, 1.0);
    EXPECT_FALSE(dl.waeOnly);
    // In file order: DA, DB, DC, DL1ABC/P, DR, DF0XX. The indexes below rely on that order and on
    // the list going on over the line break.
    ASSERT_EQ(dl.prefixes.size(), 6);
    EXPECT_EQ(dl.prefixes[3].text, "DL1ABC/P");
    EXPECT_TRUE(dl.prefixes[3].exact);
    EXPECT_TRUE(dl.prefixes[0].overrides.isEmpty());

    const CtyPrefix &dr = dl.prefixes[4];
    EXPECT_EQ(dr.text, "DR");
    EXPECT_FALSE(dr.exact);
    EXPECT_EQ(dr.overrides.cqZone, 15);
    EXPECT_EQ(dr.overrides.ituZone, 29);
    EXPECT_DOUBLE_EQ(*dr.overrides.latitude, 48.5);
    // The sign is turned in overrides as in the header: -9.5 becomes 9.5, and the time offset -2.0
    // becomes 2.0.
    EXPECT_DOUBLE_EQ(*dr.overrides.longitude, 9.5);
    EXPECT_EQ(*dr.overrides.continent, "AS");
    EXPECT_DOUBLE_EQ(*dr.overrides.timeOffset, 2.0);
    EXPECT_EQ(dl.prefixes[5].text, "DF0XX");
    EXPECT_EQ(dl.prefixes[5].overrides.ituZone, 27);

    // The star ends up in waeOnly and is cut from the prefix, so *IT9 reads as IT9.
    EXPECT_TRUE(entities[1].waeOnly);
    EXPECT_EQ(entities[1].primaryPrefix, "IT9");
    EXPECT_DOUBLE_EQ(entities[2].longitude, -157.48);
    EXPECT_DOUBLE_EQ(entities[2].timeOffset, -10.0);
}

TEST(CtyFile, RejectsBrokenRecords)
{
    // Four ways to break a record: the list lacks its closing semicolon, a zone is no number, the
    // bracket of an override stays open, and a text has no header fields at all.
    EXPECT_THROW(parseCtyDat("Germany: 14: 28: EU: 51.00: -10.00: -1.0: DL:\n    DA,DB\n"), CtyFileError);
    EXPECT_THROW(parseCtyDat("Germany: x: 28: EU: 51.00: -10.00: -1.0: DL:\n    DA;\n"), CtyFileError);
    EXPECT_THROW(parseCtyDat("Germany: 14: 28: EU: 51.00: -10.00: -1.0: DL:\n    DA(14;\n"), CtyFileError);
    EXPECT_THROW(parseCtyDat("just some text\n"), CtyFileError);
}

TEST(CtyFile, AdifNumbersFromTheCsv)
{
    // The first column is the key and the third the number. Here the star stays part of the key,
    // unlike primaryPrefix from parseCtyDat.
    const auto adif = parseCtyCsvAdif("DL,Fed. Rep. of Germany,230,EU,14,28,51.00,-10.00,-1.0,DA DB;\n"
                                      "*IT9,Sicily,248,EU,15,28,37.50,-14.00,-1.0,IT9;\n");
    EXPECT_EQ(adif.value("DL"), 230);
    EXPECT_EQ(adif.value("*IT9"), 248);
}

TEST(CtyFile, MasksOfPrefixesAndExactCalls)
{
    // A prefix gets a trailing star so that it covers the calls beginning with it; an exact call
    // is its own mask, with its slash kept.
    EXPECT_EQ(MaskOfPrefix({"DL", false, {}}), "DL*");
    EXPECT_EQ(MaskOfPrefix({"DL1ABC", true, {}}), "DL1ABC");
    EXPECT_EQ(MaskOfPrefix({"9M2/PG5M", true, {}}), "9M2/PG5M");
}

TEST(CtyFile, WriterLinksPrefixesAndMergesWaeAreasIntoTheirEntity)
{
    QList<CtyEntity> entities =
        parseCtyDat("Italy:                    15:  28:  EU:   42.82:   -12.58:    -1.0:  I:\n"
                    "    I,IT9,=IT9XX/P,IZ(33)[37]<35.0/-12.0>;\n"
                    "Sicily:                   15:  28:  EU:   37.50:   -14.00:    -1.0:  *IT9:\n"
                    "    IT9,=IT9XX/P;\n");
    // Italy and Sicily share one number, and one entity is expected from the two records.
    entities[0].adif = 248;
    entities[1].adif = 248;
    tnk::test::TempHome home;
    tnk::jet::Connection db;
    db.open(home.file("c.mdb"), tnk::jet::OpenMode::CreateNew);
    CreateCountryTables(db);
    const WriteStats stats = WriteCountryData(entities, db);
    EXPECT_EQ(stats.entities, 1);
    // Six entries are parsed, four from Italy and two from Sicily. IT9 and IT9XX/P stand in both
    // lists and must be written once, which leaves I*, IT9*, IT9XX/P and IZ*.
    EXPECT_EQ(stats.arguments, 4);

    // Follows a mask through DXCCREF to its entity. The second next() must fail, so a mask written
    // twice is caught here.
    const auto row = [&](const QString &mask) {
        tnk::jet::Query q =
            db.query("SELECT P.CtryInfoID, R.DXCCID, D.DXCC_Abbr, P.First_Char FROM DXCC_Prefix_Tab P, "
                     "DXCCREF R, DXCC_Tab D WHERE P.DXCCRefID = R.DXCCRefID AND R.DXCCID = D.DXCCID "
                     "AND P.DXCC_Pref_Str = :m",
                     {{"m", mask}});
        EXPECT_TRUE(q.next()) << mask.toStdString();
        QVariantList values{q.value(0), q.value(1), q.value(2), q.value(3)};
        EXPECT_FALSE(q.next()) << "one argument per mask: " << mask.toStdString();
        return values;
    };
    EXPECT_EQ(row("I*").at(0).toInt(), 0); // the entity's own information applies
    EXPECT_EQ(row("I*").at(2).toString(), "I");
    const auto info = [&](int id, const char *column) {
        return db.scalar(QStringLiteral("SELECT %1 FROM Ctry_Info_Tab WHERE CtryInfoID = :id").arg(column),
                         {{"id", id}});
    };
    // The WAE area's calls belong to the entity and carry the area's information.
    for (const char *mask : {"IT9*", "IT9XX/P"}) {
        const QVariantList r = row(mask);
        EXPECT_EQ(r.at(2).toString(), "I") << mask;
        EXPECT_EQ(info(r.at(0).toInt(), "WAE").toString(), "IT9") << mask;
        // 14.0 is Sicily's own longitude; Italy's would be 12.58.
        EXPECT_DOUBLE_EQ(info(r.at(0).toInt(), "Longitude").toDouble(), 14.0) << mask;
    }
    const QVariantList iz = row("IZ*");
    EXPECT_EQ(info(iz.at(0).toInt(), "WAZ").toInt(), 33);
    EXPECT_EQ(info(iz.at(0).toInt(), "ITU").toInt(), 37);
    EXPECT_DOUBLE_EQ(info(iz.at(0).toInt(), "Longitude").toDouble(), 12.0);
    // IZ overrides zones and position only; its information row still takes the WAE area from the
    // entity, so "I" and not "IT9".
    EXPECT_EQ(info(iz.at(0).toInt(), "WAE").toString(), "I");
    // Needs no condition, because the table holds just the one merged entity.
    const int entityInfo = db.scalar("SELECT CtryInfoID FROM DXCC_Tab").toInt();
    EXPECT_DOUBLE_EQ(info(entityInfo, "TimeDiff").toDouble(), 1.0);
    EXPECT_EQ(db.scalar("SELECT DXCC_Code FROM DXCC_Tab").toInt(), 248);
    EXPECT_EQ(db.scalar("SELECT [Language] FROM Language_Tab WHERE ID = 0").toString(), "2");
}

} // namespace
