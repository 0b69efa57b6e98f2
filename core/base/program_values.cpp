#include "core/base/program_values.h"

#include "platform/dataset/model.h"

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

QString ShortDateFormat(const TProgramValues &values)
{
    const QString &copy = values.ShortDateFormatCopy;
    return copy.isEmpty() ? tnk::dataset::ShownDatePattern() : copy;
}

QString TimeOfDayFormat(bool seconds)
{
    return tnk::dataset::TimeOfDayPattern(seconds);
}

void ResetProgramValues()
{
    ProgramValues() = TProgramValues();
}
