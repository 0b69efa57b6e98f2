#pragma once

// Whether the computer has an internet connection: each check runs its system query on a short-lived
// thread and hands a change to the main thread's display.

#include <atomic>
#include <functional>

// The last two answers: 0 unknown (before the first check ended), 1 connected, 2 not connected.
struct TInternetStatus {
    std::atomic<int> State{0};
    std::atomic<int> Previous{0};
};
TInternetStatus &InternetStatus();

// Starts a check and returns at once whether the last known state is "connected"; the answer
// describes the previous check.
bool StartInternetStatusCheck();
// checks started and not yet finished (their answers stored or dropped)
int InternetStatusChecksRunning();

// The system's connected-state query, run on the check's thread; tests replace it.
using InternetProbe = std::function<bool()>;
void SetInternetProbe(InternetProbe probe); // an empty function restores the system's query
// Shows a changed state (the main window's status button); run on the main thread, the check waits.
using InternetStatusDisplay = std::function<void(int state)>;
void SetInternetStatusDisplay(InternetStatusDisplay display);
