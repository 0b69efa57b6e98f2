// Applies a 20,000-record LoTW report to a generated 100,000-QSO log: every record finds its QSO by
// call, band, mode and time and confirms it.

#include "convert/adif_reader.h"
#include "convert/conv_util.h"
#include "convert/lotw_readers.h"
#include "core/base/dialog_hooks.h"
#include "core/base/settings_file.h"
#include "core/db/data_module.h"
#include "core/fixtures/log_db_fixture.h"
#include "core/seams/convert_seam.h"
#include "country/band_list.h"
#include "country/country_db.h"
#include "country/country_fixture.h"
#include "country/country_info.h"
#include "country/mode_list.h"
#include "support/test_support.h"

#include <QDate>
#include <QFile>
#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

const char *const kBands[] = {"160m", "80m", "40m", "20m", "15m", "10m"};
const char *const kModes[] = {"CW", "SSB", "RTTY"};

// Call of QSO i, which repeats after 9000 QSOs, so band, mode and time are needed to tell the QSOs
// of one station apart. For i = 9123 the station is 123: prefix 3 is DK, the digit is 3, 12 gives
// M and 0 gives A, so the call is DK3MA.
QByteArray Call(int i)
{
    static const char *const prefixes[] = {"DL", "K", "KH6", "DK", "W", "DL1"};
    const int station = i % 9000;
    return QByteArray(prefixes[station % 6]) + QByteArray::number(station % 10) +
           QByteArray(1, char('A' + station / 10 % 26)) + QByteArray(1, char('A' + station / 260 % 26));
}

void Field(QByteArray &adif, const char *name, const QByteArray &value)
{
    // The length is that of the value and is worked out here, so DK3MA goes out as <CALL:5>DK3MA.
    adif += '<' + QByteArray(name) + ':' + QByteArray::number(value.size()) + '>' + value;
}

// QSO i of the log, or its report record; the report takes every fifth QSO.
QByteArray Records(int count, bool report)
{
    // The report header carries 20000 as fixed text, so it has to change together with the count
    // the caller passes for a report.
    QByteArray adif =
        report ? "LoTW report\r\n<APP_LoTW_NUMREC:5>20000\r\n<EOH>\r\n" : "Generated log\r\n<EOH>\r\n";
    const QDate start(2015, 1, 1);
    for (int n = 0; n < count; ++n) {
        // Record n of the report repeats QSO 5n of the log. The last of 20,000 records is QSO
        // 99,995, so the log of 100,000 has a partner for each.
        const int i = report ? n * 5 : n;
        Field(adif, "CALL", Call(i));
        // Forty QSOs fall on each day, which spreads the log over 2500 days.
        Field(adif, "QSO_DATE", start.addDays(i / 40).toString("yyyyMMdd").toLatin1());
        Field(adif, "TIME_ON", QByteArray::number(100000 + (i % 40) * 1300 + i % 60).right(6));
        // Band and mode depend on i alone, so the report record gets the same values as its QSO.
        Field(adif, "BAND", kBands[i % 6]);
        Field(adif, "MODE", kModes[i % 3]);
        if (report) {
            Field(adif, "QSL_RCVD", "Y");
            Field(adif, "QSLRDATE", "20240315");
        }
        adif += "<EOR>\r\n";
    }
    return adif;
}

void BM_ImportLotwReport20kInto100k(benchmark::State &state)
{
    tnk::test::TempHome home;
    ResetSettingsIni();
    ResetDBForm();
    LogDBUpgradeHook() = nullptr;
    const QString log = home.file("TKLOG.MDB");
    tnk::test::CreateLogFile(log);
    DBForm().MTNKDB->SetDatabase(log);
    DBForm().Connect(SettingsIni());
    // There are no test assertions here, so a failed preparation ends the run with an exception.
    if (!tnk::test::OpenCountryFixture(home.file("CTRY.MDB")))
        throw std::runtime_error("no country database");
    FreeBandList();
    FreeModeList();
    DestroyCtryInfo();
    LogDBState().CurrentMyQTHID = 1;
    // Answers message boxes at once, so the run cannot stop and wait for a user.
    MessageBoxHook() = [](const TMessageBoxRequest &) { return TMsgBox::Ok; };
    {
        // The log is filled through the ADIF import, outside the timed loop.
        TConvADIF reader;
        reader.OwnQTHID = 1;
        reader.ConvertBytes(Records(100000, false));
    }
    FreeConvUtil();
    const QString report = home.file("LOTWQSOs.adi");
    QFile f(report);
    f.open(QIODevice::WriteOnly);
    f.write(Records(20000, true));
    f.close();
    RegisterLotwConversion();
    TConvertSeam::TLotwReaderHooks hooks;
    // Names are looked up in the lists only, without a question to the user.
    hooks.BandID = [](const QString &name) { return GetBandList().BandIDOfName(name); };
    hooks.ModeID = [](const QString &name) { return GetModeList().IDOfName(name); };
    for (auto _ : state) {
        QStringList messages;
        if (!ConvertSeam().ImportLotwReport(MainConnection(), report, hooks, messages))
            state.SkipWithError("import failed");
        // Counting and resetting are not part of the import, so the clock stands still meanwhile.
        // The confirmed counter shows how many QSOs the report reached, since a fast run that
        // matches little would prove nothing.
        state.PauseTiming();
        state.counters["confirmed"] =
            double(MainConnection()
                       .Scalar("SELECT Count(*) FROM LOGBOOK WHERE L_LOTW_Status = 'Confirmed'")
                       .toInt());
        state.counters["messages"] = double(messages.size());
        // Puts the log back to unconfirmed, so that a further iteration would do the same work.
        MainConnection().Execute("UPDATE LOGBOOK SET L_LOTW_Status = NULL, L_LOTW_RECEIVED = 0");
        state.ResumeTiming();
    }
    // These hooks and objects are process-wide. They are released before home goes out of scope,
    // so the database is let go before its folder.
    MessageBoxHook() = nullptr;
    ResetConvertSeam();
    FreeConvUtil();
    DestroyCtryInfo();
    FreeBandList();
    FreeModeList();
    DestroyCtryDBForm();
    ResetDBForm();
    ResetSettingsIni();
}
// One pass is measured by wall clock, which includes the time spent waiting for the disk.
BENCHMARK(BM_ImportLotwReport20kInto100k)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
