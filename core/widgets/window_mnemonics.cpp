#include "core/widgets/window_mnemonics.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QTabBar>
#include <QWidget>

namespace {

bool underlines(const QString &text, const QKeySequence &key)
{
    return !text.isEmpty() && QKeySequence::mnemonic(text) == key;
}

// Shown and enabled in the window itself, not in a dialog the window owns.
bool usable(const QWidget *control, const QWidget *window)
{
    return control->window() == window->window() && control->isEnabled() && control->isVisibleTo(window);
}

} // namespace

TWindowMnemonics::TWindowMnemonics(QWidget *window) : QObject(window), m_window(window)
{
    qApp->installEventFilter(this);
}

TWindowMnemonics::~TWindowMnemonics()
{
    qApp->removeEventFilter(this);
}

bool TWindowMnemonics::inWindow(QObject *object) const
{
    auto *widget = qobject_cast<QWidget *>(object);
    return m_window && widget && (widget == m_window || m_window->isAncestorOf(widget));
}

std::function<void()> TWindowMnemonics::ControlFor(int key) const
{
    if (!m_window)
        return {};
    const QKeySequence wanted(QKeyCombination(Qt::AltModifier, Qt::Key(key)));
    for (QTabBar *tabs : m_window->findChildren<QTabBar *>()) {
        if (!usable(tabs, m_window))
            continue;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->isTabVisible(i) && tabs->isTabEnabled(i) && underlines(tabs->tabText(i), wanted))
                return [tabs, i] { tabs->setCurrentIndex(i); };
    }
    for (QAbstractButton *button : m_window->findChildren<QAbstractButton *>())
        if (usable(button, m_window) && underlines(button->text(), wanted))
            return [button] {
                if (button->focusPolicy() != Qt::NoFocus)
                    button->setFocus(Qt::ShortcutFocusReason);
                button->click();
            };
    for (QLabel *label : m_window->findChildren<QLabel *>())
        if (label->buddy() && usable(label->buddy(), m_window) && underlines(label->text(), wanted))
            return [buddy = label->buddy()] { buddy->setFocus(Qt::ShortcutFocusReason); };
    return {};
}

bool TWindowMnemonics::Activate(int key)
{
    const std::function<void()> work = ControlFor(key);
    if (work)
        work();
    return bool(work);
}

bool TWindowMnemonics::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::AltModifier || !inWindow(watched))
        return false;
    if (type == QEvent::ShortcutOverride) {
        // The letter is taken from the shortcuts here; the control is worked by the press that follows.
        if (!ControlFor(key->key()))
            return false;
        m_takenKey = key->key();
        event->accept();
        return true;
    }
    if (key->key() != m_takenKey)
        return false;
    m_takenKey = 0;
    Activate(key->key());
    return true;
}
