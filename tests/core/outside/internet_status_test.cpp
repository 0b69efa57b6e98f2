#include "core/outside/internet_status.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Runs the main thread's events until the display has seen `count` changes.
bool waitForDisplays(const std::vector<int> &seen, size_t count)
{
    QElapsedTimer t;
    t.start();
    while (seen.size() < count && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return seen.size() >= count;
}

} // namespace

TEST(InternetStatus, ChecksOffTheMainThreadAndShowsChangesOnIt)
{
    // shared with the check threads, which may outlive a failed assertion
    struct Probe {
        std::atomic<bool> online{true};
        std::atomic<bool> onMain{false};
        std::atomic<int> finished{0};
    };
    const auto probe = std::make_shared<Probe>();
    struct HookReset {
        ~HookReset()
        {
            SetInternetProbe(nullptr);
            SetInternetStatusDisplay(nullptr);
        }
    } reset;
    SetInternetProbe([probe] {
        probe->onMain = probe->onMain || QThread::currentThread() == qApp->thread();
        const bool online = probe->online.load();
        ++probe->finished;
        return online;
    });
    std::vector<int> seen;
    bool shownOnMain = true;
    SetInternetStatusDisplay([&](int state) {
        shownOnMain = shownOnMain && QThread::currentThread() == qApp->thread();
        seen.push_back(state);
    });
    auto probed = [&](int count) {
        QElapsedTimer t;
        t.start();
        while (probe->finished.load() < count && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return probe->finished.load() >= count;
    };

    EXPECT_FALSE(StartInternetStatusCheck()); // nothing known yet, even though online
    ASSERT_TRUE(waitForDisplays(seen, 1));
    EXPECT_EQ(seen.back(), 1);
    EXPECT_EQ(InternetStatus().State.load(), 1);
    EXPECT_EQ(InternetStatus().Previous.load(), 0);

    EXPECT_TRUE(StartInternetStatusCheck()); // no change: nothing shown
    ASSERT_TRUE(probed(2));
    probe->online = false;
    EXPECT_TRUE(StartInternetStatusCheck());
    ASSERT_TRUE(waitForDisplays(seen, 2));
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    EXPECT_EQ(InternetStatus().Previous.load(), 1);
    EXPECT_FALSE(StartInternetStatusCheck());
    // let the last check answer before the hooks go
    EXPECT_TRUE(probed(4));
    EXPECT_FALSE(probe->onMain.load());
    EXPECT_TRUE(shownOnMain);
}

TEST(InternetStatus, CheckBegunUnderAnEarlierProbeDoesNotOverwriteTheNewAnswer)
{
    struct Gate {
        QMutex lock;
        QWaitCondition opened;
        bool open = false;
        std::atomic<bool> entered{false};
        std::atomic<bool> done{false};
    };
    const auto gate = std::make_shared<Gate>();
    struct HookReset {
        ~HookReset() { SetInternetProbe(nullptr); }
    } reset;
    SetInternetProbe([gate] {
        gate->entered = true;
        QMutexLocker l(&gate->lock);
        while (!gate->open)
            gate->opened.wait(&gate->lock);
        gate->done = true;
        return true;
    });
    StartInternetStatusCheck();
    QElapsedTimer t;
    t.start();
    while (!gate->entered && t.elapsed() < 5000)
        QThread::yieldCurrentThread();
    ASSERT_TRUE(gate->entered);

    // the operator's machine goes offline while the old check still runs
    SetInternetProbe([] { return false; });
    InternetStatus().State = 2;
    {
        QMutexLocker l(&gate->lock);
        gate->open = true;
        gate->opened.wakeAll();
    }
    t.restart();
    while (!gate->done && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(gate->done);
    t.restart();
    while (InternetStatusChecksRunning() > 0 && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(InternetStatusChecksRunning(), 0);
    EXPECT_EQ(InternetStatus().State.load(), 2);
    InternetStatus().State = 0;
}
