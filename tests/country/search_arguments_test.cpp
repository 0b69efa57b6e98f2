// Which search arguments stand for exactly a chosen set of entities or regions.

#include "country/country_table.h"
#include "country_fixture.h"

#include "core/base/settings_file.h"
#include "core/db/ado_connection.h"
#include "country/country_db.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace tnk::test;

namespace {

// Opens a fresh country fixture for each test. TearDown lets go of the database while `home`,
// which holds its file, still exists; members are destroyed only afterwards.
class SearchArgumentsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetSettingsIni();
        ASSERT_TRUE(tnk::test::OpenCountryFixture(home.file("ctry.mdb"), true));
    }
    void TearDown() override
    {
        DestroyCtryDBForm();
        ResetSettingsIni();
    }
    static QStringList texts(const TChoiceList &list)
    {
        QStringList out;
        for (const TChoiceItem &item : list)
            out << item.text;
        return out;
    }
    TempHome home;
};

} // namespace

TEST_F(SearchArgumentsTest, EntitySetsListTheArgumentsLinkedToThemAndNoOther)
{
    // An argument counts only when its linked entities are the same set as the one asked for. XX*
    // belongs to 4 and 41 together, so it is found in either order, but not for 41 alone nor for
    // 4, 41 and 1. An empty set finds nothing.
    const struct {
        QList<int32_t> entities;
        QStringList arguments;
    } cases[] = {
        {{}, {}},       {{1}, {"DL#@@@", "DL*"}}, {{4, 41}, {"XX*"}}, {{41, 4}, {"XX*"}},
        {{41}, {"O*"}}, {{4}, {"OLD*"}},          {{2, 3}, {}},       {{4, 41, 1}, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(texts(ArgumentsOfExactly(c.entities)), c.arguments) << c.entities.size();
}

TEST_F(SearchArgumentsTest, RegionSetsAreMatchedPerArgument)
{
    TZDQ_ADOConnection &db = GetCtryDBConnection();
    // The links below need these two regions besides region 1.
    for (int region : {2, 3})
        db.Execute("insert into Region_Info_Tab values (:r, 'R', 0, 20, 21, 1, 0)", {{"r", region}});
    // Writes one search argument under the given reference number and links it to each of its
    // regions.
    const auto argument = [&](int ref, const QString &mask, int dxcc, QList<int> regions) {
        db.Execute("insert into Ctry_Prefix_Tab values (:r, :d, :m, 'X')",
                   {{"r", ref}, {"d", dxcc}, {"m", mask}});
        for (int region : regions)
            db.Execute("insert into RegionREF values (:r, :g)", {{"r", ref}, {"g", region}});
    };
    // AB* and AC* share region 1. The set {2, 3} must still find nothing, because no single
    // argument has both, even though the two together cover it.
    argument(10, "AB*", 1, {1, 2});
    argument(11, "AC*", 1, {1, 3});
    argument(12, "B*", 1, {2});
    // Has the same regions as AB* but belongs to entity 2, so it may appear only when that entity
    // is asked for.
    argument(13, "OTHERDXCC", 2, {1, 2});
    // DL1* in the {1} case comes from the fixture, not from the rows added above.
    const struct {
        QList<int32_t> regions;
        QStringList arguments;
    } cases[] = {
        {{1, 2}, {"AB*"}}, {{1, 3}, {"AC*"}}, {{2}, {"B*"}}, {{1}, {"DL1*"}}, {{2, 3}, {}}, {{}, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(texts(RegionArgumentsOfExactly(1, c.regions)), c.arguments) << c.regions.size();
    EXPECT_EQ(texts(RegionArgumentsOfExactly(2, {1, 2})), QStringList({"OTHERDXCC"}));
}

TEST(ChoiceLists, AnItemOfTheSameTextIsAddedOnceAndRemovalTakesEveryRowAsked)
{
    TChoiceList list;
    EXPECT_TRUE(AddUniqueItem(list, "DL, Deutschland", 1));
    EXPECT_TRUE(AddUniqueItem(list, "K, USA", 2));
    // The text alone decides: another id does not make the item new, and the first id stays.
    EXPECT_FALSE(AddUniqueItem(list, "DL, Deutschland", 7));
    EXPECT_TRUE(AddUniqueItem(list, "KH6, Hawaii", 3));
    EXPECT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].id, 1);
    // Rows are meant as they stood before the call. Rows 0 and 2 go, the repeated 2 takes nothing
    // more, and 9 lies past the end and is ignored. The middle row remains.
    RemoveItems(list, {2, 0, 2, 9});
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0], (TChoiceItem{"K, USA", 2}));
}
