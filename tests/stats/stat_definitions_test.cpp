/*
 * Checks how definitions of statistics become something the program can evaluate: first the
 * rewriting of a check query into its two shorter forms, then the cached list of definitions and
 * the checker that works on it. The list tests add definitions to the fixture's log, fetch the
 * list or the checker and look statistics up by name or number. The checker keeps the statistic
 * found last, and StatID, StatApplies and StatRefused speak of that one, so a look-up has to come
 * before them. Changes made directly in the tables become visible only through Reload.
 */
#include "stats/stat_check.h"
#include "stats/stat_definitions.h"
#include "stats/stat_sql.h"
#include "stats/stats_fixture.h"

#include "core/base/program_environment.h"

#include <QFile>

namespace {

// One check query and the two forms expected from it. The simple form joins field, operator, a
// number and the values with semicolons, so P_DXCC IN ('DL','F') gives P_DXCC;IN;1;DL;F; and it
// stays empty where the check cannot be put that way. An empty STCHECK form means that the check
// was not rewritten at all, as with an unknown column or a text that is no select.
struct RewriteCase {
    const char *check;
    const char *simple;
    const char *stcheck;
};

TEST(RewriteCheckSQL, GivesTheSimpleCheckAndTheSTCheckForm)
{
    // The simple form cannot be foreseen from the STCHECK form alone. With L_MYQTHID = 1 before
    // P_DXCC = 'DL' it is P_DXCC;=;6;DL; and with the same condition behind it is empty, though
    // both give the same STCHECK query.
    const RewriteCase cases[] = {
        {"SELECT * FROM STATFLDS WHERE P_DXCC = 'DL'", "P_DXCC;=;6;DL;",
         "SELECT * FROM STCHECK WHERE STCHECK.P_DXCC = 'DL'"},
        {"select * from StatFlds s where s.P_DXCC IN('DL','F')", "P_DXCC;IN;1;DL;F;",
         "SELECT * FROM STCHECK WHERE STCHECK.P_DXCC IN('DL', 'F')"},
        {"SELECT * FROM STATFLDS WHERE P_DXCC IN ('DL','F')", "P_DXCC;IN;1;DL;F;",
         "SELECT * FROM STCHECK WHERE STCHECK.P_DXCC IN ('DL', 'F')"},
        {"SELECT * FROM STATFLDS WHERE P_DXCC = 'DL' AND P_WAZ = 14", "",
         "SELECT * FROM STCHECK WHERE STCHECK.P_DXCC = 'DL' AND STCHECK.P_WAZ = 14"},
        {"SELECT * FROM STATFLDS WHERE P_DXCC = 'DL' OR P_DXCC = 'F'", "",
         "SELECT * FROM STCHECK WHERE STCHECK.P_DXCC = 'DL' OR STCHECK.P_DXCC = 'F'"},
        // Own-QTH conditions leave the check with one of their connectors, so that the rest keeps
        // its meaning; a bracket left empty goes, and with nothing left the check has no WHERE.
        {"SELECT * FROM STATFLDS WHERE L_MYQTHID = 1 AND P_DXCC = 'DL'", "P_DXCC;=;6;DL;",
         "SELECT * FROM STCHECK WHERE STCHECK.P_DXCC = 'DL'"},
        {"SELECT * FROM STATFLDS WHERE P_DXCC = 'DL' AND L_MYQTHID = 1", "",
         "SELECT * FROM STCHECK WHERE STCHECK.P_DXCC = 'DL'"},
        {"SELECT * FROM STATFLDS WHERE P_DXCC = 'DL' AND L_MYQTHID = 1 AND P_WAZ = 14", "",
         "SELECT * FROM STCHECK WHERE STCHECK.P_DXCC = 'DL' AND STCHECK.P_WAZ = 14"},
        {"SELECT * FROM STATFLDS WHERE P_DXCC = 'DL' OR L_MYQTHID IN (1,2) AND P_WAZ = 14", "",
         "SELECT * FROM STCHECK WHERE STCHECK.P_DXCC = 'DL' OR STCHECK.P_WAZ = 14"},
        {"SELECT * FROM STATFLDS WHERE P_DXCC = 'DL' AND L_MYQTHID = 1 OR P_DXCC = 'F'", "",
         "SELECT * FROM STCHECK WHERE STCHECK.P_DXCC = 'DL' OR STCHECK.P_DXCC = 'F'"},
        {"SELECT * FROM STATFLDS WHERE (P_DXCC = 'DL' AND L_MYQTHID = 1) OR P_WAZ = 14", "",
         "SELECT * FROM STCHECK WHERE STCHECK.P_DXCC = 'DL' OR STCHECK.P_WAZ = 14"},
        {"SELECT * FROM STATFLDS WHERE P_WAZ = 14 AND (L_MYQTHID = 1 OR P_DXCC = 'DL')", "",
         "SELECT * FROM STCHECK WHERE STCHECK.P_WAZ = 14 AND STCHECK.P_DXCC = 'DL'"},
        {"SELECT * FROM STATFLDS WHERE P_WAZ = 14 AND (P_DXCC = 'DL' OR P_ITU = 28 OR L_MYQTHID = 1)", "",
         "SELECT * FROM STCHECK WHERE STCHECK.P_WAZ = 14 AND (STCHECK.P_DXCC = 'DL' OR STCHECK.P_ITU = 28)"},
        {"SELECT * FROM STATFLDS WHERE P_DXCC='DL' AND (L_MYQTHID=1 OR L_MYQTHID=2)", "",
         "SELECT * FROM STCHECK WHERE STCHECK.P_DXCC='DL'"},
        {"SELECT * FROM STATFLDS WHERE L_MYQTHID BETWEEN 1 AND 3 AND NOT L_MYQTHID = 2 AND P_WAZ = 14",
         "P_WAZ;=;6;14;", "SELECT * FROM STCHECK WHERE STCHECK.P_WAZ = 14"},
        {"SELECT * FROM STATFLDS WHERE L_MYQTHID = 1", "", "SELECT * FROM STCHECK"},
        {"SELECT * FROM STATFLDS WHERE (L_MYQTHID = 1)", "", "SELECT * FROM STCHECK"},
        {"SELECT * FROM STATFLDS WHERE L_MYQTHID IN (1,2)", "", "SELECT * FROM STCHECK"},
        {"SELECT * FROM STATFLDS WHERE (L_MYQTHID = 1 OR L_MYQTHID = 2) ORDER BY P_DXCC", "",
         "SELECT * FROM STCHECK ORDER BY STCHECK.P_DXCC"},
        // A condition without blanks around its operator.
        {"SELECT * FROM STATFLDS WHERE P_DXCC='DL'", "P_DXCC;=;6;DL;",
         "SELECT * FROM STCHECK WHERE STCHECK.P_DXCC='DL'"},
        // The checker holds no date value: a date condition runs on its row.
        {"SELECT * FROM STATFLDS WHERE L_DATE >= #2020-01-01#", "",
         "SELECT * FROM STCHECK WHERE STCHECK.L_DATE >= #2020-01-01#"},
        // The special fields are columns of STCHECK now.
        {"SELECT * FROM STATFLDS WHERE P_DIPL_1 = 'X'", "P_DIPL_1;=;6;X;",
         "SELECT * FROM STCHECK WHERE STCHECK.P_DIPL_1 = 'X'"},
        {"SELECT * FROM QSO WHERE L_SPEZ LIKE 'H%' AND C_SP1 = 'Y'", "",
         "SELECT * FROM STCHECK WHERE STCHECK.L_SPEZ LIKE 'H%' AND STCHECK.C_SP1 = 'Y'"},
        {"SELECT *\r\nFROM LOGBOOK INNER JOIN PQTH ON LOGBOOK.L_QTHID = PQTH.P_QTHID\r\nWHERE PQTH.P_WAZ < "
         "10",
         "P_WAZ;<;7;10;", "SELECT * FROM STCHECK WHERE STCHECK.P_WAZ < 10"},
        {"SELECT * FROM STATFLDS WHERE P_DXCC = \"DL\"", "P_DXCC;=;6;DL;",
         "SELECT * FROM STCHECK WHERE STCHECK.P_DXCC = 'DL'"},
        {"SELECT * FROM STATFLDS WHERE X_UNKNOWN = 1", "", ""},
        {"P_DXCC = 'DL'", "", ""},
        {"", "", ""},
    };
    for (const RewriteCase &c : cases) {
        const TCheckSQLForms forms = RewriteCheckSQL(QString::fromLatin1(c.check), true);
        // The query is added to the failure message, since all cases share these two lines.
        EXPECT_EQ(forms.SimpleCheck, QLatin1String(c.simple)) << c.check;
        EXPECT_EQ(forms.STCheckSQL, QLatin1String(c.stcheck)) << c.check;
    }
}

using tnk::test::StatDef;

class StatList : public tnk::test::StatsTest {};

// The numbers from 1000006 are standard statistics, the small ones private. A std and a STD differ
// only in case, so one name stands for both a standard and a private one.
TEST_F(StatList, StandardFirstByNameAndTheStandardWinsAByNameLookUp)
{
    AddStat({1000006, "B std", "P_DXCC", "PQTH", ""});
    AddStat({1000007, "A std", "P_WAZ", "PQTH", ""});
    AddStat({12, "a STD", "P_ITU", "PQTH", ""});
    AddStat({5, "Club", "P_DIPL_1", "PQTH", ""});
    // The file has to be there before the list is fetched, because the Active flags come from it.
    QFile inactive(ProgramDir() + "InactiveStatistics.txt");
    ASSERT_TRUE(inactive.open(QIODevice::WriteOnly));
    inactive.write("12\r\n1000007 \n");
    inactive.close();

    // The standard statistics form the first block and the private ones the second, each sorted by
    // name. That is why a STD follows B std.
    const TSTCheckStatList &list = GetSTCheckStatList(MainConnection());
    ASSERT_EQ(list.Count(), 4);
    QStringList order;
    for (int i = 0; i < list.Count(); ++i)
        order << QString("%1:%2:%3").arg(list.At(i).NAME).arg(list.At(i).STATID).arg(list.At(i).Active);
    // Names sort without regard to case, as the engine compares texts; a number with blanks around it
    // is read as the dialog of the active statistics reads it.
    EXPECT_EQ(order, QStringList({"A std:1000007:0", "B std:1000006:1", "a STD:12:0", "Club:5:1"}));

    TSTCheck &check = GetSTCheck(MainConnection());
    // The name fits 1000007 and 12, and the standard one is taken although it is inactive.
    ASSERT_TRUE(check.FindStatByName("A STD"));
    EXPECT_EQ(check.StatID(), 1000007);
    // Inactive: it never counts, even without a check.
    ASSERT_EQ(check.FindStatByID(12), 12);
    EXPECT_FALSE(check.StatApplies());
    // Club is active and has no check, so it applies to whatever the checker holds.
    ASSERT_EQ(check.FindStatByID(5), 5);
    EXPECT_TRUE(check.StatApplies());
    // A failed look-up gives -1 by number and false by name, and it leaves no statistic selected:
    // the name is empty afterwards, not still Club.
    EXPECT_EQ(check.FindStatByID(99), -1);
    EXPECT_FALSE(check.FindStatByName("nothing"));
    EXPECT_EQ(check.StatName(), "");
}

TEST_F(StatList, ADefinitionNamingNoPlainColumnIsRefused)
{
    // The table name carries a second statement, while the next definition is well formed but
    // names a column that PQTH lacks. Both must end the same way.
    AddStat({1, "Bad table", "P_DXCC", "PQTH P; DROP TABLE LOGBOOK", ""});
    AddStat({2, "No column", "P_NOTHERE", "PQTH", ""});
    AddStat({3, "Fine", "P_DXCC", "PQTH", ""});
    TSTCheck &check = GetSTCheck(MainConnection());
    // A refused definition is still found under its number; the refusal shows only in StatRefused
    // and StatApplies, so callers cannot rely on the look-up alone.
    for (qint32 id : {1, 2}) {
        ASSERT_EQ(check.FindStatByID(id), id);
        EXPECT_TRUE(check.StatRefused());
        EXPECT_FALSE(check.StatApplies()) << id;
        // No half-built statement may be left in the list when the building fails.
        QStringList lines;
        EXPECT_FALSE(BuildStatisticSQL(MainConnection(), id, lines)) << id;
        EXPECT_TRUE(lines.isEmpty());
    }
    ASSERT_EQ(check.FindStatByID(3), 3);
    EXPECT_TRUE(check.StatApplies());
    // The table is still there, so the text in the table name of statistic 1 was never run as a
    // statement.
    EXPECT_TRUE(MainConnection().Jet().tableExists("LOGBOOK"));
}

TEST_F(StatList, ReloadShowsChangedDefinitionsToAnExistingChecker)
{
    AddStat({1, "One", "P_DXCC", "PQTH", "SELECT * FROM STATFLDS WHERE P_DXCC = 'DL'"});
    TSTCheck &check = GetSTCheck(MainConnection());
    // The value F stays in the checker for both look-ups. Only the definition changes in between,
    // from DL to F, and with it the answer from false to true.
    check.SetDXCC("F");
    ASSERT_EQ(check.FindStatByID(1), 1);
    EXPECT_FALSE(check.StatApplies());
    // The update goes past the list straight into the table; the doubled quotes give 'F' inside
    // the SQL text.
    Exec("UPDATE PRIV_STAT SET CHECKSQL = 'SELECT * FROM STATFLDS WHERE P_DXCC = ''F''' WHERE STATID = 1");
    GetSTCheckStatList(MainConnection()).Reload(MainConnection());
    // The reference taken before the reload is used on, but the statistic is looked up again so
    // that the checker takes over the new check.
    ASSERT_EQ(check.FindStatByID(1), 1);
    EXPECT_TRUE(check.StatApplies());
}

} // namespace
