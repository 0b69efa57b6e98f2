/*
 * Drives the window that passes the transceiver's frequency on to a relay device, with both
 * devices simulated. A frame from the rig changes the transceiver controller's frequency, a
 * program message tells the window, and the window's driver sends its own frame to the relay,
 * which the tests read from radio. The driver has to be started with the Start button first, which
 * is also when the typed address is taken over.
 */
#include "station/station_fixture.h"

#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/outside/serial_port.h"
#include "core/widgets/messages.h"
#include "station/relay_driver.h"
#include "station/trace_log.h"
#include "station/trans_control.h"
#include "station/ui/relay_window.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>

using namespace tnk::test;

namespace {

// The relay device on COM7, the station's ICOM transceiver on COM8.
class RelayWindowTest : public StationTest {
protected:
    // The settings have to be in place before open() creates the window, which shows the stored
    // relay address from them.
    RelayWindowTest()
    {
        SettingsIni().WriteInteger("RLY-ICOM", "ComPort", 7);
        // 200 lies above 127, the highest address the driver takes, so it exercises the correction
        // and the warning.
        SettingsIni().WriteInteger("RLY-ICOM", "ICOM-Addr", 200);
        SettingsIni().WriteString("Transceiver", "Transceiver_Type", "ICOM");
        SettingsIni().WriteInteger("TX-ICOM", "ComPort", 8);
        SettingsIni().WriteInteger("TX-ICOM", "ICOM-Addr", 0x58);
        SettingsIni().WriteBool("Transceiver", "ScanforTXAddr", false);
        rig = std::make_unique<TPtyRadio>(8);
    }
    // The QPointer is null if a test has already deleted the window, and deleting null does
    // nothing. The window goes before rig, which is destroyed only after this body.
    ~RelayWindowTest() override { delete window.data(); }
    void open()
    {
        window = new TTXRELAYD;
        window->show();
        // Discards whatever the rig was sent during opening.
        rig->Take();
    }
    void rigReports(const char *frame, qint32 hz)
    {
        rig->Write(Hex(frame));
        // Waits until the controller holds the new frequency, because the window is told only
        // afterwards and would otherwise pass on the old one. A failed ASSERT leaves just this
        // helper, so the message is then not sent.
        ASSERT_TRUE(
            ProcessUntil([&] { return GetTransControl(SettingsIni(), ProgramValues())->GetQRG() == hz; }));
        tnk::messages::send(window, MsgProgramCommand, 23, 0);
    }
    template <class T> T *control(const char *name)
    {
        T *c = window->findChild<T *>(name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    std::unique_ptr<TPtyRadio> rig;
    QPointer<TTXRELAYD> window;
};

} // namespace

TEST_F(RelayWindowTest, PassesTheTransceiversFrequencyOn)
{
    open();
    EXPECT_EQ(window->windowTitle(), "SAMS de RELAYD");
    EXPECT_EQ(window->Driver()->Address, 127); // a stored address above 127
    EXPECT_TRUE(control<QPushButton>("ComPortButton")->isVisibleTo(window));
    EXPECT_EQ(control<QLineEdit>("AddressEdit")->text(), "200");

    // the stored 200 is no bus address: the operator is told, the driver starts all the same
    control<QPushButton>("StartButton")->click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].startsWith("INVICOMADDR"));
    EXPECT_EQ(window->Driver()->Address, 127);
    EXPECT_TRUE(window->Driver()->IsConnected());

    // The frequency is in BCD with the lowest pair first: 14025000 is 00 14 02 50 00, sent as 00
    // 50 02 14 00. The outgoing frame differs only in its addresses, to 7F (127) from E0.
    rigReports("FE FE E0 58 00 00 50 02 14 00 FD", 14025000);
    EXPECT_EQ(radio->Take(), Hex("FE FE 7F E0 00 00 50 02 14 00 FD"));
    EXPECT_EQ(control<QLineEdit>("QRGEdit")->text(), "14,025,000");

    // what the relay device says is read and dropped
    int changes = 0;
    QObject::connect(window->Driver(), &TTKTransControl::Changed, [&] { ++changes; });
    radio->Write(Hex("FE FE E0 7F 00 00 00 05 07 00 FD FE FE E0 7F 01 03 FD"));
    // Waits for the port to be read empty, then lets events run for another 100 ms, so that a late
    // Changed signal would still be counted.
    ASSERT_TRUE(ProcessUntil([&] { return !window->Driver()->Port().CharReady(); }));
    ProcessUntil([] { return false; }, 100);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(window->Driver()->QRG, 14025000); // what it sent, not what the device said

    // a valid address and the trace
    control<QLineEdit>("AddressEdit")->setText(" 5 ");
    control<QCheckBox>("TraceCheck")->setChecked(true);
    // A second Start takes over the new address. The blanks around the 5 are ignored, and the box
    // count stays at 1, so no new warning came up.
    control<QPushButton>("StartButton")->click();
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(window->Driver()->Address, 5);
    EXPECT_TRUE(TraceLog().Lines().join('\n').contains("RLY Trace Start"));
    rigReports("FE FE E0 58 00 00 00 05 07 00 FD", 7050000);
    EXPECT_EQ(radio->Take(), Hex("FE FE 05 E0 00 00 00 05 07 00 FD"));
    EXPECT_TRUE(TraceLog().Lines().join('\n').contains("FEFE05E0000000050700FD"));

    control<QPushButton>("ComPortButton")->click();
    EXPECT_EQ(portDialogs, 1);

    // after the close query nothing goes out; the address is stored with the port settings
    window->close();
    EXPECT_TRUE(window->Closing());
    // The transceiver's controller still follows the rig, so the silence on the relay port is due
    // to the closed window.
    rigReports("FE FE E0 58 00 00 50 02 14 00 FD", 14025000);
    EXPECT_EQ(radio->Take(), QByteArray());
    delete window.data();
    EXPECT_EQ(SettingsIni().ReadInteger("RLY-ICOM", "ICOM-Addr"), 5);
    EXPECT_EQ(RelayWindow(), nullptr);
}

TEST_F(RelayWindowTest, TraceCheckTracesTheRelayPort)
{
    open();
    control<QLineEdit>("AddressEdit")->setText("88");
    // Switching the trace on reaches the port at once, before the driver is started.
    control<QCheckBox>("TraceCheck")->click();
    EXPECT_TRUE(window->Driver()->Port().Tracing());
    control<QPushButton>("StartButton")->click();
    rigReports("FE FE E0 58 00 00 50 02 14 00 FD", 14025000);
    EXPECT_EQ(radio->Take(), Hex("FE FE 58 E0 00 00 50 02 14 00 FD"));
    EXPECT_TRUE(TraceLog().Lines().join('\n').contains("RLY Trace Start"));

    control<QCheckBox>("TraceCheck")->click(); // off: the port's trace is written out
    EXPECT_FALSE(window->Driver()->Port().Tracing());
    // The one line shows that starting the driver sends nothing by itself, and that the rig's
    // traffic on the other port stays out of this trace.
    EXPECT_EQ(home.readFile("RLYLComTrace.txt"), "Sent: FE FE 58 E0 00 00 50 02 14 00 FD\n");
}

TEST_F(RelayWindowTest, OpeningItAgainBringsTheMinimisedWindowBack)
{
    OpenRelayWindow();
    // Kept in the fixture's pointer so that the destructor deletes the window, which
    // OpenRelayWindow created.
    window = RelayWindow();
    ASSERT_TRUE(window);
    window->showMinimized();
    OpenRelayWindow();
    EXPECT_EQ(RelayWindow(), window.data()); // still the one window
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(window->isVisible());
}

TEST_F(RelayWindowTest, Screenshot)
{
    open();
    control<QLineEdit>("AddressEdit")->setText("88");
    control<QPushButton>("StartButton")->click();
    rigReports("FE FE E0 58 00 00 50 02 14 00 FD", 14025000);
    // A set size keeps the picture independent of the layout's own size hint.
    window->resize(360, 160);
    const QString dir = QStringLiteral(TNK_TEST_BINARY_DIR "/station/ui");
    QDir().mkpath(dir);
    const QString file = dir + "/relay_window.png";
    QImage shot = window->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    ASSERT_TRUE(shot.save(file));
    EXPECT_TRUE(QImage(file).size() == shot.size());
}
