// The window shown while the AGW engine comes up: it opens with the link's wait and closes when the
// wait ends or the link goes, without holding the program.

#include "../cluster_fixture.h"

#include "cluster/agw_link.h"
#include "cluster/ui/agw_init_msg.h"
#include "cluster/ui/cluster_services.h"
#include "cluster/ui/packet_settings_dialog.h"
#include "core/base/dialog_hooks.h"
#include "core/base/settings_file.h"
#include "core/seams/not_available.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QTcpServer>

using namespace tnk::test;

namespace {

class AgwInitMsgTest : public ClusterTest {
protected:
    void SetUp() override
    {
        ClusterTest::SetUp();
        RegisterClusterServices();
    }
    void TearDown() override
    {
        FreeCurrentPacketController();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ResetSeams();
        ClusterTest::TearDown();
    }
    static QPointer<TAGWInitMsg> Window()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *m = qobject_cast<TAGWInitMsg *>(w); m && m->isVisible())
                return m;
        return nullptr;
    }
    static bool Gone(const QPointer<TAGWInitMsg> &w)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return w.isNull();
    }

    std::vector<QString> boxes;
    TDialogHookScope hook{[this](const TMessageBoxRequest &r) {
        boxes.push_back(r.text);
        return TMsgBox::Ok;
    }};
};

TEST_F(AgwInitMsgTest, StartShowsTheWindowAndTheEndOfTheWaitClosesItAndStartsTheLink)
{
    QTcpServer engine;
    ASSERT_TRUE(engine.listen(QHostAddress::LocalHost, 0));
    WriteSetting(QStringLiteral("AGW_PacketMonitor"), QStringLiteral("/bin/true"));
    WriteSetting(QStringLiteral("TCP"), QStringLiteral("1"));
    WriteSetting(QStringLiteral("TCPAdr"), QStringLiteral("127.0.0.1"));
    WriteSetting(QStringLiteral("AGWPort"), QString::number(engine.serverPort()));
    WriteSetting(QStringLiteral("My_Packet_Call"), QStringLiteral("DL1ABC"));

    ASSERT_TRUE(StartAGWController(SettingsIni())); // returns while the engine still has time
    TPKAGW *link = GetAGWControl();
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->EngineWaiting());
    QPointer<TAGWInitMsg> window = Window();
    ASSERT_FALSE(window.isNull());
    EXPECT_EQ(window->windowTitle(), "Wait for PKTENG Packet Engine");
    EXPECT_EQ(window->Label1->text(),
              "Waiting to make sure, that the PKTENG Packet Engine is completely initialized !");
    EXPECT_TRUE(SettingsIni().ReadString(QStringLiteral("Packet"), QStringLiteral("Packet_Type")).isEmpty());

    link->EndEngineWait();
    EXPECT_TRUE(Gone(window));
    EXPECT_FALSE(link->EngineWaiting());
    EXPECT_EQ(SettingsIni().ReadString(QStringLiteral("Packet"), QStringLiteral("Packet_Type")), "PKTENG");
    EXPECT_TRUE(WaitFor([&] { return engine.hasPendingConnections(); })); // the link went to the engine
    EXPECT_TRUE(boxes.empty());
}

// The start takes the transport the settings dialog shows, also before that dialog was ever closed: a
// missing key is TCP in both, since the engine's library does not exist on this system.
TEST_F(AgwInitMsgTest, TheStartTakesTheTransportTheSettingsDialogShows)
{
    const struct {
        const char *stored; // nullptr: no key
        bool tcp;
    } cases[] = {{nullptr, true}, {"0", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "no key");
        QTcpServer engine;
        ASSERT_TRUE(engine.listen(QHostAddress::LocalHost, 0));
        WriteSetting(QStringLiteral("AGW_PacketMonitor"), QStringLiteral("/bin/true"));
        WriteSetting(QStringLiteral("TCPAdr"), QStringLiteral("127.0.0.1"));
        WriteSetting(QStringLiteral("AGWPort"), QString::number(engine.serverPort()));
        WriteSetting(QStringLiteral("My_Packet_Call"), QStringLiteral("DL1ABC"));
        if (c.stored)
            WriteSetting(QStringLiteral("TCP"), QString::fromLatin1(c.stored));
        ASSERT_EQ(SettingsIni().ReadString(QStringLiteral("Packet"), QStringLiteral("TCP")).isEmpty(),
                  !c.stored);
        {
            TWINPRInit dialog(false);
            auto *tcp = dialog.findChild<QCheckBox *>(QStringLiteral("TCPIPCheckBox"));
            ASSERT_NE(tcp, nullptr);
            EXPECT_EQ(tcp->isChecked(), c.tcp);
        }
        boxes.clear();
        EXPECT_EQ(StartAGWController(SettingsIni()), c.tcp);
        TPKAGW *link = GetAGWControl();
        if (c.tcp) {
            ASSERT_NE(link, nullptr);
            link->EndEngineWait();
            EXPECT_TRUE(WaitFor([&] { return engine.hasPendingConnections(); }));
            EXPECT_TRUE(boxes.empty());
        } else {
            EXPECT_EQ(link, nullptr);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("AGWDLL32.DLL "))) << boxes[0].toStdString();
        }
        FreeCurrentPacketController();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(AgwInitMsgTest, TheWaitsTimerClosesTheWindow)
{
    TPKAGWTCP link(SettingsIni());
    link.BeginEngineWait(20);
    QPointer<TAGWInitMsg> window = Window();
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(WaitFor([&] { return Gone(window); }));
    EXPECT_FALSE(link.EngineWaiting());
}

TEST_F(AgwInitMsgTest, ALinkThatGoesDuringTheWaitTakesTheWindowAlong)
{
    auto link = std::make_unique<TPKAGWTCP>(SettingsIni());
    link->BeginEngineWait(60000);
    QPointer<TAGWInitMsg> window = Window();
    ASSERT_FALSE(window.isNull());
    link.reset();
    EXPECT_TRUE(Gone(window));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AgwInitMsgTest, NoWindowForALinkThatIsNotWaiting)
{
    TPKAGWTCP link(SettingsIni());
    EXPECT_EQ(TAGWInitMsg::ShowFor(&link), nullptr);
    EXPECT_EQ(TAGWInitMsg::ShowFor(nullptr), nullptr);
}

} // namespace
