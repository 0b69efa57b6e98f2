#pragma once

// The query builder's data model: the tables, fields and joins every report and query is built
// over, the tables added when a log is opened, the program's connections they live on, the
// master/detail queries, and the model's settings.

#include "logview/field_formats.h"
#include "platform/dataset/dataset.h"
#include "platform/jet/connection.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TZDQ_ADOConnection;

namespace tnk::logview {

struct TModelField {
    QString Alias;
    QString Expression; // a column, or "$" and an expression
    int Size = 0;       // characters of a text column
    jet::JetType DataType = jet::JetType::Unknown;
    int Position = -1; // 0-based ordinal of a column read from the database
    bool RightAligned = false;
};

struct TModelTable {
    QString Alias;
    QString TableName;
    std::vector<TModelField> Fields;
    QString Database = QStringLiteral("MTNKDB"); // the component name of its connection
};

struct TModelJoin {
    QString LeftTable, LeftField, RightTable, RightField;
};

const std::vector<TModelTable> &BuiltInModelTables();

class TspqTNKDataModel {
public:
    TspqTNKDataModel();
    ~TspqTNKDataModel();

    QString DefaultFolder;
    QString DateFormats;
    // The formats of values without one of their own; empty ones follow the system.
    TDisplayFormats DisplayFormats;
    QString DefaultExtensions = QStringLiteral("spq;rpt");
    // 0: an error is kept in LastError; 1: it is shown in an error box (and kept).
    int ErrorMode = 1;
    QString LastError;

    const std::vector<TModelTable> &Tables() const { return m_tables; }
    const std::vector<TModelJoin> &Joins() const { return m_joins; }
    // By alias or table name; null when none.
    const TModelTable *FindTable(const QString &name) const;
    // The joins of the model that have the table (by alias) on either side.
    std::vector<TModelJoin> JoinsOf(const QString &tableAlias) const;

    // ---- the program's connections --------------------------------------------------------------
    // The connection whose component name is the database name (any case); null after an error
    // when none has that name or it is not connected.
    TZDQ_ADOConnection *FindConnection(const QString &database);
    // Adds the names of every connected database connection of the program.
    void ListDatabases(QStringList &list) const;
    // The connection's tables and views (and system tables when asked), then its stored procedures;
    // the list is cleared first. Empty when the database is not connected.
    void ListTables(const QString &database, QStringList &list, bool withSystemTables);

    // ---- adding tables ------------------------------------------------------------------------
    // Adds the table with the columns a query of it returns (tried up to 11 times while the table is
    // busy); the index of the new table in the model (of the one there already when the model holds
    // it), -1 when nothing was added.
    int AddTableColumns(const QString &database, const QString &table);
    // Adds a table or view of the connection under the connection's component name, its columns from
    // the catalogue; a view without catalogue columns through AddTableColumns. Errors are collected
    // from now on. Nothing when the model holds the table already.
    void AddTableFromConnection(TZDQ_ADOConnection &connection, const QString &table);

    // ---- master and detail --------------------------------------------------------------------
    // The detail query's rows carry the key ITEM_ID; the detail table shows the rows of its table whose
    // detail field equals ITEM_ID of the detail query's current row, while the detail link is set.
    dataset::TDataSet &GetMasterQuery();
    dataset::TDataSet &GetDetailQuery();
    dataset::TDataSet &GetDetailTable();
    // Binds the queries and the detail table to the database's connection and points the detail
    // table at the table (matched on detailField); 1 on success, 0 when the database has no
    // connection.
    int PrepareDetail(const QString &database, const QString &table,
                      const QString &detailField = QStringLiteral("ITEM_ID"));
    // Runs the detail query's statement (and the detail table with it); false after an error box.
    bool ExecDetailSQL();
    // 1 links the detail table to the detail query, 0 detaches it; other values do nothing.
    void SetDetailLink(int mode);
    bool DetailLinked() const { return m_detailLinked; }

private:
    void ReportError(const QString &text);
    void AddTable(TModelTable table);
    dataset::TDataSet &Detail(std::unique_ptr<dataset::TDataSet> &object);

    std::vector<TModelTable> m_tables;
    std::vector<TModelJoin> m_joins;
    std::unique_ptr<dataset::TDataSet> m_masterQuery;
    std::unique_ptr<dataset::TDataSet> m_detailQuery;
    std::unique_ptr<dataset::TDataSet> m_detailTable;
    QString m_detailField = QStringLiteral("ITEM_ID");
    bool m_detailLinked = false;
};

// The program's one model (created on first use); reset for tests.
TspqTNKDataModel &TNKDataModel();
void ResetTNKDataModel();

} // namespace tnk::logview
