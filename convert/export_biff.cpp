#include "convert/export_biff.h"

#include "core/base/dialog_hooks.h"
#include "core/base/text_patterns.h"
#include "core/base/translate.h"
#include "platform/jet/jet_types.h"
#include "platform/jet/text_driver.h"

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

QByteArray Byte(int value)
{
    return QByteArray(1, char(quint8(value)));
}

QByteArray Double(double value)
{
    QByteArray bytes(8, '\0');
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    qToLittleEndian<quint64>(bits, bytes.data());
    return bytes;
}

} // namespace

TBIFFExport::TBIFFExport(TExportXComponent &component, TExportType type, const QString &fileName)
    : TCustomShellViewExport(component, type, fileName)
{
    OpenOutput(TranslateText(QStringLiteral("Export Failed.")));
}

QByteArray TBIFFExport::XFBytes(const std::vector<int> &parameters)
{
    if (parameters.size() != 3)
        throw TExportError(QStringLiteral("TBIFFExport.WriteXF: Invalid Number of Parameters"));
    return Byte(parameters[1] + 5) + Byte(0) + Byte(0x40 + parameters[0]) + Byte(parameters[2]);
}

void TBIFFExport::Record(quint16 type, const QByteArray &data)
{
    Output(Word(type) + Word(int(data.size())) + data);
}

QByteArray TBIFFExport::String(const QString &text)
{
    const QByteArray bytes = tnk::jet::encodeWindows1252(text).left(255);
    return Byte(int(bytes.size())) + bytes;
}

QByteArray TBIFFExport::Attributes(int style)
{
    return Byte(0x41 + style) + Byte(0) + Byte(0);
}

QByteArray TBIFFExport::DimensionsRecord(int rows, int columns)
{
    return Word(0x0000) + Word(8) + Word(0) + Word(rows) + Word(0) + Word(columns);
}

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
    Record(0x0004, Word(row) + Word(column) + Attributes(style) + String(text));
    m_lastRow = std::max(m_lastRow, row);
}

void TBIFFExport::NumberCell(int row, int column, double value, int style)
{
    Record(0x0003, Word(row) + Word(column) + Attributes(style) + Double(value));
    m_lastRow = std::max(m_lastRow, row);
}

void TBIFFExport::BeginExport(const TExportColumns &columns)
{
    TCustomShellViewExport::BeginExport(columns);
    m_columns = int(columns.size());
    Record(0x0009, Word(0) + Word(0x0010));
    m_dimensionsAt = OutputPosition();
    Output(DimensionsRecord(0, 0));
    Record(0x0042, Word(1252));
    const TXL_Options &xl = m_component.XL_Options;
    Record(0x0014, String(xl.PageHeader));
    Record(0x0015, String(xl.PageFooter));
    Record(0x002A, Byte(xl.PrintHeadings ? 1 : 0));
    Record(0x002B, Byte(xl.PrintGridlines ? 1 : 0));
    const auto font = [this](int twentieths, int attributes) {
        Record(0x0031, Word(twentieths) + Byte(attributes) + Byte(0) + String(QStringLiteral("Arial")));
    };
    for (int i = 0; i < 5; ++i)
        font(200, 0);
    font(200, 2);
    font(240, 1 | 4);
    font(200, 1);
    for (const QString &format : {QStringLiteral("General"), DateFormatPattern(), TimeFormatPattern(),
                                  DateTimeFormatPattern(), CurrencyFormatPattern()})
        Record(0x001E, String(format));
    const std::vector<std::vector<int>> formats = {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0},   {3, 0, 0},
                                                   {4, 0, 0}, {0, 2, 0}, {0, 1, 0}, {0, 3, 0x60}};
    for (const auto &xf : formats)
        Record(0x0043, XFBytes(xf));

    const bool title = !m_component.Title().trimmed().isEmpty();
    const bool stamp = m_component.HasOption(TExportOption::TimeStamp);
    const bool header = !IsBlankLines(m_component.Header());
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
        TextCell(m_titleRow, 0, m_component.Title().left(255), RowStyle(m_titleRow));
    if (stamp)
        TextCell(m_timeStampRow, 0, CreatedLine(), RowStyle(m_timeStampRow));
    if (header) {
        const QStringList lines = m_component.Header();
        for (int i = 0; i < lines.size(); ++i) {
            TextCell(m_headerRow + i, 0, CleanText(lines[i]).left(255), RowStyle(m_headerRow + i));
            ++m_nextRow;
        }
    }
    if (m_component.HasOption(TExportOption::ShowColHeaders)) {
        m_captionRow = m_nextRow;
        for (int i = 0; i < m_columns && i <= MaxColumn; ++i)
            TextCell(m_captionRow, i, CleanText(columns[size_t(i)].Caption).left(255),
                     RowStyle(m_captionRow));
    } else {
        --m_nextRow;
    }
    m_columnsLeftOut = std::max(0, m_columns - (MaxColumn + 1));
}

void TBIFFExport::WriteValue(const QString &text, int row, const TExportCell &cell, int column)
{
    ExportColumnKind kind = CellKind(column, text);
    const int style = RowStyle(row);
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
        const int state = cell.HasInfo ? cell.Info.BoolState : 0;
        if (state != 0) {
            Record(0x0005, Word(row) + Word(column) + Attributes(style) + Byte(state == 2 ? 1 : 0) + Byte(0));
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
    TextCell(row, column, CleanText(text).left(255), style);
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

void TBIFFExport::EndExport()
{
    TCustomShellViewExport::EndExport();
    const QStringList footer = m_component.FooterLines;
    if (!IsBlankLines(footer)) {
        m_footerRow = m_component.RowsWritten + m_nextRow + 2;
        for (int i = 0; i < footer.size(); ++i) {
            const int row = m_footerRow + i;
            if (row > MaxRow)
                ++m_rowsLeftOut;
            else
                TextCell(row, 0, CleanText(footer[i]).left(255), RowStyle(row));
        }
    }
    const int columns = std::min(m_columns, MaxColumn + 1);
    for (int i = 0; i < columns; ++i)
        Record(0x0024, Byte(i) + Byte(i) + Word(std::min(255, MaxWidth(i) + 2) * 256));
    Record(0x000A, QByteArray());
    OutputAt(m_dimensionsAt, DimensionsRecord(m_lastRow + 1, columns));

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
