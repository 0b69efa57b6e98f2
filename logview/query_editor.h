#pragma once

// The work of the query dialog: a query definition edited over the data model. Tables come from the
// model (with the model's joins to the tables already there), values from a table's fields, and each
// value carries its name, whether it is shown, a sort, an aggregate and criteria rows written as the
// operator types them ("20m", "<> 5", "Like DL*", "Between 1 and 5", ":Band" for a parameter).

#include "logview/query_model.h"
#include "logview/report_query.h"

#include <QString>
#include <QStringList>

namespace tnk::logview {

// A criterion as typed: an optional operator word ("=", "<>", ">", ">=", "<", "<=", "Like",
// "Not Like", "Between", "Not Between", "In" with a sub-select) and its value; a "*" in a pattern
// becomes the engine's "%". Empty text gives an empty Filter.
TspqQueryFilter ParseCriterion(const QString &text, int row);
// The criterion as the operator would type it ("=" is left out).
QString CriterionText(const TspqQueryFilter &filter);

// The aggregate of a value: "" (none), "Group", "Sum", "Count", "Min", "Max", "Average", "First",
// "Last" (the part of Show after spqShow/spqHide).
QString ValueFunction(const TspqQueryValue &value);
void SetValueFunction(TspqQueryValue &value, const QString &function);
const QStringList &ValueFunctions();

class TQueryEditor {
public:
    // connection: where tables outside the model find their columns, and what the SQL is checked
    // against; may be null.
    TQueryEditor(const TspqQuery &query, const TspqTNKDataModel &model, jet::Connection *connection);

    const TspqQuery &Query() const { return m_query; }
    TspqQuery &Query() { return m_query; }

    // ---- tables -------------------------------------------------------------------------------
    // Adds a table of the model under its alias (numbered when taken) and joins it to the tables
    // there as the model joins them; the alias, or empty when the model has no such table.
    QString AddTable(const QString &modelTable);
    // Removes the table with its joins and values.
    void RemoveTable(int index);
    // The fields offered for a table of the query: the model's, else the connection's columns.
    QStringList FieldsOf(const QString &tableAlias) const;

    // ---- joins --------------------------------------------------------------------------------
    // An equality join (JoinType "spqJoinInner" or "spqJoinLeft"); false when a table is not in the
    // query or a field is empty.
    bool AddJoin(const QString &leftTable, const QString &leftField, const QString &rightTable,
                 const QString &rightField, const QString &joinType = QStringLiteral("spqJoinInner"));
    void RemoveJoin(int index);
    // "Logbook.L_CALLID = Callbook.C_CALLID" (with " (left)" for a left join).
    QString JoinText(int index) const;

    // ---- values -------------------------------------------------------------------------------
    // Adds the field of a query table as a shown value named after the field (numbered when the name is
    // taken); its index, -1 when the table is not in the query.
    int AddValue(const QString &tableAlias, const QString &field);
    void RemoveValue(int index);
    void MoveValue(int from, int to);
    // The criterion of a value in a criteria row (1-based), as typed; empty text removes it.
    void SetCriterion(int value, int row, const QString &text);
    QString Criterion(int value, int row) const;
    // The highest criteria row in use (0 when none).
    int CriteriaRows() const;

    // ---- result -------------------------------------------------------------------------------
    // The statement the query gives; empty with *error set when it cannot be built.
    QString SQL(QString *error) const;
    QStringList ParameterNames() const { return QueryParameterNames(m_query); }

private:
    const TspqQueryTable *TableByAlias(const QString &alias) const;

    TspqQuery m_query;
    const TspqTNKDataModel &m_model;
    jet::Connection *m_connection;
};

} // namespace tnk::logview
