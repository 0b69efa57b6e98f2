/*
 * Tests the rotor controls that talk to other programs over DDE, with the test playing the partner
 * program. The fixture gives the application's own server a test name, frees a leftover rotor and
 * collects the azimuths announced through RotorNotices. A test writes the rotor type to the
 * settings, creates the control from them and compares the pokes, macros or published items that
 * result. DDE data may arrive through the message queue, hence ProcessUntil and ProcessPending;
 * delayed commands wait for the fixture's clock to be advanced.
 */
#include "station_fixture.h"

#include "core/base/settings_file.h"
#include "core/outside/dde_link.h"
#include "platform/dde/dde.h"
#include "station/dde_rotors.h"
#include "station/rotor_control.h"

using namespace tnk::test;
using namespace tnk::dde;

namespace {

class DdeRotorTest : public StationTest {
protected:
    DdeRotorTest()
    {
        // The peers in the tests link to the application under this name.
        SetAppServerName(QStringLiteral("TNKROTORTEST"));
        ResetAppServer();
        FreeRotorControl();
        QObject::connect(&RotorNotices(), &TRotorNotices::Position, &RotorNotices(),
                         [this](int az, bool) { reports.push_back(az); });
    }
    ~DdeRotorTest() override
    {
        FreeRotorControl();
        // The lambda above holds the fixture's address, so it must be disconnected before the
        // fixture is gone. The null arguments remove every connection made from RotorNotices,
        // including those of the tests.
        QObject::disconnect(&RotorNotices(), nullptr, nullptr, nullptr);
        ResetAppServer();
    }

    TTKRotorControl *Make(const QString &type)
    {
        // The type goes through the settings because CreateRotorControl is given nothing else to
        // choose by.
        SettingsIni().WriteString(QStringLiteral("Rotor"), QStringLiteral("Rotor_Type"), type);
        CreateRotorControl(SettingsIni());
        return GetRotorControl(SettingsIni());
    }

    std::vector<int> reports;
};

// The QRXTX program: one item that takes commands and answers with replies.
struct FakeQRXTX {
    explicit FakeQRXTX(const QString &service = QStringLiteral("ARSWIN"))
        : server(service), conv(server, QStringLiteral("RCI")), item(conv, QStringLiteral("AZIMUTH"))
    {
        QObject::connect(&item, &TDdeServerItem::PokeData, [this] { pokes += item.Lines; });
    }
    // The reply, once the rotor's link has it.
    void Answer(const QString &line, TTKQRXTXRotorControl &rotor)
    {
        item.SetLines({line});
        // The wait compares contents, so an answer equal to the one before it would end the wait
        // at once. A timeout is not reported here but shows in the checks that follow.
        ProcessUntil([&] { return rotor.Link().Lines() == QStringList{line}; });
    }
    // The order of these members matters: the conversation is built on the server and the item on
    // the conversation, and they are destroyed in reverse.
    TDdeServer server;
    TDdeServerConv conv;
    TDdeServerItem item;
    QStringList pokes;
};

TEST_F(DdeRotorTest, QRXTXStoresRepliesByTheirKindAndTurnsTheLongWay)
{
    // The program has to be there before Start, which opens the link and asks for the azimuth with
    // "RA".
    FakeQRXTX program;
    auto *rotor = static_cast<TTKQRXTXRotorControl *>(Make(QStringLiteral("QRXTX")));
    EXPECT_TRUE(rotor->Start());
    EXPECT_EQ(program.pokes, QStringList{"RA"});
    // A window reads the elevation while it is told of a position: no new question goes out.
    QObject::connect(&RotorNotices(), &TRotorNotices::Position, rotor, [rotor] { rotor->GetElevation(); });
    EXPECT_FALSE(rotor->IsConnected()); // no reply yet

    program.Answer(QStringLiteral("RA: 123"), *rotor);
    EXPECT_TRUE(rotor->IsConnected());
    EXPECT_EQ(rotor->StoredAzimuth(), "123");
    EXPECT_EQ(reports, std::vector<int>{123});
    // "RE" brings no value but sets the kind, so the bare "45" after it is stored as the elevation
    // and leaves the azimuth alone.
    program.Answer(QStringLiteral("RE"), *rotor);
    program.Answer(QStringLiteral("45"), *rotor);
    EXPECT_EQ(rotor->StoredElevation(), "45");
    EXPECT_EQ(rotor->StoredAzimuth(), "123");
    // A reply of an unknown kind is dropped; its 99 reaches neither value.
    program.Answer(QStringLiteral("XY: 99"), *rotor);
    EXPECT_EQ(rotor->StoredElevation(), "45");
    EXPECT_EQ(program.pokes, QStringList{"RA"});

    program.pokes.clear();
    // The long way adds 180 and stays within 1 to 360: 200 becomes 380 and so 20, while 180
    // becomes 360 and not 0. Without it, 90 is sent as it is.
    rotor->TurnTo(QStringLiteral("200"), true);
    rotor->TurnTo(QStringLiteral("180"), true);
    rotor->TurnTo(QStringLiteral("90"), false);
    rotor->TurnManual(QLatin1Char('L'));
    rotor->TurnManual(QLatin1Char('x'));
    EXPECT_EQ(program.pokes, (QStringList{"GA:20", "GA:360", "GA:90", "AR:2", "AR:0", "AR:7"}));

    // Stop waits a moment between its commands without holding the program up.
    program.pokes.clear();
    rotor->Stop();
    EXPECT_EQ(program.pokes, QStringList{"AR:0"});
    // Checking after each step of the clock proves that the commands are spaced out and not sent
    // together.
    clock->Advance(10);
    EXPECT_EQ(program.pokes, (QStringList{"AR:0", "AR:7"}));
    clock->Advance(10);
    EXPECT_EQ(program.pokes, (QStringList{"AR:0", "AR:7", "RA"}));
}

TEST_F(DdeRotorTest, LPRotorTakesTheQRXTXNamesUnderItsOwnService)
{
    SettingsIni().WriteString(QStringLiteral("QRXTX_Rotor"), QStringLiteral("Topic"), QStringLiteral("RCI"));
    FakeQRXTX program(QStringLiteral("LPROTOR"));
    auto *rotor = Make(QStringLiteral("LP-Rotor"));
    // The topic is given only in the QRXTX section, and the service and item nowhere, so the rotor
    // has to fill its own section before it can link.
    EXPECT_TRUE(rotor->Start());
    EXPECT_EQ(SettingsIni().ReadString(QStringLiteral("LP-Rotor_Rotor"), QStringLiteral("Service")),
              "LPROTOR");
    EXPECT_EQ(SettingsIni().ReadString(QStringLiteral("LP-Rotor_Rotor"), QStringLiteral("Item")), "AZIMUTH");
}

TEST_F(DdeRotorTest, HalloReadsThePositionMacroAndSendsTargets)
{
    TDdeServer program(QStringLiteral("Hallo"));
    TDdeServerConv conv(program, QStringLiteral("RotServConv"));
    QList<QStringList> macros;
    QObject::connect(&conv, &TDdeServerConv::ExecuteMacro, [&](const QStringList &l) { macros += l; });
    // The program path must be in the settings for Start to succeed; HalloWithoutItsProgramSaysSo
    // shows the refusal.
    SettingsIni().WriteString(QStringLiteral("Rotor"), QStringLiteral("HalloProgram"),
                              QStringLiteral("C:\\HaSI\\Hallo.exe"));
    auto *rotor = static_cast<THalloRotor *>(Make(QStringLiteral("HalloRotor")));

    // The program reports through our own server's topic.
    TDdeClientConv peer;
    ASSERT_TRUE(peer.SetLink(QStringLiteral("TNKROTORTEST"), QStringLiteral("AntDaten")) && peer.OpenLink());
    // A failed ASSERT_TRUE in this lambda leaves only the lambda; the test itself goes on.
    auto report = [&](const QStringList &lines) {
        ASSERT_TRUE(peer.ExecuteMacroLines(lines, false));
        ProcessPending();
    };
    report({"-50", "100", "0", "0", "0", "1", "0", "0", "0", "1"});
    // The first two lines are azimuth and elevation in tenths of a degree: -50 is -5, shown as
    // 355, and 100 is 10.
    EXPECT_EQ(rotor->Azimuth(), 355);
    EXPECT_EQ(rotor->Elevation(), 10);
    EXPECT_TRUE(rotor->HasElevation());
    EXPECT_EQ(reports, std::vector<int>{355});
    report({"-100000", "100", "0", "0", "0", "1", "0"}); // seven lines: the rest read as 0
    // -100000 tenths are kept as -10000. That odd value then serves as a marker: the next two
    // reports must leave it unchanged.
    EXPECT_EQ(rotor->Azimuth(), -10000);
    report({"450", "x", "0", "0", "0", "1", "0", "0", "0", "1"});
    // One unreadable number rejects the whole report, including its valid azimuth of 450.
    EXPECT_EQ(rotor->Azimuth(), -10000);
    report({"450", "100", "0", "0", "0", "1"}); // six lines carry nothing
    EXPECT_EQ(rotor->Azimuth(), -10000);
    report({"450", "100", "0", "0", "0", "1", "0", "0", "0", "1"});
    EXPECT_EQ(rotor->Azimuth(), 45);

    EXPECT_TRUE(rotor->Start());
    EXPECT_TRUE(macros.isEmpty());
    // The greeting is sent only after this delay, so the macro list was still empty right after
    // Start.
    clock->Advance(THalloRotor::kHelloDelayMs);
    ASSERT_EQ(macros.size(), 1);
    EXPECT_EQ(macros[0], QStringList{"HS "});
    rotor->TurnToAzEl(QStringLiteral("90"), QStringLiteral("20"));
    rotor->TurnTo(QStringLiteral("100"), true);
    rotor->TurnManual(QLatin1Char('R'));
    ASSERT_EQ(macros.size(), 4);
    // Targets go out in tenths as well: 90 and 20 become 900 and 200. The long way to 100 is 280,
    // sent as 2800, with the elevation kept from the target before.
    EXPECT_EQ(macros[1], (QStringList{"900", "200", "0"}));
    EXPECT_EQ(macros[2], (QStringList{"2800", "200", "0"}));
    // A manual step starts from where the antenna is, not from a target given before.
    EXPECT_EQ(macros[3], (QStringList{"460", "200", "0"}));
}

TEST_F(DdeRotorTest, HalloWithoutItsProgramSaysSo)
{
    auto *rotor = Make(QStringLiteral("HalloRotor"));
    EXPECT_FALSE(rotor->Start());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].startsWith("Control Program for Hallo Rotor not found"));
}

TEST_F(DdeRotorTest, WinRotorPublishesTheAzimuthWithoutAReader)
{
    auto *rotor = static_cast<TTKWinRotorControl *>(Make(QStringLiteral("WinRotor")));
    EXPECT_TRUE(rotor->IsConnected());
    rotor->TurnTo(QStringLiteral("45"), true);
    // The long way to 45 is 225. It is published although no client is linked yet.
    EXPECT_EQ(rotor->PublishedAzimuth(), "225");

    TDdeClientConv reader;
    TDdeClientItem item;
    item.SetConversation(&reader);
    item.SetItemName(QStringLiteral("wrotor_az"));
    ASSERT_TRUE(reader.SetLink(QStringLiteral("TNKROTORTEST"), QStringLiteral("Winrotor_data")) &&
                reader.OpenLink());
    rotor->TurnTo(QStringLiteral("10"), false);
    // With a reader linked, a new azimuth has to reach it without being asked for, and may take a
    // few messages to arrive.
    EXPECT_TRUE(ProcessUntil([&] { return item.Text() == QLatin1String("10"); }));
}

TEST_F(DdeRotorTest, SARTekPokesTheSideAndAsksForAnUnknownProgram)
{
    auto *rotor = Make(QStringLiteral("SarTek"));
    // No SARTEK server exists yet, so the turn ends in the question for the program's location.
    rotor->TurnTo(QStringLiteral("45"), false);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].startsWith("Location of Program"));

    TDdeServer program(QStringLiteral("SARTEK"));
    TDdeServerConv conv(program, QStringLiteral("AIM"));
    TDdeServerItem shortPath(conv, QStringLiteral("SHORT")), longPath(conv, QStringLiteral("LONG"));
    rotor->TurnTo(QStringLiteral(" 45 "), true);
    // The side is told by the item and not by the angle: the long way pokes the trimmed 45 to
    // LONG, with no 180 added. The link is made by this turn itself, as Start is never called.
    EXPECT_EQ(longPath.Lines, QStringList{"45"});
    EXPECT_TRUE(rotor->IsConnected());
    rotor->TurnTo(QStringLiteral("50"), false);
    EXPECT_EQ(shortPath.Lines, QStringList{"50"});
}

} // namespace
