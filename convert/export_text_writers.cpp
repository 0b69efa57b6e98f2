/*
 * Turns the rows of an export into text: fixed columns, one line per field, comma- or
 * tab-delimited, DIF and SYLK files, and two layouts for the clipboard. Each writer takes its
 * columns in BeginExport, one row per WriteItem and its closing part in EndExport, reading
 * options, footer and counters from the shared TExportJob. The comma-delimited writer collects
 * rows as bytes in a buffer of its own and passes them on in large pieces. DIF holds its body back
 * in a work file until the row count is known. The clipboard writers gather everything in m_text,
 * which Close hands over only after a successful run.
 */
#include "convert/export_text_writers.h"

#include "convert/logging.h"
#include "core/base/dialog_hooks.h"
#include "core/base/text_patterns.h"
#include "core/base/translate.h"
#include "platform/jet/jet_types.h"
#include "platform/jet/text_driver.h"

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace {

const QString kLineEnd = QStringLiteral("\r\n");
const QChar kByteOrderMark(0xFEFF);
// Characters of a quoted cell's content at most: 255 with both quotes.
constexpr qsizetype kPlainCellRoom = 253;
// Bytes of rows written at a time.
constexpr qsizetype kRowsFlushSize = 1 << 18;

// These two kinds are written as bare numbers from NumericCellText in the delimited and DIF
// layouts; other kinds go out as text.
bool IsNumberKind(ExportColumnKind kind)
{
    return kind == ExportColumnKind::Number || kind == ExportColumnKind::Currency;
}

// Title, time stamp and header of the per-field layouts.
QString DetailedHeaderText(const TCustomExport &writer)
{
    const TExportJob &c = writer.Component();
    QString text;
    // The rule under the title has one dash per character, so "Log" gives "Log", "---" and an
    // empty line. A title of blanks alone adds nothing.
    if (!c.Title().trimmed().isEmpty())
        text += c.Title() + kLineEnd + QString(c.Title().size(), u'-') + kLineEnd + kLineEnd;
    if (c.HasOption(TExportOption::TimeStamp))
        text += writer.CreatedLine() + kLineEnd + kLineEnd;
    // A header that is not blank is followed by two empty lines, which set it apart from the first
    // row.
    if (!IsBlankLines(c.Header())) {
        for (const QString &line : c.Header())
            text += line + kLineEnd;
        text += kLineEnd + kLineEnd;
    }
    return text;
}

// The caption row as a row of cells.
TExportRow CaptionRow(const TExportColumns &columns)
{
    // The cells carry no cell info, so a writer that prefers a cell's display text falls back to
    // the caption itself.
    TExportRow row;
    for (const TExportColumn &c : columns)
        row.push_back(TExportCell{c.Caption, false, {}});
    return row;
}

} // namespace

// ---- fixed columns --------------------------------------------------------------------------------

TTextExport::TTextExport(TExportJob &component, TExportType type, const QString &fileName)
    : TCustomTextExport(component, type, fileName)
{
    // Written in one pass without the progress window.
    m_progress.reset();
}

void TTextExport::BeginExport(const TExportColumns &columns)
{
    Write(BuildTextHeader(columns));
}

void TTextExport::WriteItem(const TExportRow &row, int)
{
    Write(BuildTextRow(row));
}

void TTextExport::EndExport()
{
    TCustomTextExport::EndExport();
    Write(BuildTextFooter());
}

// ---- one line per field ---------------------------------------------------------------------------

QString DetailedRowText(const TCustomExport &writer, const QStringList &captions, const TExportRow &row,
                        bool withCaptions, int captionWidth, bool dropCtrlZ)
{
    // Shared by the file and the clipboard layout, which differ only in dropCtrlZ. Each field
    // takes one line and an empty line closes the row. A column past the end of captions yields an
    // empty caption and its value is written without a prefix, as it is when withCaptions is
    // false.
    QString text;
    for (int i = 0; i < int(row.size()); ++i) {
        const QString caption = captions.value(i);
        if (withCaptions && !caption.trimmed().isEmpty())
            text += writer.FitText(caption, captionWidth, false) + QStringLiteral(": ");
        // The cut to 255 characters comes before Ctrl-Z is dropped, so a value that held one can
        // come out shorter than the limit.
        QString value = CleanText(row[size_t(i)].Text).left(255);
        if (dropCtrlZ)
            value.remove(QChar(26));
        text += value + kLineEnd;
    }
    return text + kLineEnd;
}

TDetailedTextExport::TDetailedTextExport(TExportJob &component, TExportType type,
                                         const QString &fileName)
    : TCustomTextExport(component, type, fileName)
{
}

void TDetailedTextExport::BeginExport(const TExportColumns &columns)
{
    TCustomTextExport::BeginExport(columns);
    // Taken once per export, so that the captions of all rows are fitted to one width and the
    // values start in the same column.
    m_captionWidth = MaxCaptionLength();
    Write(DetailedHeaderText(*this));
}

void TDetailedTextExport::WriteItem(const TExportRow &row, int rowNumber)
{
    TCustomTextExport::WriteItem(row, rowNumber);
    Write(DetailedRowText(*this, m_captions, row, m_component.HasOption(TExportOption::ShowColHeaders),
                          m_captionWidth, false));
}

void TDetailedTextExport::EndExport()
{
    TCustomTextExport::EndExport();
    if (!IsBlankLines(m_component.FooterLines))
        for (const QString &line : m_component.FooterLines)
            WriteLine(line);
}

// ---- comma-delimited ------------------------------------------------------------------------------

TCSVExport::TCSVExport(TExportJob &component, TExportType type, const QString &fileName)
    : TCustomTextExport(component, type, fileName)
{
    // Must stay the first output of the file: a byte order mark counts as one only at the very
    // start, where it tells spreadsheet programs that the text is UTF-8.
    Write(QString(kByteOrderMark));
}

// The reference form of a cell, used for the captions and for cells the byte path cannot take.
// AppendCellBytes must give the same bytes as this text in UTF-8, or cells of one file would
// follow different rules.
QString TCSVExport::CellOf(const TExportRow &row, int column) const
{
    QString cell;
    AppendCell(cell, row, column);
    return cell;
}

void TCSVExport::AppendCell(QString &line, const TExportRow &row, int column) const
{
    const TExportCell &cell = row[size_t(column)];
    const QChar separator = m_component.SeparatorChar;
    // With ";" as separator the number 3,5 goes out bare. With "," it falls through and is quoted
    // as text, then taken from the display text if the cell has one.
    if (IsNumberKind(CellKind(column, cell.Text))) {
        const QString number = CleanText(NumericCellText(cell.Text, cell)).left(255);
        // A decimal comma under a comma separator would split the number.
        if (!number.contains(separator)) {
            line += number;
            return;
        }
    }
    // The shown text's first 255 characters without control characters, quoted with its quotes
    // doubled; the content is cut, not the quoted cell, so that it stays well formed.
    const QString &source = cell.HasInfo && cell.Info.HasDisplayText ? cell.Info.DisplayText : cell.Text;
    // The line may already hold other text, so the length of this cell is measured from here and
    // not from the start of the line.
    const qsizetype start = line.size();
    const QChar *text = source.constData();
    // The limit counts source characters before control characters are dropped: 255 characters of
    // which 10 are control characters leave at most 245.
    const qsizetype length = std::min<qsizetype>(source.size(), 255);
    // A cell without quotes and control characters that fits goes in whole, quotes and all at once.
    if (length <= kPlainCellRoom &&
        std::all_of(text, text + length, [](QChar c) { return c.unicode() >= 32 && c != u'"'; })) {
        // Room grows at least twofold, so that adding many cells to one line does not copy the
        // line again for each of them.
        if (line.capacity() < start + length + 2)
            line.reserve(std::max<qsizetype>(2 * line.capacity(), start + length + 2));
        line.resize(start + length + 2);
        QChar *out = line.data() + start;
        *out++ = u'"';
        out = std::copy(text, text + length, out);
        *out = u'"';
        return;
    }
    line += u'"';
    for (qsizetype i = 0; i < length; ++i) {
        const QChar c = text[i];
        if (c.unicode() < 32)
            continue;
        const qsizetype room = c == u'"' ? 2 : 1;
        // Keeps one place for the closing quote. After 253 plain characters the cell holds 254
        // with its opening quote; one more would make 256 in all, so the loop ends and the cell
        // closes at 255. A quote needs two places and is left out whole rather than halved, since
        // a single one would end the cell early.
        if (line.size() - start + room + 1 > 255)
            break;
        line += c;
        if (c == u'"')
            line += c;
    }
    line += u'"';
}

// Replaces the buffer and carries over only the m_used bytes already counted. Bytes written but
// not yet added to m_used are lost, and pointers into the old buffer become invalid, so add to
// m_used before asking for room again. Example: with 1000 bytes used and 200 wanted the new size
// is 266240, the lower bound; with 200000 used and 200 wanted it is 400400.
void TCSVExport::Grow(qsizetype bytes)
{
    const qsizetype capacity = std::max<qsizetype>(kRowsFlushSize + 4096, 2 * (m_used + bytes));
    auto grown = std::make_unique<char[]>(size_t(capacity));
    std::copy(m_buffer.get(), m_buffer.get() + m_used, grown.get());
    m_buffer = std::move(grown);
    m_capacity = capacity;
}

// The fast path for row cells. It copies a short text straight into the buffer as single bytes and
// checks it on the way; numbers, long texts and texts with special characters go through CellOf
// instead.
void TCSVExport::AppendCellBytes(const TExportRow &row, int column)
{
    const TExportCell &cell = row[size_t(column)];
    if (m_textColumns[size_t(column)] || !IsNumberKind(CellKind(column, cell.Text))) {
        const QString &source = cell.HasInfo && cell.Info.HasDisplayText ? cell.Info.DisplayText : cell.Text;
        const qsizetype length = source.size();
        if (length <= kPlainCellRoom) {
            // Narrowed as it is copied; a character that needs more than that sends the cell the long way.
            char *to = Room(length + 2);
            *to++ = '"';
            const QChar *from = source.constData();
            // Gathers the verdict over the whole cell instead of stopping at the first misfit,
            // which keeps the loop free of branches.
            ushort bad = 0;
            for (qsizetype i = 0; i < length; ++i) {
                // The subtraction is unsigned, so one comparison covers both ends: 31 wraps to a
                // huge value, 233 gives 201, and both exceed 95, while 32 to 127 give 0 to 95 and
                // pass. What passes is a single byte in UTF-8 with the same value.
                const unsigned c = from[i].unicode();
                // Below 32, from 128 on, or a quote.
                bad |= ushort((c - 32u > 95u) | (c == '"'));
                to[i] = char(c);
            }
            to[length] = '"';
            if (!bad) {
                // Only this step makes the copied bytes count. When a character did not fit,
                // m_used is unchanged and the slow path below writes over them.
                m_used += length + 2;
                return;
            }
        }
    }
    const QByteArray bytes = CellOf(row, column).toUtf8();
    std::copy(bytes.cbegin(), bytes.cend(), Room(bytes.size()));
    m_used += bytes.size();
}

void TCSVExport::BeginExport(const TExportColumns &columns)
{
    TCustomTextExport::BeginExport(columns);
    // Rows are put together as bytes, so the separator is converted once. It may take more than
    // one byte, which is why WriteItem goes by its size.
    m_separator = QString(m_component.SeparatorChar).toUtf8();
    // Columns of text whatever their cells hold: no cell of theirs is asked whether it is a number.
    m_textColumns.clear();
    // Automatic columns stay false, because there the kind is still asked cell by cell.
    for (const TExportColumn &c : columns)
        m_textColumns.push_back(c.Kind != ExportColumnKind::Automatic && !IsNumberKind(c.Kind));
    if (!m_component.HasOption(TExportOption::ShowColHeaders))
        return;
    // The caption line bypasses the row buffer, which is correct only while no rows wait in it.
    // Direct output after the first WriteItem would land ahead of the buffered rows unless
    // FlushRows ran first.
    const TExportRow captions = CaptionRow(columns);
    QStringList cells;
    for (int i = 0; i < int(captions.size()); ++i)
        cells << CellOf(captions, i);
    WriteLine(cells.join(m_component.SeparatorChar));
}

void TCSVExport::WriteItem(const TExportRow &row, int rowNumber)
{
    TCustomTextExport::WriteItem(row, rowNumber);
    // A row can have more cells than there were columns. The added entries are false, so those
    // cells are asked for their kind, and AppendCellBytes never reads past the end.
    m_textColumns.resize(row.size(), false);
    const qsizetype separator = m_separator.size();
    for (int i = 0; i < int(row.size()); ++i) {
        if (i > 0) {
            std::copy(m_separator.cbegin(), m_separator.cend(), Room(separator));
            m_used += separator;
        }
        AppendCellBytes(row, i);
    }
    char *end = Room(2);
    end[0] = '\r';
    end[1] = '\n';
    m_used += 2;
    // Written on in pieces of whole rows; the file is UTF-8 (Encode is not overridden).
    if (m_used >= kRowsFlushSize)
        FlushRows();
}

// The byte array borrows the buffer without copying it, so Output has to be done with the bytes
// before the next row is written over them. An empty buffer causes no output.
void TCSVExport::FlushRows()
{
    if (m_used > 0)
        Output(QByteArray::fromRawData(m_buffer.get(), m_used));
    m_used = 0;
}

void TCSVExport::EndExport()
{
    TCustomTextExport::EndExport();
    // Writes the rows left below the flush size. An export smaller than 262144 bytes of rows
    // reaches the file only through this call.
    FlushRows();
}

// ---- tab-delimited --------------------------------------------------------------------------------

TTabExport::TTabExport(TExportJob &component, TExportType type, const QString &fileName)
    : TCustomTextExport(component, type, fileName)
{
    Write(QString(kByteOrderMark));
}

void TTabExport::BeginExport(const TExportColumns &columns)
{
    TCustomTextExport::BeginExport(columns);
    if (!m_component.HasOption(TExportOption::ShowColHeaders))
        return;
    QString line;
    for (const TExportColumn &c : columns)
        line += CleanText(c.Caption) + u'\t';
    WriteLine(line);
}

void TTabExport::WriteItem(const TExportRow &row, int rowNumber)
{
    TCustomTextExport::WriteItem(row, rowNumber);
    QStringList cells;
    for (int i = 0; i < int(row.size()); ++i) {
        const TExportCell &cell = row[size_t(i)];
        // Cells are not quoted in this layout, so a tab or line break left in one would shift the
        // columns. CleanText is therefore applied to the result of both branches.
        cells << CleanText(IsNumberKind(CellKind(i, cell.Text)) ? NumericCellText(cell.Text, cell)
                                                                : CellText(row, i));
    }
    WriteLine(cells.join(u'\t'));
}

// ---- DIF ------------------------------------------------------------------------------------------

namespace {

// Quotes are doubled inside the enclosing pair: 5" pipe becomes "5"" pipe".
QString DifString(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return u'"' + quoted + u'"';
}

} // namespace

// The DIF header states the number of rows and stands before the data, but the count is certain
// only at the end. The rows therefore go to this work file first, and an export that cannot open
// it fails before anything is written.
TDIFExport::TDIFExport(TExportJob &component, TExportType type, const QString &fileName)
    : TCustomTextExport(component, type, fileName),
      m_work(ExportTempFolder() + QStringLiteral("/expXXXXXX.z93"))
{
    if (!m_work.open())
        throw TExportError(m_work.errorString());
}

QByteArray TDIFExport::Encode(const QString &text) const
{
    return tnk::jet::encodeWindows1252(text);
}

// The file is Windows-1252, as spreadsheet programs read DIF: a character outside it becomes "?",
// and the operator is told how many cells that changed.
void TDIFExport::NoteChangedCell(const QString &text)
{
    // Counts texts, not characters: a cell with three characters outside the code page adds one.
    // Numbers are not checked; the title is, in EndExport.
    if (!tnk::jet::fitsWindows1252(text))
        ++m_changedCells;
}

void TDIFExport::Body(const QString &line)
{
    const QByteArray bytes = Encode(line + kLineEnd);
    // A short write, such as on a full disk, stops the export here; otherwise the rows would be
    // cut off behind a header that promises all of them.
    if (m_work.write(bytes) != bytes.size())
        throw TExportError(m_work.errorString());
}

// A row opens with the pair "-1,0" and "BOT". Each cell then takes two lines: "0,12.5" and "V" for
// a number, or "1,0" and the quoted text. Both lines of a pair are needed, because a reader takes
// them in twos.
void TDIFExport::WriteRowItems(const TExportRow &row)
{
    Body(QStringLiteral("-1,0"));
    Body(QStringLiteral("BOT"));
    for (int i = 0; i < int(row.size()); ++i) {
        const TExportCell &cell = row[size_t(i)];
        const QString text = CleanText(cell.Text);
        if (IsNumberKind(CellKind(i, text))) {
            // DIF numbers have a decimal point whatever the locale writes.
            Body(QStringLiteral("0,") + DotDecimal(NumericCellText(text, cell)));
            Body(QStringLiteral("V"));
        } else {
            Body(QStringLiteral("1,0"));
            Body(DifString(text));
            NoteChangedCell(text);
        }
    }
}

void TDIFExport::BeginExport(const TExportColumns &columns)
{
    TCustomTextExport::BeginExport(columns);
    m_columns = int(columns.size());
    // The captions are written as an ordinary row, so the TUPLES count in EndExport has to include
    // them under the same option.
    if (m_component.HasOption(TExportOption::ShowColHeaders))
        WriteRowItems(CaptionRow(columns));
}

void TDIFExport::WriteItem(const TExportRow &row, int rowNumber)
{
    TCustomTextExport::WriteItem(row, rowNumber);
    WriteRowItems(row);
}

void TDIFExport::EndExport()
{
    TCustomTextExport::EndExport();
    // The end mark belongs to the data and goes to the work file. The header below goes straight
    // to the target, and the work file is copied in behind it.
    Body(QStringLiteral("-1,0"));
    Body(QStringLiteral("EOD"));
    NoteChangedCell(m_component.Title());
    // Ten rows with captions give 11 and without them 10. RowsWritten must have its final value by
    // now.
    const int tuples =
        m_component.RowsWritten + (m_component.HasOption(TExportOption::ShowColHeaders) ? 1 : 0);
    // Each header entry is three lines: its name, a pair with the number, and a quoted text.
    // VECTORS carries the columns and TUPLES the rows; DATA must come last, since the rows follow
    // it directly.
    for (const QString &line :
         {QStringLiteral("TABLE"), QStringLiteral("0,1"), DifString(m_component.Title()),
          QStringLiteral("VECTORS"), QStringLiteral("0,%1").arg(m_columns), QStringLiteral("\"\""),
          QStringLiteral("TUPLES"), QStringLiteral("0,%1").arg(tuples), QStringLiteral("\"\""),
          QStringLiteral("DATA"), QStringLiteral("0,0"), QStringLiteral("\"\"")})
        WriteLine(line);
    if (!m_work.flush() || !m_work.seek(0))
        throw TExportError(m_work.errorString());
    // The pieces are already in Windows-1252 and go out as raw bytes, without a second encoding.
    // An empty piece before the end means a read error; without the check the loop would not end.
    while (!m_work.atEnd()) {
        const QByteArray chunk = m_work.read(1 << 16);
        if (chunk.isEmpty())
            throw TExportError(m_work.errorString());
        Output(chunk);
    }
    if (m_changedCells > 0) {
        TMessageBoxRequest box;
        box.icon = TMsgBox::Warning;
        box.title = TranslateText(QStringLiteral("Export"));
        box.text =
            FormatPattern(TranslateText(QStringLiteral("%d Zellen enthielten Zeichen, die eine DIF-Datei "
                                                       "nicht fassen kann; sie wurden als \"?\" "
                                                       "geschrieben.")),
                          {QString::number(m_changedCells)});
        ShowMessageBox(m_component.OwnerWindow, box);
    }
}

// ---- SYLK -----------------------------------------------------------------------------------------

TSYLKExport::TSYLKExport(TExportJob &component, TExportType type, const QString &fileName)
    : TCustomTextExport(component, type, fileName)
{
}

void TSYLKExport::BeginExport(const TExportColumns &columns)
{
    TCustomTextExport::BeginExport(columns);
    WriteLine(QStringLiteral("ID;PTEXPORTX"));
    // Readers number these pictures from 0 in the order they are written: date 0, time 1, date
    // with time 2, currency 3. WriteRowCells refers to them by those numbers, so a changed order
    // or an inserted line would give cells the wrong format.
    WriteLine(QStringLiteral("P;P") + DateFormatPattern());
    WriteLine(QStringLiteral("P;P") + TimeFormatPattern());
    WriteLine(QStringLiteral("P;P") + DateTimeFormatPattern());
    WriteLine(QStringLiteral("P;P") +
              CurrencyFormatPattern().replace(QLatin1String(";"), QLatin1String(";;")));
    if (m_component.HasOption(TExportOption::ShowColHeaders))
        WriteRowCells(CaptionRow(columns));
}

void TSYLKExport::WriteItem(const TExportRow &row, int rowNumber)
{
    TCustomTextExport::WriteItem(row, rowNumber);
    WriteRowCells(row);
}

void TSYLKExport::WriteRowCells(const TExportRow &row)
{
    // The caption row takes the first line of the sheet and moves the data down by one: a row
    // number of 0 gives Y1 and 1 gives Y2. Without captions the row number is used as it is.
    const int y = m_rowNumber + (m_component.HasOption(TExportOption::ShowColHeaders) ? 1 : 0);
    for (int i = 0; i < int(row.size()); ++i) {
        const TExportCell &cell = row[size_t(i)];
        const QString text = CleanText(cell.Text).left(255);
        const int x = i + 1;
        const QString where = QStringLiteral("X%1;Y%2").arg(x).arg(y);
        const auto value = [&](const QString &k) {
            WriteLine(QStringLiteral("C;") + where + QStringLiteral(";K") + k);
        };
        // Sets the display format of the cell at the same position as the value record that
        // follows it.
        const auto picture = [&](int p) { WriteLine(QStringLiteral("F;P%1;FG0G;").arg(p) + where); };
        ExportColumnKind kind = CellKind(i, text);
        const bool blank = text.trimmed().isEmpty();
        QDateTime when;
        switch (kind) {
        // A blank number, currency or date writes no record at all. Every record names its own X
        // and Y, so the gap does not move other cells.
        case ExportColumnKind::Number:
            if (!blank)
                value(DotDecimal(NumericCellText(text, cell)));
            continue;
        case ExportColumnKind::Currency:
            if (!blank) {
                picture(3);
                value(DotDecimal(text));
            }
            continue;
        case ExportColumnKind::Date:
        case ExportColumnKind::Time:
        case ExportColumnKind::DateTime:
            if (blank)
                continue;
            if (CellDateTime(text, cell, when)) {
                // The kind is settled again from the value itself, and both the part of the serial
                // kept below and the picture follow this new kind.
                kind = DateKindOfValue(kind, when);
                // The serial counts days, with the time of day as its fraction. A value of 2.75
                // becomes 2 for a date and 0.75, which is 18:00, for a time; a date with time
                // keeps both.
                double serial = tnk::jet::toJetDate(when);
                if (kind == ExportColumnKind::Date)
                    serial = std::floor(serial);
                else if (kind == ExportColumnKind::Time)
                    serial -= std::floor(serial);
                picture(kind == ExportColumnKind::Date ? 0 : kind == ExportColumnKind::Time ? 1 : 2);
                // Seventeen significant digits are enough to read back the same double, and
                // QString::number writes a decimal point in every locale.
                value(QString::number(serial, 'g', 17));
                continue;
            }
            break; // not a date after all: written as text
        default:
            break;
        }
        // Inside a SYLK field ";" ends the field unless it is doubled.
        value(u'"' + QString(text).replace(u';', QLatin1String(";;")) + u'"');
    }
}

void TSYLKExport::EndExport()
{
    TCustomTextExport::EndExport();
    // Column numbers start at 1 and m_maxWidths at 0. Column 3 with a width of 12 gives "F;W3 3
    // 12", and a width of 300 is written as 255. The widths are written last because they come
    // from the rows already passed.
    for (int c = 1; c <= int(m_maxWidths.size()); ++c)
        WriteLine(QStringLiteral("F;W%1 %1 %2").arg(c).arg(std::min(255, m_maxWidths[size_t(c - 1)])));
    WriteLine(QStringLiteral("E"));
}

// ---- clipboard ------------------------------------------------------------------------------------

TClipboardExportBase::TClipboardExportBase(TExportJob &component, TExportType type)
    : TCustomExport(component, type, QString())
{
}

// The clipboard is touched only here, so an export that did not succeed leaves its former content
// in place.
void TClipboardExportBase::Close()
{
    if (!m_success)
        return;
    // The clipboard belongs to QGuiApplication; in a program with only a QCoreApplication the cast
    // gives null and a warning is logged instead.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        app->clipboard()->setText(m_text);
    else
        qCWarning(lcConvert) << "no clipboard without a screen";
    if (m_component.HasOption(TExportOption::ShowClipboardMsg)) {
        // The progress window goes away first, so that it does not stand beside the message while
        // that waits for the operator. It is null when the export shows none.
        if (m_progress)
            m_progress->HideProgress();
        ShowInfoMessage(TranslateText(QStringLiteral("Successfully Exported to Clipboard")),
                        m_component.OwnerWindow);
    }
}

TClipboardExport::TClipboardExport(TExportJob &component, TExportType type)
    : TClipboardExportBase(component, type)
{
}

void TClipboardExport::BeginExport(const TExportColumns &columns)
{
    m_text += BuildTextHeader(columns);
}

void TClipboardExport::WriteItem(const TExportRow &row, int)
{
    // Adds to m_text what TTextExport would write to its file, so the whole export stays in memory
    // until Close.
    m_text += BuildTextRow(row);
}

void TClipboardExport::EndExport()
{
    TClipboardExportBase::EndExport();
    m_text += BuildTextFooter();
}

TDetailedClipboardExport::TDetailedClipboardExport(TExportJob &component, TExportType type)
    : TClipboardExportBase(component, type)
{
}

void TDetailedClipboardExport::BeginExport(const TExportColumns &columns)
{
    TClipboardExportBase::BeginExport(columns);
    m_captionWidth = MaxCaptionLength();
    m_text += DetailedHeaderText(*this);
}

void TDetailedClipboardExport::WriteItem(const TExportRow &row, int rowNumber)
{
    TClipboardExportBase::WriteItem(row, rowNumber);
    // The clipboard form asks for Ctrl-Z to be dropped from the values; the file form keeps the
    // parameter false.
    m_text += DetailedRowText(*this, m_captions, row, m_component.HasOption(TExportOption::ShowColHeaders),
                              m_captionWidth, true);
}

void TDetailedClipboardExport::EndExport()
{
    TClipboardExportBase::EndExport();
    if (IsBlankLines(m_component.FooterLines))
        return;
    // ColumnList counts the row-number column too, so it is taken off. Two columns with NumberRows
    // set leave one data column, and the footer then gets one more empty line above it.
    const int dataColumns =
        int(m_component.ColumnList.size()) - (m_component.HasOption(TExportOption::NumberRows) ? 1 : 0);
    if (dataColumns == 1)
        m_text += kLineEnd;
    for (const QString &line : m_component.FooterLines)
        m_text += line + kLineEnd;
}
