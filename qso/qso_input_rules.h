#pragma once

// The small rules between what the operator types and the stored QSO: reports fitted to the mode.

#include <QString>

// A report default made whole: "" gives "599", "5" "599", "57" "579"; a first character outside
// 0..5 becomes 5, a second or third that is no digit becomes 9; characters after the third stay.
QString CompleteRST(const QString &report);

// The report fitted to the mode (compared without regard to case): the digital and CW modes get a
// third digit ("59" gives "599", "5" "59"), the phone modes lose it ("599" gives "59", "5991"
// "59 1"); every other mode keeps the report.
QString NormalizeRST(const QString &report, const QString &modeName);
