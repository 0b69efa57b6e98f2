#include "core/widgets/dialog_presenter.h"

#include "core/widgets/com_port_dialog.h"
#include "core/widgets/long_statement_window.h"
#include "core/widgets/progress_display.h"
#include "core/widgets/splash_screen.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

static_assert(int(TMsgBox::Yes) == int(QMessageBox::Yes) &&
              int(TMsgBox::Cancel) == int(QMessageBox::Cancel) &&
              int(TMsgBox::Critical) == int(QMessageBox::Critical));

int ExecModalDialog(QDialog &dialog)
{
    // Every question of the start-up comes through here: none may open under the splash screen.
    const TSplashAside aside;
    if (ModalDialogHook())
        return ModalDialogHook()(dialog);
    return dialog.exec();
}

QString QtFileFilter(const QString &filter)
{
    if (!filter.contains(u'|') || filter.contains(QLatin1String(";;")))
        return filter;
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // The text's own parentheses only describe; the pattern after it is what matches.
        QString text = parts[i];
        if (const qsizetype open = text.indexOf(u'('); open >= 0)
            text.truncate(open);
        QString pattern = parts[i + 1];
        pattern.replace(u';', u' ');
        filters << text.trimmed() + QStringLiteral(" (") + pattern.trimmed() + u')';
    }
    return filters.isEmpty() ? filter : filters.join(QStringLiteral(";;"));
}

namespace {

TMsgBox::StandardButton showBox(QWidget *parent, const TMessageBoxRequest &request)
{
    // A box asked for without a window belongs to the modal window in front: without it the window
    // manager may leave the box under that window (one kept on top hides it), and the window waits on it.
    if (!parent)
        parent = QApplication::activeModalWidget();
    QMessageBox box(QMessageBox::Icon(request.icon),
                    request.title.isEmpty() ? QApplication::applicationName() : request.title, request.text,
                    QMessageBox::StandardButtons(request.buttons), parent);
    if (request.defaultButton != TMsgBox::NoButton)
        box.setDefaultButton(QMessageBox::StandardButton(request.defaultButton));
    return TMsgBox::StandardButton(ExecModalDialog(box));
}

// The file dialog; the chosen file, or nothing when cancelled.
std::optional<QString> chooseFile(QWidget *parent, const QString &current, const QString &filter,
                                  bool forSaving, const QString &title, const QString &folder,
                                  const QString &defaultExt)
{
    QFileDialog dialog(parent, title, folder.isEmpty() ? QFileInfo(current).absolutePath() : folder,
                       QtFileFilter(filter));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(forSaving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(forSaving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The dialog looks for (or makes) the typed name with it, as the operator means.
    QString suffix = defaultExt;
    while (suffix.startsWith(u'*') || suffix.startsWith(u'.'))
        suffix.remove(0, 1);
    dialog.setDefaultSuffix(suffix);
    if (!current.isEmpty())
        dialog.selectFile(current);
    if (ExecModalDialog(dialog) == QDialog::Accepted) {
        const QStringList chosen = dialog.selectedFiles();
        if (!chosen.isEmpty() && !chosen.first().isEmpty())
            return chosen.first();
    }
    return std::nullopt;
}

} // namespace

void InstallWidgetPresenters()
{
    DialogPresenter().ShowMessageBox = showBox;
    DialogPresenter().ChooseFileName = chooseFile;
    InstallComPortDialog();
    InstallProgressDisplay();
    InstallLongStatementWindow();
}
