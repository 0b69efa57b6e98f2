// The connection: text semantics, parameters, transactions, catalogue, links, stored queries, crosstabs,
// table rebuilds and compaction.

#include "jet_fixture.h"

#include "support/test_support.h"
#include "support/work_time.h"

#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <ctime>
#include <functional>
#include <thread>

using namespace tnk::jet;
using namespace tnk::jet::test;

namespace {

// Exercises a connection that takes Jet SQL and keeps its data in an SQLite file, with
// case-insensitive text, stored queries, links and crosstabs. Before a JetConnection test runs, a
// new database is created in a temporary folder and filled with the log fixture, so what one test
// changes does not reach the next. Tests then work through the connection and, where SQLite's own
// state matters, through its raw handle. Several close and reopen the file to show that a result
// was stored and not just held in memory. The JetDates tests need no database and check the
// conversion between Qt dates and Jet day numbers.
class JetConnection : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = home.file(QStringLiteral("LOG.MDB"));
        db.open(path, OpenMode::CreateNew);
        createLogFixture(db);
    }
    // Declared before db: members are destroyed in reverse order, so the connection is gone before
    // the folder that holds its file.
    tnk::test::TempHome home;
    QString path;
    Connection db;
};

TEST_F(JetConnection, UniqueIndexIgnoresCase)
{
    EXPECT_THROW(db.execute(QStringLiteral("INSERT INTO CALLBOOK (C_CALLID, C_CALL) VALUES (9, \"dl1abc\")")),
                 DbError);
    // a unique index made later on a plain text column ignores case too
    db.execute(QStringLiteral("CREATE TABLE Q (CALL TEXT(10))"));
    db.execute(QStringLiteral("CREATE UNIQUE INDEX Q_CALL ON Q (CALL)"));
    db.execute(QStringLiteral("INSERT INTO Q VALUES (\"DL1ABC\")"));
    // Differs from the stored call in case only. An index comparing bytes would take both rows, so
    // the throw shows that the index itself folds case.
    EXPECT_THROW(db.execute(QStringLiteral("INSERT INTO Q VALUES (\"dl1abc\")")), DbError);
    EXPECT_EQ(rowsText(db, QStringLiteral("SELECT Count(*) FROM Q WHERE CALL = \"Dl1Abc\"")),
              QStringLiteral("1"));
}

TEST_F(JetConnection, ParametersAreBoundNeverSpliced)
{
    // Would close a double-quoted literal, end the statement and drop a table if it were pasted
    // into the SQL; it also holds a single quote and a comment mark.
    const QString hostile = QStringLiteral("x\"); DROP TABLE LOGBOOK; --'");
    // The keys differ from the placeholders on purpose: id for :ID, :CALL with its colon for
    // :Call. Names match without regard to case, and the colon is optional.
    db.execute(QStringLiteral("INSERT INTO CALLBOOK (C_CALLID, C_CALL, C_NOTE) VALUES (:ID, :Call, :Note)"),
               {{QStringLiteral("id"), 10},
                {QStringLiteral(":CALL"), QStringLiteral("O'NEIL")},
                {QStringLiteral("Note"), hostile}});
    // Finds O'NEIL by o'neil: a bound value is compared without case just as a literal is.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT C_NOTE FROM CALLBOOK WHERE C_CALL = :c"), {{"c", "o'neil"}})
                  .toString(),
              hostile);
    EXPECT_TRUE(db.tableExists(QStringLiteral("LOGBOOK")));

    // positional values go to the parameters in order of appearance; dates bind as Jet date numbers
    const QString dup =
        QStringLiteral("select L_QSONr from Logbook WHERE L_CallID = :CallID and L_BandID = :BandID "
                       "and (L_Date  >=  :fdate  and L_Date <= :tDate) ORDER BY 1");
    // The first value, 1, goes to :CallID, 5 to :BandID, and the two dates to :fdate and :tDate,
    // whatever the parameters are called.
    Query q = db.query(dup, Params::positional({1, 5, QDate(2001, 1, 1), QDate(2001, 12, 31)}));
    EXPECT_EQ(rowsText(q), QStringLiteral("1"));
    EXPECT_EQ(
        rowsText(
            db, dup,
            {{"CallID", 1}, {"BandID", 1}, {"fdate", QDate(2002, 12, 31)}, {"tDate", QDate(2999, 12, 31)}}),
        QStringLiteral("4"));

    // a missing or unknown parameter is an error, not a silent Null
    EXPECT_THROW(db.query(dup, {{"CallID", 1}}), DbError);
    // The statement has no parameter at all, so a surplus name is refused as well as a missing
    // one.
    EXPECT_THROW(db.query(QStringLiteral("SELECT 1 FROM VERSION"), {{"nope", 1}}), DbError);

    // the one quoting function makes a text safe for statement text in either quote
    const QString tricky = QStringLiteral("a\"b'c");
    // Uses both quote styles in one statement: the text goes in double quotes, the ID in single
    // quotes. The text contains both characters, so the one that delimits it has to be doubled.
    db.execute(QStringLiteral("UPDATE VERSION SET INFO = ") + quoted(tricky) +
               QStringLiteral(" WHERE ID = ") + quoted(QStringLiteral("VERSION"), QLatin1Char('\'')));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT INFO FROM VERSION")).toString(), tricky);
    EXPECT_EQ(quoted(QStringLiteral("O\"Neil")), QStringLiteral("\"O\"\"Neil\""));
}

// Covers the life of a query: reading forward, looking back at rows already read, dropping them
// with setKeepRows(false), and outliving the close of its connection.
TEST_F(JetConnection, QueryReadsForwardAndKeepsRowsRead)
{
    Query q = db.query(QStringLiteral("SELECT L_QSONR, L_CALL, L_DATE FROM LOGBOOK ORDER BY L_QSONR"));
    ASSERT_EQ(q.columnCount(), 3);
    EXPECT_EQ(q.columns()[1].declaredType, QStringLiteral("VARCHAR(15)"));
    EXPECT_EQ(q.columns()[2].type, JetType::DateTime);
    ASSERT_TRUE(q.next());
    // Column names are looked up without regard to case; the select spells this one L_CALL.
    EXPECT_EQ(q.value(QStringLiteral("l_call")).toString(), QStringLiteral("DL1ABC"));
    EXPECT_EQ(q.dateTime(2).date(), QDate(2001, 3, 15));
    ASSERT_TRUE(q.next());
    // Two rows were read by next() before this, yet the result is 4: fetchAll() gives the number
    // of rows held, not just those it added.
    EXPECT_EQ(q.fetchAll(), 4);
    EXPECT_TRUE(q.atEnd());
    // With two arguments the first is the row, counted from 0, and the second the column. Row 0
    // was passed long ago and is still there because rows are kept by default.
    EXPECT_EQ(q.value(0, 1).toString(), QStringLiteral("DL1ABC"));
    EXPECT_EQ(q.value(3, 0).toLongLong(), 4);
    // The four rows have the indexes 0 to 3, so 4 is the first one out of range.
    EXPECT_THROW(q.at(4), DbError);
    EXPECT_THROW(q.value(QStringLiteral("nope")), DbError);

    // A reader that copies each row keeps only the current one in the query.
    Query once = db.query(QStringLiteral("SELECT L_QSONR FROM LOGBOOK ORDER BY L_QSONR"));
    once.setKeepRows(false);
    ASSERT_TRUE(once.next());
    ASSERT_TRUE(once.next());
    ASSERT_TRUE(once.next());
    // The count goes on although the rows are dropped: three were read, and only the one with
    // index 2 can still be asked for. Index 1 throws below.
    EXPECT_EQ(once.rowCount(), 3);
    EXPECT_EQ(once.value(0).toInt(), 3);
    EXPECT_EQ(once.value(2, 0).toInt(), 3);
    EXPECT_THROW(once.at(1), DbError);

    // a query still open when its connection closes is finished safely
    Query open = db.query(QStringLiteral("SELECT L_QSONR FROM LOGBOOK ORDER BY 1"));
    ASSERT_TRUE(open.next());
    db.close();
    // The row read before the close stays readable, since the query holds its values itself.
    EXPECT_EQ(open.value(0).toInt(), 1);
    db.open(path);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT Count(*) FROM LOGBOOK")).toInt(), 4);
}

// Runs the same select through next() and through advance() side by side. Both ways must give the
// same values of the same types, so that a reader can change from one to the other.
TEST_F(JetConnection, ARowReachedByAdvanceGivesTheValuesOfARowRead)
{
    db.execute(QStringLiteral("CREATE TABLE K (N INTEGER, R DOUBLE, T TEXT(20), D DATETIME, B LONGBINARY)"));
    db.execute(QStringLiteral("INSERT INTO K VALUES (-7, 2.5, \"Müller\", #2001-03-15#, NULL)"));
    db.execute(QStringLiteral("INSERT INTO K VALUES (NULL, NULL, \"\", NULL, NULL)"));
    // Written natively because X'..' is SQLite's blob literal. The bytes include a zero and FF,
    // which is not valid UTF-8, so a blob handled as text on the way would come out changed.
    db.executeNative(QStringLiteral("UPDATE K SET B = X'00FF41' WHERE N = -7"));
    // Descending order puts Müller before the empty text: the first round compares real values,
    // the second Nulls and an empty string.
    const QString sql = QStringLiteral("SELECT N, R, T, D, B FROM K ORDER BY T DESC");
    Query read = db.query(sql);
    Query stepped = db.query(sql);
    int rows = 0;
    while (read.next()) {
        ASSERT_TRUE(stepped.advance());
        for (int c = 0; c < read.columnCount(); ++c) {
            SCOPED_TRACE(c);
            // Types are compared apart from values because QVariant counts numbers of different
            // types as equal, for example an int 2 and a double 2.0.
            EXPECT_EQ(stepped.rawValue(c).metaType(), read.value(c).metaType());
            EXPECT_EQ(stepped.rawValue(c), read.value(c));
        }
        // One past the last column gives a null value here, not an error.
        EXPECT_TRUE(stepped.rawValue(read.columnCount()).isNull());
        ++rows;
    }
    EXPECT_EQ(rows, 2);
    // Both queries must end together; without this a surplus row from advance() would go
    // unnoticed.
    EXPECT_FALSE(stepped.advance());
}

// The same text is queried before and after a column is added. A cached statement that kept its
// old column list would still give two columns for SELECT *.
TEST_F(JetConnection, CachedStatementSeesSchemaChanges)
{
    const QString sql = QStringLiteral("SELECT * FROM MODES WHERE MODEID = :id");
    EXPECT_EQ(db.query(sql, {{"id", 3}}).columnCount(), 2);
    db.execute(QStringLiteral("ALTER TABLE MODES ADD COLUMN NOTE TEXT(20)"));
    Query q = db.query(sql, {{"id", 3}});
    EXPECT_EQ(q.columnCount(), 3);
    // The row was there before the column, so its NOTE reads as Null.
    EXPECT_EQ(rowsText(q), QStringLiteral("3,CW,<null>"));
    EXPECT_GE(db.cachedStatementCount(), 1);
}

TEST_F(JetConnection, OneLevelTransactions)
{
    db.beginTransaction();
    // The refused second begin must leave the first transaction as it is: the rollback below still
    // has to bring back the four rows.
    EXPECT_THROW(db.beginTransaction(), DbError);
    // The star after Delete is Jet's form, which SQLite's own grammar does not accept, so the text
    // has to be translated first.
    db.execute(QStringLiteral("Delete * from LOGBOOK"));
    db.rollback();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT Count(*) FROM LOGBOOK")).toInt(), 4);
    // The rollback ended the transaction, so there is nothing left to commit, and that is an error
    // too.
    EXPECT_THROW(db.commit(), DbError);
    db.beginTransaction();
    db.execute(QStringLiteral("Delete * from LOGBOOK WHERE L_QSONR = 1"));
    db.commit();
    // Closed and opened again, so that the count of 3, four rows less the deleted one, comes from
    // what was committed to the file.
    db.close();
    db.open(path);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT Count(*) FROM LOGBOOK")).toInt(), 3);
}

TEST_F(JetConnection, EngineErrorsCarryTheMessage)
{
    try {
        db.query(QStringLiteral("SELECT * FROM NoSuchTable"));
        FAIL() << "no error";
    } catch (const DbError &e) {
        // The message names the table and sql() gives back the Jet text as the caller wrote it, so
        // that a failure can be traced to its statement.
        EXPECT_TRUE(e.message().contains(QLatin1String("NoSuchTable")));
        EXPECT_EQ(e.sql(), QStringLiteral("SELECT * FROM NoSuchTable"));
    }
    EXPECT_THROW(db.execute(QStringLiteral("INSERT INTO LOGBOOK (L_QSONR, L_CALLID) VALUES (99, 1)")),
                 DbError)
        << "required columns";
    Connection closed;
    EXPECT_THROW(closed.query(QStringLiteral("SELECT 1")), DbError);
    // Without CreateNew a missing file is an error; open() does not quietly make an empty
    // database.
    EXPECT_THROW(closed.open(home.file(QStringLiteral("missing.mdb"))), DbError);
    QFile junk(home.file(QStringLiteral("junk.mdb")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // Not an SQLite header. SQLite reads a file only when first asked for something in it, so
    // open() must look at the content itself to fail here and not at a later query.
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    EXPECT_THROW(closed.open(junk.fileName()), DbError);
}

// Follows a link through its whole life: made, refused when it clashes, used after reopening for
// reading, writing and a stored query, and dropped without harm to the source table.
TEST_F(JetConnection, LinkedTableSurvivesReopen)
{
    const QString statFile = home.file(QStringLiteral("STAT.MDB"));
    {
        Connection stat;
        stat.open(statFile, OpenMode::CreateNew);
        stat.execute(QStringLiteral("CREATE TABLE STD_STAT (STATID INTEGER NOT NULL, NAME VARCHAR(30), "
                                    "CONSTRAINT STAT_PK PRIMARY KEY (STATID))"));
        stat.execute(QStringLiteral("INSERT INTO STD_STAT VALUES (1, \"DXCC\")"));
        // Stays unlinked. After the reopen the list of links must hold STD_STAT alone, not the
        // whole content of the source file.
        stat.execute(QStringLiteral("CREATE TABLE OTHER (X INTEGER)"));
    }
    db.createLink(statFile, QStringLiteral("STD_STAT"));
    // Four refusals: the link exists already, a local table has the name, the source file lacks
    // the table, and the source file itself is missing.
    EXPECT_THROW(db.createLink(statFile, QStringLiteral("STD_STAT")), DbError);
    EXPECT_THROW(db.createLink(statFile, QStringLiteral("LOGBOOK")), DbError);
    EXPECT_THROW(db.createLink(statFile, QStringLiteral("MISSING")), DbError);
    EXPECT_THROW(db.createLink(home.file(QStringLiteral("none.mdb")), QStringLiteral("X")), DbError);
    db.close();

    db.open(path);
    EXPECT_EQ(db.linkedTableNames(), QStringList{QStringLiteral("STD_STAT")});
    // A link is listed apart from the local tables, though tableOrViewExists() below finds it by
    // name in any case.
    EXPECT_FALSE(db.localTableNames().contains(QStringLiteral("STD_STAT")));
    EXPECT_TRUE(db.tableOrViewExists(QStringLiteral("std_stat")));
    EXPECT_EQ(db.columns(QStringLiteral("STD_STAT")).size(), 2u);
    EXPECT_EQ(rowsText(db, QStringLiteral("SELECT NAME FROM STD_STAT WHERE NAME = \"dxcc\"")),
              QStringLiteral("DXCC"));
    // writes go through to the source file
    db.execute(QStringLiteral("INSERT INTO STD_STAT VALUES (2, \"WAE\")"));
    // a stored query may read a linked table, also after reopening
    db.createView(QStringLiteral("Stat"), QStringLiteral("SELECT STATID, NAME FROM STD_STAT"));
    db.close();
    db.open(path);
    EXPECT_EQ(rowsText(db, QStringLiteral("SELECT * FROM Stat ORDER BY STATID")),
              QStringLiteral("1,DXCC / 2,WAE"));

    // Drops the link only. The source file is opened by itself at the end and must still hold both
    // rows, the one written through the link included.
    EXPECT_TRUE(db.dropObject(QStringLiteral("std_stat")));
    EXPECT_TRUE(db.linkedTableNames().isEmpty());
    db.close();
    db.open(path);
    // Checked after another reopen: the stored record of the link must be gone too, or the table
    // would come back.
    EXPECT_FALSE(db.tableOrViewExists(QStringLiteral("STD_STAT")));
    EXPECT_THROW(db.query(QStringLiteral("SELECT * FROM STD_STAT")), DbError);
    Connection stat;
    stat.open(statFile);
    EXPECT_EQ(stat.scalar(QStringLiteral("SELECT Count(*) FROM STD_STAT")).toInt(), 2);
}

// A reader paused between its rows (a view that reads as it scrolls) holds the read lock of the files
// it reads, a linked one among them. A write of another connection to that file goes through at once:
// the reader gives its statement back and goes on with the rows as they stood when it began, the row
// it stood on still readable, through next() as through advance().
TEST_F(JetConnection, AWriteOfAnotherConnectionTakesTheFileFromAPausedReader)
{
    const QString countryFile = home.file(QStringLiteral("COUNTRY.MDB"));
    {
        Connection country;
        country.open(countryFile, OpenMode::CreateNew);
        // One row only. The select below joins it to the 1000 calls without a condition, so the
        // result has 1000 rows and reading it involves both files.
        country.execute(QStringLiteral("CREATE TABLE LANGS (ID INTEGER NOT NULL, NAME VARCHAR(20), "
                                       "CONSTRAINT LANGS_PK PRIMARY KEY (ID))"));
        country.execute(QStringLiteral("INSERT INTO LANGS VALUES (0, \"1\")"));
    }
    db.createLink(countryFile, QStringLiteral("LANGS"));
    db.execute(QStringLiteral("CREATE TABLE CALLS (ID INTEGER NOT NULL, CALL VARCHAR(10), "
                              "CONSTRAINT CALLS_PK PRIMARY KEY (ID))"));
    // One transaction round the inserts, so the file is committed once and not 1000 times.
    db.beginTransaction();
    for (int n = 1; n <= 1000; ++n)
        db.execute(QStringLiteral("INSERT INTO CALLS VALUES (:n, :c)"),
                   {{"n", n}, {"c", QStringLiteral("DL%1X").arg(n)}});
    db.commit();
    const QString read = QStringLiteral("SELECT CALLS.ID, CALL, NAME FROM CALLS, LANGS ORDER BY CALLS.ID");
    // Runs twice, with reader and writer made anew each time; the second run starts from the NAME
    // that the first one's writer left.
    for (const bool raw : {false, true}) {
        SCOPED_TRACE(raw ? "advance" : "next");
        Query reader = db.query(read);
        reader.setKeepRows(false);
        // These helpers hide which way is being tested: raw uses advance() and the raw accessors,
        // otherwise next() and value(). The checks below are then the same for both.
        const auto step = [&] { return raw ? reader.advance() : reader.next(); };
        const auto id = [&] { return raw ? reader.rawInteger(0) : reader.value(0).toLongLong(); };
        const auto name = [&] {
            return raw ? QString::fromUtf8(reader.rawBytes(2).toByteArray()) : reader.value(2).toString();
        };
        for (int n = 1; n <= 10; ++n)
            ASSERT_TRUE(step());
        // A second connection, opened on the linked file itself while the reader stands on row 10.
        // Its update must change one row and not fail because the file is locked.
        Connection writer;
        writer.open(countryFile);
        EXPECT_EQ(writer.execute(QStringLiteral("UPDATE LANGS SET NAME = :n WHERE ID = 0"),
                                 {{"n", raw ? QStringLiteral("3") : QStringLiteral("2")}}),
                  1);
        EXPECT_EQ(id(), 10);
        // In the first run the reader began while NAME was 1 and the writer sets 2; in the second
        // it began with 2 and the writer sets 3. The reader must still show the value from before
        // the write.
        EXPECT_EQ(name(), raw ? QStringLiteral("2") : QStringLiteral("1"));
        int rows = 10;
        while (step()) {
            // Counts on from 10, so the ids have to run 11, 12 and so on to 1000; a reader that
            // started over would fail at its first step.
            ++rows;
            EXPECT_EQ(id(), rows);
        }
        EXPECT_EQ(rows, 1000);
        EXPECT_TRUE(reader.atEnd());
        // A step after the end stays false and does not run the select again.
        EXPECT_FALSE(step());
    }
}

// The program's own schema changes on a connection that has a reader paused between its rows (a view
// that reads as it scrolls): the engine refuses a table or index dropped, a file detached, a compaction
// and breaks the reader off when a schema change is taken back. Each change goes through, and the reader
// reads on from row 11 to its last, no row lost or doubled.
TEST_F(JetConnection, SchemaChangesOfTheReadersOwnConnectionGoThrough)
{
    db.execute(QStringLiteral("CREATE TABLE CALLS (ID INTEGER NOT NULL, CALL VARCHAR(10), "
                              "CONSTRAINT CALLS_PK PRIMARY KEY (ID))"));
    db.beginTransaction();
    for (int n = 1; n <= 1000; ++n)
        db.execute(QStringLiteral("INSERT INTO CALLS VALUES (:n, :c)"),
                   {{"n", n}, {"c", QStringLiteral("DL%1X").arg(n)}});
    db.commit();
    const QString other = home.file(QStringLiteral("OTHER.MDB"));
    createDatabaseFile(other);
    const auto runScratch = [&](const QString &sql) { db.execute(sql); };
    // Numbers the target tables, because SELECT INTO refuses a table that exists: the next() round
    // makes COPIED1, the advance() round COPIED2.
    int copies = 0;
    // Each change leaves the list of local tables as it found it, since every entry runs twice and
    // the list is compared after each run.
    const std::pair<const char *, std::function<void()>> changes[] = {
        {"a table made and dropped",
         [&] {
             runScratch(QStringLiteral("CREATE TABLE SCRATCH (A SMALLINT)"));
             runScratch(QStringLiteral("DROP TABLE SCRATCH"));
         }},
        {"an index made and dropped",
         [&] {
             runScratch(QStringLiteral("CREATE INDEX CALLS_CALL ON CALLS (CALL)"));
             runScratch(QStringLiteral("DROP INDEX CALLS_CALL ON CALLS"));
         }},
        {"a copy made by SELECT INTO and dropped by name",
         [&] {
             runScratch(QStringLiteral("SELECT * INTO CALLSCOPY FROM CALLS WHERE ID < 5"));
             EXPECT_TRUE(db.dropObject(QStringLiteral("CALLSCOPY")));
         }},
        {"a copy into another file",
         [&] {
             // The path is joined on after arg() has run, so a percent sign in it could not be
             // taken for a placeholder.
             runScratch(QStringLiteral("SELECT * INTO COPIED%1 IN '").arg(++copies) + other +
                        QStringLiteral("' FROM CALLS WHERE ID < 5"));
         }},
        {"a file attached, written and detached",
         [&] {
             db.attach(other, QStringLiteral("tnk_other"));
             // IF NOT EXISTS because this change runs twice and the table stays in the other file
             // after the first time.
             db.executeNative(QStringLiteral("CREATE TABLE IF NOT EXISTS tnk_other.T (A)"));
             db.executeNative(QStringLiteral("INSERT INTO tnk_other.T VALUES (1)"));
             db.detach(QStringLiteral("tnk_other"));
         }},
        {"a column altered",
         [&] { runScratch(QStringLiteral("ALTER TABLE BANDS ALTER COLUMN BAND VARCHAR(30)")); }},
        {"a compacted copy", [&] { db.compactInto(home.file(QStringLiteral("COMPACT.MDB"))); }},
        {"a table made in a transaction taken back",
         [&] {
             db.beginTransaction();
             runScratch(QStringLiteral("CREATE TABLE SCRATCH (A SMALLINT)"));
             db.rollback();
         }},
        {"a table made in a savepoint taken back",
         [&] {
             // No transaction is open, so in SQLite the savepoint begins one. ROLLBACK TO undoes
             // the table but keeps the savepoint; without the RELEASE the transaction would stay
             // open into the next change.
             db.executeNative(QStringLiteral("SAVEPOINT s"));
             runScratch(QStringLiteral("CREATE TABLE SCRATCH (A SMALLINT)"));
             db.executeNative(QStringLiteral("ROLLBACK TO s"));
             db.executeNative(QStringLiteral("RELEASE s"));
         }},
    };
    // Takes the list by value and sorts the copy. With both sides sorted, a lost or left-over
    // table fails the comparison but a changed order does not.
    const auto sorted = [](QStringList names) {
        names.sort(Qt::CaseInsensitive);
        return names;
    };
    const QStringList tables = sorted(db.localTableNames());
    for (const bool raw : {false, true}) {
        for (const auto &[what, change] : changes) {
            SCOPED_TRACE(std::string(what) + (raw ? ", advance" : ", next"));
            Query reader = db.query(QStringLiteral("SELECT ID, CALL FROM CALLS ORDER BY ID"));
            reader.setKeepRows(false);
            const auto step = [&] { return raw ? reader.advance() : reader.next(); };
            const auto id = [&] { return raw ? reader.rawInteger(0) : reader.value(0).toLongLong(); };
            for (int n = 1; n <= 10; ++n)
                ASSERT_TRUE(step());
            EXPECT_NO_THROW(change());
            // The row the reader stands on must survive the change, before any further step is
            // made.
            EXPECT_EQ(id(), 10);
            qint64 expected = 10;
            // Each id has to be one more than the last, so a skipped row and a repeated one both
            // fail at the place where they happen.
            while (step())
                ASSERT_EQ(id(), ++expected);
            EXPECT_EQ(expected, 1000);
            EXPECT_EQ(sorted(db.localTableNames()), tables);
            // compactInto() refuses a target that exists, so the copy has to go before the same
            // change runs again in the advance() round.
            QFile::remove(home.file(QStringLiteral("COMPACT.MDB")));
        }
    }
    // The rows went where they were asked to, and the other file is free again.
    Connection copy;
    copy.open(other);
    // COPIED2 was made in the second round from the ids below 5, which are 1 to 4.
    EXPECT_EQ(copy.scalar(QStringLiteral("SELECT Count(*) FROM COPIED2")).toInt(), 4);
}

// A reader lets go of its statement only as far as the read-ahead limit: the rows past it are read
// from the statement again when it gets there. The same rows come, when the result stayed as it was
// and when rows came before its place meanwhile; the limit holds the memory of it.
TEST_F(JetConnection, AReaderLetGoPastItsLimitReadsOnFromTheStatement)
{
    db.execute(QStringLiteral("CREATE TABLE CALLS (ID INTEGER NOT NULL, CALL VARCHAR(10), "
                              "CONSTRAINT CALLS_PK PRIMARY KEY (ID))"));
    db.beginTransaction();
    for (int n = 1; n <= 1000; ++n)
        db.execute(QStringLiteral("INSERT INTO CALLS VALUES (:n, :c)"),
                   {{"n", n}, {"c", QStringLiteral("DL%1X").arg(n)}});
    db.commit();
    const ReadAheadLimit kept = readAheadLimit();
    // readAheadLimit() hands out a reference, so this assignment changes the limit for whoever
    // reads it afterwards, not just for this test.
    readAheadLimit() = {600, 60000}; // some 30 rows
    // Puts the old limit back when the test ends by any path. A failed ASSERT returns at once and
    // would skip a plain assignment at the end.
    struct Restore {
        ReadAheadLimit kept;
        ~Restore() { readAheadLimit() = kept; }
    } restore{kept};
    // Before the reader gets past the rows read ahead: nothing, or a row put in front of its place (the
    // row it read last is found again further on).
    const std::pair<const char *, QString> meanwhile[] = {
        {"nothing", QString()},
        {"a row before its place", QStringLiteral("INSERT INTO CALLS VALUES (-1, \"K1A\")")},
    };
    for (const auto &[what, change] : meanwhile) {
        SCOPED_TRACE(what);
        // The added row has ID -1 and gets in by its call, sorting first. Every later row moves
        // down one place: after 40 rows read, skipping 40 would give ID 40 a second time. The
        // reader must find its place by the row, not by the count.
        Query reader = db.query(QStringLiteral("SELECT ID, CALL FROM CALLS WHERE ID > 0 OR CALL = \"K1A\" "
                                               "ORDER BY ID"));
        reader.setKeepRows(false);
        for (int n = 1; n <= 10; ++n)
            ASSERT_TRUE(reader.advance());
        db.execute(QStringLiteral("CREATE TABLE SCRATCH (A SMALLINT)"));
        // The drop is what makes the paused reader let go: SQLite refuses to drop a table while a
        // select is still running on the connection.
        ASSERT_NO_THROW(db.execute(QStringLiteral("DROP TABLE SCRATCH")));
        if (!change.isEmpty())
            db.execute(change);
        EXPECT_EQ(reader.rawInteger(0), 10);
        qint64 expected = 10;
        // The row with ID -1 must not turn up here: it lies before the reader's place, so the next
        // id is still 11.
        while (reader.advance())
            ASSERT_EQ(reader.rawInteger(0), ++expected);
        EXPECT_EQ(expected, 1000);
        // Takes the added row out again, so that the next round and the query below find just the
        // ids 1 to 1000.
        db.execute(QStringLiteral("DELETE FROM CALLS WHERE ID < 1"));
    }
    // The reader paused again after it started over lets go again.
    Query reader = db.query(QStringLiteral("SELECT ID FROM CALLS ORDER BY ID"));
    qint64 expected = 0;
    // Three rounds of 100 rows with a compaction after each, so the reader is made to let go again
    // after it has gone on reading. The file name carries the round because a target may not exist
    // yet.
    for (int round = 0; round < 3; ++round) {
        for (int n = 0; n < 100; ++n) {
            ASSERT_TRUE(reader.next());
            ASSERT_EQ(reader.value(0).toLongLong(), ++expected);
        }
        ASSERT_NO_THROW(db.compactInto(home.file(QStringLiteral("C%1.MDB").arg(round))));
    }
    while (reader.next())
        ASSERT_EQ(reader.value(0).toLongLong(), ++expected);
    EXPECT_EQ(expected, 1000);
}

// In a crosstab the group columns come first, then one column per pivot value. A cell for which no
// row exists is Null.
TEST_F(JetConnection, TransformMakesOneColumnPerPivotValue)
{
    Query x = db.query(
        QStringLiteral("TRANSFORM Bands.Bandid SELECT Bands.BandID FROM Bands, repBName, REPBand\n"
                       "WHERE RepBname.Repid = REPBand.Repid and  REPBand.ID = Bands.Bandid \n"
                       "GROUP BY Bands.Bandid, Bands.Band\nORDER BY Bands.Bandid\nPIVOT RepBname.Name"));
    ASSERT_EQ(x.columnCount(), 3);
    EXPECT_EQ(x.columnName(1), QStringLiteral("All"));
    EXPECT_EQ(x.columnName(2), QStringLiteral("HF-Low"));
    // Band 5 belongs to All but not to HF-Low, so its last cell is Null. The text lists values
    // between commas and rows between slashes.
    EXPECT_EQ(rowsText(x), QStringLiteral("1,1,1 / 3,3,3 / 5,5,<null>"));

    Query c =
        db.query(QStringLiteral("TRANSFORM Count(*) SELECT L_CALLID FROM LOGBOOK GROUP BY L_CALLID ORDER BY "
                                "L_CALLID PIVOT L_MODEID"));
    ASSERT_EQ(c.columnCount(), 3);
    EXPECT_EQ(c.columnName(1), QStringLiteral("3"));
    // Call 1 has two contacts in mode 3 and none in the other mode. The empty cell is Null and not
    // 0, although the aggregate is Count(*).
    EXPECT_EQ(rowsText(c), QStringLiteral("1,2,<null> / 2,<null>,1 / 3,<null>,1"));

    // First and Last in a cell, with order keys: the latest QSO number first
    Query first = db.query(QStringLiteral("TRANSFORM First(L_CALL, 0 - L_QSONR) SELECT L_CALLID FROM LOGBOOK "
                                          "GROUP BY L_CALLID ORDER BY L_CALLID PIVOT L_MODEID"));
    // Call 1 has contacts 1 and 4 in mode 3, whose order keys are -1 and -4. The smaller key comes
    // first, so the cell shows dl1abc from contact 4 and not DL1ABC from contact 1.
    EXPECT_EQ(rowsText(first), QStringLiteral("1,dl1abc,<null> / 2,<null>,W1AW / 3,<null>,OH2XYZ"));

    // fixed pivot values keep their order, also for values no row has
    Query f =
        db.query(QStringLiteral("TRANSFORM Max(L_QRG) SELECT L_BANDID FROM LOGBOOK WHERE L_QSONR < :n GROUP "
                                "BY L_BANDID PIVOT L_MODEID IN (9, 3, 4)"),
                 {{"n", 10}});
    ASSERT_EQ(f.columnCount(), 4);
    // Column 0 is the band, then come 9, 3 and 4 as the IN list has them. Sorted pivot values
    // would have put 4 in column 2.
    EXPECT_EQ(f.columnName(3), QStringLiteral("4"));
    // No contact has mode 4, so its column is there and Null throughout. Fixed values keep the
    // shape of the result whatever rows are found.
    EXPECT_EQ(rowsText(f),
              QStringLiteral("1,<null>,1820,<null> / 3,7050,<null>,<null> / 5,14200,14025,<null>"));
}

// Changing a column's type rebuilds the table, so whatever belonged to the old one has to be
// carried over: rows, primary key, unique index and the case-insensitive comparison.
TEST_F(JetConnection, AlterColumnRebuildKeepsRowsIndexesAndCase)
{
    db.execute(QStringLiteral("ALTER TABLE CALLBOOK ALTER COLUMN C_DXCC VARCHAR(20)"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT Count(*) FROM CALLBOOK")).toInt(), 4);
    for (const ColumnInfo &c : db.columns(QStringLiteral("CALLBOOK"))) {
        if (c.name == QLatin1String("C_DXCC")) {
            EXPECT_EQ(c.maxLength, 20);
        }
    }
    // Searched in lower case in the very column that was altered: its new definition must keep the
    // comparison that ignores case.
    EXPECT_EQ(rowsText(db, QStringLiteral("SELECT C_CALLID FROM CALLBOOK WHERE C_DXCC = \"dl\" ORDER BY 1")),
              QStringLiteral("1 / 4"));
    EXPECT_THROW(db.execute(QStringLiteral("INSERT INTO CALLBOOK (C_CALLID, C_CALL) VALUES (1, \"X\")")),
                 DbError)
        << "primary key kept";
    EXPECT_THROW(db.execute(QStringLiteral("INSERT INTO CALLBOOK (C_CALLID, C_CALL) VALUES (8, \"w1aw\")")),
                 DbError)
        << "unique index kept";
    // a text column of digits becomes a number column
    db.execute(QStringLiteral("ALTER TABLE VERSION ALTER COLUMN INFO INTEGER"));
    EXPECT_EQ(db.query(QStringLiteral("SELECT INFO FROM VERSION")).columns()[0].type, JetType::Integer);
    // The stored text 503 has become a number, so adding 1 gives 504.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT INFO + 1 FROM VERSION")).toInt(), 504);
    EXPECT_THROW(db.execute(QStringLiteral("ALTER TABLE CALLBOOK ALTER COLUMN NOPE INTEGER")), DbError);
    // add and drop
    db.execute(QStringLiteral("ALTER TABLE CALLBOOK ADD COLUMN C_SP1 VARCHAR(20)"));
    EXPECT_TRUE(db.columnExists(QStringLiteral("callbook"), QStringLiteral("c_sp1")));
    db.execute(QStringLiteral("ALTER TABLE CALLBOOK DROP COLUMN C_SP1"));
    EXPECT_FALSE(db.columnExists(QStringLiteral("CALLBOOK"), QStringLiteral("C_SP1")));
}

// A declared type comes from the source file: only its type words and size reach the new table.
TEST_F(JetConnection, SelectIntoCopiesNoConstraintHiddenInADeclaredType)
{
    // SQLite takes bracketed text as one name, so the whole of it is the type of column A and the
    // CHECK inside does nothing here. Copied as it stands into a new CREATE TABLE, it would turn
    // into a real constraint.
    db.executeNative(
        QStringLiteral("CREATE TABLE Crafted (A [INTEGER NOT NULL CHECK (A < 0)], B VARCHAR(15))"));
    db.executeNative(QStringLiteral("INSERT INTO Crafted VALUES (-1, 'x')"));
    EXPECT_EQ(db.execute(QStringLiteral("SELECT * INTO CraftedCopy FROM Crafted")), 1);
    // 5 breaks the condition A < 0, so the insert works only if the CHECK stayed behind.
    db.execute(QStringLiteral("INSERT INTO CraftedCopy (A, B) VALUES (5, 'y')")); // no CHECK came along
    EXPECT_EQ(rowsText(db, QStringLiteral("SELECT A FROM CraftedCopy ORDER BY A")), QStringLiteral("-1 / 5"));
    // Sixteen characters, one more than the declared size allows.
    EXPECT_THROW(db.execute(QStringLiteral("INSERT INTO CraftedCopy (A, B) VALUES (6, '0123456789abcdef')")),
                 DbError); // the plain VARCHAR(15) keeps its size
}

TEST_F(JetConnection, SelectIntoCopiesTypesAndRows)
{
    // execute() gives the number of rows copied: contacts 1 and 3 are on band 5.
    EXPECT_EQ(db.execute(QStringLiteral("SELECT * INTO LogCopy FROM LOGBOOK WHERE L_BANDID = 5")), 2);
    // The lower-case search finds OH2XYZ, so the copied text column compares without case as its
    // source does.
    EXPECT_EQ(rowsText(db, QStringLiteral("SELECT L_QSONR FROM LogCopy WHERE L_CALL = \"oh2xyz\"")),
              QStringLiteral("3"));
    EXPECT_THROW(db.execute(QStringLiteral("SELECT * INTO LogCopy FROM LOGBOOK")), DbError);

    const QString other = home.file(QStringLiteral("NEW.MDB"));
    createDatabaseFile(other);
    // Both placeholders are filled by one arg() call, which does not look again at the text it put
    // in. A %1 inside the path would stay as it is.
    db.execute(QStringLiteral("Select * into [%1] in '%2' from [%1]").arg(QStringLiteral("MODES"), other));
    db.execute(QStringLiteral("Insert Into  [%1] in '%2' Select * from [%1] WHERE MODEID = 3")
                   .arg(QStringLiteral("MODES"), other));
    Connection target;
    target.open(other);
    // Mode 3 comes twice, from the full copy and from the insert after it. So SELECT INTO brought
    // the rows over without a unique key on MODEID.
    EXPECT_EQ(rowsText(target, QStringLiteral("SELECT MODEID, MODE FROM MODES WHERE MODE = \"cw\"")),
              QStringLiteral("3,CW / 3,CW"));
}

// createView() stores a select either as a view or, when it names values that no table has, as a
// procedure with parameters. Both kinds are then listed, run after a reopen, replaced and dropped.
TEST_F(JetConnection, StoredQueriesAndProcedures)
{
    db.createView(QStringLiteral("V_SPFLDS"),
                  QStringLiteral("SELECT IIf( (P_WAE is Null) Or (P_WAE=''),[P_DXCC],[P_WAE]) "
                                 "AS EUDX, lOGBOOK.L_QSONR AS s_qsonR FROM lOGBOOK INNER "
                                 "JOIN pQTH ON lOGBOOK.L_QTHID = pQTH.P_QTHID"));
    // The name is taken already in other letter case, so the second view is refused.
    EXPECT_THROW(db.createView(QStringLiteral("v_spflds"), QStringLiteral("SELECT 1")), DbError);
    // a select naming values no table has is a parameter query
    db.createView(QStringLiteral("NewQSOs"),
                  QStringLiteral("SELECT * FROM LOGBOOK WHERE L_Date between [Fromdate] and "
                                 "[ToDate] ORDER BY L_Date DESC , L_Time DESC"));
    db.createProcedure(
        QStringLiteral("ByCall"),
        QStringLiteral("PARAMETERS [Call Sign] Text ( 15 ); SELECT L_QSONR FROM LOGBOOK WHERE L_CALL = "
                       "[Call Sign] ORDER BY 1"));
    EXPECT_EQ(db.viewNames(), QStringList{QStringLiteral("V_SPFLDS")});
    // Listed in the order they were made. NewQSOs is here and not among the views, although
    // createView() stored it.
    EXPECT_EQ(db.procedureNames(), (QStringList{QStringLiteral("NewQSOs"), QStringLiteral("ByCall")}));
    // The unknown names become parameters in order of appearance, spelled as in the text, while
    // the procedure itself is found in any case.
    EXPECT_EQ(db.procedureParameters(QStringLiteral("newqsos")),
              (QStringList{QStringLiteral("Fromdate"), QStringLiteral("ToDate")}));
    EXPECT_TRUE(db.tableOrViewExists(QStringLiteral("v_spflds")));
    EXPECT_FALSE(db.tableOrViewExists(QStringLiteral("ByCall")));
    // From here on the queries come from what the file holds, not from what creating them left in
    // memory.
    db.close();
    db.open(path);

    EXPECT_EQ(rowsText(db, QStringLiteral("SELECT EUDX FROM V_SPFLDS WHERE s_qsonR = 2")),
              QStringLiteral("K"));
    Query n = db.runProcedure(QStringLiteral("NewQSOs"),
                              {{"Fromdate", QDate(2001, 1, 1)}, {"ToDate", QDate(2002, 6, 30)}});
    // Contact 4 is dated after the range, so three remain. They come latest first, which is why
    // row 0 is contact 3.
    EXPECT_EQ(n.fetchAll(), 3);
    EXPECT_EQ(n.value(0, n.columnIndex(QStringLiteral("L_QSONR"))).toInt(), 3);
    Query b = db.runProcedure(QStringLiteral("ByCall"), {{"Call Sign", "dl1abc"}});
    EXPECT_EQ(rowsText(b), QStringLiteral("1 / 4"));

    db.replaceView(QStringLiteral("V_SPFLDS"),
                   QStringLiteral("SELECT L_QSONR FROM LOGBOOK WHERE L_QSONR > 3"));
    EXPECT_EQ(rowsText(db, QStringLiteral("SELECT * FROM V_SPFLDS")), QStringLiteral("4"));
    EXPECT_TRUE(db.dropObject(QStringLiteral("bycall")));
    EXPECT_TRUE(db.dropObject(QStringLiteral("V_SPFLDS")));
    // Dropping what is no longer there gives false and does not throw.
    EXPECT_FALSE(db.dropObject(QStringLiteral("V_SPFLDS")));
    EXPECT_EQ(db.procedureNames(), QStringList{QStringLiteral("NewQSOs")});
    EXPECT_TRUE(db.viewNames().isEmpty());
    // The stored queries live in a table of the same file, which is shown as a system table only.
    EXPECT_FALSE(db.localTableNames().contains(QStringLiteral("MSysTnkQueries")));
    EXPECT_TRUE(db.objectNames(ObjectKind::SystemTable).contains(QStringLiteral("MSysTnkQueries")));
}

TEST_F(JetConnection, StoredQueriesOutliveAnAttemptToChangeTheTemporaryStore)
{
    db.createView(QStringLiteral("Calls"), QStringLiteral("SELECT L_CALL FROM LOGBOOK WHERE L_QSONR = 2"));
    db.close();
    db.open(path);
    // SQLite would drop the temporary views that hold the stored queries.
    for (const char *pragma :
         {"PRAGMA temp_store = MEMORY", " pragma TEMP_STORE=2", "PRAGMA main.temp_store(1)"})
        EXPECT_THROW(db.executeNative(QString::fromLatin1(pragma)), DbError) << pragma;
    EXPECT_EQ(rowsText(db, QStringLiteral("SELECT Count(*) FROM Calls")), QStringLiteral("1"));
    EXPECT_NO_THROW(db.executeNative(QStringLiteral("PRAGMA temp_store")));
}

TEST_F(JetConnection, TooDeepStoredQueryIsRefusedAndSkippedAtOpen)
{
    // A parser that calls itself for every bracket could use up the stack on this text, so the
    // nesting has to be limited before that point.
    const QString deep = QStringLiteral("SELECT ") + QString(100000, QLatin1Char('(')) + QStringLiteral("1") +
                         QString(100000, QLatin1Char(')')) + QStringLiteral(" AS X");
    try {
        db.createView(QStringLiteral("Deep"), deep);
        // Reached only if createView() accepted the text. ADD_FAILURE() records the failure and
        // lets the test go on, where FAIL() would leave it.
        ADD_FAILURE() << "a 100 kB nesting was stored";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("'Deep'"))) << e.message().toStdString();
    }
    // one written by another program: the log still opens, the other queries with it
    db.createView(QStringLiteral("Calls"), QStringLiteral("SELECT L_CALL FROM LOGBOOK WHERE L_QSONR = 2"));
    // Goes straight into the table and so past the check in createView(). The text holds no single
    // quote, so it can stand in the literal unchanged.
    db.executeNative(QStringLiteral("INSERT INTO MSysTnkQueries (Name, Kind, JetText, Params) "
                                    "VALUES ('Deep', 'V', '") +
                     deep + QStringLiteral("', '')"));
    db.close();
    // Processor time of this thread, not time on the clock, so that other work on the machine does
    // not count against the limit.
    const qint64 start = tnk::test::threadCpuMs();
    db.open(path);
    EXPECT_LT(tnk::test::threadCpuMs() - start, tnk::test::boundMs(1000));
    // The query is still in the table but cannot be used: open() passes over it, and the error
    // comes only when somebody asks for it.
    EXPECT_THROW(rowsText(db, QStringLiteral("SELECT * FROM Deep")), DbError);
    EXPECT_EQ(rowsText(db, QStringLiteral("SELECT Count(*) FROM Calls")), QStringLiteral("1"));
}

// Stored queries are translated at every open: one of 50,000 chained terms leaves the open quick.
TEST_F(JetConnection, ALogHoldingALongChainOfTermsOpensQuickly)
{
    // One term and 50,000 more, all on one level. Unlike deep brackets this is a long text without
    // nesting, so a depth limit on brackets alone would not catch it.
    const QString chain = QStringLiteral("SELECT L_QSONR") + QStringLiteral(" + L_QSONR").repeated(50000) +
                          QStringLiteral(" AS S FROM LOGBOOK");
    db.createView(QStringLiteral("Calls"), QStringLiteral("SELECT L_CALL FROM LOGBOOK WHERE L_QSONR = 2"));
    // as another program (or an older version) left it
    db.executeNative(
        QStringLiteral("INSERT INTO MSysTnkQueries (Name, Kind, JetText, Params) VALUES ('Chain', 'V', '") +
        chain + QStringLiteral("', '')"));
    db.close();
    const qint64 start = tnk::test::threadCpuMs();
    db.open(path);
    EXPECT_LT(tnk::test::threadCpuMs() - start, tnk::test::boundMs(1000));
    // Asks only for the other query: the chain must neither slow the open nor stop the rest from
    // loading. Whether the chain itself can be run is left open here.
    EXPECT_EQ(rowsText(db, QStringLiteral("SELECT Count(*) FROM Calls")), QStringLiteral("1"));
}

TEST_F(JetConnection, CounterColumnsNumberNewRows)
{
    const auto cols = db.columns(QStringLiteral("SORTRULE"));
    ASSERT_FALSE(cols.empty());
    EXPECT_EQ(cols[0].declaredType, QStringLiteral("COUNTER"));
    EXPECT_TRUE(cols[0].autoIncrement);
    db.execute(QStringLiteral("INSERT INTO SORTRULE (RuleType, RuleKey) VALUES (\"QSL\", \"HB9\")"));
    // RuleID is missing from the insert, so the counter supplies it: 4 follows the numbers that
    // the fixture's rows have used.
    EXPECT_EQ(db.lastInsertId(), 4);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT RuleID FROM SORTRULE WHERE RuleKey = \"hb9\"")).toInt(), 4);
}

// Compacting writes a second file and leaves the open one alone. The copy must hold the current
// rows, so the delete comes first, and the same tables in the same order.
TEST_F(JetConnection, CompactWritesACopyThatOpens)
{
    const QString copy = home.file(QStringLiteral("LOG.$mb"));
    db.execute(QStringLiteral("Delete * from LOGBOOK WHERE L_QSONR > 2"));
    db.compactInto(copy);
    // The copy exists now, so a second run must refuse it and not write over it.
    EXPECT_THROW(db.compactInto(copy), DbError);
    Connection c;
    c.open(copy);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT Count(*) FROM LOGBOOK")).toInt(), 2);
    EXPECT_EQ(c.localTableNames(), db.localTableNames());
}

TEST_F(JetConnection, AFileLeftInTheWriteAheadLogOpensWithItsCommitsInTheJournal)
{
    db.executeNative(QStringLiteral("PRAGMA main.journal_mode = WAL"));
    db.execute(QStringLiteral("Delete * from LOGBOOK WHERE L_QSONR > 2"));
    // The files as a program that ended during its run leaves them: the commit is in the log file only.
    const QString left = home.file(QStringLiteral("LEFT.MDB"));
    // Copied while db is still open. When the last connection closes, SQLite moves the log into
    // the main file and deletes it, and the state wanted here would be lost.
    ASSERT_TRUE(QFile::copy(path, left));
    // SQLite finds the log by the name of the database file, so the copy must be called
    // LEFT.MDB-wal.
    ASSERT_TRUE(QFile::copy(path + QStringLiteral("-wal"), left + QStringLiteral("-wal")));
    {
        Connection c;
        c.open(left);
        // The main file alone still has four rows; 2 shows that the log was read as well.
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT Count(*) FROM LOGBOOK")).toInt(), 2);
        // The journal mode of WAL is recorded in the file itself, so open() has to change it back.
        // After that the database is one file again and its log is gone.
        EXPECT_EQ(c.scalar(QStringLiteral("PRAGMA main.journal_mode")).toString(), QStringLiteral("delete"));
        EXPECT_FALSE(QFile::exists(left + QStringLiteral("-wal")));
    }
    const QString copy = home.file(QStringLiteral("COPY.MDB"));
    ASSERT_TRUE(QFile::copy(left, copy));
    Connection c;
    // This copy was made without a log file. Two rows here mean that the deletes had reached the
    // main file before it was copied.
    c.open(copy, OpenMode::ReadOnly);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT Count(*) FROM LOGBOOK")).toInt(), 2);
}

// A reader keeps what it read while the stamp stays equal: it moves with every commit, this
// connection's or another's, and is never equal while a write may still be rolled back.
TEST_F(JetConnection, DataStampMovesWithEveryCommitAndNeverMatchesInsideAWrite)
{
    db.execute(QStringLiteral("CREATE TABLE T (N INTEGER)"));
    db.execute(QStringLiteral("INSERT INTO T VALUES (1)"));
    const Connection::DataStamp first = db.dataStamp();
    ASSERT_TRUE(first.IsValid());
    // Taking the stamp must not move it, or a reader would throw away what it holds each time it
    // checks.
    EXPECT_TRUE(first == db.dataStamp());

    db.execute(QStringLiteral("INSERT INTO T VALUES (2)"));
    const Connection::DataStamp own = db.dataStamp();
    EXPECT_FALSE(own == first);
    EXPECT_TRUE(own == db.dataStamp());

    {
        Connection other;
        other.open(path, OpenMode::OpenExisting);
        // Committed on another connection to the same file, so counting only the connection's own
        // writes would miss it.
        other.execute(QStringLiteral("DELETE FROM T WHERE N = 1"));
    }
    const Connection::DataStamp others = db.dataStamp();
    EXPECT_FALSE(others == own);
    EXPECT_TRUE(others == db.dataStamp());

    db.beginTransaction();
    EXPECT_FALSE(db.dataStamp().IsValid());
    // An invalid stamp is not even equal to another invalid one, so a plain comparison is enough
    // and callers need not ask IsValid() first.
    EXPECT_FALSE(db.dataStamp() == db.dataStamp());
    db.commit();
    EXPECT_TRUE(db.dataStamp() == db.dataStamp());

    // A transaction begun past the connection: valid while it reads, not once it wrote.
    ASSERT_EQ(sqlite3_exec(db.handle(), "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT Count(*) FROM T")).toInt(), 1);
    EXPECT_TRUE(db.dataStamp() == db.dataStamp());
    ASSERT_EQ(sqlite3_exec(db.handle(), "INSERT INTO T VALUES (3)", nullptr, nullptr, nullptr), SQLITE_OK);
    // The insert may still be rolled back, so what is read now must not be kept under a stamp.
    // After the ROLLBACK the stamps match again.
    EXPECT_FALSE(db.dataStamp().IsValid());
    ASSERT_EQ(sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_TRUE(db.dataStamp() == db.dataStamp());
}

// A linked table's rows live in another file: a commit there moves the stamp as one in the log does.
TEST_F(JetConnection, DataStampMovesWithACommitToALinkedTablesFile)
{
    const QString statFile = home.file(QStringLiteral("STAT.MDB"));
    Connection stat;
    stat.open(statFile, OpenMode::CreateNew);
    stat.execute(QStringLiteral("CREATE TABLE STD_STAT (STATID INTEGER NOT NULL, NAME VARCHAR(30))"));
    stat.execute(QStringLiteral("INSERT INTO STD_STAT VALUES (1, \"DXCC\")"));
    db.createLink(statFile, QStringLiteral("STD_STAT"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT Count(*) FROM STD_STAT")).toInt(), 1);
    const Connection::DataStamp before = db.dataStamp();
    ASSERT_TRUE(before == db.dataStamp());

    stat.execute(QStringLiteral("INSERT INTO STD_STAT VALUES (2, \"WAE\")"));
    // Only STAT.MDB was written, the log file not at all. A stamp made from the main file alone
    // would still be equal.
    EXPECT_FALSE(db.dataStamp() == before);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT Count(*) FROM STD_STAT")).toInt(), 2);
}

// A read transaction leaves no transaction behind, also when another statement still steps as it
// ends, and stays out of a transaction begun by the connection.
TEST_F(JetConnection, ReadTransactionEndsItselfAndLeavesOthersAlone)
{
    db.execute(QStringLiteral("CREATE TABLE T (N INTEGER)"));
    for (int n = 1; n <= 3; ++n)
        db.execute(QStringLiteral("INSERT INTO T VALUES (?)"), Params::positional({n}));
    sqlite3 *handle = db.handle();
    {
        const Connection::ReadTransaction reads(db);
        // Autocommit off means that SQLite has a transaction open. The reads in this block
        // therefore see one state of the data.
        EXPECT_FALSE(sqlite3_get_autocommit(handle));
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT Count(*) FROM T")).toInt(), 3);
        const Connection::DataStamp inside = db.dataStamp();
        // Unlike the transaction of beginTransaction(), one that only reads leaves the stamp
        // valid.
        EXPECT_TRUE(inside.IsValid());
        EXPECT_TRUE(inside == db.dataStamp());
    }
    EXPECT_TRUE(sqlite3_get_autocommit(handle));

    // A bare statement left between two rows, so that the connection still has a read running when
    // the next block ends its transaction.
    sqlite3_stmt *stepping = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(handle, "SELECT N FROM T ORDER BY N", -1, &stepping, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stepping), SQLITE_ROW);
    {
        const Connection::ReadTransaction reads(db);
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT Max(N) FROM T")).toInt(), 3);
    }
    EXPECT_TRUE(sqlite3_get_autocommit(handle));
    // A left-over transaction would make this begin fail, since SQLite does not nest them.
    db.beginTransaction();
    db.execute(QStringLiteral("INSERT INTO T VALUES (4)"));
    db.commit();
    EXPECT_TRUE(sqlite3_get_autocommit(handle));
    // The statement goes on to its second row: neither the end of the read transaction nor the
    // commit after it broke it off.
    EXPECT_EQ(sqlite3_step(stepping), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(stepping, 0), 2);
    sqlite3_finalize(stepping);

    db.beginTransaction();
    db.execute(QStringLiteral("INSERT INTO T VALUES (5)"));
    {
        // Begins and ends inside the connection's transaction. It must neither commit nor roll
        // back, so the transaction is still open below and the row 5 can be taken back.
        const Connection::ReadTransaction reads(db);
    }
    EXPECT_TRUE(db.inTransaction());
    EXPECT_FALSE(sqlite3_get_autocommit(handle));
    db.rollback();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT Count(*) FROM T")).toInt(), 4);
}

// The read-only check refuses all but reading, judges nothing outside it, and leaves the statements
// prepared before it as they are (not prepared again).
TEST_F(JetConnection, ReadOnlyCheckRefusesAllButReadsAndLeavesOtherStatementsAlone)
{
    db.execute(QStringLiteral("CREATE TABLE T (N INTEGER)"));
    db.execute(QStringLiteral("INSERT INTO T VALUES (1)"));
    db.execute(QStringLiteral("INSERT INTO T VALUES (2)"));
    // Prepares a text under the check and throws the statement away without a step, so even DROP
    // TABLE in the cases below changes nothing. A refused text leaves the pointer null, which
    // sqlite3_finalize() accepts.
    const auto check = [&](const char *native, bool &denied) {
        sqlite3_stmt *statement = nullptr;
        denied = false;
        const int rc = db.prepareReadOnly(QByteArray(native), &statement, nullptr, &denied);
        sqlite3_finalize(statement);
        return rc;
    };
    bool denied = true;
    ASSERT_EQ(check("SELECT N FROM T", denied), SQLITE_OK);
    EXPECT_FALSE(denied);

    // Prepared on the raw handle before the checks run. It is stepped once and reset, so that it
    // can be looked at again afterwards.
    sqlite3_stmt *mine = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db.handle(), "SELECT N FROM T ORDER BY N", -1, &mine, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(mine), SQLITE_ROW);
    sqlite3_reset(mine);

    const struct {
        const char *native;
        bool refused;
    } cases[] = {
        {"SELECT N, upper('a') FROM T WHERE N > (SELECT Count(*) FROM T) - 2", false},
        {"WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 3) SELECT n FROM r",
         false},
        {"INSERT INTO T VALUES (3)", true},
        {"UPDATE T SET N = 0", true},
        {"DELETE FROM T", true},
        {"CREATE TABLE U (A)", true},
        {"DROP TABLE T", true},
        {"ATTACH DATABASE ':memory:' AS other", true},
        {"PRAGMA user_version", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.native);
        const int rc = check(c.native, denied);
        EXPECT_EQ(denied, c.refused);
        EXPECT_EQ(rc == SQLITE_OK, !c.refused);
    }

    ASSERT_EQ(sqlite3_step(mine), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(mine, 0), 1);
    // Setting an authorizer in SQLite can expire the statements a connection has prepared, which
    // then compile anew at their next step. The count of 0 shows that this one was left as it was.
    EXPECT_EQ(sqlite3_stmt_status(mine, SQLITE_STMTSTATUS_REPREPARE, 0), 0);
    sqlite3_finalize(mine);

    // After a refusal the connection writes and changes its tables as ever.
    db.execute(QStringLiteral("INSERT INTO T VALUES (3)"));
    db.execute(QStringLiteral("DELETE FROM T WHERE N = 1"));
    db.execute(QStringLiteral("CREATE TABLE U (A INTEGER)"));
    // The rows were 1 and 2; with 3 added and 1 deleted the sum is 5. The refusals no longer apply
    // outside the check.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT Sum(N) FROM T")).toInt(), 5);
    EXPECT_EQ(sqlite3_exec(db.handle(), "PRAGMA user_version = 7", nullptr, nullptr, nullptr), SQLITE_OK);
}

TEST(JetDates, ConvertAsJetCounts)
{
    // Jet counts days from 30 December 1899 and keeps the time as a fraction of the day. 15 March
    // 2001 is day 36965 and noon adds 0.5.
    EXPECT_DOUBLE_EQ(toJetDate(QDateTime(QDate(2001, 3, 15), QTime(12, 0))), 36965.5);
    EXPECT_DOUBLE_EQ(toJetDate(QDate(1899, 12, 30)), 0.0);
    // Before day 0 the whole part counts days backwards while the fraction still counts forward
    // from midnight. One day back at 6:00 is -1 and 0.25, written -1.25; plain subtraction would
    // give -0.75.
    EXPECT_DOUBLE_EQ(toJetDate(QDateTime(QDate(1899, 12, 29), QTime(6, 0))), -1.25);
    EXPECT_EQ(fromJetDate(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    EXPECT_EQ(fromJetDate(36965.75), QDateTime(QDate(2001, 3, 15), QTime(18, 0)));
    // a time a hair before midnight rounds into the next day, not to 24:00
    EXPECT_EQ(fromJetDate(36965.9999999999), QDateTime(QDate(2001, 3, 16), QTime(0, 0)));
    // 14:30:15 has no exact binary fraction of a day, so the way back has to round; cutting off
    // could give 14:30:14.
    EXPECT_EQ(jetDateToTime(toJetTime(QTime(14, 30, 15))), QTime(14, 30, 15));
    // Jet date literals put the month first: this is 1 February, not 2 January.
    EXPECT_EQ(jetDateLiteral(QDate(1999, 2, 1)), QStringLiteral("#02/01/1999#"));
    EXPECT_EQ(jetDateTimeLiteral(QDateTime(QDate(2001, 3, 15), QTime(8, 5))),
              QStringLiteral("#03/15/2001 08:05:00#"));
}

// Local times keep their wall clock and their instant on ordinary days and on the days the clocks
// change (in the gap and in the repeated hour too), as the C library's own conversion gives them.
TEST(JetDates, LocalTimesAgreeWithTheSystemZoneAroundClockChanges)
{
    // Value and presence are kept apart, because qgetenv() gives an empty array both for an empty
    // variable and for one that is not set.
    const QByteArray zoneBefore = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    // One hour ahead of UTC, with summer time from the last Sunday in March to the last Sunday in
    // October. Written out as a rule, it does not depend on the zones installed on the machine.
    qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    tzset();
    // On 28 March 2021 the clock jumps from 2:00 to 3:00, so 2:30 does not exist. On 31 October
    // the hour from 2:00 to 3:00 comes twice. The other times lie just beside these or on ordinary
    // days.
    const struct {
        QDate date;
        QTime time;
    } cases[] = {
        {{2021, 1, 15}, {12, 0}},  {{2021, 7, 15}, {23, 59, 59}}, {{2021, 3, 28}, {1, 30}},
        {{2021, 3, 28}, {2, 30}},  {{2021, 3, 28}, {3, 30}},      {{2021, 10, 31}, {1, 59}},
        {{2021, 10, 31}, {2, 30}}, {{2021, 10, 31}, {3, 0}},      {{2021, 10, 30}, {23, 0}},
    };
    // A thread of its own: the day offsets it learns are of this zone alone.
    std::thread([&cases] {
        for (int pass = 0; pass < 2; ++pass) // the second pass reads what the first one learnt
            for (const auto &c : cases) {
                const QDateTime expected(c.date, c.time, Qt::LocalTime);
                const QDateTime got = fromJetDate(toJetDate(c.date) + toJetTime(c.time));
                // Compared as instants too: in the repeated hour 2:30 stands for two moments an
                // hour apart, and date and time alone could not tell them apart.
                EXPECT_EQ(got.toMSecsSinceEpoch(), expected.toMSecsSinceEpoch())
                    << c.date.toString(Qt::ISODate).toStdString() << ' ' << c.time.toString().toStdString();
                EXPECT_EQ(got.date(), expected.date());
                EXPECT_EQ(got.time(), expected.time());
            }
    }).join();
    // Done after the join, so the thread has finished before the zone changes. The second tzset()
    // makes the C library take the old zone back for the tests that follow.
    if (hadZone)
        qputenv("TZ", zoneBefore);
    else
        qunsetenv("TZ");
    tzset();
}

} // namespace
