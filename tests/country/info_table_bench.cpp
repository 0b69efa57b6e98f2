// Information tables on a log database file: a 50,000-line data file loaded through the text driver in
// one statement and line by line, and a log of 100,000 QSOs keyed from a table of 5,000 calls.

#include "core/base/dialog_hooks.h"
#include "core/base/settings_file.h"
#include "core/db/data_module.h"
#include "core/fixtures/log_db_fixture.h"
#include "country/info_table.h"
#include "country/info_update.h"

#include <QCoreApplication>
#include <QFile>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Gives each benchmark a new log database in a folder of its own. The members are built before the
// constructor's body runs, so message boxes are already answered when Connect is called. The
// destructor's body resets the form while home still exists.
struct LogFixture {
    LogFixture()
    {
        ResetSettingsIni();
        ResetDBForm();
        LogDBUpgradeHook() = nullptr;
        tnk::test::CreateLogFile(home.file(QStringLiteral("TKLOG.MDB")));
        DBForm().MTNKDB->SetDatabase(home.file(QStringLiteral("TKLOG.MDB")));
        DBForm().Connect(SettingsIni());
    }
    ~LogFixture() { ResetDBForm(); }
    tnk::test::TempHome home;
    TDialogHookScope answers{[](const TMessageBoxRequest &) { return TMsgBox::Yes; }};
};

QString writeIslands(const QString &folder, int lines)
{
    QByteArray text;
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("\"IS-%1\";\"Island %1 with a longer name\";%2\r\n")
                    .arg(i, 6, 10, QChar(u'0'))
                    .arg(i % 97)
                    .toUtf8();
    const QString file = folder + QStringLiteral("/islands.txt");
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    QFile layout(folder + QStringLiteral("/islands.LOT"));
    layout.open(QIODevice::WriteOnly);
    layout.write("Table=INF_ISLANDS\r\nKeyField=1\r\nDelChar=;\r\nField1=REF,Varchar,10,0\r\n"
                 "Field2=Name,Varchar,60,0\r\nField3=Grp,Integer,0,0\r\n");
    return file;
}

// The order matters: LoadLayout starts from SourceFile, and ExecuteCreate builds the table from
// the layout just loaded.
void prepare(TStatisticInfoTabUtility &u, const QString &folder)
{
    u.SourceFile = writeIslands(folder, 50000);
    u.TableName = QStringLiteral("INF_ISLANDS");
    u.LoadLayout(false);
    u.ExecuteCreate();
}

void BM_LoadWholeFile(benchmark::State &state)
{
    LogFixture log;
    TStatisticInfoTabUtility u(DBForm());
    prepare(u, log.home.path());
    for (auto _ : state) {
        if (!u.LoadRows())
            state.SkipWithError("load failed");
    }
    // Counted after the timed loop, so the query adds nothing to the measured time.
    state.counters["rows"] =
        MainConnection().Scalar(QStringLiteral("SELECT COUNT(*) FROM INF_ISLANDS")).toInt();
}
BENCHMARK(BM_LoadWholeFile)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadLineByLine(benchmark::State &state)
{
    LogFixture log;
    TStatisticInfoTabUtility u(DBForm());
    prepare(u, log.home.path());
    // Done once before the loop, so writing the schema is not measured together with the lines.
    u.WriteSchemaFromLayout(u.SourceFile, true);
    for (auto _ : state) {
        if (!u.LoadRowsLineByLine(3))
            state.SkipWithError("load failed");
    }
    state.counters["rows"] =
        MainConnection().Scalar(QStringLiteral("SELECT COUNT(*) FROM INF_ISLANDS")).toInt();
}
BENCHMARK(BM_LoadLineByLine)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UpdateQSOsFromTable(benchmark::State &state)
{
    LogFixture log;
    TZDQ_ADOConnection &c = MainConnection();
    c.Execute(QStringLiteral("Create Table INF_MEMBERS (CALL Varchar(15), NR Varchar(10))"));
    // One transaction spans all 105,000 inserts; without it each of them would be committed on its
    // own.
    DBBeginTrans(MainConnection(), LogDBState());
    for (int i = 0; i < 5000; ++i)
        c.Execute(QStringLiteral("Insert into INF_MEMBERS values (?, ?)"),
                  tnk::jet::Params::positional({QStringLiteral("DL%1M").arg(i), QString::number(i)}));
    // Every other QSO is with a member.
    for (int i = 1; i <= 100000; ++i)
        c.Execute(
            QStringLiteral("Insert into LOGBOOK (L_CALLID, L_CALL, L_QSONR, L_CONDID, L_BANDID, L_MODEID) "
                           "values (?, ?, ?, 0, 1, 1)"),
            tnk::jet::Params::positional(
                {i % 20000, i % 2 ? QStringLiteral("DL%1M").arg(i % 5000) : QStringLiteral("G%1X").arg(i),
                 i}));
    DBCommitTrans(MainConnection(), LogDBState());
    c.Jet().optimize();
    // Ties the Logbook field L_SPEZ to INF_MEMBERS, with CALL as the column of calls and NR as the
    // column of keys.
    TInfoStatistic s;
    s.Name = QStringLiteral("Members");
    s.DBTable = QStringLiteral("Logbook");
    s.Field = QStringLiteral("L_SPEZ");
    s.StatType = QStringLiteral("D");
    s.DescTable = QStringLiteral("INF_MEMBERS");
    s.DescKey = QStringLiteral("NR");
    s.DescCall = QStringLiteral("CALL");
    int written = 0;
    for (auto _ : state) {
        TInfoStatisticUpdate update(MainConnection(), LogDBState());
        // Overwritten in each pass, so the qsos counter shows the result of the last one.
        written = update.Run(s);
    }
    state.counters["qsos"] = written;
}
BENCHMARK(BM_UpdateQSOsFromTable)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
