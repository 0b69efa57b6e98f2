/*
 * Determines the UTC offset the program works with, from the computer's offset and that of the
 * QTH. A question is put to the operator when the two differ and the pair is not the one stored
 * with the last answer. The answer and the pair are written together, and the final offset is then
 * read back from that setting.
 */
#include "core/base/utc_offset.h"

#include "core/base/dialog_hooks.h"
#include "core/base/program_values.h"
#include "core/base/settings_file.h"
#include "core/base/translate.h"

#include <QDateTime>
#include <cmath>

namespace {

// Each value replaces the first "%d" still left, so the order of the values matters. A translation
// with fewer placeholders simply ends the filling.
QString fillIntegers(QString pattern, std::initializer_list<int> values)
{
    for (int v : values) {
        const int at = pattern.indexOf(QStringLiteral("%d"));
        if (at < 0)
            break;
        pattern.replace(at, 2, QString::number(v));
    }
    return pattern;
}

} // namespace

// ---------------------------------------------------------------------------
// Time zone

qint32 WindowsUtcOffset()
{
    // Daylight saving time is included, as the offset is that of the present moment. A zone of
    // 19800 seconds is 5.5 hours and gives 6; 4.5 gives 4.
    const double hours = QDateTime::currentDateTime().offsetFromUtc() / 3600.0;
    return static_cast<qint32>(std::nearbyint(hours));
}

void CheckQthUtcOffset(TTNKINI &ini, TProgramValues &values, double qthOffset)
{
    const QString common = QStringLiteral("COMMON");
    const qint32 win = WindowsUtcOffset();
    const qint32 qthRounded = static_cast<qint32>(std::nearbyint(qthOffset));
    // The QTH offset is compared unrounded here. If the two are equal, either choice below yields
    // the same number, so an older stored answer does no harm.
    if (win != qthOffset) {
        const qint32 storedWin = ini.ReadInteger(common, QStringLiteral("TimeDifftoWindows"), 0);
        const qint32 storedQth = ini.ReadInteger(common, QStringLiteral("TimeDiffofQTH"), 0);
        // The stored QTH offset is rounded, so compare it rounded: a half-hour zone asks only once.
        if (win != storedWin || qthRounded != storedQth) {
            const QString text = TranslateText(QStringLiteral("The Timedifference to UTC for the current QTH "
                                                              "does not match the settings in Windows!")) +
                                 QStringLiteral("\n\r") +
                                 fillIntegers(TranslateText(QStringLiteral("Windows = %d, Current QTH = %d")),
                                              {win, qthRounded}) +
                                 QStringLiteral("\n\r") +
                                 TranslateText(QStringLiteral(
                                     "Press YES if you want to use the time difference defined in Windows."));
            const bool useWindows = AskYesNo(text);
            ini.WriteBool(common, QStringLiteral("UseWindowsTimeDiff"), useWindows);
            ini.WriteInteger(common, QStringLiteral("TimeDifftoWindows"), win);
            ini.WriteInteger(common, QStringLiteral("TimeDiffofQTH"), qthRounded);
        }
    }
    // The QTH offset is used unrounded, so 5.5 stays 5.5 although 6 was stored.
    values.ProgramUtcOffset =
        ini.ReadBool(common, QStringLiteral("UseWindowsTimeDiff")) ? double(win) : qthOffset;
}
