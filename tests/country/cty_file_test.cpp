#include "tools/country_db_writer.h"
#include "tools/cty_file.h"

#include <gtest/gtest.h>

using namespace tnk::ctygen;

namespace {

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
    EXPECT_DOUBLE_EQ(*dr.overrides.longitude, 9.5);
    EXPECT_EQ(*dr.overrides.continent, "AS");
    EXPECT_DOUBLE_EQ(*dr.overrides.timeOffset, 2.0);
    EXPECT_EQ(dl.prefixes[5].text, "DF0XX");
    EXPECT_EQ(dl.prefixes[5].overrides.ituZone, 27);

    EXPECT_TRUE(entities[1].waeOnly);
    EXPECT_EQ(entities[1].primaryPrefix, "IT9");
    EXPECT_DOUBLE_EQ(entities[2].longitude, -157.48);
    EXPECT_DOUBLE_EQ(entities[2].timeOffset, -10.0);
}

TEST(CtyFile, RejectsBrokenRecords)
{
    EXPECT_THROW(parseCtyDat("Germany: 14: 28: EU: 51.00: -10.00: -1.0: DL:\n    DA,DB\n"), CtyFileError);
    EXPECT_THROW(parseCtyDat("Germany: x: 28: EU: 51.00: -10.00: -1.0: DL:\n    DA;\n"), CtyFileError);
    EXPECT_THROW(parseCtyDat("Germany: 14: 28: EU: 51.00: -10.00: -1.0: DL:\n    DA(14;\n"), CtyFileError);
    EXPECT_THROW(parseCtyDat("just some text\n"), CtyFileError);
}

TEST(CtyFile, AdifNumbersFromTheCsv)
{
    const auto adif = parseCtyCsvAdif("DL,Fed. Rep. of Germany,230,EU,14,28,51.00,-10.00,-1.0,DA DB;\n"
                                      "*IT9,Sicily,248,EU,15,28,37.50,-14.00,-1.0,IT9;\n");
    EXPECT_EQ(adif.value("DL"), 230);
    EXPECT_EQ(adif.value("*IT9"), 248);
}

TEST(CtyFile, MasksOfPrefixesAndExactCalls)
{
    EXPECT_EQ(MaskOfPrefix({"DL", false, {}}), "DL*");
    EXPECT_EQ(MaskOfPrefix({"DL1ABC", true, {}}), "DL1ABC");
    EXPECT_EQ(MaskOfPrefix({"9M2/PG5M", true, {}}), "9M2/PG5M");
}

} // namespace
