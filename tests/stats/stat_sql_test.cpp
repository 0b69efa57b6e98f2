/*
 * Checks the SQL texts built from statistic definitions, and the helpers round them for key
 * tables, ids and id lists. A test writes definitions with AddStat and QSOs with AddQso, lets the
 * builder fill a list of lines, and in the counting test joins these lines and runs them on the
 * same connection, so that the statement text and the seeded log are judged together. The last
 * test has a fixture of its own and starts from an empty folder, where the delivered statistics
 * have to be there after the opening.
 */
#include "stats/stat_check.h"
#include "stats/stat_definitions.h"
#include "stats/stat_sql.h"
#include "stats/stats_fixture.h"

#include "core/db/db_upgrade.h"

namespace {

using tnk::test::StatDef;

class StatSql : public tnk::test::StatsTest {
protected:
    // The rows of the key-count statement as "key band mode qslr count".
    QStringList Rows(qint32 id, const QString &qthList = QString())
    {
        QStringList lines;
        EXPECT_TRUE(BuildStatisticSQL(MainConnection(), id, lines, qthList));
        QStringList rows;
        tnk::jet::Query q = MainConnection().OpenQuery(lines.join(u'\n'));
        while (q.next())
            rows << QString("%1 %2 %3 %4 %5")
                        .arg(q.value("S_Key").toString())
                        .arg(q.value("S_BandID").toInt())
                        .arg(q.value("S_MODEID").toInt())
                        .arg(q.value("S_QSLR").toInt())
                        .arg(q.value("S_NrQSO").toInt());
        return rows;
    }
    void Seed()
    {
        // The arguments after the key are band, mode, own QTH, incomplete, card and LoTW. The
        // lower-case key has to meet the DL of the next lines in one group.
        AddQso(1, "dl", 5, 1, 1, 0, 1, 1);
        AddQso(2, "DL", 5, 1, 1, 0, 0, 1);
        AddQso(3, "DL", 3, 1, 1, 0, 0, 0);
        AddQso(4, "F", 5, 1, 1, 0, 0, 0);
        AddQso(5, "OK", 5, 1, 1, 1, 1, 0); // incomplete
        AddQso(6, "OK", 5, 1, 2, 0, 1, 0); // another own QTH
        AddQso(7, "", 5, 1, 1, 0, 0, 0);
        AddQso(8, "", 5, 1, 1, 0, 0, 0);
        // AddQso gave QSO 8 an empty key; turned to Null, it covers the second way a key can be
        // absent, beside the empty text of QSO 7. P_QTHID equals the QSO number here.
        Exec("UPDATE PQTH SET P_DXCC = NULL WHERE P_QTHID = 8");
    }
};

TEST_F(StatSql, PiecesOfAStatisticOnPQTHWithoutCheck)
{
    AddStat({1, "DXCC", "P_DXCC", "PQTH", ""});
    TGenSQLHelper h(MainConnection());
    h.StatID = 1;
    ASSERT_TRUE(h.Analyse());
    EXPECT_EQ(h.KeyExpr, "Trim(UCase(PQTH.P_DXCC))");
    EXPECT_EQ(h.FromLines, QStringList({" From ", " PQTH PQTH,LOGBOOK LOGBOOK"}));
    QString separator = " ";
    EXPECT_EQ(h.ConditionLines(separator),
              QStringList({"  (L_Incomplete < 1 )", " and (PQTH.P_DXCC is not NULL) ",
                           " and  (PQTH.P_DXCC <> '')  "}));
    EXPECT_EQ(h.JoinLines, QStringList({"  (PQTH.P_QTHID = LogBook.L_QTHID) "}));
    EXPECT_EQ(h.KeyExpression("P"), "Trim(UCase(P.P_DXCC))");
}

TEST_F(StatSql, KeyCountsPerKeyBandAndModeOverTheLog)
{
    Seed();
    StatDef dxcc{1, "DXCC", "P_DXCC", "PQTH", ""};
    dxcc.lotw = 1;
    AddStat(dxcc);
    AddStat({2, "DXCC card", "P_DXCC", "PQTH", ""});
    AddStat({3, "DL or F", "P_DXCC", "PQTH",
             "SELECT * FROM STATFLDS WHERE STATFLDS.P_DXCC = 'DL' OR STATFLDS.P_DXCC = 'OK'"});
    // S_QSLR: the card plus the LoTW confirmation where the statistic counts it.
    EXPECT_EQ(Rows(1, "1"), QStringList({"DL 3 1 0 1", "DL 5 1 2 2", "F 5 1 0 1"}));
    // DL on band 5 gives 2 for statistic 1: QSO 1 has card and LoTW, QSO 2 LoTW alone, and the
    // value is not added up over the QSOs, which would make 3. Without LoTW just the card of QSO 1
    // remains, so 1.
    EXPECT_EQ(Rows(2, "1"), QStringList({"DL 3 1 0 1", "DL 5 1 1 2", "F 5 1 0 1"}));
    // Without a list of own QTHs QSO 6 joins in; QSO 5 with the same key stays out because it is
    // incomplete.
    EXPECT_EQ(Rows(1), QStringList({"DL 3 1 0 1", "DL 5 1 2 2", "F 5 1 0 1", "OK 5 1 1 1"}));
    // The check's OR stays inside its own term: incomplete QSOs still do not count.
    EXPECT_EQ(Rows(3, "1"), QStringList({"DL 3 1 0 1", "DL 5 1 1 2"}));

    QStringList keys;
    ASSERT_TRUE(BuildStatisticKeySQL(MainConnection(), 1, keys));
    // One row per QSO here, not per group: 1, 2, 3, 4 and 6 remain, as 5 is incomplete and 7 and 8
    // have no key.
    EXPECT_EQ(MainConnection().OpenQuery(keys.join(u'\n')).fetchAll(), 5);
}

TEST_F(StatSql, CutKeysAndStatisticsThatGiveNoStatement)
{
    StatDef square{1, "Square", "P_QTHLOCATOR", "PQTH", ""};
    square.keyLength = 4;
    AddStat(square);
    AddStat({2, "Own call", "MY_CALL", "MYQTH", ""});
    AddStat(
        {3, "Writes", "P_DXCC", "PQTH", "SELECT * FROM STATFLDS WHERE P_DXCC = 'DL'; DELETE FROM LOGBOOK"});
    AddStat({4, "Table", "P_DXCC", "PQTH",
             "SELECT * FROM STATFLDS, [LOGBOOK; DROP TABLE X] WHERE P_DXCC = 'DL'"});
    AddQso(1, "DL", 5, 1);

    TGenSQLHelper cut(MainConnection());
    cut.StatID = 1;
    ASSERT_TRUE(cut.Analyse());
    EXPECT_EQ(cut.KeyExpr, "Mid(PQTH.P_QTHLOCATOR,1,4)");

    TGenSQLHelper invalid(MainConnection());
    invalid.StatID = 2;
    EXPECT_FALSE(invalid.Analyse());
    EXPECT_EQ(boxTexts(), QStringList({"MYQTH scInvTab"}));

    // Statistic 2 names a table that Analyse rejects; 3 and 4 carry a semicolon with a second
    // statement in their check, in 4 within the brackets of a table name. The line list has to
    // stay empty on refusal.
    for (qint32 id : {2, 3, 4}) {
        QStringList lines;
        EXPECT_FALSE(BuildStatisticSQL(MainConnection(), id, lines)) << id;
        EXPECT_TRUE(lines.isEmpty());
    }
    QStringList lines;
    EXPECT_FALSE(BuildStatisticSQL(MainConnection(), 1, lines, "1) OR (1=1"));
    EXPECT_TRUE(BuildStatisticSQL(MainConnection(), 1, lines, "1, 2"));
    EXPECT_EQ(Scalar("SELECT count(*) FROM LOGBOOK").toInt(), 1);
}

TEST_F(StatSql, KeyTablesAreDroppedOnlyWhenTheyAreKeyTables)
{
    EXPECT_TRUE(CreateStatKeyTable(MainConnection(), "VS_CLUB", false));
    EXPECT_TRUE(StatTableExists(MainConnection(), "VS_CLUB"));
    Exec("INSERT INTO VS_CLUB (S_Key, S_QSONR) VALUES ('A', 1)");
    EXPECT_TRUE(CreateStatKeyTable(MainConnection(), "VS_CLUB", false)); // kept as it is
    EXPECT_EQ(Scalar("SELECT count(*) FROM VS_CLUB").toInt(), 1);

    Exec("CREATE TABLE OTHER (S_Key VARCHAR(32), S_QSONR INTEGER, X INTEGER)");
    Exec("CREATE TABLE WRONG (A INTEGER)");
    // OTHER has both key columns plus a third and WRONG has neither, so holding S_Key and S_QSONR
    // is not enough for a table to be dropped.
    for (const char *name :
         {"LOG", "LOGBOOK", "STATREP", "QSLTEXT", "SORTRULE", "STD_STAT", "OTHER", "WRONG"})
        EXPECT_FALSE(DropStatKeyTable(MainConnection(), name)) << name;
    EXPECT_FALSE(CreateStatKeyTable(MainConnection(), "WRONG", false));
    EXPECT_FALSE(CreateStatKeyTable(MainConnection(), "STATREP", true));
    for (const char *name : {"LOGBOOK", "STATREP", "QSLTEXT", "SORTRULE", "OTHER", "WRONG"})
        EXPECT_TRUE(MainConnection().Jet().tableExists(name)) << name;
    EXPECT_TRUE(DropStatKeyTable(MainConnection(), "VS_CLUB"));
    EXPECT_FALSE(StatTableExists(MainConnection(), "VS_CLUB"));
}

TEST_F(StatSql, NextIDsDisplayedStatisticsAndIDLists)
{
    // An empty table gives its first id, 1 or 1000000, and a table that holds no statistics gives
    // -1. Later it is the highest id plus one: 7 makes 8 and 1000005 makes 1000006.
    EXPECT_EQ(NextStatID(MainConnection(), "Priv_Stat"), 1);
    EXPECT_EQ(NextStatID(MainConnection(), "STD_Stat"), 1000000);
    EXPECT_EQ(NextStatID(MainConnection(), "LOGBOOK"), -1);
    AddStat({7, "Seven", "P_DXCC", "PQTH", "", "D"});
    AddStat({1000004, "B", "P_WAZ", "PQTH", "", "D"});
    AddStat({1000003, "A", "P_ITU", "PQTH", "", "M"});
    AddStat({1000005, "C", "P_WAE", "PQTH", "", "D"});
    EXPECT_EQ(NextStatID(MainConnection(), "Priv_Stat"), 8);
    EXPECT_EQ(NextStatID(MainConnection(), "STD_STAT"), 1000006);
    // 1000003 is missing because its type is M and not D; the order is not that of the numbers.
    EXPECT_EQ(DisplayedStatisticIDs(MainConnection()), "1000004,1000005,7");

    // Commas and blanks both separate and the order is free, but a repeated id counts: 1,2 differs
    // from 1,2,2.
    EXPECT_TRUE(SameIDList("3,1, 2", "1 2,3"));
    EXPECT_TRUE(SameIDList("10,9", "9,10"));
    EXPECT_TRUE(SameIDList("", " "));
    EXPECT_FALSE(SameIDList("1,2", "1,2,2"));
    EXPECT_FALSE(SameIDList("a,b", "A,b"));
}

// A new user: the program folder holds nothing; the statistics file is made at the opening.
class DeliveredStatistics : public tnk::test::DataModuleTest {};

TEST_F(DeliveredStatistics, ANewFolderOffersDXCCWAZAndWPX)
{
    FreeSTCheck();
    FreeSTCheckStatList();
    ASSERT_TRUE(DBForm().OpenStatDB(SettingsIni(), QString(), false));
    tnk::test::CreateLogFile(logFile);
    LogDBUpgradeHook() = RunLogDBUpgrade;
    ASSERT_TRUE(DBForm().OpenLogDB(SettingsIni(), logFile, false));
    const TSTCheckStatList &list = GetSTCheckStatList(MainConnection());
    QStringList names;
    // A refused statistic gets a mark behind its name, so the comparison fails on a refused check
    // as well as on a wrong name.
    for (int i = 0; i < list.Count(); ++i)
        names << list.At(i).NAME + (list.At(i).Refused ? "!" : "");
    EXPECT_EQ(names, QStringList({"DXCC", "WAZ", "WPX"}));
    EXPECT_EQ(DisplayedStatisticIDs(MainConnection()), "1000000,1000001");
    // Twelve characters are just the first two quoted band names with their comma, 6 + 1 + 5.
    EXPECT_EQ(Scalar("SELECT BANDS FROM ALL_STATREP WHERE REPID = 1000001").toString().left(12),
              "\"160m\",\"80m\"");
    QStringList lines;
    EXPECT_TRUE(BuildStatisticSQL(MainConnection(), 1000000, lines));
    EXPECT_TRUE(BuildStatisticSQL(MainConnection(), 1000002, lines));
    FreeSTCheck();
    FreeSTCheckStatList();
}

} // namespace
