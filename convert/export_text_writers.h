#pragma once

// The writers of plain text: fixed columns, one line per field, comma- and tab-delimited text, the
// Data Interchange Format, the Symbolic Link format, and the fixed-column and per-field layouts put
// on the clipboard. Lines end in CR LF.
//
// Encodings follow what spreadsheet programs read by default: the delimited files are UTF-8 with a
// byte-order mark, SYLK UTF-8, DIF Windows-1252 (characters outside it become "?"), the text files
// UTF-8.

#include "convert/export_writer.h"

#include <QTemporaryFile>

#include <memory>
#include <vector>

class TTextExport : public TCustomTextExport {
public:
    TTextExport(TExportJob &component, TExportType type, const QString &fileName);
    void BeginExport(const TExportColumns &columns) override;
    void WriteItem(const TExportRow &row, int rowNumber) override;
    void EndExport() override;
};

// The lines of one row, one per field ("Caption: value"), shared with the clipboard's form.
QString DetailedRowText(const TCustomExport &writer, const QStringList &captions, const TExportRow &row,
                        bool withCaptions, int captionWidth, bool dropCtrlZ);

class TDetailedTextExport : public TCustomTextExport {
public:
    TDetailedTextExport(TExportJob &component, TExportType type, const QString &fileName);
    void BeginExport(const TExportColumns &columns) override;
    void WriteItem(const TExportRow &row, int rowNumber) override;
    void EndExport() override;

private:
    int m_captionWidth = 0;
};

class TCSVExport : public TCustomTextExport {
public:
    TCSVExport(TExportJob &component, TExportType type, const QString &fileName);
    void BeginExport(const TExportColumns &columns) override;
    void WriteItem(const TExportRow &row, int rowNumber) override;
    void EndExport() override;

    // One cell as written: numbers bare (quoted when they hold the separator), text quoted with its
    // quotes doubled; at most 255 characters, quotes included.
    QString CellOf(const TExportRow &row, int column) const;

private:
    // CellOf appended to the line.
    void AppendCell(QString &line, const TExportRow &row, int column) const;
    // CellOf appended to the rows as UTF-8: a plain ASCII text goes in without a QString made of it.
    void AppendCellBytes(const TExportRow &row, int column);
    // Where so many more bytes of the rows go (m_used moves on when they are written).
    char *Room(qsizetype bytes)
    {
        if (m_capacity - m_used < bytes)
            Grow(bytes);
        return m_buffer.get() + m_used;
    }
    void Grow(qsizetype bytes);
    void FlushRows();

    // The rows not written yet, as UTF-8.
    std::unique_ptr<char[]> m_buffer;
    qsizetype m_capacity = 0;
    qsizetype m_used = 0;
    QByteArray m_separator;
    std::vector<quint8> m_textColumns;
};

class TTabExport : public TCustomTextExport {
public:
    TTabExport(TExportJob &component, TExportType type, const QString &fileName);
    void BeginExport(const TExportColumns &columns) override;
    void WriteItem(const TExportRow &row, int rowNumber) override;
};

class TDIFExport : public TCustomTextExport {
public:
    TDIFExport(TExportJob &component, TExportType type, const QString &fileName);
    void BeginExport(const TExportColumns &columns) override;
    void WriteItem(const TExportRow &row, int rowNumber) override;
    void EndExport() override;

protected:
    QByteArray Encode(const QString &text) const override;

private:
    void WriteRowItems(const TExportRow &row);
    void Body(const QString &line);
    void NoteChangedCell(const QString &text);

    // The rows, until their number is known for the table's head.
    QTemporaryFile m_work;
    int m_columns = 0;
    int m_changedCells = 0;
};

class TSYLKExport : public TCustomTextExport {
public:
    TSYLKExport(TExportJob &component, TExportType type, const QString &fileName);
    void BeginExport(const TExportColumns &columns) override;
    void WriteItem(const TExportRow &row, int rowNumber) override;
    void EndExport() override;

private:
    void WriteRowCells(const TExportRow &row);
};

// Collects the export's text and puts it on the clipboard when the run succeeded.
class TClipboardExportBase : public TCustomExport {
public:
    TClipboardExportBase(TExportJob &component, TExportType type);
    void Close() override;
    QString Text() const { return m_text; }

protected:
    QString m_text;
};

class TClipboardExport : public TClipboardExportBase {
public:
    TClipboardExport(TExportJob &component, TExportType type);
    void BeginExport(const TExportColumns &columns) override;
    void WriteItem(const TExportRow &row, int rowNumber) override;
    void EndExport() override;
};

class TDetailedClipboardExport : public TClipboardExportBase {
public:
    TDetailedClipboardExport(TExportJob &component, TExportType type);
    void BeginExport(const TExportColumns &columns) override;
    void WriteItem(const TExportRow &row, int rowNumber) override;
    void EndExport() override;

private:
    int m_captionWidth = 0;
};
