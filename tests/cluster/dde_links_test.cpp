#include "cluster_fixture.h"

#include "cluster/packet_controller.h"
#include "core/base/dialog_hooks.h"
#include "core/base/settings_file.h"
#include "platform/dde/dde.h"

using namespace tnk::test;
using namespace tnk::dde;

namespace {

QString spot(const QString &call)
{
    return QStringLiteral("DX de N0CALL:  14025.0  %1  CQ  1234Z").arg(call) + kBel;
}

class DdeLinksTest : public ClusterTest {
protected:
    void TearDown() override
    {
        FreeCurrentPacketController();
        ClusterTest::TearDown();
    }
    std::vector<QString> boxes;
    TDialogHookScope hook{[this](const TMessageBoxRequest &r) {
        boxes.push_back(r.text);
        return TMsgBox::Ok;
    }};

    // Pokes lines into the program's own server item, as WinPR and the telnet program do.
    bool PokeProgram(const QString &text)
    {
        TDdeClientConv peer;
        return peer.SetLink(QStringLiteral("TARNWIK5"), QStringLiteral("TNKPACKET")) && peer.OpenLink() &&
               peer.PokeData(QStringLiteral("PACKET"), text);
    }
};

TEST_F(DdeLinksTest, WinPRConnectsTheFlaggedChannelsAndTakesOnlyInfoAndMonitorPokes)
{
    WriteSetting(QStringLiteral("WINPR-CH"), QStringLiteral("01001"));
    TDdeServer winpr(QStringLiteral("WINPR"));
    std::vector<std::unique_ptr<TDdeServerConv>> channels;
    QStringList macros;
    for (int n = 0; n <= 10; ++n) {
        channels.push_back(std::make_unique<TDdeServerConv>(winpr, QStringLiteral("CHANNEL%1").arg(n)));
        QObject::connect(channels.back().get(), &TDdeServerConv::ExecuteMacro,
                         [&macros](const QStringList &l) { macros += l; });
    }
    ASSERT_TRUE(StartWinPR(SettingsIni()));
    EXPECT_EQ(macros,
              (QStringList{"01 DDDE TARNWIK5", "01 CDDE TARNWIK5", "04 DDDE TARNWIK5", "04 CDDE TARNWIK5"}));
    EXPECT_EQ(SettingsIni().ReadString(QStringLiteral("Packet"), QStringLiteral("Packet_Type")), "WinPR");

    ASSERT_TRUE(PokeProgram(QStringLiteral("01:XXXX ") + spot(QStringLiteral("XX1AA"))));
    EXPECT_EQ(GetPKList(SettingsIni())->Count(0), 0);
    ASSERT_TRUE(PokeProgram(QStringLiteral("01:INFO ") + spot(QStringLiteral("XX2BB")) +
                            QStringLiteral("\r\n") + spot(QStringLiteral("XX3CC"))));
    ASSERT_EQ(GetPKList(SettingsIni())->Count(0), 2);
    EXPECT_EQ(GetPKList(SettingsIni())->FindLine(0, 1)->GetDXCall(), "XX3CC");
}

TEST_F(DdeLinksTest, WinPRWithoutFlagsUsesTheMonitorChannel)
{
    TDdeServer winpr(QStringLiteral("WINPR"));
    TDdeServerConv channel0(winpr, QStringLiteral("CHANNEL0"));
    QStringList macros;
    QObject::connect(&channel0, &TDdeServerConv::ExecuteMacro,
                     [&macros](const QStringList &l) { macros += l; });
    EXPECT_TRUE(StartWinPR(SettingsIni()));
    EXPECT_EQ(macros, (QStringList{"00 DDDE TARNWIK5", "00 CDDE TARNWIK5"}));
}

TEST_F(DdeLinksTest, WinPackIgnoresARepeatedMarkerAndTakesFallbackAdvise)
{
    TDdeServer winpack(QStringLiteral("Packet"));
    TDdeServerConv conv(winpack, QStringLiteral("WinpDDE"));
    TDdeServerItem item(conv, QStringLiteral("labDDE2"));
    ASSERT_TRUE(TDDEWINPC::StartPACKET(SettingsIni()));
    TPKList *list = GetPKList(SettingsIni());
    ASSERT_NE(list, nullptr);

    item.SetLines({QStringLiteral("A") + spot(QStringLiteral("XX1AA"))});
    ASSERT_TRUE(WaitFor([&] { return list->Count(0) == 1; }));
    item.SetLines({QStringLiteral("A") + spot(QStringLiteral("XX2BB"))});
    item.SetLines({QStringLiteral("B") + spot(QStringLiteral("XX3CC"))});
    ASSERT_TRUE(WaitFor([&] { return list->Count(0) == 2; }));
    EXPECT_EQ(list->FindLine(0, 1)->GetDXCall(), "XX3CC");

    // WinPack reports its data under another topic: the fallback link still takes it
    winpack.Advise(QStringLiteral("OTHER"), QStringLiteral("labDDE2"), {QStringLiteral("C") + spot("XX4DD")});
    ASSERT_TRUE(WaitFor([&] { return list->Count(0) == 3; }));
    EXPECT_EQ(list->FindLine(0, 2)->GetDXCall(), "XX4DD");
}

TEST_F(DdeLinksTest, GenericLinkSkipsARepeatedFirstLineAndReportsAMissingProgram)
{
    WriteSetting(QStringLiteral("Packet-Server"), QStringLiteral("GENPKT"));
    WriteSetting(QStringLiteral("Packet-Topic"), QStringLiteral("T"));
    WriteSetting(QStringLiteral("Packet-Item"), QStringLiteral("I"));
    EXPECT_FALSE(StartGenericDDE(SettingsIni())); // nobody serves GENPKT
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "NOPACKETCON");

    TDdeServer generic(QStringLiteral("GENPKT"));
    TDdeServerConv conv(generic, QStringLiteral("T"));
    TDdeServerItem item(conv, QStringLiteral("I"));
    ASSERT_TRUE(StartGenericDDE(SettingsIni()));
    TPKList *list = GetPKList(SettingsIni());
    item.SetLines({spot(QStringLiteral("XX1AA"))});
    ASSERT_TRUE(WaitFor([&] { return list->Count(0) == 1; }));
    item.SetLines({spot(QStringLiteral("XX1AA")), spot(QStringLiteral("XX2BB"))});
    item.SetLines({spot(QStringLiteral("XX3CC"))});
    ASSERT_TRUE(WaitFor([&] { return list->Count(0) == 2; }));
    EXPECT_EQ(list->FindLine(0, 1)->GetDXCall(), "XX3CC");
}

TEST_F(DdeLinksTest, TelnetProgramWithEmptyTopicUsesWeb1AndKeepsIt)
{
    TDdeServer telnet(QStringLiteral("DXTELNET"));
    TDdeServerConv conv(telnet, QStringLiteral("WEB:1"));
    TDdeServerItem textin(conv, QStringLiteral("Textin"));
    QStringList announced;
    QObject::connect(&textin, &TDdeServerItem::PokeData, [&] { announced += textin.Lines; });
    StartDDEServer(SettingsIni());
    TTKDDEServer *server = GetDDEServerControl();
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->DDETopic, "WEB:1");
    EXPECT_TRUE(server->Started);
    EXPECT_TRUE(server->PokeData(QStringLiteral("DX XX9XX 14025.0 QSX UP")));
    EXPECT_EQ(announced, QStringList{"DX XX9XX 14025.0 QSX UP"});

    ASSERT_TRUE(PokeProgram(spot(QStringLiteral("XX5EE"))));
    EXPECT_EQ(GetPKList(SettingsIni())->Count(0), 1);

    FreeCurrentPacketController();
    EXPECT_EQ(SettingsIni().ReadString(QStringLiteral("Packet"), QStringLiteral("Topic")), "WEB:1");
}

TEST_F(DdeLinksTest, ClientSectionKeepsTheProgramPath)
{
    WriteSetting(QStringLiteral("Prog_Path"), QStringLiteral("C:\\Prog\\Rot.exe"),
                 QStringLiteral("Rotor-DDE"));
    TTKDDEClient client(SettingsIni());
    client.SetINISection(QStringLiteral("Rotor-DDE"));
    EXPECT_EQ(client.Conversation()->ServiceApplication, "C:\\Prog\\Rot");
    EXPECT_EQ(client.GetServiceName(), "C:\\Prog\\Rot.EXE");
}

} // namespace
