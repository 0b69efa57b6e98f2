// Imports a generated 50,000-QSO ADIF file into an empty log, end to end, and beside it inserts
// LOGBOOK rows with one prepared statement in one transaction: 13 columns of made-up rows, and the
// very rows the import stores (every column, read back from an imported log).
//
// The "Realistic" pair does the same with a file that looks like the exports of today's loggers
// (about 15,000 distinct calls of the super-check-partial list, names and QTHs on most records, grids,
// comments, QSL managers, a quarter FT8, the country, station and LoTW fields loggers add) against
// the delivered country database.
//
// The "User" pair is the import a user runs: the user's log as an ADIF file through the import window,
// against the bare insert of every row it writes (see below); the "UserDay" pair imports a day's QSOs
// into that log when it is long.

#include "convert/adif_reader.h"
#include "convert/conv_util.h"
#include "convert/ui/import_window.h"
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
#include "support/user_log.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <functional>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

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

// A new log for one run: the country database is the small fixture, or the delivered one.
template <bool Delivered> struct TLog {
    tnk::test::TempHome home;
    TLog()
    {
        ResetSettingsIni();
        ConvUtilTarget().Log = []() -> TZDQ_ADOConnection & { return MainConnection(); };
        ConvUtilTarget().State = []() -> TLogDBState & { return LogDBState(); };
        ResetDBForm();
        LogDBUpgradeHook() = nullptr;
        tnk::test::CreateLogFile(home.file("TKLOG.MDB"));
        DBForm().MTNKDB->SetDatabase(home.file("TKLOG.MDB"));
        DBForm().Connect(SettingsIni());
        if constexpr (Delivered) {
            const QString country = home.file("VORAVI.VOZ");
            if (!QFile::copy(QStringLiteral(TNK_COUNTRY_DB), country) ||
                !GetCtryDBForm().OpenCTRYDB(SettingsIni(), country, false))
                throw std::runtime_error("no country database");
        } else if (!tnk::test::OpenCountryFixture(home.file("CTRY.MDB"))) {
            throw std::runtime_error("no country database");
        }
        FreeBandList();
        FreeModeList();
        DestroyCtryInfo();
        LogDBState().CurrentMyQTHID = 1;
        if constexpr (Delivered) {
            LogDBState().MyLatitude = 50.9;
            LogDBState().MyLongitude = 7.0;
        }
    }
    ~TLog()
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
using TBenchLog = TLog<false>;
using TRealisticLog = TLog<true>;

// ---------------------------------------------------------------------------------------------------
// A file like the exports of today's loggers.

QStringList MasterCalls()
{
    QStringList calls;
    QFile f(QStringLiteral(TNK_CTY_DIR "/MASTER.SCP"));
    if (!f.open(QIODevice::ReadOnly))
        return calls;
    while (!f.atEnd()) {
        const QString line = QString::fromLatin1(f.readLine()).trimmed();
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            calls << line;
    }
    return calls;
}

// qsos records over `calls` distinct calls (every call once, then the busy ones again), one QSO every
// `meanGap` seconds on average from 2018 on (2005 for the twenty-year log).
QByteArray MakeRealisticFile(int qsos, int callCount, int meanGap, int startYear)
{
    {
        std::mt19937 random(4711);
        const auto pick = [&random](int n) {
            return int(std::uniform_int_distribution<int>(0, n - 1)(random));
        };
        QStringList pool = MasterCalls();
        if (pool.size() < callCount)
            throw std::runtime_error("MASTER.SCP not available");
        std::shuffle(pool.begin(), pool.end(), random);
        static const char *const names[] = {"John",  "Peter", "Hans", "Maria", "Bob",  "Yuri",
                                            "Kenji", "Luis",  "Anna", "Tom",   "Mike", "Jose",
                                            "Franz", "Ole",   "Ivan", "Paul"};
        static const char *const towns[] = {"Boston", "Koeln", "Tokyo", "Madrid", "Oslo",   "Lyon",   "Perth",
                                            "Austin", "Graz",  "Turku", "Porto",  "Bergen", "Dallas", "Kyiv"};
        static const char *const grids[] = {"FN42", "JO30", "PM95", "IN80", "JP50", "JN25", "OF78",
                                            "EM10", "JN77", "KP10", "IN51", "JP20", "EM12", "KO50"};
        struct TBand {
            const char *Name;
            const char *Ft8;
            double Low;
        };
        static const TBand bands[] = {{"160m", "1.840", 1.8},  {"80m", "3.573", 3.5},
                                      {"40m", "7.074", 7.0},   {"30m", "10.136", 10.1},
                                      {"20m", "14.074", 14.0}, {"17m", "18.100", 18.068},
                                      {"15m", "21.074", 21.0}, {"12m", "24.915", 24.89},
                                      {"10m", "28.074", 28.0}, {"6m", "50.313", 50.0}};
        struct TStation {
            QByteArray Call, Name, QTH, Grid;
        };
        std::vector<TStation> stations;
        for (int i = 0; i < callCount; ++i) {
            TStation s;
            s.Call = pool[i].toLatin1();
            s.Name = names[pick(16)];
            s.QTH = towns[pick(14)];
            s.Grid = QByteArray(grids[pick(14)]) + (pick(2) ? QByteArray("LK") : QByteArray());
            stations.push_back(s);
        }
        QByteArray adif = "ADIF export\r\n<ADIF_VER:5>3.1.4 <PROGRAMID:6>Logger <PROGRAMVERSION:3>2.5\r\n"
                          "<CREATED_TIMESTAMP:15>20240101 120000\r\n<EOH>\r\n";
        const auto field = [&adif](const char *name, const QByteArray &value) {
            adif += '<' + QByteArray(name) + ':' + QByteArray::number(value.size()) + '>' + value + ' ';
        };
        QDateTime when(QDate(startYear, 1, 1), QTime(0, 0), QTimeZone::utc());
        for (int i = 0; i < qsos; ++i) {
            const TStation &s = stations[size_t(
                i < callCount ? i : int(std::pow(pick(callCount) / double(callCount), 3) * callCount))];
            when = when.addSecs(60 + pick(2 * meanGap - 120));
            const TBand &band = bands[pick(10)];
            const int kind = pick(20); // 0-4 FT8, 5 FT4, 6-12 SSB, 13-17 CW, 18-19 RTTY
            field("CALL", s.Call);
            field("QSO_DATE", when.date().toString("yyyyMMdd").toLatin1());
            field("TIME_ON", when.time().toString("HHmmss").toLatin1());
            field("QSO_DATE_OFF", when.date().toString("yyyyMMdd").toLatin1());
            field("TIME_OFF", when.addSecs(45).time().toString("HHmmss").toLatin1());
            field("BAND", band.Name);
            QByteArray freq = kind <= 5 ? QByteArray(band.Ft8)
                                        : QByteArray::number(band.Low + 0.010 + pick(40) / 1000.0, 'f', 3);
            field("FREQ", freq);
            if (kind <= 4) {
                field("MODE", "FT8");
            } else if (kind == 5) {
                field("MODE", "MFSK");
                field("SUBMODE", "FT4");
            } else if (kind <= 12) {
                field("MODE", "SSB");
                field("SUBMODE", band.Low < 10 ? "LSB" : "USB");
            } else {
                field("MODE", kind <= 17 ? "CW" : "RTTY");
            }
            const bool digital = kind <= 5;
            field("RST_SENT", digital ? QByteArray::number(-20 + pick(25)) : QByteArray("599"));
            field("RST_RCVD", digital ? QByteArray::number(-20 + pick(25)) : QByteArray("579"));
            if (pick(10) < 8)
                field("NAME", s.Name);
            if (pick(10) < 8)
                field("QTH", pick(20) == 0 ? QByteArray(towns[pick(14)]) : s.QTH);
            if (pick(10) < 7)
                field("GRIDSQUARE", s.Grid);
            if (pick(10) < 3)
                field("COMMENT", QByteArray("tnx fer QSO, ") + QByteArray::number(pick(100)) + " W dipole");
            if (pick(20) == 0)
                field("QSL_VIA",
                      pick(3) == 0 ? QByteArray("BUREAU") : QByteArray(stations[size_t(pick(callCount))].Call));
            field("COUNTRY", "Somewhere");
            field("STATION_CALLSIGN", "DL1XYZ");
            field("MY_GRIDSQUARE", "JO31LK");
            field("TX_PWR", "100");
            field("QSL_SENT", "N");
            field("QSL_RCVD", "N");
            field("LOTW_QSL_SENT", pick(2) ? "Y" : "N");
            field("LOTW_QSL_RCVD", pick(5) ? "N" : "Y");
            adif += "<EOR>\r\n";
        }
        return adif;
    }
}

QByteArray RealisticFile()
{
    static const QByteArray file = MakeRealisticFile(kQSOs, 15000, 1560, 2018);
    return file;
}

void ImportRealistic()
{
    TConvADIF reader;
    reader.OwnQTHID = 1;
    reader.ConvertBytes(RealisticFile());
}

void BM_ImportRealistic50k(benchmark::State &state)
{
    const QByteArray &file = RealisticFile();
    for (auto _ : state) {
        state.PauseTiming();
        auto log = std::make_unique<TRealisticLog>();
        state.ResumeTiming();
        ImportRealistic();
        state.PauseTiming();
        state.counters["stored"] = GetConvUtil().StoredCount;
        state.counters["rejected"] = GetConvUtil().RejectedCount + GetConvUtil().DuplicateCount;
        state.counters["MB"] = double(file.size()) / 1e6;
        log.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImportRealistic50k)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The same import in a running program, which has loaded its prefix tables before (the QSO entry uses
// them): their load is left out of the time.
void BM_ImportRealistic50kTablesLoaded(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto log = std::make_unique<TRealisticLog>();
        GetCtryInfo();
        state.ResumeTiming();
        ImportRealistic();
        state.PauseTiming();
        state.counters["stored"] = GetConvUtil().StoredCount;
        log.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImportRealistic50kTablesLoaded)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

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

// The LOGBOOK rows an import stores, with the statement that inserts them.
struct TImportedRows {
    QString Insert;
    std::vector<QVariantList> Rows;
};

template <typename Log> TImportedRows ReadImportedRows(const std::function<void()> &import)
{
    TImportedRows result;
    Log log;
    import();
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
}

template <typename Log> void InsertRows(benchmark::State &state, const TImportedRows &imported)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto log = std::make_unique<Log>();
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

void BM_ImportedLogbookRowsInsert50k(benchmark::State &state)
{
    static const TImportedRows rows = ReadImportedRows<TBenchLog>([] {
        TConvADIF reader;
        reader.OwnQTHID = 1;
        reader.ConvertBytes(GeneratedFile());
    });
    InsertRows<TBenchLog>(state, rows);
}
BENCHMARK(BM_ImportedLogbookRowsInsert50k)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The bare insert of the rows the realistic import stores.
void BM_RealisticLogbookRowsInsert50k(benchmark::State &state)
{
    static const TImportedRows rows = ReadImportedRows<TRealisticLog>(ImportRealistic);
    InsertRows<TRealisticLog>(state, rows);
}
BENCHMARK(BM_RealisticLogbookRowsInsert50k)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// ---------------------------------------------------------------------------------------------------
// The user's import: the user's log (tests/support/user_log: 30 % distinct calls with their call-book
// and QTH rows, twenty years) written as a logger's ADIF file, chosen in the import window and run by
// its button with the working conditions confirmed, into an empty log. Beside it, in the same run, the
// least work for the same rows: every row that import wrote (LOGBOOK, CALLBOOK, PQTH) inserted on
// SQLite's own handle by one statement prepared per table, in one transaction, its values bound from
// memory (no Jet layer, no QVariant), with the page cache the import takes. The rounds at 100,000 run
// before the million (--benchmark_filter='User.*/1000000/', by hand: making that log and its file takes
// minutes).

// The user's log of `qsos` QSOs as an ADIF file: call, date, time, band, mode, frequency, reports, the
// name and QTH of the call-book and QTH rows and the locator.
QByteArray UserAdif(int qsos)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("USER.MDB"));
    tnk::test::CreateLogFile(file);
    tnk::jet::Connection db;
    db.open(file);
    tnk::test::FillUserLog(db, qsos, qsos * 3 / 10);
    QByteArray adif = "ADIF export\r\n<ADIF_VER:5>3.1.4 <PROGRAMID:6>Logger\r\n<EOH>\r\n";
    adif.reserve(qsos * 190);
    const auto field = [&adif](const char *name, const char *value, int size) {
        if (size <= 0)
            return;
        adif += '<';
        adif += name;
        adif += ':';
        adif += QByteArray::number(size);
        adif += '>';
        adif.append(value, size);
        adif += ' ';
    };
    const auto text = [&field](const char *name, sqlite3_stmt *row, int column) {
        field(name, reinterpret_cast<const char *>(sqlite3_column_text(row, column)),
              sqlite3_column_bytes(row, column));
    };
    sqlite3_stmt *row = nullptr;
    if (sqlite3_prepare_v2(db.handle(),
                           "SELECT L_CALL, L_DATE, L_TIME, B.BAND, M.MODE, L_QRG, L_RSTS, L_RSTR, C_OP_NAME, "
                           "P_QTH, P_QTHLOCATOR FROM LOGBOOK JOIN CALLBOOK ON C_CALLID = L_CALLID "
                           "JOIN PQTH ON P_QTHID = L_QTHID JOIN BANDS B ON B.BANDID = L_BANDID "
                           "JOIN MODES M ON M.MODEID = L_MODEID ORDER BY L_QSONR",
                           -1, &row, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db.handle()));
    const QDate epoch(1899, 12, 30);
    while (sqlite3_step(row) == SQLITE_ROW) {
        text("CALL", row, 0);
        const QByteArray date = epoch.addDays(sqlite3_column_int64(row, 1)).toString("yyyyMMdd").toLatin1();
        field("QSO_DATE", date.constData(), int(date.size()));
        const int seconds = int(std::lround(sqlite3_column_double(row, 2) * 86400));
        char time[16];
        std::snprintf(time, sizeof time, "%02d%02d%02d", seconds / 3600 % 24, seconds / 60 % 60,
                      seconds % 60);
        field("TIME_ON", time, 6);
        text("BAND", row, 3);
        text("MODE", row, 4);
        const QByteArray freq = QByteArray::number(sqlite3_column_double(row, 5) / 1000.0, 'f', 3);
        field("FREQ", freq.constData(), int(freq.size()));
        text("RST_SENT", row, 6);
        text("RST_RCVD", row, 7);
        text("NAME", row, 8);
        text("QTH", row, 9);
        text("GRIDSQUARE", row, 10);
        adif += "<EOR>\r\n";
    }
    sqlite3_finalize(row);
    return adif;
}

// The rows an import wrote, kept as SQLite holds them: per table its insert and the cells of each row
// that are not null (the others stay unbound, which is null), 16 bytes a cell.
struct TBareRows {
    struct Cell {
        quint16 Column; // 1-based parameter
        quint8 Type;    // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB
        quint32 Length; // of a text or blob in Texts
        union {
            qint64 Int;
            double Real;
            quint64 Text; // offset in Texts
        };
    };
    struct Table {
        std::string Insert;
        std::vector<Cell> Cells;
        std::vector<size_t> RowEnds; // in Cells
    };
    std::vector<Table> Tables;
    std::string Texts;
    qint64 Rows() const
    {
        qint64 n = 0;
        for (const Table &t : Tables)
            n += qint64(t.RowEnds.size());
        return n;
    }
};

const char *const kImportTables[] = {"LOGBOOK", "CALLBOOK", "PQTH"};

void DropLongLog(); // the long log of the day's imports, below

// The file chosen in the import window and run by its button, the working conditions confirmed; true
// when the run reported success.
bool ImportThroughWindow(const QString &file)
{
    TDialogHookScope hooks([](const TMessageBoxRequest &) { return TMsgBox::Ok; },
                           [](QDialog &) { return int(QDialog::Accepted); });
    auto reader = std::make_unique<TConvADIF>();
    reader->InputFile = file;
    auto *window = new TTNKConvForm;
    window->SetConverter(std::move(reader));
    window->show();
    bool success = false;
    QObject::connect(window, &TTNKConvForm::RunFinished, [&success](bool ok) { success = ok; });
    window->ConvButtonClick();
    window->hide();
    delete window;
    return success;
}

struct TUserImport {
    std::unique_ptr<TRealisticLog> Log = std::make_unique<TRealisticLog>();
    QString File = Log->home.file("user.adi");
    explicit TUserImport(const QByteArray &adif)
    {
        QFile f(File);
        if (!f.open(QIODevice::WriteOnly) || f.write(adif) != adif.size())
            throw std::runtime_error("the ADIF file was not written");
    }
    bool Run() { return ImportThroughWindow(File); }
};

// The rows of the table with rowid above `after`, read straight from SQLite into `rows`.
void ReadBareRows(sqlite3 *db, const char *table, qint64 after, TBareRows &rows)
{
    sqlite3_stmt *select = nullptr;
    const std::string sql = std::string("SELECT * FROM ") + table + " WHERE rowid > " + std::to_string(after);
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &select, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    TBareRows::Table &out = rows.Tables.emplace_back();
    const int columns = sqlite3_column_count(select);
    out.Insert = std::string("INSERT INTO ") + table + " (";
    for (int c = 0; c < columns; ++c)
        out.Insert += std::string(c ? ", " : "") + sqlite3_column_name(select, c);
    out.Insert += ") VALUES (?";
    for (int c = 1; c < columns; ++c)
        out.Insert += ", ?";
    out.Insert += ")";
    while (sqlite3_step(select) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            const int type = sqlite3_column_type(select, c);
            if (type == SQLITE_NULL)
                continue;
            TBareRows::Cell cell{};
            cell.Column = quint16(c + 1);
            cell.Type = quint8(type);
            if (type == SQLITE_INTEGER) {
                cell.Int = sqlite3_column_int64(select, c);
            } else if (type == SQLITE_FLOAT) {
                cell.Real = sqlite3_column_double(select, c);
            } else {
                const void *bytes = type == SQLITE_TEXT
                                        ? static_cast<const void *>(sqlite3_column_text(select, c))
                                        : sqlite3_column_blob(select, c);
                cell.Length = quint32(sqlite3_column_bytes(select, c));
                cell.Text = rows.Texts.size();
                rows.Texts.append(static_cast<const char *>(bytes), cell.Length);
            }
            out.Cells.push_back(cell);
        }
        out.RowEnds.push_back(out.Cells.size());
    }
    sqlite3_finalize(select);
}

// The highest row id of each table an import writes.
std::map<std::string, qint64> HighestRowIds()
{
    std::map<std::string, qint64> highest;
    for (const char *table : kImportTables)
        highest[table] = MainConnection()
                             .Jet()
                             .scalar(QStringLiteral("SELECT max(rowid) FROM %1").arg(table))
                             .toLongLong();
    return highest;
}

// The rows an import wrote: those of its tables above the row ids before it.
void ReadRowsAbove(const std::map<std::string, qint64> &before, TBareRows &rows)
{
    for (const char *table : kImportTables)
        ReadBareRows(MainConnection().Jet().handle(), table, before.at(table), rows);
}

// The file and the rows its import writes, made once for a size (the last size's are dropped first).
struct TUserCase {
    QByteArray Adif;
    TBareRows Rows;
};

const TUserCase &UserCase(int qsos)
{
    static int made = 0;
    static std::unique_ptr<TUserCase> slot;
    if (made == qsos)
        return *slot;
    slot.reset();
    auto result = std::make_unique<TUserCase>();
    result->Adif = UserAdif(qsos);
    TUserImport import(result->Adif);
    const std::map<std::string, qint64> before = HighestRowIds();
    if (!import.Run())
        throw std::runtime_error("the import failed");
    ReadRowsAbove(before, result->Rows);
    slot = std::move(result);
    made = qsos;
    return *slot;
}

// User and system time and page faults of the timed part: the writes of the database file and memory
// touched for the first time are system time, which the CPU column holds too.
class TUserSysTime {
public:
    void Start() { getrusage(RUSAGE_THREAD, &m_start); }
    void Stop()
    {
        rusage now{};
        getrusage(RUSAGE_THREAD, &now);
        const auto ms = [](const timeval &a, const timeval &b) {
            return double(b.tv_sec - a.tv_sec) * 1e3 + double(b.tv_usec - a.tv_usec) / 1e3;
        };
        m_user += ms(m_start.ru_utime, now.ru_utime);
        m_sys += ms(m_start.ru_stime, now.ru_stime);
        m_faults += double(now.ru_minflt - m_start.ru_minflt);
    }
    void Count(benchmark::State &state) const
    {
        state.counters["user ms"] = m_user;
        state.counters["sys ms"] = m_sys;
        state.counters["faults"] = m_faults;
    }

private:
    rusage m_start{};
    double m_user = 0;
    double m_sys = 0;
    double m_faults = 0;
};

void BM_UserImportThroughWindow(benchmark::State &state)
{
    DropLongLog();
    TUserSysTime times;
    const TUserCase &user = UserCase(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto import = std::make_unique<TUserImport>(user.Adif);
        state.ResumeTiming();
        times.Start();
        if (!import->Run())
            state.SkipWithError("the import failed");
        times.Stop();
        state.PauseTiming();
        state.counters["stored"] = double(MainConnection().Jet().scalar("SELECT count(*) FROM LOGBOOK").toLongLong());
        state.counters["rows"] = double(user.Rows.Rows());
        import.reset();
        state.ResumeTiming();
    }
    times.Count(state);
}

// The rows inserted on SQLite's own handle: one statement prepared per table, one transaction.
bool InsertBare(sqlite3 *db, const TBareRows &rows)
{
    bool ok = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (const TBareRows::Table &table : rows.Tables) {
        sqlite3_stmt *insert = nullptr;
        ok = ok && sqlite3_prepare_v2(db, table.Insert.c_str(), -1, &insert, nullptr) == SQLITE_OK;
        size_t cell = 0;
        for (size_t end : table.RowEnds) {
            for (; cell < end; ++cell) {
                const TBareRows::Cell &c = table.Cells[cell];
                if (c.Type == SQLITE_INTEGER)
                    sqlite3_bind_int64(insert, c.Column, c.Int);
                else if (c.Type == SQLITE_FLOAT)
                    sqlite3_bind_double(insert, c.Column, c.Real);
                else if (c.Type == SQLITE_TEXT)
                    sqlite3_bind_text(insert, c.Column, rows.Texts.data() + c.Text, int(c.Length), SQLITE_STATIC);
                else
                    sqlite3_bind_blob(insert, c.Column, rows.Texts.data() + c.Text, int(c.Length), SQLITE_STATIC);
            }
            ok = ok && sqlite3_step(insert) == SQLITE_DONE;
            sqlite3_reset(insert);
            sqlite3_clear_bindings(insert);
        }
        sqlite3_finalize(insert);
    }
    return ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
}

void BM_UserImportBareInsert(benchmark::State &state)
{
    DropLongLog();
    const TBareRows &rows = UserCase(int(state.range(0))).Rows;
    TUserSysTime times;
    for (auto _ : state) {
        state.PauseTiming();
        auto log = std::make_unique<TRealisticLog>();
        sqlite3 *db = MainConnection().Jet().handle();
        // The page cache the import takes for its run: without it the insert rereads index pages.
        sqlite3_exec(db, "PRAGMA main.cache_size = -32768", nullptr, nullptr, nullptr);
        state.ResumeTiming();
        times.Start();
        if (!InsertBare(db, rows))
            state.SkipWithError(sqlite3_errmsg(db));
        times.Stop();
        state.PauseTiming();
        state.counters["rows"] = double(rows.Rows());
        log.reset();
        state.ResumeTiming();
    }
    times.Count(state);
}

// ---------------------------------------------------------------------------------------------------
// A day's QSOs imported into a long log, as a digital-mode program hands them over: the user's log of
// `qsos` QSOs is the program's log, opened as the program opens it, with the planner statistics its
// last long import left; 200 QSOs of one day after its last (three quarters with stations the log
// knows) go through the import window. Beside it the bare insert of the rows that import wrote. After
// each round its rows are taken out again, untimed, so that every round imports into the same log
// (call-book rows it completed stay completed).

constexpr int kDayQSOs = 200;

struct TLongLog {
    TRealisticLog Log;
    QString File;
    TBareRows Rows;
    std::map<std::string, qint64> Before; // the highest row id of each table before the import
};

std::unique_ptr<TLongLog> &LongLogSlot()
{
    static std::unique_ptr<TLongLog> log;
    return log;
}

// One log of the program at a time: the other rounds make their own.
void DropLongLog()
{
    LongLogSlot().reset();
}

QByteArray DayAdif(tnk::jet::Connection &db, int qsos)
{
    QByteArray adif = "A day's log\r\n<ADIF_VER:5>3.1.4 <PROGRAMID:6>Logger\r\n<EOH>\r\n";
    const auto field = [&adif](const char *name, const QByteArray &value) {
        adif += '<' + QByteArray(name) + ':' + QByteArray::number(value.size()) + '>' + value + ' ';
    };
    QStringList calls;
    tnk::jet::Query known =
        db.query(QStringLiteral("SELECT C_CALL FROM CALLBOOK WHERE C_CALLID Mod 97 = 0 ORDER BY C_CALLID"));
    while (calls.size() < qsos * 3 / 4 && known.next())
        calls << known.value(0).toString();
    const QStringList master = MasterCalls();
    for (qsizetype i = 0; calls.size() < qsos && i < master.size(); i += 37)
        calls << master.at(i);
    static const char *const bands[] = {"20m", "40m", "30m"};
    static const char *const frequencies[] = {"14.074", "7.074", "10.136"};
    for (int i = 0; i < int(calls.size()); ++i) {
        const int minutes = i * 7;
        field("CALL", calls.at(i).toLatin1());
        field("QSO_DATE", "20250601");
        field("TIME_ON", QString::asprintf("%02d%02d15", minutes / 60 % 24, minutes % 60).toLatin1());
        field("BAND", bands[i % 3]);
        field("FREQ", frequencies[i % 3]);
        field("MODE", "FT8");
        field("RST_SENT", QByteArray::number(-(i % 20)));
        field("RST_RCVD", QByteArray::number(-(i % 17)));
        adif += "<EOR>\r\n";
    }
    return adif;
}

qint64 DayStored(const TLongLog &log)
{
    return MainConnection()
        .Jet()
        .scalar(QStringLiteral("SELECT Count(*) FROM LOGBOOK WHERE L_QSONR > %1").arg(log.Before.at("LOGBOOK")))
        .toLongLong();
}

void TakeOutDay(const TLongLog &log)
{
    sqlite3 *db = MainConnection().Jet().handle();
    for (const char *table : kImportTables) {
        const std::string sql =
            std::string("DELETE FROM ") + table + " WHERE rowid > " + std::to_string(log.Before.at(table));
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    DBForm().ResetCounters();
}

TLongLog &LongLog(int qsos)
{
    static int made = 0;
    std::unique_ptr<TLongLog> &slot = LongLogSlot();
    if (slot && made == qsos)
        return *slot;
    // Freed with the application object, whose data module it uses.
    static const bool dropAtExit = (qAddPostRoutine(DropLongLog), true);
    (void)dropAtExit;
    slot.reset();
    auto log = std::make_unique<TLongLog>();
    tnk::test::FillUserLog(MainConnection().Jet(), qsos, qsos * 3 / 10);
    MainConnection().Jet().optimize();
    DBForm().MTNKDB->Close();
    DBForm().Connect(SettingsIni());
    log->File = log->Log.home.file("day.adi");
    QFile file(log->File);
    const QByteArray adif = DayAdif(MainConnection().Jet(), kDayQSOs);
    if (!file.open(QIODevice::WriteOnly) || file.write(adif) != adif.size())
        throw std::runtime_error("the day's file was not written");
    file.close();
    log->Before = HighestRowIds();
    if (!ImportThroughWindow(log->File) || DayStored(*log) != kDayQSOs)
        throw std::runtime_error("the day's import did not store every QSO");
    ReadRowsAbove(log->Before, log->Rows);
    TakeOutDay(*log);
    slot = std::move(log);
    made = qsos;
    return *slot;
}

void BM_UserDayIntoLogThroughWindow(benchmark::State &state)
{
    TLongLog &log = LongLog(int(state.range(0)));
    TUserSysTime times;
    for (auto _ : state) {
        times.Start();
        if (!ImportThroughWindow(log.File))
            state.SkipWithError("the import failed");
        times.Stop();
        state.PauseTiming();
        state.counters["stored"] = double(DayStored(log));
        TakeOutDay(log);
        state.ResumeTiming();
    }
    times.Count(state);
}

void BM_UserDayIntoLogBareInsert(benchmark::State &state)
{
    TLongLog &log = LongLog(int(state.range(0)));
    sqlite3 *db = MainConnection().Jet().handle();
    TUserSysTime times;
    for (auto _ : state) {
        state.PauseTiming();
        // The page cache the import takes for its run.
        const qint64 pages = MainConnection().Jet().scalar(QStringLiteral("PRAGMA main.cache_size")).toLongLong();
        sqlite3_exec(db, "PRAGMA main.cache_size = -32768", nullptr, nullptr, nullptr);
        state.ResumeTiming();
        times.Start();
        if (!InsertBare(db, log.Rows))
            state.SkipWithError(sqlite3_errmsg(db));
        times.Stop();
        state.PauseTiming();
        state.counters["rows"] = double(log.Rows.Rows());
        sqlite3_exec(db, ("PRAGMA main.cache_size = " + std::to_string(pages)).c_str(), nullptr, nullptr, nullptr);
        TakeOutDay(log);
        state.ResumeTiming();
    }
    times.Count(state);
}

// Each size's pair in turn, the import before its reference, three rounds at 100,000 so that a load
// that changes during the run falls on both; TNK_USER_QSOS adds a size of its own (a smaller log for a
// profile). Then the day's imports into the long logs.
const bool kUserRegistered = [] {
    const auto add = [](const char *name, void (*function)(benchmark::State &), int qsos, int times) {
        benchmark::RegisterBenchmark(name, function)->Arg(qsos)->Unit(benchmark::kMillisecond)->Iterations(times);
    };
    std::vector<int> sizes{100000, 100000, 100000, 1000000};
    if (const int own = qEnvironmentVariableIntValue("TNK_USER_QSOS"); own > 0)
        sizes.push_back(own);
    for (int qsos : sizes) {
        add("BM_UserImportThroughWindow", BM_UserImportThroughWindow, qsos, 1);
        add("BM_UserImportBareInsert", BM_UserImportBareInsert, qsos, 1);
    }
    for (int qsos : {100000, 1000000}) {
        add("BM_UserDayIntoLogThroughWindow", BM_UserDayIntoLogThroughWindow, qsos, 3);
        add("BM_UserDayIntoLogBareInsert", BM_UserDayIntoLogBareInsert, qsos, 3);
    }
    return true;
}();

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
