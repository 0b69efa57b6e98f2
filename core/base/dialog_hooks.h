#pragma once

#include <QString>
#include <functional>
#include <optional>

class QDialog;
class QWidget;

// Every modal message box and dialog of the program goes through these calls, so that a test can
// answer in place of the operator and nothing blocks. The logic libraries ask through them without
// knowing any window; the windows library installs the real boxes and file dialog at start
// (InstallWidgetPresenters in core/widgets/dialog_presenter.h). Without it, a box is logged and answered
// with NoButton, and a file choice keeps the current name.

// The buttons and icons of a message box; the values are those of Qt's message box.
namespace TMsgBox {
enum Icon : int { NoIcon = 0, Information = 1, Warning = 2, Critical = 3, Question = 4 };
enum StandardButton : int {
    NoButton = 0x00000000,
    Ok = 0x00000400,
    Save = 0x00000800,
    SaveAll = 0x00001000,
    Open = 0x00002000,
    Yes = 0x00004000,
    YesToAll = 0x00008000,
    No = 0x00010000,
    NoToAll = 0x00020000,
    Abort = 0x00040000,
    Retry = 0x00080000,
    Ignore = 0x00100000,
    Close = 0x00200000,
    Cancel = 0x00400000,
    Discard = 0x00800000,
    Help = 0x01000000,
    Apply = 0x02000000,
    Reset = 0x04000000,
    RestoreDefaults = 0x08000000,
};
using StandardButtons = int;
} // namespace TMsgBox

// What a message box asks about; the hook sees it and answers with the pressed button.
struct TMessageBoxRequest {
    TMsgBox::Icon icon = TMsgBox::NoIcon;
    QString title;
    QString text;
    TMsgBox::StandardButtons buttons = TMsgBox::Ok;
    TMsgBox::StandardButton defaultButton = TMsgBox::NoButton;
};

using TMessageBoxHook = std::function<TMsgBox::StandardButton(const TMessageBoxRequest &)>;
// Answers a modal dialog: receives the dialog (filled and ready) and returns its result code.
using TModalDialogHook = std::function<int(QDialog &)>;

// Shows a message box (or asks the installed hook) and returns the pressed button.
TMsgBox::StandardButton ShowMessageBox(QWidget *parent, const TMessageBoxRequest &request);

// The file-open (or save) dialog; the chosen file, or current when cancelled. The dialog starts in
// folder, else in current's folder. A name typed without an extension gets defaultExt ("MDB"; a
// leading "*." is dropped) when one is given.
QString ChooseFileName(QWidget *parent, const QString &current, const QString &filter, bool forSaving,
                       const QString &title = QString(), const QString &folder = QString(),
                       const QString &defaultExt = QString());
// The same dialog for a window that must tell a cancelled dialog from the current file chosen again:
// the chosen file, or nothing when cancelled (or when no one can be asked).
std::optional<QString> ChooseFileNameOrCancel(QWidget *parent, const QString &current, const QString &filter,
                                              bool forSaving, const QString &title = QString(),
                                              const QString &folder = QString(),
                                              const QString &defaultExt = QString());

// The installed test hooks; an empty function means the presenter shows the real box or dialog.
TMessageBoxHook &MessageBoxHook();
TModalDialogHook &ModalDialogHook();

// What shows boxes and file dialogs to the operator; set once by the windows library.
struct TDialogPresenter {
    std::function<TMsgBox::StandardButton(QWidget *parent, const TMessageBoxRequest &)> ShowMessageBox;
    // The chosen file, nothing when cancelled; a function answering a name always has chosen it.
    std::function<std::optional<QString>(QWidget *parent, const QString &current, const QString &filter,
                                         bool forSaving, const QString &title, const QString &folder,
                                         const QString &defaultExt)>
        ChooseFileName;
};
TDialogPresenter &DialogPresenter();

// Installs hooks while it lives; the previous ones come back afterwards.
class TDialogHookScope {
public:
    explicit TDialogHookScope(TMessageBoxHook box, TModalDialogHook modal = {});
    ~TDialogHookScope();
    TDialogHookScope(const TDialogHookScope &) = delete;
    TDialogHookScope &operator=(const TDialogHookScope &) = delete;

private:
    TMessageBoxHook m_box;
    TModalDialogHook m_modal;
};

// Short forms of the usual boxes.
void ShowInfoMessage(const QString &text, QWidget *parent = nullptr);
void ShowErrorMessage(const QString &text, QWidget *parent = nullptr);
bool AskYesNo(const QString &text, QWidget *parent = nullptr);
