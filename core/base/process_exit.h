#pragma once

#include <functional>

// Ends the process with the code; tests install a hook that records the code instead.
std::function<void(int code)> &ProcessExitHook();
void ProcessExit(int code);

// The process-wide objects of the subsystems above core are released through these at the end of the
// program, the last registered first, before core releases its own (data module, dictionary,
// settings file): a destructor may then still use any object below it.
void AtProcessEnd(std::function<void()> release);
void RunProcessEndReleases();
