#include "core/base/dialog_hooks.h"

#include "core/base/logging.h"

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

TDialogPresenter &DialogPresenter()
{
    static TDialogPresenter presenter;
    return presenter;
}

TMsgBox::StandardButton ShowMessageBox(QWidget *parent, const TMessageBoxRequest &request)
{
    if (MessageBoxHook())
        return MessageBoxHook()(request);
    if (DialogPresenter().ShowMessageBox)
        return DialogPresenter().ShowMessageBox(parent, request);
    // No one to ask (a program without windows): nothing is confirmed.
    qCWarning(lcCoreBase).noquote() << "message box without a presenter:" << request.title << request.text;
    return TMsgBox::NoButton;
}

QString ChooseFileName(QWidget *parent, const QString &current, const QString &filter, bool forSaving,
                       const QString &title, const QString &folder, const QString &defaultExt)
{
    return ChooseFileNameOrCancel(parent, current, filter, forSaving, title, folder, defaultExt)
        .value_or(current);
}

std::optional<QString> ChooseFileNameOrCancel(QWidget *parent, const QString &current, const QString &filter,
                                              bool forSaving, const QString &title, const QString &folder,
                                              const QString &defaultExt)
{
    if (DialogPresenter().ChooseFileName)
        return DialogPresenter().ChooseFileName(parent, current, filter, forSaving, title, folder,
                                                defaultExt);
    return std::nullopt;
}

TDialogHookScope::TDialogHookScope(TMessageBoxHook box, TModalDialogHook modal)
    : m_box(MessageBoxHook()), m_modal(ModalDialogHook())
{
    MessageBoxHook() = std::move(box);
    ModalDialogHook() = std::move(modal);
}

TDialogHookScope::~TDialogHookScope()
{
    MessageBoxHook() = std::move(m_box);
    ModalDialogHook() = std::move(m_modal);
}

void ShowInfoMessage(const QString &text, QWidget *parent)
{
    ShowMessageBox(parent, {TMsgBox::Information, {}, text, TMsgBox::Ok, TMsgBox::Ok});
}

void ShowErrorMessage(const QString &text, QWidget *parent)
{
    ShowMessageBox(parent, {TMsgBox::Critical, {}, text, TMsgBox::Ok, TMsgBox::Ok});
}

bool AskYesNo(const QString &text, QWidget *parent)
{
    return ShowMessageBox(parent, {TMsgBox::Question, {}, text, TMsgBox::Yes | TMsgBox::No, TMsgBox::Yes}) ==
           TMsgBox::Yes;
}
