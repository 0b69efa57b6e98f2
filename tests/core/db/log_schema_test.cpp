/*
 * Compares a newly created log database with a written-down schema, and tests the helpers that
 * create and fill it. The NewLogDb tests each get their own file in a temporary directory, made by
 * CreateNewLogDatabase and opened through TZDQ_ADOConnection. They compare tables, indexes and
 * seed rows with literal values, then try inserts that the constraints have to refuse with
 * DbError. The plain tests cover the creation options, the rollback after a clash, the splitting
 * of scripts into statements, and the ADIF enumerations that the delivered bands and modes have to
 * match. A change to the schema or its seeds has to be repeated in the numbers here.
 */
#include "core/db/adif_enumerations.h"
#include "core/db/ado_connection.h"
#include "core/db/db_catalogue.h"
#include "core/db/log_schema.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QFile>

using tnk::jet::DbError;
using tnk::jet::Params;

namespace {

// Expected form of one table. The primary key may be listed in any order, since the test sorts
// both sides, but the required columns are compared unsorted and have to stand in the order in
// which the table reports them.
struct TableShape {
    const char *name;
    int columns;
    QStringList primaryKey;
    QStringList required; // NOT NULL besides counters
};

// The local tables of a new log database.
const std::vector<TableShape> &LogTables()
{
    // The number of entries is compared with the number of local tables too, so a table added to
    // the schema fails the test until it gets a line here, and a removed one until its line goes.
    static const std::vector<TableShape> tables = {
        {"ADDRESS", 8, {"ADDRID"}, {"ADDRID", "Add_Name"}},
        {"BANDS", 4, {"BANDID"}, {"BANDID", "BAND", "LOW_FREQ", "HIGH_FREQ"}},
        {"BANDPlan", 4, {"LOW_FREQ", "BANDPLANID"}, {"BANDPLANID", "Mode", "LOW_FREQ", "HIGH_FREQ"}},
        {"CALLBOOK", 31, {"C_CALLID"}, {"C_CALLID", "C_CALL"}},
        {"LOGBOOK", 42, {"L_QSONR"}, {"L_CALLID", "L_QSONR", "L_CONDID", "L_BANDID", "L_MODEID"}},
        {"MODES", 2, {"MODEID"}, {"MODEID"}},
        {"MYQTH", 13, {"MY_QTHID"}, {"MY_QTHID"}},
        {"WCONDS", 7, {"MY_WCONDID"}, {"MY_WCONDID"}},
        {"Events", 6, {"MY_EVENTID"}, {"MY_EVENTID"}},
        {"PQTH", 33, {"P_QTHID"}, {"P_QTHID", "P_CALLID"}},
        {"QSLTEXT", 4, {"QT_QSLR"}, {"QT_QSLR"}},
        {"AWARD_CTRL", 5, {"A_REPID", "A_QSONR"}, {"A_REPID", "A_QSONR"}},
        {"QSL_MANAGER", 3, {"MGR_NAME"}, {"MGR_NAME"}},
        {"PRIV_STAT", 20, {"STATID"}, {"STATID"}},
        {"REPMNAME", 2, {"REPID"}, {"REPID"}},
        {"REPBNAME", 2, {"REPID"}, {"REPID"}},
        {"REPMODE", 3, {"REPID", "ID"}, {"REPID", "ID"}},
        {"REPBAND", 3, {"REPID", "ID"}, {"REPID", "ID"}},
        {"STATREP", 10, {"REPID"}, {"REPID"}},
        {"GRPNAME", 4, {"GRPID"}, {"GRPID"}},
        {"QSOGRP", 2, {"GQSONR", "QGRPID"}, {"GQSONR", "QGRPID"}},
        {"VERSION", 2, {"ID"}, {"ID"}},
        {"SCHEDULE", 7, {"S_ScheduleID"}, {}},
        {"RNDNAME", 2, {"R_RoundNameID"}, {}},
        {"RNDQSO", 2, {"R_RNDID", "R_CALLID"}, {"R_CALLID", "R_RNDID"}},
        {"SORTRULE", 6, {"RuleID"}, {"RuleType"}},
        {"STCHECK", 54, {"ID"}, {"ID"}},
    };
    return tables;
}

// GoogleTest builds this fixture anew for each test, so rows that one test inserts are not there
// for the next.
class NewLogDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        file = home.file(QStringLiteral("LOG.MDB"));
        CreateNewLogDatabase(file);
        db.SetDatabase(file);
        db.Open();
    }

    // The name is pasted into the SQL, as a table name cannot be a bound parameter; the brackets
    // quote it.
    int Count(const QString &table)
    {
        return db.Scalar(QStringLiteral("SELECT COUNT(*) FROM [%1]").arg(table)).toInt();
    }

    // Members are destroyed in reverse order, so the connection goes before the temporary
    // directory that holds its file. Keep home declared first.
    tnk::test::TempHome home;
    QString file;
    TZDQ_ADOConnection db;
};

TEST_F(NewLogDb, HoldsEveryTableWithKeysAndRequiredColumns)
{
    QStringList local;
    db.GetLocalTableNames(local);
    // Equal counts here and the name check in the loop together also catch a table that nobody
    // listed.
    EXPECT_EQ(local.size(), int(LogTables().size()));
    for (const TableShape &shape : LogTables()) {
        const QString table = QString::fromLatin1(shape.name);
        SCOPED_TRACE(shape.name);
        // An assertion that ends the test, because the column checks below mean nothing for a
        // missing table.
        ASSERT_TRUE(local.contains(table)) << "missing table";
        const std::vector<tnk::jet::ColumnInfo> columns = db.Jet().columns(table);
        EXPECT_EQ(int(columns.size()), shape.columns);
        QStringList key;
        QStringList required;
        for (const auto &col : columns) {
            if (col.primaryKey)
                key.append(col.name);
            // A counter gets its value from the database and an insert may leave it out, so it is
            // not expected among the required columns. SORTRULE therefore lists RuleType alone,
            // without its key RuleID.
            if (col.required && !col.autoIncrement)
                required.append(col.name);
        }
        // Both key lists are sorted because the columns come in table order. BANDPlan names
        // LOW_FREQ before BANDPLANID in its key, for instance, and the test does not check that
        // order.
        QStringList expectedKey = shape.primaryKey;
        expectedKey.sort();
        key.sort();
        EXPECT_EQ(key, expectedKey);
        EXPECT_EQ(required, shape.required);
    }
    // Counters: the provider reports them as auto-increment columns.
    TADOColumnList cols;
    db.GetColumnList(QStringLiteral("SORTRULE"), &cols, nullptr);
    // Guards the access to item 0 below.
    ASSERT_GT(cols.Count(), 0);
    EXPECT_EQ(cols.GetItem(0)->DataType, ftAutoInc);
}

TEST_F(NewLogDb, HasItsIndexes)
{
    // Index names are compared without regard to case, unlike the table names in the test above.
    const QStringList logbook = db.Jet().indexNames(QStringLiteral("LOGBOOK"));
    for (const char *name :
         {"LOGBOOK_DATETIME", "LOGBOOK_CALL", "LOGBOOK_L_CALLID", "LOGBOOK_L_BANDID", "LOGBOOK_L_MODEID"})
        EXPECT_TRUE(logbook.contains(QString::fromLatin1(name), Qt::CaseInsensitive)) << name;
    EXPECT_TRUE(db.Jet()
                    .indexNames(QStringLiteral("CALLBOOK"))
                    .contains(QStringLiteral("CALLBOOK_CALL"), Qt::CaseInsensitive));
    const QStringList pqth = db.Jet().indexNames(QStringLiteral("PQTH"));
    EXPECT_TRUE(pqth.contains(QStringLiteral("PQTH_QTHLOC"), Qt::CaseInsensitive));
    EXPECT_TRUE(pqth.contains(QStringLiteral("PQTH_CALLID"), Qt::CaseInsensitive));
    EXPECT_TRUE(db.Jet()
                    .indexNames(QStringLiteral("SCHEDULE"))
                    .contains(QStringLiteral("SCHEDULE_Date"), Qt::CaseInsensitive));
}

TEST_F(NewLogDb, SeedRows)
{
    // Tables expected with 0 rows are listed on purpose: a new log must not start with QSOs or
    // calls of its own.
    const struct {
        const char *table;
        int rows;
    } counts[] = {
        {"BANDS", 33},  {"BANDPlan", 19},  {"MODES", 63},  {"QSLTEXT", 2},  {"SORTRULE", 4},
        {"GRPNAME", 2}, {"AWARD_CTRL", 1}, {"ADDRESS", 1}, {"MYQTH", 1},    {"Events", 1},
        {"WCONDS", 1},  {"VERSION", 1},    {"LOGBOOK", 0}, {"CALLBOOK", 0}, {"PQTH", 0},
    };
    for (const auto &c : counts)
        EXPECT_EQ(Count(QString::fromLatin1(c.table)), c.rows) << c.table;

    // Only the version row until the database is first opened by the program.
    EXPECT_EQ(db.Scalar(QStringLiteral("SELECT INFO FROM VERSION WHERE ID = :id"), Params{{"id", "VERSION"}})
                  .toString(),
              QStringLiteral("0503"));

    // The columns are read by position below: 0 is the name, 1 and 2 are the band limits.
    auto band =
        db.OpenQuery(QStringLiteral("SELECT [BAND], LOW_FREQ, HIGH_FREQ FROM BANDS WHERE BANDID = 18"));
    ASSERT_TRUE(band.next());
    EXPECT_EQ(band.value(0).toString(), QStringLiteral("1.25cm"));
    // Written as quoted texts, stored as numbers.
    EXPECT_EQ(band.value(1).typeId(), QMetaType::LongLong);
    // The frequencies are in kHz: 24000000 is 24 GHz, and this band is 250000 kHz wide.
    EXPECT_EQ(band.value(1).toLongLong(), 24000000);
    EXPECT_EQ(band.value(2).toLongLong(), 24250000);
    // The sum of all band widths serves as a checksum over the 33 rows: a single mistyped limit
    // changes it, though only band 18 is compared in full. It also needs the limits to be numbers.
    EXPECT_EQ(db.Scalar(QStringLiteral("SELECT SUM(HIGH_FREQ - LOW_FREQ) FROM BANDS")).toLongLong(),
              1881731698);

    // Number 6 is left out of the band plan, which is how 19 rows can reach the highest number 20.
    EXPECT_EQ(db.Scalar(QStringLiteral("SELECT COUNT(*) FROM BANDPlan WHERE BANDPLANID = 6")).toInt(), 0);
    EXPECT_EQ(db.Scalar(QStringLiteral("SELECT MAX(BANDPLANID) FROM BANDPlan")).toInt(), 20);
    EXPECT_EQ(db.Scalar(QStringLiteral("SELECT Mode FROM BANDPlan WHERE LOW_FREQ = 50100")).toString(),
              QStringLiteral("USB"));
    EXPECT_EQ(db.Scalar(QStringLiteral("SELECT MODE FROM MODES WHERE MODEID = 12")).toString(),
              QStringLiteral("PSK31"));

    // Ordered by the counter RuleID, so the list also fixes the order in which the rules were
    // inserted.
    auto rules = db.OpenQuery(QStringLiteral("SELECT RuleKey, Rule_QSL FROM SORTRULE ORDER BY RuleID"));
    QStringList keys;
    while (rules.next())
        keys.append(rules.value(0).toString() + u'/' + rules.value(1).toString());
    EXPECT_EQ(keys, (QStringList{"W/1", "VE/1", "VK/1", "HB9/2"}));

    auto groups = db.OpenQuery(QStringLiteral("SELECT GRPID, NAME, CREATED FROM GRPNAME ORDER BY GRPID"));
    ASSERT_TRUE(groups.next());
    // The delivered groups have negative numbers, so the ascending order gives -3 before -2.
    EXPECT_EQ(groups.value(0).toInt(), -3);
    EXPECT_EQ(groups.value(1).toString(), QStringLiteral("QSL Print intern"));
    EXPECT_EQ(groups.dateTime(2).date(), QDate(1999, 2, 1));
    ASSERT_TRUE(groups.next());
    EXPECT_EQ(groups.value(0).toInt(), -2);

    EXPECT_EQ(db.Scalar(QStringLiteral("SELECT QT_Text FROM QSLTEXT WHERE QT_QSLR = 1")).toString(),
              QStringLiteral("tnx QSL"));
    EXPECT_EQ(db.Scalar(QStringLiteral("SELECT Add_Name FROM ADDRESS WHERE ADDRID = 0")).toString(),
              QStringLiteral("Home_Addr"));
    EXPECT_EQ(db.Scalar(QStringLiteral("SELECT MY_Station FROM MYQTH WHERE MY_QTHID = 1")).toString(),
              QStringLiteral("Home_QTH"));
    EXPECT_EQ(db.Scalar(QStringLiteral("SELECT MY_EVENT FROM Events WHERE MY_EVENTID = 0")).toString(),
              QStringLiteral("No Event"));
    // The default event has no start date: the column has to be NULL, not an empty text or a zero
    // date.
    EXPECT_TRUE(db.Scalar(QStringLiteral("SELECT MY_START FROM Events WHERE MY_EVENTID = 0")).isNull());
    EXPECT_EQ(db.Scalar(QStringLiteral("SELECT MY_Conditions FROM WCONDS WHERE MY_WCONDID = 0")).toString(),
              QStringLiteral("No Working Conditions"));
}

TEST_F(NewLogDb, CallBookCallIsUniqueWhateverTheCase)
{
    const QString insert = QStringLiteral("INSERT INTO CALLBOOK (C_CALLID, C_CALL) VALUES (?, ?)");
    db.Execute(insert, Params::positional({1, QStringLiteral("DL1ABC")}));
    // Only the case differs and the C_CALLID is new, so it is the unique index on the call that
    // refuses the row.
    EXPECT_THROW(db.Execute(insert, Params::positional({2, QStringLiteral("dl1abc")})), DbError);
    // Here the call is new and C_CALLID 1 is taken, so the primary key refuses it.
    EXPECT_THROW(db.Execute(insert, Params::positional({1, QStringLiteral("DL2XYZ")})), DbError);
    EXPECT_EQ(Count(QStringLiteral("CALLBOOK")), 1);
}

TEST_F(NewLogDb, LogbookRowNeedsItsRequiredColumns)
{
    // L_CONDID 0 is a real value, the number of the seeded row without working conditions, and not
    // a sign for a missing one.
    const QString full =
        QStringLiteral("INSERT INTO LOGBOOK (L_CALLID, L_QSONR, L_CONDID, L_BANDID, L_MODEID, "
                       "L_CALL) VALUES (1, 1, 0, 5, 3, \"DL1ABC\")");
    db.Execute(full);
    // Each of the first four leaves out one required column and uses a QSO number of its own, 2 to
    // 5, so that the duplicate key cannot be what refuses it. The last one is complete and fails
    // on the number 1 alone.
    const char *const missing[] = {
        "INSERT INTO LOGBOOK (L_CALLID, L_QSONR, L_CONDID, L_MODEID) VALUES (1, "
        "2, 0, 3)", // no L_BANDID
        "INSERT INTO LOGBOOK (L_CALLID, L_QSONR, L_BANDID, L_MODEID) VALUES (1, "
        "3, 5, 3)", // no L_CONDID
        "INSERT INTO LOGBOOK (L_CALLID, L_QSONR, L_CONDID, L_BANDID) VALUES (1, "
        "4, 0, 5)", // no L_MODEID
        "INSERT INTO LOGBOOK (L_QSONR, L_CONDID, L_BANDID, L_MODEID) VALUES (5, "
        "0, 5, 3)", // no L_CALLID
        "INSERT INTO LOGBOOK (L_CALLID, L_QSONR, L_CONDID, L_BANDID, L_MODEID) "
        "VALUES (1, 1, 0, 5, 3)", // same key
    };
    for (const char *sql : missing)
        EXPECT_THROW(db.Execute(QString::fromLatin1(sql)), DbError) << sql;
    // Still the one complete row: a refused insert must leave nothing behind.
    EXPECT_EQ(Count(QStringLiteral("LOGBOOK")), 1);
}

TEST_F(NewLogDb, SchedulesMayNotShareAStartDate)
{
    const QString insert = QStringLiteral("INSERT INTO SCHEDULE (S_Call, S_Date) VALUES (?, ?)");
    const QDateTime when(QDate(2024, 5, 1), QTime(12, 0));
    db.Execute(insert, Params::positional({QStringLiteral("K1ABC"), when}));
    EXPECT_THROW(db.Execute(insert, Params::positional({QStringLiteral("K2ABC"), when})), DbError);
    // One minute later is enough, so the unique index looks at date and time together and not at
    // the day.
    db.Execute(insert, Params::positional({QStringLiteral("K2ABC"), when.addSecs(60)}));
    // S_ScheduleID is never given; the two accepted rows got 1 and 2 from the counter.
    EXPECT_EQ(db.Scalar(QStringLiteral("SELECT MAX(S_ScheduleID) FROM SCHEDULE")).toInt(), 2);
}

TEST(LogSchema, SeedsAreLeftOutWhenAsked)
{
    tnk::test::TempHome home;
    const QString file = home.file(QStringLiteral("copy.mdb"));
    // The second argument allows an existing file to be replaced, the third switches the optional
    // seeds. The three flags together empty the six tables checked below.
    CreateNewLogDatabase(file, false, LogSeeds{false, false, false});
    TZDQ_ADOConnection db;
    // Open is not called here: the first query has to open the connection by itself.
    db.SetDatabase(file);
    for (const char *table : {"BANDS", "BANDPlan", "MODES", "MYQTH", "Events", "WCONDS"})
        EXPECT_EQ(db.Scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt(), 0)
            << table;
    // The QSL texts do not depend on the seed flags and are there in either case.
    EXPECT_EQ(db.Scalar(QStringLiteral("SELECT COUNT(*) FROM QSLTEXT")).toInt(), 2);
    // The file is created anew below, so the connection has to let go of it first.
    db.Close();

    // Without the overwrite flag an existing file is an error, which protects a log from being
    // replaced by accident.
    EXPECT_THROW(CreateNewLogDatabase(file), EFCreateError);
    CreateNewLogDatabase(file, true);
    db.Open();
    // With the seeds left at their default the replaced file holds the bands, which shows that the
    // old empty one is gone.
    EXPECT_EQ(db.Scalar(QStringLiteral("SELECT COUNT(*) FROM BANDS")).toInt(), 33);
}

TEST(LogSchema, AFailedCreationLeavesNoHalfSchema)
{
    tnk::test::TempHome home;
    const QString file = home.file(QStringLiteral("half.mdb"));
    // Makes a file without the log's tables, so that CreateLogSchema can be run on it separately.
    tnk::jet::createDatabaseFile(file);
    TZDQ_ADOConnection db;
    db.SetDatabase(file);
    db.Execute(QStringLiteral("CREATE TABLE STCHECK (X INTEGER)")); // clashes late in the script
    EXPECT_THROW(CreateLogSchema(db), DbError);
    // The tables created before the clash have to be gone again, which works only if the whole
    // script runs in one transaction.
    EXPECT_FALSE(db.TableOrViewExists(QStringLiteral("ADDRESS")));
    EXPECT_FALSE(db.Jet().inTransaction());
}

TEST(LogSchema, StatementsEndAtTheSemicolonOfALine)
{
    // The lines hold the cases of the splitter: a statement over two lines, an indented line, an
    // empty line, a blank after the semicolon and a last statement without one.
    const QStringList lines{QStringLiteral("CREATE TABLE A ("), QStringLiteral("  X INTEGER);"), QString(),
                            QStringLiteral("INSERT INTO A (X) VALUES (1); "),
                            QStringLiteral("DELETE FROM A")};
    // Lines are trimmed and joined by a line feed, the closing semicolon is dropped, and the empty
    // line yields no statement.
    EXPECT_EQ(ScriptStatements(lines),
              (QStringList{QStringLiteral("CREATE TABLE A (\nX INTEGER)"),
                           QStringLiteral("INSERT INTO A (X) VALUES (1)"), QStringLiteral("DELETE FROM A")}));
    // Every script ends its statements properly.
    for (const QStringList *script :
         {&CreateLogDBScript(), &InsertBandScript(), &InsertModeScript(), &InsertMyQTHScript()})
        EXPECT_TRUE(script->last().trimmed().endsWith(u';'));
    // One insert for each row: 33 bands and 19 band plan entries, the same numbers that SeedRows
    // finds in the tables.
    EXPECT_EQ(ScriptStatements(InsertBandScript()).size(), 33 + 19);
}

TEST(AdifEnumerations, BandsAndModesFitTheLogsTables)
{
    // Bands follow each other without overlap, so that a frequency has one band.
    const std::span<const TAdifBand> bands = AdifBands();
    for (size_t i = 0; i < bands.size(); ++i) {
        EXPECT_LE(bands[i].LowKHz, bands[i].HighKHz) << bands[i].Name;
        // The comparison is strict, so neighbouring bands may not even share an edge frequency. It
        // also requires the enumeration to be sorted by frequency.
        if (i > 0) {
            EXPECT_LT(bands[i - 1].HighKHz, bands[i].LowKHz) << bands[i].Name;
        }
    }
    // A submode belongs to one mode and is no mode itself.
    QStringList submodes;
    for (const TAdifMode &mode : AdifModes()) {
        for (const char *submode : mode.Submodes) {
            // Checked before the name is added, so a submode listed under two modes is found at
            // its second place.
            EXPECT_FALSE(submodes.contains(QLatin1String(submode))) << submode;
            EXPECT_FALSE(IsAdifMode(QLatin1String(submode))) << submode;
            // The lower-case form is passed on purpose: the lookup has to ignore case and return
            // the mode's name in its own spelling.
            EXPECT_EQ(AdifModeOfSubmode(QString::fromLatin1(submode).toLower()), QLatin1String(mode.Name));
            submodes << QLatin1String(submode);
        }
    }
    // What a log is delivered with: every name stands for the enumeration, fits the tables' columns
    // (15 characters, ids below the limits of the report groups) and is there once.
    QStringList names;
    for (const TDeliveredRange &band : DeliveredBands()) {
        EXPECT_TRUE(AdifBandNamed(QLatin1String(band.Name))) << band.Name;
        EXPECT_LE(qstrlen(band.Name), 15u);
        EXPECT_LE(band.ID, 255);
        names << QLatin1String(band.Name);
    }
    EXPECT_EQ(names.size(), qsizetype(bands.size()));
    // removeDuplicates returns how many entries it took out, so 0 means that no band is delivered
    // twice.
    EXPECT_EQ(names.removeDuplicates(), 0);
    names.clear();
    for (const TDeliveredMode &mode : DeliveredModes()) {
        QString adifMode;
        QString adifSubmode;
        AdifFormOfLogMode(QLatin1String(mode.Name), adifMode, adifSubmode);
        EXPECT_FALSE(adifMode.isEmpty()) << mode.Name;
        EXPECT_LE(qstrlen(mode.Name), 15u);
        EXPECT_LE(mode.ID, 126);
        // The ADIF mode is collected, not the log's own name. Several log modes can share one, as
        // submodes do, so duplicates are not an error here.
        names << adifMode;
    }
    // Every mode of the enumeration is delivered, under its name or the log's former one.
    for (const TAdifMode &mode : AdifModes())
        EXPECT_TRUE(names.contains(QLatin1String(mode.Name))) << mode.Name;
}

} // namespace
