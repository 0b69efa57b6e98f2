// Exports a generated 100,000-QSO log as ADIF; merges a 20,000-QSO log database into an empty log,
// beside the ADIF import of the same QSOs into an empty log.

#include "convert/adif_reader.h"
#include "convert/conv_util.h"
#include "convert/export_dataset.h"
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
#include "platform/dataset/dataset.h"
#include "platform/jet/connection.h"
#include "support/test_support.h"

#include <QFile>
#include <QFileInfo>
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

namespace {

QByteArray GeneratedFile(int qsos)
{
    static const char *const prefixes[] = {"DL", "K", "KH6", "DK", "W", "DL1"};
    static const char *const bands[] = {"160m", "80m", "40m", "20m", "15m", "10m"};
    static const char *const modes[] = {"CW", "SSB", "RTTY"};
    QByteArray adif = "Generated log\r\n<EOH>\r\n";
    const auto field = [&adif](const char *name, const QByteArray &value) {
        adif += '<' + QByteArray(name) + ':' + QByteArray::number(value.size()) + '>' + value;
    };
    const QDate start(2015, 1, 1);
    for (int i = 0; i < qsos; ++i) {
        const int station = i % 9000;
        field("CALL", QByteArray(prefixes[station % 6]) + QByteArray::number(station % 10) +
                          QByteArray(1, char('A' + station / 10 % 26)) +
                          QByteArray(1, char('A' + station / 260 % 26)));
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
    tnk::test::TempHome home;
    QString file;
    TLog()
    {
        ResetSettingsIni();
        ResetDBForm();
        LogDBUpgradeHook() = nullptr;
        file = home.file("TKLOG.MDB");
        tnk::test::CreateLogFile(file);
        DBForm().MTNKDB->SetDatabase(file);
        DBForm().Connect();
        if (!tnk::test::OpenCountryFixture(home.file("CTRY.MDB")))
            throw std::runtime_error("no country database");
        FreeBandList();
        FreeModeList();
        DestroyCtryInfo();
        LogDBState().CurrentMyQTHID = 1;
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

const char *const kExported =
    "SELECT L_CALL, L_DATE, L_TIME, L_DURATION, BANDS.[BAND], MODES.MODE, L_QRG, L_RSTS, L_RSTR, "
    "L_QSL_RECEIVED, L_QSL_SEND, L_NOTE, C_OP_NAME, P_QTH, P_QTHLOCATOR, P_DXCC, P_WAZ, P_ITU, P_CONTINENT "
    "FROM LOGBOOK, CALLBOOK, PQTH, BANDS, MODES WHERE L_CALLID = C_CALLID AND L_QTHID = P_QTHID "
    "AND L_BANDID = BANDS.BANDID AND L_MODEID = MODES.MODEID";

// The same rows as comma-delimited text: what reading the rows costs without the ADIF writer.
void ExportLog100k(benchmark::State &state, TExportType type)
{
    TLog log;
    log.Import(GeneratedFile(100000));
    const QString out = log.home.file("out.adi");
    for (auto _ : state) {
        tnk::dataset::TDataSet ds;
        ds.SetConnection(&MainConnection().Jet());
        ds.SetSQL(QString::fromLatin1(kExported));
        ds.Open();
        TExportTable table(&ds);
        table.SetOptions(TExportOption::ShowColHeaders);
        table.ExportType = type;
        table.ViewOnly = false;
        table.ExportFile = out;
        if (!table.Execute())
            state.SkipWithError("export failed");
        state.PauseTiming();
        state.counters["QSOs"] = double(table.RowsWritten);
        state.counters["MB"] = double(QFileInfo(out).size()) / 1e6;
        state.ResumeTiming();
    }
}

void BM_ExportAdif100k(benchmark::State &state)
{
    ExportLog100k(state, TExportType::xADIF);
}
BENCHMARK(BM_ExportAdif100k)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_ExportCsv100k(benchmark::State &state)
{
    ExportLog100k(state, TExportType::xText_Comma_Delimited);
}
BENCHMARK(BM_ExportCsv100k)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_ImportAdif20k(benchmark::State &state)
{
    const QByteArray file = GeneratedFile(20000);
    for (auto _ : state) {
        state.PauseTiming();
        auto log = std::make_unique<TLog>();
        state.ResumeTiming();
        {
            TConvADIF reader;
            reader.OwnQTHID = 1;
            reader.ConvertBytes(file);
        }
        state.PauseTiming();
        state.counters["stored"] = GetConvUtil().StoredCount;
        log.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImportAdif20k)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_MergeDatabase20k(benchmark::State &state)
{
    tnk::test::TempHome keep;
    const QString source = keep.file("SOURCE.MDB");
    {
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
        TMergeDB merge(MainConnection());
        if (!merge.OpenSource(source) || !merge.Import())
            state.SkipWithError("merge failed");
        state.PauseTiming();
        state.counters["stored"] = double(MainConnection().Scalar("SELECT Count(*) FROM LOGBOOK").toInt());
        log.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MergeDatabase20k)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace
