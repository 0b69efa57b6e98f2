/*
 * Moves the keys of statistics from one field to another on small logs and compares the stored
 * rows with what is expected. The first group calls TStatFieldMover directly on the main log and
 * reads back PQTH, CALLBOOK, the key table and the definition row. The second opens old log files
 * through DBForm, so that the moves run from registered hooks while the log connects. The startup
 * flag, the upgrade state, the seams and the cached list of statistics outlive a single test, so
 * the fixtures reset them before and after.
 */
#include "stats/stat_conflicts.h"

#include "core/base/program_environment.h"
#include "core/db/db_upgrade.h"
#include "core/db/stat_schema.h"
#include "core/seams/not_available.h"
#include "core/seams/stats_seam.h"
#include "qso/qso_entry_services.h"
#include "stats/stat_definitions.h"
#include "stats/stats_fixture.h"

#include <QFile>

namespace {

using tnk::test::StatDef;

// Prepares a log file through a connection of its own, local to this function, so that the main
// connection does not have to be opened on that file first.
void ExecOn(const QString &file, const QStringList &statements)
{
    TZDQ_ADOConnection c;
    c.SetDatabase(file);
    c.Open();
    for (const QString &statement : statements)
        c.Execute(statement);
}

// Runs each test on the fixture's main log, with the upgrade state cleared on both sides of the
// test.
class StatConflicts : public tnk::test::StatsTest {
protected:
    void SetUp() override
    {
        StatsTest::SetUp();
        // The migration test expects this flag to be raised, which proves something only if it
        // starts as false.
        StatConflictsStartupFlag() = false;
        ResetUpgradeState();
    }
    void TearDown() override
    {
        ResetUpgradeState();
        StatsTest::TearDown();
    }
    QVariant At(const QString &sql) { return Scalar(sql); }
};

TEST_F(StatConflicts, InactiveStatisticsAreReadLenientlyAndWrittenWhole)
{
    home->writeFile("InactiveStatistics.txt", "12\r\nabc\r\n");
    AddStat({12, "Twelve", "P_DXCC", "PQTH", ""});
    AddStat({13, "Thirteen", "P_DXCC", "PQTH", ""});
    EXPECT_EQ(ReadInactiveStatistics(), QSet<qint32>({12}));
    const TSTCheckStatList &list = GetSTCheckStatList(MainConnection());
    EXPECT_FALSE(list.At(list.IndexOfID(12)).Active);
    EXPECT_TRUE(list.At(list.IndexOfID(13)).Active);
    ASSERT_TRUE(WriteInactiveStatistics({13, 0, -4}));
    EXPECT_EQ(home->readFile("InactiveStatistics.txt"), QByteArray("13\r\n"));
}

TEST_F(StatConflicts, AQTHFieldMovedToKeysMakesAKeyTableAndClearsOnlyThatStatisticsRows)
{
    // The check limits the statistic to DL, so QSO 3 with F does not belong to it although its
    // P_DIPL_2 holds a key.
    AddStat({5, "Mine", "P_DIPL_2", "PQTH", "SELECT * FROM STATFLDS WHERE P_DXCC = 'DL'"});
    AddQso(1, "DL", 5, 1);
    AddQso(2, "DL", 5, 1);
    AddQso(3, "F", 5, 1);
    Exec("UPDATE PQTH SET P_DIPL_2 = 'A' WHERE P_QTHID = 1");
    // QSO 2 passes the check but has an empty key, which must not become a row of the key table.
    Exec("UPDATE PQTH SET P_DIPL_2 = '' WHERE P_QTHID = 2");
    Exec("UPDATE PQTH SET P_DIPL_2 = 'B' WHERE P_QTHID = 3");

    // S_Key as target means a key table of the statistic's own, named from its number: 5 gives
    // VARSTAT5. The field name is given in lower case here and is stored as S_Key.
    ASSERT_TRUE(TStatFieldMover(MainConnection()).ChangeField(5, "s_key", "PRIV_Stat"));
    EXPECT_EQ(At("SELECT count(*) FROM VARSTAT5").toInt(), 1);
    EXPECT_EQ(At("SELECT S_Key FROM VARSTAT5 WHERE S_QSONR = 1").toString(), "A");
    EXPECT_TRUE(At("SELECT P_DIPL_2 FROM PQTH WHERE P_QTHID = 1").isNull());
    EXPECT_TRUE(At("SELECT P_DIPL_2 FROM PQTH WHERE P_QTHID = 2").toString().isEmpty());
    // The key of QSO 3 stays because the check leaves that QSO out; emptying the whole column
    // would lose it.
    EXPECT_EQ(At("SELECT P_DIPL_2 FROM PQTH WHERE P_QTHID = 3").toString(), "B");
    // A NULL in any part would turn the whole joined text into NULL, so DBTABLE, which may be NULL
    // after the move, is wrapped in IFNULL.
    EXPECT_EQ(At("SELECT FIELD || '|' || STATTABLE || '|' || STATTYPE || '|' || IFNULL(DBTABLE,'') FROM "
                 "PRIV_STAT WHERE STATID = 5")
                  .toString(),
              "S_Key|VARSTAT5|V|");
    // The list must already know the new type V, without a reload asked for here.
    const TSTCheckStatList &list = GetSTCheckStatList(MainConnection());
    EXPECT_EQ(list.At(list.IndexOfID(5)).STATTYPE, u'V');
}

TEST_F(StatConflicts, ACallBookFieldMovesEachCallsKeyAndEmptiesTheOldColumn)
{
    AddStat({6, "Clubs", "C_SP3", "CALLBOOK", ""});
    AddQso(1, "DL", 5, 1);
    AddQso(2, "DL", 5, 1);
    // Calls 1 and 2 belong to the QSOs above; call 9 has a key but no QSO.
    for (int id : {1, 2, 9})
        Exec(QStringLiteral("INSERT INTO CALLBOOK (C_CALLID, C_CALL, C_SP3) VALUES (%1, 'C%1', 'K%1')")
                 .arg(id));
    ASSERT_TRUE(TStatFieldMover(MainConnection()).ChangeField(6, "C_SP13", "PRIV_Stat"));
    EXPECT_EQ(At("SELECT C_SP13 FROM CALLBOOK WHERE C_CALLID = 1").toString(), "K1");
    EXPECT_EQ(At("SELECT C_SP13 FROM CALLBOOK WHERE C_CALLID = 2").toString(), "K2");
    EXPECT_TRUE(At("SELECT C_SP13 FROM CALLBOOK WHERE C_CALLID = 9").isNull());
    // The old column is emptied for call 9 too, although its key was not carried over to C_SP13. A
    // CALLBOOK move therefore keeps only the keys of calls with a QSO.
    EXPECT_EQ(At("SELECT count(*) FROM CALLBOOK WHERE C_SP3 IS NOT NULL").toInt(), 0);
    EXPECT_EQ(
        At("SELECT FIELD || '|' || DBTABLE || '|' || STATTYPE FROM PRIV_STAT WHERE STATID = 6").toString(),
        "C_SP13|CALLBOOK|M");
}

TEST_F(StatConflicts, AMoveWhoseDefinitionCannotBeUpdatedChangesNothing)
{
    AddStat({5, "Mine", "P_DIPL_2", "PQTH", ""});
    AddQso(1, "DL", 5, 1);
    Exec("UPDATE PQTH SET P_DIPL_2 = 'A' WHERE P_QTHID = 1");
    // The trigger aborts every update of PRIV_STAT, so a move can copy keys but cannot store the
    // new field in the definition.
    MainConnection().Jet().executeNative(
        "CREATE TRIGGER no_change BEFORE UPDATE ON PRIV_STAT BEGIN SELECT RAISE(ABORT, 'locked'); END");
    TStatFieldMover mover(MainConnection());
    // Three kinds of target: a key table, another column of PQTH, and a text that is no plain
    // column name.
    EXPECT_FALSE(mover.ChangeField(5, "S_Key", "PRIV_Stat"));
    EXPECT_FALSE(mover.ChangeField(5, "P_DIPL_12", "PRIV_Stat"));
    EXPECT_FALSE(mover.ChangeField(5, "P_DXCC; DROP TABLE LOGBOOK", "PRIV_Stat"));
    // After the failures no key table and no copied key may remain. The key is still in P_DIPL_2
    // and the definition still names that field, so the two agree.
    EXPECT_FALSE(MainConnection().TableOrViewExists("VARSTAT5"));
    EXPECT_EQ(At("SELECT P_DIPL_2 FROM PQTH WHERE P_QTHID = 1").toString(), "A");
    EXPECT_TRUE(At("SELECT P_DIPL_12 FROM PQTH WHERE P_QTHID = 1").isNull());
    EXPECT_EQ(At("SELECT FIELD FROM PRIV_STAT WHERE STATID = 5").toString(), "P_DIPL_2");
}

TEST_F(StatConflicts, TheRepairMovesStatistic1000092OnlyWhileItUsesPDipl3)
{
    AddStat({1000092, "Repaired", "P_DIPL_3", "PQTH", ""});
    AddQso(1, "DL", 5, 1);
    Exec("UPDATE PQTH SET P_DIPL_3 = 'R' WHERE P_QTHID = 1");
    TStatFieldMover mover(MainConnection());
    ASSERT_TRUE(mover.RepairStandardStatisticField());
    EXPECT_EQ(At("SELECT P_DIPL_7 FROM PQTH WHERE P_QTHID = 1").toString(), "R");
    EXPECT_EQ(At("SELECT FIELD FROM STD_STAT WHERE STATID = 1000092").toString(), "P_DIPL_7");
    // The definition names P_DIPL_7 by now. A second repair reports success but must leave a new
    // value in P_DIPL_3 alone, since that field no longer belongs to this statistic.
    Exec("UPDATE PQTH SET P_DIPL_3 = 'new' WHERE P_QTHID = 1");
    EXPECT_TRUE(mover.RepairStandardStatisticField());
    EXPECT_EQ(At("SELECT P_DIPL_3 FROM PQTH WHERE P_QTHID = 1").toString(), "new");
}

TEST_F(StatConflicts, AMigratedLogResolvesFromTheKeysOfItsOriginalFile)
{
    const QString original = home->file("OLDLOG.MDB");
    tnk::test::CreateLogFile(original, false);
    // The original file holds the key ORIG-1 for QSO 1, while the main log below gets the value
    // stale for the same QSO. The result thus shows from which of the two the key was taken.
    ExecOn(original, {"INSERT INTO PQTH (P_QTHID, P_CALLID, P_DIPL_2) VALUES (1, 1, 'ORIG-1')",
                      "INSERT INTO LOGBOOK (L_QSONR, L_CALL, L_CALLID, L_QTHID, L_CONDID, L_BANDID, "
                      "L_MODEID, L_MyQTHID, L_Incomplete, L_QSL_RECEIVED, L_LOTW_RECEIVED, L_eQSL_RECEIVED) "
                      "VALUES (1, 'X', 1, 1, 0, 5, 1, 1, 0, 0, 0, 0)"});
    AddQso(1, "DL", 5, 1);
    Exec("UPDATE PQTH SET P_DIPL_2 = 'stale' WHERE P_QTHID = 1");
    // MINE uses P_DIPL_12 in this log, whereas the field list written below gives it P_DIPL_2.
    // That difference is the conflict to resolve.
    AddStat({1000300, "MINE", "P_DIPL_12", "PQTH", ""});
    AddStat({4, "Other", "P_DXCC", "PQTH", ""});
    // The OrigDB row leads the mover to the original file.
    MainConnection().Execute("INSERT INTO VERSION (ID, Info) VALUES ('OrigDB', :F)", {{"F", original}});

    TStatFieldMover mover(MainConnection());
    EXPECT_TRUE(mover.ResolveStatConflictsFromFile()); // no migration in this run: nothing
    EXPECT_EQ(At("SELECT P_DIPL_2 FROM PQTH WHERE P_QTHID = 1").toString(), "stale");

    // Folder and prefix together make up the path of the field list, here
    // TKLOGV5Mig_Stat_Fields.TXT in the program folder.
    UpgradeState().V5MigrationFolder = ProgramDir();
    UpgradeState().V5MigrationPrefix = "TKLOGV5Mig_";
    // MINE has the number 5 in the list but 1000300 in the log, so only the name links the two.
    // Gone has no definition in the log and must not make the run fail.
    home->writeFile("TKLOGV5Mig_Stat_Fields.TXT", "\"StatID\",\"Name\",\"Field\",\"DBTable\",\"Stattable\"\n"
                                                  "5,\"MINE\",\"P_DIPL_2\",\"PQTH\",\n"
                                                  "6,\"Gone\",\"P_DIPL_4\",\"PQTH\",\n");
    ASSERT_TRUE(mover.ResolveStatConflictsFromFile());
    EXPECT_EQ(At("SELECT P_DIPL_12 FROM PQTH WHERE P_QTHID = 1").toString(), "ORIG-1");
    EXPECT_TRUE(At("SELECT P_DIPL_2 FROM PQTH WHERE P_QTHID = 1").isNull());
    EXPECT_TRUE(StatConflictsStartupFlag());
}

// The upgrade of a version-0500 log with the program's own steps registered.
class StatKeyUpgrade : public tnk::test::DataModuleTest {
protected:
    void SetUp() override
    {
        // The seams are reset before the hook is set, so the test begins with the plain upgrade
        // and adds the statistics' own steps later through RegisterStatUpkeepHooks.
        DataModuleTest::SetUp();
        ResetSeams();
        LogDBUpgradeHook() = RunLogDBUpgrade;
        CreateNewStatDatabase(statFile);
        DBForm().MyStatDB->SetDatabase(statFile);
        DBForm().MyStatDB->Open();
        // Drops a list cached by an earlier test, so that the definitions are read from the
        // database just opened.
        FreeSTCheckStatList();
    }
    void TearDown() override
    {
        FreeSTCheckStatList();
        ResetSeams();
        ResetQsoEntryServices();
        ResetUpgradeState();
        DataModuleTest::TearDown();
    }
    // Connecting also runs the upgrade hook, so an old log is already upgraded when this returns.
    void Connect(const QString &file)
    {
        DBForm().MTNKDB->SetDatabase(file);
        DBForm().Connect(SettingsIni());
    }
};

TEST_F(StatKeyUpgrade, AVersion0500LogFindsTheKeysOfItsEightStandardStatisticsInTheirFields)
{
    struct Former {
        const char *table, *field;
    };
    // Six statistics keep their keys in PQTH and two in CALLBOOK; the first letter of the field, P
    // or C, tells which, and the loop below relies on it.
    const Former former[] = {{"CastValStat", "P_DIPL_10"}, {"DCCSTAT", "P_DIPL_5"},
                             {"DEFASTAT", "P_DIPL_6"},     {"ERMITASSTAT", "P_DIPL_7"},
                             {"STAHERMANDA", "P_DIPL_8"},  {"MOLINOSSTAT", "P_DIPL_9"},
                             {"FOCSTAT", "C_SP5"},         {"HSCSTAT", "C_SP6"}};
    const QString file = home->file("V0500.MDB");
    tnk::test::MakeOldLog(file, "0500");
    // The former tables know only the QSO number. Number 7 leads through the LOGBOOK row to
    // P_QTHID 1 and C_CALLID 1, where the keys have to arrive.
    QStringList setup = {"INSERT INTO PQTH (P_QTHID, P_CALLID) VALUES (1, 1)",
                         "INSERT INTO CALLBOOK (C_CALLID, C_CALL) VALUES (1, 'DL1AA')",
                         "INSERT INTO LOGBOOK (L_QSONR, L_CALL, L_CALLID, L_QTHID, L_CONDID, L_BANDID, "
                         "L_MODEID, L_Incomplete) VALUES (7, 'DL1AA', 1, 1, 0, 5, 1, 0)"};
    // Each key carries the name of its table, as K-DCCSTAT, so a key that lands in the wrong field
    // is noticed.
    for (const Former &f : former) {
        setup
            << QStringLiteral("CREATE TABLE %1 (S_QSONR INTEGER PRIMARY KEY, S_KEY VARCHAR(40))").arg(f.table)
            << QStringLiteral("INSERT INTO %1 VALUES (7, 'K-%1')").arg(f.table);
    }
    ExecOn(file, setup);

    // Before the steps were built the upgrade left the tables; the next opening moves them.
    Connect(file);
    ASSERT_TRUE(MainConnection().TableOrViewExists("DCCSTAT"));
    // The steps run while a log connects, so it has to be closed and opened again after they are
    // registered.
    DBForm().CloseLogDB();
    RegisterStatUpkeepHooks();
    Connect(file);
    for (const Former &f : former) {
        const bool call = QLatin1String(f.field).startsWith(u'C');
        const QVariant key =
            Scalar(call ? QStringLiteral("SELECT %1 FROM CALLBOOK WHERE C_CALLID = 1").arg(f.field)
                        : QStringLiteral("SELECT %1 FROM PQTH WHERE P_QTHID = 1").arg(f.field));
        EXPECT_EQ(key.toString(), QStringLiteral("K-%1").arg(f.table)) << f.table;
        EXPECT_FALSE(MainConnection().TableOrViewExists(f.table)) << f.table;
    }

    // A fresh 0500 log with the steps registered moves its keys in the upgrade itself.
    DBForm().CloseLogDB();
    const QString fresh = home->file("FRESH.MDB");
    tnk::test::MakeOldLog(fresh, "0500");
    // Only DCCSTAT exists in this log; the other seven tables are absent, which must not bring up
    // a message about the keys of the statistics.
    ExecOn(fresh, {"INSERT INTO PQTH (P_QTHID, P_CALLID) VALUES (1, 1)",
                   "INSERT INTO LOGBOOK (L_QSONR, L_CALL, L_CALLID, L_QTHID, L_CONDID, L_BANDID, L_MODEID, "
                   "L_Incomplete) VALUES (7, 'DL1AA', 1, 1, 0, 5, 1, 0)",
                   "CREATE TABLE DCCSTAT (S_QSONR INTEGER PRIMARY KEY, S_KEY VARCHAR(40))",
                   "INSERT INTO DCCSTAT VALUES (7, 'DCC-1')"});
    // Messages from the openings above must not count in the check at the end.
    boxes.clear();
    Connect(fresh);
    EXPECT_EQ(Scalar("SELECT P_DIPL_5 FROM PQTH WHERE P_QTHID = 1").toString(), "DCC-1");
    EXPECT_FALSE(MainConnection().TableOrViewExists("DCCSTAT"));
    EXPECT_TRUE(boxTexts().filter("Schlüssel der Statistiken").isEmpty());
}

} // namespace
