#pragma once

#include <functional>

// Ends the process with the code; tests install a hook that records the code instead.
std::function<void(int code)> &ProcessExitHook();
void ProcessExit(int code);
