// What the main window reaches of the cluster through the registered services, and the cluster
// logic's notices arriving at the windows as their messages.

#include "../cluster_fixture.h"
#include "../server_fixture.h"

#include "cluster/agw_link.h"
#include "cluster/spot_sound.h"
#include "cluster/tcp_controller.h"
#include "cluster/ui/cluster_services.h"
#include "cluster/web_spots.h"
#include "core/base/dialog_hooks.h"
#include "core/base/program_values.h"
#include "core/outside/internet_status.h"
#include "core/seams/cluster_seam.h"
#include "core/seams/not_available.h"
#include "core/widgets/form_registry.h"
#include "core/widgets/messages.h"

#include "core/base/translate.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QWidget>

using namespace tnk::test;

namespace {

constexpr char kSpot[] = "DX de N0CALL:  14025.0  XX9XX  CQ EU5  1234Z\a";

// A form that keeps the cluster messages it receives: message, wParam, lParam.
class TMessageForm : public QWidget {
public:
    struct Got {
        uint message;
        int wParam;
        int lParam;
        bool operator==(const Got &) const = default;
    };
    std::vector<Got> got;

protected:
    void customEvent(QEvent *event) override
    {
        if (auto *m = tnk::messages::MessageEvent::from(event))
            got.push_back({m->message(), int(m->wParam()), int(m->lParam())});
    }
};

class ClusterServicesTest : public ClusterTest {
protected:
    void SetUp() override
    {
        ClusterTest::SetUp();
        FormRegistry().Clear();
        ResetSeams();
        FormRegistry().Register(&form);
    }
    void TearDown() override
    {
        FreeTCPConnectionControler();
        FreeInternetDXSpot();
        InternetStatus().State = 0;
        FormRegistry().Clear();
        ResetSeams();
        ClusterTest::TearDown();
    }

    TMessageForm form;
    std::vector<QString> boxes;
    TDialogHookScope hook{[this](const TMessageBoxRequest &r) {
        boxes.push_back(r.text);
        return TMsgBox::Ok;
    }};
};

TEST_F(ClusterServicesTest, SeamReachesTheClusterLogic)
{
    ClusterSeam().StartAGWPacketProgram();
    ASSERT_EQ(boxes.size(), 1u);
    // "not available" in the chosen language
    const QString notAvailable = TranslateText(QStringLiteral("NOTAVAILABLE")).section(QLatin1Char(':'), 1);
    EXPECT_TRUE(boxes[0].contains(notAvailable)) << boxes[0].toStdString();

    RegisterClusterServices();
    boxes.clear();
    ClusterSeam().StartAGWPacketProgram(); // no terminal program set
    EXPECT_EQ(boxes,
              std::vector<QString>{"Location of Packet-Terminal-Program not known. Start it manually"});

    WriteSetting(QStringLiteral("SoundPath"), home->path() + QStringLiteral("/sounds"));
    ClusterSeam().LoadDXSoundSettings();
    EXPECT_EQ(DXSoundSettings().SoundPath, home->path() + QStringLiteral("/sounds/"));

    // a spot reader whose page never answers
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    WriteSetting(QStringLiteral("DXSpotHost"), QStringLiteral("127.0.0.1:%1").arg(silent.serverPort()),
                 QStringLiteral("Internet"));
    InternetStatus().State = 1;
    ASSERT_TRUE(StartInternetDXSpots(SettingsIni(), ProgramValues(), true));
    ASSERT_NE(InternetDXSpot(), nullptr);
    ClusterSeam().FreeInternetDXSpot();
    EXPECT_EQ(InternetDXSpot(), nullptr);
}

TEST_F(ClusterServicesTest, NoticesBecomeMessagesToEveryForm)
{
    RegisterClusterServices();
    RegisterClusterServices(); // a second registration does not double the messages
    TPKList &list = List();

    ASSERT_NE(list.ProcessText(QString::fromLatin1(kSpot)), nullptr);
    emit ClusterNotices().ProgramCommand(30, 0);
    EXPECT_TRUE(form.got.empty()); // posted: they arrive through the event loop
    QCoreApplication::processEvents();
    EXPECT_EQ(form.got, (std::vector<TMessageForm::Got>{{MsgSpotLine, 0, 0}, {MsgProgramCommand, 30, 0}}));

    // the web reader's failure is sent: every form has it before the call returns
    form.got.clear();
    emit ClusterNotices().SpotLineSent(5, 0);
    EXPECT_EQ(form.got, (std::vector<TMessageForm::Got>{{MsgSpotLine, 5, 0}}));

    // the second spot of a kind carries its number
    form.got.clear();
    ASSERT_NE(list.ProcessText(QStringLiteral("DX de N0CALL:  7005.0  YY1YY  QRZ  1235Z\a")), nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(form.got, (std::vector<TMessageForm::Got>{{MsgSpotLine, 0, 1}}));
}

TEST_F(ClusterServicesTest, ServersOfTheListStartWithTheProgramAndStopAtItsEnd)
{
    TFakePeer node;
    TServerList list;
    TServerRow &row = list.Append();
    row.Name = QStringLiteral("Local Node");
    row.Host = QStringLiteral("127.0.0.1");
    row.Port = QString::number(node.port());
    row.Type = QStringLiteral("DXC");
    row.Autostart = true;
    ASSERT_TRUE(list.Save());

    RegisterClusterServices();
    EXPECT_FALSE(ClusterSeam().TCPControllerExists());
    ClusterSeam().TCPStartAutostartServers();
    EXPECT_TRUE(ClusterSeam().TCPControllerExists());
    ASSERT_TRUE(node.waitForClients(1));
    ASSERT_TRUE(WaitFor([] { return GetTCPConnectionControler(SettingsIni()).Servers.At(0)->IsConnected(); }));
    node.send("Welcome\r\n");
    ASSERT_TRUE(WaitFor([] { return GetTCPConnectionControler(SettingsIni()).Servers.At(0)->LastReceived.isValid(); }));
    ClusterSeam().TCPStopAllConnections();
    EXPECT_TRUE(node.waitForLine("Bye"));
    EXPECT_TRUE(WaitFor([&node] { return node.client()->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(boxes.empty());
}

} // namespace
