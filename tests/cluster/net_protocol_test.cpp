// The byte level of the telnet and IRC clients: option negotiation, text decoding, IRC lines.
#include "cluster/irc_message.h"
#include "cluster/received_text.h"
#include "cluster/telnet_layer.h"
#include "cluster_fixture.h"

#include <gtest/gtest.h>

namespace {

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (const int v : values)
        b += char(v);
    return b;
}

constexpr int IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240, TT = 24, ECHO_ = 1,
              SGA = 3, NAWS = 31;

struct TelnetCase {
    const char *name;
    QByteArray in;
    QByteArray data;
    QByteArray reply;
};

TEST(TelnetLayer, TakesCommandsOutOfTheTextAndAnswersThem)
{
    const QByteArray dumbIs = bytes({IAC, SB, TT, 0}) + "dumb" + bytes({IAC, SE});
    const TelnetCase cases[] = {
        {"plain text", "login: ", "login: ", ""},
        {"terminal type offered", bytes({IAC, DO, TT}), "", bytes({IAC, WILL, TT})},
        {"terminal type asked", bytes({IAC, DO, TT, IAC, SB, TT, 1, IAC, SE}), "",
         bytes({IAC, WILL, TT}) + dumbIs},
        {"type not asked before agreed", bytes({IAC, SB, TT, 1, IAC, SE}), "", ""},
        {"other options refused once",
         bytes({IAC, DO, NAWS, IAC, DO, NAWS, IAC, WILL, ECHO_, IAC, WILL, ECHO_}), "",
         bytes({IAC, WONT, NAWS, IAC, DONT, ECHO_})},
        {"refusals are not answered", bytes({IAC, WONT, SGA, IAC, DONT, NAWS}), "", ""},
        {"doubled 255 is data", bytes({'a', IAC, IAC, 'b'}), bytes({'a', IAC, 'b'}), ""},
        {"go-ahead and no-op vanish", bytes({'a', IAC, 249, 'b', IAC, 241, 'c'}), "abc", ""},
        {"NUL after CR dropped", bytes({'a', '\r', 0, 'b'}), "a\rb", ""},
        {"long sub-negotiation read to its end",
         bytes({IAC, SB, TT}) + QByteArray(500, 'x') + bytes({IAC, SE}) + "ok", "ok", ""},
    };
    for (const TelnetCase &c : cases) {
        TTelnetLayer layer;
        QByteArray data, reply;
        layer.Feed(c.in, data, reply);
        EXPECT_EQ(data, c.data) << c.name;
        EXPECT_EQ(reply, c.reply) << c.name;
    }
}

TEST(TelnetLayer, CommandSplitBetweenDeliveries)
{
    TTelnetLayer layer;
    QByteArray data, reply;
    const QByteArray all = "DX" + bytes({IAC, DO, TT}) + " de" + bytes({IAC, IAC});
    for (const char c : all)
        layer.Feed(QByteArray(1, c), data, reply);
    EXPECT_EQ(data, "DX de" + bytes({IAC}));
    EXPECT_EQ(reply, bytes({IAC, WILL, TT}));
    EXPECT_EQ(TTelnetLayer::Escape(bytes({'a', IAC})), bytes({'a', IAC, IAC}));
}

TEST(ReceivedText, Utf8OrElseLatin1EvenWhenSplit)
{
    EXPECT_EQ(DecodeReceivedBytes("Gr\xc3\xbc\xc3\x9f"), QStringLiteral("Grüß"));
    EXPECT_EQ(DecodeReceivedBytes("Gr\xfc\xdf"), QStringLiteral("Grüß"));
    TReceivedTextDecoder d;
    QString text = d.Decode("Gr\xc3");
    text += d.Decode("\xbc\xc3\x9f");
    EXPECT_EQ(text, QStringLiteral("Grüß"));
    TReceivedTextDecoder old;
    EXPECT_EQ(old.Decode("73 de \xd6"
                         "E1XYZ"),
              QStringLiteral("73 de ÖE1XYZ"));
}

TEST(IRCMessage, SenderCommandAndParameters)
{
    TIRCMessage m;
    ASSERT_TRUE(TIRCMessage::Parse(":dxs!bot@host.net PRIVMSG #CQDX :N0CALL 14025.0 XX9XX cq1234Z\r\n", m));
    EXPECT_EQ(m.Nick, "dxs");
    EXPECT_EQ(m.User, "bot");
    EXPECT_EQ(m.Host, "host.net");
    EXPECT_EQ(m.Command, "PRIVMSG");
    EXPECT_EQ(m.Params, QStringList({"#CQDX", "N0CALL 14025.0 XX9XX cq1234Z"}));

    ASSERT_TRUE(TIRCMessage::Parse("@time=x :irc.net 433 * DL1ABC1 :Nickname is already in use", m));
    EXPECT_EQ(m.Numeric(), 433);
    EXPECT_EQ(m.Param(1), "DL1ABC1");
    EXPECT_EQ(m.Nick, "irc.net");

    ASSERT_TRUE(TIRCMessage::Parse("ping :token", m));
    EXPECT_EQ(m.Command, "PING");
    EXPECT_EQ(m.Param(0), "token");
    EXPECT_FALSE(TIRCMessage::Parse(":prefix.only", m));
    EXPECT_FALSE(TIRCMessage::Parse("", m));

    // at most 15 parameters: the last takes the rest
    ASSERT_TRUE(TIRCMessage::Parse("X 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17", m));
    EXPECT_EQ(m.Params.size(), 15);
    EXPECT_EQ(m.Params.last(), "15 16 17");
}

TEST(IRCMessage, LinesAreCutAt512BytesAndTheRestDropped)
{
    TIRCLineSplitter splitter;
    std::vector<QByteArray> lines;
    const auto take = [&lines](const QByteArray &l) { lines.push_back(l); };
    splitter.Feed("PING :a\r\nPI", take);
    splitter.Feed("NG :b\n", take);
    splitter.Feed(QByteArray(1000, 'x') + "\r\nPING :c\r\n", take);
    // a megabyte without a line end keeps nothing beyond one line
    for (int i = 0; i < 1024; ++i)
        splitter.Feed(QByteArray(1024, 'y'), take);
    splitter.Feed("\nPING :d\n", take);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "PING :a");
    EXPECT_EQ(lines[1], "PING :b");
    EXPECT_EQ(lines[2], QByteArray(512, 'x'));
    EXPECT_EQ(lines[3], "PING :c");
    EXPECT_EQ(lines[4], QByteArray(512, 'y'));
    EXPECT_EQ(lines[5], "PING :d");
    // a multi-byte character is not cut in half
    TIRCLineSplitter s2;
    std::vector<QByteArray> l2;
    s2.Feed(QByteArray(511, 'a') + "\xc3\xbc" + "zz\n", [&l2](const QByteArray &l) { l2.push_back(l); });
    ASSERT_EQ(l2.size(), 1u);
    EXPECT_EQ(l2[0], QByteArray(511, 'a'));
}

TEST(IRCMessage, ColourCodesCTCPAndSafeLines)
{
    const QChar c3(3);
    EXPECT_EQ(StripColourCodes(c3 + QStringLiteral("0,6WWV: SFI=75 ") + c3 + QStringLiteral("4A=5")),
              "WWV: SFI=75 A=5");
    EXPECT_EQ(StripColourCodes(QStringLiteral("\x02"
                                              "bold\x0f ") +
                               c3 + QStringLiteral("12,15x")),
              "bold x");
    EXPECT_EQ(StripColourCodes(c3 + QStringLiteral(",5")), ",5"); // a comma without a foreground stays
    QString command, argument;
    ASSERT_TRUE(SplitCTCP(QStringLiteral("\x01version\x01"), command, argument));
    EXPECT_EQ(command, "VERSION");
    EXPECT_TRUE(argument.isEmpty());
    EXPECT_FALSE(SplitCTCP(QStringLiteral("hello"), command, argument));
    EXPECT_EQ(SafeIRCLine(QStringLiteral("PRIVMSG #a :x\r\nQUIT :y")), "PRIVMSG #a :xQUIT :y");
    EXPECT_EQ(SafeIRCLine(QString(600, u'a')).size(), 510);
}

} // namespace
