// Merges a 20,000-QSO log database into an empty log, beside the ADIF import of the same QSOs into an
// empty log. (The exports are measured on the user's log in tests/convert/ui/export_bench.cpp.)

#include "convert/adif_reader.h"
#include "convert/conv_util.h"
#include "convert/merge_db.h"
#include "core/base/dialog_hooks.h"
#include "core/base/settings_file.h"
#include "core/db/data_module.h"
#include "core/fixtures/log_db_fixture.h"
#include "country/band_list.h"
#include "country/country_db.h"
#include "country/country_fixture.h"
#include "country/country_info.h"
#include "country/mode_list.h"
#include "platform/jet/connection.h"
#include "support/test_support.h"

#include <QFile>
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

namespace {

// Builds the same ADIF bytes on each call, so the import and the source of the merge hold the same
// QSOs. The 9000 stations have distinct calls: station 0 is DL0AA, and station 6760, where digit
// and letters repeat, gets another prefix and is W0AA. With 20,000 QSOs each call comes up at
// least twice.
QByteArray GeneratedFile(int qsos)
{
    static const char *const prefixes[] = {"DL", "K", "KH6", "DK", "W", "DL1"};
    static const char *const bands[] = {"160m", "80m", "40m", "20m", "15m", "10m"};
    static const char *const modes[] = {"CW", "SSB", "RTTY"};
    QByteArray adif = "Generated log\r\n<EOH>\r\n";
    // An ADIF field is its name, the value's length in bytes and the value, as in <CALL:5>DL0AA.
    // The length is taken from the value itself, so the two can't disagree.
    const auto field = [&adif](const char *name, const QByteArray &value) {
        adif += '<' + QByteArray(name) + ':' + QByteArray::number(value.size()) + '>' + value;
    };
    const QDate start(2015, 1, 1);
    for (int i = 0; i < qsos; ++i) {
        const int station = i % 9000;
        field("CALL", QByteArray(prefixes[station % 6]) + QByteArray::number(station % 10) +
                          QByteArray(1, char('A' + station / 10 % 26)) +
                          QByteArray(1, char('A' + station / 260 % 26)));
        // Forty QSOs fall on a day, so 20,000 of them cover 500 days, from 2015-01-01 to
        // 2016-05-14.
        field("QSO_DATE", start.addDays(i / 40).toString("yyyyMMdd").toLatin1());
        field("TIME_ON", QByteArray::number(100000 + (i % 40) * 1300 + i % 60).right(6));
        field("BAND", bands[i % 6]);
        field("MODE", modes[i % 3]);
        field("FREQ", "14.025");
        field("RST_SENT", "599");
        field("RST_RCVD", "579");
        field("NAME", "Hans");
        field("QTH", "Town");
        field("COMMENT", "a comment");
        if (i % 4 == 0)
            field("GRIDSQUARE", "JO31");
        adif += "<EOR>\r\n";
    }
    return adif;
}

// A new log in its own folder, with the small country database.
struct TLog {
    // Destroyed after the destructor's body has run, so the log is closed while its folder still
    // exists.
    tnk::test::TempHome home;
    QString file;
    TLog()
    {
        ResetSettingsIni();
        // The converter asks these two for the connection and state when it needs them, and so
        // writes into the log opened below.
        ConvUtilTarget().Log = []() -> TZDQ_ADOConnection & { return MainConnection(); };
        ConvUtilTarget().State = []() -> TLogDBState & { return LogDBState(); };
        ResetDBForm();
        LogDBUpgradeHook() = nullptr;
        file = home.file("TKLOG.MDB");
        tnk::test::CreateLogFile(file);
        DBForm().MTNKDB->SetDatabase(file);
        DBForm().Connect(SettingsIni());
        if (!tnk::test::OpenCountryFixture(home.file("CTRY.MDB")))
            throw std::runtime_error("no country database");
        // These lists are process-wide. They are dropped here and again in the destructor, so that
        // one log's data doesn't reach the next.
        FreeBandList();
        FreeModeList();
        DestroyCtryInfo();
        LogDBState().CurrentMyQTHID = 1;
        // Answers message boxes at once, so that none waits for a user during a timed run.
        MessageBoxHook() = [](const TMessageBoxRequest &) { return TMsgBox::Ok; };
    }
    ~TLog()
    {
        MessageBoxHook() = nullptr;
        FreeConvUtil();
        DestroyCtryInfo();
        FreeBandList();
        FreeModeList();
        DestroyCtryDBForm();
        ResetDBForm();
        ResetSettingsIni();
    }
    void Import(const QByteArray &adif)
    {
        TConvADIF reader;
        reader.OwnQTHID = 1;
        reader.ConvertBytes(adif);
        FreeConvUtil();
    }
};

void BM_ImportAdif20k(benchmark::State &state)
{
    const QByteArray file = GeneratedFile(20000);
    for (auto _ : state) {
        state.PauseTiming();
        auto log = std::make_unique<TLog>();
        state.ResumeTiming();
        {
            // The inner block ends the reader's life while the clock runs, so its cleanup counts
            // as part of the import.
            TConvADIF reader;
            reader.OwnQTHID = 1;
            reader.ConvertBytes(file);
        }
        state.PauseTiming();
        // Read before the log goes: ~TLog calls FreeConvUtil, which is also why this benchmark
        // doesn't use TLog::Import.
        state.counters["stored"] = GetConvUtil().StoredCount;
        // Left to the end of the loop body, the log would be taken down after ResumeTiming and be
        // measured too.
        log.reset();
        state.ResumeTiming();
    }
}
// Real time also counts waiting for the disk, which processor time would leave out.
BENCHMARK(BM_ImportAdif20k)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_MergeDatabase20k(benchmark::State &state)
{
    tnk::test::TempHome keep;
    const QString source = keep.file("SOURCE.MDB");
    {
        // The source is built once, outside the loop. This log is gone before the first iteration
        // opens its own, as both use the one main connection.
        TLog log;
        log.Import(GeneratedFile(20000));
        ResetDBForm(); // closes the log so that the copy is complete
        if (!QFile::copy(log.file, source))
            throw std::runtime_error("no source database");
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto log = std::make_unique<TLog>();
        state.ResumeTiming();
        TMergeDB merge(MainConnection(), LogDBState());
        if (!merge.OpenSource(source) || !merge.Import())
            state.SkipWithError("merge failed");
        state.PauseTiming();
        // The merge is counted in the table itself, so the figure can be compared with the
        // import's StoredCount.
        state.counters["stored"] = double(MainConnection().Scalar("SELECT Count(*) FROM LOGBOOK").toInt());
        log.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MergeDatabase20k)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace
