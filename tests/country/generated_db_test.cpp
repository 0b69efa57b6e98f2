// Resolves real calls on the delivered country database built from the country file.

#include "core/base/settings_file.h"
#include "core/db/ado_connection.h"
#include "country/country_db.h"
#include "country/country_info.h"
#include "delivered_db_fixture.h"
#include "support/test_support.h"

#include <QDate>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// The database is opened once for the suite and the tests share the object behind GetCtryInfo(),
// so each one calls SetCall before it reads a result.
class GeneratedCountryDB : public DeliveredCountryDBTest {};

// What one call must resolve to. With an empty entity SetCall has to return 0 and the getters must
// give 0 or empty text, not values left from the call before.
struct RealCall {
    const char *call;
    const char *entity; // "" for none
    int adif;
    int cqZone;
    const char *continent;
    const char *wae;
};

TEST_F(GeneratedCountryDB, ResolvesRealCalls)
{
    // The part after or before the slash decides differently by case: /MM is at sea and belongs to
    // no entity, /M and /P change nothing, /KH6 moves the call to Hawaii, while a leading M/ is
    // the prefix of England.
    const RealCall cases[] = {
        {"DL1ABC", "DL", 230, 14, "EU", "DL"},     {"DL1ABC/P", "DL", 230, 14, "EU", "DL"},
        {"DL1ABC/MM", "", 0, 0, "", ""},           {"KH6/W1ABC", "KH6", 110, 31, "OC", ""},
        {"W1ABC/KH6", "KH6", 110, 31, "OC", ""},   {"W1ABC", "K", 291, 5, "NA", ""},
        {"K0ABC", "K", 291, 4, "NA", ""},          // a prefix with its own zone
        {"3D2CR", "3D2/C", 489, 32, "OC", ""},     // an exact call of the file
        {"9M2/PG5M", "1S", 247, 26, "AS", ""},     // an exact call with "/", looked up whole
        {"IT9ABC", "I", 248, 15, "EU", "IT9"},     // a WAE-only area inside its entity
        {"MM0LON/M", "GM", 279, 14, "EU", "GM/S"}, // exact call of a WAE-only area
        {"GM4ABC", "GM", 279, 14, "EU", "GM"},     {"EA8/DL1ABC/P", "EA8", 29, 33, "AF", ""},
        {"VP2E/W1ABC", "VP2E", 12, 8, "NA", ""},   {"M/DL1ABC", "G", 223, 14, "EU", "G"},
        {"HE7ABC", "HB", 287, 14, "EU", "HB"},
    };
    TTKCtryInfo &info = GetCtryInfo();
    for (const RealCall &c : cases) {
        SCOPED_TRACE(c.call);
        const int expectedCount = QByteArray(c.entity).isEmpty() ? 0 : 1;
        // The date is fixed, so the outcome does not depend on the day the test runs.
        EXPECT_EQ(info.SetCall(c.call, QDate(2023, 6, 1)), expectedCount);
        EXPECT_EQ(info.GetDXCCAbbr().toStdString(), c.entity);
        EXPECT_EQ(info.GetWAZ(), c.cqZone);
        EXPECT_EQ(info.GetContinentAbbr().toStdString(), c.continent);
        EXPECT_EQ(info.GetWAE().toStdString(), c.wae);
        // The ADIF number is read from the table by the ID found, which exists only when the call
        // was resolved.
        if (expectedCount) {
            const QVariant code = GetCtryDBConnection().Scalar(
                "SELECT DXCC_Code FROM DXCC_Tab WHERE DXCCID = :id", {{"id", info.GetDXCCID()}});
            EXPECT_EQ(code.toInt(), c.adif);
        }
    }
}

TEST_F(GeneratedCountryDB, PositionsAndTimeCountEastPositive)
{
    TTKCtryInfo &info = GetCtryInfo();
    ASSERT_EQ(info.SetCall("DL1ABC", QDate(2023, 6, 1)), 1);
    // One degree of tolerance allows for small changes of the position in the country file, yet a
    // wrong sign still fails: 10 west would be 20 degrees off.
    EXPECT_NEAR(info.GetLongitude(), 10.0, 1.0);
    EXPECT_NEAR(info.GetLatitude(), 51.0, 1.0);
    EXPECT_EQ(info.GetTimeDiff(), 1);
    EXPECT_EQ(info.GetDXCCName(), "Fed. Rep. of Germany");
    ASSERT_EQ(info.SetCall("KH6ABC", QDate(2023, 6, 1)), 1);
    EXPECT_NEAR(info.GetLongitude(), -157.5, 1.0);
    EXPECT_EQ(info.GetTimeDiff(), -10);
    EXPECT_EQ(GetContinentList().NameOfID(GetContinentList().IDOfAbbr("EU")), "Europa");
}

} // namespace
