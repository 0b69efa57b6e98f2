/*
 * Puts a replaceable function in front of message boxes and modal dialogs. An installed hook
 * answers in place of the operator; with an empty hook the real Qt box or dialog runs and blocks
 * until it is closed. The short forms and the file chooser all pass through the same two calls, so
 * one installed scope covers them as well. The hooks are process-wide state.
 */
#include "core/dialog_hooks.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>

TMessageBoxHook &MessageBoxHook()
{
    static TMessageBoxHook hook;
    return hook;
}

TModalDialogHook &ModalDialogHook()
{
    static TModalDialogHook hook;
    return hook;
}

QMessageBox::StandardButton ShowMessageBox(QWidget *parent, const TMessageBoxRequest &request)
{
    // The hook gets the request as the caller made it, so an empty title reaches it empty; the
    // application name is filled in only for a real box.
    if (MessageBoxHook())
        return MessageBoxHook()(request);
    QMessageBox box(request.icon, request.title.isEmpty() ? QApplication::applicationName() : request.title,
                    request.text, request.buttons, parent);
    if (request.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(request.defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

int ExecModalDialog(QDialog &dialog)
{
    if (ModalDialogHook())
        return ModalDialogHook()(dialog);
    return dialog.exec();
}

TDialogHookScope::TDialogHookScope(TMessageBoxHook box, TModalDialogHook modal)
    : m_box(MessageBoxHook()), m_modal(ModalDialogHook())
{
    // The initialisers have already saved the old hooks, so overwriting them here loses nothing.
    MessageBoxHook() = std::move(box);
    ModalDialogHook() = std::move(modal);
}

TDialogHookScope::~TDialogHookScope()
{
    // Nested scopes must end in reverse order of creation, or an outer one's hooks come back too
    // early.
    MessageBoxHook() = std::move(m_box);
    ModalDialogHook() = std::move(m_modal);
}

void ShowInfoMessage(const QString &text, QWidget *parent)
{
    ShowMessageBox(parent, {QMessageBox::Information, {}, text, QMessageBox::Ok, QMessageBox::Ok});
}

void ShowErrorMessage(const QString &text, QWidget *parent)
{
    ShowMessageBox(parent, {QMessageBox::Critical, {}, text, QMessageBox::Ok, QMessageBox::Ok});
}

bool AskYesNo(const QString &text, QWidget *parent)
{
    return ShowMessageBox(
               parent,
               {QMessageBox::Question, {}, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes}) ==
           QMessageBox::Yes;
}

QString ChooseFileName(QWidget *parent, const QString &current, const QString &filter, bool forSaving,
                       const QString &title, const QString &folder)
{
    QFileDialog dialog(parent, title, folder.isEmpty() ? QFileInfo(current).absolutePath() : folder, filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(forSaving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(forSaving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!current.isEmpty())
        dialog.selectFile(current);
    if (ExecModalDialog(dialog) == QDialog::Accepted) {
        const QStringList chosen = dialog.selectedFiles();
        // Accepting without a file name gives the same result as cancelling.
        if (!chosen.isEmpty() && !chosen.first().isEmpty())
            return chosen.first();
    }
    return current;
}
