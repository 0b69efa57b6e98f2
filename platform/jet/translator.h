#pragma once

// Translation of Jet SQL (Microsoft Access SQL) into SQLite SQL, statement by statement.

#include <QString>
#include <QStringList>

#include <functional>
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

struct Translation {
    StatementKind kind = StatementKind::Plain;
    QString sql; // SQLite text for Plain, CreateTable, DropIndex
    // A file named by "INSERT INTO t IN 'file'": attach it as schema kInSchema while `sql` runs.
    QString attachFile;
    TransformParts transform;
    SelectIntoParts selectInto;
    AlterColumnParts alterColumn;
    ParametersParts parameters;
};

// Translates one Jet statement. Throws DbError on text the translator cannot read (an unterminated
// literal, a TRANSFORM without PIVOT).
// parameterNames: bracketed names that are parameters of a stored procedure ([Fromdate] becomes
// :Fromdate).
Translation translateJet(const QString &jetSql, const QStringList &parameterNames = {});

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
