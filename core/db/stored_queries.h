#pragma once

// The stored queries of the log database that every view, report, statistic and the QSL printing
// select from by name, as VIEW statements of the script runner.

#include <QString>
#include <QStringList>

class TZDQ_ADOConnection;
struct TLogDBState;
struct TProgramValues;

// The stored queries a new log database is created with: Stat, STATFLDS, ALL_STATREP, QSLCardSort,
// QSLCARD, QSO, INF_DXCC, MyConds, NewQSOs (parameters Fromdate, ToDate) and V_SPFLDS.
const QStringList &CreateQueryDefsScript();
// The query-definition script: re-creates QSLCARD, QSO, INF_DXCC, MyConds, V_SPFLDS, QSLCardSort and
// MultiQSOCard, drops the older markers and creates the marker VersionCheck04.
const QStringList &QueryDefinitionScript();
// The marker query of the current definitions.
inline constexpr const char *kQueryDefinitionMarker = "VersionCheck04";

// Runs both scripts on the connection (a new database gets every stored query at once). False at the
// first failure, with the error lines appended to errors when given.
bool CreateLogStoredQueries(TLogDBState &state, const TProgramValues &values, TZDQ_ADOConnection &connection,
                            QStringList *errors = nullptr);
