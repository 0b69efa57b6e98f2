#pragma once

// The program's private window messages (0x13A0 to 0x13A8) as a Qt event that carries the message
// number, wParam and lParam.
//
// How a window receives them: override QObject::customEvent() and ask MessageEvent::from():
//
//     void TMyForm::customEvent(QEvent *event)
//     {
//         if (auto *m = tnk::messages::MessageEvent::from(event)) {
//             if (m->message() == MsgSpotLine) { ...; m->setResult(1); }
//             return;
//         }
//         TTNKBaseForm::customEvent(event);
//     }
//
// post() queues the event: it is handled later in the event loop (the target's thread), and
// dropped when the target is destroyed first. send() delivers it at once and returns what the
// handler stored with setResult() (0 when it stored nothing).

#include <QEvent>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QtGlobal>

class QMdiArea;

namespace tnk::messages {

using WParam = quintptr;
using LParam = qintptr;

class MessageEvent : public QEvent {
public:
    MessageEvent(uint message, WParam wParam, LParam lParam);

    // The one event type of every private message (registered on first use).
    static QEvent::Type eventType();
    // The event as a message, or nullptr when it is some other event.
    static MessageEvent *from(QEvent *event);

    uint message() const { return m_message; }
    WParam wParam() const { return m_wParam; }
    LParam lParam() const { return m_lParam; }

    // The answer of a sent message.
    qintptr result() const { return m_result; }
    void setResult(qintptr result) { m_result = result; }

private:
    uint m_message;
    WParam m_wParam;
    LParam m_lParam;
    qintptr m_result = 0;
};

// Queues the message for the target; false when there is no target.
bool post(QObject *target, uint message, WParam wParam = 0, LParam lParam = 0);
// Delivers the message now and returns the handler's result (0 without a target).
qintptr send(QObject *target, uint message, WParam wParam = 0, LParam lParam = 0);

// The widget of the MDI area's current child window, or nullptr.
QWidget *activeMdiChild(const QMdiArea *area);
// Posts to the MDI area's current child window; false when there is none.
bool postToActiveMdiChild(const QMdiArea *area, uint message, WParam wParam = 0, LParam lParam = 0);

// Every target in the order given. Targets destroyed meanwhile (a handler may close a window) are
// skipped. broadcastSend finishes each target's handling before it moves to the next.
void broadcastPost(const QList<QPointer<QObject>> &targets, uint message, WParam wParam = 0,
                   LParam lParam = 0);
void broadcastSend(const QList<QPointer<QObject>> &targets, uint message, WParam wParam = 0,
                   LParam lParam = 0);

} // namespace tnk::messages
