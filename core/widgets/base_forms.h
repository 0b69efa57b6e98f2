#pragma once

#include "platform/messages/window_messages.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class QAbstractButton;
class QAction;
class QPushButton;
class QWidget;
class TFormINI;

// Translates a window and all its controls into the current language: window title, captions,
// texts, tool tips, tab texts and the items of lists and combo boxes. The native text of each is
// kept, so the window can be translated again when the language changes.
void TranslateWindow(QWidget *window);
// Gives an item a text of the program's own language, shown in the current one: a later change of
// language translates it from that text, not from the text shown now.
void SetNativeText(QAction *item, const QString &native);

// The help page that F1 shows for a control: the help keyword of the control, else of the nearest
// panel or window around it that names one, else the main window's topic. A window, or a panel of it
// with a page of its own, names its keyword with SetWindowHelpKeyword.
void SetWindowHelpKeyword(QWidget *window, const QString &topic);
QString HelpKeywordOf(const QWidget *control);

// The common machinery of every window of the program: the font, the translator, the registration
// in the form list with its window settings object, the capability mask, the private messages and what
// Escape and Return do.
class TTNKFormBase : public QDialog {
    Q_OBJECT
public:
    explicit TTNKFormBase(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~TTNKFormBase() override;

    // What Escape or Return does in the window, from whichever of its fields has the focus. A window
    // names its choice (SetEscapeButton, SetEscapeStep, ...) or takes that of its kind: nothing in a
    // window the operator works in; a dialog's own button for the key (its Cancel, its OK); a modal
    // dialog without a Cancel button closes as cancelled. A button with the focus takes Return itself.
    enum class TKeyUse {
        Nothing, // the window stays as it is
        Button,  // presses the window's button for the key, while that can be pressed (shown, enabled)
        Cancel,  // closes the modal dialog as cancelled
        Step,    // a step of the window's own
        Host,    // a form inside another window's panel: the key does what it does in that window
    };
    TKeyUse EscapeUse() const;
    TKeyUse ReturnUse() const;
    // The button the key presses where the use is Button, else null.
    QAbstractButton *EscapeButton() const;
    QAbstractButton *ReturnButton() const;
    // The form lies inside another window (a panel of it) instead of being a window or an MDI child.
    bool Embedded() const;

    void setVisible(bool visible) override;

    // The window settings object; registering it lets the desktop and the property sets find it.
    TFormINI *FormINI() const { return m_formIni; }
    void SetFormINI(TFormINI *ini);

    // What the window can do; it becomes ActiveFormCapabilities when the window is activated.
    quint16 Capabilities() const { return m_capabilities; }
    void SetCapabilities(quint16 capabilities) { m_capabilities = capabilities; }
    // The window became the active one: publishes its capabilities to the main window, then takes its
    // own activation step. The main window tells its child each time it is brought to the front (a
    // click, the Window menu, its menu item chosen again, back from a box or dialog over it); a window
    // of its own hears it from the desktop.
    void Activated();
    // The window is no longer the active one.
    void Deactivated();

signals:
    // After the window's activation step, and after its deactivation step.
    void activated();
    void deactivated();

public:
    // Runs the translator now (it runs by itself before the window is first shown).
    void Translate();

protected:
    // MsgProgramCommand: code 100 calls StoreProperties; 2 calls DeferredInit.
    virtual void HandleProgramCommand(tnk::messages::WParam code, tnk::messages::LParam lParam);
    // Store the window's current properties into its window settings object.
    virtual void StoreProperties() {}
    // The window's start-up work after creation (the window posts code 2 to itself).
    virtual void DeferredInit() {}
    // Any other private message.
    virtual void HandleMessage(tnk::messages::MessageEvent &message) { Q_UNUSED(message); }
    // The window's own steps when it becomes the active one and when it stops being it.
    virtual void ActivationStep() {}
    virtual void DeactivationStep() {}
    // A minimised window (its frame, in the main window) shown at its normal size again.
    void RestoreIfMinimised();

    // The window's choice for Escape and Return: a button of its own, or a step of its own.
    void SetEscapeButton(QAbstractButton *button);
    void SetReturnButton(QAbstractButton *button);
    void SetEscapeStep(std::function<void()> step);
    void SetReturnStep(std::function<void()> step);

    void keyPressEvent(QKeyEvent *event) override;
    void customEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct TKeyChoice {
        QPointer<QAbstractButton> button;
        std::function<void()> step;
        bool named = false;
    };
    TKeyUse ChoiceUse(const TKeyChoice &choice, bool escape) const;
    QAbstractButton *ChoiceButton(const TKeyChoice &choice, bool escape) const;

    TFormINI *m_formIni = nullptr;
    quint16 m_capabilities = 0;
    bool m_translated = false;
    TKeyChoice m_escape;
    TKeyChoice m_return;
    // The buttons the window made its default itself (not the one Qt picks when it first shows).
    QList<QPointer<QPushButton>> m_ownDefaults;
    bool m_defaultsTaken = false;
};

// A sizeable window at the default position; the usual MDI child.
class TTNKBaseForm : public TTNKFormBase {
    Q_OBJECT
public:
    explicit TTNKBaseForm(QWidget *parent = nullptr);
};

// A dialog with a fixed border, centred on the screen.
class TTNKDialogForm : public TTNKFormBase {
    Q_OBJECT
public:
    explicit TTNKDialogForm(QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
};

// A dialog with a bottom panel of the buttons OK, Cancel and Help. Put the content into Content().
class TBtnBottomDlg : public TTNKDialogForm {
    Q_OBJECT
public:
    explicit TBtnBottomDlg(QWidget *parent = nullptr);

    QWidget *Content() const { return m_content; }
    QPushButton *OKBtn() const { return m_ok; }
    QPushButton *CancelBtn() const { return m_cancel; }
    QPushButton *HelpBtn() const { return m_help; }
    // The help topic of the Help button and of F1.
    QString HelpKeyword() const;
    void SetHelpKeyword(const QString &topic) { SetWindowHelpKeyword(this, topic); }
    void HelpBtnClick();

private:
    QWidget *m_content;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    QPushButton *m_help;
};

// A form that normally lives inside a panel of another window (borderless, at 0,0); with
// RunsAsFreeWindow set before Loaded() it stands alone as a dialog.
class TChildForm : public TTNKFormBase {
    Q_OBJECT
public:
    explicit TChildForm(QWidget *parent = nullptr);

    bool RunsAsFreeWindow = false;
    // Call after the controls are built and RunsAsFreeWindow is set: embeds the form unless it runs free.
    void Loaded();
};
