#pragma once

// Keeping the LogBook table in date and time order: renumbering the sequence numbers and the
// physical sort through the copy table LogbookTemp, with its recovery at connect.

#include <QString>

class QWidget;
class TdbformP;
class TZDQ_ADOConnection;

// How a date/time sort ended.
enum class TSortResult {
    NotSorted, // stopped before anything changed (empty log, replica, answered No, automatic check)
    Sorted,    // the rows were rewritten in date/time order
    Failed,    // a step failed; the log is as it was
};

// "SELECT count(*) from " + table on that connection; 0 when the statement fails or gives no row.
qint32 CountTableRows(TZDQ_ADOConnection &connection, const QString &tableName);

// Unless the operator was already told in this program run, checks whether the log is sorted and
// tells once when it is not (never sorts).
// The questions show over the main window of the module's program values.
void EnsureQSOsSorted(TdbformP &module);
// The check and, when not automatic, the sort after the operator's consent.
TSortResult SortLogbookByDateTime(TdbformP &module, bool automatic);

// What a sort's copy is renamed to when the operator keeps the current log instead of restoring it.
inline const QString SortCopyKeptName = QStringLiteral("LogbookSortCopy");

// Repairs what an interrupted sort left on that connection: a LogbookTemp holding more rows than
// LogBook is offered to restore the log from (No renames it to SortCopyKeptName); a copy holding no
// more rows than LogBook is dropped. Does nothing when there is no LogbookTemp; never raises. True
// when LogbookTemp was dropped. The question shows over parent.
bool RecoverInterruptedSort(TZDQ_ADOConnection &connection, QWidget *parent);

// Renumbers L_QSOSeqNr of every QSO from 1 in L_Date, L_Time order.
void ResequenceQSOs(TdbformP &module);

// Whether the automatic check has told the operator that the log needs sorting (tests reset it).
bool SortHintGiven();
void ResetSortHint();
