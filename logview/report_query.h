#pragma once

// The query part of a report or query definition: tables, joins, output values with their criteria
// rows, the Jet SQL built from them, and its run on the log.
//
// A definition comes from a file that may have travelled between operators: its table names must be
// tables or views of the database and are written as quoted names, its criteria values become quoted
// literals, and the statement runs only when the engine says it reads and changes nothing.

#include "platform/dataset/dataset.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <stdexcept>
#include <vector>

namespace tnk::logview {

class QueryError : public std::runtime_error {
public:
    explicit QueryError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

struct TspqQueryTable {
    QString TableAlias;
    QString TableName;
    int Left = 0, Top = 0, Height = 0, Width = 0;
    bool operator==(const TspqQueryTable &) const = default;
};

struct TspqJoinField {
    QString LeftFieldAlias;
    QString RightFieldAlias;
    QString JoinOper = QStringLiteral("spqJoinEqual");
    bool operator==(const TspqJoinField &) const = default;
};

struct TspqJoin {
    QString LeftTableAlias;
    QString RightTableAlias;
    QString JoinType = QStringLiteral("spqJoinInner");
    int Sequence = 0;
    std::vector<TspqJoinField> Fields;
    bool operator==(const TspqJoin &) const = default;
};

struct TspqQueryFilter {
    int Position = 1; // the criteria row
    QString Operator = QStringLiteral("spqFilterEqual");
    QString Filter;
    bool operator==(const TspqQueryFilter &) const = default;
};

struct TspqQueryValue {
    QString ValueAlias;
    QString TableAlias;
    QString Expression; // a column of the table, or "$" and an expression
    QString Show = QStringLiteral("spqShow");
    QString Sort = QStringLiteral("spqSortNone");
    QString Format;
    QString DataType;
    int Width = 0;
    QString Alignment;
    int Position = 0;
    std::vector<TspqQueryFilter> Filters;

    bool Hidden() const { return Show.startsWith(QLatin1String("spqHide")); }
    bool Grouped() const
    {
        return Show == QLatin1String("spqShowGroup") || Show == QLatin1String("spqHideGroup");
    }
    bool Aggregated() const
    {
        return Show != QLatin1String("spqShow") && Show != QLatin1String("spqHide") && !Grouped();
    }
    void SetHidden(bool hidden);
    bool operator==(const TspqQueryValue &) const = default;
};

struct TspqQuery {
    QString QueryName;
    QString QueryType;
    bool IsDistinct = false;
    std::vector<TspqQueryTable> Tables;
    std::vector<TspqJoin> Joins;
    std::vector<TspqQueryValue> Values;
    // A statement the operator wrote: it stands in place of the one the tables and values give, until
    // the query is changed in the query builder.
    QStringList SQL;

    bool HasOwnStatement() const { return !SQL.join(QString()).trimmed().isEmpty(); }

    void Clear() { *this = TspqQuery(); }
    bool operator==(const TspqQuery &) const = default;
};

// Names of the model's query: "Note", "Band" and "Action" in square brackets ("[Band]").
QString QuoteReservedFieldName(const QString &name);

// The Jet SQL of the query (its own statement when it has one). Throws QueryError for a table that is
// neither a table nor a view of the connection, a criterion that is no single value, and a query
// without tables or shown values.
QString BuildQuerySQL(const TspqQuery &query, jet::Connection &connection);
// The same statement one clause a line ("SELECT ...", "FROM ...", "WHERE ..."), names written plainly
// where they allow it and texts in single quotes: the form a statistic's check SQL is read in.
QStringList BuildPlainQueryLines(const TspqQuery &query, jet::Connection &connection);

// The query's parameters: criteria written ":Name" (in its own statement: every ":Name" outside quoted
// text), each name once, in the order they come.
QStringList QueryParameterNames(const TspqQuery &query);

// Opens the data set on the query's SQL when the engine judges the statement read-only; each result
// column gets the display label of its value. Parameters are bound by name (case ignored; a missing
// one is Null). Throws QueryError (or jet::DbError).
void RunQuery(const TspqQuery &query, jet::Connection &connection, dataset::TDataSet &dataSet,
              const QVariantMap &parameters = {});

// Why the Jet SQL is not one statement that changes nothing (the engine's own judgement, or its
// error when the statement does not compile); empty when it is one.
QString PlainSelectProblem(jet::Connection &connection, const QString &jetSql);
bool IsReadOnlyStatement(jet::Connection &connection, const QString &jetSql);
// Throws QueryError naming the problem and the statement.
void RequirePlainSelect(jet::Connection &connection, const QString &jetSql);

} // namespace tnk::logview
