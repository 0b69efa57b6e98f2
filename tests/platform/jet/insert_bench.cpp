// 100,000 LOGBOOK-like rows inserted inside one transaction with one prepared Jet statement, then read back.

#include "platform/jet/connection.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tnk::jet;

namespace {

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

void insertRows(Connection &db, int count)
{
    const QString insert = QStringLiteral(
        "INSERT INTO LOGBOOK (L_CALLID, L_CALL, L_QSONR, L_QTHID, L_CONDID, L_DATE, L_TIME, L_RSTS, L_RSTR, "
        "L_BANDID, L_QRG, L_MODEID, L_QSL_RECEIVED, L_QSL_SEND, L_Incomplete) VALUES (:cid, :call, :nr, "
        ":qth, 0, "
        ":d, :t, \"599\", \"599\", :band, :qrg, 3, 0, 0, 0)");
    const QDate start(2001, 1, 1);
    db.beginTransaction();
    for (int i = 1; i <= count; ++i) {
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
        state.PauseTiming();
        QTemporaryDir dir;
        Connection db;
        db.open(dir.filePath(QStringLiteral("LOG.MDB")), OpenMode::CreateNew);
        createLog(db);
        state.ResumeTiming();
        insertRows(db, 100000);
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_Insert100k)->Unit(benchmark::kMillisecond);

void BM_Read100k(benchmark::State &state)
{
    QTemporaryDir dir;
    Connection db;
    db.open(dir.filePath(QStringLiteral("LOG.MDB")), OpenMode::CreateNew);
    createLog(db);
    insertRows(db, 100000);
    for (auto _ : state) {
        Query q = db.query(QStringLiteral("SELECT * FROM LOGBOOK ORDER BY L_DATE, L_TIME"));
        const int rows = q.fetchAll();
        if (rows != 100000)
            state.SkipWithError("wrong row count");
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
    int i = 0;
    for (auto _ : state) {
        Query q = db.query(QStringLiteral("select L_QSONr,L_Date,L_Time from Logbook WHERE L_Call = :c and "
                                          "L_BandID = :b"),
                           {{"c", QStringLiteral("dl%1abc").arg(i++ % 10)}, {"b", 5}});
        benchmark::DoNotOptimize(q.fetchAll());
    }
}
BENCHMARK(BM_CallLookup)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
