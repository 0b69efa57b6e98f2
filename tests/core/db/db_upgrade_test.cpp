/*
 * Upgrades logs of many former versions by connecting to them and checks the resulting schema,
 * data, version, message boxes and error file. MakeOldLog or CreateLogFile makes a log, ExecOn or
 * a short-lived connection alters it, and Connect then opens it through the data module, whose
 * hook runs RunLogDBUpgrade. The seams and the hook are global, so the fixture resets the seams
 * before and after a test; it installs the hook and opens the statistics database before any
 * connect. Version 4 logs are upgraded in a copy, so the log open afterwards need not be logFile.
 * Tests that connect to several logs close each one with CloseLogDB first.
 */
#include "core/db/data_module.h"
#include "core/db/db_upgrade.h"

#include "core/base/settings_file.h"
#include "core/db/stat_schema.h"
#include "core/fixtures/log_db_fixture.h"
#include "core/seams/country_seam.h"
#include "core/seams/logview_seam.h"
#include "core/seams/not_available.h"
#include "core/seams/stats_seam.h"
#include "core/widgets/progress_display.h"
#include "core/widgets/splash_screen.h"
#include "support/widget_probe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>

#include <algorithm>
#include <vector>

using namespace tnk::test;

namespace {

// Runs the statements in order over a connection of its own, which is gone on return, so the log
// is free again before the data module opens it.
void ExecOn(const QString &file, const QStringList &statements)
{
    TZDQ_ADOConnection c;
    c.SetDatabase(file);
    c.Open();
    for (const QString &statement : statements)
        c.Execute(statement);
}

// Every table and column a new log database has.
QStringList SchemaOf(const QString &file)
{
    TZDQ_ADOConnection c;
    c.SetDatabase(file);
    c.Open();
    QStringList items;
    // Each item has the form TABLE.COLUMN in capitals, so a name spelled in another case in an
    // upgraded log does not count as missing.
    for (const QString &table : c.Jet().localTableNames())
        for (const tnk::jet::ColumnInfo &column : c.Jet().columns(table))
            items.append((table + u'.' + column.name).toUpper());
    return items;
}

class LogUpgrade : public DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        ResetSeams();
        LogDBUpgradeHook() = RunLogDBUpgrade;
        CreateNewStatDatabase(statFile);
        DBForm().MyStatDB->SetDatabase(statFile);
        DBForm().MyStatDB->Open();
        // The name matters: the upgrade derives the names of its copy and its report from it, such
        // as MYLOG_V5.MDB and MYLOGV5Mig_Stat_Fields.TXT.
        logFile = home->file(QStringLiteral("MYLOG.MDB"));
    }
    void TearDown() override
    {
        ResetSeams();
        DataModuleTest::TearDown();
    }
    void Connect(const QString &file)
    {
        DBForm().MTNKDB->SetDatabase(file);
        DBForm().Connect(SettingsIni());
    }
    // The log that is open now. After a version 4 upgrade this is the copy and not the file that
    // was passed to Connect.
    TZDQ_ADOConnection &Log() { return *DBForm().MTNKDB; }
    QString ErrorFile() const { return QString::fromUtf8(home->readFile(MigrationErrorFileName)); }
    QString Version()
    {
        return Scalar(QStringLiteral("select Info from Version where ID = \"VERSION\"")).toString();
    }
    // Reads SQLite's own index list of the table SCHEDULE, where the column "unique" is 1 for a
    // unique index. The brackets are needed because UNIQUE is an SQL keyword.
    bool UniqueIndex(const QString &name)
    {
        return Log()
                   .Jet()
                   .scalar(
                       QStringLiteral("select [unique] from pragma_index_list('SCHEDULE') where name = '") +
                       name + u'\'')
                   .toInt() == 1;
    }
};

TEST(VersionCompare, ComparesAsText)
{
    EXPECT_TRUE(VersionBelow(QString(), "0204"));
    // A text that is the beginning of another sorts before it, so "045" is below "0450". The first
    // differing character decides otherwise: "1" is not below "0503", although as a number it
    // would be.
    EXPECT_TRUE(VersionBelow(QStringLiteral("045"), "0450"));
    EXPECT_TRUE(VersionBelow(QStringLiteral("0310"), "0311"));
    EXPECT_FALSE(VersionBelow(QStringLiteral("0311"), "0311"));
    EXPECT_FALSE(VersionBelow(QStringLiteral("1"), "0503"));
}

TEST_F(LogUpgrade, ThresholdsAroundTheIndexRebuild)
{
    struct Case {
        const char *version;
        bool scheduleStep; // step 7: DESCCALL and the plain schedule index
        bool indexRebuild; // step 8
    };
    // The rebuild does not follow a plain threshold: 0311 and 0321 get it, but 0312 between them
    // does not, and 0310 gets the schedule step instead.
    for (const Case &test : {Case{"0310", true, false}, Case{"0311", false, true}, Case{"0312", false, false},
                             Case{"0321", false, true}}) {
        SCOPED_TRACE(test.version);
        const QString file = home->file(QStringLiteral("L%1.MDB").arg(QLatin1String(test.version)));
        MakeOldLog(file, QLatin1String(test.version));
        // The index is dropped beforehand, so finding it after the connect proves that the rebuild
        // ran.
        ExecOn(file, {QStringLiteral("Drop INDEX LOGBOOK_CALL ON LOGBOOK")});
        // From 0311 on the column is removed first; if it were there after the connect, only step
        // 7 could have added it. The check then looks in PRIV_STAT, the name that the table STAT
        // has after the upgrade.
        if (!VersionBelow(QLatin1String(test.version), "0311"))
            ExecOn(file, {QStringLiteral("Alter TABLE STAT Drop COLUMN DESCCALL")});
        Connect(file);
        EXPECT_EQ(Version(), QStringLiteral("0503"));
        EXPECT_EQ(Log().ColumnExists(QStringLiteral("PRIV_STAT"), QStringLiteral("DESCCALL")),
                  test.scheduleStep);
        // Step 7 replaces the unique schedule index by a plain one, so the index stays unique
        // exactly in the cases where that step is skipped.
        EXPECT_EQ(UniqueIndex(QStringLiteral("SCHEDULE_Date")), !test.scheduleStep);
        EXPECT_EQ(Log().Jet().indexNames(QStringLiteral("LOGBOOK")).contains(QStringLiteral("LOGBOOK_CALL")),
                  test.indexRebuild);
        DBForm().CloseLogDB();
    }
}

TEST_F(LogUpgrade, EmptyVersionTableRunsEveryStepToTheCurrentSchema)
{
    const QString fresh = home->file(QStringLiteral("FRESH.MDB"));
    CreateLogFile(fresh);
    MakeOldLog(logFile, QString());
    Connect(logFile);
    // A log without a version is treated like a version 4 file: the work is done in a copy with
    // _V5 added to the name.
    EXPECT_EQ(Log().Database(), home->file(QStringLiteral("MYLOG_V5.MDB")));
    EXPECT_EQ(Version(), QStringLiteral("0503"));
    const QStringList upgraded = SchemaOf(Log().Database());
    // The comparison goes one way only. Whatever a new log has must be in the upgraded one, but
    // tables that only the old log had, such as MYCONDSO, may remain.
    for (const QString &column : SchemaOf(fresh))
        EXPECT_TRUE(upgraded.contains(column)) << column.toStdString();
    EXPECT_TRUE(Log().TableOrViewExists(QStringLiteral("VersionCheck04")));
    EXPECT_TRUE(Log().TableOrViewExists(QStringLiteral("MYCONDSO")));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from Bands where BandID = 0")).toInt(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from BANDPlan")).toInt(), 19);
    EXPECT_EQ(Scalar(QStringLiteral("select Info from Version where ID = \"OrigDB\"")).toString(), logFile);
    EXPECT_FALSE(QFileInfo::exists(home->file(MigrationErrorFileName))) << ErrorFile().toStdString();
}

TEST_F(LogUpgrade, CurrentVersionRunsNoScript)
{
    CreateLogFile(logFile);
    // The first connect may still add things to a new file, so the state to compare with is taken
    // after it and the second connect is the one under test.
    Connect(logFile);
    DBForm().CloseLogDB();
    const auto snapshot = [this] {
        TZDQ_ADOConnection c;
        c.SetDatabase(logFile);
        c.Open();
        QStringList rows;
        // sqlite_master holds the definition of each table, index and view, so any schema
        // statement that changed something would show up as a difference; changed rows would not.
        tnk::jet::Query query = c.Jet().query(QStringLiteral("select type, name, sql from sqlite_master"));
        while (query.next())
            rows.append(query.value(0).toString() + query.value(1).toString() + query.value(2).toString());
        return rows;
    };
    const QStringList before = snapshot();
    // Forgets the boxes of the first connect, so that the check below speaks of the second one
    // alone.
    boxes.clear();
    Connect(logFile);
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join(u'|').toStdString();
    EXPECT_FALSE(QFileInfo::exists(home->file(MigrationErrorFileName)));
    EXPECT_EQ(Log().Database(), logFile);
}

TEST_F(LogUpgrade, FailingLoggedStatementIsWrittenAfterSQL)
{
    MakeOldLog(logFile, QStringLiteral("0412"));
    // Without this column one UPDATE of the upgrade must fail. The failure is only written to the
    // error file, and the upgrade still reaches 0503.
    ExecOn(logFile, {QStringLiteral("Alter TABLE LOGBOOK Drop COLUMN L_RSTSNR")});
    Connect(logFile);
    const QStringList lines = ErrorFile().split(u'\n');
    const qsizetype at =
        lines.indexOf(QStringLiteral("UPDATE Logbook set L_RSTSNR = 0 where L_RSTSNR is Null"));
    // Has to be above 0 and not just found: indexOf gives -1 for a missing line, and the next
    // check reads the line before this one.
    ASSERT_GT(at, 0) << ErrorFile().toStdString();
    EXPECT_EQ(lines.at(at - 1), QStringLiteral("SQL:"));
    EXPECT_EQ(Version(), QStringLiteral("0503"));
}

// A QSO of the fixture logs with the own-station row it was logged under.
void AddQso(TZDQ_ADOConnection &c, int nr, const QString &date, int condId)
{
    c.Execute(
        QStringLiteral("INSERT INTO LOGBOOK (L_CALLID, L_CALL, L_QSONR, L_CONDID, L_DATE, L_TIME, L_BANDID, "
                       "L_MODEID) VALUES (1, \"DL1AB\", :N, :C, :D, #12:00:00#, 5, 3)"),
        {{QStringLiteral("N"), nr},
         {QStringLiteral("C"), condId},
         {QStringLiteral("D"), QDate::fromString(date, Qt::ISODate)}});
}

TEST_F(LogUpgrade, Version4FileIsCopiedToTheNextFreeName)
{
    MakeOldLog(logFile, QStringLiteral("0413"));
    // Takes the first name the copy would get, so the upgrade has to move on to MYLOG_V5-1.MDB and
    // leave this file alone.
    home->writeFile(QStringLiteral("MYLOG_V5.MDB"), "not mine");
    const auto bytesOf = [](const QString &file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray originalBytes = bytesOf(logFile);
    // bytesOf returns an empty array when the file cannot be opened, so without this check two
    // failed reads would count as an unchanged file.
    ASSERT_FALSE(originalBytes.isEmpty());
    Connect(logFile);
    // Nothing is written to the original: the counters' row goes into the copy.
    EXPECT_EQ(bytesOf(logFile), originalBytes);
    const QString copy = home->file(QStringLiteral("MYLOG_V5-1.MDB"));
    // The new path has to reach the connection, the log state and the LOGDB setting alike; if the
    // setting kept the old name, the next start would take the original again.
    EXPECT_EQ(Log().Database(), copy);
    EXPECT_EQ(LogDBState().LogDBFileName, copy);
    EXPECT_EQ(SettingsIni().ReadString(QStringLiteral("COMMON"), QStringLiteral("LOGDB")), copy);
    ASSERT_FALSE(boxes.empty());
    EXPECT_TRUE(boxes.front().text.contains(copy)) << boxes.front().text.toStdString();
    EXPECT_EQ(home->readFile(QStringLiteral("MYLOG_V5.MDB")), QByteArray("not mine"));
    EXPECT_EQ(Version(), QStringLiteral("0503"));

    TZDQ_ADOConnection original;
    original.SetDatabase(logFile);
    original.Open();
    // The original is opened directly, past the data module, so looking at it does not upgrade it.
    EXPECT_EQ(original.Scalar(QStringLiteral("select Info from Version where ID = \"VERSION\"")).toString(),
              QStringLiteral("0413"));
    EXPECT_TRUE(original.TableOrViewExists(QStringLiteral("MYCONDS")));
}

TEST_F(LogUpgrade, Version4DataIsMigrated)
{
    MakeOldLog(logFile, QStringLiteral("0403"));
    {
        TZDQ_ADOConnection c;
        c.SetDatabase(logFile);
        c.Open();
        const QString insert = QStringLiteral(
            "INSERT INTO MYCONDS (MY_CONDID, MY_STATION, MY_CALL, MY_QTH, MY_TIMEDIFF, MY_RIG, MY_ANTENNA, "
            "MY_POWER, MY_REMARK, MY_START) VALUES (:I, :S, \"VU2XY\", \"Pune\", 5.5, \"IC-7300\", "
            "\"Dipole\", 100, "
            "\"\", #01/02/2004#)");
        // The two rows differ only in number and station name. Their equal QTH data and equal
        // equipment must therefore merge into one row each, while the two names give two events.
        c.Execute(insert, {{QStringLiteral("I"), 1}, {QStringLiteral("S"), QStringLiteral("Home")}});
        c.Execute(insert, {{QStringLiteral("I"), 2}, {QStringLiteral("S"), QStringLiteral("Contest")}});
        // The numbers are deliberately out of date order: by date the QSOs run 11, 12, 10, so
        // resequencing gives number 11 the sequence 1 and number 10 the sequence 3.
        AddQso(c, 10, QStringLiteral("2004-03-01"), 2);
        AddQso(c, 11, QStringLiteral("2004-01-01"), 1);
        AddQso(c, 12, QStringLiteral("2004-02-01"), 7); // no own-station row
        c.Execute(QStringLiteral(
            "INSERT INTO STAT (STATID, NAME, CHECKSQL) VALUES (5, \"mine\", \"L_CALL LIKE 'DL*'\")"));
        c.Execute(QStringLiteral("INSERT INTO STAT (STATID, NAME) VALUES (6, \"dxcc\")"));
        c.Execute(QStringLiteral(
            "INSERT INTO PQTH (P_QTHID, P_CALLID, P_DXCC, P_SUB_REGION) VALUES (1, 1, \"W\", \"NY_KINGS\")"));
        c.Execute(QStringLiteral(
            "INSERT INTO PQTH (P_QTHID, P_CALLID, P_DXCC, P_SUB_REGION) VALUES (2, 1, \"DL\", \"BY_MUC\")"));
    }
    Connect(logFile);
    EXPECT_FALSE(QFileInfo::exists(home->file(MigrationErrorFileName))) << ErrorFile().toStdString();

    // One QTH and one working condition, but an event per station name.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from MYQTH")).toInt(), 1);
    // The condition leaves out rows with the number 0 or below, so only the rows made from the old
    // data are counted here and for the events.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from WCONDS where MY_WCONDID > 0")).toInt(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from Events where MY_EVENTID > 0")).toInt(), 2);
    EXPECT_DOUBLE_EQ(Scalar(QStringLiteral("select MY_TIMEDIFF from MYQTH")).toDouble(), 5.5);
    const QVariant qth = Scalar(QStringLiteral("select MY_QTHID from MYQTH"));
    EXPECT_EQ(Scalar(QStringLiteral("select L_MyQTHID from Logbook where L_QSONR = 10")), qth);
    EXPECT_EQ(Scalar(QStringLiteral("select L_MyQTHID from Logbook where L_QSONR = 11")), qth);
    EXPECT_EQ(Scalar(QStringLiteral("select MY_EVENT from Events, Logbook where MY_EVENTID = L_MyEventID and "
                                    "L_QSONR = 10"))
                  .toString(),
              QStringLiteral("Contest"));
    // This QSO refers to own-station row 7, which does not exist. It must survive the migration
    // with an empty reference, neither lost nor attached to some other QTH.
    EXPECT_TRUE(Scalar(QStringLiteral("select L_MyQTHID from Logbook where L_QSONR = 12")).isNull());

    // Older steps on the data: resequencing, wildcards, sub-regions.
    EXPECT_EQ(Scalar(QStringLiteral("select L_QSOSeqNR from Logbook where L_QSONR = 11")).toInt(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("select L_QSOSeqNR from Logbook where L_QSONR = 10")).toInt(), 3);
    // The old wildcard * becomes the SQL wildcard %, so 'DL*' turns into 'DL%'. The statistic
    // named "dxcc" is gone after the upgrade, while the operator's own one stays.
    EXPECT_EQ(Scalar(QStringLiteral("select CHECKSQL from PRIV_STAT where STATID = 5")).toString(),
              QStringLiteral("L_CALL LIKE 'DL%'"));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from PRIV_STAT where STATID = 6")).toInt(), 0);
    // The underscore becomes a hyphen for the W entry, NY_KINGS to NY-KINGS, but the DL entry
    // keeps BY_MUC, so the change depends on the country.
    EXPECT_EQ(Scalar(QStringLiteral("select P_SUB_REGION from PQTH where P_QTHID = 1")).toString(),
              QStringLiteral("NY-KINGS"));
    EXPECT_EQ(Scalar(QStringLiteral("select P_SUB_REGION from PQTH where P_QTHID = 2")).toString(),
              QStringLiteral("BY_MUC"));
    EXPECT_TRUE(home->readFile(QStringLiteral("MYLOGV5Mig_Stat_Fields.TXT")).contains("\"mine\""));
    EXPECT_EQ(UpgradeState().V5MigrationPrefix, QStringLiteral("MYLOGV5Mig_"));
}

// An old log renumbered while it is upgraded at start-up: the splash screen shows its gauge moving
// with the renumbering and puts it away when that is done.
TEST_F(LogUpgrade, TheSplashScreensGaugeMovesWhileAnOldLogIsRenumbered)
{
    MakeOldLog(logFile, QStringLiteral("0403"));
    {
        TZDQ_ADOConnection c;
        c.SetDatabase(logFile);
        c.Open();
        for (int n = 1; n <= 25; ++n)
            AddQso(c, n, QDate(2004, 1, 1).addDays(n).toString(Qt::ISODate), 0);
    }
    // The progress display is global, so it is put back by a destructor, which also runs when
    // something throws in between.
    const struct KeepDisplay {
        TProgressDisplay kept = ProgressDisplay();
        ~KeepDisplay() { ProgressDisplay() = kept; }
    } keep;
    InstallProgressDisplay();
    Tsplashscreen *splash = ShowSplashScreen();
    std::vector<int> drawn;
    {
        // Notes the gauge's value each time the gauge is painted, so a value that was set but
        // never drawn does not count. The block ends the watch right after the connect.
        const tnk::test::PaintWatch watch([&](QWidget *w) {
            if (w == splash->Gauge())
                drawn.push_back(splash->Gauge()->value());
        });
        Connect(logFile);
    }
    EXPECT_EQ(Scalar(QStringLiteral("SELECT max(L_QSOSeqNR) FROM Logbook")).toInt(), 25);
    // With 25 QSOs the values 11 and 21 lie in the middle of the renumbering; seeing them painted
    // shows that the gauge moved during the work and did not just jump to its end.
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), 11), drawn.end());
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), 21), drawn.end());
    EXPECT_EQ(splash->Gauge()->maximum(), 25);
    EXPECT_FALSE(splash->Gauge()->isVisible());
    ReleaseSplashScreen();
}

TEST_F(LogUpgrade, ReplicaIsReportedAndKeepsItsVersion)
{
    MakeOldLog(logFile, QStringLiteral("0413"));
    // A second statistic table blocks the rename, as the replica's lock does.
    ExecOn(logFile, {QStringLiteral("CREATE TABLE PRIV_STAT (STATID INTEGER)")});
    Connect(logFile);
    ASSERT_FALSE(boxes.empty());
    EXPECT_TRUE(boxes.back().text.startsWith(
        QStringLiteral("This is a Replicate of the original Log Database, it can "
                       "not be migrated")))
        << boxes.back().text.toStdString();
    // The blocked rename stops the migration early: the new version is not written and the table
    // MYQTH is not made.
    EXPECT_EQ(Version(), QStringLiteral("0413"));
    EXPECT_FALSE(Log().TableOrViewExists(QStringLiteral("MYQTH")));
}

TEST_F(LogUpgrade, OnlyVersion0500GetsTheSafetyCopy)
{
    for (const char *version : {"0500", "0501"}) {
        SCOPED_TRACE(version);
        // Both counters start again for each version. The replaced functions count a call and
        // return true, as the counter is above 0 from the first call on.
        int moves = 0, resolves = 0;
        StatsSeam().MoveStandardStatisticTables = [&moves] { return ++moves > 0; };
        StatsSeam().ResolveStatConflictsFromFile = [&resolves] { return ++resolves > 0; };
        const QString file = home->file(QStringLiteral("V%1.MDB").arg(QLatin1String(version)));
        MakeOldLog(file, QLatin1String(version));
        Connect(file);
        const bool is0500 = QLatin1String(version) == QLatin1String("0500");
        EXPECT_EQ(QFileInfo::exists(home->file(QStringLiteral("V%1_BAK.MDB").arg(QLatin1String(version)))),
                  is0500);
        // The two versions take different ways: 0500 moves the standard statistics and gets the
        // copy V0500_BAK.MDB, 0501 resolves conflicts from the file instead. Both are upgraded in
        // place under their own name.
        EXPECT_EQ(moves, is0500 ? 1 : 0);
        EXPECT_EQ(resolves, is0500 ? 0 : 1);
        EXPECT_EQ(Log().Database(), file);
        EXPECT_EQ(Version(), QStringLiteral("0503"));
        DBForm().CloseLogDB();
    }
}

TEST_F(LogUpgrade, StatisticKeysWaitingForTheirMoveStayInTheirTablesAndTheOperatorIsTold)
{
    // The move of the standard statistics' keys is not built in: their tables stay as they are.
    MakeOldLog(logFile, QStringLiteral("0500"));
    // One table has a row and the other is empty, and the message must name both, so being empty
    // does not keep a table out of it.
    ExecOn(logFile,
           {QStringLiteral("CREATE TABLE DCCSTAT (S_QSONR INTEGER PRIMARY KEY, S_KEY VARCHAR(40))"),
            QStringLiteral("INSERT INTO DCCSTAT VALUES (7, 'DCC-123')"),
            QStringLiteral("CREATE TABLE FOCSTAT (S_QSONR INTEGER PRIMARY KEY, S_KEY VARCHAR(40))")});
    Connect(logFile);
    EXPECT_EQ(Version(), QStringLiteral("0503"));
    EXPECT_EQ(Scalar(QStringLiteral("select S_KEY from DCCSTAT where S_QSONR = 7")).toString(),
              QStringLiteral("DCC-123"));
    EXPECT_TRUE(Log().TableOrViewExists(QStringLiteral("FOCSTAT")));
    const QStringList told = boxTexts().filter(QStringLiteral("Schlüssel der Statistiken"));
    // Exactly one box about the keys, listing both tables together, not one box per table.
    ASSERT_EQ(told.size(), 1) << boxTexts().join(" | ").toStdString();
    EXPECT_TRUE(told[0].contains(QStringLiteral("DCCSTAT, FOCSTAT")) &&
                told[0].contains(QStringLiteral("bleiben unverändert")))
        << told[0].toStdString();

    // A log without such tables has nothing waiting and hears nothing of it.
    DBForm().CloseLogDB();
    boxes.clear();
    const QString plain = home->file(QStringLiteral("PLAIN.MDB"));
    MakeOldLog(plain, QStringLiteral("0500"));
    Connect(plain);
    EXPECT_EQ(Version(), QStringLiteral("0503"));
    EXPECT_TRUE(boxTexts().filter(QStringLiteral("Schlüssel der Statistiken")).isEmpty());
}

TEST_F(LogUpgrade, CE9BecomesKC4OnlyWhenTheCountryDatabaseKnowsIt)
{
    for (const bool known : {false, true}) {
        SCOPED_TRACE(known);
        // The answer is captured by value, because the seam outlives this pass of the loop and its
        // variable.
        CountrySeam().CountryHasKC4 = [known] { return known; };
        const QString file = home->file(known ? QStringLiteral("K.MDB") : QStringLiteral("U.MDB"));
        // The log has the current version already, so this conversion does not depend on the log's
        // own version number.
        CreateLogFile(file);
        ExecOn(file, {QStringLiteral("INSERT INTO PQTH (P_QTHID, P_CALLID, P_DXCC) VALUES (1, 1, \"CE9\")")});
        Connect(file);
        EXPECT_EQ(Scalar(QStringLiteral("select P_DXCC from PQTH")).toString(),
                  known ? QStringLiteral("KC4") : QStringLiteral("CE9"));
        // The COUNTRY row moves on to 0001 only when the conversion was possible. With an unknown
        // KC4 it stays at 0000 and the QTH keeps CE9.
        EXPECT_EQ(Scalar(QStringLiteral("select Info from Version where ID = \"COUNTRY\"")).toString(),
                  known ? QStringLiteral("0001") : QStringLiteral("0000"));
        DBForm().CloseLogDB();
    }
}

TEST_F(LogUpgrade, ReportBandsAndModesBecomeGroupNames)
{
    // Only the IDs 1 and 3 have a band group here; any other ID gives an empty name.
    CountrySeam().BandGroupNameOfRepID = [](int id) {
        return id == 1 ? QStringLiteral("160m") : id == 3 ? QStringLiteral("40m") : QString();
    };
    CountrySeam().ModeGroupNameOfRepID = [](int id) { return id == 2 ? QStringLiteral("CW") : QString(); };
    const QString converted = home->file(QStringLiteral("C.MDB"));
    const QString done = home->file(QStringLiteral("D.MDB"));
    for (const QString &file : {converted, done}) {
        MakeOldLog(file, QStringLiteral("0502"));
        TZDQ_ADOConnection c;
        c.SetDatabase(file);
        c.Open();
        const QString insert =
            QStringLiteral("INSERT INTO STATREP (REPID, NAME, BANDS, MODES) VALUES (:I, \"r\", :B, :M)");
        // The old format holds one character per ID. The characters 1, 9 and 3 become
        // "160m","40m": each known ID turns into a quoted name, the order is kept, and 9 is
        // dropped because it has no group.
        c.Execute(insert, {{QStringLiteral("I"), 1},
                           {QStringLiteral("B"), QString(QChar(1)) + QChar(9) + QChar(3)},
                           {QStringLiteral("M"), QString(QChar(2))}});
        // The second file also gets a report that holds names already. That marks the whole file
        // as converted, so its first report must keep the raw characters even though they look
        // unconverted.
        if (file == done)
            c.Execute(insert, {{QStringLiteral("I"), 2},
                               {QStringLiteral("B"), QStringLiteral("\"20m\"")},
                               {QStringLiteral("M"), QStringLiteral("\"SSB\"")}});
    }
    Connect(converted);
    EXPECT_EQ(Scalar(QStringLiteral("select BANDS from STATREP")).toString(),
              QStringLiteral("\"160m\",\"40m\""));
    EXPECT_EQ(Scalar(QStringLiteral("select MODES from STATREP")).toString(), QStringLiteral("\"CW\""));
    EXPECT_TRUE(Log().ColumnExists(QStringLiteral("STATREP"), QStringLiteral("StatID")));
    DBForm().CloseLogDB();

    Connect(done);
    EXPECT_EQ(Scalar(QStringLiteral("select BANDS from STATREP where REPID = 1")).toString(),
              QString(QChar(1)) + QChar(9) + QChar(3));
}

TEST_F(LogUpgrade, ALogOfTheFormerBandsAndModesGainsTheADIFOnesOnceAndKeepsItsIds)
{
    // A log as the program delivered it before, then edited: 80m narrowed by the operator, a band of
    // its own under id 19, FT8 added by hand as mode 13.
    CreateLogFile(logFile);
    ExecOn(logFile,
           {"DELETE FROM BANDS WHERE BANDID > 18", "UPDATE BANDS SET LOW_FREQ = 1810 WHERE [BAND] = '160m'",
            "UPDATE BANDS SET HIGH_FREQ = 3700 WHERE [BAND] = '80m'",
            "UPDATE BANDS SET HIGH_FREQ = 7100 WHERE [BAND] = '40m'",
            "UPDATE BANDS SET HIGH_FREQ = 146000 WHERE [BAND] = '2m'",
            "UPDATE BANDPlan SET HIGH_FREQ = 7100 WHERE BANDPLANID = 7",
            "UPDATE BANDPlan SET HIGH_FREQ = 3800 WHERE BANDPLANID = 4",
            "INSERT INTO BANDS (BANDID, [BAND], LOW_FREQ, HIGH_FREQ) VALUES (19, 'Own', 26965, 27405)",
            "DELETE FROM MODES WHERE MODEID > 12", "INSERT INTO MODES (MODEID, MODE) VALUES (13, 'FT8')"});
    Connect(logFile);
    // Gives a band as "id:low-high", which puts the kept ID and the edges into one comparison, or
    // an empty string if the band is missing.
    const auto edges = [this](const char *band) {
        tnk::jet::Query q = MainConnection().OpenQuery(
            "SELECT BANDID, LOW_FREQ, HIGH_FREQ FROM BANDS WHERE [BAND] = :B", {{"B", QLatin1String(band)}});
        return q.next() ? QStringLiteral("%1:%2-%3")
                              .arg(q.value(0).toInt())
                              .arg(q.value(1).toInt())
                              .arg(q.value(2).toInt())
                        : QString();
    };
    // An edge that still has the former default is widened, here 1810 to 1800, while the
    // operator's 3700 for 80m is kept. The edges of the band "Own" stay as they are too.
    EXPECT_EQ(edges("160m"), "1:1800-2000");
    EXPECT_EQ(edges("80m"), "2:3500-3700"); // the operator's edges
    EXPECT_EQ(edges("40m"), "3:7000-7300");
    EXPECT_EQ(edges("2m"), "11:144000-148000");
    EXPECT_EQ(edges("Own"), "19:26965-27405");
    // The band plan is widened in the same way: 7100 becomes 7300 and 3800 becomes 4000.
    EXPECT_EQ(Scalar("SELECT HIGH_FREQ FROM BANDPlan WHERE BANDPLANID = 7").toInt(), 7300);
    EXPECT_EQ(Scalar("SELECT HIGH_FREQ FROM BANDPlan WHERE BANDPLANID = 4").toInt(), 4000);
    // The 15 bands the log lacked, under new ids.
    EXPECT_EQ(Scalar("SELECT Count(*) FROM BANDS WHERE BANDID > 0").toInt(), 34);
    // The former 18 bands and the operator's own one use the IDs up to 19, so the new ones start
    // at 20, and 19 + 15 gives the 34 counted above. Row 0 is left out of that count.
    EXPECT_EQ(Scalar("SELECT Min(BANDID) FROM BANDS WHERE [BAND] IN ('2190m', '60m', '4m', 'submm')").toInt(),
              20);
    // Equal counts mean that no ID was given twice, which matters because the QSOs refer to bands
    // by ID.
    EXPECT_EQ(Scalar("SELECT Count(DISTINCT BANDID) FROM BANDS").toInt(),
              Scalar("SELECT Count(*) FROM BANDS").toInt());
    // The mode added by hand keeps its ID, so QSOs logged with 13 still mean FT8, and modes added
    // by the upgrade get higher IDs.
    EXPECT_EQ(Scalar("SELECT MODEID FROM MODES WHERE MODE = 'FT8'").toInt(), 13);
    EXPECT_GT(Scalar("SELECT MODEID FROM MODES WHERE MODE = 'FT4'").toInt(), 13);
    EXPECT_EQ(Scalar("SELECT Count(*) FROM MODES WHERE MODE IN ('PKT', 'PAC')").toInt(), 0); // PACKET, PACTOR
    EXPECT_EQ(Scalar("SELECT Count(*) FROM MODES").toInt(), 63);
    EXPECT_EQ(Scalar("SELECT Info FROM Version WHERE ID = 'ADIFENUM'").toString(), "3.1.6");

    // Done once: a band the operator deletes afterwards stays deleted.
    Exec("DELETE FROM BANDS WHERE [BAND] = '60m'");
    DBForm().CloseLogDB();
    Connect(logFile);
    EXPECT_EQ(Scalar("SELECT Count(*) FROM BANDS WHERE [BAND] = '60m'").toInt(), 0);
    EXPECT_EQ(Scalar("SELECT Count(*) FROM BANDS WHERE BANDID > 0").toInt(), 33);
}

TEST_F(LogUpgrade, SixCharacterLocatorsAreWidenedOnceKeepingRowsAndIndexes)
{
    // A log of the former width, with a QTH in it.
    CreateLogFile(logFile);
    // Narrows the column of a new log, so that the connect finds the former width and has
    // something to widen.
    ExecOn(logFile, {"ALTER TABLE PQTH ALTER COLUMN P_QTHLOCATOR VARCHAR(6)",
                     "INSERT INTO PQTH (P_QTHID, P_CALLID, P_QTHLOCATOR) VALUES (77, 5, 'JO31AB')"});
    const auto width = [this] {
        for (const tnk::jet::ColumnInfo &column : Log().Jet().columns("PQTH"))
            if (column.name.compare("P_QTHLOCATOR", Qt::CaseInsensitive) == 0)
                return column.maxLength;
        // No such column, a value that cannot be mistaken for a width.
        return -1;
    };
    Connect(logFile);
    EXPECT_EQ(width(), 10);
    EXPECT_EQ(Scalar("SELECT P_QTHLOCATOR FROM PQTH WHERE P_QTHID = 77").toString(), "JO31AB");
    // Widening must not cost the table its index on the locator.
    EXPECT_TRUE(Log().Jet().indexNames("PQTH").contains("PQTH_QTHLOC", Qt::CaseInsensitive));
    // Ten characters fill the widened column completely. They have to come through the second
    // connect uncut, which they would not if the column were rebuilt at the old width.
    Exec("UPDATE PQTH SET P_QTHLOCATOR = 'JO31AB12CD' WHERE P_QTHID = 77");
    DBForm().CloseLogDB();
    Connect(logFile);
    EXPECT_EQ(Scalar("SELECT P_QTHLOCATOR FROM PQTH WHERE P_QTHID = 77").toString(), "JO31AB12CD");
}

TEST_F(LogUpgrade, PreparationLinksTheWorkTablesOfTheTemporaryDatabase)
{
    CreateLogFile(logFile);
    // GRPTemp lies in the log itself at first; the connect has to put a link to the temporary
    // database in its place. QSLTemp has no forerunner in the log and must be made and linked all
    // the same.
    ExecOn(logFile, {QStringLiteral("CREATE TABLE GRPTemp (GQSONR INTEGER NOT NULL)"),
                     QStringLiteral("SELECT * INTO LogbookTemp FROM Logbook")});
    const QString temp = home->file(QStringLiteral("TNKTemp.MDB"));
    tnk::jet::createDatabaseFile(temp);
    // A lock file without a running program behind it must not hinder the connect, which removes
    // it.
    home->writeFile(QStringLiteral("TNKTemp.ldb"), "lock");
    QStringList model;
    LogviewSeam().AddTableToQueryModel = [&model](const QString &table) { model.append(table); };
    std::vector<bool> missing;
    CountrySeam().RebuildBandGroups = [&missing](bool m) { missing.push_back(m); };

    Connect(logFile);
    EXPECT_FALSE(QFileInfo::exists(home->file(QStringLiteral("TNKTemp.ldb"))));
    EXPECT_TRUE(DBForm().TempDB->Connected());
    for (const char *table : {"GRPTemp", "QSLTemp"}) {
        EXPECT_EQ(Log().Jet().linkSource(QLatin1String(table)), temp) << table;
        EXPECT_TRUE(DBForm().TempDB->TableOrViewExists(QLatin1String(table))) << table;
    }
    // A copy of an empty log is left over from a finished sort: dropped without a question.
    EXPECT_FALSE(Log().TableOrViewExists(QStringLiteral("LogbookTemp")));
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join(u'|').toStdString();
    // The order is fixed only for the first five tables and the last two; for those in between it
    // is enough that they are in the list.
    EXPECT_EQ(model.mid(0, 5),
              (QStringList{QStringLiteral("GRPTemp"), QStringLiteral("QSLTemp"), QStringLiteral("AWARD_CTRL"),
                           QStringLiteral("QSLCardSort"), QStringLiteral("DXCC_Tab")}));
    EXPECT_TRUE(model.contains(QStringLiteral("V_SPFLDS")));
    EXPECT_TRUE(model.contains(QStringLiteral("INF_TNKCONST")));
    EXPECT_EQ(model.mid(model.size() - 2),
              (QStringList{QStringLiteral("BandXREF"), QStringLiteral("ModeXREF")}));
    // The band groups are rebuilt exactly once during the connect, and with true.
    EXPECT_EQ(missing, std::vector<bool>{true});
}

TEST_F(LogUpgrade, TemporaryDatabaseThatCannotBeMadeIsReportedAndTheLogStaysOpen)
{
    CreateLogFile(logFile);
    // A folder of that name stands where the file should go, so the temporary database cannot be
    // created. This must cost only the linked work tables and not the log connection.
    QDir(home->path()).mkdir(QStringLiteral("TNKTemp.MDB"));
    Connect(logFile);
    ASSERT_FALSE(boxes.empty());
    EXPECT_TRUE(boxTexts().join(u'|').contains(QStringLiteral("konnte nicht errstellt werden")))
        << boxTexts().join(u'|').toStdString();
    EXPECT_TRUE(Log().Connected());
    EXPECT_FALSE(Log().TableOrViewExists(QStringLiteral("GRPTemp")));
}

TEST_F(LogUpgrade, InterruptedSortIsOfferedAtConnectAndNoKeepsTheLogWithTheCopyAside)
{
    CreateLogFile(logFile);
    {
        TZDQ_ADOConnection c;
        c.SetDatabase(logFile);
        c.Open();
        AddQso(c, 1, QStringLiteral("2004-01-01"), 0);
        AddQso(c, 2, QStringLiteral("2004-01-02"), 0);
        // The copy holds both QSOs, and then one is deleted from the log. This is the state of a
        // sort that stopped halfway, with the copy holding more than the log.
        c.Execute(QStringLiteral("SELECT * INTO LogbookTemp FROM Logbook"));
        c.Execute(QStringLiteral("Delete from Logbook where L_QSONR = 2"));
    }
    answers = {TMsgBox::No};
    Connect(logFile);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.front().buttons, TMsgBox::Yes | TMsgBox::No);
    // After No the copy is not thrown away but kept as LogbookSortCopy with its 2 QSOs, while the
    // log stays at 1. With LogbookTemp gone from the log, the name no longer marks an interrupted
    // sort.
    EXPECT_FALSE(MainConnection().TableOrViewExists(QStringLiteral("LogbookTemp")));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from LogbookSortCopy")).toInt(), 2);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from Logbook")).toInt(), 1);
}

TEST_F(LogUpgrade, ExceptionEndsTheUpgradeAfterSavingTheErrorList)
{
    int reloads = 0;
    StatsSeam().ReloadSTCheckStatList = [&reloads] { ++reloads; };
    MakeOldLog(logFile, QStringLiteral("0501"));
    // The missing column makes an UPDATE fail that belongs in the error list, so there is an entry
    // to look for although the connect itself ends with an exception.
    ExecOn(logFile, {QStringLiteral("Alter TABLE LOGBOOK Drop COLUMN L_QSL_Send_date"),
                     QStringLiteral("Drop TABLE MYCONDSO")});
    EXPECT_THROW(Connect(logFile), tnk::jet::DbError);
    EXPECT_TRUE(ErrorFile().contains(QStringLiteral("SQL:\nUpdate Logbook set L_QSL_Send_date = NULL where "
                                                    "L_QSL_Send_date = 0")))
        << ErrorFile().toStdString();
    // The check statistics are reloaded once even though the upgrade was broken off.
    EXPECT_EQ(reloads, 1);
}

} // namespace

TEST_F(LogUpgrade, AnSTCheckWithoutTheSpecialFieldsIsMadeAnewAtConnect)
{
    CreateLogFile(logFile);
    // Replaces the table by a small one without the special fields, holding one row whose fate
    // shows whether the table was extended or made anew.
    ExecOn(logFile, {QStringLiteral("Drop TABLE STCHECK"),
                     QStringLiteral("CREATE TABLE STCHECK (ID INTEGER NOT NULL, P_DXCC VARCHAR(6), "
                                    "CONSTRAINT STCHECK_PK PRIMARY KEY (ID))"),
                     QStringLiteral("INSERT INTO STCHECK (ID, P_DXCC) VALUES (1, 'DL')")});
    Connect(logFile);
    for (const char *column :
         {"L_SPEZ", "L_SAT_MODE", "L_SAT_NAME", "P_DIPL_1", "P_DIPL_15", "C_SP1", "C_SP15"})
        EXPECT_TRUE(Log().ColumnExists(QStringLiteral("STCHECK"), QLatin1String(column))) << column;
    // The row is gone, so the table was created again and not altered. Its content is therefore
    // lost whenever the fields are missing, and the second connect below shows that a complete
    // table is left alone.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM STCHECK")).toInt(), 0);

    // A current one keeps its rows.
    Exec(QStringLiteral("INSERT INTO STCHECK (ID, L_SPEZ) VALUES (1, 'X')"));
    DBForm().CloseLogDB();
    Connect(logFile);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM STCHECK")).toInt(), 1);
}
