#include "station_fixture.h"

#include "core/base/settings_file.h"
#include "core/outside/serial_port.h"
#include "station/icom_driver.h"
#include "station/trace_log.h"

#include <QRandomGenerator>

using namespace tnk::test;

namespace {

class IcomTest : public StationTest {
protected:
    IcomTest() { SettingsIni().WriteInteger("TX-ICOM", "ComPort", 7); }
    // A driver that knows the rig at 0x58 and has sent its first read.
    std::unique_ptr<TTXICOM> runningDriver()
    {
        SettingsIni().WriteInteger("TX-ICOM", "ICOM-Addr", 0x58);
        SettingsIni().WriteBool("Transceiver", "ScanforTXAddr", false);
        auto d = std::make_unique<TTXICOM>();
        watch(*d);
        d->Start();
        radio->Take();
        return d;
    }
    void watch(TTXICOM &d)
    {
        d.TraceOn = true;
        QObject::connect(&d, &TTKTransControl::Changed, [this] { ++changes; });
        QObject::connect(&d, &TTKTransControl::QueueStepWanted, [this] { ++steps; });
    }
    // The radio sends; returns when the driver has handled a marker frame after it (a command
    // the driver ignores, seen in the trace).
    void rigSends(const QByteArray &bytes)
    {
        const QByteArray marker = QByteArray::fromHex("FEFEE05819") + char(++markers) + char(0xFD);
        const QString seen = QString::fromLatin1(marker.mid(2).toHex().toUpper());
        radio->Write(bytes + marker);
        ASSERT_TRUE(ProcessUntil([&] {
            const QStringList &lines = TraceLog().Lines();
            return !lines.isEmpty() && lines.last().endsWith(seen);
        }));
    }
    int changes = 0;
    int steps = 0;
    int markers = 0;
};

} // namespace

TEST_F(IcomTest, ScanLearnsTheAddressFromTheFirstAnswer)
{
    TTXICOM d;
    watch(d);
    EXPECT_FALSE(d.AddressKnown);
    d.Start();
    EXPECT_EQ(radio->Take(), Hex("FE FE 00 E0 03 FD"));
    EXPECT_EQ(d.QueueCount(), 1); // the scan step

    radio->Write(Hex("FE FE E0 58 03 00 50 02 14 00 FD"));
    ASSERT_TRUE(ProcessUntil([&] { return changes > 0; }));
    EXPECT_EQ(d.GetQRG(), 14025000);
    EXPECT_EQ(d.GetQRGText(), "0014025000");
    EXPECT_EQ(d.QRGBytes, 5);
    EXPECT_TRUE(d.AddressKnown);
    EXPECT_EQ(d.Address, 0x58);
    EXPECT_EQ(SettingsIni().ReadInteger("TX-ICOM", "ICOM-Addr"), 88);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(steps, 1);

    // the scan step now ends the scan and asks the mode
    d.ExecuteNextFunction();
    EXPECT_EQ(d.QueueCount(), 1);
    d.ExecuteNextFunction();
    EXPECT_EQ(radio->Take(), Hex("FE FE 58 E0 04 FD"));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(IcomTest, ScanProbesTheStoredAddressThenOneByOne)
{
    SettingsIni().WriteInteger("TX-ICOM", "ICOM-Addr", 0x20);
    TTXICOM d;
    d.Start();
    QByteArray probes = radio->Take();
    for (int i = 0; i < 3; ++i) {
        d.ExecuteNextFunction();
        probes += radio->Take();
    }
    EXPECT_EQ(probes, Hex("FE FE 20 E0 03 FD FE FE 20 E0 03 FD FE FE 01 E0 03 FD FE FE 02 E0 03 FD"));
}

TEST_F(IcomTest, ReportsSetFrequencyAndMode)
{
    auto d = runningDriver();

    // a four-byte report makes the set command four bytes long
    rigSends(Hex("FE FE E0 58 00 00 50 02 14 FD"));
    EXPECT_EQ(d->QRGBytes, 4);
    EXPECT_EQ(d->GetQRG(), 14025000);
    EXPECT_EQ(changes, 1);
    d->SetQRG(7050000);
    EXPECT_EQ(radio->Take(), Hex("FE FE 58 E0 00 00 00 05 07 FD"));

    rigSends(Hex("FE FE E0 58 01 08 01 FD"));
    EXPECT_EQ(d->GetModeText(), "RTTY-");
    EXPECT_EQ(d->GetLogMode(), "RTTY");
    EXPECT_EQ(d->FilterCode, 1);
    EXPECT_EQ(changes, 2);

    d->SetMode("BPSK31");
    EXPECT_EQ(radio->Take(), Hex("FE FE 58 E0 06 01 FD"));
    d->SetMode("cw-r");
    EXPECT_EQ(radio->Take(), Hex("FE FE 58 E0 06 07 FD"));
    d->SetMode("SSB");    // not a rig mode: nothing
    d->SetLogMode("SSB"); // the first rig mode of that log mode
    EXPECT_EQ(radio->Take(), Hex("FE FE 58 E0 06 00 FD"));

    // the queue holds at most ten steps, and a tick runs one only half a second after a send
    for (int i = 0; i < 12; ++i)
        d->SetQRG(14000000 + i);
    EXPECT_EQ(d->QueueCount(), TTXICOM::QueueSize);
    radio->Take();
    d->PollTick();
    EXPECT_EQ(radio->Take(), QByteArray());
    clock->Advance(500);
    EXPECT_EQ(d->QueueCount(), TTXICOM::QueueSize - 1);
    EXPECT_FALSE(radio->Take().isEmpty());
}

TEST_F(IcomTest, EchoesAndBrokenFramesChangeNothing)
{
    auto d = runningDriver();
    rigSends(Hex("FE FE E0 58 00 00 50 02 14 00 FD FE FE E0 58 01 03 02 FD"));
    ASSERT_EQ(changes, 2);
    struct Case {
        const char *what;
        const char *bytes;
    };
    const Case cases[] = {
        {"own echo", "FE FE 58 E0 00 00 00 05 07 00 FD"},
        {"echo of a mode", "FE FE 58 E0 06 05 FD"},
        {"three frequency bytes", "FE FE E0 58 00 00 50 02 FD"},
        {"read request of another controller", "FE FE 58 E1 03 FD"},
        {"not BCD", "FE FE E0 58 00 00 5A 02 14 00 FD"},
        {"mode without data", "FE FE E0 58 01 FD"},
        {"too short", "FE FE E0 FD"},
        {"no preamble, cut", "00 50 02 14 00 FD E0 58 00"},
        {"negative answer", "FE FE E0 58 FA FD"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        rigSends(Hex(c.bytes));
        EXPECT_EQ(changes, 2);
        EXPECT_EQ(d->QRG, 14025000);
        EXPECT_EQ(d->QRGBytes, 5);
        EXPECT_EQ(d->ModeText, "CW");
        EXPECT_EQ(d->FilterCode, 2);
    }

    QRandomGenerator random(39);
    QByteArray noise;
    for (int i = 0; i < 10000; ++i)
        noise += char(random.bounded(256));
    radio->Write(noise);
    ProcessUntil([&] { return !d->Port().CharReady(); });
    ProcessPending();
    EXPECT_LE(d->RxBuffer.size(), 100);
    rigSends(Hex("FE FE E0 58 00 00 00 05 07 00 FD"));
    EXPECT_EQ(d->QRG, 7050000);
}

TEST_F(IcomTest, UnpluggedRadioStopsQuietlyAndComesBack)
{
    auto d = runningDriver();
    rigSends(Hex("FE FE E0 58 00 00 50 02 14 00 FD"));
    radio->Unplug();
    // the vanished device is noticed by the port's error or at the latest by the next send
    ProcessUntil([&] { return !d->IsConnected(); }, 500);
    d->SetQRG(7050000);
    EXPECT_FALSE(d->IsConnected());
    EXPECT_FALSE(d->Started);
    // queries keep answering at once without a device, and reopen without a dialog
    EXPECT_EQ(d->GetQRG(), 0);
    EXPECT_EQ(portDialogs, 0);
    EXPECT_TRUE(boxes.empty());

    radio = std::make_unique<TPtyRadio>(7); // the radio is back, at the same COM number
    EXPECT_EQ(d->GetQRG(), 14025000);
    EXPECT_TRUE(d->IsConnected());
    EXPECT_EQ(radio->Take(), Hex("FE FE 58 E0 03 FD"));
    rigSends(Hex("FE FE E0 58 00 00 00 05 07 00 FD"));
    EXPECT_EQ(d->GetQRG(), 7050000);
    EXPECT_EQ(portDialogs, 0);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(IcomTest, OperatorStartOffersThePortDialogForAMissingDevice)
{
    SettingsIni().WriteInteger("TX-ICOM", "ComPort", 9); // no such device
    TTXICOM d;
    EXPECT_EQ(d.GetQRG(), 0); // a query: quiet
    EXPECT_EQ(portDialogs, 0);
    d.Start();
    EXPECT_EQ(portDialogs, 1);
    EXPECT_FALSE(d.IsConnected());
}

TEST_F(IcomTest, PollTickRegisteredWithThePollDelay)
{
    SettingsIni().WriteInteger("Transceiver", "Polldelay", 3);
    TTXICOM d;
    EXPECT_EQ(clock->Interval(d.PollTimer), 300);
    const int handle = d.PollTimer;
    {
        TTXICOM other;
        EXPECT_EQ(clock->Interval(other.PollTimer), 300);
    }
    EXPECT_EQ(clock->Interval(handle), 300);
}
