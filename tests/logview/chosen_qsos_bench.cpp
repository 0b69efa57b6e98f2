// "Alle QSO's ändern" on 100,000 QSOs and the country-table refresh of 10,000 QSOs.

#include "core/base/dialog_hooks.h"
#include "core/base/settings_file.h"
#include "core/db/data_module.h"
#include "core/fixtures/log_db_fixture.h"
#include "country/country_db.h"
#include "country_fixture.h"
#include "logview/chosen_qsos.h"
#include "logview/qso_refresh.h"
#include "platform/jet/connection.h"
#include "support/test_support.h"

#include <benchmark/benchmark.h>

using namespace tnk::logview;

namespace {

// A log of `count` QSOs, each on its own QTH row; the numbers as the view would hand them over.
QStringList OpenLog(tnk::test::TempHome &home, int count)
{
    ResetSettingsIni();
    ResetDBForm();
    const QString file = home.file("TKLOG.MDB");
    tnk::test::CreateLogFile(file, false);
    DBForm().MTNKDB->SetDatabase(file);
    DBForm().Connect(SettingsIni());
    tnk::jet::Connection &db = MainConnection().Jet();
    // The table is created only when the new log lacks it, as a second CREATE TABLE would fail.
    if (!db.tableExists("GRPTemp"))
        db.execute("CREATE TABLE GRPTemp (GQSONR INTEGER NOT NULL PRIMARY KEY)");
    QStringList numbers;
    // One transaction spans all the inserts, so filling 100,000 QSOs doesn't pay for a commit per
    // row.
    db.beginTransaction();
    for (int nr = 1; nr <= count; ++nr) {
        db.execute(
            "INSERT INTO PQTH (P_QTHID, P_CALLID, P_QTHNAME, P_CONTINENT) VALUES (:n, :n, 'HomeQTH', '')",
            {{"n", nr}});
        // Each QSO starts with action B, so a later D can only come from the bulk change. The
        // calls repeat in tens: number 12 becomes DL2ABC.
        db.execute("INSERT INTO LOGBOOK (L_QSONR, L_CALL, L_CALLID, L_CONDID, L_BANDID, L_MODEID, L_QTHID, "
                   "L_DATE, L_QSL_ACTION) VALUES (:n, :c, :n, 0, 1, 1, :n, #06/01/2005#, 'B')",
                   {{"n", nr}, {"c", QString("DL%1ABC").arg(nr % 10)}});
        numbers << QString::number(nr);
    }
    db.commit();
    return numbers;
}

void BM_ChangeAllOfHundredThousand(benchmark::State &state)
{
    tnk::test::TempHome home;
    const QStringList numbers = OpenLog(home, 100000);
    // The confirmation question is answered with Yes here; a real box would wait for a user and
    // stop the run.
    TDialogHookScope hooks([](const TMessageBoxRequest &) { return TMsgBox::Yes; });
    for (auto _ : state) {
        const TBulkResult result =
            BulkChangeQSOs(MainConnection().Jet(), "QSL", "L_QSL_ACTION", numbers,
                           [](const TBulkTarget &, const QString &) { return QString("D"); });
        if (result != TBulkResult::Written)
            state.SkipWithError("nothing written");
    }
    // Counted after the loop, so the query stays out of the measured time. It shows how many rows
    // really hold D.
    state.counters["changed"] =
        MainConnection().Jet().scalar("select count(*) from LOGBOOK where L_QSL_ACTION = 'D'").toDouble();
    ResetDBForm();
}
// A single iteration, because the first pass turns every B into D and another would no longer
// start from the same log.
BENCHMARK(BM_ChangeAllOfHundredThousand)->Unit(benchmark::kSecond)->Iterations(1);

void BM_RefreshTenThousandFromTheCountryTable(benchmark::State &state)
{
    tnk::test::TempHome home;
    const QStringList numbers = OpenLog(home, 10000);
    if (!tnk::test::OpenCountryFixture(home.file("CTRY.MDB")))
        state.SkipWithError("no country database");
    TQSORefresher refresher(MainConnection().Jet());
    refresher.Options.Continent = {true, true};
    refresher.Options.WAZ = {true, true};
    int done = 0;
    for (auto _ : state)
        done = refresher.Run(numbers);
    // kIsRate divides the count by the measured time: 10,000 QSOs in 4 seconds would show as 2,500
    // per second. The count is that of one run, which fits the single iteration set below.
    state.counters["QSOs/s"] = benchmark::Counter(done, benchmark::Counter::kIsRate);
    ResetDBForm();
}
BENCHMARK(BM_RefreshTenThousandFromTheCountryTable)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
