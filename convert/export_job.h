#pragma once

// What a writer of the export needs of the export it runs: the options and texts that shape the
// output, the rows a source delivers, the counters of the run, the progress window and the desktop's
// hooks. The export component (export_component.h) is such a job and adds the choice of type and
// target; the writers and the DOS export see the job alone.

#include "convert/export_types.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class QWidget;
class TExportXComponent;

// The error of a source that cannot be exported, and of a property set to a value it refuses.
class TExportError : public std::runtime_error {
public:
    explicit TExportError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString Message() const { return m_message; }

private:
    QString m_message;
};

// The small window that shows how far an export has come.
class TExportProgress {
public:
    virtual ~TExportProgress() = default;
    virtual void ShowProgress() = 0;
    // Called with the number of rows written so far; lets events run at each step.
    virtual bool StepProgress(int rows) = 0;
    virtual void HideProgress() = 0;
};

// What the operator chose in the choice dialog.
struct TExportChoice {
    TExportType Type = TExportType::xText;
    bool ViewOnly = true;
};

struct TExportEnvironment {
    // Whether the desktop has a program that opens files with the extension. Unset: none has.
    std::function<bool(const QString &extension)> ViewerExists;
    // Opens the file in that program; false when it could not be started. Unset: the desktop's
    // default opener.
    std::function<bool(const QString &file)> OpenViewer;
    // The progress window (caption, panel text, message pattern, total rows, -1 unknown). Unset: none.
    std::function<std::unique_ptr<TExportProgress>(const QString &caption, const QString &panelText,
                                                   const QString &pattern, int total)>
        CreateProgress;
    // Shows the choice dialog for the component; false when the operator cancelled. Unset: the dialog
    // is not available and nothing is exported.
    std::function<bool(TExportXComponent &component, TExportChoice &choice)> ChooseExport;
    // Enables or disables the window that started an export while its progress window shows.
    std::function<void(QWidget *window, bool enabled)> EnableWindow;
    // Whether the LoTW operation asked to stop. Unset: never.
    std::function<bool()> LotwCancelRequested;
};
TExportEnvironment &ExportEnvironment();
void ResetExportEnvironment();

// The folder of the temporary files of exports shown in a program: private to this process and
// removed with everything in it when the program ends.
QString ExportTempFolder();
// A new, empty temporary file "exp....<extension>" in that folder.
QString MakeExportTempFile(const QString &extension);
// The name of the file to write was changed after the save dialog had it confirmed: true when no
// file of the new name exists or the operator agrees to replace it.
bool MayReplaceExportFile(const QString &file, QWidget *owner);

class TExportJob {
public:
    TExportJob();
    virtual ~TExportJob();
    TExportJob(const TExportJob &) = delete;
    TExportJob &operator=(const TExportJob &) = delete;

    // ---- what the export writes ---------------------------------------------------------------
    // The target file; cleared after every Execute.
    QString ExportFile;
    QString Title() const { return m_title; }
    void SetTitle(const QString &title) { m_title = CleanText(title); }
    QStringList Header() const { return m_header; }
    void SetHeader(const QStringList &lines) { m_header = DropTrailingBlankLines(lines); }
    // A pattern: one floating-point (or integer) specifier takes the number of rows written.
    QStringList Footer() const { return m_footer; }
    void SetFooter(const QStringList &lines) { m_footer = DropTrailingBlankLines(lines); }
    // Captions in place of the source's column titles, by column.
    QStringList Captions() const { return m_captions; }
    void SetCaptions(const QStringList &lines) { m_captions = DropTrailingBlankLines(lines); }
    TExportOptions Options() const { return m_options; }
    // Stores the value without the options the source forbids.
    void SetOptions(TExportOptions value) { m_options = value & ~ForbiddenOptions; }
    bool HasOption(TExportOption option) const { return m_options.testFlag(option); }
    THTML_Options HTML_Options =
        THTMLOption::htColHeadersBold | THTMLOption::htAutoLink | THTMLOption::htOddRowColoring;
    THTML_Template HTML_Template = THTML_Template::htSimple;
    QString HTML_CustomTemplate() const { return m_customTemplate; }
    // A blank text clears the template; any other must have exactly 10 ";" (throws TExportError).
    void SetHTML_CustomTemplate(const QString &text);
    QString TruncateSymbol() const { return m_truncateSymbol; }
    void SetTruncateSymbol(const QString &symbol) { m_truncateSymbol = symbol.trimmed(); }
    TXL_Options XL_Options;
    TRTF_Options Word_RTF_Options;
    // One width per column in characters; a blank line keeps the source's width. Throws TExportError
    // for a line that is not a whole number above 0.
    QStringList ColWidths() const { return m_colWidths; }
    void SetColWidths(const QStringList &lines);
    // The program's version as the ADIF header names it; empty: none named.
    QString ProgramVersion;

    std::function<void(TExportJob &job, int itemsExported)> OnWriteFooter;

    // ---- state of a run -----------------------------------------------------------------------
    // The window the export belongs to: parent of its dialogs, disabled while the progress shows.
    QWidget *OwnerWindow = nullptr;
    int ExtraColumnWidth = 1; // characters added to a caption's length to make a column width
    TExportOptions ForbiddenOptions;
    TExportColumns ColumnList;
    QStringList FooterLines; // the footer after formatting
    int RowCursor = 0;       // rows passed since the start
    int RowsWritten = 0;
    int RowCount = -1; // taken when the export starts; -1 unknown
    int SelectionCount = 0;
    // Set by a source whose WriteRowCells fills every cell of the row it is given (resizing it), so that
    // the cells of one row are written over those of the row before instead of being made anew.
    bool RowsInPlace = false;
    // Separator of the comma-delimited type; the choice dialog sets it.
    QChar SeparatorChar = QLatin1Char(',');
    bool LOTWMode = false;
    QString LOTWStation;
    int LOTWRecordCount = 0;
    // The file the last Execute wrote (the temporary one of a view); empty when none.
    QString WrittenFile;

    // ---- what a source supplies ---------------------------------------------------------------
    // Characters; base: the caption's length plus ExtraColumnWidth.
    virtual int GetColumnWidth(int column);
    virtual void PrepareExport() {}
    virtual void FinishExport() {}
    virtual QString GetColumnTitle(int column) = 0;
    virtual bool IsRowSelected() { return true; }
    // Base: clears the list; a source adds one caption per exported column.
    virtual void FillColumns(TExportColumns &list) { list.clear(); }
    virtual void ResetCounters();
    virtual void NextRow() { ++RowCursor; }
    virtual void WriteRow(TExportRow &row);
    virtual void WriteRowCells(TExportRow &row) = 0;
    virtual bool HasMoreRows() { return RowsWritten < RowCount; }
    // Checks the source; may warn and answer false, or throw TExportError.
    virtual bool CanExport() = 0;
    // -1 when unknown.
    virtual int GetRowCount() = 0;
    // The QSO numbers of the rows chosen in the source, for an export that reads its QSOs from the log
    // instead of from the rows. None when nothing is chosen or the rows are no QSOs of the log.
    virtual std::vector<qint32> SelectedQSONumbers() { return {}; }

    // The line of Captions with that index when there is one, else GetColumnTitle.
    QString ColumnCaption(int column);

private:
    QString m_title;
    QStringList m_header, m_footer, m_captions, m_colWidths;
    TExportOptions m_options = TExportOption::NumberRows | TExportOption::ShowColHeaders |
                               TExportOption::ShowClipboardMsg | TExportOption::ShowProgress |
                               TExportOption::TimeStamp;
    QString m_customTemplate;
    QString m_truncateSymbol = QStringLiteral("-");
};
