#include "core/base/dialog_hooks.h"
#include "core/base/settings_file.h"
#include "core/outside/serial_port.h"
#include "core/widgets/com_port_dialog.h"
#include "support/test_support.h"

#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QSerialPort>
#include <chrono>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A pseudo-terminal pair: the port opens the slave, the test plays the device on the master.
class SerialPortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallComPortDialog();
        ResetSettingsIni();
        char name[256] = {};
        ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
        device = QString::fromLocal8Bit(name);
        SettingsIni().WriteString("ComPorts", "COM7", device);
        SettingsIni().WriteInteger("TX-Test", "ComPort", 7);
        SerialErrorReported() = false;
    }
    void TearDown() override
    {
        closeMaster();
        if (slave >= 0)
            ::close(slave);
        ResetSettingsIni();
    }
    void closeMaster()
    {
        if (master >= 0)
            ::close(master);
        master = -1;
    }
    // What the device receives, one entry per read, until `total` bytes came or the time is up.
    struct Read {
        QByteArray bytes;
        std::chrono::steady_clock::time_point at;
    };
    std::vector<Read> receive(int total, int timeoutMs)
    {
        std::vector<Read> reads;
        int got = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (got < total && std::chrono::steady_clock::now() < end) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            char buf[64];
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0)
                break;
            reads.push_back({QByteArray(buf, int(n)), std::chrono::steady_clock::now()});
            got += int(n);
        }
        return reads;
    }

    tnk::test::TempHome home;
    // nothing may wait for an operator
    TDialogHookScope noOperator{[](const TMessageBoxRequest &r) {
                                    ADD_FAILURE() << "unexpected box: " << r.text.toStdString();
                                    return TMsgBox::Ok;
                                },
                                [](QDialog &) {
                                    ADD_FAILURE() << "unexpected dialog";
                                    return int(QDialog::Rejected);
                                }};
    int master = -1, slave = -1;
    QString device;
};

} // namespace

TEST_F(SerialPortTest, CharacterDelaySendsOneCharacterAtATime)
{
    TTKComBase port(SettingsIni(), "TX-Test");
    port.Open();
    ASSERT_TRUE(port.IsOpen());
    EXPECT_EQ(port.Port().portName(), device.mid(5)); // below /dev/
    port.CharDelay = 50;
    const QByteArray text = "FA00014025";
    std::vector<Read> reads;
    std::thread deviceSide([&] { reads = receive(10, 3000); });
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(port.PutString(text));
    EXPECT_GE(t.elapsed(), 500);
    deviceSide.join();
    ASSERT_EQ(reads.size(), 10u);
    QByteArray all;
    for (size_t i = 0; i < reads.size(); ++i) {
        EXPECT_EQ(reads[i].bytes.size(), 1);
        all += reads[i].bytes;
        if (i > 0) {
            EXPECT_GE(reads[i].at - reads[i - 1].at, std::chrono::milliseconds(35));
        }
    }
    EXPECT_EQ(all, text);
    EXPECT_FALSE(port.LastFailed());
}

TEST_F(SerialPortTest, ReceivesWhatTheDeviceSends)
{
    TTKComBase port(SettingsIni(), "TX-Test");
    port.Open();
    ASSERT_TRUE(port.IsOpen());
    int announced = 0;
    QObject::connect(&port, &TTKComBase::DataAvailable, [&](int count) { announced = count; });
    ASSERT_EQ(::write(master, "OK;", 3), 3);
    ASSERT_TRUE(port.Port().waitForReadyRead(2000));
    EXPECT_GT(announced, 0);
    QByteArray got;
    for (int i = 0; i < 3; ++i) {
        if (!port.CharReady())
            port.Port().waitForReadyRead(500);
        got += port.GetChar();
    }
    EXPECT_EQ(got, "OK;");
    EXPECT_FALSE(port.LastFailed());
}

TEST_F(SerialPortTest, TraceKeepsTheLatestBytesBothWays)
{
    auto exchange = [&](TTKComBase &port) {
        ASSERT_TRUE(port.PutString("FA;"));
        QByteArray sent;
        for (const Read &r : receive(3, 2000))
            sent += r.bytes;
        ASSERT_EQ(sent, "FA;");
        ASSERT_EQ(::write(master, "OK;", 3), 3);
        QByteArray got;
        for (int i = 0; i < 3; ++i) {
            if (!port.CharReady())
                port.Port().waitForReadyRead(500);
            got += port.GetChar();
        }
        ASSERT_EQ(got, "OK;");
    };
    {
        TTKComBase port(SettingsIni(), "TX-Test");
        port.Open();
        ASSERT_TRUE(port.IsOpen());
        exchange(port); // before the trace: not kept
        port.SetTrace(true, "TestComTrace.txt");
        EXPECT_TRUE(port.Tracing());
        exchange(port);
        port.SetTrace(false); // written out when switched off
        EXPECT_FALSE(port.Tracing());
        EXPECT_EQ(home.readFile("TestComTrace.txt"), "Sent: 46 41 3B\nRecv: 4F 4B 3B\n");
        exchange(port); // after it: not kept
        EXPECT_TRUE(port.DumpTrace());
        EXPECT_EQ(home.readFile("TestComTrace.txt"), "");
    }
    {
        // at most maxEntries bytes are kept, the oldest go; the port writes its trace when freed
        TTKComBase port(SettingsIni(), "TX-Test");
        port.Open();
        port.SetTrace(true, "TestComTrace.txt", 4);
        exchange(port);
        exchange(port);
    }
    EXPECT_EQ(home.readFile("TestComTrace.txt"), "Sent: 3B\nRecv: 4F 4B 3B\n");
}

TEST_F(SerialPortTest, SixthFailedSendReportsOnceAndCloses)
{
    std::vector<QString> boxes;
    TDialogHookScope hooks([&](const TMessageBoxRequest &r) {
        boxes.push_back(r.text);
        return TMsgBox::Ok;
    });
    TTKComBase port(SettingsIni(), "TX-Test");
    port.Open();
    ASSERT_TRUE(port.IsOpen());
    closeMaster(); // the device is gone
    for (int i = 1; i <= 5; ++i) {
        EXPECT_FALSE(port.PutString("X")) << i;
        EXPECT_TRUE(port.LastFailed());
        EXPECT_TRUE(port.IsOpen()) << i;
        EXPECT_TRUE(boxes.empty()) << i;
    }
    EXPECT_FALSE(port.IsFailed());
    EXPECT_FALSE(port.PutString("X"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].startsWith("COMPORTERROR"));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_TRUE(port.IsFailed());
    EXPECT_TRUE(SerialErrorReported());

    EXPECT_FALSE(port.PutString("X"));
    EXPECT_TRUE(port.LastFailed());
    EXPECT_EQ(port.GetChar(), ' ');
    EXPECT_FALSE(port.LastFailed()); // a closed port is no read error
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(SerialPortTest, SettingsRoundTrip)
{
    TTKComBase port(SettingsIni(), "TX-Test");
    port.LoadSettings();
    TComPortSettings &s = port.Settings();
    s.BaudRate = 9600;
    s.Parity = 2;
    s.DataBits = 7;
    s.StopBits = 2;
    s.HWRtsCts = true;
    s.SWTransmit = false;
    s.SWReceive = true;
    s.XOn = 1;
    port.ForceDTROff = true;
    port.SaveSettings();
    EXPECT_EQ(SettingsIni().ReadString("TX-Test", "TKComSWXMIT"), "0");
    EXPECT_EQ(SettingsIni().ReadString("TX-Test", "TKComSWRCV"), "1");
    EXPECT_EQ(SettingsIni().ReadString("TX-Test", "ForceDTRoff"), "1");

    TTKComBase again(SettingsIni(), "TX-Test");
    again.LoadSettings();
    const TComPortSettings &r = again.Settings();
    EXPECT_EQ(r.ComNumber, 7);
    EXPECT_EQ(r.BaudRate, 9600);
    EXPECT_EQ(r.Parity, 2);
    EXPECT_EQ(r.DataBits, 7);
    EXPECT_EQ(r.StopBits, 2);
    EXPECT_TRUE(r.HWRtsCts);
    EXPECT_FALSE(r.HWDtrDsr);
    EXPECT_FALSE(r.SWTransmit);
    EXPECT_TRUE(r.SWReceive);
    EXPECT_EQ(r.XOn, 1);
    EXPECT_EQ(r.XOff, 19);
    EXPECT_TRUE(again.ForceDTROff);
    EXPECT_FALSE(again.ForceRTSOff);

    // the settings reach the line (a pseudo-terminal keeps 8 data bits without parity)
    again.Settings().Parity = 0;
    again.Settings().DataBits = 8;
    again.Settings().HWRtsCts = false;
    again.SaveSettings();
    again.Open();
    ASSERT_TRUE(again.IsOpen());
    termios tio{};
    ASSERT_EQ(::tcgetattr(slave, &tio), 0);
    EXPECT_EQ(::cfgetospeed(&tio), speed_t(B9600));
    EXPECT_TRUE(tio.c_cflag & CSTOPB);
    EXPECT_TRUE(tio.c_iflag & IXOFF);
    EXPECT_FALSE(tio.c_iflag & IXON);
    EXPECT_EQ(tio.c_cc[VSTART], 1);
    EXPECT_EQ(tio.c_cc[VSTOP], 19);

    const QString longName(50, 'S');
    TTKComBase named(SettingsIni(), longName);
    EXPECT_EQ(named.Section(), longName.left(40));
    named.SaveSettings();
    EXPECT_TRUE(SettingsIni().SectionExists(longName.left(40)));
    EXPECT_FALSE(SettingsIni().ReadSections().contains(longName));
}

TEST_F(SerialPortTest, UnavailablePortOffersTheSettingsDialog)
{
    // a device that does not exist, and a setting that names something other than a serial device
    for (const QString &mapped : {QStringLiteral("/dev/ttyS77"), QStringLiteral("/etc/passwd")}) {
        SCOPED_TRACE(mapped.toStdString());
        SettingsIni().WriteString("ComPorts", "COM8", mapped);
        SettingsIni().WriteInteger("TX-Test", "ComPort", 8);
        int dialogs = 0, boxes = 0;
        TDialogHookScope hooks(
            [&](const TMessageBoxRequest &) {
                ++boxes;
                return TMsgBox::Ok;
            },
            [&](QDialog &) {
                ++dialogs;
                return int(QDialog::Rejected);
            });
        TTKComBase port(SettingsIni(), "TX-Test");
        port.Open();
        EXPECT_FALSE(port.IsOpen());
        EXPECT_EQ(dialogs, 1);
        EXPECT_EQ(boxes, 0);
    }
    // choosing the working port in the dialog opens it and stores the choice
    int dialogs = 0;
    TDialogHookScope hooks(nullptr, [&](QDialog &d) {
        ++dialogs;
        auto *combo = d.findChild<QComboBox *>("PortCombo");
        combo->setCurrentIndex(combo->findData(7));
        return int(QDialog::Accepted);
    });
    TTKComBase port(SettingsIni(), "TX-Test");
    port.Open();
    EXPECT_TRUE(port.IsOpen());
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(SettingsIni().ReadInteger("TX-Test", "ComPort"), 7);
}
