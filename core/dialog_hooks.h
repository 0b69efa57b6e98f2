#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

class QDialog;
class QWidget;

// Every modal message box and dialog of the program goes through these two calls, so that a test can
// answer in place of the operator and nothing blocks.

// What a message box asks about; the hook sees it and answers with the pressed button.
struct TMessageBoxRequest {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

using TMessageBoxHook = std::function<QMessageBox::StandardButton(const TMessageBoxRequest &)>;
// Answers a modal dialog: receives the dialog (filled and ready) and returns its result code.
using TModalDialogHook = std::function<int(QDialog &)>;

// Shows a message box (or asks the installed hook) and returns the pressed button.
QMessageBox::StandardButton ShowMessageBox(QWidget *parent, const TMessageBoxRequest &request);
// Runs a dialog modally (or asks the installed hook) and returns its result code.
int ExecModalDialog(QDialog &dialog);

// The file-open (or save) dialog through ExecModalDialog; the chosen file, or current when cancelled.
// The dialog starts in folder, else in current's folder.
QString ChooseFileName(QWidget *parent, const QString &current, const QString &filter, bool forSaving,
                       const QString &title = QString(), const QString &folder = QString());

// The installed hooks; an empty function means the real box or dialog is shown.
TMessageBoxHook &MessageBoxHook();
TModalDialogHook &ModalDialogHook();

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
