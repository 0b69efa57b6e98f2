#pragma once

#include <QKeyCombination>
#include <QObject>
#include <QPointer>

class QAction;
class QKeyEvent;
class QMdiArea;
class QWidget;

// The one owner of command keys (Ctrl, Alt or Meta combinations and the function keys) in the whole
// program. A key goes to the window the operator works in: an enabled command of that window with the
// key (hidden ones and those only in its pop-up menus too, nearest to the field with the focus first);
// only where that window has none, to the main menu of the main window (also from a window of its own
// outside the main window, while no modal window is open); never to a window behind.
// Left to Qt, a key that the main menu and a window both use is dropped as ambiguous, and a command
// that is hidden or only in a pop-up menu has no working key. A command's key wins over a text field's
// editing use of it (Ctrl+A, Ctrl+Z); the field keeps cut, copy, paste, undo, redo and select all where
// no command claims them, and where the command does in the field what the field does (EditsInField).
// A window's own Alt+letter (a tab, button, label, group box or menu of its own) wins over the main
// menu's letter while the window is active. Inside the main window Ctrl+F4 closes the active child
// window and Ctrl+Tab (with Shift: backwards) moves to the next one, from any field of it.
class TWindowKeys : public QObject {
public:
    // The property of a command that acts on the field with the focus as the field's own key does.
    static constexpr const char *EditsInField = "tnkEditsInField";

    // Installs the owner once for the application; later calls do nothing.
    static void Install();

    // The window whose commands a key pressed in control reaches: the MDI child or the free-standing
    // window around it; in the main window outside any child, the active child. Null when none.
    static QWidget *ActiveForm(QWidget *control);
    // The command of form that takes key pressed in control; null when it has none.
    static QAction *FormCommand(QWidget *form, QWidget *control, QKeyCombination key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit TWindowKeys(QObject *parent);

    enum class Verdict { Leave, Trigger, ToField, Mnemonic, CloseChild, NextChild, PreviousChild };
    struct Decision {
        Verdict verdict = Verdict::Leave;
        QPointer<QAction> action = {};
        // Of a mnemonic: the control that underlines the letter, and its tab where it is a tab bar; of
        // a child window's key: the MDI area.
        QPointer<QWidget> control = {};
        int tab = -1;
    };
    // Ctrl+F4, Ctrl+Tab and Ctrl+Shift+Tab of the main window's area, while a child window is active.
    static Decision MdiKey(QMdiArea *area, QKeyCombination key);
    // The window's own control whose underlined letter is key (Alt+letter); control is null for none.
    static Decision FormMnemonic(QWidget *form, QKeyCombination key);
    static void Activate(const Decision &mnemonic);
    Decision Decide(QWidget *control, QKeyCombination key) const;

    // The key whose override was taken and what its press does.
    QKeyCombination m_takenKey;
    Decision m_taken;
};
