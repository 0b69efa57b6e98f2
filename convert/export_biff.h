#pragma once

// One worksheet in the binary workbook format spreadsheet programs have read since 1997 (BIFF8 in a
// compound file), so that text keeps every character: fonts, number formats and cell formats first,
// then title, header, captions, data and footer cells, the column widths. Dates are numbers in a date
// format, as the programs show them.
//
// A sheet holds 65536 rows and 256 columns; what lies past them is left out and the operator is told
// how much.

#include "convert/export_writer.h"

class TBIFFExport : public TCustomShellViewExport {
public:
    static constexpr int MaxRow = 65535;
    static constexpr int MaxColumn = 255;

    TBIFFExport(TExportJob &component, TExportType type, const QString &fileName);

    void BeginExport(const TExportColumns &columns) override;
    void WriteItem(const TExportRow &row, int rowNumber) override;
    void EndExport() override;

    // Sheet rows the export had no room for (data rows and footer lines).
    int RowsLeftOut() const { return m_rowsLeftOut; }
    int ColumnsLeftOut() const { return m_columnsLeftOut; }

    // A cell format's record data: number format, font offset, border flags (0x20 top, 0x40 bottom
    // line); exactly three parameters, else TExportError.
    static QByteArray XFBytes(const std::vector<int> &parameters);

    // The bytes of a compound file holding one stream under the name.
    static QByteArray CompoundFile(const QString &streamName, QByteArray stream);

private:
    void Record(QByteArray &to, quint16 type, const QByteArray &data);
    int RowStyle(int row) const;
    void TextCell(int row, int column, const QString &text, int style);
    void NumberCell(int row, int column, double value, int style);
    void WriteValue(const QString &text, int row, const TExportCell &cell, int column);
    QByteArray Globals();

    QByteArray m_cells; // the sheet's cell records, in order
    int m_titleRow = -1;
    int m_timeStampRow = -1;
    int m_headerRow = -1;
    int m_footerRow = -1;
    int m_captionRow = -1;
    int m_nextRow = 0;
    int m_lastRow = -1;
    int m_columns = 0;
    int m_rowsLeftOut = 0;
    int m_columnsLeftOut = 0;
};
