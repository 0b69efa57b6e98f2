// Exports of a log view, as the user runs them: a log like a user's (100,000 QSOs over 30,000 calls with
// their call-book and QTH rows, twenty years) in the log view as it opens, then the view's Export
// (which reads the rows the view has not read yet) with the choice dialog answered (all rows, column
// headers, to a file) as ADIF, CSV and worksheet. Beside each, in the same run, two references: the
// least work for the same result, the view's own statement run once straight on SQLite's handle and
// its values written as the same bytes (ReadAndWrite; each run checks its bytes against the
// export's), and the bytes that export wrote written through the same whole-file writer with no
// database read at all (PlainWrite). The "1000000"
// arguments do the same on a log of a million QSOs (run by hand: --benchmark_filter=/1000000).
//
// Further down: a generated view of 100,000 QSOs in 15 columns through the table-view adapter, as CSV
// and as RTF.

#include "convert/export_biff.h"
#include "convert/ui/convert_services.h"
#include "convert/ui/export_choice_dialog.h"
#include "convert/ui/export_grid_adapters.h"
#include "core/base/dialog_hooks.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/text_fields.h"
#include "core/db/adif_enumerations.h"
#include "core/db/data_module.h"
#include "core/fixtures/log_db_fixture.h"
#include "core/fixtures/user_log_fixture.h"
#include "core/seams/convert_seam.h"
#include "country/country_db.h"
#include "logview/query_model.h"
#include "logview/report_text.h"
#include "logview/ui/grid_log_window.h"
#include "platform/files/whole_file.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QtEndian>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

using tnk::test::TheUserLog;
using tnk::test::UserLog;

// The delivered country database, as the program has it: the ADIF export writes DXCC numbers from it.
void OpenCountryDB()
{
    // The folder is static so that the copy the program has opened stays in place until the
    // process ends. Later calls find the copy and return, so the database is opened only once
    // however many logs are shown.
    static QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("VORAVI.VOZ"));
    if (QFile::exists(file))
        return;
    if (!QFile::copy(QStringLiteral(TNK_COUNTRY_DB), file) ||
        !GetCtryDBForm().OpenCTRYDB(SettingsIni(), file, false))
        throw std::runtime_error("no country database");
}

// The log view as it opens (its first screen read); readAll: with every row read, as the export finds
// it after its own preparation.
struct ShownLog {
    TGridLogWindow *window = nullptr;
    ShownLog(int qsos, bool readAll)
    {
        TheUserLog(qsos);
        OpenCountryDB();
        window = OpenGridLogWindow(QStringLiteral("BenchUser"));
        window->resize(1000, 700);
        window->show();
        QCoreApplication::processEvents();
        if (!readAll)
            return;
        // The count is checked because a view that stopped early would make the export and its
        // references look faster than they are.
        window->LoadAllRecords();
        if (window->Grid().DataRowCount() != qsos)
            throw std::runtime_error("the log view did not read every row");
    }
    ~ShownLog() { delete window; }
};

// The export of the view through its menu: the choice dialog takes the type, a file and all rows.
qint64 ExportThroughView(ShownLog &shown, TExportType type, const QString &file)
{
    RegisterConvertServices();
    // The path is captured by value, since the presenter keeps the function until it is cleared
    // below.
    DialogPresenter().ChooseFileName = [file](QWidget *, const QString &, const QString &, bool,
                                              const QString &, const QString &,
                                              const QString &) { return file; };
    bool chosen = false;
    TDialogHookScope hooks(
        [](const TMessageBoxRequest &) { return TMsgBox::Ok; },
        [&](QDialog &dialog) {
            // A dialog of another kind is turned down. If the choice form does not come up, chosen
            // stays false and the call ends with an exception instead of giving a time for an
            // export that did not run.
            auto *form = qobject_cast<TExportChoiceForm *>(&dialog);
            if (!form)
                return int(QDialog::Rejected);
            auto *types = form->findChild<QComboBox *>(QStringLiteral("ExportTypeComboBox"));
            types->setCurrentIndex(types->findText(ExportTypeDisplayName(type)));
            form->findChild<QRadioButton *>(QStringLiteral("FileRadioButton"))->click();
            form->findChild<QCheckBox *>(QStringLiteral("SelectedCheckBox"))->setChecked(false);
            form->findChild<QCheckBox *>(QStringLiteral("LineNrCheckBox"))->setChecked(false);
            form->findChild<QCheckBox *>(QStringLiteral("HeaderCheckBox"))->setChecked(true);
            form->OKBtnClick();
            chosen = true;
            return form->result();
        });
    // The file of an earlier iteration goes first: if nothing is written, the size returned below
    // is 0, not that of the old file.
    QFile::remove(file);
    shown.window->MnuExportClick();
    DialogPresenter().ChooseFileName = nullptr;
    ResetExportEnvironment();
    ResetConvertSeam();
    if (!chosen)
        throw std::runtime_error("the choice dialog was not shown");
    return QFileInfo(file).size();
}

// What the user waits for: the Export of a view just opened, its reading of the remaining rows included.
void UserExport(benchmark::State &state, TExportType type)
{
    const int qsos = int(state.range(0));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("log.") + ExportTypeExtension(type));
    qint64 bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // An export leaves every row read in the view, so each iteration needs a view opened anew;
        // otherwise only the first would include the reading. Opening and closing it happen with
        // the clock stopped, and the clock runs again before the iteration ends, as the library
        // expects.
        auto shown = std::make_unique<ShownLog>(qsos, false);
        state.ResumeTiming();
        bytes = ExportThroughView(*shown, type, file);
        state.PauseTiming();
        if (shown->window->Grid().DataRowCount() != qsos)
            state.SkipWithError("the export did not read every row");
        shown.reset();
        state.ResumeTiming();
    }
    if (bytes <= 0)
        state.SkipWithError("nothing was written");
    state.counters["MB"] = double(bytes) / 1e6;
}

// The same bytes (those of one export made before the clock runs) written whole.
void PlainWrite(benchmark::State &state, TExportType type)
{
    QByteArray bytes;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("log.") + ExportTypeExtension(type));
    {
        // The view lives only in this block: the log window is gone before the clock starts, and
        // the loop below has just the bytes in memory.
        ShownLog shown(int(state.range(0)), true);
        ExportThroughView(shown, type, file);
        QFile written(file);
        if (!written.open(QIODevice::ReadOnly))
            throw std::runtime_error("no export to compare with");
        bytes = written.readAll();
    }
    for (auto _ : state) {
        // Each iteration writes over the same path. Open, Write and Commit must come in this
        // order; a step that fails skips the rest and marks the run as failed.
        tnk::files::WholeFileWriter writer(file);
        if (!writer.Open() || !writer.Write(bytes) || !writer.Commit())
            state.SkipWithError("not written");
    }
    state.counters["MB"] = double(bytes.size()) / 1e6;
}

// ---- the least work: the view's statement read once, its values written as the same bytes ----------

// The view's statement run once on the engine's SQLite handle: values as SQLite holds them, text as
// its UTF-8, no conversion to Qt's types.
class BareRows {
public:
    BareRows(tnk::jet::Connection &db, const QString &jetSql)
    {
        const QByteArray sql = db.translate(jetSql).toUtf8();
        if (sqlite3_prepare_v2(db.handle(), sql.constData(), int(sql.size()), &m_statement, nullptr) !=
            SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db.handle()));
        // SQLite reads a parameter without a value as NULL. The rows would then differ from the
        // view's without any error, so such a statement is refused.
        if (sqlite3_bind_parameter_count(m_statement) != 0)
            throw std::runtime_error("the view's statement has parameters");
    }
    ~BareRows() { sqlite3_finalize(m_statement); }
    BareRows(const BareRows &) = delete;
    BareRows &operator=(const BareRows &) = delete;

    // False at the end of the rows and also when a step fails; a result cut short by that differs
    // from the export's bytes, which ReadAndWrite compares.
    bool Next() { return sqlite3_step(m_statement) == SQLITE_ROW; }
    int Columns() const { return sqlite3_column_count(m_statement); }
    QString Name(int column) const { return QString::fromUtf8(sqlite3_column_name(m_statement, column)); }
    int Type(int column) const { return sqlite3_column_type(m_statement, column); }
    // The text is asked for before its length, because fetching it may convert the value and so
    // change the length. The view points into SQLite's memory and holds only until the next step
    // or a conversion of the same column.
    std::string_view Text(int column) const
    {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
        return text ? std::string_view(text, size_t(sqlite3_column_bytes(m_statement, column)))
                    : std::string_view();
    }
    qint64 Integer(int column) const { return sqlite3_column_int64(m_statement, column); }
    double Real(int column) const { return sqlite3_column_double(m_statement, column); }

private:
    sqlite3_stmt *m_statement = nullptr;
};

void AppendNumber(std::string &out, qint64 value)
{
    // The longest value, the lowest 64-bit number, takes 20 characters with its sign. to_chars
    // writes no final zero, so the length comes from the end pointer.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, size_t(end - digits));
}

// The value's last `width` decimal digits, zeros in front.
char *PutDigits(char *at, qint64 value, int width)
{
    // Filled from the right: 305 in width 4 gives 0305, 14025 in width 3 gives 025. The value must
    // not be negative. The result points behind the digits, so calls can be chained.
    for (int i = width - 1; i >= 0; --i, value /= 10)
        at[i] = char('0' + value % 10);
    return at + width;
}

// A date column's values as the view shows them (its date, time and date-time patterns), each distinct
// value formatted once.
class DateTexts {
public:
    DateTexts()
    {
        const tnk::logview::TDisplayFormats formats = tnk::logview::ResolvedDisplayFormats(
            tnk::logview::TNKDataModel().DisplayFormats, ProgramValues());
        m_date = tnk::logview::DelphiDateFormatToQt(formats.Date);
        m_time = tnk::logview::DelphiDateFormatToQt(formats.Time);
        m_dateTime = tnk::logview::DelphiDateFormatToQt(formats.DateTime);
    }
    // The day and the milliseconds of the day of a stored date number.
    static void Split(double value, qint64 &day, qint64 &ms)
    {
        // 45356.5 becomes day 45356 and 43,200,000 ms. A fraction just below a whole day can round
        // up to 86,400,000 ms, which is no time of day; it is carried over, so 2.999999999 becomes
        // day 3 and 0 ms. Shown counts on this for its key.
        const double whole = std::trunc(value);
        day = qint64(whole);
        ms = std::llround(std::fabs(value - whole) * 86400000.0);
        if (ms >= 86400000) {
            ++day;
            ms -= 86400000;
        }
    }
    const std::string &Shown(double value)
    {
        qint64 day = 0, ms = 0;
        Split(value, day, ms);
        // Since ms stays below 86,400,000, day and time make one key without collisions. An empty
        // text marks a value not formatted yet. The reference returned stays good while the map
        // grows, because an unordered_map does not move its elements.
        std::string &text = m_shown[day * 86400000 + ms];
        if (text.empty()) {
            // Day 0 is 30 December 1899. A value without a day shows only the time and one without
            // a time only the date: 0.5 gives noon, 45356 gives 5 March 2024, 45356.5 gives both.
            const QDate date = QDate(1899, 12, 30).addDays(day);
            const QTime time = QTime::fromMSecsSinceStartOfDay(int(ms));
            const QString shown = day == 0  ? time.toString(m_time)
                                  : ms == 0 ? date.toString(m_date)
                                            : QDateTime(date, time).toString(m_dateTime);
            text = shown.toStdString();
        }
        return text;
    }

private:
    QString m_date, m_time, m_dateTime;
    std::unordered_map<qint64, std::string> m_shown;
};

// The view's text of a cell: numbers as digits, text as it is, dates in the view's patterns.
std::string_view ShownText(const BareRows &rows, int column, bool dateColumn, DateTexts &dates,
                           std::string &scratch)
{
    // The view returned may point into scratch, the date cache or SQLite's own memory, so it must
    // be used before the next cell is fetched with the same scratch.
    switch (rows.Type(column)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        // A date column keeps a whole day as an integer.
        if (dateColumn)
            return dates.Shown(double(rows.Integer(column)));
        scratch.clear();
        AppendNumber(scratch, rows.Integer(column));
        return scratch;
    case SQLITE_FLOAT:
        if (!dateColumn)
            throw std::runtime_error("a number column this reference does not know");
        return dates.Shown(rows.Real(column));
    default:
        return rows.Text(column);
    }
}

// The view's statement and the columns that hold dates.
struct ViewStatement {
    QString Sql;
    std::vector<bool> DateColumns;
};

ViewStatement StatementOf(ShownLog &shown)
{
    ViewStatement view;
    tnk::dataset::TDataSet &data = shown.window->TabQuery();
    view.Sql = data.SQL();
    // The flags go by field position and are later looked up by SQLite's column number, so both
    // must list the columns in the same order.
    for (int f = 0; f < data.FieldCount(); ++f)
        view.DateColumns.push_back(data.Field(f).DataType() == tnk::jet::JetType::DateTime);
    return view;
}

QByteArray ReadFile(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        throw std::runtime_error("no export to compare with");
    return in.readAll();
}

// The text up to and including the first `end` of the export's bytes: the head no row changes.
QByteArray HeadOf(const QByteArray &bytes, const char *end)
{
    // For ADIF the head ends behind the EOH tag and its line break, for CSV behind the first line,
    // the column captions. The rows follow directly.
    const qsizetype at = bytes.indexOf(end);
    if (at < 0)
        throw std::runtime_error("the export has no head");
    return bytes.left(at + qsizetype(std::strlen(end)));
}

// ADIF's export time made constant.
QByteArray WithoutExportTime(QByteArray bytes)
{
    // Cuts from the line break before the date up to the next one, which stays. The second search
    // starts two bytes on, to step over the break just matched. Bytes without such a line come
    // back unchanged.
    const qsizetype at = bytes.indexOf("\r\nDate : ");
    if (at >= 0)
        bytes.remove(at, bytes.indexOf("\r\n", at + 2) - at);
    return bytes;
}

bool WriteWhole(const QString &file, const char *data, qint64 size)
{
    tnk::files::WholeFileWriter writer(file);
    return writer.Open() && writer.Write(data, size) && writer.Commit();
}

// CSV: the export's header line, then each row's texts quoted.
void CsvReadAndWrite(tnk::jet::Connection &db, const ViewStatement &view, const QByteArray &head,
                     char separator, const QString &file)
{
    BareRows rows(db, view.Sql);
    DateTexts dates;
    std::string out(head.constData(), size_t(head.size()));
    std::string scratch;
    const int columns = rows.Columns();
    while (rows.Next()) {
        for (int c = 0; c < columns; ++c) {
            if (c > 0)
                out += separator;
            out += '"';
            const std::string_view text = ShownText(rows, c, view.DateColumns[size_t(c)], dates, scratch);
            // A text without control characters and quotes goes out in one piece. In others, bytes
            // below 32 are dropped and a quote is doubled, so a"b becomes "a""b". The cast to
            // quint8 matters: as signed char, the bytes of an umlaut would be negative and look
            // like control characters.
            if (std::all_of(text.begin(), text.end(),
                            [](char ch) { return quint8(ch) >= 32 && ch != '"'; })) {
                out += text;
            } else {
                for (const char ch : text) {
                    if (quint8(ch) < 32)
                        continue;
                    out += ch;
                    if (ch == '"')
                        out += ch;
                }
            }
            out += '"';
        }
        out += "\r\n";
    }
    if (!WriteWhole(file, out.data(), qint64(out.size())))
        throw std::runtime_error("not written");
}

// UTF-16 units of UTF-8 text: what a line's length counts.
int Utf16Units(std::string_view text)
{
    // Continuation bytes (10xxxxxx) add nothing; a first byte counts one unit, or two from 0xF0
    // on, where four bytes stand for a surrogate pair. München has 8 bytes and 7 units.
    int units = 0;
    for (const char ch : text) {
        const quint8 b = quint8(ch);
        if ((b & 0xC0) != 0x80)
            units += b >= 0xF0 ? 2 : 1;
    }
    return units;
}

// Characters (code points) of UTF-8 text.
int CodePoints(std::string_view text)
{
    int points = 0;
    for (const char ch : text)
        points += (quint8(ch) & 0xC0) != 0x80;
    return points;
}

// ADIF: the export's head, then one record a row; each column's tag and form known before the rows.
void AdifReadAndWrite(tnk::jet::Connection &db, const ViewStatement &view, const QByteArray &head,
                      const QHash<QString, QByteArray> &dxccCodes, const QString &file)
{
    enum class Form { Plain, Call, Date, Time, Mode, Frequency, Dxcc, YesNo };
    struct Column {
        const char *tag;
        Form form;
    };
    static const std::map<QString, Column> known = {
        {"L_QSONR", {"L_QSONR", Form::Plain}},     {"L_CALL", {"CALL", Form::Call}},
        {"L_DATE", {"QSO_DATE", Form::Date}},      {"L_TIME", {"TIME_ON", Form::Time}},
        {"BAND", {"BAND", Form::Plain}},           {"MODE", {"MODE", Form::Mode}},
        {"L_QRG", {"FREQ", Form::Frequency}},      {"L_RSTS", {"RST_SENT", Form::Plain}},
        {"L_RSTR", {"RST_RCVD", Form::Plain}},     {"C_OP_NAME", {"NAME", Form::Plain}},
        {"P_QTH", {"QTH", Form::Plain}},           {"P_DXCC", {"DXCC", Form::Dxcc}},
        {"L_QSL_SEND", {"QSL_SENT", Form::YesNo}}, {"L_QSL_RECEIVED", {"QSL_RCVD", Form::YesNo}},
        {"L_NOTE", {"COMMENT", Form::Plain}}};
    BareRows rows(db, view.Sql);
    std::vector<Column> columns;
    for (int c = 0; c < rows.Columns(); ++c) {
        const auto it = known.find(rows.Name(c).toUpper());
        // An unknown column ends the run, since leaving it out would make the record smaller than
        // the export's.
        if (it == known.end())
            throw std::runtime_error("a column this reference does not know");
        columns.push_back(it->second);
    }
    DateTexts dates;
    // Looked up by the bytes SQLite holds, without a string made for each row.
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };
    std::unordered_map<std::string, std::pair<std::string, std::string>, Hash, std::equal_to<>>
        modes;                                                                    // log name: mode, submode
    std::unordered_map<std::string, std::string, Hash, std::equal_to<>> entities; // abbreviation: number
    std::string out(head.constData(), size_t(head.size()));
    std::string scratch, value;
    int line = 0;
    // Writes one tagged value: DL1ABC in CALL becomes the tag CALL:6:C in angle brackets, the call
    // and two blanks. The length counts bytes, so München has 8. An empty value writes no tag at
    // all, which the callers rely on where there is no submode or entity number.
    const auto piece = [&](const char *tag, std::string_view text, char type) {
        if (text.empty())
            return;
        const size_t before = out.size();
        out += '<';
        out += tag;
        out += ':';
        AppendNumber(out, qint64(text.size()));
        out += ':';
        out += type;
        out += '>';
        out += text;
        const int units = Utf16Units(text);
        // Two blanks, or as many as the value has bytes beyond its characters.
        const int characters = CodePoints(text);
        out.append(size_t(std::max(2, int(text.size()) - characters)), ' ');
        // The line is measured in UTF-16 units, not bytes: QTH with München adds 9 + 7 + 2 = 18,
        // though 19 bytes went out. The break comes after the piece that passes 80, so a line may
        // be longer than that, but no break is put inside a value.
        line += int(out.size() - before) - int(text.size()) + units;
        if (line > 80) {
            out += "\r\n";
            line = 0;
        }
    };
    char digits[32];
    while (rows.Next()) {
        line = 0;
        for (int c = 0; c < int(columns.size()); ++c) {
            const Column &column = columns[size_t(c)];
            if (rows.Type(c) == SQLITE_NULL)
                continue;
            switch (column.form) {
            case Form::Plain:
                piece(column.tag, ShownText(rows, c, false, dates, scratch), 'C');
                break;
            case Form::Call:
                // The copy is changed, as SQLite's bytes must not be; DL1ABC*P goes out as
                // DL1ABC/P.
                value = rows.Text(c);
                std::replace(value.begin(), value.end(), '*', '/');
                piece(column.tag, value, 'C');
                break;
            case Form::Date: {
                qint64 day = 0, ms = 0;
                DateTexts::Split(rows.Real(c), day, ms);
                // A stored zero stands for no date and gets no tag. The time below makes no such
                // exception: zero there is midnight, 0000.
                if (day == 0 && ms == 0)
                    break;
                int year = 0, month = 0, dayOfMonth = 0;
                QDate(1899, 12, 30).addDays(day).getDate(&year, &month, &dayOfMonth);
                char *end = PutDigits(digits, year % 10000, 4);
                end = PutDigits(end, month, 2);
                end = PutDigits(end, dayOfMonth, 2);
                piece(column.tag, std::string_view(digits, size_t(end - digits)), 'D');
                break;
            }
            case Form::Time: {
                qint64 day = 0, ms = 0;
                DateTexts::Split(rows.Real(c), day, ms);
                // Rounded to seconds and held at 86399, so 23:59:59.7 stays 235959 instead of
                // becoming 240000. Seconds are written only when not zero: 14:07:00 gives 1407,
                // 14:07:30 gives 140730.
                const int s = std::clamp(int((ms + 500) / 1000), 0, 86399);
                char *end = PutDigits(digits, s / 3600, 2);
                end = PutDigits(end, s / 60 % 60, 2);
                if (s % 60 != 0)
                    end = PutDigits(end, s % 60, 2);
                piece(column.tag, std::string_view(digits, size_t(end - digits)), 'T');
                break;
            }
            case Form::Mode: {
                const std::string_view logName = rows.Text(c);
                // The conversion to ADIF's mode and submode goes through Qt strings, so it is done
                // once for each distinct name. A name that gets no ADIF mode is written as the log
                // has it.
                auto it = modes.find(logName);
                if (it == modes.end()) {
                    QString mode, submode;
                    AdifFormOfLogMode(QString::fromUtf8(logName.data(), qsizetype(logName.size())), mode,
                                      submode);
                    it = modes
                             .emplace(
                                 std::string(logName),
                                 std::make_pair(mode.isEmpty() ? std::string(logName) : mode.toStdString(),
                                                submode.toStdString()))
                             .first;
                }
                piece(column.tag, it->second.first, 'C');
                piece("SUBMODE", it->second.second, 'C');
                break;
            }
            case Form::Frequency: {
                const qint64 khz = rows.Type(c) == SQLITE_INTEGER
                                       ? rows.Integer(c)
                                       : StrToIntLoose(QString::fromUtf8(rows.Text(c).data(),
                                                                         qsizetype(rows.Text(c).size())));
                // 14025 kHz become 14.025: whole megahertz without leading zeros, then three
                // decimals, so 7005 gives 7.005. Zero gets no tag.
                if (khz > 0) {
                    char *end = std::to_chars(digits, digits + sizeof digits, khz / 1000).ptr;
                    *end++ = '.';
                    end = PutDigits(end, khz % 1000, 3);
                    piece(column.tag, std::string_view(digits, size_t(end - digits)), 'C');
                }
                break;
            }
            case Form::Dxcc: {
                const std::string_view abbr = rows.Text(c);
                auto it = entities.find(abbr);
                if (it == entities.end()) {
                    // The key is trimmed and put in upper case just as DxccCodes stores it. An
                    // unknown abbreviation is kept with an empty number, so it too is looked up
                    // only once and gets no tag.
                    const QByteArray code = dxccCodes.value(
                        QString::fromUtf8(abbr.data(), qsizetype(abbr.size())).trimmed().toUpper());
                    it = entities.emplace(std::string(abbr), code.toStdString()).first;
                }
                piece(column.tag, it->second, 'C');
                break;
            }
            case Form::YesNo: {
                const std::string_view text = ShownText(rows, c, false, dates, scratch);
                if (!text.empty())
                    piece(column.tag, text.front() == '1' ? "Y" : "N", 'C');
                break;
            }
            }
        }
        out += "<EOR>\r\n";
    }
    if (!WriteWhole(file, out.data(), qint64(out.size())))
        throw std::runtime_error("not written");
}

// The records of a workbook stream from `from` up to (not including) the first of the type.
qsizetype RecordOffset(const QByteArray &stream, qsizetype from, quint16 type)
{
    // A record is a type word, a length word and as many bytes of body, so the next one starts 4 +
    // length further on. Stepping this way keeps bytes inside a body from being taken for a type.
    // The offset passed in must itself be the start of a record.
    for (qsizetype at = from; at + 4 <= stream.size();) {
        if (qFromLittleEndian<quint16>(stream.constData() + at) == type)
            return at;
        at += 4 + qFromLittleEndian<quint16>(stream.constData() + at + 2);
    }
    throw std::runtime_error("the workbook lacks a record");
}

void AppendWord(QByteArray &out, quint32 value, int bytes = 2)
{
    char data[4];
    // Little-endian order puts the low bytes first, so the first two of the four are the low word:
    // 300 becomes 2C 01. At most 4 bytes can be asked for.
    qToLittleEndian<quint32>(value, data);
    out.append(data, bytes);
}

// The parts of the export's workbook that no row changes: the globals and the sheet's page records,
// its caption cells with their widths, and its end.
struct WorkbookParts {
    QByteArray Head, Captions, End;
    std::vector<int> Widths;
    // The cell format of each number cell of the data rows, row by row (0: a text cell): the format
    // that shows the view's text, which the export found from the texts.
    std::vector<quint16> CellFormats;
    int Columns = 0;
    quint16 CellFormat(int row, int column) const
    {
        // Row 0 holds the captions, so data rows count from 1: row 2, column 3 of 15 columns is
        // index 18. The list ends at the last number cell; a place behind it is a text cell, 0.
        const size_t at = size_t(row - 1) * size_t(Columns) + size_t(column);
        return at < CellFormats.size() ? CellFormats[at] : 0;
    }
};

WorkbookParts PartsOf(const QByteArray &made)
{
    WorkbookParts parts;
    // The workbook stream starts behind the 512-byte header of the compound file.
    const QByteArray stream = made.mid(512);
    // The inner search passes the globals up to their closing record, so that the column records
    // found are those of the sheet.
    const qsizetype columnInfo = RecordOffset(stream, RecordOffset(stream, 0, 0x000A), 0x007D);
    const qsizetype dimensions = RecordOffset(stream, columnInfo, 0x0200);
    // The sheet size record takes 4 + 14 bytes; behind it stand the caption cells. The first
    // record that is not a text cell of row 0 begins the data.
    qsizetype firstData = dimensions + 4 + 14;
    while (qFromLittleEndian<quint16>(stream.constData() + firstData) == 0x0204 &&
           qFromLittleEndian<quint16>(stream.constData() + firstData + 4) == 0)
        firstData += 4 + qFromLittleEndian<quint16>(stream.constData() + firstData + 2);
    const qsizetype window = RecordOffset(stream, firstData, 0x023E);
    // The column records and the sheet size are left out of the kept parts because they depend on
    // the rows; the reference writes its own.
    parts.Head = stream.left(columnInfo);
    parts.Captions = stream.mid(dimensions + 18, firstData - dimensions - 18);
    parts.End = stream.mid(window, RecordOffset(stream, window, 0x000A) + 4 - window);
    for (qsizetype at = dimensions + 18; at < firstData;) {
        // Offset 10 is behind the record's header, row, column and format: the number of
        // characters in the caption, the least width of its column.
        parts.Widths.push_back(qFromLittleEndian<quint16>(stream.constData() + at + 10));
        at += 4 + qFromLittleEndian<quint16>(stream.constData() + at + 2);
    }
    parts.Columns = int(parts.Widths.size());
    for (qsizetype at = firstData; at < window;) {
        const quint16 type = qFromLittleEndian<quint16>(stream.constData() + at);
        const int row = qFromLittleEndian<quint16>(stream.constData() + at + 4);
        const int column = qFromLittleEndian<quint16>(stream.constData() + at + 6);
        // Only number cells are noted; resize fills the text cells in between with 0. The check of
        // row and column keeps the index from going below zero or into the next row.
        if (type == 0x0203 && row >= 1 && column < parts.Columns) {
            const size_t cell = size_t(row - 1) * size_t(parts.Columns) + size_t(column);
            if (parts.CellFormats.size() <= cell)
                parts.CellFormats.resize(cell + 1);
            parts.CellFormats[cell] = qFromLittleEndian<quint16>(stream.constData() + at + 8);
        }
        at += 4 + qFromLittleEndian<quint16>(stream.constData() + at + 2);
    }
    return parts;
}

// Worksheet: the export's workbook head and captions, then each shown text a text cell of its row, but
// the numbers, dates and times a number cell in the format the export found for the cell's text; the
// column widths from every row's texts, the cells of the rows that fit the sheet.
void WorksheetReadAndWrite(tnk::jet::Connection &db, const ViewStatement &view, const WorkbookParts &parts,
                           const QString &file)
{
    BareRows rows(db, view.Sql);
    DateTexts dates;
    const int columns = rows.Columns();
    std::vector<int> widths = parts.Widths;
    widths.resize(size_t(columns));
    std::string cells;
    cells.reserve(size_t(columns) * TBIFFExport::MaxRow * 24);
    const auto word = [&cells](quint32 value) {
        cells += char(value & 0xFF);
        cells += char(value >> 8 & 0xFF);
    };
    std::string scratch;
    QString wide;
    int row = 0;
    while (rows.Next()) {
        ++row;
        // Rows beyond the sheet's limit write no cells but still widen the columns, so all rows
        // are read.
        const bool fits = row <= TBIFFExport::MaxRow;
        for (int c = 0; c < columns; ++c) {
            const std::string_view text = ShownText(rows, c, view.DateColumns[size_t(c)], dates, scratch);
            bool plain = true; // ASCII without control characters
            for (const char ch : text)
                plain = plain && quint8(ch) >= 32 && quint8(ch) < 0x80;
            widths[size_t(c)] = std::max(widths[size_t(c)], plain ? int(text.size()) : Utf16Units(text));
            if (!fits)
                continue;
            const quint16 numberFormat = parts.CellFormat(row, c);
            if (numberFormat != 0 && rows.Type(c) != SQLITE_NULL) {
                double number = 0;
                // The date is put together again from whole days and milliseconds, because the
                // stored double may differ from that sum in its last bits and the files are
                // compared byte for byte.
                if (view.DateColumns[size_t(c)]) {
                    qint64 day = 0, ms = 0;
                    DateTexts::Split(rows.Real(c), day, ms);
                    number = double(day) + double(ms) / 86400000.0;
                } else {
                    number = rows.Type(c) == SQLITE_INTEGER ? double(rows.Integer(c)) : rows.Real(c);
                }
                // The body is 14 bytes: row, column and format as words, then the 8 bytes of the
                // double, lowest first whatever the machine's order.
                quint64 bits = 0;
                std::memcpy(&bits, &number, sizeof bits);
                word(0x0203);
                word(14);
                word(quint32(row));
                word(quint32(c));
                word(numberFormat);
                for (int b = 0; b < 8; ++b)
                    cells += char(bits >> (8 * b) & 0xFF);
                continue;
            }
            if (!plain) {
                // The few cells beyond ASCII: as the sheet keeps them, one or two bytes a character.
                wide = QString::fromUtf8(text.data(), qsizetype(text.size()));
                wide.removeIf([](QChar ch) { return ch.unicode() < 32; });
                // One character above 0xFF makes the whole cell two bytes a character. München
                // fits in one byte each and gives a length of 9 + 7 = 16, where 9 is four words
                // and the flag byte.
                const bool twoBytes =
                    std::any_of(wide.begin(), wide.end(), [](QChar ch) { return ch.unicode() > 0xFF; });
                word(0x0204);
                word(quint32(9 + wide.size() * (twoBytes ? 2 : 1)));
                word(quint32(row));
                word(quint32(c));
                word(17);
                word(quint32(wide.size()));
                cells += char(twoBytes ? 1 : 0);
                for (const QChar ch : wide) {
                    cells += char(ch.unicode() & 0xFF);
                    if (twoBytes)
                        cells += char(ch.unicode() >> 8);
                }
                continue;
            }
            // An empty or NULL cell comes here too and is written as a text cell of length 0.
            word(0x0204);
            word(quint32(9 + text.size()));
            word(quint32(row));
            word(quint32(c));
            word(17);
            word(quint32(text.size()));
            cells += '\0';
            cells += text;
        }
    }
    QByteArray book;
    book.reserve(parts.Head.size() + columns * 16 + 18 + parts.Captions.size() + qsizetype(cells.size()) +
                 parts.End.size());
    book += parts.Head;
    // The widths are known only after the last row, yet their records stand before the cells,
    // which is why the cells were gathered apart. A column of 10 characters gets (10 + 2) * 256 =
    // 3072, in 256ths of a character; the cap of 255 keeps the result, at most 65280, within its
    // word.
    for (int c = 0; c < columns; ++c) {
        AppendWord(book, 0x007D);
        AppendWord(book, 12);
        AppendWord(book, quint32(c));
        AppendWord(book, quint32(c));
        AppendWord(book, quint32(std::min(255, widths[size_t(c)] + 2) * 256));
        AppendWord(book, 16);
        AppendWord(book, 0, 4);
    }
    const int lastRow = std::min(row, int(TBIFFExport::MaxRow));
    AppendWord(book, 0x0200);
    AppendWord(book, 14);
    AppendWord(book, 0, 4);
    // The bound is the row after the last one: three data rows and the captions are rows 0 to 3,
    // so 4 is written.
    AppendWord(book, quint32(lastRow + 1), 4);
    AppendWord(book, 0);
    AppendWord(book, quint32(columns));
    AppendWord(book, 0);
    book += parts.Captions;
    book.append(cells.data(), qsizetype(cells.size()));
    book += parts.End;
    const QByteArray out = TBIFFExport::CompoundFile(QStringLiteral("Workbook"), std::move(book));
    if (!WriteWhole(file, out.constData(), out.size()))
        throw std::runtime_error("not written");
}

// The abbreviation-to-number list of the DXCC entities, read once as the ADIF export reads it.
QHash<QString, QByteArray> DxccCodes()
{
    QHash<QString, QByteArray> codes;
    // Needs the country database open, which ShownLog has seen to by now. Where an abbreviation
    // occurs twice, the later row wins.
    tnk::jet::Query query =
        GetCtryDBConnection().OpenQuery(QStringLiteral("select Dxcc_code, DXCC_abbr from DXCC_Tab"));
    while (query.next())
        codes.insert(query.value(1).toString().trimmed().toUpper(),
                     query.value(0).toString().trimmed().toUtf8());
    return codes;
}

void ReadAndWrite(benchmark::State &state, TExportType type)
{
    ShownLog shown(int(state.range(0)), true);
    QTemporaryDir dir;
    const QString exported = dir.filePath(QStringLiteral("export.") + ExportTypeExtension(type));
    const QString file = dir.filePath(QStringLiteral("log.") + ExportTypeExtension(type));
    // The export made here, outside the clock, is both the source of the fixed parts and the
    // measure for the result.
    ExportThroughView(shown, type, exported);
    const QByteArray made = ReadFile(exported);
    const ViewStatement view = StatementOf(shown);
    tnk::jet::Connection &db = MainConnection().Jet();
    // Codes and workbook parts are prepared once before the loop, so their cost is not in the
    // reference's time.
    const QHash<QString, QByteArray> codes =
        type == TExportType::xADIF ? DxccCodes() : QHash<QString, QByteArray>();
    const WorkbookParts parts = type == TExportType::xMicrosoft_Excel ? PartsOf(made) : WorkbookParts();
    const auto run = [&] {
        switch (type) {
        case TExportType::xADIF:
            AdifReadAndWrite(db, view, HeadOf(made, "<EOH>\r\n"), codes, file);
            break;
        case TExportType::xText_Comma_Delimited:
            // Where the locale writes decimals with a comma, the fields are parted by semicolons;
            // the choice must match the export's or the comparison fails.
            CsvReadAndWrite(db, view, HeadOf(made, "\r\n"),
                            QLocale().decimalPoint() == QLatin1String(",") ? ';' : ',', file);
            break;
        default:
            WorksheetReadAndWrite(db, view, parts, file);
            break;
        }
    };
    for (auto _ : state)
        run();
    // Each iteration replaces the file, so the comparison is made on the last one's. A difference
    // marks the whole run as failed, as a time for other bytes would compare nothing.
    const QByteArray written = ReadFile(file);
    if (WithoutExportTime(written) != WithoutExportTime(made))
        state.SkipWithError("the reference's bytes differ from the export's");
    state.counters["MB"] = double(written.size()) / 1e6;
}

void BM_UserExportAdif(benchmark::State &state)
{
    UserExport(state, TExportType::xADIF);
}
void BM_UserExportAdifPlainWrite(benchmark::State &state)
{
    PlainWrite(state, TExportType::xADIF);
}
void BM_UserExportAdifReadAndWrite(benchmark::State &state)
{
    ReadAndWrite(state, TExportType::xADIF);
}
void BM_UserExportCsv(benchmark::State &state)
{
    UserExport(state, TExportType::xText_Comma_Delimited);
}
void BM_UserExportCsvPlainWrite(benchmark::State &state)
{
    PlainWrite(state, TExportType::xText_Comma_Delimited);
}
void BM_UserExportCsvReadAndWrite(benchmark::State &state)
{
    ReadAndWrite(state, TExportType::xText_Comma_Delimited);
}
void BM_UserExportWorksheet(benchmark::State &state)
{
    UserExport(state, TExportType::xMicrosoft_Excel);
}
void BM_UserExportWorksheetPlainWrite(benchmark::State &state)
{
    PlainWrite(state, TExportType::xMicrosoft_Excel);
}
void BM_UserExportWorksheetReadAndWrite(benchmark::State &state)
{
    ReadAndWrite(state, TExportType::xMicrosoft_Excel);
}
// Real time is taken, since processor time would leave out waiting for the disk. The count is
// fixed because the library would otherwise choose it by its own minimum time.
BENCHMARK(BM_UserExportAdif)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_UserExportAdifReadAndWrite)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK(BM_UserExportAdifPlainWrite)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK(BM_UserExportCsv)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_UserExportCsvReadAndWrite)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK(BM_UserExportCsvPlainWrite)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK(BM_UserExportWorksheet)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_UserExportWorksheetReadAndWrite)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK(BM_UserExportWorksheetPlainWrite)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
// Only the ADIF export is registered for a million QSOs, and with one iteration each.
BENCHMARK(BM_UserExportAdif)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_UserExportAdifReadAndWrite)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_UserExportAdifPlainWrite)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// ---- a table view --------------------------------------------------------------------------------

constexpr int kQSOs = 100000;
// Must match the number of captions and of values in a row below: the loop takes row[c] for each
// column.
constexpr int kColumns = 15;

QStandardItemModel &GeneratedLog()
{
    // Built on the first call and shared by the benchmarks after it; Export asks for it before its
    // loop, so the building is not timed. It is not deleted, so it outlives each view that shows
    // it.
    static QStandardItemModel *model = [] {
        static const char *const bands[] = {"160M", "80M", "40M", "20M", "15M", "10M"};
        static const char *const modes[] = {"CW", "SSB", "RTTY", "FT8"};
        auto *m = new QStandardItemModel(kQSOs, kColumns);
        m->setHorizontalHeaderLabels({"Nr", "Call", "Date", "Time", "Band", "Mode", "Freq", "RST S", "RST R",
                                      "Name", "QTH", "Locator", "QSL S", "QSL R", "Remarks"});
        const QDate start(2015, 1, 1);
        for (int i = 0; i < kQSOs; ++i) {
            // Values depend on the row number alone, so each run gets the same log: i = 61 gives
            // Nr 62, DL1G, 02.01.2015, 01:01, 80M, SSB and 14006.1. Umlauts, braces and quotes in
            // the fixed columns bring in characters that CSV or RTF must write in a special way.
            const QStringList row = {
                QString::number(i + 1),
                QStringLiteral("DL%1%2").arg(i % 10).arg(QChar(u'A' + i / 10 % 26)),
                start.addDays(i / 50).toString(QStringLiteral("dd.MM.yyyy")),
                QStringLiteral("%1:%2").arg(i / 60 % 24, 2, 10, QChar(u'0')).arg(i % 60, 2, 10, QChar(u'0')),
                QString::fromLatin1(bands[i % 6]),
                QString::fromLatin1(modes[i % 4]),
                QString::number(14000.0 + (i % 350) / 10.0, 'f', 1),
                QStringLiteral("599"),
                QStringLiteral("579"),
                QStringLiteral("Jürgen"),
                QStringLiteral("München"),
                QStringLiteral("JN58TD"),
                QStringLiteral("Y"),
                QStringLiteral("N"),
                QStringLiteral("{tnx} \"fb\" qso")};
            for (int c = 0; c < kColumns; ++c)
                m->setItem(i, c, new QStandardItem(row[c]));
        }
        return m;
    }();
    return *model;
}

void Export(benchmark::State &state, TExportType type)
{
    QTableView view;
    view.setModel(&GeneratedLog());
    QTemporaryDir dir;
    for (auto _ : state) {
        // The adapter is made anew in each iteration and inside the clock, so its setup counts as
        // part of the export.
        TExportDBGrid grid(&view);
        grid.SetOptions(TExportOption::ShowColHeaders);
        grid.ExportType = type;
        grid.ViewOnly = false;
        grid.ExportFile = dir.filePath(QStringLiteral("log.") + ExportTypeExtension(type));
        if (!grid.Execute())
            throw std::runtime_error("export failed");
    }
    state.counters["rows"] = kQSOs;
}

void BM_ExportCsv(benchmark::State &state)
{
    Export(state, TExportType::xText_Comma_Delimited);
}
void BM_ExportRtf(benchmark::State &state)
{
    Export(state, TExportType::xRichText);
}
BENCHMARK(BM_ExportCsv)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportRtf)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
