// The DX announcement from the QSO entry window: over an AGW engine, or one of the open telnet and
// IRC connections on loopback, or a message when there is no link at all.

#include "../irc_peer.h"

#include "cluster/agw_link.h"
#include "cluster/irc_server.h"
#include "cluster/packet_controller.h"
#include "cluster/tcp_controller.h"
#include "cluster/ui/cluster_services.h"
#include "cluster/ui/dx_announce_dialog.h"
#include "core/base/settings_file.h"
#include "core/seams/cluster_seam.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace tnk::test;

namespace {

class DXAnnounce : public ServerTest {
protected:
    void TearDown() override
    {
        FreeCurrentPacketController();
        ResetClusterSeam();
        ServerTest::TearDown();
    }
    TServerConnection *Connect(const QString &name, quint16 port, const QString &type = QStringLiteral("DXC"),
                               const QString &script = QString())
    {
        AddServer(name, QStringLiteral("127.0.0.1"), port, type, script);
        TServerConnection *c = Controller().DoConnect(false);
        EXPECT_TRUE(WaitFor([c] { return c && c->IsConnected(); }));
        return c;
    }
    // The node greets, so that the connection sends.
    static void Greet(TFakePeer &peer, TServerConnection *c)
    {
        peer.send("Welcome\r\n");
        EXPECT_TRUE(WaitFor([c] { return !c->Connecting; }));
    }
    // Opens the dialog through the cluster seam as the QSO entry window does; the dialog is handed to
    // the function while it is shown.
    void Announce(const QString &call, const QString &kHz, const std::function<void(TDXAnnouncedlg &)> &does)
    {
        RegisterClusterServices();
        TDialogHookScope modal(
            [this](const TMessageBoxRequest &r) {
                boxes << r.text;
                return TMsgBox::Ok;
            },
            [&](QDialog &d) {
                if (auto *dlg = qobject_cast<TDXAnnouncedlg *>(&d))
                    does(*dlg);
                else
                    ADD_FAILURE() << "unexpected dialog";
                return int(QDialog::Rejected);
            });
        ClusterSeam().ShowDXAnnounceDialog(call, kHz);
    }
    TFakePeer node;
};

TEST_F(DXAnnounce, WithoutAnyLinkOnlyAMessage)
{
    bool opened = false;
    Announce(QStringLiteral("DL1ABC"), QStringLiteral("14025.5"), [&](TDXAnnouncedlg &) { opened = true; });
    EXPECT_FALSE(opened);
    EXPECT_EQ(boxes, QStringList({"Packet is not active or announce is not supported by Packet Connection"}));
}

TEST_F(DXAnnounce, GoesOverTheSelectedConnectionAndRemembersIt)
{
    TFakePeer other;
    TServerConnection *zulu = Connect(QStringLiteral("Zulu"), node.port());
    TServerConnection *alpha = Connect(QStringLiteral("Alpha"), other.port());
    ASSERT_TRUE(zulu && alpha && node.waitForClients(1) && other.waitForClients(1));
    Greet(node, zulu);
    Greet(other, alpha);
    Announce(QStringLiteral("dl1abc"), QStringLiteral("14025,5"), [&](TDXAnnouncedlg &dlg) {
        EXPECT_EQ(dlg.AnnounceMode(), TDXAnnouncedlg::TelnetMode);
        EXPECT_EQ(dlg.CallEdit()->text(), "DL1ABC");
        // sorted, the first one proposed
        ASSERT_EQ(dlg.ServerList()->count(), 2);
        EXPECT_EQ(dlg.ServerList()->item(0)->text(), "Alpha");
        EXPECT_EQ(dlg.ServerList()->currentItem()->text(), "Alpha");
        dlg.ServerList()->setCurrentRow(1);
        dlg.AnnounceBtn()->click();
        EXPECT_TRUE(dlg.isVisible() || !dlg.result()); // announcing does not close
    });
    // an empty remark leaves the blank after the call
    EXPECT_TRUE(node.waitForLine("DX 14025.5 DL1ABC "));
    EXPECT_TRUE(other.lines().empty());
    EXPECT_EQ(SettingsIni().ReadString(QStringLiteral("TelnetForms"), QStringLiteral("AnnounceServer")),
              "Zulu");

    // the next time the remembered one is selected; missing call or QRG sends nothing
    Announce(QStringLiteral("DL1ABC"), QString(), [&](TDXAnnouncedlg &dlg) {
        EXPECT_EQ(dlg.ServerList()->currentItem()->text(), "Zulu");
        dlg.AnnounceBtn()->click();
        dlg.QRGEdit()->setText(QStringLiteral("7001"));
        dlg.RemarkEdit()->setText(QStringLiteral(" up 2 "));
        dlg.AnnounceBtn()->click();
    });
    EXPECT_EQ(boxes, QStringList({"Call and QRG are needed for a DX-Announcement"}));
    EXPECT_TRUE(node.waitForLine("DX 7001 DL1ABC up 2"));
}

TEST_F(DXAnnounce, JoinedDXChannelGetsTheSpotAsACTCPRequest)
{
    TFakeIRCServer irc;
    AddServer(QStringLiteral("Net"), QStringLiteral("127.0.0.1"), irc.port(), QStringLiteral("IRC"),
              QStringLiteral("Join=#CQDX"));
    auto *c = static_cast<TIRCServer *>(Controller().DoConnect(true));
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(WaitFor([c] { return c->CQDXChannel == QLatin1String("#CQDX"); }));
    Announce(QStringLiteral("DL1ABC"), QStringLiteral("14025.5"), [](TDXAnnouncedlg &dlg) {
        dlg.RemarkEdit()->setText(QStringLiteral("tnx"));
        dlg.AnnounceBtn()->click();
    });
    EXPECT_TRUE(irc.waitForLine("PRIVMSG #CQDX :\x01 / DX 14025.5 DL1ABC tnx\x01"));
}

TEST_F(DXAnnounce, AGWEngineNotConnectedRefuses)
{
    TServerConnection *c = Connect(QStringLiteral("Node"), node.port()); // the engine comes first all the same
    ASSERT_TRUE(c && node.waitForClients(1));
    Greet(node, c);
    SetCurrentPacketController(std::make_unique<TPKAGW>(SettingsIni()));
    ASSERT_NE(GetAGWControl(), nullptr);
    Announce(QStringLiteral("DL1ABC"), QStringLiteral("14025.5"), [&](TDXAnnouncedlg &dlg) {
        EXPECT_EQ(dlg.AnnounceMode(), TDXAnnouncedlg::AGWMode);
        EXPECT_EQ(dlg.ConnectedEdit()->text(), "Disconnected");
        dlg.AnnounceBtn()->click();
    });
    EXPECT_EQ(boxes, QStringList({"There is no Connection to the DX-Cluster, Please Connect first"}));
    QCoreApplication::processEvents();
    EXPECT_TRUE(node.lines().empty());
}

} // namespace
