#include "core/widgets/job_close_guard.h"

#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QTimer>
#include <QWidget>

TJobCloseGuard::TJobCloseGuard(QWidget *window, std::function<void()> stop)
    : QObject(window), m_window(window), m_stop(std::move(stop))
{
}

TJobCloseGuard::~TJobCloseGuard()
{
    for (const QPointer<QWidget> &w : std::as_const(m_watched))
        if (w)
            w->removeEventFilter(this);
}

bool TJobCloseGuard::HoldClose()
{
    if (!Running())
        return false;
    Hold(m_window);
    return true;
}

void TJobCloseGuard::Hold(QWidget *toClose)
{
    // The outermost window asked for goes; the window inside it goes with it.
    if (!m_closeAfter || (toClose && toClose->isAncestorOf(m_closeAfter)))
        m_closeAfter = toClose;
    if (m_stop)
        m_stop();
}

void TJobCloseGuard::Begin()
{
    if (m_depth++ > 0 || !m_window)
        return;
    // An MDI frame hands its close to the window inside it; a form embedded in a page goes with the window
    // around it.
    for (QWidget *w = m_window; w; w = w->parentWidget()) {
        if (qobject_cast<QMdiSubWindow *>(w))
            break;
        w->installEventFilter(this);
        m_watched << w;
        if (w->isWindow())
            break;
    }
}

void TJobCloseGuard::End()
{
    if (--m_depth > 0)
        return;
    for (const QPointer<QWidget> &w : std::as_const(m_watched))
        if (w)
            w->removeEventFilter(this);
    m_watched.clear();
    // Posted: the code that ran the job still uses the window on its way out.
    if (m_closeAfter)
        QTimer::singleShot(0, m_closeAfter, [guard = QPointer<TJobCloseGuard>(this), target = m_closeAfter] {
            if (guard)
                guard->m_closeAfter = nullptr;
            if (target)
                target->close();
        });
}

bool TJobCloseGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Close && Running()) {
        event->ignore();
        Hold(qobject_cast<QWidget *>(watched));
        return true;
    }
    return QObject::eventFilter(watched, event);
}

TJobCloseGuard::TRun::TRun(TJobCloseGuard &guard) : m_guard(&guard)
{
    guard.Begin();
}

TJobCloseGuard::TRun::~TRun()
{
    if (m_guard)
        m_guard->End();
}
