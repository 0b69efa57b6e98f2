/*
 * Builds a BIFF8 workbook with one sheet in memory and wraps it in a compound file. BeginExport
 * lays out the rows above the data, WriteItem appends the records of each data row to m_cells, and
 * EndExport adds the footer, joins globals, sheet records and cells and hands the whole to Output.
 * Cell records name their format by index while the list in m_shownFormats is still growing. That
 * list may therefore only be added to during the run, and Globals, which writes it out, has to
 * come after the last cell.
 */
#include "convert/export_biff.h"

#include "core/base/dialog_hooks.h"
#include "core/base/text_patterns.h"
#include "core/base/translate.h"
#include "platform/dataset/dataset.h"
#include "platform/jet/jet_types.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

QByteArray Word(int value)
{
    QByteArray bytes(2, '\0');
    qToLittleEndian<quint16>(quint16(value), bytes.data());
    return bytes;
}

QByteArray DWord(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian<quint32>(value, bytes.data());
    return bytes;
}

QByteArray Byte(int value)
{
    return QByteArray(1, char(quint8(value)));
}

// At most 255 UTF-16 units, never half a pair.
QString Cut255(const QString &text)
{
    if (text.size() <= 255)
        return text;
    return text.left(text.at(254).isHighSurrogate() ? 254 : 255);
}

// A string as BIFF8 keeps it: the count (8 or 16 bits) of UTF-16 units, a flag byte, then one byte a
// character where every character fits one, else two.
bool IsWide(const QString &text)
{
    // One character above 0xFF makes the whole string wide: é (0xE9) still fits one byte, the euro
    // sign (0x20AC) does not.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0xFF; });
}

// The bytes of UnicodeString put at out, which has room for them, without a piece of their own for
// each character; returns their end.
char *PutUnicodeString(char *out, const QString &text, bool shortCount, bool wide)
{
    // The caller passes wide because it sized the buffer by it; both must come from the same text.
    // With a long count AB becomes 02 00 00 41 42. The short count holds no more than 255 units.
    const qsizetype size = text.size();
    if (shortCount) {
        *out++ = char(quint8(size));
    } else {
        qToLittleEndian<quint16>(quint16(size), out);
        out += 2;
    }
    *out++ = char(wide ? 1 : 0);
    const QChar *c = text.constData();
    for (qsizetype i = 0; i < size; ++i) {
        if (wide) {
            qToLittleEndian<quint16>(c[i].unicode(), out);
            out += 2;
        } else {
            *out++ = char(quint8(c[i].unicode()));
        }
    }
    return out;
}

// The same bytes appended.
void AppendUnicodeString(QByteArray &to, const QString &text, bool shortCount, bool wide)
{
    const qsizetype at = to.size();
    to.resize(at + (shortCount ? 2 : 3) + text.size() * (wide ? 2 : 1));
    PutUnicodeString(to.data() + at, text, shortCount, wide);
}

QByteArray UnicodeString(const QString &text, bool shortCount)
{
    QByteArray out;
    AppendUnicodeString(out, text, shortCount, IsWide(text));
    return out;
}

// The record data of a font: height in twentieths of a point and attributes (1 bold, 2 italic,
// 4 underline).
QByteArray Font(int twentieths, int attributes)
{
    return Word(twentieths) + Word((attributes & 2) ? 0x0002 : 0) + Word(0x7FFF) +
           Word((attributes & 1) ? 700 : 400) + Word(0) + Byte((attributes & 4) ? 1 : 0) + Byte(0) + Byte(0) +
           Byte(0) + UnicodeString(QStringLiteral("Arial"), true);
}

constexpr int kFirstOwnFormat = 164; // below are the built-in number formats
constexpr int kStyleXFs = 15;
// Entries 0 to 14 are style formats and 15 is the default cell format, so the own ones start at
// 16. The first of them serves the columns, which puts cell style s at entry 16 + s + 1.
constexpr int kFirstCellXF = kStyleXFs + 1; // after the default cell format
// The cell formats written whatever the sheet holds, and the number formats among them.
constexpr int kFixedCellFormats = 9;
// Must equal the number of fixed patterns in Globals, as kFixedCellFormats must equal the entries
// of its list: the indexes of shown formats are counted on from both.
constexpr int kFixedNumberFormats = 4;
// Formats found in shown texts: a column seldom needs more than one; a sheet stays far below the
// format's limits.
constexpr int kMaxShownFormats = 200;
// Moments of a column whose shown text is remembered as checked; a column of more distinct ones
// checks the rest one by one.
constexpr qsizetype kShownMomentsKept = 1 << 16;
constexpr qint64 kMsPerDay = 86400000;

// Compound file constants.
constexpr quint32 kFreeSect = 0xFFFFFFFF;
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFatSect = 0xFFFFFFFD;
constexpr quint32 kDifSect = 0xFFFFFFFC;
constexpr int kSector = 512;
constexpr int kIdsPerSector = kSector / 4;
constexpr int kHeaderDifat = 109;

} // namespace

TBIFFExport::TBIFFExport(TExportJob &component, TExportType type, const QString &fileName)
    : TCustomShellViewExport(component, type, fileName)
{
    OpenOutput(TranslateText(QStringLiteral("Export Failed.")));
}

// The three parameters are the number format (0 for none, n for own pattern n - 1), the font
// counted from 5, and the border bits. {3, 0, 0} gives number format 164 + 3 - 1 = 166. The result
// has 20 bytes, like the two formats Globals writes from hex text.
QByteArray TBIFFExport::XFBytes(const std::vector<int> &parameters)
{
    if (parameters.size() != 3)
        throw TExportError(QStringLiteral("TBIFFExport.WriteXF: Invalid Number of Parameters"));
    const int format = parameters[0] == 0 ? 0 : kFirstOwnFormat + parameters[0] - 1;
    const int borders = parameters[2];
    const bool top = borders & 0x20, bottom = borders & 0x40;
    // Thin lines in the window text's colour.
    const quint32 lineStyles = (top ? 0x0100u : 0u) | (bottom ? 0x1000u : 0u);
    const quint32 lineColours = (top ? 0x40u : 0u) | (bottom ? 0x40u << 7 : 0u);
    return Word(parameters[1] + 5) + Word(format) + Word(0x0001) + Byte(0x20) + Byte(0) + Byte(0) +
           Byte(0xFC) + DWord(lineStyles) + DWord(lineColours) + Word(0x20C0);
}

// The length counts the data without the four bytes of type and length, and has 16 bits. The
// largest cell stays far below that: 255 wide characters make 6 + 3 + 510 = 519 bytes.
void TBIFFExport::Record(QByteArray &to, quint16 type, const QByteArray &data)
{
    to += Word(type);
    to += Word(int(data.size()));
    to += data;
}

// Results are cell styles, positions in the list of Globals less one: 5 is bold, underlined and 12
// points, 6 italic, 7 bold between two lines. Data rows get 0, the plain style.
int TBIFFExport::RowStyle(int row) const
{
    if (row == m_titleRow)
        return 5;
    if (row == m_timeStampRow || row == m_headerRow)
        return 0;
    if (row == m_footerRow)
        return 6;
    if (row == m_captionRow)
        return 7;
    return 0;
}

void TBIFFExport::TextCell(int row, int column, const QString &text, int style)
{
    // A record of its own for each cell of a long log: written straight into the cells' bytes.
    const QString cut = Cut255(text);
    const bool wide = IsWide(cut);
    const qsizetype size = cut.size();
    // Row, column and format take 6 bytes, count and flag 3. AB gives 11 bytes of data and 15 with
    // the record's head.
    const qsizetype data = 6 + 3 + size * (wide ? 2 : 1);
    const qsizetype at = m_cells.size();
    if (m_cells.capacity() < at + 4 + data)
        m_cells.reserve(std::max<qsizetype>(2 * m_cells.capacity(), at + 4 + data));
    m_cells.resize(at + 4 + data);
    char *out = m_cells.data() + at;
    qToLittleEndian<quint16>(0x0204, out);
    qToLittleEndian<quint16>(quint16(data), out + 2);
    qToLittleEndian<quint16>(quint16(row), out + 4);
    qToLittleEndian<quint16>(quint16(column), out + 6);
    qToLittleEndian<quint16>(quint16(kFirstCellXF + style + 1), out + 8);
    PutUnicodeString(out + 10, cut, false, wide);
    m_lastRow = std::max(m_lastRow, row);
}

void TBIFFExport::NumberCell(int row, int column, double value, int style)
{
    // As many as the text cells: written in place like them.
    const qsizetype at = m_cells.size();
    if (m_cells.capacity() < at + 18)
        m_cells.reserve(std::max<qsizetype>(2 * m_cells.capacity(), at + 18));
    m_cells.resize(at + 18);
    char *out = m_cells.data() + at;
    qToLittleEndian<quint16>(0x0203, out);
    qToLittleEndian<quint16>(14, out + 2);
    qToLittleEndian<quint16>(quint16(row), out + 4);
    qToLittleEndian<quint16>(quint16(column), out + 6);
    qToLittleEndian<quint16>(quint16(kFirstCellXF + style + 1), out + 8);
    quint64 bits = 0;
    // The double's bits go through an integer so that the bytes come out low first on a host of
    // either byte order.
    std::memcpy(&bits, &value, sizeof bits);
    qToLittleEndian<quint64>(bits, out + 10);
    m_lastRow = std::max(m_lastRow, row);
}

void TBIFFExport::BeginExport(const TExportColumns &columns)
{
    TCustomShellViewExport::BeginExport(columns);
    m_columns = int(columns.size());
    m_cells.clear();
    // Both lists are emptied together: a column that remembered a style from before would point
    // into a format list that no longer holds it.
    m_shownFormats.clear();
    m_columnFormats.clear();
    m_decimalPoint = m_locale.decimalPoint();
    m_groupSeparator = m_locale.groupSeparator();
    // Room for the rows the sheet takes, at a short text a cell (a wide sheet grows on from 64 MB).
    if (m_component.RowCount > 0)
        m_cells.reserve(std::min<qsizetype>(qsizetype(std::min(m_component.RowCount, MaxRow + 1)) *
                                                std::min(m_columns, MaxColumn + 1) * 24,
                                            qsizetype(64) << 20));
    // With no cell written the sheet's size record then gets -1 + 1 = 0 rows.
    m_lastRow = -1;

    const bool title = !m_component.Title().trimmed().isEmpty();
    const bool stamp = m_component.HasOption(TExportOption::TimeStamp);
    const bool header = !IsBlankLines(m_component.Header());
    // m_nextRow ends so that data row 1 lands just below what stands above it. Title, time stamp,
    // two header lines and captions take rows 0, 1, 3 and 4, and 6, with 2 and 5 blank; m_nextRow
    // stays 6 and the first data row is 6 + 1 = 7.
    m_nextRow = 0;
    if (title) {
        m_titleRow = 0;
        m_nextRow = 1;
    }
    if (stamp)
        m_timeStampRow = m_nextRow++;
    if (header) {
        if (title || stamp)
            ++m_nextRow;
        m_headerRow = m_nextRow;
    }
    if (title || stamp || header)
        ++m_nextRow;
    if (title)
        TextCell(m_titleRow, 0, m_component.Title(), RowStyle(m_titleRow));
    if (stamp)
        TextCell(m_timeStampRow, 0, CreatedLine(), RowStyle(m_timeStampRow));
    if (header) {
        const QStringList lines = m_component.Header();
        for (int i = 0; i < lines.size(); ++i) {
            TextCell(m_headerRow + i, 0, CleanText(lines[i]), RowStyle(m_headerRow + i));
            ++m_nextRow;
        }
    }
    if (m_component.HasOption(TExportOption::ShowColHeaders)) {
        m_captionRow = m_nextRow;
        for (int i = 0; i < m_columns && i <= MaxColumn; ++i)
            TextCell(m_captionRow, i, CleanText(columns[size_t(i)].Caption), RowStyle(m_captionRow));
    } else {
        // Data rows count from 1, so without captions the sum in WriteItem has to start one lower;
        // with nothing above the data it is -1 and row 1 becomes sheet row 0.
        --m_nextRow;
    }
    m_columnsLeftOut = std::max(0, m_columns - (MaxColumn + 1));
}

// Writes the value as its kind where the text or the cell yields one, and falls through to a text
// cell where it does not. Text columns first let ShownValueCell try for a number or date behind
// the text.
void TBIFFExport::WriteValue(const QString &text, int row, const TExportCell &cell, int column)
{
    ExportColumnKind kind = CellKind(column, text);
    const int style = RowStyle(row);
    if (kind == ExportColumnKind::Text) {
        if (!ShownValueCell(text, row, cell, column))
            TextCell(row, column, CleanText(text), style);
        return;
    }
    const bool blank = text.trimmed().isEmpty();
    double number = 0;
    QDateTime when;
    switch (kind) {
    case ExportColumnKind::Number:
    case ExportColumnKind::Currency:
        if (blank)
            return;
        if (CellNumber(text, cell, number)) {
            NumberCell(row, column, number, kind == ExportColumnKind::Currency ? 4 : style);
            return;
        }
        break;
    case ExportColumnKind::Boolean: {
        // State 0, or a cell without info, writes nothing; 2 is written as true and any other
        // state as false.
        const int state = cell.HasInfo ? cell.Info.BoolState : 0;
        if (state != 0) {
            Record(m_cells, 0x0205,
                   Word(row) + Word(column) + Word(kFirstCellXF + style + 1) + Byte(state == 2 ? 1 : 0) +
                       Byte(0));
            m_lastRow = std::max(m_lastRow, row);
        }
        return;
    }
    case ExportColumnKind::Date:
    case ExportColumnKind::Time:
    case ExportColumnKind::DateTime:
    case ExportColumnKind::DatePart:
    case ExportColumnKind::TimePart:
        if (blank)
            return;
        if (CellDateTime(text, cell, when)) {
            kind = DateKindOfValue(kind, when);
            const double serial = tnk::jet::toJetDate(when);
            // The whole part counts days and the fraction is the time of day: 45000.75 goes out as
            // 45000 under a date and as 0.75, which is 18:00, under a time.
            if (kind == ExportColumnKind::Date || kind == ExportColumnKind::DatePart)
                NumberCell(row, column, std::floor(serial), 1);
            else if (kind == ExportColumnKind::Time || kind == ExportColumnKind::TimePart)
                NumberCell(row, column, serial - std::floor(serial), 2);
            else
                NumberCell(row, column, serial, 3);
            return;
        }
        break; // no date after all: kept as its text
    default:
        break;
    }
    TextCell(row, column, CleanText(text), style);
}

// Gives the style of a format, entering it on first use, or -1 when the list is full; callers then
// keep the text. The first shown format is style 9 - 1 + 0 = 8 and entry 16 + 8 + 1 = 25, right
// behind the nine fixed ones at 16 to 24.
int TBIFFExport::FormatStyle(const QString &format)
{
    qsizetype index = m_shownFormats.indexOf(format);
    if (index < 0) {
        if (m_shownFormats.size() >= kMaxShownFormats)
            return -1;
        m_shownFormats << format;
        index = m_shownFormats.size() - 1;
    }
    // Cell style s is cell format s + 1.
    return kFixedCellFormats - 1 + int(index);
}

// For a field of date or number type that is shown as text, writes the real value with a worksheet
// format that reproduces the shown text. Returns true only after writing a cell; on false nothing
// has been written and the caller stores the text.
bool TBIFFExport::ShownValueCell(const QString &text, int row, const TExportCell &cell, int column)
{
    const tnk::dataset::TField *field = cell.HasInfo ? cell.Info.Field : nullptr;
    if (!field)
        return false;
    // Most cells are of text fields: they leave before their value is looked at.
    const tnk::jet::JetType type = field->DataType();
    if (type != tnk::jet::JetType::DateTime &&
        (!tnk::jet::isNumberType(type) || type == tnk::jet::JetType::Currency))
        return false;
    const QVariant &value = cell.Info.Value;
    if (value.isNull() || !value.isValid() || text.isEmpty())
        return false;
    if (m_columnFormats.size() <= size_t(column))
        m_columnFormats.resize(size_t(column) + 1);
    // Taken after the resize, which may move the elements.
    TColumnFormat &known = m_columnFormats[size_t(column)];
    if (type == tnk::jet::JetType::DateTime) {
        const QDateTime moment = value.typeId() == QMetaType::QDateTime ? value.toDateTime()
                                 : value.typeId() == QMetaType::QDate ? QDateTime(value.toDate(), QTime(0, 0))
                                                                      : QDateTime();
        if (!moment.isValid())
            return false;
        const qint64 key = moment.date().toJulianDay() * kMsPerDay + moment.time().msecsSinceStartOfDay();
        // A moment seen before with the same text needs no second check, which spares a long
        // column the formatting. The same moment with another text is checked again.
        const auto seen = known.HasMoment ? known.Shown.constFind(key) : known.Shown.constEnd();
        if (seen == known.Shown.constEnd() || *seen != text) {
            if (!known.HasMoment || !known.Moment.Shows(moment, text)) {
                // The remembered texts were checked against the old format, so they go with it
                // before another is sought from this one cell. Cells written earlier keep their
                // style, which stays in the list.
                known.Shown.clear();
                known.HasMoment = known.Moment.Find(moment, text);
                known.MomentStyle = known.HasMoment ? FormatStyle(known.Moment.WorksheetFormat()) : -1;
            }
            if (known.HasMoment && known.Shown.size() < kShownMomentsKept)
                known.Shown.insert(key, text);
        }
        if (!known.HasMoment || known.MomentStyle < 0)
            return false;
        // A part the format does not show is removed from the value too, so the cell holds no
        // hidden day or time.
        double serial = tnk::jet::toJetDate(moment);
        if (!known.Moment.HasDate())
            serial -= std::floor(serial);
        else if (!known.Moment.HasTime())
            serial = std::floor(serial);
        NumberCell(row, column, serial, known.MomentStyle);
        return true;
    }
    double number = 0;
    QString format;
    if (!CellNumber(text, cell, number) ||
        !ShownNumberFormat(number, text, m_decimalPoint, m_groupSeparator, format))
        return false;
    if (format.isEmpty()) {
        NumberCell(row, column, number, RowStyle(row));
        return true;
    }
    if (format != known.Number) {
        known.Number = format;
        known.NumberStyle = FormatStyle(format);
    }
    if (known.NumberStyle < 0)
        return false;
    NumberCell(row, column, number, known.NumberStyle);
    return true;
}

void TBIFFExport::WriteItem(const TExportRow &row, int rowNumber)
{
    TCustomShellViewExport::WriteItem(row, rowNumber);
    const int sheetRow = rowNumber + m_nextRow;
    if (sheetRow > MaxRow) {
        ++m_rowsLeftOut;
        return;
    }
    for (int i = 0; i < int(row.size()) && i <= MaxColumn; ++i)
        WriteValue(row[size_t(i)].Text, sheetRow, row[size_t(i)], i);
}

QByteArray TBIFFExport::Globals()
{
    QByteArray g;
    Record(g, 0x0809, Word(0x0600) + Word(0x0005) + Word(0x0DBB) + Word(0x07CC) + DWord(0) + DWord(0x06));
    Record(g, 0x0042, Word(1200)); // strings are Unicode
    Record(g, 0x003D,
           Word(0) + Word(0) + Word(0x3A5C) + Word(0x23BE) + Word(0x0038) + Word(0) + Word(0) + Word(1) +
               Word(0x0258));
    // Font 4 does not exist in the format: the fifth record is font 5, to which the cell formats'
    // offset of 5 points.
    for (int i = 0; i < 5; ++i)
        Record(g, 0x0031, Font(200, 0));
    Record(g, 0x0031, Font(200, 2));
    Record(g, 0x0031, Font(240, 1 | 4));
    Record(g, 0x0031, Font(200, 1));
    // The order fixes the number formats: date 164, time 165, date with time 166, currency 167,
    // and the shown ones from 168. XFBytes reaches them as 1 to 4 and from 5.
    const QStringList patterns = QStringList{DateFormatPattern(), TimeFormatPattern(),
                                             DateTimeFormatPattern(), CurrencyFormatPattern()} +
                                 m_shownFormats;
    for (int i = 0; i < patterns.size(); ++i)
        Record(g, 0x041E, Word(kFirstOwnFormat + i) + UnicodeString(patterns[i], false));
    const QByteArray styleXF = QByteArray::fromHex("00000000F5FF200000F40000000000000000C020");
    for (int i = 0; i < kStyleXFs; ++i)
        Record(g, 0x00E0, styleXF);
    Record(g, 0x00E0, QByteArray::fromHex("000000000100200000000000000000000000C020"));
    // Entry 0 is for the columns; entry s + 1 is cell style s as RowStyle and WriteValue use it. A
    // new entry must go with kFixedCellFormats, and one put in between shifts those style numbers.
    const std::vector<std::vector<int>> formats = {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0},   {3, 0, 0},
                                                   {4, 0, 0}, {0, 2, 0}, {0, 1, 0}, {0, 3, 0x60}};
    for (const auto &xf : formats)
        Record(g, 0x00E0, XFBytes(xf));
    for (int i = 0; i < int(m_shownFormats.size()); ++i)
        Record(g, 0x00E0, XFBytes({kFixedNumberFormats + 1 + i, 0, 0}));
    Record(g, 0x0293, Word(0x8000) + Byte(0) + Byte(0xFF)); // the built-in style Normal
    // The sheet's place in the stream follows the globals, whose size does not depend on it.
    const qsizetype sheetEntry = g.size() + 4;
    Record(g, 0x0085, DWord(0) + Byte(0) + Byte(0) + UnicodeString(QStringLiteral("Sheet1"), true));
    Record(g, 0x000A, QByteArray());
    // g now ends where EndExport appends the sheet, so its size is the sheet's offset. It goes
    // into the four bytes kept free at the start of the sheet record's data.
    qToLittleEndian<quint32>(quint32(g.size()), g.data() + sheetEntry);
    return g;
}

void TBIFFExport::EndExport()
{
    TCustomShellViewExport::EndExport();
    const QStringList footer = m_component.FooterLines;
    if (!IsBlankLines(footer)) {
        // The last data row is RowsWritten + m_nextRow, and one row stays blank: 10 rows with
        // m_nextRow 6 end at 16, and the footer starts at 18.
        m_footerRow = m_component.RowsWritten + m_nextRow + 2;
        for (int i = 0; i < footer.size(); ++i) {
            const int row = m_footerRow + i;
            if (row > MaxRow)
                ++m_rowsLeftOut;
            else
                TextCell(row, 0, CleanText(footer[i]), RowStyle(row));
        }
    }
    const int columns = std::min(m_columns, MaxColumn + 1);
    const TXL_Options &xl = m_component.XL_Options;

    QByteArray sheet;
    Record(sheet, 0x0809, Word(0x0600) + Word(0x0010) + Word(0x0DBB) + Word(0x07CC) + DWord(0) + DWord(0x06));
    Record(sheet, 0x002A, Word(xl.PrintHeadings ? 1 : 0));
    Record(sheet, 0x002B, Word(xl.PrintGridlines ? 1 : 0));
    const auto headerFooter = [](const QString &text) {
        return text.isEmpty() ? QByteArray() : UnicodeString(Cut255(text), false);
    };
    Record(sheet, 0x0014, headerFooter(xl.PageHeader));
    Record(sheet, 0x0015, headerFooter(xl.PageFooter));
    // Widths count in 256ths of a character, with 2 characters to spare: 10 give 12 * 256 = 3072.
    // The cap of 255 gives 65280, which still fits the 16-bit word.
    for (int i = 0; i < columns; ++i)
        Record(sheet, 0x007D,
               Word(i) + Word(i) + Word(std::min(255, MaxWidth(i) + 2) * 256) + Word(kFirstCellXF) + Word(0) +
                   Word(0));
    Record(sheet, 0x0200, DWord(0) + DWord(quint32(m_lastRow + 1)) + Word(0) + Word(columns) + Word(0));
    QByteArray tail;
    Record(tail, 0x023E,
           Word(0x06B6) + Word(0) + Word(0) + Word(0x40) + Word(0) + Word(0) + Word(0) + Word(0) + Word(0));
    Record(tail, 0x000A, QByteArray());

    // The cells are copied once, into the book.
    QByteArray book = Globals();
    book.reserve(book.size() + sheet.size() + m_cells.size() + tail.size());
    book += sheet;
    book += m_cells;
    book += tail;
    // Given back before the compound file is built, which needs room for the whole book again.
    m_cells.clear();
    m_cells.squeeze();
    Output(CompoundFile(QStringLiteral("Workbook"), std::move(book)));

    QStringList lost;
    if (m_rowsLeftOut > 0)
        lost << FormatPattern(
            TranslateText(QStringLiteral(
                "%d rows did not fit into the worksheet, which holds 65536 rows, and were left out.")),
            {QString::number(m_rowsLeftOut)});
    if (m_columnsLeftOut > 0)
        lost << FormatPattern(
            TranslateText(QStringLiteral(
                "%d columns did not fit into the worksheet, which holds 256 columns, and were left out.")),
            {QString::number(m_columnsLeftOut)});
    if (!lost.isEmpty()) {
        TMessageBoxRequest box;
        box.icon = TMsgBox::Warning;
        box.title = TranslateText(QStringLiteral("Export"));
        box.text = lost.join(QLatin1Char('\n'));
        ShowMessageBox(m_component.OwnerWindow, box);
    }
}

// Lays out header, stream, directory, allocation table and its extension in that order. Sector n
// starts at byte (n + 1) * 512, as the header is not counted. 10000 bytes take sectors 0 to 19,
// the directory 20 and the table 21, together 23 * 512 = 11776 bytes with the header.
QByteArray TBIFFExport::CompoundFile(const QString &streamName, QByteArray stream)
{
    // Below 4096 bytes a stream would belong in the mini stream: padded, it stays in whole sectors.
    const qint64 streamSize = std::max<qint64>(stream.size(), 4096);
    const qint64 streamSectors = (streamSize + kSector - 1) / kSector;
    // Sectors: the stream's, one directory sector, the allocation table's, the table's extension.
    qint64 fatSectors = 1, difatSectors = 0;
    // The table also covers its own sectors, so its size is worked out again until it holds: 127
    // stream sectors need 127 + 1 + 1 = 129 entries, which takes 2 table sectors, and with 130 it
    // stays at 2.
    for (;;) {
        const qint64 total = streamSectors + 1 + fatSectors + difatSectors;
        const qint64 fat = (total + kIdsPerSector - 1) / kIdsPerSector;
        const qint64 difat =
            fat > kHeaderDifat ? (fat - kHeaderDifat + kIdsPerSector - 2) / (kIdsPerSector - 1) : 0;
        if (fat == fatSectors && difat == difatSectors)
            break;
        fatSectors = fat;
        difatSectors = difat;
    }
    const quint32 directorySector = quint32(streamSectors);
    const quint32 firstFat = directorySector + 1;
    const quint32 firstDifat = firstFat + quint32(fatSectors);

    std::vector<quint32> fat(size_t(fatSectors * kIdsPerSector), kFreeSect);
    for (qint64 i = 0; i < streamSectors; ++i)
        fat[size_t(i)] = i + 1 < streamSectors ? quint32(i + 1) : kEndOfChain;
    fat[directorySector] = kEndOfChain;
    for (qint64 i = 0; i < fatSectors; ++i)
        fat[size_t(firstFat + i)] = kFatSect;
    for (qint64 i = 0; i < difatSectors; ++i)
        fat[size_t(firstDifat + i)] = kDifSect;

    QByteArray header(kSector, '\0');
    char *h = header.data();
    std::memcpy(h, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    qToLittleEndian<quint16>(0x003E, h + 24);
    qToLittleEndian<quint16>(0x0003, h + 26);
    qToLittleEndian<quint16>(0xFFFE, h + 28);
    qToLittleEndian<quint16>(9, h + 30);
    qToLittleEndian<quint16>(6, h + 32);
    qToLittleEndian<quint32>(quint32(fatSectors), h + 44);
    qToLittleEndian<quint32>(directorySector, h + 48);
    // The same limit the padding above reaches; a stream below it would be looked for in the mini
    // stream.
    qToLittleEndian<quint32>(4096, h + 56);
    qToLittleEndian<quint32>(kEndOfChain, h + 60);
    qToLittleEndian<quint32>(difatSectors > 0 ? firstDifat : kEndOfChain, h + 68);
    qToLittleEndian<quint32>(quint32(difatSectors), h + 72);
    for (int i = 0; i < kHeaderDifat; ++i)
        qToLittleEndian<quint32>(i < fatSectors ? firstFat + quint32(i) : kFreeSect, h + 76 + 4 * i);

    QByteArray directory(kSector, '\0');
    const auto entry = [&directory](int index, const QString &name, int type, quint32 child, quint32 start,
                                    quint32 size) {
        char *e = directory.data() + index * 128;
        for (int i = 0; i < name.size() && i < 31; ++i)
            qToLittleEndian<quint16>(name.at(i).unicode(), e + 2 * i);
        // The length is in bytes and includes the closing zero: Workbook gives (8 + 1) * 2 = 18.
        // An unused entry has 0.
        qToLittleEndian<quint16>(type == 0 ? 0 : quint16((std::min<int>(int(name.size()), 31) + 1) * 2),
                                 e + 64);
        e[66] = char(type);
        e[67] = type == 0 ? 0 : 1; // black
        qToLittleEndian<quint32>(kFreeSect, e + 68);
        qToLittleEndian<quint32>(kFreeSect, e + 72);
        qToLittleEndian<quint32>(child, e + 76);
        qToLittleEndian<quint32>(start, e + 116);
        qToLittleEndian<quint32>(size, e + 120);
    };
    // The root points to entry 1 as its child, the stream starts at sector 0 with its padded size,
    // and two unused entries complete the four of 128 bytes.
    entry(0, QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0);
    entry(1, streamName, 2, kFreeSect, 0, quint32(streamSize));
    entry(2, QString(), 0, kFreeSect, 0, 0);
    entry(3, QString(), 0, kFreeSect, 0, 0);

    QByteArray out;
    out.reserve(kSector * (1 + streamSectors + 1 + fatSectors + difatSectors));
    out += header;
    out += stream;
    // Fills the last sector and, for a short stream, the rest up to 4096 bytes: 10000 bytes get
    // 10240 - 10000 = 240 zeros. The sectors after it would otherwise not stand where the table
    // says.
    out.append(streamSectors * kSector - stream.size(), '\0');
    stream.clear();
    out += directory;
    QByteArray table(int(fat.size() * 4), '\0');
    for (size_t i = 0; i < fat.size(); ++i)
        qToLittleEndian<quint32>(fat[i], table.data() + 4 * i);
    out += table;
    // The table's sectors past the header's 109, 127 to an extension sector, which ends with the next.
    for (qint64 d = 0; d < difatSectors; ++d) {
        QByteArray sector(kSector, '\0');
        for (int i = 0; i < kIdsPerSector - 1; ++i) {
            // The first extension sector starts with table sector 109, the second with 109 + 127 =
            // 236.
            const qint64 n = kHeaderDifat + d * (kIdsPerSector - 1) + i;
            qToLittleEndian<quint32>(n < fatSectors ? firstFat + quint32(n) : kFreeSect,
                                     sector.data() + 4 * i);
        }
        qToLittleEndian<quint32>(d + 1 < difatSectors ? firstDifat + quint32(d + 1) : kEndOfChain,
                                 sector.data() + kSector - 4);
        out += sector;
    }
    return out;
}
