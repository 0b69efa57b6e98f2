/*
 * Holds what exports share: one settings object for the whole program, a temporary folder with its
 * files, the question before a file is replaced, and the job's own checks and row steps. A run
 * starts with ResetCounters and then calls WriteRow for each row, which finds the row, has
 * WriteRowCells fill it and puts the row number in front.
 */
#include "convert/export_job.h"

#include "core/base/dialog_hooks.h"
#include "core/base/text_patterns.h"
#include "core/base/translate.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>

TExportEnvironment &ExportEnvironment()
{
    static TExportEnvironment environment;
    return environment;
}

void ResetExportEnvironment()
{
    // Assigns into the same object, so references already handed out stay valid and see the
    // defaults.
    ExportEnvironment() = TExportEnvironment();
}

QString ExportTempFolder()
{
    // Lives until the program ends; its destruction removes what the viewers were shown.
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/tarnwick-export-XXXXXX"));
    return folder.path();
}

QString MakeExportTempFile(const QString &extension)
{
    // The file is created empty and left in place, which reserves its name; it goes when the
    // folder is removed.
    QTemporaryFile file(ExportTempFolder() + QStringLiteral("/expXXXXXX.") + extension);
    file.setAutoRemove(false);
    if (!file.open())
        throw TExportError(
            TranslateText(QStringLiteral("No temporary file can be made in %1.")).arg(ExportTempFolder()));
    return file.fileName();
}

bool MayReplaceExportFile(const QString &file, QWidget *owner)
{
    if (!QFileInfo::exists(file))
        return true;
    return AskYesNo(FormatPattern(TranslateText(QStringLiteral(
                                      "The file %s already exists, would you like to replace it ?")),
                                  {file}),
                    owner);
}

TExportJob::TExportJob() = default;
TExportJob::~TExportJob() = default;

void TExportJob::SetHTML_CustomTemplate(const QString &text)
{
    if (text.trimmed().isEmpty()) {
        m_customTemplate.clear();
        return;
    }
    // Ten semicolons make the eleven tokens the HTML writer reads. The tokens themselves are not
    // checked, and a failure leaves the previous template set.
    const int count = int(text.count(QLatin1Char(';')));
    if (count != 10)
        throw TExportError(FormatPattern(
            TranslateText(QStringLiteral("Invalid Template! Please correct it.\n\nYou should have "
                                         "\"%d\" semicolons but instead you have \"%d\"")),
            {QStringLiteral("10"), QString::number(count)}));
    m_customTemplate = text;
}

void TExportJob::SetColWidths(const QStringList &lines)
{
    QStringList kept;
    // Blank lines in the middle are kept, so that each width stays with its column: 12, blank, 8
    // still gives the third column 8. A bad entry such as 0 or abc throws before the old list is
    // replaced.
    for (const QString &line : DropTrailingBlankLines(lines)) {
        const QString width = line.trimmed();
        bool ok = true;
        if (!width.isEmpty() && (width.toInt(&ok) <= 0 || !ok))
            throw TExportError(
                FormatPattern(TranslateText(QStringLiteral(
                                  "ColWidths Property Error\n\n\"%s\" is an Invalid Column Width. It "
                                  "must be a Positive Integer Number greater than Zero.")),
                              {width}));
        kept << width;
    }
    m_colWidths = kept;
}

int TExportJob::GetColumnWidth(int column)
{
    // The row-number column takes index 0 of ColumnList, so data column 0 is then found at 1.
    const int index = column + (HasOption(TExportOption::NumberRows) ? 1 : 0);
    const int caption =
        index >= 0 && index < int(ColumnList.size()) ? int(ColumnList[size_t(index)].Caption.size()) : 0;
    return caption + ExtraColumnWidth;
}

void TExportJob::ResetCounters()
{
    RowCursor = 0;
    RowsWritten = 0;
}

void TExportJob::WriteRow(TExportRow &row)
{
    // The loop stops only at a selected row, so one must still lie ahead.
    if (!(SelectionCount == 0 && HasOption(TExportOption::ExportAllWhenNoneSelected)))
        while (HasOption(TExportOption::SelectedRowsOnly) && !IsRowSelected())
            NextRow();
    if (!RowsInPlace)
        row.clear();
    else if (HasOption(TExportOption::NumberRows) && !row.empty())
        row.erase(row.begin()); // the number cell put before the row before
    WriteRowCells(row);
    // Counted before the number cell is made, so the first row is 1.
    ++RowsWritten;
    ++RowCursor;
    if (HasOption(TExportOption::NumberRows)) {
        TExportCell number;
        number.Text = QString::number(RowsWritten);
        number.HasInfo = true;
        number.Info.DisplayText = number.Text;
        number.Info.RowKey = RowNumberKey;
        row.insert(row.begin(), number);
    }
}

QString TExportJob::ColumnCaption(int column)
{
    if (column >= 0 && column < m_captions.size())
        return m_captions[column];
    return GetColumnTitle(column);
}
