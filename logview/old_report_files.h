#pragma once

// Report files of earlier program versions, read and converted into the current definition (never
// written): the section format (a bracketed first line, then [SETTINGS], [TABLES], [FILTERS], [LINKS],
// [SECTIONS], [LAYOUT]) and the older block format (BEGIN/END blocks of property lines).
//
// The old log numbered its QSOs in QSONR; today's log table calls the column L_QSONR, so values and
// join fields naming QSONR are renamed while converting.

#include "logview/report.h"

#include <QString>
#include <QStringList>

#include <array>

namespace tnk::logview {

// The first lines that old files carry; they must stay as written.
struct TOldReportHeaders {
    static constexpr std::array<const char *, 2> Words{"SHAZAM REPORT WIZARD", "TARNWICK SQL-REPORT FILE"};
    static constexpr const char *SectionFileFirstLine = "[TARNWICK SQL-REPORT FILE]";
    static constexpr const char *BlockFileSecondLine = "BEGIN REPORT";
};

// Recognises the format of report.Lines and converts; HasTNKV3Dimensions is true afterwards whatever
// the result. Messages go through the dialog hooks.
bool LoadOldReportFile(TsrwReport &report, const QString &fileName);
// The section format, from the report's lines (the file as LoadFromFile read it).
bool ConvertSectionFile(TsrwReport &report, const QString &fileName);
// The block format, on the report's lines; the lines are empty afterwards.
bool ConvertBlockFile(TsrwReport &report);

// ---- rules both formats share --------------------------------------------------------------------

// 0 report header, 1 page header, 2 group header, 3 detail, 4 group footer, 5 report footer, 6 page
// footer; any other code: report header.
void SectionKindFromCode(int code, TSectionKind &kind, TSectionEnd &end);
// A filter row (1-5) of a value from an old filter text "display|operator|v1|...|v5|". A blank text
// sets nothing.
void SetValueFilter(TspqQueryValue &value, int row, const QString &text);
// An old table name as the data model knows it: its alias there, else without ".DB..." or "...DBO.".
QString ResolveOldTableName(const QString &name);
// "QSONR" in any case becomes "L_QSONR".
QString RenameOldQsoNumber(const QString &field);

// The query operations the converters build with. -1 where the query refuses.
int AddQueryTable(TspqQuery &query, const QString &tableName, const QString &alias);
// A blank value alias takes the expression; an unknown table alias or a field that the data model's
// table lacks gives -1.
int AddQueryValue(TspqQuery &query, const QString &tableAlias, const QString &expression,
                  const QString &valueAlias);
int FindQueryJoin(const TspqQuery &query, const QString &leftAlias, const QString &rightAlias);
int AddQueryJoin(TspqQuery &query, const QString &leftAlias, const QString &joinType,
                 const QString &rightAlias);
void AddQueryJoinField(TspqJoin &join, const QString &leftField, const QString &joinOper,
                       const QString &rightField);
// The field alias the data model gives a field of one of its tables; the name itself when none.
QString ModelFieldAlias(const QString &table, const QString &field);

// Names of the enumerations old files store as numbers; empty when out of range.
QString FilterOperatorName(int index);
QString JoinOperatorName(int index);
QString FieldTypeName(int index);
QString AlignmentName(int index);
QString PageSizeName(int index);
QString PenStyleName(int index);
QString BrushStyleName(int index);

} // namespace tnk::logview
