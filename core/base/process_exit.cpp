#include "core/base/process_exit.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

std::vector<std::function<void()>> &endReleases()
{
    static std::vector<std::function<void()>> releases;
    return releases;
}

} // namespace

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

void AtProcessEnd(std::function<void()> release)
{
    endReleases().push_back(std::move(release));
}

void RunProcessEndReleases()
{
    auto &releases = endReleases();
    while (!releases.empty()) {
        const std::function<void()> release = std::move(releases.back());
        releases.pop_back();
        release();
    }
}
