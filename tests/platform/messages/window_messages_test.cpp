#include "platform/messages/window_messages.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStringList>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

using namespace tnk::messages;

namespace {

// A window that logs every message it receives as "name:message:wParam:lParam".
class Recorder : public QWidget {
public:
    Recorder(const QString &name, QStringList &log) : m_name(name), m_log(log) {}
    std::function<void(MessageEvent &)> onMessage;

protected:
    void customEvent(QEvent *event) override
    {
        if (auto *m = MessageEvent::from(event)) {
            m_log << QStringLiteral("%1:%2:%3:%4")
                         .arg(m_name)
                         .arg(m->message(), 0, 16)
                         .arg(m->wParam())
                         .arg(m->lParam());
            if (onMessage)
                onMessage(*m);
            return;
        }
        QWidget::customEvent(event);
    }

private:
    QString m_name;
    QStringList &m_log;
};

TEST(WindowMessages, PostIsQueuedAndCarriesItsParameters)
{
    QStringList log;
    Recorder w("a", log);
    EXPECT_TRUE(post(&w, 0x13A1, 2, -4711));
    EXPECT_TRUE(log.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(log, QStringList{"a:13a1:2:-4711"});
    EXPECT_FALSE(post(nullptr, 0x13A1));
}

TEST(WindowMessages, SendIsDirectAndReturnsTheHandlersResult)
{
    QStringList log;
    Recorder w("a", log);
    w.onMessage = [](MessageEvent &m) { m.setResult(static_cast<qintptr>(m.wParam()) * 10); };
    EXPECT_EQ(send(&w, 0x13A3, 100, 0), 1000);
    EXPECT_EQ(log, QStringList{"a:13a3:100:0"});
    EXPECT_EQ(send(nullptr, 0x13A3, 100), 0);
}

TEST(WindowMessages, PostedMessageOfADestroyedWindowIsDropped)
{
    QStringList log;
    auto w = std::make_unique<Recorder>("a", log);
    post(w.get(), 0x13A4);
    w.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(log.isEmpty());
}

TEST(WindowMessages, BroadcastKeepsOrderAndSkipsWindowsClosedMeanwhile)
{
    QStringList log;
    auto a = std::make_unique<Recorder>("a", log);
    auto b = std::make_unique<Recorder>("b", log);
    auto c = std::make_unique<Recorder>("c", log);
    const QList<QPointer<QObject>> order{c.get(), b.get(), a.get()};

    c->onMessage = [&](MessageEvent &) { b.reset(); }; // the first handler closes the second window
    broadcastSend(order, 0x13A1, 1, 7);
    EXPECT_EQ(log, (QStringList{"c:13a1:1:7", "a:13a1:1:7"}));

    log.clear();
    c->onMessage = nullptr;
    broadcastPost(order, 0x13A4, 0, 3);
    EXPECT_TRUE(log.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(log, (QStringList{"c:13a4:0:3", "a:13a4:0:3"}));
}

TEST(WindowMessages, PostToActiveMdiChildReachesTheCurrentChildOnly)
{
    QStringList log;
    QMdiArea area;
    EXPECT_FALSE(postToActiveMdiChild(&area, 0x13A5, 3));
    EXPECT_FALSE(postToActiveMdiChild(nullptr, 0x13A5, 3));

    auto *first = new Recorder("first", log);
    auto *second = new Recorder("second", log);
    QMdiSubWindow *s1 = area.addSubWindow(first);
    area.addSubWindow(second);
    area.show();
    s1->show();
    second->parentWidget()->show();
    area.setActiveSubWindow(s1);
    EXPECT_EQ(activeMdiChild(&area), first);

    EXPECT_TRUE(postToActiveMdiChild(&area, 0x13A5, 3));
    QCoreApplication::processEvents();
    EXPECT_EQ(log, QStringList{"first:13a5:3:0"});
}

} // namespace
