// Imports a generated 50,000-line CSV log into an empty log, and beside it the same QSOs as ADIF: the
// text import's per-field conversion against the ADIF reader on the same store.

#include "convert/adif_reader.h"
#include "convert/conv_util.h"
#include "convert/text_converter.h"
#include "core/base/settings_file.h"
#include "core/db/data_module.h"
#include "core/fixtures/log_db_fixture.h"
#include "country/band_list.h"
#include "country/country_db.h"
#include "country/country_fixture.h"
#include "country/country_info.h"
#include "country/mode_list.h"
#include "support/test_support.h"

#include <QBuffer>
#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

constexpr int kQSOs = 50000;

// Holds each value as the text to be written, so CsvFile and AdifFile put identical bytes into
// both formats.
struct TQSOLine {
    QByteArray Call, Date, Time, Band, Mode;
};

// Depends on nothing but the index, so both import benchmarks get the same QSOs. Index 0 gives
// DL0AA on 20150101, 160m, CW.
std::vector<TQSOLine> GeneratedQSOs()
{
    static const char *const prefixes[] = {"DL", "K", "KH6", "DK", "W", "OLD", "DL1"};
    static const char *const bands[] = {"160m", "80m", "40m", "20m", "15m", "10m"};
    static const char *const modes[] = {"CW", "SSB", "RTTY"};
    std::vector<TQSOLine> qsos;
    const QDate start(2015, 1, 1);
    for (int i = 0; i < kQSOs; ++i) {
        // 9,000 distinct calls: the digit and two letters repeat after 6,760 stations, but the
        // prefix has then moved on by five. A call returns after 9,000 QSOs, 225 days later, at
        // the same time, band and mode, so only the date keeps the two apart.
        const int station = i % 9000;
        const QDate date = start.addDays(i / 40);
        // Three divides six, so the band fixes the mode: 160m and 20m are CW, 80m and 15m SSB, 40m
        // and 10m RTTY.
        qsos.push_back({QByteArray(prefixes[station % 7]) + QByteArray::number(station % 10) +
                            QByteArray(1, char('A' + station / 10 % 26)) +
                            QByteArray(1, char('A' + station / 260 % 26)),
                        date.toString("yyyyMMdd").toLatin1(),
                        QByteArray::number(1000 + (i % 40) * 13).right(4), bands[i % 6], modes[i % 3]});
    }
    return qsos;
}

// The column order must match the numbered Fields list set in BM_ImportCsv50k.
QByteArray CsvFile()
{
    QByteArray csv;
    for (const TQSOLine &q : GeneratedQSOs())
        csv += q.Call + ',' + q.Date + ',' + q.Time + ',' + q.Band + ',' + q.Mode + ",599,579\r\n";
    return csv;
}

QByteArray AdifFile()
{
    QByteArray adif = "Generated log\r\n<EOH>\r\n";
    // An ADIF field states the byte length of its value, as in <CALL:5>DL0AA, so the length is
    // taken from the value itself.
    const auto field = [&adif](const char *name, const QByteArray &value) {
        adif += '<' + QByteArray(name) + ':' + QByteArray::number(value.size()) + '>' + value;
    };
    for (const TQSOLine &q : GeneratedQSOs()) {
        field("CALL", q.Call);
        field("QSO_DATE", q.Date);
        field("TIME_ON", q.Time);
        field("BAND", q.Band);
        field("MODE", q.Mode);
        field("RST_SENT", "599");
        field("RST_RCVD", "579");
        adif += "<EOR>\r\n";
    }
    return adif;
}

// The converter, lists and connection are global, so one instance may exist at a time. As a
// member, home outlives the destructor body, and the database form is reset before the directory
// goes.
struct TBenchLog {
    tnk::test::TempHome home;
    TBenchLog()
    {
        ResetSettingsIni();
        // The targets are looked up at each call, not captured here, so the later ResetDBForm
        // leaves no old reference behind. The explicit return types keep these references rather
        // than copies.
        ConvUtilTarget().Log = []() -> TZDQ_ADOConnection & { return MainConnection(); };
        ConvUtilTarget().State = []() -> TLogDBState & { return LogDBState(); };
        ResetDBForm();
        LogDBUpgradeHook() = nullptr;
        tnk::test::CreateLogFile(home.file("TKLOG.MDB"));
        DBForm().MTNKDB->SetDatabase(home.file("TKLOG.MDB"));
        DBForm().Connect(SettingsIni());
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

// Call it before the log is destroyed, because that runs FreeConvUtil. Duplicates count as
// rejected, and each run overwrites the last one's figures.
void Count(benchmark::State &state)
{
    state.counters["stored"] = GetConvUtil().StoredCount;
    state.counters["rejected"] = GetConvUtil().RejectedCount + GetConvUtil().DuplicateCount;
}

void BM_ImportCsv50k(benchmark::State &state)
{
    const QByteArray file = CsvFile();
    for (auto _ : state) {
        state.PauseTiming();
        auto log = std::make_unique<TBenchLog>();
        state.ResumeTiming();
        {
            // The inner block ends the reader's life inside the timed part and before the log is
            // closed.
            TConvASCI reader;
            reader.OwnQTHID = 1;
            // Set again for every run, since the previous log's destructor called FreeConvUtil.
            GetConvUtil().Fields = {"1=CALL", "2=QSO_DATE", "3=START_TIME", "4=BAND",
                                    "5=MODE", "6=RST_SENT", "7=RST_RCVD"};
            GetConvUtil().SetDateFormat("yyyymmdd");
            QBuffer buffer;
            buffer.setData(file);
            buffer.open(QIODevice::ReadOnly);
            reader.ConvertDevice(buffer);
        }
        state.PauseTiming();
        Count(state);
        log.reset();
        state.ResumeTiming();
    }
}
// UseRealTime measures wall time, so waiting on the disk counts as well as processor time.
BENCHMARK(BM_ImportCsv50k)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_ImportSameAsAdif50k(benchmark::State &state)
{
    const QByteArray file = AdifFile();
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
        Count(state);
        log.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImportSameAsAdif50k)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// A text file whose every line carries a band, a mode and a QSL value met nowhere before: each one
// joins the assignment lists as not yet assigned and the line is listed as rejected. The time must
// grow with the file, not faster: run at 8 and 32 MB.
QByteArray DistinctUnknownFile(qint64 bytes)
{
    QByteArray text;
    text.reserve(bytes + 100);
    for (int i = 0; text.size() < bytes; ++i) {
        const QByteArray n = QByteArray::number(i);
        // Adding 101 and keeping two digits pads the month: 101 gives 01, 112 gives 12. The first
        // line is DL0AA,20150115,1000,B0,M0,Q0.
        text += "DL" + QByteArray::number(i % 10) + char('A' + i / 10 % 26) + char('A' + i / 260 % 26) +
                ",2015" + QByteArray::number(101 + i % 12).right(2) + "15," +
                QByteArray::number(1000 + i % 60) + ",B" + n + ",M" + n + ",Q" + n + "\r\n";
    }
    return text;
}

void BM_ImportDistinctUnknown(benchmark::State &state)
{
    // The argument is in megabytes: 8 << 20 is 8,388,608 bytes. The text runs past that by less
    // than one line.
    const QByteArray file = DistinctUnknownFile(state.range(0) << 20);
    for (auto _ : state) {
        state.PauseTiming();
        auto log = std::make_unique<TBenchLog>();
        state.ResumeTiming();
        {
            TConvASCI reader;
            reader.OwnQTHID = 1;
            GetConvUtil().Fields = {"1=CALL", "2=QSO_DATE", "3=START_TIME", "4=BAND", "5=MODE", "6=QSL_RCVD"};
            GetConvUtil().SetDateFormat("yyyymmdd");
            QBuffer buffer;
            buffer.setData(file);
            buffer.open(QIODevice::ReadOnly);
            reader.ConvertDevice(buffer);
        }
        state.PauseTiming();
        Count(state);
        state.counters["bands listed"] = double(GetConvUtil().Bands.size());
        log.reset();
        state.ResumeTiming();
    }
    // Gives bytes per second: if time grows with the file, the 8 and 32 MB runs show about the
    // same rate.
    state.SetBytesProcessed(state.iterations() * file.size());
}
BENCHMARK(BM_ImportDistinctUnknown)
    ->Arg(8)
    ->Arg(32)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// The least work for the same input: its lines read and split into fields.
void BM_SplitDistinctUnknown(benchmark::State &state)
{
    // Builds the same text as BM_ImportDistinctUnknown for the same argument, so the two times can
    // be compared directly. No log is opened.
    const QByteArray file = DistinctUnknownFile(state.range(0) << 20);
    for (auto _ : state) {
        QBuffer buffer;
        buffer.setData(file);
        buffer.open(QIODevice::ReadOnly);
        qint64 fields = 0;
        while (!buffer.atEnd()) {
            QByteArray bytes = buffer.readLine();
            // readLine keeps the line ending, which would otherwise become part of the last field.
            while (bytes.endsWith('\n') || bytes.endsWith('\r'))
                bytes.chop(1);
            fields += SplitDelimitedLine(QString::fromLatin1(bytes), u',', u'"').size();
        }
        // Uses the field total so that the compiler cannot drop the splitting as dead work.
        benchmark::DoNotOptimize(fields);
    }
    state.SetBytesProcessed(state.iterations() * file.size());
}
BENCHMARK(BM_SplitDistinctUnknown)
    ->Arg(8)
    ->Arg(32)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace
