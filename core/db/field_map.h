#pragma once

// The names of the QSO columns: short names of the exchange formats and user queries against the
// log database's column names, the aliases of a select list, the table and type of a column, the
// table lists of a database, and the WHERE clause of a QSO selection.

#include "core/base/program_values.h"
#include "core/db/ado_connection.h"

#include <QString>
#include <QStringList>

namespace tnk::dataset {
class TDataSet;
class TField;
} // namespace tnk::dataset
namespace tnk::grid {
class TGridModel;
}

// The field map lines "SHORT,COLUMN" (65 pairs).
const QStringList &FieldMapStrings();

// 1 when the name is a short name, 2 when it is a column name of the map (any case), else 0 with
// column and alias set to the name.
int LookupFieldMapping(const QString &name, QString &column, QString &alias);

// One of the 16 fixed key fields (any case).
bool IsFixedKeyField(const QString &name);

// The select list of the SQL text as entries in `list` (cleared first): mode 0 "EXPRESSION=ALIAS",
// mode 1 "ALIAS=EXPRESSION", mode 2 the bare expressions; all upper-case.
void BuildQueryFieldMap(const QString &sql, int mode, QStringList &list);
// The same into the data module's field map list.
void BuildQueryFieldMap(const QString &sql, int mode);

// The expression behind an alias of the select list (mode 1 map); empty when none.
QString MapQueryFieldName(const QString &sql, const QString &name);

// The field a caption names: with a grid, the field of its first column of that caption (any case);
// otherwise, in the data set (the grid's when none is given), the field of that display name, else of
// that name, else the field the select list aliases that expression to. Null without data set and
// grid, for an empty caption, and when nothing matches.
tnk::dataset::TField *FindFieldByCaption(tnk::dataset::TDataSet *dataSet, const tnk::grid::TGridModel *grid,
                                         const QString &caption);
// The first field whose display name is the text (any case); null when none.
tnk::dataset::TField *FindFieldByDisplayName(const tnk::dataset::TDataSet &dataSet, const QString &text);

// The table of a column by its prefix ("L_" LOGBOOK, "C_" CALLBOOK, "P_" PQTH, "MY_" MYQTH, EVENTS or
// WCONDS, "MODE" MODES, "BAND" BANDS), else empty.
QString TableOfField(const QString &name);

// The field type of a column of CALLBOOK, LOGBOOK or PQTH (by its first letter) in the log database;
// ftUnknown for any other name.
TFieldType GetFieldDataType(TZDQ_ADOConnection &log, const QString &name);

// The upper-case names of the log database's tables and views; with links also the linked tables
// whose name does not contain "TEMP".
void GetTableNames(TZDQ_ADOConnection &log, QStringList &list, bool withLinks);
// The connection's table and view names (no system tables) replace the list; nothing without one.
void GetConnectionTableNames(TZDQ_ADOConnection *connection, QStringList &list);
// The same, then the stored procedures' names.
void GetTableAndProcedureNames(TZDQ_ADOConnection *connection, QStringList &list);

// Appends a connector line (" Where " first, " and " after) and a condition line for each selection
// value (BandList, ModeList, QTHList, ActionList, QSLRecvd, QSLSend, FromDate, ToDate of the
// name=value list). Lists of ids and the QSL flags must be integers, the actions a comma-separated list
// of names; a value of another form adds no condition and a line to `rejected` when given. True when
// a condition was added. Throws TNKInputError for a date that does not convert. Dates are read in the
// program values' short date format.
bool BuildQSOSelectionWhere(const TProgramValues &values, const QStringList &selection, QStringList &sqlLines,
                            QStringList *rejected = nullptr);
