#pragma once

// Restricting a loaded definition to a data source: the QSOs of a group or of an award, and making
// sure that the rows of a log view carry their QSO number.

#include "logview/report_query.h"

#include <QString>

namespace tnk::logview {

// Whether the query holds the table (by name or alias); the name becomes the alias it is held under.
bool QueryHasTable(const TspqQuery &query, QString &table);
// 32 blanks with "1" at every criteria row (1-based) used by a value other than the skipped one;
// empty when no value has a criterion.
QString UsedCriteriaRows(const TspqQuery &query, int skipValue);
// Group 0 nothing; -2 joins GRPTemp, -3 QSLTemp; a named group joins QSOGRP and asks QGRPID = id in
// every used criteria row. Nothing without a QSO, LOGBOOK or QSLCARD table. A query with a statement
// of its own keeps the statement's rows whose L_QSONR is among the group's (the award's alike).
void RewriteQueryForGroup(TspqQuery &query, qint32 groupId);
// Joins Award_Ctrl and asks A_RepID = award in every used criteria row, unless the query selects its
// award QSOs itself; outTable is the last name tried.
void RewriteQueryForAward(TspqQuery &query, qint32 awardId, const QString &awardTable, QString &outTable);
void EnsureQSONumberColumn(TspqQuery &query);

} // namespace tnk::logview
