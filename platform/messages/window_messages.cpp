#include "platform/messages/window_messages.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace tnk::messages {

MessageEvent::MessageEvent(uint message, WParam wParam, LParam lParam)
    : QEvent(eventType()), m_message(message), m_wParam(wParam), m_lParam(lParam)
{
}

QEvent::Type MessageEvent::eventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

MessageEvent *MessageEvent::from(QEvent *event)
{
    return event && event->type() == eventType() ? static_cast<MessageEvent *>(event) : nullptr;
}

bool post(QObject *target, uint message, WParam wParam, LParam lParam)
{
    if (!target)
        return false;
    QCoreApplication::postEvent(target, new MessageEvent(message, wParam, lParam));
    return true;
}

qintptr send(QObject *target, uint message, WParam wParam, LParam lParam)
{
    if (!target)
        return 0;
    MessageEvent event(message, wParam, lParam);
    QCoreApplication::sendEvent(target, &event);
    return event.result();
}

QWidget *activeMdiChild(const QMdiArea *area)
{
    if (!area)
        return nullptr;
    // The current child stays current while the application is in the background, as an MDI
    // frame's active child does.
    const QMdiSubWindow *sub = area->currentSubWindow();
    return sub ? sub->widget() : nullptr;
}

bool postToActiveMdiChild(const QMdiArea *area, uint message, WParam wParam, LParam lParam)
{
    return post(activeMdiChild(area), message, wParam, lParam);
}

void broadcastPost(const QList<QPointer<QObject>> &targets, uint message, WParam wParam, LParam lParam)
{
    for (const auto &t : targets)
        if (t)
            post(t.data(), message, wParam, lParam);
}

void broadcastSend(const QList<QPointer<QObject>> &targets, uint message, WParam wParam, LParam lParam)
{
    for (const auto &t : targets)
        if (t)
            send(t.data(), message, wParam, lParam);
}

} // namespace tnk::messages
