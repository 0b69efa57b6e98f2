#include "core/base/process_exit.h"

#include <cstdio>
#include <cstdlib>

std::function<void(int)> &ProcessExitHook()
{
    static std::function<void(int)> hook;
    return hook;
}

void ProcessExit(int code)
{
    if (ProcessExitHook()) {
        ProcessExitHook()(code);
        return;
    }
    std::fflush(nullptr);
    std::exit(code);
}
