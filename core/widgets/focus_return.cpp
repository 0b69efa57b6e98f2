#include "core/widgets/focus_return.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <QToolBar>

namespace {

// A window the focus can be in and leave with it: a window of its own or a window of the main window.
bool IsWindowLike(const QWidget *w)
{
    if (qobject_cast<const QMdiSubWindow *>(w))
        return true;
    if (!w->isWindow())
        return false;
    const Qt::WindowType type = w->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen;
}

bool Inside(const QWidget *widget, const QWidget *window)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w == window)
            return true;
        if (w->isWindow())
            return false;
    }
    return false;
}

// The frame of the window of the main window the widget is in; null outside the main window's windows.
const QMdiSubWindow *FrameOf(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (auto *frame = qobject_cast<const QMdiSubWindow *>(w))
            return frame;
    return nullptr;
}

// Whether the field is in a window of the main window other than the one in front: a box closed over
// that one gives the focus back to it, not to a window behind it.
bool BehindAnother(const QWidget *field)
{
    const QMdiSubWindow *frame = FrameOf(field);
    const QMdiArea *area = frame ? frame->mdiArea() : nullptr;
    const QMdiSubWindow *front = area ? area->currentSubWindow() : nullptr;
    return front && front != frame;
}

// Where Qt puts the focus of a window that has no field to give it to: the window or its frame, or the
// first button along the chain.
bool NoField(const QWidget *w)
{
    return !w || IsWindowLike(w) || qobject_cast<const QAbstractButton *>(w);
}

class TFocusReturn : public QObject {
public:
    TFocusReturn()
    {
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { Remember(now); });
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Hide:
            // Not a window minimized by the desktop, which comes back as it was.
            if (watched->isWidgetType() && !event->spontaneous())
                Closing(static_cast<QWidget *>(watched));
            break;
        case QEvent::Show:
            // A window opened in the place of the one that closed keeps the focus it takes.
            if (watched->isWidgetType() && IsWindowLike(static_cast<QWidget *>(watched))) {
                if (m_closing)
                    m_givenOnPurpose = true;
                if (m_activating)
                    m_activationChosen = true;
            }
            break;
        case QEvent::WindowActivate:
            if (watched->isWidgetType())
                Activated(static_cast<QWidget *>(watched));
            break;
        case QEvent::FocusIn: {
            // The next control along the chain and the window brought back by the desktop are not a
            // choice; a focus set by the program or by the operator is.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (m_closing && reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason &&
                reason != Qt::ActiveWindowFocusReason)
                m_givenOnPurpose = true;
            // The operator's click or key into the window that comes back.
            if (m_activating && (reason == Qt::MouseFocusReason || reason == Qt::ShortcutFocusReason))
                m_activationChosen = true;
            // Qt's own pick for a window that comes back with no field to give the focus to: the first
            // control along its chain, which may stand in another of the main window's windows.
            if (m_activating && reason == Qt::ActiveWindowFocusReason)
                m_activationDefault = true;
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    void Remember(QWidget *now)
    {
        if (!now || qobject_cast<QMenu *>(now) || qobject_cast<QMenuBar *>(now) ||
            !IsWindowLike(now->window()))
            return;
        for (const QWidget *w = now; w; w = w->parentWidget())
            if (qobject_cast<const QToolBar *>(w))
                return;
        m_fields.removeIf([now](const QPointer<QWidget> &w) { return !w || w == now; });
        m_fields.prepend(now);
        if (m_fields.size() > 32)
            m_fields.removeLast();
    }

    static bool CanTake(const QWidget *field)
    {
        return field && field->isVisible() && field->isEnabled() && field->window()->isVisible();
    }

    // A window hides: when the field with the focus last was in it, the focus goes back once it settles.
    void Closing(QWidget *window)
    {
        if (!IsWindowLike(window) || m_fields.isEmpty() || !m_fields.constFirst() ||
            !Inside(m_fields.constFirst(), window))
            return;
        m_closed = window;
        m_closing = true;
        m_givenOnPurpose = false;
        QTimer::singleShot(0, this, [this] { Settle(); });
    }

    void Settle()
    {
        const QPointer<QWidget> closed = m_closed;
        m_closed.clear();
        m_closing = false;
        if (m_givenOnPurpose)
            return;
        QWidget *target = nullptr;
        for (const QPointer<QWidget> &field : std::as_const(m_fields)) {
            if (!CanTake(field) || (closed && Inside(field, closed)) || BehindAnother(field))
                continue;
            target = field;
            break;
        }
        if (!target)
            return;
        // The program may have put the focus into another field of that window before the window was
        // active again (a save answered in the box starts the next QSO at its first field): that stands.
        if (QWidget *chosen = target->window()->focusWidget();
            chosen && chosen != target && CanTake(chosen) && FrameOf(chosen) == FrameOf(target) &&
            !(closed && Inside(chosen, closed)))
            target = chosen;
        if (QApplication::focusWidget() == target)
            return;
        // A dialog still open in front keeps the focus.
        if (QWidget *modal = QApplication::activeModalWidget(); modal && target->window() != modal)
            return;
        if (target->window() != QApplication::activeWindow())
            target->window()->activateWindow();
        target->setFocus(Qt::OtherFocusReason);
    }

    // A window comes back to the front (a window that was over it went): the field it had gets the focus
    // again where Qt would leave it on no field or on a button the operator never chose.
    void Activated(QWidget *window)
    {
        if (!window->isWindow() || !IsWindowLike(window))
            return;
        m_activationField.clear();
        for (const QPointer<QWidget> &field : std::as_const(m_fields))
            if (field && field->window() == window) {
                m_activationField = field;
                break;
            }
        if (!m_activationField)
            return;
        m_activated = window;
        m_activating = true;
        m_activationChosen = false;
        m_activationDefault = false;
        // The window of the main window in front as it comes back, before Qt's pick can change it.
        const QMdiSubWindow *frame = FrameOf(m_activationField);
        m_activationFront = frame && frame->mdiArea() ? frame->mdiArea()->currentSubWindow() : nullptr;
        QTimer::singleShot(0, this, [this] { SettleActivation(); });
    }

    void SettleActivation()
    {
        const QPointer<QWidget> window = m_activated;
        const QPointer<QWidget> field = m_activationField;
        m_activated.clear();
        m_activationField.clear();
        m_activating = false;
        if (m_activationChosen || !window || !CanTake(field) || QApplication::activeWindow() != window)
            return;
        // Only where the focus stands in no window of the main window, or in the field's own window, or
        // where Qt put it by itself on a button or the frame of another of its windows (the first along
        // the chain) while the field's window was the one in front.
        QWidget *now = QApplication::focusWidget();
        const QMdiSubWindow *fieldFrame = FrameOf(field);
        const bool pickedAway = m_activationDefault && fieldFrame && fieldFrame == m_activationFront;
        if (now == field || !NoField(now) ||
            (now && now != window && FrameOf(now) != fieldFrame && !pickedAway))
            return;
        field->setFocus(Qt::OtherFocusReason);
    }

    // The fields that had the focus, the latest first.
    QList<QPointer<QWidget>> m_fields;
    // The window that closed with the focus in it (gone with it when it was deleted), until the focus has
    // settled.
    QPointer<QWidget> m_closed;
    bool m_closing = false;
    bool m_givenOnPurpose = false;
    // The window that came back to the front and the field it had, until the focus has settled.
    QPointer<QWidget> m_activated;
    QPointer<QWidget> m_activationField;
    bool m_activating = false;
    bool m_activationChosen = false;
    bool m_activationDefault = false; // the focus it has came from Qt's own pick
    QPointer<const QMdiSubWindow> m_activationFront;
};

} // namespace

void InstallFocusReturn()
{
    static QPointer<TFocusReturn> installed;
    if (!installed && qApp) {
        installed = new TFocusReturn;
        installed->setParent(qApp);
    }
}
