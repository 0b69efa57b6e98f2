#pragma once

// Work on the QSOs chosen in a log view: one column of all of them set to one value, and the hand-over
// of the chosen QSO numbers to the temporary selection (GRPTemp). Asks the operator through the dialog
// hooks; the value itself comes from the caller (a picker or an input box of the window).

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

namespace tnk::jet {
class Connection;
}

namespace tnk::logview {

// Which way the new value of a field is asked for.
enum class TValueSource {
    Band,
    Mode,
    OwnQTH,
    WorkingConditions,
    Event,
    QSLAction,
    Date,
    SatMode,
    SatName,
    ZeroOne,
    LoTWStatus,
    EQSLStatus,
    Text,
};

// What is to change: field of table, rows found by keyColumn; a table other than LOGBOOK is reached
// through the LOGBOOK column logbookColumn.
struct TBulkTarget {
    QString table;
    QString field;
    QString keyColumn;
    QString logbookColumn;
    TValueSource source = TValueSource::Text;
    QString zeroOneName; // the picker's name for TValueSource::ZeroOne
};

// The target behind a column's expression; nullopt (after the message) when it cannot change or the
// expression names no field.
std::optional<TBulkTarget> BulkTargetOfExpr(const QString &expression);

// The value asked for; nullopt when the operator cancelled.
using TBulkValueAsker =
    std::function<std::optional<QString>(const TBulkTarget &target, const QString &caption)>;

enum class TBulkResult { Nothing, Cancelled, Refused, NoRecords, Declined, Written, Failed };

// The chosen QSO numbers become the temporary selection.
void FillTempSelection(const QStringList &qsoNumbers);

// Sets the field behind the column (caption, expression) of the chosen QSOs to the value asked for.
// The value is parsed by the column's type before anything is written.
TBulkResult BulkChangeQSOs(tnk::jet::Connection &log, const QString &caption, const QString &expression,
                           const QStringList &qsoNumbers, const TBulkValueAsker &ask);

// The text as a value of the column: dates in the short format of the program's locale (the
// system's unless set) or ISO, numbers in that locale's or the C notation, yes/no as 0/1 or the words;
// nullopt when it does not parse.
std::optional<QVariant> ParseColumnValue(tnk::jet::Connection &log, const QString &table,
                                         const QString &column, const QString &text);

} // namespace tnk::logview
