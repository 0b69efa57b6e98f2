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

QString TimeOfDayFormat(bool seconds)
{
    QChar separator = u':';
    for (const QChar c : QLocale().timeFormat(QLocale::ShortFormat))
        if (c.isPunct() && c != u'\'') {
            separator = c;
            break;
        }
    const QString minutes = QStringLiteral("HH") + separator + QStringLiteral("mm");
    return seconds ? minutes + separator + QStringLiteral("ss") : minutes;
}

void ResetProgramValues()
{
    ProgramValues() = TProgramValues();
}
