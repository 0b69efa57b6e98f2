// Imports a generated 50,000-QSO ADIF file into an empty log, end to end, and beside it inserts
// LOGBOOK rows with one prepared statement in one transaction: 13 columns of made-up rows, and the
// very rows the import stores (every column, read back from an imported log).

#include "convert/adif_reader.h"
#include "convert/conv_util.h"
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

#include <QApplication>
#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

constexpr int kQSOs = 50000;

QByteArray GeneratedFile()
{
    static const char *const prefixes[] = {"DL", "K", "KH6", "DK", "W", "OLD", "DL1"};
    static const char *const bands[] = {"160m", "80m", "40m", "20m", "15m", "10m"};
    static const char *const modes[] = {"CW", "SSB", "RTTY"};
    QByteArray adif = "Generated log\r\n<ADIF_VER:5>3.1.4\r\n<EOH>\r\n";
    const auto field = [&adif](const char *name, const QByteArray &value) {
        adif += '<' + QByteArray(name) + ':' + QByteArray::number(value.size()) + '>' + value;
    };
    const QDate start(2015, 1, 1);
    for (int i = 0; i < kQSOs; ++i) {
        const int station = i % 9000;
        field("CALL", QByteArray(prefixes[station % 7]) + QByteArray::number(station % 10) +
                          QByteArray(1, char('A' + station / 10 % 26)) +
                          QByteArray(1, char('A' + station / 260 % 26)));
        field("QSO_DATE", start.addDays(i / 40).toString("yyyyMMdd").toLatin1());
        field("TIME_ON", QByteArray::number(100000 + (i % 40) * 1300 + i % 60).right(6));
        field("BAND", bands[i % 6]);
        field("MODE", modes[i % 3]);
        field("RST_SENT", "599");
        field("RST_RCVD", "579");
        if (i % 4 == 0)
            field("GRIDSQUARE", "JO31");
        adif += "<EOR>\r\n";
    }
    return adif;
}

struct TBenchLog {
    tnk::test::TempHome home;
    TBenchLog()
    {
        ResetSettingsIni();
        ResetDBForm();
        LogDBUpgradeHook() = nullptr;
        tnk::test::CreateLogFile(home.file("TKLOG.MDB"));
        DBForm().MTNKDB->SetDatabase(home.file("TKLOG.MDB"));
        DBForm().Connect();
        if (!tnk::test::OpenCountryFixture(home.file("CTRY.MDB")))
            throw std::runtime_error("no country database");
        FreeBandList();
        FreeModeList();
        DestroyCtryInfo();
        LogDBState().CurrentMyQTHID = 1;
    }
    ~TBenchLog()
    {
        FreeConvUtil();
        DestroyCtryInfo();
        FreeBandList();
        FreeModeList();
        DestroyCtryDBForm();
        ResetDBForm();
        ResetSettingsIni();
    }
};

void BM_ImportAdif50k(benchmark::State &state)
{
    const QByteArray file = GeneratedFile();
    for (auto _ : state) {
        state.PauseTiming();
        auto log = std::make_unique<TBenchLog>();
        state.ResumeTiming();
        {
            TConvADIF reader;
            reader.OwnQTHID = 1;
            reader.ConvertBytes(file);
        }
        state.PauseTiming();
        state.counters["stored"] = GetConvUtil().StoredCount;
        state.counters["rejected"] = GetConvUtil().RejectedCount + GetConvUtil().DuplicateCount;
        log.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImportAdif50k)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_PlainLogbookInsert50k(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto log = std::make_unique<TBenchLog>();
        state.ResumeTiming();
        tnk::jet::Connection &jet = MainConnection().Jet();
        jet.beginTransaction();
        for (int i = 0; i < kQSOs; ++i) {
            jet.execute(
                "INSERT INTO LOGBOOK (L_QSONR, L_CALLID, L_CALL, L_DATE, L_TIME, L_QRG, L_BANDID, "
                "L_MODEID, L_RSTS, L_RSTR, L_QTHID, L_MyQTHID, L_CONDID) VALUES (:nr, :callid, :call, "
                ":date, :time, :qrg, :band, :mode, '599', '579', :qth, 1, 1)",
                {{"nr", i + 1},
                 {"callid", i % 9000 + 1},
                 {"call", "DL1AA"},
                 {"date", 42000.0 + i / 40},
                 {"time", (i % 40) * 0.01},
                 {"qrg", 14000},
                 {"band", i % 6 + 1},
                 {"mode", i % 3 + 1},
                 {"qth", i % 9000 + 1}});
        }
        jet.commit();
        state.PauseTiming();
        log.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlainLogbookInsert50k)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The LOGBOOK rows an import of the generated file stores, with the statement that inserts them.
struct TImportedRows {
    QString Insert;
    std::vector<QVariantList> Rows;
};

const TImportedRows &ImportedRows()
{
    static const TImportedRows rows = [] {
        TImportedRows result;
        TBenchLog log;
        {
            TConvADIF reader;
            reader.OwnQTHID = 1;
            reader.ConvertBytes(GeneratedFile());
        }
        QStringList columns;
        for (const tnk::jet::ColumnInfo &column : MainConnection().Jet().columns("LOGBOOK"))
            columns << column.name;
        result.Insert = "INSERT INTO LOGBOOK (" + columns.join(", ") + ") VALUES (?" +
                        QString(", ?").repeated(columns.size() - 1) + ")";
        tnk::jet::Query q = MainConnection().OpenQuery("SELECT " + columns.join(", ") + " FROM LOGBOOK");
        while (q.next()) {
            QVariantList row;
            for (int c = 0; c < columns.size(); ++c)
                row << q.value(c);
            result.Rows.push_back(row);
        }
        return result;
    }();
    return rows;
}

void BM_ImportedLogbookRowsInsert50k(benchmark::State &state)
{
    const TImportedRows &imported = ImportedRows();
    for (auto _ : state) {
        state.PauseTiming();
        auto log = std::make_unique<TBenchLog>();
        state.ResumeTiming();
        tnk::jet::Connection &jet = MainConnection().Jet();
        jet.beginTransaction();
        for (const QVariantList &row : imported.Rows)
            jet.execute(imported.Insert, tnk::jet::Params::positional(row));
        jet.commit();
        state.PauseTiming();
        state.counters["rows"] = double(imported.Rows.size());
        log.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImportedLogbookRowsInsert50k)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
