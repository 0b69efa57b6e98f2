#include "station_fixture.h"

#include "core/base/settings_file.h"
#include "core/base/translate.h"
#include "core/outside/serial_port.h"
#include "station/icom_driver.h"
#include "station/trace_log.h"

#include <QRandomGenerator>
#include <algorithm>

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
        auto d = std::make_unique<TTXICOM>(SettingsIni());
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
    TTXICOM d(SettingsIni());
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

TEST_F(IcomTest, ScanProbesTheStoredAddressThenEveryRadioAddress)
{
    SettingsIni().WriteInteger("TX-ICOM", "ICOM-Addr", 0x20);
    TTXICOM d(SettingsIni());
    d.Start();
    EXPECT_EQ(radio->Take(), Hex("FE FE 20 E0 03 FD"));
    d.ExecuteNextFunction();
    EXPECT_EQ(radio->Take(), Hex("FE FE 20 E0 03 FD"));
    // then the factory addresses of today's radios (IC-7300, IC-705) before all others, and in
    // one round every address from 0 to 0xDF once, none of the controllers' above
    std::vector<int> probed;
    for (int i = 0; i < 224; ++i) {
        d.ExecuteNextFunction();
        const QByteArray frame = radio->Take();
        ASSERT_EQ(frame.size(), 6);
        probed.push_back(quint8(frame[2]));
    }
    EXPECT_EQ(probed[0], 0x94);
    EXPECT_EQ(probed[1], 0xA4);
    std::sort(probed.begin(), probed.end());
    for (int a = 0; a <= 0xDF; ++a)
        EXPECT_EQ(probed[size_t(a)], a);
    d.ExecuteNextFunction();
    EXPECT_EQ(radio->Take(), Hex("FE FE 94 E0 03 FD")); // and round again
}

// An IC-7300 answers from 0x94 only when asked at 0x94.
TEST_F(IcomTest, ScanFindsARadioAboveTheOldAddressRange)
{
    TTXICOM d(SettingsIni());
    watch(d);
    d.Start();
    for (int step = 0; step < 240 && !d.AddressKnown; ++step) {
        if (radio->Take().contains(Hex("FE FE 94 E0 03 FD"))) {
            radio->Write(Hex("FE FE E0 94 03 00 50 02 14 00 FD"));
            ASSERT_TRUE(ProcessUntil([&] { return d.AddressKnown; }));
            break;
        }
        clock->Advance(500); // the poll tick runs the next scan step
    }
    ASSERT_TRUE(d.AddressKnown);
    EXPECT_EQ(d.Address, 0x94);
    EXPECT_EQ(SettingsIni().ReadInteger("TX-ICOM", "ICOM-Addr"), 0x94);
    EXPECT_EQ(d.GetQRG(), 14025000);

    // the scan is over: its last step asks the mode, and commands go to the radio
    d.ExecuteNextFunction();
    d.ExecuteNextFunction();
    EXPECT_EQ(radio->Take(), Hex("FE FE 94 E0 04 FD"));
    d.SetQRG(7050000);
    d.SetMode("CW");
    EXPECT_EQ(radio->Take(), Hex("FE FE 94 E0 00 00 00 05 07 00 FD FE FE 94 E0 06 03 FD"));
    // the next program start probes the stored address first
    TTXICOM next(SettingsIni());
    EXPECT_EQ(next.Address, 0x94);
}

TEST_F(IcomTest, AddressIsLearnedOnlyFromARadio)
{
    struct Case {
        const char *what;
        const char *frame;
        int learned; // -1: nothing
    };
    const Case cases[] = {
        {"answer of an IC-7300", "FE FE E0 94 03 00 50 02 14 00 FD", 0x94},
        {"an IC-705 reporting a change to everyone", "FE FE 00 A4 00 00 50 02 14 00 FD", 0xA4},
        {"the highest radio address", "FE FE E0 DF 01 03 02 FD", 0xDF},
        {"another controller", "FE FE E0 E1 00 00 50 02 14 00 FD", -1},
        {"an answer to another controller", "FE FE E1 94 03 00 50 02 14 00 FD", -1},
        {"the broadcast address as source", "FE FE E0 00 03 00 50 02 14 00 FD", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SettingsIni().WriteInteger("TX-ICOM", "ICOM-Addr", 0);
        TTXICOM d(SettingsIni());
        for (char b : Hex(c.frame))
            d.Receive(quint8(b));
        EXPECT_EQ(d.AddressKnown, c.learned >= 0);
        if (c.learned >= 0) {
            EXPECT_EQ(d.Address, c.learned);
            EXPECT_EQ(SettingsIni().ReadInteger("TX-ICOM", "ICOM-Addr"), c.learned);
        }
    }
}

TEST_F(IcomTest, StoredAndTypedAddressesTakeEveryRadioAddress)
{
    for (auto [stored, taken] :
         {std::pair{0x58, 0x58}, {0x94, 0x94}, {0xDF, 0xDF}, {0xE0, 0}, {300, 0}, {-1, 0}}) {
        SCOPED_TRACE(stored);
        SettingsIni().WriteInteger("TX-ICOM", "ICOM-Addr", stored);
        TTXICOM d(SettingsIni());
        EXPECT_EQ(d.Address, taken);
    }

    SettingsIni().WriteBool("Transceiver", "ScanforTXAddr", false);
    SettingsIni().WriteInteger("TX-ICOM", "ICOM-Addr", 0x58);
    TTXICOM d(SettingsIni());
    struct Case {
        const char *typed;
        bool valid;
        int address; // what the driver has afterwards
    };
    const Case cases[] = {
        {"148", true, 0x94}, {"404", true, 0x94}, // the low byte
        {"223", true, 0xDF}, {"224", false, 0xDF}, {"x", false, 0xDF}, {"0", true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        const size_t before = boxes.size();
        SetICOMAddressText(&d, c.typed);
        EXPECT_EQ(boxes.size(), before + (c.valid ? 0 : 1));
        if (!c.valid) {
            EXPECT_TRUE(boxes.back().startsWith("INVICOMADDR"));
        }
        EXPECT_EQ(d.Address, c.address);
        EXPECT_EQ(GetICOMAddressText(&d), c.address ? QString::number(c.address) : QString());
    }
    // the refusal names the addresses a radio can have
    LoadDictionary(0, QStringLiteral(TNK_DATA_SOURCE_DIR "/TARNWIK5.MLD"));
    SetICOMAddressText(&d, "224");
    EXPECT_EQ(boxes.back(), "\"224\" is not a valid ICOM address (0 to 223).");
    UnloadDictionary();
    // a typed address is where the start's request goes
    SetICOMAddressText(&d, "164");
    EXPECT_TRUE(radio->Take().endsWith(Hex("FE FE A4 E0 03 FD")));
}

TEST_F(IcomTest, ReportsSetFrequencyAndMode)
{
    auto d = runningDriver();

    // a four-byte report makes the set command four bytes long
    rigSends(Hex("FE FE E0 58 00 00 50 02 14 FD"));
    EXPECT_EQ(d->QRGBytes, 4);
    EXPECT_EQ(d->GetQRG(), 14025000);
    EXPECT_EQ(changes, 1);
    // what was set shows at once, until the radio says otherwise
    d->SetQRG(7050000);
    EXPECT_EQ(radio->Take(), Hex("FE FE 58 E0 00 00 00 05 07 FD"));
    EXPECT_EQ(d->GetQRG(), 7050000);
    EXPECT_EQ(d->GetQRGText(), "0007050000");
    EXPECT_EQ(changes, 2);
    d->SetMode("CW");
    EXPECT_EQ(d->GetModeText(), "CW");
    EXPECT_EQ(d->GetLogMode(), "CW");
    EXPECT_EQ(changes, 3);
    radio->Take();
    rigSends(Hex("FE FE E0 58 03 00 00 05 07 FD FE FE E0 58 04 08 01 FD")); // the read-backs
    EXPECT_EQ(d->GetQRG(), 7050000);
    EXPECT_EQ(d->GetModeText(), "RTTY-R");
    EXPECT_EQ(d->GetLogMode(), "RTTY");
    EXPECT_EQ(d->FilterCode, 1);
    EXPECT_EQ(changes, 5);
    // the whole name sets the rig back, as after tuning to a spot
    d->SetMode(d->GetModeText());
    EXPECT_EQ(radio->Take(), Hex("FE FE 58 E0 06 08 FD"));

    d->SetMode("BPSK31");
    EXPECT_EQ(radio->Take(), Hex("FE FE 58 E0 06 01 FD"));
    EXPECT_EQ(d->GetModeText(), "USB");
    d->SetMode("cw-r");
    EXPECT_EQ(radio->Take(), Hex("FE FE 58 E0 06 07 FD"));
    d->SetMode("SSB");    // not a rig mode: nothing
    d->SetLogMode("SSB"); // the first rig mode of that log mode
    EXPECT_EQ(radio->Take(), Hex("FE FE 58 E0 06 00 FD"));
    EXPECT_EQ(d->GetModeText(), "LSB");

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

TEST_F(IcomTest, OperatorStartOffersThePortDialogForAMissingDevice)
{
    SettingsIni().WriteInteger("TX-ICOM", "ComPort", 9); // no such device
    TTXICOM d(SettingsIni());
    EXPECT_EQ(d.GetQRG(), 0); // a query: quiet
    EXPECT_EQ(portDialogs, 0);
    d.Start();
    EXPECT_EQ(portDialogs, 1);
    EXPECT_FALSE(d.IsConnected());
}

TEST_F(IcomTest, PollTickRegisteredWithThePollDelay)
{
    SettingsIni().WriteInteger("Transceiver", "Polldelay", 3);
    TTXICOM d(SettingsIni());
    EXPECT_EQ(clock->Interval(d.PollTimer), 300);
    const int handle = d.PollTimer;
    {
        TTXICOM other(SettingsIni());
        EXPECT_EQ(clock->Interval(other.PollTimer), 300);
    }
    EXPECT_EQ(clock->Interval(handle), 300);
}
