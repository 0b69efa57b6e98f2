#pragma once

// The query builder's data model: the tables, fields and joins every report and query is built
// over, the tables added when a log is opened, and the model's settings.

#include "logview/field_formats.h"
#include "platform/jet/connection.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace tnk::logview {

struct TModelField {
    QString Alias;
    QString Expression; // a column, or "$" and an expression
};

struct TModelTable {
    QString Alias;
    QString TableName;
    std::vector<TModelField> Fields;
};

struct TModelJoin {
    QString LeftTable, LeftField, RightTable, RightField;
};

const std::vector<TModelTable> &BuiltInModelTables();

class TspqTNKDataModel {
public:
    TspqTNKDataModel();

    QString DefaultFolder;
    QString DateFormats;
    // The formats of values without one of their own; empty ones follow the system.
    TDisplayFormats DisplayFormats;
    QString DefaultExtensions = QStringLiteral("spq;rpt");
    QString LastError;

    const std::vector<TModelTable> &Tables() const { return m_tables; }
    const std::vector<TModelJoin> &Joins() const { return m_joins; }
    // By alias or table name; null when none.
    const TModelTable *FindTable(const QString &name) const;
    // Adds a table or view of the connection with its columns; nothing when it is there or unknown.
    void AddTableFromConnection(jet::Connection &connection, const QString &table);

private:
    std::vector<TModelTable> m_tables;
    std::vector<TModelJoin> m_joins;
};

// The program's one model (created on first use); reset for tests.
TspqTNKDataModel &TNKDataModel();
void ResetTNKDataModel();

} // namespace tnk::logview
