#pragma once

// One worksheet in the binary record format of the first spreadsheet versions (BIFF2): fonts, number
// formats and cell formats first, then title, header, captions, data and footer cells, the column
// widths and an end record. Text is written in Windows-1252 (other characters become "?").
// The user's locale chooses the begin and dimensions records: those of version 2 for the locales
// whose spreadsheet programs expected them, those of version 5 for all others.
//
// A sheet holds 65536 rows; rows past the last one are left out and the operator is told how many.

#include "convert/export_writer.h"

class TBIFFExport : public TCustomShellViewExport {
public:
    static constexpr int MaxRow = 65535;
    static constexpr int MaxColumn = 255;

    TBIFFExport(TExportXComponent &component, TExportType type, const QString &fileName);

    void BeginExport(const TExportColumns &columns) override;
    void WriteItem(const TExportRow &row, int rowNumber) override;
    void EndExport() override;

    // Sheet rows the export had no room for (data rows and footer lines).
    int RowsLeftOut() const { return m_rowsLeftOut; }
    int ColumnsLeftOut() const { return m_columnsLeftOut; }

    // Cell format bytes: format, font offset, border flags (exactly three; throws TExportError).
    static QByteArray XFBytes(const std::vector<int> &parameters);

private:
    void Record(quint16 type, const QByteArray &data);
    static QByteArray String(const QString &text);
    static QByteArray Attributes(int style);
    int RowStyle(int row) const;
    void TextCell(int row, int column, const QString &text, int style);
    void NumberCell(int row, int column, double value, int style);
    void WriteValue(const QString &text, int row, const TExportCell &cell, int column);
    static QByteArray DimensionsRecord(int rows, int columns);

    qint64 m_dimensionsAt = 0;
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
