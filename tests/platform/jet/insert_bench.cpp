// 100,000 LOGBOOK-like rows inserted inside one transaction with one prepared Jet statement, then read back.

#include "platform/jet/connection.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <iterator>

using namespace tnk::jet;

namespace {

// The table and its date and call indexes exist before the first row goes in, so the timed inserts
// also pay for keeping those indexes up to date.
void createLog(Connection &db)
{
    db.execute(QStringLiteral(
        "CREATE TABLE LOGBOOK (L_CALLID INTEGER NOT NULL, L_CALL VARCHAR(15), L_QSONR INTEGER NOT NULL, "
        "L_QSL_MGR VARCHAR(15), L_QTHID INTEGER, L_CONDID SMALLINT NOT NULL, L_DATE DATE, L_TIME DATE, "
        "L_OPERATOR VARCHAR(30), L_RSTS VARCHAR(8), L_RSTR VARCHAR(8), L_BANDID SMALLINT NOT NULL, L_QRG "
        "INTEGER, "
        "L_MODEID SMALLINT NOT NULL, L_QSL_RECEIVED SMALLINT, L_QSL_SEND SMALLINT, L_NOTE LONGCHAR, "
        "L_Incomplete SMALLINT, CONSTRAINT LOGBOOK_PK PRIMARY KEY (L_QSONR))"));
    db.execute(QStringLiteral("CREATE INDEX LOGBOOK_DATETIME ON LOGBOOK (L_DATE, L_TIME)"));
    db.execute(QStringLiteral("CREATE INDEX LOGBOOK_CALL ON LOGBOOK (L_CALL)"));
}

// Numbers the rows 1 to count in L_QSONR, the primary key, so it can fill a given table only once;
// a second call on the same database would repeat the keys.
void insertRows(Connection &db, int count)
{
    // The text stays the same for all rows and the values are bound by name, written here with a
    // colon and in the parameter list without it. L_CONDID may not be Null, so it gets the
    // constant 0.
    const QString insert = QStringLiteral(
        "INSERT INTO LOGBOOK (L_CALLID, L_CALL, L_QSONR, L_QTHID, L_CONDID, L_DATE, L_TIME, L_RSTS, L_RSTR, "
        "L_BANDID, L_QRG, L_MODEID, L_QSL_RECEIVED, L_QSL_SEND, L_Incomplete) VALUES (:cid, :call, :nr, "
        ":qth, 0, "
        ":d, :t, \"599\", \"599\", :band, :qrg, 3, 0, 0, 0)");
    const QDate start(2001, 1, 1);
    // Without the surrounding transaction SQLite would commit each row by itself, and the time
    // would show the cost of commits rather than of inserts.
    db.beginTransaction();
    for (int i = 1; i <= count; ++i) {
        // The values all follow from i, so each run writes the same log. Row 100,000 gets call
        // DL0ABC, day 2000 after the start, 16:40, band 5 and 14250. There are only ten different
        // calls, with 10,000 rows each.
        db.execute(insert, {{"cid", i % 5000},
                            {"call", QStringLiteral("DL%1ABC").arg(i % 10)},
                            {"nr", i},
                            {"qth", i % 3000},
                            {"d", start.addDays(i / 50)},
                            {"t", QTime(i % 24, i % 60)},
                            {"band", i % 12 + 1},
                            {"qrg", 14000 + i % 350}});
    }
    db.commit();
}

void BM_Insert100k(benchmark::State &state)
{
    for (auto _ : state) {
        // Making the directory, the file and the empty table is kept out of the measured time.
        // Each pass needs a new file because insertRows starts again at key 1.
        state.PauseTiming();
        // Declared before the connection, so it is destroyed after it: the database is closed
        // before its directory is removed.
        QTemporaryDir dir;
        Connection db;
        db.open(dir.filePath(QStringLiteral("LOG.MDB")), OpenMode::CreateNew);
        createLog(db);
        state.ResumeTiming();
        insertRows(db, 100000);
    }
    // Lets the report show rows per second beside the time per pass.
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_Insert100k)->Unit(benchmark::kMillisecond);

void BM_Read100k(benchmark::State &state)
{
    // The log is filled once, ahead of the loop, so only the query and the reading of its rows are
    // timed.
    QTemporaryDir dir;
    Connection db;
    db.open(dir.filePath(QStringLiteral("LOG.MDB")), OpenMode::CreateNew);
    createLog(db);
    insertRows(db, 100000);
    for (auto _ : state) {
        Query q = db.query(QStringLiteral("SELECT * FROM LOGBOOK ORDER BY L_DATE, L_TIME"));
        const int rows = q.fetchAll();
        // Reports the run as an error, so a fast but incomplete read is not taken for a good time.
        if (rows != 100000)
            state.SkipWithError("wrong row count");
        // Columns count from 0, so this reads L_CALL of the last row. DoNotOptimize keeps the
        // compiler from dropping a result that nothing else uses.
        benchmark::DoNotOptimize(q.value(rows - 1, 1));
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_Read100k)->Unit(benchmark::kMillisecond);

void BM_CallLookup(benchmark::State &state)
{
    QTemporaryDir dir;
    Connection db;
    db.open(dir.filePath(QStringLiteral("LOG.MDB")), OpenMode::CreateNew);
    createLog(db);
    insertRows(db, 100000);
    db.optimize(); // after a bulk change
    int i = 0;
    for (auto _ : state) {
        // The calls are stored in capitals and asked for in small letters, so the lookup depends
        // on a comparison without case. Band 5 belongs to the rows with i % 12 = 4, which are
        // even: calls with an even digit find about 1,667 rows each, those with an odd digit none.
        Query q = db.query(QStringLiteral("select L_QSONr,L_Date,L_Time from Logbook WHERE L_Call = :c and "
                                          "L_BandID = :b"),
                           {{"c", QStringLiteral("dl%1abc").arg(i++ % 10)}, {"b", 5}});
        benchmark::DoNotOptimize(q.fetchAll());
    }
}
BENCHMARK(BM_CallLookup)->Unit(benchmark::kMillisecond);

// A log as the program makes it: the indexes of the log schema (call, call id, band, mode, date) and a
// realistic spread of 20,000 calls; operators' names with German letters for the text sorts.
void createRealLog(Connection &db)
{
    // Has to come first, since it makes the table that the three further indexes are built on. An
    // insert then maintains five secondary indexes instead of two.
    createLog(db);
    db.execute(QStringLiteral("CREATE INDEX LOGBOOK_L_CALLID ON LOGBOOK (L_CALLID)"));
    db.execute(QStringLiteral("CREATE INDEX LOGBOOK_L_BANDID ON LOGBOOK (L_BANDID)"));
    db.execute(QStringLiteral("CREATE INDEX LOGBOOK_L_MODEID ON LOGBOOK (L_MODEID)"));
}

// Shared by insertRealRows and BM_DuplicateCheck: both reduce their call numbers by it, so the
// calls looked up are calls that were stored.
constexpr int kDistinctCalls = 20000;

void insertRealRows(Connection &db, int count)
{
    static const char *const names[] = {"Müller", "MÜLLER", "Schäfer", "Groß", "Weiß",   "Öztürk", "Meier",
                                        "Ärmel",  "Zander", "ulrich",  "Übel", "Strauß", "Otto",   "Abel"};
    const QString insert = QStringLiteral(
        "INSERT INTO LOGBOOK (L_CALLID, L_CALL, L_QSONR, L_QTHID, L_CONDID, L_DATE, L_TIME, L_OPERATOR, "
        "L_RSTS, L_RSTR, L_BANDID, L_QRG, L_MODEID, L_QSL_RECEIVED, L_QSL_SEND, L_Incomplete) VALUES (:cid, "
        ":call, :nr, :qth, 0, :d, :t, :op, \"599\", \"599\", :band, :qrg, :mode, 0, 0, 0)");
    const QDate start(2001, 1, 1);
    db.beginTransaction();
    for (int i = 1; i <= count; ++i) {
        // 7919 has no factor in common with 20,000, so 20,000 rows in sequence take each call once
        // in scattered order: 7919, 15838, 3757 and so on. 100,000 rows give each call five times.
        // The LL suffix keeps the product in 64 bits; a 32-bit int would overflow from i =
        // 271,182.
        const int call = int((i * 7919LL) % kDistinctCalls);
        // The digit i % 7 follows from i % 14, so each name keeps one digit: row 14 gets Müller0,
        // row 15 MÜLLER1. The log therefore holds fourteen different operator texts.
        db.execute(insert, {{"cid", call},
                            {"call", QStringLiteral("DL%1ABC").arg(call)},
                            {"nr", i},
                            {"qth", call},
                            {"d", start.addDays(i / 50)},
                            {"t", QTime(i % 24, i % 60)},
                            {"op", QString::fromUtf8(names[i % std::size(names)]) + QString::number(i % 7)},
                            {"band", i % 12 + 1},
                            {"qrg", 14000 + i % 350},
                            {"mode", i % 5 + 1}});
    }
    db.commit();
}

// Builds the filled and analysed log in its constructor, so a benchmark that declares one before
// its loop keeps the setup out of the measured time.
class RealLog {
public:
    RealLog()
    {
        db.open(dir.filePath(QStringLiteral("LOG.MDB")), OpenMode::CreateNew);
        createRealLog(db);
        insertRealRows(db, 100000);
        // Runs after the rows are in, so that the statistics describe the full table and not an
        // empty one.
        afterBulkChange(db);
    }
    // what the program does after an import: bring the planner's statistics up to date
    static void afterBulkChange(Connection &db) { db.optimize(); }
    // Must stay above db: members are destroyed in reverse order, and the connection has to close
    // before the directory goes.
    QTemporaryDir dir;
    Connection db;
};

// The duplicate check of the QSO window: one call (typed in lower case) on one band.
void BM_DuplicateCheck(benchmark::State &state)
{
    RealLog log;
    int i = 0;
    for (auto _ : state) {
        const int call = (i++ * 104729) % kDistinctCalls;
        // Call 15838 is in rows 2, 20002, 40002, 60002 and 80002; the band asked for is 15838 % 12
        // + 1 = 11, which rows 20002 and 80002 have. Even call numbers find one or two rows this
        // way, odd ones none, so both outcomes of the check are timed.
        Query q = log.db.query(QStringLiteral("select L_QSONr,L_Date,L_Time from Logbook WHERE L_Call = :c "
                                              "and L_BandID = :b"),
                               {{"c", QStringLiteral("dl%1abc").arg(call)}, {"b", call % 12 + 1}});
        benchmark::DoNotOptimize(q.fetchAll());
    }
}
BENCHMARK(BM_DuplicateCheck)->Unit(benchmark::kMillisecond);

// Text sorts and groups that run through the text collation: 100,000 names with German letters.
void BM_SortByOperator100k(benchmark::State &state)
{
    RealLog log;
    for (auto _ : state) {
        // No index covers L_OPERATOR, so the rows are sorted for each query. L_QSONR as second key
        // fixes the order among the many rows with the same operator.
        Query q = log.db.query(QStringLiteral("SELECT L_OPERATOR, L_QSONR FROM LOGBOOK ORDER BY L_OPERATOR, "
                                              "L_QSONR"));
        if (q.fetchAll() != 100000)
            state.SkipWithError("wrong row count");
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_SortByOperator100k)->Unit(benchmark::kMillisecond);

void BM_GroupByPrefix100k(benchmark::State &state)
{
    RealLog log;
    for (auto _ : state) {
        // Müller0 and MÜLLER1 both begin with the same four letters apart from case and fall into
        // one group, so the fourteen names give thirteen groups.
        Query q = log.db.query(QStringLiteral("SELECT Left(L_OPERATOR, 4), Count(*) FROM LOGBOOK GROUP BY "
                                              "Left(L_OPERATOR, 4)"));
        benchmark::DoNotOptimize(q.fetchAll());
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_GroupByPrefix100k)->Unit(benchmark::kMillisecond);

// The cost of the planner's statistics on a log of 100,000 QSOs (run after bulk changes and on opening a
// file that never had them).
void BM_Optimize100k(benchmark::State &state)
{
    RealLog log;
    // The constructor of RealLog has already called optimize() once, so each pass times a further
    // call on unchanged rows.
    for (auto _ : state)
        log.db.optimize();
}
BENCHMARK(BM_Optimize100k)->Unit(benchmark::kMillisecond);

} // namespace
