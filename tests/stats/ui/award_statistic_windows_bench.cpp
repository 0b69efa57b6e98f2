// On a user's log (100,000 QSOs of 30,000 calls over twenty years, 340 entities, cards and LoTW), the windows
// a user waits for, each beside the least work for the same result in the same run:
// - the statistic window of a DXCC and of a WPX statistic (every band and mode group), opened through the
//   menu's service as the user opens it, against one GROUP BY key, band and mode over LOGBOOK and PQTH
//   stepped on the bare sqlite3 handle;
// - the award administration of a DXCC award (card and LoTW, 11 band and 3 mode groups) opened on its
//   first page against its working set: the award's qualifying table and the statement of the page shown.
// Each runs on 100,000 QSOs and on a million (--benchmark_filter=/1000000, by hand: the log is made
// anew for each size, and the million takes minutes).

#include "stats/award_fixture.h"

#include "core/base/dialog_hooks.h"
#include "core/base/settings_file.h"
#include "core/seams/stats_seam.h"
#include "country/band_list.h"
#include "country/mode_list.h"
#include "stats/award_helper.h"
#include "stats/report_record.h"
#include "stats/statistics_engine.h"
#include "stats/ui/award_admin_form.h"
#include "stats/ui/statistic_window.h"
#include "stats/ui/stats_services.h"
#include "support/user_log.h"

#include <QApplication>
#include <QTableView>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cmath>
#include <memory>
#include <random>

namespace {

constexpr int kEntities = 340;
constexpr qint32 kWPX = 2;
constexpr qint32 kReport = 5;

class UserLog : public tnk::test::AwardTest {
public:
    void TestBody() override {}
    explicit UserLog(int qsos)
    {
        SetUp();
        tnk::jet::Connection &db = MainConnection().Jet();
        tnk::test::FillUserLog(db, qsos, std::max(30000, qsos * 3 / 10));
        // The entities a user works: a few often, many seldom; each call's prefix; about half confirmed.
        std::mt19937 random(1989);
        db.beginTransaction();
        tnk::jet::Query calls = db.query("SELECT C_CALLID, C_CALL FROM CALLBOOK");
        std::vector<std::pair<qint32, QString>> rows;
        while (calls.next())
            rows.emplace_back(calls.value(0).toInt(), calls.value(1).toString());
        for (const auto &[id, call] : rows) {
            const double u = std::uniform_real_distribution<double>(0, 1)(random);
            // The call's own prefix letters with one of 150 numbers: some 3,000 prefixes, as a log of
            // 30,000 calls holds.
            QString prefix = call.left(call.size() - 4);
            db.execute("UPDATE PQTH SET P_DXCC = :d, P_WPX = :w WHERE P_QTHID = :id",
                       {{"d", QStringLiteral("D%1").arg(int(std::pow(u, 2.5) * kEntities))},
                        {"w", prefix + QString::number(id * 7919 % 150)},
                        {"id", id}});
        }
        db.executeNative("UPDATE LOGBOOK SET L_Incomplete = 0, L_eQSL_RECEIVED = 0, "
                   "L_QSL_RECEIVED = CASE WHEN (L_QSONR * 7919) % 10 < 3 THEN 1 ELSE 0 END, "
                   "L_LOTW_RECEIVED = CASE WHEN (L_QSONR * 7919) % 10 BETWEEN 2 AND 5 THEN 1 ELSE 0 END");
        // The entities described, some never worked, a few marked deleted.
        db.execute("CREATE TABLE DXDESC (DKEY VARCHAR(10), DTEXT VARCHAR(40), DELETED VARCHAR(1))");
        for (int e = 0; e < kEntities + 60; ++e)
            db.execute("INSERT INTO DXDESC (DKEY, DTEXT, DELETED) VALUES (:k, :t, :d)",
                       {{"k", QStringLiteral("D%1").arg(e)},
                        {"t", QStringLiteral("Entity %1").arg(e)},
                        {"d", e % 50 == 0 ? "Y" : "N"}});
        db.commit();
        Exec("UPDATE PRIV_STAT SET DESCTABLE = 'DXDESC', DESCKEY = 'DKEY', DESCFIELD = 'DTEXT' WHERE STATID = 1");
        tnk::test::StatDef wpx{kWPX, QStringLiteral("WPX"), QStringLiteral("P_WPX"), QStringLiteral("PQTH"),
                               QString()};
        wpx.lotw = 1;
        AddStat(wpx);
        QStringList bands, modes;
        for (qint32 id = 1; id <= 11; ++id)
            bands << GetBandList().GroupNameOfRepID(id);
        for (qint32 id = 1; id <= 3; ++id)
            modes << GetModeList().GroupNameOfRepID(id);
        Bands = bands;
        Modes = modes;
        MainConnection().Execute("INSERT INTO STATREP (REPID, NAME, LAYOUT, BANDS, MODES, MYQTHS, StatID) "
                                 "VALUES (:r, 'All', 1, :b, :m, '', 0)",
                                 {{"r", kReport}, {"b", bands.join(',')}, {"m", modes.join(',')}});
    }
    ~UserLog() override
    {
        FreeStatisticDataModule(SettingsIni());
        TearDown();
    }
    QStringList Bands, Modes;
    TStatisticReportRecord DXCCAward() const
    {
        QStringList bands, modes;
        for (const QString &b : Bands)
            bands << '"' + b + '"';
        for (const QString &m : Modes)
            modes << '"' + m + '"';
        TStatisticReportRecord award = Award(bands.join(','));
        award.Modes = modes.join(',');
        return award;
    }
    static void MakeCurrent(qint32 statID)
    {
        TStatisticReportRecord &current = GetStatisticDataModule(SettingsIni()).CurrentReport;
        current.Clear();
        current.RepID = kReport;
        current.Load(MainConnection());
        current.CurrentStatID = statID;
    }
};

std::unique_ptr<UserLog> &Log()
{
    static std::unique_ptr<UserLog> log;
    return log;
}

UserLog &LogOf(int qsos)
{
    if (!Log() || MainConnection().Jet().scalar("SELECT count(*) FROM LOGBOOK").toInt() != qsos) {
        Log().reset();
        Log() = std::make_unique<UserLog>(qsos);
        // The log goes before the application that its windows and fixtures use.
        static const bool once = (qAddPostRoutine([] { Log().reset(); }), true);
        Q_UNUSED(once);
    }
    return *Log();
}

TStatisticWinForm *OpenStatisticWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<TStatisticWinForm *>(widget); window && window->isVisible())
            return window;
    return nullptr;
}

// The window as the menu's service opens it (the settings section names the statistic and the report),
// shown, its first screen painted.
void StatisticWindow(benchmark::State &state, qint32 statID, const char *statName)
{
    LogOf(int(state.range(0)));
    RegisterStatsServices();
    const QString section = QStringLiteral("BenchStatistic");
    SettingsIni().WriteString(section, QStringLiteral("Statistic"),
                              QStringLiteral("%1,%2").arg(QLatin1String(statName)).arg(statID));
    SettingsIni().WriteString(section, QStringLiteral("Report"), QStringLiteral("All,%1").arg(kReport));
    int keys = 0;
    for (auto _ : state) {
        StatsSeam().OpenStatisticWinForm(section);
        TStatisticWinForm *window = OpenStatisticWindow();
        if (window)
            QCoreApplication::processEvents();
        state.PauseTiming();
        keys = window && window->Report() ? window->Report()->Count() : 0;
        if (window)
            window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (keys == 0 || OpenStatisticWindow()) {
            state.SkipWithError("nothing computed, or the window stayed");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["keys"] = keys;
}

// The least work for the window's content: one GROUP BY key, band and mode over LOGBOOK and PQTH with
// the card and LoTW marks, each row stepped and read on the bare sqlite3 handle.
void BareGroupBy(benchmark::State &state, const char *field)
{
    LogOf(int(state.range(0)));
    const QByteArray sql =
        QStringLiteral(
            "SELECT P.%1, L.L_BANDID, L.L_MODEID, Max(L.L_QSL_RECEIVED), Max(L.L_LOTW_RECEIVED) "
            "FROM LOGBOOK L INNER JOIN PQTH P ON P.P_QTHID = L.L_QTHID WHERE L.L_Incomplete < 1 AND "
            "P.%1 IS NOT NULL AND P.%1 <> '' GROUP BY P.%1, L.L_BANDID, L.L_MODEID")
            .arg(QLatin1String(field))
            .toUtf8();
    sqlite3 *db = MainConnection().Jet().handle();
    int rows = 0;
    for (auto _ : state) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &statement, nullptr) != SQLITE_OK) {
            state.SkipWithError(sqlite3_errmsg(db));
            break;
        }
        rows = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_text(statement, 0));
            benchmark::DoNotOptimize(sqlite3_column_bytes(statement, 0));
            for (int c = 1; c < 5; ++c)
                benchmark::DoNotOptimize(sqlite3_column_int64(statement, c));
            ++rows;
        }
        sqlite3_finalize(statement);
    }
    state.counters["rows"] = rows;
}

void BM_StatisticWindowDXCC(benchmark::State &state)
{
    StatisticWindow(state, 1, "DXCC");
}
void BM_BareGroupByDXCC(benchmark::State &state)
{
    BareGroupBy(state, "P_DXCC");
}
void BM_StatisticWindowWPX(benchmark::State &state)
{
    StatisticWindow(state, kWPX, "WPX");
}
void BM_BareGroupByWPX(benchmark::State &state)
{
    BareGroupBy(state, "P_WPX");
}

// The window as the award menu opens it, its first page painted.
void BM_AwardAdministrationDXCC(benchmark::State &state)
{
    const UserLog &log = LogOf(int(state.range(0)));
    const TStatisticReportRecord award = log.DXCCAward();
    TDialogHookScope quiet([](const TMessageBoxRequest &) { return TMsgBox::No; });
    int rows = 0;
    for (auto _ : state) {
        auto form = std::make_unique<TAwardAdminForm>(award);
        form->resize(900, 560);
        form->show();
        QCoreApplication::processEvents();
        state.PauseTiming();
        rows = form->SelectModel()->rowCount();
        form.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (rows == 0) {
            state.SkipWithError("no working set");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}

// What the first page shows, fetched: the working set built and its statement read.
void BM_AwardWorkingSetDXCC(benchmark::State &state)
{
    const UserLog &log = LogOf(int(state.range(0)));
    const TStatisticReportRecord award = log.DXCCAward();
    int rows = 0;
    for (auto _ : state) {
        TAwardHelper helper(award, MainConnection());
        helper.LoadGroupMasks();
        helper.BuildQualifyTable();
        helper.BuildAwardQuery(TAwardHelper::WorkingSet,
                               QStringLiteral("QSONR,S_Key as DXCC,Sel_Status,L_Call as Call,L_QSL_CardNr as "
                                              "QSL_Card_Nr,L_date as [Date],[Band],Mode,") +
                                   helper.BandColumns + helper.ModeColumns +
                                   QStringLiteral("L_QSL_RECEIVED as Card,L_LOTW_RECEIVED as LoTW,Needed"));
        tnk::jet::Query q = MainConnection().OpenQuery(helper.Statement.join(u'\n'));
        q.fetchAll();
        rows = q.rowCount();
    }
    state.counters["rows"] = rows;
}

void Sizes(benchmark::internal::Benchmark *b)
{
    b->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
}
// Each window beside its reference, so that the machine's load falls on both alike.
BENCHMARK(BM_StatisticWindowDXCC)->Apply(Sizes);
BENCHMARK(BM_BareGroupByDXCC)->Apply(Sizes);
BENCHMARK(BM_StatisticWindowWPX)->Apply(Sizes);
BENCHMARK(BM_BareGroupByWPX)->Apply(Sizes);
BENCHMARK(BM_AwardAdministrationDXCC)->Apply(Sizes);
BENCHMARK(BM_AwardWorkingSetDXCC)->Apply(Sizes);

} // namespace
