#include "station_fixture.h"

#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/outside/serial_port.h"
#include "station/trans_control.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSerialPort>
#include <QTimer>
#include <time.h>

using namespace tnk::test;

namespace {

class SilentRadioTest : public StationTest {
protected:
    TTKTransComControl *startDriver(const char *type)
    {
        SettingsIni().WriteString("Transceiver", "Transceiver_Type", type);
        for (const char *section : {"TX-ICOM", "TX-Kenwood", "TX-YAESU"})
            SettingsIni().WriteInteger(section, "ComPort", 7);
        RunTransControlFactory(SettingsIni(), ProgramValues());
        auto *c = qobject_cast<TTKTransComControl *>(GetTransControl(SettingsIni(), ProgramValues()));
        EXPECT_NE(c, nullptr);
        if (c)
            c->Start();
        return c;
    }
};

qint64 processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

const char *const kFamilies[] = {"ICOM", "KENWOOD", "YAESU890"};

} // namespace

// A radio that neither answers nor reads must not hold up the program: queries answer from the
// cache at once, and the event loop keeps running.
TEST_F(SilentRadioTest, QueriesNeverHoldUpTheEventLoop)
{
    for (const char *type : kFamilies) {
        SCOPED_TRACE(type);
        TTKTransControl *c = startDriver(type);
        ASSERT_TRUE(c && c->IsConnected());

        QElapsedTimer sinceTick;
        qint64 longestGap = 0;
        QTimer ticker;
        ticker.setInterval(50);
        QObject::connect(&ticker, &QTimer::timeout,
                         [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
        sinceTick.start();
        ticker.start();
        QElapsedTimer run;
        run.start();
        qint64 longestCall = 0;
        while (run.elapsed() < 800) {
            QElapsedTimer call;
            call.start();
            c->GetQRG();
            c->GetModeText();
            c->SetQRG(14025000);
            c->SetMode("CW");
            longestCall = std::max(longestCall, call.elapsed());
            clock->Advance(1000);
            ProcessUntil([] { return false; }, 30);
        }
        EXPECT_LT(longestGap, 1500);
        EXPECT_LT(longestCall, 1500);
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(portDialogs, 0);
        FreeTransControl();
        radio = std::make_unique<TPtyRadio>(7);
    }
}

// The radio's interface is unplugged while the program waits for it (the far end of the line
// closes): the link goes down at once, the dead port does not keep waking the program, and the
// link comes back by itself when the device is back under its name.
TEST_F(SilentRadioTest, VanishedRadioStopsTheLinkAndComesBack)
{
    for (const char *type : kFamilies) {
        SCOPED_TRACE(type);
        TTKTransComControl *c = startDriver(type);
        ASSERT_TRUE(c && c->IsConnected());
        int errors = 0;
        int changes = 0;
        QEventLoop idle;
        QObject::connect(&c->Port().Port(), &QSerialPort::errorOccurred, [&](QSerialPort::SerialPortError e) {
            if (e != QSerialPort::NoError && ++errors > 20)
                idle.quit();
        });
        QObject::connect(c, &TTKTransControl::Changed, [&] { ++changes; });
        radio->Take();

        radio->Unplug();
        ASSERT_TRUE(ProcessUntil([&] { return !c->IsConnected(); }, 1000));
        EXPECT_FALSE(c->Started);
        EXPECT_EQ(changes, 1); // the windows re-read the link

        // Left alone, the event loop sleeps: it ends early when the port keeps raising errors.
        const qint64 cpuBefore = processCpuMs();
        QElapsedTimer wall;
        wall.start();
        QTimer::singleShot(300, &idle, &QEventLoop::quit);
        idle.exec();
        EXPECT_LE(errors, 5);
        EXPECT_LT(processCpuMs() - cpuBefore, wall.elapsed() / 4);

        // while the device is gone, queries answer at once and ask the operator nothing
        EXPECT_EQ(c->GetQRG(), 0);
        EXPECT_FALSE(c->IsConnected());

        radio = std::make_unique<TPtyRadio>(7);
        clock->Advance(1000);
        EXPECT_TRUE(c->IsConnected());
        EXPECT_TRUE(c->Started);
        EXPECT_FALSE(radio->Take().isEmpty()); // the start's request
        EXPECT_EQ(portDialogs, 0);
        EXPECT_TRUE(boxes.empty());
        EXPECT_FALSE(ComStopped());
        FreeTransControl();
        radio = std::make_unique<TPtyRadio>(7);
    }
}
