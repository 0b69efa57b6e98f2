/*
 * Runs the internet status check from start to display with a replaced probe and a replaced
 * display. Starting a check returns what was known before it, the probe runs on another thread,
 * and a changed state reaches the display on the main thread once that thread processes events.
 */
#include "core/internet_status.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Runs the main thread's events until the display has seen `count` changes.
bool waitForDisplays(const std::vector<int> &seen, size_t count)
{
    // The limit of five seconds turns a display that does not come into a failed test instead of a
    // hang.
    QElapsedTimer t;
    t.start();
    while (seen.size() < count && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return seen.size() >= count;
}

} // namespace

TEST(InternetStatus, ChecksOffTheMainThreadAndShowsChangesOnIt)
{
    // These are atomic because the probe uses them from its own thread. The display's variables
    // need no such care, as it must run on the main thread.
    std::atomic<bool> online{true};
    std::atomic<bool> probedOnMain{false};
    std::atomic<int> probes{0};
    SetInternetProbe([&] {
        probedOnMain = QThread::currentThread() == qApp->thread();
        ++probes;
        return online.load();
    });
    std::vector<int> seen;
    bool shownOnMain = true;
    SetInternetStatusDisplay([&](int state) {
        shownOnMain = shownOnMain && QThread::currentThread() == qApp->thread();
        seen.push_back(state);
    });

    EXPECT_FALSE(StartInternetStatusCheck()); // nothing known yet, even though online
    ASSERT_TRUE(waitForDisplays(seen, 1));
    EXPECT_EQ(seen.back(), 1);
    EXPECT_EQ(InternetState.load(), 1);
    EXPECT_EQ(PreviousInternetState.load(), 0);

    EXPECT_TRUE(StartInternetStatusCheck()); // no change: nothing shown
    QElapsedTimer t;
    t.start();
    // Waits for the second probe before the answer changes, so that this check is meant to see the
    // unchanged state.
    while (probes.load() < 2 && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    online = false;
    EXPECT_TRUE(StartInternetStatusCheck());
    ASSERT_TRUE(waitForDisplays(seen, 2));
    // 1 stands for online and 2 for offline. The second check added no entry because its state was
    // still 1.
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    EXPECT_FALSE(StartInternetStatusCheck());
    EXPECT_FALSE(probedOnMain.load());
    EXPECT_TRUE(shownOnMain);

    // let the last check end before the hooks go
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    SetInternetProbe(nullptr);
    SetInternetStatusDisplay(nullptr);
}
