#include "platform/dde/dde.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QElapsedTimer>
#include <QLocalSocket>

#include <gtest/gtest.h>

using namespace tnk::dde;

namespace {

// Runs the event loop until the condition holds or two seconds have passed.
template <typename F> bool waitFor(F done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

class DdeTest : public ::testing::Test {
protected:
    TDdeServer server{QStringLiteral("TNKTESTSRV")};
    TDdeServerConv conv{server, QStringLiteral("TOPIC1")};
    TDdeServerItem item{conv, QStringLiteral("ITEM1")};
};

TEST_F(DdeTest, ExecutePokeAndAdviseBetweenBothEnds)
{
    QStringList executed;
    QObject::connect(&conv, &TDdeServerConv::ExecuteMacro, [&](const QStringList &l) { executed += l; });
    int pokes = 0;
    QObject::connect(&item, &TDdeServerItem::PokeData, [&] { ++pokes; });

    TDdeClientConv client;
    TDdeClientItem clientItem;
    clientItem.SetConversation(&client);
    clientItem.SetItemName(QStringLiteral("item1"));
    ASSERT_TRUE(client.SetLink(QStringLiteral("tnktestsrv"), QStringLiteral("topic1")));
    ASSERT_TRUE(client.OpenLink());
    EXPECT_TRUE(client.ExecuteMacro(QStringLiteral("01 CDDE X"), false));
    EXPECT_EQ(executed, QStringList{QStringLiteral("01 CDDE X")});
    EXPECT_TRUE(client.PokeData(QStringLiteral("ITEM1"), QStringLiteral("A\r\nB")));
    EXPECT_EQ(pokes, 1);
    EXPECT_EQ(item.Lines, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_FALSE(client.PokeData(QStringLiteral("NOITEM"), QStringLiteral("X")));

    int changes = 0;
    QObject::connect(&clientItem, &TDdeClientItem::Changed, [&] { ++changes; });
    item.SetLines({QStringLiteral("L1"), QStringLiteral("L2")});
    ASSERT_TRUE(waitFor([&] { return changes == 1; }));
    EXPECT_EQ(clientItem.Lines, (QStringList{QStringLiteral("L1"), QStringLiteral("L2")}));

    client.CloseLink();
    EXPECT_FALSE(client.IsOpen());
    EXPECT_FALSE(client.ExecuteMacro(QStringLiteral("X"), false));
}

TEST_F(DdeTest, APokeFromAnAdviseHandlerIsAnswered)
{
    TDdeClientConv client;
    TDdeClientItem clientItem;
    clientItem.SetConversation(&client);
    clientItem.SetItemName(QStringLiteral("ITEM1"));
    ASSERT_TRUE(client.SetLink(QStringLiteral("TNKTESTSRV"), QStringLiteral("TOPIC1")) && client.OpenLink());
    int answered = -1;
    QElapsedTimer took;
    QObject::connect(&clientItem, &TDdeClientItem::Changed, [&] {
        if (answered < 0) {
            took.start();
            answered = client.PokeData(QStringLiteral("ITEM1"), QStringLiteral("OFF")) ? 1 : 0;
        }
    });
    item.SetLines({QStringLiteral("ON")});
    ASSERT_TRUE(waitFor([&] { return answered >= 0; }));
    EXPECT_EQ(answered, 1);
    EXPECT_LT(took.elapsed(), client.TimeoutMs);
    EXPECT_EQ(item.Lines, QStringList{QStringLiteral("OFF")});
}

TEST_F(DdeTest, AHotLinkStartsWithTheItemsValue)
{
    item.SetLines({QStringLiteral("7025000")});
    TDdeClientConv client;
    TDdeClientItem clientItem;
    clientItem.SetConversation(&client);
    clientItem.SetItemName(QStringLiteral("ITEM1"));
    ASSERT_TRUE(client.SetLink(QStringLiteral("TNKTESTSRV"), QStringLiteral("TOPIC1")) && client.OpenLink());
    EXPECT_TRUE(waitFor([&] { return clientItem.Lines == QStringList{QStringLiteral("7025000")}; }));
}

TEST_F(DdeTest, NoPeerOrUnknownTopicFailsToOpen)
{
    TDdeClientConv client;
    ASSERT_TRUE(client.SetLink(QStringLiteral("NOSUCHSERVICE"), QStringLiteral("T")));
    EXPECT_FALSE(client.OpenLink());
    client.SetLink(QStringLiteral("TNKTESTSRV"), QStringLiteral("OTHER"));
    EXPECT_FALSE(client.OpenLink());
    EXPECT_FALSE(client.SetLink(QString(), QStringLiteral("T")));
}

TEST_F(DdeTest, AdviseUnderAnotherTopicReachesOnlyTheFallback)
{
    TDdeClientConv plain, fallbackConv;
    TDdeClientItem plainItem, fallbackItem;
    for (auto [c, i] : {std::pair{&plain, &plainItem}, std::pair{&fallbackConv, &fallbackItem}}) {
        i->SetConversation(c);
        i->SetItemName(QStringLiteral("ITEM1"));
        ASSERT_TRUE(c->SetLink(QStringLiteral("TNKTESTSRV"), QStringLiteral("TOPIC1")));
        ASSERT_TRUE(c->OpenLink());
    }
    SetFallbackConversation(&fallbackConv);
    server.Advise(QStringLiteral("ELSEWHERE"), QStringLiteral("ITEM1"), {QStringLiteral("SPOT")});
    ASSERT_TRUE(waitFor([&] { return !fallbackItem.Lines.isEmpty(); }));
    EXPECT_EQ(fallbackItem.Lines, QStringList{QStringLiteral("SPOT")});
    // the plain link had the same chance to read it
    QCoreApplication::processEvents();
    EXPECT_TRUE(plainItem.Lines.isEmpty());
    SetFallbackConversation(nullptr);
}

TEST_F(DdeTest, OversizedFrameDropsThePeerAndOnlyOneServerPerName)
{
    QLocalSocket rogue;
    rogue.connectToServer(SocketName(QStringLiteral("TNKTESTSRV")));
    ASSERT_TRUE(rogue.waitForConnected(1000));
    QByteArray head;
    QDataStream(&head, QIODevice::WriteOnly) << quint32(kMaxFrame + 1);
    rogue.write(head + QByteArray(16, 'x'));
    rogue.flush();
    EXPECT_TRUE(waitFor([&] { return rogue.state() == QLocalSocket::UnconnectedState; }));

    TDdeServer second(QStringLiteral("TNKTESTSRV"));
    EXPECT_FALSE(second.Listen());
    EXPECT_TRUE(server.IsListening());
}

} // namespace
