#pragma once

// One worksheet in the binary workbook format spreadsheet programs have read since 1997 (BIFF8 in a
// compound file), so that text keeps every character: fonts, number formats and cell formats first,
// then title, header, captions, data and footer cells, the column widths. Dates are numbers in a date
// format, as the programs show them. A list that hands its cells over as the texts it shows (the log
// views) still gets number cells for its numbers, dates and times, each in a format that shows what the
// list showed; a text no format shows so stays text.
//
// A sheet holds 65536 rows and 256 columns; what lies past them is left out and the operator is told
// how much.

#include "convert/export_writer.h"
#include "convert/shown_formats.h"

#include <QHash>
#include <QStringList>

#include <vector>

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
    // A shown text of a number or date field as a number cell in the format that shows it; false when
    // it stays text.
    bool ShownValueCell(const QString &text, int row, const TExportCell &cell, int column);
    // The cell style of a number format of the sheet's own, added on first use; -1 when there is no
    // room for more.
    int FormatStyle(const QString &format);
    QByteArray Globals();

    QByteArray m_cells; // the sheet's cell records, in order
    // Number formats found in shown texts, after the fixed ones; by column the last one used, which
    // the next cell most likely shows too.
    QStringList m_shownFormats;
    struct TColumnFormat {
        TShownMomentFormat Moment;
        bool HasMoment = false;
        int MomentStyle = -1;
        // Moments (by day and millisecond) whose text the pattern was seen to show, with that text: a
        // list repeats the text of a repeated value (a day), which is not rendered again. Valid for
        // the pattern they were checked against.
        QHash<qint64, QString> Shown;
        QString Number;
        int NumberStyle = -1;
    };
    std::vector<TColumnFormat> m_columnFormats;
    QString m_decimalPoint, m_groupSeparator;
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
