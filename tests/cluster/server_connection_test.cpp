// A telnet connection against loopback nodes the test starts: connect loop, login script, received
// text, supervision.
#include "cluster/server_connection.h"
#include "cluster/tcp_controller.h"
#include "cluster/telnet_client.h"
#include "cluster/traffic_log.h"
#include "server_fixture.h"

#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace tnk::test;

namespace {

class ServerConnectionTest : public ServerTest {
protected:
    // Connects a row to the node and waits until the node has the client.
    TServerConnection *ConnectTo(TFakePeer &node, const QString &name, const QString &script = QString())
    {
        const int before = node.clientCount();
        AddServer(name, QStringLiteral("127.0.0.1"), node.port(), QStringLiteral("DXC"), script);
        TServerConnection *c = Controller().DoConnect(true);
        EXPECT_NE(c, nullptr);
        EXPECT_TRUE(node.waitForClients(before + 1));
        EXPECT_TRUE(WaitFor([c] { return c->IsConnected(); }));
        if (c)
            c->SetWindow(&view);
        return c;
    }
    TRecordingView view;
};

TEST_F(ServerConnectionTest, RefusedHostOffersTheAlternatesInTurn)
{
    AddServer(QStringLiteral("Node"), QStringLiteral("127.0.0.1"), ClosedPort(), QStringLiteral("DXC"),
              QString(), QStringLiteral("127.0.0.2;\n127.0.0.3;\n"));
    TServerConnection *c = Controller().DoConnect(true);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(WaitFor([c] { return !c->ConnectLoopRunning; }));
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0], "Error  Connection refused while connecting to 127.0.0.1\r\n"
                        "Would you like to try the alternate Host 127.0.0.2 ?");
    EXPECT_TRUE(boxes[1].endsWith(
        QLatin1String("to 127.0.0.2\r\nWould you like to try the alternate Host 127.0.0.3 ?")));
    EXPECT_EQ(c->AltHostIndex, 1);
    EXPECT_EQ(c->LastErrorCode, TNetClient::kConnectionRefused);
    EXPECT_FALSE(c->NoAutoReconnect);
    // the next connect starts over at the first alternate
    c->Connect();
    EXPECT_TRUE(WaitFor([c] { return !c->ConnectLoopRunning; }));
    ASSERT_EQ(boxes.size(), 4);
    EXPECT_TRUE(boxes[2].endsWith(
        QLatin1String("to 127.0.0.3\r\nWould you like to try the alternate Host 127.0.0.2 ?")));
}

TEST_F(ServerConnectionTest, DecliningTheAlternateStopsAutomaticReconnection)
{
    answer = TMsgBox::No;
    AddServer(QStringLiteral("Node"), QStringLiteral("127.0.0.1"), ClosedPort(), QStringLiteral("DXC"),
              QString(), QStringLiteral("127.0.0.2;\n"));
    TServerConnection *c = Controller().DoConnect(true);
    ASSERT_TRUE(WaitFor([c] { return !c->ConnectLoopRunning; }));
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_TRUE(c->NoAutoReconnect);
    EXPECT_EQ(c->ClientHost(), "127.0.0.2");
    now = now.addSecs(600);
    Controller().Supervise();
    EXPECT_FALSE(c->ConnectLoopRunning);
    EXPECT_EQ(c->Reconnects, 0);
}

TEST_F(ServerConnectionTest, LoginScriptWaitsForItsPromptAndSendsTheCall)
{
    TFakePeer node;
    TServerConnection *c =
        ConnectTo(node, QStringLiteral("Node"), QStringLiteral("/W login\n/S $$$$\n/T 5\n/K sh/time"));
    node.send("Welcome to DB0XYZ\r\n");
    ASSERT_TRUE(WaitFor([this] { return view.received().contains(QStringLiteral("Welcome to DB0XYZ")); }));
    EXPECT_TRUE(node.lines().empty());
    // a prompt without a line end reaches the script at once
    node.send("Please enter your call: ");
    EXPECT_TRUE(node.waitForLine("N0CALL"));
    EXPECT_EQ(c->CallUsed, "N0CALL");
    EXPECT_EQ(c->SSID, 0);
    EXPECT_EQ(c->KeepAliveMinutes, 5);
    EXPECT_EQ(c->KeepAliveText, "sh/time");
    EXPECT_FALSE(c->ScriptRunning());
    // the call went out masked in the echo
    ASSERT_FALSE(view.added.empty());
    EXPECT_EQ(view.added.back().text, TTrafficLog::Masked());
    EXPECT_EQ(view.added.back().code, 15);
}

TEST_F(ServerConnectionTest, EachConnectionTakesTheNextSSID)
{
    TFakePeer node;
    QStringList sent;
    for (int i = 0; i < 11; ++i) {
        ConnectTo(node, QStringLiteral("S%1").arg(i), QStringLiteral("/S $$$$"));
        node.send("login: ");
        ASSERT_TRUE(WaitFor([&node] { return !node.lines().empty(); }));
        sent << QString::fromLatin1(node.lines().front());
    }
    EXPECT_EQ(sent, QStringList({"N0CALL", "N0CALL-1", "N0CALL-2", "N0CALL-3", "N0CALL-4", "N0CALL-5",
                                 "N0CALL-6", "N0CALL-7", "N0CALL-8", "N0CALL-9", "N0CALL"}));
    // a script with its own SSID keeps it and leaves the counter alone
    const int counter = Controller().SSIDCounter();
    TServerConnection *own = ConnectTo(node, QStringLiteral("Own"), QStringLiteral("/S $$$$-3"));
    node.send("login: ");
    EXPECT_TRUE(node.waitForLine("N0CALL-3"));
    EXPECT_EQ(own->SSID, 3);
    EXPECT_EQ(Controller().SSIDCounter(), counter);
}

TEST_F(ServerConnectionTest, KeepAliveMinutesFromTheScript)
{
    struct Case {
        const char *argument;
        int minutes;
    } cases[] = {{"0", 2}, {"x", 2}, {"-4", 2}, {"7", 7}, {"3 min", 3}};
    for (const Case &k : cases) {
        const QStringList settings = {QStringLiteral("Name=T"), QStringLiteral("Type=Std"),
                                      QStringLiteral("Script=Start"),
                                      QStringLiteral("/T ") + QLatin1String(k.argument)};
        TTelnetserver c(SettingsIni(), nullptr, settings);
        c.RunLoginScript(QStringLiteral("anything"), 16);
        EXPECT_EQ(c.KeepAliveMinutes, k.minutes) << k.argument;
        EXPECT_FALSE(c.ScriptRunning());
    }
}

TEST_F(ServerConnectionTest, RefusalOnAnotherPortReconnectsWithTheNextSSID)
{
    TFakePeer node;
    TServerConnection *c = ConnectTo(node, QStringLiteral("Node"), QStringLiteral("/W login\n/S $$$$"));
    node.send("login: ");
    ASSERT_TRUE(node.waitForLine("N0CALL"));
    node.send("Sorry, N0CALL is already connected on another port\r\n");
    ASSERT_TRUE(WaitFor([c] { return c->ReconnectNextSSID; }));
    EXPECT_EQ(c->SSID, 1);
    Controller().Supervise();
    ASSERT_TRUE(node.waitForClients(2));
    node.send("login: ");
    EXPECT_TRUE(node.waitForLine("N0CALL-1"));
    EXPECT_EQ(c->Reconnects, 1);
}

TEST_F(ServerConnectionTest, ResetByThePeerRaisesTheSSIDAndReconnectsOnTheNextTick)
{
    TFakePeer node;
    TServerConnection *c = ConnectTo(node, QStringLiteral("Node"), QStringLiteral("/S $$$$"));
    node.send("login: ");
    ASSERT_TRUE(node.waitForLine("N0CALL"));
    node.reset();
    ASSERT_TRUE(WaitFor([c] { return c->ReconnectNextSSID; }));
    EXPECT_EQ(c->LastErrorCode, 10054);
    EXPECT_EQ(c->SSID, 1);
    EXPECT_FALSE(c->IsConnected());
    Controller().Supervise();
    ASSERT_TRUE(node.waitForClients(2));
    node.send("login: ");
    EXPECT_TRUE(node.waitForLine("N0CALL-1"));
}

TEST_F(ServerConnectionTest, OrderlyCloseIsNoReset)
{
    TFakePeer node;
    TServerConnection *c = ConnectTo(node, QStringLiteral("Node"));
    node.send("73\r\n");
    node.client()->disconnectFromHost();
    ASSERT_TRUE(WaitFor([c] { return !c->IsConnected(); }));
    EXPECT_FALSE(c->ReconnectNextSSID);
    EXPECT_EQ(c->SSID, 0);
    // silent past the keep-alive minutes, the dropped link is connected again
    now = now.addSecs(150);
    Controller().Supervise();
    EXPECT_TRUE(node.waitForClients(2));
    EXPECT_EQ(c->Reconnects, 1);
}

TEST_F(ServerConnectionTest, TrafficLogMasksWhatTheScriptSends)
{
    TFakePeer node;
    TServerConnection *c =
        ConnectTo(node, QStringLiteral("My Node/1"), QStringLiteral("/S $$$$\n/S secret!pass"));
    c->LogFile()->SetActive(true);
    node.send("login: ");
    ASSERT_TRUE(node.waitForLine("secretpass"));
    c->SendLine(QStringLiteral("sh/dx"));
    ASSERT_TRUE(node.waitForLine("sh/dx"));
    EXPECT_EQ(c->LogFile()->FileName(), home->file(QStringLiteral("My_Node_1_Log.txt")));
    QFile log(c->LogFile()->FileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("Recv: login: "));
    EXPECT_TRUE(text.contains("Sent: ********"));
    EXPECT_TRUE(text.contains("Sent: sh/dx"));
    EXPECT_FALSE(text.contains("secret"));
    EXPECT_FALSE(text.contains("Sent: N0CALL"));
    EXPECT_EQ(QFile::permissions(log.fileName()) & (QFile::ReadGroup | QFile::ReadOther),
              QFile::Permissions());
}

TEST_F(ServerConnectionTest, LineEndsAndTheUnterminatedRest)
{
    TFakePeer node;
    TServerConnection *c = ConnectTo(node, QStringLiteral("Node"));
    node.send("a\r\nb\rc");
    ASSERT_TRUE(WaitFor([c] { return c->PendingLine == QLatin1String("c"); }));
    EXPECT_EQ(view.received(), QStringList({"a", "b"}));
    // two seconds of silence are not enough, more are
    now = c->LastReceived.addSecs(2);
    Controller().Supervise();
    EXPECT_EQ(c->PendingLine, "c");
    now = c->LastReceived.addSecs(3);
    Controller().Supervise();
    EXPECT_TRUE(c->PendingLine.isEmpty());
    EXPECT_EQ(view.received(), QStringList({"a", "b", "c"}));
    // a line feed alone and a line feed before a carriage return end a line too; a pair across two
    // deliveries ends one line
    node.send("d\ne\n\rf\r");
    ASSERT_TRUE(WaitFor([this] { return view.received().size() == 6; }));
    node.send("\ng\r\n");
    ASSERT_TRUE(WaitFor([this] { return view.received().size() == 7; }));
    EXPECT_EQ(view.received().mid(3), QStringList({"d", "e", "f", "g"}));
}

TEST_F(ServerConnectionTest, SilentLinkGetsItsKeepAliveThenAReconnect)
{
    TFakePeer node;
    TServerConnection *c = ConnectTo(node, QStringLiteral("Node"), QStringLiteral("/K sh/time"));
    node.send("Hello\r\n");
    ASSERT_TRUE(WaitFor([c] { return c->LastReceived.isValid(); }));
    now = c->LastReceived.addSecs(119);
    Controller().Supervise();
    now = c->LastReceived.addSecs(120);
    Controller().Supervise();
    EXPECT_TRUE(node.waitForLine("sh/time"));
    EXPECT_EQ(node.lines().size(), 1u);
    EXPECT_EQ(c->Reconnects, 0);
    now = c->LastReceived.addSecs(240);
    Controller().Supervise();
    EXPECT_EQ(c->Reconnects, 1);
    EXPECT_TRUE(node.waitForClients(2));
}

TEST_F(ServerConnectionTest, NoiseAndEndlessLinesStayBounded)
{
    TFakePeer node;
    TServerConnection *c = ConnectTo(node, QStringLiteral("Node"));
    auto *telnet = static_cast<TTelnetserver *>(c);
    telnet->DataAvailable(QString(100000, u'x'));
    EXPECT_LT(c->PendingLine.size(), TTelnetserver::kMaxPending);
    EXPECT_EQ(view.received().size(), 100000 / TTelnetserver::kMaxPending);
    QByteArray noise(1 << 20, Qt::Uninitialized);
    QRandomGenerator random(7);
    for (char &b : noise)
        b = char(random.bounded(256));
    node.send(noise);
    ASSERT_TRUE(WaitFor([c] { return c->LastReceived.isValid(); }));
    QCoreApplication::processEvents();
    EXPECT_LT(c->PendingLine.size(), TTelnetserver::kMaxPending);
    EXPECT_TRUE(c->IsConnected());
}

} // namespace
