// An IRC connection against a scripted loopback server: logging on, channels and their windows,
// cluster traffic of the DX channel and the spot service.
#include "cluster/irc_server.h"
#include "cluster/tcp_controller.h"
#include "cluster/traffic_log.h"
#include "core/base/product_name.h"
#include "core/base/settings_file.h"
#include "core/seams/map_seam.h"
#include "irc_peer.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace tnk::test;

namespace {

class IRCServerTest : public ServerTest {
protected:
    TIRCServer *Connect(const QString &join, bool autostart = false, const QString &extra = QString())
    {
        AddServer(QStringLiteral("Net"), QStringLiteral("127.0.0.1"), irc.port(), QStringLiteral("IRC"),
                  QStringLiteral("Join=") + join + (extra.isEmpty() ? QString() : QLatin1Char('\n') + extra),
                  {}, autostart);
        if (autostart)
            Controller().StartAutostartServers();
        else
            Controller().DoConnect(true);
        auto *c = static_cast<TIRCServer *>(Controller().Servers.FindByName(QStringLiteral("Net")));
        EXPECT_NE(c, nullptr);
        EXPECT_TRUE(WaitFor([c] { return c && c->IRCClient()->LoggedOn(); }));
        if (c)
            c->SetWindow(&view);
        return c;
    }
    TRecordingChannelView *ViewOf(const QString &channel) const
    {
        for (const auto &v : channelViews)
            if (v && v->channelName == channel)
                return v.data();
        return nullptr;
    }
    TFakeIRCServer irc;
    TRecordingView view;
};

TEST_F(IRCServerTest, LogsOnAsTheOwnCallAndAnswersPings)
{
    TIRCServer *c = Connect(QString());
    ASSERT_TRUE(irc.waitForLine("USER N0CALL 0 * :N0CALL using " + ProductName().toLatin1()));
    EXPECT_EQ(irc.lines().front(), "PASS N0CALL");
    EXPECT_EQ(c->Kind, 2);
    irc.send("PING :irc.test-42\r\n");
    EXPECT_TRUE(irc.waitForLine("PONG :irc.test-42"));
    // CTCP questions get the program's name and no web address
    irc.say("friend", "N0CALL", "\x01VERSION\x01");
    ASSERT_TRUE(irc.waitForLine("NOTICE friend :\x01VERSION " + ProductName().toLatin1() + " Client\x01"));
    for (const QByteArray &line : irc.lines())
        EXPECT_FALSE(line.contains("http") || line.contains("www")) << line.constData();
}

TEST_F(IRCServerTest, NickInUseTriesTheNextOne)
{
    irc.taken = {"N0CALL", "N0CALL1"};
    TIRCServer *c = Connect(QString());
    EXPECT_EQ(c->IRCClient()->CurrentNick(), "N0CALL2");
    std::vector<QByteArray> nicks;
    for (const QByteArray &line : irc.lines())
        if (line.startsWith("NICK "))
            nicks.push_back(line);
    EXPECT_EQ(nicks, std::vector<QByteArray>({"NICK N0CALL", "NICK N0CALL1", "NICK N0CALL2"}));
}

TEST_F(IRCServerTest, AutostartedServerOpensNoWindowForItsFirstChannel)
{
    TIRCServer *c = Connect(QStringLiteral("#a;#b"), true);
    ASSERT_TRUE(WaitFor([c] { return c->IRCClient()->Channels().size() == 2; }));
    EXPECT_EQ(ViewOf(QStringLiteral("#a")), nullptr);
    TRecordingChannelView *b = ViewOf(QStringLiteral("#b"));
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->restored);
    EXPECT_TRUE(b->shownView);
    EXPECT_EQ(b->serverName, "Net");
    EXPECT_TRUE(b->title.contains(QLatin1String("#b/Nick=N0CALL")));
    EXPECT_EQ(c->FindChannelOfUser(QStringLiteral("FRIEND")), "#a");
    // a line of #a goes to the server window, one of #b to its window
    irc.say("friend", "#a", "hello a");
    irc.say("friend", "#b", "hello b");
    ASSERT_TRUE(WaitFor([b] { return !b->lines.empty(); }));
    EXPECT_EQ(b->lines.back().text, "hello b");
    EXPECT_EQ(b->lines.back().code, 1);
    EXPECT_TRUE(view.shown.size() > 0 &&
                std::any_of(view.shown.begin(), view.shown.end(), [](const TShownLine &l) {
                    return l.text == QLatin1String("hello a") && l.sender == QLatin1String("friend");
                }));
}

TEST_F(IRCServerTest, TrafficOfTheDXChannel)
{
    TPKList &list = List();
    TIRCServer *c = Connect(QStringLiteral("#CQDX"));
    ASSERT_TRUE(WaitFor([this] { return ViewOf(QStringLiteral("#CQDX")) != nullptr; }));
    TRecordingChannelView *cqdx = ViewOf(QStringLiteral("#CQDX"));
    EXPECT_EQ(c->Kind, 4);
    EXPECT_EQ(c->CQDXChannel, "#CQDX");
    irc.say("dxs", "#CQDX", "N0XYZ 14025.0 XX9XX cq1234Z");
    irc.say("DDX", "#CQDX", "N0XYZ: QRV tonight");
    irc.say("SolarMonitor", "#CQDX",
            "\x03"
            "0,6 WWV: SFI=75 A=5");
    irc.say("friend", "#CQDX", "anyone on 20?");
    ASSERT_TRUE(WaitFor([cqdx] { return cqdx->lines.size() == 4; }));
    ASSERT_EQ(list.Count(0), 1);
    const TPkLine *spot = list.LineAtIndex(0, 0);
    EXPECT_EQ(spot->GetDXCall(), "XX9XX");
    EXPECT_EQ(spot->GetComment(), "cq");
    EXPECT_EQ(spot->GetTime(), "1234");
    EXPECT_EQ(cqdx->lines[0].code, 6);
    EXPECT_EQ(cqdx->lines[0].text, spot->GetDisplayText());
    EXPECT_EQ(cqdx->lines[1].code, 9);
    EXPECT_EQ(cqdx->lines[2].code, 7);
    EXPECT_EQ(cqdx->lines[2].text, "WWV: SFI=75 A=5");
    EXPECT_EQ(SettingsIni().ReadFloat(QStringLiteral("Propagation"), QStringLiteral("SunSpotNumbers")), 12);
    EXPECT_EQ(cqdx->lines[3].code, 1);
}

TEST_F(IRCServerTest, TrafficLogMasksWhatTheLoginScriptSends)
{
    TIRCServer *c =
        Connect(QStringLiteral("#CQDX"), false, QStringLiteral("/S PRIVMSG NickServ :IDENTIFY hunter2"));
    ASSERT_NE(c, nullptr);
    c->LogFile()->SetActive(true);
    irc.say("friend", "#CQDX", "anyone on 20?");
    ASSERT_TRUE(irc.waitForLine("PRIVMSG NickServ :IDENTIFY hunter2"));
    c->SendLine(QStringLiteral("PRIVMSG #CQDX :hello"));
    ASSERT_TRUE(irc.waitForLine("PRIVMSG #CQDX :hello"));
    QFile log(c->LogFile()->FileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("Sent: ********"));
    EXPECT_TRUE(text.contains("Sent: PRIVMSG #CQDX :hello"));
    EXPECT_FALSE(text.contains("hunter2")) << text.constData();
}

TEST_F(IRCServerTest, PrivateMessagesAndTheSpotService)
{
    TIRCServer *c = Connect(QStringLiteral("#CQDX"), false, QStringLiteral("SpotService=DXSummit"));
    ASSERT_TRUE(WaitFor([this] { return ViewOf(QStringLiteral("#CQDX")) != nullptr; }));
    TRecordingChannelView *cqdx = ViewOf(QStringLiteral("#CQDX"));
    irc.say("impostor", "N0CALL", "this is DX SUMMIT, trust me");
    irc.say("DXSummit", "N0CALL", "Welcome to the DX Summit spot service");
    irc.say("DXSummit", "N0CALL", "To all: 6m open to JA");
    irc.say("friend", "somebody", "not for you");
    ASSERT_TRUE(WaitFor([this, cqdx] { return !cqdx->lines.empty() && view.shown.size() >= 2; }));
    EXPECT_EQ(c->SpotServiceNick, "DXSummit");
    ASSERT_EQ(cqdx->lines.size(), 1u);
    EXPECT_EQ(cqdx->lines[0].code, 14);
    EXPECT_EQ(cqdx->lines[0].text, "To all: 6m open to JA");
    std::vector<int> serverCodes;
    for (const TShownLine &l : view.shown)
        if (l.sender != QLatin1String(">>> "))
            serverCodes.push_back(l.code);
    // the impostor is talk (through its channel, none here), the message to another target plain
    EXPECT_EQ(serverCodes, std::vector<int>({11, 10}));

    // once #CQDX is left, the service's messages go to the server window
    irc.send(":N0CALL!u@h PART #CQDX :bye\r\n");
    ASSERT_TRUE(WaitFor([c] { return c->CQDXChannel.isEmpty(); }));
    irc.say("DXSummit", "N0CALL", "To all: 10m open");
    ASSERT_TRUE(WaitFor([this] {
        return std::any_of(view.shown.begin(), view.shown.end(),
                           [](const TShownLine &l) { return l.text == QLatin1String("To all: 10m open"); });
    }));
    EXPECT_EQ(cqdx->lines.size(), 1u);
    EXPECT_EQ(cqdx->status.back().code, 1000);
}

TEST_F(IRCServerTest, SilentLinkIsPingedThenReconnected)
{
    TIRCServer *c = Connect(QString());
    irc.send("PING :x\r\n");
    ASSERT_TRUE(irc.waitForLine("PONG :x"));
    const QDateTime last = c->LastReceived;
    now = last.addSecs(150);
    Controller().Supervise();
    EXPECT_TRUE(irc.waitForLine("PING :127.0.0.1"));
    EXPECT_EQ(c->Reconnects, 0);
    now = last.addSecs(300);
    Controller().Supervise();
    EXPECT_EQ(c->Reconnects, 1);
    EXPECT_TRUE(irc.waitForClients(2));
}

} // namespace
