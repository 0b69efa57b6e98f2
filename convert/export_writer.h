#pragma once

// The writers of the export share three levels: TCustomExport (the row loop, what a cell is, text
// utilities, column widths, progress), TCustomShellViewExport (the target file, or a temporary file
// that is opened in the desktop's program once written) and TCustomTextExport (the target written as
// lines). Files are written beside their target and take its place only when complete.

#include "convert/export_job.h"
#include "platform/files/whole_file.h"

#include <QDateTime>
#include <QLocale>

#include <memory>

class TCustomExport {
public:
    // file: the target; empty for a view (a temporary file, or the clipboard).
    TCustomExport(TExportJob &component, TExportType type, const QString &fileName);
    virtual ~TCustomExport();
    TCustomExport(const TCustomExport &) = delete;
    TCustomExport &operator=(const TCustomExport &) = delete;

    // The row loop; true unless it failed or was stopped.
    bool Run();
    // After the run: finishes the target (a view target is opened in its program after a good run).
    virtual void Close() {}

    TExportJob &Component() const { return m_component; }
    QStringList ColumnCaptions() const { return m_captions; }
    bool Succeeded() const { return m_success; }
    bool Cancelled() const { return m_cancelled; }
    TExportProgress *Progress() const { return m_progress.get(); }

    // ---- the writer's steps -------------------------------------------------------------------
    // Base: shows the progress, takes the captions and their lengths as first widths.
    virtual void BeginExport(const TExportColumns &columns);
    // Base: keeps the row number and widens each column to its entry.
    virtual void WriteItem(const TExportRow &row, int rowNumber);
    // Base: the footer event, then the footer pattern formatted with the rows written.
    virtual void EndExport();
    // Base: "Export Failed."
    virtual void ExportFailed(const QString &cause);

    // ---- cells --------------------------------------------------------------------------------
    ExportColumnKind CellKind(int column, const QString &text) const;
    // The display text when the source gave one, else the entry; at most 255 characters, no Ctrl-Z.
    QString CellText(const TExportRow &row, int column) const;
    QString NumericCellText(const QString &text, const TExportCell &cell) const;
    // The display text without thousand separators when it is a plain number, else the raw text.
    QString PlainNumber(const QString &displayText, const QString &rawText) const;
    bool IsNumericText(const QString &text) const;
    // The first decimal separator as ".".
    QString DotDecimal(const QString &text) const;
    // The number of a number cell (its value when the source gave one); false when it is none.
    bool CellNumber(const QString &text, const TExportCell &cell, double &number) const;
    // The date and time of a date or time cell; false when it is none.
    bool CellDateTime(const QString &text, const TExportCell &cell, QDateTime &value) const;
    // A date-time value without time of day is shown as a date, one on the day before 1900 (a time
    // field's day) as a time.
    static ExportColumnKind DateKindOfValue(ExportColumnKind kind, const QDateTime &value);

    // ---- layout -------------------------------------------------------------------------------
    int ColumnWidth(int column) const;
    // Exactly width characters: cut (with the truncate symbol), or padded (numbers right-aligned).
    QString FitText(const QString &text, int width, bool rightAlign) const;
    // Tab and line feed replaced by the given texts, other characters below 32 dropped.
    static QString ConvertControlChars(const QString &text, const QString &tabText,
                                       const QString &lineFeedText);
    static QString KeepChars(const QString &text, const QString &allowed);
    QString DateFormatPattern() const;
    QString TimeFormatPattern() const;
    QString DateTimeFormatPattern() const;
    QString CurrencyFormatPattern() const;
    QDateTime TextToDate(const QString &text) const;
    QDateTime TextToDateTime(const QString &text) const;
    QString CreatedLine() const;
    QString BuildTextHeader(const TExportColumns &columns);
    QString BuildTextRow(const TExportRow &row) const;
    QString BuildTextFooter() const;
    int MaxCaptionLength() const;
    int MaxWidth(int column) const;
    QString TypeExtension() const { return m_extension; }

protected:
    TExportJob &m_component;
    TExportType m_type;
    QString m_fileName;
    QString m_extension;
    bool m_hasFileName = false;
    QStringList m_captions;
    std::vector<int> m_maxWidths;
    int m_rowNumber = 0;
    bool m_success = false;
    bool m_cancelled = false;
    bool m_failed = false; // the loop ended by an error
    std::unique_ptr<TExportProgress> m_progress;
    int m_lineLength = 0;
    QLocale m_locale;
};

class TCustomShellViewExport : public TCustomExport {
public:
    TCustomShellViewExport(TExportJob &component, TExportType type, const QString &fileName);
    void Close() override;
    QString Target() const { return m_target; }

protected:
    // Opens the target for writing; the error leads with failureText.
    void OpenOutput(const QString &failureText);
    // Puts the written file in its place after a run that did not fail; false (after the failure
    // message) when it cannot.
    bool FinishTarget();
    // Bytes of the target; a refused write throws TExportError naming the cause.
    void Output(const QByteArray &bytes);
    // Over bytes already written.
    void OutputAt(qint64 position, const QByteArray &bytes);
    qint64 OutputPosition() const { return m_output ? m_output->Position() : 0; }

    QString m_target;
    QString m_viewerError;
    std::unique_ptr<tnk::files::WholeFileWriter> m_output;
};

class TCustomTextExport : public TCustomShellViewExport {
public:
    TCustomTextExport(TExportJob &component, TExportType type, const QString &fileName);
    void ExportFailed(const QString &cause) override;

protected:
    void Write(const QString &text);
    void WriteLine(const QString &line = QString()) { Write(line + QStringLiteral("\r\n")); }
    // UTF-8 by default.
    virtual QByteArray Encode(const QString &text) const { return text.toUtf8(); }
};

// The writer of a type (null for the types that are not built here).
std::unique_ptr<TCustomExport> CreateExportWriter(TExportJob &component, TExportType type,
                                                  const QString &fileName);
