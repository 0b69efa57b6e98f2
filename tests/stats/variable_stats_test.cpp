#include "stats/variable_stats.h"

#include "qso/qso_entry_services.h"
#include "qso/variable_stat_page.h"
#include "stats/stat_check.h"
#include "stats/stat_definitions.h"
#include "stats/stat_sql.h"
#include "stats/stats_fixture.h"

namespace {

using tnk::test::StatDef;

class VarStats : public tnk::test::StatsTest {
protected:
    void SetUp() override
    {
        StatsTest::SetUp();
        FreeVarStatLists();
        ResetQsoEntryServices();
        // Two variable statistics: Castles found through the call's description table, Mills typed.
        AddStat({1, "Castles", "S_Key", "CASTLEKEYS", "", "V"});
        AddStat({2, "Mills", "S_Key", "MILLKEYS", "", "V"});
        Exec("UPDATE PRIV_STAT SET STATSTATUS = 1, DESCTABLE = 'CASTLELIST', DESCKEY = 'CKEY', "
             "DESCCALL = 'CCALL' WHERE STATID = 1");
        Exec("CREATE TABLE CASTLELIST (CKEY VARCHAR(32), CCALL VARCHAR(20))");
        Exec("INSERT INTO CASTLELIST VALUES ('DL-0042', 'DL1ABC')");
        RegisterVarStatServices();
    }
    void TearDown() override
    {
        FreeVarStatLists();
        ResetQsoEntryServices();
        StatsTest::TearDown();
    }
    TVarStatList &Both()
    {
        TVarStatList &list = GetVarStatList(MainConnection());
        list.Clear();
        const TSTCheckStatList &defs = GetSTCheckStatList(MainConnection());
        for (int i = 0; i < defs.Count(); ++i)
            list.AddStatistic(defs.At(i));
        return list;
    }
    int Rows(const char *table)
    {
        return Scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt();
    }
};

TEST_F(VarStats, TheRegistryMakesMissingKeyTablesAndKeepsNamesSorted)
{
    TVarStatList &list = Both();
    EXPECT_TRUE(MainConnection().TableOrViewExists("CASTLEKEYS"));
    EXPECT_TRUE(MainConnection().TableOrViewExists("MILLKEYS"));
    EXPECT_EQ(list.Names(), QStringList({"Castles", "Mills"}));
    EXPECT_EQ(list.KeyByName(5, "Unknown"), QString());
}

TEST_F(VarStats, KeysAreWrittenReadAndDeletedByTheRules)
{
    TVarStatList &list = Both();
    const int castles = list.IndexOfName("Castles");
    struct Case {
        const char *what;
        QString value;
        int writes;                  // statements that changed the table
        std::optional<QString> kept; // what the QSO's row holds afterwards
    };
    const Case cases[] = {
        {"empty value without a row", "", 0, std::nullopt},
        {"a new key", "DL-0001", 1, QString("DL-0001")},
        {"the stored key again", "DL-0001", 0, QString("DL-0001")},
        {"a changed key", "O'Neil", 1, QString("O'Neil")},
        {"a blank value deletes the row", "  ", 1, std::nullopt},
    };
    for (const Case &c : cases) {
        const int before = list.Writes();
        list.SetKey(7, castles, c.value);
        EXPECT_EQ(list.Writes() - before, c.writes) << c.what;
        EXPECT_EQ(list.KeyOfQSO(7, castles), c.kept) << c.what;
    }
    list.SetKey(0, castles, "X");
    EXPECT_EQ(Rows("CASTLEKEYS"), 0);
}

TEST_F(VarStats, AnEmptyKeyTableNameReadsAndWritesNothing)
{
    AddStat({3, "Loose", "S_Key", "", "", "V"});
    ReloadSTCheckStatList(MainConnection());
    TVarStatList &list = Both();
    const int loose = list.IndexOfName("Loose");
    ASSERT_GE(loose, 0);
    list.SetKey(3, loose, "A");
    EXPECT_EQ(list.Writes(), 0);
    EXPECT_EQ(list.KeyOfQSO(3, loose), std::nullopt);
}

TEST_F(VarStats, DeletingAQSOClearsEveryTableEvenWhenOneIsMissing)
{
    TVarStatList &list = Both();
    list.SetKey(9, list.IndexOfName("Castles"), "C1");
    list.SetKey(9, list.IndexOfName("Mills"), "M1");
    list.SetKey(10, list.IndexOfName("Mills"), "M2");
    Exec("DROP TABLE CASTLEKEYS");
    list.DeleteQSO(9);
    EXPECT_EQ(Scalar("SELECT count(*) FROM MILLKEYS WHERE S_QSONR = 9").toInt(), 0);
    EXPECT_EQ(Rows("MILLKEYS"), 1);
}

TEST_F(VarStats, CallBasedKeysComeFromTheDescriptionTable)
{
    TVarStatList &list = Both();
    EXPECT_EQ(list.KeyByCall("DL1ABC", "Castles"), "DL-0042");
    EXPECT_EQ(list.KeyByCall("dl1abc\" OR \"1\"=\"1", "Castles"), QString());
    EXPECT_EQ(list.KeyByCall("DL1ABC", "Mills"), QString()); // not call-based
}

// The proposal for a new QSO: the first row whose call column starts with the call, in any case.
TEST_F(VarStats, TheProposalTakesTheFirstRowWhoseCallStartsWithTheCall)
{
    Exec("INSERT INTO CASTLELIST VALUES ('DL-0077', 'dk7xy/p')");
    Exec("INSERT INTO CASTLELIST VALUES ('DL-0078', 'DK7XY')");
    TVarStatList &list = Both();
    const struct {
        const char *call;
        const char *stat;
        const char *key;
    } cases[] = {
        {"DL1ABC", "Castles", "DL-0042"}, {"dl1abc", "Castles", "DL-0042"}, {"DK7XY", "Castles", "DL-0077"},
        {"DL1", "Castles", "DL-0042"},    {"DL1ABC/M", "Castles", ""},      {"DL1ABC", "Mills", ""},
        {"", "Castles", ""},              {"DL1ABC", "Unknown", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(list.ProposedKey(c.call, c.stat), QString(c.key)) << c.call << " " << c.stat;
    // The statistic check keeps the exact match.
    EXPECT_EQ(list.KeyByCall("DK7XY", "Castles"), "DL-0078");
    // The QSO page reaches the proposal and the description table through its services.
    EXPECT_EQ(QsoEntryServices().VarStatKeyByCall("dk7", "Castles"), "DL-0077");
    const TVarStatDescription castles = QsoEntryServices().VarStatDescription("Castles");
    EXPECT_EQ(castles.Table, "CASTLELIST");
    EXPECT_EQ(castles.KeyField, "CKEY");
    EXPECT_EQ(castles.CallField, "CCALL");
    EXPECT_TRUE(castles.CallBased);
    EXPECT_TRUE(QsoEntryServices().VarStatDescription("Mills").Table.isEmpty());
}

TEST_F(VarStats, TheQSOPageStoresTheProposalOfANewQSOAndKeepsGridEdits)
{
    TQsoEntryServices &s = QsoEntryServices();
    s.VarStatListClear();
    s.VarStatListAdd("Mills");
    s.VarStatListAdd("Castles");
    s.VarStatListAdd("Nothing");
    TVarStatPage page;
    page.ShowStatistics("DL1ABC");
    page.LoadQSO(0);
    ASSERT_EQ(page.Rows().size(), 2u);
    EXPECT_EQ(page.Rows()[0].Value, "DL-0042");
    page.SaveQSO(21);
    EXPECT_EQ(Scalar("SELECT S_Key FROM CASTLEKEYS WHERE S_QSONR = 21").toString(), "DL-0042");
    EXPECT_EQ(Rows("MILLKEYS"), 0);

    page.LoadQSO(21);
    page.SetValue(1, "Mill 3");
    page.LoadQSO(21);
    EXPECT_EQ(page.Rows()[1].Value, "Mill 3");
    page.SaveQSO(21);
    EXPECT_EQ(Scalar("SELECT S_Key FROM MILLKEYS WHERE S_QSONR = 21").toString(), "Mill 3");
    s.VarStatDeleteQSO(21);
    EXPECT_EQ(Rows("MILLKEYS") + Rows("CASTLEKEYS"), 0);
}

TEST_F(VarStats, TheCheckAnswersSKeyFromTheActiveVariableStatistics)
{
    GetVarStatListforStat(MainConnection()).SetKey(30, GetVarStatListforStat(MainConnection()).IndexOfName("Mills"), "Mill 9");
    TSTCheck check(MainConnection());
    ASSERT_TRUE(check.FindStatByName("Mills"));
    check.QSONr = 30;
    EXPECT_EQ(check.FieldValue("S_KEY"), "MILL 9");
    ASSERT_TRUE(check.FindStatByName("Castles"));
    check.QSONr = 0;
    check.SetCall("DL1ABC");
    EXPECT_EQ(check.FieldValue("S_KEY"), "DL-0042");
}

} // namespace
