#pragma once

// Translation of Jet SQL (Microsoft Access SQL) into SQLite SQL, statement by statement.

#include "platform/jet/jet_types.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

namespace tnk::jet {

// What kind of work one Jet statement needs beyond running its translated text.
enum class StatementKind {
    Plain,       // run `sql` as it stands
    Transform,   // TRANSFORM ... PIVOT: read pivot values first (see TransformParts)
    SelectInto,  // SELECT ... INTO t [IN 'file'] FROM ...: create the table from the select
    AlterColumn, // ALTER TABLE t ALTER COLUMN c type: rebuild the table
    CreateTable, // CREATE TABLE: `sql` is the SQLite text (counter and NOCASE handled)
    Parameters,  // PARAMETERS ...; statement: parameter declarations before the statement
    DropIndex,   // DROP INDEX i ON t
};

inline constexpr QChar kFilterMark = QChar(0x1);

struct TransformParts {
    QString aggregate;   // SQLite expression of the aggregate (already translated)
    QString selectHead;  // "SELECT a, b" part (translated, without FROM)
    QString fromRest;    // "FROM ... WHERE ..." (translated), without GROUP BY and ORDER BY
    QString groupBy;     // "GROUP BY ... [HAVING ...]" (translated) or empty
    QString orderBy;     // "ORDER BY ..." (translated) or empty
    QString pivotExpr;   // translated pivot expression
    QStringList pivotIn; // fixed values of "PIVOT x IN (...)", as SQLite literals; empty when none
};

struct SelectIntoParts {
    QString table;      // target table name (unquoted)
    QString targetFile; // IN 'file', empty for this database
    QString select;     // translated SELECT without the INTO clause
};

struct AlterColumnParts {
    QString table;
    QString column;
    QString newDefinition; // SQLite column definition (name, type, collation, constraints)
};

struct ParametersParts {
    QStringList names; // declared parameter names, brackets removed
    QStringList types;
    QString statement; // the Jet statement after the declaration (untranslated)
};

// What the translator may know of a table or view that a statement names (from the connection).
struct TableShape {
    bool exists = false;
    bool view = false;                                // a view or stored query: no rowid
    std::vector<std::pair<QString, QString>> columns; // name, declared Jet type word ("VARCHAR(15)")
    // The lower-case column names by kind, once classifyColumns has run: a lookup that keeps its shapes
    // classifies a table once, not for every statement that names it.
    bool classified = false;
    QSet<QString> dateColumns, textColumns, nonTextColumns;
};
void classifyColumns(TableShape &shape);
// Looks a table up by name (case-insensitive); a shape with exists false for an unknown name.
using SchemaLookup = std::function<TableShape(const QString &name)>;

// The column a bound parameter is written into: the value is converted as Jet converts it
// (jetStoreValue) when it is bound.
struct ParameterTarget {
    QString column;
    JetType type = JetType::Unknown;
    int length = 0;
};

// CREATE INDEX ... WITH PRIMARY | DISALLOW NULL: the index refuses Nulls.
struct NullGuard {
    QString index;
    QString table;
    QStringList columns;
};

struct Translation {
    StatementKind kind = StatementKind::Plain;
    QString sql; // SQLite text for Plain, CreateTable, DropIndex
    // A file named by "INSERT INTO t IN 'file'": attach it as schema kInSchema while `sql` runs.
    QString attachFile;
    TransformParts transform;
    SelectIntoParts selectInto;
    AlterColumnParts alterColumn;
    ParametersParts parameters;
    // named parameters (the SQLite name without ':', as written) that are values of typed columns
    QHash<QString, ParameterTarget> parameterTargets;
    NullGuard nullGuard;  // index empty when none
    QString droppedIndex; // DROP INDEX i ON t, ALTER TABLE t DROP CONSTRAINT i: the index name
};

// The collation of text-valued expressions (jet_text.h): the translator appends "COLLATE JETTEXT" to
// function results and concatenations that may be texts, so that Jet's case-insensitive comparison holds
// where no text column is an operand (GROUP BY Left(L_CALL, 2), DISTINCT, UNION, IN lists). Where such
// an expression is compared with a plain column, the column's collation decides (and its index serves).

// The deepest nesting of parentheses the translator accepts; a deeper text is refused with DbError.
inline constexpr int kMaxNesting = 1000;

// Translates one Jet statement. Throws DbError on text the translator cannot read (an unterminated
// literal, a TRANSFORM without PIVOT, parentheses nested deeper than kMaxNesting).
// parameterNames: names that are parameters of a stored procedure ([Fromdate] and Fromdate become
// :Fromdate).
// schema: the tables of the connection. With it the translator also converts values written into typed
// columns (INSERT, UPDATE), prints date columns as dates in text contexts, and resolves DISTINCTROW and
// UPDATE/DELETE over joins; without it those statements are translated as far as the text alone allows.
Translation translateJet(const QString &jetSql, const QStringList &parameterNames = {},
                         const SchemaLookup &schema = {});

inline constexpr const char *kInSchema = "tnk_in";

// Expression-level translation (literals, operators, functions, names) of a piece of Jet SQL.
QString translateJetExpression(const QString &jetSql, const QStringList &parameterNames = {});

// SQLite column definition of a Jet DDL column definition ("L_CALL VARCHAR(15) NOT NULL" gives
// "L_CALL VARCHAR(15) COLLATE NOCASE NOT NULL"); counters become INTEGER PRIMARY KEY AUTOINCREMENT only
// by translateJet's CREATE TABLE handling.
QString translateColumnDefinition(const QString &jetDefinition);

// The SQLite parameter name (without ':') of a procedure parameter name ("Start Date" gives Start_Date).
QString parameterKey(const QString &name);

// The SQLite name Jet gives the pivot column of a value (the value as text; "<>" for NULL).
QString pivotColumnName(const QString &value);

} // namespace tnk::jet
