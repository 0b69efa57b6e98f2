#include "core/base/program_values.h"

std::function<void()> &ActiveFormChangeHook()
{
    static std::function<void()> hook;
    return hook;
}

TProgramValues &ProgramValues()
{
    static TProgramValues values;
    return values;
}

void ResetProgramValues()
{
    ProgramValues() = TProgramValues();
}
