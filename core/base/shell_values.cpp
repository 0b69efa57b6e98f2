/*
 * Keeps one hook for the whole process, created empty on first use.
 */
#include "core/base/shell_values.h"

std::function<void()> &ActiveFormChangeHook()
{
    static std::function<void()> hook;
    return hook;
}
