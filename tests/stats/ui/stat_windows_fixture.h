#pragma once

// A log with three statistics (DXCC and WAZ shown by default, "DL only" counting DL alone), a few QSOs,
// one stored report, the small country database and fresh in-memory statistics for every test.

#include "stats/stats_fixture.h"

#include <QString>

class QWidget;

namespace tnk::test {

class StatWindowsTest : public StatsTest {
    // Public: the benchmarks drive it from outside a test.
public:
    static constexpr qint32 k20m = 5, k40m = 3, kCW = 3;
    static constexpr qint32 kDXCC = 1, kWAZ = 2, kDLOnly = 3;

    void SetUp() override;
    void TearDown() override;
    // Report 4 ("DX": bands 20m and 40m, mode group "CW only") over the statistic, current in the data
    // module; layout as given.
    void MakeCurrent(qint32 statID, qint32 layout = 1);
    // Runs the posted window messages (the windows' deferred starts).
    static void RunPosted();
    // Closes the window and lets it go as the event loop would.
    static void Close(QWidget *window);
    // Saves what the window shows as <name>.png in the test output folder (to look at).
    static void SaveShot(QWidget *window, const QString &name);
};

} // namespace tnk::test
