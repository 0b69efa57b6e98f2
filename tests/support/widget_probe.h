#pragma once

// Reaching a window's named controls from a test, and typing into them as the operator does.

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace tnk::test {

// The named child control; a missing one fails the test.
template <class T> T *control(QWidget *window, const char *name)
{
    T *c = window ? window->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// What typing does: the text, the modified flag and the edit signal.
inline void type(QLineEdit *edit, const QString &text)
{
    edit->setText(text);
    edit->setModified(true);
    emit edit->textEdited(text);
}

// A key pressed and released on the control.
inline void KeyClick(QWidget *target, int key, const QString &text = QString(),
                     Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &release);
}

// Each character of the text typed as a key.
inline void KeyClicks(QWidget *target, const QString &text)
{
    for (QChar c : text)
        KeyClick(target, QKeySequence(QString(c).toUpper())[0].key(), QString(c));
}

// Into a field of a shown, active window as Tab brings the operator there, the keys typed, each to
// the field that has the focus. In the keys "\x01" stands for Ctrl+A, "\x7f" for Delete, "\b" for
// Backspace, "\x19" for Ctrl+Delete.
inline void TypeInto(QWidget *field, const QString &keys)
{
    QWidget *window = field->window();
    if (!window->isVisible())
        window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    field->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(field->hasFocus()) << field->objectName().toStdString();
    for (QChar c : keys) {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : field;
        if (c == u'\x01') {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
            QApplication::sendEvent(target, &press);
        } else if (c == u'\x19') {
            KeyClick(target, Qt::Key_Delete, QString(), Qt::ControlModifier);
        } else if (c == u'\x7f' || c == u'\b') {
            KeyClick(target, c == u'\b' ? Qt::Key_Backspace : Qt::Key_Delete);
        } else {
            KeyClicks(target, QString(c));
        }
    }
}

// TypeInto, then Tab until the field is left.
inline void TypeAndLeave(QWidget *field, const QString &keys)
{
    TypeInto(field, keys);
    for (int i = 0; i < 8 && field->hasFocus(); ++i)
        KeyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_FALSE(field->hasFocus()) << field->objectName().toStdString();
}

// A left click at a point of the widget, pressed and released as the mouse does.
inline void MouseClick(QWidget *target, const QPoint &at)
{
    const QPointF local(at);
    const QPointF global(target->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

// Tells of each widget of the program as it is drawn, while it lives: what the operator gets to see of
// a window that work keeps busy.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(std::function<void(QWidget *)> drawn) : m_drawn(std::move(drawn))
    {
        QApplication::instance()->installEventFilter(this);
    }
    ~PaintWatch() override { QApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType())
            m_drawn(static_cast<QWidget *>(watched));
        return false;
    }

private:
    std::function<void(QWidget *)> m_drawn;
};

// A drag with the left button held, as the mouse gives it: pressed, moved half way and all the way,
// released.
inline void MouseDrag(QWidget *target, const QPoint &from, const QPoint &to)
{
    const auto send = [target](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    };
    send(QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

} // namespace tnk::test
