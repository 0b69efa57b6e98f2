#include "core/base/program_values.h"

#include <QLocale>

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
    return copy.isEmpty() ? QLocale().dateFormat(QLocale::ShortFormat) : copy;
}

void ResetProgramValues()
{
    ProgramValues() = TProgramValues();
}
