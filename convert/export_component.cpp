/*
 * Runs one export from start to end: it settles the target, creates the writer for the type, runs
 * it and reports through the callbacks how it went. ExecuteWithChoice first asks whether there is
 * anything to export, lets the operator choose, stores the choice in ViewOnly and ExportType and
 * hands over to Execute, which reads them. The DOS type takes its own path from the log. A
 * TExportError thrown inside Execute ends as a message and a false result.
 */
#include "convert/export_component.h"

#include "convert/dos_export.h"
#include "convert/export_writer.h"
#include "convert/logging.h"
#include "core/base/dialog_hooks.h"
#include "core/base/text_patterns.h"
#include "core/base/translate.h"
#include "core/seams/not_available.h"

#include <QCoreApplication>
#include <QFileInfo>

TExportXComponent::TExportXComponent() = default;
TExportXComponent::~TExportXComponent() = default;

void TExportXComponent::FillTypeList(QStringList &list) const
{
    list.clear();
    // A type that is not allowed leaves no gap, so a position in the list is not the type's
    // ordinal: with type 0 disallowed, entry 0 can be type 1.
    for (int i = 0; i < ExportTypeCount; ++i)
        if (AllowedTypes.Contains(TExportType(i)))
            list << ExportTypeDisplayName(TExportType(i));
}

bool TExportXComponent::HasExportableColumns()
{
    TExportColumns columns;
    FillColumns(columns);
    // One caption with visible text is enough; a list without columns falls through to the
    // warning.
    for (const TExportColumn &c : columns)
        if (!c.Caption.trimmed().isEmpty())
            return true;
    TMessageBoxRequest box;
    box.icon = TMsgBox::Warning;
    box.title = TranslateText(QStringLiteral("Export"));
    box.text = TranslateText(QStringLiteral("There is no Data to Export.")) + QStringLiteral("\n\n") +
               TranslateText(QStringLiteral("Please ensure your columns are visible and have data."));
    ShowMessageBox(OwnerWindow, box);
    return false;
}

bool TExportXComponent::ViewerAvailable(TExportType type)
{
    // ADIF files are looked up under the extension of plain text, so a program for text files is
    // enough to view them.
    const QString extension = ExportTypeExtension(type == TExportType::xADIF ? TExportType::xText : type);
    if (extension.isEmpty())
        return true;
    const auto &exists = ExportEnvironment().ViewerExists;
    // With no ViewerExists hook set the answer is false, and Execute then writes to a file even
    // when ViewOnly is true.
    return exists && exists(extension);
}

namespace {

// The file chosen in the save dialog, with the type's extension when it had none; empty when cancelled
// or when the operator keeps a file that the extension made its name.
QString AskExportFile(QWidget *parent, TExportType type)
{
    const QString name = ExportTypeDisplayName(type);
    const QString extension = ExportTypeExtension(type);
    const QString title = FormatPattern(TranslateText(QStringLiteral("Export to %s File")), {name});
    const QString filter =
        FormatPattern(TranslateText(QStringLiteral("%s files (*.%s)")), {name, extension}) +
        QStringLiteral(";;") + TranslateText(QStringLiteral("All Files (*)"));
    QString file = ChooseFileName(parent, QString(), filter, true, title, QString(), extension);
    // The dialog saw the name without the extension, so the question about replacing is put for
    // the longer name: log becomes log.xls, which may exist already.
    if (!file.isEmpty() && QFileInfo(file).suffix().isEmpty()) {
        file += QLatin1Char('.') + extension;
        if (!MayReplaceExportFile(file, parent))
            return QString();
    }
    return file;
}

} // namespace

bool TExportXComponent::Execute()
{
    bool result = false;
    WrittenFile.clear();
    try {
        if (ExportType == TExportType::xV3DOS) {
            // Written from the log database, not through a writer of the rows.
            if (Log)
                result = RunV3DosExport(*this, *Log);
            else
                ReportNotAvailable(ExportTypeDisplayName(ExportType));
        } else if (CanExport()) {
            QCoreApplication::processEvents();
            // The clipboard keeps this value and so needs no file name.
            bool toView = true;
            if (ExportType != TExportType::xClipboard) {
                // Without a program to show it the export goes to a file: the one set, else the one
                // the operator chooses.
                toView = ViewerAvailable(ExportType) && ViewOnly;
            }
            QString file;
            bool chosen = true;
            if (!toView) {
                // A name set beforehand is used as it stands, with no question here; one of blanks
                // alone counts as not set.
                file = ExportFile.trimmed().isEmpty() ? AskExportFile(OwnerWindow, ExportType) : ExportFile;
                chosen = !file.isEmpty();
            }
            if (chosen) {
                RowCount = GetRowCount();
                std::unique_ptr<TCustomExport> writer = CreateExportWriter(*this, ExportType, file);
                if (OnBeginExport)
                    OnBeginExport();
                // Close is called even when Run answers false. Success needs both Run's answer and
                // Succeeded, which is read after closing.
                const bool ran = writer->Run();
                writer->Close();
                result = ran && writer->Succeeded();
                if (result && OnExportFinished)
                    OnExportFinished();
            }
        }
    } catch (const TExportError &error) {
        ShowErrorMessage(error.Message(), OwnerWindow);
    }
    // A name set beforehand serves one run only.
    ExportFile.clear();
    // A cancelled file dialog ends here too, as does a refusal by CanExport.
    if (!result && OnExportFailed)
        OnExportFailed();
    return result;
}

bool TExportXComponent::ExecuteWithChoice()
{
    bool exportable = false;
    try {
        // Asked before the dialog opens, so that the operator makes no choice for an export that
        // cannot run. Execute asks again, except for the DOS type.
        exportable = CanExport();
    } catch (const TExportError &error) {
        ShowErrorMessage(error.Message(), OwnerWindow);
    }
    if (!exportable) {
        if (OnExportFailed)
            OnExportFailed();
        return false;
    }
    const auto &choose = ExportEnvironment().ChooseExport;
    TExportChoice choice;
    if (!choose) {
        ReportNotAvailable(TranslateText(QStringLiteral("Export")));
    } else if (choose(*this, choice)) {
        ViewOnly = choice.ViewOnly;
        // A name left from earlier would be taken without asking, so it goes before Execute runs.
        ExportFile.clear();
        LastExportType = ExportType = choice.Type;
        return Execute(); // tells OnExportFailed itself
    }
    if (OnExportFailed)
        OnExportFailed();
    return false;
}
