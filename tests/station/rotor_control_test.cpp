/*
 * Runs the rotor drivers against a simulated device on COM7 and compares the bytes they send and
 * the texts they keep. A test writes the rotor type and port into the settings, creates the driver
 * from them, then commands it or answers as the device. Position notices gather in reports, so a
 * test can also count what the rest of the program would hear. The rotor and its notices are
 * shared by the whole process, which is why the fixture clears them on both sides of a test.
 * Driver time moves only when a test advances the clock.
 */
#include "station_fixture.h"

#include "core/base/settings_file.h"
#include "station/dde_rotors.h"
#include "station/rotor_control.h"
#include "station/serial_rotors.h"

using namespace tnk::test;

namespace {

class RotorTest : public StationTest {
protected:
    RotorTest()
    {
        FreeRotorControl();
        QObject::connect(&RotorNotices(), &TRotorNotices::Position, &RotorNotices(),
                         [this](int az, bool activeFirst) {
                             reports.push_back({az, activeFirst});
                         });
    }
    // Runs before the base destructor, so the rotor goes while its port, clock and settings still
    // exist. The notices object outlives the fixture and its lambda holds this; the disconnect
    // drops every connection from that object, not just the one made here.
    ~RotorTest() override
    {
        FreeRotorControl();
        QObject::disconnect(&RotorNotices(), nullptr, nullptr, nullptr);
    }

    // The serial rotor of the type on COM7, its port open.
    TTKRotorControl *Serial(const QString &type, const QString &portSection)
    {
        // The type and port must be in the settings before the driver is created. The section is a
        // separate argument because it need not match the type: RC2800Rotor and OR2800PDC are run
        // here with YAESUGS23.
        SettingsIni().WriteString(QStringLiteral("Rotor"), QStringLiteral("Rotor_Type"), type);
        SettingsIni().WriteInteger(portSection, QStringLiteral("ComPort"), 7);
        CreateRotorControl(SettingsIni());
        TTKRotorControl *rotor = GetRotorControl(SettingsIni());
        rotor->Start();
        EXPECT_TRUE(rotor->IsConnected());
        // Discards whatever starting the driver sent, so the next Take shows only the test's own
        // commands.
        radio->Take();
        return rotor;
    }

    // Waits for one more position report than before. A timeout is not reported here; it shows
    // only in the caller's later expectations.
    void Reply(const QByteArray &line)
    {
        const size_t before = reports.size();
        radio->Write(line);
        ProcessUntil([&] { return reports.size() > before; });
    }

    std::vector<std::pair<int, bool>> reports;
};

TEST_F(RotorTest, TheTypeChoosesTheDriverWithoutRegardToCase)
{
    const std::vector<std::pair<QString, const char *>> cases = {
        {"", "TTKNoRotor"},
        {"Unknown", "TTKNoRotor"},
        {"yaesugs23", "TTKYAERotorControl"},
        {"HY-GAIN DCU", "TTKDCURotorControl"},
        {"rc2800rotor", "TDC2800RotorControl"},
        {"OR2800PDC", "TDCOR2800PDCRotorControl"},
        {"BigBoyRotor", "TBigBoyRotorControl"},
        {"QRXTX", "TTKQRXTXRotorControl"},
        {"lp-rotor", "TTKLPRotorControl"},
        {"SarTek", "TTKStaTXRotorControl"},
        {"WinRotor", "TTKWinRotorControl"},
        {"HalloRotor", "THalloRotor"},
    };
    for (const auto &[type, cls] : cases) {
        SettingsIni().WriteString(QStringLiteral("Rotor"), QStringLiteral("Rotor_Type"), type);
        ASSERT_TRUE(CreateRotorControl(SettingsIni()));
        EXPECT_STREQ(GetRotorControl(SettingsIni())->metaObject()->className(), cls) << type.toStdString();
    }

    // An empty type still yields an object, so callers need no null check: turning it does
    // nothing, reports nothing and leaves the azimuth empty.
    SettingsIni().WriteString(QStringLiteral("Rotor"), QStringLiteral("Rotor_Type"), QString());
    CreateRotorControl(SettingsIni());
    TTKRotorControl *none = GetRotorControl(SettingsIni());
    none->TurnTo(QStringLiteral("90"), false);
    EXPECT_FALSE(none->IsConnected());
    EXPECT_FALSE(none->Start());
    EXPECT_FALSE(none->CanTurnManually());
    EXPECT_FALSE(none->HasElevation());
    EXPECT_TRUE(none->GetAzimuth().isEmpty());
    EXPECT_TRUE(reports.empty());
}

TEST_F(RotorTest, ToolbarShowsTheAzimuthOnlyWhenAsked)
{
    // Starts as true so that the false expected below proves the driver hid the display itself.
    bool shown = true;
    QString text;
    RotorToolbar() = {[] { return true; }, [&](bool v) { shown = v; }, [&](const QString &t) { text = t; }};
    TTKRotorControl *rotor = Serial(QStringLiteral("hy-gain DCU"), QStringLiteral("HyGainDCU"));
    EXPECT_FALSE(shown);
    rotor->TurnTo(QStringLiteral("45"), false);
    EXPECT_TRUE(text.isEmpty());
    ASSERT_EQ(reports.size(), 1u); // the windows hear it all the same

    SettingsIni().WriteBool(QStringLiteral("Rotor"), QStringLiteral("ShowonToolbar"), true);
    rotor = Serial(QStringLiteral("hy-gain DCU"), QStringLiteral("HyGainDCU"));
    EXPECT_TRUE(shown);
    rotor->TurnTo(QStringLiteral("45"), false);
    EXPECT_EQ(text, "45");
    // The callbacks refer to locals of this test, while the rotor lives on until the fixture's
    // destructor.
    RotorToolbar() = {};
}

TEST_F(RotorTest, LongPathOfTheSerialControllers)
{
    TTKRotorControl *rotor = Serial(QStringLiteral("YAESUGS23"), QStringLiteral("YAESUGS23"));
    // The long path is the bearing plus 180, brought back into 1 to 360: 181 gives 361 and so 001,
    // 270 gives 450 and so 090. North is sent as 360, not 000, as the case of 180 shows.
    const std::vector<std::pair<const char *, const char *>> cases = {
        {"0", "180"}, {"360", "180"}, {"90", "270"}, {"180", "360"}, {"181", "001"}, {"270", "090"}};
    for (const auto &[from, to] : cases) {
        rotor->TurnTo(QString::fromLatin1(from), true);
        EXPECT_EQ(radio->Take(), QByteArray("M") + to + "\r") << from;
    }
    rotor->TurnTo(QStringLiteral("5"), false);
    EXPECT_EQ(radio->Take(), "M005\r");
}

TEST_F(RotorTest, GS232ReadsBothValuesAndGivesUpAMissingReply)
{
    TTKRotorControl *rotor = Serial(QStringLiteral("YAESUGS23"), QStringLiteral("YAESUGS23"));
    rotor->SendCommand(QStringLiteral("C2"));
    EXPECT_EQ(radio->Take(), "C2\r");
    // The texts keep the four digits as received, while the report carries the number 123.
    Reply("+0123+0045\r\n");
    EXPECT_EQ(rotor->GetAzimuth(), "0123");
    EXPECT_EQ(rotor->GetElevation(), "0045");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], std::make_pair(123, true));

    // The poll asks while no reply is pending.
    clock->Advance(15000);
    EXPECT_EQ(radio->Take(), "C2\r");
    // Answers the poll, so that F below is the only command left without a reply.
    Reply("+0124+0045\r");
    rotor->SendCommand(QStringLiteral("F"));
    radio->Take();
    // The unanswered F holds back the poll for three rounds of 15 seconds; in the fourth the
    // driver stops waiting and asks C2 again.
    for (int tick = 0; tick < 3; ++tick) {
        clock->Advance(15000);
        EXPECT_TRUE(radio->Take().isEmpty()) << tick;
    }
    clock->Advance(15000);
    EXPECT_EQ(radio->Take(), "C2\r");
}

TEST_F(RotorTest, RC2800ReadsAzimuthAndElevationReplies)
{
    TTKRotorControl *rotor = Serial(QStringLiteral("RC2800Rotor"), QStringLiteral("YAESUGS23"));
    Reply("A P=1234\r");
    EXPECT_EQ(rotor->GetAzimuth(), "1234");
    // Each reply carries one value, so the elevation must not wipe the azimuth stored before it.
    Reply("E P=45\r");
    EXPECT_EQ(rotor->GetElevation(), "45");
    EXPECT_EQ(rotor->GetAzimuth(), "1234");
    rotor->TurnTo(QStringLiteral("7"), false);
    EXPECT_EQ(radio->Take(), "A\r007\r");
}

TEST_F(RotorTest, DCUSendsEachCommandAfterALoneSemicolon)
{
    TTKRotorControl *rotor = Serial(QStringLiteral("hy-gain DCU"), QStringLiteral("HyGainDCU"));
    // The blanks are trimmed and the bearing padded to 045. The controller sends no answer here,
    // so the stored azimuth and the report come from the command itself.
    rotor->TurnTo(QStringLiteral(" 45 "), false);
    EXPECT_EQ(radio->Take(), ";AP1045;;AM1;");
    EXPECT_EQ(rotor->GetAzimuth(), "045");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, 45);
}

TEST_F(RotorTest, PacedControllersSendOneCharacterPerDelay)
{
    SettingsIni().WriteString(QStringLiteral("Rotor"), QStringLiteral("Delay"), QStringLiteral("20"));
    TTKRotorControl *rotor = Serial(QStringLiteral("BigBoyRotor"), QStringLiteral("BigBoyRotor"));
    rotor->TurnTo(QStringLiteral("10"), false);
    rotor->TurnTo(QStringLiteral("20"), false);
    // The literals are split because a hex escape takes in all hex digits that follow; unsplit,
    // the digits of the bearing would become part of the escape.
    const QByteArray whole("\x02"
                           "010\r\x02"
                           "020\r");
    QByteArray got = radio->Take();
    // The first character leaves at once and the other nine wait in a queue, the second turn
    // behind the first. Each goes exactly at 20 ms: nothing after 19, one character after 1 more.
    EXPECT_EQ(got, whole.left(1));
    for (int i = 1; i < whole.size(); ++i) {
        clock->Advance(19);
        EXPECT_TRUE(radio->Take().isEmpty());
        clock->Advance(1);
        got += radio->Take();
        EXPECT_EQ(got, whole.left(i + 1));
    }
    clock->Advance(100);
    EXPECT_TRUE(radio->Take().isEmpty());

    // The cast is unchecked and relies on OR2800PDC creating this class, which the type test
    // asserts. The delay of 20 is still in the settings from above.
    auto *or2800 = static_cast<TDCOR2800PDCRotorControl *>(
        Serial(QStringLiteral("OR2800PDC"), QStringLiteral("YAESUGS23")));
    EXPECT_EQ(or2800->GetSendDelay(), 20);
    Reply("A=00270 E=00012\r");
    EXPECT_EQ(or2800->GetAzimuth(), "00270");
    EXPECT_EQ(or2800->GetElevation(), "00012");
}

TEST_F(RotorTest, CommandsToAClosedPortAreDropped)
{
    TTKRotorControl *rotor = Serial(QStringLiteral("YAESUGS23"), QStringLiteral("YAESUGS23"));
    rotor->Disconnect();
    rotor->SendCommand(QStringLiteral("C2"));
    rotor->Stop();
    // Long enough for a poll to fall due, which must not write to the closed port or bring up the
    // port dialog either.
    clock->Advance(15000);
    EXPECT_FALSE(rotor->IsConnected());
    EXPECT_TRUE(radio->Take().isEmpty());
    EXPECT_EQ(portDialogs, 0);
}

} // namespace
