#pragma once

// What the driver tests share: a radio simulated on the master side of a pseudo-terminal whose
// slave the driver opens as "COM7", and a clock with timers that the test steps by hand.

#include "core/base/dialog_hooks.h"
#include "station/station_time.h"
#include "support/test_support.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <map>
#include <vector>

#include <gtest/gtest.h>

namespace tnk::test {

class TManualStationTime : public TStationTime {
public:
    qint64 now = 1'000'000'000;
    struct Timer {
        Handler handler;
        int interval;
        qint64 due;
        bool oneShot;
    };
    std::map<int, Timer> timers;
    int lastHandle = 0;

    qint64 Now() const override { return now; }
    int Add(Handler handler, int intervalMs) override;
    int AddOneShot(Handler handler, int intervalMs) override;
    void Remove(int handle) override { timers.erase(handle); }
    // Moves the clock on, running every timer that falls due on the way, in time order.
    void Advance(qint64 ms);
    int Interval(int handle) const;
};

// A pseudo-terminal pair; the test is the radio on the master side.
class TPtyRadio {
public:
    explicit TPtyRadio(int comNumber = 7);
    ~TPtyRadio();
    TPtyRadio(const TPtyRadio &) = delete;
    TPtyRadio &operator=(const TPtyRadio &) = delete;

    QString Device() const { return m_device; }
    // The radio answers.
    void Write(const QByteArray &bytes);
    // What the driver has sent since the last call (the driver's writes are complete when its
    // call returns).
    QByteArray Take();
    // The radio is unplugged: both ends close, the device vanishes.
    void Unplug();

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_device;
};

// Runs the event loop until the condition holds or two seconds passed; the condition's result.
bool ProcessUntil(const std::function<bool()> &condition, int timeoutMs = 2000);
// Runs the event loop for pending work only.
void ProcessPending();

// The base of the driver tests: a fresh program folder and settings, the manual clock, a radio
// on COM7, no operator (every box and dialog counts and fails unless the test expects it).
class StationTest : public ::testing::Test {
protected:
    StationTest();
    ~StationTest() override;

    TempHome home;
    TManualStationTime *clock = nullptr;
    std::unique_ptr<TPtyRadio> radio;
    std::vector<QString> boxes;
    int dialogs = 0;
    int portDialogs = 0; // the port settings dialog, which the operator cancels
    std::unique_ptr<TDialogHookScope> hooks;
};

QByteArray Hex(const char *text); // "FE FE E0" -> bytes

} // namespace tnk::test
