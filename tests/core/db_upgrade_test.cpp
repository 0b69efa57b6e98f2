/*
 * Exercises the upgrade of old log databases that takes place while the data module connects. A
 * log file is created with the current schema and then stripped back to an older state, newest
 * additions first, because later removals work on the table names that earlier ones leave behind.
 * Connecting the module to that file must bring it up to version 0503, and the tests read the
 * result through the module's own connection. The fixture opens a statistics database before a
 * test connects, and the databases live in the temporary home of the base fixture.
 */
#include "core/db_upgrade.h"

#include "core/neighbour_services.h"
#include "core/settings_file.h"
#include "core/stat_schema.h"
#include "log_db_fixture.h"

#include <QFile>
#include <QFileInfo>

using namespace tnk::test;

namespace {

// A log database as an older version left it: the current schema without what the ladder adds from
// that version on.
void MakeOldLog(const QString &file, const QString &version)
{
    CreateLogFile(file);
    TZDQ_ADOConnection c;
    c.SetDatabase(file);
    c.Open();
    // The thresholds compare as text, so an empty version is below each of them and runs every
    // block. "0412" runs the blocks for 0503, 0502 and 0450 and skips the rest.
    const auto below = [&version](const char *threshold) { return VersionBelow(version, threshold); };
    const auto dropColumns = [&c](const char *table, const QStringList &columns) {
        for (const QString &column : columns)
            c.Execute(QStringLiteral("Alter TABLE %1 Drop COLUMN %2").arg(QLatin1String(table), column));
    };
    // Both ends are included: "P_DIPL_" with 6 and 15 gives the ten names P_DIPL_6 to P_DIPL_15.
    const auto numbered = [](const char *prefix, int from, int to) {
        QStringList names;
        for (int n = from; n <= to; ++n)
            names.append(QLatin1String(prefix) + QString::number(n));
        return names;
    };
    if (below("0503")) {
        // Views and stored procedures go before the tables and columns, so that none is left
        // naming something already dropped.
        for (const QString &view : c.Jet().viewNames())
            c.Jet().dropView(view);
        for (const QString &procedure : c.Jet().procedureNames())
            c.Jet().dropProcedure(procedure);
        c.Execute(QStringLiteral("Drop TABLE SORTRULE"));
        c.Execute(QStringLiteral("Drop TABLE AWARD_CTRL"));
        dropColumns("CALLBOOK", {"C_STREET", "C_AddrName", "C_City", "C_ZIP", "C_REGION", "C_Country",
                                 "C_DXCC", "C_PrefixNR", "C_IsQSLMgr"});
        dropColumns("STATREP", {"Events", "RepType", "StatID"});
    }
    if (below("0502")) {
        for (const char *table : {"MYQTH", "WCONDS", "Events", "QSLTEXT"})
            c.Execute(QStringLiteral("Drop TABLE %1").arg(QLatin1String(table)));
        dropColumns("LOGBOOK", {"L_MyQTHID", "L_MyCondID", "L_MyEventID"});
        dropColumns("PQTH", numbered("P_DIPL_", 6, 15));
        dropColumns("CALLBOOK", numbered("C_SP", 5, 15));
        // The older table of station conditions comes back under the name its version used. "0412"
        // gets MYCONDS without MY_LOTWSTATION, while "0450" gets MYCONDSO with that column at the
        // end.
        c.Execute(
            QStringLiteral("CREATE TABLE %1 (MY_CONDID SMALLINT NOT NULL, MY_STATION VARCHAR(20), MY_CALL "
                           "VARCHAR(20), MY_OPERATOR VARCHAR(30), MY_QTH VARCHAR(40), MY_TIMEDIFF FLOAT, "
                           "MY_LATITUDE FLOAT, MY_LONGITUDE FLOAT, MY_QTHLOCATOR VARCHAR(6), MY_RIG "
                           "VARCHAR(40), MY_ANTENNA VARCHAR(40), MY_EQUIPMENT VARCHAR(80), MY_POWER "
                           "INTEGER, MY_CONTEST VARCHAR(40), MY_REMARK VARCHAR(240), MY_START DATE, MY_END "
                           "DATE, MY_ADDRID INTEGER%2)")
                .arg(below("0450") ? QStringLiteral("MYCONDS") : QStringLiteral("MYCONDSO"),
                     below("0450") ? QString() : QStringLiteral(", MY_LOTWSTATION VARCHAR(40)")));
    }
    if (below("0450")) {
        dropColumns("LOGBOOK",
                    {"L_QSL_CardNr", "L_QSL_Send_date", "L_QSL_RECEIVED_date", "L_LOTW_Status",
                     "L_LOTW_Send_date", "L_LOTW_RECEIVED", "L_LOTW_RECEIVED_date", "L_eQSL_Status",
                     "L_eQSL_Send_date", "L_eQSL_RECEIVED", "L_eQSL_RECEIVED_date"});
        dropColumns("PRIV_STAT", {"Description", "LOTW", "eQSL"});
        c.Execute(QStringLiteral("Alter TABLE PRIV_STAT Add COLUMN GENERATESQL LONGCHAR"));
        // From here on the table is called STAT, and the 0311 block below relies on that. A
        // version below 0311 is also below 0450, so the rename has happened by then.
        c.Jet().executeNative(QStringLiteral("ALTER TABLE PRIV_STAT RENAME TO STAT"));
        // The group names are cut down to this single row, so any others found after an upgrade
        // were added by it.
        c.Execute(QStringLiteral("Delete from GrpName"));
        c.Execute(QStringLiteral("Insert into GrpName (GrpID, Name) values (-1, \"QSL Print\")"));
    }
    if (below("0410"))
        dropColumns("LOGBOOK", {"L_Incomplete", "L_QSOSeqNR"});
    if (below("0401"))
        dropColumns("STATREP", {"MYQTHS"});
    if (below("0330"))
        c.Execute(QStringLiteral("Drop TABLE BANDPlan"));
    if (below("0311"))
        dropColumns("STAT", {"DESCCALL"});
    if (below("0300")) {
        c.Execute(QStringLiteral("Drop TABLE RNDNAME"));
        c.Execute(QStringLiteral("Drop TABLE RNDQSO"));
        // For a version such as "0250" only this column goes. Below 0213 the next block removes
        // the whole table as well.
        dropColumns("SCHEDULE", {"S_EndDate"});
    }
    if (below("0213"))
        c.Execute(QStringLiteral("Drop TABLE SCHEDULE"));
    if (below("0204")) {
        c.Execute(QStringLiteral("Delete from ADDRESS"));
        dropColumns("ADDRESS", {"Add_Name"});
        // MYCONDS exists here because a version below 0204 also passed the 0502 block, which
        // created it under this name.
        dropColumns("MYCONDS", {"MY_EQUIPMENT", "MY_ADDRID"});
        dropColumns("LOGBOOK", {"L_SAT_MODE", "L_SAT_NAME"});
    }
    // An empty version removes the VERSION row altogether instead of storing an empty text in it.
    if (version.isEmpty())
        c.Execute(QStringLiteral("Delete from Version where ID = \"VERSION\""));
    else
        c.Execute(QStringLiteral("Update Version set Info = :V where ID = \"VERSION\""),
                  {{QStringLiteral("V"), version}});
}

// Every table and column a new log database has.
QStringList SchemaOf(const QString &file)
{
    TZDQ_ADOConnection c;
    c.SetDatabase(file);
    c.Open();
    QStringList items;
    // Linked tables are left out, and names are put in upper case so that two files differing only
    // in spelling compare as equal.
    for (const QString &table : c.Jet().localTableNames())
        for (const tnk::jet::ColumnInfo &column : c.Jet().columns(table))
            items.append((table + u'.' + column.name).toUpper());
    return items;
}

class LogUpgrade : public DataModuleTest {
protected:
    void SetUp() override
    {
        // The base class must run first, since it creates home and sets statFile. It also sets
        // logFile to TKLOG.MDB, which the last line here replaces with MYLOG.MDB.
        DataModuleTest::SetUp();
        ResetNeighbourServices();
        RegisterLogDBUpgrade();
        CreateNewStatDatabase(statFile);
        DBForm().MyStatDB->SetDatabase(statFile);
        DBForm().MyStatDB->Open();
        logFile = home->file(QStringLiteral("MYLOG.MDB"));
    }
    void TearDown() override
    {
        ResetNeighbourServices();
        DataModuleTest::TearDown();
    }
    void Connect(const QString &file)
    {
        // The file must be set before Connect, because the upgrade works on the database the log
        // connection points to.
        DBForm().MTNKDB->SetDatabase(file);
        DBForm().Connect();
    }
    TZDQ_ADOConnection &Log() { return *DBForm().MTNKDB; }
    QString ErrorFile() const { return QString::fromUtf8(home->readFile(MigrationErrorFileName)); }
    QString Version()
    {
        return Scalar(QStringLiteral("select Info from Version where ID = \"VERSION\"")).toString();
    }
    bool UniqueIndex(const QString &name)
    {
        // Asks SQLite's own index list, where the unique column holds 1 for a unique index and 0
        // for a plain one.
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
    // "045" is below "0450" because a prefix sorts before the longer text. "1" is not below
    // "0503", although 1 is less than 503, because the first characters decide.
    EXPECT_TRUE(VersionBelow(QString(), "0204"));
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
    // The index rebuild does not follow a simple threshold: 0311 and 0321 get it, while 0310
    // before them and 0312 between them do not.
    for (const Case &test : {Case{"0310", true, false}, Case{"0311", false, true}, Case{"0312", false, false},
                             Case{"0321", false, true}}) {
        SCOPED_TRACE(test.version);
        const QString file = home->file(QStringLiteral("L%1.MDB").arg(QLatin1String(test.version)));
        MakeOldLog(file, QLatin1String(test.version));
        {
            TZDQ_ADOConnection c;
            c.SetDatabase(file);
            c.Open();
            // Removing the index and the DESCCALL column beforehand makes them markers: whichever
            // is back after the upgrade shows which step ran. For 0310 MakeOldLog has already
            // dropped the column, hence the check. The inner scope ends this connection before the
            // module opens the file.
            c.Execute(QStringLiteral("Drop INDEX LOGBOOK_CALL ON LOGBOOK"));
            if (c.ColumnExists(QStringLiteral("STAT"), QStringLiteral("DESCCALL")))
                c.Execute(QStringLiteral("Alter TABLE STAT Drop COLUMN DESCCALL"));
        }
        Connect(file);
        EXPECT_EQ(Version(), QStringLiteral("0503"));
        // The column was dropped from STAT but is looked up in PRIV_STAT, the name the table has
        // again after the upgrade.
        EXPECT_EQ(Log().ColumnExists(QStringLiteral("PRIV_STAT"), QStringLiteral("DESCCALL")),
                  test.scheduleStep);
        // The schedule step leaves a plain index. Where it is skipped, the unique index from the
        // current schema is still there.
        EXPECT_EQ(UniqueIndex(QStringLiteral("SCHEDULE_Date")), !test.scheduleStep);
        EXPECT_EQ(Log().Jet().indexNames(QStringLiteral("LOGBOOK")).contains(QStringLiteral("LOGBOOK_CALL")),
                  test.indexRebuild);
        // Closing lets the next case start on its own file.
        DBForm().CloseLogDB();
    }
}

TEST_F(LogUpgrade, EmptyVersionTableRunsEveryStepToTheCurrentSchema)
{
    // An untouched new log serves as the yardstick for the upgraded one.
    const QString fresh = home->file(QStringLiteral("FRESH.MDB"));
    CreateLogFile(fresh);
    MakeOldLog(logFile, QString());
    Connect(logFile);
    // The upgraded log is a new file with _V5 in its name. The OrigDB row checked below keeps the
    // path of the old one.
    EXPECT_EQ(Log().Database(), home->file(QStringLiteral("MYLOG_V5.MDB")));
    EXPECT_EQ(Version(), QStringLiteral("0503"));
    const QStringList upgraded = SchemaOf(Log().Database());
    // The comparison goes one way only: the upgraded log must have everything a new one has, but
    // may hold more, such as the old conditions table checked below.
    for (const QString &column : SchemaOf(fresh))
        EXPECT_TRUE(upgraded.contains(column)) << column.toStdString();
    EXPECT_TRUE(Log().TableOrViewExists(QStringLiteral("VersionCheck04")));
    EXPECT_TRUE(Log().TableOrViewExists(QStringLiteral("MYCONDSO")));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from Bands where BandID = 0")).toInt(), 1);
    // MakeOldLog dropped this table for an empty version, so all 19 rows come from the upgrade.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from BANDPlan")).toInt(), 19);
    EXPECT_EQ(Scalar(QStringLiteral("select Info from Version where ID = \"OrigDB\"")).toString(), logFile);
    EXPECT_FALSE(QFileInfo::exists(home->file(MigrationErrorFileName))) << ErrorFile().toStdString();
}

TEST_F(LogUpgrade, CurrentVersionRunsNoScript)
{
    CreateLogFile(logFile);
    // The first connect lets the file settle, so that the snapshots compare the state before and
    // after the second connect alone.
    Connect(logFile);
    DBForm().CloseLogDB();
    const auto snapshot = [this] {
        TZDQ_ADOConnection c;
        c.SetDatabase(logFile);
        c.Open();
        QStringList rows;
        // The sql text is part of each row, so a changed definition shows up even when the names
        // of tables and indexes stay the same.
        tnk::jet::Query query = c.Jet().query(QStringLiteral("select type, name, sql from sqlite_master"));
        while (query.next())
            rows.append(query.value(0).toString() + query.value(1).toString() + query.value(2).toString());
        return rows;
    };
    const QStringList before = snapshot();
    // Only boxes shown by the second connect should count.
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
    {
        TZDQ_ADOConnection c;
        c.SetDatabase(logFile);
        c.Open();
        // Without this column the upgrade's UPDATE of L_RSTSNR has to fail, which provokes the
        // entry in the error file.
        c.Execute(QStringLiteral("Alter TABLE LOGBOOK Drop COLUMN L_RSTSNR"));
    }
    Connect(logFile);
    const QStringList lines = ErrorFile().split(u'\n');
    const qsizetype at =
        lines.indexOf(QStringLiteral("UPDATE Logbook set L_RSTSNR = 0 where L_RSTSNR is Null"));
    // The index is -1 when the statement was not logged, and 0 would leave no line before it for
    // the next check to read.
    ASSERT_GT(at, 0) << ErrorFile().toStdString();
    EXPECT_EQ(lines.at(at - 1), QStringLiteral("SQL:"));
    // One failed statement does not stop the upgrade, which still reaches the current version.
    EXPECT_EQ(Version(), QStringLiteral("0503"));
}

} // namespace
