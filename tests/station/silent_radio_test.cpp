#include "station_fixture.h"

#include "core/base/settings_file.h"
#include "station/trans_control.h"

#include <QElapsedTimer>
#include <QTimer>

using namespace tnk::test;

namespace {

class SilentRadioTest : public StationTest {};

} // namespace

// A radio that neither answers nor reads must not hold up the program: queries answer from the
// cache at once, and the event loop keeps running.
TEST_F(SilentRadioTest, QueriesNeverHoldUpTheEventLoop)
{
    for (const char *type : {"ICOM", "KENWOOD", "YAESU890"}) {
        SCOPED_TRACE(type);
        SettingsIni().WriteString("Transceiver", "Transceiver_Type", type);
        for (const char *section : {"TX-ICOM", "TX-Kenwood", "TX-YAESU"})
            SettingsIni().WriteInteger(section, "ComPort", 7);
        RunTransControlFactory();
        TTKTransControl *c = GetTransControl();
        c->Start();
        ASSERT_TRUE(c->IsConnected());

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
