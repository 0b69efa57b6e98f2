#include "core/widgets/window_keys.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTextEdit>

namespace {

QPointer<TWindowKeys> &installed()
{
    static QPointer<TWindowKeys> owner;
    return owner;
}

bool isCommandKey(int key, Qt::KeyboardModifiers modifiers)
{
    switch (key) {
    case 0:
    case Qt::Key_unknown:
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return false;
    default:
        break;
    }
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return true;
    // F1 alone is the context help's, which has its own owner.
    return key >= Qt::Key_F1 && key <= Qt::Key_F35 && !(key == Qt::Key_F1 && modifiers == Qt::NoModifier);
}

// A field where the operator types text: it keeps the keys that edit that text.
bool isTextField(const QWidget *control)
{
    if (qobject_cast<const QLineEdit *>(control) || qobject_cast<const QTextEdit *>(control) ||
        qobject_cast<const QPlainTextEdit *>(control) || qobject_cast<const QAbstractSpinBox *>(control))
        return true;
    const auto *box = qobject_cast<const QComboBox *>(control);
    return box && box->isEditable();
}

// A command that does in the field with the focus what the field's own key does (the main menu's Cut,
// Copy and Paste): the field keeps its key.
bool editsInField(const QAction *action)
{
    return action->property(TWindowKeys::EditsInField).toBool();
}

bool isEditingKey(QKeyCombination key)
{
    const QKeySequence pressed(key);
    for (QKeySequence::StandardKey standard :
         {QKeySequence::Cut, QKeySequence::Copy, QKeySequence::Paste, QKeySequence::Undo, QKeySequence::Redo,
          QKeySequence::SelectAll})
        if (QKeySequence::keyBindings(standard).contains(pressed))
            return true;
    return false;
}

QWidget *nearestWidget(QObject *object)
{
    for (QObject *o = object; o; o = o->parent())
        if (o->isWidgetType())
            return static_cast<QWidget *>(o);
    return nullptr;
}

// The widget is part of form itself: no other window (a dialog the form owns) lies between them; its
// pop-up menus count as the form's.
bool partOf(const QWidget *widget, const QWidget *form)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w == form)
            return true;
        if (w->isWindow() && !qobject_cast<const QMenu *>(w))
            return false;
    }
    return false;
}

// A command that a key reaches from anywhere in its window: not bound to one control by its context,
// or offered by a menu (also a pop-up that is not open), or attached to no control at all.
bool reachableInWindow(const QAction *action)
{
    const Qt::ShortcutContext context = action->shortcutContext();
    if (context == Qt::WindowShortcut || context == Qt::ApplicationShortcut)
        return true;
    bool attached = false;
    for (const QObject *o : action->associatedObjects()) {
        if (qobject_cast<const QMenu *>(o))
            return true;
        attached = attached || o->isWidgetType();
    }
    return !attached;
}

bool liveAction(const QAction *action, int depth = 0);

// A control that can take a command: enabled; a menu also where it is offered (a pop-up on its own is).
bool liveControl(const QWidget *control, int depth)
{
    if (!control->isEnabled())
        return false;
    const auto *menu = qobject_cast<const QMenu *>(control);
    return !menu || depth > 8 || liveAction(menu->menuAction(), depth + 1);
}

// Not switched off by a disabled control it belongs to (a menu bar disabled while the program starts).
bool liveAction(const QAction *action, int depth)
{
    bool attached = false;
    for (const QObject *o : action->associatedObjects()) {
        if (!o->isWidgetType())
            continue;
        attached = true;
        if (liveControl(static_cast<const QWidget *>(o), depth))
            return true;
    }
    return !attached;
}

bool hasKey(const QAction *action, QKeyCombination key)
{
    if (action->isSeparator() || action->menu())
        return false;
    // A hidden command is disabled by Qt only for its lack of a place; it keeps its key.
    if (action->isVisible() && !action->isEnabled())
        return false;
    return action->shortcuts().contains(QKeySequence(key)) && liveAction(action);
}

// Every command of the window: those of its controls and menus and those it owns.
QList<QAction *> commandsOf(QWidget *form)
{
    QList<QAction *> found = form->actions();
    for (QWidget *w : form->findChildren<QWidget *>())
        if (partOf(w, form))
            for (QAction *a : w->actions())
                if (!found.contains(a))
                    found << a;
    for (QAction *a : form->findChildren<QAction *>())
        if (!found.contains(a) && partOf(nearestWidget(a->parent()), form))
            found << a;
    return found;
}

QMdiArea *mdiAreaOf(QWidget *top)
{
    return top && !qobject_cast<QMenu *>(top) ? top->findChild<QMdiArea *>() : nullptr;
}

bool insideArea(const QWidget *widget, const QMdiArea *area)
{
    return widget == area || area->isAncestorOf(widget);
}

// A command of the main window outside its child windows: the main menu's and the tool bar's.
QAction *mainCommand(QWidget *top, QMdiArea *area, QKeyCombination key)
{
    for (QAction *a : commandsOf(top)) {
        QWidget *owner = nearestWidget(a->parent());
        if (owner && insideArea(owner, area))
            continue;
        bool inChild = false;
        for (const QObject *o : a->associatedObjects())
            inChild = inChild || (o->isWidgetType() && insideArea(static_cast<const QWidget *>(o), area));
        if (!inChild && hasKey(a, key))
            return a;
    }
    return nullptr;
}

// Qt would hand the key to a window behind the active one (its commands reach the whole main window).
bool claimedBehind(QMdiArea *area, const QWidget *active, QKeyCombination key)
{
    for (QMdiSubWindow *sub : area->subWindowList()) {
        QWidget *form = sub->widget();
        if (!form || form == active)
            continue;
        for (QAction *a : commandsOf(form))
            if (a->isVisible() && a->isEnabled() && a->shortcutContext() != Qt::WidgetShortcut &&
                a->shortcutContext() != Qt::WidgetWithChildrenShortcut && hasKey(a, key))
                return true;
    }
    return false;
}

// The text underlines the key's letter: Alt and that letter alone.
bool underlines(const QString &text, QKeyCombination key)
{
    return key.keyboardModifiers() == Qt::AltModifier && text.contains(u'&') &&
           QKeySequence::mnemonic(text) == QKeySequence(key);
}

// A control the operator can reach now: shown, enabled and no part of another window.
bool reachable(const QWidget *control, const QWidget *form)
{
    return control->isVisible() && control->isEnabled() && partOf(control, form);
}

// The main window for a window of its own: while no modal window blocks it, the main menu's keys reach
// it from there too, where Qt would keep its window-wide shortcuts to the main window.
QWidget *mainWindowFor(QWidget *top)
{
    if (!top || top->isModal() || QApplication::activeModalWidget())
        return nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != top && w->isVisible() && mdiAreaOf(w))
            return w;
    return nullptr;
}

} // namespace

TWindowKeys::TWindowKeys(QObject *parent) : QObject(parent)
{
    qApp->installEventFilter(this);
}

void TWindowKeys::Install()
{
    if (!installed() && qApp)
        installed() = new TWindowKeys(qApp);
}

QWidget *TWindowKeys::ActiveForm(QWidget *control)
{
    for (QWidget *w = control; w; w = w->parentWidget()) {
        if (qobject_cast<QMdiSubWindow *>(w->parentWidget()))
            return w;
        if (!w->isWindow())
            continue;
        if (qobject_cast<QMenu *>(w))
            return nullptr;
        if (QMdiArea *area = mdiAreaOf(w)) {
            QMdiSubWindow *sub = area->activeSubWindow();
            return sub ? sub->widget() : nullptr;
        }
        return w;
    }
    return nullptr;
}

QAction *TWindowKeys::FormCommand(QWidget *form, QWidget *control, QKeyCombination key)
{
    if (!form)
        return nullptr;
    // The commands of the control with the focus and of the panels around it first: a list's own
    // pop-up command wins over the window's command with the same key.
    QList<QWidget *> around;
    for (QWidget *w = control; w && partOf(w, form); w = w->parentWidget()) {
        around << w;
        for (QAction *a : w->actions())
            if (hasKey(a, key))
                return a;
        if (w == form)
            break;
    }
    for (QAction *a : commandsOf(form)) {
        bool onAround = false;
        for (const QObject *o : a->associatedObjects())
            onAround = onAround || (o->isWidgetType() && around.contains(static_cast<const QWidget *>(o)));
        if ((onAround || reachableInWindow(a)) && hasKey(a, key))
            return a;
    }
    return nullptr;
}

TWindowKeys::Decision TWindowKeys::FormMnemonic(QWidget *form, QKeyCombination key)
{
    if (!form || key.keyboardModifiers() != Qt::AltModifier)
        return {};
    QList<QWidget *> controls;
    for (QWidget *w : form->findChildren<QWidget *>())
        if (reachable(w, form))
            controls << w;
    // Pages first, then buttons, labelled fields, group boxes and the window's own menus.
    for (QWidget *w : controls)
        if (auto *tabs = qobject_cast<QTabBar *>(w))
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->isTabVisible(i) && tabs->isTabEnabled(i) && underlines(tabs->tabText(i), key))
                    return {Verdict::Mnemonic, nullptr, tabs, i};
    for (QWidget *w : controls)
        if (auto *button = qobject_cast<QAbstractButton *>(w); button && underlines(button->text(), key))
            return {Verdict::Mnemonic, nullptr, button};
    for (QWidget *w : controls)
        if (auto *label = qobject_cast<QLabel *>(w);
            label && label->buddy() && underlines(label->text(), key))
            return {Verdict::Mnemonic, nullptr, label};
    for (QWidget *w : controls)
        if (auto *box = qobject_cast<QGroupBox *>(w); box && underlines(box->title(), key))
            return {Verdict::Mnemonic, nullptr, box};
    for (QWidget *w : controls)
        if (auto *bar = qobject_cast<QMenuBar *>(w))
            for (QAction *a : bar->actions())
                if (a->isVisible() && a->isEnabled() && underlines(a->text(), key))
                    return {Verdict::Mnemonic, a, bar};
    return {};
}

// Does what Qt does for the mnemonic when no other window claims the letter.
void TWindowKeys::Activate(const Decision &mnemonic)
{
    QWidget *control = mnemonic.control;
    if (!control)
        return;
    if (auto *tabs = qobject_cast<QTabBar *>(control)) {
        tabs->setCurrentIndex(mnemonic.tab);
    } else if (auto *bar = qobject_cast<QMenuBar *>(control)) {
        if (mnemonic.action)
            bar->setActiveAction(mnemonic.action);
    } else if (auto *button = qobject_cast<QAbstractButton *>(control)) {
        if (button->focusPolicy() != Qt::NoFocus)
            button->setFocus(Qt::ShortcutFocusReason);
        button->click();
    } else if (auto *label = qobject_cast<QLabel *>(control)) {
        QWidget *buddy = label->buddy();
        if (buddy && buddy->focusPolicy() != Qt::NoFocus)
            buddy->setFocus(Qt::ShortcutFocusReason);
        if (auto *buddyButton = qobject_cast<QAbstractButton *>(buddy))
            buddyButton->click();
    } else if (auto *box = qobject_cast<QGroupBox *>(control)) {
        if (box->isCheckable()) {
            box->setChecked(!box->isChecked());
            return;
        }
        // The first control inside the box that takes the focus.
        for (QWidget *w = box->nextInFocusChain(); w && w != box && box->isAncestorOf(w);
             w = w->nextInFocusChain())
            if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
                w->setFocus(Qt::ShortcutFocusReason);
                break;
            }
    }
}

TWindowKeys::Decision TWindowKeys::MdiKey(QMdiArea *area, QKeyCombination key)
{
    if (!area || !area->activeSubWindow())
        return {};
    const Qt::KeyboardModifiers modifiers = key.keyboardModifiers();
    Verdict verdict = Verdict::Leave;
    if (key.key() == Qt::Key_F4 && modifiers == Qt::ControlModifier)
        verdict = Verdict::CloseChild;
    else if (key.key() == Qt::Key_Tab && modifiers == Qt::ControlModifier)
        verdict = Verdict::NextChild;
    else if ((key.key() == Qt::Key_Backtab || key.key() == Qt::Key_Tab) &&
             modifiers == (Qt::ControlModifier | Qt::ShiftModifier))
        verdict = Verdict::PreviousChild;
    return verdict == Verdict::Leave ? Decision{} : Decision{verdict, nullptr, area};
}

TWindowKeys::Decision TWindowKeys::Decide(QWidget *control, QKeyCombination key) const
{
    QWidget *top = control->window();
    if (qobject_cast<QMenu *>(top))
        return {};
    QMdiArea *area = mdiAreaOf(top);
    // The main window's keys for its child windows come before those of the child and its fields.
    if (Decision mdi = MdiKey(area, key); mdi.verdict != Verdict::Leave)
        return mdi;
    // A field keeps the keys that edit its text unless a command claims them: a command of its window,
    // else of the main menu ("QSO eingeben" on Ctrl+A). The main menu's Cut, Copy and Paste do in the
    // field what the field does itself, so the field keeps those.
    const bool editing = isTextField(control) && isEditingKey(key);
    const auto take = [editing](QAction *a) {
        return a && !(editing && editsInField(a)) ? Decision{Verdict::Trigger, a} : Decision{};
    };
    QWidget *form = ActiveForm(control);
    if (QAction *a = FormCommand(form, control, key))
        return take(a);
    if (!area) {
        QWidget *mainWindow = mainWindowFor(top);
        return take(mainWindow ? mainCommand(mainWindow, mdiAreaOf(mainWindow), key) : nullptr);
    }
    // Qt would give the letter to the main menu, which shares the top-level window with the child.
    if (form && partOf(control, form))
        if (Decision mnemonic = FormMnemonic(form, key); mnemonic.verdict == Verdict::Mnemonic)
            return mnemonic;
    if (QAction *a = mainCommand(top, area, key))
        return take(a);
    if (!editing && claimedBehind(area, form, key))
        return {Verdict::ToField, nullptr};
    return {};
}

bool TWindowKeys::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::ShortcutOverride && type != QEvent::KeyPress) || !watched->isWidgetType())
        return false;
    auto *keyEvent = static_cast<QKeyEvent *>(event);
    const Qt::KeyboardModifiers modifiers = keyEvent->modifiers() & ~Qt::KeypadModifier;
    if (!isCommandKey(keyEvent->key(), modifiers))
        return false;
    const QKeyCombination key(modifiers, Qt::Key(keyEvent->key()));
    auto *control = static_cast<QWidget *>(watched);
    if (type == QEvent::ShortcutOverride) {
        // Taken from Qt's shortcuts here; the press that follows does the work.
        m_taken = Decide(control, key);
        m_takenKey = key;
        if (m_taken.verdict == Verdict::Leave)
            return false;
        event->accept();
        return true;
    }
    const bool takenStands = (m_taken.verdict != Verdict::Trigger || m_taken.action) &&
                             (m_taken.verdict == Verdict::Leave || m_taken.verdict == Verdict::Trigger ||
                              m_taken.verdict == Verdict::ToField || m_taken.control);
    Decision decision = key == m_takenKey && takenStands ? m_taken : Decide(control, key);
    m_taken = {};
    m_takenKey = {};
    if (decision.verdict == Verdict::Mnemonic) {
        Activate(decision);
        return true;
    }
    if (auto *area = qobject_cast<QMdiArea *>(decision.control.data())) {
        // Closed through its frame, so that the window's own close steps run.
        if (decision.verdict == Verdict::CloseChild && area->activeSubWindow())
            area->activeSubWindow()->close();
        else if (decision.verdict == Verdict::NextChild)
            area->activateNextSubWindow();
        else if (decision.verdict == Verdict::PreviousChild)
            area->activatePreviousSubWindow();
        return true;
    }
    if (decision.verdict != Verdict::Trigger || !decision.action)
        return false;
    decision.action->trigger();
    return true;
}
