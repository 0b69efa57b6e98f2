/*
 * Tests the AGW link against a fake engine on a local TCP port, so that bytes pass through real
 * sockets both ways. The fixture starts the engine, points the settings at it, brings up the link
 * and drops its start-up frames. A test then acts on the link or sends frames as the engine would,
 * waits with WaitFor until the effect shows, and checks the recorded frames, spot list, notices,
 * monitor lines or message boxes. Sent bytes do not arrive in the same step, so a check on them
 * needs a wait first. The frame reader has a test of its own without sockets.
 */
#include "cluster_fixture.h"

#include "cluster/agw_link.h"
#include "core/base/dialog_hooks.h"
#include "core/base/settings_file.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

#include <algorithm>

using namespace tnk::test;

namespace {

struct TSeenFrame {
    TAGWFrameHeader header;
    QByteArray data;
};

// An AGW engine on 127.0.0.1: records the frames it gets and sends what the test gives it.
class TFakeEngine {
public:
    TFakeEngine()
    {
        // Port 0 lets the system pick a free port; SetUp reads it back with serverPort for the
        // AGWPort setting.
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            // The newest connection becomes the peer, so after a second link or a reconnect send
            // talks to that one.
            peer = server.nextPendingConnection();
            QObject::connect(peer, &QTcpSocket::readyRead, [this] { read(); });
        });
    }
    void read()
    {
        buffer += peer->readAll();
        // One readyRead may bring half a frame or several, so the loop takes out whole frames and
        // leaves the rest in buffer for the next call.
        while (buffer.size() >= TAGWFrameHeader::Size) {
            const TAGWFrameHeader h = TAGWFrameHeader::Decode(buffer.left(TAGWFrameHeader::Size));
            if (buffer.size() < qsizetype(TAGWFrameHeader::Size + h.DataLen))
                return;
            frames.push_back({h, buffer.mid(TAGWFrameHeader::Size, h.DataLen)});
            buffer.remove(0, TAGWFrameHeader::Size + h.DataLen);
        }
    }
    // Needs a peer, which SetUp ensures by waiting for the link's first frames. Only kind, sender
    // and length are filled in; the length must match the data, or the link would lose the start
    // of the next frame.
    void send(char kind, const QString &from, const QByteArray &data)
    {
        TAGWFrameHeader h;
        h.Kind = kind;
        h.CallFrom = from;
        h.DataLen = quint32(data.size());
        peer->write(h.Encode() + data);
    }
    std::vector<char> kinds() const
    {
        std::vector<char> k;
        for (const auto &f : frames)
            k.push_back(f.header.Kind);
        return k;
    }

    QTcpServer server;
    QTcpSocket *peer = nullptr;
    QByteArray buffer;
    std::vector<TSeenFrame> frames;
};

class AgwLinkTest : public ClusterTest {
protected:
    void SetUp() override
    {
        ClusterTest::SetUp();
        WriteSetting(QStringLiteral("TCPAdr"), QStringLiteral("127.0.0.1"));
        WriteSetting(QStringLiteral("AGWPort"), QString::number(engine.server.serverPort()));
        WriteSetting(QStringLiteral("My_Packet_Call"), QStringLiteral("DL1ABC"));
        List();
        agw = std::make_unique<TPKAGWTCP>(SettingsIni());
        agw->InitPacket();
        // The link sends two frames on its own when it starts. They are awaited and dropped here,
        // so that frames[0] in a test is the first one the test caused.
        ASSERT_TRUE(WaitFor([&] { return engine.frames.size() >= 2; }));
        engine.frames.clear();
    }
    void TearDown() override
    {
        // The link goes before the base class resets the settings it was built on.
        agw.reset();
        ClusterTest::TearDown();
    }
    // Plays the engine's report of a connection; the link need not have asked for one. The ASSERT
    // inside ends only this helper, not the test that calls it.
    void Connected(const QString &call)
    {
        engine.send('C', call, "*** CONNECTED With Station " + call.toLatin1() + "\r");
        ASSERT_TRUE(WaitFor([&] { return agw->IsConnected(); }));
    }

    // Every frame the link wrote before has reached the engine.
    bool Synced()
    {
        agw->SendFrame(u'U', QStringLiteral("sync"));
        return WaitFor([&] { return !engine.frames.empty() && engine.frames.back().data == "sync\r"; });
    }

    TFakeEngine engine;
    std::unique_ptr<TPKAGWTCP> agw;
    std::vector<QString> boxes;
    // Answers a message box with Ok and keeps its text, so that no test waits for a user. It is
    // declared after boxes, and so destroyed before the vector it writes to.
    TDialogHookScope hook{[this](const TMessageBoxRequest &r) {
        boxes.push_back(r.text);
        return TMsgBox::Ok;
    }};
};

TEST_F(AgwLinkTest, ConnectViaDigipeatersGoesAsOneVFrame)
{
    agw->ConnectTo(QStringLiteral("xx1nod via xx1dg xx2dg"));
    ASSERT_TRUE(WaitFor([&] { return !engine.frames.empty(); }));
    const TSeenFrame &f = engine.frames[0];
    EXPECT_EQ(f.header.Kind, 'v');
    EXPECT_EQ(f.header.CallTo, "XX1NOD");
    EXPECT_EQ(f.header.CallFrom, "DL1ABC");
    // One count byte and ten bytes for each digipeater: 1 + 2 * 10 = 21.
    ASSERT_EQ(f.data.size(), 21);
    EXPECT_EQ(f.data[0], 2);
    // The length is given because the constructor would otherwise stop at the first NUL; a
    // five-letter call is filled up with five of them.
    EXPECT_EQ(f.data.mid(1, 10), QByteArray("XX1DG\0\0\0\0\0", 10));
    EXPECT_EQ(f.data.mid(11, 10), QByteArray("XX2DG\0\0\0\0\0", 10));
}

TEST_F(AgwLinkTest, UnconnectedDataGoesUnprotoAndASecondConnectSendsNothing)
{
    agw->SendFrame(u'D', QStringLiteral("sh/dx"));
    ASSERT_TRUE(WaitFor([&] { return !engine.frames.empty(); }));
    EXPECT_EQ(engine.frames[0].header.Kind, 'U');
    EXPECT_EQ(engine.frames[0].data, "sh/dx\r");

    Connected(QStringLiteral("XX1NOD"));
    // The leading 2 marks a ProgramCommand notice, as the base fixture records it.
    EXPECT_EQ(notices.back(), (TNotice{2, 30, 0}));
    engine.frames.clear();
    agw->SendFrame(u'c', QStringLiteral("XX2NOD"));
    agw->SendFrame(u'D', QStringLiteral("sh/dx"));
    // The data was sent after the connect on the same socket, so a connect frame would have to
    // stand in front of it by now.
    ASSERT_TRUE(WaitFor([&] { return !engine.frames.empty(); }));
    ASSERT_EQ(engine.kinds(), std::vector<char>{'D'}); // the connect sent nothing
    EXPECT_EQ(engine.frames[0].header.CallTo, "XX1NOD");
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), "already connected to XX1NOD");

    engine.send('d', QStringLiteral("XX1NOD"), "*** DISCONNECTED From Station XX1NOD\r");
    EXPECT_TRUE(WaitFor([&] { return !agw->IsConnected(); }));
}

// The start of an unfinished spot is kept by sending station. With one common buffer, the text of
// STA2 would end up behind that of STA1. The stored text has lost "DX de " and the bell, and EU5
// in it gives the IOTA reference EU-005.
TEST_F(AgwLinkTest, InterleavedStationsJoinTheirOwnLines)
{
    engine.send('I', QStringLiteral("STA1"), "DX de S1: 14025.0 XX1AA CQ\r");
    engine.send('I', QStringLiteral("STA2"), "DX de S2:  7005.0 YY2BB QRZ\r");
    engine.send('I', QStringLiteral("STA1"), " EU5 1234Z\a\r");
    engine.send('I', QStringLiteral("STA2"), " UP 1235Z\a\r");
    TPKList *list = GetPKList(SettingsIni());
    ASSERT_TRUE(WaitFor([&] { return list->Count(0) == 2; }));
    EXPECT_EQ(list->FindLine(0, 0)->Text, "S1: 14025.0 XX1AA CQ EU5 1234Z");
    EXPECT_EQ(list->FindLine(0, 0)->IOTA, "EU-005");
    EXPECT_EQ(list->FindLine(0, 1)->Text, "S2:  7005.0 YY2BB QRZ UP 1235Z");
}

TEST_F(AgwLinkTest, MonitoredFramesWhileConnectedOnlyWhenWatched)
{
    Connected(QStringLiteral("XX1NOD"));
    TPKList *list = GetPKList(SettingsIni());
    engine.send('I', QStringLiteral("STA1"), "DX de S1: 14025.0 XX1AA CQ 1234Z\a\r");
    engine.send('D', QStringLiteral("XX1NOD"), "DX de S2: 7005.0 YY2BB CQ 1235Z\a\r");
    // The monitored frame went out first on the same stream, so when the connected one has been
    // stored, the other has already been passed over.
    ASSERT_TRUE(WaitFor([&] { return list->Count(0) == 1; }));
    EXPECT_EQ(list->FindLine(0, 0)->GetDXCall(), "YY2BB"); // the monitored spot was left out

    agw->WatchMonitor = true;
    engine.send('I', QStringLiteral("STA1"), "DX de S1: 14025.0 XX1AA CQ 1234Z\a\r");
    ASSERT_TRUE(WaitFor([&] { return list->Count(0) == 2; }));
    EXPECT_EQ(list->FindLine(0, 1)->GetDXCall(), "XX1AA");

    // the setting also asks the engine for the monitored frames
    WriteSetting(QStringLiteral("AGWWatchMonitor"), QStringLiteral("1"));
    engine.frames.clear();
    TPKAGWTCP watching(SettingsIni());
    watching.InitPacket();
    EXPECT_TRUE(watching.WatchMonitor);
    ASSERT_TRUE(WaitFor([&] { return engine.frames.size() >= 3; }));
    // The extra 'm' stands between the two frames that a link without the setting sends.
    EXPECT_EQ(engine.kinds(), (std::vector<char>{'X', 'm', 'G'}));
}

TEST_F(AgwLinkTest, UnansweredAutomaticConnectIsRenewedEverySixtySecondFrameFiveTimes)
{
    agw->ConnectAtStart = true;
    agw->ConnectTo(QStringLiteral("XX1NOD"));
    ASSERT_TRUE(WaitFor([&] { return engine.frames.size() == 1; }));
    engine.frames.clear();
    int handled = 0;
    // Sends n frames and waits until the monitor has shown every one sent so far, so the link has
    // handled them before connects are counted. The total must match exactly, which is why handled
    // runs on over the calls.
    const auto frames = [&](int n) {
        for (int i = 0; i < n; ++i)
            engine.send('T', QStringLiteral("STA1"), "heard\r");
        handled += n;
        return WaitFor([&] {
            return std::count(monitor.begin(), monitor.end(),
                              std::pair{QChar(u'T'), QStringLiteral("heard")}) == handled;
        });
    };
    // Counts by kind and call, since the frames from Synced stay in the record too. The first
    // connect was cleared above, so only renewals count.
    const auto connects = [&] {
        return std::count_if(engine.frames.begin(), engine.frames.end(), [](const TSeenFrame &f) {
            return f.header.Kind == 'C' && f.header.CallTo == "XX1NOD";
        });
    };
    ASSERT_TRUE(frames(61) && Synced());
    EXPECT_EQ(connects(), 0);
    ASSERT_TRUE(frames(1) && Synced());
    EXPECT_EQ(connects(), 1);
    ASSERT_TRUE(frames(61) && Synced());
    EXPECT_EQ(connects(), 1);
    // Now 61 + 1 + 61 + 248 = 371 frames have been heard. Renewals fell on frames 62, 124, 186,
    // 248 and 310; a sixth would be due on 372.
    ASSERT_TRUE(frames(62 * 4) && Synced());
    EXPECT_EQ(connects(), 5);
    // This goes on to frame 495, past 372 and 434, where further renewals would fall if there were
    // no limit.
    ASSERT_TRUE(frames(62 * 2) && Synced()); // five renewed attempts are all
    EXPECT_EQ(connects(), 5);
    EXPECT_EQ(agw->RetryAttempts, 5);
}

TEST_F(AgwLinkTest, EstablishedOrDroppedByTheOperatorTheAutomaticConnectStops)
{
    const auto connects = [&] {
        return std::count_if(engine.frames.begin(), engine.frames.end(),
                             [](const TSeenFrame &f) { return f.header.Kind == 'C'; });
    };
    const auto frames = [&](int n) {
        const size_t before = monitor.size();
        for (int i = 0; i < n; ++i)
            engine.send('T', QStringLiteral("STA1"), "heard\r");
        return WaitFor([&] { return monitor.size() >= before + size_t(n); });
    };
    agw->ConnectAtStart = true;
    agw->ConnectTo(QStringLiteral("XX1NOD"));
    Connected(QStringLiteral("XX1NOD"));
    EXPECT_FALSE(agw->ConnectAtStart);
    engine.send('d', QStringLiteral("XX1NOD"), "*** DISCONNECTED From Station XX1NOD\r");
    ASSERT_TRUE(WaitFor([&] { return !agw->IsConnected(); }));
    // 130 frames are more than 2 * 62, so a link still armed would have called twice more. The one
    // connect counted is that of ConnectTo.
    ASSERT_TRUE(frames(130) && Synced());
    EXPECT_EQ(connects(), 1);

    // armed again, the operator's disconnect ends it as well
    agw->ConnectAtStart = true;
    agw->DisconnectCluster(false);
    ASSERT_TRUE(frames(130) && Synced());
    EXPECT_EQ(connects(), 1);
}

TEST_F(AgwLinkTest, RetryOutEndsTheLinkAndTheNodeIsCalledAgain)
{
    WriteSetting(QStringLiteral("AGWConnectatStart"), QStringLiteral("1"));
    TPKList *list = GetPKList(SettingsIni());
    const auto connects = [&] {
        return std::count_if(engine.frames.begin(), engine.frames.end(), [](const TSeenFrame &f) {
            return f.header.Kind == 'C' && f.header.CallTo == "XX1NOD";
        });
    };
    agw->ConnectTo(QStringLiteral("XX1NOD"));
    Connected(QStringLiteral("XX1NOD"));
    ASSERT_TRUE(Synced());
    // From here on, a recorded connect can only come from the link's own call after the retry-out.
    engine.frames.clear();
    notices.clear();

    // the engine gave up after its retries
    engine.send('d', QStringLiteral("XX1NOD"), "*** DISCONNECTED RETRYOUT With XX1NOD\r");
    ASSERT_TRUE(WaitFor([&] { return !agw->IsConnected(); }));
    EXPECT_EQ(notices, (std::vector<TNotice>{{2, 30, 0}}));
    ASSERT_TRUE(Synced());
    EXPECT_EQ(connects(), 1);
    // and monitored spots count again
    engine.send('I', QStringLiteral("STA1"), "DX de S1: 14025.0 XX1AA CQ 1234Z\a\r");
    EXPECT_TRUE(WaitFor([&] { return list->Count(0) == 1; }));

    // a node that says goodbye is not called back
    Connected(QStringLiteral("XX1NOD"));
    // The same frame kind from the same call as the retry-out; the text makes the difference. The
    // record is not cleared, so the count must stay at one.
    engine.send('d', QStringLiteral("XX1NOD"), "*** DISCONNECTED From Station XX1NOD\r");
    ASSERT_TRUE(WaitFor([&] { return !agw->IsConnected(); }));
    ASSERT_TRUE(Synced());
    EXPECT_EQ(connects(), 1);
}

TEST_F(AgwLinkTest, SpotSplitOverTwoMonitoredFramesIsStoredWhole)
{
    TPKList *list = GetPKList(SettingsIni());
    // Each frame starts with a header line up to the first CR. Len=26 covers the text up to CQ
    // without the CR behind it, so that CR belongs to the frame and the spot is still open. In the
    // second frame, Len=11 is the ten characters of " EU5 1234Z" and one CR, which does end the
    // spot; the last CR again closes the frame.
    engine.send(
        'I', QStringLiteral("STA1"),
        " 1:Fm STA1 To DX Via XX1DG <I R1 S2 pid=F0 Len=26 >[12:34:56]\rDX de S1: 14025.0 XX1AA CQ\r");
    engine.send('I', QStringLiteral("STA1"),
                " 1:Fm STA1 To DX Via XX1DG <I R2 S3 pid=F0 Len=11 >[12:34:58]\r EU5 1234Z\r\r");
    ASSERT_TRUE(WaitFor([&] { return list->Count(0) == 1; }));
    EXPECT_EQ(list->FindLine(0, 0)->Text, "S1: 14025.0 XX1AA CQ EU5 1234Z");
    // the packet monitor shows the headers
    EXPECT_NE(
        std::find(monitor.begin(), monitor.end(),
                  std::pair{QChar(u'I'),
                            QStringLiteral(" 1:Fm STA1 To DX Via XX1DG <I R2 S3 pid=F0 Len=11 >[12:34:58]")}),
        monitor.end());

    // a short spot without bells that the node closed with its CR is whole at once
    Connected(QStringLiteral("XX1NOD"));
    engine.send('D', QStringLiteral("XX1NOD"), "DX de S2: 7005.0 YY2BB QRZ 1235Z\r");
    ASSERT_TRUE(WaitFor([&] { return list->Count(0) == 2; }));
    EXPECT_EQ(list->FindLine(0, 1)->GetComment(), "QRZ");
}

TEST_F(AgwLinkTest, SpotSplitOverTwoNulTerminatedFramesIsStoredWhole)
{
    // the engine's data ends in CR NUL: the CR closes the frame, not the spot's line
    TPKList *list = GetPKList(SettingsIni());
    // The NUL is appended as a QByteArray of its own, because one written into the literal would
    // end the string there and never be sent.
    engine.send('I', QStringLiteral("STA1"),
                QByteArray(" 1:Fm STA1 To DX <UI pid=F0 Len=26 >[12:34:56]\rDX de S1: 14025.0 XX1AA CQ\r") +
                    QByteArray(1, '\0'));
    engine.send('I', QStringLiteral("STA1"),
                QByteArray(" 1:Fm STA1 To DX <UI pid=F0 Len=11 >[12:34:58]\r EU5 1234Z\r\r") +
                    QByteArray(2, '\0'));
    ASSERT_TRUE(WaitFor([&] { return list->Count(0) == 1; }));
    EXPECT_EQ(list->FindLine(0, 0)->Text, "S1: 14025.0 XX1AA CQ EU5 1234Z");
    EXPECT_EQ(list->FindLine(0, 0)->GetDXCall(), "XX1AA");
    EXPECT_EQ(list->FindLine(0, 0)->IOTA, "EU-005");
}

TEST_F(AgwLinkTest, PortListGivesThePorts)
{
    // Neither the count in front nor the empty piece behind the last semicolon may become a port.
    engine.send('G', QString(), "2;Port1 Sound card 1200 baud;Port2 TNC on /dev/ttyS0;");
    ASSERT_TRUE(WaitFor([&] { return !agw->PortList.isEmpty(); }));
    EXPECT_EQ(agw->PortList, (QStringList{QStringLiteral("Port1 Sound card 1200 baud"),
                                          QStringLiteral("Port2 TNC on /dev/ttyS0")}));
}

TEST_F(AgwLinkTest, LongFramesAreCutAndADroppedLinkIsTold)
{
    // 2000 bytes announced and sent: 600 are kept, the link stays
    engine.send('G', QString(), QByteArray(2000, 'P'));
    // The text has no semicolon, so what was kept of it turns up as a single entry.
    ASSERT_TRUE(WaitFor([&] { return !agw->PortList.isEmpty(); }));
    EXPECT_EQ(agw->PortList.first().size(), 600);
    EXPECT_TRUE(agw->LinkUp());

    const auto told = [&] {
        return !notices.empty() && notices.back() == TNotice{2, 30, 0} && !monitor.empty() &&
               monitor.back().first == u'Z' &&
               monitor.back().second.startsWith(QStringLiteral("AGW link ended: "));
    };
    Connected(QStringLiteral("XX1NOD"));
    // Built by hand to announce a length without sending any data: byte 4 is the kind, and the
    // length starts at byte 28, low byte first. The link must refuse on the header alone, as
    // waiting for 4294967295 bytes would hang it.
    QByteArray header = TAGWFrameHeader{}.Encode();
    header[4] = 'D';
    qToLittleEndian<quint32>(0xFFFFFFFFu, header.data() + 28);
    engine.peer->write(header);
    ASSERT_TRUE(WaitFor([&] { return !agw->LinkUp(); }));
    EXPECT_FALSE(agw->IsConnected());
    EXPECT_TRUE(told());
    EXPECT_TRUE(monitor.back().second.contains(QStringLiteral("4294967295")));

    // the engine closes its end
    notices.clear();
    // Emptied, so that what the first drop left behind cannot satisfy told.
    monitor.clear();
    agw->SendFrame(u'U', QStringLiteral("again")); // opens a new link
    ASSERT_TRUE(WaitFor([&] { return !engine.frames.empty() && engine.frames.back().data == "again\r"; }));
    engine.peer->disconnectFromHost();
    ASSERT_TRUE(WaitFor([&] { return !agw->LinkUp(); }));
    EXPECT_TRUE(told());
}

TEST(AgwFrameReaderTest, FramesSplitAnywhereComeOutWhole)
{
    TAGWFrameHeader a, b;
    a.Kind = 'I';
    a.CallFrom = QStringLiteral("STA1");
    a.DataLen = 700;
    b.Kind = 'D';
    b.DataLen = 3;
    const QByteArray stream = a.Encode() + QByteArray(700, 'x') + b.Encode() + "abc";
    TAGWFrameReader reader;
    // Feeding single bytes puts a cut at every place in the headers and the data.
    for (const char c : stream)
        ASSERT_TRUE(reader.Feed(QByteArray(1, c)));
    TAGWFrameHeader h;
    QByteArray data;
    ASSERT_TRUE(reader.Take(h, data));
    EXPECT_EQ(h.CallFrom, "STA1");
    // The 100 bytes beyond the limit must still be skipped, or the next header would be read out
    // of the x's.
    EXPECT_EQ(data, QByteArray(600, 'x'));
    ASSERT_TRUE(reader.Take(h, data));
    EXPECT_EQ(h.Kind, 'D');
    EXPECT_EQ(data, "abc");
    EXPECT_FALSE(reader.Take(h, data));

    // beyond 64 KB the stream is refused; the frame before it is still there
    b.DataLen = 64 * 1024 + 1;
    EXPECT_FALSE(reader.Feed(a.Encode() + QByteArray(700, 'y') + b.Encode() + "abc"));
    // The refusal is final: later bytes are not taken, as nothing tells where a new frame would
    // begin.
    EXPECT_FALSE(reader.Feed(b.Encode()));
    EXPECT_EQ(reader.RefusedLength(), 64u * 1024 + 1);
    ASSERT_TRUE(reader.Take(h, data));
    EXPECT_EQ(data, QByteArray(600, 'y'));
    EXPECT_FALSE(reader.Take(h, data));
}

TEST_F(AgwLinkTest, MissingEngineLibraryFailsAtOnce)
{
    WriteSetting(QStringLiteral("AGW_PacketMonitor"), QStringLiteral("/bin/true"));
    WriteSetting(QStringLiteral("TCP"), QStringLiteral("0"));
    EXPECT_FALSE(StartAGWController(SettingsIni()));
    ASSERT_FALSE(boxes.empty());
    EXPECT_TRUE(boxes.back().startsWith(QStringLiteral("AGWDLL32.DLL ")));
    // The fixture's own link was built directly and not through StartAGWController, so it does not
    // count here.
    EXPECT_EQ(GetAGWControl(), nullptr);
}

} // namespace
